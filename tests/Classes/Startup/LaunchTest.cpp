// The launch sequence: which screens make the root stack, push registrations, the activity label,
// the guard around the launch steps, and the cache saved on leaving.
#include <gtest/gtest.h>

#include "Platform/Base/Bundle.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Window.h"
#include "Classes/MainUI/ZrProgressHUD.h"
#include "Classes/Tools/DKActivityLabel.h"
#include "Platform/UI/ActionSheet.h"
#include "Shell/Automation/Robot.h"
#include "tests/Classes/Startup/StartupFixture.h"

using startup_test::StartupTest;

namespace {

// How the "bundlePath" value stored before launch compares with this bundle: nothing stored, the
// current bundle's own path, or a path from somewhere else.
enum class Installed { Fresh, SameBundle, OtherBundle };

// One row of the root-stack table. The inputs are the isNeedInit and isSetupFirst constants and
// the stored bundle path. The expected results are the root stack, the auto-login flag after
// launch, and whether a bundle path is stored afterwards.
struct LaunchChoice {
    const char* name;
    bool isNeedInit;
    Installed installed;
    bool isSetupFirst;
    std::vector<std::string> stack;
    bool autoLoginAfter;
    bool bundlePathRecorded;
};

}  // namespace

TEST_F(StartupTest, TheFirstRunRuleChoosesTheRootStack) {
    const std::vector<std::string> login{"LoginController"};
    const std::vector<std::string> setUp{"LoginController", "InitController"};
    // Read across the rows: the set-up screen goes over the login screen only when isNeedInit is
    // on and the stored path is missing, differs, or isSetupFirst is on. Each row that pushes it
    // also turns auto-login off, even though the constants switch it on. For example, the first
    // row has isNeedInit false, so the stack is the login screen alone, auto-login stays true, and
    // no bundle path is written even on a fresh installation.
    const LaunchChoice cases[] = {
        {"no set-up in this build, first run", false, Installed::Fresh, true, login, true, false},
        {"no set-up in this build, set-up pending", false, Installed::SameBundle, true, login, true, true},
        {"first run of this installation", true, Installed::Fresh, false, setUp, false, true},
        {"moved installation", true, Installed::OtherBundle, false, setUp, false, true},
        {"set-up pending", true, Installed::SameBundle, true, setUp, false, true},
        {"known installation, nothing pending", true, Installed::SameBundle, false, login, true, true},
    };
    // useConstants builds a new application for every row, so a path stored by one row is not seen
    // by the next; the Fresh rows depend on this.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useConstants({{"isNeedInit", c.isNeedInit}, {"isSetupFirst", c.isSetupFirst}, {"isAutoLogin", true}});
        auto& store = base::UserDefaults::standard();
        // This must be written after useConstants, because useConstants replaces the application
        // whose store is read at launch.
        if (c.installed == Installed::SameBundle) store.setString("bundlePath", base::Bundle::main().bundlePath());
        if (c.installed == Installed::OtherBundle) store.setString("bundlePath", "/elsewhere/Resources");

        launch();

        EXPECT_EQ(rootStack(), c.stack);
        EXPECT_EQ(DKUserDefaults::instance().isAutoLogin(), c.autoLoginAfter);
        // Only the key's presence is checked, not which path it holds.
        EXPECT_EQ(store.stringForKey("bundlePath").has_value(), c.bundlePathRecorded);
    }
}

TEST_F(StartupTest, ASecondLaunchOfTheSameInstallationShowsTheLoginScreenAlone) {
    useConstants({{"isNeedInit", true}, {"isSetupFirst", false}});
    launch();
    // Two screens, set-up over login, because nothing was recorded before this first launch.
    EXPECT_EQ(rootStack().size(), 2u);

    // The same data root and bundle, a new process.
    ui::Application::shared().reset();
    testing::ClientApp::relaunchSettings();
    launch();
    // The first launch recorded this bundle's path and isSetupFirst is off, so this is the
    // known-installation case from the table: the login screen alone.
    EXPECT_EQ(rootStack(), std::vector<std::string>{"LoginController"});
}

