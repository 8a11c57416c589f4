/*
 * Registers the card-row background with the class registry and draws it. The row is filled with
 * the skin's odd or even card colour, except for the bottom kRuleHeight points, which hold two
 * one-point lines in the skin's two line colours.
 */
#include "Classes/MainUI/UIController/List/Card/ColorBackgroundView.h"

#include <cairo.h>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUserDefaults.h"

namespace {

// The registered factory takes the line flag, so a row made through the registry picks its colour
// the same way as one made with initWithLineFlag.
const DKClassRegistrar<ColorBackgroundView> registeredColorBackgroundView("ColorBackgroundView",
                                                       [](bool lineFlag) -> std::shared_ptr<ui::View> {
                                                           return ColorBackgroundView::initWithLineFlag(lineFlag);
                                                       });

// Strokes a one-point horizontal line from x0 to x1 at y. The callers pass y on half points so the
// stroke covers one whole point row.
void strokeLine(cairo_t* cr, const ui::Color& color, double x0, double x1, double y) {
    gfx::Renderer::setSource(cr, color);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x0, y);
    cairo_line_to(cr, x1, y);
    cairo_stroke(cr);
}

}  // namespace

ColorBackgroundView::ColorBackgroundView(bool isOddLine) : isOddLine_(isOddLine) {}

std::shared_ptr<ColorBackgroundView> ColorBackgroundView::initWithLineFlag(bool isOddLine) {
    return std::make_shared<ColorBackgroundView>(isOddLine);
}

void ColorBackgroundView::describeState(std::map<std::string, std::string>& out) const {
    ui::View::describeState(out);
    out["odd"] = isOddLine_ ? "1" : "0";
}

void ColorBackgroundView::setIsOddLine(bool odd) {
    // An unchanged flag returns early, so setting the same value never schedules a redraw.
    if (odd == isOddLine_) return;
    isOddLine_ = odd;
    setNeedsDisplay();
}

void ColorBackgroundView::draw(cairo_t* cr, const ui::Rect& bounds) const {
    DKUserDefaults& skin = DKUserDefaults::instance();
    const double x = bounds.x(), y = bounds.y(), w = bounds.width(), h = bounds.height();
    gfx::Renderer::setSource(cr, isOddLine_ ? skin.listViewCellRectColor_Odd() : skin.listViewCellRectColor_Even());
    // With bounds at y 0 and a 60-point row, the fill covers 0 to 58. The line at 58.5 covers 58
    // to 59, and the line at 59.5 covers 59 to 60.
    cairo_rectangle(cr, x, y, w, h - kRuleHeight);
    cairo_fill(cr);
    strokeLine(cr, skin.listViewCellLineColor(), x, x + w, y + h - 1.5);
    strokeLine(cr, skin.listViewCellLineLowColor(), x, x + w, y + h - 0.5);
}
