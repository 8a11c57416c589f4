/*
 * Shows one record read-only as a table of its layout's rows. An optional section bar switches
 * either between layout sections (tab style, used only when there are no sub-lists) or between the
 * form and its sub-lists, and each sub-list is drawn as a ListCell grid laid over the table's
 * frame. The record is requested asynchronously with the flag "0". takeDataFromServer puts the
 * reply into record_ and redraws whichever tab the bar shows. tabIndex_ drives what every table
 * callback reads, through layoutSection, and which buttons the title bar offers. Rich-text and
 * image rows are measured from text first, then reloaded at their real height once a web view
 * loads or an image-size notification arrives.
 */
#include "Classes/MainUI/UIController/Form/Screens/ViewFormController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/DKImageView.h"
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKWebView.h"
#include "Classes/MainUI/UIController/Form/Screens/FormRowViews.h"
#include "Classes/MainUI/UIController/Form/Screens/ViewFormViews.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"
#include "Classes/MainUI/UIController/List/ListScreenViews.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/Text.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/TableViewCell.h"

namespace {

using base::Value;

// The registrar is built during static initialisation with the name and a factory that turns the
// int style into initWithStyle's screen.
const DKClassRegistrar<ViewFormController> registeredViewFormController(
    "ViewFormController",
    [](int style) -> std::shared_ptr<DKViewController> { return ViewFormController::initWithStyle(style); });

}  // namespace

ViewFormController::ViewFormController(ui::TableViewStyle style) : DKTableViewController(style) {}

std::shared_ptr<ViewFormController> ViewFormController::initWithStyle(int style) {
    // Style 1 gives a grouped table, and any other value gives a plain one.
    auto screen = std::make_shared<ViewFormController>(style == 1 ? ui::TableViewStyle::Grouped
                                                                  : ui::TableViewStyle::Plain);
    // The table is attached only after make_shared. From here on the screen is owned by a
    // shared_ptr, which shared_from_this and self() require.
    screen->attachTable();
    return screen;
}

std::shared_ptr<ViewFormController> ViewFormController::self() {
    return std::static_pointer_cast<ViewFormController>(shared_from_this());
}

// ======================================================================== life cycle

void ViewFormController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    // The table is laid out below the title bar (and the section bar) by layoutViews.
    setAdjustsTableInsetBelowTitleBar(false);
    // Lookup labels in this form are completed through the blocking fetch in formrows.
    record_.setLookupFetch(formrows::syncFormLookup());
    tabIndex_ = 0;
    setTitle(record_.title());
    // The back image lies over the title bar's left button, which does the same and shows no
    // title of its own, so the two never overlap.
    leftBarButton_withStyle_selector("", 0, &ViewFormController::selectCancelAction);
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPage));
    imageSizes_.clear();
    webViewSizes_.clear();
    // Must be set before addSectionBar and layoutViews, which both read it. A form with sub-lists
    // never uses tab style.
    isSectionTab_ = record_.subListCount() == 0 && record_.isTabStyle();
    addSectionBar();
    // The separator setting is applied only when the layout carries a "csty" dictionary. Otherwise
    // the table keeps its default.
    if (base::dictAt(record_.formLayout(), "csty")) setSeparator(!record_.noSeparatorLine());
    backImageButton_ = viewforms::addBackImageButton(*this, kBackImage, &ViewFormController::selectCancelAction);
    // Runs last because it places the section bar and back button created just above.
    layoutViews();
}

void ViewFormController::addSectionBar() {
    // Any earlier bar is removed first, so calling this again never stacks two bars.
    if (sectionBar_) sectionBar_->removeFromSuperview();
    sectionBar_.reset();
    std::weak_ptr<DKSectionBarDelegate> delegate = std::static_pointer_cast<DKSectionBarDelegate>(self());
    // Sub-lists take priority: their bar starts with the record's title as the form's own tab,
    // followed by the "slc" items.
    if (record_.subListCount() > 0) {
        sectionBar_ = viewforms::makeSectionBar(width());
        sectionBar_->addSectionBar_withItems_delegate(record_.title(), *base::arrayAt(record_.layout(), "slc"),
                                                      delegate);
    } else if (isSectionTab_) {
        sectionBar_ = viewforms::makeSectionBar(width());
        sectionBar_->addSectionBarItems_delegate(record_.sections(), delegate);
    }
    if (sectionBar_) clientView()->addSubview(sectionBar_);
}

