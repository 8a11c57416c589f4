// The set-up's OK: the settings it stores, and the skin package it fetches and unpacks — a sound
// package replaces the skins, anything else leaves them as they were.
#include "SettingsFixture.h"

#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/UIController/Login/InitController.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/Tools/DKActivityLabel.h"
#include "Platform/Base/Bundle.h"
#include "Platform/Base/Files.h"

using settings_test::SettingsScreenTest;
using settings_test::ZipEntry;
using settings_test::zipBytes;
using testing::FakeServer;
namespace fs = std::filesystem;

namespace {

// One reply the fake server gives for the skin package, and what the set-up's OK must leave behind
// for it.
struct PackageCase {
    const char* name;
    std::function<FakeServer::Reply()> reply;
    bool installed;       // the package's skins replace the old ones
    bool setupRecorded;   // bundle path and set-up flag written
};

void PrintTo(const PackageCase& c, std::ostream* out) { *out << c.name; }

class SkinPackage : public SettingsScreenTest, public ::testing::WithParamInterface<PackageCase> {};

TEST_P(SkinPackage, OkInstallsOnlyASoundPackage) {
    const PackageCase& c = GetParam();
    // The space and slash in this member id show up percent-encoded as %20 and %2F, so the id
    // stays one path segment.
    const std::string member = "m 01/x";
    const std::string packagePath = "/common/mobile/iphone/m%2001%2Fx/skins.zip";
    server_->route(packagePath, [&](const FakeServer::RecordedRequest&) { return c.reply(); });

    // An old skin file and a stale set-up state are put in place, so the test can see whether OK
    // replaces them.
    const fs::path platform = DKFunction::documentPath();
    settings_test::writeFile(platform / "skins" / "old.png", "old skin");
    defaults().setIsSetupFirst(true);
    defaults().setBundlePath("/elsewhere");
    defaults().setIsGridMenu(false);

    auto screen = screenNamed("InitController");
    ASSERT_TRUE(screen);
    show({DKViewController::create(), screen});
    typeInRow("会员名", member);
    // The grid menu starts off, so this tap turns it on.
    robot().tap(controlInRow<ui::Switch>("九宫格菜单"));
    robot().tap("确定");
    ASSERT_TRUE(runUntil([&] { return nav_->viewControllers().size() == 1; })) << "the set-up goes back either way";

    // What the screen showed is stored whatever the download did.
    EXPECT_EQ(defaults().current_PartyId(), member);
    EXPECT_TRUE(defaults().isGridMenu());
    // The member id travels as one path segment.
    auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, packagePath);

    // A sound package adds its file and removes old.png; any other reply keeps old.png and adds
    // nothing.
    EXPECT_EQ(fs::exists(platform / "skins" / "app_content_bg_no1.png"), c.installed);
    EXPECT_EQ(fs::exists(platform / "skins" / "old.png"), !c.installed);
    // No entry may write beside the skins folder, as the "../evil.png" entry tries to.
    EXPECT_FALSE(fs::exists(platform / "evil.png"));
    EXPECT_EQ(defaults().isSetupFirst(), !c.setupRecorded);
    EXPECT_EQ(defaults().bundlePath(), c.setupRecorded ? base::Bundle::main().bundlePath() : "/elsewhere");
    // In every case the activity label has stopped by the end.
    EXPECT_FALSE(DravikAppDelegate::current()->activityLabel()->isAnimating());
}

// Serves the zipped entries as bytes, with an application/zip content type.
FakeServer::Reply zipReply(const std::vector<ZipEntry>& entries) {
    FakeServer::Reply reply = FakeServer::Reply::text(zipBytes(entries), "application/zip");
    return reply;
}

