/*
 * Creates the registered "QueryController" screen set up for a list's layout and filter, pushes it
 * over the list, and steps back past it from a screen it opened. Each lookup goes through the
 * class registry by name, so nothing is pushed when no such class is registered.
 */
#include "Classes/MainUI/UIController/List/ListQuery.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKViewController.h"
#include "Platform/UI/NavigationController.h"

std::shared_ptr<ui::ViewController> makeListQueryScreen(const base::Value& layout, const base::Value& filter) {
    const DKClass* cls = DKUserDefaults::instance().class_("QueryController");
    if (!cls) return nullptr;
    // Tries creation with an argument of 0 first, then with no arguments.
    std::shared_ptr<ui::ViewController> screen = cls->create<DKViewController>(0);
    if (!screen) screen = cls->create<ui::ViewController>();
    auto* query = dynamic_cast<DKQueryScreen*>(screen.get());
    // A screen that is not a DKQueryScreen cannot be set up, so it is dropped and nullptr is
    // returned.
    if (!query) return nullptr;
    query->setListLayout(layout);
    query->setQueryFilter(filter);
    query->setQueryFirst(false);
    return screen;
}

void pushListQueryScreen(ui::ViewController& list, const base::Value& layout, const base::Value& filter) {
    auto query = makeListQueryScreen(layout, filter);
    if (!query) {
        DKUrlProcess::showMissingScreen("QueryController");
        return;
    }
    if (auto nav = list.navigationController()) nav->pushViewController(query, true);
}

void popPastQueryScreen(ui::ViewController& screen) {
    auto nav = screen.navigationController();
    if (!nav) return;
    const auto stack = nav->viewControllers();
    const auto me = std::find_if(stack.begin(), stack.end(), [&](const auto& s) { return s.get() == &screen; });
    const DKClass* query = DKUserDefaults::instance().class_("QueryController");
    // For the stack [A, Q, L] with Q the query screen, L is at index 2, so the pop goes to A; an
    // index of at least 2 guarantees that me - 2 exists.
    if (query && me != stack.end() && me - stack.begin() >= 2 && query->isClassOf(*(me - 1))) {
        nav->popToViewController(*(me - 2), true);
        return;
    }
    // Otherwise this is a plain one-screen pop, which also covers a screen that is not found in
    // the stack.
    nav->popViewController(true);
}
