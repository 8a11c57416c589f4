// The tab bar of shortcut menus.
#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/UIController/Login/DKTabBarController.h"
#include "Classes/MainUI/UIController/Login/DKTabBarNavigationController.h"
#include "Classes/Server/DravikServerDAO.h"
#include "MenuFixture.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/TabBarController.h"
#include "testing/Json.h"

using base::Value;
using menu_test::MenuTest;
using testing::FakeServer;
using testing::json;

namespace {

base::Value shortcuts(int count) {
    base::Value list = base::Value::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({{"id", "s" + std::to_string(i)}, {"label", "s" + std::to_string(i)}});
    return list;
}

class TabBarTest : public MenuTest {
protected:
    std::shared_ptr<DKTabBarController> openTabBar(const base::Value& data) {
        auto tabBar = DKTabBarController::create();
        tabBar->setTitle("快捷");
        tabBar->setTabBarData(data);
        testing::showStack(*app_, {DKViewController::create(), tabBar}, nav_, 3);
        return tabBar;
    }
    // True when the tab has started loading its item (its placeholder turned transparent).
    static bool loading(const ui::ViewControllerPtr& tab) {
        auto nav = std::dynamic_pointer_cast<DKTabBarNavigationController>(tab);
        return nav && nav->viewControllers().front()->view()->alpha() == 0;
    }
    void tapTab(const std::shared_ptr<DKTabBarController>& tabBar, std::size_t index) {
        robot().tap(tabBar->tabBar()->itemViews().at(index));
    }
    // Runs the loop until the server has answered `opt` and the client is waiting for nothing
    // more (a reply may open a screen that asks for its data in turn).
    void settle(const std::string& opt, std::size_t count) {
        robot().waitForRequests(server_, opt, count);
        for (int round = 0; round < 3; ++round) {
            robot().waitFor(
                [] {
                    auto latest = DravikServerDAO::latestJsonDAO();
                    return !latest || !latest->isRunning();
                },
                "the server's reply");
            base::RunLoop::main().drain();
            robot().advance(0.5);
        }
    }
    // The titles of the buttons shown on the title bar, in order.
    std::vector<std::string> titleBarButtons() {
        std::vector<std::string> titles;
        for (const auto& v : robot().findAll([](const ui::View& v) { return dynamic_cast<const ui::Button*>(&v); }))
            if (robot().visibleRect(*v).maxY() <= 64 && !v->text().empty()) titles.push_back(v->text());
        std::sort(titles.begin(), titles.end());
        return titles;
    }
};

// A screen that asks for its title-bar buttons as its view loads, as the lists and forms do.
class AsksForBarButtons : public DKViewController {
public:
    void viewDidLoad() override {
        DKViewController::viewDidLoad();
        leftBarButton_withStyle_selector("返回", 0, [] {});
        rightBarButton_withStyle_selector("新增", 2, [] {});
    }
};

TEST_F(TabBarTest, TabsFollowTheShortcutsWithAHomeTabAndAnOverflowList) {
    struct Case {
        const char* name;
        bool app;
        int shortcuts;
        std::vector<std::string> titles;
        std::vector<int> tags;
        std::vector<std::string> more;
        bool firstLoadsAtOnce;
    };
    const Case cases[] = {
        {"home and five", true, 5, {"首页", "s1", "s2", "s3", "更多"}, {0, 1, 2, 3, 5}, {"s4", "s5"}, false},
        {"four without home", false, 4, {"s1", "s2", "s3", "s4"}, {0, 1, 2, 3}, {}, true},
        {"six without home", false, 6, {"s1", "s2", "s3", "s4", "更多"}, {0, 1, 2, 3, 5}, {"s5", "s6"}, true},
        {"no shortcuts", true, -1, {}, {}, {}, false},
    };
    server_.reply("getSubMenu", FakeServer::Reply::success(base::Value::array()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::Value data = base::Value::object();
        if (c.app) data["app"] = base::Value::array({{{"id", "a1"}, {"label", "销售"}}, {{"label", "---"}}});
        if (c.shortcuts >= 0) data["sct"] = shortcuts(c.shortcuts);
        auto tabBar = openTabBar(data);

        std::vector<std::string> titles;
        std::vector<int> tags;
        for (const auto& tab : tabBar->viewControllers()) {
            titles.push_back(tab->tabBarItem()->title());
            tags.push_back(tab->tabBarItem()->tag());
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(tags, c.tags);
        if (c.titles.empty()) continue;

        const auto& tabs = tabBar->viewControllers();
        if (c.app) {
            auto homeNav = std::dynamic_pointer_cast<ui::NavigationController>(tabs.front());
            auto home = std::dynamic_pointer_cast<MenuController>(homeNav->viewControllers().front());
            ASSERT_NE(home, nullptr);
            EXPECT_TRUE(home->isApp());
            EXPECT_EQ(home->title(), DKFunction::getAppName());
            EXPECT_EQ(home->menus(), (base::Value::array({{{"id", "a1"}, {"label", "销售"}}}))) << "no separator row";
        }
        const std::size_t firstShortcut = c.app ? 1 : 0;
        EXPECT_EQ(loading(tabs[firstShortcut]), c.firstLoadsAtOnce);
        for (std::size_t i = firstShortcut + 1; i < tabs.size(); ++i) EXPECT_FALSE(loading(tabs[i]));
        if (!c.more.empty()) {
            auto moreNav = std::dynamic_pointer_cast<ui::NavigationController>(tabs.back());
            auto more = std::dynamic_pointer_cast<MenuController>(moreNav->viewControllers().front());
            ASSERT_NE(more, nullptr);
            EXPECT_TRUE(more->isShortcutMore());
            std::vector<std::string> labels;
            for (const auto& item : more->menus()) labels.push_back(item["label"]);
            EXPECT_EQ(labels, c.more);
        }
    }
}

TEST_F(TabBarTest, AShortcutTabLoadsWhenChosenAndAgainEachTimeItIsChosenAnew) {
    server_.reply("getSubMenu", FakeServer::Reply::success(base::Value::array({
                                    {{"id", "x1"}, {"label", "下级"}},
                                    {{"label", "---"}},
                                })));
    auto tabBar = openTabBar(base::Value{{"app", base::Value::array({{{"id", "a1"}, {"label", "销售"}}})},
                                         {"sct", shortcuts(2)}});
    auto tab = std::dynamic_pointer_cast<DKTabBarNavigationController>(tabBar->viewControllers()[1]);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(server_.requestsFor("getSubMenu").empty());

    tapTab(tabBar, 1);
    robot().waitUntil([&] { return tab->viewControllers().size() == 2; });
    ASSERT_EQ(server_.requestsFor("getSubMenu").size(), 1u);
    EXPECT_EQ(server_.requestsFor("getSubMenu")[0].req, (base::Value{{"id", "s1"}}));
    auto menu = std::dynamic_pointer_cast<MenuController>(tab->topViewController());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "s1");
    EXPECT_EQ(menu->menus().size(), 1u);

    // The tab already chosen: nothing happens.
    robot().advance(3);  // the menu screen's toast goes
    tapTab(tabBar, 1);
    robot().advance(1);
    EXPECT_EQ(tab->topViewController(), menu);
    // Another tab, then this one again: it starts from its placeholder and loads anew (the
    // sub-menu now comes from the layout cache).
    tapTab(tabBar, 0);
    robot().advance(3);
    tapTab(tabBar, 1);
    robot().waitUntil([&] { return tab->viewControllers().size() == 2 && tab->topViewController() != menu; });
    EXPECT_EQ(tab->viewControllers().size(), 2u);
    EXPECT_NE(tab->topViewController(), menu);
    EXPECT_EQ(server_.requestsFor("getSubMenu").size(), 1u);

    // The first screen going by itself: the tab loads anew, as when it is chosen.
    auto second = tab->topViewController();
    tab->popViewController(false);
    robot().waitUntil([&] { return tab->viewControllers().size() == 2 && tab->topViewController() != second; });
    EXPECT_EQ(tab->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MenuController>(tab->topViewController()));
    EXPECT_NE(tab->topViewController(), second);
}

// Without a home tab, going back from a tab's first screen leaves the whole tab bar.
TEST_F(TabBarTest, WithoutAHomeTabBackFromTheFirstScreenLeavesTheTabBar) {
    server_.reply("getSubMenu", FakeServer::Reply::success(base::Value::array({{{"id", "x1"}, {"label", "下级"}}})));
    auto tabBar = openTabBar(base::Value{{"sct", shortcuts(2)}});
    auto tab = std::dynamic_pointer_cast<DKTabBarNavigationController>(tabBar->viewControllers()[0]);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->needBackBtn());
    robot().waitUntil([&] { return tab->viewControllers().size() == 2; });
    ASSERT_EQ(tab->viewControllers().size(), 2u);
    EXPECT_EQ(server_.requestsFor("getSubMenu")[0].req, (base::Value{{"id", "s1"}}));

    tab->popViewController(false);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    EXPECT_NE(top(), tabBar);
}

// Under a home tab, the first screen of a shortcut tab has nothing to go back to: its title bar
// shows no left or back button, whatever the screen asks for as its view loads, and a first menu
// no "退出" either. Without a home tab the first screen's way back (it leaves the tab bar) stays;
// a screen above the first one shows "返回" in every tab.
TEST_F(TabBarTest, TheFirstScreenOfATabUnderAHomeTabShowsNoWayBack) {
    struct Case {
        const char* name;
        bool home;
        bool menu;  // the tab's sub-menu, else a screen asking for "返回" and "新增"
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"a screen under a home tab", true, false, {"新增"}},
        {"a menu under a home tab", true, true, {}},
        {"a screen without a home tab", false, false, {"新增", "返回"}},
        {"a menu without a home tab", false, true, {"返回", "退出"}},
    };
    server_.reply("getSubMenu", FakeServer::Reply::success(base::Value::array({{{"id", "x1"}, {"label", "下级"}}})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::Value data{{"sct", shortcuts(2)}};
        if (c.home) data["app"] = base::Value::array({{{"id", "a1"}, {"label", "销售"}}});
        auto tabBar = openTabBar(data);
        const std::size_t index = c.home ? 1 : 0;
        auto tab = std::dynamic_pointer_cast<DKTabBarNavigationController>(tabBar->viewControllers()[index]);
        ASSERT_NE(tab, nullptr);
        if (c.home) tapTab(tabBar, index);  // without a home tab the first tab loads at once
        robot().waitUntil([&] { return tab->viewControllers().size() == 2; });
        ASSERT_EQ(tab->viewControllers().size(), 2u);
        robot().advance(3);  // the menu screen's toast goes
        if (!c.menu) {
            tab->popToRootViewController(false);
            tab->pushViewController(std::make_shared<AsksForBarButtons>(), false);
            robot().advance(1);
        }
        EXPECT_EQ(titleBarButtons(), c.shown) << robot().dump();

        tab->pushViewController(DKViewController::create(), false);
        robot().advance(1);
        EXPECT_EQ(titleBarButtons(), std::vector<std::string>{"返回"});
    }
}

// A screen that returns past the one below it (a list opened by its query form) stops at the
// first screen of a tab under a home tab: the placeholder below shows nothing.
TEST_F(TabBarTest, ReturningPastTheFirstScreenOfATabStopsThere) {
    server_.reply("getSubMenu", FakeServer::Reply::success(base::Value::array({{{"id", "x1"}, {"label", "下级"}}})));
    auto tabBar = openTabBar(base::Value{{"app", base::Value::array({{{"id", "a1"}, {"label", "销售"}}})},
                                         {"sct", shortcuts(2)}});
    auto tab = std::dynamic_pointer_cast<DKTabBarNavigationController>(tabBar->viewControllers()[1]);
    ASSERT_NE(tab, nullptr);
    tapTab(tabBar, 1);
    robot().waitUntil([&] { return tab->viewControllers().size() == 2; });
    ASSERT_EQ(tab->viewControllers().size(), 2u);
    auto first = tab->topViewController();
    tab->pushViewController(DKViewController::create(), false);
    tab->pushViewController(DKViewController::create(), false);
    robot().advance(1);

    tab->popToViewController(tab->viewControllers().front(), false);
    robot().advance(1);
    EXPECT_EQ(tab->viewControllers().size(), 2u);
    EXPECT_EQ(tab->topViewController().get(), first.get());
}

// The first screen of a tab goes by itself: a form closes after its submit, save or delete, or
// makes way for the screen the server names next. The tab never shows its empty placeholder for
// it: under a home tab it loads its item again, as choosing it does, and a screen that takes the
// first screen's place is the first screen in its turn (no "返回" to the placeholder); without a
// home tab that screen keeps its "返回" (leaving the tab bar) and the tab bar stays.
TEST_F(TabBarTest, TheFirstScreenOfATabThatGoesByItselfLeavesNoBlankTab) {
    const Value customForm = json(R"({"actionType": "forward_custom_form", "id": "log"})");
    const Value editForm = json(R"({"actionType": "forward_edit", "dto": "Order", "lytn": "F1", "pkey": "K1"})");
    struct Case {
        const char* name;
        bool home;
        Value first;       // the tab's item
        const char* opt;   // the command the form's button sends
        Value button;      // its url
        Value reply;       // the server's answer to it
        const char* load;  // the command that loads the tab's first screen, counted
        std::string title;  // of the first screen afterwards
        bool back;          // "返回" on its title bar
    };
    const Case cases[] = {
        {"a custom form submitted", true, customForm, "doServiceByRecord",
         json(R"({"actionType": "biz_service", "dto": "Log", "sid": "submit"})"), json(R"({"msg": "已提交"})"),
         "getCustomForm", "日志", false},
        {"an edit form saved", true, editForm, "saveFormData", json(R"({"actionType": "save", "dto": "Order"})"),
         json(R"({"msg": "已保存"})"), "getFormData", "订单", false},
        {"an edit form's record deleted", true, editForm, "deleteData",
         json(R"({"actionType": "delete", "dto": "Order"})"), json(R"({})"), "getFormData", "订单", false},
        {"a custom form replaced by its follow-up", true, customForm, "doServiceByRecord",
         json(R"({"actionType": "biz_service", "dto": "Log", "sid": "submit"})"),
         json(R"({"url": {"actionType": "forward_custom_form", "id": "next"}})"), "getCustomForm", "后续", false},
        {"a follow-up without a home tab", false, customForm, "doServiceByRecord",
         json(R"({"actionType": "biz_service", "dto": "Log", "sid": "submit"})"),
         json(R"({"url": {"actionType": "forward_custom_form", "id": "next"}})"), "getCustomForm", "后续", true},
    };
    server_.on("getCustomForm", [](const Value& req, const FakeServer::RecordedRequest&) {
        Value layout = json(R"({"stn": [{"lbl": "", "item": [
            {"v": true, "fld": {"name": "content", "type": "F", "lbl": "内容"}, "fd": {"value": ""}}]}],
            "btn": [{"id": "submit", "lbl": "提交"}]})");
        layout["lbl"] = base::textAt(req, "layout") == "next" ? "后续" : "日志";
        return FakeServer::Reply::success(layout);
    });
    server_.reply("getFormConfig", FakeServer::Reply::success(json(R"({"lbl": "订单",
        "stn": [{"lbl": "", "item": [{"fld": {"name": "code", "type": "A", "lbl": "单号"}}]}],
        "btn": [{"id": "save", "lbl": "保存", "pck": true}, {"id": "del", "lbl": "删除"}]})")));
    server_.reply("getFormData", FakeServer::Reply::success(json(R"({"data": {"code": {"value": "D-1"}}})")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.reply(c.opt, FakeServer::Reply::success(c.reply));
        Value data{{"sct", Value::array({{{"id", "s1"}, {"label", "s1"}, {"url", c.first}}})}};
        if (c.home) data["app"] = Value::array({{{"id", "a1"}, {"label", "销售"}}});
        const std::size_t loads = server_.requestsFor(c.load).size();
        auto tabBar = openTabBar(data);
        auto tab = std::dynamic_pointer_cast<DKTabBarNavigationController>(tabBar->viewControllers().at(c.home ? 1 : 0));
        ASSERT_NE(tab, nullptr);
        if (c.home) tapTab(tabBar, 1);  // without a home tab the first tab loads at once
        settle(c.load, loads + 1);
        ASSERT_EQ(tab->viewControllers().size(), 2u) << robot().dump();
        auto first = tab->topViewController();

        const std::size_t sent = server_.requestsFor(c.opt).size();
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
            c.button, Value{{"buttonId", "submit"}, {"buttonType", "edit_form"}}, std::nullopt, tab);
        settle(c.opt, sent + 1);
        while (!ui::AlertView::visibleAlerts().empty()) robot().answerAlert("确定");
        settle(c.load, loads + 2);

        EXPECT_TRUE(top() == tabBar) << "the tab bar stays";
        EXPECT_EQ(server_.requestsFor(c.load).size(), loads + 2) << "loaded once more, as the tab or as the follow-up";
        EXPECT_EQ(tab->viewControllers().size(), 2u) << robot().dump();
        if (tab->viewControllers().size() != 2) continue;
        EXPECT_NE(tab->topViewController(), first);
        EXPECT_EQ(tab->topViewController()->title(), c.title);
        const auto shown = titleBarButtons();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "返回"), c.back ? 1 : 0) << robot().dump();
    }
}

