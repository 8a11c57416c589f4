#include "Platform/UI/TextView.h"

#include <algorithm>
#include <limits>

#include "Platform/Base/NotificationCenter.h"

namespace ui {

TextView::TextView(Rect frame) : View(frame) { setMultipleTouchEnabled(true); }

TextView::~TextView() = default;

void TextView::describeState(std::map<std::string, std::string>& out) const {
    View::describeState(out);
    if (!editable_) out["editable"] = "NO";
    if (editing_) out["editing"] = "YES";
}

void TextView::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    selection_ = TextRange{utf16Length(text_), 0};
    touch();
}

void TextView::setFont(const Font& f) { setProperty(font_, f); }

void TextView::setTextColor(const Color& c) { setProperty(textColor_, c); }

void TextView::setTextAlignment(TextAlignment a) { setProperty(alignment_, a); }

void TextView::setEditable(bool on) {
    editable_ = on;
    if (!on && isFirstResponder()) resignFirstResponder();
    touch();
}

void TextView::setContentInset(EdgeInsets e) { setProperty(contentInset_, e); }

void TextView::setContentOffset(Point p) { setProperty(contentOffset_, p); }

double TextView::textWidth() const {
    const double width = bounds().width();
    return width > 16 ? width - 16 : width;
}

gfx::TextLayout TextView::laidOut(std::string_view text, double width) const {
    std::string shown =
        gfx::TextMetrics::boundedText(text, gfx::TextMetrics::kMaxLaidOutBytes, std::numeric_limits<int>::max());
    const gfx::FontSpec spec = font_.spec();
    for (auto it = layouts_.begin(); it != layouts_.end(); ++it) {
        if (it->font == spec && it->width == width && it->shown == shown) {
            std::rotate(it, std::next(it), layouts_.end());
            return layouts_.back().layout;
        }
    }
    if (layouts_.size() >= 2) layouts_.erase(layouts_.begin());
    gfx::TextLayout layout = gfx::TextMetrics::layout(shown, spec, width, 0, gfx::Wrap::Word);
    layouts_.push_back(KeptLayout{spec, width, std::move(shown), layout});
    return layout;
}

gfx::TextLayout TextView::shownLayout(double width) const { return laidOut(text_, width); }

gfx::TextLayout TextView::shownLayoutBeforeCaret(double width) const {
    const std::size_t caret = utf16ByteOffset(text_, selection_.location + selection_.length);
    return laidOut(std::string_view(text_).substr(0, caret), width);
}

Size TextView::contentSize() const { return Size{bounds().width(), shownLayout(textWidth()).height + 16}; }

void TextView::scrollRangeToVisible(TextRange range) {
    if (!scrollEnabled_) return;
    const std::size_t start = utf16ByteOffset(text_, range.location);
    gfx::TextLayout l = laidOut(std::string_view(text_).substr(0, start), textWidth());
    double lineTop = 8 + std::max(0.0, l.height - l.lineHeight);
    double lineBottom = 8 + std::max(l.height, l.lineHeight);
    double visibleH = bounds().height() - contentInset_.top - contentInset_.bottom;
    Point o = contentOffset_;
    if (lineTop < o.y + contentInset_.top)
        o.y = lineTop - contentInset_.top;
    else if (lineBottom > o.y + contentInset_.top + visibleH)
        o.y = lineBottom - contentInset_.top - visibleH;
    o.y = std::max(o.y, -contentInset_.top);
    setContentOffset(o);
}

void TextView::setSelectedRange(TextRange r) {
    std::size_t len = utf16Length(text_);
    r.location = std::min(r.location, len);
    r.length = std::min(r.length, len - r.location);
    selection_ = r;
    if (auto d = delegate()) d->didChangeSelection(*this);
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->shouldBeginEditing(*this)) return false;
    Keyboard::Handover handover;
    if (!View::becomeFirstResponder()) return false;
    editing_ = editable_;
    selection_ = TextRange{utf16Length(text_), 0};
    touch();
    if (editable_) {
        if (auto d = delegate()) d->didBeginEditing(*this);
        base::NotificationCenter::defaultCenter().post("UITextViewTextDidBeginEditingNotification", this);
        if (isFirstResponder()) Keyboard::shared().inputDidBecomeFirstResponder(*this);
    }
    return isFirstResponder();
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && editing_ && !d->shouldEndEditing(*this)) return false;
    View::resignFirstResponder();
    bool wasEditing = editing_;
    editing_ = false;
    touch();
    if (wasEditing) {
        if (auto d = delegate()) d->didEndEditing(*this);
        base::NotificationCenter::defaultCenter().post("UITextViewTextDidEndEditingNotification", this);
    }
    Keyboard::shared().inputDidResignFirstResponder(*this);
    return true;
}

bool TextView::replaceRange(TextRange range, const std::string& replacement) {
    if (!editing_) return false;
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, replacement)) return false;
    // In place: a long text is not copied for a character typed.
    const std::size_t length = utf16Length(text_);
    const std::size_t start = std::min(range.location, length);
    const std::size_t end = start + std::min(range.length, length - start);
    const std::size_t from = utf16ByteOffset(text_, start);
    text_.replace(from, utf16ByteOffset(text_, end) - from, replacement);
    std::size_t caret = start + utf16Length(replacement);
    selection_ = TextRange{std::min(caret, utf16Length(text_)), 0};
    touch();
    if (auto d = delegate()) d->didChange(*this);
    base::NotificationCenter::defaultCenter().post("UITextViewTextDidChangeNotification", this);
    scrollRangeToVisible(selection_);
    return true;
}

void TextView::insertText(const std::string& text) { replaceRange(selection_, text); }

void TextView::deleteBackward() {
    if (!editing_) return;
    TextRange r = selection_;
    if (r.length == 0) {
        if (r.location == 0) return;
        r = lastCharacterRange(std::string_view(text_).substr(0, utf16ByteOffset(text_, r.location)));
    }
    replaceRange(r, "");
}

void TextView::touchesEnded(const std::vector<Touch>& touches) {
    if (editable_ || selectable_) {
        becomeFirstResponder();
        return;
    }
    View::touchesEnded(touches);
}

}  // namespace ui
