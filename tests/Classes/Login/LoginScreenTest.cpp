// The login screen: what "login" carries, the success steps, the box's modes and toggles, and the
// automatic login.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "Classes/MainUI/UIController/Login/DKAppLoginView.h"
#include "Classes/MainUI/UIController/Login/DKDemoLoginView.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Platform/Base/Log.h"
#include "Platform/Services/Carrier.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/Switch.h"
#include "tests/Classes/Login/LoginFixture.h"

namespace login_test {
namespace {

using testing::FakeServer;

// "ldt" turns up as the config cache's "timeStamp" below; the app list has one item and one "---"
// entry.
const base::Value kMenuReply = {
    {"ldt", "20240301"},
    {"app", base::Value::array({base::Value{{"id", "a1"}, {"label", "财务"}}, base::Value{{"label", "---"}}})}};

// Reads the whole file into a string; a file that cannot be opened yields empty text, so the
// search below finds nothing.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(LoginTest, ManualLoginSendsTheFieldsAndRunsTheSuccessSteps) {
    // With "remember" off, the password must be neither stored nor written to the credentials
    // file.
    launch({{"isSavePassword", false}});
    server_.reply("login", FakeServer::Reply::success(kMenuReply).header("Set-Cookie", "JSESSIONID=s1; Path=/"));

    // A member id with form delimiters must reach the statistics service as one value.
    typeInto(box()->partyIdField(), "m&01=x");
    typeInto(box()->userIdField(), "u01");
    typeInto(box()->pWordField(), "secret");
    robot().tap(box()->loginButton());
    waitForTop("MenuController");

    // Exactly one login is sent, and its pid carries the typed text unchanged, delimiters
    // included.
    auto login = server_.requestsFor("login");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].req, (base::Value{{"pid", "m&01=x"}, {"uid", "u01"}, {"pwd", "secret"}, {"imei", "7.0"},
                                         {"imsi", ""}}));

    // The account is stored; with "remember" off the password is not.
    EXPECT_EQ(settings().current_PartyId(), "m&01=x");
    EXPECT_EQ(settings().current_UserId(), "u01");
    EXPECT_EQ(settings().current_ServerUrl(), server_.baseUrl());
    EXPECT_EQ(settings().current_Password(), "");
    // The server list is keyed by server URL, and each entry joins member and user with "||".
    EXPECT_TRUE(settings().serverList()[server_.baseUrl()].contains("m&01=x||u01"));
    EXPECT_EQ(fileText(DKUserDefaults::credentialsPath()).find("secret"), std::string::npos);

    // The cache combines the reply's "ldt" with the server, member and user of this login.
    EXPECT_EQ(DravikServerConfigCache::sharedInstance().config(),
              (base::Value{{"timeStamp", "20240301"}, {"server", server_.baseUrl()}, {"party", "m&01=x"},
                           {"user", "u01"}}));

    EXPECT_EQ(stack(), (std::vector<std::string>{"LoginController", "MenuController"}));
    auto menu = nav()->topViewController();
    // The menu title is the bundle display name that the fixture sets.
    EXPECT_EQ(menu->title(), "松溪工坊");
    // With the back button hidden, the menu offers no bar button back to the login screen.
    EXPECT_TRUE(menu->navigationItem()->hidesBackButton());

    // The statistics post arrives after the menu is shown, so it is waited for separately.
    waitForRequestsTo("/statistics/count", 1);
    auto stat = requestsTo("/statistics/count").front();
    EXPECT_EQ(stat.method, "POST");
    // The declared Content-Length must equal the body's byte count.
    EXPECT_EQ(stat.header("Content-Length"), std::to_string(stat.body.size()));
    EXPECT_EQ(stat.header("Content-Type"), "application/x-www-form-urlencoded");
    // "m&01=x" decoding as one partyId shows '&' and '=' were escaped; "series" wraps the display
    // name and "version" is the bundle version.
    EXPECT_EQ(stat.form(), (std::map<std::string, std::string>{{"partyId", "m&01=x"},
                                                               {"userId", "u01"},
                                                               {"serverAddress", server_.baseUrl()},
                                                               {"imei", "7.0"},
                                                               {"imsi", ""},
                                                               {"series", "Iphone(松溪工坊)"},
                                                               {"version", "2.1"}}));
}

