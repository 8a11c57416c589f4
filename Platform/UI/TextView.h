#pragma once
// A multi-line text view: a scroll view of its text, editable or read-only. Editing goes through
// the keyboard like a text field; changes a person types are offered to the delegate first. A
// tap puts the caret at the character boundary nearest to it; a drag scrolls.
//
// The whole text is shown and edited, however long it is, and only what comes in sight is laid
// out. The text is kept in blocks of whole paragraphs (a paragraph longer than a block is cut
// into pieces, and a piece ends a line), each laid out on its own when it is first shown or the
// caret goes into it; until then a block counts an estimate of its height. The caret keeps its
// byte offset, and the blocks their bytes and UTF-16 units, so that a key costs its block, not
// the text. Blocks that come in sight above the top of what is shown are laid out keeping what
// is shown where it is.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextField.h"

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

class TextView : public ScrollView, public TextInput {
public:
    explicit TextView(Rect frame = {});
    ~TextView() override;
    static std::shared_ptr<TextView> create(Rect frame = {}) { return std::make_shared<TextView>(frame); }

    std::string className() const override { return "TextView"; }
    std::string text() const override { return text_; }
    // The text where it is held, not copied (a long one is megabytes).
    const std::string& rawText() const { return text_; }
    void describeState(std::map<std::string, std::string>& out) const override;

    // As the program does: no delegate, no events. Bytes that are not UTF-8 are kept as U+FFFD,
    // as they are shown.
    void setText(const std::string& text);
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
    // The laid-out text's size (width = bounds width), plus 8-point margins at top and bottom;
    // the blocks not yet laid out count their estimates.
    Size contentSize() const override;
    // The lines that lie (partly) between `from` and `to`, in points down from the text's first
    // line, laid out as they are shown (in the bounds' width less the margins); the first one's
    // top in `top`.
    struct ShownLines {
        double top = 0;
        gfx::TextLayout layout;
    };
    ShownLines linesBetween(double from, double to) const;
    // Where the caret (the end of the selection) is shown: its line's top (from the text's first
    // line), that line's width and the width of its text before the caret.
    struct CaretPlace {
        double lineTop = 0, lineWidth = 0, before = 0;
    };
    CaretPlace caretPlace() const;
    // Scrolls so that the UTF-16 `range` is visible (the line holding its start).
    void scrollRangeToVisible(TextRange range);
    // The UTF-16 offset of the character boundary nearest to `point` (in the view's own
    // coordinates, which scroll with the text): on the line at its height, the text's end below
    // the last line.
    std::size_t offsetAt(Point point) const;
    // While editing, a change of size (the keyboard, the device turned) keeps the caret in sight.
    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;

    // The bytes of a block: whole paragraphs up to this many, or a piece of a longer paragraph.
    static constexpr std::size_t kBlockBytes = 4096;
    static std::size_t blockBytes();
    // Sets it for every view made or edited after (16 at least): a test has many blocks in a
    // short text.
    static void setBlockBytes(std::size_t bytes);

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
    // Editing starts with the caret after the text, scrolled into sight (or where a tap put it).
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // Return inserts a line break.
    void pressReturn() override { insertText("\n"); }
    bool replaceRange(TextRange range, const std::string& replacement);

    // A tap: the caret where it was tapped, and editing begun when it had not.
    void touchesEnded(const std::vector<Touch>& touches) override;

protected:
    // What comes in sight is laid out.
    void contentOffsetDidChange() override;

private:
    struct Line {
        std::size_t start = 0, length = 0;  // bytes from the block's start
        double width = 0;
    };
    struct Block {
        std::size_t bytes = 0, units = 0;  // of the text; UTF-16 units
        mutable double estimatedLines = 0;  // of its text, while it is not laid out (see estimatedLines)
        bool endsWithBreak = false;        // with a paragraph end
        // Laid out as it comes in sight: its lines from the first, all of them once laidOut;
        // until then, where the lines known end (the next starts) and the rest's estimated height.
        mutable bool laidOut = false;
        mutable std::vector<Line> lines;
        mutable std::size_t laidTo = 0;
        mutable double restHeight = 0;
    };
    // A block, its first byte and unit in the text, and its top (points down from the first line).
    struct Place {
        std::size_t block = 0, byte = 0, unit = 0;
        double top = 0;
    };

