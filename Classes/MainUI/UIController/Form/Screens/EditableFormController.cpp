/*
 * Serves as the base of form screens that edit a FormRecord. It holds record_, builds table cells
 * from its items, writes user input back into it and runs its buttons. The table data-source
 * methods map each table section through layoutSection, so a subclass can show a subset, and
 * itemAt is the one lookup used by heights, cells and taps. Edits arrive from text fields,
 * switches, field editors, lookups and back-fills, and each handler updates record_ before the
 * table is reloaded. Buttons from the navigation bar, the action sheet or the with-form bar all go
 * through runButton.
 */
#include "Classes/MainUI/UIController/Form/Screens/EditableFormController.h"


#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKSwitch.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"
#include "Classes/MainUI/UIController/Form/Screens/FormRowViews.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/Url.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"

namespace {

using base::Value;

}  // namespace

EditableFormController::EditableFormController(FormRecord::Kind kind, ui::TableViewStyle style)
    : DKEditTableViewController(style), record_(kind) {
    // Set in the constructor, so the lookup fetch is in place before any reply is applied.
    record_.setLookupFetch(formrows::syncFormLookup());
}

// Removes the observer added in viewDidLoad, so no later notification can reach this object once
// it is destroyed.
EditableFormController::~EditableFormController() { base::NotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<EditableFormController> EditableFormController::self() {
    // Works only once the controller is owned by a shared_ptr.
    return std::static_pointer_cast<EditableFormController>(shared_from_this());
}

// ---- life cycle ----

void EditableFormController::viewDidLoad() {
    DKEditTableViewController::viewDidLoad();
    leftBarButton_withStyle_selector(kBackTitle, 0, &EditableFormController::selectCancelAction);
    setTitle(record_.title());
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPage));
    // A weak capture keeps the notification block from holding the form alive; once the form is
    // gone the block returns early.
    std::weak_ptr<EditableFormController> weakSelf = self();
    base::NotificationCenter::defaultCenter().addObserver(
        this, DKImageView::kImageSizeNotification, nullptr, [weakSelf](const base::Notification& note) {
            auto form = weakSelf.lock();
            if (!form) return;
            form->getImageSize(DKSize(base::intAt(note.userInfo, "width"), base::intAt(note.userInfo, "height"),
                                      base::textAt(note.userInfo, "filename")));
        });
}

void EditableFormController::viewWillAppear(bool animated) {
    DKEditTableViewController::viewWillAppear(animated);
    // Running the rotation handler on each appearance also catches a turn made while another
    // screen was on top.
    didRotateFromInterfaceOrientation(interfaceOrientation());
}

void EditableFormController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKEditTableViewController::didRotateFromInterfaceOrientation(from);
    // An empty notification reuses the keyboard-hidden layout to give the table its full frame
    // back.
    keyboardDidHidden(base::Notification{});
    // Scrolled to keep a field above the keyboard, the rows would stay pushed up under the bars
    // once the table is tall again.
    if (const auto& table = tableview()) {
        // The offset is reset only when it lies outside the range the table allows now.
        const ui::Point within = table->clampedOffset(table->contentOffset());
        if (!(within == table->contentOffset())) table->setContentOffset(within);
        // A row is as high as its value's lines at the table's width: after a turn, also one this
        // form missed under another screen, the rows are measured again, or a value would keep
        // the lines of the old width, cut short without a sign or with room to spare.
        if (rowsWidth_ && *rowsWidth_ != table->bounds().width()) {
            table->beginUpdates();
            table->endUpdates();
        }
    }
    // The bar is rebuilt so that its frame takes the new width.
    if (record_.withFormButtonsBarHeight() != 0) buildWithFormBar();
}

void EditableFormController::layoutTable() {
    if (!tableview()) return;
    // The base fills the whole view; tab style overrides this to leave room for the section bar.
    tableview()->setFrame(ui::Rect{0, 0, width(), height()});
}

// ---- buttons ----

