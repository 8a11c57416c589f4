// The menu screen in table mode: levels, badges, the contacts-sync row, the special html items,
// re-login and exit.
#include <gtest/gtest.h>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/MainUI/DKWebViewController.h"
#include "Classes/MainUI/UIController/Login/DKGridMenuCell.h"
#include "Classes/MainUI/UIController/Login/DKTabBarController.h"
#include "Classes/MainUI/UIController/Login/MenuCell.h"
#include "Classes/Server/DravikServerDAO.h"
#include "MenuFixture.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"

using menu_test::MenuTest;
using menu_test::pictureOf;
using testing::FakeServer;

namespace {

// Asks the table for the cell at section 0 and the given row and downcasts it; the result is null
// when that cell is not a MenuCell, and the tests use it without a null check.
std::shared_ptr<MenuCell> rowOf(const std::shared_ptr<MenuController>& menu, int row) {
    return std::dynamic_pointer_cast<MenuCell>(menu->tableview()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
}

// The opener passes four items, one of them a separator, so after it is dropped the rows are a1 at
// 0, a2 at 1 and a3 at 2. Every later row index in this test depends on that drop.
TEST_F(MenuTest, AnApplicationOpensItsMenuAndBadgesComeFromTheItemOrTheServer) {
    // Every getListSize request gets 120 back, whatever its body, so any badge that was fetched
    // reads "120" and cannot be mistaken for the known 7.
    server_.on("getListSize", [](const base::Value&, const FakeServer::RecordedRequest&) {
        return FakeServer::Reply::success(120);
    });
    // The reply has three entries with a separator in the middle. The next screen is expected to
    // keep two of them, with "客户" at index 1, so the separator is dropped at the second level too.
    server_.reply("getMenuOfApp", FakeServer::Reply::success(base::Value::array({
                                      {{"id", "m1"}, {"label", "订单"}},
                                      {{"label", "---"}},
                                      {{"id", "m2"}, {"label", "客户"}, {"desc", "全部客户"}},
                                  })));
    // a2 brings its own count (7). a3 has only showc "Y", a string rather than true, plus a url
    // whose dto and lytn feed the count request, so it is the row that has to ask the server.
    auto menu = openMenu(base::Value::array({
                             {{"id", "a1"}, {"label", "销售"}, {"app", true}},
                             {{"label", "---"}},
                             {{"id", "a2"}, {"label", "已知"}, {"showc", true}, {"listCount", 7}},
                             {{"id", "a3"},
                              {"label", "待办"},
                              {"showc", "Y"},
                              {"url", {{"actionType", "forward_list"}, {"dto", "Task"}, {"lytn", "todo"}}}},
                         }),
                         true);

    // The separator is gone; the rows carry three spaces before their labels.
    ASSERT_EQ(menu->tableview()->numberOfRowsInSection(0), 3);
    // Row 0 is the application item; its label gets three leading spaces.
    EXPECT_EQ(rowOf(menu, 0)->textLabel()->text(), "   销售");
    // A known count is shown without asking; only the other badge row asks.
    robot().waitForRequests(server_, "getListSize");
    // Waits until the fetched count reaches row 2 (a3), because the reply arrives asynchronously.
    robot().waitUntil([&] { return rowOf(menu, 2)->badgeLabel()->text() == "120"; });
    auto known = rowOf(menu, 1);
    EXPECT_EQ(known->badgeLabel()->text(), "7");
    // With a known count no request object is created, which is why exactly one getListSize goes
    // out for the two badge rows.
    EXPECT_EQ(known->countRequest(), nullptr);
    ASSERT_EQ(server_.requestsFor("getListSize").size(), 1u);
    // The body is built from the item's url: dto stays dto, lytn becomes layout, and ft is an
    // empty array.
    EXPECT_EQ(server_.requestsFor("getListSize")[0].req,
              (base::Value{{"dto", "Task"}, {"layout", "todo"}, {"ft", base::Value::array()}}));
    // The fetched count went into the working copy, never into the items the opener set.
    EXPECT_EQ(menu->menusCopy()[2]["listCount"], 120);
    // The item list the opener set keeps no listCount, so menus() and menusCopy() hold different
    // data after a fetch.
    EXPECT_FALSE(menu->menus()[2].contains("listCount"));

    // An application without url fetches its menu; the reply opens the next level.
    robot().selectRow(0, 0, menu->tableview());
    robot().waitUntil([&] { return top() != menu; });
    ASSERT_EQ(server_.requestsFor("getMenuOfApp").size(), 1u);
    EXPECT_EQ(server_.requestsFor("getMenuOfApp")[0].req, (base::Value{{"id", "a1"}}));
    // The selection is recorded as a menu fetch before the next screen opens.
    EXPECT_EQ(menu->selectType(), "menu");
    auto next = std::dynamic_pointer_cast<MenuController>(top());
    ASSERT_NE(next, nullptr);
    // The pushed level takes the tapped item's label as its title, and it is not an application
    // menu.
    EXPECT_EQ(next->title(), "销售");
    EXPECT_FALSE(next->isApp());
    ASSERT_EQ(next->menus().size(), 2u);
    EXPECT_EQ(next->menus()[1]["label"], "客户");

    // A plain item one level down asks for its sub-menu.
    server_.reply("getSubMenu", FakeServer::Reply::success(base::Value::array()));
    // openMenu already waits past the first screen's toast; the pushed screen has its own toast,
    // so another 3 seconds pass before the next tap.
    robot().advance(3);  // the new screen's toast goes
    // Row 1 of the new level is m2, because the separator sat between m1 and m2 in the reply.
    robot().selectRow(0, 1, next->tableview());
    robot().waitForRequests(server_, "getSubMenu");
    EXPECT_EQ(server_.requestsFor("getSubMenu")[0].req, (base::Value{{"id", "m2"}}));
}

// The badge of a row and of a grid button for one count: picture, label frame and picture x.
TEST_F(MenuTest, BadgesFollowTheCount) {
    // Expected badge state for a single count: whether it shows, which bundle picture backs it,
    // and the x positions of the row label, the row picture and the grid label.
    struct Case {
        int count;
        bool shown;
        const char* picture;
        double rowLabelX, rowImageX, gridLabelX;
    };
    // The picture changes with the number of digits: 0 to 9 use badgeValue1, 10 to 99 use
    // badgeValue2, and 100 or more use badgeValue3. Zero hides the badge but the label still holds
    // "0". 1000 keeps badgeValue3, but its grid label x is 54 instead of 55.
    const Case cases[] = {
        {0, false, "badgeValue1.png", 268, 274, 48},  {9, true, "badgeValue1.png", 268, 274, 48},
        {10, true, "badgeValue2.png", 265, 269, 51},  {99, true, "badgeValue2.png", 265, 269, 51},
        {100, true, "badgeValue3.png", 262, 261, 55}, {999, true, "badgeValue3.png", 262, 261, 55},
        {1000, true, "badgeValue3.png", 262, 261, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Each case gets a new cell and a new button, so no count from an earlier case carries
        // over.
        auto row = MenuCell::initWithStyle_reuseIdentifier(ui::TableViewCellStyle::Subtitle, "r");
        // No menu item is given, so the count reaches the cell only through the success callback
        // on the next line, and no server is involved.
        row->showCell_withIcon_menu("   x", "0.png", nullptr);
        row->getDataFromServerSuccess(c.count);
        EXPECT_EQ(row->badgeLabel()->isHidden(), !c.shown);
        EXPECT_EQ(row->badgeLabel()->text(), std::to_string(c.count));
        // The row label keeps a size of 30 by 18 at y 11; only its x moves with the count.
        EXPECT_EQ(row->badgeLabel()->frame(), (ui::Rect{c.rowLabelX, 11, 30, 18}));
        ASSERT_NE(row->badgeImage(), nullptr);
        EXPECT_EQ(row->badgeImage()->isHidden(), !c.shown);
        EXPECT_EQ(pictureOf(row->badgeImage()->image()), c.picture);
        EXPECT_EQ(row->badgeImage()->frame().x(), c.rowImageX);
        EXPECT_EQ(row->badgeImage()->tag(), -99);

        // The target and selector are empty because this button is never tapped here.
        auto button = DKGridMenuCell::initWithFrame_withTarget_withSelector(ui::Rect{0, 0, 106, 80}, {}, {});
        button->getDataFromServerSuccess(c.count);
        EXPECT_EQ(button->badgeValue()->isHidden(), !c.shown);
        EXPECT_EQ(button->badgeValue()->frame(), (ui::Rect{c.gridLabelX, 0, 30, 18}));
        ASSERT_NE(button->badgeImage(), nullptr);
        // The grid picture stays at 54,0 for every count, while the grid label's x changes between
        // 48 and 55.
        EXPECT_EQ(button->badgeImage()->frame().origin, (ui::Point{54, 0}));
        EXPECT_EQ(pictureOf(button->badgeImage()->image()), c.picture);
    }
}

// In the menu's grouped rows the badges sit clear of the disclosure chevron, and a count the item
// brings is drawn on the same red picture as a fetched one.
TEST_F(MenuTest, BadgesKeepClearOfTheChevronAndKnownCountsHaveTheirPicture) {
    // 128 has three digits, so the fetched row should get badgeValue3.
    server_.on("getListSize", [](const base::Value&, const FakeServer::RecordedRequest&) {
        return FakeServer::Reply::success(128);
    });
    // Two rows bring their own counts (12 and 3) and one fetches its count. This checks that a
    // count the item brings gets a picture just like a fetched one.
    auto menu = openMenu(base::Value::array({
                             {{"id", "a1"}, {"label", "拜访计划"}, {"showc", true}, {"listCount", 12}},
                             {{"id", "a2"}, {"label", "城市分布"}, {"showc", true}, {"listCount", 3}},
                             {{"id", "a3"}, {"label", "待办"}, {"showc", true}, {"url", {{"dto", "Task"}, {"lytn", "t"}}}},
                         }),
                         false);
    // Once the fetched count is in, the window is laid out so that the accessory and badge frames
    // are final before they are compared.
    robot().waitUntil([&] { return rowOf(menu, 2)->badgeLabel()->text() == "128"; });
    app_->window().layoutIfNeeded();
    const struct {
        int row;
        const char* text;
        const char* picture;
    } rows[] = {{0, "12", "badgeValue2.png"}, {1, "3", "badgeValue1.png"}, {2, "128", "badgeValue3.png"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        auto row = rowOf(menu, r.row);
        ASSERT_NE(row->badgeImage(), nullptr) << "a picture behind the number";
        EXPECT_FALSE(row->badgeImage()->isHidden());
        EXPECT_EQ(pictureOf(row->badgeImage()->image()), r.picture);
        EXPECT_EQ(row->badgeLabel()->text(), r.text);
        const ui::Rect chevron = row->accessoryRect();
        // Without a visible chevron the position checks below would compare against an empty rect
        // and prove nothing.
        ASSERT_GT(chevron.width(), 0);
        // The picture and the number are converted into the row's own coordinates so they are in
        // the same space as accessoryRect.
        const ui::Rect picture = row->badgeImage()->convertRectTo(row->badgeImage()->bounds(), row.get());
        const ui::Rect number = row->badgeLabel()->convertRectTo(row->badgeLabel()->bounds(), row.get());
        EXPECT_LE(picture.maxX(), chevron.x()) << "the picture ends before the chevron";
        EXPECT_LE(number.midX(), chevron.x());
        // Allows up to 3 points between the centre of the number and the centre of its picture.
        EXPECT_NEAR(number.midX(), picture.midX(), 3) << "the number stays on its picture";
    }
}

// On the application menu, a reply of two or more items becomes a tab bar when the build asks for
// it; one item stays a menu screen.
TEST_F(MenuTest, ShortcutRepliesOpenATabBarFromTwoItems) {
    // This constant makes a multi-item application reply open as a tab bar.
    useConstants(base::Value{{"useLastMenuAsShortKey", true}});
    struct Case {
        int items;
        bool tabBar;
    };
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.items);
        base::Value reply = base::Value::array();
        // Each reply gets c.items real items plus a trailing separator. With 1 item the screen
        // ends up with one menu entry, and with 2 the tab bar has two controllers, so the
        // separator is counted in neither case.
        for (int i = 0; i < c.items; ++i) reply.push_back({{"id", "s" + std::to_string(i)}, {"label", "快捷"}});
        reply.push_back({{"label", "---"}});
        server_.reply("getMenuOfApp", FakeServer::Reply::success(reply));
        // Prepared so that any getSubMenu sent by the newly opened screens gets an empty answer.
        server_.reply("getSubMenu", FakeServer::Reply::success(base::Value::array()));
        // Each case its own application, so no answer comes from the layout cache.
        const std::string app = "a" + std::to_string(c.items);
        // The application id is "a1" or "a2", so each case has an id of its own.
        auto menu = openMenu(base::Value::array({{{"id", app}, {"label", "销售"}}}), true);
        robot().selectRow(0, 0, menu->tableview());
        robot().waitUntil([&] { return top() != menu; });
        if (c.tabBar) {
            auto tabBar = std::dynamic_pointer_cast<DKTabBarController>(top());
            ASSERT_NE(tabBar, nullptr);
            EXPECT_EQ(tabBar->title(), "销售");
            EXPECT_EQ(tabBar->viewControllers().size(), 2u);
        } else {
            auto next = std::dynamic_pointer_cast<MenuController>(top());
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->menus().size(), 1u);
        }
    }
}

// A stand-in for the contact-book screen when none is linked in.
class FakeContactBooks : public MenuController {
public:
    // The name lets a screen built from the registry be told apart from a real menu screen.
    std::string className() const override { return "FakeContactBooks"; }
};

TEST_F(MenuTest, TheContactsRowOpensTheBooksWithTheirTitlesAsLabels) {
    // The fake is registered only when no ContactController class is known, and that choice is
    // remembered so it can be undone at the end.
    const bool registerFake = DKUserDefaults::instance().class_("ContactController") == nullptr;
    if (registerFake) {
        DKClassRegistrar<FakeContactBooks>("ContactController", []() -> std::shared_ptr<ui::ViewController> {
            return std::make_shared<FakeContactBooks>();
        });
    }
    // The contactSync constant adds the contacts-sync row to an application menu.
    useConstants(base::Value{{"contactSync", true}});
    // The first book names itself with "lbl" and the second with "label". The books screen is
    // expected to show both under "label", with the second one unchanged.
    server_.reply("getContacts", FakeServer::Reply::success(base::Value::array({
                                     {{"id", "b1"}, {"lbl", "销售部"}},
                                     {{"id", "b2"}, {"label", "已有"}},
                                 })));

    // Not on a sub-menu.
    auto sub = openMenu(base::Value::array({{{"id", "m1"}, {"label", "订单"}}}), false);
    // A menu opened with isApp false gets no sync row: only its single item is shown.
    EXPECT_EQ(sub->tableview()->numberOfRowsInSection(0), 1);

    auto menu = openMenu(base::Value::array({{{"id", "a1"}, {"label", "销售"}}}), true);
    // The application menu gets the sync row after its own item.
    ASSERT_EQ(menu->tableview()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(rowOf(menu, 1)->textLabel()->text(), "   通讯录同步");
    robot().selectRow(0, 1, menu->tableview());
    robot().waitUntil([&] { return top() != menu; });
    EXPECT_EQ(server_.requestsFor("getContacts").size(), 1u);
    auto books = std::dynamic_pointer_cast<MenuController>(top());
    ASSERT_NE(books, nullptr);
    EXPECT_EQ(books->title(), "通讯录");
    EXPECT_FALSE(books->isApp());
    // "lbl" has become "label" and the second entry is unchanged.
    EXPECT_EQ(books->menus(), (base::Value::array({{{"id", "b1"}, {"label", "销售部"}},
                                                   {{"id", "b2"}, {"label", "已有"}}})));
    // Removes a registration made only for this test, so the registry is as it was before.
    if (registerFake) DKClassRegistry::shared().unregisterClass("ContactController");
}

// A failed request lets later taps through. While a request is pending, taps on other rows or on
// the same row are dropped, so the reply opens exactly one screen.
TEST_F(MenuTest, TapsWhileAMenuIsOnItsWayAreIgnoredSoTheReplyOpensWhatWasAskedForOnce) {
    useConstants(base::Value{{"contactSync", true}});
    server_.reply("getContacts", FakeServer::Reply::success(base::Value::array({{{"id", "b1"}, {"lbl", "销售部"}}})));
    auto menu = openMenu(base::Value::array({{{"id", "a1"}, {"label", "销售"}}}), true);
    // The stack depth before any tap, used to count what gets pushed.
    const std::size_t depth = nav_->viewControllers().size();

    // A failed request lets the next tap through.
    server_.reply("getMenuOfApp", FakeServer::Reply::error("99", "服务器忙"));
    robot().selectRow(0, 0, menu->tableview());
    // The pending flag clears on failure as well, and the error alert has to be answered before
    // the table takes taps again.
    robot().waitUntil([&] { return !menu->isRequestPending(); });
    EXPECT_EQ(server_.requestsFor("getMenuOfApp").size(), 1u);
    robot().answerAlert("确定");

    FakeServer::Reply slow = FakeServer::Reply::success(base::Value::array({{{"id", "m1"}, {"label", "订单"}}}));
    // The 0.4 s delay keeps the request pending while the next two taps arrive.
    slow.delay = 0.4;
    server_.reply("getMenuOfApp", slow);
    robot().selectRow(0, 0, menu->tableview());
    robot().selectRow(0, 1, menu->tableview());  // "通讯录同步" before the reply
    robot().selectRow(0, 0, menu->tableview());  // a second tap on the application
    robot().waitUntil([&] { return top() != menu; });
    // An extra second lets any second push happen before the screens are counted.
    robot().advance(1);
    EXPECT_EQ(nav_->viewControllers().size(), depth + 1) << "one screen pushed";
    auto next = std::dynamic_pointer_cast<MenuController>(top());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->title(), "销售");
    EXPECT_EQ(next->menus(), (base::Value::array({{{"id", "m1"}, {"label", "订单"}}}))) << "menu items, not contact books";
    // Two requests in all, one failed and one slow; the repeat tap during the slow one sent
    // nothing.
    EXPECT_EQ(server_.requestsFor("getMenuOfApp").size(), 2u);
    // The sync-row tap made no request at all, because it was dropped.
    EXPECT_TRUE(server_.requestsFor("getContacts").empty());
    EXPECT_FALSE(menu->isRequestPending());
}

TEST_F(MenuTest, TheTrafficPackageItemWritesTheOrderOrSaysItCannot) {
    auto menu = openMenu(base::Value::array({
                             {{"id", "h1"}, {"label", "流量"}, {"url", {{"actionType", "html"}, {"url", "llzc"}}}},
                         }),
                         false);
    // Without text messages: the alert, and nothing else.
    robot().selectRow(0, 0, menu->tableview());
    // The alert is checked straight after the tap without waiting, so it appears synchronously
    // when text messages are not available.
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), "设备不支持短信功能");
    robot().answerAlert("确定");
    // Nothing is presented and no sub-menu is requested: the item stops at the alert.
    EXPECT_EQ(menu->presentedViewController(), nullptr);
    EXPECT_TRUE(server_.requestsFor("getSubMenu").empty());

    // With message capability turned on, the same tap presents a composer on the navigation stack.
    svc::MessageComposer::setCapabilities(true);
    robot().selectRow(0, 0, menu->tableview());
    robot().advance(1);
    auto composer = std::dynamic_pointer_cast<svc::MessageComposer>(nav_->presentedViewController());
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->message().body, "KTQVLL");
    // Cancelling the composer dismisses it; the advance lets the dismissal finish before the
    // check.
    composer->finish(svc::MessageComposeResult::Cancelled);
    robot().advance(1);
    EXPECT_EQ(nav_->presentedViewController(), nullptr);
}

