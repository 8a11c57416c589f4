/*
 * Drives the query form screen: one table row per QueryRow, with entered values held in a query
 * FormRecord, and a single "查询" button that turns them into a filter. buildRows reads listLayout_
 * and queryFilter_ once in viewDidLoad, filling queryDataArray_ and giving every row its starting
 * value in record_. Text fields, switches and pushed editors write into record_, which fillCell
 * reads back for display. A search builds the filter with QueryConditions::search, then opens a
 * report, pushes a list screen, or hands the filter to the screen below and pops back to it.
 */
#include "Classes/MainUI/UIController/Form/Query/QueryController.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKSwitch.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"

namespace {

using base::Value;

// Registers the screen under "QueryController" so it can be created by name; style 1 gives a
// grouped table, any other style a plain one.
const DKClassRegistrar<QueryController> registeredQueryController(
    "QueryController", [](int style) -> std::shared_ptr<DKViewController> { return QueryController::initWithStyle(style); });

// An option value shown as its icons ("labels::icon,icon"): the bundle pictures, 24 points
// square, side by side in the control.
void showIcons(DKControl& control, const std::string& names) {
    // Iterates over a copy of the subviews because each removal changes the control's own list.
    for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(control.subviews())) sub->removeFromSuperview();
    std::size_t start = 0;
    // One pass per comma-separated name, including an empty one after a trailing comma: "a,b"
    // places icons at x 0 and 32, and a name with no bundle image still leaves an empty 24-point
    // view.
    for (int index = 0; start <= names.size(); ++index) {
        const std::size_t end = std::min(names.find(',', start), names.size());
        auto icon = ui::ImageView::create(ui::Rect{32.0 * index, 0, 24, 24});
        if (auto picture = ui::Image::named(names.substr(start, end - start)))
            icon->setImage(DKFunction::scaleAndRotateImage_width_height(*picture, 24, 24));
        icon->setBackgroundColor(ui::Color::clear());
        control.addSubview(icon);
        start = end + 1;
    }
}

// The registered screen `name`, made as the dispatcher makes it.
ui::ViewControllerPtr makeScreen(const std::string& name, bool tableStyle) {
    const DKClass* cls = DKUserDefaults::instance().class_(name);
    if (!cls) return nullptr;
    // The preferred kind is tried first and the other kind second, so a class that makes only one
    // kind is still found; null when the name is unregistered or neither kind can be made.
    ui::ViewControllerPtr screen = tableStyle ? cls->create<DKViewController>(0) : cls->create<ui::ViewController>();
    if (!screen) screen = tableStyle ? cls->create<ui::ViewController>() : cls->create<DKViewController>(0);
    return screen;
}

}  // namespace

QueryController::QueryController(ui::TableViewStyle style) : DKEditTableViewController(style) {}

QueryController::~QueryController() = default;

std::shared_ptr<QueryController> QueryController::initWithStyle(int style) {
    auto screen = std::make_shared<QueryController>(style == 1 ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain);
    screen->attachTable();
    return screen;
}

std::shared_ptr<QueryController> QueryController::self() {
    return std::static_pointer_cast<QueryController>(shared_from_this());
}

void QueryController::setQueryFilter(const Value& filter) {
    // A non-array becomes an empty array, so prefill and merge always see a list.
    queryFilter_ = filter.is_array() ? filter : Value::array();
}

// ---- life cycle ----

void QueryController::viewDidLoad() {
    DKEditTableViewController::viewDidLoad();
    DKErrorManagement::runGuarded([this] {
        setTitle(kTitle);
        leftBarButton_withStyle_selector(kBackTitle, 0, &QueryController::selectCancelAction);
        setAddHelpButton(true);
        setHelpUrl(std::string(kHelpPage));
        // Rows are built before the bar is placed, because the bar's placement measures the rows
        // of section 0.
        buildRows();
        placeButtonBar(kBarHeight);
    });
}

