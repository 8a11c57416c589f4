/*
 * Keeps a stack of screens, shows the top one between a navigation bar and a toolbar, and passes
 * rotation questions to it. Every push, pop and set goes through changeStack, which works out
 * which screens left, sets parents, copies the screens' navigation items into the bar and the top
 * screen's toolbar items into the toolbar, and swaps the top views. It then drives appearance
 * calls and delegate notices, right away or after kTransitionDuration when the change is animated
 * and on screen. The bar and toolbar exist from construction, but they are only added to a view in
 * loadView.
 */
#include "Platform/UI/NavigationController.h"

#include <algorithm>

#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/Toolbar.h"

namespace ui {
namespace {

bool contains(const std::vector<ViewControllerPtr>& list, const ViewControllerPtr& vc) {
    return std::find(list.begin(), list.end(), vc) != list.end();
}

}  // namespace

// The bars are made at screen size before any view exists. layoutContent sizes them again once the
// view loads. The toolbar starts hidden.
NavigationController::NavigationController() {
    Rect screen = screenBounds();
    bar_ = NavigationBar::create(Rect{0, 0, screen.width(), kBarHeight});
    bar_->setAutoresizingMask(FlexibleWidth | FlexibleBottomMargin);
    toolbar_ = Toolbar::create(Rect{0, screen.height() - kToolbarHeight, screen.width(), kToolbarHeight});
    toolbar_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    toolbar_->setHidden(true);
}

NavigationController::~NavigationController() = default;

std::shared_ptr<NavigationController> NavigationController::create(const ViewControllerPtr& root) {
    auto nav = std::make_shared<NavigationController>();
    if (root) nav->initWithRootViewController(root);
    return nav;
}

void NavigationController::initWithRootViewController(const ViewControllerPtr& root) {
    setViewControllers(root ? std::vector<ViewControllerPtr>{root} : std::vector<ViewControllerPtr>{}, false);
}

// ---- the stack ----

void NavigationController::pushViewController(const ViewControllerPtr& vc, bool animated) {
    if (!vc) {
        base::log("pushViewController: no screen to push");
        return;
    }
    // A screen already in this stack, held by another container or presenting, or the controller
    // itself, is logged and refused, so the stack never holds a duplicate.
    if (contains(stack_, vc)) {
        base::log("pushViewController: " + vc->className() + " is already in the navigation stack");
        return;
    }
    if (vc->parentViewController() || vc->presentingViewController() || vc.get() == this) {
        base::log("pushViewController: " + vc->className() + " is already held by another container");
        return;
    }
    auto stack = stack_;
    stack.push_back(vc);
    changeStack(std::move(stack), animated);
}

ViewControllerPtr NavigationController::popViewController(bool animated) {
    // The root is never popped. When one screen leaves, it is the last entry of `removed`, which
    // is what this returns.
    if (stack_.size() < 2) return nullptr;
    auto stack = stack_;
    stack.pop_back();
    auto removed = changeStack(std::move(stack), animated);
    return removed.empty() ? nullptr : removed.back();
}

std::vector<ViewControllerPtr> NavigationController::popToRootViewController(bool animated) {
    if (stack_.size() < 2) return {};
    return changeStack({stack_.front()}, animated);
}

std::vector<ViewControllerPtr> NavigationController::popToViewController(const ViewControllerPtr& vc, bool animated) {
    auto it = std::find(stack_.begin(), stack_.end(), vc);
    if (!vc || it == stack_.end()) return {};
    std::vector<ViewControllerPtr> stack(stack_.begin(), it + 1);
    // Asking to pop to the current top changes nothing and returns an empty list.
    if (stack.size() == stack_.size()) return {};
    return changeStack(std::move(stack), animated);
}

void NavigationController::setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated) {
    std::vector<ViewControllerPtr> stack;
    auto self = shared_from_this();
    for (auto& vc : controllers) {
        // Nulls, repeats (the first one is kept) and the controller itself are skipped silently. A
        // screen whose parent is already this controller is accepted, so the current screens can
        // be reordered.
        if (!vc || contains(stack, vc) || vc == self) continue;
        auto parent = vc->parentViewController();
        if ((parent && parent != self) || vc->presentingViewController()) {
            base::log("setViewControllers: " + vc->className() + " is already held by another container");
            continue;
        }
        stack.push_back(vc);
    }
    changeStack(std::move(stack), animated);
}

