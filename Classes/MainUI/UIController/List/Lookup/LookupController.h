#pragma once
// LookupController: the grid lookup. It pages through the records of a list layout ("getListData"
// for the field's relation object) in the lookup grid (LookupCell), with the page bar at its foot
// or, in scroll mode ("csty"."scroll2page"), by pulling the grid past its end, and lets the user
// tick one record, or several when the field's type is "U". "确定" on the title bar commits.
//
// The choice starts from the field's current value and follows the user across pages, searches
// and rebuilt grids; so does the record last ticked in single select, which the commit back-fills
// the form from ("lpbf"). A commit whose choice is not that record (nothing chosen, the record
// unticked, or a multiple choice) writes the field but back-fills nothing, so the form's other
// fields keep what they hold. An error while committing is shown (code "99") and the lookup stays.
#include <functional>
#include <memory>
#include <string>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/List/Grid/ListCell.h"
#include "Classes/MainUI/UIController/List/ListPageBar.h"
#include "Classes/MainUI/UIController/List/ListState.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupCell.h"
#include "Platform/UI/Toolbar.h"

class LookupController : public DKViewController,
                         public DKLookupScreen,
                         public ListPageBarDelegate,
                         public DKGridPagingDelegate {
public:
    static constexpr int kEmptyLabelTag = -963;
    static constexpr const char* kEmptyText = "当前无数据！";
    static constexpr const char* kCommitTitle = "确定";
    static constexpr const char* kHelpPage = "/iphone/help/chapter05-03-05.html";

    LookupController();
    static std::shared_ptr<LookupController> create();
    std::string className() const override { return "LookupController"; }

    // ---- set-up (DKLookupScreen) ----
    void setDataObjectName(const std::string& name) override;
    void setListLayout(const base::Value& layout) override;
    void setQueryFilter(const base::Value& filter) override { state_->setQueryFilter(filter); }
    void setPage(int page) override { state_->setPage(page); }
    // Asks for the current page.
    void getDataFromServer() override;

    // ---- what the screen shows ----
    const std::shared_ptr<ListState>& state() const { return state_; }
    const std::shared_ptr<LookupCell>& lookupCell() const { return lookupCell_; }
    std::shared_ptr<ui::Toolbar> pageBar() const override { return pageBar_; }
    bool isJump2Page() const { return state_->isJump2Page(); }

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    // Rebuilds the grid from the rows held, with the same choice.
    void loadData();

    // ---- server answers ----
    bool getDataFromServerSuccess(const base::Value& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

    // ---- page bar and dragging ----
    void search(ui::BarButtonItem& sender) override;
    bool getNextData() override { return fetchNextPage(); }
    bool getPreviousData() override { return fetchPreviousPage(); }

    // ---- the commit ("确定") ----
    void selectAction();

    // What the grid lookups share with the custom lookup: the record a commit back-fills from —
    // `remembered` when it is the one record chosen in single select, else none.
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
    void keyboardDidHidden(const base::Notification& notification) override;

protected:
    bool isListScreen() const override { return true; }
    ListState& pagedState() override { return *state_; }
    void fetchCurrentPage() override { getDataFromServer(); }

private:
    std::shared_ptr<LookupController> self();

    std::shared_ptr<ListState> state_;
    std::shared_ptr<ui::Toolbar> pageBar_;
    std::shared_ptr<LookupCell> lookupCell_;
    // The record last ticked in single select, kept from grid to grid.
    base::Value rememberedRecord_;
};
