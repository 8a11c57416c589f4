#include "Platform/UI/Label.h"

#include <algorithm>
#include <cmath>

namespace ui {

Label::Label(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void Label::describeState(std::map<std::string, std::string>& out) const {
    View::describeState(out);
    if (numberOfLines_ != 1) out["lines"] = std::to_string(numberOfLines_);
    if (highlighted_) out["highlighted"] = "YES";
    if (!enabled_) out["enabled"] = "NO";
}

void Label::setText(const std::string& text) { setProperty(text_, text); }

void Label::setFont(const Font& font) { setProperty(font_, font); }

void Label::setTextColor(const Color& color) { setProperty(textColor_, color); }

void Label::setTextAlignment(TextAlignment a) { setProperty(alignment_, a); }

void Label::setNumberOfLines(int n) { setProperty(numberOfLines_, std::max(0, n)); }

void Label::setLineBreakMode(LineBreakMode m) { setProperty(lineBreakMode_, m); }

void Label::setAdjustsFontSizeToFitWidth(bool on) { setProperty(adjustsFontSize_, on); }

void Label::setMinimumFontSize(double size) { setProperty(minimumFontSize_, std::max(0.0, size)); }

void Label::setShadowColor(std::optional<Color> color) { setProperty(shadowColor_, std::move(color)); }

void Label::setShadowOffset(Size offset) { setProperty(shadowOffset_, offset); }

void Label::setHighlighted(bool on) { setProperty(highlighted_, on); }

void Label::setHighlightedTextColor(std::optional<Color> color) { setProperty(highlightedTextColor_, std::move(color)); }

void Label::setEnabled(bool on) { setProperty(enabled_, on); }

Color Label::currentTextColor() const {
    if (highlighted_ && highlightedTextColor_) return *highlightedTextColor_;
    return textColor_;
}

Font Label::effectiveFont() const {
    // Shrinking applies to single-line labels only, as on the platform.
    if (!adjustsFontSize_ || numberOfLines_ != 1 || text_.empty()) return font_;
    double width = bounds().width();
    if (width <= 0) return font_;
    double minimum = minimumFontSize_ > 0 ? std::min(minimumFontSize_, font_.pointSize()) : font_.pointSize();
    Font f = font_;
    if (f.sizeOfText(text_).width <= width) return f;
    // Whole-point steps down to the minimum; the smallest that fits, else the minimum.
    for (double s = std::floor(font_.pointSize() - 1e-9); s >= minimum; s -= 1) {
        f = font_.withSize(s);
        if (f.sizeOfText(text_).width <= width) return f;
    }
    return font_.withSize(minimum);
}

gfx::TextLayout Label::layoutText(double width) const {
    Font f = effectiveFont();
    bool single = numberOfLines_ == 1;
    // A one-line label does not wrap: it is cut (or truncated) at its width.
    return gfx::TextMetrics::layout(text_, f.spec(), width, numberOfLines_,
                                    single ? gfx::Wrap::Word : wrapFor(lineBreakMode_), truncationFor(lineBreakMode_));
}

Rect Label::textRectForBounds(const Rect& b, int lines) const {
    int n = lines > 0 ? lines : numberOfLines_;
    Font f = effectiveFont();
    gfx::TextLayout l = gfx::TextMetrics::layout(text_, f.spec(), b.width(), n,
                                                 n == 1 ? gfx::Wrap::Word : wrapFor(lineBreakMode_),
                                                 truncationFor(lineBreakMode_));
    double h = l.height;
    // Lines that do not fit the height are not shown.
    if (h > b.height() && l.lineHeight > 0) h = std::max(l.lineHeight, std::floor(b.height() / l.lineHeight) * l.lineHeight);
    double w = std::min(l.width, b.width());
    double x = b.x();
    if (alignment_ == TextAlignment::Center)
        x += (b.width() - w) / 2;
    else if (alignment_ == TextAlignment::Right)
        x += b.width() - w;
    double y = b.y() + std::floor((b.height() - h) / 2);
    return Rect{x, y, w, h};
}

Size Label::sizeThatFits(Size size) const {
    if (text_.empty()) return Size{0, 0};
    double width = numberOfLines_ == 1 ? 0 : size.width;
    gfx::TextLayout l = gfx::TextMetrics::layout(text_, font_.spec(), width, numberOfLines_, wrapFor(lineBreakMode_),
                                                 gfx::Truncation::None);
    return Size{l.width, l.height};
}

}  // namespace ui
