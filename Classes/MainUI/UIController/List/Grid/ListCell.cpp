/*
 * Builds and runs the data grid for one list. The cell lays itself out through the static
 * initializer, then takes either a shared ListState or a plain record array as its row source. In
 * multi-select mode it adds a column of check buttons. Their ticks are read from and toggled in
 * the ListState, which the cell holds only weakly. Row buttons come from the layout's "dbtn"
 * config, filtered by each record's own "btn" list.
 */
#include "Classes/MainUI/UIController/List/Grid/ListCell.h"

#include <cmath>
#include <cstdio>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKImageObject.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/List/ListState.h"

namespace {

// Registers the class name "ListCell" so a caller can create the grid by name through the class
// registry; ListController::loadData looks this name up first and falls back to the static
// initializer.
const DKClassRegistrar<ListCell> registeredListCell(
    "ListCell", [](ui::Rect frame, std::shared_ptr<DataGridComponentDataSource> data, std::string gridType,
                   int totalPage, int currentPage, bool fixed, bool msel) -> std::shared_ptr<ui::View> {
        return ListCell::initWithFrame_data_gridType_totalPage_currentPage_isFirstColumnFixed_isMsel(
            frame, data, gridType, totalPage, currentPage, fixed, msel);
    });

const base::Value kNoRecords = base::Value::array();

}  // namespace

std::shared_ptr<ListCell> ListCell::initWithFrame_data_gridType_totalPage_currentPage_isFirstColumnFixed_isMsel(
    ui::Rect frame, const std::shared_ptr<DataGridComponentDataSource>& data, const std::string& gridType,
    int totalPage, int currentPage, bool isFirstColumnFixed, bool isMsel) {
    auto grid = std::make_shared<ListCell>(frame);
    // A null data source is replaced by a freshly created one, so the layout below always has a
    // model to read widths and row count from.
    auto model = data ? data : DataGridComponentDataSource::create();
    // The check column takes the fixed first column's place: fixed=true with isMsel=true yields
    // false here, and that effective value is what geometry and the getter see.
    grid->isFirstColumnFixed_ = isFirstColumnFixed && !isMsel;
    grid->isMsel_ = isMsel;
    grid->totalPage_ = totalPage;
    grid->page_ = currentPage;
    grid::GridGeometry g =
        grid::layoutDataGrid(frame.size, model->columnWidth(), grid->isFirstColumnFixed_, isMsel, model->rowCount());
    // The spread widths must be written into the model before build, because building reads the
    // column widths from the model and not from the geometry.
    writeBackSpreadWidths(*model, g);
    grid->build(grid, model, gridType, std::move(g), false);
    return grid;
}

void ListCell::setListState(const std::shared_ptr<ListState>& state) {
    // The pointer is weak, so the cell never keeps the owner's state alive; the ticks are redrawn
    // at once so they match the state just given, such as a selection emptied by a new request.
    state_ = state;
    showChecks();
}

void ListCell::setListData(const base::Value& records) {
    // Anything that is not an array is stored as an empty array, so row lookups never index a
    // non-array.
    listData_ = records.is_array() ? records : base::Value::array();
}

const base::Value& ListCell::listData() const {
    // While the weakly held state is alive it wins over records given through setListData; those
    // are used only once the state is gone or was never set.
    if (auto s = state_.lock()) return s->rows();
    return listData_;
}

const base::Value* ListCell::recordAt(std::size_t row) const {
    // Same source rule as listData: the live state first, else the stored array, whose element
    // lookup can yield null for a row past its end.
    if (auto s = state_.lock()) return s->record(row);
    return base::element(listData_, row);
}

base::Value ListCell::rowButtons(const base::Value& record) const {
    const base::Value* configured = nullptr;
    // In a sub-list ("S") the buttons come from the layout's "slc" entry for the 1-based tab
    // index: tabIndex 2 reads slc[1]."dbtn", and tabIndex 0 or a missing entry leaves no config
    // and so no buttons.
    if (gridType() == "S") {
        const base::Value* slc = base::arrayAt(listLayout(), "slc");
        if (slc && tabIndex() >= 1) configured = base::element(*slc, static_cast<std::size_t>(tabIndex() - 1));
        configured = configured ? base::member(*configured, "dbtn") : nullptr;
    } else {
        configured = base::member(listLayout(), "dbtn");
    }
    if (!configured) return base::Value::array();
    base::Value enabled = base::Value::array();
    // A record without a "btn" array passes an empty list as the enabled buttons to the toolkit
    // filter.
    if (const base::Value* btn = base::arrayAt(record, "btn")) enabled = *btn;
    base::Value buttons = DKUIToolkit::getButtons_cfgButtons(enabled, *configured);
    return buttons.is_array() ? buttons : base::Value::array();
}

