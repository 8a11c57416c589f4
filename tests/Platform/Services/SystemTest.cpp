/*
 * Checks how the application routes addresses through the URL opener, when the opener hands
 * addresses to a desktop launcher, and that terminating runs the application's normal shutdown
 * path.
 */
#include <gtest/gtest.h>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Services/Termination.h"
#include "Platform/Services/URLOpener.h"
#include "Platform/UI/Application.h"
#include "ServicesFixture.h"

using svc::URLOpener;

namespace {

using SystemTest = svctest::ServicesTest;

TEST_F(SystemTest, TheApplicationOpensAddressesThroughTheOpener) {
    // After installation the application's `canOpenURL` and `openURL` answer through the opener.
    URLOpener::installInApplication();
    auto& app = ui::Application::shared();
    struct Case {
        const char* url;
        bool opens;
    };
    // http and https are accepted in any case, as are tel, sms and mailto; every other scheme and
    // a bare relative path are refused. Only the five successful `openURL` calls are counted as
    // opened.
    const Case cases[] = {
        {"http://127.0.0.1/app", true}, {"HTTPS://update.test/x", true}, {"tel:10086", true},
        {"sms:10086", true},            {"mailto:a@b.test", true},      {"itms-services://?action=x", false},
        {"javascript:alert(1)", false}, {"relative/path", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app.canOpenURL(c.url), c.opens) << c.url;
        EXPECT_EQ(app.openURL(c.url), c.opens) << c.url;
    }
    EXPECT_EQ(URLOpener::instance().openedURLs().size(), 5u);
}

TEST_F(SystemTest, TheDesktopOpenerGetsOnlyWebAddressesAndOnlyWhenEnabled) {
    std::vector<std::string> launched;
    auto& opener = URLOpener::instance();
    opener.setDesktopLauncher([&](const std::string& url) {
        launched.push_back(url);
        return true;
    });
    // The launcher is off until enabled, and even then it receives only web addresses, not tel.
    opener.openURL("http://a.test/");
    EXPECT_TRUE(launched.empty()) << "off by default";

    opener.setDesktopOpenerEnabled(true);
    opener.openURL("https://b.test/");
    opener.openURL("tel:10086");
    EXPECT_EQ(launched, (std::vector<std::string>{"https://b.test/"}));
}

TEST_F(SystemTest, TerminatingRunsTheNormalPath) {
    struct Delegate : ui::ApplicationDelegate {
        int willTerminate = 0;
        void applicationWillTerminate(ui::Application&) override { ++willTerminate; }
    };
    auto delegate = std::make_shared<Delegate>();
    auto& app = ui::Application::shared();
    app.setDelegate(delegate);
    app.launch();
    int notified = 0;
    base::NotificationCenter::defaultCenter().addObserver(&notified, ui::Application::kWillTerminateNotification, nullptr,
                                                          [&](const base::Notification&) { ++notified; });
    // No drain follows: the delegate call, the will-terminate notification and the terminated
    // state are all expected once `terminateApp` returns.
    svc::terminateApp();
    EXPECT_EQ(delegate->willTerminate, 1);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(app.isTerminated());
}

}  // namespace