void QueryController::buildRows() {
    // A fresh query record drops any values from an earlier build.
    record_ = FormRecord(FormRecord::Kind::Query);
    queryDataArray_ = QueryConditions::rowsOf(listLayout_);
    // Every row holds the value in force from the start: "查询" reads the rows never drawn too.
    for (const QueryRow& row : queryDataArray_)
        record_.setFieldValue(row.fieldName(), QueryConditions::prefill(queryFilter_, row));
}

void QueryController::viewWillAppear(bool animated) {
    DKEditTableViewController::viewWillAppear(animated);
    // An editor pushed above may have written a value.
    reloadData();
}

void QueryController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKEditTableViewController::didRotateFromInterfaceOrientation(from);
    // The bar is rebuilt at the rotated height, and its placement is checked again for the new
    // screen size.
    placeButtonBar(kRotatedBarHeight);
}

void QueryController::placeButtonBar(double height) {
    if (!tableview()) return;
    // The old bar is detached here only when it sits on the client view; as a table footer it is
    // replaced or cleared by layoutTableAndBar.
    if (buttonBar_ && buttonBar_->superview() == clientView()) buttonBar_->removeFromSuperview();
    // Each call makes a new bar with one "查询" button and this screen as delegate, so
    // withFormButtonsAction gets its taps.
    buttonBar_ = WithFormButtonsBar::makeFilled(ui::Rect{0, 0, width(), height}, Value::array({{{"lbl", kSearchTitle}}}),
                                                1, std::static_pointer_cast<DKWithFormButtonsDelegate>(self()));
    layoutTableAndBar();
}

void QueryController::layoutTableAndBar() {
    const auto& table = tableview();
    if (!table || !buttonBar_ || !clientView()) return;
    const double w = width(), h = height(), bar = buttonBar_->frame().height();
    // Below the rows while they leave room for it on the screen; else at the foot of the screen,
    // the rows scrolling above it, so "查询" is never thousands of rows down.
    const bool fits = table->rectForSection(0).maxY() + bar <= h - table->contentInset().top;
    if (fits) {
        if (buttonBar_->superview() == clientView()) buttonBar_->removeFromSuperview();
        table->setFrame(ui::Rect{0, 0, w, h});
        if (table->tableFooterView() != buttonBar_) table->setTableFooterView(buttonBar_);
        return;
    }
    // Footer and client-view placement exclude each other: the footer is cleared before the bar is
    // added under the shortened table.
    if (table->tableFooterView()) table->setTableFooterView(nullptr);
    table->setFrame(ui::Rect{0, 0, w, std::max(0.0, h - bar)});
    buttonBar_->setFrame(ui::Rect{0, h - bar, w, bar});
    buttonBar_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    clientView()->addSubview(buttonBar_);
    // The help button is raised again so the bar just added does not cover it.
    if (auto help = helpButton()) clientView()->bringSubviewToFront(help.get());
}

void QueryController::keyboardDidHidden(const base::Notification& notification) {
    DKEditTableViewController::keyboardDidHidden(notification);
    layoutTableAndBar();
}

// ---- table ----

int QueryController::numberOfSectionsInTableView(ui::TableView&) { return 1; }

