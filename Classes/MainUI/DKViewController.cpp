/*
 * Base for every screen. It replaces the screen's view with a client view, draws its own title bar
 * (CustomNavigationBar) in place of the platform one, and mirrors the navigation item's left and
 * right bar items onto that bar's two buttons. viewDidLoad builds the client view and the bar, and
 * viewWillAppear adds the help button and lays out the logo header. The keyboard observers live
 * from viewDidAppear until viewDidDisappear. refreshTitleBarButtons alone decides what the bar
 * shows: the setters call it, and so does the ItemHost whenever a shown item changes. List screens
 * re-lay their tables and page bars around the keyboard through layoutListViews.
 */
#include "Classes/MainUI/DKViewController.h"

#include <algorithm>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKConfigCache.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKImageObject.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/NavigationItem.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Toolbar.h"

namespace {

const char* const kWillShow = "UIKeyboardWillShowNotification";
const char* const kDidShow = "UIKeyboardDidShowNotification";
const char* const kDidHide = "UIKeyboardDidHideNotification";

// Widest title the left button grows to.
constexpr double kMaxLeftButtonWidth = 100;

}  // namespace

// Tells the screen when an item shown on its title bar changes (a new title, enabled state).
class DKViewController::ItemHost : public ui::BarItemHost {
public:
    // Holds a raw pointer that the destructor clears, because bar items keep a shared pointer to
    // this host that can outlive the screen.
    explicit ItemHost(DKViewController* owner) : owner_(owner) {}
    void barItemDidChange(const ui::BarButtonItem&) override {
        if (owner_) owner_->refreshTitleBarButtons();
    }
    DKViewController* owner_;
};

// One host per screen, created with it, so refreshTitleBarButtons can subscribe it to items.
DKViewController::DKViewController() : itemHost_(std::make_shared<ItemHost>(this)) {}

DKViewController::~DKViewController() {
    itemHost_->owner_ = nullptr;
    unregisterForKeyboardNotifications();
    clientView_.reset();
    helpButton_.reset();
    // Posted last, from the destructor, with only this screen's address as the object; receivers
    // get no usable screen through it.
    base::NotificationCenter::defaultCenter().post(kViewControllerDeallocNotification, static_cast<const void*>(this));
}

std::shared_ptr<ui::View> clientViewOf(const ui::ViewController& screen) {
    // Null for screens that are not DKViewControllers, or before the view loads.
    if (auto* dk = dynamic_cast<const DKViewController*>(&screen)) return dk->clientView();
    return nullptr;
}

// ---- derived values ----

DravikAppDelegate* DKViewController::appDelegate() { return DravikAppDelegate::current(); }
DKUserDefaults& DKViewController::userDefaults() { return DKUserDefaults::instance(); }
DKImageObject& DKViewController::imgObject() { return DKImageObject::instance(); }
DKConfigCache& DKViewController::configCache() { return DKConfigCache::instance(); }

// Both are 0 until viewDidLoad makes the client view.
double DKViewController::width() const { return clientView_ ? clientView_->bounds().width() : 0; }
double DKViewController::height() const { return clientView_ ? clientView_->bounds().height() : 0; }

// ---- life cycle ----

void DKViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    deserialized();
    // From system version 7 on, the view is kept from extending under the bars.
    if (ui::Device::current().systemVersionNumber() >= 7) setEdgesForExtendedLayout(ui::RectEdge::None);
    // The platform bar is hidden because CustomNavigationBar takes its place.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);

    auto client = ui::View::create(view()->bounds());
    client->setUserInteractionEnabled(true);
    // The client view becomes the screen's view itself, so clientView_ and view() are the same
    // view from here on.
    setView(client);
    clientView_ = client;

    // The bar is 64 points tall from version 7 on and 44 points before that; DKTableViewController
    // insets its table by this height.
    double barHeight = ui::Device::current().systemVersionNumber() >= 7 ? 64 : 44;
    navigationBar_ = CustomNavigationBar::create(ui::Rect{0, 0, client->bounds().width(), barHeight}, kBarTitle);
    auto self = std::static_pointer_cast<DKViewController>(weak_from_this().lock());
    // The delegate is set only when the screen is owned by a shared pointer; otherwise the bar has
    // no delegate.
    if (self) navigationBar_->setDelegate(std::static_pointer_cast<CustomNavigationBarDelegate>(self));
    client->addSubview(navigationBar_);
    // Items that were set before the view loaded are shown now that the bar exists.
    refreshTitleBarButtons();
}

void DKViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The button is made at most once per screen, and only when the screen asks for it and the
    // help setting is on.
    if (addHelpButton_ && !helpButton_ && userDefaults().isShowHelp()) {
        ui::Rect b = view()->bounds();
        std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
        // The action holds the screen weakly, so the button does not keep the screen alive.
        helpButton_ = DKFunction::createHelpButton_selector_frame(
            weakSelf,
            [weakSelf](ui::Control&) {
                if (auto self = std::static_pointer_cast<DKViewController>(weakSelf.lock())) self->doHelp();
            },
            ui::Rect{b.width() - 50, b.height() - 46, 48, 48});
        helpButton_->setAutoresizingMask(ui::AutoresizingAll);
        view()->addSubview(helpButton_);
    }
    refreshTitleBarButtons();
    resetSubViewFrame();
}

void DKViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // Observers exist only while the screen is on display, so a screen that is not showing does
    // not re-lay itself for another screen's keyboard.
    registerForKeyboardNotifications();
}

void DKViewController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    unregisterForKeyboardNotifications();
}

void DKViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    ui::ViewController::didRotateFromInterfaceOrientation(from);
    resetSubViewFrame();
}

bool DKViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) const {
    // Either every orientation is allowed or none is, as the setting says.
    return userDefaults().needScreenVHChange();
}

void DKViewController::resetSubViewFrame() {
    if (!isViewLoaded()) return;
    DKUserDefaults& defaults = userDefaults();
    // The logo header is used only for screens whose identiferId() is -1, only in portrait, and
    // only when the skin asks for it.
    bool takesHeader = identiferId() == -1 && defaults.needLogoHeader() && isVertical();
    if (takesHeader && defaults.hideNavigationBar()) {
        if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
    }
    if (takesHeader) {
        auto v = view();
        double h = base::intAt(defaults.logoHeader(), "height");
        // The height before an earlier shift: laying out again must not shrink the view twice.
        ui::Rect f = v->frame();
        // For example, a 480-point view and a 50-point header give a view frame of {0, 50, w, 430}
        // and logoShift_ 50. On the next call the bounds are 430 and y equals 50, so 50 is added
        // back and the frame stays the same.
        double fullHeight = v->bounds().height() + (logoShift_ != 0 && f.y() == logoShift_ ? logoShift_ : 0);
        double w = v->bounds().width();
        auto header = v->viewWithTag(kLogoHeaderTag);
        // When the lookup finds nothing, or finds the view itself, the skin's logo image is made
        // the header.
        if (!header || header == v) {
            // The skin's logo title fills the band unless the screen brought a header of its own.
            auto logo = ui::ImageView::create(ui::Rect{0, 0, w, h});
            logo->setTag(kLogoHeaderTag);
            logo->setImage(defaults.skin_logoTitle());
            v->addSubview(logo);
            header = logo;
        }
        // The band lies above the client view, which is the screen's view here: the header sits
        // just above its top edge, over the space the view moved away from.
        header->setFrame(ui::Rect{0, -h, w, h});
        header->setHidden(false);
        // clientView_ is the screen's view here, so this moves the view down by h and shortens it
        // by h.
        if (clientView_) clientView_->setFrame(ui::Rect{0, h, w, fullHeight - h});
        logoShift_ = h;
    }
    // Runs on every layout, whether or not a header was placed.
    setLoginButton();
}

// ---- title-bar buttons ----

void DKViewController::backBarButton(const std::string& title) {
    leftBarButton_withStyle_selector(title, static_cast<int>(ui::BarButtonItemStyle::Plain), &DKViewController::popIfOnTop);
}

void DKViewController::popIfOnTop() {
    auto nav = navigationController();
    // Popping only while this screen is on top keeps a late tap from popping some other screen.
    if (nav && nav->topViewController().get() == this) nav->popViewController(true);
}

namespace {

ui::BarButtonItemPtr makeItem(const std::string& title, int style, const std::weak_ptr<void>& target,
                              DKViewController::BarAction action) {
    // Styles outside 0..2 are clamped, so 5 becomes 2 and -1 becomes 0.
    auto s = static_cast<ui::BarButtonItemStyle>(std::clamp(style, 0, 2));
    return ui::BarButtonItem::withTitle(title, s, target, [action = std::move(action)](ui::BarButtonItem&) {
        // An empty action makes a button that does nothing.
        if (action) action();
    });
}

}  // namespace

void DKViewController::leftBarButton_withStyle_selector(const std::string& title, int style, BarAction action) {
    setLeftBarButtonItem(makeItem(title, style, weak_from_this(), std::move(action)));
}