TEST_F(MenuTest, TheShareItemShowsTheShareMenu) {
    // The share service is registered before the tap; every share request it gets is recorded in
    // requests().
    svc::ShareService::instance().registerApp("k");
    auto menu = openMenu(base::Value::array({
                             {{"id", "h1"}, {"label", "分享"}, {"url", {{"actionType", "html"}, {"url", "yjfx"}}}},
                         }),
                         false);
    // The request is checked right after the tap, so it is made synchronously.
    robot().selectRow(0, 0, menu->tableview());
    const auto& requests = svc::ShareService::instance().requests();
    ASSERT_EQ(requests.size(), 1u);
    // The portal's host is a constant of the build, none here.
    EXPECT_EQ(requests[0].content.url, "/web.do?action=read&id=20140716083009140269877357228773");
    EXPECT_EQ(requests[0].content.title, "松溪工坊分享");
    EXPECT_EQ(requests[0].platforms, (std::vector<std::string>{"sinaweibo", "qqweibo", "qqdenglu", "qqfriend", "kaixin",
                                                               "weixin_session", "weixin_timeline"}));
    EXPECT_EQ(requests[0].orientationMask, 2u);
}

// Html items open the web screen: partner pages by the item's position, server pages under
// "/tolva/".
TEST_F(MenuTest, HtmlItemsOpenTheWebScreenWithThePartnerOfTheirPosition) {
    // The only page the fake server serves, at the "/tolva/" path for the relative item url.
    server_.addPage("/tolva/news/a.html", "<html><body>a</body></html>");
    base::Value list = base::Value::array();
    // Nine html items. Row 2 has the relative "news/a.html"; the others all have the same absolute
    // partner url, so only the position separates them.
    for (int i = 0; i < 9; ++i)
        list.push_back({{"id", "w" + std::to_string(i)},
                        {"label", "页" + std::to_string(i)},
                        {"url", {{"actionType", "html"}, {"url", i == 2 ? "news/a.html" : "http://partner/p"}}}});
    auto menu = openMenu(list, false);

    struct Case {
        int row;
        bool leTV, news;
        std::string urlstring;
    };
    // Row 0 opens as news and row 8 as leTV, both with the partner url. Row 2 is a server page,
    // with no partner flag and an empty urlstring.
    for (const Case& c : {Case{0, false, true, "http://partner/p"}, Case{2, false, false, ""},
                          Case{8, true, false, "http://partner/p"}}) {
        SCOPED_TRACE(c.row);
        robot().selectRow(0, static_cast<std::size_t>(c.row), menu->tableview());
        auto web = std::dynamic_pointer_cast<DKWebViewController>(top());
        ASSERT_NE(web, nullptr) << top()->className();
        EXPECT_EQ(web->isLeTV(), c.leTV);
        EXPECT_EQ(web->isNews(), c.news);
        EXPECT_FALSE(web->isTianya());
        EXPECT_EQ(web->urlstring(), c.urlstring);
        // A partner page outside the partner's site is stopped, and says so.
        ui::AlertView::removeAll();
        // The web screen is popped so the next case's tap reaches the menu table.
        nav_->popViewController(false);
        robot().advance(1);
    }
    // The server page loads asynchronously, so the wait is on its request reaching the fake
    // server.
    robot().waitUntil([&] {
        for (const auto& r : server_.requests())
            if (r.path == "/tolva/news/a.html") return true;
        return false;
    });
    // Checked again after the wait so that a missing fetch is reported as a failure.
    bool fetched = false;
    for (const auto& r : server_.requests()) fetched |= r.path == "/tolva/news/a.html";
    EXPECT_TRUE(fetched);
}

