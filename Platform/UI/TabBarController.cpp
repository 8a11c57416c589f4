/*
 * Implements tab bar items, the tab bar that draws them, and the controller that switches screens
 * with it. Each TabBarItem reports a change through one handler, which the TabBar installs on its
 * items and answers with realise(), discarding and rebuilding one slot view per item. A slot's
 * touch end calls TabBar::tapItem, which consults the bar's delegate; the controller's BarListener
 * is that delegate and passes the choice on to the controller's own delegate and to select().
 * select() swaps the child views, wrapping the swap in appearance calls while on screen, and
 * updateTabBarVisibility sizes the selected view around a bar it shows or hides.
 */
#include "Platform/UI/TabBarController.h"

#include <algorithm>

#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"

namespace ui {
namespace {

const Color kDefaultSelectedTint = Color::rgba(0, 122 / 255.0, 1);
const Color kUnselectedTint = Color::white(0.57);

// One slot of a tab bar: the item's picture over its title, and a badge at the top right.
class TabBarSlot : public View {
public:
    // The bar is held weakly because the bar owns its slots through slots_, and a strong pointer
    // back would form a cycle; shared_from_this needs the bar to be owned by a shared_ptr already.
    TabBarSlot(TabBar& bar, std::size_t index) : bar_(std::static_pointer_cast<TabBar>(bar.shared_from_this())), index_(index) {}
    std::string className() const override { return "TabBarButton"; }
    std::string text() const override { return title_ ? title_->text() : std::string(); }

    void build(const TabBarItem& item, bool selected, const Color& tint) {
        // The selected image is used only while the slot is selected and the item has one; with no
        // image at all no image view is made, and layoutParts skips it.
        auto image = selected && item.selectedImage() ? item.selectedImage() : item.image();
        if (image) {
            image_ = ImageView::withImage(image);
            image_->setUserInteractionEnabled(false);
            addSubview(image_);
        }
        title_ = Label::create();
        title_->setText(item.title());
        title_->setFont(Font::system(10));
        title_->setTextAlignment(TextAlignment::Center);
        title_->setTextColor(selected ? tint : kUnselectedTint);
        title_->setBackgroundColor(Color::clear());
        title_->setUserInteractionEnabled(false);
        addSubview(title_);
        if (item.badgeValue()) {
            badge_ = Label::create();
            badge_->setText(*item.badgeValue());
            badge_->setFont(Font::system(13));
            badge_->setTextAlignment(TextAlignment::Center);
            badge_->setTextColor(Color::whiteColor());
            badge_->setBackgroundColor(Color::rgba(1, 59 / 255.0, 48 / 255.0));
            badge_->layer().cornerRadius = 9;
            badge_->setUserInteractionEnabled(false);
            addSubview(badge_);
        }
        if (!item.isEnabled()) setAlpha(0.5);
    }

    // Runs from TabBar::layoutSlots after the slot's frame is set. The image is capped at 30 by 30
    // and centred in a 30-high band 4 from the top: a 24 by 20 image in a 64-wide slot lands at
    // (20, 9). The title is a 14-high strip ending 2 above the bottom.
    void layoutParts() {
        double w = bounds().width(), h = bounds().height();
        if (image_) {
            Size s = image_->image()->size();
            double iw = std::min(s.width, 30.0), ih = std::min(s.height, 30.0);
            image_->setFrame(Rect{(w - iw) / 2, 4 + (30 - ih) / 2, iw, ih});
        }
        title_->setFrame(Rect{0, h - 16, w, 14});
        if (badge_) {
            // Text width plus 10, never below 18, so with the 9 corner radius a badge whose text
            // is at most 8 wide is an 18 by 18 circle.
            double bw = std::max(18.0, Font::system(13).sizeOfText(badge_->text()).width + 10);
            badge_->setFrame(Rect{w / 2 + 6, 2, bw, 18});
        }
    }

    // The tap acts at touch end. tapItem may rebuild every slot, this one included, so nothing of
    // the slot is used after the call; once the bar is gone the tap does nothing.
    void touchesEnded(const std::vector<Touch>& touches) override {
        (void)touches;
        if (auto bar = bar_.lock()) bar->tapItem(index_);
    }
    void touchesBegan(const std::vector<Touch>& touches) override { (void)touches; }

private:
    std::weak_ptr<TabBar> bar_;
    std::size_t index_;
    std::shared_ptr<ImageView> image_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<Label> badge_;
};

}  // namespace

// ---- TabBarItem ----

void TabBarItem::setTitle(const std::string& title) {
    // An unchanged title or enabled flag sends no change and so causes no rebuild; the image,
    // selected image and badge setters always notify.
    if (title == title_) return;
    title_ = title;
    changed();
}

void TabBarItem::setImage(std::shared_ptr<Image> image) {
    image_ = std::move(image);
    changed();
}

void TabBarItem::setSelectedImage(std::shared_ptr<Image> image) {
    selectedImage_ = std::move(image);
    changed();
}

void TabBarItem::setBadgeValue(std::optional<std::string> value) {
    badge_ = std::move(value);
    changed();
}

void TabBarItem::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    changed();
}

