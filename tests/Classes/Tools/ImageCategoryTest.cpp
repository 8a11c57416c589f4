// Image geometry: placements by content mode, rounded paths and copies, resized and turned copies.
#include <gtest/gtest.h>

#include "Classes/Core/DKFunction.h"
#include "Classes/Tools/DKImageCategory.h"
#include "Platform/Base/Exception.h"

using Mode = ui::ContentMode;

namespace {

const gfx::Rgba kRed{255, 0, 0, 255};
const gfx::Rgba kBlue{0, 0, 255, 255};

// A w x h red raster with a blue pixel at the top-left corner.
ui::ImagePtr marked(int w, int h, ui::ImageOrientation o = ui::ImageOrientation::Up) {
    // The blue corner pixel shows where the image's origin lands after a turn or a mirror.
    gfx::Bitmap b(w, h, kRed);
    b.setPixel(0, 0, kBlue);
    return ui::Image::fromBitmap(b, 1, o);
}

}  // namespace

// Fractions are rounded down. Fitting 200x100 into 50x50 scales by 0.25 to 50x25 at y 12.5, so 12.
// Filling scales by 0.5 to 100x50 at x -25. In a 100x20 rectangle, fill gives y (20-50)/2 = -15.
// Centring 10 in 15 gives 2. Only the unscaled edge and corner modes report clipping.
TEST(ImagePlacement, ContentModesPlaceTheImageInTheRectangle) {
    struct Case {
        const char* name;
        ui::Size image;
        ui::Rect rect;
        Mode mode;
        ui::Rect at;
        bool clipped;
    };
    const Case cases[] = {
        {"fit, wide image", {200, 100}, {0, 0, 50, 50}, Mode::ScaleAspectFit, {0, 12, 50, 25}, false},
        {"fit, tall image", {100, 200}, {10, 10, 50, 50}, Mode::ScaleAspectFit, {22, 10, 25, 50}, false},
        {"fit, wide image in a wider rectangle", {200, 100}, {0, 0, 100, 20}, Mode::ScaleAspectFit, {30, 0, 40, 20}, false},
        {"fill, wide image", {200, 100}, {0, 0, 50, 50}, Mode::ScaleAspectFill, {-25, 0, 100, 50}, false},
        {"fill, wide image in a wider rectangle", {200, 100}, {0, 0, 100, 20}, Mode::ScaleAspectFill, {0, -15, 100, 50}, false},
        {"scale to fill", {200, 100}, {1, 2, 50, 50}, Mode::ScaleToFill, {1, 2, 50, 50}, false},
        {"redraw", {200, 100}, {1, 2, 50, 50}, Mode::Redraw, {1, 2, 50, 50}, false},
        {"same size, any mode", {50, 50}, {3, 4, 50, 50}, Mode::BottomRight, {3, 4, 50, 50}, false},
        {"centre", {10, 10}, {5, 5, 50, 50}, Mode::Center, {25, 25, 10, 10}, false},
        {"centre, odd room", {10, 10}, {0, 0, 15, 15}, Mode::Center, {2, 2, 10, 10}, false},
        {"top", {10, 10}, {0, 0, 50, 40}, Mode::Top, {20, 0, 10, 10}, true},
        {"bottom", {10, 10}, {0, 0, 50, 40}, Mode::Bottom, {20, 30, 10, 10}, true},
        {"left", {10, 10}, {0, 0, 50, 40}, Mode::Left, {0, 15, 10, 10}, true},
        {"right", {10, 10}, {0, 0, 50, 40}, Mode::Right, {40, 15, 10, 10}, true},
        {"top left", {10, 10}, {7, 8, 50, 40}, Mode::TopLeft, {7, 8, 10, 10}, true},
        {"top right", {10, 10}, {0, 0, 50, 40}, Mode::TopRight, {40, 0, 10, 10}, true},
        {"bottom left", {10, 10}, {0, 0, 50, 40}, Mode::BottomLeft, {0, 30, 10, 10}, true},
        {"bottom right", {10, 10}, {0, 0, 50, 40}, Mode::BottomRight, {40, 30, 10, 10}, true},
    };
    for (const auto& c : cases) {
        auto p = DKImageCategory::placementForContentMode(c.image, c.rect, c.mode);
        EXPECT_EQ(p.rect, c.at) << c.name;
        EXPECT_EQ(p.clipped, c.clipped) << c.name;
    }
}

TEST(ImageDrawing, DrawingHonoursPlacementClipAndRadius) {
    auto image = ui::Image::fromBitmap(gfx::Bitmap(10, 10, kRed));
    {
        DKGraphicsContext ctx(20, 20);
        // A 10x10 image placed top-left in a 5x5 rectangle is cut at the rectangle's edge, so
        // (7,7) stays transparent.
        DKImageCategory::drawInRect_contentMode(*image, ctx.cairo(), ui::Rect{0, 0, 5, 5}, Mode::TopLeft);
        auto b = ctx.bitmap();
        EXPECT_EQ(b.pixel(2, 2), kRed);
        EXPECT_EQ(b.pixel(7, 7).a, 0) << "clipped to the rectangle";
    }
    {
        DKGraphicsContext ctx(20, 20);
        DKImageCategory::drawInRect_radius(*image, ctx.cairo(), ui::Rect{0, 0, 20, 20}, 8);
        auto b = ctx.bitmap();
        EXPECT_EQ(b.pixel(10, 10), kRed);
        EXPECT_EQ(b.pixel(0, 0).a, 0) << "outside the rounded corner";
        // The clip ends with the call.
        cairo_set_source_rgb(ctx.cairo(), 0, 0, 1);
        cairo_paint(ctx.cairo());
        EXPECT_EQ(ctx.bitmap().pixel(0, 0), kBlue);
    }
}

