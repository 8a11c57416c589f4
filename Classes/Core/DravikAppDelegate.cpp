/*
 * Sets up the client when it starts and answers the platform's calls for its whole life. Static
 * initializers register the delegate's factory under "DravikAppDelegate" and give the server layer
 * its settings and error hooks before any request is made. At launch the delegate removes
 * half-written files, records the launch server, registers for push, and builds the root stack,
 * the window and the activity label inside one exception guard. Afterwards incoming addresses
 * update the process-wide login-info list, and push notifications raise an alert. Leaving the
 * foreground or terminating saves the layout cache.
 */
#include "Classes/Core/DravikAppDelegate.h"

#include <exception>
#include <mutex>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/QxAutoUpdate.h"
#include "Classes/Server/DKAppEnvironment.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Tools/DKActivityLabel.h"
#include "Platform/Base/Bundle.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Sharing.h"
#include "Platform/Services/Vibration.h"
#include "Platform/UI/AppDelegateRegistry.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Window.h"

namespace {

// The shell calls this factory by name; each call makes a new delegate owned by a shared_ptr,
// which weak_from_this in observeTermination and in the push alert depends on.
const ui::AppDelegateRegistration registration{"DravikAppDelegate",
                                                  [] { return std::make_shared<DravikAppDelegate>(); }};

// The server layer reads the stored server and the push token from the settings, counts its
// traffic there and shows its errors through the error presenter: given when the program starts,
// before any request.
const bool serverServicesGiven = [] {
    // The lambda runs once while this file's statics are initialized; the bool only carries that
    // run. Each hook calls DKUserDefaults::instance() when it is used, so it reads the settings of
    // that moment rather than a copy taken at start.
    DKAppEnvironment::setClientServices({
        .currentServerUrl = [] { return DKUserDefaults::instance().current_ServerUrl(); },
        .deviceToken = [] { return DKUserDefaults::instance().deviceToken(); },
        .addRequestTraffic = [](long long amount) { DKUserDefaults::instance().addRequestTraffic(amount); },
        .addReplyTraffic = [](long long amount) { DKUserDefaults::instance().addReplyTraffic(amount); },
        .presentError = [](const std::string& code, const std::string& message) {
            // The server layer's code and message are passed on unchanged.
            DKErrorManagement::instance().doError_returnMessage(code, message);
        },
    });
    return true;
}();

// The login-info list of the last incoming address (the other process-wide values are the
// environment's).
struct ProcessValues {
    // Guards loginInfo; every reader and writer (getLoginInfo, hasLoginInfo, resetLoginInfo,
    // handleOpenURL) locks it.
    std::mutex mutex;
    // An empty optional means no list is held; a held list always has at least one element,
    // because loginInfoFromURL never returns an empty vector.
    std::optional<std::vector<std::string>> loginInfo;
};

// A function-local static is built on first use, so calls made during other files' static
// initialization still find it constructed.
ProcessValues& values() {
    static ProcessValues v;
    return v;
}

// The bundle's constants file as a dictionary; null when it is missing or unreadable.
base::Value readConstantsFile() {
    // An empty path means the bundle has no such resource; an unreadable file also yields the null
    // Value.
    const std::string path = base::Bundle::main().pathForResource("DravikConstant", "plist");
    if (path.empty()) return nullptr;
    auto loaded = base::PropertyList::readDictionaryFile(path);
    return loaded ? std::move(*loaded) : base::Value();
}

// The screen standing in for a screen class that is not linked in: its name as title and text.
class PlaceholderController : public ui::ViewController {
public:
    // The title is set in the constructor, so the navigation bar shows the class name before the
    // view loads.
    explicit PlaceholderController(std::string standsFor) : standsFor_(std::move(standsFor)) { setTitle(standsFor_); }
    std::string className() const override { return "PlaceholderController"; }
    void viewDidLoad() override {
        auto v = view();
        v->setBackgroundColor(ui::Color::whiteColor());
        // The label is 40 high, full width and vertically centred; for a view 480 high its y is
        // (480 - 40) / 2 = 220. The flexible margins keep it centred when the view resizes.
        auto name = ui::Label::create(ui::Rect{0, (v->bounds().height() - 40) / 2, v->bounds().width(), 40});
        name->setText(standsFor_);
        name->setTextAlignment(ui::TextAlignment::Center);
        name->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin | ui::FlexibleBottomMargin);
        v->addSubview(name);
    }

private:
    std::string standsFor_;
};

