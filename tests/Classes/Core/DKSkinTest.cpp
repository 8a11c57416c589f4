/*
 * Tests the skin side of DKUserDefaults. It covers colours, names and counts taken from a
 * skins.plist list with a fallback to built-in tables, and a downloaded list in the platform
 * folder that replaces the bundle's list once first use is over. It also covers images looked up
 * first in the platform folder and then in the bundle, and DKImageObject's retaining cache. Most
 * tests loop over case tables. Each case removes or copies the list and calls launch() again, so a
 * freshly made settings object reads the bundle as that case left it.
 */
#include "SettingsFixture.h"
#include "Platform/Base/Exception.h"
#include "Classes/Core/DKImageObject.h"

using base::Value;

namespace {

// Callers pass only texts that hexColor accepts, so the optional is dereferenced without a check.
ui::Color hex(const char* text) { return *DKFunction::hexColor(text); }

}  // namespace

// ---- colours and names ----

TEST_F(SettingsTest, SkinColoursComeFromTheListElseFromTheBuiltInTable) {
    using Op = ui::Color (DKUserDefaults::*)();
    // Each case names a getter through a pointer to member, with the colour text it should equal
    // once the skin index is set.
    struct Case {
        const char* name;
        bool withList;
        int skin;
        Op op;
        const char* expected;
    } cases[] = {
        {"built-in, skin 0", false, 0, &DKUserDefaults::skin_navigationBarColor, "0c7ad913"},
        {"built-in, skin 1", false, 1, &DKUserDefaults::skin_navigationBarColor, "2FB47813"},
        {"built-in, skin 2", false, 2, &DKUserDefaults::skin_navigationBarColor, "488A8713"},
        {"built-in, skin 7 as skin 0", false, 7, &DKUserDefaults::skin_navigationBarColor, "0c7ad913"},
        {"built-in white", false, 2, &DKUserDefaults::skin_menuFontColor, "FFFFFF64"},
        {"built-in black", false, 1, &DKUserDefaults::skin_menuFontColor, "00000064"},
        {"built-in odd rows", false, 2, &DKUserDefaults::skin_bgTableOddColor, "7BB7B464"},
        {"built-in tab bar", false, 1, &DKUserDefaults::skin_tabBarColor, "00664564"},
        {"built-in card line", false, 0, &DKUserDefaults::listViewCellLineLowColor, "FFFFFF64"},
        {"list value", true, 0, &DKUserDefaults::skin_navigationBarColor, "11223364"},
        {"list value, white", true, 1, &DKUserDefaults::skin_navigationBarColor, "FFFFFF64"},
        {"list value, half transparent", true, 1, &DKUserDefaults::skin_bgTableEvenColor, "33669932"},
        {"list value, six digits", true, 2, &DKUserDefaults::listViewCellRectColor_Odd, "ABCDEF64"},
        {"blank in the list", true, 0, &DKUserDefaults::skin_tabBarColor, "09519364"},
        {"missing from the list", true, 1, &DKUserDefaults::skin_segmentedControlColor, "53D29913"},
        {"not a colour in the list", true, 2, &DKUserDefaults::skin_menuFontColor, "FFFFFF64"},
        {"index beyond the list", true, 5, &DKUserDefaults::skin_navigationBarColor, "0c7ad913"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the list first keeps a case without a list from seeing the copy left by the
        // previous case.
        base::Files::removeItem(bundle_ + "/skins.plist");
        if (c.withList) copyFixture("skins.plist", bundle_ + "/skins.plist");
        // A new launch is needed for each case because the settings object decides at launch which
        // list it reads.
        auto& settings = launch();
        settings.setSkin_index(c.skin);
        // A list value wins. A blank, missing or unreadable entry, or an index beyond the list,
        // falls back to the built-in table, and the table answers skin 0's colours for an index it
        // does not know, such as 7.
        EXPECT_EQ((settings.*c.op)(), hex(c.expected));
    }
}

// navigationBarColor takes the skin as an argument instead of the stored index, and it still tries
// the list first and then the built-in table.
TEST_F(SettingsTest, NavigationBarColourOfAGivenSkin) {
    copyFixture("skins.plist", bundle_ + "/skins.plist");
    auto& settings = launch();
    settings.setSkin_index(0);
    EXPECT_EQ(settings.navigationBarColor(0), hex("11223364"));
    EXPECT_EQ(settings.navigationBarColor(1), hex("FFFFFF64"));
    EXPECT_EQ(settings.navigationBarColor(2), hex("488A8713"));  // the list has none for skin 2
    // A negative skin does not take the list's entry for skin 0. It answers the built-in colour of
    // skin 0.
    EXPECT_EQ(settings.navigationBarColor(-1), hex("0c7ad913"));
    // This colour is transparent even with a list and a skin set.
    EXPECT_TRUE(settings.viewCellTitleBackgroundColor().isClear());
}

// A name in the list wins. A blank name, or an index beyond the list or the built-in table, gives
// the built-in name, and an unknown index gives skin 0's name.
TEST_F(SettingsTest, SkinNamesFallBackToTheBuiltInNames) {
    struct Case {
        bool withList;
        int index;
        const char* expected;
    } cases[] = {
        {false, 0, "蓝色皮肤"}, {false, 1, "浅绿色皮肤"}, {false, 2, "深绿色皮肤"}, {false, 9, "蓝色皮肤"},
        {true, 0, "经典蓝"},    {true, 1, "浅绿色皮肤"},  // a blank name in the list
        {true, 2, "夜色"},      {true, 3, "蓝色皮肤"},    // beyond the list
    };
    for (const auto& c : cases) {
        // The cases have no name, so the trace prints both fields instead.
        SCOPED_TRACE(testing::Message() << c.withList << " " << c.index);
        base::Files::removeItem(bundle_ + "/skins.plist");
        if (c.withList) copyFixture("skins.plist", bundle_ + "/skins.plist");
        EXPECT_EQ(launch().skinName(c.index), c.expected);
    }
}

// The count and the stored index read back after setting an index, with and without a list, for
// several packaged skin numbers.
TEST_F(SettingsTest, SkinCountAndTheStoredIndex) {
    struct Case {
        const char* name;
        bool withList;
        int packaged;
        int storedIndex;
        int expectedCount;
        int expectedIndex;
    } cases[] = {
        {"list, index beyond it", true, 0, 5, 3, 0},
        {"list, index at its end", true, 0, 3, 3, 0},
        {"list, index inside", true, 0, 2, 3, 2},
        {"list, more packaged skins", true, 5, 4, 5, 0},
        {"no list, three packaged", false, 3, 2, 3, 2},
        {"no list, four packaged", false, 4, 2, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::Files::removeItem(bundle_ + "/skins.plist");
        if (c.withList) copyFixture("skins.plist", bundle_ + "/skins.plist");
        // The constants file is rewritten for each case, so packegeSkinNumber is the only constant
        // present.
        writeConstants({{"packegeSkinNumber", c.packaged}});
        auto& settings = launch();
        settings.setSkin_index(c.storedIndex);
        // With the list the count is the list's 3 unless packegeSkinNumber is larger, as 5 gives
        // 5. Without a list, 3 packaged skins give 3 and 4 give 0.
        EXPECT_EQ(settings.skin_number(), c.expectedCount);
        // With the list the index is checked against the list's three entries even when the count
        // is 5, so 3, 4 and 5 read back as 0 while 2 stays. Without a list, 2 is kept even with a
        // count of 0.
        EXPECT_EQ(settings.skin_index(), c.expectedIndex);
    }
}

// A downloaded list in the platform folder's images folder is used only once the installation's
// first use is over, and it is read once per settings object.
TEST_F(SettingsTest, TheDownloadedSkinsListServesOnlyAfterTheFirstUseAndIsKeptForTheRun) {
    copyFixture("skins.plist", bundle_ + "/skins.plist");
    const std::string downloaded = platformFolder() + "images/skins.plist";
    ASSERT_TRUE(base::Files::createDirectory(platformFolder() + "images", false));
    ASSERT_TRUE(base::PropertyList::writeXmlFile({{"skin_number", 1}, {"skin_lists", {{{"skin_name", "下载的"}}}}},
                                                 downloaded));
    // First use: the bundle's list.
    auto& first = launch();
    // This first launch is also the installation's first use, so the bundle's list still answers.
    EXPECT_EQ(first.skinName(0), "经典蓝");

    // Later launches: the downloaded list, read once per run.
    auto& later = launch();
    // From the next launch on, the downloaded list answers.
    EXPECT_EQ(later.skinName(0), "下载的");
    ASSERT_TRUE(base::PropertyList::writeXmlFile({{"skin_number", 1}, {"skin_lists", {{{"skin_name", "更新的"}}}}},
                                                 downloaded));
    // The rewritten file is not seen by the same settings object, which read the list once for its
    // run.
    EXPECT_EQ(later.skinName(0), "下载的");
    // A new launch reads the rewritten file.
    EXPECT_EQ(launch().skinName(0), "更新的");
}

// ---- images ----

TEST_F(SettingsTest, SkinImagesAreLookedUpInThePlatformFolderFirstThenTheBundle) {
    const std::string skins = platformFolder() + "skins/";
    // Sizes tell the candidates apart.
    constexpr int kDownloaded = 2, kBundleSkin = 3, kBundleDefault = 4;
    // The expected value is the width of the picture that should answer, so each candidate file is
    // written with a different size.
    struct Case {
        const char* name;
        bool list;
        bool firstUse;
        bool demo;
        bool downloaded;      // skins/<prefix>content_bg_no2.png
        bool damaged;         // ... but it is not a picture
        bool bundleSkin;      // content_bg_no1.png
        bool bundleDefault;   // content_bg_default.png
        int expected;         // 0: no image
    } cases[] = {
        {"downloaded", true, false, false, true, false, true, true, kDownloaded},
        {"downloaded, demo build", true, false, true, true, false, true, true, kDownloaded},
        {"downloaded but first use", true, true, false, true, false, true, true, kBundleSkin},
        {"downloaded but no skins list", false, false, false, true, false, true, true, kBundleSkin},
        {"downloaded but damaged", true, false, false, true, true, true, true, kBundleSkin},
        {"bundle image of the skin", true, false, false, false, false, true, true, kBundleSkin},
        {"bundle default", true, false, false, false, false, false, true, kBundleDefault},
        {"nothing", true, false, false, false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty data root, an empty bundle and an emptied named-image
        // cache, so pictures from an earlier case cannot answer.
        base::Files::removeItem(dataRoot_);
        base::Files::removeItem(bundle_);
        base::Files::createDirectory(bundle_, true);
        ui::Image::clearNamedCache();
        // isDemoApplication chooses the name prefix of downloaded pictures: demo_ or app_.
        writeConstants({{"isDemoApplication", c.demo}});
        if (c.list) copyFixture("skins.plist", bundle_ + "/skins.plist");
        // With skin index 1 the downloaded name ends in no2, while the bundle's picture for the
        // same skin ends in no1.
        const std::string file = skins + (c.demo ? "demo_" : "app_") + "content_bg_no2.png";
        if (c.downloaded) {
            if (c.damaged) {
                base::Files::createDirectory(skins, true);
                ASSERT_TRUE(base::Files::writeFileAtomically(file, "not a picture"));
            } else {
                writePng(file, kDownloaded);
            }
        }
        // A picture under the other build's prefix is never taken.
        writePng(skins + (c.demo ? "app_" : "demo_") + "content_bg_no2.png", 9);
        if (c.bundleSkin) writePng(bundle_ + "/content_bg_no1.png", kBundleSkin);
        if (c.bundleDefault) writePng(bundle_ + "/content_bg_default.png", kBundleDefault);

        auto& settings = launch();
        if (c.firstUse)
            settings.setBundlePath("/an/older/install");  // an update: first use until set up again
        else
            settings.isFirstUse();  // the installation's first run is over
        // Skin 1 exists only in the list. Without the list the downloaded picture is passed over,
        // but the bundle's no1 picture still answers.
        settings.setSkin_index(1);
        auto image = settings.skin_bgViewImg();
        // When no candidate exists, the answer is null rather than an exception.
        if (c.expected == 0) {
            EXPECT_EQ(image, nullptr);
        } else {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->pixelWidth(), c.expected);
        }
        // bgViewImage takes the skin index as an argument and follows the same lookup order as
        // skin_bgViewImg.
        auto byIndex = settings.bgViewImage(1);
        EXPECT_EQ(byIndex ? byIndex->pixelWidth() : 0, c.expected);
    }
}

// Button pictures carry the build prefix in their bundle name as well as in the platform folder,
// while the menu row picture has none. A missing button picture answers null.
TEST_F(SettingsTest, ButtonImagesCarryThePrefixInTheirName) {
    copyFixture("skins.plist", bundle_ + "/skins.plist");
    writePng(bundle_ + "/app_btn_login_no1.png", 3);
    writePng(bundle_ + "/app_btn_config_default.png", 4);
    writePng(bundle_ + "/menu_bg_no1.png", 5);
    writePng(platformFolder() + "skins/app_btn_login_no2.png", 2);
    auto& settings = launch();
    // This call ends the installation's first use, so the downloaded login picture may answer.
    settings.isFirstUse();
    settings.setSkin_index(1);
    struct Case {
        const char* name;
        std::shared_ptr<ui::Image> image;
        int expected;
    } cases[] = {
        {"login button, downloaded", settings.skin_btnLoginImg(), 2},
        {"config button, bundle default", settings.skin_btnConfigImg(), 4},
        {"menu row, bundle", settings.skin_bgMenuCellImg(), 5},
        {"demo button, none", settings.skin_btnDemoImg(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.image ? c.image->pixelWidth() : 0, c.expected);
    }
}

// An image asked for with the retain flag set stays in DKImageObject's cache. One asked for
// without it does not.
TEST_F(SettingsTest, TheImageCacheKeepsOnlyWhatItIsAskedToKeep) {
    writePng(bundle_ + "/kept.png", 2);
    writePng(bundle_ + "/passing.png", 3);
    auto& images = DKImageObject::instance();
    auto kept = images.getImage_withRetainFlag("kept.png", true);
    ASSERT_NE(kept, nullptr);
    auto passing = images.getImage_withRetainFlag("passing.png", false);
    ASSERT_NE(passing, nullptr);

    // With the bundle's own cache emptied and the files gone, only the kept image is still there.
    base::Files::removeItem(bundle_ + "/kept.png");
    base::Files::removeItem(bundle_ + "/passing.png");
    // The files are gone and ui::Image's own cache is emptied, so any answer must come from
    // DKImageObject's cache.
    ui::Image::clearNamedCache();
    // The same shared object comes back, even though this call does not set the flag.
    EXPECT_EQ(images.getImage_withRetainFlag("kept.png", false), kept);
    try {
        // A picture that is neither cached nor on disk throws base::Exception carrying the file
        // name, whatever the flag.
        images.getImage_withRetainFlag("passing.png", true);
        FAIL() << "a missing image was answered";
    } catch (const base::Exception& e) {
        EXPECT_EQ(e.name(), "passing.png文件加载失败！");
    }
    // The failure cached nothing: the image is found once it exists.
    writePng(bundle_ + "/passing.png", 3);
    // The flag is off here, so this call shows only that the earlier failure left nothing cached.
    EXPECT_NE(images.getImage_withRetainFlag("passing.png", false), nullptr);
}
