/*
 * Stores a field-type letter in any text field as the text of a hidden, tagged label, and adds the
 * data key and that letter to DKTextField's state description. Reads and writes find the label by
 * its tag among the field's direct subviews, so it is made only once.
 */
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"

#include "Platform/UI/Label.h"

namespace {

std::shared_ptr<ui::Label> typeLabelOf(const ui::TextField& field) {
    for (const auto& sub : field.subviews())
        if (sub->tag() == DKFieldType::kFieldTypeTag)
            if (auto label = std::dynamic_pointer_cast<ui::Label>(sub)) return label;
    return nullptr;
}

}  // namespace

char DKFieldType::fieldType(const ui::TextField& field) {
    auto label = typeLabelOf(field);
    // Only the first character counts; an empty text or a missing label reads 0.
    return label && !label->text().empty() ? label->text()[0] : 0;
}

void DKFieldType::setFieldType(ui::TextField& field, char type) {
    auto label = typeLabelOf(field);
    if (!label) {
        // Kept inside the field so that whoever is handed the field can read it; never seen.
        label = ui::Label::create(ui::Rect{0, 0, 0, 0});
        label->setTag(kFieldTypeTag);
        label->setHidden(true);
        field.addSubview(label);
    }
    // Writing 0 clears the text, so later reads return 0 again.
    label->setText(type ? std::string(1, type) : std::string());
}

DKTextField::DKTextField(ui::Rect frame) : ui::TextField(frame) {}

void DKTextField::describeState(std::map<std::string, std::string>& out) const {
    ui::TextField::describeState(out);
    if (!fieldName_.empty()) out["field"] = fieldName_;
    // The type entry appears only when a letter is set.
    if (char type = fieldType()) out["type"] = std::string(1, type);
}
