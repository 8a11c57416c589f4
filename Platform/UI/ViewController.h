#pragma once
// View controllers: a screen's logic around its view. The view is made on first use (loadView,
// then viewDidLoad). Containers (navigation and tab-bar controllers), the window and modal
// presentation call the appearance hooks in the platform's order: the screen going away gets
// willDisappear, the screen coming gets willAppear, then didDisappear and didAppear. They flow
// only while the container is itself on screen (the window's root, or presented).
//
// Screens are shared objects (std::make_shared); a container owns its children and the
// children's links up to it (parentViewController, navigationController, tabBarController) are
// weak. A presenting screen owns what it presents until it is dismissed.
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Geometry/Geometry.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/NavigationItem.h"
#include "Platform/UI/View.h"

namespace ui {

class NavigationController;
class TabBarController;
class TabBarItem;

// The orientations of the interface, with the platform's values (landscape left and right are
// the device's right and left: the interface turns against the device).
enum class InterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

// Masks of orientations: bit (1 << orientation).
struct InterfaceOrientationMask {
    enum : unsigned {
        Portrait = 1u << 1,
        PortraitUpsideDown = 1u << 2,
        LandscapeRight = 1u << 3,
        LandscapeLeft = 1u << 4,
        Landscape = LandscapeLeft | LandscapeRight,
        AllButUpsideDown = Portrait | Landscape,  // 26
        All = AllButUpsideDown | PortraitUpsideDown,
    };
};

inline unsigned maskOf(InterfaceOrientation o) { return 1u << static_cast<unsigned>(o); }
inline bool isLandscape(InterfaceOrientation o) {
    return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}
// The interface orientation that matches a device orientation (none for face up/down, unknown).
std::optional<InterfaceOrientation> interfaceOrientationForDevice(DeviceOrientation o);

// Edges a screen's view may extend under bars (top 1, left 2, bottom 4, right 8).
struct RectEdge {
    enum : unsigned { None = 0, Top = 1, Left = 2, Bottom = 4, Right = 8, All = 15 };
};

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    using Ptr = std::shared_ptr<ViewController>;
    using Completion = std::function<void()>;

    // Seconds a presentation or dismissal takes when animated.
    static constexpr double kPresentationDuration = 0.3;

    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    static Ptr create() { return std::make_shared<ViewController>(); }

    // The class name for dumps and the Robot's class paths; every subclass answers its own.
    virtual std::string className() const { return "ViewController"; }

    // ---- the view ----
    // Loads the view on first use: loadView(), then viewDidLoad().
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    // Replaces the view (null unloads it; the next view() loads again).
    void setView(std::shared_ptr<View> view);
    // Makes the view: a plain view of the screen's bounds. Overrides call setView.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}

    // ---- appearance ----
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    // True between didAppear and willDisappear (also while appearing).
    bool isOnScreen() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared; }

    virtual void didReceiveMemoryWarning() {}

    // ---- rotation ----
    // Whether the screen turns to `o`; portrait only unless overridden.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const;
    // False holds the interface where it stands; the navigation and tab bar controllers ask the
    // screen they show.
    virtual bool shouldAutorotate() const { return true; }
    // The orientations the screen supports: by default those shouldAutorotate… accepts.
    virtual unsigned supportedInterfaceOrientations() const;
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation o, double duration) {
        (void)o;
        (void)duration;
    }
    virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation o, double duration) {
        (void)o;
        (void)duration;
    }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) { (void)from; }
    // The orientation of the interface now (the status bar's).
    InterfaceOrientation interfaceOrientation() const;

    // ---- title and items ----
    const std::string& title() const { return title_; }
    // Also titles the navigation item and the tab bar item.
    virtual void setTitle(const std::string& title);
    // Made on first use, titled with the screen's title.
    const NavigationItemPtr& navigationItem();
    std::shared_ptr<TabBarItem> tabBarItem();
    void setTabBarItem(std::shared_ptr<TabBarItem> item);
    // Items the navigation controller's toolbar shows while this screen is on top.
    const std::vector<BarButtonItemPtr>& toolbarItems() const { return toolbarItems_; }
    void setToolbarItems(std::vector<BarButtonItemPtr> items, bool animated = false);

    // ---- containers ----
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    // The nearest navigation controller among the containers holding this screen.
    std::shared_ptr<NavigationController> navigationController() const;
    // The nearest tab-bar controller among the containers holding this screen.
    std::shared_ptr<TabBarController> tabBarController() const;
    // The children whose appearance follows this screen's (the shown child of a container).
    virtual std::vector<Ptr> childrenOnScreen() const { return {}; }

    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool on) { hidesBottomBarWhenPushed_ = on; }
    unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
    void setEdgesForExtendedLayout(unsigned edges) { edgesForExtendedLayout_ = edges; }
    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool on) { wantsFullScreenLayout_ = on; }

    // ---- modal presentation ----
    // Presents `vc` over the whole window. The presentation is made by the outermost container
    // holding this screen; when that one already presents a screen, the newest presented screen
    // presents `vc` on top of it. The view covers the window at once; didAppear, the presenter's
    // didDisappear and `completion` follow after kPresentationDuration (animated) or on the next
    // turn of the run loop.
    void presentViewController(const Ptr& vc, bool animated, Completion completion = {});
    void presentModalViewController(const Ptr& vc, bool animated) { presentViewController(vc, animated); }
    // Dismisses the screen this one presents (and all it presents in turn); when it presents
    // nothing, asks the screen that presented it (or its container) to dismiss it.
    void dismissViewController(bool animated, Completion completion = {});
    void dismissModalViewController(bool animated) { dismissViewController(animated); }
    Ptr presentedViewController() const { return presented_; }
    Ptr presentingViewController() const { return presenting_.lock(); }
    Ptr modalViewController() const { return presented_; }

    // ---- used by containers and the window ----
    // Calls the appearance hooks on this screen and the children on screen. A call that does not
    // change the state (appearing twice) is ignored.
    void beginAppearance(bool appearing, bool animated);
    void endAppearance();
    // Rotation hooks on this screen and its children on screen.
    void notifyWillRotate(InterfaceOrientation o, double duration);
    void notifyWillAnimateRotation(InterfaceOrientation o, double duration);
    void notifyDidRotate(InterfaceOrientation from);
    // Moves with every appearance change; a delayed end of a transition applies only when no
    // newer change came in between.
    std::uint64_t appearanceSequence() const { return appearanceSeq_; }
    void setParent(const std::weak_ptr<ViewController>& parent) { parent_ = parent; }
    // The outermost container holding this screen (itself when none).
    Ptr rootAncestor();

protected:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return appearance_; }
    // The size the default view takes: the screen's bounds in the interface's orientation.
    static Rect screenBounds();

private:
    std::shared_ptr<View> view_;
    bool loading_ = false;
    std::string title_;
    NavigationItemPtr navigationItem_;
    std::shared_ptr<TabBarItem> tabBarItem_;
    std::vector<BarButtonItemPtr> toolbarItems_;
    std::weak_ptr<ViewController> parent_;
    bool hidesBottomBarWhenPushed_ = false;
    unsigned edgesForExtendedLayout_ = RectEdge::All;
    bool wantsFullScreenLayout_ = false;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    std::uint64_t appearanceSeq_ = 0;
    Ptr presented_;
    std::weak_ptr<ViewController> presenting_;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace ui
