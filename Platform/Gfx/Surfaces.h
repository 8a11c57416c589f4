#pragma once
// Within the drawing library: pixels between rasters and Cairo surfaces, and the surfaces the
// picture cache holds.
#include "Platform/Gfx/Bitmap.h"
#include "Platform/Gfx/Picture.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gfx::surfaces {

// Cairo holds no surface wider or taller than this.
constexpr int kCairoMaxSide = 32767;

// Whether every pixel's alpha is 255.
bool allOpaque(const Bitmap& bitmap);
// Cairo's premultiplied native-endian ARGB words turned into straight RGBA bytes, in place.
void unpremultiplyInPlace(Bitmap& bitmap);
// The picture's upright pixels as a surface owned by the cache (null when it has none or Cairo
// cannot hold them).
cairo_surface_t* pictureSurface(const Picture& picture);

}  // namespace gfx::surfaces
