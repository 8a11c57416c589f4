/*
 * Stores each part of a navigation item and then calls changed(), which runs the one change
 * handler a bar installed so the bar can show the item again. Only setTitle and setHidesBackButton
 * skip the call when the value is unchanged; the other setters notify every time.
 */
#include "Platform/UI/NavigationItem.h"

namespace ui {

void NavigationItem::setTitle(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    titleView_ = std::move(view);
    changed();
}

void NavigationItem::setPrompt(const std::string& prompt) {
    prompt_ = prompt;
    changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr item, bool animated) {
    std::vector<BarButtonItemPtr> items;
    if (item) items.push_back(std::move(item));
    setLeftBarButtonItems(std::move(items), animated);
}

void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated) {
    (void)animated;
    // Null entries are dropped, so the lists hold only real items and leftBarButtonItem /
    // rightBarButtonItem return a real item or null.
    std::erase(items, nullptr);
    left_ = std::move(items);
    changed();
}

void NavigationItem::setRightBarButtonItem(BarButtonItemPtr item, bool animated) {
    std::vector<BarButtonItemPtr> items;
    if (item) items.push_back(std::move(item));
    setRightBarButtonItems(std::move(items), animated);
}

void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated) {
    (void)animated;
    std::erase(items, nullptr);
    right_ = std::move(items);
    changed();
}

void NavigationItem::setBackBarButtonItem(BarButtonItemPtr item) {
    back_ = std::move(item);
    changed();
}

void NavigationItem::setHidesBackButton(bool hidden, bool animated) {
    (void)animated;
    if (hidden == hidesBackButton_) return;
    hidesBackButton_ = hidden;
    changed();
}

void NavigationItem::changed() {
    if (onChange_) {
        // The handler is copied before it runs, so a handler that replaces or clears itself
        // through setChangeHandler does not destroy the function object that is still running.
        auto f = onChange_;
        f();
    }
}

}  // namespace ui
