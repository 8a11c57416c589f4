// The demo data set in the client, as a newcomer walks it: every menu item of the demo accounts
// (the applications, their menus and sub-menus, the boss's tabs and its "更多" list) opens a
// screen; none ends in the data set's "no such reply", a box without text or a blank page. A
// screenshot of each screen reached goes to build/demo-shots/menus/<account>-<item id>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/DKWebViewController.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Screens/CustomFormController.h"
#include "Classes/MainUI/UIController/Login/DKTabBarController.h"
#include "Classes/MainUI/UIController/Login/LoginController.h"
#include "Classes/MainUI/UIController/Login/MenuController.h"
#include "Classes/Server/DKProxyHttpClient.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TabBarController.h"
#include "testing/BuildPaths.h"
#include "testing/ClientScreenTest.h"
#include "tools/demo-server/DemoData.h"

namespace {

namespace fs = std::filesystem;
using base::Value;

class DemoMenusTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        demo_.install(server_);
        startClient(testing::ClientApp::Options{.repositoryResources = true});
        // Web pages come through the operator's proxy, as in the demo run.
        demo_.installOperator(operator_, server_);
        operator_.start();
        DKProxyHttpClient::setOperatorForTesting("127.0.0.1", operator_.port(), demo::DemoData::kOperatorServicePort);
        testing::Robot::installRenderer();
        fs::create_directories(shots());
    }

    void TearDown() override {
        ClientScreenTest::TearDown();
        operator_.stop();
    }

    static fs::path shots() { return fs::path(testing::binaryDir()) / "demo-shots" / "menus"; }

    // Logs in as the login screen does and opens what it opens: the applications, or the tab bar
    // of a user with shortcut menus. `change` edits the server's reply first.
    void logIn(const std::string& pid, const std::string& uid, const std::string& pwd,
               const std::function<void(Value&)>& change = {}) {
        Value reply = DravikServerDAO::sharedInstance().login_userId_password_imei_imsi_acode(
            Value(pid), Value(uid), Value(pwd), Value("7.0"), Value(""), Value(""));
        ASSERT_TRUE(reply.is_object());
        if (change) change(reply);
        LoginController::loginSuccessSteps(*nav_->topViewController(), pid, uid, pwd, reply, false, nullptr);
        settle();
        robot().advance(3);  // past the menu's notice, which takes the taps
    }

    // Runs the loop until the client's requests are answered and its pages loaded.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            robot().advance(0.5);
            robot().waitFor(
                [] {
                    auto latest = DravikServerDAO::latestJsonDAO();
                    return !latest || !latest->isRunning();
                },
                "the server's reply");
            robot().waitFor(
                [this] {
                    for (const auto& view : robot().findAll([](const ui::View& v) { return v.className() == "WebView"; }))
                        if (static_cast<const svc::WebView&>(*view).isLoading()) return false;
                    return true;
                },
                "the page to load");
        }
        robot().advance(1);
    }

    // What is wrong with the screen an item opened; "" when nothing is.
    std::string judge(const ui::ViewControllerPtr& before, const ui::ViewControllerPtr& after) {
        for (const auto& alert : ui::AlertView::visibleAlerts()) {
            const std::string text = alert->title() + "/" + alert->message();
            if (alert->message().find("演示数据中没有此项答复") != std::string::npos) return "a dead end: " + text;
            if (alert->message().empty()) return "a box without text: " + text;
        }
        if (!ui::AlertView::visibleAlerts().empty()) return "";
        if (after == before) return "nothing opened";
        if (auto* web = dynamic_cast<DKWebViewController*>(after.get())) {
            if (!web->webViewCtrl() || web->webViewCtrl()->text().empty()) return "a blank page";
        }
        return "";
    }

    // Taps every item of `menu` in turn (and walks the menus they open), coming back to it after each.
    void walk(const std::shared_ptr<MenuController>& menu, const std::string& where) {
        auto nav = menu->navigationController();
        ASSERT_TRUE(nav);
        const Value items = menu->menus();
        for (const Value& item : items) {
            const std::string label = base::textAt(item, "label");
            const std::string at = where + " > " + label;
            SCOPED_TRACE(at);
            robot().tap("   " + label);
            settle();
            auto top = nav->topViewController();
            // Named by account and item: demo-help.png is the help page.
            const std::string shot = where.substr(0, where.find(' ')) + "-" + base::textAt(item, "id") + ".png";
            robot().screenshot((shots() / shot).string());
            visited_.push_back(shot + " " + at);
            if (std::string wrong = judge(menu, top); !wrong.empty()) problems_.push_back(at + ": " + wrong);
            ui::AlertView::removeAll();
            if (auto next = std::dynamic_pointer_cast<MenuController>(top); next && next != menu) {
                robot().advance(3);
                walk(next, at);
            }
            nav->popToViewController(menu, false);
            robot().advance(3);
        }
    }

    std::string report() const {
        std::string all;
        for (const auto& p : problems_) all += "\n  " + p;
        all += "\nvisited:";
        for (const auto& v : visited_) all += "\n  " + v;
        return all;
    }

    demo::DemoData demo_{std::string(testing::sourceDir()) + "/tools/demo-server/data"};
    testing::FakeServer operator_;
    std::vector<std::string> problems_;
    std::vector<std::string> visited_;
};

