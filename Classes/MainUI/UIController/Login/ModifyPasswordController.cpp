/*
 * Builds the change-password table. viewDidLoad makes three secure text fields once and keeps them
 * as members; cellForRow places them into reused cells as they are needed, and a fourth row holds
 * the apply and reset buttons. sendApply checks that the two new entries match, keeps the old and
 * new text in sentOld_ and sentNew_, and sends the request with this controller as delegate.
 * getDataFromServerSuccess then updates the saved password, clears the kept text and shows an
 * alert whose button press pops the screen.
 */
#include "Classes/MainUI/UIController/Login/ModifyPasswordController.h"

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/Exception.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"

namespace {

// Makes the screen available by its class name; each call of the factory builds a fresh
// controller.
const DKClassRegistrar<ModifyPasswordController> registeredModifyPasswordController("ModifyPasswordController",
                                                            []() -> std::shared_ptr<ui::ViewController> {
                                                                return ModifyPasswordController::create();
                                                            });

// Left margin, width and right margin all stretch, so fields and buttons scale with the row's
// width.
constexpr unsigned kFloatingMask = ui::FlexibleLeftMargin | ui::FlexibleWidth | ui::FlexibleRightMargin;

// Both cell kinds look the same: no accessory, no selection highlight, and white at 0.7 alpha
// behind a clear text label.
std::shared_ptr<ui::TableViewCell> makeCell(const std::string& identifier) {
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, identifier);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::white(1, 0.7));
    cell->textLabel()->setBackgroundColor(ui::Color::clear());
    return cell;
}

}  // namespace

ModifyPasswordController::ModifyPasswordController() = default;

// The fields are made here, once, and outlive the cells that show them.
void ModifyPasswordController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    setTitle(kTitle);
    tableview()->setBackgroundColor(ui::Color::clear());
    oldPWord_ = makeField(0, "输入原密码");
    newPWord_ = makeField(1, "输入新密码");
    newConfirmPWord_ = makeField(2, "确认密码");
}

// Tags are the row plus 100 (100 to 102), the range that cellForRow clears from a reused cell.
// Done on the keyboard ends editing through textFieldDone.
std::shared_ptr<ui::TextField> ModifyPasswordController::makeField(int row, const std::string& placeholder) {
    auto field = ui::TextField::create(ui::Rect{110, 8, 180, 27});
    field->setBorderStyle(ui::TextBorderStyle::None);
    field->setPlaceholder(placeholder);
    field->setSecureTextEntry(true);
    field->setReturnKeyType(ui::ReturnKeyType::Done);
    field->setTextColor(ui::Color::rgba(0.282, 0.341, 0.455, 1));
    field->setBackgroundColor(ui::Color::clear());
    field->setAutoresizingMask(kFloatingMask);
    field->setTag(row + 100);
    field->setClearsOnBeginEditing(false);
    field->addTarget(this, ui::ControlEvent::EditingDidEndOnExit, &ModifyPasswordController::textFieldDone);
    return field;
}

std::shared_ptr<ui::TextField> ModifyPasswordController::fieldForRow(int row) const {
    switch (row) {
        case 0: return oldPWord_;
        case 1: return newPWord_;
        case 2: return newConfirmPWord_;
        default: return nullptr;
    }
}

// Rows 0 to 2 hold the password fields and row 3 the buttons; the section is ignored.
int ModifyPasswordController::tableView_numberOfRowsInSection(ui::TableView&, int) { return 4; }

