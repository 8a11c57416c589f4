/*
 * Edits one record as a table of fields. The constructor picks a plain or grouped table,
 * getDataFromServer asks the shared server DAO for the record with this controller as delegate,
 * and the reply passes through takeDataFromServer into record_, after which the buttons, title and
 * rows are rebuilt. In tab style the table shows one record section at a time. A section bar sits
 * under the title bar, tabIndex_ chooses which record section fills the single table section, and
 * layoutTable places the table below the bar. Field formulas are sent out by doCalcAction, and
 * their reply is merged by setFormulaData.
 */
#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/List/ListScreenViews.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/SegmentedControl.h"

namespace {

using base::Value;

// Registers the class by name, so a factory given only an int style can build it through
// initWithStyle.
const DKClassRegistrar<EditFormController> registeredEditFormController(
    "EditFormController", [](int style) -> std::shared_ptr<DKViewController> { return EditFormController::initWithStyle(style); });

}  // namespace

EditFormController::EditFormController(ui::TableViewStyle style) : EditableFormController(FormRecord::Kind::Edit, style) {}

std::shared_ptr<EditFormController> EditFormController::initWithStyle(int style) {
    // Only 1 gives a grouped table; 0, 2 or any negative value gives a plain one.
    return std::make_shared<EditFormController>(style == 1 ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain);
}

// ---- life cycle ----

void EditFormController::viewDidLoad() {
    EditableFormController::viewDidLoad();
    // Tab style and separators come from record_, so they reflect whatever the record holds when
    // the view loads.
    setIsTabStyle(record_.isTabStyle());
    setSeparator(!record_.noSeparatorLine());
    if (isTabStyle()) {
        setAdjustsTableInsetBelowTitleBar(false);
        // The table keeps its place under the section bar when the form's height changes (a tab
        // bar gives its room back after the form has appeared); only its height follows.
        if (tableview()) tableview()->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        // The bar is placed first, then the table below it at title bar bottom plus the bar
        // height.
        placeSectionBar();
        layoutTable();
    }
}

void EditFormController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    EditableFormController::didRotateFromInterfaceOrientation(from);
    // Only the bar is re-placed here; the base handler's call to keyboardDidHidden re-lays the
    // table in tab style.
    if (isTabStyle()) placeSectionBar();
}

double EditFormController::contentTop() const { return titleBarBottomOf(*this); }

void EditFormController::placeSectionBar() {
    if (!clientView()) return;
    const ui::Rect frame{0, contentTop(), width(), DKSectionBar::kHeight};
    if (auto bar = sectionBar()) {
        // An existing bar is only re-framed with the current section count, so repeated calls
        // never stack a second bar.
        bar->refreshFrame_itemsCount(frame, record_.sectionCount());
        return;
    }
    auto bar = DKSectionBar::initWithFrame(frame);
    // Held under the title bar, whatever becomes of the form's height.
    bar->setAutoresizingMask(ui::FlexibleWidth);
    // The tag is how sectionBar finds this bar again.
    bar->setTag(DKSectionBar::kTag);
    bar->addSectionBarItems_delegate(record_.sections(), std::static_pointer_cast<DKSectionBarDelegate>(
                                                            std::static_pointer_cast<EditFormController>(self())));
    clientView()->addSubview(bar);
}

std::shared_ptr<DKSectionBar> EditFormController::sectionBar() const {
    if (!clientView()) return nullptr;
    auto found = clientView()->viewWithTag(DKSectionBar::kTag);
    // Gives null when no view has the tag or the tagged view is not a DKSectionBar.
    return std::dynamic_pointer_cast<DKSectionBar>(found);
}

void EditFormController::layoutTable() {
    if (!tableview()) return;
    if (!isTabStyle()) {
        EditableFormController::layoutTable();
        return;
    }
    const double top = contentTop() + DKSectionBar::kHeight;
    // The height is clamped at zero: with the title bar ending at 64 and a view 100 high, a bar
    // taller than 36 would otherwise give a negative height.
    tableview()->setFrame(ui::Rect{0, top, width(), std::max(0.0, height() - top)});
}

void EditFormController::keyboardDidHidden(const base::Notification& notification) {
    EditableFormController::keyboardDidHidden(notification);
    if (isTabStyle()) layoutTable();
}

// ---- the record ----

void EditFormController::getDataFromServer() {
    // Marks the pending request as the form-data one before it is sent.
    setOperateFlag(kDataFlag);
    DravikServerDAO::sharedInstance().getFormDataAsync_layoutName_key_isEditable_delegate(
        record_.dataObjectName(), record_.layoutName(), record_.keyValue(), "1",
        std::static_pointer_cast<DKServer2ViewDelegate>(self()));
}

// Copies the reply so that both entry points share the move-taking path.
bool EditFormController::getDataFromServerSuccess(const Value& result) { return takeDataFromServer(Value(result)); }

bool EditFormController::takeDataFromServer(Value&& result) {
    // The file requests of the base report to their own handlers: what comes here is the record.
    record_.applyReply(std::move(result));
    sayIfUnreadable();
    // A reply with fewer sections resets the tab: tabIndex_ 3 with 2 sections becomes 0.
    if (tabIndex_ >= static_cast<int>(record_.sectionCount())) tabIndex_ = 0;
    // Buttons and title touch views, so they wait until the view is loaded; viewDidLoad sets the
    // title itself.
    if (isViewLoaded()) {
        placeButtons();
        setTitle(record_.title());
    }
    reloadData();
    return true;
}

// ---- tab style ----

void EditFormController::changeSection(ui::SegmentedControl& sender) {
    // A control with no selected segment reports -1, which is clamped to the first section.
    tabIndex_ = std::max(0, sender.selectedSegmentIndex());
    reloadData();
}

std::size_t EditFormController::layoutSection(int tableSection) const {
    // In tab style every table section maps to the chosen record section.
    return static_cast<std::size_t>(isTabStyle() ? tabIndex_ : tableSection);
}

int EditFormController::numberOfSectionsInTableView(ui::TableView& tableView) {
    // One table section when the record has any, none when it is empty.
    if (isTabStyle()) return record_.sectionCount() > 0 ? 1 : 0;
    return EditableFormController::numberOfSectionsInTableView(tableView);
}

std::optional<double> EditFormController::tableView_heightForHeaderInSection(ui::TableView& tableView, int section) {
    // No header in tab style; the section bar already names the section.
    if (isTabStyle()) return 0.0;
    return EditableFormController::tableView_heightForHeaderInSection(tableView, section);
}

std::shared_ptr<ui::View> EditFormController::tableView_viewForHeaderInSection(ui::TableView& tableView, int section) {
    if (isTabStyle()) return nullptr;
    return EditableFormController::tableView_viewForHeaderInSection(tableView, section);
}

// ---- formulas ----

void EditFormController::doCalcAction(const std::shared_ptr<ui::View>& control) {
    // The control may be the text field itself or a DKControl wrapping one.
    std::shared_ptr<DKTextField> field = std::dynamic_pointer_cast<DKTextField>(control);
    if (!field)
        if (auto outer = std::dynamic_pointer_cast<DKControl>(control)) field = outer->textField();
    if (!field) return;
    const Value parameters = record_.formulaParameters(field->formulaStyle());
    // Null parameters mean the field has no formula, so nothing is pushed.
    if (parameters.is_null()) return;
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(FormRecord::formulaAction(), parameters,
                                                                       std::nullopt, navigationController());
}

void EditFormController::setFormulaData(const Value& formulaReply) {
    // Reloads so the rows show the values the formula reply wrote.
    record_.setFormulaData(formulaReply);
    reloadData();
}
