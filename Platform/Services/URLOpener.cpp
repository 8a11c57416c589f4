/*
 * Singleton that records every address it is asked about or asked to open, and opens only
 * addresses whose scheme is in its configurable set. openURL records an accepted address first
 * and, for http and https in a desktop run, also hands it to a launcher: the test's launcher if
 * one is set, else xdg-open. reset() returns it to its defaults.
 */
#include "Platform/Services/URLOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "Platform/Base/Log.h"
#include "Platform/Services/Internal.h"
#include "Platform/UI/Application.h"

// Passed to posix_spawnp so the opener inherits this process's environment.
extern char** environ;

namespace svc {
namespace {
// Also what reset() restores.
const std::set<std::string> kDefaultSchemes{"http", "https", "tel", "sms", "mailto"};
}

URLOpener::URLOpener() : schemes_(kDefaultSchemes) {}

URLOpener& URLOpener::instance() {
    static URLOpener opener;
    return opener;
}

bool URLOpener::canOpenURL(const std::string& url) {
    // Recorded before the check, so refused addresses and those without a scheme are in askedURLs
    // too.
    asked_.push_back(url);
    std::string scheme = internal::schemeOf(url);
    return !scheme.empty() && schemes_.count(scheme) > 0;
}

bool URLOpener::openURL(const std::string& url) {
    std::string scheme = internal::schemeOf(url);
    // Refused addresses are not added to openedURLs.
    if (scheme.empty() || schemes_.count(scheme) == 0) return false;
    opened_.push_back(url);
    if (desktop_ && (scheme == "http" || scheme == "https")) {
        // A launcher that fails is only logged; the address still counts as opened and true is
        // returned.
        bool ok = launcher_ ? launcher_(url) : launchDesktopOpener(url);
        if (!ok) base::log("open: the desktop opener could not be started");
    }
    return true;
}

bool URLOpener::launchDesktopOpener(const std::string& url) {
    std::string prog = "xdg-open";
    // argv[0] is the program name and the address is the only argument, so no shell reads it.
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks the program up on PATH.
    if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // The opener returns at once; reap it without holding up the loop.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

void URLOpener::installInApplication() {
    auto& app = ui::Application::shared();
    // Each call looks up the singleton again instead of holding a reference.
    app.setOpenURLHandler([](const std::string& url) { return URLOpener::instance().openURL(url); });
    app.setCanOpenURLHandler([](const std::string& url) { return URLOpener::instance().canOpenURL(url); });
}

void URLOpener::reset() {
    schemes_ = kDefaultSchemes;
    asked_.clear();
    opened_.clear();
    desktop_ = false;
    launcher_ = nullptr;
}

}  // namespace svc