TEST(ImageDrawing, RoundedPathsStartMidRightAndRoundOnlyWithARadius) {
    DKGraphicsContext ctx(20, 20);
    cairo_t* cr = ctx.cairo();
    DKImageCategory::addRoundedRectToPath_rect_radius(cr, ui::Rect{0, 0, 20, 20}, 5);
    cairo_path_t* path = cairo_copy_path(cr);
    ASSERT_GT(path->num_data, 0);
    // The path opens with a move to the midpoint of the right edge: (20,10) for a 20x20 rectangle.
    EXPECT_EQ(path->data[0].header.type, CAIRO_PATH_MOVE_TO);
    EXPECT_DOUBLE_EQ(path->data[1].point.x, 20);
    EXPECT_DOUBLE_EQ(path->data[1].point.y, 10);
    cairo_path_destroy(path);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_fill(cr);
    auto b = ctx.bitmap();
    EXPECT_EQ(b.pixel(0, 0).a, 0);
    EXPECT_EQ(b.pixel(19, 10), kBlue);

    // cairo_fill cleared the previous path. A radius of 0 adds a square-cornered rectangle, so the
    // fill now reaches the corner pixel.
    DKImageCategory::addRoundedRectToPath_rect_radius(cr, ui::Rect{0, 0, 20, 20}, 0);
    cairo_fill(cr);
    EXPECT_EQ(ctx.bitmap().pixel(0, 0), kBlue);

    // The copy keeps its 20 pixel size, and its corner becomes transparent.
    auto round = DKImageCategory::roundCorners(*ui::Image::fromBitmap(gfx::Bitmap(20, 20, kRed)));
    EXPECT_EQ(round->pixelWidth(), 20);
    EXPECT_EQ(round->bitmap().pixel(0, 0).a, 0);
    EXPECT_EQ(round->bitmap().pixel(10, 10), kRed);
}

TEST(ImageCopies, ScaleAndRotateTurnsByTheOrientation) {
    struct Case {
        ui::ImageOrientation o;
        int width, height;
    };
    const Case cases[] = {
        {ui::ImageOrientation::Up, 8, 6},           {ui::ImageOrientation::Down, 8, 6},
        {ui::ImageOrientation::UpMirrored, 8, 6},   {ui::ImageOrientation::DownMirrored, 8, 6},
        {ui::ImageOrientation::Left, 6, 8},         {ui::ImageOrientation::Right, 6, 8},
        {ui::ImageOrientation::LeftMirrored, 6, 8}, {ui::ImageOrientation::RightMirrored, 6, 8},
    };
    for (const auto& c : cases) {
        // The 4x2 source is drawn to 8x6. The four sideways orientations swap this to 6x8, and
        // every result comes out marked Up.
        auto out = DKFunction::scaleAndRotateImage_width_height(*marked(4, 2, c.o), 8, 6);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->pixelWidth(), c.width) << static_cast<int>(c.o);
        EXPECT_EQ(out->pixelHeight(), c.height) << static_cast<int>(c.o);
        EXPECT_EQ(out->orientation(), ui::ImageOrientation::Up);
    }
    auto down = DKFunction::scaleAndRotateImage_width_height(*marked(4, 2, ui::ImageOrientation::Down), 4, 2);
    // Half a turn moves the blue pixel from (0,0) to the opposite corner, (3,1). Mirroring moves
    // it to (3,0).
    EXPECT_EQ(down->bitmap().pixel(3, 1), kBlue) << "half a turn moves the corner";
    auto mirrored = DKFunction::scaleAndRotateImage_width_height(*marked(4, 2, ui::ImageOrientation::UpMirrored), 4, 2);
    EXPECT_EQ(mirrored->bitmap().pixel(3, 0), kBlue);

    // 9 is outside the orientation values, and the copy must throw a base::Exception with this
    // reason.
    auto invalid = marked(4, 2, static_cast<ui::ImageOrientation>(9));
    try {
        DKFunction::scaleAndRotateImage_width_height(*invalid, 8, 6);
        ADD_FAILURE() << "no error";
    } catch (const base::Exception& e) {
        EXPECT_EQ(e.reason(), "Invalid?image?orientation");
    }
}

TEST(ImageCopies, TransformKeepsTheSizeAndTurnsOnlyWhenAsked) {
    auto left = marked(4, 2, ui::ImageOrientation::Left);
    // Without rotate, the raw pixels are scaled to 6x8 as stored, so the blue corner stays at
    // (0,0).
    auto plain = DKImageCategory::transformWidth_height_rotate(*left, 6, 8, false);
    EXPECT_EQ(plain->pixelWidth(), 6);
    EXPECT_EQ(plain->pixelHeight(), 8);
    EXPECT_EQ(plain->bitmap().pixel(0, 0), kBlue) << "raw pixels, not turned";
    // With rotate, the result matches the upright form of the image at the requested 2x4 size.
    auto turned = DKImageCategory::transformWidth_height_rotate(*left, 2, 4, true);
    EXPECT_EQ(turned->pixelWidth(), 2);
    EXPECT_EQ(turned->pixelHeight(), 4);
    EXPECT_EQ(turned->bitmap(), left->uprightImage()->bitmap()) << "upright, as the image shows itself";
    auto down = DKImageCategory::transformWidth_height_rotate(*marked(4, 2, ui::ImageOrientation::Down), 4, 2, true);
    EXPECT_EQ(down->bitmap().pixel(3, 1), kBlue);

    // Scaling sets the image's size to 30x30 in points.
    auto scaled = DKImageCategory::scaleToSize(*marked(4, 2), ui::Size{30, 30});
    EXPECT_EQ(scaled->size().width, 30);
    EXPECT_EQ(scaled->size().height, 30);
}
