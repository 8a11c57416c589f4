// Colour texts and HSB conversion.
#include <gtest/gtest.h>

#include "Platform/Geometry/Color.h"

using namespace ui;

TEST(Color, FromHexAcceptsSixOrEightDigitsWithAnOptionalHash) {
    struct Case {
        const char* text;
        std::optional<std::string> hex;  // toHex of the result
    };
    // Valid inputs are six or eight hex digits, in either case, after at most one hash; six digits
    // get alpha FF, and toHex writes upper case with alpha. Wrong lengths, spaces, a double hash
    // and a 0x prefix are rejected.
    const Case cases[] = {
        {"FF0000", "FF0000FF"},   {"#00ff00", "00FF00FF"}, {"0000FF80", "0000FF80"}, {"#12345678", "12345678"},
        {"", std::nullopt},       {"#", std::nullopt},     {"FFF", std::nullopt},    {"GG0000", std::nullopt},
        {"FF00001", std::nullopt}, {" FF0000", std::nullopt}, {"##FF0000", std::nullopt}, {"0x12345", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto color = Color::fromHex(c.text);
        ASSERT_EQ(color.has_value(), c.hex.has_value());
        if (color) {
            EXPECT_EQ(color->toHex(), *c.hex);
        }
    }
}

TEST(Color, HsbConvertsBothWays) {
    struct Case {
        double r, g, b;
        double h, s, v;
    };
    // Hue, saturation and brightness are fractions of 1; grey and black have zero saturation and
    // report hue 0, and black also brightness 0.
    const Case cases[] = {
        {1, 0, 0, 0, 1, 1},           {0, 1, 0, 1.0 / 3, 1, 1},   {0, 0, 1, 2.0 / 3, 1, 1},
        {1, 1, 0, 1.0 / 6, 1, 1},     {0.5, 0.5, 0.5, 0, 0, 0.5}, {0, 0, 0, 0, 0, 0},
        {1, 0, 0.5, 11.0 / 12, 1, 1}, {0.2, 0.4, 0.4, 0.5, 0.5, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Color::rgba(c.r, c.g, c.b).toHex());
        double h, s, v;
        Color::rgba(c.r, c.g, c.b).toHSB(h, s, v);
        EXPECT_NEAR(h, c.h, 1e-9);
        EXPECT_NEAR(s, c.s, 1e-9);
        EXPECT_NEAR(v, c.v, 1e-9);
        // Converting the expected values back must give the original channels, so each case checks
        // both directions.
        Color back = Color::fromHSB(c.h, c.s, c.v);
        EXPECT_NEAR(back.r, c.r, 1e-9);
        EXPECT_NEAR(back.g, c.g, 1e-9);
        EXPECT_NEAR(back.b, c.b, 1e-9);
    }
    // A hue of 1 is red again.
    EXPECT_NEAR(Color::fromHSB(1, 1, 1).r, 1, 1e-9);
    EXPECT_NEAR(Color::fromHSB(1, 1, 1).b, 0, 1e-9);
}
