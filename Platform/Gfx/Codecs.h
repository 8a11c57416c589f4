#pragma once
// PNG and JPEG reading and writing (libpng, libjpeg-turbo) and the orientation tag of JPEG
// files. Decoders never throw: damaged or unknown data gives an empty result.
//
// Pictures come from outside, so every decode is bounded: a picture whose header promises more
// pixels than a source limit is refused before anything is allocated, and a picture larger than
// the decoded limit (or than the box it is wanted for) is reduced by a whole factor while it is
// decoded (JPEG by the codec's own scaling, both by averaging rows as they arrive), so the full
// raster of a huge picture is never held.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Gfx/Bitmap.h"

namespace gfx {

using Bytes = std::vector<std::uint8_t>;

enum class ImageFormat { Unknown, Png, Jpeg };

ImageFormat sniffFormat(const std::uint8_t* data, std::size_t size);
inline ImageFormat sniffFormat(const Bytes& b) { return sniffFormat(b.data(), b.size()); }

// The most pixels a decoded picture holds (64 MB of RGBA); larger pictures are reduced.
inline constexpr long long kMaxDecodedPixels = 4096LL * 4096LL;
// The longest side a decoded picture has, so that it is drawn at any size: Cairo holds no side
// longer than 32767 pixels, and a picture drawn smaller is sampled up to half a destination
// pixel's worth of its own pixels beyond its edge (half its side, shrunk to a pixel), which must
// stay within the same range. A picture of fewer pixels than the cap but a longer side (a strip
// 40000 pixels wide) is reduced all the same.
inline constexpr int kMaxDecodedSide = 16384;
// The most pixels a picture may have to be decoded at all. A PNG is inflated whole even when it
// is reduced (about 70 ms per million pixels), so its limit is lower than a JPEG's, whose
// scaled decoding skips most of the work.
inline constexpr long long kMaxPngSourcePixels = 1LL << 26;
inline constexpr long long kMaxJpegSourcePixels = 1LL << 28;

struct DecodeLimits {
    // The box the picture is wanted for, in pixels (0: no box). A larger picture is reduced by
    // the largest whole factor that keeps it at least this large in one of its sides.
    int fitWidth = 0;
    int fitHeight = 0;
    // Never more pixels than `maxPixels` in the result, nor a side longer than `maxSide`.
    long long maxPixels = kMaxDecodedPixels;
    int maxSide = kMaxDecodedSide;
};

// Pixel size read from the header only (no decoding), or nothing.
struct PixelSize {
    int width = 0, height = 0;
};

struct DecodedPicture {
    Bitmap bitmap;
    PixelSize source;  // the picture's own size (larger than the bitmap's when reduced)
};

// Decoded pixels within `limits`, or nothing when the data is not a readable PNG or JPEG or the
// picture is over its source limit.
std::optional<DecodedPicture> decodePicture(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits);
// The whole factor a picture of `source` size is reduced by under `limits`.
int reductionFactor(PixelSize source, const DecodeLimits& limits);

// Decoded pixels (within the default limits), or nothing when the data is not a readable PNG or JPEG.
std::optional<Bitmap> decodePng(const std::uint8_t* data, std::size_t size);
std::optional<Bitmap> decodeJpeg(const std::uint8_t* data, std::size_t size);
std::optional<Bitmap> decodeImage(const std::uint8_t* data, std::size_t size);  // by signature
inline std::optional<Bitmap> decodeImage(const Bytes& b) { return decodeImage(b.data(), b.size()); }

std::optional<PixelSize> readPixelSize(const std::uint8_t* data, std::size_t size);

// The EXIF orientation (1..8) of a JPEG; 1 when the file has none or it is unreadable.
int jpegExifOrientation(const std::uint8_t* data, std::size_t size);
inline int jpegExifOrientation(const Bytes& b) { return jpegExifOrientation(b.data(), b.size()); }

// PNG with alpha (8-bit RGBA). Empty for an empty bitmap.
Bytes encodePng(const Bitmap& bitmap);
// Writes one picture as encodePng does. Made for the picture's size before the picture is drawn,
// it starts its threads meanwhile, so that compressing begins at once when the picture is handed
// to encode(). A picture of another size is written all the same. The threads end with encode()
// or with the writer.
class PngWriter {
public:
    PngWriter(int width, int height);
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    Bytes encode(const Bitmap& bitmap);  // empty for an empty bitmap or when it cannot be written

private:
    struct Work;
    std::unique_ptr<Work> work_;
};
namespace detail {
// The same file written by libpng row by row. encodePng writes larger images itself: their
// filtered rows are libpng's, and so are the file's bytes while the filtered rows fit in one
// segment of kPngSegmentBytes; beyond, the compressed stream is cut otherwise (see Codecs.cpp).
Bytes encodePngWithLibpng(const Bitmap& bitmap);
inline constexpr std::size_t kPngSegmentBytes = 256 * 1024;
// The Adler-32 checksum of `n` bytes continued from `adler` (1 to start), as zlib's adler32 gives
// it; sixteen bytes at a time.
std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t n);
}  // namespace detail
// Baseline JPEG; `quality` 0..1 (the platform's scale), mapped to libjpeg's 0..100. Alpha is
// composited over white. Empty for an empty bitmap.
Bytes encodeJpeg(const Bitmap& bitmap, double quality);

// Whole-file helpers; an unreadable file gives an empty result.
std::optional<Bytes> readFile(const std::string& path);

}  // namespace gfx
