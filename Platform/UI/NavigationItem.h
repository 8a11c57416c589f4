#pragma once
// What a screen shows in a navigation bar while it is on top: a title (or a title view), a
// prompt, left and right items, the item the next screen shows as its back button, and whether
// the back button is hidden. A navigation item is not a view; the bar that shows it is told of
// every change and realises it again.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/BarButtonItem.h"

namespace ui {

class View;

class NavigationItem : public std::enable_shared_from_this<NavigationItem> {
public:
    using Ptr = std::shared_ptr<NavigationItem>;

    explicit NavigationItem(std::string title = {}) : title_(std::move(title)) {}
    static Ptr create(std::string title = {}) { return std::make_shared<NavigationItem>(std::move(title)); }
    NavigationItem(const NavigationItem&) = delete;
    NavigationItem& operator=(const NavigationItem&) = delete;

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view);
    const std::string& prompt() const { return prompt_; }
    void setPrompt(const std::string& prompt);

    // The first of the left items (null when none); setting it replaces all left items.
    BarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    void setLeftBarButtonItem(BarButtonItemPtr item, bool animated = false);
    const std::vector<BarButtonItemPtr>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated = false);
    BarButtonItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(BarButtonItemPtr item, bool animated = false);
    const std::vector<BarButtonItemPtr>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated = false);

    // The item the screen above this one shows as its back button (null: a back button titled
    // with this item's title).
    const BarButtonItemPtr& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(BarButtonItemPtr item);
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hidden, bool animated = false);

    // The bar showing this item is told of changes through this hook (one bar at a time).
    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

private:
    void changed();

    std::string title_;
    std::shared_ptr<View> titleView_;
    std::string prompt_;
    std::vector<BarButtonItemPtr> left_;
    std::vector<BarButtonItemPtr> right_;
    BarButtonItemPtr back_;
    bool hidesBackButton_ = false;
    std::function<void()> onChange_;
};

using NavigationItemPtr = std::shared_ptr<NavigationItem>;

}  // namespace ui