void ViewFormController::layoutViews() {
    if (!isViewLoaded() || !clientView()) return;
    const double W = width(), H = height();
    double top = titleBarBottomOf(*this);
    if (sectionBar_) {
        // With tab style there is one segment per layout section. Otherwise there is one segment
        // for the form plus one per sub-list, so two sub-lists give three segments.
        const std::size_t segments = isSectionTab_ ? record_.sectionCount() : record_.subListCount() + 1;
        sectionBar_->refreshFrame_itemsCount(ui::Rect{0, top, W, DKSectionBar::kHeight}, segments);
        top += DKSectionBar::kHeight;
    }
    // The table fills what is left below the title bar and the section bar, and never gets a
    // negative height.
    const ui::Rect tableFrame{0, top, W, std::max(0.0, H - top)};
    tableview()->setFrame(tableFrame);
    // A sub-list grid on screen always takes the same frame as the table it covers.
    if (listCell_) listCell_->setFrame(tableFrame);
    viewforms::keepOverContent(*this, {sectionBar_, backImageButton_});
}

void ViewFormController::viewWillAppear(bool animated) {
    DKTableViewController::viewWillAppear(animated);
    // As the title bar's left button: none on a tab's first screen.
    if (backImageButton_) backImageButton_->setHidden(hidesLeftBarItems());
    // Re-running the rotation path lays the views out for the current size and redraws the current
    // tab.
    didRotateFromInterfaceOrientation(ui::InterfaceOrientation::Portrait);
    // The flag keeps the observer from being added twice. The weak pointer makes a notification
    // that arrives after the screen is gone do nothing.
    if (!observingImages_) {
        std::weak_ptr<ViewFormController> weakSelf = self();
        base::NotificationCenter::defaultCenter().addObserver(
            this, DKImageView::kImageSizeNotification, nullptr, [weakSelf](const base::Notification& n) {
                if (auto screen = weakSelf.lock()) screen->getImageSize(n);
            });
        observingImages_ = true;
    }
}

void ViewFormController::viewWillDisappear(bool animated) {
    DKTableViewController::viewWillDisappear(animated);
    // The observer is removed on every disappearance, and the flag lets viewWillAppear add it
    // again.
    base::NotificationCenter::defaultCenter().removeObserver(this, DKImageView::kImageSizeNotification);
    observingImages_ = false;
}

void ViewFormController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKTableViewController::didRotateFromInterfaceOrientation(from);
    layoutViews();
    // The form tab, or any tab-style section, only needs the table reloaded. A sub-list tab goes
    // through onFormSelected so its grid is rebuilt at the new frame.
    if (tabIndex_ < 1 || isSectionTab_) reloadData();
    else onFormSelected(tabIndex_);
    // The with-form bar is rebuilt only if one exists, so it spans the new width.
    if (withFormBar_) buildWithFormBar();
}

// ======================================================================== requests and replies

void ViewFormController::getDataFromServer() {
    // The flag "0" here contrasts with the "1" used by the lookup fetch. The screen is handed over
    // only as a weak delegate.
    DravikServerDAO::sharedInstance().getFormDataAsync_layoutName_key_isEditable_delegate(
        record_.dataObjectName(), record_.layoutName(), record_.keyValue(), "0",
        std::weak_ptr<DKServer2ViewDelegate>(std::static_pointer_cast<DKServer2ViewDelegate>(self())));
}

bool ViewFormController::getDataFromServerSuccess(const Value& result) { return takeDataFromServer(Value(result)); }

