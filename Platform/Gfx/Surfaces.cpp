#include "Platform/Gfx/Surfaces.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Platform/Gfx/PixelMemory.h"
#include "Platform/Gfx/Renderer.h"

namespace gfx {
namespace {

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

// A translucent pixel's colours divided out by its alpha.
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

}  // namespace

// Most of a screen is opaque, where only the byte order changes: four pixels at a time, in one
// pass; the colours of a translucent pixel among them are divided out by its alpha as it goes.
void surfaces::unpremultiplyInPlace(Bitmap& bitmap) {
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

bool surfaces::allOpaque(const Bitmap& b) {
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
    if (width <= 0 || height <= 0 || width > surfaces::kCairoMaxSide || height > surfaces::kCairoMaxSide || stride <= 0 ||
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

}  // namespace gfx
