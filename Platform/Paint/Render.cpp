#include "Platform/Paint/Render.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Platform/Gfx/Renderer.h"
#include "Platform/Paint/Painters.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

namespace paint {
namespace {

using gfx::Renderer;
using ui::Rect;

// ---- views hidden under an opaque one ----

bool containsRect(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

// Whether `v`, drawn as it is, paints every pixel of its frame with an opaque colour: an opaque
// background, an opaque picture filling an image view, or a subview that does so over all of
// `v`'s bounds (looked for a few levels down). Only what is sure counts; anything else may let
// what lies beneath show through.
bool paintsWholeFrame(const ui::View& v, int depth) {
    if (v.isHidden() || v.alpha() < 1 || !v.transform().isIdentity()) return false;
    const Rect b = v.bounds();
    if (!isFinite(b) || b.isEmpty()) return false;
    if (auto bg = v.backgroundColor(); bg && !bg->pattern && bg->a >= 1 && v.layer().cornerRadius <= 0) return true;
    if (auto* iv = dynamic_cast<const ui::ImageView*>(&v);
        iv && !dynamic_cast<const gfx::Drawing*>(&v) && iv->contentMode() == ui::ContentMode::ScaleToFill) {
        if (auto image = iv->currentImage(); image && !image->isStretchable() && Renderer::isOpaque(*image)) return true;
    }
    if (depth <= 0) return false;
    // The topmost first: a picture beneath one that covers it is then never looked at (nor decoded).
    const auto& subs = v.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (*it && containsRect((*it)->frame(), b) && paintsWholeFrame(**it, depth - 1)) return true;
    return false;
}

// The first of `v`'s subviews that can show within `visible` (the clip's extents): those
// beneath a subview painting all of it opaquely are hidden, so they cost nothing (a screen's
// background under the next screen's).
std::size_t firstSubviewShown(cairo_t* cr, const ui::View& v, const Rect& visible) {
    const auto& subs = v.subviews();
    if (subs.size() < 2 || !Renderer::onWholeDevicePixels(cr, visible)) return 0;
    for (std::size_t i = subs.size(); i-- > 1;) {
        const auto& sub = subs[i];
        if (sub && containsRect(sub->frame(), visible) && paintsWholeFrame(*sub, 3))
            return Renderer::clipOnWholePixels(cr) ? i : 0;
    }
    return 0;
}

// ---- the tree ----

void drawView(cairo_t* cr, const ui::View& v, bool isRoot);

void drawBody(cairo_t* cr, const ui::View& v, bool isRoot) {
    Rect b = v.bounds();
    Rect local{b.origin, b.size};
    const ui::Layer& layer = v.layer();
    double radius = std::min({layer.cornerRadius, b.width() / 2, b.height() / 2});
    if (radius < 0) radius = 0;
    if (auto bg = v.backgroundColor(); bg && !bg->isClear()) fillRect(cr, local, *bg, radius);
    cairo_save(cr);
    if (v.clipsToBounds()) {
        Renderer::roundedRect(cr, local, radius);
        cairo_clip(cr);
    }
    drawContent(cr, v);
    // Subviews outside the area being drawn are skipped (a long table costs what it shows).
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    Rect visible{cx0, cy0, cx1 - cx0, cy1 - cy0};
    const auto& subs = v.subviews();
    for (std::size_t i = firstSubviewShown(cr, v, visible); i < subs.size(); ++i) {
        const auto& sub = subs[i];
        if (!sub || sub->isHidden() || sub->alpha() <= 0.001) continue;
        if (!visible.intersects(sub->frame())) continue;
        drawView(cr, *sub, false);
    }
    drawOverlay(cr, v);
    cairo_restore(cr);
    if (isRoot && v.isWindow()) {
        Rect kb = static_cast<const ui::Window&>(v).keyboardFrame();
        if (!kb.isEmpty() && ui::Keyboard::shared().isVisible()) drawKeyboard(cr, kb);
    }
    if (layer.borderWidth > 0 && layer.borderColor && !layer.borderColor->isClear())
        strokeRect(cr, local, *layer.borderColor, layer.borderWidth, radius);
}

void drawView(cairo_t* cr, const ui::View& v, bool isRoot) {
    Rect b = v.bounds();
    ui::Point c = v.center();
    const ui::AffineTransform& t = v.transform();
    if (!isFinite(b) || !std::isfinite(c.x) || !std::isfinite(c.y) || !isFinite(t) || std::isnan(v.alpha())) return;
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    // A transform that flattens the view (no inverse) would put the context in error too.
    if (!t.isIdentity() && cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;
    cairo_save(cr);
    if (!isRoot) {
        // Into the view's bounds coordinates: about its centre, through its transform.
        cairo_translate(cr, c.x, c.y);
        if (!t.isIdentity()) {
            cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
            cairo_transform(cr, &m);
        }
        cairo_translate(cr, -b.width() / 2 - b.x(), -b.height() / 2 - b.y());
    }
    bool group = !isRoot && v.alpha() < 1;
    if (group) cairo_push_group(cr);
    drawBody(cr, v, isRoot);
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, std::clamp(v.alpha(), 0.0, 1.0));
    }
    cairo_restore(cr);
}

}  // namespace

void draw(const ui::View& view, cairo_t* cr) {
    cairo_save(cr);
    // Clipped to the target's own pixels (which changes nothing drawn), so the clip is always
    // known: a list of whole-pixel rectangles, or something else (see firstSubviewShown).
    if (cairo_surface_t* target = cairo_get_target(cr); cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target));
        cairo_clip(cr);
        cairo_set_matrix(cr, &m);
    }
    drawView(cr, view, true);
    cairo_restore(cr);
}

namespace {

// `view` laid out for a frame at `scale` (1 when it is none).
void layOutForFrame(const ui::View& view, double& scale) {
    if (scale <= 0) scale = 1;
    const_cast<ui::View&>(view).layoutIfNeeded();
}

}  // namespace

gfx::Bitmap render(const ui::View& view, double scale) {
    layOutForFrame(view, scale);
    return Renderer::renderFrame(view.bounds(), scale, [&view](cairo_t* cr) { draw(view, cr); });
}

void drawFrame(const ui::View& window, cairo_surface_t* surface, double scale) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    const ui::Rect b = window.bounds();
    cairo_translate(cr, -b.x(), -b.y());
    draw(window, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

bool renderToPng(const ui::View& view, const std::string& path, double scale, std::string* error) {
    layOutForFrame(view, scale);
    return Renderer::renderFrameToPng(view.bounds(), scale, [&view](cairo_t* cr) { draw(view, cr); }, path, error);
}

}  // namespace paint
