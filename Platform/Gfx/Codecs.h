#pragma once
// PNG and JPEG reading and writing (libpng, libjpeg-turbo) and the orientation tag of JPEG
// files. Decoders never throw: damaged or unknown data gives an empty result.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Gfx/Bitmap.h"

namespace gfx {

using Bytes = std::vector<std::uint8_t>;

enum class ImageFormat { Unknown, Png, Jpeg };

ImageFormat sniffFormat(const std::uint8_t* data, std::size_t size);
inline ImageFormat sniffFormat(const Bytes& b) { return sniffFormat(b.data(), b.size()); }

// Decoded pixels, or nothing when the data is not a readable PNG or JPEG.
std::optional<Bitmap> decodePng(const std::uint8_t* data, std::size_t size);
std::optional<Bitmap> decodeJpeg(const std::uint8_t* data, std::size_t size);
std::optional<Bitmap> decodeImage(const std::uint8_t* data, std::size_t size);  // by signature
inline std::optional<Bitmap> decodeImage(const Bytes& b) { return decodeImage(b.data(), b.size()); }

// Pixel size read from the header only (no decoding), or nothing.
struct PixelSize {
    int width = 0, height = 0;
};
std::optional<PixelSize> readPixelSize(const std::uint8_t* data, std::size_t size);

// The EXIF orientation (1..8) of a JPEG; 1 when the file has none or it is unreadable.
int jpegExifOrientation(const std::uint8_t* data, std::size_t size);
inline int jpegExifOrientation(const Bytes& b) { return jpegExifOrientation(b.data(), b.size()); }

// PNG with alpha (8-bit RGBA). Empty for an empty bitmap.
Bytes encodePng(const Bitmap& bitmap);
// Baseline JPEG; `quality` 0..1 (the platform's scale), mapped to libjpeg's 0..100. Alpha is
// composited over white. Empty for an empty bitmap.
Bytes encodeJpeg(const Bitmap& bitmap, double quality);

// Whole-file helpers; an unreadable file gives an empty result.
std::optional<Bytes> readFile(const std::string& path);

}  // namespace gfx