    double textWidth() const;
    // Forgets the blocks' lines when the font or the width they were laid out in has changed.
    void checkLayout() const;
    double heightOf(std::size_t block) const;
    // The lines of text not laid out: its paragraphs as wide as their characters are, about. A
    // paragraph end that closes the text adds no line (the next text begins with it).
    double estimatedLines(std::string_view text) const;
    // The lines that lie within `height` points (at least one).
    std::size_t linesTo(double height) const;
    // The text block `block` (at `start`) lays out.
    std::string_view shownText(std::size_t block, std::size_t start) const;
    // Adds to `lines` those of `text` from its byte `from` on (which starts a line), at most
    // `maxLines` (0: all); true when that is all of them.
    bool linesOf(std::string_view text, std::size_t from, int maxLines, std::vector<Line>& lines) const;
    void layOut(std::size_t block, std::size_t start) const;
    // Lays out the block's first `lineCount` lines at least (0: all of them).
    void layOutPart(std::size_t block, std::size_t start, std::size_t lineCount) const;
    // Lays block `block` out again after its bytes [at, at + removed) became `inserted` bytes,
    // from `before`, its lines until then: a key costs the lines about it.
    void layOutChanged(std::size_t block, std::size_t start, const std::vector<Line>& before, std::size_t at,
                       std::size_t removed, std::size_t inserted) const;
    // The line of a laid-out block holding byte `offset` of it (where a line wraps: the next).
    static std::size_t lineAt(const std::vector<Line>& lines, std::size_t offset);
    // The block holding byte `byte` (the text's end: the last), or UTF-16 unit `unit`: the first
    // whose `at` and `size` reach past `value`.
    Place placeOf(std::size_t Place::*at, std::size_t Block::*size, std::size_t value) const;
    Place placeOfByte(std::size_t byte) const;
    Place placeOfUnit(std::size_t unit) const;
    // UTF-16 unit `unit` in bytes, and in units again (inside a surrogate pair: at its start).
    struct Position {
        std::size_t byte = 0, unit = 0;
    };
    Position positionOfUnit(std::size_t unit) const;
    // Blocks for text_[from, to), which ends a paragraph or the text.
    std::vector<Block> blocksOf(std::size_t from, std::size_t to) const;
    std::size_t blockEnd(std::size_t start, std::size_t to) const;
    // The last character boundary at or before byte `at`, as a person sees characters, in the
    // text from `start` to `to` (past `start`; where one character is longer than a hundred or so
    // bytes, a code point's boundary).
    std::size_t characterEnd(std::size_t start, std::size_t at, std::size_t to) const;
    // Whether a block may end at byte `at`, the block before it starting at `from` and the one
    // after it ending at `to`: at a paragraph's end, or between two pieces of a paragraph too
    // long to be one block, neither shorter than a quarter of a block, at a character's end.
    bool mayEndBlock(std::size_t from, std::size_t at, std::size_t to) const;
    // text_[from, to) replaced, the blocks it touches made anew.
    void replaceBytes(std::size_t from, std::size_t to, const std::string& replacement);
    // Scrolls so that the line holding byte `byte` is in sight, and lays out what comes in sight
    // around it, that line staying where it is.
    void scrollToByte(std::size_t byte);
    // After a change of size: the caret kept in sight while editing, else what comes in sight
    // laid out and the view not scrolled past the text's end.
    void sizeDidChange(Size formerSize);
    // Lays out the lines in sight (and a line beyond either edge, for the ink that reaches past
    // its line), each block from its first line as far as they reach; what comes in sight above
    // a line that was shown already moves the offset by what its estimate was off, so that what
    // is shown stays where it is.
    void layOutInSight();
    // The byte of the character boundary nearest to `point`.
    std::size_t byteAt(Point point) const;
    // The UTF-16 offset of byte `byte` (a character boundary).
    std::size_t unitOfByte(std::size_t byte) const;
    // The caret at byte `byte` (a character boundary).
    void placeCaret(std::size_t byte);

    std::string text_;
    std::vector<Block> blocks_ = std::vector<Block>(1);  // at least one, empty for an empty text
    std::size_t units_ = 0;          // the text's UTF-16 units
    mutable gfx::FontSpec laidOutFont_;
    mutable double laidOutWidth_ = -1, lineHeight_ = 0;
    // The advances of the ASCII characters in the font laid out, for the estimates.
    mutable std::array<double, 128> asciiWidths_{};
    Font font_ = Font::system(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    bool selectable_ = true;
    bool layingOut_ = false;
    // Where a tap puts the caret as it begins editing.
    std::optional<std::size_t> tappedByte_;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    std::shared_ptr<View> inputAccessoryView_, inputView_;
    std::weak_ptr<TextViewDelegate> delegate_;
    bool editing_ = false;
    TextRange selection_;
    std::size_t selectionStart_ = 0, selectionEnd_ = 0;  // the selection's bytes
};

}  // namespace ui
