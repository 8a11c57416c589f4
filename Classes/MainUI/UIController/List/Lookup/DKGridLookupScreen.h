#pragma once
// DKGridLookupScreen: what the grid lookup (LookupController) and the custom lookup
// (CustomLookupController) share: the list state they page with the page bar, the lookup grid
// (LookupCell) built anew for every page with the same choice, the record the grid remembers from
// grid to grid, the commit ("确定") and the grid kept below the title bar while the keyboard shows.
//
// A commit whose choice is not the remembered record (nothing chosen, the record unticked, or a
// multiple choice) writes the field but back-fills nothing, so the form's other fields keep what
// they hold. An error while committing is shown (code "99") and the lookup stays.
#include <memory>

#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/List/ListPageBar.h"
#include "Classes/MainUI/UIController/List/ListState.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupCell.h"
#include "Platform/UI/Toolbar.h"

class DKGridLookupScreen : public DKViewController, public DKLookupScreen, public ListPageBarDelegate {
public:
    static constexpr const char* kCommitTitle = "确定";
    static constexpr const char* kHelpPage = "/iphone/help/chapter05-03-05.html";

    void setQueryFilter(const base::Value& filter) override { state_->setQueryFilter(filter); }
    void setPage(int page) override { state_->setPage(page); }

    const std::shared_ptr<ListState>& state() const { return state_; }
    const std::shared_ptr<LookupCell>& lookupCell() const { return lookupCell_; }
    std::shared_ptr<ui::Toolbar> pageBar() const override { return pageBar_; }

    // The commit ("确定").
    void selectAction();

    // The record a commit back-fills from: `remembered` when it is the one record chosen in single
    // select, else none.
    static const base::Value* backFillRecord(const base::Value& remembered, const DKLookupChoice& choice,
                                             bool multiSelect);
    // The grid of a lookup page: made by the class registered as "LookupCell" (the grid itself when
    // none is).
    static std::shared_ptr<LookupCell> makeGrid(const ui::Rect& frame,
                                                const std::shared_ptr<LookupDataGridComponentDataSource>& data,
                                                const std::weak_ptr<DKLookupChoice>& choice,
                                                const std::shared_ptr<const base::Value>& rows, bool multiSelect,
                                                const base::Value& record, int totalPage, int page);

    // ---- keyboard (the page field): the grid keeps below the title bar ----
    void keyboardDidShown(const base::Notification& notification) override;

protected:
    DKGridLookupScreen();

    bool isListScreen() const override { return true; }
    ListState& pagedState() override { return *state_; }
    void fetchCurrentPage() override { getDataFromServer(); }

    // The grid shown gives up its remembered record and goes; a grid of the rows held, with the
    // same choice, takes its place over `frame`, under the title bar and the help button. With a
    // page count of 2 or more it pages by dragging and asks this screen for the pages when
    // `asksScreen`.
    void replaceGrid(const ui::Rect& frame, int totalPage, int page, bool asksScreen);

    std::shared_ptr<ListState> state_;
    std::shared_ptr<ui::Toolbar> pageBar_;
    std::shared_ptr<LookupCell> lookupCell_;
    // The record last ticked in single select, kept from grid to grid.
    base::Value rememberedRecord_;
};