void EditableFormController::placeButtons() {
    // A bar height of 0 means no bar, and any old footer is cleared.
    if (record_.withFormButtonsBarHeight() != 0) buildWithFormBar();
    else if (tableview()) tableview()->setTableFooterView(nullptr);
    rightBarButton_withStyle_selector(kActionTitle, 2, &EditableFormController::selectAction);
    // Without a title the right button is removed again, just after being set.
    if (auto title = record_.rightButtonTitle()) setRightBarButtonItemTitle(*title);
    else setRightBarButtonItem(nullptr);
}

void EditableFormController::sayIfUnreadable() {
    // An unreadable record is reported with code "100" and the not-JSON message.
    if (!record_.isReadable())
        DKErrorManagement::instance().doError_returnMessage("100", DravikServerJsonDAO::kNotJsonMessage);
}

void EditableFormController::buildWithFormBar() {
    if (!tableview()) return;
    const int height = record_.withFormButtonsBarHeight();
    // A new bar is made on each call, and withFormBar_ keeps only the latest one.
    withFormBar_ = WithFormButtonsBar::makeFilled(ui::Rect{0, 0, width(), static_cast<double>(height)},
                                                  record_.withFormButtons(), record_.buttonCol(),
                                                  std::static_pointer_cast<DKWithFormButtonsDelegate>(self()));
    tableview()->setTableFooterView(withFormBar_);
}

void EditableFormController::selectAction() {
    // Closes the keyboard and any slide-up panel first, so the button acts on the record as last
    // entered.
    if (auto responder = findFirstResponder()) responder->resignFirstResponder();
    cancelSlideUpPanels();
    const Value& buttons = record_.buttons();
    // A single button runs at once, with no sheet shown.
    if (buttons.size() == 1) {
        runButton(buttons[0]);
        return;
    }
    buttonSheet_ = DKUIToolkit::actionSheet_withTag_withDelegate_withTitle(
        buttons, kButtonSheetTag, std::static_pointer_cast<ui::ActionSheetDelegate>(self()), kButtonSheetTitle);
    // When the toolkit returns no sheet, nothing is shown.
    if (!buttonSheet_) return;
    auto nav = navigationController();
    // The sheet is shown over the navigation controller's view when there is one, otherwise over
    // this view.
    buttonSheet_->showInView(nav ? nav->view() : view());
}

void EditableFormController::navigationBarButtonActionSheetEvent(int index) {
    const Value& buttons = record_.buttons();
    // Any index outside the button list is ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) return;  // "取消"
    const Value button = buttons[static_cast<std::size_t>(index)];
    runButton(button);
}

void EditableFormController::withFormButtonsAction(ui::Button& sender) {
    if (auto responder = findFirstResponder()) responder->resignFirstResponder();
    cancelSlideUpPanels();
    const Value& buttons = record_.withFormButtons();
    // Each with-form button's tag is its index into withFormButtons.
    const int index = sender.tag();
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) return;
    const Value button = buttons[static_cast<std::size_t>(index)];
    runButton(button);
}

void EditableFormController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    // Sheets with other tags belong to the base class.
    if (sheet.tag() == kButtonSheetTag) {
        navigationBarButtonActionSheetEvent(index);
        return;
    }
    DKEditTableViewController::clickedButtonAtIndex(sheet, index);
}

void EditableFormController::runButton(const Value& button) {
    // When an authorization message is shown, the button does nothing more.
    if (DKErrorManagement::showAuthMessage(button)) return;
    // record_ decides whether the press runs, lacks required fields or failed to commit.
    FormButtonPress press = record_.pressButton(button);
    switch (press.outcome) {
        case FormButtonPress::Outcome::CommitFailed:
            // Nothing is sent: a half-prepared record would reach the server as a wrong one.
            DKViewController::getServerError_returnMessage("", press.error);
            return;
        case FormButtonPress::Outcome::FieldsMissing:
            // Lists the labels of the empty required fields in one message, with a single confirm
            // button.
            messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
                kRequiredTitle, FormRecord::requiredMessage(press.missingLabels), {}, std::nullopt,
                std::string(kConfirmTitle));
            return;
        case FormButtonPress::Outcome::Run:
            break;
    }
    // confirmText, when present, is asked before the URL is pushed.
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(press.url, press.parameters, press.confirmText,
                                                                       navigationController());
}

