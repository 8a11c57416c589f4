/*
 * Shows one record read-only: its fields in sections, and, when the record has sub-lists, a tab
 * bar whose first tab is the record and whose later tabs show the rows of each sub-list as cards.
 * getDataFromServer asks the server for the form as not editable, and the reply goes into record_.
 * findShownRows then maps the table's rows to the layout's items, and the badges, the right bar
 * button and the table are refreshed. The right bar button and a card tap both run buttons. One
 * button runs at once; otherwise an action sheet opens, and sheetFlag_ tells clickedButtonAtIndex
 * whether the choice belongs to the bar button (-1) or to a card row (its index).
 */
#include "Classes/MainUI/UIController/Form/Screens/AViewFormController.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Screens/FormRowViews.h"
#include "Classes/MainUI/UIController/Form/Screens/ViewFormViews.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"
#include "Classes/MainUI/UIController/List/ListScreenViews.h"
#include "Classes/MainUI/UIController/List/ListState.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/Window.h"

namespace {

using base::Value;

// Style 1 from the registry gives a grouped table; any other number gives a plain one.
const DKClassRegistrar<AViewFormController> registeredAViewFormController(
    "AViewFormController",
    [](int style) -> std::shared_ptr<DKViewController> { return AViewFormController::initWithStyle(style); });

// Static, so cardLayout and cardRecords can return a reference to an empty object or array when no
// sub-list is shown.
const Value kNoValue = Value::object();
const Value kNoRows = Value::array();

}  // namespace

AViewFormController::AViewFormController(ui::TableViewStyle style) : DKTableViewController(style) {}

std::shared_ptr<AViewFormController> AViewFormController::initWithStyle(int style) {
    auto screen = std::make_shared<AViewFormController>(style == 1 ? ui::TableViewStyle::Grouped
                                                                   : ui::TableViewStyle::Plain);
    // The table is attached here, before the screen is handed out, so the table callbacks have a
    // table to serve.
    screen->attachTable();
    return screen;
}

std::shared_ptr<AViewFormController> AViewFormController::self() {
    return std::static_pointer_cast<AViewFormController>(shared_from_this());
}

// ======================================================================== life cycle

void AViewFormController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    setAdjustsTableInsetBelowTitleBar(false);
    resetCards();
    leftBarButton_withStyle_selector(kBackTitle, 0, &AViewFormController::selectCancelAction);
    // Tab 0 is the record itself, which matches the tab bar's first item selected below.
    tabIndex_ = 0;
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPage));
    setTitle(record_.title());
    // Done before the table first asks for rows, because itemAt and the row counts read
    // shownRows_.
    findShownRows();
    // Item tags are 0 for the record and k+1 for sub-list k; showBadges and didSelectItem rely on
    // that numbering.
    if (record_.subListCount() > 0) {
        tabBar_ = ui::TabBar::create(ui::Rect{0, height() - ui::TabBar::kHeight, width(), ui::TabBar::kHeight});
        tabBar_->setTag(kTabBarTag);
        tabBar_->setDelegate(std::static_pointer_cast<ui::TabBarDelegate>(self()));
        std::vector<ui::TabBarItemPtr> items;
        items.push_back(ui::TabBarItem::create(record_.title(), ui::Image::named("master.png"), 0));
        for (std::size_t k = 0; k < record_.subListCount(); ++k) {
            const Value* subList = record_.subList(k);
            // A sub-list the record cannot give still gets a tab, with an empty label.
            items.push_back(ui::TabBarItem::create(subList ? base::textAt(*subList, "lbl") : std::string(),
                                                   ui::Image::named("detail.png"), static_cast<int>(k + 1)));
        }
        tabBar_->setItems(std::move(items));
        tabBar_->setSelectedItem(tabBar_->items().front());
        clientView()->addSubview(tabBar_);
    }
    layoutViews();
}

void AViewFormController::viewWillAppear(bool animated) {
    DKTableViewController::viewWillAppear(animated);
    layoutViews();
}

void AViewFormController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKTableViewController::didRotateFromInterfaceOrientation(from);
    layoutViews();
    if (onSubListTab()) createRightBarButton();  // the cards take the new width
    reloadData();
}