void DKViewController::rightBarButton_withStyle_selector(const std::string& title, int style, BarAction action) {
    setRightBarButtonItem(makeItem(title, style, weak_from_this(), std::move(action)));
}

ui::BarButtonItemPtr DKViewController::leftBarButtonItem() { return navigationItem()->leftBarButtonItem(); }

ui::BarButtonItemPtr DKViewController::shownLeftBarButtonItem() {
    // The order of precedence is the hide flag, then the screen's own item, then a back item,
    // which the navigation item can also hide.
    if (hidesLeftBarItems_) return nullptr;
    if (auto own = navigationItem()->leftBarButtonItem()) return own;
    if (navigationItem()->hidesBackButton()) return nullptr;
    auto nav = navigationController();
    if (!nav) return nullptr;
    const auto& stack = nav->viewControllers();
    auto self = shared_from_this();
    auto at = std::find(stack.begin(), stack.end(), self);
    // The root screen, or a screen that is not in the stack, gets no back item.
    if (at == stack.end() || at == stack.begin()) return nullptr;
    // The back item is made once and reused, so refreshTitleBarButtons sees the same item each
    // time and keeps its subscription.
    if (!automaticBack_) {
        automaticBack_ = makeItem(kBackTitle, static_cast<int>(ui::BarButtonItemStyle::Plain), weak_from_this(),
                                  memberAction(&DKViewController::popIfOnTop));
    }
    return automaticBack_;
}

void DKViewController::setLeftBarButtonItem(ui::BarButtonItemPtr item) {
    navigationItem()->setLeftBarButtonItem(std::move(item));
    refreshTitleBarButtons();
}

ui::BarButtonItemPtr DKViewController::rightBarButtonItem() { return navigationItem()->rightBarButtonItem(); }

void DKViewController::setRightBarButtonItem(ui::BarButtonItemPtr item) {
    navigationItem()->setRightBarButtonItem(std::move(item));
    refreshTitleBarButtons();
}

std::string DKViewController::rightBarButtonItemTitle() {
    auto item = rightBarButtonItem();
    return item ? item->title() : std::string();
}

void DKViewController::setRightBarButtonItemTitle(const std::string& title) {
    if (auto item = rightBarButtonItem()) item->setTitle(title);  // the item host refreshes the bar
    refreshTitleBarButtons();
}

void DKViewController::setHidesLeftBarItems(bool on) {
    hidesLeftBarItems_ = on;
    refreshTitleBarButtons();
}

void DKViewController::setHidesRightBarItems(bool on) {
    hidesRightBarItems_ = on;
    refreshTitleBarButtons();
}

void DKViewController::refreshTitleBarButtons() {
    auto left = shownLeftBarButtonItem();
    auto right = hidesRightBarItems_ ? nullptr : navigationItem()->rightBarButtonItem();
    // On each side the host leaves the previously shown item and joins the new one, so only the
    // items being shown call back into this screen.
    for (auto* pair : {&shownLeft_, &shownRight_}) {
        auto& now = pair == &shownLeft_ ? left : right;
        if (*pair != now) {
            if (*pair) (*pair)->removeHost(itemHost_.get());
            if (now) now->addHost(itemHost_);
            *pair = now;
        }
    }
    // Before the view loads, only the subscriptions are updated.
    if (!navigationBar_) return;
    showItem(left, true);
    showItem(right, false);
}

void DKViewController::showItem(const ui::BarButtonItemPtr& item, bool left) {
    auto& button = left ? navigationBar_->leftBtn() : navigationBar_->rigthBtn();
    auto& customSlot = left ? leftCustomView_ : rightCustomView_;
    auto custom = item ? item->customView() : nullptr;
    // A previous custom view leaves the bar only if it is still in the bar and is not the one
    // being shown now.
    if (auto old = customSlot.lock(); old && old != custom && old->superview().get() == navigationBar_.get())
        old->removeFromSuperview();
    customSlot = custom;
    const double top = CustomNavigationBar::contentTop();
    if (custom) {
        // A view of the screen's own (a segmented control) sits in the button's place.
        ui::Rect f = custom->frame();
        double x = left ? 10 : navigationBar_->bounds().width() - 10 - f.width();
        // The custom view sits 10 points from its edge and is centred in a 44-point band below
        // contentTop: a view 30 points tall with contentTop 20 gets y 27.
        custom->setFrame(ui::Rect{x, top + (44 - f.height()) / 2, f.width(), f.height()});
        if (custom->superview() != navigationBar_) navigationBar_->addSubview(custom);
        // The bar button is hidden while a custom view stands in its place.
        button->setHidden(true);
        return;
    }
    if (!item) {
        // With no item, the title is cleared and the button is hidden.
        button->setTitle(std::nullopt);
        button->setHidden(true);
        return;
    }
    std::string title = item->displayTitle();
    button->setTitle(title);
    button->setImage(item->image());
    button->setEnabled(item->isEnabled());
    button->setHidden(false);
    if (left) {
        // Long titles ("重新登录") widen the left button instead of being cut.
        button->setFont(ui::Font::system(15));
        double needed = ui::Font::system(15).sizeOfText(title).width + 10;
        ui::Rect f = button->frame();
        // The width is the text width plus 10, kept within 44..100: a 60-point title gives 70 and
        // a 10-point one gives 44. The right button keeps its frame.
        button->setFrame(ui::Rect{f.x(), f.y(), std::clamp(needed, 44.0, kMaxLeftButtonWidth), f.height()});
    }
}