int QueryController::tableView_numberOfRowsInSection(ui::TableView&, int section) {
    return section == 0 ? static_cast<int>(queryDataArray_.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> QueryController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                    const ui::IndexPath& indexPath) {
    // An index outside the rows gives an empty plain cell instead of reading past queryDataArray_.
    if (indexPath.section != 0 || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= queryDataArray_.size())
        return ui::TableViewCell::create();
    const QueryRow& row = queryDataArray_[static_cast<std::size_t>(indexPath.row)];
    const ui::View& formView = clientView() ? *clientView() : *view();
    // Cells get the shown item, so a relation row is drawn and edited as its own field.
    auto cell = DKFormCells::createCellForQueryForm_appItem_indexPath_formView(tableView, row.shownItem(), indexPath, formView);
    if (cell) fillCell(*cell, row);
    return cell;
}

void QueryController::fillCell(ui::TableViewCell& cell, const QueryRow& row) {
    auto content = cell.contentView();
    const Value item = row.shownItem();
    if (auto caption = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(DKFormCells::kCaptionTag))) {
        // The to row of a range shows only its mode under its from row; a field queried only up to
        // a value keeps its caption.
        caption->setText(row.queryMode == "4" && row.range ? std::string() : DKUIToolkit::getFieldLabel(item));
        caption->setFont(ui::Font::boldSystem(kFontSize));
    }
    // The mode is shown on every row, also on one whose value shows as icons.
    if (auto mode = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(DKFormCells::kExtraTag)))
        mode->setText(QueryConditions::modeLabel(row.queryMode));

    const std::string text = record_.displayText(item);
    auto valueView = content->viewWithTag(DKFormCells::kValueTag);
    if (auto toggle = std::dynamic_pointer_cast<ui::Switch>(valueView)) {
        // The switch is on only when the record shows the checked mark; removing this screen's
        // target first keeps a reused cell from calling switchValue twice.
        toggle->setOn(text == "☑");
        toggle->removeTarget(this);
        toggle->addTarget(this, ui::ControlEvent::ValueChanged, &QueryController::switchValue);
        return;
    }
    auto control = std::dynamic_pointer_cast<DKControl>(valueView);
    if (!control) return;
    control->setFont(ui::Font::boldSystem(kFontSize));
    // The row is made wider than the screen and narrowed to it, which would slide the value over
    // the mode label: it stays right of the label and only its width follows the row.
    if (auto mode = content->viewWithTag(DKFormCells::kExtraTag); mode && control->autoresizingMask() != ui::FlexibleWidth) {
        const ui::Rect frame = control->frame();
        // With the mode label ending at 90, the value starts at the larger of its own x and 90
        // plus the gap; the FlexibleWidth check makes this adjustment happen once per control.
        const double left = std::max(frame.x(), mode->frame().maxX() + kValueGap);
        control->setAutoresizingMask(ui::FlexibleWidth);
        control->setFrame(ui::Rect{left, frame.y(), std::max(0.0, content->bounds().width() - left - kValueGap),
                                   frame.height()});
    }
    // For an option field, text such as "labels::a,b" shows icons a and b instead of text, and
    // that control gets no text field targets.
    const auto icons = text.find("::");
    if (fieldtype::ofItem(item).isOption() && icons != std::string::npos) {
        showIcons(*control, text.substr(icons + 2));
        return;
    }
    if (auto field = control->textField()) {
        field->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
        // As with the switch, the old target goes first so reused cells call textFieldDone once.
        field->removeTarget(this, ui::ControlEvent::EditingDidEndOnExit);
        field->addTarget(this, ui::ControlEvent::EditingDidEndOnExit, &QueryController::textFieldDone);
    }
    control->setText(text);
}

void QueryController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Ending any edit first lets the field being edited finish before the tap is handled.
    if (auto responder = findFirstResponder()) responder->resignFirstResponder();
    const bool known =
        indexPath.section == 0 && indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < queryDataArray_.size();
    // An index outside the rows uses an empty item, which still goes through closePanels before
    // the method returns.
    const Value item = known ? queryDataArray_[static_cast<std::size_t>(indexPath.row)].item : Value::object();
    closePanels(item);
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (!known) return;
    // The detail handler gets the row's full item, relation included, and the record's current
    // form data.
    DKFieldTap::selectDetailForQueryForm_withCell_appItem_record(shared_from_this(), tableView.cellForRowAtIndexPath(indexPath),
                                                                 item, record_.formData());
}

// ---- entering values ----

void QueryController::didEndEditing(ui::TextField& field) {
    auto* formField = dynamic_cast<DKTextField*>(&field);
    if (!formField || formField->fieldName().empty()) return;
    // A field with no name is ignored, since it has no entry in the record to go to.
    record_.setFieldValue(formField->fieldName(), field.text());
}