bool ViewFormController::takeDataFromServer(Value&& result) {
    // The record takes the reply even before the view exists. viewDidLoad then reads the title,
    // sections and sub-lists from it.
    record_.applyReply(std::move(result));
    if (!isViewLoaded()) return true;
    setTitle(record_.title());
    // The tab the section bar shows is drawn again from the new reply, so that the buttons under
    // "操作" always belong to what is on screen.
    const int shown = sectionBar_ && sectionBar_->segmentedControl()
                          ? std::max(0, sectionBar_->segmentedControl()->selectedSegmentIndex())
                          : 0;
    // The bar is built only once, the first time a reply gives it a positive height. Later replies
    // do not rebuild it here.
    if (!withFormBar_ && record_.withFormButtonsBarHeight() > 0) buildWithFormBar();
    // A segmented control with no selection reports -1, which `shown` turns into tab 0.
    onFormSelected(shown);
    return true;
}

// ======================================================================== tabs

void ViewFormController::changeSection(ui::SegmentedControl& sender) { onFormSelected(sender.selectedSegmentIndex()); }

void ViewFormController::onFormSelected(int index) {
    const int tabs = isSectionTab_ ? static_cast<int>(record_.sectionCount())
                                   : static_cast<int>(record_.subListCount()) + 1;
    // An index outside the tabs falls back to 0. For example, index 3 with two sub-lists (tabs 0
    // to 2) shows the form.
    tabIndex_ = index >= 0 && index < tabs ? index : 0;
    // The title bar's button is rebuilt before the content, so its buttons always match the tab
    // being shown.
    createRightBarButton();
    if (onSubListTab()) {
        showSubList(tabIndex_);
        return;
    }
    // Switching back to the form tab takes down any sub-list grid before the table reloads.
    removeSubList();
    reloadData();
}

void ViewFormController::removeSubList() {
    if (!listCell_) return;
    listCell_->removeFromSuperview();
    listCell_.reset();
}

void ViewFormController::showSubList(int index) {
    // Tab 0 is the form, so tab 1 shows sub-list 0.
    const std::size_t s = static_cast<std::size_t>(index - 1);
    const Value& rows = record_.subListRows(s);
    auto model = viewforms::buildSubListGridModel(record_.subListColumns(s), rows);
    removeSubList();
    const ui::Rect frame = tableview()->frame();
    std::shared_ptr<ListCell> grid;
    // A ListCell class registered in user defaults is tried first. When there is none, or it
    // creates something that is not a ListCell, the built-in ListCell is used.
    if (const DKClass* cls = DKUserDefaults::instance().class_("ListCell"))
        grid = std::dynamic_pointer_cast<ListCell>(
            cls->create<ui::View>(frame, model, std::string("S"), 0, 0, false, false));
    if (!grid)
        grid = ListCell::initWithFrame_data_gridType_totalPage_currentPage_isFirstColumnFixed_isMsel(frame, model, "S",
                                                                                                    0, 0, false, false);
    const Value* subList = record_.subList(s);
    // A sub-list with no entry at that index gets an empty data object name.
    grid->setDataObjectName(subList ? base::textAt(*subList, "dto") : std::string());
    grid->setLayoutName(record_.layoutName());
    grid->setListLayout(record_.layout());
    grid->setListData(rows);
    grid->setTabIndex(index);
    grid->setViewController(weak_from_this());
    listCell_ = grid;
    clientView()->addSubview(grid);
    viewforms::keepOverContent(*this, {sectionBar_, backImageButton_});
}

void ViewFormController::createRightBarButton() {
    if (onSubListTab()) {
        // The buttons are kept in a member so that selectAction runs exactly the list this button
        // was built from.
        subButtons_ = record_.subListButtons(subListIndex());
        viewforms::showRightButton(*this, subButtons_, kSubListActionTitle, &ViewFormController::selectAction);
        return;
    }
    viewButtons_ = record_.buttons();
    viewforms::showRightButton(*this, viewButtons_, kFormActionTitle, &ViewFormController::selectAction);
}

void ViewFormController::buildWithFormBar() {
    const int h = record_.withFormButtonsBarHeight();
    // A height of zero or less leaves any earlier bar in place.
    if (h <= 0) return;
    withFormBar_ = WithFormButtonsBar::makeFilled(ui::Rect{0, 0, width(), static_cast<double>(h)},
                                                  record_.withFormButtons(), record_.buttonCol(),
                                                  std::static_pointer_cast<DKWithFormButtonsDelegate>(self()));
    // Placed as the table's footer, the bar scrolls along after the last row.
    tableview()->setTableFooterView(withFormBar_);
}

