#pragma once
// AListController: a server list shown as cards, one row of a plain table per record, each row
// the record's visible fields set out on lines with an optional picture at the left.
//
// Paging: with the layout's "csty"."scroll2page" missing or 0 the page bar at the foot pages and
// every reply replaces the rows; otherwise the user pulls past the end of the table (and, with the
// drag setting "dragListLastAndMore", past its top) and the bands of VornRefreshTableHeaderView
// show how far. Further pages are appended unless the drag setting makes each page replace the
// rows; a reply to a page-1 request always replaces them. With the drag setting a pull past the
// top pages back in page-bar mode too, without a band. A failed request puts the page back to the
// one shown and ends a drag load, so the user can try again.
//
// The card layout of every row is worked out once per reply for the whole page (DKCardPage);
// heights come from it and a row's cell is made only when the table shows it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/UIController/List/ListPageBar.h"
#include "Classes/MainUI/UIController/List/ListState.h"
#include "Classes/MainUI/UIController/List/Card/DKCardTable.h"
#include "Classes/MainUI/UIController/List/Card/VornRefreshTableHeaderView.h"
#include "Classes/MainUI/WithFormButtonsBar.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Toolbar.h"

class AListController : public DKTableViewController,
                        public virtual DKListScreen,
                        public ListPageBarDelegate,
                        public DKCardTable,
                        public DKWithFormButtonsDelegate,
                        public ui::ActionSheetDelegate {
public:
    static constexpr int kEmptyLabelTag = -963;
    static constexpr int kFooterBarTag = WithFormButtonsBar::kTag;
    static constexpr const char* kEmptyText = "当前无数据！";
    static constexpr const char* kHelpPath = "/iphone/help/chapter04.html";
    static constexpr const char* kBackImage = "返回键.png";
    static constexpr const char* kListSheetTitle = "选择操作";
    static constexpr const char* kRowSheetTitle = "请选择明细操作";
    static constexpr const char* kActionTitle = "操作";
    static constexpr double kDefaultImageSize = 57;

    explicit AListController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<AListController> initWithStyle(int style);
    std::string className() const override { return "AListController"; }

    // ---- set-up (DKListScreen) ----
    void setDataObjectName(const std::string& name) override { state_.setDataObjectName(name); }
    void setLayoutName(const std::string& name) override { state_.setLayoutName(name); }
    void setListLayout(const base::Value& layout) override { state_.setListLayout(layout); }
    void setQueryFilter(const base::Value& filter) override { state_.setQueryFilter(filter); }
    void setPage(int page) override { state_.setPage(page); }
    void setDataRefresh(bool refresh) override { state_.setDataRefresh(refresh); }
    void getDataFromServer() override;

    const ListState& state() const { return state_; }
    const std::string& dataObjectName() const { return state_.dataObjectName(); }
    const std::string& layoutName() const { return state_.layoutName(); }
    const base::Value& listLayout() const { return state_.listLayout(); }
    const base::Value& queryFilter() const { return state_.queryFilter(); }
    int page() const { return state_.page(); }
    int totalPage() const { return state_.totalPage(); }
    bool dataRefresh() const { return state_.dataRefresh(); }
    const base::Value& listData() const { return state_.rows(); }
    const base::Value& listButtons() const { return state_.listButtons(); }
    const base::Value& withFormButtons() const { return state_.withFormButtons(); }
    int buttonCol() const { return state_.buttonCol(); }
    bool isJump2Page() const { return state_.isJump2Page(); }
    const std::shared_ptr<ui::Toolbar>& pageBarView() const { return pageBar_; }
    const std::shared_ptr<VornRefreshTableHeaderView>& refreshHeaderView_Up() const { return refreshHeaderView_Up_; }
    const std::shared_ptr<ui::Button>& backImageButton() const { return backImageButton_; }

    // ---- server answers ----
    bool getDataFromServerSuccess(const base::Value& result) override;
    // The same for a reply the caller hands over: its rows move into the list instead of being copied.
    bool takeDataFromServer(base::Value&& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

    // ---- paging ----
    void search(ui::BarButtonItem& sender) override;
    // Reloads the table, from its top when the reply's cards replaced those of another page, and
    // puts the page bands at its ends (scroll mode, two pages or more).
    virtual void reloadData();
    // Ends a drag load: insets back to rest, bands at rest showing the page (a band at the end of
    // its way stays as made).
    void refreshFinished();

    // ---- buttons ----
    // The list buttons: the only one runs, several are offered in a sheet.
    void selectAction();
    // The footer bar's button: runs the with-form button at its tag.
    void withFormButtonsAction(ui::Button& sender) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    // Back: pops the screen.
    virtual void selectCancelAction();

    // ---- table ----
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView& tableView,
                                                            const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(ui::ScrollView& scrollView, bool decelerate) override;

    // ---- keyboard ----
    // After the base screen has made room for the keyboard, the table starts below the title bar
    // again.
    void keyboardDidShown(const base::Notification& notification) override;
    void keyboardDidHidden(const base::Notification& notification) override;

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

protected:
    // ListPageBarDelegate
    ListState& pagedState() override { return state_; }
    // DKCardTable
    const base::Value& cardLayout() const override { return state_.listLayout(); }
    const base::Value& cardRecords() const override { return state_.rows(); }
    double cardScreenWidth() const override { return width(); }
    void fetchCurrentPage() override { getDataFromServer(); }
    std::shared_ptr<ui::Toolbar> pageBar() const override { return pageBar_; }
    bool isListScreen() const override { return true; }

    // What the custom and sorted lists change.
    // Sends the request of `request`.
    virtual void requestPage(const ListRequest& request);
    // The row buttons of record `row` (may write the configured titles into the record).
    virtual base::Value rowButtonsOf(int row);
    // Accessory and selection style of a made card.
    virtual void styleCell(ui::TableViewCell& cell, int row);
    // The rows of a reply are in place; the cards are laid out next.
    virtual void arrangeRows() {}

    // Reply steps shared with the custom card list.
    void showPageBarTexts();
    // The footer bar of the with-form buttons when it has a height, as the table's footer view.
    void buildFooterBar();
    void askForTitleBarButtons();
    // Runs `button` for the list (row < 0) or for record `row`, after the authority check; false
    // when the check refused it.
    bool runButton(const base::Value& button, int row);
    void showSheet(const base::Value& buttons, const std::string& title, bool fromNavigation);
    // Moves the table's top below the title bar (the base screen's keyboard handling puts it at the
    // top of the client view); `fullHeight`: down to the foot of the client view.
    virtual void placeTableBelowTitleBar(bool fullHeight);
    // The table's content inset when no drag load runs.
    virtual ui::EdgeInsets restingInset() const;
    std::shared_ptr<AListController> self();

    // The layout, records, pages, mode, filter and the buttons of the last reply.
    ListState state_;
    std::shared_ptr<ui::Toolbar> pageBar_;
    base::Value listDescButtons_ = base::Value::array();
    std::shared_ptr<VornRefreshTableHeaderView> refreshHeaderView_Up_;
    bool reloadingUp_ = false;
    int actionSheetFlag_ = -1;

    // Shows what the list state took from a reply.
    bool showReply();
    std::shared_ptr<ui::Button> backImageButton_;
};
