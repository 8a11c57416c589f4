#include "Classes/MainUI/UIController/List/Grid/DataGridComponentDataSource.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Classes/Core/DKServerNumbers.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Platform/UI/Font.h"

namespace {
const std::string kEmpty;

std::string whole(double v) {
    if (!std::isfinite(v)) return "0";
    return std::to_string(static_cast<long long>(std::clamp(v, -1e9, 1e9)));
}
// The widest display text of the item over `rows` in the 18-point system font, plus 10, as the
// toolkit measures it (DKUIToolkit::getMaxWidth_withAppItems), without laying out every row: each
// text is first estimated from the advances of its characters (each character measured once), and
// only the widest few by that estimate are laid out exactly. The estimate differs from the laid-out
// width by kerning only, so the widest text is always among those measured.
class WidestText {
public:
    double of(const base::Value& rows, const base::Value& item) {
        std::vector<std::pair<double, std::string>> texts;
        texts.reserve(rows.size());
        for (const base::Value& row : rows) {
            std::string text = DKUIToolkit::getFieldTextValue_appItem(row, item);
            const double estimate = estimateOf(text);
            texts.emplace_back(estimate, std::move(text));
        }
        const std::size_t measured = std::min<std::size_t>(texts.size(), kExact);
        std::partial_sort(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(measured), texts.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        double widest = 0;
        for (std::size_t i = 0; i < measured; ++i) widest = std::max(widest, font_.sizeOfText(texts[i].second).width);
        return widest + 10;
    }

private:
    static constexpr std::size_t kExact = 24;

    double estimateOf(const std::string& text) {
        double sum = 0;
        for (std::size_t i = 0; i < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            const std::string glyph = text.substr(i, n);
            auto it = advances_.find(glyph);
            if (it == advances_.end()) it = advances_.emplace(glyph, font_.sizeOfText(glyph).width).first;
            sum += it->second;
            i += n;
        }
        return sum;
    }

    ui::Font font_ = ui::Font::system(18);
    std::unordered_map<std::string, double> advances_;
};

}  // namespace

const std::string& DataGridComponentDataSource::cell(std::size_t row, std::size_t column) const {
    if (row >= data_.size() || column >= data_[row].size()) return kEmpty;
    return data_[row][column];
}

const std::string& DataGridComponentDataSource::fieldType(std::size_t column) const {
    return column < fieldTypes_.size() ? fieldTypes_[column] : kEmpty;
}

std::shared_ptr<DataGridComponentDataSource> buildListGridModel(const base::Value& listLayout,
                                                                const base::Value& records, bool withCheckColumn,
                                                                double screenWidth) {
    auto model = DataGridComponentDataSource::create();
    std::vector<const base::Value*> items;
    if (const base::Value* all = base::arrayAt(listLayout, "item"))
        for (const base::Value& item : *all)
            if (item.is_object() && base::boolAt(item, "v")) items.push_back(&item);

    const base::Value emptyRows = base::Value::array();
    const base::Value& rows = records.is_array() ? records : emptyRows;
    const base::Value* first = rows.empty() ? nullptr : &rows[0];

    if (withCheckColumn) {
        model->columnWidth().push_back("48");
        model->titles().push_back("");
        model->fieldTypes().push_back("");
    }
    WidestText widest;
    for (const base::Value* item : items) {
        std::string title = DKUIToolkit::getFieldLabel(*item);
        std::string width;
        if (first) {
            base::Value style = DKUIToolkit::getFieldTextStyle_appItem(*first, *item);
            if (auto colour = base::stringAt(style, "label_color")) title += ":-:" + *colour;
            if (const base::Value* w = base::member(style, "width"); w && !w->is_null())
                width = whole(std::trunc(
                    static_cast<double>(dknum::countWithin(w, 0, dknum::kMaxColumnPercent, 0)) * screenWidth / 100));
        }
        if (width.empty()) {
            double byLength = DKUIToolkit::getFieldLength(*item) * 8.0;
            width = whole(std::max(byLength, widest.of(rows, *item)));
        }
        model->titles().push_back(std::move(title));
        model->columnWidth().push_back(std::move(width));
        model->fieldTypes().push_back(DKUIToolkit::getFieldType(*item));
    }

    model->data().reserve(rows.size());
    for (const base::Value& record : rows) {
        std::vector<std::string> cells;
        cells.reserve(items.size() + 1);
        if (withCheckColumn) cells.emplace_back();
        for (const base::Value* item : items) {
            std::string text = DKUIToolkit::getFieldTextValue_appItem(record, *item);
            base::Value style = DKUIToolkit::getFieldTextStyle_appItem(record, *item);
            if (auto colour = base::stringAt(style, "font_color")) text += ":-:" + *colour;
            cells.push_back(std::move(text));
        }
        model->data().push_back(std::move(cells));
    }
    return model;
}
