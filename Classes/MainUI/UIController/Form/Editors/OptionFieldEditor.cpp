/*
 * Carries the dispatch's context into the editor, builds the option selection from it on first
 * use, and applies a committed choice to the form: the row's label, the field write, then, after a
 * single choice, the formula and the automatic back-fill. The form is held weakly, so every step
 * that reaches it does nothing once the form has gone.
 */
#include "Classes/MainUI/UIController/Form/Editors/OptionFieldEditor.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Platform/UI/ViewController.h"

namespace {

using base::Value;

// False when the registry knows no class of that name, so a missing class turns off both the
// edit-form and the custom-form steps.
bool isExactly(const std::shared_ptr<ui::ViewController>& screen, const char* name) {
    const DKClass* cls = DKClassRegistry::shared().classNamed(name);
    return cls && cls->isClassOf(screen);
}

}  // namespace

void OptionFieldEditor::setUp(const DKFieldEditorContext& context) {
    setValueField(context.valueField);
    setFieldData(context.fieldData);
    setField(context.field);
    setItemList(context.itemList);
    setDatas(context.datas);
    setFieldName(context.fieldName);
    setForm(context.form);
}

OptionSelection& OptionFieldEditor::selection() {
    // Built once, on the first call, from the options, the field and the entry's "value"; a later
    // setItemList does not reach an existing selection.
    if (!selection_) selection_.emplace(itemList_, field_, base::textAt(fieldData_, "value"));
    return *selection_;
}

const std::vector<std::string>& OptionFieldEditor::selectedItems() const {
    static const std::vector<std::string> none;
    return selection_ ? selection_->selectedItems() : none;
}

void OptionFieldEditor::writeChoice(const OptionChoice& choice) {
    // A row of options with icons draws the icons; any other shows the labels.
    if (!choice.showsIcons)
        if (auto control = std::dynamic_pointer_cast<DKControl>(valueField_)) control->setText(choice.label);
    // With the form gone, target is null, the cast yields null and nothing is written, though the
    // label above has already been set.
    auto target = form();
    if (auto* fieldTarget = dynamic_cast<DKFieldWriteTarget*>(target.get()))
        fieldTarget->writeField(OptionSelection::fieldWrite(fieldName_, fieldData_, choice));
}

void OptionFieldEditor::afterSingleChoice(const OptionChoice& choice) {
    auto target = form();
    const bool editForm = isExactly(target, "EditFormController");
    if (editForm) {
        std::shared_ptr<ui::View> inner = valueField_;
        // The formula runs on the control inside a DKControl when it has one, else on the row's
        // control itself.
        if (auto control = std::dynamic_pointer_cast<DKControl>(valueField_); control && control->control())
            inner = control->control();
        if (auto* formulas = dynamic_cast<DKLookupBackFillTarget*>(target.get()); formulas && inner)
            formulas->doCalcAction(inner);
    }
    const std::string backFillField = base::textAt(field_, "autobackfill");
    if (backFillField.empty()) return;
    const Value* invalid = base::member(field_, "invalid");
    // A choice equal to the field's "invalid" value back-fills nothing; the back-fill is given the
    // label, not the value.
    if (invalid && !invalid->is_null() && base::description(*invalid) == choice.value) return;
    if (!editForm && !isExactly(target, "CustomFormController")) return;
    if (auto* host = dynamic_cast<DKFieldEditorHost*>(target.get())) host->autoBackFill_fieldValue(backFillField, choice.label);
}