// 确定 ends the session: the logout goes out and the root stack returns to its first screen (the
// login screen), with nothing over it once the reply is in, also when the server answers that
// the session had ended already (no re-login box: there is nothing to log in to again).
TEST_F(MenuTest, ReloginAsksFirstAndThenReturnsToTheLoginScreen) {
    // One case per logout reply: a plain success, and error "4", which says the session has
    // already ended. Both must end on the login screen with nothing over it.
    struct Case {
        const char* name;
        FakeServer::Reply logout;
    } cases[] = {
        {"session ended by the logout", FakeServer::Reply::success(nullptr)},
        {"session ended on the server before", FakeServer::Reply::error("4", "登录已失效，请重新登录")},
    };
    // The fake server keeps requests across cases, so the expected logout total rises by one each
    // time.
    std::size_t logouts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto menu = openMenu(base::Value::array({{{"id", "a1"}, {"label", "销售"}}}), true);
        server_.reply("logout", c.logout);

        robot().tap("重新登录");
        ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
        EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->title(), "确定重新登录?");
        // Cancelling leaves the menu screen on top and sends no logout.
        robot().answerAlert("取消");
        EXPECT_EQ(top(), menu);

        robot().tap("重新登录");
        robot().answerAlert("确定");
        // The stack returns to its first screen as soon as the user confirms, before the logout
        // reply arrives.
        EXPECT_EQ(nav_->viewControllers().size(), 1u);
        robot().waitForRequests(server_, "logout", ++logouts);
        // The logout has been handled once the latest JSON DAO is gone or has stopped running.
        robot().waitFor(
            [] {
                auto latest = DravikServerDAO::latestJsonDAO();
                return !latest || !latest->isRunning();
            },
            "the logout's reply");
        // After the reply has been handled, the stack is still one screen deep and no alert is
        // shown over it.
        robot().advance(1);
        EXPECT_EQ(nav_->viewControllers().size(), 1u);
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "nothing over the login screen";
        // Clears any alerts so that the next case starts with none.
        ui::AlertView::removeAll();
    }
}

