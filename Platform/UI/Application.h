#pragma once
// The application object: one per process (Application::shared()). It holds the delegate, the
// windows, the status bar and badge state, records remote-notification registrations, and drives
// the delegate through the life of the process. The shell and tests call the driver operations
// (launch, receiveURL, enterBackground, enterForeground, terminate, deliver…) where the phone's
// system would; the delegate sees the same calls it would see there.
//
// The application owns its delegate (a shared pointer), as the platform keeps the delegate it
// creates at start-up for the whole life of the process.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"
#include "Platform/UI/ViewController.h"

namespace ui {

class Application;
class Window;

// Kinds of remote notifications, as a mask (badge 1, sound 2, alert 4).
struct RemoteNotificationType {
    enum : unsigned { None = 0, Badge = 1, Sound = 2, Alert = 4 };
};

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

enum class StatusBarStyle { Default = 0, LightContent = 1, BlackTranslucent = 2, BlackOpaque = 3 };

// Every operation has a default, so a delegate answers only what it cares about.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(Application& app, const base::Value& options) {
        (void)app, (void)options;
        return true;
    }
    // Asked for an incoming URL when openURL (below) does not answer.
    virtual bool handleOpenURL(Application& app, const std::string& url) {
        (void)app, (void)url;
        return false;
    }
    // Asked first for an incoming URL; an empty answer means "not answered", and the
    // application then asks handleOpenURL.
    virtual std::optional<bool> openURL(Application& app, const std::string& url, const std::string& sourceApplication,
                                        const base::Value& annotation) {
        (void)app, (void)url, (void)sourceApplication, (void)annotation;
        return std::nullopt;
    }
    virtual void applicationWillResignActive(Application& app) { (void)app; }
    virtual void applicationDidEnterBackground(Application& app) { (void)app; }
    virtual void applicationWillEnterForeground(Application& app) { (void)app; }
    virtual void applicationDidBecomeActive(Application& app) { (void)app; }
    virtual void applicationWillTerminate(Application& app) { (void)app; }
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application& app,
                                                                   const std::vector<std::uint8_t>& token) {
        (void)app, (void)token;
    }
    virtual void didFailToRegisterForRemoteNotificationsWithError(Application& app, const std::string& error) {
        (void)app, (void)error;
    }
    virtual void didReceiveRemoteNotification(Application& app, const base::Value& payload) {
        (void)app, (void)payload;
    }
};

class Application {
public:
    // Names of the notifications the application posts (object: the application).
    static constexpr const char* kWillTerminateNotification = "UIApplicationWillTerminateNotification";
    static constexpr const char* kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
    static constexpr const char* kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
    static constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
    static constexpr const char* kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
    static constexpr const char* kDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";

    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- driver: the life of the process ----
    // didFinishLaunchingWithOptions, then the application becomes active. Returns the delegate's
    // answer. A second launch does nothing and answers false.
    bool launch(const base::Value& options = base::Value::object());
    // An incoming URL: openURL, else handleOpenURL. False without a delegate.
    bool receiveURL(const std::string& url, const std::string& sourceApplication = {},
                    const base::Value& annotation = nullptr);
    // willResignActive, didEnterBackground (each with its notification). Only from the foreground.
    void enterBackground();
    // willEnterForeground, didBecomeActive (each with its notification). Only from the background.
    void enterForeground();
    // The normal end of the process: the delegate's applicationWillTerminate, then the
    // notification kWillTerminateNotification, then the main run loop stops. Only the first
    // call does anything.
    void terminate();
    bool isTerminated() const { return terminated_; }
    bool isLaunched() const { return launched_; }
    ApplicationState applicationState() const { return state_; }

    // ---- remote notifications ----
    // Recorded; the system's answer comes through deliverDeviceToken / deliverRegistrationError.
    void registerForRemoteNotificationTypes(unsigned mask);
    const std::vector<unsigned>& remoteNotificationRegistrations() const { return registrations_; }
    unsigned enabledRemoteNotificationTypes() const { return registrations_.empty() ? 0u : registrations_.back(); }
    void deliverDeviceToken(const std::vector<std::uint8_t>& token);
    void deliverRegistrationError(const std::string& error);
    void deliverRemoteNotification(const base::Value& payload);
    // The printed form of a device token: "<a1b2c3d4 e5f60718>" — lower-case hex, a blank after
    // every four bytes but the last group ("<>" when empty).
    static std::string deviceTokenDescription(const std::vector<std::uint8_t>& token);

    // ---- windows ----
    // Windows that have been made visible, oldest first (only those still alive).
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const;
    void windowBecameVisible(const std::shared_ptr<Window>& window);
    void windowBecameKey(const std::shared_ptr<Window>& window);

    // ---- state shown by the system ----
    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n) { badge_ = n; }
    bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
    void setNetworkActivityIndicatorVisible(bool on) { networkActivity_ = on; }
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false);
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
    void setStatusBarOrientation(InterfaceOrientation o, bool animated = false);
    // 20 points while shown, 0 while hidden.
    double statusBarHeight() const { return statusBarHidden_ ? 0 : 20; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool on) { idleTimerDisabled_ = on; }

    // ---- outgoing URLs ----
    // Hands `url` to the handler the services install (false without one).
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    using URLHandler = std::function<bool(const std::string& url)>;
    void setOpenURLHandler(URLHandler handler) { openURLHandler_ = std::move(handler); }
    void setCanOpenURLHandler(URLHandler handler) { canOpenURLHandler_ = std::move(handler); }

    // Back to a fresh, unlaunched application without delegate, windows or handlers (test isolation).
    void reset();

private:
    Application() = default;
    void post(const char* name);

    std::shared_ptr<ApplicationDelegate> delegate_;
    bool launched_ = false;
    bool terminated_ = false;
    ApplicationState state_ = ApplicationState::Inactive;
    std::vector<unsigned> registrations_;
    std::vector<std::weak_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    int badge_ = 0;
    bool networkActivity_ = false;
    bool statusBarHidden_ = false;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    InterfaceOrientation statusBarOrientation_ = InterfaceOrientation::Portrait;
    bool idleTimerDisabled_ = false;
    URLHandler openURLHandler_;
    URLHandler canOpenURLHandler_;
};

}  // namespace ui