TEST_F(StartupTest, PushRegistrationsFollowTheSwitchAndTheStoredToken) {
    struct Case {
        const char* name;
        bool switchOn;
        const char* storedToken;  // null: none
        std::vector<unsigned> registrations;
    };
    // Registration 3 is requested in every row. Registration 7 is added only when the switch is on
    // and no non-empty token is stored, so an empty string counts the same as no token.
    const Case cases[] = {
        {"switch on, no token", true, nullptr, {7u, 3u}},
        {"switch on, empty token", true, "", {7u, 3u}},
        {"switch on, token kept", true, "a1b2c3d4 e5f60718", {3u}},
        {"switch off", false, nullptr, {3u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useConstants({{"remoteNotification", c.switchOn}});
        // A null token leaves the key unset, while the empty string is actually stored.
        if (c.storedToken) base::UserDefaults::standard().setString("deviceToken", c.storedToken);
        launch();
        EXPECT_EQ(ui::Application::shared().remoteNotificationRegistrations(), c.registrations);
    }
}

TEST_F(StartupTest, StepsRunInOrderAndTheWindowShowsTheStackOverTheActivityLabel) {
    useConstants({{"serverUrl", "http://127.0.0.1:9"}});
    auto app = launch();
    // steps holds only what TestDelegate records: the version check, then the one root screen. No
    // set-up screen appears, because these constants leave out isNeedInit.
    EXPECT_EQ(app->steps, (std::vector<std::string>{"versionCheck", "screen:LoginController"}));
    EXPECT_EQ(DKUserDefaults::instance().current_ServerUrl(), "http://127.0.0.1:9");
    // The server address from the constants ends up both in the client's settings object and under
    // current_ServerUrl in the standard store.
    EXPECT_EQ(base::UserDefaults::standard().stringForKey("current_ServerUrl"), "http://127.0.0.1:9");
    EXPECT_EQ(DravikAppDelegate::getInfoDictionary().value("CFBundleDisplayName", ""), "松溪工坊");

    auto window = app->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(window->frame(), (ui::Rect{0, 0, 320, 568}));
    EXPECT_EQ(window->rootViewController(), app->navController());

    auto label = app->activityLabel();
    ASSERT_TRUE(label);
    // The label starts 60 points down and is 488 tall, so it ends at 548, 20 points above the
    // bottom of the 568-tall window.
    EXPECT_EQ(label->frame(), (ui::Rect{0, 60, 320, 488}));
    EXPECT_EQ(label->text(), "松溪工坊");
    EXPECT_EQ(window->subviews().front(), label) << "behind the screens while idle";
    EXPECT_FALSE(label->isAnimating());

    // Starting moves the label to second from the top of the window's subviews, just under the
    // overlay view. Stopping sends it back to index 0 and halts its animation.
    app->startActivityIndicatorView();
    const auto& front = window->subviews();
    ASSERT_GE(front.size(), 2u);
    EXPECT_EQ(front[front.size() - 2].get(), label.get()) << "in front of the screens, behind only the alert layer";
    EXPECT_EQ(front.back().get(), window->overlayView().get());
    EXPECT_TRUE(label->isAnimating());
    app->stopActivityIndicatorView();
    EXPECT_EQ(window->subviews().front(), label);
    EXPECT_FALSE(label->isAnimating());
}

// A box that a request's reply opens while another request of the screen below is still loading:
// whichever came first, the box is drawn over the loading view and its button takes the tap.
TEST_F(StartupTest, ABoxStaysInFrontOfTheLoadingViewsAndTakesItsTap) {
    // Answers takes both the alert and the sheet callbacks and records the button indices in the
    // order they arrive.
    struct Answers : ui::AlertViewDelegate, ui::ActionSheetDelegate {
        std::vector<int> pressed;
        void clickedButtonAtIndex(ui::AlertView&, int index) override { pressed.push_back(index); }
        void clickedButtonAtIndex(ui::ActionSheet&, int index) override { pressed.push_back(index); }
    };
    enum class Loading { ActivityLabel, ProgressHUD };
    struct Case {
        const char* name;
        Loading loading;
        bool sheet;     // an action sheet instead of an alert
        bool boxFirst;  // the box was shown before the loading view
    };
    // Alerts are tried in both orders with both loading views; sheets are tried in one order per
    // loading view.
    const Case cases[] = {
        {"alert, then the activity label", Loading::ActivityLabel, false, true},
        {"activity label, then the alert", Loading::ActivityLabel, false, false},
        {"alert, then the progress overlay", Loading::ProgressHUD, false, true},
        {"progress overlay, then the alert", Loading::ProgressHUD, false, false},
        {"sheet, then the activity label", Loading::ActivityLabel, true, true},
        {"progress overlay, then the sheet", Loading::ProgressHUD, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh application for each row, so no box or loading view from the last row is still
        // in the window.
        useConstants(base::Value::object());
        auto app = launch();
        auto window = app->window();
        auto answers = std::make_shared<Answers>();
        std::shared_ptr<ui::View> box;
        auto showBox = [&] {
            if (c.sheet) {
                auto sheet = ui::ActionSheet::create("操作", answers, "取消", std::nullopt, {"确定"});
                sheet->showInView(window);
                box = sheet;
            } else {
                auto alert = ui::AlertView::create("系统提示", "保存成功", answers, std::nullopt, {"确定"});
                alert->show();
                box = alert;
            }
        };
        auto showLoading = [&] {
            if (c.loading == Loading::ActivityLabel)
                app->startActivityIndicatorView();
            else
                ZrProgressHUD::showHUDWithTitlt("加载中");
        };
        // The comma operator runs both calls, left one first.
        if (c.boxFirst) showBox(), showLoading();
        else showLoading(), showBox();

        automation::Robot robot(*window);
        auto ok = robot.findButton("确定");
        // The button found by its title must belong to this row's box, not to some other view with
        // the same title.
        ASSERT_TRUE(ok->isDescendantOf(box.get()));
        // Whichever came first, the overlay view stays the topmost subview.
        EXPECT_EQ(window->subviews().back().get(), window->overlayView().get());
        robot.tap(ok);
        EXPECT_EQ(answers->pressed, std::vector<int>{0}) << "\"确定\" is button 0 of both boxes";
        EXPECT_FALSE(box->superview()) << "the box went with the tap";

        // The HUD is reached through shared(), so its views are detached here by hand, along with
        // stopping the label.
        app->stopActivityIndicatorView();
        ZrProgressHUD::shared()->overlayView()->removeFromSuperview();
        ZrProgressHUD::shared()->removeFromSuperview();
    }
}

// Precedence is launch options, then the serverUrl constant, then the built-in address.
TEST_F(StartupTest, TheServerComesFromOptionsThenConstantsThenDefault) {
    // A null value means no constants file is written, so the constant dictionary reads as null.
    useConstants(nullptr);
    launch();
    EXPECT_TRUE(DravikAppDelegate::getConstantDictionary().is_null());
    EXPECT_EQ(DravikAppDelegate::getDefaultServerUrl(), DKUserDefaults::kBuiltInServerUrl);
    EXPECT_EQ(rootStack(), std::vector<std::string>{"LoginController"}) << "no constants: no set-up";

    useConstants({{"serverUrl", "http://127.0.0.1:7"}});
    launch();
    EXPECT_EQ(DravikAppDelegate::getDefaultServerUrl(), "http://127.0.0.1:7");

    // The application is started fresh again so that only the launch options differ from the step
    // above.
    useConstants({{"serverUrl", "http://127.0.0.1:7"}});
    launch({{"serverUrl", "http://127.0.0.1:8"}});
    // The options' address (port 8) wins over the constants' address (port 7).
    EXPECT_EQ(DKUserDefaults::instance().current_ServerUrl(), "http://127.0.0.1:8");
}

TEST_F(StartupTest, AnExceptionInALaunchStepIsShownAs99AndEndsTheSequence) {
    useConstants({{"isNeedInit", true}});
    // Launching by hand instead of through launch(), so that onMakeScreen is set before any screen
    // is made.
    delegate_ = std::make_shared<startup_test::TestDelegate>();
    delegate_->onMakeScreen = [](const std::string&) { throw base::Exception("BadScreen", "登录界面无法创建"); };
    ui::Application::shared().setDelegate(delegate_);
    // launch still reports true even though a step threw.
    EXPECT_TRUE(ui::Application::shared().launch());

    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "系统提示");
    EXPECT_EQ(alerts[0]->message(), "登录界面无法创建");
    // Neither the navigation controller nor the activity label exists, so the sequence stopped at
    // the screen that threw.
    EXPECT_FALSE(delegate_->navController());
    EXPECT_FALSE(delegate_->activityLabel());
    EXPECT_EQ(delegate_->steps.front(), "versionCheck") << "the version check runs before the guard";
    EXPECT_EQ(ui::Application::shared().remoteNotificationRegistrations(), std::vector<unsigned>{3u});
}

TEST_F(StartupTest, AFailureEscapingAnEventHandlerIsShownAndTheClientGoesOn) {
    launch();
    // The task throws while the main run loop drains. The alert message is "main: Caught ", then
    // the exception's name, a colon, and its reason.
    base::RunLoop::main().post([] { throw base::Exception("NSRangeException", "index 3 beyond bounds"); });
    base::RunLoop::main().drain();
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "系统提示");
    EXPECT_EQ(alerts[0]->message(), "main: Caught NSRangeException: index 3 beyond bounds");
}

TEST_F(StartupTest, LeavingSavesTheLayoutCacheAndTerminationSavesItOnce) {
    auto app = launch();
    auto& cache = DravikServerConfigCache::sharedInstance();
    // The cache is loaded and given one menu under "Apps:", so that saving has a menu to write to
    // Menu.plist.
    cache.loadCacheFromStore_server_party_user("1", "http://127.0.0.1:9", "p", "u");
    cache.addMenu_forKey(base::Value::array({{{"id", "1"}}}), "Apps:");

    ui::Application::shared().enterBackground();
    // Going to the background saves once.
    EXPECT_EQ(app->saves, 1);
    const std::string menuFile = base::Paths::documentsDir() + "/Menu.plist";
    EXPECT_TRUE(base::Files::exists(menuFile));

    ui::Application::shared().enterForeground();
    ui::Application::shared().terminate();  // the delegate call and the notification
    // The count goes from 1 to 2. Coming back to the foreground does not save, and termination
    // saves once even though it arrives both as a delegate call and as a notification.
    EXPECT_EQ(app->saves, 2);
}

// A run that ended inside a write of the settings, the credentials or the layout cache left the
// write's temporary file (the credentials' holding a password in the clear). The next launch
// removes them, and only them.
TEST_F(StartupTest, WhatWritesCutOffByTheLastRunLeftIsRemovedAtLaunch) {
    const std::string settings = base::UserDefaults::standard().path();
    const std::string credentials = DKUserDefaults::credentialsPath();
    const std::string documents = base::Paths::documentsDir();
    const std::string preferences = base::Files::deletingLastPathComponent(settings);
    // beside names a file in the same directory as ".<name>.<marks>". For example,
    // documents/Menu.plist with "QQQQQQ" gives documents/.Menu.plist.QQQQQQ.
    auto beside = [](const std::string& path, const std::string& marks) {
        return base::Files::appendPathComponent(base::Files::deletingLastPathComponent(path),
                                                "." + base::Files::lastPathComponent(path) + "." + marks);
    };
    const std::vector<std::string> leftovers = {
        beside(settings, "a1B2c3"),
        beside(credentials, "Zx9Yw8"),
        beside(documents + "/Config.plist", "000000"),
        beside(documents + "/Menu.plist", "QQQQQQ"),
        beside(documents + "/FormLayout.plist", "k2J4m6"),
        beside(documents + "/ReportQueryLayout.plist", "rR7tT8"),
    };
    // Near misses that must survive: a ".bak" name, a plain file, the same kind of name next to a
    // file the client does not write, and the same kind of name for another plist in the
    // preferences directory.
    const std::vector<std::string> others = {
        documents + "/.Config.plist.bak",
        documents + "/notes.txt",
        documents + "/.notes.txt.a1B2c3",
        preferences + "/.other.plist.a1B2c3",
    };
    for (const auto& path : leftovers) {
        ASSERT_TRUE(base::Files::createDirectory(base::Files::deletingLastPathComponent(path), true));
        // Each leftover is created exclusively with mode 0600, so a name that is already taken
        // fails the test here instead of passing unnoticed.
        ASSERT_TRUE(base::Files::createExclusive(path, 0600, "<plist>password</plist>")) << path;
    }
    for (const auto& path : others) ASSERT_TRUE(base::Files::writeFileAtomically(path, "kept")) << path;

    launch();
    for (const auto& path : leftovers) EXPECT_FALSE(base::Files::exists(path)) << path;
    // Each file still holds "kept", so launch neither removed nor rewrote it.
    for (const auto& path : others) EXPECT_EQ(base::Files::readFile(path), "kept") << path;
}

TEST_F(StartupTest, TheDeviceTokenIsKeptWithoutBracketsAndNotLogged) {
    struct Case {
        const char* printed;
        const char* kept;
    };
    const Case cases[] = {
        {"<a1b2c3d4 e5f60718>", "a1b2c3d4 e5f60718"},
        {" <a1b2c3d4> ", "a1b2c3d4"},
        {"<>", ""},
        {"a1b2", "a1b2"},
    };
    // Surrounding spaces and one pair of angle brackets are removed. "<>" leaves an empty string,
    // and a token with no brackets comes back unchanged.
    for (const auto& c : cases) EXPECT_EQ(DravikAppDelegate::trimmedDeviceToken(c.printed), c.kept) << c.printed;

    launch();
    base::LogCapture logged;
    // The eight bytes print as hex in two groups of four: a1 b2 c3 d4 gives "a1b2c3d4", and e5 f6
    // 07 18 gives "e5f60718". This is the trimmed form of the first case above.
    ui::Application::shared().deliverDeviceToken({0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18});
    EXPECT_EQ(DKUserDefaults::instance().deviceToken(), "a1b2c3d4 e5f60718");
    EXPECT_TRUE(logged.contains("deviceToken"));
    // The log names the key, but the token's hex never appears in it.
    EXPECT_FALSE(logged.contains("a1b2c3d4"));

    ui::Application::shared().deliverRegistrationError("no service");
    EXPECT_TRUE(logged.contains("Error in registration. Error: no service"));
}

TEST_F(StartupTest, APushWithAnAlertVibratesAndAsksTheUser) {
    auto app = launch();
    ui::Application::shared().deliverRemoteNotification({{"aps", {{"alert", "新的审批"}, {"badge", 2}}}});

    EXPECT_EQ(svc::SystemSound::instance().played(), std::vector<unsigned>{4095u});
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "推送通知");
    EXPECT_EQ(alerts[0]->message(), "新的审批");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "关闭");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1), "更新状态");
    // The aps dictionary is kept, so its badge reads back as 2.
    EXPECT_EQ(app->apsOptions().value("badge", 0), 2);
    // The second button, index 1, dismisses the alert.
    EXPECT_TRUE(alerts[0]->clickButton(1));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(StartupTest, APushWithoutAnAlertOnlyVibrates) {
    auto app = launch();
    // Three payloads with no text alert: an empty object, aps without an alert, and aps given as a
    // string. Each one plays the sound once, and none shows an alert or keeps aps options.
    const base::Value payloads[] = {base::Value::object(), {{"aps", {{"badge", 1}}}}, {{"aps", "text"}}};
    for (const auto& payload : payloads) ui::Application::shared().deliverRemoteNotification(payload);
    EXPECT_EQ(svc::SystemSound::instance().played(), (std::vector<unsigned>{4095u, 4095u, 4095u}));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(app->apsOptions().is_null());
}

