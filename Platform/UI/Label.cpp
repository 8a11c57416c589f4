#include "Platform/UI/Label.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

void Label::setText(const std::string& text) {
    if (setProperty(text_, text)) forgetLayouts();
}

void Label::setFont(const Font& font) {
    if (setProperty(font_, font)) forgetLayouts();
}

void Label::forgetLayouts() const {
    layouts_.clear();
    effectiveFont_.reset();
}

std::size_t Label::boundFor(const Font& font, double width, double height, int lines) const {
    // Lines: as the label says, else as many as the height shows, else a screenful's worth.
    double shown = lines;
    const double lineHeight = font.lineHeight();
    if (lines <= 0) shown = height > 0 && lineHeight > 0 ? std::ceil(height / lineHeight) + 1 : 200;
    // Per line: as many characters as fit at a fifth of the font size each (few glyphs are
    // narrower), four bytes each at most; a line without a width limit, a few screens' worth.
    const double size = gfx::usableFontSize(font.pointSize());
    const double perLine = width > 0 ? (width / (0.2 * size) + 16) * 4 : 16 * 1024;
    const double bytes = shown * perLine;
    // Never less than an alert lays out, nor more than the cap.
    if (!(bytes < static_cast<double>(kMaxLaidOutBytes))) return kMaxLaidOutBytes;
    return std::max<std::size_t>(4000, static_cast<std::size_t>(bytes));
}

const gfx::TextLayout& Label::laidOut(const Font& font, double width, double height, int lines, gfx::Wrap wrap,
                                      gfx::Truncation truncation) const {
    const std::size_t bytes = boundFor(font, width, height, lines);
    const gfx::FontSpec spec = font.spec();
    for (auto it = layouts_.begin(); it != layouts_.end(); ++it) {
        if (it->font == spec && (it->width == width || (std::isnan(it->width) && std::isnan(width))) &&
            it->bytes == bytes && it->lines == lines && it->wrap == wrap && it->truncation == truncation) {
            std::rotate(it, std::next(it), layouts_.end());
            return layouts_.back().layout;
        }
    }
    if (layouts_.size() >= 3) layouts_.erase(layouts_.begin());
    const std::string shown = gfx::TextMetrics::boundedText(text_, bytes, std::numeric_limits<int>::max());
    layouts_.push_back(KeptLayout{spec, width, bytes, lines, wrap, truncation,
                                  gfx::TextMetrics::layout(shown, spec, width, lines, wrap, truncation)});
    return layouts_.back().layout;
}

void Label::setTextColor(const Color& color) { setProperty(textColor_, color); }

void Label::setTextAlignment(TextAlignment a) { setProperty(alignment_, a); }

void Label::setNumberOfLines(int n) {
    if (setProperty(numberOfLines_, std::max(0, n))) effectiveFont_.reset();
}

void Label::setLineBreakMode(LineBreakMode m) { setProperty(lineBreakMode_, m); }

void Label::setAdjustsFontSizeToFitWidth(bool on) {
    if (setProperty(adjustsFontSize_, on)) effectiveFont_.reset();
}

void Label::setMinimumFontSize(double size) {
    if (setProperty(minimumFontSize_, std::max(0.0, size))) effectiveFont_.reset();
}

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
    if (!(width > 0)) return font_;
    if (effectiveFont_ && effectiveFont_->first == width) return effectiveFont_->second;
    double minimum = minimumFontSize_ > 0 ? std::min(minimumFontSize_, font_.pointSize()) : font_.pointSize();
    // Measured on what one line of this width can show at most.
    const std::string shown = gfx::TextMetrics::boundedText(text_, boundFor(font_.withSize(minimum), width, 0, 1),
                                                            std::numeric_limits<int>::max());
    auto find = [&]() -> Font {
        Font f = font_;
        if (f.sizeOfText(shown).width <= width) return f;
        // Whole-point steps down to the minimum; the smallest that fits, else the minimum.
        for (double s = std::floor(font_.pointSize() - 1e-9); s >= minimum; s -= 1) {
            f = font_.withSize(s);
            if (f.sizeOfText(shown).width <= width) return f;
        }
        return font_.withSize(minimum);
    };
    effectiveFont_.emplace(width, find());
    return effectiveFont_->second;
}

gfx::TextLayout Label::layoutText(double width) const {
    bool single = numberOfLines_ == 1;
    // A one-line label does not wrap: it is cut (or truncated) at its width.
    return laidOut(effectiveFont(), width, bounds().height(), numberOfLines_,
                   single ? gfx::Wrap::Word : wrapFor(lineBreakMode_), truncationFor(lineBreakMode_));
}

Rect Label::textRectForBounds(const Rect& b, int lines) const {
    int n = lines > 0 ? lines : numberOfLines_;
    const gfx::TextLayout& l = laidOut(effectiveFont(), b.width(), b.height(), n,
                                       n == 1 ? gfx::Wrap::Word : wrapFor(lineBreakMode_), truncationFor(lineBreakMode_));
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
    // Unlimited by the height asked about, as before: as many lines as the text has (bounded).
    const gfx::TextLayout& l = laidOut(font_, width, 0, numberOfLines_, wrapFor(lineBreakMode_), gfx::Truncation::None);
    return Size{l.width, l.height};
}

}  // namespace ui
