#pragma once
// AViewFormController: the master/detail variant of the read-only record screen. The record's own
// fields are the first tab of a tab bar at the foot of the screen (tag -200); every sub-list of
// the layout ("slc") is a further tab, badged with its number of records, whose records show as
// the cards of the card lists. The record is shown as the server sends it (no per-file rows, no
// lookup labels), but hidden fields ("v" false) stay hidden. No action of the client opens it;
// its set-up is the view form's.
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/DKFormScreen.h"
#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/UIController/Form/FormRecord.h"
#include "Classes/MainUI/UIController/Form/Screens/FormRowViews.h"
#include "Classes/MainUI/UIController/List/Card/DKCardTable.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/TabBarController.h"

class AViewFormController : public DKTableViewController,
                            public DKCardTable,
                            public DKFormScreen,
                            public ui::ActionSheetDelegate,
                            public ui::TabBarDelegate {
public:
    static constexpr int kTabBarTag = -200;
    static constexpr const char* kHelpPage = "/iphone/help/chapter05-02.html";
    static constexpr const char* kFormActionTitle = "操作";
    static constexpr const char* kSubListActionTitle = "操作...";
    static constexpr const char* kSheetTitle = "选择操作";
    static constexpr const char* kRowSheetTitle = "请选择明细操作";
    static constexpr const char* kBackTitle = "返回";
    static constexpr double kRowHeight = 44;
    static constexpr double kSectionHeaderHeight = formrows::kSectionHeaderHeight;

    explicit AViewFormController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<AViewFormController> initWithStyle(int style);
    std::string className() const override { return "AViewFormController"; }

    // ---- DKFormScreen ----
    void setDataObjectName(const std::string& name) override { record_.setDataObjectName(name); }
    void setLayoutName(const std::string& name) override { record_.setLayoutName(name); }
    void setKeyValue(const std::string& key) override { record_.setKeyValue(key); }
    void setInitialValues(const base::Value& values) override { record_.setInitialValues(values); }
    void setFormLayout(base::Value layout) override { record_.setFormLayout(std::move(layout)); }
    void setCustomId(const std::string&) override {}
    void getDataFromServer() override;

    // ---- what the screen shows ----
    const FormRecord& record() const { return record_; }
    int tabIndex() const { return tabIndex_; }
    const std::shared_ptr<ui::TabBar>& tabBar() const { return tabBar_; }
    const base::Value& viewButtons() const { return viewButtons_; }
    const base::Value& subButtons() const { return subButtons_; }
    const base::Value& subDetailButtons() const { return subDetailButtons_; }

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    bool getDataFromServerSuccess(const base::Value& result) override;
    bool takeDataFromServer(base::Value&& result) override;

    // ---- tabs and buttons ----
    void didSelectItem(ui::TabBar& bar, ui::TabBarItem& item) override;
    void createRightBarButton();
    void selectAction();
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void selectCancelAction();

    // ---- table ----
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> tableView_viewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView& tableView,
                                                            const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    // ---- DKCardTable: the cards of the sub-list shown ----
    const base::Value& cardLayout() const override;
    const base::Value& cardRecords() const override;
    double cardScreenWidth() const override { return width(); }
    // A card at least as high as its picture, 12 points of margin, none without fields.
    double rowHeightFor(double h) const override;

private:
    std::shared_ptr<AViewFormController> self();
    bool onSubListTab() const { return tabIndex_ >= 1; }
    std::size_t subListIndex() const { return static_cast<std::size_t>(tabIndex_ >= 1 ? tabIndex_ - 1 : 0); }
    // The item of a row of the record's tab (hidden fields skipped).
    const base::Value* itemAt(const ui::IndexPath& indexPath) const;
    void findShownRows();
    void layoutViews();
    void showBadges();
    void showSheet(const base::Value& buttons, const char* title, int flag, const std::shared_ptr<ui::View>& host);
    void runRowButton(const base::Value& button, int row, bool fromSheet);

    FormRecord record_{FormRecord::Kind::TabbedView};
    int tabIndex_ = 0;
    std::shared_ptr<ui::TabBar> tabBar_;
    base::Value viewButtons_ = base::Value::array();
    base::Value subButtons_ = base::Value::array();
    base::Value subDetailButtons_ = base::Value::array();
    // The rows of each section of the record's tab: the indexes of the items shown.
    std::vector<std::vector<std::size_t>> shownRows_;
    // What the sheet shown offers, and for what: -1 the sub-list's buttons, else the row whose
    // buttons they are.
    base::Value sheetButtons_ = base::Value::array();
    int sheetFlag_ = -1;
    std::shared_ptr<ui::ActionSheet> sheet_;
};
