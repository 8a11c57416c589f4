// Rasters large enough to be mapped on their own behave as small ones do: they start transparent,
// copy and compare by their pixels, and Cairo draws into such a surface like into its own.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Gfx/PixelMemory.h"
#include "Platform/Gfx/Renderer.h"

TEST(PixelMemory, LargeRastersAndSurfacesWorkLikeSmallOnes) {
    for (int side : {16, 600, 1100}) {  // heap, just over the size mapped on its own, several large pages
        SCOPED_TRACE(side);
        gfx::Bitmap b(side, side);
        EXPECT_EQ(b.pixel(side - 1, side - 1), gfx::Rgba{});
        b.setPixel(side - 1, side - 1, gfx::Rgba{1, 2, 3, 4});
        gfx::Bitmap copy = b;
        EXPECT_EQ(copy, b);
        copy.setPixel(0, 0, gfx::Rgba{9, 9, 9, 9});
        EXPECT_NE(copy, b);
        b = std::move(copy);
        EXPECT_EQ(b.pixel(0, 0), (gfx::Rgba{9, 9, 9, 9}));

        cairo_surface_t* s = gfx::Renderer::createImageSurface(side, side);
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        EXPECT_EQ(data[static_cast<std::size_t>(stride) * (side - 1) + 4 * (side - 1) + 3], 0);  // transparent
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        EXPECT_EQ(data[static_cast<std::size_t>(stride) * (side - 1) + 4 * (side - 1) + 2], 255);
        cairo_surface_destroy(s);  // frees the mapping (the sanitizer build checks)
    }
    EXPECT_NE(cairo_surface_status(gfx::Renderer::createImageSurface(40000, 40000)), CAIRO_STATUS_SUCCESS);
}

// A released large block is handed out again for the next raster of its size; a new surface on it
// must be transparent, whatever the last raster held, and two rasters alive at once never share it.
TEST(PixelMemory, AReusedLargeBlockReadsAsFreshAndIsNeverSharedTwice) {
    const int side = 700;
    { gfx::Bitmap painted(side, side, gfx::Rgba{200, 100, 50, 255}); }
    cairo_surface_t* reused = gfx::Renderer::createImageSurface(side, side);
    ASSERT_EQ(cairo_surface_status(reused), CAIRO_STATUS_SUCCESS);
    const unsigned char* data = cairo_image_surface_get_data(reused);
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(reused)) * side;
    EXPECT_TRUE(std::all_of(data, data + bytes, [](unsigned char c) { return c == 0; }));
    gfx::Bitmap alongside(side, side);
    EXPECT_NE(static_cast<const void*>(data), static_cast<const void*>(alongside.data()));
    cairo_surface_destroy(reused);
}
