// Rasters put on a canvas of another size (a screen picture taken upright or turned) and cut.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Platform/Gfx/Bitmap.h"

namespace {

using gfx::Bitmap;
using gfx::Rgba;

// Every pixel different, so a row or column out of place shows.
Bitmap numbered(int width, int height) {
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.setPixel(x, y, Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    return b;
}

// `got` is `width` x `height` with `source`'s pixels where both have them, transparent elsewhere.
void expectOnCanvas(const Bitmap& got, const Bitmap& source, int width, int height) {
    ASSERT_EQ(got.width(), width);
    ASSERT_EQ(got.height(), height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(got.pixel(x, y), source.pixel(x, y)) << "at " << x << ", " << y;
}

}  // namespace

TEST(BitmapCanvas, PixelsStayAtTheTopLeftCutOrPaddedWithTransparency) {
    struct Case {
        std::string what;
        int width, height;  // the source's
        int canvasWidth, canvasHeight;
    } cases[] = {
        {"the same size", 5, 7, 5, 7},
        {"turned: wider and shorter", 5, 7, 7, 5},
        {"larger both ways", 3, 2, 6, 5},
        {"smaller both ways", 6, 5, 2, 3},
        {"one pixel", 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bitmap source = numbered(c.width, c.height);
        expectOnCanvas(source.onCanvas(c.canvasWidth, c.canvasHeight), source, c.canvasWidth, c.canvasHeight);
        Bitmap taken = source;
        expectOnCanvas(std::move(taken).onCanvas(c.canvasWidth, c.canvasHeight), source, c.canvasWidth, c.canvasHeight);
    }
}

TEST(BitmapCanvas, NoCanvasOrNoPixelsGiveWhatTheyShould) {
    const Bitmap source = numbered(4, 3);
    EXPECT_TRUE(source.onCanvas(0, 3).isEmpty());
    EXPECT_TRUE(source.onCanvas(4, -1).isEmpty());
    const Bitmap blank = Bitmap{}.onCanvas(3, 2);
    EXPECT_EQ(blank, Bitmap(3, 2)) << "an empty raster gives a transparent canvas";
}

TEST(BitmapCanvas, CroppingKeepsThePartInside) {
    const Bitmap source = numbered(6, 4);
    const Bitmap part = source.cropped(-1, 1, 4, 10);
    ASSERT_EQ(part.width(), 3);
    ASSERT_EQ(part.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) ASSERT_EQ(part.pixel(x, y), source.pixel(x, y + 1)) << x << ", " << y;
    EXPECT_TRUE(source.cropped(6, 0, 2, 2).isEmpty());
}
