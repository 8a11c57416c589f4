#pragma once
// Drawing helpers for images: rounded paths and copies, resized and turned copies, drawing an
// image into a rectangle with a content mode (optionally clipped to rounded corners), and a
// bitmap drawing context to draw into.
//
// Sizes given as numbers are pixels of the new bitmap (scale 1). "Raw" pixels are the image's
// pixels as stored, before its orientation flag turns them.
#include <cairo.h>

#include <memory>

#include "Platform/Geometry/Geometry.h"
#include "Platform/Gfx/Bitmap.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/View.h"

// A bitmap to draw into with cairo: RGB with alpha, 8 bits a component, premultiplied, cleared to
// transparent.
class DKGraphicsContext {
public:
    DKGraphicsContext(int width, int height);
    ~DKGraphicsContext();
    DKGraphicsContext(const DKGraphicsContext&) = delete;
    DKGraphicsContext& operator=(const DKGraphicsContext&) = delete;

    cairo_t* cairo() const { return cr_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // What was drawn, as straight (not premultiplied) RGBA.
    gfx::Bitmap bitmap() const;
    ui::ImagePtr image() const;

private:
    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

class DKImageCategory {
public:
    DKImageCategory() = delete;

    // Where drawInRect_contentMode puts an image of `imageSize` for `rect` and `mode`, and whether
    // the drawing is clipped to `rect`.
    struct Placement {
        ui::Rect rect;
        bool clipped = false;
    };
    static Placement placementForContentMode(ui::Size imageSize, const ui::Rect& rect, ui::ContentMode mode);

    // Starts a new path in `context` holding `rect` with corners rounded by quarter circles of
    // `radius` (a plain rectangle for radius 0), from the middle of the right edge through the
    // bottom, left and top edges. The context keeps its transform.
    static void addRoundedRectToPath_rect_radius(cairo_t* context, const ui::Rect& rect, double radius);

    // A copy of the image's size, clipped to corners of radius 5.
    static ui::ImagePtr roundCorners(const ui::Image& image);

    // A width x height copy of the raw pixels. With `rotate`, an image flagged down is turned
    // half a turn and one flagged left or right a quarter turn (drawn height x width before the
    // turn), so that the copy is upright.
    static ui::ImagePtr transformWidth_height_rotate(const ui::Image& image, double width, double height, bool rotate);

    // Draws the upright image into `context` at the placement for `rect` and `mode`.
    static void drawInRect_contentMode(const ui::Image& image, cairo_t* context, const ui::Rect& rect,
                                       ui::ContentMode mode);
    // The same, clipped to `rect` rounded by `radius` when it is not 0; the context's state is
    // restored afterwards.
    static void drawInRect_radius_contentMode(const ui::Image& image, cairo_t* context, const ui::Rect& rect,
                                              double radius, ui::ContentMode mode);
    static void drawInRect_radius(const ui::Image& image, cairo_t* context, const ui::Rect& rect, double radius);

    // The upright image stretched to `size` (the aspect is not kept).
    static ui::ImagePtr scaleToSize(const ui::Image& image, ui::Size size);

    // The raw pixels scaled to width x height, then turned and mirrored upright as the image's
    // orientation says: the copy is width x height for the up and down orientations and
    // height x width for left and right. An orientation outside the eight raises
    // base::Exception "Invalid?image?orientation".
    static ui::ImagePtr scaleAndRotate(const ui::Image& image, double width, double height);
};
