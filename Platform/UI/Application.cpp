/*
 * Drives the one Application through launch, URL delivery, background, foreground and termination:
 * each step sets state_, calls the delegate, then posts the matching notification with the
 * application as object. launched_, terminated_ and state_ keep the order: one launch, foreground
 * only from the background, and nothing after terminate. Windows are held weakly and pruned when a
 * new one is recorded. Outgoing URLs go to handlers installed from outside, and reset brings every
 * field back to its first value.
 */
#include "Platform/UI/Application.h"

#include <algorithm>
#include <cstdio>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Window.h"

namespace ui {

Application& Application::shared() {
    static Application app;
    return app;
}

void Application::post(const char* name) { base::NotificationCenter::defaultCenter().post(name, this); }

bool Application::launch(const base::Value& options) {
    if (launched_ || terminated_) return false;
    launched_ = true;
    // The copy keeps the delegate alive even if a callback calls setDelegate while it runs.
    auto d = delegate_;  // the delegate may be replaced while it runs
    // Without a delegate launching counts as a success.
    bool answer = d ? d->didFinishLaunchingWithOptions(*this, options) : true;
    post(kDidFinishLaunchingNotification);
    // If the delegate terminated during launch, the state stays Inactive and no became-active is
    // sent.
    if (terminated_) return answer;  // launching may end the process
    state_ = ApplicationState::Active;
    if (d) d->applicationDidBecomeActive(*this);
    post(kDidBecomeActiveNotification);
    return answer;
}

bool Application::receiveURL(const std::string& url, const std::string& sourceApplication,
                             const base::Value& annotation) {
    auto d = delegate_;
    if (!d) return false;
    // Only an empty answer falls through; an answered false is returned without asking
    // handleOpenURL.
    if (auto answer = d->openURL(*this, url, sourceApplication, annotation)) return *answer;
    return d->handleOpenURL(*this, url);
}

void Application::enterBackground() {
    if (terminated_ || state_ == ApplicationState::Background) return;
    auto d = delegate_;
    // From Active the application passes through Inactive with willResignActive; from Inactive,
    // for instance before launch, it goes straight to the background.
    if (state_ == ApplicationState::Active) {
        state_ = ApplicationState::Inactive;
        if (d) d->applicationWillResignActive(*this);
        post(kWillResignActiveNotification);
    }
    state_ = ApplicationState::Background;
    if (d) d->applicationDidEnterBackground(*this);
    post(kDidEnterBackgroundNotification);
    // Synchronized after the delegate and observers have had their chance to write settings.
    base::UserDefaults::synchronizeStandard();  // the settings reach the disk before a suspension
}

void Application::enterForeground() {
    if (terminated_ || state_ != ApplicationState::Background) return;
    auto d = delegate_;
    state_ = ApplicationState::Inactive;
    if (d) d->applicationWillEnterForeground(*this);
    post(kWillEnterForegroundNotification);
    state_ = ApplicationState::Active;
    if (d) d->applicationDidBecomeActive(*this);
    post(kDidBecomeActiveNotification);
}

void Application::terminate() {
    if (terminated_) return;
    terminated_ = true;  // set first: a handler that asks again does nothing
    if (auto d = delegate_) d->applicationWillTerminate(*this);
    post(kWillTerminateNotification);
    base::UserDefaults::synchronizeStandard();
    // Stopping the main run loop comes last, after the settings are written.
    base::RunLoop::main().stop();
}

// Each call is appended; enabledRemoteNotificationTypes reads the last one.
void Application::registerForRemoteNotificationTypes(unsigned mask) { registrations_.push_back(mask); }

void Application::deliverDeviceToken(const std::vector<std::uint8_t>& token) {
    if (auto d = delegate_) d->didRegisterForRemoteNotificationsWithDeviceToken(*this, token);
}

void Application::deliverRegistrationError(const std::string& error) {
    if (auto d = delegate_) d->didFailToRegisterForRemoteNotificationsWithError(*this, error);
}

void Application::deliverRemoteNotification(const base::Value& payload) {
    if (auto d = delegate_) d->didReceiveRemoteNotification(*this, payload);
}

std::string Application::deviceTokenDescription(const std::vector<std::uint8_t>& token) {
    std::string out = "<";
    for (std::size_t i = 0; i < token.size(); ++i) {
        // A blank goes before byte 4, 8 and so on, never at the start: {a1, b2, c3, d4, e5} prints
        // "<a1b2c3d4 e5>".
        if (i > 0 && i % 4 == 0) out += ' ';
        char buf[3];
        // Three bytes hold two hex digits and the terminator; %02x pads, so 0x05 prints "05".
        std::snprintf(buf, sizeof buf, "%02x", token[i]);
        out += buf;
    }
    out += '>';
    return out;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> out;
    // Dead windows are skipped here but only removed in windowBecameVisible.
    for (auto& w : windows_)
        if (auto s = w.lock()) out.push_back(s);
    return out;
}

std::shared_ptr<Window> Application::keyWindow() const { return keyWindow_.lock(); }

void Application::windowBecameVisible(const std::shared_ptr<Window>& window) {
    // Prunes dead entries first, then refuses a duplicate so each window appears once, oldest
    // first.
    std::erase_if(windows_, [](auto& w) { return w.expired(); });
    for (auto& w : windows_)
        if (w.lock() == window) return;
    windows_.push_back(window);
}

void Application::windowBecameKey(const std::shared_ptr<Window>& window) {
    // A key window is always recorded as visible too.
    windowBecameVisible(window);
    keyWindow_ = window;
}

void Application::setStatusBarHidden(bool hidden, bool animated) {
    (void)animated;
    statusBarHidden_ = hidden;
}

void Application::setStatusBarStyle(StatusBarStyle style, bool animated) {
    (void)animated;
    statusBarStyle_ = style;
}

void Application::setStatusBarOrientation(InterfaceOrientation o, bool animated) {
    (void)animated;
    statusBarOrientation_ = o;
}

bool Application::openURL(const std::string& url) {
    if (!openURLHandler_) return false;
    // Called through a copy, so the handler stays alive even if it replaces itself while running.
    auto handler = openURLHandler_;
    return handler(url);
}

bool Application::canOpenURL(const std::string& url) const { return canOpenURLHandler_ ? canOpenURLHandler_(url) : false; }

// Puts no notification out and calls no delegate; the same static instance from shared() is
// reused.
void Application::reset() {
    delegate_.reset();
    launched_ = false;
    terminated_ = false;
    state_ = ApplicationState::Inactive;
    registrations_.clear();
    windows_.clear();
    keyWindow_.reset();
    badge_ = 0;
    networkActivity_ = false;
    statusBarHidden_ = false;
    statusBarStyle_ = StatusBarStyle::Default;
    statusBarOrientation_ = InterfaceOrientation::Portrait;
    idleTimerDisabled_ = false;
    openURLHandler_ = nullptr;
    canOpenURLHandler_ = nullptr;
}

}  // namespace ui
