#include "Platform/Gfx/Renderer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cairo.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "Platform/Gfx/Codecs.h"
#include "Platform/Gfx/PixelMemory.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/PageControl.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

namespace gfx {
namespace {

using ui::Color;
using ui::Rect;

// ---- the system's own colours ----
const Color kTint = Color::rgba(0, 0.478, 1);
const Color kSeparator = Color::rgba(0.78, 0.78, 0.8);
const Color kHairline = Color::rgba(0.7, 0.7, 0.72);
const Color kBarFill = Color::rgba(0.97, 0.97, 0.97);
const Color kBlackBarFill = Color::rgba(0.1, 0.1, 0.1);
const Color kPlaceholder = Color::white(0.7);
const Color kSelectedBlue = Color::rgba(0.0, 0.45, 0.9);
const Color kSelectedGray = Color::white(0.85);
const Color kSwitchOn = Color::rgba(0.3, 0.85, 0.39);
const Color kKeyboardFill = Color::rgba(0.82, 0.84, 0.86);

// ---- geometry Cairo can take ----
// A NaN or infinite number puts a Cairo context in error for good (the rest of the frame draws
// nothing), so geometry that is not finite is never handed over: what it belongs to is skipped.

bool isFinite(const Rect& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

bool isFinite(const ui::AffineTransform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) && std::isfinite(t.tx) &&
           std::isfinite(t.ty);
}

// ---- text ----

PangoContext* drawingContext() {
    static PangoContext* context = TextMetrics::createContext();
    return context;
}

// One line of text with its logical top-left at (x, y).
void showLine(cairo_t* cr, const std::string& text, const FontSpec& font, double x, double y) {
    if (text.empty() || !std::isfinite(x) || !std::isfinite(y)) return;
    // Plain text is drawn from the glyph advances already known, without a layout.
    if (TextMetrics::showPlainLine(cr, text, font, x, y)) {
        cairo_new_path(cr);
        return;
    }
    PangoLayout* layout = pango_layout_new(drawingContext());
    PangoFontDescription* d = TextMetrics::newFontDescription(font);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_new_path(cr);  // no current point left for the next shape to start from
    g_object_unref(layout);
}

double lineX(const Rect& r, double width, ui::TextAlignment a) {
    if (a == ui::TextAlignment::Center) return r.x() + (r.width() - width) / 2;
    if (a == ui::TextAlignment::Right) return r.maxX() - width;
    return r.x();
}

// Lines of `layout` from `top`, as many as fit `maxHeight` (at least one).
void showLayout(cairo_t* cr, const TextLayout& layout, const FontSpec& font, const Color& color, const Rect& area,
                double top, double maxHeight, ui::TextAlignment a) {
    if (layout.lines.empty()) return;
    std::size_t fit = layout.lines.size();
    if (layout.lineHeight > 0 && maxHeight >= 0) {
        const double room = std::floor(maxHeight / layout.lineHeight + 1e-6);  // may be huge
        if (room < static_cast<double>(fit)) fit = std::max<std::size_t>(1, static_cast<std::size_t>(room));
    }
    Renderer::setSource(cr, color);
    for (std::size_t i = 0; i < fit; ++i) {
        const TextLine& line = layout.lines[i];
        showLine(cr, line.text, font, lineX(area, std::min(line.width, area.width()), a),
                 top + layout.lineHeight * static_cast<double>(i));
    }
}

// ---- image surfaces ----
// Converted surfaces are cached by the pixels they came from: an image's pixels never change and
// are shared with its stretchable copies, so the shared raster itself is the key (held weakly: an
// entry whose pixels have gone is dropped, and a new raster at a freed address is a new owner).
// Each entry also keeps its picture already resampled to the sizes it is drawn at on whole
// device pixels (a whole-screen skin picture drawn at 2x every frame), so a picture is resampled
// once per size, not per frame. The least recently used go first, by count and by pixels. A
// picture drawn at a size for the first time is sampled straight onto the frame where that gives
// exactly the copy's pixels, and copied from the second time on: a single capture (the first
// screen of a start) fills no screen-sized copy it would never use again.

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

// Cairo holds no surface wider or taller than this.
constexpr int kCairoMaxSide = 32767;

#if defined(__SSE2__)
// Four pixels whose alpha is the high byte of each word (RGBA bytes and Cairo's ARGB words alike).
bool fourOpaque(__m128i px) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(px, alpha), alpha)) == 0xFFFF;
}

// The first and third bytes of each word swapped: r g b a bytes to Cairo's (a r g b) words, and back.
__m128i swapRedBlue(__m128i px) {
    const __m128i greenAlpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
    return _mm_or_si128(_mm_and_si128(px, greenAlpha), _mm_or_si128(_mm_and_si128(_mm_srli_epi32(px, 16), low),
                                                                    _mm_slli_epi32(_mm_and_si128(px, low), 16)));
}
#endif

bool allOpaque(const Bitmap& b) {
    const std::uint8_t* bytes = b.data();
    const std::size_t count = static_cast<std::size_t>(b.width()) * static_cast<std::size_t>(b.height());
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
        if (!fourOpaque(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * i)))) return false;
#endif
    for (; i < count; ++i)
        if (bytes[4 * i + 3] != 255) return false;
    return true;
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
    const bool opaque = allOpaque(*pixels);
    known.emplace(pixels.get(), Opacity{pixels, opaque});
    return opaque;
}

// The image's upright pixels as a Cairo surface owned by the cache (null for placeholders and
// for pictures Cairo cannot hold).
SurfaceEntry* entryFor(const ui::Image& image) {
    if (!image.hasPixels()) return nullptr;
    const std::shared_ptr<const Bitmap>& pixels = image.sharedBitmap();
    auto& cache = surfaceCache();
    SurfaceKey key{pixels.get(), static_cast<int>(image.orientation())};
    if (auto it = cache.find(key); it != cache.end()) {
        if (sameOwner(it->second.owner, pixels) && !it->second.owner.expired()) {
            it->second.lastUse = ++gSurfaceClock;
            return &it->second;
        }
        cache.drop(it);
    }
    const long long count = static_cast<long long>(pixels->width()) * pixels->height();
    cache.makeRoom(count);
    cairo_surface_t* s = nullptr;
    if (image.orientation() == ui::ImageOrientation::Up) {
        s = Renderer::surfaceFromBitmap(*pixels);
    } else {
        auto upright = image.uprightImage();
        if (upright && upright->hasPixels()) s = Renderer::surfaceFromBitmap(upright->bitmap());
    }
    if (!s) return nullptr;
    ++gStats.converted;
    SurfaceEntry& e = cache[key];
    e = SurfaceEntry{pixels, s, {}, {}, opaquePixels(pixels), count, ++gSurfaceClock};
    cache.pixels += count;
    return &e;
}