ViewControllerPtr NavigationController::visibleViewController() const {
    if (auto p = presentedViewController()) return p;
    if (auto top = topViewController()) {
        if (auto p = top->presentedViewController()) return p;
        return top;
    }
    return nullptr;
}

// The one place the stack changes. Returns the screens that left it, bottom first.
std::vector<ViewControllerPtr> NavigationController::changeStack(std::vector<ViewControllerPtr> stack, bool animated) {
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    auto oldTop = topViewController();
    std::vector<ViewControllerPtr> removed;
    // `removed` is computed against the old stack before it is replaced. It keeps the old
    // bottom-to-top order.
    for (auto& vc : stack_)
        if (!contains(stack, vc)) removed.push_back(vc);
    stack_ = std::move(stack);
    for (auto& vc : stack_) vc->setParent(self);
    auto newTop = topViewController();

    std::vector<NavigationItemPtr> items;
    for (auto& vc : stack_) items.push_back(vc->navigationItem());
    bar_->setItems(std::move(items), animated);
    toolbar_->setItems(newTop ? newTop->toolbarItems() : std::vector<BarButtonItemPtr>{});

    if (oldTop != newTop) {
        bool onScreen = isOnScreen();
        // An animation is only run when the controller is on screen, and appearance calls are only
        // made in that case too.
        bool animate = animated && onScreen;
        if (auto d = delegate(); d && newTop) d->willShowViewController(*this, *newTop, animate);
        if (isViewLoaded()) {
            if (oldTop && oldTop->isViewLoaded() && oldTop->view()->superview() == view())
                oldTop->view()->removeFromSuperview();
            if (newTop) installView(newTop);
        }
        bool oldLeft = oldTop && contains(removed, oldTop);
        if (onScreen) {
            if (oldTop) oldTop->beginAppearance(false, animate);
            if (newTop) newTop->beginAppearance(true, animate);
            // A screen that left the stack finishes now, so the transition does not keep it.
            if (oldLeft) oldTop->endAppearance();
        }
        std::weak_ptr<NavigationController> weakSelf = self;
        std::weak_ptr<ViewController> weakOld = oldLeft ? ViewControllerPtr{} : oldTop, weakNew = newTop;
        // The appearance sequence numbers are captured so that `finish` only ends an appearance
        // that has not been restarted since. In the same way, transitionSeq_ ensures that only the
        // latest transition clears transitioning_.
        auto oldSeq = oldTop ? oldTop->appearanceSequence() : 0, newSeq = newTop ? newTop->appearanceSequence() : 0;
        auto seq = ++transitionSeq_;
        auto finish = [weakSelf, weakOld, weakNew, oldSeq, newSeq, seq, onScreen, animate] {
            auto nav = weakSelf.lock();
            if (!nav) return;
            auto old = weakOld.lock();
            auto top = weakNew.lock();
            if (onScreen) {
                if (old && old->appearanceSequence() == oldSeq) old->endAppearance();
                if (top && top->appearanceSequence() == newSeq) top->endAppearance();
            }
            if (nav->transitionSeq_ == seq) nav->transitioning_ = false;
            if (auto d = nav->delegate(); d && top) d->didShowViewController(*nav, *top, animate);
        };
        if (animate) {
            transitioning_ = true;
            base::RunLoop::main().callLater(kTransitionDuration, finish);
        } else {
            finish();
        }
    }
    for (auto& vc : removed)
        if (vc->parentViewController() == self) vc->setParent({});
    if (auto tab = std::dynamic_pointer_cast<TabBarController>(parentViewController())) tab->updateTabBarVisibility();
    layoutContent();
    return removed;
}

void NavigationController::installView(const ViewControllerPtr& vc) {
    auto v = vc->view();
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v->setFrame(contentFrame());
    // The content view goes below the bar so the bar stays drawn on top of it.
    if (bar_->superview() == view())
        view()->insertSubviewBelow(v, bar_.get());
    else
        view()->addSubview(v);
}

