/*
 * Runs the screen's lifecycle: the view is made lazily on first view(), and appearance moves
 * through Appearing/Appeared/Disappearing/Disappeared in begin/end pairs that recurse into
 * childrenOnScreen(). Each beginAppearance bumps appearanceSeq_, and the delayed callbacks of
 * presentation and dismissal compare it so that a transition overtaken by a newer one is not
 * ended. Rotation hooks run on the screen first, then its children. Modal presentation links a
 * host's presented_ to the presented screen's weak presenting_, and dismissal unwinds the whole
 * chain above a host.
 */
#include "Platform/UI/ViewController.h"

#include <algorithm>

#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/Window.h"

namespace ui {

// LandscapeLeft and LandscapeRight are swapped; every other device value (face up, face down,
// unknown) gives no interface orientation.
std::optional<InterfaceOrientation> interfaceOrientationForDevice(DeviceOrientation o) {
    switch (o) {
        case DeviceOrientation::Portrait: return InterfaceOrientation::Portrait;
        case DeviceOrientation::PortraitUpsideDown: return InterfaceOrientation::PortraitUpsideDown;
        // the interface turns against the device
        case DeviceOrientation::LandscapeLeft: return InterfaceOrientation::LandscapeRight;
        case DeviceOrientation::LandscapeRight: return InterfaceOrientation::LandscapeLeft;
        default: return std::nullopt;
    }
}

ViewController::ViewController() = default;

ViewController::~ViewController() = default;

// The screen in the orientation the interface has (which lags the device's when the screens
// refuse to turn).
Rect ViewController::screenBounds() {
    // With a portrait size of 320x480 and a landscape status bar, the result is {0, 0, 480, 320}.
    Size p = Device::current().portraitScreenSize();
    bool landscape = isLandscape(Application::shared().statusBarOrientation());
    return landscape ? Rect{0, 0, p.height, p.width} : Rect{0, 0, p.width, p.height};
}

// ---- the view ----

std::shared_ptr<View> ViewController::view() {
    // loading_ stops a call to view() from inside loadView from recursing; that call gets view_ as
    // it stands, possibly null. `keep` holds the screen alive while its hooks run. viewDidLoad
    // runs after loading_ is cleared, so it may call view() freely.
    if (!view_ && !loading_) {
        auto keep = weak_from_this().lock();
        loading_ = true;
        loadView();
        if (!view_) setView(View::create(screenBounds()));
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    // The old view's controller link is cleared only when it still points here, so a view that has
    // since been handed to another screen keeps its link.
    if (view == view_) return;
    if (view_ && view_->viewController().get() == this) view_->setViewController({});
    view_ = std::move(view);
    if (view_) view_->setViewController(weak_from_this());
}

void ViewController::loadView() { setView(View::create(screenBounds())); }

// ---- appearance ----

void ViewController::beginAppearance(bool appearing, bool animated) {
    // `keep` holds this screen alive through hooks that may drop its last owner. A repeated begin
    // in the same direction returns before the sequence moves.
    auto keep = weak_from_this().lock();
    if (appearing) {
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        appearance_ = Appearance::Appearing;
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
        appearance_ = Appearance::Disappearing;
    }
    ++appearanceSeq_;
    appearanceAnimated_ = animated;
    // Appearing loads the view first, so viewWillAppear can rely on it.
    if (appearing) {
        view();
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
    }
    for (auto& child : childrenOnScreen()) child->beginAppearance(appearing, animated);
}

void ViewController::endAppearance() {
    auto keep = weak_from_this().lock();
    // Only a transition in progress is completed; otherwise nothing runs, children included. The
    // animated flag is the one stored by the matching begin.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (auto& child : childrenOnScreen()) child->endAppearance();
}

// ---- rotation ----

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const {
    // With this default, supportedInterfaceOrientations yields maskOf(Portrait) = 1 << 1 = 2.
    return o == InterfaceOrientation::Portrait;
}

unsigned ViewController::supportedInterfaceOrientations() const {
    unsigned mask = 0;
    for (auto o : {InterfaceOrientation::Portrait, InterfaceOrientation::PortraitUpsideDown,
                   InterfaceOrientation::LandscapeLeft, InterfaceOrientation::LandscapeRight})
        if (shouldAutorotateToInterfaceOrientation(o)) mask |= maskOf(o);
    return mask;
}

InterfaceOrientation ViewController::interfaceOrientation() const {
    return Application::shared().statusBarOrientation();
}

// The screen's hook runs before its children's, recursively down the shown children.
void ViewController::notifyWillRotate(InterfaceOrientation o, double duration) {
    willRotateToInterfaceOrientation(o, duration);
    for (auto& child : childrenOnScreen()) child->notifyWillRotate(o, duration);
}

void ViewController::notifyWillAnimateRotation(InterfaceOrientation o, double duration) {
    willAnimateRotationToInterfaceOrientation(o, duration);
    for (auto& child : childrenOnScreen()) child->notifyWillAnimateRotation(o, duration);
}

void ViewController::notifyDidRotate(InterfaceOrientation from) {
    didRotateFromInterfaceOrientation(from);
    for (auto& child : childrenOnScreen()) child->notifyDidRotate(from);
}

// ---- title and items ----

void ViewController::setTitle(const std::string& title) {
    title_ = title;
    // Only items that already exist are retitled; items made later take title_ when created.
    if (navigationItem_) navigationItem_->setTitle(title);
    if (tabBarItem_) tabBarItem_->setTitle(title);
}

const NavigationItemPtr& ViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = NavigationItem::create(title_);
    return navigationItem_;
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
    if (!tabBarItem_) tabBarItem_ = TabBarItem::create(title_, nullptr, 0);
    return tabBarItem_;
}

void ViewController::setTabBarItem(std::shared_ptr<TabBarItem> item) {
    tabBarItem_ = std::move(item);
    // Only a tab-bar controller that is the direct parent is told.
    if (auto tab = std::dynamic_pointer_cast<TabBarController>(parentViewController())) tab->tabBarItemsDidChange();
}

void ViewController::setToolbarItems(std::vector<BarButtonItemPtr> items, bool animated) {
    (void)animated;
    toolbarItems_ = std::move(items);
    // Only a navigation controller that is the direct parent is told.
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(parentViewController()))
        nav->toolbarItemsDidChange(*this);
}

