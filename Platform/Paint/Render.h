#pragma once
// Draws a view tree into an image, the way the screen shows it: background colours (pattern
// colours tile their picture), borders and rounded corners, clipping, transforms about the
// centre, alpha multiplied down the tree, and what each view shows of its own (the standard
// views and controls here, in Painters.cpp; client views through gfx::Drawing). Views hidden
// beneath an opaque one, and those outside the area drawn, cost nothing. A window is drawn with
// the keyboard when it is shown. Drawing is for the main thread.
//
//     gfx::Bitmap shot = paint::render(window, 2);
//     gfx::Renderer::savePng(shot, "screen.png");
#include <string>

#include "Platform/Gfx/Bitmap.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {
class View;
}

namespace paint {

// Draws `view` (a window, a screen's view or any view) into an image of its bounds' size times
// `scale`. The view's own frame, transform and alpha are not applied (its subviews' are); the
// image is transparent where nothing is drawn. Lays the tree out first.
gfx::Bitmap render(const ui::View& view, double scale = 2);
// Draws `view` into `cr` (already set up: origin at the view's bounds origin, scaled).
void draw(const ui::View& view, cairo_t* cr);
// A window's frame as it is shown: `surface` (an image surface the size of the window's bounds
// times `scale`, kept from frame to frame) painted black, then `window` drawn over it.
void drawFrame(const ui::View& window, cairo_surface_t* surface, double scale);
// render + gfx::Renderer::savePng, the encoder made ready while the frame is drawn. False with a
// reason when it cannot.
bool renderToPng(const ui::View& view, const std::string& path, double scale = 2, std::string* error = nullptr);

}  // namespace paint
