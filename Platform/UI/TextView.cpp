#include "Platform/UI/TextView.h"

#include <algorithm>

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

Size TextView::contentSize() const {
    double width = bounds().width();
    gfx::TextLayout l = gfx::TextMetrics::layout(text_, font_.spec(), width > 16 ? width - 16 : width, 0, gfx::Wrap::Word);
    return Size{width, l.height + 16};
}

void TextView::scrollRangeToVisible(TextRange range) {
    if (!scrollEnabled_) return;
    double width = bounds().width();
    std::string before = replaceUtf16Range(text_, TextRange{range.location, utf16Length(text_)}, "");
    gfx::TextLayout l = gfx::TextMetrics::layout(before, font_.spec(), width > 16 ? width - 16 : width, 0, gfx::Wrap::Word);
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
    text_ = replaceUtf16Range(text_, range, replacement);
    std::size_t caret = std::min(range.location, utf16Length(text_)) + utf16Length(replacement);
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
        std::string before = replaceUtf16Range(text_, TextRange{r.location, utf16Length(text_)}, "");
        r = lastCharacterRange(before);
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
