// The first-run set-up and the settings screen: which rows they show, how their switches hang
// together, the skin picker, and that OK stores what the screen shows.
#include "SettingsFixture.h"

#include "Classes/MainUI/UIController/Login/InitController.h"
#include "Classes/MainUI/UIController/Login/SettingController.h"
#include "Platform/UI/PickerView.h"

using settings_test::SettingsScreenTest;
namespace fs = std::filesystem;

namespace {

// One table row as read from the screen: the text of the label tagged -1 in its content view, and
// the tag of a switch in that view.
struct Row {
    std::string label;
    int switchTag;  // -1: no switch in the row
    bool operator==(const Row&) const = default;
};

// Lets gtest print each row as label/tag when the expected and actual vectors differ.
std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.label << "/" << row.switchTag; }

// How Settings.bundle is written: not at all, with only the party id field, or with the
// server-address field as well.
enum class SettingsBundle { None, WithoutServerKey, WithServerKey };

// One screen, how its bundle and constants are set up, and every row it must show, in order across
// all sections.
struct RowsCase {
    const char* name;
    const char* screen;
    SettingsBundle settingsBundle;
    bool fixedMember;
    bool oneSkin;
    std::vector<Row> rows;
};

// gtest names and prints each case by its name field.
void PrintTo(const RowsCase& c, std::ostream* out) { *out << c.name; }

class ScreenRows : public SettingsScreenTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(ScreenRows, ShowTheRowsOfTheirCodes) {
    const RowsCase& c = GetParam();
    base::Value constants = defaultConstants();
    // A valid LoginWithHidePartyId with a fixed PartyId; in the cases it takes away the 隐藏会员名 row.
    if (c.fixedMember) constants["LoginWithHidePartyId"] = {{"isValid", true}, {"PartyId", "m01"}};
    if (c.oneSkin) constants["packegeSkinNumber"] = 1;
    // The filler runs after the fixture has copied the repository's skins.plist, so a one-skin
    // list written here takes that file's place.
    start(constants, [&](const fs::path& bundle) {
        if (c.oneSkin)
            base::PropertyList::writeXmlFile(
                base::Value{{"skin_number", 1}, {"skin_lists", base::Value::array({{{"skin_name", "蓝色皮肤"}}})}},
                (bundle / "skins.plist").string());
        // With no Settings.bundle, the screen has no specifiers to read.
        if (c.settingsBundle == SettingsBundle::None) return;
        base::Value specifiers = base::Value::array({{{"Type", "PSTextFieldSpecifier"}, {"Key", "current_PartyId"}}});
        if (c.settingsBundle == SettingsBundle::WithServerKey)
            specifiers.push_back({{"Type", "PSTextFieldSpecifier"}, {"Key", "current_ServerUrl"}});
        fs::create_directories(bundle / "Settings.bundle");
        base::PropertyList::writeXmlFile(base::Value{{"PreferenceSpecifiers", specifiers}},
                                         (bundle / "Settings.bundle" / "Root.plist").string());
    });

    auto screen = std::dynamic_pointer_cast<DKTableViewController>(screenNamed(c.screen));
    ASSERT_TRUE(screen);
    show({DKViewController::create(), screen});
    ui::TableView& table = *screen->tableview();
    std::vector<Row> rows;
    // Walks every row of every section. The tag stays -1 when the content view has no switch, and
    // if there are several switches the last one's tag is kept.
    for (int s = 0; s < table.numberOfSections(); ++s) {
        for (int r = 0; r < table.numberOfRowsInSection(s); ++r) {
            auto cell = table.cellForRowAtIndexPath(ui::IndexPath{s, r});
            ASSERT_TRUE(cell) << s << "," << r;
            auto label = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(-1));
            ASSERT_TRUE(label);
            int tag = -1;
            for (const auto& v : cell->contentView()->subviews())
                if (auto sw = std::dynamic_pointer_cast<ui::Switch>(v)) tag = sw->tag();
            rows.push_back(Row{label->text(), tag});
        }
    }
    EXPECT_EQ(rows, c.rows);
}

