/*
 * Builds the drawing styles for the tab strip and the tab-grid tabs from the current skin's
 * colours, and looks them up by name and control state. The constructor binds each of the three
 * style names to a builder. styleWithSelector_forState first checks the styles stored with
 * setStyle under keyFor(name, state), then calls the builder. Each builder reads the skin index
 * through currentColors on every call and returns a fresh DKStyle. scaledColor derives tints,
 * borders and glossy tones from a base colour in HSB.
 */
#include "Classes/MainUI/DKSkinStyleSheet.h"

#include <algorithm>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Tools/DKColorHelper.h"
#include "Platform/UI/Control.h"

namespace {

ui::Color rgb(int r, int g, int b) { return DKColorHelper::colorWithR_withG_withB(r, g, b); }

constexpr DKStyleInsets kGridTabPadding{11, 10, 9, 10};
constexpr double kGridTabRadius = 8;

}  // namespace

// Halved saturation and brightness × 1.35, capped at 1, give the lighter top tone; alpha is kept.
ui::Color DKReflectiveFill::topColor() const { return DKSkinStyleSheet::scaledColor(color, 1, 0.5, 1.35); }
ui::Color DKReflectiveFill::middleColor() const { return DKSkinStyleSheet::scaledColor(color, 1, 0.88, 1.05); }

DKSkinStyleSheet& DKSkinStyleSheet::globalStyleSheet() {
    // A function-local static: the one sheet is built on the first call and lives until program
    // exit, which the `this` captured by its builders relies on.
    static DKSkinStyleSheet sheet;
    return sheet;
}

DKSkinStyleSheet::DKSkinStyleSheet() {
    operations_[kTabStrip] = [this](unsigned) { return tabStrip(); };
    operations_[kRoundTab] = [this](unsigned state) { return tabRoundItem(state); };
    // This operation always passes corner 0, which is not in the corner table, so "tabGrid" gives
    // the plain rectangle.
    operations_[kGridTab] = [this](unsigned state) { return tabGridItem(0, state); };
}

DKSkinColors DKSkinStyleSheet::colorsForSkin(int skinIndex) {
    DKSkinColors c;
    // Indices 1 and 2 have their own palettes; every other index, 0 and negatives included, falls
    // to the default.
    switch (skinIndex) {
        case 1:
            c.tabTintColor = rgb(36, 151, 94);
            c.tabBarTintColor = rgb(28, 156, 78);
            c.tabStripTopColor = rgb(167, 223, 198);
            c.tabStripBottomColor = rgb(138, 213, 180);
            break;
        case 2:
            c.tabTintColor = rgb(0, 130, 110);
            c.tabBarTintColor = rgb(43, 101, 97);
            c.tabStripTopColor = rgb(116, 186, 183);
            c.tabStripBottomColor = rgb(83, 166, 162);
            break;
        default:
            c.tabTintColor = rgb(12, 121, 217);
            c.tabBarTintColor = rgb(7, 80, 205);
            c.tabStripTopColor = rgb(174, 222, 255);
            c.tabStripBottomColor = rgb(140, 209, 255);
            break;
    }
    // The link and tab text colours are the same for every skin.
    c.linkTextColor = ui::Color::whiteColor();
    c.tabTextColor = ui::Color::black();
    return c;
}

DKSkinColors DKSkinStyleSheet::currentColors() { return colorsForSkin(DKUserDefaults::instance().skin_index()); }

ui::Color DKSkinStyleSheet::scaledColor(const ui::Color& color, double hue, double saturation, double brightness) {
    double h = 0, s = 0, b = 0;
    // The colour is split into HSB, and each part is multiplied, clamped to 0..1 and rebuilt with
    // the original alpha; for example, brightness 0.8 × 1.35 = 1.08 becomes 1.
    color.toHSB(h, s, b);
    auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return ui::Color::fromHSB(clamp(h * hue), clamp(s * saturation), clamp(b * brightness), color.a);
}

DKStylePtr DKSkinStyleSheet::tabStrip() const {
    const DKSkinColors c = currentColors();
    auto style = std::make_shared<DKStyle>();
    style->linearGradient = DKLinearGradient{c.tabStripTopColor, c.tabStripBottomColor};
    // Multiplying hue and saturation by 0 gives a grey at 40% of the tint's brightness. Only the
    // bottom edge has a width, 1 point.
    style->border = DKEdgeBorder{scaledColor(c.tabTintColor, 0, 0, 0.4), DKStyleInsets{0, 0, 1, 0}};
    return style;
}

