#pragma once
// The navigation controller: a stack of screens, the top one shown. It owns its screens; a screen
// popped that nobody else holds is destroyed as soon as the returned pointer is dropped. The
// stack changes at once. Only the top screen's view is inside the controller's view, under the
// navigation bar (44 high below the status bar, hidden on request) and above the toolbar (shown
// on request, with the top screen's toolbar items).
//
// Appearance (while the controller is on screen): the old top gets willDisappear, the new top
// willAppear, then the old top didDisappear and the new top didAppear. Animated, the two "did"
// calls come after kTransitionDuration on the run loop's clock — except that a screen that left
// the stack gets its didDisappear at once, so that it is not kept alive by the transition.
#include <memory>
#include <vector>

#include "Platform/UI/ViewController.h"

namespace ui {

class NavigationBar;
class NavigationController;
class Toolbar;

// Every operation has a default, so a delegate answers only what it cares about.
class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController& nav, ViewController& vc, bool animated) {
        (void)nav, (void)vc, (void)animated;
    }
    virtual void didShowViewController(NavigationController& nav, ViewController& vc, bool animated) {
        (void)nav, (void)vc, (void)animated;
    }
};

class NavigationController : public ViewController {
public:
    static constexpr double kTransitionDuration = 0.35;
    static constexpr double kBarHeight = 44;
    static constexpr double kToolbarHeight = 44;
    static constexpr double kStatusBarHeight = 20;

    NavigationController();
    ~NavigationController() override;
    static std::shared_ptr<NavigationController> create(const ViewControllerPtr& root = nullptr);
    std::string className() const override { return "NavigationController"; }

    // Makes `root` the only screen (for controllers made with make_shared by subclasses).
    void initWithRootViewController(const ViewControllerPtr& root);

    // ---- the stack ----
    // Pushing null, a screen already in the stack or a screen held by another container is
    // refused (logged).
    virtual void pushViewController(const ViewControllerPtr& vc, bool animated);
    // The popped screen; null when only the root is left.
    virtual ViewControllerPtr popViewController(bool animated);
    // The popped screens, bottom first; empty when only the root is there.
    virtual std::vector<ViewControllerPtr> popToRootViewController(bool animated);
    // Pops the screens above `vc`; empty when `vc` is not in the stack.
    virtual std::vector<ViewControllerPtr> popToViewController(const ViewControllerPtr& vc, bool animated);
    // Replaces the stack (nulls and repeats dropped); screens no longer in it are released.
    virtual void setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated = false);
    const std::vector<ViewControllerPtr>& viewControllers() const { return stack_; }
    ViewControllerPtr topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The screen presented by this controller (or the top screen) if any, else the top screen.
    ViewControllerPtr visibleViewController() const;
    bool isTransitioning() const { return transitioning_; }

    // ---- bars ----
    const std::shared_ptr<NavigationBar>& navigationBar() const { return bar_; }
    bool isNavigationBarHidden() const;
    void setNavigationBarHidden(bool hidden, bool animated = false);
    const std::shared_ptr<Toolbar>& toolbar() const { return toolbar_; }
    bool isToolbarHidden() const;
    void setToolbarHidden(bool hidden, bool animated = false);

    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { delegate_ = std::move(d); }

    // ---- ViewController ----
    void loadView() override;
    std::vector<ViewControllerPtr> childrenOnScreen() const override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const override;
    // The top screen may hold the interface where it stands.
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;

    // Where the top screen's view goes, in the controller's view.
    Rect contentFrame() const;
    // Places the bars and the top screen's view for the current size and flags.
    void layoutContent();
    // The top screen changed its toolbar items.
    void toolbarItemsDidChange(const ViewController& vc);

private:
    std::vector<ViewControllerPtr> changeStack(std::vector<ViewControllerPtr> stack, bool animated);
    void installView(const ViewControllerPtr& vc);

    std::vector<ViewControllerPtr> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<Toolbar> toolbar_;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    bool transitioning_ = false;
    std::uint64_t transitionSeq_ = 0;
};

using NavigationControllerPtr = std::shared_ptr<NavigationController>;

}  // namespace ui