void TabBarItem::changed() {
    if (onChange_) {
        // The handler is copied before it runs: if the call replaced onChange_, the running
        // function would otherwise be destroyed mid-call.
        auto f = onChange_;
        f();
    }
}

// ---- TabBar ----

TabBar::TabBar(Rect frame) : View(frame) { setBackgroundColor(Color::white(0.97)); }

TabBar::~TabBar() {
    for (auto& item : items_) item->setChangeHandler({});
}

void TabBar::describeState(std::map<std::string, std::string>& out) const {
    if (auto i = selectedIndex()) out["selected"] = std::to_string(*i);
}

void TabBar::setItems(std::vector<TabBarItemPtr> items, bool animated) {
    (void)animated;
    // Nulls go first. Old items lose their handler before the new ones get theirs, so an item in
    // both lists ends up with the new handler.
    std::erase(items, nullptr);
    for (auto& old : items_) old->setChangeHandler({});
    items_ = std::move(items);
    if (auto sel = selected_.lock(); sel && std::find(items_.begin(), items_.end(), sel) == items_.end())
        selected_.reset();
    // Each handler captures the bar weakly, so changing an item after the bar is destroyed calls
    // nothing.
    std::weak_ptr<View> weakSelf = weak_from_this();
    for (auto& item : items_)
        item->setChangeHandler([weakSelf] {
            if (auto self = weakSelf.lock()) static_cast<TabBar*>(self.get())->realise();
        });
    realise();
}

void TabBar::setSelectedItem(const TabBarItemPtr& item) {
    if (item && std::find(items_.begin(), items_.end(), item) != items_.end())
        selected_ = item;
    else
        selected_.reset();
    realise();
}

std::optional<std::size_t> TabBar::selectedIndex() const {
    auto sel = selected_.lock();
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == sel) return i;
    return std::nullopt;
}

void TabBar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    // The style only picks the background: Default is light grey, any other style black.
    setBackgroundColor(style == BarStyle::Default ? Color::white(0.97) : Color::black());
    realise();
}

void TabBar::setTintColor(std::optional<Color> color) {
    tintColor_ = std::move(color);
    realise();
}

void TabBar::setSelectedImageTintColor(std::optional<Color> color) {
    selectedTint_ = std::move(color);
    realise();
}

void TabBar::setBackgroundImage(std::shared_ptr<Image> image) {
    backgroundImage_ = std::move(image);
    touch();
}

bool TabBar::tapItem(std::size_t index) {
    if (index >= items_.size()) return false;
    // keep holds the bar alive while the delegate runs. A disabled item or a refusing delegate
    // leaves the selection as it was, so the return then says whether the item was already
    // selected; after didSelectItem it is read again, since the delegate may have changed it.
    auto keep = shared_from_this();
    auto item = items_[index];
    if (!item->isEnabled()) return selectedItem() == item;
    auto d = delegate();
    if (d && !d->shouldSelectItem(*this, *item)) return selectedItem() == item;
    setSelectedItem(item);
    if (d) d->didSelectItem(*this, *item);
    return selectedItem() == item;
}

void TabBar::realise() {
    // Every change rebuilds all slots; only slots still parented here are removed, so a slot moved
    // elsewhere is left where it is.
    for (auto& s : slots_)
        if (s->superview().get() == this) s->removeFromSuperview();
    slots_.clear();
    if (items_.empty()) return;
    auto sel = selected_.lock();
    Color tint = selectedTint_ ? *selectedTint_ : tintColor_ ? *tintColor_ : kDefaultSelectedTint;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto slot = std::make_shared<TabBarSlot>(*this, i);
        slot->build(*items_[i], items_[i] == sel, tint);
        addSubview(slot);
        slots_.push_back(slot);
    }
    layoutSlots();
}

