#pragma once
// Images: shared and immutable. An image holds decoded pixels (gfx::Bitmap) with a scale (2 for
// "@2x" files) and an orientation (from a JPEG's EXIF tag), and optionally stretch caps. Bundle
// images are found by name and cached; a bundle PNG is decoded the first time its pixels are
// asked for (its size comes from its header), so a picture a screen keeps beneath another is
// never decoded. A placeholder image has a name and a size but no pixels; it stands only for
// pictures that are missing, and says so (isPlaceholder()).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Geometry/Geometry.h"
#include "Platform/Gfx/Bitmap.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Gfx/Picture.h"
#include "Platform/UI/View.h"

namespace ui {

// The platform's eight orientations, in its order.
enum class ImageOrientation {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    UpMirrored = 4,
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

ImageOrientation orientationFromExif(int exifValue);  // 1..8; others: Up
int exifFromOrientation(ImageOrientation o);

class Image : public gfx::Picture {
public:
    using Ptr = std::shared_ptr<Image>;

    // A bundle image: tries `name`, then `name@2x`, with the extension in the name or else
    // "png" then "jpg". Cached by name. Null when no such resource exists or it cannot be read.
    // A PNG's pixels are decoded when first asked for; one whose header reads but whose body
    // does not decode then has none (hasPixels() is false) and draws as nothing.
    static Ptr named(const std::string& name);
    static void clearNamedCache();
    // A file (PNG or JPEG); "@2x" in the file name gives scale 2. Null when unreadable.
    static Ptr fromFile(const std::string& path, const gfx::DecodeLimits& limits = {});
    // Encoded bytes (PNG or JPEG). Null when not an image. A picture over the limits is decoded
    // reduced and keeps its size in points (its scale drops instead), so layouts do not change.
    static Ptr fromData(const std::vector<std::uint8_t>& bytes, double scale = 1, const gfx::DecodeLimits& limits = {});
    static Ptr fromBitmap(gfx::Bitmap bitmap, double scale = 1, ImageOrientation orientation = ImageOrientation::Up);
    // A size-only stand-in for a missing picture (no pixels).
    static Ptr placeholder(const std::string& name, Size size);

    // Size in points: pixel size / scale, width and height swapped for the left/right orientations.
    Size size() const;
    double scale() const { return scale_; }
    ImageOrientation orientation() const { return orientation_; }
    // The name (bundle images), path (files) or empty.
    const std::string& name() const { return name_; }
    bool isPlaceholder() const { return placeholder_; }
    bool hasPixels() const { return !placeholder_ && pixels() && !pixels()->isEmpty(); }
    // Pixels as stored (not turned by the orientation); empty for placeholders.
    const gfx::Bitmap& bitmap() const;
    // The same pixels, shared by this image and the copies made from it (stretchable, upright
    // when already upright): they never change, so their owner identifies them.
    const std::shared_ptr<const gfx::Bitmap>& sharedBitmap() const { return pixels(); }
    int pixelWidth() const;
    int pixelHeight() const;

    // ---- as the drawing library sees it ----
    const std::shared_ptr<const gfx::Bitmap>& storedPixels() const override { return pixels(); }
    int storedOrientation() const override { return exifFromOrientation(orientation_); }
    double pixelsPerPoint() const override { return scale_; }

    // ---- stretching ----
    // A copy that stretches only its middle: `leftCap` points kept on the left (and as many on
    // the right, the middle column being the one point after the cap), `topCap` likewise.
    Ptr stretchableImage(int leftCap, int topCap) const;
    int leftCapWidth() const { return leftCap_; }
    int topCapHeight() const { return topCap_; }
    bool isStretchable() const { return leftCap_ > 0 || topCap_ > 0; }
    // Caps as insets: left = leftCap, right = width - leftCap - 1 (0 when no cap); same for top.
    EdgeInsets capInsets() const;

    // ---- derived images ----
    // Pixels turned so that the orientation is Up.
    Ptr uprightImage() const;
    // Upright and scaled to `size` points (at this image's scale).
    Ptr scaledToSize(Size size) const;
    // A part of the upright image, `rect` in points.
    Ptr cropped(const Rect& rect) const;
    // The image drawn into a canvas of `canvas` points with `mode` (transparent outside).
    Ptr drawnInCanvas(Size canvas, ContentMode mode) const;

    // Where an image of `imageSize` is drawn inside `rect` with `mode` (may exceed `rect`).
    static Rect rectForContentMode(Size imageSize, const Rect& rect, ContentMode mode);

    // ---- encoding (empty for placeholders) ----
    std::vector<std::uint8_t> pngData() const;
    std::vector<std::uint8_t> jpegData(double quality) const;  // quality 0..1

    Image() = default;  // use the factories

private:
    // A file's bytes, decoded the first time the pixels are asked for; shared by an image and its
    // copies, and safe to ask from any thread.
    struct PendingPixels {
        std::once_flag once;
        std::vector<std::uint8_t> bytes;
        std::shared_ptr<const gfx::Bitmap> pixels;
    };
    const std::shared_ptr<const gfx::Bitmap>& pixels() const;
    // A PNG file's image, decoded later from `bytes`, which it takes; null, with `bytes` left as
    // they are, when its header does not read or its pixels would be reduced (those are decoded
    // at once, as fromData does).
    static Ptr pendingPng(std::vector<std::uint8_t>&& bytes, double scale);

    std::string name_;
    std::shared_ptr<const gfx::Bitmap> bitmap_;  // shared between an image and its stretchable copies
    std::shared_ptr<PendingPixels> pending_;     // instead of bitmap_ until decoded
    int pendingWidth_ = 0, pendingHeight_ = 0;   // the pending picture's size, from its header
    double scale_ = 1;
    ImageOrientation orientation_ = ImageOrientation::Up;
    int leftCap_ = 0;
    int topCap_ = 0;
    bool placeholder_ = false;
    Size placeholderSize_;
};

using ImagePtr = std::shared_ptr<Image>;

// The decoded pixels of pictures from outside that one screen may hold at once; the web view
// keeps a page's pictures within the same figure. A picture that does not fit is not shown.
// For the main thread.
class PictureBudget : public std::enable_shared_from_this<PictureBudget> {
public:
    static constexpr long long kScreenPixels = 2 * gfx::kMaxDecodedPixels;
    // A hold on part of the budget: given back when the last copy goes.
    using Share = std::shared_ptr<const void>;

    explicit PictureBudget(long long limit = kScreenPixels) : limit_(limit) {}
    static std::shared_ptr<PictureBudget> create(long long limit = kScreenPixels) {
        return std::make_shared<PictureBudget>(limit);
    }
    // `pixels` of the budget, or null when they do not fit in what is left.
    Share take(long long pixels);
    long long used() const { return used_; }
    long long limit() const { return limit_; }

    // The budget of the screen `view` is on (that of the nearest view controller up its tree);
    // views on no screen share one of their own.
    static std::shared_ptr<PictureBudget> of(const View& view);

private:
    long long limit_;
    long long used_ = 0;
};

}  // namespace ui