// ---- bars ----

bool NavigationController::isNavigationBarHidden() const { return bar_->isHidden(); }

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    (void)animated;
    // The `animated` flag is ignored. Hiding either bar changes contentFrame, so the top view is
    // laid out again.
    bar_->setHidden(hidden);
    layoutContent();
}

bool NavigationController::isToolbarHidden() const { return toolbar_->isHidden(); }

void NavigationController::setToolbarHidden(bool hidden, bool animated) {
    (void)animated;
    toolbar_->setHidden(hidden);
    layoutContent();
}

void NavigationController::toolbarItemsDidChange(const ViewController& vc) {
    // Only the top screen's items reach the toolbar. Changes from screens lower in the stack wait
    // until they become the top.
    if (topViewController().get() == &vc) toolbar_->setItems(vc.toolbarItems());
}

// ---- view ----

void NavigationController::loadView() {
    auto v = View::create(screenBounds());
    setView(v);
    v->addSubview(bar_);
    v->addSubview(toolbar_);
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    bar_->setBackAction([weakSelf] {
        // The back button pops with animation. The action holds the controller weakly, so the bar
        // does not keep it alive.
        if (auto self = std::static_pointer_cast<NavigationController>(weakSelf.lock())) self->popViewController(true);
    });
    if (auto top = topViewController()) installView(top);
    layoutContent();
}

Rect NavigationController::contentFrame() const {
    Rect b = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds() : screenBounds();
    auto top = topViewController();
    unsigned edges = top ? top->edgesForExtendedLayout() : RectEdge::All;
    double y0 = 0, y1 = b.height();
    // The content starts under a bar only when the bar is translucent and the top screen extends
    // to that edge. For bounds 480 high, a bar ending at y 64 and a kToolbarHeight of 44, opaque
    // bars leave the content from 64 to 436, which is 372 high.
    if (!bar_->isHidden() && !(bar_->isTranslucent() && (edges & RectEdge::Top))) y0 = bar_->frame().maxY();
    if (!toolbar_->isHidden() && !(toolbar_->isTranslucent() && (edges & RectEdge::Bottom)))
        y1 = b.height() - kToolbarHeight;
    return Rect{0, y0, b.width(), std::max(0.0, y1 - y0)};
}

void NavigationController::layoutContent() {
    if (!isViewLoaded()) return;
    Rect b = view()->bounds();
    // The bar is pushed below the status bar only on system version 7 and later. Before that it
    // sits at the top of the view.
    double statusBar = Device::current().systemVersionNumber() >= 7 ? Application::shared().statusBarHeight() : 0;
    bar_->setFrame(Rect{0, statusBar, b.width(), kBarHeight});
    toolbar_->setFrame(Rect{0, b.height() - kToolbarHeight, b.width(), kToolbarHeight});
    // The top view is only resized while it is this view's subview, so a view that was moved
    // elsewhere is left alone.
    if (auto top = topViewController(); top && top->isViewLoaded() && top->view()->superview() == view())
        top->view()->setFrame(contentFrame());
}

std::vector<ViewControllerPtr> NavigationController::childrenOnScreen() const {
    // Only the top screen counts as on screen. Screens lower in the stack receive no appearance or
    // rotation calls through this.
    if (auto top = topViewController()) return {top};
    return {};
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const {
    // Rotation questions are passed to the top screen. With an empty stack, the base class
    // answers, and shouldAutorotate answers true.
    if (auto top = topViewController()) return top->shouldAutorotateToInterfaceOrientation(o);
    return ViewController::shouldAutorotateToInterfaceOrientation(o);
}

bool NavigationController::shouldAutorotate() const {
    auto top = topViewController();
    return !top || top->shouldAutorotate();
}

unsigned NavigationController::supportedInterfaceOrientations() const {
    if (auto top = topViewController()) return top->supportedInterfaceOrientations();
    return ViewController::supportedInterfaceOrientations();
}

}  // namespace ui
