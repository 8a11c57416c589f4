#pragma once
// A one-line editable text field. It becomes first responder when tapped (if its delegate
// agrees), shows the keyboard, and reports editing through its delegate and control events
// (EditingDidBegin, EditingChanged, EditingDidEnd, EditingDidEndOnExit). Every change a person
// types is offered to the delegate first as a range in UTF-16 units plus a replacement.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/UI/Control.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Keyboard.h"

namespace ui {

// A range of UTF-16 code units (the platform's text indexes).
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// UTF-16 length of UTF-8 text (invalid bytes count as one unit each).
std::size_t utf16Length(std::string_view utf8);
// Where the UTF-16 offset `units` lies in UTF-8 text, in bytes: clamped to the text's end, and
// inside a surrogate pair at the pair's start.
std::size_t utf16ByteOffset(std::string_view utf8, std::size_t units);
// `text` with the UTF-16 `range` replaced by `replacement`; a range beyond the end is clamped,
// and a range boundary inside a surrogate pair moves to the pair's start.
std::string replaceUtf16Range(std::string_view text, TextRange range, std::string_view replacement);
// The bytes of text the helpers above have decoded since the process started (each walks the
// text it is given, up to the offset it looks for): what an edit costs in them.
std::uint64_t utf16BytesDecoded();

enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

class TextField;

// Every operation has a default, so a delegate answers only what it cares about.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool shouldBeginEditing(TextField& field) { (void)field; return true; }
    virtual void didBeginEditing(TextField& field) { (void)field; }
    virtual bool shouldEndEditing(TextField& field) { (void)field; return true; }
    virtual void didEndEditing(TextField& field) { (void)field; }
    virtual bool shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) {
        (void)field, (void)range, (void)replacement;
        return true;
    }
    virtual bool shouldClear(TextField& field) { (void)field; return true; }
    virtual bool shouldReturn(TextField& field) { (void)field; return true; }
};

class TextField : public Control, public TextInput {
public:
    explicit TextField(Rect frame = {});
    ~TextField() override;
    static std::shared_ptr<TextField> create(Rect frame = {}) { return std::make_shared<TextField>(frame); }

    std::string className() const override { return "TextField"; }
    // The text, or "••••" (one dot per character) for secure entry.
    std::string text() const override;
    void describeState(std::map<std::string, std::string>& out) const override;

    // ---- content and appearance ----
    const std::string& rawText() const { return text_; }
    // Sets the text as the program does: no delegate question, no events.
    void setText(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& text);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle s);
    const ImagePtr& background() const { return background_; }
    void setBackground(ImagePtr image);
    const ImagePtr& disabledBackground() const { return disabledBackground_; }
    void setDisabledBackground(ImagePtr image);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool on) { adjustsFontSize_ = on; touch(); }
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double s) { minimumFontSize_ = s; }

    // ---- keyboard ----
    KeyboardType keyboardType() const override { return keyboardType_; }
    void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
    ReturnKeyType returnKeyType() const override { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType t) { returnKeyType_ = t; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool on);
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool on) { clearsOnBeginEditing_ = on; }
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode m);

    // ---- side views ----
    const std::shared_ptr<View>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> v);
    TextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(TextFieldViewMode m);
    const std::shared_ptr<View>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<View> v);
    TextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(TextFieldViewMode m);
    // Shown instead of the keyboard, and above it (kept; the keyboard model only records them).
    const std::shared_ptr<View>& inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<View> v) { inputView_ = std::move(v); }
    const std::shared_ptr<View>& inputAccessoryView() const { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> v) { inputAccessoryView_ = std::move(v); }

    // ---- delegate (not owned) ----
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<TextFieldDelegate>& d) { delegate_ = d; }

    // ---- editing ----
    bool isEditing() const { return editing_; }
    // The selection in UTF-16 units; typing replaces it (an empty range is the caret).
    TextRange selectedRange() const { return selection_; }
    void setSelectedRange(TextRange r);
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void pressReturn() override;
    // The clear button: asks shouldClear, empties the text, EditingChanged.
    void clearText();
    // Types `text` in one change (replacing the selection), as a paste does.
    bool replaceRange(TextRange range, const std::string& replacement);

    // ---- geometry ----
    Rect borderRectForBounds(const Rect& bounds) const;
    Rect textRectForBounds(const Rect& bounds) const;
    Rect placeholderRectForBounds(const Rect& bounds) const;
    Rect editingRectForBounds(const Rect& bounds) const;
    Rect clearButtonRectForBounds(const Rect& bounds) const;
    Rect leftViewRectForBounds(const Rect& bounds) const;
    Rect rightViewRectForBounds(const Rect& bounds) const;
    bool isShowingLeftView() const;
    bool isShowingRightView() const;
    bool isShowingClearButton() const;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

protected:
    void didTapInside(Point p) override;

private:
    bool shows(TextFieldViewMode mode) const;
    void installSideView(std::shared_ptr<View>& slot, std::shared_ptr<View> v);

    std::string text_;
    std::string placeholder_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    ImagePtr background_;
    ImagePtr disabledBackground_;
    bool adjustsFontSize_ = false;
    double minimumFontSize_ = 0;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    bool secure_ = false;
    bool clearsOnBeginEditing_ = false;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    std::shared_ptr<View> leftView_, rightView_, inputView_, inputAccessoryView_;
    TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never;
    TextFieldViewMode rightViewMode_ = TextFieldViewMode::Never;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
    TextRange selection_;
};

}  // namespace ui
