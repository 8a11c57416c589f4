#pragma once
// A multi-line text view: scrollable, editable or read-only. Editing goes through the keyboard
// like a text field; changes a person types are offered to the delegate first.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

namespace ui {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool shouldBeginEditing(TextView& view) { (void)view; return true; }
    virtual void didBeginEditing(TextView& view) { (void)view; }
    virtual bool shouldEndEditing(TextView& view) { (void)view; return true; }
    virtual void didEndEditing(TextView& view) { (void)view; }
    virtual bool shouldChangeTextInRange(TextView& view, TextRange range, const std::string& replacement) {
        (void)view, (void)range, (void)replacement;
        return true;
    }
    virtual void didChange(TextView& view) { (void)view; }
    virtual void didChangeSelection(TextView& view) { (void)view; }
};

class TextView : public View, public TextInput {
public:
    explicit TextView(Rect frame = {});
    ~TextView() override;
    static std::shared_ptr<TextView> create(Rect frame = {}) { return std::make_shared<TextView>(frame); }

    std::string className() const override { return "TextView"; }
    std::string text() const override { return text_; }
    void describeState(std::map<std::string, std::string>& out) const override;

    void setText(const std::string& text);  // as the program does: no delegate, no events
    const Font& font() const { return font_; }
    void setFont(const Font& f);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return editable_; }
    void setEditable(bool on);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool on) { selectable_ = on; }

    // ---- scrolling ----
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets e);
    Point contentOffset() const { return contentOffset_; }
    void setContentOffset(Point p);
    // The laid-out text's size (width = bounds width), plus 8-point margins at top and bottom.
    Size contentSize() const;
    // The text as it is shown, laid out in `width`: no more than its leading
    // gfx::TextMetrics::kMaxLaidOutBytes, however long it is (the whole text is still edited and
    // kept). The same for the text before the caret (the end of the selection), which ends where
    // the caret is drawn.
    gfx::TextLayout shownLayout(double width) const;
    gfx::TextLayout shownLayoutBeforeCaret(double width) const;
    // Scrolls so that the UTF-16 `range` is visible (the line holding its start).
    void scrollRangeToVisible(TextRange range);

    // ---- keyboard ----
    KeyboardType keyboardType() const override { return keyboardType_; }
    void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
    ReturnKeyType returnKeyType() const override { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType t) { returnKeyType_ = t; }
    const std::shared_ptr<View>& inputAccessoryView() const { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> v) { inputAccessoryView_ = std::move(v); }
    const std::shared_ptr<View>& inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<View> v) { inputView_ = std::move(v); }

    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<TextViewDelegate>& d) { delegate_ = d; }

    // ---- editing ----
    bool isEditing() const { return editing_; }
    TextRange selectedRange() const { return selection_; }
    void setSelectedRange(TextRange r);
    bool canBecomeFirstResponder() const override { return editable_ || selectable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // Return inserts a line break.
    void pressReturn() override { insertText("\n"); }
    bool replaceRange(TextRange range, const std::string& replacement);

    void touchesEnded(const std::vector<Touch>& touches) override;

private:
    // layoutShown() of `text`, kept while the part of it that is shown, the font and the width
    // stay the same (typing past the shown part lays nothing out again).
    gfx::TextLayout laidOut(std::string_view text, double width) const;
    double textWidth() const;

    struct KeptLayout {
        gfx::FontSpec font;
        double width;
        std::string shown;
        gfx::TextLayout layout;
    };
    mutable std::vector<KeptLayout> layouts_;  // the text's and the text's before the caret, newest last

    std::string text_;
    Font font_ = Font::system(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    bool selectable_ = true;
    bool scrollEnabled_ = true;
    EdgeInsets contentInset_;
    Point contentOffset_;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    std::shared_ptr<View> inputAccessoryView_, inputView_;
    std::weak_ptr<TextViewDelegate> delegate_;
    bool editing_ = false;
    TextRange selection_;
};

}  // namespace ui
