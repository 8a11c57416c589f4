#pragma once
// Application delegates by name. The client registers its delegate under a name when its code
// is linked in; the dravik executable looks the name up at start-up ("DravikAppDelegate") and
// shows a plain start screen when nothing is registered under it.
//
//     static const ui::AppDelegateRegistration registration{
//         "DravikAppDelegate", [] { return std::make_shared<DravikAppDelegate>(); }};
//
// The registration runs while the program starts, so the object file holding it must be linked
// into the executable even though nothing else refers to it.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Platform/UI/Application.h"

namespace ui {

using AppDelegateFactory = std::function<std::shared_ptr<ui::ApplicationDelegate>()>;

inline std::map<std::string, AppDelegateFactory>& appDelegateFactories() {
    static std::map<std::string, AppDelegateFactory> factories;
    return factories;
}

inline void registerAppDelegate(const std::string& name, AppDelegateFactory factory) {
    appDelegateFactories()[name] = std::move(factory);
}

// A new delegate made by the factory registered under `name`; null when there is none.
inline std::shared_ptr<ui::ApplicationDelegate> makeAppDelegate(const std::string& name) {
    auto it = appDelegateFactories().find(name);
    return it == appDelegateFactories().end() || !it->second ? nullptr : it->second();
}

struct AppDelegateRegistration {
    AppDelegateRegistration(const std::string& name, AppDelegateFactory factory) {
        registerAppDelegate(name, std::move(factory));
    }
};

}  // namespace ui
