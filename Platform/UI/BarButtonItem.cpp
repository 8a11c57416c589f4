/*
 * Builds bar button items, measures them and turns them into views for a bar. Factories fill an
 * item's fields, and the setters call changed(), which tells each live host through
 * barItemDidChange so the bar can realise the item again. barItemWidth and makeBarItemView read
 * the title, image, style and tint to size and build a Button. That button's TouchUpInside action
 * calls press(), which runs the stored action only while the item is enabled, is not a space, and
 * any given target still lives.
 */
#include "Platform/UI/BarButtonItem.h"

#include <algorithm>

#include "Platform/UI/Button.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/View.h"

namespace ui {
namespace {

constexpr double kButtonPadding = 10;  // on each side of a title or image
constexpr double kButtonHeight = 30;
constexpr double kMinimumButtonWidth = 30;

// barItemWidth measures with the same font that makeBarItemView sets, so the computed width fits
// the drawn title.
Font itemFont(const BarButtonItem& item) {
    return item.style() == BarButtonItemStyle::Done ? Font::boldSystem(15) : Font::system(15);
}

// Tells a never-assigned weak_ptr from an expired one: an empty pointer orders equal to a default
// one, while an expired pointer keeps its old control block and does not. So a target already dead
// when setTarget runs still counts as a target, and press then refuses to run.
bool isEmptyWeak(const std::weak_ptr<void>& w) {
    std::weak_ptr<void> none;
    return !w.owner_before(none) && !none.owner_before(w);
}

}  // namespace

BarButtonItem::Ptr BarButtonItem::withTitle(const std::string& title, BarButtonItemStyle style,
                                            const std::weak_ptr<void>& target, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = title;
    item->style_ = style;
    // setTarget records whether a target was given; the overloads without a target store the
    // action directly and leave hasTarget_ false.
    item->setTarget(target, std::move(action));
    return item;
}

BarButtonItem::Ptr BarButtonItem::withTitle(const std::string& title, BarButtonItemStyle style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = title;
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

BarButtonItem::Ptr BarButtonItem::withImage(std::shared_ptr<Image> image, BarButtonItemStyle style,
                                            const std::weak_ptr<void>& target, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->setTarget(target, std::move(action));
    return item;
}

BarButtonItem::Ptr BarButtonItem::withImage(std::shared_ptr<Image> image, BarButtonItemStyle style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

BarButtonItem::Ptr BarButtonItem::withSystemItem(BarButtonSystemItem system, const std::weak_ptr<void>& target,
                                                 Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->systemItem_ = system;
    // Only the Done system item gets the Done style and its bold font; every other system item,
    // spaces included, is Bordered.
    item->style_ = system == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered;
    item->setTarget(target, std::move(action));
    return item;
}

BarButtonItem::Ptr BarButtonItem::withSystemItem(BarButtonSystemItem system, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->systemItem_ = system;
    item->style_ = system == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered;
    item->action_ = std::move(action);
    return item;
}

BarButtonItem::Ptr BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

BarButtonItem::Ptr BarButtonItem::flexibleSpace() { return withSystemItem(BarButtonSystemItem::FlexibleSpace); }

BarButtonItem::Ptr BarButtonItem::fixedSpace(double width) {
    auto item = withSystemItem(BarButtonSystemItem::FixedSpace);
    item->width_ = width;
    return item;
}

void BarButtonItem::setTitle(const std::string& title) {
    // Setting an equal title notifies no host, and setEnabled does the same; the other setters
    // notify even when the value is unchanged.
    if (title == title_) return;
    title_ = title;
    changed();
}

void BarButtonItem::setImage(std::shared_ptr<Image> image) {
    image_ = std::move(image);
    changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
    style_ = style;
    changed();
}

void BarButtonItem::setCustomView(std::shared_ptr<View> view) {
    customView_ = std::move(view);
    changed();
}

void BarButtonItem::setWidth(double width) {
    // Negative widths clamp to 0, which barItemWidth reads as sizing to content.
    width_ = std::max(0.0, width);
    changed();
}

void BarButtonItem::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    changed();
}

void BarButtonItem::setTintColor(std::optional<Color> color) {
    tintColor_ = std::move(color);
    changed();
}

std::string BarButtonItem::displayTitle() const {
    // An explicit title wins; picture items such as Camera, and the spaces, fall to default and
    // yield an empty string.
    if (!title_.empty() || !systemItem_) return title_;
    switch (*systemItem_) {
        case BarButtonSystemItem::Done: return "Done";
        case BarButtonSystemItem::Cancel: return "Cancel";
        case BarButtonSystemItem::Edit: return "Edit";
        case BarButtonSystemItem::Save: return "Save";
        case BarButtonSystemItem::Undo: return "Undo";
        case BarButtonSystemItem::Redo: return "Redo";
        case BarButtonSystemItem::Add: return "+";
        default: return {};
    }
}

void BarButtonItem::setTarget(const std::weak_ptr<void>& target, Action action) {
    target_ = target;
    hasTarget_ = !isEmptyWeak(target);
    action_ = std::move(action);
}

void BarButtonItem::setAction(Action action) {
    // After this, press runs the action with no target check.
    target_.reset();
    hasTarget_ = false;
    action_ = std::move(action);
}

bool BarButtonItem::isTargetGone() const { return hasTarget_ && target_.expired(); }

bool BarButtonItem::press() {
    if (!enabled_ || !action_ || isSpace()) return false;
    std::shared_ptr<void> keepTarget;
    if (hasTarget_) {
        // Holding the lock keeps the target alive for the whole action; a dead target makes the
        // press return false.
        keepTarget = target_.lock();
        if (!keepTarget) return false;
    }
    auto self = weak_from_this().lock();  // the action may drop the last owner
    auto action = action_;  // the action may replace itself
    action(*this);
    return true;
}

void BarButtonItem::addHost(const std::weak_ptr<BarItemHost>& host) {
    auto h = host.lock();
    if (!h) return;
    // Dead entries are pruned first, then hosts are compared by owner, so adding the same bar
    // twice keeps one entry.
    std::erase_if(hosts_, [](auto& w) { return w.expired(); });
    for (auto& w : hosts_)
        if (w.lock() == h) return;
    hosts_.push_back(host);
}

void BarButtonItem::removeHost(const BarItemHost* host) {
    std::erase_if(hosts_, [&](auto& w) {
        auto h = w.lock();
        return !h || h.get() == host;
    });
}

void BarButtonItem::changed() {
    // Iterates a copy because a host's callback may add or remove hosts, which would invalidate
    // iterators into hosts_.
    auto hosts = hosts_;
    for (auto& w : hosts)
        if (auto h = w.lock()) h->barItemDidChange(*this);
}

double barItemWidth(const BarButtonItem& item) {
    // Order matters: spaces, then custom views, then an explicit width, then content. Example: a
    // 20-point image and a 40-point title give max(20, 40) + 2 * 10 = 60; an item with neither
    // gives max(30, 20) = 30.
    if (item.isFlexibleSpace()) return 0;
    if (item.isFixedSpace()) return item.width();
    if (item.customView()) return item.width() > 0 ? item.width() : item.customView()->frame().width();
    if (item.width() > 0) return item.width();
    double content = 0;
    if (item.image()) content = item.image()->size().width;
    std::string title = item.displayTitle();
    if (!title.empty()) content = std::max(content, itemFont(item).sizeOfText(title).width);
    return std::max(kMinimumButtonWidth, content + 2 * kButtonPadding);
}

std::shared_ptr<View> makeBarItemView(const BarButtonItemPtr& item, double barHeight, const std::optional<Color>& tint) {
    if (!item || item->isSpace()) return nullptr;
    if (item->customView()) return item->customView();
    // Leaves 8 points of bar, capped at 30: a 44-point bar gives 30, a 32-point bar 24, anything
    // under 8 gives 0.
    double h = std::min(kButtonHeight, std::max(0.0, barHeight - 8));
    auto button = Button::create(ButtonType::Custom, Rect{0, 0, barItemWidth(*item), h});
    std::string title = item->displayTitle();
    if (item->image()) button->setImage(item->image());
    if (!title.empty() || !item->image()) button->setTitle(title);
    button->setFont(itemFont(*item));
    // Tint order is the item's own, then the bar's, then white; highlighted and disabled titles
    // use that colour at half and 0.35 of its alpha.
    Color color = item->tintColor() ? *item->tintColor() : tint ? *tint : Color::whiteColor();
    button->setTitleColor(color);
    button->setTitleColor(Color::rgba(color.r, color.g, color.b, color.a * 0.5), ControlState::Highlighted);
    button->setTitleColor(Color::rgba(color.r, color.g, color.b, color.a * 0.35), ControlState::Disabled);
    if (item->style() != BarButtonItemStyle::Plain) {
        button->layer().borderWidth = 1;
        button->layer().borderColor = Color::rgba(color.r, color.g, color.b, 0.6 * color.a);
        button->layer().cornerRadius = 5;
    }
    button->setEnabled(item->isEnabled());
    // The button holds the item only weakly, so it does not keep it alive; once the item is gone a
    // tap does nothing.
    std::weak_ptr<BarButtonItem> weakItem = item;
    button->addAction(ControlEvent::TouchUpInside, [weakItem](Control&) {
        if (auto it = weakItem.lock()) it->press();
    });
    return button;
}

}  // namespace ui
