#pragma once
// AListLookupController: the lookup picker of a form field whose lookup list has a card layout
// ("style" "3"). The records of the list come as cards, sized and drawn as the card list's; a
// card the field holds shows a check mark.
//
// Single select: a tap on a card is the choice; it is written into the field at once, the form's
// other fields are filled back from the card's record ("lpbf"), the form's formula runs, and the
// picker closes. Multi select (field type "U"): a tap ticks or unticks a card, the choice follows
// the user across pages, and "确定" commits: the keys joined with "," as "value", the labels as
// "lbl", and for each back-fill entry the values of that entry's field gathered from the ticked
// records (starting from what the form's field holds) as the "value" of the form's field. A commit
// with nothing ticked writes the field and fills nothing back; a gathered list left empty by
// unticking leaves its form field as it is.
//
// Paging as the card list's: the page bar when the layout's "csty"."scroll2page" is missing or 0
// (removed for good by a reply of fewer than two pages), else a pull past the end of the table
// loads the next page, appended, or replacing the rows with the setting "dragListLastAndMore". A
// failed request puts the page back to the one shown and ends a drag load.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/UIController/List/Card/DKCardTable.h"
#include "Classes/MainUI/UIController/List/Card/VornRefreshTableHeaderView.h"
#include "Classes/MainUI/UIController/List/ListPageBar.h"
#include "Classes/MainUI/UIController/List/ListState.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Toolbar.h"

class AListLookupController : public DKTableViewController, public DKLookupScreen,
                             public ListPageBarDelegate, public DKCardTable {
public:
    static constexpr int kEmptyLabelTag = -963;
    static constexpr const char* kEmptyText = "当前无数据！";
    static constexpr const char* kCommitTitle = "确定";
    static constexpr const char* kHelpPath = "/iphone/help/chapter05-03-05.html";

    explicit AListLookupController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<AListLookupController> initWithStyle(int style);
    std::string className() const override { return "AListLookupController"; }

    // ---- set-up (DKLookupScreen); then pushed and getDataFromServer ----
    void setDataObjectName(const std::string& name) override;
    // The lookup list's layout; its "layout" names the layout of each request.
    void setListLayout(const base::Value& layout) override;
    void setQueryFilter(const base::Value& filter) override { state_.setQueryFilter(filter); }
    void setPage(int page) override { state_.setPage(page); }
    void getDataFromServer() override;

    const ListState& state() const { return state_; }
    const base::Value& queryFilter() const { return state_.queryFilter(); }
    int page() const { return state_.page(); }
    int totalPage() const { return state_.totalPage(); }
    const base::Value& listData() const { return state_.rows(); }
    bool isJump2Page() const { return isJump2Page_; }
    const std::shared_ptr<ui::Toolbar>& pageBarView() const { return pageBar_; }
    // Multi select: per back-fill entry, in the same order, the values gathered for its form field.
    const std::vector<std::vector<std::string>>& multiLookupBack() const { return multiLookupBack_; }

    // ---- server answers ----
    bool getDataFromServerSuccess(const base::Value& result) override;
    bool takeDataFromServer(base::Value&& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

    // ---- choice ----
    // Multi select: commits the ticked records and closes.
    void selectAction();

    // ---- paging ----
    void search(ui::BarButtonItem& sender) override;
    // Ends a drag load: inset back to rest, the switcher at rest showing the page.
    void refreshFinished();

    // ---- table ----
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView& tableView,
                                                            const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(ui::ScrollView& scrollView, bool decelerate) override;

    void viewDidLoad() override;

protected:
    // ListPageBarDelegate
    ListState& pagedState() override { return state_; }
    // DKCardTable
    const base::Value& cardLayout() const override { return listLayout_; }
    const base::Value& cardRecords() const override { return state_.rows(); }
    double cardScreenWidth() const override { return width(); }
    void fetchCurrentPage() override { getDataFromServer(); }
    std::shared_ptr<ui::Toolbar> pageBar() const override { return pageBar_; }
    bool isListScreen() const override { return true; }

    // What the custom card lookup changes.
    // Makes the page bar (page-bar mode) and sizes the table above it.
    virtual void setUpPageBar();
    // Sends the request of `request`.
    virtual void requestPage(const ListRequest& request);
    // Shows a reply (a dictionary, handed over: its rows move into the list state): rows, page
    // count, page bar, card sizes, empty state, switcher.
    virtual void showReply(base::Value&& reply);
    // Multi select: whether ticks gather back-fill values and the commit writes them.
    virtual bool gathersBackFills() const { return true; }

    // Shared reply steps.
    void showPageBarTexts();
    // Reloads the table, from its top when the reply's cards replaced those of another page, and
    // puts the next-page switcher at its end (scroll mode, two pages or more).
    void reloadData();
    // The table's content inset when no drag load runs (below the title bar).
    ui::EdgeInsets restingInset() const;
    std::shared_ptr<AListLookupController> self();

    ListState state_;
    std::shared_ptr<ui::Toolbar> pageBar_;
    bool isJump2Page_ = true;
    std::vector<std::vector<std::string>> multiLookupBack_;

private:
    // Multi select: the gathered lists from the form's current values.
    void initMultiLookupBack();
    // Multi select: adds (ticked) or removes the back-fill values of `record` in the gathered lists.
    void gatherBackFills(const base::Value& record, bool ticked);
};