// ======================================================================== buttons

void ViewFormController::selectAction() {
    const bool subList = onSubListTab();
    const Value& buttons = subList ? subButtons_ : viewButtons_;
    // A single button runs immediately without a sheet.
    if (buttons.size() == 1) {
        const Value button = buttons[0];
        subList ? viewforms::runSubListButton(record_, subListIndex(), button, navigationController())
                : viewforms::runViewFormButton(record_, button, navigationController());
        return;
    }
    // The list and the tab kind are copied for the sheet, so a choice made after the tab changes
    // still runs the button that was offered.
    sheetButtons_ = buttons;
    sheetOfSubList_ = subList;
    sheet_ = DKUIToolkit::actionSheet_withTag_withDelegate_withTitle(
        sheetButtons_, 0, std::static_pointer_cast<ui::ActionSheetDelegate>(self()), kSheetTitle);
    if (!sheet_) return;
    auto nav = navigationController();
    // The sheet is shown over the navigation controller's view when there is one, and over this
    // screen's own view otherwise.
    sheet_->showInView(nav ? nav->view() : view());
}

void ViewFormController::clickedButtonAtIndex(ui::ActionSheet&, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sheetButtons_.size()) return;  // "取消"
    const Value button = sheetButtons_[static_cast<std::size_t>(index)];
    sheetOfSubList_ ? viewforms::runSubListButton(record_, subListIndex(), button, navigationController())
                    : viewforms::runViewFormButton(record_, button, navigationController());
}

void ViewFormController::withFormButtonsAction(ui::Button& sender) {
    const Value& buttons = record_.withFormButtons();
    // The bar's button tag is the button's index in withFormButtons. A tag outside that range is
    // ignored. These buttons always run as form buttons, even on a sub-list tab.
    const int index = sender.tag();
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) return;
    const Value button = buttons[static_cast<std::size_t>(index)];
    viewforms::runViewFormButton(record_, button, navigationController());
}

void ViewFormController::selectCancelAction() {
    // The screen pops only while it is on top, so a tap after another screen has been pushed pops
    // nothing.
    if (auto nav = navigationController(); nav && nav->topViewController() == shared_from_this())
        nav->popViewController(true);
}

// ======================================================================== table

std::size_t ViewFormController::layoutSection(int tableSection) const {
    // With tab style the single table section shows the layout section of the chosen tab.
    // Otherwise table and layout sections match one to one, and a negative section is read as 0.
    return static_cast<std::size_t>(isSectionTab_ ? tabIndex_ : std::max(tableSection, 0));
}

Value ViewFormController::shownEntry(const ui::IndexPath& indexPath) const {
    return record_.rowEntry(layoutSection(indexPath.section), static_cast<std::size_t>(std::max(indexPath.row, 0)));
}

const Value* ViewFormController::itemAt(const ui::IndexPath& indexPath) const {
    return record_.item(layoutSection(indexPath.section), static_cast<std::size_t>(std::max(indexPath.row, 0)));
}

int ViewFormController::numberOfSectionsInTableView(ui::TableView&) {
    // Tab style shows one section at a time, chosen by tabIndex_.
    return isSectionTab_ ? 1 : static_cast<int>(record_.sectionCount());
}

int ViewFormController::tableView_numberOfRowsInSection(ui::TableView&, int section) {
    return static_cast<int>(record_.rowCount(layoutSection(section)));
}

std::optional<std::string> ViewFormController::tableView_titleForHeaderInSection(ui::TableView&, int section) {
    return record_.sectionTitle(layoutSection(section));
}

std::optional<double> ViewFormController::tableView_heightForHeaderInSection(ui::TableView&, int section) {
    // No header space is given for tab style, for a single section, or for an empty title.
    if (isSectionTab_ || record_.sectionCount() <= 1 || record_.sectionTitle(layoutSection(section)).empty())
        return 0.0;
    return kSectionHeaderHeight;
}

