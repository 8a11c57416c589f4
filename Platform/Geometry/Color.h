#pragma once
// RGBA colours (components 0..1), "RRGGBB"/"RRGGBBAA" texts, HSB, and pattern colours that tile a
// picture (an image; the drawing library knows it as a gfx::Picture and tiles it).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {
class Picture;
}

namespace ui {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;
    std::shared_ptr<const gfx::Picture> pattern;  // a pattern colour draws this picture tiled

    static Color rgba(double r, double g, double b, double a = 1) { return Color{r, g, b, a, nullptr}; }
    static Color white(double w, double a = 1) { return Color{w, w, w, a, nullptr}; }
    static Color clear() { return Color{0, 0, 0, 0, nullptr}; }
    static Color black() { return Color{0, 0, 0, 1, nullptr}; }
    static Color whiteColor() { return Color{1, 1, 1, 1, nullptr}; }
    static Color fromHSB(double hue, double saturation, double brightness, double alpha = 1);
    static Color patternImage(std::shared_ptr<const gfx::Picture> image);
    // "RRGGBB" or "RRGGBBAA" (an optional leading "#"); anything else is empty.
    static std::optional<Color> fromHex(std::string_view text);

    // Hue, saturation, brightness in 0..1.
    void toHSB(double& hue, double& saturation, double& brightness) const;
    std::string toHex() const;  // "RRGGBBAA", upper case
    bool isClear() const { return a <= 0 && !pattern; }
    bool operator==(const Color& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a && pattern == o.pattern;
    }
};

}  // namespace ui