void TabBar::layoutSlots() {
    if (slots_.empty()) return;
    // An equal share each: a 320-wide bar with 4 items gives 80-wide slots at x 0, 80, 160 and
    // 240.
    double w = bounds().width() / static_cast<double>(slots_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        slots_[i]->setFrame(Rect{w * static_cast<double>(i), 0, w, bounds().height()});
        static_cast<TabBarSlot*>(slots_[i].get())->layoutParts();
    }
}

void TabBar::setFrame(const Rect& frame) {
    Size old = bounds().size;
    View::setFrame(frame);
    if (!(old == bounds().size)) layoutSlots();
}

void TabBar::layoutSubviews() { layoutSlots(); }

Size TabBar::sizeThatFits(Size size) const { return Size{size.width > 0 ? size.width : bounds().width(), kHeight}; }

// ---- TabBarController ----

class TabBarController::BarListener : public TabBarDelegate {
public:
    explicit BarListener(TabBarController* owner) : owner_(owner) {}
    bool shouldSelectItem(TabBar& bar, TabBarItem& item) override {
        (void)bar;
        // An item the controller cannot map to a screen is refused; otherwise the controller's
        // delegate decides, and without one the answer is yes.
        auto index = owner_->indexOfItem(item);
        if (!index) return false;
        auto vc = owner_->controllers_[*index];
        auto d = owner_->delegate();
        return !d || d->shouldSelectViewController(*owner_, *vc);
    }
    void didSelectItem(TabBar& bar, TabBarItem& item) override {
        (void)bar;
        auto index = owner_->indexOfItem(item);
        if (!index) return;
        auto keep = owner_->shared_from_this();
        auto vc = owner_->controllers_[*index];
        owner_->select(*index);
        if (auto d = owner_->delegate()) d->didSelectViewController(*owner_, *vc);
    }

private:
    TabBarController* owner_;  // the controller owns this listener
};

TabBarController::TabBarController() {
    Rect screen = screenBounds();
    // The bar starts at the bottom of the screen; its flexible width and top margin keep it there
    // as its parent resizes, and updateTabBarVisibility places it again once the view exists.
    tabBar_ = TabBar::create(Rect{0, screen.height() - kBarHeight, screen.width(), kBarHeight});
    tabBar_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    listener_ = std::make_shared<BarListener>(this);
    tabBar_->setDelegate(listener_);
}

TabBarController::~TabBarController() = default;

std::optional<std::size_t> TabBarController::indexOfItem(const TabBarItem& item) const {
    auto items = tabBar_->items();
    // Items match by address, and the loop stops at the shorter of the two lists, so an item with
    // no screen at its index maps to none.
    for (std::size_t i = 0; i < items.size() && i < controllers_.size(); ++i)
        if (items[i].get() == &item) return i;
    return std::nullopt;
}

void TabBarController::setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated) {
    (void)animated;
    std::vector<ViewControllerPtr> list;
    for (auto& vc : controllers)
        if (vc && std::find(list.begin(), list.end(), vc) == list.end()) list.push_back(vc);
    auto self = shared_from_this();
    auto old = selectedViewController();
    // Take the old selection off screen when it leaves or changes.
    std::optional<std::size_t> keep;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == old) keep = i;
    bool onScreen = isOnScreen();
    // Only an old selection that leaves the list is taken down here, with disappearance calls only
    // while on screen; a kept selection needs no view change.
    if (old && !keep) {
        if (onScreen) old->beginAppearance(false, false);
        if (old->isViewLoaded() && isViewLoaded() && old->view()->superview() == view()) old->view()->removeFromSuperview();
        if (onScreen) old->endAppearance();
    }
    // A screen dropped from the list loses its parent only when this controller is that parent.
    for (auto& vc : controllers_)
        if (std::find(list.begin(), list.end(), vc) == list.end() && vc->parentViewController() == self)
            vc->setParent({});
    controllers_ = std::move(list);
    for (auto& vc : controllers_) vc->setParent(self);
    tabBarItemsDidChange();
    // The selection follows its screen to its new index: a screen at 2 now listed at 0 stays
    // selected as index 0. Otherwise selected_ is cleared first, so select(0) finds no old screen,
    // whose view was already removed above.
    if (keep) {
        selected_ = keep;
        tabBar_->setSelectedItem(tabBar_->items()[*keep]);
        updateTabBarVisibility();
    } else {
        selected_.reset();
        if (!controllers_.empty()) select(0);
    }
}

void TabBarController::tabBarItemsDidChange() {
    std::vector<TabBarItemPtr> items;
    for (auto& vc : controllers_) items.push_back(vc->tabBarItem());
    tabBar_->setItems(items);
    if (selected_ && *selected_ < items.size()) tabBar_->setSelectedItem(items[*selected_]);
}

