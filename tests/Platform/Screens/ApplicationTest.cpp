/*
 * Drives the shared Application singleton through its life cycle and checks, through a delegate
 * that records each callback as a text event, which callbacks run and in what order. Each test
 * starts from a reset platform and a reset application with the recording delegate installed.
 * Tear-down removes the fixture's notification observer, so a handler added in one test cannot
 * fire in a later one. The tests cover launch with background and foreground, dispatch of incoming
 * URLs, termination inside the main run loop, device token text, remote notifications and outgoing
 * URL handlers.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/Platform/Screens/ScreensFixture.h"

using namespace screens_test;
using ui::Application;

namespace {

// Appends one string to seen for every callback. openAnswer is what openURL returns: left empty,
// the URL test shows handleOpenURL being called as well, and set to false, dispatch stops after
// openURL.
struct RecordingDelegate : ui::ApplicationDelegate {
    Events seen;
    std::optional<bool> openAnswer;
    bool didFinishLaunchingWithOptions(Application&, const base::Value& options) override {
        seen.push_back("launch " + base::textAt(options, "from"));
        return true;
    }
    bool handleOpenURL(Application&, const std::string& url) override {
        seen.push_back("handle " + url);
        return true;
    }
    std::optional<bool> openURL(Application&, const std::string& url, const std::string& source,
                                const base::Value&) override {
        seen.push_back("open " + url + " from " + source);
        return openAnswer;
    }
    void applicationWillResignActive(Application&) override { seen.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { seen.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { seen.push_back("foreground"); }
    void applicationDidBecomeActive(Application&) override { seen.push_back("active"); }
    void applicationWillTerminate(Application&) override { seen.push_back("willTerminate"); }
    void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::vector<std::uint8_t>& t) override {
        seen.push_back("token " + Application::deviceTokenDescription(t));
    }
    void didFailToRegisterForRemoteNotificationsWithError(Application&, const std::string& e) override {
        seen.push_back("error " + e);
    }
    void didReceiveRemoteNotification(Application&, const base::Value& payload) override {
        // Dereferences the "aps" dictionary without checking it, so every delivered payload here
        // must contain one.
        seen.push_back("push " + base::textAt(*base::dictAt(payload, "aps"), "alert"));
    }
};

// Binds to the process-wide singleton, so anything set on app outlives a test unless SetUp clears
// it. SetUp resets the platform, then the application, and installs the recording delegate last.
struct AppLife : ::testing::Test {
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    Application& app = Application::shared();
    void SetUp() override {
        resetPlatform();
        app.reset();  // the bare application: no URL handler installed by the test harness
        app.setDelegate(delegate);
    }
    void TearDown() override {
        base::NotificationCenter::defaultCenter().removeObserver(this);
        resetPlatform();
    }
};

// Launch goes straight to the active state, and a second launch returns false and adds no event.
// The two enterBackground calls yield a single resign and background pair, so a repeated
// background request is ignored.
TEST_F(AppLife, LaunchBackgroundAndForegroundInOrder) {
    EXPECT_TRUE(app.launch(base::Value{{"from", "shell"}}));
    EXPECT_FALSE(app.launch());  // once only
    app.enterBackground();
    app.enterBackground();
    app.enterForeground();
    EXPECT_EQ(delegate->seen, (Events{"launch shell", "active", "resign", "background", "foreground", "active"}));
    EXPECT_EQ(app.applicationState(), ui::ApplicationState::Active);
}

// openURL is asked first. An empty answer lets handleOpenURL run too. An explicit false ends
// dispatch after openURL, leaving one event, and receiveURL returns false. With no delegate at all
// receiveURL also returns false.
TEST_F(AppLife, IncomingURLAsksOpenURLFirstThenHandleOpenURL) {
    EXPECT_TRUE(app.receiveURL("wx5c0e93ab27d4f6e1://pay", "com.example"));
    EXPECT_EQ(delegate->seen, (Events{"open wx5c0e93ab27d4f6e1://pay from com.example", "handle wx5c0e93ab27d4f6e1://pay"}));
    delegate->seen.clear();
    delegate->openAnswer = false;
    EXPECT_FALSE(app.receiveURL("x://y"));
    EXPECT_EQ(delegate->seen.size(), 1u);
    app.setDelegate(nullptr);
    EXPECT_FALSE(app.receiveURL("x://y"));
}

// The normal end of the process: the delegate, then the notification, then the main loop stops;
// asking again does nothing.
TEST_F(AppLife, TerminateRunsOnceInOrderAndStopsTheMainLoop) {
    // The observer calls terminate again from inside the termination notification to check that
    // re-entry adds nothing.
    auto& center = base::NotificationCenter::defaultCenter();
    center.addObserver(this, Application::kWillTerminateNotification, nullptr, [&](const base::Notification&) {
        delegate->seen.push_back("notification");
        app.terminate();  // a handler asking again changes nothing
    });

    // A watchdog on another thread ends the loop should terminate() fail to stop it.
    std::mutex m;
    std::condition_variable cv;
    bool finished = false, watchdogFired = false;
    // Waits up to 5 seconds for finished. On timeout it posts a stop to the main loop, so a
    // failing terminate cannot hang the test, and watchdogFired records that this happened.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return finished; }))
            base::RunLoop::main().post([&] {
                watchdogFired = true;
                base::RunLoop::main().stop();
            });
    });
    // Posted so that terminate runs inside the loop; run() only returns once something stops the
    // loop.
    base::RunLoop::main().post([&] { app.terminate(); });
    base::RunLoop::main().run();
    {
        std::lock_guard<std::mutex> lock(m);
        finished = true;
    }
    cv.notify_all();
    watchdog.join();

    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(delegate->seen, (Events{"willTerminate", "notification"}));
    // After termination, neither another terminate nor enterBackground reaches the delegate.
    app.terminate();
    app.enterBackground();
    EXPECT_EQ(delegate->seen.size(), 2u);
    EXPECT_TRUE(app.isTerminated());
}

// Expected text is two lowercase hex digits per byte, a space after each group of four bytes, all
// in angle brackets. For example, five bytes give "<00010203 ff>" and no bytes give "<>".
TEST_F(AppLife, DeviceTokenText) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    const Case cases[] = {
        {{0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18}, "<a1b2c3d4 e5f60718>"},
        {{0x00, 0x01, 0x02, 0x03, 0xff}, "<00010203 ff>"},
        {{}, "<>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Application::deviceTokenDescription(c.bytes), c.text);
}

// Registrations are kept as combined mask values in call order, 7 then 3. The delivered token
// reaches the delegate already formatted by deviceTokenDescription, so five bytes become
// "<a1b2c3d4 e5>".
TEST_F(AppLife, RemoteNotificationsAreRecordedAndDelivered) {
    using T = ui::RemoteNotificationType;
    app.registerForRemoteNotificationTypes(T::Badge | T::Sound | T::Alert);
    app.registerForRemoteNotificationTypes(T::Badge | T::Sound);
    EXPECT_EQ(app.remoteNotificationRegistrations(), (std::vector<unsigned>{7, 3}));
    app.deliverDeviceToken({0xa1, 0xb2, 0xc3, 0xd4, 0xe5});
    app.deliverRegistrationError("no network");
    app.deliverRemoteNotification(base::Value{{"aps", {{"alert", "新任务"}}}});
    EXPECT_EQ(delegate->seen, (Events{"token <a1b2c3d4 e5>", "error no network", "push 新任务"}));
}

TEST_F(AppLife, OutgoingURLsGoToTheInstalledHandler) {
    EXPECT_FALSE(app.openURL("http://127.0.0.1/update"));
    Events opened;
    app.setOpenURLHandler([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    app.setCanOpenURLHandler([](const std::string& url) { return url.rfind("http", 0) == 0; });
    EXPECT_TRUE(app.openURL("http://127.0.0.1/update"));
    EXPECT_EQ(opened, Events{"http://127.0.0.1/update"});
    EXPECT_TRUE(app.canOpenURL("https://a"));
    EXPECT_FALSE(app.canOpenURL("tel:1"));
}

}  // namespace
