#include "Classes/MainUI/UIController/List/Grid/DataGridComponentDataSource.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Classes/Core/DKServerNumbers.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/FieldType.h"
#include "Platform/UI/Font.h"

namespace {
const std::string kEmpty;

std::string whole(double v) {
    if (!std::isfinite(v)) return "0";
    return std::to_string(static_cast<long long>(std::clamp(v, -1e9, 1e9)));
}
// The widest display text of each of some items over the sampled rows in the 18-point system
// font, plus 10, as the toolkit measures it (DKUIToolkit::getMaxWidth_withAppItems), without
// laying out every text: each is added up from the advances of its characters (known for the
// process), which is its width outright when the font neither kerns nor shapes any of them
// (digits, dates, codes, Chinese names). Only the others, the widest few by their estimate (each
// character's width in whole points added up), are laid out exactly, each distinct text once,
// widest estimate first, until the estimates fall clearly below the widest width found. An
// estimate differs from the laid-out width by kerning only, so the widest text is always among
// those measured. The rows are walked once for all the items: a row's fields are looked up once
// and its texts measured together, while the row is at hand.
class WidestTexts {
public:
    std::vector<double> of(const base::Value& rows, const std::vector<std::size_t>& sample,
                           const std::vector<const base::Value*>& items) {
        const std::size_t n = items.size();
        std::vector<DKItemTexts> columns;
        columns.reserve(n);
        for (const base::Value* item : items) columns.emplace_back(*item);
        std::vector<double> widest(n, 0);
        std::vector<std::vector<std::pair<double, std::string>>> texts(n);  // those only a layout measures
        std::vector<std::string> scratch(n);
        std::vector<std::string_view> shown(n);
        std::vector<gfx::TextMetrics::AdvanceWidth> sums(n);
        const gfx::FontSpec spec = font_.spec();
        for (std::size_t r : sample) {
            const base::Value* fields = DKItemTexts::fieldsOf(rows[r]);
            for (std::size_t c = 0; c < n; ++c) shown[c] = columns[c].in(fields, scratch[c]);
            gfx::TextMetrics::advanceWidths(shown, spec, sums);
            for (std::size_t c = 0; c < n; ++c) {
                if (sums[c].exact)
                    widest[c] = std::max(widest[c], sums[c].width);
                else
                    texts[c].emplace_back(sums[c].width, std::string(shown[c]));
            }
        }
        for (std::size_t c = 0; c < n; ++c) widest[c] = measured(widest[c], texts[c]) + 10;
        return widest;
    }

private:
    static constexpr std::size_t kExact = 24;
    // More than kerning can add to a line of text in this font.
    static constexpr double kKerningSlack = 4;

    // The widest of `widest` and the widths of `texts` (estimates and texts) that may be wider.
    double measured(double widest, std::vector<std::pair<double, std::string>>& texts) const {
        // Widest estimate first; equal texts side by side, so each is laid out once.
        std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        std::size_t laidOut = 0;
        for (std::size_t i = 0; i < texts.size() && laidOut < kExact; ++i) {
            if (i > 0 && texts[i].second == texts[i - 1].second) continue;
            if (texts[i].first + kKerningSlack < widest) break;
            widest = std::max(widest, font_.sizeOfText(texts[i].second).width);
            ++laidOut;
        }
        return widest;
    }

    ui::Font font_ = ui::Font::system(18);
};


// A record's display text of an item, ":-:" and its "font_color" when it has one.
std::string cellText(const base::Value& record, const base::Value& item) {
    std::string text = DKUIToolkit::getFieldTextValue_appItem(record, item);
    base::Value style = DKUIToolkit::getFieldTextStyle_appItem(record, item);
    if (auto colour = base::stringAt(style, "font_color")) text += ":-:" + *colour;
    return text;
}

}  // namespace

void DataGridComponentDataSource::setRecords(std::shared_ptr<const base::Value> records, std::vector<base::Value> items,
                                             bool checkColumn) {
    records_ = records && records->is_array() ? std::move(records) : std::make_shared<const base::Value>(base::Value::array());
    recordCount_ = records_->size();
    items_ = std::move(items);
    checkColumn_ = checkColumn;
}

