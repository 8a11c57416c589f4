/*
 * Creates, reads and transforms RGBA rasters stored as four bytes per pixel, row after row. Each
 * transform builds a new raster through setPixel or copyRowsTo and leaves the source unchanged.
 */
#include "Platform/Gfx/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gfx {

Bitmap::Bitmap(int width, int height, Rgba fill) {
    // The product is taken in long long, so 70000 by 70000 is refused rather than overflowing int;
    // a refused size leaves an empty raster.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) return;
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<std::size_t>(width) * height * 4);  // zeroed: transparent black
    // resize has already zeroed the bytes, so a transparent black fill is skipped.
    if (fill != Rgba{}) this->fill(fill);
}

Rgba Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // Pixel (2, 1) in a raster 3 wide starts at byte (1 * 3 + 2) * 4 = 20.
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

void Bitmap::setPixel(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Bitmap::fill(Rgba c) {
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = c.r;
        pixels_[i + 1] = c.g;
        pixels_[i + 2] = c.b;
        pixels_[i + 3] = c.a;
    }
}

Bitmap Bitmap::scaled(int width, int height) const {
    if (width <= 0 || height <= 0 || isEmpty()) return Bitmap{};
    if (width == width_ && height == height_) return *this;
    Bitmap out(width, height);
    // Pixel centres are mapped. Halving 4 to 2 gives sx 2, so target x 0 samples source 0.5, half
    // each of pixels 0 and 1; the clamp keeps edge samples inside the source.
    double sx = static_cast<double>(width_) / width, sy = static_cast<double>(height_) / height;
    for (int y = 0; y < height; ++y) {
        double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, static_cast<double>(height_ - 1));
        int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, height_ - 1);
        double wy = fy - y0;
        for (int x = 0; x < width; ++x) {
            double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, static_cast<double>(width_ - 1));
            int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, width_ - 1);
            double wx = fx - x0;
            Rgba c[4] = {pixel(x0, y0), pixel(x1, y0), pixel(x0, y1), pixel(x1, y1)};
            double w[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
            // Weighted by alpha so transparent neighbours do not darken the edges.
            double a = 0, r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                double wa = w[k] * c[k].a;
                a += wa;
                r += wa * c[k].r;
                g += wa * c[k].g;
                b += wa * c[k].b;
            }
            Rgba o;
            if (a > 0) {
                o.r = static_cast<std::uint8_t>(std::lround(r / a));
                o.g = static_cast<std::uint8_t>(std::lround(g / a));
                o.b = static_cast<std::uint8_t>(std::lround(b / a));
                // The weights sum to 1, so alpha stays within 255, and min guards against
                // rounding. When all four neighbours are transparent, o stays transparent black.
                o.a = static_cast<std::uint8_t>(std::lround(std::min(a, 255.0)));
            }
            out.setPixel(x, y, o);
        }
    }
    return out;
}

Bitmap Bitmap::cropped(int x, int y, int width, int height) const {
    int x0 = std::max(0, x), y0 = std::max(0, y);
    // Clipping example: cropped(-2, -2, 5, 5) on a 4 by 4 raster keeps x and y 0..3, a 3 by 3
    // result.
    int x1 = std::min(width_, x + width), y1 = std::min(height_, y + height);
    if (x1 <= x0 || y1 <= y0) return Bitmap{};
    Bitmap out(x1 - x0, y1 - y0);
    copyRowsTo(out, x0, y0, x1 - x0, y1 - y0);
    return out;
}

Bitmap Bitmap::onCanvas(int width, int height) const& {
    Bitmap out(width, height);
    // When the requested size is refused or not positive, out is empty, the copied width or height
    // is 0, and copyRowsTo does nothing.
    copyRowsTo(out, 0, 0, std::min(width_, out.width_), std::min(height_, out.height_));
    return out;
}

Bitmap Bitmap::onCanvas(int width, int height) && {
    // Only the matching size takes the pixels over; any other size copies through the const
    // overload.
    if (width == width_ && height == height_) return std::move(*this);
    return static_cast<const Bitmap&>(*this).onCanvas(width, height);
}

void Bitmap::copyRowsTo(Bitmap& to, int x, int y, int width, int height) const {
    if (width <= 0 || height <= 0) return;
    for (int r = 0; r < height; ++r)
        std::copy_n(&pixels_[(static_cast<std::size_t>(y + r) * width_ + x) * 4], static_cast<std::size_t>(width) * 4,
                    &to.pixels_[static_cast<std::size_t>(r) * to.stride()]);
}

Bitmap Bitmap::rotatedQuarterTurns(int turns, bool mirror) const {
    // Turns are normalised into 0..3, so -1 becomes 3.
    turns = ((turns % 4) + 4) % 4;
    bool swap = turns % 2 == 1;
    // An odd number of turns swaps width and height.
    Bitmap out(swap ? height_ : width_, swap ? width_ : height_);
    if (isEmpty()) return out;
    int ow = out.width_;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            int nx, ny;
            switch (turns) {
                case 0: nx = x, ny = y; break;
                // With one turn, the top-left pixel of a raster 3 high goes to (2, 0), the
                // top-right.
                case 1: nx = height_ - 1 - y, ny = x; break;
                case 2: nx = width_ - 1 - x, ny = height_ - 1 - y; break;
                default: nx = y, ny = width_ - 1 - x; break;
            }
            // Mirroring uses the output width, so it applies after the turn.
            if (mirror) nx = ow - 1 - nx;
            out.setPixel(nx, ny, pixel(x, y));
        }
    return out;
}

Bitmap Bitmap::uprightFromExif(int o) const {
    // EXIF: 1 normal, 2 mirrored, 3 turned 180, 4 flipped vertically, 5 transposed,
    // 6 needs 90 clockwise, 7 transversed, 8 needs 90 counter-clockwise.
    switch (o) {
        case 2: return rotatedQuarterTurns(0, true);
        case 3: return rotatedQuarterTurns(2, false);
        case 4: return rotatedQuarterTurns(2, true);
        case 5: return rotatedQuarterTurns(1, true);
        case 6: return rotatedQuarterTurns(1, false);
        case 7: return rotatedQuarterTurns(3, true);
        case 8: return rotatedQuarterTurns(3, false);
        // Orientation 1 and values outside 1..8 give an unchanged copy.
        default: return *this;
    }
}

}  // namespace gfx
