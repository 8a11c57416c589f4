#pragma once
// The navigation bar: shows the top navigation item of its stack — the title (or title view) in
// the middle, the left items (or a back button titled after the item below) and the right items
// at the sides. A navigation controller keeps one bar whose items follow its screens; the back
// button asks the controller to pop.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationItem.h"
#include "Platform/UI/View.h"

namespace ui {

class Image;
class Label;
class Button;

class NavigationBar : public View, public BarItemHost {
public:
    static constexpr double kHeight = 44;
    static constexpr double kEdgeMargin = 5;    // before the left and after the right items
    static constexpr double kItemSpacing = 8;

    explicit NavigationBar(Rect frame = {});
    ~NavigationBar() override;
    static std::shared_ptr<NavigationBar> create(Rect frame = {}) { return std::make_shared<NavigationBar>(frame); }
    std::string className() const override { return "NavigationBar"; }

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    const std::optional<Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on);
    const std::shared_ptr<Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<Image> image);

    // ---- the stack of items ----
    const std::vector<NavigationItemPtr>& items() const { return items_; }
    void setItems(std::vector<NavigationItemPtr> items, bool animated = false);
    void pushNavigationItem(const NavigationItemPtr& item, bool animated = false);
    NavigationItemPtr popNavigationItem(bool animated = false);
    NavigationItemPtr topItem() const { return items_.empty() ? nullptr : items_.back(); }
    NavigationItemPtr backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }

    // What the back button does (the navigation controller pops); without it the bar pops its
    // own top item.
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    // The back button was pressed.
    void pressBack();

    // ---- the realised parts (null when not shown) ----
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Button>& backButton() const { return backButton_; }
    const std::vector<std::shared_ptr<View>>& leftItemViews() const { return leftViews_; }
    const std::vector<std::shared_ptr<View>>& rightItemViews() const { return rightViews_; }

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    void barItemDidChange(const BarButtonItem& item) override;

private:
    void watch(const NavigationItemPtr& item);
    void unwatch(const NavigationItemPtr& item);
    void realise();
    void layoutParts();

    BarStyle barStyle_ = BarStyle::Default;
    std::optional<Color> tintColor_;
    bool translucent_ = true;
    std::shared_ptr<Image> backgroundImage_;
    std::vector<NavigationItemPtr> items_;
    std::function<void()> backAction_;
    std::vector<BarButtonItemPtr> watchedButtons_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Button> backButton_;
    std::vector<std::shared_ptr<View>> leftViews_;
    std::vector<std::shared_ptr<View>> rightViews_;
};

}  // namespace ui
