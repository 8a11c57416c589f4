/*
 * Wraps either an editable DKTextField or a read-only MALabel in one view and passes the form
 * row's properties on to whichever inner view the style picked. Construction goes through
 * initWithFrame_withStyle, which adds the inner view as a subview only after the control is owned
 * by a shared pointer. Frame and autoresizing changes are passed down so the inner view keeps
 * filling the control. Shared text properties go through readInner and writeInner, which try the
 * field first and then the label; field-only properties read a fixed default when the control
 * holds a label or no inner view at all.
 */
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"

#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Fields/MALabel.h"

DKControl::DKControl(ui::Rect frame, int style) : ui::View(frame), style_(style) {
    // The control draws nothing of its own; a background colour set on it goes to the inner view.
    setOpaque(false);
    // Subview coordinates are relative to the control, so the inner view starts at the origin: a
    // frame of {20, 40, 200, 30} gives an inner rect of {0, 0, 200, 30}.
    const ui::Rect inner{0, 0, frame.width(), frame.height()};
    // For any other style control_ stays null, which every accessor below checks before using it.
    if (style == kEditable) control_ = DKTextField::create(inner);
    else if (style == kReadOnly) control_ = MALabel::create(inner);
}

std::shared_ptr<DKControl> DKControl::initWithFrame_withStyle(ui::Rect frame, int style) {
    auto made = std::make_shared<DKControl>(frame, style);
    // Added once the control is owned: a subview added in the constructor would get no superview
    // (no weak_from_this yet), and the inner field would count as off screen.
    if (made->control_) made->addSubview(made->control_);
    return made;
}

// The cast is null when control_ holds the other kind of view or nothing, and each style-specific
// accessor relies on that test.
std::shared_ptr<DKTextField> DKControl::textField() const { return std::dynamic_pointer_cast<DKTextField>(control_); }
std::shared_ptr<MALabel> DKControl::label() const { return std::dynamic_pointer_cast<MALabel>(control_); }

// A control without an inner view reads as empty text.
std::string DKControl::text() const { return control_ ? control_->text() : std::string(); }

void DKControl::describeState(std::map<std::string, std::string>& out) const {
    ui::View::describeState(out);
    // The style and tagEx are added as decimal text after the base view's own entries.
    out["style"] = std::to_string(style_);
    out["tagEx"] = std::to_string(tagEx_);
}

void DKControl::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    // The control's own frame is set first so that bounds() already has the new size when it is
    // handed to the inner view.
    if (control_) control_->setFrame(bounds());
}

void DKControl::setAutoresizingMask(unsigned mask) {
    ui::View::setAutoresizingMask(mask);
    if (control_) control_->setAutoresizingMask(mask);
}

namespace {

// Each shared property goes to the field of style 0 or the label of style 1; `fallback` is what a
// control without an inner view answers.
template <class R, class Get>
R readInner(const DKControl& control, Get get, R fallback) {
    // At most one of the two casts succeeds, so trying the field first settles which view answers.
    if (auto field = control.textField()) return get(*field);
    if (auto label = control.label()) return get(*label);
    return fallback;
}
template <class Set>
void writeInner(const DKControl& control, Set set) {
    if (auto field = control.textField()) set(*field);
    else if (auto label = control.label()) set(*label);
}

}  // namespace

// The value's text form is written through the string overload.
void DKControl::setText(const base::Value& value) { setText(base::description(value)); }

void DKControl::setText(const std::string& text) {
    writeInner(*this, [&](auto& v) { v.setText(text); });
}

ui::Font DKControl::font() const {
    // A control without an inner view reads a 17-point system font.
    return readInner(*this, [](auto& v) { return v.font(); }, ui::Font::system(17));
}
void DKControl::setFont(const ui::Font& font) {
    writeInner(*this, [&](auto& v) { v.setFont(font); });
}
ui::Color DKControl::textColor() const {
    return readInner(*this, [](auto& v) { return v.textColor(); }, ui::Color::black());
}
void DKControl::setTextColor(const ui::Color& color) {
    writeInner(*this, [&](auto& v) { v.setTextColor(color); });
}
ui::TextAlignment DKControl::textAlignment() const {
    return readInner(*this, [](auto& v) { return v.textAlignment(); }, ui::TextAlignment::Left);
}
void DKControl::setTextAlignment(ui::TextAlignment alignment) {
    writeInner(*this, [&](auto& v) { v.setTextAlignment(alignment); });
}

std::optional<ui::Color> DKControl::backgroundColor() const {
    // Without an inner view the control's own background is returned instead.
    return control_ ? control_->backgroundColor() : ui::View::backgroundColor();
}
void DKControl::setBackgroundColor(std::optional<ui::Color> color) {
    // Without an inner view the colour is dropped, so the control's own background is never
    // changed here.
    if (control_) control_->setBackgroundColor(color);
}

int DKControl::numberOfLines() const {
    auto l = label();
    // A style-0 control, or one without an inner view, reads 0.
    return l ? l->numberOfLines() : 0;
}
void DKControl::setNumberOfLines(int lines) {
    if (auto l = label()) l->setNumberOfLines(lines);
}

std::string DKControl::fieldName() const {
    auto field = textField();
    return field ? field->fieldName() : std::string();
}
void DKControl::setFieldName(const std::string& name) {
    if (auto field = textField()) field->setFieldName(name);
}

int DKControl::fieldType() const {
    auto field = textField();
    // -1 means no field at all; a field whose type was never written reads 0 instead.
    return field ? field->fieldType() : -1;
}
// The letter is stored in the field as one-character text, so 0 clears it.
void DKControl::setFieldType(char type) {
    if (auto field = textField()) field->setFieldType(type);
}

ui::KeyboardType DKControl::keyboardType() const {
    auto field = textField();
    return field ? field->keyboardType() : ui::KeyboardType::Default;
}
void DKControl::setKeyboardType(ui::KeyboardType type) {
    if (auto field = textField()) field->setKeyboardType(type);
}

bool DKControl::isSecureTextEntry() const {
    auto field = textField();
    // False when there is no field, whatever was written before.
    return field && field->isSecureTextEntry();
}
void DKControl::setSecureTextEntry(bool on) {
    if (auto field = textField()) field->setSecureTextEntry(on);
}

bool DKControl::isEnabled() const {
    auto field = textField();
    return field && field->isEnabled();
}
void DKControl::setEnabled(bool on) {
    if (auto field = textField()) field->setEnabled(on);
}

std::string DKControl::placeholder() const {
    auto field = textField();
    return field ? field->placeholder() : std::string();
}
void DKControl::setPlaceholder(const std::string& text) {
    if (auto field = textField()) field->setPlaceholder(text);
}

void DKControl::setTagEx(int tagEx) {
    // The control keeps the value for every style, so tagEx() answers even when there is no field
    // to copy it to.
    tagEx_ = tagEx;
    if (auto field = textField()) field->setTagEx(tagEx);
}

// Static, so it works on whatever view sent the return key, not only a DKControl's field.
void DKControl::textFieldDone(ui::View& sender) { sender.resignFirstResponder(); }