void EditableFormController::selectCancelAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

// ---- table ----

const Value* EditableFormController::itemAt(const ui::IndexPath& indexPath) const {
    // Negative indices give null, which callers treat as an empty row.
    if (indexPath.section < 0 || indexPath.row < 0) return nullptr;
    return record_.item(layoutSection(indexPath.section), static_cast<std::size_t>(indexPath.row));
}

int EditableFormController::numberOfSectionsInTableView(ui::TableView&) {
    return static_cast<int>(record_.sectionCount());
}

int EditableFormController::tableView_numberOfRowsInSection(ui::TableView&, int section) {
    if (section < 0) return 0;
    // A negative section has no rows.
    return static_cast<int>(record_.rowCount(layoutSection(section)));
}

std::optional<double> EditableFormController::tableView_heightForHeaderInSection(ui::TableView&, int section) {
    // A header shows only with more than one section and a non-empty title: 3 sections with a
    // titled one give kSectionHeaderHeight, while a single section gives 0.
    if (record_.sectionCount() > 1 && !record_.sectionTitle(layoutSection(section)).empty())
        return kSectionHeaderHeight;
    return 0.0;
}

std::shared_ptr<ui::View> EditableFormController::tableView_viewForHeaderInSection(ui::TableView&, int section) {
    // With two or more sections a header view is made even for an empty title; its height is then
    // 0.
    if (record_.sectionCount() < 2) return nullptr;
    return formrows::makeSectionHeader(record_.sectionTitle(layoutSection(section)), width());
}

std::string EditableFormController::imageSizeKey(const Value& item, const ui::IndexPath& indexPath) const {
    // The key joins section, row and the first file's name, with an empty name when the field
    // holds no file.
    const Value* file = formrows::firstFile(record_.entry(fieldtype::getFieldName(item)));
    return DKImageView::sizeKey(std::to_string(indexPath.section), std::to_string(indexPath.row),
                                file ? base::textAt(*file, "fname") : std::string());
}

std::optional<double> EditableFormController::tableView_heightForRowAtIndexPath(ui::TableView&,
                                                                               const ui::IndexPath& indexPath) {
    const Value* found = itemAt(indexPath);
    if (!found) return 0.0;
    const Value& item = *found;
    const int lbls = fieldtype::lblsOf(item);
    const fieldtype::Kind kind = fieldtype::ofItem(item).kind;
    // A read-only image row with a file and a known size is scaled to a width limit.
    if (kind == fieldtype::Kind::Image && fieldtype::isReadOnly(item) && formrows::firstFile(record_.entry(fieldtype::getFieldName(item)))) {
        auto it = imageSizeMap_.find(imageSizeKey(item, indexPath));
        if (it != imageSizeMap_.end() && it->second.height() > 0) {
            const double w = it->second.width(), h = it->second.height();
            const double limit = lbls > 0 ? 300 : (formKind() == DKFormKind::Custom ? 230 : 200);
            // With a limit of 200, a 600×400 image gives 400/3+20 ≈ 153.3, while a 150×100 one
            // fits and gives 120.
            return w < limit ? h + 20 : h / (w / limit) + 20;
        }
    }
    // A rich-text row takes a third of the view's height plus 10: a 480-high view gives 170.
    if (kind == fieldtype::Kind::RichText) return height() / 3 + 10;
    // Records the width used for measuring, which the rotation handler compares later.
    rowsWidth_ = tableview()->bounds().width();
    return static_cast<double>(
        DKFormCells::rowHeight(formKind(), item, formrows::textShown(item, record_.displayText(item)), *rowsWidth_));
}

std::shared_ptr<ui::TableViewCell> EditableFormController::tableView_cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const Value* found = itemAt(indexPath);
    // A missing item still yields a cell, never null.
    if (!found) return ui::TableViewCell::create();
    const Value& item = *found;
    // Cells are given clientView when there is one, otherwise the main view.
    const ui::View& formView = clientView() ? *clientView() : *view();
    std::shared_ptr<ui::TableViewCell> cell =
        formKind() == DKFormKind::Custom
            ? DKFormCells::createCellForCustomForm_appItem_indexPath_formView(tableView, item, indexPath, formView)
            : DKFormCells::createCellForEditForm_appItem_indexPath_formView(tableView, item, indexPath, formView);
    // Values are filled on every call, so a reused cell shows this row's data.
    if (cell) fillCell(*cell, item, indexPath);
    return cell;
}

