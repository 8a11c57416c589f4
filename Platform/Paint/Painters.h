#pragma once
// What the standard views and controls show of their own, for the view-tree walk (Render.cpp):
// between a view's background and its subviews, and over its subviews. A view that also derives
// from gfx::Drawing draws its own content instead.
#include "Platform/Geometry/Color.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/UI/View.h"

typedef struct _cairo cairo_t;

namespace ui {
class Image;
}

namespace paint {

// What `view` shows between its background and its subviews (nothing for a plain view).
void drawContent(cairo_t* cr, const ui::View& view);
// What `view` shows over its subviews: a cell's accessory and separator, the rules between an
// alert's or a sheet's buttons, a picker's selection band.
void drawOverlay(cairo_t* cr, const ui::View& view);
// The on-screen keyboard in `frame`, as the keyboard lays its keys out (the same rectangles take
// the presses in a window).
void drawKeyboard(cairo_t* cr, const ui::Rect& frame);

// Draws `image` into `rect` as `mode` says (stretch caps honoured for ScaleToFill).
void drawImage(cairo_t* cr, const ui::Image& image, const ui::Rect& rect, ui::ContentMode mode);
// `rect` filled with `color`, its corners rounded by `radius`.
void fillRect(cairo_t* cr, const ui::Rect& rect, const ui::Color& color, double radius = 0);
// A border `width` wide inside `rect`.
void strokeRect(cairo_t* cr, const ui::Rect& rect, const ui::Color& color, double width, double radius = 0);

}  // namespace paint
