#pragma once
// What the server layer needs from the application, without reaching up into it: the bundle's
// information dictionary and constants, the default server address, two hooks the application
// installs (showing and hiding the shared activity label, showing the re-login box), and the
// client's services it reads and reports to (the stored server address, the push token, the
// traffic counters, the error presenter). Until a hook is installed its call does nothing. Safe
// to use from any thread; hooks are called on the caller's thread (the server layer calls them on
// the main one).
#include <functional>
#include <optional>
#include <string>

#include "Platform/Base/Value.h"

class DKAppEnvironment {
public:
    // The bundle's information dictionary and the constants plist, as kept at launch (null before).
    static base::Value infoDictionary();
    static base::Value constantDictionary();
    static void setInfoDictionary(base::Value info);
    static void setConstantDictionary(base::Value constants);
    // The built-in default server address, used when neither the launch nor the constants name one.
    static constexpr const char* kBuiltInServerUrl = "http://127.0.0.1:8090";
    // The server address given at launch, else the constants' "serverUrl", else the built-in one.
    static std::string defaultServerUrl();
    static void setLaunchServerUrl(std::optional<std::string> url);  // empty text: none

    using Hook = std::function<void()>;
    static void setActivityHooks(Hook start, Hook stop);
    static void setReloginBoxHook(Hook show);
    static void startActivity();
    static void stopActivity();
    static void showReloginBox();

    // The client's settings and error presenter as the server layer sees them. The client gives
    // them once, when the program starts (they outlast reset()); until then no server is stored,
    // no push token is kept, nothing is counted and an error is only logged.
    struct ClientServices {
        std::function<std::string()> currentServerUrl;            // "" when none is stored
        std::function<std::optional<std::string>()> deviceToken;
        std::function<void(long long)> addRequestTraffic;
        std::function<void(long long)> addReplyTraffic;
        std::function<void(const std::string& code, const std::string& message)> presentError;
    };
    static void setClientServices(ClientServices services);
    static std::string currentServerUrl();
    static std::optional<std::string> deviceToken();
    static void addRequestTraffic(long long amount);
    static void addReplyTraffic(long long amount);
    static void presentError(const std::string& code, const std::string& message);

    // Forgets every value and hook, as at a new start of the process.
    static void reset();
};