void DKViewController::leftButtonClick() {
    // Uses the shown item, so the automatic back item is pressed too.
    if (auto item = shownLeftBarButtonItem()) item->press();
}

void DKViewController::rightButtonClick() {
    // A hidden right item is not pressed.
    if (hidesRightBarItems_) return;
    if (auto item = rightBarButtonItem()) item->press();
}

// ---- help ----

void DKViewController::doHelp() {
    // The help path defaults on first use and is then kept.
    if (!helpUrl_) helpUrl_ = kDefaultHelpUrl;
    const DKClass* cls = userDefaults().class_("DKWebViewController");
    if (!cls) return;
    // The URL is the current server address followed by the help path. Nothing happens if the web
    // class is not registered or cannot be made, and the page is shown only under a navigation
    // controller.
    auto web = cls->create<ui::ViewController>(userDefaults().current_ServerUrl() + *helpUrl_);
    if (!web) return;
    web->setTitle(kHelpTitle);
    if (auto nav = navigationController()) nav->pushViewController(web, true);
}

// ---- server answers and alerts ----

bool DKViewController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    DKErrorManagement::instance().doError_returnMessage(code, message);
    // Always reports the error as handled.
    return true;
}

bool DKViewController::getServerSuccess_returnMessage(const std::string&, const std::string& message) {
    // The message becomes the alert's title, with an empty body, no delegate and a single button.
    ui::AlertView::create(message, "", {}, std::nullopt, {"确定"})->show();
    return true;
}

std::shared_ptr<ui::AlertView> DKViewController::messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
    const std::string& title, const std::string& message, std::weak_ptr<ui::AlertViewDelegate> delegate,
    const std::optional<std::string>& cancelButtonTitle, const std::optional<std::string>& otherButtonTitle) {
    std::vector<std::string> others;
    // There is at most one extra button; with no cancel title, the alert has only that one.
    if (otherButtonTitle) others.push_back(*otherButtonTitle);
    auto alert = ui::AlertView::create(title, message, std::move(delegate), cancelButtonTitle, std::move(others));
    alert->show();
    return alert;
}

// ---- first responder and orientation ----

std::shared_ptr<ui::View> DKViewController::findFirstResponder() {
    return isViewLoaded() ? findFirstResponderInView(view()) : nullptr;
}

std::shared_ptr<ui::View> DKViewController::findFirstResponderInView(const std::shared_ptr<ui::View>& view) {
    if (!view) return nullptr;
    // Depth first, with the view itself checked before its subviews; null when no view in the tree
    // is the first responder.
    if (view->isFirstResponder()) return view;
    for (const auto& sub : view->subviews()) {
        if (sub->isFirstResponder()) return sub;
        if (auto found = findFirstResponderInView(sub)) return found;
    }
    return nullptr;
}

bool DKViewController::isVertical() {
    ui::Rect b = view()->bounds();
    // A square view counts as not vertical.
    return b.width() < b.height();
}

// ---- keyboard ----

void DKViewController::registerForKeyboardNotifications() {
    // The flag keeps registration single, so repeated viewDidAppear calls add no duplicate
    // observers, and unregistering does nothing when nothing was added.
    if (keyboardRegistered_) return;
    keyboardRegistered_ = true;
    auto& center = base::NotificationCenter::defaultCenter();
    center.addObserver(this, kWillShow, nullptr, [this](const base::Notification& n) { keyboardWillShown(n); });
    center.addObserver(this, kDidShow, nullptr, [this](const base::Notification& n) { keyboardDidShown(n); });
    center.addObserver(this, kDidHide, nullptr, [this](const base::Notification& n) { keyboardDidHidden(n); });
}

