/*
 * Turns the top item of a stack of navigation items into subviews: a title label or the item's
 * title view, the left items or a back button, and the right items. realise rebuilds all of these
 * whenever the stack, the style, the tint, an item or a bar button changes. layoutParts then
 * places them without rebuilding. The bar registers itself as host of each shown bar button and as
 * change handler of each item in the stack, and undoes both registrations when the parts are
 * rebuilt or the bar is destroyed.
 */
#include "Platform/UI/NavigationBar.h"

#include <algorithm>

#include "Platform/UI/Button.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"

namespace ui {
namespace {

const Color kDefaultTint = Color::rgba(0, 122 / 255.0, 1);

// Every style other than Default counts as dark, which selects a black background and white text
// and tint.
bool isDark(BarStyle s) { return s != BarStyle::Default; }

}  // namespace

NavigationBar::NavigationBar(Rect frame) : View(frame) { setBackgroundColor(Color::white(0.97)); }

// Clearing the handlers and host registrations stops items and buttons from calling back into a
// bar that is being destroyed.
NavigationBar::~NavigationBar() {
    for (auto& item : items_) item->setChangeHandler({});
    for (auto& b : watchedButtons_) b->removeHost(this);
}

void NavigationBar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    setBackgroundColor(isDark(style) ? Color::black() : Color::white(0.97));
    realise();
}

void NavigationBar::setTintColor(std::optional<Color> color) {
    tintColor_ = std::move(color);
    realise();
}

void NavigationBar::setTranslucent(bool on) {
    translucent_ = on;
    touch();
}

void NavigationBar::setBackgroundImage(std::shared_ptr<Image> image) {
    backgroundImage_ = std::move(image);
    touch();
}

void NavigationBar::watch(const NavigationItemPtr& item) {
    // The handler holds the bar weakly, so an item never keeps its bar alive. Setting the handler
    // again replaces the earlier one, which is why calling watch again on an item already in the
    // stack is harmless.
    std::weak_ptr<View> weakSelf = weak_from_this();
    item->setChangeHandler([weakSelf] {
        if (auto self = weakSelf.lock()) static_cast<NavigationBar*>(self.get())->realise();
    });
}

void NavigationBar::unwatch(const NavigationItemPtr& item) { item->setChangeHandler({}); }

void NavigationBar::setItems(std::vector<NavigationItemPtr> items, bool animated) {
    (void)animated;
    // Null items are dropped before anything else. Only items that leave the stack are unwatched,
    // so items that stay keep a handler throughout.
    std::erase(items, nullptr);
    for (auto& old : items_)
        if (std::find(items.begin(), items.end(), old) == items.end()) unwatch(old);
    items_ = std::move(items);
    for (auto& item : items_) watch(item);
    realise();
}

void NavigationBar::pushNavigationItem(const NavigationItemPtr& item, bool animated) {
    // A null item or one already in the stack is ignored, so the stack never holds duplicates.
    if (!item || std::find(items_.begin(), items_.end(), item) != items_.end()) return;
    auto items = items_;
    items.push_back(item);
    setItems(std::move(items), animated);
}

NavigationItemPtr NavigationBar::popNavigationItem(bool animated) {
    if (items_.empty()) return nullptr;
    auto items = items_;
    auto top = items.back();
    items.pop_back();
    setItems(std::move(items), animated);
    return top;
}

void NavigationBar::pressBack() {
    if (backAction_) {
        // The action is copied before it runs, so it keeps working even if it replaces backAction_
        // while running.
        auto action = backAction_;
        action();
    } else if (items_.size() > 1) {
        popNavigationItem(true);
    }
}

void NavigationBar::barItemDidChange(const BarButtonItem& item) {
    (void)item;
    realise();
}