DKStylePtr DKSkinStyleSheet::tabGridItem(int corner, unsigned state) const {
    const DKSkinColors c = currentColors();
    auto style = std::make_shared<DKStyle>();

    DKStyleShape shape;
    static const std::map<int, unsigned> kCorners = {
        {1, DKStyleCorner::TopLeft},
        {2, DKStyleCorner::TopRight},
        {3, DKStyleCorner::BottomRight},
        {4, DKStyleCorner::BottomLeft},
        {5, DKStyleCorner::TopLeft | DKStyleCorner::BottomLeft},
        {6, DKStyleCorner::TopRight | DKStyleCorner::BottomRight},
    };
    // Corner codes 1 to 6 round those corners with radius 8. Any other code leaves the default
    // Rectangle shape with no rounded corners.
    if (auto it = kCorners.find(corner); it != kCorners.end()) {
        shape.kind = DKStyleShape::Kind::RoundedCorners;
        shape.radius = kGridTabRadius;
        shape.corners = it->second;
    }
    style->shape = shape;
    style->padding = kGridTabPadding;
    style->imagePart = "image";

    // Selected is tested as a bit, so a state that combines Selected with other bits still takes
    // the selected look.
    if (state & ui::ControlState::Selected) {
        style->solidFill = rgb(150, 168, 191);
        style->innerShadow = DKStyleShadow{ui::Color::rgba(0, 0, 0, 0.6), 3, ui::Size{0, 0}};
        style->text = DKTextStyle{ui::Font::system(14), ui::Color::whiteColor(), 10, ui::Color::rgba(0, 0, 0, 0.1),
                                  ui::Size{-1, -1}};
    } else {
        // Unselected tabs get a bevel instead of a fill: a 70% white highlight, with a darker,
        // slightly more saturated tint as the shadow.
        style->bevelBorder =
            DKBevelBorder{ui::Color::white(1, 0.7), scaledColor(c.tabTintColor, 1, 1.1, 0.88), 1, 125};
        style->text = DKTextStyle{ui::Font::system(14), c.linkTextColor, 10, ui::Color::clear(), ui::Size{0, -1}};
    }
    return style;
}

DKStylePtr DKSkinStyleSheet::tabRoundItem(unsigned state) const {
    const DKSkinColors c = currentColors();
    auto style = std::make_shared<DKStyle>();
    style->padding = DKStyleInsets{0, 10, 0, 10};
    if (state & ui::ControlState::Selected) {
        DKStyleShape shape;
        shape.kind = DKStyleShape::Kind::FullyRounded;
        shape.radius = -1;
        shape.corners = DKStyleCorner::All;
        shape.inset = DKStyleInsets{9, 1, 8, 1};
        style->shape = shape;
        style->dropShadow = DKStyleShadow{ui::Color::white(1, 0.8), 0, ui::Size{0, 1}};
        style->reflectiveFill = DKReflectiveFill{c.tabBarTintColor};
        style->innerShadow = DKStyleShadow{ui::Color::rgba(0, 0, 0, 0.3), 1, ui::Size{1, 1}};
        // A negative inset draws the whole selected tab 1 point beyond its bounds on every side.
        style->inset = DKStyleInsets{-1, -1, -1, -1};
        style->text = DKTextStyle{ui::Font::boldSystem(14), ui::Color::whiteColor(), 8, ui::Color::rgba(0, 0, 0, 0.5),
                                  ui::Size{0, -1}};
    } else {
        // Unselected round items have no shape or fill, only padding and larger bold text.
        style->text = DKTextStyle{ui::Font::boldSystem(16), c.tabTextColor, 8, ui::Color::white(1, 0.9), ui::Size{0, -1}};
    }
    return style;
}

std::string DKSkinStyleSheet::keyFor(const std::string& name, unsigned state) {
    // Normal (0) uses the bare name; any other state appends its decimal number, so "tabGrid" with
    // state 4 gives "tabGrid4".
    return state == 0 ? name : name + std::to_string(state);
}

DKStylePtr DKSkinStyleSheet::styleWithSelector_forState(const std::string& name, unsigned state) const {
    // A stored style overrides the builder for that exact state only. The builder is looked up by
    // the bare name and is given the state.
    if (auto it = styles_.find(keyFor(name, state)); it != styles_.end()) return it->second;
    if (auto op = operations_.find(name); op != operations_.end()) return op->second(state);
    // An unknown name with nothing stored gives null.
    return nullptr;
}

void DKSkinStyleSheet::setStyle(const std::string& key, DKStylePtr style) {
    // A null style removes the key, so the builder takes over again.
    if (style)
        styles_[key] = std::move(style);
    else
        styles_.erase(key);
}
