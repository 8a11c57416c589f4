// Rasters large enough to be mapped on their own behave as small ones do: they start transparent,
// copy and compare by their pixels, and Cairo draws into such a surface like into its own.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/Gfx/PixelMemory.h"
#include "Platform/Gfx/Renderer.h"

TEST(PixelMemory, LargeRastersAndSurfacesWorkLikeSmallOnes) {
    // Heap, a shared page, just over the size mapped on its own, several large pages.
    for (int side : {16, 300, 600, 1100}) {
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

// Memory made ready ahead is what the next block of its size gets, reading as zeros when asked
// so; made ready again while such a block is kept, the kept one stays.
TEST(PixelMemory, MemoryMadeReadyIsTheNextBlockOfItsSize) {
    const std::size_t bytes = std::size_t{640} * 1136 * 4;
    gfx::preparePixels(bytes);
    auto* first = static_cast<unsigned char*>(gfx::allocatePixels(bytes, gfx::PixelContents::Zeros));
    EXPECT_TRUE(std::all_of(first, first + bytes, [](unsigned char c) { return c == 0; }));
    std::fill(first, first + bytes, 7);
    gfx::releasePixels(first, bytes);
    gfx::preparePixels(bytes);
    auto* again = static_cast<unsigned char*>(gfx::allocatePixels(bytes, gfx::PixelContents::Zeros));
    EXPECT_EQ(again, first);
    EXPECT_TRUE(std::all_of(again, again + bytes, [](unsigned char c) { return c == 0; }));
    gfx::releasePixels(again, bytes);
    gfx::preparePixels(1000);  // small blocks come from the heap: nothing to make ready
}

// A document's pages are decoded each on a thread of its own, two blocks a page, while the loop's
// thread lets go of pages out of view: the blocks those threads kept when they ended, and the
// blocks let go, are the next ones of their size on any thread, not mapped afresh (a fresh
// mapping would read as zeros; a kept block asked for with any contents keeps what it held).
TEST(PixelMemory, BlocksLetGoOnThreadsThatEndedAreTheNextOnesOfTheirSize) {
    const std::size_t bytes = std::size_t{1000} * 1400 * 4;  // a size of its own in these tests
    for (int i = 0; i < 2; ++i) {
        std::thread([&] {
            void* first = gfx::allocatePixels(bytes, gfx::PixelContents::Any);
            void* second = gfx::allocatePixels(bytes, gfx::PixelContents::Any);
            std::memset(first, 9, bytes);
            std::memset(second, 9, bytes);
            gfx::releasePixels(first, bytes);  // the thread's own, until it ends
            gfx::releasePixels(second, bytes);
        }).join();
    }
    std::vector<unsigned char*> again;
    std::thread([&] {
        for (int i = 0; i < 2; ++i) again.push_back(static_cast<unsigned char*>(gfx::allocatePixels(bytes)));
    }).join();
    for (unsigned char* block : again) {
        EXPECT_EQ(block[0], 9) << "mapped afresh";
        EXPECT_EQ(block[bytes - 1], 9) << "mapped afresh";
        gfx::releasePixels(block, bytes);
    }
    // Asked for as zeros, a kept block reads as zeros.
    auto* zeros = static_cast<unsigned char*>(gfx::allocatePixels(bytes, gfx::PixelContents::Zeros));
    EXPECT_TRUE(std::all_of(zeros, zeros + bytes, [](unsigned char c) { return c == 0; }));
    gfx::releasePixels(zeros, bytes);
}

// Middling blocks are cut from shared pages: blocks alive at once never overlap, keep what was
// written to them whatever comes and goes around them, and one asked for as zeros reads as zeros
// where an earlier block of the same page lay.
TEST(PixelMemory, MiddlingBlocksSharingPagesKeepToThemselves) {
    struct Block {
        std::uint8_t* at;
        std::size_t bytes;
        std::uint8_t fill;
    };
    auto intact = [](const Block& b) {
        return std::all_of(b.at, b.at + b.bytes, [&](std::uint8_t c) { return c == b.fill; });
    };
    std::vector<Block> blocks;
    std::uint8_t next = 1;
    auto add = [&](std::size_t bytes, gfx::PixelContents contents) {
        auto* at = static_cast<std::uint8_t*>(gfx::allocatePixels(bytes, contents));
        if (contents == gfx::PixelContents::Zeros) {
            EXPECT_TRUE(std::all_of(at, at + bytes, [](std::uint8_t c) { return c == 0; })) << bytes;
        }
        std::fill(at, at + bytes, next);
        blocks.push_back({at, bytes, next++});
    };
    // Sizes that fill a page unevenly, so that later ones start a new page while the first still
    // holds blocks.
    for (std::size_t kb : {256, 700, 999, 300, 257, 640, 820}) add(kb * 1024 + 3, gfx::PixelContents::Any);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t j = i + 1; j < blocks.size(); ++j)
            EXPECT_TRUE(blocks[i].at + blocks[i].bytes <= blocks[j].at || blocks[j].at + blocks[j].bytes <= blocks[i].at)
                << i << " and " << j << " overlap";
    // Every other block goes, then new ones come, some asked for as zeros.
    for (std::size_t i = 0; i < blocks.size(); i += 2) gfx::releasePixels(blocks[i].at, blocks[i].bytes);
    std::vector<Block> kept;
    for (std::size_t i = 1; i < blocks.size(); i += 2) kept.push_back(blocks[i]);
    blocks = kept;
    for (std::size_t kb : {512, 300, 900, 260}) add(kb * 1024, gfx::PixelContents::Zeros);
    for (const Block& b : blocks) EXPECT_TRUE(intact(b)) << int(b.fill);
    // All of them gone, the page being filled is filled again from its start, as zeros when asked.
    for (const Block& b : blocks) gfx::releasePixels(b.at, b.bytes);
    blocks.clear();
    for (int round = 0; round < 3; ++round) {
        add(600 * 1024, gfx::PixelContents::Zeros);
        add(600 * 1024, gfx::PixelContents::Zeros);
        for (const Block& b : blocks) gfx::releasePixels(b.at, b.bytes);
        blocks.clear();
    }
}