std::shared_ptr<ui::View> ViewFormController::tableView_viewForHeaderInSection(ui::TableView&, int section) {
    // An empty title still gets a view here, but its height is 0, so it does not show.
    if (isSectionTab_ || record_.sectionCount() <= 1) return nullptr;
    return formrows::makeSectionHeader(record_.sectionTitle(layoutSection(section)), width());
}

std::optional<double> ViewFormController::tableView_heightForRowAtIndexPath(ui::TableView&,
                                                                            const ui::IndexPath& indexPath) {
    const Value* item = itemAt(indexPath);
    if (!item) return 0.0;
    const fieldtype::Kind kind = fieldtype::ofItem(*item).kind;
    const int lbls = fieldtype::lblsOf(*item);
    if (kind == fieldtype::Kind::RichText) {
        // The stored size has the form "width:height". Everything after the colon is floored and
        // 20 is added for the view's margins. For example, "300.000000:412.500000" gives 432.
        if (auto it = webViewSizes_.find(webViewSizeKey(indexPath.section, indexPath.row)); it != webViewSizes_.end()) {
            const auto colon = it->second.find(':');
            if (colon != std::string::npos) return std::floor(base::doubleValue(std::string_view(it->second).substr(colon + 1))) + 20;
        }
    } else if (kind == fieldtype::Kind::Image) {
        // The key is built from section, row and file name, the same way the size notification
        // keys it. A stored height of 0 falls through to text measurement.
        const Value entry = shownEntry(indexPath);
        if (auto fileName = formrows::firstFileName(&entry)) {
            const std::string key = DKImageView::sizeKey(std::to_string(indexPath.section),
                                                         std::to_string(indexPath.row), *fileName);
            if (auto it = imageSizes_.find(key); it != imageSizes_.end() && it->second.height > 0)
                return viewforms::imageRowHeight(lbls, it->second);
        }
    }
    // Rows not yet measured, and every other kind, take the height of their shown text at the
    // table's current width.
    return static_cast<double>(
        DKFormCells::rowHeight(DKFormKind::View, *item, shownText(*item, indexPath), tableview()->bounds().width()));
}

std::shared_ptr<ui::TableViewCell> ViewFormController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                       const ui::IndexPath& indexPath) {
    const Value* item = itemAt(indexPath);
    // A row beyond the layout gets the base class's cell.
    if (!item) return DKTableViewController::tableView_cellForRowAtIndexPath(tableView, indexPath);
    auto cell = DKFormCells::createCellForViewForm_appItem_indexPath_formView(tableView, *item, indexPath,
                                                                              *clientView());
    if (cell) fillCell(*cell, *item, indexPath);
    return cell;
}

void ViewFormController::fillCell(ui::TableViewCell& cell, const Value& item, const ui::IndexPath& indexPath) {
    auto content = cell.contentView();
    if (auto caption = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(DKFormCells::kCaptionTag)))
        caption->setText(DKUIToolkit::getFieldLabel(item));
    auto value = content->viewWithTag(DKFormCells::kValueTag);
    if (!value) return;
    const fieldtype::Info& type = fieldtype::ofItem(item);
    if (type.kind == fieldtype::Kind::Image) {
        fillImage(*value, item, indexPath);
        return;
    }
    const std::string text =
        base::trim(record_.rowText(layoutSection(indexPath.section), static_cast<std::size_t>(indexPath.row)));
    // The HTML is loaded only when there is text. Setting this screen as delegate is what brings
    // the row's height back through didFinishLoad.
    if (type.kind == fieldtype::Kind::RichText) {
        if (auto web = std::dynamic_pointer_cast<svc::WebView>(value); web && !text.empty()) {
            web->setDelegate(std::static_pointer_cast<svc::WebViewDelegate>(self()));
            web->loadHTMLString(text);
        }
        return;
    }
    auto control = std::dynamic_pointer_cast<DKControl>(value);
    if (!control) return;
    formrows::applyValueStyle(*control, base::member(item, "style"));
    // The accessory set here decides whether tapping the row opens its URL (see
    // tableView_didSelectRowAtIndexPath).
    if (type.tap == fieldtype::Tap::Url) cell.setAccessoryType(DKFormCells::accessoryFor(DKFormKind::View, item, text));
    std::optional<std::string> shown = text;
    // nullopt means pictures are shown, and the control's hidden text is left as it is.
    if (type.isOption()) shown = formrows::showOptionIcons(*control, text);
    if (shown) control->setText(viewforms::withoutNbsp(*shown));
}

