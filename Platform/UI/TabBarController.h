#pragma once
// Tab bars and the tab-bar controller. A tab bar (49 high) shows one slot per item — image,
// title and badge — and tells its delegate when a person selects an item. The tab-bar controller
// owns a list of screens, shows the selected one's view in the area above its tab bar (the whole
// view while the bar is hidden, which it is while the selected navigation controller shows a
// pushed screen that hides the bottom bar) and asks its delegate before a person changes tabs.
// Selecting a tab from code asks no one.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

namespace ui {

class Image;
class TabBar;
class TabBarController;
class NavigationController;

class TabBarItem : public std::enable_shared_from_this<TabBarItem> {
public:
    using Ptr = std::shared_ptr<TabBarItem>;

    explicit TabBarItem(std::string title = {}, std::shared_ptr<Image> image = nullptr, int tag = 0)
        : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}
    static Ptr create(std::string title, std::shared_ptr<Image> image, int tag) {
        return std::make_shared<TabBarItem>(std::move(title), std::move(image), tag);
    }
    TabBarItem(const TabBarItem&) = delete;
    TabBarItem& operator=(const TabBarItem&) = delete;

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    // Shown while selected (the normal image when none).
    const std::shared_ptr<Image>& selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<Image> image);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // The text in the badge (none: no badge).
    const std::optional<std::string>& badgeValue() const { return badge_; }
    void setBadgeValue(std::optional<std::string> value);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);

    // The bar showing this item is told of changes through this hook (one bar at a time).
    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

private:
    void changed();

    std::string title_;
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> selectedImage_;
    int tag_ = 0;
    std::optional<std::string> badge_;
    bool enabled_ = true;
    std::function<void()> onChange_;
};

using TabBarItemPtr = std::shared_ptr<TabBarItem>;

// Every operation has a default, so a delegate answers only what it cares about.
class TabBarDelegate {
public:
    virtual ~TabBarDelegate() = default;
    // Asked before a person's choice takes effect.
    virtual bool shouldSelectItem(TabBar& bar, TabBarItem& item) {
        (void)bar, (void)item;
        return true;
    }
    virtual void didSelectItem(TabBar& bar, TabBarItem& item) { (void)bar, (void)item; }
};

class TabBar : public View {
public:
    static constexpr double kHeight = 49;

    explicit TabBar(Rect frame = {});
    ~TabBar() override;
    static std::shared_ptr<TabBar> create(Rect frame = {}) { return std::make_shared<TabBar>(frame); }
    std::string className() const override { return "TabBar"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    const std::vector<TabBarItemPtr>& items() const { return items_; }
    // The selection is kept when its item stays; otherwise nothing is selected.
    void setItems(std::vector<TabBarItemPtr> items, bool animated = false);
    TabBarItemPtr selectedItem() const { return selected_.lock(); }
    // Selects from code (no delegate call); null or an item not in the bar clears the selection.
    void setSelectedItem(const TabBarItemPtr& item);
    std::optional<std::size_t> selectedIndex() const;

    std::shared_ptr<TabBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TabBarDelegate> d) { delegate_ = std::move(d); }

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    const std::optional<Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color);
    const std::optional<Color>& selectedImageTintColor() const { return selectedTint_; }
    void setSelectedImageTintColor(std::optional<Color> color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on) { translucent_ = on; touch(); }
    const std::shared_ptr<Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<Image> image);

    // A person tapped the item at `index`: a disabled item or a refusal of the delegate keeps
    // the selection; otherwise the item is selected and the delegate told. Returns whether the
    // item is selected afterwards.
    bool tapItem(std::size_t index);
    // The slot views, one per item, left to right.
    const std::vector<std::shared_ptr<View>>& itemViews() const { return slots_; }

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

private:
    void realise();
    void layoutSlots();

    std::vector<TabBarItemPtr> items_;
    std::weak_ptr<TabBarItem> selected_;
    std::weak_ptr<TabBarDelegate> delegate_;
    BarStyle barStyle_ = BarStyle::Default;
    std::optional<Color> tintColor_;
    std::optional<Color> selectedTint_;
    bool translucent_ = true;
    std::shared_ptr<Image> backgroundImage_;
    std::vector<std::shared_ptr<View>> slots_;
};

// Every operation has a default, so a delegate answers only what it cares about.
class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController& tab, ViewController& vc) {
        (void)tab, (void)vc;
        return true;
    }
    virtual void didSelectViewController(TabBarController& tab, ViewController& vc) { (void)tab, (void)vc; }
};

class TabBarController : public ViewController {
public:
    static constexpr double kBarHeight = TabBar::kHeight;

    TabBarController();
    ~TabBarController() override;
    static std::shared_ptr<TabBarController> create() { return std::make_shared<TabBarController>(); }
    std::string className() const override { return "TabBarController"; }

    // Replaces the screens (nulls and repeats dropped). The selection stays on the same screen
    // when it is still there, else moves to the first.
    void setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated = false);
    const std::vector<ViewControllerPtr>& viewControllers() const { return controllers_; }

    // Selection from code (no delegate calls). Out-of-range indexes are ignored.
    std::optional<std::size_t> selectedIndex() const { return selected_; }
    void setSelectedIndex(std::size_t index);
    ViewControllerPtr selectedViewController() const;
    void setSelectedViewController(const ViewControllerPtr& vc);
    // A person taps tab `index`: the delegate may refuse; otherwise the tab is selected and the
    // delegate told. Returns whether the tab is selected afterwards.
    bool selectTab(std::size_t index);

    const std::shared_ptr<TabBar>& tabBar() const { return tabBar_; }
    std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TabBarControllerDelegate> d) { delegate_ = std::move(d); }
    // The navigation controller of the list of further tabs (made on first use; its bar can be
    // styled). The tab bar itself shows every screen's item.
    std::shared_ptr<NavigationController> moreNavigationController();

    // ---- ViewController ----
    void loadView() override;
    std::vector<ViewControllerPtr> childrenOnScreen() const override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const override;
    // The selected screen may hold the interface where it stands.
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;

    // Whether the bar is hidden for the selected screen (a pushed screen hides the bottom bar).
    bool isTabBarHiddenForSelection() const;
    // Shows or hides the bar and sizes the selected view to match.
    void updateTabBarVisibility();
    // A screen's tab bar item was replaced.
    void tabBarItemsDidChange();

private:
    class BarListener;
    std::optional<std::size_t> indexOfItem(const TabBarItem& item) const;
    void select(std::size_t index);
    void installSelectedView();

    std::vector<ViewControllerPtr> controllers_;
    std::optional<std::size_t> selected_;
    std::shared_ptr<TabBar> tabBar_;
    std::shared_ptr<BarListener> listener_;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
    std::shared_ptr<NavigationController> more_;
};

using TabBarControllerPtr = std::shared_ptr<TabBarController>;

}  // namespace ui
