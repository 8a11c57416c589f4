// Pictures drawn through a cache of their Cairo surfaces.
//
// Converted surfaces are cached by the pixels they came from: a picture's pixels never change and
// are shared with its stretchable copies, so the shared raster itself is the key (held weakly: an
// entry whose pixels have gone is dropped, and a new raster at a freed address is a new owner).
// Each entry also keeps its picture already resampled to the sizes it is drawn at on whole
// device pixels (a whole-screen skin picture drawn at 2x every frame), so a picture is resampled
// once per size, not per frame. The least recently used go first, by count and by pixels. A
// picture drawn at a size for the first time is sampled straight onto the frame where that gives
// exactly the copy's pixels, and copied from the second time on: a single capture (the first
// screen of a start) fills no screen-sized copy it would never use again.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Gfx/Codecs.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/Gfx/Surfaces.h"

namespace gfx {
namespace {

static_assert(kMaxDecodedSide + kMaxDecodedSide / 2 <= surfaces::kCairoMaxSide, "a decoded picture is drawn at any size");

using ui::Rect;

struct ScaledCopy {
    int width, height;  // the device pixels it was resampled to
    cairo_surface_t* surface;
    std::uint64_t lastUse;
};

struct SurfaceEntry {
    std::weak_ptr<const Bitmap> owner;
    cairo_surface_t* surface = nullptr;
    std::vector<ScaledCopy> scaled;
    std::vector<std::pair<int, int>> drawnOnce;  // sizes drawn once, sampled straight onto the frame
    bool opaque = false;   // every pixel fully covered
    long long pixels = 0;  // held by the surface and its scaled copies
    std::uint64_t lastUse = 0;

