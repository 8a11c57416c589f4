// The resources shipped in Resources/: every file and key the client looks up by name is there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Base/Bundle.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/Image.h"
#include "testing/TestApp.h"

namespace {

base::Value plist(const std::string& name) {
    const std::string path = base::Bundle::main().pathForResource(name, "plist");
    auto value = base::PropertyList::readDictionaryFile(path);
    return value ? *value : base::Value();
}

}  // namespace

TEST(ShippedResources, InfoCarriesTheNameAndVersionsTheScreensShow) {
    testing::TestApp app;
    const base::Value info = base::Bundle::main().infoDictionary();
    for (const char* key : {"CFBundleDisplayName", "CFBundleVersion", "CFBundleShortVersionString"})
        EXPECT_FALSE(base::textAt(info, key).empty()) << key;
}

TEST(ShippedResources, EveryImageLookedUpByNameIsThere) {
    testing::TestApp app;
    std::vector<std::string> names = {
        // menus, badges, tab bar, login check boxes, splash and banner placeholder
        "0.png", "1.png", "2.png", "3.png", "4.png", "5.png", "6.png", "7.png", "8.png", "9.png", "30.png",
        "badgeValue1.png", "badgeValue2.png", "badgeValue3.png", "Home.png", "TabMoreProducts.png",
        "select1.png", "select2.png", "Default.png", "TopImage",
        // web screen, its toolbar and page bars
        "返回键.png", "iPhone5_01", "actionbar_back@2x", "actionbar_forward@2x", "actionbar_refresh@2x",
        "actionbar_close@2x", "btn_page_reload.png", "btn_page_search.png", "pageSlidebar.png"};
    // Each skin's images in the bundle, for the ordinary and the demonstration login boxes, and the
    // logo header the constants name.
    const base::Value constants = plist("DravikConstant");
    const std::string logoName = base::textAt(*base::dictAt(constants, "needLogoHeader"), "logoName");
    for (int skin = 0; skin < 3; ++skin) {
        for (const std::string& image :
             {std::string("content_bg"), std::string("menu_bg"), std::string("list_label_bg"), std::string("section_bg"),
              std::string("login_bg"), std::string("title"), std::string("logo"), std::string("withform_button"),
              logoName, std::string("app_btn_login"), std::string("app_btn_config"), std::string("demo_btn_login"),
              std::string("demo_btn_config"), std::string("demo_btn_account"), std::string("demo_btn_demo"),
              std::string("demo_btn_about")})
            names.push_back(image + "_no" + std::to_string(skin) + ".png");
    }
    // The demonstration screen's application icons (a row without one shows "0.png").
    const base::Value demo = plist("DemoMenus");
    ASSERT_TRUE(base::arrayAt(demo, "menus"));
    for (const base::Value& row : *base::arrayAt(demo, "menus")) {
        const std::string icon = row.at(0).get<std::string>();
        if (!icon.empty()) names.push_back(icon);
    }

    for (const std::string& name : names) EXPECT_TRUE(ui::Image::named(name)) << name;
}

TEST(ShippedResources, TheSkinsListHasAsManySkinsAsTheConstantsCount) {
    testing::TestApp app;
    const base::Value constants = plist("DravikConstant");
    const base::Value skins = plist("skins");
    ASSERT_TRUE(base::arrayAt(skins, "skin_lists"));
    EXPECT_EQ(static_cast<int>(base::arrayAt(skins, "skin_lists")->size()), base::intAt(constants, "packegeSkinNumber"));
    for (const base::Value& skin : *base::arrayAt(skins, "skin_lists"))
        EXPECT_FALSE(base::textAt(skin, "skin_name").empty());
}