void AViewFormController::layoutViews() {
    // Rotation or appearance can come before the view exists; nothing is laid out then.
    if (!isViewLoaded() || !clientView()) return;
    // Example without a tab bar: H 600 and the title bar ending at 64 give the table a frame 536
    // high at y 64; std::max keeps the height at 0 or more when the tab bar would overlap the top.
    const double W = width(), H = height();
    const double top = titleBarBottomOf(*this);
    double bottom = H;
    if (tabBar_) {
        bottom = H - ui::TabBar::kHeight;
        tabBar_->setFrame(ui::Rect{0, bottom, W, ui::TabBar::kHeight});
    }
    tableview()->setFrame(ui::Rect{0, top, W, std::max(0.0, bottom - top)});
    viewforms::keepOverContent(*this, {tabBar_});
}

// ======================================================================== requests and replies

void AViewFormController::getDataFromServer() {
    forgetPictures();
    // The delegate is passed as a weak_ptr, so a pending request does not keep a closed screen
    // alive.
    DravikServerDAO::sharedInstance().getFormDataAsync_layoutName_key_isEditable_delegate(
        record_.dataObjectName(), record_.layoutName(), record_.keyValue(), "0",
        std::weak_ptr<DKServer2ViewDelegate>(std::static_pointer_cast<DKServer2ViewDelegate>(self())));
}

// The reply is copied so it can be moved into the record.
bool AViewFormController::getDataFromServerSuccess(const Value& result) { return takeDataFromServer(Value(result)); }

bool AViewFormController::takeDataFromServer(Value&& result) {
    // The record and its shown rows are updated even before the view loads; viewDidLoad then
    // builds from them, and the badges, button and table wait until then.
    record_.applyReply(std::move(result));
    findShownRows();
    if (!isViewLoaded()) return true;
    showBadges();
    createRightBarButton();
    reloadData();
    return true;
}

// For each section, the indices of the items to show: an item is hidden only when its field's
// entry has a "v" that is present, not null and false. Example: items 0, 1, 2 where item 1 has "v"
// false give {0, 2}, so table row 1 shows item 2.
void AViewFormController::findShownRows() {
    shownRows_.clear();
    for (std::size_t s = 0; s < record_.sectionCount(); ++s) {
        std::vector<std::size_t> rows;
        for (std::size_t r = 0; r < record_.rowCount(s); ++r) {
            const Value* item = record_.item(s, r);
            if (!item) continue;
            const Value* entry = record_.entry(fieldtype::getFieldName(*item));
            const Value* visible = entry ? base::member(*entry, "v") : nullptr;
            if (visible && !visible->is_null() && !base::boolValue(*visible)) continue;
            rows.push_back(r);
        }
        shownRows_.push_back(std::move(rows));
    }
}

// Each sub-list tab shows its row count; a count of 0 clears the badge. The record's tab (tag 0)
// has none.
void AViewFormController::showBadges() {
    if (!tabBar_) return;
    for (const auto& item : tabBar_->items()) {
        if (item->tag() < 1) continue;
        const std::size_t n = record_.subListRows(static_cast<std::size_t>(item->tag() - 1)).size();
        item->setBadgeValue(n > 0 ? std::optional<std::string>(std::to_string(n)) : std::nullopt);
    }
}

// ======================================================================== tabs and buttons

void AViewFormController::didSelectItem(ui::TabBar&, ui::TabBarItem& item) {
    const int tag = item.tag();
    // A tag outside 0 to the sub-list count falls back to the record's tab.
    tabIndex_ = tag >= 0 && static_cast<std::size_t>(tag) <= record_.subListCount() ? tag : 0;
    // Kept in front so the table does not cover the tab bar.
    if (tabBar_) clientView()->bringSubviewToFront(tabBar_.get());
    createRightBarButton();
    reloadData();
}

// On the record's tab the bar button offers the record's buttons; on a sub-list tab it offers that
// sub-list's buttons, and the cards are remeasured and laid out for it.
void AViewFormController::createRightBarButton() {
    if (!onSubListTab()) {
        viewButtons_ = record_.buttons();
        viewforms::showRightButton(*this, viewButtons_, kFormActionTitle, &AViewFormController::selectAction);
        return;
    }
    subButtons_ = record_.subListButtons(subListIndex());
    viewforms::showRightButton(*this, subButtons_, kSubListActionTitle, &AViewFormController::selectAction);
    // The cards of this sub-list: their picture size from its first record, the width left.
    resetCards();
    measureImages();
    layOutCards();
}

