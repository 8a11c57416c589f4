/*
 * Converts colours between RGB and HSB, reads and writes hex texts, and makes pattern colours.
 * fromHex takes six or eight digits, while toHex always writes eight, so "FF0000" comes back as
 * "FF0000FF".
 */
#include "Platform/Geometry/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

Color Color::fromHSB(double hue, double saturation, double brightness, double alpha) {
    // Hue wraps into 0..1 from either side: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    double h = hue - std::floor(hue);  // wraps 1.0 to 0 (red)
    double s = std::clamp(saturation, 0.0, 1.0), v = std::clamp(brightness, 0.0, 1.0);
    // With no saturation the hue does not matter, and the result is a grey of the brightness.
    if (s <= 0) return Color{v, v, v, alpha, nullptr};
    double sector = h * 6;
    // A tiny negative hue can wrap to exactly 1.0, which gives sector 6; the % 6 turns that back
    // into sector 0, red.
    int i = static_cast<int>(std::floor(sector)) % 6;
    double f = sector - std::floor(sector);
    // Example: hue 0.5, saturation 1, brightness 1 gives sector 3 with f 0, so p 0 and q 1, which
    // is {0, 1, 1}, cyan.
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return Color{v, t, p, alpha, nullptr};
        case 1: return Color{q, v, p, alpha, nullptr};
        case 2: return Color{p, v, t, alpha, nullptr};
        case 3: return Color{p, q, v, alpha, nullptr};
        case 4: return Color{t, p, v, alpha, nullptr};
        default: return Color{v, p, q, alpha, nullptr};
    }
}

void Color::toHSB(double& hue, double& saturation, double& brightness) const {
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double d = mx - mn;
    brightness = mx;
    // Black has no saturation, which also avoids dividing by zero.
    saturation = mx > 0 ? d / mx : 0;
    // Greys have no hue, so 0 is reported.
    if (d <= 0) {
        hue = 0;
        return;
    }
    double h;
    // The largest component picks the sector. For r 1, g 0, b 0.5, h is -0.5, then -1/12 after
    // dividing by 6, then 11/12 after wrapping.
    if (mx == r)
        h = (g - b) / d;
    else if (mx == g)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    h /= 6;
    if (h < 0) h += 1;
    hue = h;
}

Color Color::patternImage(std::shared_ptr<const gfx::Picture> image) { return Color{0, 0, 0, 1, std::move(image)}; }

std::optional<Color> Color::fromHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    // Alpha stays 255 when only six digits are given.
    int v[4] = {0, 0, 0, 255};
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        v[i / 2] = hi * 16 + lo;
    }
    return Color{v[0] / 255.0, v[1] / 255.0, v[2] / 255.0, v[3] / 255.0, nullptr};
}

std::string Color::toHex() const {
    // Components are clamped, then rounded: 0.5 * 255 = 127.5 rounds to 128, written "80".
    auto byte = [](double c) { return static_cast<unsigned>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
    return buf;
}

}  // namespace ui
