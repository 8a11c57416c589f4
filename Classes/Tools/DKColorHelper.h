#pragma once
// Colours from 0-255 components, as the skin styles write them.
#include "Platform/Geometry/Color.h"

class DKColorHelper {
public:
    DKColorHelper() = delete;
    // Red r / 255, green g / 255, blue b / 255, opaque.
    static ui::Color colorWithR_withG_withB(int r, int g, int b) { return ui::Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1); }
};