bool startsWith(const std::string& text, const std::string& prefix) {
    // The size check comes first, so compare never reads past the end; an empty prefix matches any
    // text.
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Byte offset of the code point `count` of a UTF-8 text; npos when the text has fewer.
std::size_t offsetOfCharacter(const std::string& text, std::size_t count) {
    // Each step moves past one lead byte and then its continuation bytes (10xxxxxx). For "aé" with
    // count 1, i becomes 1; with count 2 it skips é's two bytes to 3, which equals the size and is
    // returned. With count 3 the next check finds i at the end and returns npos.
    std::size_t i = 0;
    for (std::size_t n = 0; n < count; ++n) {
        if (i >= text.size()) return std::string::npos;
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

}  // namespace

// The shell makes the delegate at launch; it gives the server layer its hooks right away.
DravikAppDelegate::DravikAppDelegate() { installServerHooks(); }

DravikAppDelegate::~DravikAppDelegate() {
    // A token of 0 means observeTermination never ran; otherwise the observer is removed, so the
    // center stops calling into a destroyed delegate.
    if (terminateToken_) base::NotificationCenter::defaultCenter().removeToken(terminateToken_);
}

DravikAppDelegate* DravikAppDelegate::current() {
    // The result is null when no delegate is set or the delegate is another class; dynamic_cast of
    // a null pointer is null.
    return dynamic_cast<DravikAppDelegate*>(ui::Application::shared().delegate().get());
}

// ---- the activity label ----

void DravikAppDelegate::startActivityIndicatorView() {
    // Until launch creates the label, both calls do nothing, so server activity that comes earlier
    // is ignored.
    if (!activityLabel_) return;
    // Reordering needs a superview; launch adds the label to the window behind the screens, and
    // this brings it over them while the spinner runs.
    if (auto parent = activityLabel_->superview()) parent->bringSubviewToFront(activityLabel_.get());
    activityLabel_->startAnimating();
}

void DravikAppDelegate::stopActivityIndicatorView() {
    if (!activityLabel_) return;
    if (auto parent = activityLabel_->superview()) parent->sendSubviewToBack(activityLabel_.get());
    activityLabel_->stopAnimating();
}

// ---- class operations ----

base::Value DravikAppDelegate::getInfoDictionary() { return DKAppEnvironment::infoDictionary(); }

base::Value DravikAppDelegate::getConstantDictionary() { return DKAppEnvironment::constantDictionary(); }

std::string DravikAppDelegate::getDefaultServerUrl() { return DKAppEnvironment::defaultServerUrl(); }

// The list is copied out under the lock, so a caller never holds a list that handleOpenURL is
// replacing.
std::vector<std::string> DravikAppDelegate::getLoginInfo() {
    std::lock_guard<std::mutex> lock(values().mutex);
    return values().loginInfo.value_or(std::vector<std::string>{});
}

bool DravikAppDelegate::hasLoginInfo() {
    std::lock_guard<std::mutex> lock(values().mutex);
    return values().loginInfo.has_value();
}

void DravikAppDelegate::resetLoginInfo() {
    std::lock_guard<std::mutex> lock(values().mutex);
    values().loginInfo.reset();
}

// ---- launch ----

bool DravikAppDelegate::didFinishLaunchingWithOptions(ui::Application& app, const base::Value& options) {
    // Leftovers are removed before anything below can write the settings, credentials or cache
    // files. The launch server is recorded before launchApplication, which reads the current
    // server.
    removeInterruptedWrites();
    DKAppEnvironment::setLaunchServerUrl(base::stringAt(options, "serverUrl"));
    // A failure that escapes an event handler is shown to the user; the client keeps running.
    base::RunLoop::main().setUncaughtHandler([](const std::string& name, const std::string& reason) {
        // The code "99" is the same one the launch guard reports.
        DKErrorManagement::instance().doError_returnMessage("99", "main: Caught " + name + ": " + reason);
    });
    launchApplication(app);
    handleRemotNotification();
    return true;
}

void DravikAppDelegate::removeInterruptedWrites() {
    // The layout cache's files plus the settings and credentials files are each passed on for
    // removal of the temporary files beside them.
    std::vector<std::string> paths = DravikServerConfigCache::filePaths();
    paths.push_back(base::UserDefaults::standard().path());
    paths.push_back(DKUserDefaults::credentialsPath());
    for (const std::string& path : paths) base::Files::removeInterruptedWrites(path);
}

void DravikAppDelegate::installServerHooks() {
    // The hooks find the delegate of the moment, so they never outlive what they reach.
    DKAppEnvironment::setActivityHooks(
        [] {
            // current() is looked up on every call, so the hooks do nothing while no
            // DravikAppDelegate is the application's delegate.
            if (auto* app = current()) app->startActivityIndicatorView();
        },
        [] {
            if (auto* app = current()) app->stopActivityIndicatorView();
        });
}

void DravikAppDelegate::launchApplication(ui::Application& app) {
    registerRemotNotification();
    applicationDidFinishLaunching(app);
}

void DravikAppDelegate::registerRemotNotification() {
    auto& defaults = DKUserDefaults::instance();
    // Nothing is registered when the setting is off or when a non-empty token is already kept; an
    // absent or empty token does lead to registration.
    if (!defaults.remoteNotification()) return;
    auto token = defaults.deviceToken();
    if (token && !token->empty()) return;
    ui::Application::shared().registerForRemoteNotificationTypes(
        ui::RemoteNotificationType::Badge | ui::RemoteNotificationType::Sound | ui::RemoteNotificationType::Alert);
}

void DravikAppDelegate::applicationDidFinishLaunching(ui::Application& app) {
    // The version check runs before the try block, so its exceptions are not caught here.
    startVersionCheck();
    try {
        startSharingKit();
        base::Value constants = readConstantsFile();
        // The info and constants dictionaries are stored before the default-server provider is
        // installed; getDefaultServerUrl reads them from DKAppEnvironment.
        DKAppEnvironment::setInfoDictionary(base::Bundle::main().infoDictionary());
        DKAppEnvironment::setConstantDictionary(constants);
        DKUserDefaults::setDefaultServerUrlProvider(&DravikAppDelegate::getDefaultServerUrl);
        observeTermination();

        auto& defaults = DKUserDefaults::instance();
        // The current server is read and stored again through its setter, after the constants and
        // the provider are in place.
        defaults.setCurrent_ServerUrl(defaults.current_ServerUrl());

        app.registerForRemoteNotificationTypes(ui::RemoteNotificationType::Badge | ui::RemoteNotificationType::Sound);

        // The skin's pictures the login screen shows (its background, title, logo and buttons)
        // are decoded now: the text engine is still getting ready on its thread, and the
        // navigation bar made next is the first to measure text. The screens' common background
        // is not: on the login screen it lies beneath the login background, and it is decoded
        // when a screen first shows it.
        for (const auto& picture : {defaults.skin_bgLoginImg(), defaults.skin_logintitleImg(),
                                    defaults.skin_loginlogoImg(), defaults.skin_btnLoginImg(),
                                    defaults.skin_btnConfigImg()})
            if (picture) picture->sharedBitmap();

        // The login screen sits at the bottom; when set-up is due, the set-up screen is pushed
        // above it and shows first. Auto-login is turned off whenever the set-up screen is added.
        std::vector<std::shared_ptr<ui::ViewController>> screens{makeScreen("LoginController")};
        if (base::boolAt(constants, "isNeedInit") && (defaults.isFirstUse() || defaults.isSetupFirst())) {
            defaults.setIsAutoLogin(false);
            screens.push_back(makeScreen("InitController"));
        }
        navController_ = makeRootNavigationController(screens);

        // A window supplied earlier through setWindow is reused; either way its frame is reset to
        // the screen bounds.
        if (!window_) window_ = ui::Window::create(ui::Device::current().screenBounds());
        window_->setFrame(ui::Device::current().screenBounds());
        window_->setRootViewController(navController_);

        activityLabel_ = DKActivityLabel::create();
        activityLabel_->setText(base::textAt(getInfoDictionary(), "CFBundleDisplayName"));
        activityLabel_->sizeToFit();
        ui::Rect frame = window_->frame();
        // The label is 60 down from the top and 80 shorter than the window; a 320×480 window gives
        // {0, 60, 320, 400}.
        activityLabel_->setFrame(ui::Rect{0, 60, frame.width(), frame.height() - 80});
        window_->addSubview(activityLabel_);
        // At the back the screens cover the label until startActivityIndicatorView brings it
        // forward.
        window_->sendSubviewToBack(activityLabel_.get());

        window_->makeKeyAndVisible();
    } catch (const base::Exception& e) {
        // Either catch ends the sequence, so the later steps, including showing the window, are
        // skipped.
        DKErrorManagement::instance().doError_returnMessage("99", e.reason());
    } catch (const std::exception& e) {
        DKErrorManagement::instance().doError_returnMessage("99", e.what());
    }
}

void DravikAppDelegate::startSharingKit() {
    // This runs before setConstantDictionary, so it reads the constants file itself instead of
    // using DKAppEnvironment.
    const std::string key = base::textAt(readConstantsFile(), kShareAppKeyConstant);
    auto& kit = svc::ShareService::instance();
    if (key.empty()) {
        base::log("DravikAppDelegate: no sharing key in the constants; the sharing kit is not started");
    } else {
        kit.registerApp(key);
    }
    // Both connectors are set up even when no key was registered.
    kit.connect(svc::ShareConnector::QQ, kQQAppId);
    kit.connect(svc::ShareConnector::WeChat, kWeChatAppId);
}

void DravikAppDelegate::observeTermination() {
    auto& center = base::NotificationCenter::defaultCenter();
    // An earlier observer is removed first, so a repeated launch does not observe termination
    // twice.
    if (terminateToken_) center.removeToken(terminateToken_);
    // weak_from_this is empty when no shared_ptr owns the delegate; the closure then does nothing.
    // When the delegate is gone, lock() fails and the save is skipped.
    std::weak_ptr<DravikAppDelegate> weak = weak_from_this();
    terminateToken_ = center.addObserver(this, ui::Application::kWillTerminateNotification, nullptr,
                                         [weak](const base::Notification&) {
                                             if (auto self = weak.lock())
                                                 self->applicationWillTerminate(ui::Application::shared());
                                         });
}

std::shared_ptr<ui::ViewController> DravikAppDelegate::makeScreen(const std::string& className) {
    // class_ is null for an unregistered name, and create can also return null; in both cases the
    // placeholder is used.
    if (const DKClass* cls = DKUserDefaults::instance().class_(className)) {
        if (auto screen = cls->create<ui::ViewController>()) return screen;
    }
    return std::make_shared<PlaceholderController>(className);
}

std::shared_ptr<ui::NavigationController> DravikAppDelegate::makeRootNavigationController(
    const std::vector<std::shared_ptr<ui::ViewController>>& screens) {
    // The client's own navigation controller, found by name like the screens; a plain one while
    // none is registered.
    std::shared_ptr<ui::NavigationController> nav;
    if (const DKClass* cls = DKUserDefaults::instance().class_("DKNavigationController"))
        nav = cls->create<ui::NavigationController>();
    if (!nav) nav = ui::NavigationController::create();
    nav->setViewControllers(screens, false);
    return nav;
}

void DravikAppDelegate::startVersionCheck() { QxAutoUpdate::start(); }

void DravikAppDelegate::handleRemotNotification() { (void)apsOptions_; }

// ---- leaving ----

void DravikAppDelegate::saveLayoutCache() { DravikServerConfigCache::sharedInstance().saveCacheToStore(); }

void DravikAppDelegate::applicationDidEnterBackground(ui::Application& app) {
    (void)app;
    // Saving on every move to the background keeps the cache on disk if the process is later ended
    // without a terminate call.
    saveLayoutCache();
}

void DravikAppDelegate::applicationWillTerminate(ui::Application& app) {
    (void)app;
    // Termination arrives twice (the delegate call and the notification); one save is enough.
    if (terminationSaved_) return;
    // The flag is set before saving, so every later arrival returns at once.
    terminationSaved_ = true;
    saveLayoutCache();
}

// ---- incoming addresses ----

std::optional<std::vector<std::string>> DravikAppDelegate::loginInfoFromURL(const std::string& text) {
    // The list starts at the eleventh code point. "abcdefghij1,2" starts at offset 10 and gives
    // {"1", "2"}; a text of exactly ten characters gives {""}.
    std::size_t start = offsetOfCharacter(text, 10);
    if (start == std::string::npos) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t from = start;
    while (true) {
        // The text is split at every comma, so "abcdefghij1,,2," gives {"1", "", "2", ""}.
        std::size_t comma = text.find(',', from);
        if (comma == std::string::npos) {
            parts.push_back(text.substr(from));
            break;
        }
        parts.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    return parts;
}

bool DravikAppDelegate::handOnURL(const std::string& url) {
    // Only addresses that begin with one of the two ids go to the sharing kit, and its answer is
    // returned; every other address reports true.
    if (startsWith(url, kQQAppId) || startsWith(url, kWeChatAppId))
        return svc::ShareService::instance().handleOpenURL(url);
    return true;
}

bool DravikAppDelegate::handleOpenURL(ui::Application& app, const std::string& url) {
    (void)app;
    // An empty address is refused before the lock, so the held list stays as it was.
    if (url.empty()) return false;
    {
        // Kept as data only: nothing acts on it without asking the user.
        std::lock_guard<std::mutex> lock(values().mutex);
        // Each non-empty address replaces the list; an address shorter than ten characters clears
        // it.
        values().loginInfo = loginInfoFromURL(url);
    }
    return handOnURL(url);
}

std::optional<bool> DravikAppDelegate::openURL(ui::Application& app, const std::string& url,
                                               const std::string& sourceApplication, const base::Value& annotation) {
    (void)app, (void)annotation;
    // nullopt tells the platform this call did not handle the address.
    if (sourceApplication.empty()) return std::nullopt;
    return handOnURL(url);
}

// ---- push notifications ----

std::string DravikAppDelegate::trimmedDeviceToken(const std::string& description) {
    // Only '<', '>' and spaces at the two ends are cut; inner spaces stay. A text made only of
    // those characters gives "".
    const char* trim = "<> ";
    std::size_t first = description.find_first_not_of(trim);
    if (first == std::string::npos) return {};
    std::size_t last = description.find_last_not_of(trim);
    return description.substr(first, last - first + 1);
}

void DravikAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(ui::Application& app,
                                                                          const std::vector<std::uint8_t>& token) {
    (void)app;
    // The raw bytes are rendered by the platform and then trimmed. The result is stored in the
    // settings, where the server layer's deviceToken hook reads it.
    std::string text = trimmedDeviceToken(ui::Application::deviceTokenDescription(token));
    // The token addresses this device: the log says that one came, not what it is.
    base::log("deviceToken: received (" + std::to_string(text.size()) + " characters)");
    DKUserDefaults::instance().setDeviceToken(text);
}

void DravikAppDelegate::didFailToRegisterForRemoteNotificationsWithError(ui::Application& app,
                                                                          const std::string& error) {
    (void)app;
    base::log("Error in registration. Error: " + error);
}

void DravikAppDelegate::didReceiveRemoteNotification(ui::Application& app, const base::Value& payload) {
    (void)app;
    // The device vibrates for every notification, including those that show no alert.
    svc::SystemSound::instance().play(svc::kSystemSoundVibrate);
    const base::Value* aps = base::dictAt(payload, "aps");
    // A missing "aps" or "alert" leaves a null pointer, which is logged as "(null)".
    const base::Value* alert = aps ? base::member(*aps, "alert") : nullptr;
    base::log("收到推送消息 ： " + (alert ? base::description(*alert) : std::string("(null)")));
    // Without an alert no box is shown and apsOptions_ keeps the previous notification's
    // dictionary.
    if (!alert || alert->is_null()) return;
    apsOptions_ = *aps;
    // The delegate is passed as a weak pointer, so the box keeps no strong reference to it. The
    // close button comes first and one other button follows; their indexes come back through
    // clickedButtonAtIndex.
    auto view = ui::AlertView::create("推送通知", base::description(*alert),
                                      std::weak_ptr<ui::AlertViewDelegate>(weak_from_this()), std::string("关闭"),
                                      {"更新状态"});
    view->show();
}

void DravikAppDelegate::clickedButtonAtIndex(ui::AlertView& alert, int index) {
    (void)alert;
    // Only indexes past the first (the close button) act.
    if (index >= 1) handleRemotNotification();
}