void DKViewController::unregisterForKeyboardNotifications() {
    if (!keyboardRegistered_) return;
    keyboardRegistered_ = false;
    auto& center = base::NotificationCenter::defaultCenter();
    center.removeObserver(this, kWillShow);
    center.removeObserver(this, kDidShow);
    center.removeObserver(this, kDidHide);
}

template <class F>
void DKViewController::guardKeyboard(F&& body) {
    // Errors inside keyboard handling are reported with code "100" instead of reaching the
    // notification center; thrown types other than these two still propagate.
    try {
        body();
    } catch (const base::Exception& e) {
        DKErrorManagement::instance().doError_returnMessage("100", e.reason());
    } catch (const std::exception& e) {
        DKErrorManagement::instance().doError_returnMessage("100", e.what());
    }
}

void DKViewController::keyboardWillShown(const base::Notification&) {
    // A "Done" key added for an earlier number pad goes away.
    guardKeyboard([] { ui::Keyboard::shared().removeAccessoryKeys(); });
}

void DKViewController::keyboardDidShown(const base::Notification& notification) {
    guardKeyboard([&] {
        double k = 0;
        if (const base::Value* bounds = base::dictAt(notification.userInfo, "UIKeyboardBoundsUserInfoKey")) {
            // The keyboard height is 0 when the bounds entry, or its height, is missing or is not
            // a number.
            if (auto it = bounds->find("height"); it != bounds->end() && it->is_number()) k = it->get<double>();
        }
        if (isListScreen()) {
            double t = 0;
            if (auto tab = tabBarController()) t = tab->tabBar()->frame().height();
            // For example, a tab bar of 49, a client height of 416 and a keyboard of 216 give a
            // table height of 249 - kPageBarHeight. The tab bar's height is added back because the
            // keyboard's height counts from the bottom of the screen, which the tab bar also
            // occupies.
            layoutListViews(t + height() - k - kPageBarHeight);
        }
        auto responder = findFirstResponder();
        auto* input = responder ? dynamic_cast<ui::TextInput*>(responder.get()) : nullptr;
        // Only number pads get the Done key, and keyboardWillShown removes it before the next
        // keyboard shows.
        if (input && input->keyboardType() == ui::KeyboardType::NumberPad) {
            std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
            ui::Keyboard::shared().addAccessoryKey(kDoneKeyTitle, [weakSelf] {
                if (auto self = std::static_pointer_cast<DKViewController>(weakSelf.lock())) self->doneButton();
            });
        }
    });
}

void DKViewController::keyboardDidHidden(const base::Notification&) {
    guardKeyboard([&] {
        // Back to full height once the keyboard is gone.
        if (isListScreen()) layoutListViews(height() - kPageBarHeight);
    });
}

void DKViewController::layoutListViews(double tableHeight) {
    if (!clientView_) return;
    double w = width();
    for (const auto& sub : clientView_->subviews()) {
        // Tables and list grids go to the top with the given height, and every toolbar, a
        // DKSectionBar included, goes just below them at kPageBarHeight; other subviews are left
        // untouched.
        if (isTableOrGrid(*sub))
            sub->setFrame(ui::Rect{0, 0, w, tableHeight});
        else if (dynamic_cast<ui::Toolbar*>(sub.get()))
            sub->setFrame(ui::Rect{0, tableHeight, w, kPageBarHeight});
    }
}

bool DKViewController::isTableOrGrid(const ui::View& view) {
    if (dynamic_cast<const ui::TableView*>(&view)) return true;
    std::string name = view.className();
    // Grid views are recognised only by their class name.
    return name == "ListCell" || name == "CustomListCell" || name == "LookupCell";
}

void DKViewController::doneButton() {
    auto responder = ui::View::firstResponder();
    if (!responder) return;
    // Any other first responder keeps the keyboard.
    if (dynamic_cast<ui::TextField*>(responder.get()) || dynamic_cast<ui::TextView*>(responder.get()))
        responder->resignFirstResponder();
}

std::shared_ptr<ui::Toolbar> DKViewController::addPageBar(bool withSearch,
                                                          const std::shared_ptr<DKPageBarDelegate>& delegate) {
    auto bar = DKUIToolkit::getPageBar_delegate(withSearch, delegate);
    // Placed along the bottom of the client view; the flexible top margin keeps it there when the
    // view resizes.
    bar->setFrame(ui::Rect{0, height() - kPageBarHeight, width(), kPageBarHeight});
    bar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    clientView()->addSubview(bar);
    return bar;
}
