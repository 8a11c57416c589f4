// The demo screen: rows from the bundle's demo file, a login on the demo servlet, then its menus.
#include "SettingsFixture.h"

#include "Classes/MainUI/UIController/Login/DemoController.h"
#include "Classes/MainUI/UIController/Login/MenuController.h"
#include "Platform/UI/NavigationItem.h"

using settings_test::SettingsScreenTest;
using testing::FakeServer;

namespace {

TEST_F(SettingsScreenTest, DemoRowLogsInOnTheDemoServletAndOpensItsMenus) {
    // Writes the bundle's DemoMenus.plist with the fake server's base URL and two rows. Each row
    // holds an icon name, the label, then the party id, user and password that the login below
    // must send.
    base::PropertyList::writeXmlFile(
        base::Value{{"serverUrl", server_->baseUrl()},
                    {"menus", base::Value::array({base::Value::array({"", "客户关系管理", "d01", "demo", "pw1"}),
                                                  base::Value::array({"2.png", "办公自动化", "d02", "demo", "pw2"})})}},
        (bundle_ / "DemoMenus.plist").string());
    // The login reply carries a token and two app entries. The second is labelled "---", and the
    // menu screen must not make a row of it.
    server_->on("login", [](const base::Value&, const FakeServer::RecordedRequest&) {
        return FakeServer::Reply::success({{"ldt", "t1"}, {"app", base::Value::array({{{"id", "a1"}, {"label", "应用一"}}, {{"label", "---"}}})}});
    });
    // The client talks to another servlet until the demo row is chosen.
    DravikServerJsonDAO::setServerServletUrl("http://127.0.0.1:9/tolva/MobileCommunicationServletV4");
    // The user's own party id, read before the demo login, so it can be compared afterwards.
    const std::string member = defaults().current_PartyId();

    auto screen = std::dynamic_pointer_cast<DemoController>(screenNamed("DemoController"));
    ASSERT_TRUE(screen);
    show({DKViewController::create(), screen});
    // One row for each entry in the demo file.
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(0), 2);

    // The row is found by its shown text, which is the label after three spaces.
    robot().tap("   客户关系管理");
    // The stack goes from two screens to three once the login reply is handled and the menu screen
    // is pushed.
    ASSERT_TRUE(runUntil([&] { return nav_->viewControllers().size() == 3; }));
    auto logins = server_->requestsFor("login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(base::textAt(logins[0].req, "pid"), "d01");
    EXPECT_EQ(base::textAt(logins[0].req, "uid"), "demo");
    EXPECT_EQ(base::textAt(logins[0].req, "pwd"), "pw1");
    // The demo login moves the servlet address from the unreachable one set above to the fake
    // server's.
    EXPECT_EQ(DravikServerJsonDAO::getServerServletUrl(), server_->servletUrl());

    auto menu = std::dynamic_pointer_cast<MenuController>(nav_->topViewController());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "客户关系管理");
    EXPECT_TRUE(menu->isApp());
    EXPECT_EQ(menu->menus().size(), 1u) << "the separator is no row";
    EXPECT_TRUE(menu->navigationItem()->hidesBackButton());
    EXPECT_EQ(defaults().current_PartyId(), member) << "a demo login is not the user's account";
    // One second of virtual time later, the demo row is no longer selected.
    robot().advance(1);
    EXPECT_FALSE(screen->tableview()->indexPathForSelectedRow().has_value());
}

}  // namespace