// Whether every pixel of the picture is opaque, known without making its surface: a picture only
// looked at to learn whether it hides what lies beneath (the last screen's background under this
// one's) is never drawn, and converting it cost as much as decoding it. One Cairo cannot hold is
// never drawn.
bool pictureOpaque(const ui::Image& image) {
    if (!image.hasPixels()) return false;
    const std::shared_ptr<const Bitmap>& pixels = image.sharedBitmap();
    if (pixels->width() > kCairoMaxSide || pixels->height() > kCairoMaxSide) return false;
    return opaquePixels(pixels);
}

cairo_surface_t* surfaceFor(const ui::Image& image) {
    SurfaceEntry* e = entryFor(image);
    return e ? e->surface : nullptr;
}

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

bool clipOnWholePixels(cairo_t* cr);

// An opaque picture about to be painted within the clip: where the clip covers whole pixels, its
// pixels replace what lies beneath, which is then not read (the same pixels as painting over it,
// for less). A clip with part-covered pixels keeps painting over, as those mix with what lies
// beneath.
void coverWithOpaque(cairo_t* cr) {
    if (clipOnWholePixels(cr)) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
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

void drawStretched(cairo_t* cr, SurfaceEntry& s, const ui::Image& image, const Rect& r) {
    double scale = image.scale() > 0 ? image.scale() : 1;
    double pw = cairo_image_surface_get_width(s.surface), ph = cairo_image_surface_get_height(s.surface);
    ui::EdgeInsets caps = image.capInsets();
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

// ---- painters by class name ----

std::map<std::string, Renderer::Painter>& painters() {
    static std::map<std::string, Renderer::Painter> map;
    return map;
}

// ---- shapes ----

void fillRect(cairo_t* cr, const Rect& r, const Color& c, double radius = 0) {
    Renderer::setSource(cr, c);
    Renderer::roundedRect(cr, r, radius);
    cairo_fill(cr);
}

void strokeRect(cairo_t* cr, const Rect& r, const Color& c, double width, double radius = 0) {
    Renderer::setSource(cr, c);
    Renderer::roundedRect(cr, r.insetBy(width / 2, width / 2), std::max(0.0, radius - width / 2));
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// A line one device pixel thick along y (user space), from x0 to x1.
void hairline(cairo_t* cr, double x0, double x1, double y, const Color& c) {
    double ux = 1, uy = 1;
    cairo_device_to_user_distance(cr, &ux, &uy);
    Renderer::setSource(cr, c);
    cairo_rectangle(cr, x0, y, x1 - x0, std::abs(uy));
    cairo_fill(cr);
}

void vline(cairo_t* cr, double x, double y0, double y1, const Color& c) {
    double ux = 1, uy = 1;
    cairo_device_to_user_distance(cr, &ux, &uy);
    Renderer::setSource(cr, c);
    cairo_rectangle(cr, x, y0, std::abs(ux), y1 - y0);
    cairo_fill(cr);
}

Color withAlpha(Color c, double a) {
    c.a *= a;
    return c;
}

// ---- the standard views ----

void drawLabel(cairo_t* cr, const ui::Label& label) {
    if (label.text().empty()) return;
    Rect b = label.bounds();
    Rect tr = label.textRectForBounds(b, 0);
    TextLayout layout = label.layoutText(b.width());
    FontSpec font = label.effectiveFont().spec();
    double maxHeight = std::max(tr.height(), layout.lineHeight);
    if (auto shadow = label.shadowColor(); shadow && !shadow->isClear()) {
        ui::Size o = label.shadowOffset();
        cairo_save(cr);
        cairo_translate(cr, o.width, o.height);
        showLayout(cr, layout, font, *shadow, b, tr.y(), maxHeight, label.textAlignment());
        cairo_restore(cr);
    }
    Color color = label.currentTextColor();
    if (!label.isEnabled()) color = withAlpha(color, 0.45);
    showLayout(cr, layout, font, color, b, tr.y(), maxHeight, label.textAlignment());
}

void drawImageView(cairo_t* cr, const ui::ImageView& view) {
    auto image = view.currentImage();
    if (!image) return;
    Renderer::drawImage(cr, *image, view.bounds(), view.contentMode());
}

void drawButton(cairo_t* cr, const ui::Button& button) {
    Rect b = button.bounds();
    unsigned state = button.state();
    if (auto bg = button.currentBackgroundImage()) {
        Renderer::drawImage(cr, *bg, button.backgroundRectForBounds(b), ui::ContentMode::ScaleToFill);
    } else if (button.buttonType() == ui::ButtonType::RoundedRect) {
        fillRect(cr, b, (state & ui::ControlState::Highlighted) ? Color::white(0.85) : Color::whiteColor(), 8);
        strokeRect(cr, b, kHairline, 1, 8);
    } else if (button.buttonType() != ui::ButtonType::Custom) {
        // Info, disclosure and add buttons: a ringed glyph in the middle.
        double d = std::min({22.0, b.width(), b.height()});
        double cx = b.midX(), cy = b.midY();
        Color ink = button.buttonType() == ui::ButtonType::InfoLight ? Color::whiteColor() : kTint;
        Renderer::setSource(cr, ink);
        cairo_set_line_width(cr, 1.5);
        cairo_arc(cr, cx, cy, d / 2 - 1, 0, 2 * M_PI);
        cairo_stroke(cr);
        if (button.buttonType() == ui::ButtonType::ContactAdd) {
            cairo_move_to(cr, cx - d / 4, cy);
            cairo_line_to(cr, cx + d / 4, cy);
            cairo_move_to(cr, cx, cy - d / 4);
            cairo_line_to(cr, cx, cy + d / 4);
            cairo_stroke(cr);
        } else {
            cairo_rectangle(cr, cx - 1, cy - d / 8, 2, d / 3);
            cairo_arc(cr, cx, cy - d / 4, 1.3, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
    if ((state & ui::ControlState::Highlighted) && button.showsTouchWhenHighlighted()) {
        cairo_new_path(cr);
        cairo_pattern_t* glow = cairo_pattern_create_radial(b.midX(), b.midY(), 0, b.midX(), b.midY(), 20);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.8);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
        cairo_set_source(cr, glow);
        cairo_arc(cr, b.midX(), b.midY(), 20, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
}

void drawTextField(cairo_t* cr, const ui::TextField& field) {
    Rect b = field.bounds();
    ui::ImagePtr bg = field.isEnabled() ? field.background() : (field.disabledBackground() ? field.disabledBackground() : field.background());
    if (bg) {
        Renderer::drawImage(cr, *bg, b, ui::ContentMode::ScaleToFill);
    } else {
        switch (field.borderStyle()) {
            case ui::TextBorderStyle::Line: strokeRect(cr, b, Color::black(), 1); break;
            case ui::TextBorderStyle::Bezel:
                fillRect(cr, b, Color::whiteColor());
                strokeRect(cr, b, Color::white(0.55), 1);
                break;
            case ui::TextBorderStyle::RoundedRect:
                fillRect(cr, b, Color::whiteColor(), 6);
                strokeRect(cr, b, kHairline, 1, 6);
                break;
            case ui::TextBorderStyle::None: break;
        }
    }
    bool editing = field.isEditing();
    Rect tr = editing ? field.editingRectForBounds(b) : field.textRectForBounds(b);
    FontSpec font = field.font().spec();
    std::string shown = field.text();
    cairo_save(cr);
    cairo_rectangle(cr, tr.x(), b.y(), tr.width(), b.height());
    cairo_clip(cr);
    double textWidth = 0;
    if (!shown.empty()) {
        std::string line = editing ? shown : TextMetrics::truncate(shown, font, tr.width(), Truncation::Tail);
        textWidth = TextMetrics::measure(line, font).width;
        double x = lineX(tr, std::min(textWidth, tr.width()), field.textAlignment());
        // While editing, the end of a long text stays in sight, as the caret is there.
        if (editing && textWidth > tr.width()) x = tr.maxX() - textWidth;
        Color color = field.textColor();
        if (!field.isEnabled()) color = withAlpha(color, 0.45);
        Renderer::setSource(cr, color);
        showLine(cr, line, font, x, tr.y());
        textWidth = x - tr.x() + textWidth;
    } else if (!field.placeholder().empty()) {
        Rect pr = field.placeholderRectForBounds(b);
        std::string line = TextMetrics::truncate(field.placeholder(), font, pr.width(), Truncation::Tail);
        double w = TextMetrics::measure(line, font).width;
        Renderer::setSource(cr, kPlaceholder);
        showLine(cr, line, font, lineX(pr, std::min(w, pr.width()), field.textAlignment()), pr.y());
        textWidth = 0;
    }
    if (editing) {
        double x;
        if (shown.empty()) {
            x = lineX(tr, 0, field.textAlignment());
        } else {
            // The caret sits at the end of the selection.
            std::size_t units = field.selectedRange().location + field.selectedRange().length;
            std::size_t total = ui::utf16Length(shown);
            if (units >= total) {
                x = tr.x() + textWidth;
            } else {
                std::string prefix = ui::replaceUtf16Range(shown, ui::TextRange{units, total - units}, "");
                double full = TextMetrics::measure(shown, font).width;
                x = tr.x() + textWidth - full + TextMetrics::measure(prefix, font).width;
            }
        }
        Renderer::setSource(cr, kTint);
        cairo_rectangle(cr, std::min(x, tr.maxX() - 2), tr.y() + 1, 2, std::max(1.0, tr.height() - 2));
        cairo_fill(cr);
    }
    cairo_restore(cr);
    if (field.isShowingClearButton()) {
        cairo_new_path(cr);
        Rect c = field.clearButtonRectForBounds(b);
        double r = c.width() / 2 - 1;
        Renderer::setSource(cr, Color::white(0.7));
        cairo_arc(cr, c.midX(), c.midY(), r, 0, 2 * M_PI);
        cairo_fill(cr);
        Renderer::setSource(cr, Color::whiteColor());
        cairo_set_line_width(cr, 1.5);
        double k = r * 0.4;
        cairo_move_to(cr, c.midX() - k, c.midY() - k);
        cairo_line_to(cr, c.midX() + k, c.midY() + k);
        cairo_move_to(cr, c.midX() + k, c.midY() - k);
        cairo_line_to(cr, c.midX() - k, c.midY() + k);
        cairo_stroke(cr);
    }
}

void drawTextView(cairo_t* cr, const ui::TextView& view) {
    if (view.text().empty() && !view.isEditing()) return;
    Rect b = view.bounds();
    FontSpec font = view.font().spec();
    // The text lies 8 points in from every edge, as the view lays it out for its content size and
    // scrolling.
    const double inset = b.width() > 16 ? 8 : 0;
    const Rect area{b.x() + inset, b.y(), b.width() - 2 * inset, b.height()};
    double top = b.y() + 8 - view.contentOffset().y;
    cairo_save(cr);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_clip(cr);
    if (!view.text().empty()) {
        TextLayout layout = TextMetrics::layout(view.text(), font, area.width(), 0, Wrap::Word);
        showLayout(cr, layout, font, view.textColor(), area, top, -1, view.textAlignment());
    }
    if (view.isEditing()) {
        // The caret at the end of the selection: after the last line of the text before it.
        const std::string text = view.text();
        const std::size_t units = view.selectedRange().location + view.selectedRange().length;
        const std::size_t total = ui::utf16Length(text);
        const std::string before = units >= total ? text : ui::replaceUtf16Range(text, ui::TextRange{units, total - units}, "");
        const TextLayout l = TextMetrics::layout(before, font, area.width(), 0, Wrap::Word);
        const double lineHeight = TextMetrics::lineHeight(font);
        const double width = l.lines.empty() ? 0 : std::min(l.lines.back().width, area.width());
        const double x = lineX(area, width, view.textAlignment()) + width;
        Renderer::setSource(cr, kTint);
        cairo_rectangle(cr, std::min(x, area.maxX() - 2), top + std::max(0.0, l.height - lineHeight) + 1, 2,
                        std::max(1.0, lineHeight - 2));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void drawSwitch(cairo_t* cr, const ui::Switch& sw) {
    Rect b = sw.bounds();
    Rect track{b.x(), b.y(), std::min(51.0, b.width()), std::min(31.0, b.height())};
    double r = track.height() / 2;
    double alpha = sw.isEnabled() ? 1 : 0.5;
    if (sw.isOn()) {
        fillRect(cr, track, withAlpha(sw.onTintColor().value_or(kSwitchOn), alpha), r);
    } else {
        fillRect(cr, track, withAlpha(Color::whiteColor(), alpha), r);
        strokeRect(cr, track, withAlpha(Color::white(0.88), alpha), 1.5, r);
    }
    double knob = track.height() - 3;
    double kx = sw.isOn() ? track.maxX() - 1.5 - knob : track.x() + 1.5;
    Rect k{kx, track.y() + 1.5, knob, knob};
    fillRect(cr, k.offsetBy(0, 1), withAlpha(Color::black(), 0.12 * alpha), knob / 2);
    fillRect(cr, k, withAlpha(Color::whiteColor(), alpha), knob / 2);
    strokeRect(cr, k, withAlpha(Color::white(0.85), alpha), 0.5, knob / 2);
}

void drawSegmented(cairo_t* cr, const ui::SegmentedControl& seg) {
    Rect b = seg.bounds();
    Color tint = seg.tintColor().value_or(kTint);
    if (!seg.isEnabled()) tint = withAlpha(tint, 0.45);
    const double radius = 4;
    FontSpec font = ui::Font::boldSystem(13).spec();
    std::size_t n = seg.numberOfSegments();
    for (std::size_t i = 0; i < n; ++i) {
        Rect r = seg.rectForSegment(i);
        bool selected = static_cast<int>(i) == seg.selectedSegmentIndex();
        if (selected) {
            cairo_save(cr);
            Renderer::roundedRect(cr, b.insetBy(0.5, 0.5), radius);
            cairo_clip(cr);
            fillRect(cr, r, tint);
            cairo_restore(cr);
        }
        Color ink = selected ? Color::whiteColor() : tint;
        if (!seg.isEnabledForSegment(i)) ink = withAlpha(ink, 0.4);
        if (auto image = seg.imageForSegment(i)) {
            ui::Size s = image->size();
            Renderer::drawImage(cr, *image, Rect{r.midX() - s.width / 2, r.midY() - s.height / 2, s.width, s.height},
                                ui::ContentMode::ScaleToFill);
        } else {
            std::string title = TextMetrics::truncate(seg.titleForSegment(i), font, std::max(0.0, r.width() - 8), Truncation::Tail);
            TextSize ts = TextMetrics::measure(title, font);
            Renderer::setSource(cr, ink);
            showLine(cr, title, font, r.midX() - ts.width / 2, r.y() + std::floor((r.height() - ts.height) / 2));
        }
        if (i > 0) vline(cr, r.x(), b.y(), b.maxY(), tint);
    }
    strokeRect(cr, b, tint, 1, radius);
}

void drawPageControl(cairo_t* cr, const ui::PageControl& pc) {
    if (pc.isShowingNoDots() || pc.numberOfPages() <= 0) return;
    Rect b = pc.bounds();
    const double dot = 7, pitch = 16;
    int n = pc.numberOfPages();
    double width = dot + pitch * (n - 1);
    double x0 = b.midX() - width / 2, cy = b.midY();
    for (int i = 0; i < n; ++i) {
        bool current = i == pc.currentPage();
        Color c = current ? pc.currentPageIndicatorTintColor().value_or(Color::whiteColor())
                          : pc.pageIndicatorTintColor().value_or(Color::white(1, 0.3));
        Renderer::setSource(cr, c);
        cairo_arc(cr, x0 + dot / 2 + pitch * i, cy, dot / 2, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void drawActivityIndicator(cairo_t* cr, const ui::ActivityIndicator& ai) {
    if (!ai.isAnimating() && ai.hidesWhenStopped()) return;
    Rect b = ai.bounds();
    Color c = ai.color().value_or(ai.style() == ui::ActivityIndicatorStyle::Gray ? Color::white(0.5) : Color::whiteColor());
    double r = std::min(b.width(), b.height()) / 2;
    double cx = b.midX(), cy = b.midY();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, std::max(1.5, r / 5));
    for (int i = 0; i < 12; ++i) {
        double angle = i * M_PI / 6 - M_PI / 2;
        Renderer::setSource(cr, withAlpha(c, 0.25 + 0.75 * (i / 11.0)));
        cairo_move_to(cr, cx + std::cos(angle) * r * 0.5, cy + std::sin(angle) * r * 0.5);
        cairo_line_to(cr, cx + std::cos(angle) * (r - 1), cy + std::sin(angle) * (r - 1));
        cairo_stroke(cr);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void drawCellBackground(cairo_t* cr, const ui::TableViewCell& cell) {
    Rect b = cell.bounds();
    bool lit = cell.isSelected() || cell.isHighlighted();
    if (!lit || cell.selectedBackgroundView() || cell.selectionStyle() == ui::TableViewCellSelectionStyle::None) return;
    fillRect(cr, b, cell.selectionStyle() == ui::TableViewCellSelectionStyle::Blue ? kSelectedBlue : kSelectedGray);
}

void drawCellOverlay(cairo_t* cr, const ui::TableViewCell& cell) {
    Rect b = cell.bounds();
    if (!cell.accessoryView() && cell.accessoryType() != ui::TableViewCellAccessoryType::None) {
        Rect a = cell.accessoryRect();
        double cx = a.midX(), cy = a.midY();
        bool lit = (cell.isSelected() || cell.isHighlighted()) &&
                   cell.selectionStyle() == ui::TableViewCellSelectionStyle::Blue;
        switch (cell.accessoryType()) {
            case ui::TableViewCellAccessoryType::DisclosureIndicator:
                Renderer::setSource(cr, lit ? Color::whiteColor() : Color::white(0.7));
                cairo_set_line_width(cr, 2);
                cairo_move_to(cr, cx - 2.5, cy - 6);
                cairo_line_to(cr, cx + 3, cy);
                cairo_line_to(cr, cx - 2.5, cy + 6);
                cairo_stroke(cr);
                break;
            case ui::TableViewCellAccessoryType::Checkmark:
                Renderer::setSource(cr, lit ? Color::whiteColor() : kTint);
                cairo_set_line_width(cr, 2);
                cairo_move_to(cr, cx - 6, cy);
                cairo_line_to(cr, cx - 2, cy + 4);
                cairo_line_to(cr, cx + 6, cy - 5);
                cairo_stroke(cr);
                break;
            case ui::TableViewCellAccessoryType::DetailDisclosureButton:
                Renderer::setSource(cr, kTint);
                cairo_set_line_width(cr, 1.5);
                cairo_arc(cr, cx, cy, 10, 0, 2 * M_PI);
                cairo_stroke(cr);
                cairo_rectangle(cr, cx - 1, cy - 2, 2, 7);
                cairo_arc(cr, cx, cy - 5, 1.3, 0, 2 * M_PI);
                cairo_fill(cr);
                break;
            case ui::TableViewCellAccessoryType::None: break;
        }
    }
    if (cell.separatorStyle() != ui::TableViewCellSeparatorStyle::None) {
        double ux = 1, uy = 1;
        cairo_device_to_user_distance(cr, &ux, &uy);
        Color c = cell.separatorColor().value_or(kSeparator);
        double inset = cell.groupPosition() == ui::TableViewCellGroupPosition::None ? ui::TableViewCell::kMargin : 0;
        hairline(cr, b.x() + inset, b.maxX(), b.maxY() - std::abs(uy), c);
    }
}

// The band the picked rows rest in: faintly shaded, ruled above and below, over the wheels.
void drawSelectionBand(cairo_t* cr, const ui::PickerView& picker) {
    const Rect band = picker.selectionIndicatorRect();
    fillRect(cr, band, Color::rgba(0, 0, 0, 0.05));
    hairline(cr, band.x(), band.maxX(), band.y(), Color::white(0.7));
    hairline(cr, band.x(), band.maxX(), band.maxY(), Color::white(0.7));
}

void drawBar(cairo_t* cr, const ui::View& bar, ui::BarStyle style, const std::shared_ptr<ui::Image>& image,
             bool lineAtBottom, const std::optional<Color>& barTint = std::nullopt) {
    Rect b = bar.bounds();
    if (image) {
        Renderer::drawImage(cr, *image, b, ui::ContentMode::ScaleToFill);
        return;
    }
    // A bar with a background colour of its own shows that; a tinted bar its tint, opaque, lighter
    // at the top (the skins give their bar colours with a small alpha meant for the bar's own
    // shading); otherwise the style's.
    if (!bar.backgroundColor() || bar.backgroundColor()->isClear()) {
        if (barTint && !barTint->isClear()) {
            const Color& t = *barTint;
            cairo_pattern_t* fill = cairo_pattern_create_linear(0, b.y(), 0, b.maxY());
            cairo_pattern_add_color_stop_rgb(fill, 0, t.r + (1 - t.r) * 0.3, t.g + (1 - t.g) * 0.3, t.b + (1 - t.b) * 0.3);
            cairo_pattern_add_color_stop_rgb(fill, 1, t.r, t.g, t.b);
            cairo_save(cr);
            cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
            cairo_set_source(cr, fill);
            cairo_fill(cr);
            cairo_restore(cr);
            cairo_pattern_destroy(fill);
        } else {
            fillRect(cr, b, style == ui::BarStyle::Default ? kBarFill : kBlackBarFill);
        }
    }
    double ux = 1, uy = 1;
    cairo_device_to_user_distance(cr, &ux, &uy);
    Color line = style == ui::BarStyle::Default ? kHairline : Color::black();
    hairline(cr, b.x(), b.maxX(), lineAtBottom ? b.maxY() - std::abs(uy) : b.y(), line);
}

void drawPanel(cairo_t* cr, const ui::View& v, double radius) {
    // The panel itself (unless the view has a background of its own, drawn already).
    if (!v.backgroundColor() || v.backgroundColor()->isClear()) fillRect(cr, v.bounds(), Color::white(0.97, 0.98), radius);
}

// Lines between an alert's or a sheet's buttons: above each, and between neighbours on one row.
void drawButtonRules(cairo_t* cr, const std::vector<std::shared_ptr<ui::Button>>& buttons) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto& bt = buttons[i];
        if (!bt || bt->isHidden()) continue;
        Rect f = bt->frame();
        hairline(cr, f.x(), f.maxX(), f.y(), kSeparator);
        if (i > 0 && buttons[i - 1] && std::abs(buttons[i - 1]->frame().y() - f.y()) < 0.5 && buttons[i - 1]->frame().x() < f.x())
            vline(cr, f.x(), f.y(), f.maxY(), kSeparator);
    }
}

void drawKey(cairo_t* cr, const Rect& r, const std::string& title, const Color& fill, double fontSize = 18) {
    fillRect(cr, r.offsetBy(0, 1), Color::white(0.53), 5);
    fillRect(cr, r, fill, 5);
    if (title.empty()) return;
    FontSpec font{fontSize, false, false};
    TextSize ts = TextMetrics::measure(title, font);
    Renderer::setSource(cr, Color::black());
    showLine(cr, title, font, r.midX() - ts.width / 2, r.y() + std::floor((r.height() - ts.height) / 2));
}

// The on-screen keyboard in `frame`, as the keyboard lays its keys out (the same rectangles
// take the presses in a window).
void drawKeyboard(cairo_t* cr, const Rect& frame) {
    auto& kb = ui::Keyboard::shared();
    fillRect(cr, frame, kKeyboardFill);
    hairline(cr, frame.x(), frame.maxX(), frame.y(), kHairline);
    const ui::KeyboardType type = kb.keyboardType();
    const bool pad = type == ui::KeyboardType::NumberPad || type == ui::KeyboardType::DecimalPad ||
                     type == ui::KeyboardType::PhonePad;
    const Color special = Color::rgba(0.67, 0.7, 0.74);
    for (const ui::KeyboardKey& key : kb.keys(frame)) {
        if (!pad) {
            drawKey(cr, key.rect, key.title, key.special ? special : Color::whiteColor(), key.fontSize);
            continue;
        }
        fillRect(cr, key.rect.insetBy(0.5, 0.5), key.special ? special : Color::whiteColor());
        if (key.title.empty()) continue;
        FontSpec font{key.fontSize, false, false};
        TextSize ts = TextMetrics::measure(key.title, font);
        Renderer::setSource(cr, Color::black());
        showLine(cr, key.title, font, key.rect.midX() - ts.width / 2,
                 key.rect.y() + std::floor((key.rect.height() - ts.height) / 2));
    }
}

// ---- the tree ----

void drawView(cairo_t* cr, const ui::View& v, bool isRoot);

void drawContent(cairo_t* cr, const ui::View& v) {
    // Text drawing leaves a current point behind; no shape may start from it.
    cairo_new_path(cr);
    // A view that draws itself knows best; painters serve views that do not.
    if (auto* d = dynamic_cast<const Drawing*>(&v)) {
        cairo_save(cr);
        d->draw(cr, v.bounds());
        cairo_restore(cr);
    } else if (auto it = painters().find(v.className()); it != painters().end() && it->second) {
        cairo_save(cr);
        it->second(v, cr);
        cairo_restore(cr);
    } else if (auto* button = dynamic_cast<const ui::Button*>(&v)) {
        drawButton(cr, *button);
    } else if (auto* label = dynamic_cast<const ui::Label*>(&v)) {
        drawLabel(cr, *label);
    } else if (auto* iv = dynamic_cast<const ui::ImageView*>(&v)) {
        drawImageView(cr, *iv);
    } else if (auto* tf = dynamic_cast<const ui::TextField*>(&v)) {
        drawTextField(cr, *tf);
    } else if (auto* tv = dynamic_cast<const ui::TextView*>(&v)) {
        drawTextView(cr, *tv);
    } else if (auto* sw = dynamic_cast<const ui::Switch*>(&v)) {
        drawSwitch(cr, *sw);
    } else if (auto* seg = dynamic_cast<const ui::SegmentedControl*>(&v)) {
        drawSegmented(cr, *seg);
    } else if (auto* pc = dynamic_cast<const ui::PageControl*>(&v)) {
        drawPageControl(cr, *pc);
    } else if (auto* ai = dynamic_cast<const ui::ActivityIndicator*>(&v)) {
        drawActivityIndicator(cr, *ai);
    } else if (auto* cell = dynamic_cast<const ui::TableViewCell*>(&v)) {
        drawCellBackground(cr, *cell);
    } else if (auto* tb = dynamic_cast<const ui::Toolbar*>(&v)) {
        drawBar(cr, *tb, tb->barStyle(), tb->backgroundImage(), false, tb->tintColor());
    } else if (auto* nb = dynamic_cast<const ui::NavigationBar*>(&v)) {
        drawBar(cr, *nb, nb->barStyle(), nb->backgroundImage(), true);
    } else if (dynamic_cast<const ui::AlertView*>(&v)) {
        drawPanel(cr, v, 7);
    } else if (dynamic_cast<const ui::ActionSheet*>(&v)) {
        drawPanel(cr, v, 0);
    }
}

void drawOverlayContent(cairo_t* cr, const ui::View& v) {
    cairo_new_path(cr);
    if (auto* cell = dynamic_cast<const ui::TableViewCell*>(&v)) {
        drawCellOverlay(cr, *cell);
    } else if (auto* alert = dynamic_cast<const ui::AlertView*>(&v)) {
        drawButtonRules(cr, alert->buttonViews());
    } else if (auto* sheet = dynamic_cast<const ui::ActionSheet*>(&v)) {
        drawButtonRules(cr, sheet->buttonViews());
    } else if (auto* picker = dynamic_cast<const ui::PickerView*>(&v); picker && picker->showsSelectionIndicator()) {
        drawSelectionBand(cr, *picker);
    }
}

// ---- views hidden under an opaque one ----

bool containsRect(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

// Whether `v`, drawn as it is, paints every pixel of its frame with an opaque colour: an opaque
// background, an opaque picture filling an image view, or a subview that does so over all of
// `v`'s bounds (looked for a few levels down). Only what is sure counts; anything else may let
// what lies beneath show through.
bool paintsWholeFrame(const ui::View& v, int depth) {
    if (v.isHidden() || v.alpha() < 1 || !v.transform().isIdentity()) return false;
    const Rect b = v.bounds();
    if (!isFinite(b) || b.isEmpty()) return false;
    if (auto bg = v.backgroundColor(); bg && !bg->pattern && bg->a >= 1 && v.layer().cornerRadius <= 0) return true;
    if (auto* iv = dynamic_cast<const ui::ImageView*>(&v);
        iv && !dynamic_cast<const Drawing*>(&v) && !painters().count(v.className()) &&
        iv->contentMode() == ui::ContentMode::ScaleToFill) {
        if (auto image = iv->currentImage(); image && !image->isStretchable() && pictureOpaque(*image)) return true;
    }
    if (depth <= 0) return false;
    // The topmost first: a picture beneath one that covers it is then never looked at (nor decoded).
    const auto& subs = v.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (*it && containsRect((*it)->frame(), b) && paintsWholeFrame(**it, depth - 1)) return true;
    return false;
}

// Whether the current clip is made of whole device pixels: Cairo lists it as rectangles only
// then. (A clip with a part-covered pixel at its edge mixes what lies beneath into that pixel.)
bool clipOnWholePixels(cairo_t* cr) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    const bool whole = list->status == CAIRO_STATUS_SUCCESS;
    cairo_rectangle_list_destroy(list);
    return whole;
}

// The first of `v`'s subviews that can show within `visible` (the clip's extents): those
// beneath a subview painting all of it opaquely are hidden, so they cost nothing (a screen's
// background under the next screen's).
std::size_t firstSubviewShown(cairo_t* cr, const ui::View& v, const Rect& visible) {
    const auto& subs = v.subviews();
    if (subs.size() < 2 || !wholeDeviceRect(cr, visible)) return 0;
    for (std::size_t i = subs.size(); i-- > 1;) {
        const auto& sub = subs[i];
        if (sub && containsRect(sub->frame(), visible) && paintsWholeFrame(*sub, 3))
            return clipOnWholePixels(cr) ? i : 0;
    }
    return 0;
}

void drawBody(cairo_t* cr, const ui::View& v, bool isRoot) {
    Rect b = v.bounds();
    Rect local{b.origin, b.size};
    const ui::Layer& layer = v.layer();
    double radius = std::min({layer.cornerRadius, b.width() / 2, b.height() / 2});
    if (radius < 0) radius = 0;
    if (auto bg = v.backgroundColor(); bg && !bg->isClear()) fillRect(cr, local, *bg, radius);
    cairo_save(cr);
    if (v.clipsToBounds()) {
        Renderer::roundedRect(cr, local, radius);
        cairo_clip(cr);
    }
    drawContent(cr, v);
    // Subviews outside the area being drawn are skipped (a long table costs what it shows).
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    Rect visible{cx0, cy0, cx1 - cx0, cy1 - cy0};
    const auto& subs = v.subviews();
    for (std::size_t i = firstSubviewShown(cr, v, visible); i < subs.size(); ++i) {
        const auto& sub = subs[i];
        if (!sub || sub->isHidden() || sub->alpha() <= 0.001) continue;
        if (!visible.intersects(sub->frame())) continue;
        drawView(cr, *sub, false);
    }
    drawOverlayContent(cr, v);
    cairo_restore(cr);
    if (isRoot && v.isWindow()) {
        Rect kb = static_cast<const ui::Window&>(v).keyboardFrame();
        if (!kb.isEmpty() && ui::Keyboard::shared().isVisible()) drawKeyboard(cr, kb);
    }
    if (layer.borderWidth > 0 && layer.borderColor && !layer.borderColor->isClear())
        strokeRect(cr, local, *layer.borderColor, layer.borderWidth, radius);
}

void drawView(cairo_t* cr, const ui::View& v, bool isRoot) {
    Rect b = v.bounds();
    ui::Point c = v.center();
    const ui::AffineTransform& t = v.transform();
    if (!isFinite(b) || !std::isfinite(c.x) || !std::isfinite(c.y) || !isFinite(t) || std::isnan(v.alpha())) return;
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    // A transform that flattens the view (no inverse) would put the context in error too.
    if (!t.isIdentity() && cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;
    cairo_save(cr);
    if (!isRoot) {
        // Into the view's bounds coordinates: about its centre, through its transform.
        cairo_translate(cr, c.x, c.y);
        if (!t.isIdentity()) {
            cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
            cairo_transform(cr, &m);
        }
        cairo_translate(cr, -b.width() / 2 - b.x(), -b.height() / 2 - b.y());
    }
    bool group = !isRoot && v.alpha() < 1;
    if (group) cairo_push_group(cr);
    drawBody(cr, v, isRoot);
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, std::clamp(v.alpha(), 0.0, 1.0));
    }
    cairo_restore(cr);
}

// Turns Cairo's premultiplied native-endian ARGB words into straight RGBA bytes, in place. Most
// of a screen is opaque, where only the byte order changes: four pixels at a time, in one pass;
// the colours of a translucent pixel among them are divided out by its alpha as it goes.
void straightenPixel(std::uint8_t* p) {
    const std::uint32_t a = p[3];
    if (a == 255) return;
    if (a == 0) {
        p[0] = p[1] = p[2] = 0;
        return;
    }
    auto un = [a](std::uint32_t c) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a)); };
    p[0] = un(p[0]);
    p[1] = un(p[1]);
    p[2] = un(p[2]);
}

void unpremultiplyInPlace(Bitmap& bitmap) {
    std::uint8_t* const bytes = bitmap.data();
    const std::size_t count = static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height());
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(bytes + 4 * i);
        const __m128i px = _mm_loadu_si128(at);
        // (a r g b) as a little-endian word is the bytes b g r a; r g b a is wanted.
        _mm_storeu_si128(at, swapRedBlue(px));
        if (!fourOpaque(px))
            for (std::size_t k = 0; k < 4; ++k) straightenPixel(bytes + 4 * (i + k));
    }
#endif
    for (; i < count; ++i) {
        std::uint32_t px;
        std::memcpy(&px, bytes + 4 * i, 4);
        px = (px & 0xFF00FF00u) | ((px >> 16) & 0xFFu) | ((px & 0xFFu) << 16);
        std::memcpy(bytes + 4 * i, &px, 4);
        straightenPixel(bytes + 4 * i);
    }
}

}  // namespace

void Renderer::setSource(cairo_t* cr, const ui::Color& color) {
    if (color.pattern && color.pattern->hasPixels()) {
        const ui::Image& image = *color.pattern;
        cairo_surface_t* s = surfaceFor(image);
        if (s) {
            cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            // Tiles keep their pixels sharp where they meet.
            cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
            cairo_matrix_t m;
            double scale = image.scale() > 0 ? image.scale() : 1;
            cairo_matrix_init_scale(&m, scale, scale);
            cairo_pattern_set_matrix(p, &m);
            cairo_set_source(cr, p);
            cairo_pattern_destroy(p);
            return;
        }
    }
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
}

void Renderer::roundedRect(cairo_t* cr, const ui::Rect& r, double radius) {
    if (radius <= 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Renderer::drawText(cairo_t* cr, std::string_view text, const FontSpec& font, const ui::Color& color,
                        const ui::Rect& rect, ui::TextAlignment alignment, int maxLines, Truncation truncation) {
    if (text.empty() || !isFinite(rect)) return;
    TextLayout layout = TextMetrics::layout(text, font, rect.width(), maxLines, Wrap::Word, truncation);
    showLayout(cr, layout, font, color, rect, rect.y(), rect.height(), alignment);
}

void Renderer::drawImage(cairo_t* cr, const ui::Image& image, const ui::Rect& rect, ui::ContentMode mode) {
    if (!isFinite(rect)) return;
    SurfaceEntry* s = entryFor(image);
    if (!s) return;
    double pw = cairo_image_surface_get_width(s->surface), ph = cairo_image_surface_get_height(s->surface);
    if (image.isStretchable() && (mode == ui::ContentMode::ScaleToFill || mode == ui::ContentMode::Redraw)) {
        drawStretched(cr, *s, image, rect);
    } else {
        Rect dst = ui::Image::rectForContentMode(image.size(), rect, mode);
        blit(cr, *s, 0, 0, pw, ph, dst);
    }
}

namespace {
const cairo_user_data_key_t kPixelsKey{};

struct SurfacePixels {
    void* block;
    std::size_t bytes;
};

void releaseSurfacePixels(void* data) {
    auto* pixels = static_cast<SurfacePixels*>(data);
    releasePixels(pixels->block, pixels->bytes);
    delete pixels;
}
}  // namespace

cairo_surface_t* Renderer::createImageSurface(int width, int height) {
    constexpr cairo_format_t format = CAIRO_FORMAT_ARGB32;
    const int stride = cairo_format_stride_for_width(format, width);
    // Sizes Cairo refuses are left to it to refuse, before anything is mapped.
    if (width <= 0 || height <= 0 || width > kCairoMaxSide || height > kCairoMaxSide || stride <= 0 ||
        static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) < kSharedPixelBlock)
        return cairo_image_surface_create(format, width, height);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    std::unique_ptr<SurfacePixels> owner;
    try {
        // Transparent, as Cairo's own new surface is.
        owner = std::make_unique<SurfacePixels>(SurfacePixels{allocatePixels(bytes, PixelContents::Zeros), bytes});
    } catch (const std::bad_alloc&) {
        return cairo_image_surface_create(format, -1, -1);  // in error, as Cairo's own would be
    }
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(owner->block), format, width, height, stride);
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_set_user_data(s, &kPixelsKey, owner.get(), releaseSurfacePixels) == CAIRO_STATUS_SUCCESS) {
        owner.release();  // the surface frees it
        return s;
    }
    cairo_surface_destroy(s);
    releaseSurfacePixels(owner.release());
    return cairo_image_surface_create(format, -1, -1);
}

cairo_surface_t* Renderer::surfaceFromBitmap(const Bitmap& b) {
    if (b.isEmpty()) return nullptr;
    cairo_surface_t* s = createImageSurface(b.width(), b.height());
    // Too large for Cairo, or out of memory: a surface in error has no pixels to write to.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || !cairo_image_surface_get_data(s)) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    const std::uint8_t* src = b.data();
    auto premultiplied = [](const std::uint8_t* p) {
        const std::uint32_t a = p[3];
        const std::uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, bl = (p[2] * a + 127) / 255;
        return (a << 24) | (r << 16) | (g << 8) | bl;
    };
    for (int y = 0; y < b.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * stride);
        int x = 0;
#if defined(__SSE2__)
        // Most pictures are opaque, where only the byte order changes: four pixels at a time.
        for (; x + 4 <= b.width(); x += 4, src += 16) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            if (fourOpaque(px))
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), swapRedBlue(px));
            else
                for (int k = 0; k < 4; ++k) row[x + k] = premultiplied(src + 4 * k);
        }
#endif
        for (; x < b.width(); ++x, src += 4) row[x] = premultiplied(src);
    }
    cairo_surface_mark_dirty(s);
    return s;
}

