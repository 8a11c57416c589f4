/*
 * Settings screen for the signature's stroke. Three rows show a colour swatch, a line-width label
 * and a file-name field; the controller owns these views and moves each into whichever cell shows
 * its row. Row 0 presents a colour picker that repaints the swatch. Row 1 slides a width wheel up
 * from below the screen, and its choice is written to the label. Row 2's field edits the name.
 * viewDidLoad fills the views from SignedView's stored settings, and nothing is written back until
 * confirmAction checks the name, stores colour, width and name, and pops.
 */
#include "Classes/MainUI/UIController/Attachment/SignedSettingController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Classes/MainUI/UIController/Attachment/CASignUntitledViewController.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Classes/MainUI/UIController/Attachment/SignedView.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"

namespace {

// Indexed by row; cellForRowAtIndexPath clamps the row to 0 … 2 first.
const char* const kRowTitles[] = {"颜色设定", "线宽设定", "文件名设定"};

ui::Color accessoryTextColor() { return ui::Color::rgba(0.282, 0.341, 0.455, 1); }

// The width of wheel row r: 0.5, 1.0, ... 6.0.
double widthOfRow(int row) { return (row + 1) * 0.5; }

}  // namespace

// A plain table: its rows span the screen's width, which the accessories' places are measured from.
SignedSettingController::SignedSettingController() : DKTableViewController(ui::TableViewStyle::Plain) {
    setHidesBottomBarWhenPushed(true);
}

bool SignedSettingController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) const { return false; }

void SignedSettingController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    setTitle(kTitle);
    if (navigationBar() && navigationBar()->tilteLabel()) navigationBar()->tilteLabel()->setText(kTitle);
    rightBarButton_withStyle_selector(kConfirmTitle, 2, &SignedSettingController::confirmAction);
    if (tableview()) tableview()->setBackgroundColor(ui::Color::clear());

    const double w = width(), h = height();
    // The label starts from the width SignedView currently uses, not the wheel's rows.
    lineWidth_ = static_cast<float>(SignedView::lineWidth());

    // Created with an empty frame; placeAccessories gives it its size and place.
    swatch_ = ui::View::create(ui::Rect{});
    // All three accessories share kAccessoryTag, so cellForRowAtIndexPath can find and remove
    // whichever one a reused cell still carries.
    swatch_->setTag(kAccessoryTag);
    swatch_->setBackgroundColor(SignedView::strokeColor());

    widthLabel_ = ui::Label::create(ui::Rect{});
    widthLabel_->setTag(kAccessoryTag);
    widthLabel_->setTextColor(accessoryTextColor());
    widthLabel_->setBackgroundColor(ui::Color::clear());
    widthLabel_->setText(SignedView::lineWidthText(lineWidth_));

    nameField_ = ui::TextField::create(ui::Rect{});
    nameField_->setTag(kAccessoryTag);
    nameField_->setTextAlignment(ui::TextAlignment::Right);
    nameField_->setTextColor(accessoryTextColor());
    nameField_->setKeyboardType(ui::KeyboardType::Default);
    nameField_->setReturnKeyType(ui::ReturnKeyType::Done);
    nameField_->setClearsOnBeginEditing(false);
    if (auto stored = base::UserDefaults::standard().stringForKey(SignedView::kFileNameKey))
        nameField_->setText(base::Files::deletingPathExtension(*stored));
    placeAccessories();
    // shared_from_this needs the screen to be owned by a shared_ptr by the time the view loads.
    auto self = std::static_pointer_cast<SignedSettingController>(shared_from_this());
    nameField_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));

    // The wheel starts at y = h, just below the visible area; isWidthPickerShown reads "shown"
    // from that y.
    lineWidthPicker_ = ui::PickerView::create(ui::Rect{0, h, w, kPickerHeight});
    // A turn keeps it where it stands against the foot: below it while put away, at it while up.
    lineWidthPicker_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    lineWidthPicker_->setShowsSelectionIndicator(true);
    lineWidthPicker_->setDataSource(std::weak_ptr<ui::PickerViewDataSource>(self));
    lineWidthPicker_->setDelegate(std::weak_ptr<ui::PickerViewDelegate>(self));
    clientView()->addSubview(lineWidthPicker_);
}

