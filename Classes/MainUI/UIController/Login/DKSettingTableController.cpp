/*
 * Implements the part shared by the settings screens. It maps table positions to row codes, keeps
 * one cell per position and runs the skin picker. Section counts, titles and row counts all shift
 * the section by one when showsServerSection is false. cellForRowAtIndexPath turns each position
 * into a code and lets the subclass's buildRow fill a new cell. picker_ exists only after
 * loadSkins; selecting the skin row slides it up, and picking a skin or tapping another row slides
 * it down. pickerHide then previews the chosen skin on the navigation controller and reloads the
 * table.
 */
#include "Classes/MainUI/UIController/Login/DKSettingTableController.h"

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"

namespace {

// A cell kept by the screen for its row: never handed to the table's reuse pool.
std::shared_ptr<ui::TableViewCell> makeRowCell() {
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "");
    // Rows are 70% opaque white.
    cell->setBackgroundColor(ui::Color::white(1, 0.7));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    return cell;
}

}  // namespace

DKSettingTableController::DKSettingTableController() : DKTableViewController(ui::TableViewStyle::Grouped) {}

const ui::Color& DKSettingTableController::fieldTextColor() {
    // Built once, on the first call, and shared by every field and by the skin label.
    static const ui::Color color = ui::Color::rgba(0.282, 0.341, 0.455, 1);
    return color;
}

// Without a network section and with two skins, section 1 row 0 gives s = 2, e = 0 and code 20,
// the skin row. With one skin it gives 21, so the rows below keep their codes. With a network
// section, section 1 row 2 gives 12.
int DKSettingTableController::rowCode(int section, int row) const {
    int s = section + (showsServerSection() ? 0 : 1);
    int e = (s == 2 && pickerNames_.size() < 2) ? 1 : 0;
    return row + 10 * s + e;
}

// When fewer than two skins exist, the skin row is dropped, so the section is one row shorter.
int DKSettingTableController::displayRowCount() const {
    return pickerNames_.size() >= 2 ? displayRowsWithSkins() : displayRowsWithSkins() - 1;
}

void DKSettingTableController::loadSkins() {
    DKUserDefaults& defaults = userDefaults();
    pickerNames_.clear();
    for (int i = 0, n = defaults.skin_number(); i < n; ++i) pickerNames_.push_back(defaults.skinName(i));
    // A stale or out-of-range index is put back to skin 0 so that it can index pickerNames_.
    if (nPickerSelRow_ < 0 || nPickerSelRow_ >= static_cast<int>(pickerNames_.size())) nPickerSelRow_ = 0;

    // The picker sits 216 high at the foot of the client view and stays hidden until the skin row
    // is picked. showPicker resets its frame before each slide.
    picker_ = ui::PickerView::create(ui::Rect{0, height() - kPickerHeight, width(), kPickerHeight});
    picker_->setShowsSelectionIndicator(true);
    picker_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin | ui::FlexibleBottomMargin);
    picker_->setHidden(true);
    // Needs the controller to be owned by a shared pointer; the picker then calls back into the
    // picker methods below.
    auto self = std::static_pointer_cast<DKSettingTableController>(shared_from_this());
    picker_->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(self));
    picker_->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(self));
    clientView()->addSubview(picker_);
}

// ---- table ----

int DKSettingTableController::numberOfSectionsInTableView(ui::TableView&) { return showsServerSection() ? 3 : 2; }

std::optional<std::string> DKSettingTableController::tableView_titleForHeaderInSection(ui::TableView&, int section) {
    switch (section + (showsServerSection() ? 0 : 1)) {
        case 0: return std::string(kNetworkSection);
        case 1: return std::string(kLoginSection);
        case 2: return std::string(kDisplaySection);
        default: return std::nullopt;
    }
}

int DKSettingTableController::tableView_numberOfRowsInSection(ui::TableView&, int section) {
    switch (section + (showsServerSection() ? 0 : 1)) {
        case 0: return 1;
        case 1: return loginRowCount();
        case 2: return displayRowCount();
        default: return 0;
    }
}

