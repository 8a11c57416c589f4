#pragma once
// Hands addresses to other applications (the browser, the dialler, the message and mail
// applications). Every question and every address opened is recorded. Which schemes "can be
// opened" is configurable (default: http, https, tel, sms, mailto).
//
// installInApplication() makes it the handler of ui::Application's outgoing openURL and
// canOpenURL, which is how the client reaches it.
//
// In a desktop run the shell may let http and https addresses go to the desktop's opener
// (xdg-open, started directly with the address as its only argument, no shell). That is off by
// default, so tests and headless runs never start anything.
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace svc {

class URLOpener {
public:
    static URLOpener& instance();

    // True when the address has a scheme that something here opens. Recorded.
    bool canOpenURL(const std::string& url);
    // Opens the address: recorded; true when its scheme can be opened.
    bool openURL(const std::string& url);

    const std::vector<std::string>& askedURLs() const { return asked_; }
    const std::vector<std::string>& openedURLs() const { return opened_; }

    void setOpenableSchemes(std::set<std::string> schemes) { schemes_ = std::move(schemes); }
    const std::set<std::string>& openableSchemes() const { return schemes_; }

    // Desktop runs only: http and https addresses also go to the desktop opener.
    void setDesktopOpenerEnabled(bool on) { desktop_ = on; }
    bool desktopOpenerEnabled() const { return desktop_; }
    // Replaces how the desktop opener is started (tests); receives the address.
    void setDesktopLauncher(std::function<bool(const std::string& url)> launcher) { launcher_ = std::move(launcher); }

    // Routes ui::Application::shared().openURL / canOpenURL here.
    static void installInApplication();

    void reset();

private:
    URLOpener();
    static bool launchDesktopOpener(const std::string& url);

    std::set<std::string> schemes_;
    std::vector<std::string> asked_;
    std::vector<std::string> opened_;
    bool desktop_ = false;
    std::function<bool(const std::string&)> launcher_;
};

}  // namespace svc