// The buttons and the flag are kept for clickedButtonAtIndex, which indexes the same array; with
// no host, the sheet opens over this screen's view.
void AViewFormController::showSheet(const Value& buttons, const char* title, int flag,
                                    const std::shared_ptr<ui::View>& host) {
    sheetButtons_ = buttons;
    sheetFlag_ = flag;
    sheet_ = DKUIToolkit::actionSheet_withTag_withDelegate_withTitle(
        sheetButtons_, 0, std::static_pointer_cast<ui::ActionSheetDelegate>(self()), title);
    if (sheet_) sheet_->showInView(host ? host : view());
}

void AViewFormController::selectAction() {
    const bool subList = onSubListTab();
    const Value& buttons = subList ? subButtons_ : viewButtons_;
    auto nav = navigationController();
    // A single button runs without a sheet; any other count goes to the sheet.
    if (buttons.size() == 1) {
        const Value button = buttons[0];
        subList ? viewforms::runSubListButton(record_, subListIndex(), button, nav)
                : viewforms::runViewFormButton(record_, button, nav);
        return;
    }
    showSheet(buttons, kSheetTitle, -1, nav ? nav->view() : nullptr);
}

void AViewFormController::clickedButtonAtIndex(ui::ActionSheet&, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sheetButtons_.size()) return;  // "取消"
    const Value button = sheetButtons_[static_cast<std::size_t>(index)];
    // A flag of 0 or more is the card row the sheet was opened for.
    if (sheetFlag_ >= 0) {
        runRowButton(button, sheetFlag_, true);
        return;
    }
    auto nav = navigationController();
    onSubListTab() ? viewforms::runSubListButton(record_, subListIndex(), button, nav)
                   : viewforms::runViewFormButton(record_, button, nav);
}

// The row's record comes from the current sub-list's rows; a row out of range, or a button that
// showAuthMessage answers for, opens nothing. A button run from a sheet and one run directly take
// their confirmation text from different sources.
void AViewFormController::runRowButton(const Value& button, int row, bool fromSheet) {
    const Value* record = base::element(record_.subListRows(subListIndex()), static_cast<std::size_t>(row));
    if (!record || DKErrorManagement::showAuthMessage(button)) return;
    const Value* subList = record_.subList(subListIndex());
    const Value* url = base::member(button, "url");
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        url ? *url : Value(),
        ListState::rowButtonParameters(button, *record, subList ? base::textAt(*subList, "dto") : std::string()),
        fromSheet ? FormRecord::subListConfirmText(button) : ListState::confirmText(button), navigationController());
}

// The screen is popped only while it is on top, so a second tap during a transition pops nothing
// else.
void AViewFormController::selectCancelAction() {
    if (auto nav = navigationController(); nav && nav->topViewController() == shared_from_this())
        nav->popViewController(true);
}

// ======================================================================== table

const Value& AViewFormController::cardLayout() const {
    const Value* subList = onSubListTab() ? record_.subList(subListIndex()) : nullptr;
    return subList ? *subList : kNoValue;
}

const Value& AViewFormController::cardRecords() const {
    return onSubListTab() ? record_.subListRows(subListIndex()) : kNoRows;
}

// Rows are at least the picture height plus 12. Example with imageHeight_ 60: h 40 gives 72 and h
// 80 gives 92; with imageHeight_ 0, h 0 gives 0.
double AViewFormController::rowHeightFor(double h) const {
    if (h < imageHeight_) return imageHeight_ + 12;
    return h == 0 ? 0 : h + 12;
}

// Turns a table index into the layout's item through shownRows_; a section or row out of range
// gives nullptr.
const Value* AViewFormController::itemAt(const ui::IndexPath& indexPath) const {
    if (indexPath.section < 0 || static_cast<std::size_t>(indexPath.section) >= shownRows_.size()) return nullptr;
    const auto& rows = shownRows_[static_cast<std::size_t>(indexPath.section)];
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= rows.size()) return nullptr;
    return record_.item(static_cast<std::size_t>(indexPath.section), rows[static_cast<std::size_t>(indexPath.row)]);
}

int AViewFormController::numberOfSectionsInTableView(ui::TableView&) {
    // All the cards of a sub-list tab are rows of one section.
    return onSubListTab() ? 1 : static_cast<int>(shownRows_.size());
}