std::shared_ptr<ui::TableViewCell> DKSettingTableController::tableView_cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
    const int code = rowCode(indexPath.section, indexPath.row);
    // Cells are keyed by table position, not by code.
    auto key = std::make_pair(indexPath.section, indexPath.row);
    auto it = cells_.find(key);
    if (it != cells_.end()) {
        // pickerHide reloads the table after nPickerSelRow_ changes, so the kept skin label takes
        // the new name here.
        if (code == kSkinRowCode) {
            if (auto label = std::dynamic_pointer_cast<ui::Label>(it->second->viewWithTag(kSkinLabelTag)))
                label->setText(nPickerSelRow_ < static_cast<int>(pickerNames_.size()) ? pickerNames_[nPickerSelRow_]
                                                                                       : std::string());
        }
        return it->second;
    }
    auto cell = makeRowCell();
    buildRow(*cell, code);
    cells_[key] = cell;
    return cell;
}

std::shared_ptr<ui::TableViewCell> DKSettingTableController::keptCell(int section, int row) const {
    auto it = cells_.find(std::make_pair(section, row));
    return it == cells_.end() ? nullptr : it->second;
}

void DKSettingTableController::tableView_didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    // The picker opens only while hidden. Tapping the skin row while it is shown falls through and
    // closes it.
    if (rowCode(indexPath.section, indexPath.row) == kSkinRowCode && picker_ && picker_->isHidden()) {
        showPicker();
        return;
    }
    // Any other tap replays the current selection, which slides the picker down and makes
    // pickerHide preview and reload. This happens even when the picker is already hidden.
    if (picker_) pickerView_didSelectRow_inComponent(*picker_, nPickerSelRow_, 0);
}

// ---- row parts ----

void DKSettingTableController::addRowLabel(ui::TableViewCell& cell, const std::string& text) {
    auto label = ui::Label::create(ui::Rect{10, 10, 90, 25});
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setTag(-1);
    label->setFont(ui::Font::boldSystem(14));
    label->setTextColor(ui::Color::black());
    label->setBackgroundColor(ui::Color::clear());
    label->setText(text);
    cell.contentView()->addSubview(label);
}

std::shared_ptr<ui::TextField> DKSettingTableController::addTextField(ui::TableViewCell& cell, ui::Rect frame, int tag,
                                                                      const std::string& value) {
    auto field = ui::TextField::create(frame);
    field->setClearsOnBeginEditing(false);
    // The controller itself is the TextFieldDelegate, found through its shared pointer.
    field->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
    field->setKeyboardType(ui::KeyboardType::URL);
    field->setReturnKeyType(ui::ReturnKeyType::Done);
    field->setTextColor(fieldTextColor());
    field->setTag(tag);
    field->setText(value);
    // The return key ends editing through textFieldDone.
    field->addTarget(this, ui::ControlEvent::EditingDidEndOnExit, &DKSettingTableController::textFieldDone);
    cell.contentView()->addSubview(field);
    return field;
}

std::shared_ptr<ui::Switch> DKSettingTableController::addSwitch(ui::TableViewCell& cell, ui::Rect frame, int tag,
                                                                bool on) {
    auto sw = ui::Switch::create(frame);
    sw->setOn(on);
    sw->setTag(tag);
    sw->setAutoresizingMask(partResizing());
    // The subclass's switchValue tells toggles apart by this tag.
    sw->addTarget(this, ui::ControlEvent::ValueChanged, &DKSettingTableController::switchValue);
    cell.contentView()->addSubview(sw);
    return sw;
}