void EditableFormController::fillCell(ui::TableViewCell& cell, const Value& item, const ui::IndexPath& indexPath) {
    auto content = cell.contentView();
    const std::string text = record_.displayText(item);
    if (auto caption = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(DKFormCells::kCaptionTag)))
        caption->setText(DKUIToolkit::getFieldLabel(item));
    auto valueView = content->viewWithTag(DKFormCells::kValueTag);
    // A cell without a value view keeps only its caption.
    if (!valueView) return;
    const fieldtype::Kind kind = fieldtype::ofItem(item).kind;
    if (auto toggle = std::dynamic_pointer_cast<ui::Switch>(valueView)) {
        // The switch is on only when the display text is "☑".
        toggle->setOn(text == "☑");
        // The old target is dropped before adding, so a reused cell never calls switchValue twice.
        toggle->removeTarget(this);
        toggle->addTarget(this, ui::ControlEvent::ValueChanged, &EditableFormController::switchValue);
        return;
    }
    if (auto web = std::dynamic_pointer_cast<svc::WebView>(valueView)) {
        // The custom form loads an empty page too, so an emptied field shows empty.
        if (!text.empty() || formKind() == DKFormKind::Custom) web->loadHTMLString(text);
        return;
    }
    if (kind == fieldtype::Kind::Image && fieldtype::isReadOnly(item)) {
        fillImageCell(*valueView, item, indexPath);
        return;
    }
    if (auto control = std::dynamic_pointer_cast<DKControl>(valueView)) fillControl(*control, item, text);
    // Check-code fields load a page from the current server URL with the object and field names
    // percent-encoded; this happens in edit forms only.
    if (kind == fieldtype::Kind::CheckCode && formKind() == DKFormKind::Edit) {
        if (auto checkCode = std::dynamic_pointer_cast<svc::WebView>(content->viewWithTag(DKFormCells::kExtraTag))) {
            checkCode->setScalesPageToFit(false);
            checkCode->loadRequest(userDefaults().current_ServerUrl() + kCheckCodePath +
                                   base::percentEncode(record_.dataObjectName()) +
                                   "&f=" + base::percentEncode(fieldtype::getFieldName(item)));
        }
    }
}

void EditableFormController::fillImageCell(ui::View& view, const Value& item, const ui::IndexPath& indexPath) {
    auto* image = dynamic_cast<DKImageView*>(&view);
    if (!image) return;
    const bool custom = formKind() == DKFormKind::Custom;
    // The custom form shows images in a fixed 230 by 80 place; other forms use the default place.
    formrows::fillImageRow(*image, item, record_.entry(fieldtype::getFieldName(item)), indexPath,
                           custom ? formrows::ShownImagePlace{230, 80} : formrows::ShownImagePlace{});
}

void EditableFormController::fillControl(DKControl& control, const Value& item, const std::string& text) {
    const bool edit = formKind() == DKFormKind::Edit;
    const Value* style = base::dictAt(item, "style");
    // A placeholder is set only on editable controls in edit forms whose style has "tipholder".
    if (style && edit && control.style() == DKControl::kEditable && base::member(*style, "tipholder"))
        control.setPlaceholder(base::textAt(*style, "tipholder"));
    // The custom form keeps its cells' alignment.
    formrows::applyValueStyle(control, style, edit);
    std::string shown = text;
    if (fieldtype::ofItem(item).isOption()) {
        // For option fields, when showOptionIcons returns nothing, the method stops: no
        // interaction, delegate or text is set.
        auto labels = formrows::showOptionIcons(control, text);
        if (!labels) return;
        shown = *labels;
    }
    // A field filled by an editor or lookup is a disabled text field: a tap on it goes to its row,
    // which opens the editor (a disabled control here would swallow the touch).
    control.setUserInteractionEnabled(control.style() != DKControl::kEditable || control.isEnabled());
    if (auto field = control.textField()) {
        // The form filters and stores what is typed; the return key closes the keyboard.
        field->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
        // Removed before being added, so a reused field fires textFieldDone once.
        field->removeTarget(this, ui::ControlEvent::EditingDidEndOnExit);
        field->addTarget(this, ui::ControlEvent::EditingDidEndOnExit, &EditableFormController::textFieldDone);
    }
    control.setText(shown);
}

