// PNG and JPEG round trips, header sizes, EXIF orientation and damaged input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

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

// The checksum of the PNG's stream, worked out sixteen bytes at a time, is zlib's: bytes at their
// largest (where the running sums come nearest their limit), noise, and every length around a
// step and around the point where the sums are reduced, started afresh and continued.
TEST(Codecs, AdlerChecksumIsZlibs) {
    std::vector<std::uint8_t> noise(40000), full(40000, 0xFF);
    std::srand(11);
    for (auto& b : noise) b = static_cast<std::uint8_t>(std::rand());
    for (const auto* bytes : {&noise, &full}) {
        for (std::size_t n : {0, 1, 15, 16, 17, 5551, 5552, 5553, 5552 * 2 + 7, 40000}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(detail::adler32(1, bytes->data(), n), ::adler32(1, bytes->data(), static_cast<uInt>(n)));
            const std::size_t half = n / 3;
            const auto first = detail::adler32(1, bytes->data(), half);
            EXPECT_EQ(detail::adler32(first, bytes->data() + half, n - half),
                      ::adler32(1, bytes->data(), static_cast<uInt>(n)));
        }
    }
}

// Large images are written by our own filter choice and zlib stream, small ones by libpng; both
// must give libpng's file byte for byte (screenshots are compared as files).
namespace {

// The filtered rows a PNG file's stream inflates to (zlib checks the stream's checksum on the
// way); empty when the file or its stream is damaged.
Bytes inflatedRows(const Bytes& png) {
    Bytes stream;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t n = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 | std::size_t{png[at + 2]} << 8 | png[at + 3];
        if (at + 12 + n > png.size()) return {};
        if (std::equal(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8, "IDAT"))
            stream.insert(stream.end(), png.begin() + static_cast<long>(at) + 8, png.begin() + static_cast<long>(at + 8 + n));
        at += 12 + n;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    Bytes rows(1 << 16);
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.total_out == rows.size()) rows.resize(rows.size() * 2);
        z.next_out = rows.data() + z.total_out;
        z.avail_out = static_cast<uInt>(rows.size() - z.total_out);
        rc = inflate(&z, Z_NO_FLUSH);
    }
    rows.resize(z.total_out);
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? rows : Bytes{};
}

}  // namespace

