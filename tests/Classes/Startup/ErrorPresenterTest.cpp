// The error presenter: titles by code, the silent code, code 3 back to the login screen, and the
// authorisation message.
#include <gtest/gtest.h>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Tools/DKActivityLabel.h"
#include "tests/Classes/Startup/StartupFixture.h"

using startup_test::NamedScreen;
using startup_test::StartupTest;

// Codes come as text and as numbers. 1000 and "4" show no alert, 100 shows 异常提示, and any other
// code, including text that is not a number, shows 系统提示. " 100" with a leading space still counts
// as 100.
TEST_F(StartupTest, EveryCodeStopsTheActivityLabelAndAllButTheSilentOneShowsItsTitle) {
    struct Case {
        base::Value code;
        std::optional<std::string> title;  // nothing: no alert
    };
    const Case cases[] = {
        {"1000", std::nullopt}, {1000, std::nullopt}, {"100", "异常提示"}, {100, "异常提示"},
        {"99", "系统提示"},     {"1", "系统提示"},     {"not a number", "系统提示"},
        {"4", std::nullopt},  // the re-login box is the one box for an expired login
        {" 100", "异常提示"},
    };
    auto app = launch();
    for (const auto& c : cases) {
        SCOPED_TRACE(base::description(c.code));
        // Alerts are cleared before each case, so each case sees only its own.
        ui::AlertView::removeAll();
        app->startActivityIndicatorView();
        DKErrorManagement::instance().doError_returnMessage(c.code, "出错了");
        EXPECT_FALSE(app->activityLabel()->isAnimating());
        // Stopping leaves the activity label as the window's first subview.
        EXPECT_EQ(app->window()->subviews().front(), app->activityLabel());
        auto alerts = ui::AlertView::visibleAlerts();
        if (!c.title) {
            EXPECT_TRUE(alerts.empty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), *c.title);
        EXPECT_EQ(alerts[0]->message(), "出错了");
        ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
        // The alert has no delegate set, and OK is its only button.
        EXPECT_FALSE(alerts[0]->delegate());
    }
}

// Two errors in a row give two alerts in the order they were raised; the second does not take the
// first one's place.
TEST_F(StartupTest, ErrorsInARowGiveOneAlertEach) {
    launch();
    DKErrorManagement::instance().doError_returnMessage("99", "一");
    DKErrorManagement::instance().doError_returnMessage("100", "二");
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0]->message(), "一");
    EXPECT_EQ(alerts[1]->message(), "二");
}

// The stack holds three screens before code 3 and only the login screen after it, with the message
// shown once.
TEST_F(StartupTest, Code3ShowsTheMessageAndReturnsToTheLoginScreen) {
    auto app = launch();
    auto nav = app->navController();
    nav->pushViewController(std::make_shared<NamedScreen>("MenuController"), false);
    nav->pushViewController(std::make_shared<NamedScreen>("ListController"), false);
    ASSERT_EQ(rootStack().size(), 3u);

    DKErrorManagement::instance().doError_returnMessage("3", "会话已失效");
    EXPECT_EQ(rootStack(), std::vector<std::string>{"LoginController"});
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), "会话已失效");
}

// Code 3 shows its alert even when the client was never launched.
TEST_F(StartupTest, ThePresenterWorksWithoutALaunchedClient) {
    DKErrorManagement::instance().doError_returnMessage("3", "无界面");
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
}

// An item is marked when its style is a dictionary whose auth is true or "Y". The alert then shows
// auth_msg. Every other shape returns false and shows no alert.
TEST_F(StartupTest, AuthMessageStopsOnlyItemsMarkedForIt) {
    struct Case {
        const char* name;
        base::Value item;
        bool stopped;
    };
    const Case cases[] = {
        {"marked", {{"style", {{"auth", true}, {"auth_msg", "您无权执行此操作"}}}}, true},
        {"marked by text", {{"style", {{"auth", "Y"}, {"auth_msg", "您无权执行此操作"}}}}, true},
        {"auth false", {{"style", {{"auth", false}, {"auth_msg", "x"}}}}, false},
        {"no auth", {{"style", {{"auth_msg", "x"}}}}, false},
        {"no style", {{"id", "b1"}}, false},
        {"style not a dictionary", {{"style", "auth"}}, false},
        {"not an item", base::Value::array(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::AlertView::removeAll();
        EXPECT_EQ(DKErrorManagement::showAuthMessage(c.item), c.stopped);
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), c.stopped ? 1u : 0u);
        if (c.stopped) {
            EXPECT_EQ(alerts[0]->title(), "消息提示");
            EXPECT_EQ(alerts[0]->message(), "您无权执行此操作");
            EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
        }
    }
}

TEST_F(StartupTest, PushViewControllerPutsTheScreenOnTheRootStack) {
    // Before launch there is no root stack, so the push reports false.
    EXPECT_FALSE(DKFunction::pushViewController(std::make_shared<NamedScreen>("AboutController")));
    launch();
    std::weak_ptr<ui::ViewController> weak;
    {
        auto screen = std::make_shared<NamedScreen>("AboutController");
        weak = screen;
        EXPECT_TRUE(DKFunction::pushViewController(screen));
    }
    EXPECT_EQ(rootStack(), (std::vector<std::string>{"LoginController", "AboutController"}));
    // The screen outlives the scope that made it, because the root stack holds it.
    EXPECT_FALSE(weak.expired()) << "the stack owns it";
}

TEST_F(StartupTest, TheApplicationNameIsTheDisplayNameKeptAtLaunch) {
    launch();
    EXPECT_EQ(DKFunction::getAppName(), "松溪工坊");
}
