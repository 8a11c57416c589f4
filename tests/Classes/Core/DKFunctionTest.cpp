/*
 * Checks two DKFunction helpers: how hexColor turns colour text into an optional ui::Color, and
 * how documentLocation, which only computes the platform folder path, differs from documentPath,
 * which also creates the folder.
 */
#include "SettingsFixture.h"
#include "Platform/Base/Paths.h"

TEST(DKFunctionHexColor, ReadsEightOrSixHexDigitsAndNothingElse) {
    struct Case {
        const char* text;
        bool valid;
        // The alpha byte is read on a 0 to 100 scale, not 0 to 255. So 0x64 (100) gives 1, 0x32
        // (50) gives 0.5 and 0x13 (19) gives 0.19, and a larger byte such as 0xFF stays at 1. The
        // colour bytes are divided by 255.
        double r, g, b, a;
    } cases[] = {
        {"FFFFFF64", true, 1, 1, 1, 1},
        {"0c7ad913", true, 0x0c / 255.0, 0x7a / 255.0, 0xd9 / 255.0, 0.19},
        {"00000032", true, 0, 0, 0, 0.5},
        {"FF000000", true, 1, 0, 0, 0},
        {"336699FF", true, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 1},  // above "64": opaque
        {"336699", true, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 1},    // six digits: "64" appended
        {"", false, 0, 0, 0, 0},
        {"FFF", false, 0, 0, 0, 0},
        {"FFFFFF6", false, 0, 0, 0, 0},
        {"FFFFFF640", false, 0, 0, 0, 0},
        {"#FFFFFF", false, 0, 0, 0, 0},
        {"GGFFFF64", false, 0, 0, 0, 0},
        {" FFFFFF ", false, 0, 0, 0, 0},
        {"-1FFFFF64", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto color = DKFunction::hexColor(c.text);
        // ASSERT ends the case on a mismatch, so the component checks below never read an empty
        // optional.
        ASSERT_EQ(color.has_value(), c.valid);
        if (!color) continue;
        EXPECT_DOUBLE_EQ(color->r, c.r);
        EXPECT_DOUBLE_EQ(color->g, c.g);
        EXPECT_DOUBLE_EQ(color->b, c.b);
        EXPECT_DOUBLE_EQ(color->a, c.a);
    }
}

TEST_F(SettingsTest, ThePlatformFolderIsCreatedOnDemandAndKeptAsItIs) {
    const std::string expected = base::Paths::documentsDir() + "/Dravik/";
    EXPECT_EQ(DKFunction::documentLocation(), expected);
    EXPECT_FALSE(base::Files::exists(expected)) << "only a look-up";
    EXPECT_EQ(DKFunction::documentPath(), expected);
    EXPECT_TRUE(base::Files::isDirectory(expected));
    // A file written into the new folder shows that the second documentPath call keeps an existing
    // folder and its contents.
    ASSERT_TRUE(base::Files::writeFileAtomically(expected + "kept.txt", "x"));
    EXPECT_EQ(DKFunction::documentPath(), expected);
    EXPECT_TRUE(base::Files::exists(expected + "kept.txt"));
}
