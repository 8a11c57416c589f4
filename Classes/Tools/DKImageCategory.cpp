/*
 * Image helpers over Cairo: placing an image in a rectangle by content mode, building a
 * rounded-rectangle path, and making scaled, rotated or round-cornered copies. DKGraphicsContext
 * owns an ARGB32 image surface and its context, and turns the surface back into a bitmap by
 * undoing Cairo's premultiplied alpha. Drawing and round-cornering first make the image upright
 * from its orientation. They then turn that bitmap into a Cairo surface with the renderer and
 * paint it through the placement or path computed here. A bitmap too large for Cairo yields
 * nothing drawn.
 */
#include "Classes/Tools/DKImageCategory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Platform/Base/Exception.h"
#include "Platform/Gfx/Renderer.h"

namespace {

// Rounds to the nearest whole pixel count, never below 0: 2.6 gives 3, -1 gives 0.
int pixels(double v) { return std::max(0, static_cast<int>(std::lround(v))); }

// Cairo ARGB32 holds each pixel as a native 32-bit word with alpha in the top byte and colour
// premultiplied by alpha; the flush makes pending drawing visible in the data.
gfx::Bitmap bitmapFromSurface(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    gfx::Bitmap out(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = row[x];
            std::uint8_t a = static_cast<std::uint8_t>(p >> 24);
            // Undoes premultiplication with rounding: alpha 128 and stored 64 give (64 * 255 + 64)
            // / 128 = 128. A fully transparent pixel keeps no colour and becomes 0; the min caps
            // the result at 255.
            auto un = [&](std::uint32_t v) {
                return a == 0 ? std::uint8_t{0} : static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (v * 255 + a / 2) / a));
            };
            out.setPixel(x, y, gfx::Rgba{un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF), a});
        }
    }
    return out;
}

// An image without pixels gives an empty bitmap, which callers treat as nothing to draw.
gfx::Bitmap uprightBitmap(const ui::Image& image) {
    if (!image.hasPixels()) return {};
    return image.bitmap().uprightFromExif(ui::exifFromOrientation(image.orientation()));
}

}  // namespace

// ---- the drawing context ----

DKGraphicsContext::DKGraphicsContext(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_)),
      cr_(cairo_create(surface_)) {}

// The context goes before the surface it draws into.
DKGraphicsContext::~DKGraphicsContext() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

gfx::Bitmap DKGraphicsContext::bitmap() const { return bitmapFromSurface(surface_); }

ui::ImagePtr DKGraphicsContext::image() const { return ui::Image::fromBitmap(bitmap()); }

// ---- geometry ----

DKImageCategory::Placement DKImageCategory::placementForContentMode(ui::Size imageSize, const ui::Rect& rect,
                                                                     ui::ContentMode mode) {
    const double iw = imageSize.width, ih = imageSize.height;
    const double rw = rect.width(), rh = rect.height();
    const double x = rect.x(), y = rect.y();
    // The same size, or an image with no area, fills the rectangle as given.
    if ((iw == rw && ih == rh) || iw <= 0 || ih <= 0) return {rect, false};
    auto centred = [&](double w, double h, bool clipped) {
        return Placement{ui::Rect{x + std::floor(rw / 2 - w / 2), y + std::floor(rh / 2 - h / 2), w, h}, clipped};
    };
    // The wider of image and rectangle (by aspect) decides which side meets the rectangle.
    const bool imageWider = iw * rh > ih * rw;
    // A 200 by 100 image in a 100 by 100 rectangle is wider, so ScaleAspectFit gives 100 by
    // floor(100 * 100 / 200) = 50 at y + floor(50 - 25) = y + 25, while ScaleAspectFill gives 200
    // by 100 at x - 50.
    switch (mode) {
        case ui::ContentMode::ScaleAspectFit:
            return imageWider ? centred(rw, std::floor(rw * ih / iw), false)
                              : centred(std::floor(rh * iw / ih), rh, false);
        case ui::ContentMode::ScaleAspectFill:
            return imageWider ? centred(std::floor(rh * iw / ih), rh, false)
                              : centred(rw, std::floor(rw * ih / iw), false);
        case ui::ContentMode::Center:
            return centred(iw, ih, false);
        // These modes keep the image's own size and pin it to an edge or corner; it may spill past
        // the rectangle, so they ask for clipping.
        case ui::ContentMode::Top:
            return {ui::Rect{x + std::floor(rw / 2 - iw / 2), y, iw, ih}, true};
        case ui::ContentMode::Bottom:
            return {ui::Rect{x + std::floor(rw / 2 - iw / 2), y + std::floor(rh - ih), iw, ih}, true};
        case ui::ContentMode::Left:
            return {ui::Rect{x, y + std::floor(rh / 2 - ih / 2), iw, ih}, true};
        case ui::ContentMode::Right:
            return {ui::Rect{x + rw - iw, y + std::floor(rh / 2 - ih / 2), iw, ih}, true};
        case ui::ContentMode::TopLeft:
            return {ui::Rect{x, y, iw, ih}, true};
        case ui::ContentMode::TopRight:
            return {ui::Rect{x + rw - iw, y, iw, ih}, true};
        case ui::ContentMode::BottomLeft:
            return {ui::Rect{x, y + std::floor(rh - ih), iw, ih}, true};
        case ui::ContentMode::BottomRight:
            return {ui::Rect{x + rw - iw, y + rh - ih, iw, ih}, true};
        // ScaleToFill and any other mode stretch the image over the whole rectangle.
        default:
            return {rect, false};
    }
}