ViewControllerPtr TabBarController::selectedViewController() const {
    return selected_ && *selected_ < controllers_.size() ? controllers_[*selected_] : nullptr;
}

void TabBarController::setSelectedIndex(std::size_t index) {
    if (index >= controllers_.size()) return;
    select(index);
}

void TabBarController::setSelectedViewController(const ViewControllerPtr& vc) {
    for (std::size_t i = 0; i < controllers_.size(); ++i)
        if (controllers_[i] == vc) select(i);
}

bool TabBarController::selectTab(std::size_t index) {
    if (index >= controllers_.size()) return false;
    // Goes through the bar as a tap, so both delegates are consulted; setSelectedIndex calls
    // select directly and asks no one.
    return tabBar_->tapItem(index);
}

void TabBarController::select(std::size_t index) {
    if (index >= controllers_.size()) return;
    auto keep = shared_from_this();
    auto old = selectedViewController();
    auto vc = controllers_[index];
    selected_ = index;
    // The bar is synced only when it differs, so a call from didSelectItem, after tapItem has set
    // the item, does not rebuild the bar a second time.
    if (tabBar_->selectedItem() != tabBar_->items()[index]) tabBar_->setSelectedItem(tabBar_->items()[index]);
    if (old == vc) return;
    bool onScreen = isOnScreen();
    if (isViewLoaded()) vc->view();  // the new screen's view loads before any appearance call
    // The steps interleave: the old screen begins disappearing, its view is removed, the new view
    // is installed and begins appearing, then the old and the new end in that order.
    if (onScreen && old) old->beginAppearance(false, false);
    if (old && old->isViewLoaded() && isViewLoaded() && old->view()->superview() == view()) old->view()->removeFromSuperview();
    installSelectedView();
    if (onScreen) vc->beginAppearance(true, false);
    if (onScreen && old) old->endAppearance();
    if (onScreen) vc->endAppearance();
}

void TabBarController::installSelectedView() {
    auto vc = selectedViewController();
    if (!vc || !isViewLoaded()) {
        updateTabBarVisibility();
        return;
    }
    auto v = vc->view();
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    if (v->superview() != view()) view()->insertSubviewBelow(v, tabBar_.get());
    updateTabBarVisibility();
}

bool TabBarController::isTabBarHiddenForSelection() const {
    auto nav = std::dynamic_pointer_cast<NavigationController>(selectedViewController());
    if (!nav) return false;
    // Only screens pushed above the root, index 1 on, are checked; the root's own flag does not
    // hide the bar.
    auto& stack = nav->viewControllers();
    for (std::size_t i = 1; i < stack.size(); ++i)
        if (stack[i]->hidesBottomBarWhenPushed()) return true;
    return false;
}

void TabBarController::updateTabBarVisibility() {
    bool hidden = isTabBarHiddenForSelection();
    tabBar_->setHidden(hidden);
    if (!isViewLoaded()) return;
    // With a 480-high view the bar sits at y 431 and the selected view is 431 high, or the full
    // 480 while the bar is hidden.
    Rect b = view()->bounds();
    tabBar_->setFrame(Rect{0, b.height() - kBarHeight, b.width(), kBarHeight});
    if (auto vc = selectedViewController(); vc && vc->isViewLoaded())
        vc->view()->setFrame(Rect{0, 0, b.width(), hidden ? b.height() : b.height() - kBarHeight});
}

std::shared_ptr<NavigationController> TabBarController::moreNavigationController() {
    if (!more_) {
        more_ = NavigationController::create();
        more_->setTitle("More");
    }
    return more_;
}

void TabBarController::loadView() {
    auto v = View::create(screenBounds());
    setView(v);
    v->addSubview(tabBar_);
    installSelectedView();
}

std::vector<ViewControllerPtr> TabBarController::childrenOnScreen() const {
    if (auto vc = selectedViewController()) return {vc};
    return {};
}

bool TabBarController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const {
    if (controllers_.empty()) return ViewController::shouldAutorotateToInterfaceOrientation(o);
    for (auto& vc : controllers_)
        if (!vc->shouldAutorotateToInterfaceOrientation(o)) return false;
    return true;
}

bool TabBarController::shouldAutorotate() const {
    auto vc = selectedViewController();
    return !vc || vc->shouldAutorotate();
}

unsigned TabBarController::supportedInterfaceOrientations() const {
    if (auto vc = selectedViewController()) return vc->supportedInterfaceOrientations();
    return ViewController::supportedInterfaceOrientations();
}

}  // namespace ui
