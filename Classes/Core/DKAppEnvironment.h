#pragma once
// What the server layer needs from the application, without reaching up into it: the bundle's
// information dictionary and constants, the default server address, and two hooks the app
// delegate installs at launch (showing and hiding the shared activity label, showing the
// re-login box). Until a hook is installed its call does nothing. Safe to use from any thread;
// hooks are called on the caller's thread (the server layer calls them on the main one).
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
    // The server address given at launch, else the constants' "serverUrl", else the built-in one.
    static std::string defaultServerUrl();
    static void setLaunchServerUrl(std::optional<std::string> url);  // empty text: none

    using Hook = std::function<void()>;
    static void setActivityHooks(Hook start, Hook stop);
    static void setReloginBoxHook(Hook show);
    static void startActivity();
    static void stopActivity();
    static void showReloginBox();

    // Forgets every value and hook, as at a new start of the process.
    static void reset();
};