void SignedSettingController::viewWillAppear(bool animated) {
    DKTableViewController::viewWillAppear(animated);
    placeAccessories();
    // Each time the screen appears the wheel is put back below it, hidden.
    if (lineWidthPicker_) lineWidthPicker_->setFrame(ui::Rect{0, height(), width(), kPickerHeight});
}

void SignedSettingController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKTableViewController::didRotateFromInterfaceOrientation(from);
    placeAccessories();
}

// The rows' content views take their width only as the table lays them out, so the accessories
// are placed from the screen's width, not kept at a margin of their row.
void SignedSettingController::placeAccessories() {
    const double w = width();
    if (swatch_) swatch_->setFrame(ui::Rect{w - 70, 5, 35, 35});
    if (widthLabel_) widthLabel_->setFrame(ui::Rect{w - 110, 10, 75, 25});
    if (nameField_) nameField_->setFrame(ui::Rect{w - 200, 10, 180, 25});
}

// ---- table ----

int SignedSettingController::tableView_numberOfRowsInSection(ui::TableView&, int) { return 3; }

std::shared_ptr<ui::TableViewCell> SignedSettingController::tableView_cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
    // Guards the kRowTitles index against any row outside 0 … 2.
    const int row = std::clamp(indexPath.row, 0, 2);
    // Only the colour and width rows open something when tapped, so only they get a disclosure
    // indicator.
    cell->setAccessoryType(row == 2 ? ui::TableViewCellAccessoryType::None
                                    : ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::white(1, 0.7));
    cell->textLabel()->setBackgroundColor(ui::Color::clear());
    cell->textLabel()->setText(kRowTitles[row]);
    auto content = cell->contentView();
    // A reused cell may still carry another row's accessory. The check keeps the content view
    // itself from being removed if the search returns it.
    if (auto old = content->viewWithTag(kAccessoryTag); old && old != content) old->removeFromSuperview();
    const std::shared_ptr<ui::View> accessory =
        row == 0 ? swatch_ : row == 1 ? std::static_pointer_cast<ui::View>(widthLabel_) : nameField_;
    if (accessory) {
        // A view has one superview, so the accessory is first taken out of any cell that showed it
        // before.
        accessory->removeFromSuperview();
        content->addSubview(accessory);
    }
    return cell;
}

void SignedSettingController::tableView_didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.row == 0) {
        auto picker = ColorPickerViewController::create();
        picker->setDelegate(std::static_pointer_cast<SignedSettingController>(shared_from_this()));
        // The key tells the picker's callback which setting the colour is for;
        // colorPickerViewController_didSelectColor checks it.
        picker->setDefaultsKey(SignedView::kSwatchColorKey);
        presentViewController(picker, true);
    } else if (indexPath.row == 1) {
        if (!isWidthPickerShown()) {
            // The wheel opens on the stored width (its first row when none is stored).
            int row = 0;
            // The stored default is read, not the label, so a width that was chosen but not
            // confirmed does not decide the wheel's opening row.
            const base::Value stored = base::UserDefaults::standard().objectForKey(SignedView::kLineWidthKey);
            if (stored.is_number()) {
                const double w = stored.get<double>();
                // row = 2w − 1: a stored 1.5 opens row 2 (1.5); 3.25 gives 5.5, truncated to row 5
                // (3.0). Out-of-range values are clamped to the wheel's ends, and a value that is
                // not finite or not a number opens row 0.
                if (std::isfinite(w)) row = static_cast<int>(std::clamp(2 * w - 1, 0.0, kWidthRows - 1.0));
            }
            lineWidthPicker_->selectRow(row, 0, false);
        }
        // Toggles: a tap while the wheel is up slides it away.
        slideWidthPicker(!isWidthPickerShown());
    }
}

bool SignedSettingController::isWidthPickerShown() const {
    // With no wheel it is never shown; otherwise it is shown while its top edge is above the
    // screen's foot.
    return lineWidthPicker_ && lineWidthPicker_->frame().y() < height();
}