int AViewFormController::tableView_numberOfRowsInSection(ui::TableView&, int section) {
    if (onSubListTab()) return cardCount();
    if (section < 0 || static_cast<std::size_t>(section) >= shownRows_.size()) return 0;
    return static_cast<int>(shownRows_[static_cast<std::size_t>(section)].size());
}

std::optional<std::string> AViewFormController::tableView_titleForHeaderInSection(ui::TableView&, int section) {
    if (onSubListTab()) return std::nullopt;
    // A negative section is read as section 0.
    return record_.sectionTitle(static_cast<std::size_t>(std::max(section, 0)));
}

std::optional<double> AViewFormController::tableView_heightForHeaderInSection(ui::TableView&, int section) {
    const std::string title = onSubListTab() ? base::textAt(cardLayout(), "lbl")
                                             : record_.sectionTitle(static_cast<std::size_t>(std::max(section, 0)));
    // A header with no title gets height 0, so no band shows.
    return title.empty() ? 0.0 : kSectionHeaderHeight;
}

std::shared_ptr<ui::View> AViewFormController::tableView_viewForHeaderInSection(ui::TableView&, int section) {
    const std::string title = onSubListTab() ? base::textAt(cardLayout(), "lbl")
                                             : record_.sectionTitle(static_cast<std::size_t>(std::max(section, 0)));
    return formrows::makeSectionHeader(title, width());
}

std::optional<double> AViewFormController::tableView_heightForRowAtIndexPath(ui::TableView&,
                                                                             const ui::IndexPath& indexPath) {
    if (onSubListTab()) return cardRowHeight(indexPath.row);
    return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> AViewFormController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                        const ui::IndexPath& indexPath) {
    if (onSubListTab()) return makeCard(indexPath.row, false);
    const Value* item = itemAt(indexPath);
    // An index with no item still gets a cell, from the base class.
    if (!item) return DKTableViewController::tableView_cellForRowAtIndexPath(tableView, indexPath);
    auto cell = DKFormCells::createCellForViewForm_appItem_indexPath_formView(tableView, *item, indexPath,
                                                                              *clientView());
    if (!cell) return cell;
    auto content = cell->contentView();
    // The caption takes the field's label, whatever text the cell was made with.
    if (auto caption = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(DKFormCells::kCaptionTag)))
        caption->setText(DKUIToolkit::getFieldLabel(*item));
    // Text only: no value styles, rich text or pictures on this screen.
    if (auto control = std::dynamic_pointer_cast<DKControl>(content->viewWithTag(DKFormCells::kValueTag))) {
        const std::string text = record_.displayText(*item);
        const bool options = fieldtype::ofItem(*item).isOption();
        // For an option field the text goes through the option icons; when that gives nothing, the
        // control keeps what the cell was made with.
        if (auto shown = options ? formrows::showOptionIcons(*control, text) : text) control->setText(*shown);
    }
    return cell;
}

void AViewFormController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // On a sub-list tab a tap offers the buttons of that card's record: none does nothing, one
    // runs at once, and several open a sheet over the window, or over the client view when there
    // is no window.
    if (onSubListTab()) {
        const int row = indexPath.row;
        tableView.deselectRowAtIndexPath(indexPath, true);
        const Value* record = base::element(record_.subListRows(subListIndex()), static_cast<std::size_t>(row));
        if (!record) return;
        subDetailButtons_ = record_.rowButtons(subListIndex(), *record);
        if (subDetailButtons_.empty()) return;
        if (subDetailButtons_.size() == 1) {
            runRowButton(subDetailButtons_[0], row, false);
            return;
        }
        auto* window = clientView()->window();
        showSheet(subDetailButtons_, kRowSheetTitle, row, window ? window->shared_from_this() : clientView());
        return;
    }
    auto cell = tableView.cellForRowAtIndexPath(indexPath);
    const Value* found = itemAt(indexPath);
    tableView.deselectRowAtIndexPath(indexPath, true);
    // Only rows that show a disclosure indicator open a detail; the cell is read before the row is
    // deselected.
    if (!found || !cell || cell->accessoryType() != ui::TableViewCellAccessoryType::DisclosureIndicator) return;
    const Value& item = *found;
    // The field's entry, as the view form gives it, goes with the item to the field-tap dispatch.
    const Value entry = record_.viewEntry(item);
    DKFieldTap::selectDetailForViewForm_withCell_withIndexPath_appItem_data(shared_from_this(), cell, indexPath, item,
                                                                           entry);
}
