/*
 * Images come from factories that either decode bytes at once (fromData, fromFile, fromBitmap) or,
 * for bundle PNGs that would decode at full size, keep the bytes and decode them on first use
 * behind a once flag. named first checks a cache keyed by bundle path and name, then searches the
 * name's stems and extensions in an order set by the device scale. Every derived image and
 * encoding goes through uprightImage, so its pixels carry orientation Up. PictureBudget counts the
 * pixels held per screen and hands out shares that give their count back when released.
 */
#include "Platform/UI/Image.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "Platform/Base/Bundle.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/UI/Device.h"

namespace ui {

namespace {
// Guards namedCache, which is a function-local static and so is built on first use.
std::mutex gCacheMutex;
std::map<std::string, ImagePtr>& namedCache() {
    static std::map<std::string, ImagePtr> cache;
    return cache;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string lower(std::string s) {
    // Bytes are passed to tolower as unsigned char, because tolower on a negative char is
    // undefined.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// "name@2x.png" and "name@2x" mark double-scale images.
double scaleFromName(std::string_view path) {
    auto slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = file.find_last_of('.');
    std::string_view stem = dot == std::string_view::npos ? file : file.substr(0, dot);
    if (endsWith(stem, "@2x")) return 2;
    if (endsWith(stem, "@3x")) return 3;
    return 1;
}

const gfx::Bitmap& emptyBitmap() {
    // A shared empty bitmap lets bitmap() return a reference when there are no pixels.
    static const gfx::Bitmap empty;
    return empty;
}
}  // namespace

ImageOrientation orientationFromExif(int v) {
    // EXIF values 2 to 8 map to the other orientations; 1 and any out-of-range value give Up.
    switch (v) {
        case 2: return ImageOrientation::UpMirrored;
        case 3: return ImageOrientation::Down;
        case 4: return ImageOrientation::DownMirrored;
        case 5: return ImageOrientation::LeftMirrored;
        case 6: return ImageOrientation::Right;
        case 7: return ImageOrientation::RightMirrored;
        case 8: return ImageOrientation::Left;
        default: return ImageOrientation::Up;
    }
}

int exifFromOrientation(ImageOrientation o) {
    // The inverse of orientationFromExif, so each orientation survives a round trip; Up gives 1.
    switch (o) {
        case ImageOrientation::UpMirrored: return 2;
        case ImageOrientation::Down: return 3;
        case ImageOrientation::DownMirrored: return 4;
        case ImageOrientation::LeftMirrored: return 5;
        case ImageOrientation::Right: return 6;
        case ImageOrientation::RightMirrored: return 7;
        case ImageOrientation::Left: return 8;
        default: return 1;
    }
}

const std::shared_ptr<const gfx::Bitmap>& Image::pixels() const {
    if (!pending_) return bitmap_;
    PendingPixels& p = *pending_;
    // The once flag makes the decode run a single time however many threads ask. The bytes are
    // freed whether or not the decode succeeds, so a failed decode leaves the pixels null for
    // good.
    std::call_once(p.once, [&p] {
        // Default limits are used here; pendingPng only defers pictures these limits would neither
        // reduce nor refuse.
        if (auto picture = gfx::decodePicture(p.bytes.data(), p.bytes.size(), {}))
            p.pixels = std::make_shared<const gfx::Bitmap>(std::move(picture->bitmap));
        p.bytes = {};
    });
    return p.pixels;
}

// Null pixels, as with placeholders or failed pending decodes, read as the shared empty bitmap.
const gfx::Bitmap& Image::bitmap() const { return pixels() ? *pixels() : emptyBitmap(); }

ImagePtr Image::pendingPng(std::vector<std::uint8_t>&& bytes, double scale) {
    if (gfx::sniffFormat(bytes) != gfx::ImageFormat::Png) return nullptr;
    const auto size = gfx::readPixelSize(bytes.data(), bytes.size());
    // Only PNGs whose header gives a positive size are deferred. The bytes are not moved until the
    // image is built, so on a null return the caller still holds them intact.
    if (!size || size->width <= 0 || size->height <= 0) return nullptr;
    // A picture decodePicture would reduce or refuse keeps the eager path and its rules.
    const gfx::DecodeLimits limits;
    // The product is taken in long long so it cannot overflow int; 50000 by 50000 is 2.5e9.
    const long long pixels = static_cast<long long>(size->width) * size->height;
    if (pixels > limits.maxPixels || pixels > gfx::kMaxPngSourcePixels || gfx::reductionFactor(*size, limits) != 1)
        return nullptr;
    auto img = std::make_shared<Image>();
    img->pending_ = std::make_shared<PendingPixels>();
    img->pending_->bytes = std::move(bytes);
    img->pendingWidth_ = size->width;
    img->pendingHeight_ = size->height;
    // A non-positive scale falls back to 1, so size() never divides by zero or turns negative.
    img->scale_ = scale > 0 ? scale : 1;
    return img;
}

ImagePtr Image::fromBitmap(gfx::Bitmap bitmap, double scale, ImageOrientation orientation) {
    auto img = std::make_shared<Image>();
    img->bitmap_ = std::make_shared<const gfx::Bitmap>(std::move(bitmap));
    img->scale_ = scale > 0 ? scale : 1;
    img->orientation_ = orientation;
    return img;
}

ImagePtr Image::fromData(const std::vector<std::uint8_t>& bytes, double scale, const gfx::DecodeLimits& limits) {
    auto picture = gfx::decodePicture(bytes.data(), bytes.size(), limits);
    if (!picture || picture->bitmap.isEmpty()) return nullptr;
    ImageOrientation o = ImageOrientation::Up;
    // Only JPEG supplies an orientation here; other formats stay Up.
    if (gfx::sniffFormat(bytes) == gfx::ImageFormat::Jpeg) o = orientationFromExif(gfx::jpegExifOrientation(bytes));
    if (scale <= 0) scale = 1;
    // A reduced picture has fewer pixels per point; its size in points stays the picture's own.
    if (picture->bitmap.width() != picture->source.width && picture->source.width > 0)
        scale = scale * picture->bitmap.width() / picture->source.width;
    return fromBitmap(std::move(picture->bitmap), scale, o);
}

ImagePtr Image::fromFile(const std::string& path, const gfx::DecodeLimits& limits) {
    auto bytes = gfx::readFile(path);
    if (!bytes) return nullptr;
    auto img = fromData(*bytes, scaleFromName(path), limits);
    // The path becomes the name only when decoding succeeds.
    if (img) img->name_ = path;
    return img;
}

ImagePtr Image::placeholder(const std::string& name, Size size) {
    auto img = std::make_shared<Image>();
    img->name_ = name;
    img->placeholder_ = true;
    // No pixels are set, so hasPixels is false and size() returns exactly this size.
    img->placeholderSize_ = size;
    return img;
}

ImagePtr Image::named(const std::string& name) {
    if (name.empty()) return nullptr;
    auto& bundle = base::Bundle::main();
    // The key includes the bundle's resource path, so the same name under another resource root is
    // cached separately.
    std::string key = bundle.resourcePath() + '\n' + name;
    {
        std::lock_guard lock(gCacheMutex);
        auto it = namedCache().find(key);
        // The lock is released before the search, so two threads may both search for the same
        // name; the later store replaces the earlier one.
        if (it != namedCache().end()) return it->second;
    }
    // Split off a known image extension; otherwise try png, then jpg.
    std::string stem = name;
    std::vector<std::string> types{"png", "jpg"};
    // The dot counts only when no '/' follows it, so "dir.v2/icon" keeps its whole name; a
    // recognised extension is then tried as written, not lowered.
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && name.find('/', dot) == std::string::npos) {
        std::string ext = lower(name.substr(dot + 1));
        if (ext == "png" || ext == "jpg" || ext == "jpeg") {
            stem = name.substr(0, dot);
            types = {name.substr(dot + 1)};
        }
    }
    std::vector<std::string> stems;
    if (endsWith(stem, "@2x")) {
        stems = {stem};
    } else if (Device::current().scale() >= 2) {
        stems = {stem + "@2x", stem};
    } else {
        stems = {stem, stem + "@2x"};
    }
    ImagePtr found;
    for (const auto& s : stems) {
        for (const auto& t : types) {
            std::string path = bundle.pathForResource(s, t);
            if (path.empty()) continue;
            ImagePtr img;
            if (auto bytes = gfx::readFile(path)) {
                // Taken only when left to decode later; otherwise decoded now.
                img = pendingPng(std::move(*bytes), scaleFromName(path));
                if (!img) img = fromData(*bytes, scaleFromName(path));
            }
            // An unreadable or undecodable candidate moves the search on to the next candidate
            // instead of ending it.
            if (!img) continue;
            // The cached image carries the requested name, not the resolved path.
            img->name_ = name;
            found = img;
            break;
        }
        if (found) break;
    }
    // Misses are not cached, so a missing name is searched for again on every call.
    if (found) {
        std::lock_guard lock(gCacheMutex);
        namedCache()[key] = found;
    }
    return found;
}

void Image::clearNamedCache() {
    std::lock_guard lock(gCacheMutex);
    namedCache().clear();
}

// Pending images report their header size without decoding; images with no bitmap report 0.
int Image::pixelWidth() const { return pending_ ? pendingWidth_ : bitmap_ ? bitmap_->width() : 0; }
int Image::pixelHeight() const { return pending_ ? pendingHeight_ : bitmap_ ? bitmap_->height() : 0; }

Size Image::size() const {
    if (placeholder_) return placeholderSize_;
    // Example: 200x100 pixels at scale 2 with orientation Right gives a size of 50x100 points.
    double w = pixelWidth() / scale_, h = pixelHeight() / scale_;
    switch (orientation_) {
        case ImageOrientation::Left:
        case ImageOrientation::Right:
        case ImageOrientation::LeftMirrored:
        case ImageOrientation::RightMirrored: return Size{h, w};
        default: return Size{w, h};
    }
}

ImagePtr Image::stretchableImage(int leftCap, int topCap) const {
    // The copy shares bitmap_ and pending_ with this image, so no pixels are duplicated; negative
    // caps become 0.
    auto img = std::make_shared<Image>(*this);
    img->leftCap_ = std::max(0, leftCap);
    img->topCap_ = std::max(0, topCap);
    return img;
}

EdgeInsets Image::capInsets() const {
    Size s = size();
    EdgeInsets e;
    if (leftCap_ > 0) {
        e.left = leftCap_;
        // One point is left for the stretched middle: a width of 20 with leftCap 8 gives a right
        // inset of 11.
        e.right = std::max(0.0, s.width - leftCap_ - 1);
    }
    if (topCap_ > 0) {
        e.top = topCap_;
        e.bottom = std::max(0.0, s.height - topCap_ - 1);
    }
    return e;
}

ImagePtr Image::uprightImage() const {
    // Upright images and images without pixels are copied with the orientation set to Up, sharing
    // their pixels.
    if (orientation_ == ImageOrientation::Up || !hasPixels()) {
        auto img = std::make_shared<Image>(*this);
        img->orientation_ = ImageOrientation::Up;
        return img;
    }
    // Turning the pixels decodes a pending image; the result keeps the scale and name but not the
    // caps.
    auto img = fromBitmap(bitmap().uprightFromExif(exifFromOrientation(orientation_)), scale_);
    img->name_ = name_;
    return img;
}

ImagePtr Image::scaledToSize(Size s) const {
    // Without pixels the result is a placeholder of the requested size.
    if (!hasPixels()) return placeholder(name_, s);
    auto up = uprightImage();
    // Points become pixels at this scale, rounded: 10.3 points at scale 2 gives 21 pixels.
    int w = static_cast<int>(std::lround(s.width * scale_)), h = static_cast<int>(std::lround(s.height * scale_));
    auto img = fromBitmap(up->bitmap().scaled(w, h), scale_);
    img->name_ = name_;
    return img;
}

ImagePtr Image::cropped(const Rect& r) const {
    if (!hasPixels()) return placeholder(name_, r.size);
    auto up = uprightImage();
    // Each component of the rect is rounded to pixels separately, in the upright image's
    // coordinates.
    auto px = [&](double v) { return static_cast<int>(std::lround(v * scale_)); };
    auto img = fromBitmap(up->bitmap().cropped(px(r.x()), px(r.y()), px(r.width()), px(r.height())), scale_);
    img->name_ = name_;
    return img;
}

ImagePtr Image::drawnInCanvas(Size canvas, ContentMode mode) const {
    // The canvas is given in points and allocated in pixels: 10x5 points at scale 2 is 20x10
    // pixels.
    int cw = static_cast<int>(std::lround(canvas.width * scale_)), ch = static_cast<int>(std::lround(canvas.height * scale_));
    gfx::Bitmap out(cw, ch);
    if (hasPixels()) {
        // ScaleAspectFill and the fixed-size modes can place the image partly outside the canvas,
        // so x0 and y0 may be negative.
        Rect r = rectForContentMode(size(), Rect{0, 0, canvas.width, canvas.height}, mode);
        int x0 = static_cast<int>(std::lround(r.x() * scale_)), y0 = static_cast<int>(std::lround(r.y() * scale_));
        gfx::Bitmap drawn = uprightImage()->bitmap().scaled(static_cast<int>(std::lround(r.width() * scale_)),
                                                            static_cast<int>(std::lround(r.height() * scale_)));
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) out.setPixel(x0 + x, y0 + y, drawn.pixel(x, y));
    }
    auto img = fromBitmap(std::move(out), scale_);
    img->name_ = name_;
    return img;
}

Rect Image::rectForContentMode(Size is, const Rect& r, ContentMode mode) {
    // Example: a 100x50 image in a 50x50 rect. AspectFit scales it by 0.5 to 50x25 at y 12.5;
    // AspectFill scales it by 1 to 100x50 at x -25.
    double rw = r.width(), rh = r.height(), iw = is.width, ih = is.height;
    auto at = [&](double x, double y, double w, double h) { return Rect{r.x() + x, r.y() + y, w, h}; };
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw: return r;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            // An empty image size would divide by zero, so the whole rect is returned.
            if (iw <= 0 || ih <= 0) return r;
            double s = mode == ContentMode::ScaleAspectFit ? std::min(rw / iw, rh / ih) : std::max(rw / iw, rh / ih);
            double w = iw * s, h = ih * s;
            return at((rw - w) / 2, (rh - h) / 2, w, h);
        }
        case ContentMode::Center: return at((rw - iw) / 2, (rh - ih) / 2, iw, ih);
        case ContentMode::Top: return at((rw - iw) / 2, 0, iw, ih);
        case ContentMode::Bottom: return at((rw - iw) / 2, rh - ih, iw, ih);
        case ContentMode::Left: return at(0, (rh - ih) / 2, iw, ih);
        case ContentMode::Right: return at(rw - iw, (rh - ih) / 2, iw, ih);
        case ContentMode::TopLeft: return at(0, 0, iw, ih);
        case ContentMode::TopRight: return at(rw - iw, 0, iw, ih);
        case ContentMode::BottomLeft: return at(0, rh - ih, iw, ih);
        case ContentMode::BottomRight: return at(rw - iw, rh - ih, iw, ih);
    }
    // Reached only for a value outside the enumerators.
    return r;
}