// ---- check column ----

std::shared_ptr<ui::Button> ListCell::makeCheck(const ui::Rect& frame, int tag, bool selected) {
    auto check = ui::Button::create(ui::ButtonType::Custom, frame);
    check->setTag(tag);
    check->setImage(checkImage(selected), ui::ControlState::Normal);
    // The handler captures a weak pointer, so the button does not keep its cell alive, and a tap
    // after the cell is gone does nothing; shared_from_this needs the cell to be owned by a
    // shared_ptr, as the initializer ensures.
    std::weak_ptr<ListCell> weakSelf = std::static_pointer_cast<ListCell>(shared_from_this());
    check->addTarget(weakSelf, ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& sender) {
        if (auto self = weakSelf.lock()) self->selectCell(static_cast<ui::Button&>(sender));
    });
    return check;
}

void ListCell::makeTitle(std::size_t column) {
    // Only column 0 in multi-select mode is replaced; every other title is built by the base grid.
    if (!(isMsel_ && column == 0)) {
        DataGridBase::makeTitle(column);
        return;
    }
    auto state = state_.lock();
    // The header check shows all-selected only when the state is alive and reports it; without a
    // state it starts unticked.
    headerCheck_ = makeCheck(grid::titleRect(geometry(), 0), grid::kHeaderCheckTag, state && state->allSelected());
    if (auto pattern = headerPattern()) headerCheck_->setBackgroundColor(*pattern);
    vTopLeft()->addSubview(headerCheck_);
}

std::vector<std::shared_ptr<ui::View>> ListCell::makeRow(std::size_t row) {
    std::vector<std::shared_ptr<ui::View>> views;
    // No check is made when the grid has no left content view; otherwise the check goes first in
    // the returned views, so viewsOfRow lets showChecks find it by tag.
    if (isMsel_ && vLeftContent()) {
        auto state = state_.lock();
        auto check = makeCheck(grid::checkCellRect(geometry(), row), grid::checkTag(row),
                               state && state->isRowSelected(row));
        check->setBackgroundColor(rowColour(row));
        vLeftContent()->addSubview(check);
        views.push_back(check);
    }
    auto cells = DataGridBase::makeRow(row);
    views.insert(views.end(), cells.begin(), cells.end());
    return views;
}

void ListCell::showChecks() {
    // Only realised rows are repainted here; rows made later get their tick from the state inside
    // makeRow.
    if (!isMsel_) return;
    auto state = state_.lock();
    if (headerCheck_) headerCheck_->setImage(checkImage(state && state->allSelected()), ui::ControlState::Normal);
    const grid::RowRange rows = realisedRows();
    for (std::size_t r = rows.first; r < rows.end; ++r) {
        for (auto& v : viewsOfRow(r))
            if (v->tag() == grid::checkTag(r))
                if (auto* b = dynamic_cast<ui::Button*>(v.get()))
                    b->setImage(checkImage(state && state->isRowSelected(r)), ui::ControlState::Normal);
    }
}

void ListCell::selectCell(ui::Button& sender) {
    auto state = state_.lock();
    // Taps do nothing without multi-select or once the state is gone.
    if (!isMsel_ || !state) return;
    if (sender.tag() == grid::kHeaderCheckTag) {
        // A header tap on an empty grid is ignored, so toggling all never acts on zero rows.
        if (rowCount() == 0) return;
        state->toggleAll();
        showChecks();
        return;
    }
    // The row is recovered as tag minus 100, so grid::checkTag must yield row + 100 for a tap to
    // reach the right row: tag 103 is row 3, and a tag below 100 is dropped.
    const int row = sender.tag() - 100;
    if (row < 0) return;
    // toggleRow returns the row's new state; the header is then recomputed, since one row change
    // can make all rows selected or stop them from being so.
    bool on = state->toggleRow(static_cast<std::size_t>(row));
    sender.setImage(checkImage(on), ui::ControlState::Normal);
    if (headerCheck_) headerCheck_->setImage(checkImage(state->allSelected()), ui::ControlState::Normal);
}
