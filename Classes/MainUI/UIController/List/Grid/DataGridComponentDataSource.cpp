#include "Classes/MainUI/UIController/List/Grid/DataGridComponentDataSource.h"

#include <algorithm>
#include <cmath>

#include "Classes/Core/DKUIToolkit.h"

namespace {
const std::string kEmpty;

std::string whole(double v) {
    if (!std::isfinite(v)) return "0";
    return std::to_string(static_cast<long long>(std::clamp(v, -1e9, 1e9)));
}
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
    for (const base::Value* item : items) {
        std::string title = DKUIToolkit::getFieldLabel(*item);
        std::string width;
        if (first) {
            base::Value style = DKUIToolkit::getFieldTextStyle_appItem(*first, *item);
            if (auto colour = base::stringAt(style, "label_color")) title += ":-:" + *colour;
            if (const base::Value* w = base::member(style, "width"); w && !w->is_null())
                width = whole(std::trunc(static_cast<double>(base::intValue(*w)) * screenWidth / 100));
        }
        if (width.empty()) {
            double byLength = DKUIToolkit::getFieldLength(*item) * 8.0;
            width = whole(std::max(byLength, DKUIToolkit::getMaxWidth_withAppItems(rows, *item)));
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
