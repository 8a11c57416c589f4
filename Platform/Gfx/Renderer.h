#pragma once
// Drawing with Cairo and Pango: colours (pattern colours tile their picture), rounded rectangles,
// text, pictures (whole or stretched by their caps) through a cache of their surfaces, frames
// drawn into a raster, and PNG files. It knows geometry, colours and pictures, never a view: the
// view tree and the standard views are drawn by Platform/Paint, and a client view draws content
// of its own by also deriving from gfx::Drawing.
//
// Text is laid out by gfx::TextMetrics and drawn with a Pango context on the same font map and
// options, so what is drawn is exactly what the client measured. Drawing is for the main thread.
//
//     gfx::Bitmap frame = gfx::Renderer::renderFrame(bounds, 2, [&](cairo_t* cr) { ... });
//     gfx::Renderer::savePng(frame, "screen.png");
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Geometry/Color.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Gfx/Bitmap.h"
#include "Platform/Gfx/Picture.h"
#include "Platform/Gfx/TextMetrics.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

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
    // ---- frames ----
    using FrameDrawer = std::function<void(cairo_t* cr)>;
    // The size in pixels of a frame of `bounds` drawn at `scale`; none when it is empty, not
    // finite or past Cairo's own limit on a side.
    static std::optional<std::pair<int, int>> frameSize(const ui::Rect& bounds, double scale);
    // A frame of `bounds` at `scale` (straight alpha, transparent where nothing is drawn):
    // `draw` gets a context whose origin is at the bounds origin, scaled. Empty when frameSize
    // has none.
    static Bitmap renderFrame(const ui::Rect& bounds, double scale, const FrameDrawer& draw);
    // renderFrame + savePng; the encoder gets ready while the frame is drawn.
    static bool renderFrameToPng(const ui::Rect& bounds, double scale, const FrameDrawer& draw,
                                 const std::string& path, std::string* error = nullptr);
    // Makes ready the memory of a frame of `bounds` drawn at `scale` (see preparePixels), for a
    // thread other than the one that draws it, before it is drawn.
    static void prepareFrame(const ui::Rect& bounds, double scale);
    // Writes `bitmap` as a PNG file, atomically (a temporary name, then renamed). False with a
    // reason when it cannot.
    static bool savePng(const Bitmap& bitmap, const std::string& path, std::string* error = nullptr);

    // ---- colours and shapes ----
    // Sets `color` as the source (a pattern colour tiles its picture).
    static void setSource(cairo_t* cr, const ui::Color& color);
    // Adds a rectangle with rounded corners to the path.
    static void roundedRect(cairo_t* cr, const ui::Rect& rect, double radius);

    // ---- text ----
    // Draws `text` laid out as TextMetrics::layout does within `rect` (wrapped to its width,
    // lines that do not fit its height left out), aligned horizontally, from the top.
    static void drawText(cairo_t* cr, std::string_view text, const FontSpec& font, const ui::Color& color,
                         const ui::Rect& rect, ui::TextAlignment alignment, int maxLines = 0,
                         Truncation truncation = Truncation::Tail);
    // The lines of `layout` from `top` in `color`, as many as fit `maxHeight` (at least one; all
    // when it is negative), each aligned within `area`'s width.
    static void drawLayout(cairo_t* cr, const TextLayout& layout, const FontSpec& font, const ui::Color& color,
                           const ui::Rect& area, double top, double maxHeight, ui::TextAlignment alignment);
    // One line of text in the current source, its logical top-left at (x, y).
    static void drawLine(cairo_t* cr, const std::string& text, const FontSpec& font, double x, double y);
    // Where a line `width` wide starts when aligned within `rect`.
    static double alignedX(const ui::Rect& rect, double width, ui::TextAlignment alignment);

    // ---- pictures ----
    // Draws all of `picture`, upright, into `rect`.
    static void drawPicture(cairo_t* cr, const Picture& picture, const ui::Rect& rect);
    // Draws `picture` into `rect` keeping its caps (in points) and stretching what lies between.
    static void drawStretchedPicture(cairo_t* cr, const Picture& picture, const ui::EdgeInsets& caps,
                                     const ui::Rect& rect);
    // Whether every pixel of `picture` is opaque, known without making its surface (asked once
    // per picture while its pixels live). False for one that cannot be drawn.
    static bool isOpaque(const Picture& picture);

    // ---- the device pixels under a context ----
    // Whether `rect` (user space) falls on whole device pixels and the context only scales and
    // moves (no turn, no flip).
    static bool onWholeDevicePixels(cairo_t* cr, const ui::Rect& rect);
    // Whether the current clip is made of whole device pixels. (A clip with a part-covered pixel
    // at its edge mixes what lies beneath into that pixel.)
    static bool clipOnWholePixels(cairo_t* cr);

    // ---- surfaces ----
    // A Cairo image surface (premultiplied ARGB) holding `bitmap`, owned by the caller; null
    // when the bitmap is empty or Cairo cannot make one (too large, out of memory).
    static cairo_surface_t* surfaceFromBitmap(const Bitmap& bitmap);
    // A new transparent ARGB image surface, a large one in memory mapped for rasters
    // (PixelMemory.h); in error when Cairo cannot make it (too large, out of memory).
    static cairo_surface_t* createImageSurface(int width, int height);

    // Drops the cached picture surfaces (they are also dropped when their pixels go).
    static void clearCaches();
    // What the picture cache holds and has done since the process started.
    struct CacheStats {
        std::size_t surfaces = 0;     // pictures held as surfaces
        long long pixels = 0;         // pixels held, resampled parts included
        std::uint64_t converted = 0;  // pictures turned into surfaces
        std::uint64_t resampled = 0;  // parts of pictures resampled to a size drawn
    };
    static CacheStats cacheStats();
};

}  // namespace gfx
