#include "Classes/MainUI/UIController/Form/Fields/MALabel.h"

#include <algorithm>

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

ui::Rect MALabel::textRectForBounds(const ui::Rect& bounds, int numberOfLines) const {
    ui::Rect centred = ui::Label::textRectForBounds(bounds, numberOfLines);
    return ui::Rect{centred.x(), bounds.y(), centred.width(), centred.height()};
}

void MALabel::draw(cairo_t* cr, const ui::Rect& bounds) const {
    if (text().empty()) return;
    ui::Color color = currentTextColor();
    if (!isEnabled()) color.a *= 0.45;
    gfx::Renderer::drawText(cr, text(), font().spec(), color, bounds, textAlignment(), numberOfLines(),
                            truncationOf(lineBreakMode()));
}
