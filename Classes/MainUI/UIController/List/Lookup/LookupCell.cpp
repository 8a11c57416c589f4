/*
 * A data grid of lookup records with a check column pinned at its right edge. Tapping a row's
 * check button adds or removes that record's "key", with "desc" as its label, in a
 * `DKLookupChoice` that the grid holds only weakly. The factory registered as "LookupCell" builds
 * the grid: it adds the check column when the data source has no columns, lays out the geometry,
 * moves the check column to the right and builds the panes. Each check button's tag is its row,
 * which leads back to the record in the shared `listData_`. Single select keeps at most one key
 * and clears the other visible ticks; multi select toggles.
 */
#include "Classes/MainUI/UIController/List/Lookup/LookupCell.h"

#include <cmath>
#include <cstdio>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKImageObject.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupDataGridScrollView.h"

namespace {

const DKClassRegistrar<LookupCell> registeredLookupCell(
    "LookupCell",
    [](ui::Rect frame, std::shared_ptr<LookupDataGridComponentDataSource> data, std::weak_ptr<DKLookupChoice> choice,
       std::shared_ptr<const base::Value> listData, bool isMultiSelect, base::Value record, int totalPage,
       int currentPage) -> std::shared_ptr<ui::View> {
        return LookupCell::initWithFrame_data_choice_listData_isMultiSelect_record_totalPage_currentPage(
            frame, data, choice, listData, isMultiSelect, record, totalPage, currentPage);
    });

// Returned by `listData()` when no records are set, so that it can always hand back a reference.
const base::Value kNoRecords = base::Value::array();

// The check column pinned at the right edge: the data columns, their titles and the sideways pane
// take the width it leaves on the left.
void pinCheckColumnRight(grid::GridGeometry& g) {
    // With width 320 and cell width 48, the check column spans x 272 to 320 and the data columns
    // and titles take 0 to 272. `vLeft` spans the full width below the title row.
    const double W = g.width, H = g.height, cw = g.cellWidth;
    g.vLeftContent = ui::Rect{W - cw, 0, cw, g.contentHeight};
    g.vRightContent = ui::Rect{0, 0, W - cw, g.contentHeight};
    g.vTopLeft = ui::Rect{W - cw, 0, cw, grid::kTitleHeight};
    g.vTopRight = ui::Rect{0, 0, W - cw, grid::kTitleHeight};
    g.vLeft = ui::Rect{0, grid::kTitleHeight, W, H - grid::kTitleHeight};
    g.vRight = ui::Rect{0, 0, W - cw, g.contentHeight};
}

}  // namespace

std::shared_ptr<LookupCell> LookupCell::initWithFrame_data_choice_listData_isMultiSelect_record_totalPage_currentPage(
    ui::Rect frame, const std::shared_ptr<LookupDataGridComponentDataSource>& data,
    const std::weak_ptr<DKLookupChoice>& choice, const std::shared_ptr<const base::Value>& listData, bool isMultiSelect,
    const base::Value& record, int totalPage, int currentPage) {
    auto grid = std::make_shared<LookupCell>(frame);
    auto model = data ? data : LookupDataGridComponentDataSource::create();
    // Only a data source with no columns gets the check column, which thus becomes column 0. One
    // that already has columns is used as it is.
    if (model->columnWidth().empty()) {
        model->columnWidth().push_back("48");
        model->titles().push_back(LookupDataGridComponentDataSource::kCheckTitle);
        model->fieldTypes().push_back("");
    }
    grid->lookupData_ = model;
    grid->choice_ = choice;
    grid->listData_ = listData;
    grid->isMultiSelect_ = isMultiSelect;
    // A record that is not a dictionary is stored as null.
    grid->aRecord_ = record.is_object() ? record : base::Value();
    grid->totalPage_ = totalPage;
    grid->page_ = currentPage;
    grid::GridGeometry g = grid::layoutDataGrid(frame.size, model->columnWidth(), false, true, model->rowCount());
    // The widths the layout settles on are written back into the model before
    // `pinCheckColumnRight` moves the panes' frames.
    writeBackSpreadWidths(*model, g);
    pinCheckColumnRight(g);
    grid->build(grid, model, "L", std::move(g), false);
    return grid;
}