// An error page and a package with an entry leaving the folder still record the set-up but install
// nothing. A 404 and a dropped reply record nothing either.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinPackage,
    ::testing::Values(
        PackageCase{"SoundPackage",
                    [] { return zipReply({{"app_content_bg_no1.png", "new skin"}, {"images/skins.plist", "<plist/>"}}); },
                    true, true},
        PackageCase{"ErrorPageAnsweredAsPackage",
                    [] { return FakeServer::Reply::text("<html>服务器错误</html>", "text/html"); }, false, true},
        PackageCase{"EntryLeavingTheFolder",
                    [] { return zipReply({{"app_content_bg_no1.png", "new skin"}, {"../evil.png", "x"}}); }, false,
                    true},
        PackageCase{"NotFound", [] { return FakeServer::Reply::withStatus(404, "missing"); }, false, false},
        PackageCase{"Dropped",
                    [] {
                        FakeServer::Reply reply;
                        reply.drop = true;
                        return reply;
                    },
                    false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Property-list XML whose skin_number is the count of names, with each skin given its name and the
// same tint colour.
std::string skinsList(const std::vector<std::string>& names) {
    base::Value skins = base::Value::array();
    for (const std::string& name : names)
        skins.push_back({{"skin_name", name}, {"navigationBarTintColor", "11223313"}});
    return *base::PropertyList::writeXml(base::Value{{"skin_number", names.size()}, {"skin_lists", skins}});
}

TEST_F(SettingsScreenTest, APackagesSkinsListIsTheOneReadAtTheNextStart) {
    struct Case {
        const char* name;
        std::vector<ZipEntry> package;
        std::string firstSkin;  // the name of skin 0 after the next start
        int skins;
    };
    const Case cases[] = {
        {"list at the top", {{"app_content_bg_no1.png", "x"}, {"skins.plist", skinsList({"春茶", "秋林"})}}, "春茶", 3},
        {"list under images", {{"images/skins.plist", skinsList({"夏荷", "冬雪", "晚霞", "晨雾"})}}, "夏荷", 4},
        {"no list: the bundle's again", {{"app_content_bg_no1.png", "x"}}, "蓝色皮肤", 3},
        {"unreadable list: the bundle's", {{"skins.plist", "<plist><dict>"}}, "蓝色皮肤", 3},
    };
    std::vector<ZipEntry> package;
    // The route reads package by reference, so each case's assignment below changes what the next
    // OK downloads.
    server_->route("/common/mobile/iphone/m1/skins.zip", [&](const FakeServer::RecordedRequest&) { return zipReply(package); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A list from an earlier package is in place.
        settings_test::writeFile(fs::path(DKFunction::documentPath()) / "images" / "skins.plist", skinsList({"旧"}));
        package = c.package;
        defaults().setIsSetupFirst(true);
        auto screen = screenNamed("InitController");
        ASSERT_TRUE(screen);
        show({DKViewController::create(), screen});
        typeInRow("会员名", "m1");
        robot().tap("确定");
        ASSERT_TRUE(runUntil([&] { return nav_->viewControllers().size() == 1; }));

        // Rebuilding the settings store stands for the next start, and skin 0's name and the skin
        // count come from the list it loads.
        DKUserDefaults::resetInstanceForTesting();
        EXPECT_EQ(defaults().skinName(0), c.firstSkin);
        EXPECT_EQ(defaults().skin_number(), c.skins);
    }
}

// The address is the server, then /common/mobile/iphone/, the encoded member and skins.zip. In
// "a/../b?c#d" the /, ? and # are encoded, so the id neither splits the path nor starts a query. A
// member of ".." or "." gives an empty address.
TEST(SkinPackageAddress, IsTheServerThenTheMemberAsOnePathSegment) {
    EXPECT_EQ(InitController::skinPackageUrl("http://h:1/app", "M01"), "http://h:1/app/common/mobile/iphone/M01/skins.zip");
    EXPECT_EQ(InitController::skinPackageUrl("http://h", "a/../b?c#d"),
              "http://h/common/mobile/iphone/a%2F..%2Fb%3Fc%23d/skins.zip");
    EXPECT_EQ(InitController::skinPackageUrl("http://h", ".."), "");
    EXPECT_EQ(InitController::skinPackageUrl("http://h", "."), "");
}

}  // namespace
