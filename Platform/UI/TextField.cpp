/*
 * Keeps a field's text as UTF-8 in text_ while every range, caret and selection is counted in
 * UTF-16 units, so each edit goes through byteOffset and replaceUtf16Range to turn units into
 * bytes. Editing starts in becomeFirstResponder, which sets editing_. insertText, deleteBackward
 * and pressReturn do nothing without editing_, and replaceRange refuses. An edit is first offered
 * to the delegate, then applied, then reported through EditingChanged and a notification.
 * textRectForBounds narrows the bounds by the border inset and whichever side view or clear button
 * shows, and layoutSubviews places the side views. A process-wide counter adds up the bytes the
 * helpers decode.
 */
#include "Platform/UI/TextField.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Gfx/TextBoundaries.h"

namespace ui {

// ---------------------------------------------------------------- UTF-16 helpers

namespace {
// Relaxed ordering suffices because the counter is only a tally and orders no other data.
std::atomic<std::uint64_t> gBytesDecoded{0};

struct CodePoint {
    char32_t cp;
    std::size_t byte;   // offset of its first byte
    std::size_t bytes;  // its length in bytes
    std::size_t units;  // UTF-16 units (1 or 2)
};

// The code point whose first byte is `s[i]` (i < s.size()); a byte that does not start a valid
// sequence stands for itself (one unit). A byte that is not a continuation byte always starts
// a code point, whatever comes before it.
CodePoint decodeAt(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
    // 11110xxx is 4. Continuation bytes and 0xF8 and above give 0; for example 0xE2 >> 4 is 14, so
    // the length is 3.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // An invalid lead byte, or a sequence cut off by the end of the text, becomes U+FFFD spanning
    // one byte and one unit, so a walk still advances.
    if (len == 0 || i + len > s.size()) return {0xFFFD, i, 1, 1};
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is consumed, so the byte that broke the sequence is decoded on its
        // own in the next step.
        if ((c & 0xC0) != 0x80) return {0xFFFD, i, 1, 1};
        cp = (cp << 6) | (c & 0x3F);
    }
    // For example F0 9F 98 80 gives 0x1F600, which is at least 0x10000 and so takes 2 units.
    return {cp, i, len, cp >= 0x10000 ? 2u : 1u};
}

// Byte offset of UTF-16 offset `u` (clamped; inside a pair: the pair's start).
std::size_t byteOffset(std::string_view s, std::size_t u) {
    std::size_t units = 0, i = 0;
    for (; i < s.size();) {
        const CodePoint c = decodeAt(s, i);
        // Stops before a code point that would pass u. For "a😀" with u = 2, the walk counts 1 unit
        // after 'a', sees 1 + 2 > 2 and returns byte 1.
        if (units + c.units > u) break;
        units += c.units;
        i += c.bytes;
    }
    // Only the bytes walked up to the offset are counted, not the whole text.
    gBytesDecoded.fetch_add(i, std::memory_order_relaxed);
    return i;
}

}  // namespace

std::size_t utf16Length(std::string_view utf8) {
    gBytesDecoded.fetch_add(utf8.size(), std::memory_order_relaxed);
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const CodePoint c = decodeAt(utf8, i);
        n += c.units;
        i += c.bytes;
    }
    return n;
}

std::size_t utf16ByteOffset(std::string_view utf8, std::size_t units) { return byteOffset(utf8, units); }

std::string replaceUtf16Range(std::string_view text, TextRange range, std::string_view replacement) {
    const std::size_t len = utf16Length(text);
    std::size_t start = std::min(range.location, len);
    // Both ends are clamped to the length, and min(range.length, len - start) keeps start + length
    // from overflowing. For "abcd", range {10, 3} gives start = end = 4, so the replacement is
    // appended.
    std::size_t end = std::min(len, start + std::min(range.length, len - start));
    std::size_t b0 = byteOffset(text, start), b1 = byteOffset(text, end);
    std::string out;
    out.reserve(text.size() + replacement.size());
    out.append(text.substr(0, b0));
    out.append(replacement);
    out.append(text.substr(b1));
    return out;
}