void QueryController::switchValue(ui::Switch& sender) {
    auto* toggle = dynamic_cast<DKSwitch*>(&sender);
    if (!toggle || toggle->fieldName().empty()) return;
    record_.setSwitchValue(toggle->fieldName(), sender.isOn());
}

void QueryController::writeField(const DKFieldWrite& write) {
    if (write.fieldName.empty()) return;
    record_.writeField(write);
    // Reloading shows the written value, since cells read record_ whenever they are filled.
    reloadData();
}

// ---- buttons ----

void QueryController::selectCancelAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void QueryController::withFormButtonsAction(ui::Button&) {
    DKErrorManagement::runGuarded([this] { search(); });
}

Value QueryController::searchFilter() const {
    // Rows never drawn count as well, because buildRows gave every row an entry in record_.
    return QueryConditions::search(queryDataArray_, record_.formData(), queryFilter_);
}

void QueryController::closePanels(const Value& tapped) {
    // A panel for the tapped row's own kind stays: the tap fills it in place.
    cancelSlideUpPanelsForRow(fieldtype::letterOfItem(QueryRow{"", tapped}.shownItem()), &tapped);
}

void QueryController::search() {
    // Editing ends first so the typed value reaches record_ before the filter is built.
    if (auto responder = findFirstResponder()) responder->resignFirstResponder();
    closePanels(Value::object());
    const Value filter = searchFilter();
    // A report id takes precedence over queryFirst_; with neither set, the filter goes back to the
    // list below.
    if (!reportDefId_.empty())
        openReport(filter);
    else if (queryFirst_)
        openList(filter);
    else
        searchListBelow(filter);
}

void QueryController::openList(const Value& filter) {
    auto nav = navigationController();
    if (!nav) return;
    const Value* style = base::member(listLayout_, "style");
    // A "style" whose text is "3" asks for AListController made as a table screen; a missing or
    // other style gives ListController.
    const bool cards = style && !style->is_null() && base::description(*style) == "3";
    const std::string name = cards ? "AListController" : "ListController";
    auto screen = makeScreen(name, cards);
    auto* list = dynamic_cast<DKListScreen*>(screen.get());
    // A screen that is missing or is not a DKListScreen is reported by name, and nothing is
    // pushed.
    if (!list) {
        DKUrlProcess::showMissingScreen(name);
        return;
    }
    list->setDataObjectName(dataObjectName_);
    list->setLayoutName(layoutName_);
    list->setListLayout(listLayout_);
    list->setQueryFilter(filter);
    list->setPage(1);
    nav->pushViewController(screen, true);
    // Data is requested only after the push, with the new filter and the page reset to 1.
    list->getDataFromServer();
}

void QueryController::openReport(const Value& filter) {
    auto nav = navigationController();
    if (!nav) return;
    auto screen = makeScreen("ReportViewController", false);
    auto* report = dynamic_cast<DKReportScreen*>(screen.get());
    if (!report) {
        DKUrlProcess::showMissingScreen("ReportViewController");
        return;
    }
    report->setReportDefId(reportDefId_);
    report->setInitialValues(filter);
    nav->pushViewController(screen, true);
    report->getDataFromServer();
}

void QueryController::searchListBelow(const Value& filter) {
    auto nav = navigationController();
    if (!nav) return;
    auto keep = shared_from_this();  // the pop may release the last other holder
    const auto stack = nav->viewControllers();
    const auto me = std::find(stack.begin(), stack.end(), keep);
    // The screen below is the one just before this one on the stack; when this screen is first or
    // not found, the pop still happens with no refresh.
    ui::ViewControllerPtr below = me != stack.end() && me != stack.begin() ? *(me - 1) : nullptr;
    auto* list = dynamic_cast<DKSearchable*>(below.get());
    if (list) {
        list->setQueryFilter(filter);
        list->setPage(1);
    }
    nav->popViewController(true);
    // The list refreshes only after the pop, with page 1 and the new filter, while `keep` holds
    // this screen alive until the method returns.
    if (list) list->getDataFromServer();
}