void DKImageCategory::addRoundedRectToPath_rect_radius(cairo_t* context, const ui::Rect& rect, double radius) {
    // The save and restore leave the new path in place, as Cairo's saved state excludes the
    // current path; the caller clips or fills with it afterwards.
    cairo_save(context);
    cairo_new_path(context);
    if (radius == 0) {
        cairo_rectangle(context, rect.x(), rect.y(), rect.width(), rect.height());
    } else {
        const double minX = rect.minX(), maxX = rect.maxX(), minY = rect.minY(), maxY = rect.maxY();
        // Starts at the middle of the right side and runs the corner arcs by increasing angle,
        // which on Cairo's downward y axis goes bottom-right, bottom-left, top-left, top-right.
        cairo_move_to(context, maxX, rect.midY());
        cairo_arc(context, maxX - radius, maxY - radius, radius, 0, M_PI / 2);
        cairo_arc(context, minX + radius, maxY - radius, radius, M_PI / 2, M_PI);
        cairo_arc(context, minX + radius, minY + radius, radius, M_PI, 3 * M_PI / 2);
        cairo_arc(context, maxX - radius, minY + radius, radius, 3 * M_PI / 2, 2 * M_PI);
        cairo_close_path(context);
    }
    cairo_restore(context);
}

// ---- copies ----

ui::ImagePtr DKImageCategory::roundCorners(const ui::Image& image) {
    // The copy has the upright pixel size, and its corners are clipped to a radius of 5 pixels.
    gfx::Bitmap upright = uprightBitmap(image);
    DKGraphicsContext ctx(upright.width(), upright.height());
    if (upright.isEmpty()) return ctx.image();
    addRoundedRectToPath_rect_radius(ctx.cairo(), ui::Rect{0, 0, double(upright.width()), double(upright.height())}, 5);
    cairo_clip(ctx.cairo());
    cairo_surface_t* src = gfx::Renderer::surfaceFromBitmap(upright);
    if (!src) return ctx.image();  // too large for Cairo
    cairo_set_source_surface(ctx.cairo(), src, 0, 0);
    cairo_paint(ctx.cairo());
    cairo_surface_destroy(src);
    // Only this path keeps the original's scale; the empty and oversized cases return the fresh,
    // fully transparent canvas.
    return ui::Image::fromBitmap(ctx.bitmap(), image.scale());
}