// A build without a statistics or update service logs in without a word about them: nothing
// that reads as a failure, no line of empty values.
TEST_F(LoginTest, ServicesTheBuildDoesNotHaveAreNotMentioned) {
    // Captures the log lines written while the test runs.
    base::LogCapture log;
    // An empty statistics URL is a build without that service.
    launch({{"statisticsUrl", ""}});
    server_.reply("login", FakeServer::Reply::success(kMenuReply));
    typeInto(box()->partyIdField(), "m01");
    typeInto(box()->userIdField(), "u01");
    // No password is typed; the login is sent anyway.
    robot().tap(box()->loginButton());
    waitForTop("MenuController");
    robot().advance(1);
    EXPECT_TRUE(requestsTo("/statistics/count").empty());
    // No line may mention the login statistics or the client-version message.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("login stat"), std::string::npos) << line;
        EXPECT_EQ(line.find("客户端的版本是"), std::string::npos) << line;
    }
}

// A non-empty "sct" list leads to the tab bar, while an empty one leads to the menu; either way
// the new screen sits right above the login screen.
TEST_F(LoginTest, ShortcutItemsOpenTheTabBarAndAnEmptyListTheMenu) {
    struct Case {
        base::Value sct;
        const char* screen;
    };
    const Case cases[] = {
        {base::Value::array({base::Value{{"id", "s1"}, {"label", "待办"}}}), "DKTabBarController"},
        {base::Value::array(), "MenuController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        // Each launch tears the previous client down, so every case starts from a fresh login
        // screen.
        launch();
        base::Value reply = kMenuReply;
        reply["sct"] = c.sct;
        server_.reply("login", FakeServer::Reply::success(reply));
        // Nothing is typed, and the tap alone sends the login here.
        robot().tap(box()->loginButton());
        waitForTop(c.screen);
        EXPECT_EQ(stack(), (std::vector<std::string>{"LoginController", c.screen}));
    }
}

// On a server error the stack stays on the login screen, the typed user stays in the field, and
// nothing is stored.
TEST_F(LoginTest, ServerErrorIsShownAndTheBoxKeepsTheTypedValues) {
    launch();
    server_.reply("login", FakeServer::Reply::error("1", "用户名或密码错误"));
    typeInto(box()->userIdField(), "u01");
    robot().tap(box()->loginButton());
    robot().waitFor([&] { return alertShows("用户名或密码错误"); }, "the server's message");
    EXPECT_EQ(stack(), (std::vector<std::string>{"LoginController"}));
    EXPECT_EQ(box()->userIdField()->rawText(), "u01");
    EXPECT_EQ(settings().current_UserId(), "");
}

// What the user typed into the box stays through a visit to the settings and back, by "返回" or by
// their "确定"; a field left alone takes the stored value again, which the settings may change
// ("保存密码" off empties the password). A login stores the account, which the box shows again
// when the user is back at it (after a logout): with the password only while remembering.
TEST_F(LoginTest, WhatWasTypedStaysThroughAVisitToTheSettings) {
    struct Case {
        const char* name;
        bool forgetPassword;  // "保存密码" off and "确定"; else "返回"
        const char* password;
    };
    // The first case goes back with "返回" and keeps the seeded password; the second turns "保存密码"
    // off and saves, which empties it.
    const Case cases[] = {{"back with 返回", false, "pw"}, {"保存密码 off and 确定", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seed stores the server, member "m01" and password "pw" but no user.
        launch({{"isSavePassword", true}}, [this](DKUserDefaults& d) {
            d.setCurrent_ServerUrl(server_.baseUrl());
            d.setCurrent_PartyId("m01");
            d.setCurrent_Password("pw");
        });
        // typeInto appends to what is already there: "m01" plus "9" gives "m019".
        typeInto(box()->partyIdField(), "9");
        typeInto(box()->userIdField(), "u02");
        robot().tap(box()->settingButton());
        waitForTop("SettingController");
        if (c.forgetPassword) {
            // Taps every Switch in the row holding the "保存密码" label, which turns saving off.
            for (const auto& v : robot().findText("保存密码")->superview()->subviews())
                if (std::dynamic_pointer_cast<ui::Switch>(v)) robot().tap(v);
            robot().tap("确定");
        } else {
            robot().pressBarItem("返回");
        }
        waitForTop("LoginController");
        EXPECT_EQ(box()->partyIdField()->rawText(), "m019");
        EXPECT_EQ(box()->userIdField()->rawText(), "u02");
        EXPECT_EQ(box()->pWordField()->rawText(), c.password);
    }

    // After the loop, remembering is off from the last case, so the typed password must not come
    // back.
    server_.reply("login", FakeServer::Reply::success(kMenuReply));
    typeInto(box()->pWordField(), "typed");
    robot().tap(box()->loginButton());
    waitForTop("MenuController");
    // Popping to the root without animation stands in for a logout back to the login box.
    nav()->popToRootViewController(false);
    robot().advance(1);
    EXPECT_EQ(box()->partyIdField()->rawText(), "m019");
    EXPECT_EQ(box()->userIdField()->rawText(), "u02");
    EXPECT_EQ(box()->pWordField()->rawText(), "") << "not remembered";
}

TEST_F(LoginTest, PasswordFieldShowsTheSavedPasswordOnlyWhileRemembering) {
    for (bool remember : {true, false}) {
        SCOPED_TRACE(remember ? "remembering" : "not remembering");
        // Both passes seed the same account, and only the remember flag differs.
        launch({{"isSavePassword", remember}}, [this](DKUserDefaults& d) {
            d.setCurrent_ServerUrl(server_.baseUrl());
            d.setCurrent_PartyId("m01");
            d.setCurrent_UserId("u01");
            d.setCurrent_Password("pw");
        });
        EXPECT_EQ(box()->partyIdField()->rawText(), "m01");
        EXPECT_EQ(box()->userIdField()->rawText(), "u01");
        EXPECT_EQ(box()->pWordField()->rawText(), remember ? "pw" : "");
        // The password stays masked whether or not it is shown.
        EXPECT_TRUE(box()->pWordField()->isSecureTextEntry());
    }
}

TEST_F(LoginTest, TogglesKeepRememberAndAutoLoginConsistent) {
    launch({{"isSavePassword", false}, {"isAutoLogin", false}});
    auto appBox = std::dynamic_pointer_cast<DKAppLoginView>(box());
    ASSERT_TRUE(appBox);
    // A toggle counts as ticked when the image in its tagged check view has the checked image's
    // name.
    auto shown = [](const std::shared_ptr<ui::Button>& toggle) {
        auto check = std::dynamic_pointer_cast<ui::ImageView>(toggle->viewWithTag(DKAppLoginView::kCheckImageTag));
        return check->image()->name() == DKAppLoginView::kCheckedImage;
    };
    struct Step {
        int tag;
        bool remember, autoLogin;      // stored afterwards
        bool rememberShown, autoShown;  // ticks afterwards
    };
    // Starting from both off: auto on turns remember on, auto off leaves remember on, and remember
    // off turns auto off too.
    const Step steps[] = {
        {DKAppLoginView::kAutoLoginTag, true, true, true, true},    // auto on turns remember on
        {DKAppLoginView::kAutoLoginTag, true, false, true, false},  // auto off leaves remember on
        {DKAppLoginView::kAutoLoginTag, true, true, true, true},
        {DKAppLoginView::kRememberTag, false, false, false, false},  // remember off turns auto off
        {DKAppLoginView::kRememberTag, true, false, true, false},
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        // Each step taps by tag, then checks both the stored flags and both ticks.
        robot().tapTag(s.tag);
        EXPECT_EQ(settings().isSavePassword(), s.remember);
        EXPECT_EQ(settings().isAutoLogin(), s.autoLogin);
        EXPECT_EQ(shown(appBox->rememberToggle()), s.rememberShown);
        EXPECT_EQ(shown(appBox->autoLoginToggle()), s.autoShown);
    }
}

// With a fixed member the member row is dropped, leaving two rows, and "fixed01" is sent whatever
// is typed.
TEST_F(LoginTest, HiddenMemberShowsTwoRowsAndSendsTheFixedMember) {
    launch({{"LoginWithHidePartyId", {{"isValid", true}, {"PartyId", "fixed01"}}}});
    EXPECT_EQ(box()->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_FALSE(robot().hasText("会员:"));
    EXPECT_TRUE(robot().hasText("用户:"));
    // The reply is an error because only the request's pid is checked.
    server_.reply("login", FakeServer::Reply::error("1", "x"));
    typeInto(box()->userIdField(), "u01");
    robot().tap(box()->loginButton());
    robot().waitForRequests(server_, "login");
    EXPECT_EQ(server_.requestsFor("login")[0].req["pid"], "fixed01");
}

TEST_F(LoginTest, AutomaticLoginFailureShowsTheBoxAndALaterLoginSucceeds) {
    // The first reply is held until the splash has been seen, however fast the server answers
    // (a minute at most, a backstop).
    auto released = std::make_shared<std::atomic<bool>>(false);
    // Holds the reply by polling every 10 ms, for at most 6000 polls (60 s), until the test
    // releases it.
    server_.on("login", [released](const base::Value&, const FakeServer::RecordedRequest&) {
        for (int i = 0; i < 6000 && !released->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return FakeServer::Reply::error("1", "密码错误");
    });
    // Remember and auto-login on, with a stored account, make the launch start a login by itself.
    launch({{"isSavePassword", true}, {"isAutoLogin", true}}, [this](DKUserDefaults& d) {
        d.setCurrent_ServerUrl(server_.baseUrl());
        d.setCurrent_PartyId("m01");
        d.setCurrent_UserId("u01");
        d.setCurrent_Password("old");
    });

    // Before the reply only the splash shows.
    ASSERT_TRUE(loginScreen()->imgDefault());
    EXPECT_EQ(loginScreen()->imgDefault()->image()->name(), LoginController::kSplashImage);
    // While the splash shows there is no box yet.
    EXPECT_FALSE(box());
    released->store(true);

    robot().waitFor([&] { return alertShows("密码错误"); }, "the error of the automatic login");
    // The automatic login sends the stored account and old password.
    EXPECT_EQ(server_.requestsFor("login")[0].req,
              (base::Value{{"pid", "m01"}, {"uid", "u01"}, {"pwd", "old"}, {"imei", "7.0"}, {"imsi", ""}}));
    // The failure swaps the splash for a box filled from the stored account.
    EXPECT_FALSE(loginScreen()->imgDefault());
    ASSERT_TRUE(box());
    EXPECT_EQ(box()->userIdField()->rawText(), "u01");
    robot().answerAlert("确定");

    // A second failure shows its error and leaves the one box as it is.
    robot().tap(box()->loginButton());
    robot().waitFor([&] { return alertShows("密码错误"); }, "the second error");
    robot().answerAlert("确定");
    // Counts the client view's subviews that carry the box tag; a failed login must not add a
    // second box.
    auto& client = *loginScreen()->clientView();
    int boxes = 0;
    for (const auto& v : client.subviews()) boxes += v->tag() == LoginController::kLoginViewTag;
    EXPECT_EQ(boxes, 1);

    server_.reply("login", FakeServer::Reply::success(kMenuReply));
    // Remembering is on, so the new password is stored on success.
    box()->pWordField()->setText("new");
    robot().tap(box()->loginButton());
    waitForTop("MenuController");
    EXPECT_EQ(settings().current_Password(), "new");
}

TEST_F(LoginTest, DemoBoxButtonsOpenTheirScreens) {
    launch({{"isDemoApplication", true}});
    auto demo = std::dynamic_pointer_cast<DKDemoLoginView>(box());
    ASSERT_TRUE(demo);
    struct Case {
        std::shared_ptr<ui::Button> button;
        const char* screen;
    };
    // Each button pushes its own screen onto the login screen.
    const Case cases[] = {{demo->accountButton(), "AccountController"},
                          {demo->settingButton(), "SettingController"},
                          {demo->demoButton(), "DemoController"},
                          {demo->aboutButton(), "AboutController"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        robot().tap(c.button);
        robot().advance(1);
        EXPECT_EQ(stack(), (std::vector<std::string>{"LoginController", c.screen}));
        // Clearing alerts and popping to the root restores the bare login screen for the next
        // button.
        ui::AlertView::removeAll();
        nav()->popToRootViewController(false);
        robot().advance(1);
    }
}

TEST_F(LoginTest, TurnedBoxSitsAtTheFootAndMovesClearOfTheKeyboard) {
    launch({{"needScreenVHChange", true}});
    robot().rotate(ui::DeviceOrientation::LandscapeLeft);
    robot().advance(1);
    // Turned, the box is placed 260 above the bottom of the view, and the logo is hidden.
    const double bottom = loginScreen()->view()->bounds().height();
    const double placed = box()->frame().y();
    EXPECT_EQ(placed, bottom - 260);
    EXPECT_TRUE(loginScreen()->view()->viewWithTag(LoginController::kLogoTag)->isHidden())
        << "the logo makes room for the member row";

    robot().tap(box()->userIdField());
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    const double keyboard = ui::Keyboard::shared().size().height;
    // The bottom of the third row, measured from the top of the box.
    const double lastRow = 3 * DKLoginView::kRowHeight;
    // The shift is screen height minus keyboard, three rows and the placed y, truncated; with
    // height 320, keyboard 162, rows 132 and y 60 it is -34, so the box moves up to 26.
    const double m = std::trunc(loginScreen()->height() - keyboard - lastRow - placed);
    ASSERT_LT(m, 0) << "the keyboard covers the rows";
    EXPECT_EQ(box()->frame().y(), placed + m);

    // Once the keyboard goes, the box returns to its turned place.
    box()->userIdField()->resignFirstResponder();
    robot().advance(1);
    EXPECT_EQ(box()->frame().y(), placed);
}

TEST_F(LoginTest, CarrierNamesFollowTheNetworkCode) {
    launch();
    struct Case {
        std::optional<std::string> code;  // none: no SIM
        const char* name;
    };
    // No SIM and an empty code both give "0"; "00" and "07" share one name, as do "03" and "05";
    // the unlisted "09" gives an empty string.
    const Case cases[] = {{std::nullopt, "0"}, {"", "0"},        {"00", " 移动 "}, {"07", " 移动 "},
                          {"06", " 澜石 "},     {"03", " 电信 "}, {"05", " 电信 "}, {"09", ""}};
    for (const auto& c : cases) {
        if (c.code)
            svc::CarrierInfo::instance().setCarrier(svc::Carrier{"x", "460", *c.code, "cn"});
        else
            svc::CarrierInfo::instance().reset();
        EXPECT_EQ(LoginController::checkCarrier(), c.name) << c.code.value_or("none");
    }
    // Reset so that later tests see no carrier.
    svc::CarrierInfo::instance().reset();
}

// However the fields are edited (from one to the next while the keyboard stays up, or turned
// meanwhile), the box goes back to its place when the keyboard goes.
TEST_F(LoginTest, TheBoxGoesBackToItsPlaceWhenTheKeyboardGoes) {
    launch({{"needScreenVHChange", true}});
    robot().rotate(ui::DeviceOrientation::LandscapeLeft);
    robot().advance(1);
    const double turned = box()->frame().y();
    robot().tap(box()->partyIdField());
    robot().advance(1);
    const double raised = box()->frame().y();
    ASSERT_LT(raised, turned) << "the keyboard covers the rows";
    // Moving between fields while the keyboard stays up keeps the raised position rather than
    // shifting again.
    for (const auto& field : {box()->userIdField(), box()->pWordField()}) {
        robot().tap(field);
        robot().advance(1);
        EXPECT_EQ(box()->frame().y(), raised) << "still clear of the keyboard";
    }
    // Return dismisses the keyboard, and the box goes back to its turned place.
    robot().pressReturn();
    robot().advance(1);
    EXPECT_EQ(box()->frame().y(), turned);

    // Turned upright while the keyboard is up: the box takes its upright place and keeps it.
    robot().tap(box()->userIdField());
    robot().advance(1);
    // Turning upright while the keyboard is up gives the box its upright place, and the keyboard
    // leaving must not move it from there.
    robot().rotate(ui::DeviceOrientation::Portrait);
    robot().advance(1);
    const double upright = box()->frame().y();
    robot().pressReturn();
    robot().advance(1);
    EXPECT_EQ(box()->frame().y(), upright);
    // The upright place is 149.
    EXPECT_EQ(upright, 149);
}

}  // namespace
}  // namespace login_test