// ---- controls ----

void EditableFormController::switchValue(ui::Switch& sender) {
    // Switches that are not DKSwitch have no field name and are ignored.
    auto* toggle = dynamic_cast<DKSwitch*>(&sender);
    if (!toggle) return;
    record_.setSwitchValue(toggle->fieldName(), sender.isOn());
}

void EditableFormController::didEndEditing(ui::TextField& field) {
    auto* formField = dynamic_cast<DKTextField*>(&field);
    // Fields without a name are not stored.
    if (!formField || formField->fieldName().empty()) return;
    record_.setFieldValue(formField->fieldName(), field.text());
    // In edit forms each finished text edit also runs the field's formula through the virtual
    // doCalcAction.
    if (formKind() == DKFormKind::Edit)
        doCalcAction(std::static_pointer_cast<ui::View>(field.shared_from_this()));
}

void EditableFormController::getImageSize(const DKSize& size) {
    // Stored by the notification's filename, then the table is reloaded so heightForRow can use
    // the size.
    imageSizeMap_[size.filename()] = size;
    reloadData();
}

// ---- taps ----

void EditableFormController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const Value* found = itemAt(indexPath);
    // The cell is fetched before any responder change or deselect.
    auto cell = tableView.cellForRowAtIndexPath(indexPath);
    if (auto responder = findFirstResponder()) responder->resignFirstResponder();
    tableView.deselectRowAtIndexPath(indexPath, true);
    // Panels are cancelled even for a missing row, using letter 0 and a null item.
    cancelSlideUpPanelsForRow(found ? fieldtype::letterOfItem(*found) : 0, found);
    if (!found || !cell) return;
    const Value& item = *found;
    // File fields open the file action sheet; every other field opens its editor.
    if (fieldtype::ofItem(item).editor == fieldtype::Editor::FileActions) {
        tapFileField(*cell, item);
        return;
    }
    openFieldEditor(cell, item);
}

void EditableFormController::tapFileField(ui::TableViewCell& cell, const Value& item) {
    const std::string name = fieldtype::getFieldName(item);
    // The attach field and its data source must be set before fileAttach() is checked.
    setFileAttachField(name);
    setDataFrom(record_.dataFrom(name));
    if (!fileAttach()) return;  // the record holds something else there: nothing to work on
    // A read-only file is only shown.
    if (fieldtype::isReadOnly(item)) {
        viewFileContent();
        return;
    }
    auto control = std::dynamic_pointer_cast<DKControl>(cell.contentView()->viewWithTag(DKFormCells::kValueTag));
    // The file field takes the text the row's control shows, or an empty string without a control.
    setFileField(control ? control->text() : std::string());
    showActionSheetOfFile(fieldtype::getField(item));
}

void EditableFormController::openFieldEditor(const std::shared_ptr<ui::TableViewCell>& cell, const Value& item) {
    // Passes the record's form data, with false for the query-form flag.
    DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(shared_from_this(), cell, item,
                                                                                     record_.formData(), false);
}

// ---- editors and lookups ----

void EditableFormController::writeField(const DKFieldWrite& write) {
    // Each write from an editor is stored, then the table reloads to show it.
    record_.writeField(write);
    reloadData();
}

void EditableFormController::setLookupBackFillByFieldName_fieldDataLookupBack(const std::string& fieldName,
                                                                             const Value& entry) {
    record_.setLookupBackFill(fieldName, entry);
    reloadData();
}

void EditableFormController::autoBackFill_fieldValue(const std::string& fieldName, const std::string& value) {
    // Reloads only when autoBackFill returns true.
    if (record_.autoBackFill(fieldName, value)) reloadData();
}
