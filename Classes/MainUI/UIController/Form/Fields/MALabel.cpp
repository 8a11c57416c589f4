#include "Classes/MainUI/UIController/Form/Fields/MALabel.h"

#include <algorithm>
#include <cmath>

namespace {

gfx::Truncation truncationOf(ui::LineBreakMode mode) {
    switch (mode) {
        case ui::LineBreakMode::TruncatingHead: return gfx::Truncation::Head;
        case ui::LineBreakMode::TruncatingMiddle: return gfx::Truncation::Middle;
        case ui::LineBreakMode::TruncatingTail: return gfx::Truncation::Tail;
        default: return gfx::Truncation::None;
    }
}

}  // namespace

MALabel::MALabel(ui::Rect frame) : ui::Label(frame) {}

std::string MALabel::shownPrefix(const std::string& text, const gfx::FontSpec& font, double width, int lines) {
    const double size = gfx::usableFontSize(font.size);
    const double perLine = std::isfinite(width) && width > 0 ? width / (0.2 * size) + 16 : 1024;
    const double wanted = std::max(1, lines) * perLine;
    const std::size_t chars =
        wanted < static_cast<double>(ui::Label::kMaxLaidOutBytes) ? static_cast<std::size_t>(wanted) : ui::Label::kMaxLaidOutBytes;
    // The byte where character `chars` starts (continuation bytes are not counted).
    std::size_t bytes = 0, counted = 0;
    while (bytes < text.size() && bytes < ui::Label::kMaxLaidOutBytes) {
        if ((static_cast<unsigned char>(text[bytes]) & 0xC0) != 0x80 && counted++ == chars) break;
        ++bytes;
    }
    return gfx::TextMetrics::boundedText(text, bytes, std::max(1, lines));
}

ui::Rect MALabel::textRectForBounds(const ui::Rect& bounds, int numberOfLines) const {
    ui::Rect centred = ui::Label::textRectForBounds(bounds, numberOfLines);
    return ui::Rect{centred.x(), bounds.y(), centred.width(), centred.height()};
}

const gfx::TextLayout& MALabel::shownLayout(const ui::Rect& bounds) const {
    const gfx::FontSpec font = this->font().spec();
    const double lineHeight = gfx::TextMetrics::lineHeight(font);
    // As many lines as the height holds (one at least), no more than the label's own.
    const double fit = lineHeight > 0 && std::isfinite(bounds.height()) ? std::floor(bounds.height() / lineHeight) : 1;
    int lines = static_cast<int>(std::clamp(fit, 1.0, 1e6));
    if (numberOfLines() > 0) lines = std::min(lines, numberOfLines());
    const gfx::Truncation truncation = truncationOf(lineBreakMode());
    std::string shown = shownPrefix(text(), font, bounds.width(), lines);
    if (shown != kept_.shown || !(font == kept_.font) || bounds.width() != kept_.width || lines != kept_.lines ||
        truncation != kept_.truncation) {
        kept_.layout = gfx::TextMetrics::layout(shown, font, bounds.width(), lines, gfx::Wrap::Word, truncation);
        kept_.shown = std::move(shown);
        kept_.font = font;
        kept_.width = bounds.width();
        kept_.lines = lines;
        kept_.truncation = truncation;
    }
    return kept_.layout;
}

void MALabel::draw(cairo_t* cr, const ui::Rect& bounds) const {
    if (text().empty()) return;
    ui::Color color = currentTextColor();
    if (!isEnabled()) color.a *= 0.45;
    // The lines as laid out, from the top: a line laid out again on its own may wrap where the
    // first layout kept it whole (a line cut with "…" fills the width to the last point), which
    // would drop its end, the "…" with it.
    gfx::Renderer::drawLayout(cr, shownLayout(bounds), font().spec(), color, bounds, bounds.y(), -1, textAlignment());
}