std::string ViewFormController::shownText(const Value& item, const ui::IndexPath& indexPath) {
    const std::string text =
        record_.rowText(layoutSection(indexPath.section), static_cast<std::size_t>(std::max(indexPath.row, 0)));
    // This follows the same steps as fillCell (trim, then option text, then withoutNbsp), so a row
    // is measured with the text it draws.
    return viewforms::withoutNbsp(formrows::textShown(item, base::trim(text)));
}

void ViewFormController::fillImage(ui::View& value, const Value& item, const ui::IndexPath& indexPath) {
    if (auto* image = dynamic_cast<DKImageView*>(&value)) {
        const Value entry = shownEntry(indexPath);
        formrows::fillImageRow(*image, item, &entry, indexPath);
    }
}

void ViewFormController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = tableView.cellForRowAtIndexPath(indexPath);
    // Only rows showing a disclosure indicator open anything. Every other tap just clears the
    // selection.
    if (cell && cell->accessoryType() == ui::TableViewCellAccessoryType::DisclosureIndicator) {
        onTableViewElementSelected(indexPath);
        return;
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void ViewFormController::tableView_accessoryButtonTappedForRowWithIndexPath(ui::TableView&,
                                                                           const ui::IndexPath& indexPath) {
    onTableViewElementSelected(indexPath);
}

void ViewFormController::onTableViewElementSelected(const ui::IndexPath& indexPath) {
    const Value* found = itemAt(indexPath);
    if (!found) return;
    const Value& item = *found;
    const Value entry = shownEntry(indexPath);
    auto cell = tableview()->cellForRowAtIndexPath(indexPath);
    // The selection is cleared before the tap is dispatched, which passes the cell, the layout
    // item and a copy of the entry.
    tableview()->deselectRowAtIndexPath(indexPath, true);
    DKFieldTap::selectDetailForViewForm_withCell_withIndexPath_appItem_data(shared_from_this(), cell, indexPath, item,
                                                                           entry);
}

// ======================================================================== measured rows

std::string ViewFormController::webViewSizeKey(int section, int row) {
    // For example, section 1 and row 2 give "WebViewSize-section:1-row:2".
    return "WebViewSize-section:" + std::to_string(section) + "-row:" + std::to_string(row);
}

void ViewFormController::getImageSize(const base::Notification& notification) {
    auto size = viewforms::imageSizeOf(notification);
    if (!size) return;
    // A later size for the same key replaces the earlier one, and the reload lets
    // tableView_heightForRowAtIndexPath pick it up.
    imageSizes_[size->first] = size->second;
    reloadData();
}

void ViewFormController::didFinishLoad(svc::WebView& view) {
    auto* web = dynamic_cast<DKWebView*>(&view);
    if (!web) return;
    const std::string key = webViewSizeKey(web->section(), web->row());
    // Reloading makes fillCell load the HTML again, which calls this method again. The stored key
    // stops that from looping.
    if (webViewSizes_.count(key)) return;  // each row is fitted once
    const double pageHeight = base::doubleValue(std::string_view(web->stringByEvaluatingJavaScriptFromString(kPageHeightScript)));
    ui::Rect frame = web->frame();
    // The view keeps the page's whole height and the row adds the view's margins (10 above, 10
    // below): taking 40 points off the page, as the view once did, cut off its last lines.
    frame.size.height = std::max(0.0, pageHeight);
    web->setFrame(frame);
    char text[64];
    std::snprintf(text, sizeof text, "%f:%f", frame.width(), frame.height());
    // The width and height are stored as "%f:%f". tableView_heightForRowAtIndexPath reads only the
    // part after the colon.
    webViewSizes_[key] = text;
    reloadData();
}