    void release() {
        cairo_surface_destroy(surface);
        for (auto& part : scaled) cairo_surface_destroy(part.surface);
        scaled.clear();
        surface = nullptr;
    }
};

struct SurfaceKey {
    const Bitmap* pixels;
    int orientation;
    bool operator==(const SurfaceKey&) const = default;
};

struct SurfaceKeyHash {
    std::size_t operator()(const SurfaceKey& k) const {
        return std::hash<const void*>()(k.pixels) ^ (static_cast<std::size_t>(k.orientation) << 1);
    }
};

constexpr std::size_t kSurfaceCacheSize = 128;
constexpr long long kSurfaceCachePixels = 2 * kMaxDecodedPixels;
constexpr std::size_t kScaledCopiesPerPicture = 4;
std::uint64_t gSurfaceClock = 0;
Renderer::CacheStats gStats;

// The cache owns its surfaces: they go with it at the end of the process too.
struct SurfaceCache : std::unordered_map<SurfaceKey, SurfaceEntry, SurfaceKeyHash> {
    long long pixels = 0;
    ~SurfaceCache() { clearAll(); }
    void drop(iterator it) {
        pixels -= it->second.pixels;
        it->second.release();
        erase(it);
    }
    void clearAll() {
        for (auto& entry : *this) entry.second.release();
        clear();
        pixels = 0;
    }
    // Room for `incoming` pixels: entries whose pictures have gone, then the least recently used.
    void makeRoom(long long incoming) {
        for (auto it = begin(); it != end();) {
            auto next = std::next(it);
            if (it->second.owner.expired()) drop(it);
            it = next;
        }
        while (!empty() && (size() >= kSurfaceCacheSize || pixels + incoming > kSurfaceCachePixels)) {
            auto oldest = begin();
            for (auto it = begin(); it != end(); ++it)
                if (it->second.lastUse < oldest->second.lastUse) oldest = it;
            drop(oldest);
        }
    }
};

SurfaceCache& surfaceCache() {
    static SurfaceCache cache;
    return cache;
}

bool sameOwner(const std::weak_ptr<const Bitmap>& a, const std::shared_ptr<const Bitmap>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

bool hasPixels(const Picture& picture) {
    const auto& pixels = picture.storedPixels();
    return pixels && !pixels->isEmpty();
}

// Whether every pixel of a picture is opaque, worked out once per picture while it lives: both
// drawing it and learning whether it hides what lies beneath ask.
bool opaquePixels(const std::shared_ptr<const Bitmap>& pixels) {
    struct Opacity {
        std::weak_ptr<const Bitmap> owner;
        bool opaque = false;
    };
    static std::unordered_map<const Bitmap*, Opacity> known;
    if (auto it = known.find(pixels.get()); it != known.end()) {
        if (sameOwner(it->second.owner, pixels) && !it->second.owner.expired()) return it->second.opaque;
        known.erase(it);
    }
    if (known.size() >= kSurfaceCacheSize) {
        std::erase_if(known, [](const auto& entry) { return entry.second.owner.expired(); });
        if (known.size() >= kSurfaceCacheSize) known.clear();
    }
    const bool opaque = surfaces::allOpaque(*pixels);
    known.emplace(pixels.get(), Opacity{pixels, opaque});
    return opaque;
}

// The picture's upright pixels as a Cairo surface owned by the cache (null for a picture without
// pixels and for one Cairo cannot hold).
SurfaceEntry* entryFor(const Picture& picture) {
    if (!hasPixels(picture)) return nullptr;
    const std::shared_ptr<const Bitmap>& pixels = picture.storedPixels();
    const int orientation = picture.storedOrientation();
    auto& cache = surfaceCache();
    SurfaceKey key{pixels.get(), orientation};
    if (auto it = cache.find(key); it != cache.end()) {
        if (sameOwner(it->second.owner, pixels) && !it->second.owner.expired()) {
            it->second.lastUse = ++gSurfaceClock;
            return &it->second;
        }
        cache.drop(it);
    }
    const long long count = static_cast<long long>(pixels->width()) * pixels->height();
    cache.makeRoom(count);
    cairo_surface_t* s = orientation == 1 ? Renderer::surfaceFromBitmap(*pixels)
                                          : Renderer::surfaceFromBitmap(pixels->uprightFromExif(orientation));
    if (!s) return nullptr;
    ++gStats.converted;
    SurfaceEntry& e = cache[key];
    e = SurfaceEntry{pixels, s, {}, {}, opaquePixels(pixels), count, ++gSurfaceClock};
    cache.pixels += count;
    return &e;
}

}  // namespace

// Whether every pixel of the picture is opaque, known without making its surface: a picture only
// looked at to learn whether it hides what lies beneath (the last screen's background under this
// one's) is never drawn, and converting it cost as much as decoding it. One Cairo cannot hold is
// never drawn.
bool Renderer::isOpaque(const Picture& picture) {
    if (!hasPixels(picture)) return false;
    const std::shared_ptr<const Bitmap>& pixels = picture.storedPixels();
    if (pixels->width() > surfaces::kCairoMaxSide || pixels->height() > surfaces::kCairoMaxSide) return false;
    return opaquePixels(pixels);
}

cairo_surface_t* surfaces::pictureSurface(const Picture& picture) {
    SurfaceEntry* e = entryFor(picture);
    return e ? e->surface : nullptr;
}

namespace {

bool isWhole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// Paints all of `source` resampled to `width` x `height` at the origin: the one way a kept copy
// is made and a picture drawn straight onto a frame is sampled, so both give the same pixels.
void paintResampled(cairo_t* cr, cairo_surface_t* source, int width, int height) {
    cairo_scale(cr, width / static_cast<double>(cairo_image_surface_get_width(source)),
                height / static_cast<double>(cairo_image_surface_get_height(source)));
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
}

// `e`'s picture resampled to `width` x `height` device pixels, made once (null when Cairo
// cannot make it).
cairo_surface_t* scaledCopy(SurfaceEntry& e, int width, int height) {
    for (auto& copy : e.scaled) {
        if (copy.width == width && copy.height == height) {
            copy.lastUse = ++gSurfaceClock;
            return copy.surface;
        }
    }
    const long long count = static_cast<long long>(width) * height;
    if (count > kMaxDecodedPixels) return nullptr;
    cairo_surface_t* out = Renderer::createImageSurface(width, height);
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        return nullptr;
    }
    cairo_t* cr = cairo_create(out);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);  // onto nothing
    paintResampled(cr, e.surface, width, height);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!ok) {
        cairo_surface_destroy(out);
        return nullptr;
    }
    cairo_surface_flush(out);
    ++gStats.resampled;
    if (e.scaled.size() >= kScaledCopiesPerPicture) {
        auto oldest = std::min_element(e.scaled.begin(), e.scaled.end(),
                                       [](const ScaledCopy& a, const ScaledCopy& b) { return a.lastUse < b.lastUse; });
        e.pixels -= static_cast<long long>(oldest->width) * oldest->height;
        surfaceCache().pixels -= static_cast<long long>(oldest->width) * oldest->height;
        cairo_surface_destroy(oldest->surface);
        e.scaled.erase(oldest);
    }
    e.scaled.push_back(ScaledCopy{width, height, out, ++gSurfaceClock});
    std::erase(e.drawnOnce, std::make_pair(width, height));
    e.pixels += count;
    surfaceCache().pixels += count;
    return out;
}