std::uint64_t utf16BytesDecoded() { return gBytesDecoded.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------- TextField

TextField::TextField(Rect frame) : Control(frame) {
    setOpaque(false);
    setContentVerticalAlignment(ContentVerticalAlignment::Top);
}

TextField::~TextField() = default;

std::string TextField::text() const {
    if (!secure_) return text_;
    std::string dots;
    // One dot per decoded code point, with an invalid byte counting as one, so an emoji of two
    // UTF-16 units shows as a single dot.
    for (std::size_t i = 0; i < text_.size(); i += decodeAt(text_, i).bytes) dots += "\u2022";
    return dots;
}

void TextField::describeState(std::map<std::string, std::string>& out) const {
    Control::describeState(out);
    if (!placeholder_.empty()) out["placeholder"] = placeholder_;
    if (secure_) out["secure"] = "YES";
    if (editing_) out["editing"] = "YES";
    if (keyboardType_ != KeyboardType::Default) out["keyboard"] = std::to_string(static_cast<int>(keyboardType_));
}

void TextField::setText(const std::string& text) {
    // Setting the same text returns early, which keeps the current selection.
    if (text == text_) return;
    text_ = text;
    selection_ = TextRange{utf16Length(text_), 0};
    touch();
}

void TextField::setPlaceholder(const std::string& text) { setProperty(placeholder_, text); }

void TextField::setFont(const Font& font) { setProperty(font_, font); }

void TextField::setTextColor(const Color& color) { setProperty(textColor_, color); }

void TextField::setTextAlignment(TextAlignment a) { setProperty(alignment_, a); }

void TextField::setBorderStyle(TextBorderStyle s) {
    borderStyle_ = s;
    setNeedsLayout();
}

void TextField::setBackground(ImagePtr image) {
    background_ = std::move(image);
    touch();
}

void TextField::setDisabledBackground(ImagePtr image) {
    disabledBackground_ = std::move(image);
    touch();
}

void TextField::setSecureTextEntry(bool on) {
    secure_ = on;
    touch();
}

void TextField::setClearButtonMode(TextFieldViewMode m) {
    clearButtonMode_ = m;
    setNeedsLayout();
}

void TextField::installSideView(std::shared_ptr<View>& slot, std::shared_ptr<View> v) {
    // The old view is detached only when it is being replaced and is still this field's child.
    if (slot && slot != v && slot->superview().get() == this) slot->removeFromSuperview();
    slot = std::move(v);
    // Adding is skipped while no shared_ptr owns the field (weak_from_this is expired), for
    // example during construction.
    if (slot && slot->superview().get() != this && !weak_from_this().expired()) addSubview(slot);
    setNeedsLayout();
}

void TextField::setLeftView(std::shared_ptr<View> v) { installSideView(leftView_, std::move(v)); }
void TextField::setRightView(std::shared_ptr<View> v) { installSideView(rightView_, std::move(v)); }

void TextField::setLeftViewMode(TextFieldViewMode m) {
    leftViewMode_ = m;
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode m) {
    rightViewMode_ = m;
    setNeedsLayout();
}

void TextField::setSelectedRange(TextRange r) {
    std::size_t len = utf16Length(text_);
    r.location = std::min(r.location, len);
    // The location is clamped first, so len - r.location cannot underflow.
    r.length = std::min(r.length, len - r.location);
    selection_ = r;
}

bool TextField::canBecomeFirstResponder() const { return isEnabled(); }

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // The strong reference keeps the field alive if a delegate or action callback drops its last
    // owner mid-call.
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->shouldBeginEditing(*this)) return false;
    Keyboard::Handover handover;
    if (!View::becomeFirstResponder()) return false;
    editing_ = true;
    // Clearing here asks shouldClear only when a delegate exists, and sends no EditingChanged.
    if (clearsOnBeginEditing_ && !text_.empty()) {
        auto d = delegate();
        if (!d || d->shouldClear(*this)) text_.clear();
    }
    selection_ = TextRange{utf16Length(text_), 0};
    setNeedsLayout();
    if (auto d = delegate()) d->didBeginEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    // The delegate or an EditingDidBegin action may already have resigned the field, so the
    // keyboard is told only if the field is still first responder, and the result reflects that.
    if (isFirstResponder()) Keyboard::shared().inputDidBecomeFirstResponder(*this);
    return isFirstResponder();
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = weak_from_this().lock();
    // A refusal leaves the field first responder and editing, and returns false.
    if (auto d = delegate(); d && !d->shouldEndEditing(*this)) return false;
    View::resignFirstResponder();
    editing_ = false;
    setNeedsLayout();
    if (auto d = delegate()) d->didEndEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    Keyboard::shared().inputDidResignFirstResponder(*this);
    return true;
}

