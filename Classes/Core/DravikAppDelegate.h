#pragma once
// The application delegate: the launch sequence, incoming URLs and push notifications, the shared
// activity label, and saving the layout cache when the application leaves.
//
// Launch (didFinishLaunchingWithOptions): first what writes cut off by an earlier run's end left
// beside the settings, credentials and layout-cache files is removed (removeInterruptedWrites),
// then registerRemotNotification, the version check, then in one
// guard the sharing kit, the info and constants dictionaries, the will-terminate observer, the
// current server, the badge-and-sound registration, the root stack (the login screen, with the
// set-up screen on top when a set-up is due), the window and the activity label behind the
// screens. An exception in the guarded steps is shown as error "99" and ends the sequence.
//
// The screens of the root stack are found by class name ("LoginController", "InitController")
// through DKUserDefaults::class_: a class that registers a factory
// `[]() -> std::shared_ptr<ui::ViewController>` is made with it; while none is registered a plain
// placeholder screen stands in (titled with the class name). The stack itself is the class
// registered as "DKNavigationController" (`[]() -> std::shared_ptr<ui::NavigationController>`),
// else a plain navigation controller.
//
// The delegate is made by the shell through the name "DravikAppDelegate" and owned by the
// application for the life of the process. Other code reaches it with current().
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"

namespace ui {
class Window;
class NavigationController;
class View;
}  // namespace ui

class DKActivityLabel;

class DravikAppDelegate : public ui::ApplicationDelegate,
                          public ui::AlertViewDelegate,
                          public std::enable_shared_from_this<DravikAppDelegate> {
public:
    // The chat applications' ids; an incoming address whose text begins with one of them belongs
    // to that application's connector of the sharing kit.
    static constexpr const char* kQQAppId = "QQ0009B3A7";
    static constexpr const char* kWeChatAppId = "wx5c0e93ab27d4f6e1";
    // The constants key holding the sharing kit's developer key (the kit is not started without).
    static constexpr const char* kShareAppKeyConstant = "shareAppKey";

    DravikAppDelegate();
    ~DravikAppDelegate() override;

    // The shared application's delegate when it is a DravikAppDelegate, else null.
    static DravikAppDelegate* current();

    // Brings the shared activity label to the front of the window and starts its spinner.
    void startActivityIndicatorView();
    // Sends it to the back (behind the screens) and stops the spinner.
    void stopActivityIndicatorView();

    std::shared_ptr<ui::Window> window() const { return window_; }
    void setWindow(std::shared_ptr<ui::Window> window) { window_ = std::move(window); }
    std::shared_ptr<ui::NavigationController> navController() const { return navController_; }
    std::shared_ptr<DKActivityLabel> activityLabel() const { return activityLabel_; }
    // The "aps" dictionary of the last push notification that showed an alert.
    const base::Value& apsOptions() const { return apsOptions_; }
    void setApsOptions(base::Value aps) { apsOptions_ = std::move(aps); }
    // Declared for the token; the token itself is kept by the settings store.
    const std::string& deviceToken() const { return deviceToken_; }
    void setDeviceToken(std::string token) { deviceToken_ = std::move(token); }

    // The bundle's information dictionary, kept at launch (null before).
    static base::Value getInfoDictionary();
    // The constants read from the bundle's "DravikConstant.plist" at launch (null when missing).
    static base::Value getConstantDictionary();
    // The server address given at launch ("serverUrl" of the launch options), else the constants'
    // "serverUrl", else the built-in default server.
    static std::string getDefaultServerUrl();
    // The list cut from the last incoming address (empty when none is held).
    static std::vector<std::string> getLoginInfo();
    static bool hasLoginInfo();
    static void resetLoginInfo();

    // ---- the platform's calls ----
    bool didFinishLaunchingWithOptions(ui::Application& app, const base::Value& options) override;
    // An address handed over without a source application: the login-info list, then the
    // connectors.
    bool handleOpenURL(ui::Application& app, const std::string& url) override;
    // An address handed over by a named source application: the connectors only. Without a
    // source application the platform's older call (handleOpenURL) is used.
    std::optional<bool> openURL(ui::Application& app, const std::string& url, const std::string& sourceApplication,
                                const base::Value& annotation) override;
    void applicationDidEnterBackground(ui::Application& app) override;
    void applicationWillTerminate(ui::Application& app) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(ui::Application& app,
                                                           const std::vector<std::uint8_t>& token) override;
    void didFailToRegisterForRemoteNotificationsWithError(ui::Application& app, const std::string& error) override;
    void didReceiveRemoteNotification(ui::Application& app, const base::Value& payload) override;
    // The push alert: "更新状态" (index 1 and above) runs handleRemotNotification.
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;

    // ---- own operations ----
    void launchApplication(ui::Application& app);
    // Launch steps 2 to 14 inside the exception guard.
    void applicationDidFinishLaunching(ui::Application& app);
    // Removes the temporary files that atomic writes of the settings file, the credentials file
    // and the layout cache's files left when a run ended half-way through one (the credentials'
    // would hold passwords in the clear). At launch, before any of them is written.
    static void removeInterruptedWrites();
    // Registers for badge, sound and alert when the constants switch it on and no token is kept.
    void registerRemotNotification();
    // A hook for the push alert's second button; does nothing.
    void handleRemotNotification();
    // Gives the server layer its hooks (DKAppEnvironment): the activity label of the delegate of
    // the moment. Done when a delegate is made; the re-login box for code "4" is given by the
    // program that assembles the client.
    static void installServerHooks();

    // The token's printed form without the angle brackets and outer blanks ("<a1 b2>" -> "a1 b2").
    static std::string trimmedDeviceToken(const std::string& description);
    // The login-info list of an address text: its part from the eleventh character on, split at
    // ","; nothing when the text is shorter than ten characters.
    static std::optional<std::vector<std::string>> loginInfoFromURL(const std::string& text);

protected:
    // Launch step 1: the version check (it keeps itself alive until its reply and offer are done).
    virtual void startVersionCheck();
    // A new screen of the class registered under `className`, or a placeholder.
    virtual std::shared_ptr<ui::ViewController> makeScreen(const std::string& className);
    // The root navigation stack with `screens`, bottom first.
    virtual std::shared_ptr<ui::NavigationController> makeRootNavigationController(
        const std::vector<std::shared_ptr<ui::ViewController>>& screens);
    // Writes the layout cache back to its files.
    virtual void saveLayoutCache();

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> navController_;
    std::shared_ptr<DKActivityLabel> activityLabel_;

private:
    bool handOnURL(const std::string& url);
    void startSharingKit();
    void observeTermination();

    base::Value apsOptions_;
    std::string deviceToken_;
    base::NotificationCenter::Token terminateToken_ = 0;
    bool terminationSaved_ = false;
};
