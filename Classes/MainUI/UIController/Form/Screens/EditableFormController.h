#pragma once
// EditableFormController: what the edit form and the custom form share. Both show one record's
// fields as rows of one table (cells from DKFormCells), hand taps to the field-tap dispatch or,
// for single-file fields, to the file sheet of the base, take back what editors and lookups write
// (DKLookupBackFillTarget), and run the record's buttons: from the title bar ("操作", or the one
// button's label; several in the sheet "选择操作") and from the with-form bar below the rows.
//
// The record, its merged layout and every data rule live in a FormRecord; this class only wires
// it to views. The two forms differ in where the record comes from (the edit form asks the server,
// the custom form builds it from the layout) and in a few details of their cells, which the
// subclasses answer through formKind().
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Classes/MainUI/DKFormScreen.h"
#include "Classes/MainUI/DKImageView.h"
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/UIController/Form/FormRecord.h"
#include "Classes/MainUI/UIController/Form/Screens/DKEditTableViewController.h"
#include "Classes/MainUI/UIController/Form/Screens/FormRowViews.h"
#include "Classes/MainUI/WithFormButtonsBar.h"
#include "Platform/UI/ActionSheet.h"

class DKControl;
namespace ui {
class Switch;
}

class EditableFormController : public DKEditTableViewController,
                               public DKFormScreen,
                               public DKFieldEditorHost,
                               public DKWithFormButtonsDelegate {
public:
    static constexpr int kButtonSheetTag = 2;
    static constexpr int kWithFormBarTag = WithFormButtonsBar::kTag;
    static constexpr const char* kBackTitle = "返回";
    static constexpr const char* kActionTitle = "操作";
    static constexpr const char* kButtonSheetTitle = "选择操作";
    static constexpr const char* kRequiredTitle = "输入提示";
    static constexpr const char* kConfirmTitle = "确定";
    static constexpr const char* kHelpPage = "/iphone/help/chapter05-01.html";
    static constexpr const char* kCheckCodePath = "/tolva/checkcode?d=";
    static constexpr double kSectionHeaderHeight = formrows::kSectionHeaderHeight;

    EditableFormController(FormRecord::Kind kind, ui::TableViewStyle style);
    ~EditableFormController() override;

    // ---- set-up (DKFormScreen) ----
    void setDataObjectName(const std::string& name) override { record_.setDataObjectName(name); }
    void setLayoutName(const std::string& name) override { record_.setLayoutName(name); }
    void setKeyValue(const std::string& key) override { record_.setKeyValue(key); }
    void setInitialValues(const base::Value& values) override { record_.setInitialValues(values); }
    void setFormLayout(base::Value layout) override { record_.setFormLayout(std::move(layout)); }
    void setCustomId(const std::string& customId) override { record_.setCustomId(customId); }

    // ---- what the form holds ----
    const FormRecord& record() const override { return record_; }
    FormRecord& record() override { return record_; }
    const base::Value& formData() const { return record_.formData(); }
    const std::shared_ptr<WithFormButtonsBar>& withFormBar() const { return withFormBar_; }
    // The item a table row shows (null past the end).
    virtual const base::Value* itemAt(const ui::IndexPath& indexPath) const;
    // The layout section a table section shows.
    virtual std::size_t layoutSection(int tableSection) const { return static_cast<std::size_t>(tableSection); }

    // ---- life cycle ----
    void viewDidLoad() override;
    // Lays the form out again (as after a rotation): a screen above it may have shown the keyboard
    // while this form still heard it and shortened the table.
    void viewWillAppear(bool animated) override;
    // The table as the keyboard leaves it, within its rows, the rows' heights for its width, and
    // the with-form bar for the width.
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

    // ---- table ----
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> tableView_viewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView& tableView,
                                                            const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // ---- controls ----
    void switchValue(ui::Switch& sender);
    // A field left: its text becomes the entry's "value" (the edit form then runs its formula).
    void didEndEditing(ui::TextField& field) override;
    // The "ImageSize" notification: the row of that image takes its height.
    void getImageSize(const DKSize& size);

    // ---- buttons ----
    // The title bar's button: the only button runs at once, several are offered in a sheet.
    void selectAction();
    void navigationBarButtonActionSheetEvent(int index);
    void withFormButtonsAction(ui::Button& sender) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    using DKEditTableViewController::clickedButtonAtIndex;
    // "返回": off the stack without saving.
    void selectCancelAction();
    // Runs one button of the record: authority, attachments, required check, then the dispatcher.
    void runButton(const base::Value& button);

    // ---- editors and lookups (DKLookupBackFillTarget) ----
    void writeField(const DKFieldWrite& write) override;
    void setLookupBackFillByFieldName_fieldDataLookupBack(const std::string& fieldName,
                                                          const base::Value& entry) override;
    // An option editor's "autobackfill": the field's value, when the form has an entry for it.
    void autoBackFill_fieldValue(const std::string& fieldName, const std::string& value) override;

protected:
    virtual DKFormKind formKind() const = 0;
    // Builds the buttons of the title bar and the with-form bar from the record.
    void placeButtons();
    // A record that cannot be read (FormRecord::isReadable) is told as a reply of the wrong
    // format; the form then shows its rows without buttons.
    void sayIfUnreadable();
    // The table frame when the keyboard is away.
    virtual void layoutTable();
    std::shared_ptr<EditableFormController> self();

    FormRecord record_;

private:
    void fillCell(ui::TableViewCell& cell, const base::Value& item, const ui::IndexPath& indexPath);
    void fillImageCell(ui::View& image, const base::Value& item, const ui::IndexPath& indexPath);
    void fillControl(DKControl& control, const base::Value& item, const std::string& text);
    void tapFileField(ui::TableViewCell& cell, const base::Value& item);
    // Every other field: its editor, picker or lookup (the field-tap dispatch).
    void openFieldEditor(const std::shared_ptr<ui::TableViewCell>& cell, const base::Value& item);
    void buildWithFormBar();
    std::string imageSizeKey(const base::Value& item, const ui::IndexPath& indexPath) const;

    std::map<std::string, DKSize> imageSizeMap_;
    // The table's width when the rows' heights were last asked for.
    std::optional<double> rowsWidth_;
    std::shared_ptr<WithFormButtonsBar> withFormBar_;
    std::shared_ptr<ui::ActionSheet> buttonSheet_;
};
