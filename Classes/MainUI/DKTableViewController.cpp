/*
 * Base table screen: it creates a table, makes itself the table's data source and delegate, and
 * places the table over the client view built by DKViewController. The int-style factories build
 * the screen through make_shared and only then call attachTable, because the screen can hand out
 * shared pointers to itself only once it is owned. viewDidLoad attaches again and makes a grouped
 * table when none exists. applyTableInset keeps the top rows below the title bar, and
 * viewDidUnload detaches and drops the table.
 */
#include "Classes/MainUI/DKTableViewController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKTableCell.h"

namespace {

// Only 1 means grouped; 0 and every other value give a plain table.
ui::TableViewStyle styleOf(int style) { return style == 1 ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain; }

}  // namespace

// Leaves the table null until viewDidLoad.
DKTableViewController::DKTableViewController() = default;

DKTableViewController::DKTableViewController(ui::TableViewStyle style)
    : tableview_(ui::TableView::create(ui::Rect{}, style)) {}

DKTableViewController::DKTableViewController(ui::Rect frame, ui::TableViewStyle style)
    : tableview_(ui::TableView::create(frame, style)) {}

std::shared_ptr<DKTableViewController> DKTableViewController::initWithStyle(int style) {
    auto screen = std::make_shared<DKTableViewController>(styleOf(style));
    screen->attachTable();
    return screen;
}

std::shared_ptr<DKTableViewController> DKTableViewController::initWithFrame_style(ui::Rect frame, int style) {
    auto screen = std::make_shared<DKTableViewController>(frame, styleOf(style));
    screen->attachTable();
    return screen;
}

void DKTableViewController::attachTable() {
    if (!tableview_) return;
    // This is null when the screen is not yet owned by a shared pointer, as inside a constructor,
    // and then nothing is attached.
    auto self = std::static_pointer_cast<DKTableViewController>(weak_from_this().lock());
    if (!self) return;
    tableview_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableview_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
}

void DKTableViewController::viewDidLoad() {
    DKViewController::viewDidLoad();
    // attachTable runs again here so that a table made here, or one swapped in with setTableview,
    // gets this screen as its data source and delegate.
    if (!tableview_) tableview_ = ui::TableView::create(ui::Rect{}, ui::TableViewStyle::Grouped);
    attachTable();
    // width() and height() are the client view's bounds, set up by DKViewController::viewDidLoad
    // just before.
    tableview_->setFrame(ui::Rect{0, 0, width(), height()});
    tableview_->setAutoresizingMask(ui::AutoresizingAll);
    clientView()->addSubview(tableview_);
    // The table fills the client view, but the title bar stays in front of it, with the rows
    // starting below it, so that the bar's buttons can be reached.
    if (auto bar = navigationBar()) clientView()->bringSubviewToFront(bar.get());
    // applyTableInset needs the title bar, so it runs only after the base class has built it.
    applyTableInset();
}

void DKTableViewController::setAdjustsTableInsetBelowTitleBar(bool on) {
    // An unchanged value does nothing. Before the view loads only the flag is stored, and
    // viewDidLoad applies it.
    if (adjustsTableInset_ == on) return;
    adjustsTableInset_ = on;
    if (isViewLoaded()) applyTableInset();
}

void DKTableViewController::applyTableInset() {
    auto bar = navigationBar();
    if (!tableview_ || !bar) return;
    // With a 64-point bar, the inset top is 64 and the offset y is -64, which shows row 0 just
    // below the bar; when turned off, both are 0. The other inset edges are kept, and every call
    // scrolls back to the top.
    const double top = adjustsTableInset_ ? bar->frame().height() : 0;
    ui::EdgeInsets inset = tableview_->contentInset();
    inset.top = top;
    tableview_->setContentInset(inset);
    tableview_->setContentOffset(ui::Point{0, -top});
}

void DKTableViewController::viewDidUnload() {
    if (tableview_) {
        // The data source and delegate are cleared first, so the released table holds no
        // references back to this screen.
        tableview_->setDataSource({});
        tableview_->setDelegate({});
        tableview_->removeFromSuperview();
        tableview_.reset();
    }
    DKViewController::viewDidUnload();
}

void DKTableViewController::reloadData() {
    if (tableview_) tableview_->reloadData();
}

bool DKTableViewController::separator() const {
    // Having no table reads as having no separators.
    return tableview_ && tableview_->separatorStyle() == ui::TableViewCellSeparatorStyle::SingleLine;
}

void DKTableViewController::setSeparator(bool on) {
    if (tableview_)
        tableview_->setSeparatorStyle(on ? ui::TableViewCellSeparatorStyle::SingleLine
                                         : ui::TableViewCellSeparatorStyle::None);
}

int DKTableViewController::tableView_numberOfRowsInSection(ui::TableView&, int) { return 0; }

std::shared_ptr<ui::TableViewCell> DKTableViewController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                          const ui::IndexPath&) {
    // Every row of the default data source asks for a DKTableCell under the shared base
    // identifier.
    return tableCell_withClass_withIdentifier(tableView, "DKTableCell", kBaseCellIdentifier);
}

std::shared_ptr<ui::TableViewCell> DKTableViewController::tableCell_withClass_withIdentifier(
    ui::TableView& tableView, const std::string& cellClass, const std::string& identifier) {
    // A reused cell comes back untouched: its style and background stay as they were when it was
    // made.
    if (auto cell = tableView.dequeueReusableCellWithIdentifier(identifier)) return cell;
    ui::TableViewCellStyle style =
        cellClass == "MenuCell" ? ui::TableViewCellStyle::Subtitle : ui::TableViewCellStyle::Default;
    std::shared_ptr<ui::TableViewCell> cell;
    if (const DKClass* cls = userDefaults().class_(cellClass))
        cell = cls->create<ui::TableViewCell>(style, std::string(identifier));
    // This covers both an unregistered class and a factory that returned null.
    if (!cell) cell = std::make_shared<DKTableCell>(style, identifier);
    // Only newly made cells get the background, and only when the skin provides an image.
    if (auto image = userDefaults().skin_bgMenuCellImg()) cell->setBackgroundColor(ui::Color::patternImage(image));
    return cell;
}
