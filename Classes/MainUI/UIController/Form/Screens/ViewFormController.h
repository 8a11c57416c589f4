#pragma once
// ViewFormController: the read-only record screen of a "forward_view". It asks for the record with
// "getFormData" ("e" "0") and shows it section by section in the view-form cells; its FormRecord
// merges each reply into a fresh copy of the layout (hidden items out, a row per file of a
// multi-file field, empty label-less rows out). Rich-text rows take the height of their page once
// it has loaded, image rows that of their picture once it has been shown ("ImageSize").
//
// A layout with sub-lists ("slc") gets a section bar under the title bar: the form, then one tab
// per sub-list, whose rows (the reply's "sdata") show in the list screens' data grid with their
// row buttons. A layout of style "1" with several sections shows one section at a time through
// the same bar instead. Form buttons go under "操作" (and, those located "W", in the bar at the
// table's foot) and run as "view_form"; a sub-list's buttons go under "操作..." and run as
// "list_form". A save on an edit form opened on top makes the dispatcher call getDataFromServer
// again.
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "Classes/MainUI/DKFormScreen.h"
#include "Classes/MainUI/DKSectionBar.h"
#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/UIController/Form/FormRecord.h"
#include "Classes/MainUI/UIController/Form/Screens/FormRowViews.h"
#include "Classes/MainUI/UIController/List/Grid/ListCell.h"
#include "Classes/MainUI/WithFormButtonsBar.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/ActionSheet.h"

class ViewFormController : public DKTableViewController,
                           public DKFormScreen,
                           public DKSectionBarDelegate,
                           public DKWithFormButtonsDelegate,
                           public ui::ActionSheetDelegate,
                           public svc::WebViewDelegate {
public:
    static constexpr const char* kHelpPage = "/iphone/help/chapter05-02.html";
    static constexpr const char* kFormActionTitle = "操作";
    static constexpr const char* kSubListActionTitle = "操作...";
    static constexpr const char* kSheetTitle = "选择操作";
    static constexpr const char* kBackImage = "返回键.png";
    static constexpr const char* kPageHeightScript = "document.documentElement.clientHeight;";
    static constexpr double kSectionHeaderHeight = formrows::kSectionHeaderHeight;

    explicit ViewFormController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<ViewFormController> initWithStyle(int style);
    std::string className() const override { return "ViewFormController"; }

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
    // 0: the form; k >= 1: sub-list k, or section k of a layout shown one section at a time.
    int tabIndex() const { return tabIndex_; }
    bool isSectionTab() const { return isSectionTab_; }
    const std::shared_ptr<DKSectionBar>& sectionBar() const { return sectionBar_; }
    const std::shared_ptr<ListCell>& listCell() const { return listCell_; }
    const std::shared_ptr<WithFormButtonsBar>& withFormBar() const { return withFormBar_; }
    const base::Value& viewButtons() const { return viewButtons_; }
    const base::Value& subButtons() const { return subButtons_; }
    const std::shared_ptr<ui::Button>& backImageButton() const { return backImageButton_; }

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

    // ---- server answers ----
    bool getDataFromServerSuccess(const base::Value& result) override;
    bool takeDataFromServer(base::Value&& result) override;

    // ---- tabs ----
    void changeSection(ui::SegmentedControl& sender) override;
    void onFormSelected(int index);
    // The right title-bar button of the tab shown: "操作" for the form's buttons, "操作..." for a
    // sub-list's; a single button's own title; none without buttons.
    void createRightBarButton();

    // ---- buttons ----
    void selectAction();
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void withFormButtonsAction(ui::Button& sender) override;
    void selectCancelAction();

    // ---- rows ----
    // A row with the disclosure indicator (or its detail button) opens the field's viewer.
    void onTableViewElementSelected(const ui::IndexPath& indexPath);
    // "ImageSize": a picture of a row has been shown; the row takes its height.
    void getImageSize(const base::Notification& notification);
    // A rich-text row's page has loaded: the row takes the page's height, once.
    void didFinishLoad(svc::WebView& view) override;
    // The measured sizes: pictures by "indexPath_Seciton<s>_Row<r>_<file>", pages by
    // "WebViewSize-section:<s>-row:<r>" ("<width>:<height>").
    const std::map<std::string, ui::Size>& imageSizeMap() const { return imageSizes_; }
    const std::map<std::string, std::string>& webViewSizeMap() const { return webViewSizes_; }
    static std::string webViewSizeKey(int section, int row);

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
    void tableView_accessoryButtonTappedForRowWithIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<ViewFormController> self();
    // The layout section a table section shows.
    std::size_t layoutSection(int tableSection) const;
    const base::Value* itemAt(const ui::IndexPath& indexPath) const;
    // The entry a row shows (the row of one file: {..., "fi": [that file]}).
    base::Value shownEntry(const ui::IndexPath& indexPath) const;
    void fillCell(ui::TableViewCell& cell, const base::Value& item, const ui::IndexPath& indexPath);
    void fillImage(ui::View& value, const base::Value& item, const ui::IndexPath& indexPath);
    // The text the row of `item` draws: the display text trimmed, without "&nbsp;", an option's
    // labels or nothing beside its pictures.
    std::string shownText(const base::Value& item, const ui::IndexPath& indexPath);
    void addSectionBar();
    // Title bar, section bar, table and grid in their places.
    void layoutViews();
    void buildWithFormBar();
    void showSubList(int index);
    void removeSubList();
    bool onSubListTab() const { return tabIndex_ >= 1 && !isSectionTab_; }
    // The "slc" entry of the sub-list tab shown.
    std::size_t subListIndex() const { return static_cast<std::size_t>(std::max(tabIndex_ - 1, 0)); }

    FormRecord record_{FormRecord::Kind::View};
    int tabIndex_ = 0;
    bool isSectionTab_ = false;
    base::Value viewButtons_ = base::Value::array();
    base::Value subButtons_ = base::Value::array();
    // The buttons of the sheet shown, and whether they are a sub-list's.
    base::Value sheetButtons_ = base::Value::array();
    bool sheetOfSubList_ = false;
    std::shared_ptr<ui::ActionSheet> sheet_;
    std::shared_ptr<DKSectionBar> sectionBar_;
    std::shared_ptr<ListCell> listCell_;
    std::shared_ptr<WithFormButtonsBar> withFormBar_;
    std::shared_ptr<ui::Button> backImageButton_;
    std::map<std::string, ui::Size> imageSizes_;
    std::map<std::string, std::string> webViewSizes_;
    bool observingImages_ = false;
};
