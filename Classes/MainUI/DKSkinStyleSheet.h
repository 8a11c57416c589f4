#pragma once
// DKSkinStyleSheet: the client's style sheet for the tab strip and the tab grid of the collapsible
// tree screen. It is a data model only: each style says how a part is filled, shaped, shadowed,
// bordered, padded and lettered, and the tab views draw from it. The colours follow the skin chosen
// in the settings (DKUserDefaults::skin_index), read every time a style is built, so a skin change
// shows in every style made afterwards.
//
// Styles are found by name and control state (styleWithSelector_forState): the key is the name,
// or the name followed by the state number when the state is not Normal; a style stored under that
// key wins, else the sheet's own operation of that name builds one. Lookups store nothing.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Geometry/Color.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/UI/Font.h"

struct DKStyleInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const DKStyleInsets&) const = default;
};

struct DKStyleShadow {
    ui::Color color;
    double blur = 0;
    ui::Size offset;
};

// Corners of a partly rounded shape, as a mask.
struct DKStyleCorner {
    enum : unsigned { TopLeft = 1u << 0, TopRight = 1u << 1, BottomRight = 1u << 2, BottomLeft = 1u << 3, All = 15u };
};

struct DKStyleShape {
    enum class Kind { Rectangle, RoundedCorners, FullyRounded };
    Kind kind = Kind::Rectangle;
    double radius = 0;       // RoundedCorners; FullyRounded uses half the height
    unsigned corners = 0;    // DKStyleCorner mask of the rounded corners
    DKStyleInsets inset;     // the shape drawn inside the bounds by this much
};

// Top colour at the top edge to bottom colour at the bottom edge.
struct DKLinearGradient {
    ui::Color top;
    ui::Color bottom;
};

// A glossy fill: the colour, then a gradient from a lighter tone at the top edge to a slightly
// lighter tone at half the height (also painted above its start).
struct DKReflectiveFill {
    ui::Color color;
    ui::Color topColor() const;     // hue x 1, saturation x 0.5, brightness x 1.35
    ui::Color middleColor() const;  // hue x 1, saturation x 0.88, brightness x 1.05
    static constexpr double kMiddleLocation = 0.5;
};

struct DKBevelBorder {
    ui::Color highlightColor;
    ui::Color shadowColor;
    double width = 1;
    double lightSource = 125;  // degrees
};

// A border on some edges only: the width of each edge (0: no border there).
struct DKEdgeBorder {
    ui::Color color;
    DKStyleInsets widths;
};

struct DKTextStyle {
    ui::Font font;
    ui::Color color;
    double minimumFontSize = 0;
    ui::Color shadowColor = ui::Color::clear();
    ui::Size shadowOffset{0, -1};
};

struct DKStyle {
    std::optional<DKStyleShape> shape;
    std::optional<DKStyleShadow> dropShadow;
    std::optional<ui::Color> solidFill;
    std::optional<DKLinearGradient> linearGradient;
    std::optional<DKReflectiveFill> reflectiveFill;
    std::optional<DKStyleShadow> innerShadow;
    std::optional<DKBevelBorder> bevelBorder;
    std::optional<DKEdgeBorder> border;
    std::optional<DKStyleInsets> inset;    // the whole drawing moved inwards (negative: outwards)
    std::optional<DKStyleInsets> padding;  // room between the edge and the content
    std::optional<std::string> imagePart;  // name of the image part of the tab
    std::optional<DKTextStyle> text;
};

using DKStylePtr = std::shared_ptr<const DKStyle>;

// The colours of one skin.
struct DKSkinColors {
    ui::Color tabTintColor;
    ui::Color tabBarTintColor;
    ui::Color tabStripTopColor;
    ui::Color tabStripBottomColor;
    ui::Color linkTextColor;
    ui::Color tabTextColor;
};

class DKSkinStyleSheet {
public:
    static DKSkinStyleSheet& globalStyleSheet();

    // Names of the styles the sheet builds itself.
    static constexpr const char* kTabStrip = "tabStrip";
    static constexpr const char* kRoundTab = "tabRound";
    static constexpr const char* kGridTab = "tabGrid";  // the corner-less form (a plain rectangle)

    // The colours of skin `skinIndex` (1, 2, or any other index).
    static DKSkinColors colorsForSkin(int skinIndex);
    // The colours of the skin chosen now.
    static DKSkinColors currentColors();
    ui::Color tabTintColor() const { return currentColors().tabTintColor; }
    ui::Color tabBarTintColor() const { return currentColors().tabBarTintColor; }
    ui::Color linkTextColor() const { return currentColors().linkTextColor; }
    ui::Color tabTextColor() const { return currentColors().tabTextColor; }

    // `color` with its hue, saturation and brightness multiplied (each kept within 0..1).
    static ui::Color scaledColor(const ui::Color& color, double hue, double saturation, double brightness);

    // ---- styles ----
    DKStylePtr tabStrip() const;
    // A tab of the tab grid at `corner`: 1 top-left rounded, 2 top-right, 3 bottom-right,
    // 4 bottom-left, 5 both left, 6 both right; any other value a plain rectangle.
    DKStylePtr tabGridItem(int corner, unsigned state) const;
    // An item of the tab strip.
    DKStylePtr tabRoundItem(unsigned state) const;

    // The style stored under the key of (name, state), else the one the sheet's operation `name`
    // builds for `state`; null when there is neither.
    DKStylePtr styleWithSelector_forState(const std::string& name, unsigned state) const;
    DKStylePtr styleWithSelector(const std::string& name) const { return styleWithSelector_forState(name, 0); }
    // Stores a fixed style under `key` (a name, or a name followed by a state number).
    void setStyle(const std::string& key, DKStylePtr style);
    void removeAllStoredStyles() { styles_.clear(); }
    static std::string keyFor(const std::string& name, unsigned state);

private:
    DKSkinStyleSheet();
    std::map<std::string, DKStylePtr> styles_;
    std::map<std::string, std::function<DKStylePtr(unsigned state)>> operations_;
};