std::shared_ptr<ui::Label> DKSettingTableController::addSkinLabel(ui::TableViewCell& cell, ui::Rect frame) {
    auto label = ui::Label::create(frame);
    label->setTextColor(fieldTextColor());
    label->setBackgroundColor(ui::Color::clear());
    label->setTag(kSkinLabelTag);
    label->setAutoresizingMask(partResizing());
    label->setText(nPickerSelRow_ < static_cast<int>(pickerNames_.size()) ? pickerNames_[nPickerSelRow_]
                                                                           : std::string());
    cell.contentView()->addSubview(label);
    // The disclosure mark shows that this row opens the picker.
    cell.setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    return label;
}

void DKSettingTableController::textFieldDone(ui::TextField& field) { field.resignFirstResponder(); }

// ---- skin picker ----

int DKSettingTableController::numberOfComponentsInPickerView(ui::PickerView&) { return 1; }

int DKSettingTableController::pickerView_numberOfRowsInComponent(ui::PickerView&, int) {
    return static_cast<int>(pickerNames_.size());
}

std::shared_ptr<ui::View> DKSettingTableController::pickerView_viewForRow_forComponent_reusingView(
    ui::PickerView&, int row, int, std::shared_ptr<ui::View>) {
    // Each picker row is the screen width less 14 on each side and 50 high.
    const ui::Rect frame{14, 0, width() - 28, 50};
    auto view = ui::View::create(frame);
    // A skin with an image shows it as a pattern behind its name.
    if (auto image = userDefaults().bgViewImage(row)) view->setBackgroundColor(ui::Color::patternImage(image));
    auto label = ui::Label::create(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    if (row >= 0 && row < static_cast<int>(pickerNames_.size())) label->setText(pickerNames_[row]);
    if (partResizing() != 0) {
        const unsigned floating = ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                  ui::FlexibleBottomMargin;
        view->setAutoresizingMask(floating);
        label->setAutoresizingMask(floating);
    }
    view->addSubview(label);
    return view;
}

void DKSettingTableController::showPicker() {
    // The current skin is selected without animation. The picker then starts just below the bottom
    // edge and slides up: with a height of 460 it moves from y 460 to y 244.
    picker_->selectRow(nPickerSelRow_, 0, false);
    picker_->setFrame(ui::Rect{0, height(), width(), kPickerHeight});
    picker_->setHidden(false);
    clientView()->bringSubviewToFront(picker_.get());
    auto picker = picker_;
    const double top = height() - kPickerHeight;
    const double w = width();
    ui::animate(kPickerDuration, [picker, top, w] { picker->setFrame(ui::Rect{0, top, w, kPickerHeight}); });
}

void DKSettingTableController::pickerView_didSelectRow_inComponent(ui::PickerView&, int row, int) {
    // The choice is stored before anything else, even when there is no picker.
    nPickerSelRow_ = row;
    if (!picker_) return;
    auto picker = picker_;
    // Only y changes, to the bottom edge; x, width and height stay as they are.
    ui::Rect f = picker->frame();
    const double bottom = height();
    // A weak capture, so a pending slide does not keep the controller alive; pickerHide runs only
    // if it still exists.
    std::weak_ptr<DKSettingTableController> weakSelf =
        std::static_pointer_cast<DKSettingTableController>(shared_from_this());
    ui::animate(
        kPickerDuration, [picker, f, bottom] { picker->setFrame(ui::Rect{f.x(), bottom, f.width(), f.height()}); },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock()) self->pickerHide();
        });
}

void DKSettingTableController::pickerHide() {
    if (picker_) picker_->setHidden(true);
    // The preview is applied only when the navigation controller is a DKNavigationController; the
    // table is reloaded either way.
    if (auto nav = std::dynamic_pointer_cast<DKNavigationController>(navigationController())) {
        nav->setBgImage(userDefaults().bgViewImage(nPickerSelRow_));
        if (auto bar = nav->navigationBar()) bar->setTintColor(userDefaults().navigationBarColor(nPickerSelRow_));
    }
    // The reload runs cellForRowAtIndexPath again, which puts the new skin name on the kept label.
    reloadData();
}
