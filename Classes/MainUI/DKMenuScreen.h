#pragma once
// DKMenuScreen and DKTabBarScreen: what the openers of a menu level (the login success steps, the
// demo screen, the dispatcher, the tab bar) set on the menu screen and the tab bar before pushing
// them, so that they can open them without knowing their classes.
//
// The menu screen registers itself by name ("MenuController") with a factory
// `[]() -> std::shared_ptr<ui::ViewController>` and implements DKMenuScreen; the tab bar registers
// "DKTabBarController" the same way and implements DKTabBarScreen. An opener makes the screen by
// name, finds the interface on it (dynamic_cast), sets its title (ui::ViewController::setTitle),
// its items after removeSeqMenu and isApp, and pushes it on its navigation controller.
#include "Platform/Base/Value.h"

class DKMenuScreen {
public:
    virtual ~DKMenuScreen() = default;

    // The items of this menu level (an array of menu items: "id", "label", "icon", "url", ...).
    virtual void setMenus(const base::Value& menus) = 0;
    // True when the items are applications (their menus are fetched with "getMenuOfApp").
    virtual void setIsApp(bool isApp) = 0;

    // Removes the separators (items whose "label" is "---") from `menus` in place, walking from
    // the last item to the first, and returns the same array. Anything but an array is left alone.
    static base::Value& removeSeqMenu(base::Value& menus) {
        if (!menus.is_array()) return menus;
        for (std::size_t i = menus.size(); i > 0; --i) {
            const base::Value& item = menus[i - 1];
            if (item.is_object()) {
                auto label = item.find("label");
                if (label != item.end() && label->is_string() && label->get_ref<const std::string&>() == "---")
                    menus.erase(i - 1);
            }
        }
        return menus;
    }
};

class DKTabBarScreen {
public:
    virtual ~DKTabBarScreen() = default;

    // The tab data: {"sct": shortcut items, one tab each} and optionally "app" (the application
    // list; when present the first tab is the home tab). The login reply is passed whole.
    virtual void setTabBarData(const base::Value& tabData) = 0;
};
