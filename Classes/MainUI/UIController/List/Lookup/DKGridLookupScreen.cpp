/*
 * Builds, replaces and commits the lookup grid for the grid lookups. Each page gets a new grid
 * from replaceGrid, made over the rows of the shared list state and the layout's columns. Every
 * grid shares the screen's choice_, so ticks survive paging, and each one gets the record the
 * previous grid remembered. selectAction takes the grid's latest record, uses backFillRecord to
 * decide whether it back-fills, and commits inside the error guard.
 */
#include "Classes/MainUI/UIController/List/Lookup/DKGridLookupScreen.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/List/ListScreenViews.h"

using base::Value;

DKGridLookupScreen::DKGridLookupScreen() : state_(std::make_shared<ListState>()) {}

const Value* DKGridLookupScreen::backFillRecord(const Value& remembered, const DKLookupChoice& choice,
                                                bool multiSelect) {
    // Example: a single choice {"A"} with remembered {"key":"A"} returns the remembered record. A
    // choice {"A","B"}, multi select, a non-dictionary record or a key of "B" all give nullptr.
    if (multiSelect || choice.size() != 1 || !remembered.is_object()) return nullptr;
    return base::textAt(remembered, "key") == choice.values().front() ? &remembered : nullptr;
}

std::shared_ptr<LookupCell> DKGridLookupScreen::makeGrid(const ui::Rect& frame,
                                                         const std::shared_ptr<LookupDataGridComponentDataSource>& data,
                                                         const std::weak_ptr<DKLookupChoice>& choice,
                                                         const std::shared_ptr<const Value>& rows, bool multiSelect,
                                                         const Value& record, int totalPage, int page) {
    std::shared_ptr<LookupCell> grid;
    // If the registered class makes no LookupCell, the cast gives null and the built-in grid is
    // made instead.
    if (const DKClass* cls = DKUserDefaults::instance().class_("LookupCell"))
        grid = std::dynamic_pointer_cast<LookupCell>(
            cls->create<ui::View>(frame, data, choice, rows, multiSelect, record, totalPage, page));
    if (!grid)
        grid = LookupCell::initWithFrame_data_choice_listData_isMultiSelect_record_totalPage_currentPage(
            frame, data, choice, rows, multiSelect, record, totalPage, page);
    // These are set again after either way of making the grid, so a registered class's grid holds
    // the same rows and mode.
    grid->setListData(rows);
    grid->setIsMultiSelect(multiSelect);
    return grid;
}

void DKGridLookupScreen::replaceGrid(const ui::Rect& frame, int totalPage, int page, bool asksScreen) {
    // An aliasing pointer: it points at the state's own rows, not a copy, and keeps the whole
    // state alive while the grid holds it.
    std::shared_ptr<const Value> rows(state_, &state_->rows());
    auto model = LookupDataGridComponentDataSource::build(listLayout_, rows, width());
    if (lookupCell_) {
        // The old grid's record is taken before it goes, so a tick made on one page reaches the
        // next grid.
        rememberedRecord_ = lookupCell_->aRecord();
        lookupCell_->removeFromSuperview();
        lookupCell_.reset();
    }
    auto me = shared_from_this();
    // choice_ is shared under the screen's ownership but handed over weakly, so the grid never
    // keeps the screen alive.
    std::weak_ptr<DKLookupChoice> choice = std::shared_ptr<DKLookupChoice>(me, &choice_);
    auto grid = makeGrid(frame, model, choice, rows, isMultiSelect(), rememberedRecord_, totalPage, page);
    if (asksScreen) grid->setViewController(weak_from_this());
    lookupCell_ = grid;
    addUnderTitleBar(*this, grid);
}

void DKGridLookupScreen::selectAction() {
    DKErrorManagement::runGuarded([&] {
        if (lookupCell_) rememberedRecord_ = lookupCell_->aRecord();
        // Copied, so the record pointer passed to commitChoice does not point into
        // rememberedRecord_ while the commit works on the screen.
        const Value remembered = rememberedRecord_;
        commitChoice(*this, Commit{backFillRecord(remembered, choice_, isMultiSelect()), true, true});
    });
}

void DKGridLookupScreen::keyboardDidShown(const base::Notification& notification) {
    DKViewController::keyboardDidShown(notification);
    keepBelowTitleBar(*this, lookupCell_.get());
}