void SignedSettingController::slideWidthPicker(bool up) {
    if (!lineWidthPicker_) return;
    auto picker = lineWidthPicker_;
    // Up places the wheel's foot at the screen's foot; down places its top at the foot, out of
    // sight.
    const double y = up ? height() - kPickerHeight : height();
    // The lambda holds its own shared_ptr, so the wheel stays alive while it animates.
    ui::animate(kSlideSeconds, [picker, y] {
        const ui::Rect f = picker->frame();
        picker->setFrame(ui::Rect{f.x(), y, f.width(), f.height()});
    });
}

// ---- colour picker ----

void SignedSettingController::colorPickerViewController_didSelectColor(ColorPickerViewController& picker,
                                                                       const ui::Color& color) {
    // A colour chosen for any other key only dismisses the picker.
    if (picker.defaultsKey() == SignedView::kSwatchColorKey && swatch_) swatch_->setBackgroundColor(color);
    picker.dismissViewController(true);
}

// ---- width wheel ----

std::shared_ptr<ui::View> SignedSettingController::pickerView_viewForRow_forComponent_reusingView(
    ui::PickerView& picker, int row, int, std::shared_ptr<ui::View> reusing) {
    // A reused label keeps its frame and style; only the text is set again.
    auto label = std::dynamic_pointer_cast<ui::Label>(reusing);
    if (!label) {
        // 292 wide on an upright phone: the wheel's width less the same margins, so the text stays
        // in the middle sideways too, and after a turn.
        label = ui::Label::create(ui::Rect{7, 0, std::max(0.0, picker.bounds().width() - 28), 50});
        // Its width follows the wheel, so after a turn the text stays centred.
        label->setAutoresizingMask(ui::FlexibleWidth);
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setBackgroundColor(ui::Color::clear());
    }
    label->setText(SignedView::lineWidthText(widthOfRow(row)));
    return label;
}

void SignedSettingController::pickerView_didSelectRow_inComponent(ui::PickerView&, int row, int) {
    // Only the label changes here; confirmAction later reads the width back from the label's text.
    if (widthLabel_) widthLabel_->setText(SignedView::lineWidthText(widthOfRow(std::clamp(row, 0, kWidthRows - 1))));
    // Picking a width puts the wheel away.
    slideWidthPicker(false);
}

// ---- name field ----

bool SignedSettingController::shouldReturn(ui::TextField& field) {
    // The Return key ends editing, the same as textFieldDone.
    textFieldDone(field);
    return true;
}

void SignedSettingController::textFieldDone(ui::TextField& field) { field.resignFirstResponder(); }

// ---- confirm ----

void SignedSettingController::confirmAction() {
    const std::string name = nameField_ ? nameField_->text() : std::string();
    const std::string fileName = name + ".png";
    // An empty name is allowed and leaves the stored name as it was. A non-empty name is checked
    // with ".png" appended, and if it fails nothing at all is stored.
    if (!name.empty() && !DravikServerStreamDAO::isAttachmentFileName(fileName)) {
        messageBox_message_delegate_cancelButtonTitle_otherButtonTitles("系统提示", kBadNameMessage, {}, std::nullopt,
                                                                       kConfirmTitle);
        return;
    }
    auto& defaults = base::UserDefaults::standard();
    // The colour is stored as hex, and only when the swatch has a colour.
    if (swatch_ && swatch_->backgroundColor()) defaults.setString(SignedView::kSwatchColorKey, swatch_->backgroundColor()->toHex());
    // The number the width text starts with.
    const std::string text = widthLabel_ ? widthLabel_->text() : std::string();
    // strtod reads the number at the start of the text: a text beginning "2.5" gives 2.5. A text
    // with no leading number gives 0, which falls back to kDefaultLineWidth.
    double width = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(width) || width <= 0) width = SignedView::kDefaultLineWidth;
    defaults.setDouble(SignedView::kLineWidthKey, static_cast<float>(width));
    // The name is stored with its ".png", which viewDidLoad strips again on the next visit.
    if (!name.empty()) defaults.setString(SignedView::kFileNameKey, fileName);
    // Without a navigation controller the settings are still stored, but the screen stays.
    if (auto nav = navigationController()) nav->popViewController(true);
}