bool TextField::replaceRange(TextRange range, const std::string& replacement) {
    if (!editing_) return false;
    auto keep = weak_from_this().lock();
    // The delegate sees the range exactly as asked, before any clamping.
    if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement)) return false;
    text_ = replaceUtf16Range(text_, range, replacement);
    // The caret goes after the inserted text. For "abc" with range {1,1} and "XY", the text
    // becomes "aXYc" and the caret sits at 1 + 2 = 3.
    std::size_t caret = std::min(range.location, utf16Length(text_)) + utf16Length(replacement);
    // An out-of-range location can put the caret past the end: "abc" with {10,0} and "d" gives 4 +
    // 1 = 5, which this clamps to 4.
    selection_ = TextRange{std::min(caret, utf16Length(text_)), 0};
    touch();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    base::NotificationCenter::defaultCenter().post("UITextFieldTextDidChangeNotification", this);
    return true;
}

void TextField::insertText(const std::string& text) { replaceRange(selection_, text); }

void TextField::deleteBackward() {
    if (!editing_) return;
    TextRange r = selection_;
    // With a bare caret, the range to delete ends at the caret and spans the units of the bytes
    // gfx::backspaceBytes names at the end of the text before it. A caret at 0 deletes nothing.
    if (r.length == 0) {
        if (r.location == 0) return;
        const std::string_view before(text_.data(), byteOffset(text_, r.location));
        const std::size_t units = utf16Length(before.substr(before.size() - gfx::backspaceBytes(before)));
        r = TextRange{r.location - std::min(r.location, units), units};
    }
    replaceRange(r, "");
}

void TextField::pressReturn() {
    if (!editing_) return;
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->shouldReturn(*this)) return;
    // The count is taken before the actions run, and only an existing exit action makes return
    // resign first responder.
    bool hasExitAction = actionCount(ControlEvent::EditingDidEndOnExit) > 0;
    sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
    // As on the platform, an input whose return key has an action closes the keyboard.
    if (hasExitAction && isFirstResponder()) resignFirstResponder();
}

void TextField::clearText() {
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->shouldClear(*this)) return;
    text_.clear();
    // Clearing does not need editing_ and resets the caret to {0,0}.
    selection_ = TextRange{};
    touch();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    base::NotificationCenter::defaultCenter().post("UITextFieldTextDidChangeNotification", this);
}

void TextField::didTapInside(Point p) {
    // A tap on the clear button clears the text without making the field first responder.
    if (isShowingClearButton() && clearButtonRectForBounds(bounds()).contains(p)) {
        clearText();
        return;
    }
    becomeFirstResponder();
}

// ---- geometry ----

namespace {
double borderInset(TextBorderStyle s) {
    switch (s) {
        case TextBorderStyle::Line: return 2;
        case TextBorderStyle::Bezel: return 4;
        case TextBorderStyle::RoundedRect: return 7;
        default: return 0;
    }
}
}  // namespace