// ---- containers ----

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // Walks the weak parent links upward and returns the nearest match.
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto tab = std::dynamic_pointer_cast<TabBarController>(p)) return tab;
    return nullptr;
}

ViewController::Ptr ViewController::rootAncestor() {
    auto cur = shared_from_this();
    while (auto p = cur->parent_.lock()) cur = p;
    return cur;
}

// ---- modal presentation ----

namespace {

std::shared_ptr<Window> windowFor(ViewController& vc) {
    // Reads the window of an already loaded view without forcing a load; otherwise uses the key
    // window.
    if (vc.isViewLoaded()) {
        if (Window* w = vc.view()->window())
            return std::static_pointer_cast<Window>(w->shared_from_this());
    }
    return Window::keyWindow();
}

}  // namespace

void ViewController::presentViewController(const Ptr& vc, bool animated, Completion completion) {
    // Screens already presented or held by a container are refused, so a screen has one place on
    // screen.
    if (!vc || vc.get() == this) return;
    if (vc->presentingViewController() || vc->parentViewController()) {
        base::log("presentViewController: the screen is already shown elsewhere");
        return;
    }
    // The outermost container presents; over a presented screen, the newest one does.
    auto host = rootAncestor();
    while (host->presented_) host = host->presented_;
    // Guards against presenting the outermost container of this screen, or the screen already on
    // top, onto itself.
    if (host == vc) return;
    host->presented_ = vc;
    vc->presenting_ = host;

    // vc->view() loads the presented view here if needed, and it covers the window at once.
    if (auto window = windowFor(*host)) window->addPresentedView(vc->view());
    // Hooks fire only while the host is on screen: the host's willDisappear comes before vc's
    // willAppear.
    bool onScreen = host->isOnScreen();
    if (onScreen) {
        host->beginAppearance(false, animated);
        vc->beginAppearance(true, animated);
    }
    std::weak_ptr<ViewController> weakHost = host, weakVc = vc;
    // The sequences captured now let the delayed callback skip an end that a newer appearance
    // change has superseded; weak pointers keep the callback from holding either screen alive.
    auto hostSeq = host->appearanceSeq_, vcSeq = vc->appearanceSeq_;
    base::RunLoop::main().callLater(animated ? kPresentationDuration : 0,
                                    [weakHost, weakVc, hostSeq, vcSeq, onScreen, completion = std::move(completion)] {
                                        if (onScreen) {
                                            auto h = weakHost.lock();
                                            if (h && h->appearanceSeq_ == hostSeq) h->endAppearance();
                                            auto v = weakVc.lock();
                                            if (v && v->appearanceSeq_ == vcSeq) v->endAppearance();
                                        }
                                        if (completion) completion();
                                    });
}

void ViewController::dismissViewController(bool animated, Completion completion) {
    // `self` keeps this screen alive while the chain above the host is torn down.
    auto self = shared_from_this();
    Ptr host;
    // A screen that presents is the host; a presented screen that presents nothing is dismissed by
    // its presenter.
    if (presented_) {
        host = self;
    } else if (auto p = presenting_.lock()) {
        host = p;
    } else {
        auto root = rootAncestor();
        // The root check stops a root from delegating to itself.
        if (root != self && (root->presented_ || root->presenting_.lock())) {
            root->dismissViewController(animated, std::move(completion));
            return;
        }
        return;  // nothing presented here
    }

    // Everything above the host goes: the newest screen disappears, the host comes back.
    std::vector<Ptr> chain;
    // The chain runs from the host's presented screen to the newest one; chain.back() needs at
    // least one entry.
    for (auto p = host->presented_; p; p = p->presented_) chain.push_back(p);
    auto top = chain.back();
    // Read before the views are removed, since it decides whether any hooks run.
    bool onScreen = top->isOnScreen();
    host->presented_.reset();
    for (auto& p : chain) {
        p->presenting_.reset();
        if (p->isViewLoaded()) p->view()->removeFromSuperview();
    }
    // The last screen of the chain has no presented_ link to clear.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->presented_.reset();
    // Only the top screen and the host get hooks; screens in between are removed without any.
    if (onScreen) {
        top->beginAppearance(false, animated);
        host->beginAppearance(true, animated);
    }
    std::weak_ptr<ViewController> weakHost = host;
    auto hostSeq = host->appearanceSeq_, topSeq = top->appearanceSeq_;
    // The dismissed screens are kept until their didDisappear has been called.
    base::RunLoop::main().callLater(animated ? kPresentationDuration : 0,
                                    [weakHost, chain, hostSeq, topSeq, onScreen, completion = std::move(completion)] {
                                        if (onScreen) {
                                            // The top screen's didDisappear comes before the
                                            // host's didAppear, each skipped when a newer change
                                            // intervened.
                                            if (chain.back()->appearanceSeq_ == topSeq) chain.back()->endAppearance();
                                            auto h = weakHost.lock();
                                            if (h && h->appearanceSeq_ == hostSeq) h->endAppearance();
                                        }
                                        if (completion) completion();
                                    });
}

}  // namespace ui
