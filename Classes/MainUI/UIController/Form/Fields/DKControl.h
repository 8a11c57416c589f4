#pragma once
// DKControl: the value widget of a form row, one interface over two views. Style 0 wraps an
// editable DKTextField, style 1 a read-only, top-aligned MALabel; the inner view fills the
// control. The properties go to the inner view; those a label has no use for (field name and
// type, keyboard, secure entry, enabled) are dropped by a style-1 control, which reads them as
// "", -1, the default keyboard and false.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Base/Value.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/View.h"

class DKTextField;
class MALabel;
namespace ui {
class Label;
}

class DKControl : public ui::View {
public:
    enum Style { kEditable = 0, kReadOnly = 1 };

    // Any style but 0 and 1 gets no inner view.
    DKControl(ui::Rect frame, int style);
    static std::shared_ptr<DKControl> initWithFrame_withStyle(ui::Rect frame, int style);
    std::string className() const override { return "DKControl"; }
    std::string text() const override;
    void describeState(std::map<std::string, std::string>& out) const override;

    int style() const { return style_; }
    // The inner DKTextField (style 0) or MALabel (style 1).
    std::shared_ptr<ui::View> control() const { return control_; }
    // The inner view as the one it is; null for the other style.
    std::shared_ptr<DKTextField> textField() const;
    std::shared_ptr<MALabel> label() const;

    // The inner view follows the control's frame and autoresizing.
    void setFrame(const ui::Rect& frame) override;
    void setAutoresizingMask(unsigned mask);

    // The text form ("%@") of any value: a number shows its decimal text.
    void setText(const base::Value& value);
    void setText(const std::string& text);
    void setText(const char* text) { setText(std::string(text)); }

    ui::Font font() const;
    void setFont(const ui::Font& font);
    ui::Color textColor() const;
    void setTextColor(const ui::Color& color);
    ui::TextAlignment textAlignment() const;
    void setTextAlignment(ui::TextAlignment alignment);
    // The inner view's background; the control's own stays clear.
    std::optional<ui::Color> backgroundColor() const;
    void setBackgroundColor(std::optional<ui::Color> color);
    // Style 1 only; style 0 reads 0.
    int numberOfLines() const;
    void setNumberOfLines(int lines);

    // Style 0 only.
    std::string fieldName() const;
    void setFieldName(const std::string& name);
    // The field-type letter; -1 for style 1, 0 when never written.
    int fieldType() const;
    void setFieldType(char type);
    ui::KeyboardType keyboardType() const;
    void setKeyboardType(ui::KeyboardType type);
    bool isSecureTextEntry() const;
    void setSecureTextEntry(bool on);
    bool isEnabled() const;
    void setEnabled(bool on);
    // Style 0: also the inner field's placeholder (the forms' "tipholder").
    std::string placeholder() const;
    void setPlaceholder(const std::string& text);

    // Section x 100 + row; copied to the inner field.
    int tagEx() const { return tagEx_; }
    void setTagEx(int tagEx);

    // Makes `sender` give up the keyboard (attached to the field's return key by the forms).
    static void textFieldDone(ui::View& sender);

private:
    int style_;
    int tagEx_ = 0;
    std::shared_ptr<ui::View> control_;
};
