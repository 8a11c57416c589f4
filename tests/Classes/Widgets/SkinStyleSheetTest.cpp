/*
 * Checks the global skin style sheet: colours and per-state styles for the tab strip, round tabs
 * and grid tabs are rebuilt from the current skin index on every lookup, while a style stored
 * under a selector-and-state key takes precedence over the built one. Tests change the skin
 * through the user defaults and then read colours, style fields or HSB components back. The sheet
 * is one shared instance, so the fixture clears stored styles after each test; otherwise a style
 * set in one test could answer lookups in the next.
 */
#include "WidgetsFixture.h"

#include <cmath>

#include "Classes/MainUI/DKSkinStyleSheet.h"
#include "Platform/UI/Control.h"

namespace {

// Builds an opaque colour from 0–255 channel values by dividing each by 255, so the expected
// colours below can be written as whole channel values.
ui::Color rgb(int r, int g, int b) { return ui::Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1); }

// Compares all four channels within 1e-6, since divisions by 255 rarely give exact doubles; the
// label names the colour in a failure message.
void expectColor(const ui::Color& actual, const ui::Color& expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.r, expected.r, 1e-6);
    EXPECT_NEAR(actual.g, expected.g, 1e-6);
    EXPECT_NEAR(actual.b, expected.b, 1e-6);
    EXPECT_NEAR(actual.a, expected.a, 1e-6);
}

// Checks hue, saturation and brightness as toHSB reports them, each within 1e-6, for colours that
// are expected to be scaled from another colour rather than fixed.
void expectBrightness(const ui::Color& c, double hue, double saturation, double brightness) {
    double h = 0, s = 0, b = 0;
    c.toHSB(h, s, b);
    EXPECT_NEAR(h, hue, 1e-6);
    EXPECT_NEAR(s, saturation, 1e-6);
    EXPECT_NEAR(b, brightness, 1e-6);
}

// The selected state as a plain unsigned, so it can sit in the same brace lists and key lookups as
// 0 and the other state values.
constexpr unsigned kSelected = ui::ControlState::Selected;

}  // namespace

class SkinStyleSheetTest : public WidgetsTest {
protected:
    DKSkinStyleSheet& sheet() { return DKSkinStyleSheet::globalStyleSheet(); }
    // Stored styles live in the process-wide sheet; without this step a style stored by one test
    // would be returned by later lookups for the same key.
    void TearDown() override {
        sheet().removeAllStoredStyles();
        WidgetsTest::TearDown();
    }
};