// Where `dst` (user space) falls in device space when it falls on whole device pixels and the
// context only scales and moves (no turn, no flip); nothing otherwise.
std::optional<std::array<int, 4>> wholeDeviceRect(cairo_t* cr, const Rect& dst) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return std::nullopt;
    double x0 = dst.x(), y0 = dst.y(), x1 = dst.maxX(), y1 = dst.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    if (!isWhole(x0) || !isWhole(y0) || !isWhole(x1) || !isWhole(y1)) return std::nullopt;
    if (std::abs(x0) > 1e6 || std::abs(y0) > 1e6 || std::abs(x1) > 1e6 || std::abs(y1) > 1e6) return std::nullopt;
    return std::array<int, 4>{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                              static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
}

// Whether `e` is drawn at `width` x `height` for the first time (noted, for the next time).

bool firstDrawAt(SurfaceEntry& e, int width, int height) {
    const auto size = std::make_pair(width, height);
    if (std::find(e.drawnOnce.begin(), e.drawnOnce.end(), size) != e.drawnOnce.end()) return false;
    if (std::any_of(e.scaled.begin(), e.scaled.end(), [&](const ScaledCopy& c) { return c.width == width && c.height == height; }))
        return false;
    if (e.drawnOnce.size() >= kScaledCopiesPerPicture) e.drawnOnce.erase(e.drawnOnce.begin());
    e.drawnOnce.push_back(size);
    return true;
}

// Whether `pixels` source pixels over `device` device pixels is a step Cairo's 16.16 fixed point
// holds exactly: then sampling the picture moved by whole pixels samples the same places as
// sampling it into a copy at the origin (a picture drawn at 2x, at 4x, at half).
bool samplesExactly(double pixels, int device) {
    const double step = pixels / device * 65536;
    return step == std::floor(step) && step < 65536.0 * 1024;
}

// An opaque picture about to be painted within the clip: where the clip covers whole pixels, its
// pixels replace what lies beneath, which is then not read (the same pixels as painting over it,
// for less). A clip with part-covered pixels keeps painting over, as those mix with what lies
// beneath.
void coverWithOpaque(cairo_t* cr) {
    if (Renderer::clipOnWholePixels(cr)) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
}