// Our writer against libpng's: the same filtered rows (so the same filter for every row), the
// same pixels back, and the same file while the rows fit one segment. Past that the stream is
// compressed a segment at a time: the cases cross seams at odd rows, end on a short segment and
// have rows longer than a segment, where matches must reach back over a seam.
TEST(Codecs, PngRowsAreLibpngsForEveryKindOfPicture) {
    auto make = [](int w, int h, auto pixel) {
        Bitmap b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.setPixel(x, y, pixel(x, y));
        return b;
    };
    std::srand(7);
    auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
    auto screen = [](int x, int y) {
        if (y < 64) return Rgba{40, 120, 200, 230};
        if ((x / 3 + y / 5) % 7 == 0 && y % 40 < 18) return Rgba{20, 20, 20, 255};
        return Rgba{245, 245, 245, 255};
    };
    const struct {
        const char* name;
        Bitmap bitmap;
    } cases[] = {
        {"noise: incompressible, many IDAT chunks",
         make(300, 200, [&](int, int) { return Rgba{byte(std::rand()), byte(std::rand()), byte(std::rand()), byte(std::rand())}; })},
        {"a screen of one segment", make(640, 100, screen)},
        {"all transparent: every row a tie between the filters",
         make(200, 100, [](int, int) { return Rgba{0, 0, 0, 0}; })},
        {"odd width, gradients each way: rows pick different filters",
         make(257, 70, [&](int x, int y) {
             return y % 2 ? Rgba{byte(x * 3), byte(x), byte(255 - x), 255} : Rgba{byte(y * 5), byte(y * 9), 7, byte(128 + y)};
         })},
        {"two pixels wide and tall enough for our own writer",
         make(2, 2000, [&](int x, int y) { return Rgba{byte(x * 200), byte(y), byte(y / 3), 255}; })},
        {"small: libpng's own narrower window", make(20, 20, [&](int x, int y) { return Rgba{byte(x * 9), byte(y * 9), 0, 255}; })},
        {"a capture: many segments, the last one short", make(640, 1136, screen)},
        {"noise over several segments",
         make(500, 400, [&](int, int) { return Rgba{byte(std::rand()), byte(std::rand()), byte(std::rand()), 255}; })},
        {"rows longer than a segment, repeating across the seams",
         make(70000, 3, [&](int x, int) { return Rgba{byte(x % 251), byte(x / 7), byte(x % 13 * 19), 255}; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes ours = encodePng(c.bitmap), libpng = detail::encodePngWithLibpng(c.bitmap);
        ASSERT_FALSE(ours.empty());
        const Bytes rows = inflatedRows(ours);
        ASSERT_FALSE(rows.empty());
        EXPECT_TRUE(rows == inflatedRows(libpng));
        if ((c.bitmap.stride() + 1) * static_cast<std::size_t>(c.bitmap.height()) <= detail::kPngSegmentBytes) {
            EXPECT_TRUE(ours == libpng);
        }
        // Read back whole, however long its rows.
        const auto picture = decodePicture(ours.data(), ours.size(), DecodeLimits{0, 0, kMaxDecodedPixels, 1 << 20});
        ASSERT_TRUE(picture);
        const Bitmap* back = &picture->bitmap;
        ASSERT_TRUE(back->width() == c.bitmap.width() && back->height() == c.bitmap.height());
        EXPECT_TRUE(std::equal(back->data(), back->data() + back->stride() * back->height(), c.bitmap.data()));
    }
}

// A writer made ahead for a picture's size writes the file encodePng writes; given a picture of
// another size, or a second picture, it writes that one all the same; and one given nothing lets
// its waiting threads go.
TEST(Codecs, PngWriterMadeAheadWritesWhatItIsGiven) {
    Bitmap capture(640, 1136, Rgba{245, 245, 245, 255}), other(300, 700, Rgba{10, 20, 30, 255});
    for (int y = 0; y < 1136; y += 3)
        for (int x = y % 5; x < 640; x += 7) capture.setPixel(x, y, Rgba{20, 20, 20, 255});
    for (int x = 0; x < 300; ++x) other.setPixel(x, x % 700, Rgba{200, 0, 0, 128});
    const Bytes expected = encodePng(capture), expectedOther = encodePng(other);
    ASSERT_FALSE(expected.empty());
    {
        PngWriter writer(640, 1136);
        EXPECT_TRUE(writer.encode(capture) == expected);
        EXPECT_TRUE(writer.encode(other) == expectedOther);
    }
    {
        PngWriter writer(640, 1136);
        EXPECT_TRUE(writer.encode(other) == expectedOther);
    }
    { PngWriter unused(640, 1136); }
    {
        PngWriter empty(0, 0);
        EXPECT_TRUE(empty.encode(Bitmap{}).empty());
        EXPECT_TRUE(empty.encode(capture) == expected);
    }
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

namespace {
// A PNG whose header promises `w` x `h` pixels, followed by nothing readable.
Bytes pngHeaderOnly(std::uint32_t w, std::uint32_t h) {
    Bytes png = encodePng(Bitmap(1, 1, Rgba{1, 2, 3, 255}));
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
    }
    return png;
}
}  // namespace

TEST(CodecLimits, LargePicturesAreReducedWhileDecodingAndAbsurdOnesRefused) {
    struct Case {
        const char* what;
        ImageFormat format;
        int width, height;
        DecodeLimits limits;
        int wantWidth, wantHeight;
    };
    const Case cases[] = {
        {"PNG under the cap", ImageFormat::Png, 40, 30, {0, 0, 1200}, 40, 30},
        {"PNG over the cap: rows averaged by 3", ImageFormat::Png, 100, 80, {0, 0, 1000}, 34, 27},
        {"JPEG over the cap: scaled by the codec, then rows", ImageFormat::Jpeg, 100, 80, {0, 0, 1000}, 25, 20},
        {"PNG for a box: never smaller than the box", ImageFormat::Png, 400, 300, {100, 100}, 134, 100},
        {"JPEG for a box", ImageFormat::Jpeg, 400, 300, {100, 100}, 200, 150},
        {"a box larger than the picture", ImageFormat::Png, 40, 30, {400, 300}, 40, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bitmap source(c.width, c.height, Rgba{200, 40, 40, 255});
        const Bytes data = c.format == ImageFormat::Png ? encodePng(source) : encodeJpeg(source, 0.95);
        auto picture = decodePicture(data.data(), data.size(), c.limits);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->source.width, c.width);
        EXPECT_EQ(picture->source.height, c.height);
        EXPECT_EQ(picture->bitmap.width(), c.wantWidth);
        EXPECT_EQ(picture->bitmap.height(), c.wantHeight);
        Rgba mid = picture->bitmap.pixel(c.wantWidth / 2, c.wantHeight / 2);
        EXPECT_NEAR(mid.r, 200, 8);
        EXPECT_NEAR(mid.g, 40, 8);
        EXPECT_EQ(mid.a, 255);
    }
    // Pictures whose headers promise more than a decoder takes are refused before any work.
    for (auto [w, h] : {std::pair{16384u, 16384u}, std::pair{65536u, 1025u}}) {
        const Bytes huge = pngHeaderOnly(w, h);
        EXPECT_FALSE(decodePicture(huge.data(), huge.size(), {}));
        EXPECT_FALSE(decodeImage(huge));
    }
}

TEST(CodecLimits, TheReductionFactorKeepsTheCapAndTheBox) {
    struct Case {
        PixelSize source;
        DecodeLimits limits;
        int factor;
    };
    const Case cases[] = {
        {{4096, 4096}, {}, 1},       {{4097, 4096}, {}, 2},         {{16384, 16384}, {}, 4},
        {{65535, 65535}, {}, 16},         {{640, 480}, {114, 114}, 4},   {{640, 480}, {114, 0}, 5},
        {{10, 10}, {0, 0, 0}, 10},   {{0, 10}, {}, 1},
        // No side longer than one drawn at any size, however few the pixels, and even for a box.
        {{16384, 1024}, {}, 1},      {{16385, 1}, {}, 2},           {{60, 65000}, {}, 4},
        {{40000, 100}, {40000, 100}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source.width) + "x" + std::to_string(c.source.height));
        EXPECT_EQ(reductionFactor(c.source, c.limits), c.factor);
    }
}

TEST(CodecLimits, ReducedPixelsAreAveragedByAlpha) {
    // Opaque red beside transparent pixels: the average stays red, half covered.
    Bitmap b(2, 2);
    b.setPixel(0, 0, Rgba{255, 0, 0, 255});
    b.setPixel(1, 1, Rgba{255, 0, 0, 255});
    const Bytes png = encodePng(b);
    auto picture = decodePicture(png.data(), png.size(), DecodeLimits{0, 0, 1});
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->bitmap.width(), 1);
    EXPECT_EQ(picture->bitmap.pixel(0, 0), (Rgba{255, 0, 0, 128}));
}
