#pragma once
// ListController: the grid list screen. It asks for the pages of one list layout with
// "getListData" and shows them in a data grid (ListCell), paging with the page bar at its foot or,
// in scroll mode, by pulling the grid past its end. It offers the list buttons under "操作" (the
// sheet "选择操作") and in the with-form bar at its foot, collects records in multi-select mode,
// searches through the query screen and reloads when a save above it asks for a refresh.
//
// The list's records, page, filter and selection are its ListState; the grid is rebuilt from it
// after every reply, appearance and rotation. The grid starts below the title bar, so that the
// bar's buttons stay in reach.
#include <memory>
#include <string>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/List/Grid/ListCell.h"
#include "Classes/MainUI/UIController/List/ListPageBar.h"
#include "Classes/MainUI/UIController/List/ListState.h"
#include "Classes/MainUI/WithFormButtonsBar.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Toolbar.h"

class ListController : public DKViewController,
                       public DKListScreen,
                       public ListPageBarDelegate,
                       public DKGridPagingDelegate,
                       public DKWithFormButtonsDelegate,
                       public ui::ActionSheetDelegate {
public:
    static constexpr int kEmptyLabelTag = -963;
    static constexpr int kWithFormBarTag = WithFormButtonsBar::kTag;
    static constexpr const char* kEmptyText = "当前无数据！";
    static constexpr const char* kActionTitle = "操作";
    static constexpr const char* kListSheetTitle = "选择操作";
    static constexpr const char* kBackTitle = "返回";
    static constexpr const char* kHelpPage = "/iphone/help/chapter04.html";

    ListController();
    static std::shared_ptr<ListController> create();
    std::string className() const override { return "ListController"; }

    // ---- DKListScreen ----
    void setDataObjectName(const std::string& name) override { state_->setDataObjectName(name); }
    void setLayoutName(const std::string& name) override { state_->setLayoutName(name); }
    void setListLayout(const base::Value& layout) override { state_->setListLayout(layout); }
    void setQueryFilter(const base::Value& filter) override { state_->setQueryFilter(filter); }
    void setPage(int page) override { state_->setPage(page); }
    void setDataRefresh(bool refresh) override { state_->setDataRefresh(refresh); }
    void getDataFromServer() override;

    // ---- what the screen shows ----
    const std::shared_ptr<ListState>& state() const { return state_; }
    const std::shared_ptr<ListCell>& listCell() const { return listCell_; }
    std::shared_ptr<ui::Toolbar> pageBar() const override { return pageBar_; }
    const std::shared_ptr<WithFormButtonsBar>& withFormBar() const { return withFormBar_; }

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    // Rebuilds the grid (and the with-form bar) from the rows held.
    void loadData();

    // ---- server answers ----
    bool getDataFromServerSuccess(const base::Value& result) override;
    // The reply's rows are moved into the list state.
    bool takeDataFromServer(base::Value&& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

    // ---- page bar ----
    void search(ui::BarButtonItem& sender) override;
    // ---- paging by dragging ----
    bool getNextData() override { return fetchNextPage(); }
    bool getPreviousData() override { return fetchPreviousPage(); }

    // ---- buttons ----
    // The title bar's "操作": one list button runs at once, several are offered in a sheet.
    void selectAction();
    // Back: over a query screen that opened this list, back to the screen below that one.
    void selectCancelAction();
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    // A with-form bar button: runs the with-form button at its tag.
    void withFormButtonsAction(ui::Button& sender) override;

    // ---- keyboard: the grid keeps below the title bar ----
    void keyboardDidShown(const base::Notification& notification) override;
    void keyboardDidHidden(const base::Notification& notification) override;

protected:
    bool isListScreen() const override { return true; }
    ListState& pagedState() override { return *state_; }
    void fetchCurrentPage() override { getDataFromServer(); }

private:
    std::shared_ptr<ListController> self();
    void runListButton(const base::Value& button);
    void askForTitleBarButtons();
    // What follows a reply once the state holds it.
    bool showReply();

    std::shared_ptr<ListState> state_;
    std::shared_ptr<ui::Toolbar> pageBar_;
    bool pageBarDropped_ = false;
    std::shared_ptr<ListCell> listCell_;
    std::shared_ptr<WithFormButtonsBar> withFormBar_;
    std::shared_ptr<ui::ActionSheet> sheet_;
};