// Draws the part (sx, sy, sw, sh) (pixels) of `e`'s surface into `dst` (user space). Only that
// part is sampled, so a stretched slice never bleeds its neighbours' colours into its edges.
void blit(cairo_t* cr, SurfaceEntry& e, double sx, double sy, double sw, double sh, const Rect& dst) {
    if (sw <= 0 || sh <= 0 || !(dst.width() > 0) || !(dst.height() > 0) || !isFinite(dst)) return;
    cairo_surface_t* surface = e.surface;
    bool whole = sx == 0 && sy == 0 && sw == cairo_image_surface_get_width(surface) &&
                 sh == cairo_image_surface_get_height(surface);
    // A whole opaque picture on whole device pixels at another size: resampled once, then copied.
    // (Cairo blends a resampled translucent pixel with a rounding of its own, and stretched parts
    // are small: those are drawn as they always were, so the screen shows the same pixels.)
    const bool keep = whole && e.opaque;
    if (auto device = keep ? wholeDeviceRect(cr, dst) : std::nullopt; device && ((*device)[2] != sw || (*device)[3] != sh)) {
        const auto [x, y, width, height] = *device;
        if (firstDrawAt(e, width, height) && samplesExactly(sw, width) && samplesExactly(sh, height)) {
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_rectangle(cr, x, y, width, height);
            cairo_clip(cr);
            coverWithOpaque(cr);
            cairo_translate(cr, x, y);
            paintResampled(cr, surface, width, height);
            cairo_restore(cr);
            return;
        }
        if (cairo_surface_t* scaled = scaledCopy(e, width, height)) {
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_rectangle(cr, x, y, width, height);
            cairo_clip(cr);
            coverWithOpaque(cr);
            cairo_set_source_surface(cr, scaled, x, y);
            cairo_paint(cr);
            cairo_restore(cr);
            return;
        }
    }
    cairo_surface_t* part = whole ? cairo_surface_reference(surface) : cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
    if (cairo_surface_status(part) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(part);
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    cairo_translate(cr, dst.x(), dst.y());
    cairo_scale(cr, dst.width() / sw, dst.height() / sh);
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(part);
}

void drawStretched(cairo_t* cr, SurfaceEntry& s, double scale, const ui::EdgeInsets& caps, const Rect& r) {
    double pw = cairo_image_surface_get_width(s.surface), ph = cairo_image_surface_get_height(s.surface);
    // Caps in points, kept within the destination.
    double l = caps.left, rt = caps.right, t = caps.top, b = caps.bottom;
    if (l + rt > r.width() && l + rt > 0) {
        double k = r.width() / (l + rt);
        l *= k, rt *= k;
    }
    if (t + b > r.height() && t + b > 0) {
        double k = r.height() / (t + b);
        t *= k, b *= k;
    }
    double xs[4] = {0, caps.left * scale, pw - caps.right * scale, pw};
    double ys[4] = {0, caps.top * scale, ph - caps.bottom * scale, ph};
    double xd[4] = {r.x(), r.x() + l, r.maxX() - rt, r.maxX()};
    double yd[4] = {r.y(), r.y() + t, r.maxY() - b, r.maxY()};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            blit(cr, s, xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j],
                 Rect{xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j]});
}

}  // namespace

void Renderer::drawPicture(cairo_t* cr, const Picture& picture, const ui::Rect& rect) {
    SurfaceEntry* s = entryFor(picture);
    if (!s) return;
    blit(cr, *s, 0, 0, cairo_image_surface_get_width(s->surface), cairo_image_surface_get_height(s->surface), rect);
}

void Renderer::drawStretchedPicture(cairo_t* cr, const Picture& picture, const ui::EdgeInsets& caps, const ui::Rect& rect) {
    SurfaceEntry* s = entryFor(picture);
    if (!s) return;
    const double scale = picture.pixelsPerPoint();
    drawStretched(cr, *s, scale > 0 ? scale : 1, caps, rect);
}

bool Renderer::onWholeDevicePixels(cairo_t* cr, const ui::Rect& rect) { return wholeDeviceRect(cr, rect).has_value(); }

bool Renderer::clipOnWholePixels(cairo_t* cr) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    const bool whole = list->status == CAIRO_STATUS_SUCCESS;
    cairo_rectangle_list_destroy(list);
    return whole;
}

Renderer::CacheStats Renderer::cacheStats() {
    CacheStats out = gStats;
    out.surfaces = surfaceCache().size();
    out.pixels = surfaceCache().pixels;
    return out;
}

void Renderer::clearCaches() { surfaceCache().clearAll(); }

}  // namespace gfx
