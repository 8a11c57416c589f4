#pragma once
// What drawing needs of a picture (ui::Image is one): its pixels as stored, the EXIF orientation
// they are stored in, and how many of them make a point. Stored pixels never change while they
// live, so the surface cache knows a picture by the owner of its pixels.
#include <memory>

#include "Platform/Gfx/Bitmap.h"

namespace gfx {

class Picture {
public:
    virtual ~Picture() = default;
    // Null or empty when there is nothing to draw (a stand-in for a missing picture, a file
    // that did not decode).
    virtual const std::shared_ptr<const Bitmap>& storedPixels() const = 0;
    // 1 (upright) .. 8.
    virtual int storedOrientation() const = 0;
    virtual double pixelsPerPoint() const = 0;
};

}  // namespace gfx
