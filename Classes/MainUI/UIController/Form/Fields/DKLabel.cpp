/*
 * Caption label that, once handed a field, turns a tap on itself into keyboard focus on that
 * field.
 */
#include "Classes/MainUI/UIController/Form/Fields/DKLabel.h"

DKLabel::DKLabel(ui::Rect frame) : ui::Label(frame) {}

void DKLabel::setInput(const std::shared_ptr<ui::TextField>& input) {
    input_ = input;
    setUserInteractionEnabled(true);
}

void DKLabel::touchesBegan(const std::vector<ui::Touch>&) {
    if (auto field = input_.lock()) field->becomeFirstResponder();
}
