#pragma once
// OptionFieldEditor: what the two option editors (the pop-up and the pushed screen) share — the
// set-up the field-tap dispatch gives them, the option list with its ticks (OptionSelection), and
// what a committed choice does to the form below them: the field's entry and "__" display entry
// through DKFieldWriteTarget, the labels in the row's value control unless it shows icons, and,
// for a single choice, the formula on an edit form and the field's "autobackfill" on an edit or
// custom form ("exactly" those classes: a subclass takes neither).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/Form/Editors/OptionSelection.h"
#include "Platform/Base/Value.h"

struct DKFieldEditorContext;
namespace ui {
class View;
class ViewController;
}  // namespace ui

class OptionFieldEditor {
public:
    virtual ~OptionFieldEditor() = default;

    // ---- set-up ----
    // All of the below from the dispatch's context.
    void setUp(const DKFieldEditorContext& context);
    // The row's value control.
    void setValueField(std::shared_ptr<ui::View> control) { valueField_ = std::move(control); }
    const std::shared_ptr<ui::View>& valueField() const { return valueField_; }
    // The field's record entry.
    void setFieldData(const base::Value& entry) { fieldData_ = entry; }
    const base::Value& fieldData() const { return fieldData_; }
    // The field definition ("type", "lbl", "autobackfill", "invalid").
    void setField(const base::Value& field) { field_ = field; }
    const base::Value& field() const { return field_; }
    void setItemList(const base::Value& list) { itemList_ = list; }
    // The options, with the editor's marks once it has shown them.
    const base::Value& itemList() const { return selection_ ? selection_->itemList() : itemList_; }
    // The record's "data".
    void setDatas(const base::Value& data) { datas_ = data; }
    const base::Value& datas() const { return datas_; }
    void setFieldName(const std::string& name) { fieldName_ = name; }
    const std::string& fieldName() const { return fieldName_; }
    // The form the choice is written into (right below the editor on the stack).
    void setForm(std::weak_ptr<ui::ViewController> form) { form_ = std::move(form); }
    // The values ticked when the editor opened.
    const std::vector<std::string>& selectedItems() const;
    bool isSingleSelect() const { return !OptionSelection::isMultiSelectType(field_); }

protected:
    OptionSelection& selection();
    // The write and the value control's text.
    void writeChoice(const OptionChoice& choice);
    // The formula, then the automatic back-fill.
    void afterSingleChoice(const OptionChoice& choice);
    std::shared_ptr<ui::ViewController> form() const { return form_.lock(); }

private:
    std::shared_ptr<ui::View> valueField_;
    base::Value fieldData_ = base::Value::object();
    base::Value field_ = base::Value::object();
    base::Value itemList_ = base::Value::array();
    base::Value datas_ = base::Value::object();
    std::string fieldName_;
    std::weak_ptr<ui::ViewController> form_;
    std::optional<OptionSelection> selection_;
};