Renderer::CacheStats Renderer::cacheStats() {
    CacheStats out = gStats;
    out.surfaces = surfaceCache().size();
    out.pixels = surfaceCache().pixels;
    return out;
}

void Renderer::draw(const ui::View& view, cairo_t* cr) {
    cairo_save(cr);
    // Clipped to the target's own pixels (which changes nothing drawn), so the clip is always
    // known: a list of whole-pixel rectangles, or something else (see firstSubviewShown).
    if (cairo_surface_t* target = cairo_get_target(cr); cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target));
        cairo_clip(cr);
        cairo_set_matrix(cr, &m);
    }
    drawView(cr, view, true);
    cairo_restore(cr);
}

namespace {

// The size in pixels of a frame of `bounds` drawn at `scale`; none when it is empty, not finite or
// past Cairo's own limit on a side.
std::optional<std::pair<int, int>> frameSize(const Rect& b, double scale) {
    if (!isFinite(b) || !std::isfinite(scale)) return std::nullopt;
    // The conversion to int stays in range.
    const double dw = std::ceil(b.width() * scale - 1e-6), dh = std::ceil(b.height() * scale - 1e-6);
    if (!(dw >= 1 && dh >= 1 && dw <= kCairoMaxSide && dh <= kCairoMaxSide)) return std::nullopt;
    return std::pair{static_cast<int>(dw), static_cast<int>(dh)};
}

// `view` laid out for a frame at `scale` (1 when it is none), and the frame's size (see frameSize).
std::optional<std::pair<int, int>> layOutForFrame(const ui::View& view, double& scale) {
    if (scale <= 0) scale = 1;
    const_cast<ui::View&>(view).layoutIfNeeded();
    return frameSize(view.bounds(), scale);
}

// `view` (laid out) drawn at `scale` into a frame of `size` pixels.
Bitmap drawFrame(const ui::View& view, double scale, std::pair<int, int> size) {
    const Rect b = view.bounds();
    const auto [w, h] = size;
    // Drawn straight into the result's own memory, which starts out transparent, and converted
    // there: a capture touches one screen-sized buffer, not a surface and then a copy of it.
    Bitmap out(w, h);
    if (out.isEmpty() || cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w) != static_cast<int>(out.stride()))
        return Bitmap{};
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(out.data(), CAIRO_FORMAT_ARGB32, w, h, static_cast<int>(out.stride()));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Bitmap{};
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -b.x(), -b.y());
    Renderer::draw(view, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    unpremultiplyInPlace(out);
    return out;
}

}  // namespace