std::string DataGridComponentDataSource::cell(std::size_t row, std::size_t column) const {
    if (!records_) {
        if (row >= data_.size() || column >= data_[row].size()) return kEmpty;
        return data_[row][column];
    }
    if (row >= recordCount_) return kEmpty;
    const base::Value* record = base::element(*records_, row);
    if (!record) return kEmpty;
    if (checkColumn_) {
        if (column == 0) return kEmpty;
        --column;
    }
    if (column >= items_.size()) return kEmpty;
    return cellText(*record, items_[column]);
}

const std::string& DataGridComponentDataSource::fieldType(std::size_t column) const {
    return column < fieldTypes_.size() ? fieldTypes_[column] : kEmpty;
}

std::vector<std::size_t> widthSampleRows(std::size_t rowCount) {
    std::vector<std::size_t> rows;
    if (rowCount <= kWidthSampleRows + kWidthVisibleRows) {
        rows.resize(rowCount);
        for (std::size_t r = 0; r < rowCount; ++r) rows[r] = r;
        return rows;
    }
    // The first rows (those the grid opens on), then an even spread over the rest.
    rows.reserve(kWidthVisibleRows + kWidthSampleRows);
    for (std::size_t r = 0; r < kWidthVisibleRows; ++r) rows.push_back(r);
    const std::size_t rest = rowCount - kWidthVisibleRows;
    for (std::size_t i = 0; i < kWidthSampleRows; ++i) rows.push_back(kWidthVisibleRows + i * rest / kWidthSampleRows);
    return rows;
}

std::shared_ptr<DataGridComponentDataSource> buildListGridModel(const base::Value& listLayout,
                                                                std::shared_ptr<const base::Value> records,
                                                                bool withCheckColumn, double screenWidth) {
    auto model = DataGridComponentDataSource::create();
    fillListGridModel(*model, listLayout, std::move(records), withCheckColumn, screenWidth);
    return model;
}

void fillListGridModel(DataGridComponentDataSource& page, const base::Value& listLayout,
                       std::shared_ptr<const base::Value> records, bool withCheckColumn, double screenWidth) {
    DataGridComponentDataSource* model = &page;
    std::vector<base::Value> items;
    if (const base::Value* all = base::arrayAt(listLayout, "item"))
        for (const base::Value& item : *all)
            if (item.is_object() && base::boolAt(item, "v")) items.push_back(item);

    if (!records || !records->is_array()) records = std::make_shared<const base::Value>(base::Value::array());
    const base::Value& rows = *records;
    const base::Value* first = rows.empty() ? nullptr : &rows[0];

    if (withCheckColumn) {
        model->columnWidth().push_back("48");
        model->titles().push_back("");
        model->fieldTypes().push_back("");
    }
    // Titles and the widths the first record gives; the other widths come from the sample.
    std::vector<std::string> widths(items.size());
    std::vector<const base::Value*> sampled;
    std::vector<std::size_t> sampledAt;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const base::Value& item = items[i];
        std::string title = DKUIToolkit::getFieldLabel(item);
        if (first) {
            base::Value style = DKUIToolkit::getFieldTextStyle_appItem(*first, item);
            if (auto colour = base::stringAt(style, "label_color")) title += ":-:" + *colour;
            if (const base::Value* w = base::member(style, "width"); w && !w->is_null())
                widths[i] = whole(std::trunc(
                    static_cast<double>(dknum::countWithin(w, 0, dknum::kMaxColumnPercent, 0)) * screenWidth / 100));
        }
        if (widths[i].empty()) {
            sampled.push_back(&item);
            sampledAt.push_back(i);
        }
        model->titles().push_back(std::move(title));
    }
    if (!sampled.empty()) {
        const std::vector<double> widest = WidestTexts().of(rows, widthSampleRows(rows.size()), sampled);
        for (std::size_t k = 0; k < sampled.size(); ++k) {
            const double byLength = DKUIToolkit::getFieldLength(*sampled[k]) * 8.0;
            widths[sampledAt[k]] = whole(std::max(byLength, widest[k]));
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        model->columnWidth().push_back(std::move(widths[i]));
        model->fieldTypes().push_back(fieldtype::getFieldType(items[i]));
    }
    model->setRecords(std::move(records), std::move(items), withCheckColumn);
}