ui::ImagePtr DKImageCategory::transformWidth_height_rotate(const ui::Image& image, double width, double height,
                                                             bool rotate) {
    // Width and height are taken as pixel counts; with no source pixels or a zero side the result
    // is a new w by h bitmap.
    const int w = pixels(width), h = pixels(height);
    const gfx::Bitmap& raw = image.bitmap();
    if (raw.isEmpty() || w == 0 || h == 0) return ui::Image::fromBitmap(gfx::Bitmap(w, h));
    const ui::ImageOrientation o = image.orientation();
    // Rotation applies only when asked and only for Down, Left and Right; the quarter turns scale
    // to h by w first because uprighting them exchanges the sides.
    if (rotate && o == ui::ImageOrientation::Down) return ui::Image::fromBitmap(raw.scaled(w, h).rotatedQuarterTurns(2));
    if (rotate && (o == ui::ImageOrientation::Left || o == ui::ImageOrientation::Right))
        return ui::Image::fromBitmap(raw.scaled(h, w).uprightFromExif(ui::exifFromOrientation(o)));
    // Other cases scale the stored pixels as they are and build the result from them alone,
    // without the orientation.
    return ui::Image::fromBitmap(raw.scaled(w, h));
}

ui::ImagePtr DKImageCategory::scaleToSize(const ui::Image& image, ui::Size size) { return image.scaledToSize(size); }

// Scales the stored pixels to width by height first, then makes them upright, so a quarter-turn
// orientation comes out with its sides exchanged.
ui::ImagePtr DKImageCategory::scaleAndRotate(const ui::Image& image, double width, double height) {
    const int o = static_cast<int>(image.orientation());
    // Orientations are numbered 0 to 7; any other value throws before any scaling.
    if (o < 0 || o > 7) throw base::Exception("InternalInconsistencyException", "Invalid?image?orientation");
    const gfx::Bitmap scaled = image.bitmap().scaled(pixels(width), pixels(height));
    return ui::Image::fromBitmap(scaled.uprightFromExif(ui::exifFromOrientation(image.orientation())));
}

// ---- drawing ----

void DKImageCategory::drawInRect_contentMode(const ui::Image& image, cairo_t* context, const ui::Rect& rect,
                                             ui::ContentMode mode) {
    // Placement is computed from image.size(), while the surface is the upright bitmap; the scale
    // below maps its pixels onto the placed rectangle whatever the ratio.
    gfx::Bitmap upright = uprightBitmap(image);
    if (upright.isEmpty()) return;
    const Placement at = placementForContentMode(image.size(), rect, mode);
    if (at.rect.width() <= 0 || at.rect.height() <= 0) return;
    cairo_save(context);
    // Modes that pin the image at its own size may spill past rect, so drawing is clipped to it;
    // the save keeps the clip from outliving the call.
    if (at.clipped) {
        cairo_new_path(context);
        cairo_rectangle(context, rect.x(), rect.y(), rect.width(), rect.height());
        cairo_clip(context);
    }
    cairo_surface_t* src = gfx::Renderer::surfaceFromBitmap(upright);
    if (!src) {  // too large for Cairo: nothing is drawn
        cairo_restore(context);
        return;
    }
    cairo_translate(context, at.rect.x(), at.rect.y());
    cairo_scale(context, at.rect.width() / upright.width(), at.rect.height() / upright.height());
    cairo_set_source_surface(context, src, 0, 0);
    // Padding repeats the edge pixels beyond the surface, so filtering while scaling does not fade
    // the image's borders into transparency.
    cairo_pattern_set_extend(cairo_get_source(context), CAIRO_EXTEND_PAD);
    cairo_new_path(context);
    cairo_rectangle(context, 0, 0, upright.width(), upright.height());
    cairo_fill(context);
    cairo_restore(context);
    // The context's source pattern holds its own reference to the surface, so this only releases
    // the one made here.
    cairo_surface_destroy(src);
}

void DKImageCategory::drawInRect_radius_contentMode(const ui::Image& image, cairo_t* context, const ui::Rect& rect,
                                                    double radius, ui::ContentMode mode) {
    cairo_save(context);
    // A radius of 0 skips the rounded clip; the outer save and restore drop the rounded clip once
    // drawing ends.
    if (radius != 0) {
        addRoundedRectToPath_rect_radius(context, rect, radius);
        cairo_clip(context);
    }
    drawInRect_contentMode(image, context, rect, mode);
    cairo_restore(context);
}

void DKImageCategory::drawInRect_radius(const ui::Image& image, cairo_t* context, const ui::Rect& rect, double radius) {
    // Stretches the image over the whole rect, clipped to corners of the given radius.
    drawInRect_radius_contentMode(image, context, rect, radius, ui::ContentMode::ScaleToFill);
}
