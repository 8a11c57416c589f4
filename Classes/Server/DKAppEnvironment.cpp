/*
 * Keeps the environment in one function-local Values struct guarded by a single mutex. Getters
 * return copies taken under the lock. Hooks and services are copied under the lock and called
 * outside it, so a callback may re-enter the environment without deadlocking on the non-recursive
 * std::mutex. Setters replace values wholesale, and reset clears everything except the client
 * services.
 */
#include "Classes/Server/DKAppEnvironment.h"

#include <mutex>
#include <utility>

#include "Platform/Base/Log.h"

namespace {

struct Values {
    std::mutex mutex;
    base::Value info;
    base::Value constants;
    std::optional<std::string> launchServerUrl;
    DKAppEnvironment::Hook startActivity;
    DKAppEnvironment::Hook stopActivity;
    DKAppEnvironment::Hook showReloginBox;
    DKAppEnvironment::ClientServices services;
};

Values& values() {
    // Built on first use with thread-safe static initialisation, so no set-up call is needed
    // before any accessor.
    static Values v;
    return v;
}

// A copy of one of the client's services, taken under the lock and called outside it.
template <class F>
F service(F DKAppEnvironment::ClientServices::*which) {
    std::lock_guard lock(values().mutex);
    return values().services.*which;
}

// Runs a copy of the hook outside the lock: a hook may reach the environment again.
void run(DKAppEnvironment::Hook Values::*which) {
    DKAppEnvironment::Hook hook;
    {
        std::lock_guard lock(values().mutex);
        hook = values().*which;
    }
    // An unset hook is an empty std::function and is skipped.
    if (hook) hook();
}

}  // namespace

base::Value DKAppEnvironment::infoDictionary() {
    std::lock_guard lock(values().mutex);
    return values().info;
}

base::Value DKAppEnvironment::constantDictionary() {
    std::lock_guard lock(values().mutex);
    return values().constants;
}

void DKAppEnvironment::setInfoDictionary(base::Value info) {
    std::lock_guard lock(values().mutex);
    values().info = std::move(info);
}

void DKAppEnvironment::setConstantDictionary(base::Value constants) {
    std::lock_guard lock(values().mutex);
    values().constants = std::move(constants);
}

std::string DKAppEnvironment::defaultServerUrl() {
    std::lock_guard lock(values().mutex);
    // The order is the launch address, then the constants' "serverUrl", then the built-in address;
    // a missing constant falls through.
    if (values().launchServerUrl) return *values().launchServerUrl;
    if (auto url = base::stringAt(values().constants, "serverUrl")) return *url;
    return kBuiltInServerUrl;
}

void DKAppEnvironment::setLaunchServerUrl(std::optional<std::string> url) {
    // An empty address is stored as none, so defaultServerUrl falls through to the constants.
    if (url && url->empty()) url.reset();
    std::lock_guard lock(values().mutex);
    values().launchServerUrl = std::move(url);
}

void DKAppEnvironment::setActivityHooks(Hook start, Hook stop) {
    std::lock_guard lock(values().mutex);
    values().startActivity = std::move(start);
    values().stopActivity = std::move(stop);
}

void DKAppEnvironment::setReloginBoxHook(Hook show) {
    std::lock_guard lock(values().mutex);
    values().showReloginBox = std::move(show);
}

void DKAppEnvironment::startActivity() { run(&Values::startActivity); }
void DKAppEnvironment::stopActivity() { run(&Values::stopActivity); }
void DKAppEnvironment::showReloginBox() { run(&Values::showReloginBox); }

void DKAppEnvironment::setClientServices(ClientServices services) {
    // old is declared before the lock_guard, so it is destroyed after the lock is released, and
    // the previous functions' captured state is freed outside the lock.
    ClientServices old;  // released outside the lock
    std::lock_guard lock(values().mutex);
    old = std::exchange(values().services, std::move(services));
}

std::string DKAppEnvironment::currentServerUrl() {
    auto read = service(&ClientServices::currentServerUrl);
    // Without that service, the stored address reads as empty.
    return read ? read() : std::string();
}

std::optional<std::string> DKAppEnvironment::deviceToken() {
    auto read = service(&ClientServices::deviceToken);
    return read ? read() : std::nullopt;
}

void DKAppEnvironment::addRequestTraffic(long long amount) {
    if (auto add = service(&ClientServices::addRequestTraffic)) add(amount);
}

void DKAppEnvironment::addReplyTraffic(long long amount) {
    if (auto add = service(&ClientServices::addReplyTraffic)) add(amount);
}

void DKAppEnvironment::presentError(const std::string& code, const std::string& message) {
    if (auto present = service(&ClientServices::presentError))
        present(code, message);
    else
        base::log("server error " + code + ": " + message);
}

void DKAppEnvironment::reset() {
    // As in setClientServices, the moved-out hooks are destroyed after the lock is released
    // because they are declared before it.
    Hook a, b, c;  // released outside the lock
    std::lock_guard lock(values().mutex);
    values().info = nullptr;
    values().constants = nullptr;
    values().launchServerUrl.reset();
    a = std::move(values().startActivity);
    b = std::move(values().stopActivity);
    c = std::move(values().showReloginBox);
    // Moved-from std::function objects are left in an unspecified state, so they are cleared
    // explicitly to make the hooks empty.
    values().startActivity = values().stopActivity = values().showReloginBox = nullptr;
}
