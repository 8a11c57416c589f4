/*
 * Collects touches into strokes and paints them. A touch-down opens a new empty stroke and sets
 * drawing_; moves and the lift add the first touch's location to the last stroke, and the lift
 * clears drawing_. draw reads the colour and width from the user-defaults store on every pass, so
 * a change of settings shows at the next redraw.
 */
#include "Classes/MainUI/UIController/Attachment/SignedView.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>

#include "Platform/Base/Log.h"
#include "Platform/Base/UserDefaults.h"

SignedView::SignedView(ui::Rect frame) : ui::View(frame) { setMultipleTouchEnabled(true); }

void SignedView::describeState(std::map<std::string, std::string>& out) const {
    ui::View::describeState(out);
    out["strokes"] = std::to_string(pointsList_.size());
}

void SignedView::cleanAll() {
    pointsList_.clear();
    drawing_ = false;
    setNeedsDisplay();
}

void SignedView::addPoint(const std::vector<ui::Touch>& touches) {
    // Points go only into a stroke that touchesBegan opened; an empty touch list adds nothing.
    if (touches.empty() || pointsList_.empty()) return;
    const ui::Point p = touches.front().location;
    pointsList_.back().push_back(SignedPoint{static_cast<float>(p.x), static_cast<float>(p.y)});
    setNeedsDisplay();
}

void SignedView::touchesBegan(const std::vector<ui::Touch>& touches) {
    base::debugLog("touchesBegan");
    if (touches.empty()) return;
    // Each touch-down opens its own stroke, so touching again starts a separate subpath instead of
    // a line joined to the previous stroke.
    pointsList_.emplace_back();
    drawing_ = true;
    addPoint(touches);
}

void SignedView::touchesMoved(const std::vector<ui::Touch>& touches) {
    base::debugLog("touchesMoved");
    if (drawing_) addPoint(touches);
}

void SignedView::touchesEnded(const std::vector<ui::Touch>& touches) {
    base::debugLog("touchesEnded");
    if (drawing_) addPoint(touches);
    // Cleared here, so a move arriving without a fresh touch-down adds nothing.
    drawing_ = false;
}

void SignedView::draw(cairo_t* cr, const ui::Rect& bounds) const {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_rectangle(cr, bounds.x(), bounds.y(), bounds.width(), bounds.height());
    cairo_fill(cr);
    // With no strokes the pad is just the white fill.
    if (pointsList_.empty()) return;
    gfx::Renderer::setSource(cr, strokeColor());
    cairo_set_line_width(cr, lineWidth());
    for (const SignedStroke& stroke : pointsList_) {
        if (stroke.empty()) continue;
        // move_to opens a new subpath for each stroke; a stroke of one point adds no segment.
        cairo_move_to(cr, stroke.front().x, stroke.front().y);
        for (std::size_t i = 1; i < stroke.size(); ++i) cairo_line_to(cr, stroke[i].x, stroke[i].y);
    }
    // A single stroke call for the whole path, since every stroke shares one colour and width.
    cairo_stroke(cr);
}

ui::Color SignedView::strokeColor() {
    const auto stored = base::UserDefaults::standard().stringForKey(kSwatchColorKey);
    if (!stored) return ui::Color::black();
    // A stored string that fromHex cannot read falls back to black as well.
    return ui::Color::fromHex(*stored).value_or(ui::Color::black());
}

double SignedView::lineWidth() {
    const base::Value stored = base::UserDefaults::standard().objectForKey(kLineWidthKey);
    if (!stored.is_number()) return kDefaultLineWidth;
    const double width = stored.get<double>();
    // A value the settings never write (a damaged store) draws as if none were stored.
    if (!std::isfinite(width) || width < kMinLineWidth || width > kMaxLineWidth) return kDefaultLineWidth;
    return width;
}

std::string SignedView::lineWidthText(double width) {
    char buf[64];
    // One decimal place, so 3.5 gives "3.5像素宽" and 6 gives "6.0像素宽".
    std::snprintf(buf, sizeof buf, "%.1f像素宽", width);
    return buf;
}