// The first screen of a tab closes after its reply, whose box is up, and the tab's loading anew
// meets an error of its own (the deleted record is no longer found). The user reads the reply's
// box first, answers it, and only then reads what the loading says, never the other way round.
TEST_F(TabBarTest, WhatTheTabSaysAsItLoadsAgainComesAfterTheBoxOfTheReplyThatClosedItsFirstScreen) {
    struct Case {
        const char* name;
        Value first;          // the tab's item
        const char* opt;      // the command the form's button sends
        Value button;         // its url
        const char* said;     // in the reply to it
        const char* load;     // the command that loads the tab's first screen
        const char* refusal;  // the server's answer to it the second time
    };
    const Case cases[] = {
        {"an edit form's record deleted",
         json(R"({"actionType": "forward_edit", "dto": "Order", "lytn": "F1", "pkey": "K1"})"), "deleteData",
         json(R"({"actionType": "delete", "dto": "Order"})"), "已删除 1 条记录", "getFormData", "记录不存在或已删除"},
        {"a custom form submitted", json(R"({"actionType": "forward_custom_form", "id": "log"})"),
         "doServiceByRecord", json(R"({"actionType": "biz_service", "dto": "Log", "sid": "submit"})"),
         "工作日志已提交", "getCustomForm", "今天的日志已提交过"},
    };
    server_.reply("getFormConfig", FakeServer::Reply::success(json(R"({"lbl": "订单",
        "stn": [{"lbl": "", "item": [{"fld": {"name": "code", "type": "A", "lbl": "单号"}}]}],
        "btn": [{"id": "del", "lbl": "删除"}]})")));
    const auto boxes = [] {
        std::vector<std::string> messages;  // oldest first: the last one lies on top
        for (const auto& alert : ui::AlertView::visibleAlerts()) messages.push_back(alert->message());
        return messages;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.reply("getFormData", FakeServer::Reply::success(json(R"({"data": {"code": {"value": "D-1"}}})")));
        server_.reply("getCustomForm", FakeServer::Reply::success(json(R"({"lbl": "日志",
            "stn": [{"lbl": "", "item": [{"fld": {"name": "content", "type": "F", "lbl": "内容"}}]}],
            "btn": [{"id": "submit", "lbl": "提交"}]})")));
        server_.reply(c.opt, FakeServer::Reply::success(Value{{"msg", c.said}}));
        const std::size_t loads = server_.requestsFor(c.load).size();
        auto tabBar = openTabBar(Value{{"app", Value::array({{{"id", "a1"}, {"label", "销售"}}})},
                                       {"sct", Value::array({{{"id", "s1"}, {"label", "s1"}, {"url", c.first}}})}});
        auto tab = std::dynamic_pointer_cast<DKTabBarNavigationController>(tabBar->viewControllers().at(1));
        ASSERT_NE(tab, nullptr);
        tapTab(tabBar, 1);
        settle(c.load, loads + 1);
        ASSERT_EQ(tab->viewControllers().size(), 2u) << robot().dump();
        ASSERT_TRUE(boxes().empty());

        server_.reply(c.load, FakeServer::Reply::error("1", c.refusal));
        const std::size_t sent = server_.requestsFor(c.opt).size();
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
            c.button, Value{{"buttonId", "b"}, {"buttonType", "edit_form"}}, std::nullopt, tab);
        settle(c.opt, sent + 1);
        EXPECT_EQ(boxes(), std::vector<std::string>{c.said});

        robot().answerAlert("确定");
        settle(c.load, loads + 2);
        EXPECT_EQ(boxes(), std::vector<std::string>{c.refusal});
        ui::AlertView::removeAll();
    }
}

}  // namespace