TEST_F(DemoMenusTest, EveryMenuItemOpensAScreenWithSomethingOnIt) {
    logIn("demo", "demo", "demo123");
    auto apps = std::dynamic_pointer_cast<MenuController>(nav_->topViewController());
    ASSERT_NE(apps, nullptr);
    walk(apps, "demo");
    EXPECT_TRUE(problems_.empty()) << report();
}

TEST_F(DemoMenusTest, EveryTabOfTheBossOpensAScreenWithSomethingOnIt) {
    logIn("demo", "boss", "boss123");
    auto tabs = std::dynamic_pointer_cast<DKTabBarController>(nav_->topViewController());
    ASSERT_NE(tabs, nullptr);
    const auto& controllers = tabs->viewControllers();
    for (std::size_t i = 1; i < controllers.size(); ++i) {
        auto tab = std::dynamic_pointer_cast<ui::NavigationController>(controllers[i]);
        ASSERT_NE(tab, nullptr);
        const std::string title = tab->tabBarItem() ? tab->tabBarItem()->title() : std::to_string(i);
        SCOPED_TRACE(title);
        robot().tap(tabs->tabBar()->itemViews().at(i));
        settle();
        robot().screenshot((shots() / ("boss-tab-" + std::to_string(i) + ".png")).string());
        auto top = tab->topViewController();
        if (auto more = std::dynamic_pointer_cast<MenuController>(top); more && tab->viewControllers().size() == 1) {
            robot().advance(3);
            walk(more, "boss " + title);
            continue;
        }
        if (std::string wrong = judge(tab->viewControllers().front(), top); !wrong.empty())
            problems_.push_back("boss " + title + ": " + wrong);
        ui::AlertView::removeAll();
        robot().advance(3);  // a menu's notice would take the next tap
    }
    EXPECT_TRUE(problems_.empty()) << report();
}

// The first screen of a tab has nothing to go back to: a tap on its title bar's left corner (where
// a "返回" or a back image would be) leaves it in place instead of leaving the tab blank, and a
// menu there shows no "退出". The boss's own tabs, then the other kinds of first screen the data
// set offers: a card list, a view form and a page.
TEST_F(DemoMenusTest, TheFirstScreenOfATabOffersNoWayBackToABlankTab) {
    logIn("demo", "boss", "boss123");
    auto boss = std::dynamic_pointer_cast<DKTabBarController>(nav_->topViewController());
    ASSERT_NE(boss, nullptr);
    const Value others = Value::array({
        {{"id", "visits"}, {"label", "拜访"}, {"url", {{"actionType", "forward_list"}, {"dto", "Visit"}, {"lytn", "list"}}}},
        {{"id", "C001"},
         {"label", "客户资料"},
         {"url", {{"actionType", "forward_view"}, {"dto", "Customer"}, {"lytn", "view"}, {"pkey", "C001"}}}},
        {{"id", "help"}, {"label", "帮助"}, {"url", {{"actionType", "html"}, {"url", "help/index.html"}}}},
    });
    auto more = DKTabBarController::create();
    more->setTitle("快捷");
    more->setTabBarData(Value{{"app", boss->tabBarData()["app"]}, {"sct", others}});

    for (const auto& tabs : {boss, more}) {
        if (tabs != boss) {
            nav_->pushViewController(tabs, false);
            settle();
        }
        for (std::size_t i = 1; i < 4; ++i) {
            auto tab = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().at(i));
            ASSERT_NE(tab, nullptr);
            SCOPED_TRACE(tab->tabBarItem()->title());
            robot().tap(tabs->tabBar()->itemViews().at(i));
            settle();
            robot().advance(3);  // a menu's notice would take the tap
            ASSERT_EQ(tab->viewControllers().size(), 2u) << robot().dump();
            auto first = tab->topViewController();
            EXPECT_EQ(robot().query(testing::Robot::isButtonTitled("返回")), nullptr);
            EXPECT_EQ(robot().query(testing::Robot::isButtonTitled("退出")), nullptr);
            robot().tapAt(ui::Point{27, 42});
            settle();
            EXPECT_EQ(tab->topViewController().get(), first.get()) << robot().dump();
            ui::AlertView::removeAll();
        }
    }
}