bool TextField::shows(TextFieldViewMode mode) const {
    switch (mode) {
        case TextFieldViewMode::Always: return true;
        case TextFieldViewMode::WhileEditing: return editing_;
        case TextFieldViewMode::UnlessEditing: return !editing_;
        default: return false;
    }
}

bool TextField::isShowingLeftView() const { return leftView_ && shows(leftViewMode_); }
bool TextField::isShowingRightView() const { return rightView_ && shows(rightViewMode_); }
// The clear button needs text, and gives way to a showing right view.
bool TextField::isShowingClearButton() const {
    return !text_.empty() && shows(clearButtonMode_) && !isShowingRightView();
}

Rect TextField::borderRectForBounds(const Rect& b) const { return b; }

Rect TextField::leftViewRectForBounds(const Rect& b) const {
    if (!leftView_) return Rect{};
    Size s = leftView_->bounds().size;
    // Centred vertically and floored to whole points: bounds height 31 with a view height of 20
    // gives y + 5.
    return Rect{b.x(), b.y() + std::floor((b.height() - s.height) / 2), s.width, s.height};
}

Rect TextField::rightViewRectForBounds(const Rect& b) const {
    if (!rightView_) return Rect{};
    Size s = rightView_->bounds().size;
    return Rect{b.maxX() - s.width, b.y() + std::floor((b.height() - s.height) / 2), s.width, s.height};
}

Rect TextField::clearButtonRectForBounds(const Rect& b) const {
    double s = 19, gap = borderStyle_ == TextBorderStyle::RoundedRect ? 6 : 2;
    // A 19-point square, 6 points from the right edge for RoundedRect and 2 otherwise.
    return Rect{b.maxX() - gap - s, b.y() + std::floor((b.height() - s) / 2), s, s};
}

Rect TextField::textRectForBounds(const Rect& b) const {
    double inset = borderInset(borderStyle_);
    // For example, bounds width 200 with RoundedRect gives x0 = 7 and x1 = 193. With the clear
    // button showing, its minX of 200 - 6 - 19 = 175 cuts x1 to 175, leaving a text width of 168.
    double x0 = b.x() + inset, x1 = b.maxX() - inset;
    if (isShowingLeftView()) x0 = std::max(x0, leftViewRectForBounds(b).maxX());
    if (isShowingRightView()) x1 = std::min(x1, rightViewRectForBounds(b).minX());
    else if (isShowingClearButton()) x1 = std::min(x1, clearButtonRectForBounds(b).minX());
    double lh = font_.lineHeight();
    double y = b.y() + std::floor((b.height() - lh) / 2);
    // Clamped at 0 so that overlapping side views cannot give a negative width.
    return Rect{x0, y, std::max(0.0, x1 - x0), lh};
}

Rect TextField::placeholderRectForBounds(const Rect& b) const { return textRectForBounds(b); }
Rect TextField::editingRectForBounds(const Rect& b) const { return textRectForBounds(b); }

Size TextField::sizeThatFits(Size) const {
    // Extra height for the border: 12 for RoundedRect, 8 for Line and Bezel, 0 without one.
    double extra = borderStyle_ == TextBorderStyle::RoundedRect ? 12 : borderStyle_ == TextBorderStyle::None ? 0 : 8;
    return Size{bounds().width(), font_.lineHeight() + extra};
}

void TextField::layoutSubviews() {
    Rect b = bounds();
    if (leftView_) {
        // Frames are set even for hidden views, so a view that its mode shows later already has
        // its place.
        leftView_->setFrame(leftViewRectForBounds(b));
        leftView_->setHidden(!isShowingLeftView());
    }
    if (rightView_) {
        rightView_->setFrame(rightViewRectForBounds(b));
        rightView_->setHidden(!isShowingRightView());
    }
}

}  // namespace ui