Bitmap Renderer::render(const ui::View& view, double scale) {
    const auto size = layOutForFrame(view, scale);
    return size ? drawFrame(view, scale, *size) : Bitmap{};
}

void Renderer::prepareFrame(const Rect& bounds, double scale) {
    if (const auto size = frameSize(bounds, scale))
        preparePixels(static_cast<std::size_t>(size->first) * static_cast<std::size_t>(size->second) * 4);
}

namespace {

bool writePng(const Bitmap& bitmap, PngWriter& writer, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (bitmap.isEmpty()) return fail("nothing to save: the image is empty");
    Bytes png = writer.encode(bitmap);
    if (png.empty()) return fail("cannot encode the image as PNG");
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return fail("cannot write " + path);
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return fail("cannot write " + path);
    }
    return true;
}

}  // namespace

bool Renderer::savePng(const Bitmap& bitmap, const std::string& path, std::string* error) {
    PngWriter writer(bitmap.width(), bitmap.height());
    return writePng(bitmap, writer, path, error);
}

bool Renderer::renderToPng(const ui::View& view, const std::string& path, double scale, std::string* error) {
    const auto size = layOutForFrame(view, scale);
    // The writer's threads get ready while the frame is drawn.
    PngWriter writer(size ? size->first : 0, size ? size->second : 0);
    return writePng(size ? drawFrame(view, scale, *size) : Bitmap{}, writer, path, error);
}

void Renderer::setPainter(const std::string& className, Painter paint) {
    if (paint)
        painters()[className] = std::move(paint);
    else
        painters().erase(className);
}

void Renderer::clearCaches() { surfaceCache().clearAll(); }

}  // namespace gfx
