#pragma once
// Bar button items: the buttons of toolbars and navigation bars. An item is not a view; the bar
// that shows it realises it as a subview (a button for titled, image and system items, the
// custom view as it is; spaces take room and show nothing). Target-action keeps the target weak:
// an action given with a target runs only while that target lives. press() is what a finger on
// the item's view does, and what the Robot calls.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Geometry/Color.h"

namespace ui {

class View;
class Image;
class BarButtonItem;

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

// The look of bars (navigation bar, toolbar, tab bar, action sheet).
enum class BarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };

// The platform's system items, in its order.
enum class BarButtonSystemItem {
    Done = 0,
    Cancel,
    Edit,
    Save,
    Add,
    FlexibleSpace,
    FixedSpace,
    Compose,
    Reply,
    Action,
    Organize,
    Bookmarks,
    Search,
    Refresh,
    Stop,
    Camera,
    Trash,
    Play,
    Pause,
    Rewind,
    FastForward,
    Undo,
    Redo,
    PageCurl,
};

// A bar that shows items; told when one of its items changes so that it can realise it again.
class BarItemHost {
public:
    virtual ~BarItemHost() = default;
    virtual void barItemDidChange(const BarButtonItem& item) = 0;
};

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem& sender)>;
    using Ptr = std::shared_ptr<BarButtonItem>;

    BarButtonItem() = default;
    virtual ~BarButtonItem() = default;
    BarButtonItem(const BarButtonItem&) = delete;
    BarButtonItem& operator=(const BarButtonItem&) = delete;

    // ---- factories ----
    static Ptr withTitle(const std::string& title, BarButtonItemStyle style, const std::weak_ptr<void>& target,
                         Action action);
    static Ptr withTitle(const std::string& title, BarButtonItemStyle style, Action action = {});
    static Ptr withImage(std::shared_ptr<Image> image, BarButtonItemStyle style, const std::weak_ptr<void>& target,
                         Action action);
    static Ptr withImage(std::shared_ptr<Image> image, BarButtonItemStyle style, Action action = {});
    static Ptr withSystemItem(BarButtonSystemItem item, const std::weak_ptr<void>& target, Action action);
    static Ptr withSystemItem(BarButtonSystemItem item, Action action = {});
    static Ptr withCustomView(std::shared_ptr<View> view);
    static Ptr flexibleSpace();
    static Ptr fixedSpace(double width);

    // ---- content ----
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style);
    const std::optional<BarButtonSystemItem>& systemItem() const { return systemItem_; }
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view);
    // Fixed width in points (0: as wide as the content needs).
    double width() const { return width_; }
    void setWidth(double width);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::optional<Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color);

    bool isFlexibleSpace() const { return systemItem_ == BarButtonSystemItem::FlexibleSpace; }
    bool isFixedSpace() const { return systemItem_ == BarButtonSystemItem::FixedSpace; }
    bool isSpace() const { return isFlexibleSpace() || isFixedSpace(); }
    // The text a bar shows: the title, else the system item's own word (empty for pictures).
    std::string displayTitle() const;

    // ---- target-action ----
    void setTarget(const std::weak_ptr<void>& target, Action action);
    void setAction(Action action);  // no target: runs for as long as the item lives
    bool hasAction() const { return static_cast<bool>(action_); }
    // Whether a target was given and is gone (the action will not run).
    bool isTargetGone() const;
    // The user pressed the item: runs the action when the item is enabled and its target (if
    // any) lives. Returns whether the action ran.
    bool press();

    // ---- hosts (bars showing this item) ----
    void addHost(const std::weak_ptr<BarItemHost>& host);
    void removeHost(const BarItemHost* host);

private:
    void changed();

    std::string title_;
    std::shared_ptr<Image> image_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    std::optional<BarButtonSystemItem> systemItem_;
    std::shared_ptr<View> customView_;
    double width_ = 0;
    bool enabled_ = true;
    int tag_ = 0;
    std::optional<Color> tintColor_;
    std::weak_ptr<void> target_;
    bool hasTarget_ = false;
    Action action_;
    std::vector<std::weak_ptr<BarItemHost>> hosts_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

// The view a bar shows for `item`: its custom view as it is, or a button titled with the item's
// title (or image) that presses the item; null for spaces. `barHeight` sizes the button and
// `tint` colours its title when the item has no tint of its own.
std::shared_ptr<View> makeBarItemView(const BarButtonItemPtr& item, double barHeight, const std::optional<Color>& tint);
// The width an item takes in a bar (flexible spaces: 0).
double barItemWidth(const BarButtonItem& item);

}  // namespace ui
