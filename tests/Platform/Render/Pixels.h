#pragma once
// Colours and pixel texts the render tests check pictures with.
#include <string>

#include "Platform/Gfx/Bitmap.h"

namespace pixels {

inline const gfx::Rgba kWhite{255, 255, 255, 255};
inline const gfx::Rgba kRed{255, 0, 0, 255};
inline const gfx::Rgba kGreen{0, 255, 0, 255};
inline const gfx::Rgba kBlue{0, 0, 255, 255};

inline std::string str(gfx::Rgba c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a) + ")";
}

}  // namespace pixels
