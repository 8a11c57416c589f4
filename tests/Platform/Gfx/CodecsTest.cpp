// PNG and JPEG round trips, header sizes, EXIF orientation and damaged input.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Gfx/Bitmap.h"
#include "Platform/Gfx/Codecs.h"

using namespace gfx;

namespace {
// A 4 x 3 raster with a distinct colour per pixel and some transparency.
Bitmap sample() {
    Bitmap b(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            b.setPixel(x, y, Rgba{static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 100),
                                  static_cast<std::uint8_t>(200 - x * 10), static_cast<std::uint8_t>(x == 3 ? 128 : 255)});
    return b;
}

// A JPEG with an EXIF APP1 segment holding only the orientation tag.
Bytes withExifOrientation(const Bytes& jpeg, int orientation, bool bigEndian) {
    Bytes tiff;
    auto u16 = [&](unsigned v) {
        if (bigEndian) {
            tiff.push_back(static_cast<std::uint8_t>(v >> 8));
            tiff.push_back(static_cast<std::uint8_t>(v));
        } else {
            tiff.push_back(static_cast<std::uint8_t>(v));
            tiff.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    };
    auto u32 = [&](unsigned v) {
        if (bigEndian) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    tiff.push_back(bigEndian ? 'M' : 'I');
    tiff.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    u32(8);
    u16(1);           // one entry
    u16(0x0112);      // Orientation
    u16(3);           // SHORT
    u32(1);           // count
    u16(static_cast<unsigned>(orientation));
    u16(0);
    u32(0);           // no next IFD
    Bytes app1{0xFF, 0xE1};
    std::size_t len = 2 + 6 + tiff.size();
    app1.push_back(static_cast<std::uint8_t>(len >> 8));
    app1.push_back(static_cast<std::uint8_t>(len));
    for (char c : std::string("Exif\0\0", 6)) app1.push_back(static_cast<std::uint8_t>(c));
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    Bytes out(jpeg.begin(), jpeg.begin() + 2);  // SOI
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}
}  // namespace

TEST(Codecs, PngRoundTripKeepsEveryPixelIncludingAlpha) {
    Bitmap b = sample();
    Bytes png = encodePng(b);
    ASSERT_EQ(sniffFormat(png), ImageFormat::Png);
    auto size = readPixelSize(png.data(), png.size());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 4);
    EXPECT_EQ(size->height, 3);
    auto decoded = decodeImage(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, b);
}

TEST(Codecs, JpegRoundTripIsCloseAtHighQualityAndSmallerAtLowQuality) {
    Bitmap b(32, 16, Rgba{200, 40, 90, 255});
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y) b.setPixel(x, y, Rgba{20, 180, 60, 255});
    Bytes high = encodeJpeg(b, 1.0), low = encodeJpeg(b, 0.0);
    ASSERT_EQ(sniffFormat(high), ImageFormat::Jpeg);
    EXPECT_LT(low.size(), high.size());
    auto d = decodeImage(high);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->width(), 32);
    ASSERT_EQ(d->height(), 16);
    for (auto [x, y] : {std::pair{4, 4}, std::pair{28, 10}}) {
        Rgba want = b.pixel(x, y), got = d->pixel(x, y);
        EXPECT_LE(std::abs(want.r - got.r), 6);
        EXPECT_LE(std::abs(want.g - got.g), 6);
        EXPECT_LE(std::abs(want.b - got.b), 6);
        EXPECT_EQ(got.a, 255);
    }
    auto size = readPixelSize(high.data(), high.size());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 32);
}

TEST(Codecs, JpegEncodingCompositesTransparencyOverWhite) {
    Bitmap b(8, 8, Rgba{0, 0, 0, 0});
    auto d = decodeImage(encodeJpeg(b, 1.0));
    ASSERT_TRUE(d);
    EXPECT_GE(d->pixel(3, 3).r, 250);
}

TEST(Codecs, ExifOrientationIsReadInBothByteOrders) {
    Bytes jpeg = encodeJpeg(Bitmap(4, 2, Rgba{1, 2, 3, 255}), 0.8);
    EXPECT_EQ(jpegExifOrientation(jpeg), 1);  // none
    for (int o = 1; o <= 8; ++o) {
        EXPECT_EQ(jpegExifOrientation(withExifOrientation(jpeg, o, false)), o);
        EXPECT_EQ(jpegExifOrientation(withExifOrientation(jpeg, o, true)), o);
    }
    EXPECT_EQ(jpegExifOrientation(withExifOrientation(jpeg, 9, false)), 1);  // out of range
    // The tagged file still decodes.
    EXPECT_TRUE(decodeImage(withExifOrientation(jpeg, 6, false)));
}

TEST(Codecs, DamagedOrForeignDataGivesNothing) {
    Bytes png = encodePng(sample()), jpeg = encodeJpeg(sample(), 0.9);
    const Bytes inputs[] = {
        {},
        Bytes{'G', 'I', 'F', '8', '9', 'a'},
        Bytes(png.begin(), png.begin() + 30),
        Bytes(jpeg.begin(), jpeg.begin() + 20),
    };
    for (const auto& in : inputs) {
        EXPECT_FALSE(decodeImage(in));
        EXPECT_EQ(jpegExifOrientation(in), 1);
    }
    Bytes flipped = png;
    flipped[png.size() / 2] ^= 0xFF;  // corrupt data inside the image stream
    EXPECT_FALSE(decodeImage(flipped));
}

TEST(Bitmap, UprightFromExifTurnsAndMirrorsTheRaster) {
    // 2 x 1 raster: A B. Expected upright pixels in reading order.
    Rgba A{255, 0, 0, 255}, B{0, 0, 255, 255};
    Bitmap b(2, 1);
    b.setPixel(0, 0, A);
    b.setPixel(1, 0, B);
    struct Case {
        int exif;
        int w, h;
        std::vector<Rgba> pixels;
    };
    const Case cases[] = {
        {1, 2, 1, {A, B}}, {2, 2, 1, {B, A}}, {3, 2, 1, {B, A}}, {4, 2, 1, {A, B}},
        {5, 1, 2, {A, B}}, {6, 1, 2, {A, B}}, {7, 1, 2, {B, A}}, {8, 1, 2, {B, A}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exif);
        Bitmap u = b.uprightFromExif(c.exif);
        ASSERT_EQ(u.width(), c.w);
        ASSERT_EQ(u.height(), c.h);
        std::vector<Rgba> got;
        for (int y = 0; y < u.height(); ++y)
            for (int x = 0; x < u.width(); ++x) got.push_back(u.pixel(x, y));
        EXPECT_EQ(got, c.pixels);
    }
}