// The boss with the work log moved into the first tabs: there the work log is the tab's first
// screen, and it closes itself once submitted. The tab then shows a fresh work log, as when it is
// chosen, not the bare background over the tab bar, which choosing the chosen tab cannot leave.
TEST_F(DemoMenusTest, AWorkLogTabShowsItsFormAgainAfterTheSubmittedOneCloses) {
    logIn("demo", "boss", "boss123", [](Value& reply) {
        Value& items = reply["sct"];
        auto log = std::find_if(items.begin(), items.end(),
                                [](const Value& item) { return base::textAt(item, "label") == "工作日志"; });
        ASSERT_NE(log, items.end());
        std::rotate(items.begin(), log, log + 1);
    });
    auto tabs = std::dynamic_pointer_cast<DKTabBarController>(nav_->topViewController());
    ASSERT_NE(tabs, nullptr);
    auto tab = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().at(1));
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->tabBarItem()->title(), "工作日志");
    robot().tap(tabs->tabBar()->itemViews().at(1));
    settle();
    auto form = std::dynamic_pointer_cast<CustomFormController>(tab->topViewController());
    ASSERT_NE(form, nullptr) << robot().dump();

    robot().tap(robot().find(
        [](const ui::View& v) {
            auto* field = dynamic_cast<const DKTextField*>(&v);
            return field && field->fieldName() == "content";
        },
        "the field 今日工作"));
    robot().type("洽谈春茶订单");
    robot().pressReturn();
    robot().advance(1);
    robot().tap("提交");
    settle();
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty()) << robot().dump();
    EXPECT_EQ(alerts.back()->message(), "工作日志已提交");
    robot().answerAlert("确定");
    settle();
    robot().screenshot((shots() / "boss-worklog-tab-submitted.png").string());

    ASSERT_EQ(tab->viewControllers().size(), 2u) << robot().dump();
    auto again = std::dynamic_pointer_cast<CustomFormController>(tab->topViewController());
    ASSERT_NE(again, nullptr) << robot().dump();
    EXPECT_NE(again, form);
    EXPECT_TRUE(robot().isVisible(*again->view()));
    EXPECT_TRUE(robot().hasText("今日工作")) << robot().dump();
    EXPECT_EQ(robot().query(testing::Robot::isButtonTitled("返回")), nullptr);
}

// Phones are typed as phones: on a customer's view form the phone row offers the call sheet, and
// on the edit form the field takes the phone pad.
TEST_F(DemoMenusTest, APhoneRowOffersTheCallSheetAndItsFieldThePhonePad) {
    logIn("demo", "demo", "demo123");
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        Value{{"actionType", "forward_view"}, {"dto", "Customer"}, {"lytn", "view"}, {"pkey", "C001"}},
        Value{{"buttonId", "view"}, {"buttonType", "list_rec"}}, std::nullopt, nav_);
    settle();
    ASSERT_TRUE(robot().hasText("0599-2300001"));
    robot().tap("0599-2300001");
    robot().advance(1);
    auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u) << robot().dump();
    EXPECT_EQ(sheets.back()->title(), "请选择操作");
    EXPECT_EQ(sheets.back()->buttonTitleAtIndex(0), "拨打电话");
    sheets.back()->dismissWithClickedButtonIndex(sheets.back()->cancelButtonIndex(), false);
    robot().advance(1);

    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        Value{{"actionType", "forward_edit"}, {"dto", "Customer"}, {"lytn", "edit"}, {"pkey", "C001"}},
        Value{{"buttonId", "edit"}, {"buttonType", "list_rec"}}, std::nullopt, nav_);
    settle();
    auto field = std::dynamic_pointer_cast<ui::TextField>(robot().findText("0599-2300001"));
    ASSERT_NE(field, nullptr) << robot().dump();
    EXPECT_EQ(field->keyboardType(), ui::KeyboardType::PhonePad);
}

}  // namespace