// The first two cases differ only in the bundle. Without a Settings.bundle the 服务器地址 row is shown,
// but a bundle that has no current_ServerUrl key hides it. A fixed member with one skin drops
// 隐藏会员名 and 皮肤设置. The settings screen numbers its switches 10, 11, 22 and 23, where the set-up
// screen uses 11, 12 and 21.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenRows,
    ::testing::Values(
        RowsCase{"SetupWithoutSettingsBundle", "InitController", SettingsBundle::None, false, false,
                 {{"服务器地址", -1}, {"会员名", -1}, {"保存密码", 11}, {"隐藏会员名", 12}, {"皮肤设置", -1},
                  {"九宫格菜单", 21}}},
        RowsCase{"SetupBundleWithoutServerKey", "InitController", SettingsBundle::WithoutServerKey, false, false,
                 {{"会员名", -1}, {"保存密码", 11}, {"隐藏会员名", 12}, {"皮肤设置", -1}, {"九宫格菜单", 21}}},
        RowsCase{"SetupFixedMemberOneSkin", "InitController", SettingsBundle::WithServerKey, true, true,
                 {{"服务器地址", -1}, {"会员名", -1}, {"保存密码", 11}, {"九宫格菜单", 21}}},
        RowsCase{"SettingsOneSkin", "SettingController", SettingsBundle::None, false, true,
                 {{"服务器地址", -1}, {"保存密码", 10}, {"自动登录", 11}, {"附件调用平台", 22}, {"显示帮助", 23}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsScreenTest, SettingsAreStoredByOkAndSurviveARestartOfTheStore) {
    // Help, the attachment platform and skin 0 start out off or first, so each tap below and the
    // picked skin show up as changes.
    defaults().setIsShowHelp(false);
    defaults().setIsShowOpenOffice(false);
    defaults().setSkin_index(0);
    auto screen = std::dynamic_pointer_cast<SettingController>(screenNamed("SettingController"));
    ASSERT_TRUE(screen);
    show({DKViewController::create(), screen});

    // Auto login needs the password remembered; forgetting the password ends auto login.
    auto remember = controlInRow<ui::Switch>("保存密码");
    auto autoLogin = controlInRow<ui::Switch>("自动登录");
    // Turning auto login on also turns the remember switch on.
    robot().tap(autoLogin);
    EXPECT_TRUE(autoLogin->isOn());
    EXPECT_TRUE(remember->isOn());
    robot().tap(remember);
    EXPECT_FALSE(remember->isOn());
    EXPECT_FALSE(autoLogin->isOn());
    // Auto login goes on again and brings remember back with it, which is why both are stored as
    // on below.
    robot().tap(autoLogin);
    robot().tap(controlInRow<ui::Switch>("显示帮助"));
    robot().tap(controlInRow<ui::Switch>("附件调用平台"));

    // The skin picker slides up, and picking slides it away and shows the new name.
    robot().tap("皮肤设置");
    robot().advance(0.5);
    ASSERT_FALSE(screen->picker()->isHidden());
    // Row 2 of column 0 is the skin that the restart must report as index 2.
    robot().pickRow(0, 2);
    robot().advance(0.5);
    EXPECT_TRUE(screen->picker()->isHidden());
    EXPECT_TRUE(robot().hasText("深绿色皮肤"));
    EXPECT_EQ(defaults().skin_index(), 0) << "a picked skin is only previewed until OK";

    // OK while the server field still has the keyboard stores the typed address.
    typeInRow("服务器地址", "http://127.0.0.1:9/other");
    // The field still has the keyboard, and the typed address is not stored yet.
    ASSERT_TRUE(controlInRow<ui::TextField>("服务器地址")->isFirstResponder());
    EXPECT_NE(defaults().current_ServerUrl(), "http://127.0.0.1:9/other");
    robot().tap(screen->okButton());
    robot().advance(1);
    // OK pops the settings screen and leaves only the root screen.
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    EXPECT_TRUE(defaults().isSavePassword());
    EXPECT_TRUE(defaults().isAutoLogin());

    // A new start of the settings store reads what OK wrote (the launch rules give remember and
    // auto login the constants' values again).
    testing::ClientApp::relaunchSettings(true);
    DKUserDefaults& restarted = DKUserDefaults::instance();
    EXPECT_EQ(restarted.current_ServerUrl(), "http://127.0.0.1:9/other");
    EXPECT_TRUE(restarted.isShowHelp());
    EXPECT_TRUE(restarted.isShowOpenOffice());
    // The skin previewed in the picker is stored by OK.
    EXPECT_EQ(restarted.skin_index(), 2);
}

// Popping the screen without OK leaves help off and the server address at the fake server's base
// URL set by start().
TEST_F(SettingsScreenTest, LeavingWithoutOkStoresNothing) {
    defaults().setIsShowHelp(false);
    auto screen = std::dynamic_pointer_cast<SettingController>(screenNamed("SettingController"));
    show({DKViewController::create(), screen});
    robot().tap(controlInRow<ui::Switch>("显示帮助"));
    typeInRow("服务器地址", "http://127.0.0.1:9/unsaved");
    nav_->popViewController(false);
    robot().advance(1);
    EXPECT_FALSE(defaults().isShowHelp());
    EXPECT_EQ(defaults().current_ServerUrl(), server_->baseUrl());
}

// The settings' "确定" keeps to the right end of the title bar: on a phone and on a tablet,
// upright and turned.
TEST_F(SettingsScreenTest, OkKeepsToTheRightEndOfTheTitleBar) {
    // start() builds a fresh client for each device kind before the screen is shown.
    for (auto idiom : {ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad}) {
        SCOPED_TRACE(idiom == ui::UserInterfaceIdiom::Pad ? "tablet" : "phone");
        base::Value constants = defaultConstants();
        constants["needScreenVHChange"] = true;
        start(constants, {}, idiom);
        auto screen = std::dynamic_pointer_cast<SettingController>(screenNamed("SettingController"));
        ASSERT_TRUE(screen);
        show({DKViewController::create(), screen});
        // Portrait, landscape, then portrait again, so the way back from landscape is checked as
        // well.
        for (auto orientation : {ui::DeviceOrientation::Portrait, ui::DeviceOrientation::LandscapeLeft,
                                 ui::DeviceOrientation::Portrait}) {
            robot().rotate(orientation);
            robot().advance(1);
            const double width = screen->navigationBar()->bounds().width();
            SCOPED_TRACE(width);
            ASSERT_EQ(width, screen->clientView()->bounds().width());
            // OK sits 55 points from the right edge of the bar; on a 320-wide bar its x is 265.
            EXPECT_EQ(screen->okButton()->frame().x(), width - 55) << "x 265 of 320";
        }
    }
}

}  // namespace
