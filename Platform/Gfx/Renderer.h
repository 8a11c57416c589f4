#pragma once
// Draws a view tree into an image with Cairo and Pango, the way the screen shows it: background
// colours (pattern colours tile their image), borders and rounded corners, clipping, transforms
// about the centre, alpha multiplied down the tree, images by content mode and stretch caps, and
// the standard views and controls (labels, buttons, text fields, switches, segments, page dots,
// activity indicators, table cells, bars, alerts and sheets). A window is drawn with the keyboard
// when it is shown. Views the renderer does not know draw their background, border and subviews;
// a view can draw content of its own by also deriving from gfx::Drawing, and a view class that
// lives outside this library can be given a painter by class name (setPainter).
//
// Text is laid out by gfx::TextMetrics and drawn with a Pango context on the same font map and
// options, so what is drawn is exactly what the client measured. Drawing is for the main thread.
//
//     gfx::Bitmap shot = gfx::Renderer::render(window, 2);
//     gfx::Renderer::savePng(shot, "screen.png");
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Gfx/Bitmap.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/Color.h"
#include "Platform/UI/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {
class View;
class Image;
enum class ContentMode;
enum class TextAlignment;
}  // namespace ui

namespace gfx {

// A view that draws content of its own (a signature pad's strokes, a chart). `draw` is called
// after the background and before the subviews, with the context in the view's bounds
// coordinates (the bounds origin at the bounds' own origin).
class Drawing {
public:
    virtual ~Drawing() = default;
    virtual void draw(cairo_t* cr, const ui::Rect& bounds) const = 0;
};

class Renderer {
public:
    // Draws `view` (a window, a screen's view or any view) into an image of its bounds' size
    // times `scale`. The view's own frame, transform and alpha are not applied (its subviews'
    // are); the image is transparent where nothing is drawn. Lays the tree out first.
    static Bitmap render(const ui::View& view, double scale = 2);
    // Makes ready the memory of a frame of `bounds` drawn at `scale` (see preparePixels), for a
    // thread other than the one that draws it, before it is drawn.
    static void prepareFrame(const ui::Rect& bounds, double scale);
    // Draws `view` into `cr` (already set up: origin at the view's bounds origin, scaled).
    static void draw(const ui::View& view, cairo_t* cr);

    // Writes `bitmap` as a PNG file, atomically (a temporary name, then renamed). False with a
    // reason when it cannot.
    static bool savePng(const Bitmap& bitmap, const std::string& path, std::string* error = nullptr);
    // render + savePng.
    static bool renderToPng(const ui::View& view, const std::string& path, double scale = 2,
                            std::string* error = nullptr);

    // ---- painters for views of other libraries ----
    // `paint` draws the content of views whose className() is `className` (after the background,
    // before the subviews), the context as for gfx::Drawing. An empty function removes it.
    using Painter = std::function<void(const ui::View& view, cairo_t* cr)>;
    static void setPainter(const std::string& className, Painter paint);

    // ---- helpers for painters ----
    // Draws `text` laid out as TextMetrics::layout does within `rect` (wrapped to its width,
    // lines that do not fit its height left out), aligned horizontally, from the top.
    static void drawText(cairo_t* cr, std::string_view text, const FontSpec& font, const ui::Color& color,
                         const ui::Rect& rect, ui::TextAlignment alignment, int maxLines = 0,
                         Truncation truncation = Truncation::Tail);
    // Draws `image` into `rect` as `mode` says (stretch caps honoured for ScaleToFill).
    static void drawImage(cairo_t* cr, const ui::Image& image, const ui::Rect& rect, ui::ContentMode mode);
    // Sets `color` as the source (a pattern colour tiles its image).
    static void setSource(cairo_t* cr, const ui::Color& color);
    // Adds a rectangle with rounded corners to the path.
    static void roundedRect(cairo_t* cr, const ui::Rect& rect, double radius);

    // A Cairo image surface (premultiplied ARGB) holding `bitmap`, owned by the caller; null
    // when the bitmap is empty or Cairo cannot make one (too large, out of memory).
    static cairo_surface_t* surfaceFromBitmap(const Bitmap& bitmap);
    // A new transparent ARGB image surface, a large one in memory mapped for rasters
    // (PixelMemory.h); in error when Cairo cannot make it (too large, out of memory).
    static cairo_surface_t* createImageSurface(int width, int height);

    // Drops the cached image surfaces (they are also dropped when their image goes).
    static void clearCaches();
    // What the image cache holds and has done since the process started.
    struct CacheStats {
        std::size_t surfaces = 0;     // pictures held as surfaces
        long long pixels = 0;         // pixels held, resampled parts included
        std::uint64_t converted = 0;  // pictures turned into surfaces
        std::uint64_t resampled = 0;  // parts of pictures resampled to a size drawn
    };
    static CacheStats cacheStats();
};

}  // namespace gfx