TEST_F(MenuTest, ExitEndsTheApplicationThroughTheNormalPath) {
    openMenu(base::Value::array({{{"id", "a1"}, {"label", "销售"}}}), true);
    // The first tap is cancelled and must not terminate the application; only the confirmed second
    // tap does.
    robot().tap("退出");
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), "确定退出软件么？");
    robot().answerAlert("取消");
    EXPECT_FALSE(ui::Application::shared().isTerminated());
    robot().tap("退出");
    robot().answerAlert("确定");
    EXPECT_TRUE(ui::Application::shared().isTerminated());
}

// "修改密码" and "退出" keep to the right end of the title bar: on a phone and on a tablet, upright
// and turned.
TEST_F(MenuTest, TheTitleBarsRightButtonsKeepToItsRightEnd) {
    // useConstants restarts the client for each idiom, with the password button and rotation
    // turned on.
    for (auto idiom : {ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad}) {
        SCOPED_TRACE(idiom == ui::UserInterfaceIdiom::Pad ? "tablet" : "phone");
        useConstants(base::Value{{"needModifyPassword", true}, {"needScreenVHChange", true}}, idiom);
        auto menu = openMenu(base::Value::array({{{"id", "a1"}, {"label", "销售"}}}), true);
        // The orientation returns to portrait at the end, which checks that the buttons go back
        // after a turn.
        for (auto orientation : {ui::DeviceOrientation::Portrait, ui::DeviceOrientation::LandscapeLeft,
                                 ui::DeviceOrientation::Portrait}) {
            robot().rotate(orientation);
            robot().advance(1);
            const auto& bar = menu->navigationBar();
            const double width = bar->bounds().width();
            SCOPED_TRACE(width);
            // The bar spans the whole client view, so its width is the reference for the right
            // edge.
            ASSERT_EQ(width, menu->clientView()->bounds().width());
            const ui::Rect exit = menu->logoutBtn()->frame();
            const ui::Rect password = bar->rigthBtn()->frame();
            EXPECT_EQ(bar->rigthBtn()->currentTitle(), "修改密码");
            // The exit button ends 2.5 points short of the bar's right edge, for example at 317.5
            // when the width is 320.
            EXPECT_EQ(exit.maxX(), width - 2.5) << "x 280 of 320";
            // The password button sits directly to the left of the exit button, with no gap
            // between them.
            EXPECT_EQ(password.maxX(), exit.x());
            EXPECT_GT(password.x(), width / 2) << "in the bar's right half";
        }
    }
}

}  // namespace