TEST_F(SkinStyleSheetTest, ColoursFollowTheChosenSkin) {
    struct Case {
        int skin;
        ui::Color tint, barTint, top, bottom;
    };
    // Skin 0's colours. The rows for 3 and -1 reuse them, so an index outside 0–2 must fall back
    // to skin 0 rather than fail or pick another skin.
    const Case blue{0, rgb(12, 121, 217), rgb(7, 80, 205), rgb(174, 222, 255), rgb(140, 209, 255)};
    const Case cases[] = {
        {1, rgb(36, 151, 94), rgb(28, 156, 78), rgb(167, 223, 198), rgb(138, 213, 180)},
        {2, rgb(0, 130, 110), rgb(43, 101, 97), rgb(116, 186, 183), rgb(83, 166, 162)},
        blue,
        {3, blue.tint, blue.barTint, blue.top, blue.bottom},
        {-1, blue.tint, blue.barTint, blue.top, blue.bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("skin " + std::to_string(c.skin));
        // The sheet is not told about the change, so each getter and selector lookup below must
        // read the skin index afresh.
        DKUserDefaults::instance().setSkin_index(c.skin);
        // Every style built after the change carries the new skin.
        expectColor(sheet().tabTintColor(), c.tint, "tab tint");
        expectColor(sheet().tabBarTintColor(), c.barTint, "tab bar tint");
        expectColor(sheet().linkTextColor(), ui::Color::whiteColor(), "link text");
        expectColor(sheet().tabTextColor(), ui::Color::black(), "tab text");
        auto strip = sheet().styleWithSelector(DKSkinStyleSheet::kTabStrip);
        ASSERT_TRUE(strip && strip->linearGradient);
        expectColor(strip->linearGradient->top, c.top, "strip top");
        expectColor(strip->linearGradient->bottom, c.bottom, "strip bottom");
        auto selected = sheet().styleWithSelector_forState(DKSkinStyleSheet::kRoundTab, kSelected);
        ASSERT_TRUE(selected && selected->reflectiveFill);
        expectColor(selected->reflectiveFill->color, c.barTint, "round tab fill");
        auto grid = sheet().tabGridItem(1, ui::ControlState::Normal);
        ASSERT_TRUE(grid->bevelBorder);
        // The bevel shadow is derived from the tab tint, not fixed, so the expectation is computed
        // through the same scaledColor call for each skin.
        expectColor(grid->bevelBorder->shadowColor, DKSkinStyleSheet::scaledColor(c.tint, 1, 1.1, 0.88), "bevel");
    }
}

TEST_F(SkinStyleSheetTest, TabStripHasAGreyBottomBorderOnly) {
    DKUserDefaults::instance().setSkin_index(1);
    auto strip = sheet().tabStrip();
    ASSERT_TRUE(strip->border);
    // Only one of the four edges has width, one point; the other three are 0.
    EXPECT_EQ(strip->border->widths, (DKStyleInsets{0, 0, 1, 0}));
    double h = 0, s = 0, b = 0;
    // Worked value: rgb(36, 151, 94) has brightness 151/255 ≈ 0.592, so the border must be a pure
    // grey (hue 0, saturation 0) at about 0.237, which is 40% of the skin 1 tint's brightness.
    rgb(36, 151, 94).toHSB(h, s, b);
    expectBrightness(strip->border->color, 0, 0, 0.4 * b);
}

TEST_F(SkinStyleSheetTest, GridTabShapeFollowsTheCorner) {
    using C = DKStyleCorner;
    struct Case {
        int corner;
        bool rounded;
        unsigned corners;
    };
    // Corners 1–4 round a single corner, and 5 and 6 round a side's pair. Any other value,
    // including 0, 7 and negatives, gives a plain rectangle with no corner bits.
    const Case cases[] = {
        {1, true, C::TopLeft},
        {2, true, C::TopRight},
        {3, true, C::BottomRight},
        {4, true, C::BottomLeft},
        {5, true, C::TopLeft | C::BottomLeft},
        {6, true, C::TopRight | C::BottomRight},
        {0, false, 0},
        {7, false, 0},
        {-3, false, 0},
    };
    for (const Case& c : cases) {
        // Shape, padding and image part must not depend on the state: normal (0) and selected give
        // the same geometry.
        for (unsigned state : {0u, kSelected}) {
            SCOPED_TRACE("corner " + std::to_string(c.corner) + " state " + std::to_string(state));
            auto style = sheet().tabGridItem(c.corner, state);
            ASSERT_TRUE(style->shape);
            EXPECT_EQ(style->shape->kind,
                      c.rounded ? DKStyleShape::Kind::RoundedCorners : DKStyleShape::Kind::Rectangle);
            EXPECT_EQ(style->shape->corners, c.corners);
            // The radius only matters for rounded shapes, so a rectangle's radius is left
            // unchecked.
            if (c.rounded) {
                EXPECT_EQ(style->shape->radius, 8);
            }
            EXPECT_EQ(style->padding, (DKStyleInsets{11, 10, 9, 10}));
            EXPECT_EQ(style->imagePart, "image");
        }
    }
}

TEST_F(SkinStyleSheetTest, GridTabStates) {
    // Selected and unselected grid tabs use opposite decorations. The selected one has a solid
    // fill and an inner shadow but no bevel; the other states have a bevel and no fill.
    auto selected = sheet().tabGridItem(2, kSelected);
    ASSERT_TRUE(selected->solidFill && selected->innerShadow && selected->text);
    EXPECT_FALSE(selected->bevelBorder);
    expectColor(*selected->solidFill, rgb(150, 168, 191), "fill");
    expectColor(selected->innerShadow->color, ui::Color::rgba(0, 0, 0, 0.6), "inner shadow");
    EXPECT_EQ(selected->innerShadow->blur, 3);
    EXPECT_EQ(selected->innerShadow->offset, (ui::Size{0, 0}));
    EXPECT_EQ(selected->text->font, ui::Font::system(14));
    expectColor(selected->text->color, ui::Color::whiteColor(), "selected text");
    EXPECT_EQ(selected->text->minimumFontSize, 10);
    expectColor(selected->text->shadowColor, ui::Color::rgba(0, 0, 0, 0.1), "selected text shadow");
    EXPECT_EQ(selected->text->shadowOffset, (ui::Size{-1, -1}));

    for (unsigned state : {unsigned(ui::ControlState::Normal), unsigned(ui::ControlState::Highlighted)}) {
        auto other = sheet().tabGridItem(2, state);
        ASSERT_TRUE(other->bevelBorder && other->text);
        EXPECT_FALSE(other->solidFill);
        expectColor(other->bevelBorder->highlightColor, ui::Color::white(1, 0.7), "bevel highlight");
        EXPECT_EQ(other->bevelBorder->width, 1);
        EXPECT_EQ(other->bevelBorder->lightSource, 125);
        // Unselected text follows the sheet's link text colour, looked up live here rather than
        // repeated as a value.
        expectColor(other->text->color, sheet().linkTextColor(), "text");
        EXPECT_TRUE(other->text->shadowColor.isClear());
        EXPECT_EQ(other->text->shadowOffset, (ui::Size{0, -1}));
    }
}

TEST_F(SkinStyleSheetTest, RoundTabStates) {
    auto selected = sheet().tabRoundItem(kSelected);
    ASSERT_TRUE(selected->shape && selected->dropShadow && selected->reflectiveFill && selected->innerShadow &&
                selected->inset && selected->text);
    EXPECT_EQ(selected->shape->kind, DKStyleShape::Kind::FullyRounded);
    // With FullyRounded the radius is -1 rather than a size. The style's own inset, -1 on every
    // side, is separate from the shape's inset.
    EXPECT_EQ(selected->shape->radius, -1);
    EXPECT_EQ(selected->shape->inset, (DKStyleInsets{9, 1, 8, 1}));
    expectColor(selected->dropShadow->color, ui::Color::white(1, 0.8), "drop shadow");
    EXPECT_EQ(selected->dropShadow->blur, 0);
    EXPECT_EQ(selected->dropShadow->offset, (ui::Size{0, 1}));
    expectColor(selected->innerShadow->color, ui::Color::rgba(0, 0, 0, 0.3), "inner shadow");
    EXPECT_EQ(selected->innerShadow->offset, (ui::Size{1, 1}));
    EXPECT_EQ(*selected->inset, (DKStyleInsets{-1, -1, -1, -1}));
    EXPECT_EQ(selected->padding, (DKStyleInsets{0, 10, 0, 10}));
    EXPECT_EQ(selected->text->font, ui::Font::boldSystem(14));
    EXPECT_EQ(selected->text->minimumFontSize, 8);
    expectColor(selected->text->shadowColor, ui::Color::rgba(0, 0, 0, 0.5), "selected shadow");

    auto normal = sheet().tabRoundItem(ui::ControlState::Normal);
    // A normal round tab draws no shape and no fill, only text: bold 16 in black with a faint
    // white shadow, against bold 14 when selected.
    EXPECT_FALSE(normal->shape || normal->reflectiveFill);
    EXPECT_EQ(normal->padding, (DKStyleInsets{0, 10, 0, 10}));
    EXPECT_EQ(normal->text->font, ui::Font::boldSystem(16));
    expectColor(normal->text->color, ui::Color::black(), "normal text");
    expectColor(normal->text->shadowColor, ui::Color::white(1, 0.9), "normal shadow");
    EXPECT_EQ(normal->text->shadowOffset, (ui::Size{0, -1}));
}

TEST_F(SkinStyleSheetTest, ReflectiveFillTones) {
    const ui::Color fill = rgb(28, 156, 78);
    double h = 0, s = 0, b = 0;
    fill.toHSB(h, s, b);
    const DKReflectiveFill reflective{fill};
    // For rgb(28, 156, 78), the top tone keeps the hue, halves the saturation and raises
    // brightness by 35%, capped at 1. The middle tone keeps 88% of the saturation and gains 5%
    // brightness.
    expectBrightness(reflective.topColor(), h, s * 0.5, std::min(1.0, b * 1.35));
    // Worked cap: rgb(250, 250, 0) has hue 1/6, saturation 1 and brightness 250/255 ≈ 0.98. Times
    // 1.35 this gives about 1.32, so the top tone is held at 1.0, with saturation 0.5.
    expectBrightness(reflective.middleColor(), h, s * 0.88, b * 1.05);
    // A bright fill cannot go past full brightness.
    expectBrightness(DKReflectiveFill{rgb(250, 250, 0)}.topColor(), 1.0 / 6, 0.5, 1.0);
}

TEST_F(SkinStyleSheetTest, LookupPrefersStoredStylesAndStoresNothing) {
    EXPECT_EQ(DKSkinStyleSheet::keyFor("tabRound", 0), "tabRound");
    // keyFor appends the numeric state to the selector, except that state 0 keeps the bare
    // selector. For Selected this gives "tabRound4", the key setStyle must use to override that
    // state.
    EXPECT_EQ(DKSkinStyleSheet::keyFor("tabRound", kSelected), "tabRound4");

    auto fixed = std::make_shared<DKStyle>();
    fixed->imagePart = "fixed";
    sheet().setStyle("tabRound4", fixed);
    // The stored style comes back as the same shared object, and only for its exact
    // selector-and-state key.
    EXPECT_EQ(sheet().styleWithSelector_forState("tabRound", kSelected), fixed);
    EXPECT_NE(sheet().styleWithSelector_forState("tabRound", 0), fixed) << "other states are still built";
    // An unknown selector with no stored style gives a null pointer, not an empty style.
    EXPECT_EQ(sheet().styleWithSelector_forState("noSuchStyle", 0), nullptr);

    // Built styles are not kept: a skin change shows at the next lookup.
    DKUserDefaults::instance().setSkin_index(1);
    auto before = sheet().styleWithSelector(DKSkinStyleSheet::kTabStrip);
    DKUserDefaults::instance().setSkin_index(2);
    auto after = sheet().styleWithSelector(DKSkinStyleSheet::kTabStrip);
    // Two lookups of the same selector yield distinct objects, and the second carries skin 2's
    // gradient top colour.
    EXPECT_NE(before, after);
    expectColor(after->linearGradient->top, rgb(116, 186, 183), "new skin");
}
