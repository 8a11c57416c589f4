#pragma once
// An RGBA raster: 8 bits per channel, straight (not premultiplied) alpha, rows top to bottom
// without padding. Images, codecs and the renderer exchange pixels in this form.
#include <cstdint>
#include <vector>

#include "Platform/Gfx/PixelMemory.h"

namespace gfx {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

class Bitmap {
public:
    // No raster holds more pixels than this (1 GB); asking for more gives an empty one.
    static constexpr long long kMaxPixels = 1LL << 28;

    Bitmap() = default;
    Bitmap(int width, int height, Rgba fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }

    // Pixels outside the raster read as transparent black; writes outside are ignored.
    Rgba pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba c);
    void fill(Rgba c);

    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    const std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>& bytes() const { return pixels_; }

    // A copy scaled to `width` x `height` (bilinear; a raster of zero size when either is <= 0).
    Bitmap scaled(int width, int height) const;
    // The part inside (x, y, width, height), clipped to the raster.
    Bitmap cropped(int x, int y, int width, int height) const;
    // These pixels at the top-left of a raster of `width` x `height`: cut where they go past it,
    // transparent where they do not reach. Copied a row at a time; taken over whole when the
    // size is already that.
    Bitmap onCanvas(int width, int height) const&;
    Bitmap onCanvas(int width, int height) &&;
    // Turned by quarter turns clockwise (0..3), then mirrored left-right when `mirror`.
    Bitmap rotatedQuarterTurns(int quarterTurnsClockwise, bool mirrorHorizontally = false) const;
    // The upright raster of one stored with an EXIF orientation (1..8; other values: a copy).
    Bitmap uprightFromExif(int exifOrientation) const;

    bool operator==(const Bitmap&) const = default;

private:
    // `width` x `height` pixels from (x, y) of this raster to the top-left of `to`, a row at a time.
    void copyRowsTo(Bitmap& to, int x, int y, int width, int height) const;

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t, PixelAllocator<std::uint8_t>> pixels_;  // large ones mapped on their own
};

}  // namespace gfx
