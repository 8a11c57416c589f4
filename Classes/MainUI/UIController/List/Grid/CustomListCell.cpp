/*
 * Builds the custom list grid and registers it under "CustomListCell" with a factory that takes a
 * frame, a model and a grid type. Its rows come from the shared record list when one is set,
 * otherwise from the reply's "rl".
 */
#include "Classes/MainUI/UIController/List/Grid/CustomListCell.h"

#include <cstdio>

#include "Classes/Core/DKClassRegistry.h"

namespace {

const DKClassRegistrar<CustomListCell> registeredCustomListCell(
    "CustomListCell",
    [](ui::Rect frame, std::shared_ptr<DataGridComponentDataSource> data, std::string gridType)
        -> std::shared_ptr<ui::View> { return CustomListCell::initWithFrame_data_gridType(frame, data, gridType); });

}  // namespace

std::shared_ptr<CustomListCell> CustomListCell::initWithFrame_data_gridType(
    ui::Rect frame, const std::shared_ptr<CustomDataGridComponentDataSource>& data, const std::string& gridType) {
    auto grid = std::make_shared<CustomListCell>(frame);
    // A null model is replaced by an empty one, so layout and build always have a model.
    auto model = data ? data : DataGridComponentDataSource::create();
    grid::GridGeometry g = grid::layoutCustomGrid(frame.size, model->columnWidth(), model->rowCount());
    writeBackSpreadWidths(*model, g);
    grid->build(grid, model, gridType, std::move(g), true);
    return grid;
}

const base::Value* CustomListCell::recordAt(std::size_t row) const {
    // Shared records take precedence over the reply. A reply without an "rl" array gives null, and
    // doAction then does nothing.
    if (records_) return base::element(*records_, row);
    const base::Value* rl = base::arrayAt(listData_, "rl");
    return rl ? base::element(*rl, row) : nullptr;
}

base::Value CustomListCell::rowButtons(const base::Value& record) const {
    base::Value buttons = base::Value::array();
    // Entries of "btn" that are not objects are dropped. A record without "btn" yields an empty
    // array, so tapping it does nothing.
    if (const base::Value* btn = base::arrayAt(record, "btn"))
        for (const base::Value& b : *btn)
            if (b.is_object()) buttons.push_back(b);
    return buttons;
}