PictureBudget::Share PictureBudget::take(long long pixels) {
    // The request is compared with what is left instead of being added to used_, so a huge request
    // cannot overflow; negative requests are refused.
    if (pixels < 0 || pixels > limit_ - used_) return nullptr;
    used_ += pixels;
    // shared_from_this needs the budget to be shared-owned, as create makes it. The deleter keeps
    // the budget alive until the last copy of the share goes, then gives back its pixels.
    auto self = shared_from_this();
    return Share(static_cast<const void*>(this), [self, pixels](const void*) { self->used_ -= pixels; });
}

std::shared_ptr<PictureBudget> PictureBudget::of(const View& view) {
    // One budget per live screen; those of screens that have gone are dropped as others are asked for.
    struct Entry {
        std::weak_ptr<ViewController> screen;
        std::shared_ptr<PictureBudget> budget;
    };
    static std::map<const ViewController*, Entry> budgets;
    // Views on no screen all share this single budget, made once.
    static const auto offScreen = create();
    std::shared_ptr<ViewController> screen = view.viewController();
    // The view's own controller is tried first, then each superview's, nearest first.
    for (auto v = view.superview(); v && !screen; v = v->superview()) screen = v->viewController();
    if (!screen) return offScreen;
    // Expired screens are pruned before the lookup, so a new controller at a reused address gets a
    // fresh budget, not a dead screen's.
    std::erase_if(budgets, [](const auto& e) { return e.second.screen.expired(); });
    Entry& e = budgets[screen.get()];
    if (!e.budget) e = Entry{screen, create()};
    return e.budget;
}

std::vector<std::uint8_t> Image::pngData() const {
    // Images without pixels encode as empty data; all others are encoded upright, so the
    // orientation is baked into the pixels.
    if (!hasPixels()) return {};
    return gfx::encodePng(uprightImage()->bitmap());
}

std::vector<std::uint8_t> Image::jpegData(double quality) const {
    if (!hasPixels()) return {};
    return gfx::encodeJpeg(uprightImage()->bitmap(), quality);
}

}  // namespace ui