// Every part from the previous top item is removed first, then rebuilt from scratch. A part is
// detached only while this bar is still its superview, so a view that was moved elsewhere in the
// meantime is left where it is.
void NavigationBar::realise() {
    auto drop = [this](const std::shared_ptr<View>& v) {
        if (v && v->superview().get() == this) v->removeFromSuperview();
    };
    drop(titleView_);
    drop(titleLabel_);
    drop(backButton_);
    for (auto& v : leftViews_) drop(v);
    for (auto& v : rightViews_) drop(v);
    titleView_.reset();
    titleLabel_.reset();
    backButton_.reset();
    leftViews_.clear();
    rightViews_.clear();
    for (auto& b : watchedButtons_) b->removeHost(this);
    watchedButtons_.clear();

    auto top = topItem();
    if (!top) return;
    // An explicit tint wins. Otherwise the tint is white on a dark bar and kDefaultTint on a light
    // one.
    Color tint = tintColor_ ? *tintColor_ : isDark(barStyle_) ? Color::whiteColor() : kDefaultTint;
    std::weak_ptr<BarItemHost> host =
        std::static_pointer_cast<BarItemHost>(std::static_pointer_cast<NavigationBar>(shared_from_this()));

    if (top->titleView()) {
        titleView_ = top->titleView();
        addSubview(titleView_);
    } else {
        titleLabel_ = Label::create();
        titleLabel_->setFont(Font::boldSystem(17));
        titleLabel_->setTextColor(isDark(barStyle_) ? Color::whiteColor() : Color::black());
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setBackgroundColor(Color::clear());
        titleLabel_->setText(top->title());
        addSubview(titleLabel_);
    }

    auto addItems = [&](const std::vector<BarButtonItemPtr>& items, std::vector<std::shared_ptr<View>>& views) {
        for (auto& item : items) {
            item->addHost(host);
            watchedButtons_.push_back(item);
            if (auto v = makeBarItemView(item, bounds().height(), tint)) {
                // A hidden bar leaves an item's own view where its screen shows it (a screen that
                // hides this bar puts its items on a title bar of its own).
                if (isHidden() && v == item->customView() && v->superview() && v->superview().get() != this)
                    continue;
                addSubview(v);
                views.push_back(v);
            }
        }
    };
    if (!top->leftBarButtonItems().empty()) {
        addItems(top->leftBarButtonItems(), leftViews_);
    } else if (auto back = backItem(); back && !top->hidesBackButton()) {
        std::string title = back->backBarButtonItem() ? back->backBarButtonItem()->title() : back->title();
        if (title.empty()) title = "Back";
        backButton_ = Button::create(ButtonType::Custom);
        backButton_->setTitle(title);
        backButton_->setFont(Font::system(17));
        backButton_->setTitleColor(tint);
        backButton_->setTitleColor(Color::rgba(tint.r, tint.g, tint.b, tint.a * 0.5), ControlState::Highlighted);
        Size s = Font::system(17).sizeOfText(title);
        // The width is the title's width plus 20, capped at 120. A 60-wide title gives 80, and a
        // 200-wide title gives 120.
        backButton_->setFrame(Rect{0, 0, std::min(s.width + 20, 120.0), 30});
        std::weak_ptr<View> weakSelf = weak_from_this();
        backButton_->addAction(ControlEvent::TouchUpInside, [weakSelf](Control&) {
            if (auto self = weakSelf.lock()) static_cast<NavigationBar*>(self.get())->pressBack();
        });
        addSubview(backButton_);
    }
    addItems(top->rightBarButtonItems(), rightViews_);
    layoutParts();
}

void NavigationBar::layoutParts() {
    double h = bounds().height();
    auto centre = [h](const std::shared_ptr<View>& v, double x) {
        Rect f = v->frame();
        v->setFrame(Rect{x, (h - f.height()) / 2, f.width(), f.height()});
        return f.width();
    };
    // Left parts are laid out from kEdgeMargin rightward, each one followed by kItemSpacing. Right
    // items are laid out from the right edge inward, so the first right item ends up rightmost.
    double left = kEdgeMargin;
    if (backButton_) left += centre(backButton_, left) + kItemSpacing;
    for (auto& v : leftViews_) left += centre(v, left) + kItemSpacing;
    double right = bounds().width() - kEdgeMargin;
    for (auto& v : rightViews_) {
        right -= v->frame().width();
        centre(v, right);
        right -= kItemSpacing;
    }
    // The title is centred in the bar when it fits between the sides, else in the room left.
    double room = std::max(0.0, right - left);
    if (titleLabel_) {
        double w = std::min(room, Font::boldSystem(17).sizeOfText(titleLabel_->text()).width);
        double x = (bounds().width() - w) / 2;
        // For example, in a 320-wide bar with left at 100 and right at 315, the room is 215. A
        // title 150 wide centred in the bar would start at 85, which is inside the left items, so
        // it is centred in the room instead, at 100 + (215 − 150) / 2 = 132.5.
        if (x < left || x + w > right) x = left + (room - w) / 2;
        titleLabel_->setFrame(Rect{x, 0, w, h});
    } else if (titleView_) {
        Rect f = titleView_->frame();
        double w = std::min(room, f.width());
        double x = (bounds().width() - w) / 2;
        if (x < left || x + w > right) x = left + (room - w) / 2;
        titleView_->setFrame(Rect{x, (h - f.height()) / 2, w, f.height()});
    }
}

void NavigationBar::setFrame(const Rect& frame) {
    Size old = bounds().size;
    View::setFrame(frame);
    // Parts are relaid only when the size changes, so moving the bar costs nothing.
    if (!(old == bounds().size)) layoutParts();
}

void NavigationBar::layoutSubviews() { layoutParts(); }

// The width asked for is kept when it is positive, otherwise the current width is used. The height
// is always kHeight.
Size NavigationBar::sizeThatFits(Size size) const { return Size{size.width > 0 ? size.width : bounds().width(), kHeight}; }

}  // namespace ui