std::shared_ptr<DataGridScrollView> LookupCell::newPane(const ui::Rect& frame) {
    return std::make_shared<LookupDataGridScrollView>(frame);
}

const base::Value& LookupCell::listData() const { return listData_ ? *listData_ : kNoRecords; }

void LookupCell::setListData(const std::shared_ptr<const base::Value>& records) { listData_ = records; }

const base::Value* LookupCell::recordAt(std::size_t row) const {
    const base::Value& rows = listData();
    // A list that is not an array gives no record for any row.
    return rows.is_array() ? base::element(rows, row) : nullptr;
}

// ---- the check column ----

bool LookupCell::isKeyTicked(const std::string& key) const {
    auto choice = choice_.lock();
    // An expired or empty choice shows every row unticked.
    if (!choice || choice->empty()) return false;
    if (isMultiSelect_) return choice->contains(key);
    // In single select only the first key counts as ticked.
    return choice->values().front() == key;
}

bool LookupCell::isRowTicked(std::size_t row) const {
    const base::Value* record = recordAt(row);
    return record && isKeyTicked(base::textAt(*record, "key"));
}

std::shared_ptr<ui::Button> LookupCell::checkButton(std::size_t row) const {
    for (const auto& v : viewsOfRow(row))
        if (v->tag() == static_cast<int>(row))
            if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) return b;
    return nullptr;
}

void LookupCell::showCheck(ui::Button& button, bool ticked) { button.setImage(checkImage(ticked), ui::ControlState::Normal); }

void LookupCell::makeTitle(std::size_t column) {
    DataGridBase::makeTitle(column);
    // The check column's title takes the column's whole width.
    if (column == 0 && vTopLeft_ && !vTopLeft_->subviews().empty())
        vTopLeft_->subviews().back()->setFrame(ui::Rect{0, 0, cellWidth(), grid::kTitleHeight});
}

std::vector<std::shared_ptr<ui::View>> LookupCell::makeRow(std::size_t row) {
    std::vector<std::shared_ptr<ui::View>> views;
    // Check buttons are made only when the check pane exists; the data cells are made either way.
    if (vLeftContent_) {
        auto check = ui::Button::create(ui::ButtonType::Custom, grid::checkCellRect(geometry(), row));
        check->setTag(static_cast<int>(row));
        check->setBackgroundColor(rowColour(row));
        showCheck(*check, isRowTicked(row));
        // The handler captures only a weak pointer, so the button does not keep the grid alive; a
        // tap after the grid is gone does nothing.
        std::weak_ptr<LookupCell> weakSelf = std::static_pointer_cast<LookupCell>(shared_from_this());
        check->addTarget(weakSelf, ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& sender) {
            if (auto self = weakSelf.lock()) self->doAction(static_cast<ui::Button&>(sender));
        });
        vLeftContent_->addSubview(check);
        views.push_back(check);
    }
    auto cells = DataGridBase::makeRow(row);
    views.insert(views.end(), cells.begin(), cells.end());
    return views;
}

void LookupCell::doAction(ui::Button& sender) {
    // Holds the grid alive while the handler runs.
    auto keep = shared_from_this();
    // A negative tag maps to no row and is ignored.
    if (sender.tag() < 0) return;
    const base::Value* record = recordAt(static_cast<std::size_t>(sender.tag()));
    auto choice = choice_.lock();
    if (!record || !choice) return;
    const std::string key = base::textAt(*record, "key");
    const std::string desc = base::textAt(*record, "desc");
    if (isMultiSelect_) {
        // Multi select ticks or unticks by the toggle's answer, and `aRecord_` is not updated on
        // this path.
        showCheck(sender, choice->toggle(key, desc));
        return;
    }
    if (choice->empty()) {
        choice->append(key, desc);
        showCheck(sender, true);
    } else if (choice->values().front() == key) {
        choice->removeAt(0);
        showCheck(sender, false);
    } else {
        choice->chooseOnly(key, desc);
        // Only rows now built are unticked; rows made later read their state through
        // `isRowTicked`.
        const grid::RowRange rows = realisedRows();
        for (std::size_t r = rows.first; r < rows.end; ++r)
            if (auto b = checkButton(r)) showCheck(*b, false);
        showCheck(sender, true);
    }
    // The last record tapped in single select, kept even when the tap unticked it.
    aRecord_ = *record;
}