std::shared_ptr<ui::TableViewCell> ModifyPasswordController::tableView_cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Indexed by row 0 to 2, in step with fieldForRow.
    static const char* const kLabels[] = {"原密码", "新密码", "确认密码"};
    if (indexPath.row < 3) {
        auto cell = tableView.dequeueReusableCellWithIdentifier(kFieldCell);
        if (!cell) cell = makeCell(kFieldCell);
        // A reused cell may still hold another row's field.
        for (int tag = 100; tag <= 102; ++tag)
            if (auto other = cell->contentView()->viewWithTag(tag)) other->removeFromSuperview();
        cell->textLabel()->setText(kLabels[indexPath.row]);
        cell->contentView()->addSubview(fieldForRow(indexPath.row));
        return cell;
    }
    auto cell = tableView.dequeueReusableCellWithIdentifier(kButtonCell);
    // A reused button row already has its buttons and targets, so only a newly made cell gets
    // them.
    if (cell) return cell;
    cell = makeCell(kButtonCell);
    auto apply = ui::Button::create(ui::ButtonType::RoundedRect, ui::Rect{35, 7, 80, 30});
    apply->setTitle(std::string("修改"));
    apply->setAutoresizingMask(kFloatingMask);
    apply->addTarget(this, ui::ControlEvent::TouchUpInside, &ModifyPasswordController::sendApply);
    auto reset = ui::Button::create(ui::ButtonType::RoundedRect, ui::Rect{200, 7, 80, 30});
    reset->setTitle(std::string("重置"));
    reset->setAutoresizingMask(kFloatingMask);
    reset->addTarget(this, ui::ControlEvent::TouchUpInside, &ModifyPasswordController::resetInput);
    cell->contentView()->addSubview(apply);
    cell->contentView()->addSubview(reset);
    return cell;
}

void ModifyPasswordController::sendApply() {
    try {
        // Only the two new entries are compared; when all of them are empty they still match, and
        // the request is sent.
        if (newPWord_->rawText() != newConfirmPWord_->rawText()) {
            messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(kMismatch, "", {}, std::nullopt,
                                                                            std::string("确定"));
            return;
        }
        // Kept for getDataFromServerSuccess, which compares sentOld_ with the saved password.
        sentOld_ = oldPWord_->rawText();
        sentNew_ = newPWord_->rawText();
        DravikServerDAO::sharedInstance().modifyPasswordAsync_password_delegate(
            sentOld_, sentNew_,
            std::static_pointer_cast<DKServer2ViewDelegate>(
                std::static_pointer_cast<ModifyPasswordController>(shared_from_this())));
    } catch (const base::Exception& e) {
        // A platform exception thrown while reading the fields or sending is reported with code 99
        // instead of leaving the tap handler.
        DKErrorManagement::instance().doError_returnMessage("99", "main: Caught " + e.name() + ": " + e.reason());
    }
}

void ModifyPasswordController::resetInput() {
    oldPWord_->setText("");
    newPWord_->setText("");
    newConfirmPWord_->setText("");
}

void ModifyPasswordController::textFieldDone(ui::TextField& field) { field.resignFirstResponder(); }

bool ModifyPasswordController::getDataFromServerSuccess(const base::Value&) {
    // The saved password follows the change when it was the one replaced.
    DKUserDefaults& defaults = userDefaults();
    // Example: saved "abc", sent old "abc", new "xyz" gives a saved "xyz". If saving is off or the
    // saved password differs, it stays. The empty check stops an empty saved password from
    // matching when nothing was kept.
    if (defaults.isSavePassword() && !sentOld_.empty() && defaults.current_Password() == sentOld_)
        defaults.setCurrent_Password(sentNew_);
    sentOld_.clear();
    sentNew_.clear();
    // Unlike the mismatch alert, this one has the controller as its delegate, so its button leads
    // to clickedButtonAtIndex.
    messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
        kChanged, "", std::dynamic_pointer_cast<ui::AlertViewDelegate>(shared_from_this()), std::nullopt,
        std::string("确定"));
    return true;
}

void ModifyPasswordController::clickedButtonAtIndex(ui::AlertView&, int) {
    auto nav = navigationController();
    // Pops only while this screen is still on top, so a late button press does not pop some other
    // screen.
    if (nav && nav->topViewController().get() == this) nav->popViewController(true);
}