TEST_F(StartupTest, IncomingAddressesGiveTheLoginInfoListAndGoToTheirConnector) {
    struct Case {
        const char* url;
        std::optional<std::vector<std::string>> loginInfo;
    };
    const Case cases[] = {
        {"abcde://xxu1,p1,s1", std::vector<std::string>{"u1", "p1", "s1"}},
        {"abcde://xx", std::vector<std::string>{""}},
        {"abcde://xxu1", std::vector<std::string>{"u1"}},
        {"abcde://xx,,", std::vector<std::string>{"", "", ""}},
        {"abc://", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DravikAppDelegate::loginInfoFromURL(c.url), c.loginInfo) << c.url;

    launch();
    auto& app = ui::Application::shared();
    // receiveURL returns true for every address shown here.
    EXPECT_TRUE(app.receiveURL("abcde://xxu1,p1,s1"));
    EXPECT_EQ(DravikAppDelegate::getLoginInfo(), (std::vector<std::string>{"u1", "p1", "s1"}));
    EXPECT_TRUE(app.receiveURL("abc://"));
    EXPECT_FALSE(DravikAppDelegate::hasLoginInfo()) << "a short address leaves no stale list";

    EXPECT_TRUE(app.receiveURL("QQ0009B3A7://response_from_qq?code=1"));
    EXPECT_TRUE(app.receiveURL("wx5c0e93ab27d4f6e1://oauth?code=2"));
    EXPECT_TRUE(app.receiveURL("myapp://other"));
    EXPECT_EQ(svc::ShareService::instance().handledURLs(),
              (std::vector<std::string>{"QQ0009B3A7://response_from_qq?code=1", "wx5c0e93ab27d4f6e1://oauth?code=2"}));
    EXPECT_EQ(DravikAppDelegate::getLoginInfo().size(), 1u) << "the last address's list";

    // Handed over by a named application: the connectors only.
    DravikAppDelegate::resetLoginInfo();
    // With a source application named, the address goes only to its connector. Its comma does not
    // produce a login list.
    EXPECT_TRUE(app.receiveURL("wx5c0e93ab27d4f6e1://pay?x=1,2", "com.tencent.xin"));
    EXPECT_FALSE(DravikAppDelegate::hasLoginInfo());
    EXPECT_EQ(svc::ShareService::instance().handledURLs().size(), 3u);
}

TEST_F(StartupTest, TheSharingKitStartsOnlyWithAConfiguredKey) {
    launch();
    // The constants here have no shareAppKey, so the share service is never registered.
    EXPECT_FALSE(svc::ShareService::instance().isRegistered());

    useConstants({{"shareAppKey", "configured-key"}});
    launch();
    EXPECT_EQ(svc::ShareService::instance().appKey(), "configured-key");
}
