/*
 * Tests NavigationController stacks built from recording Screen controllers, whose callbacks go
 * into the fixture's journal, which take() returns and clears. SetUp makes root screen A, wraps it
 * in a navigation controller and shows it, so stack changes produce appearance callbacks; a
 * controller that is never shown serves where a test wants none. The tests check callback order
 * for plain and animated push and pop, with the run loop's advance finishing animations after
 * kTransitionDuration. They also cover how long popped screens live, stack replacement and refusal
 * of duplicates, the delegate, and how the bar and toolbar follow the top screen and share the
 * view's space.
 */
#include "Platform/Base/Log.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Toolbar.h"
#include "tests/Platform/Screens/ScreensFixture.h"

using namespace screens_test;
using ui::NavigationController;

namespace {

// root is held here as well as by nav, so a test that expects A to be destroyed must reset root
// first.
struct Navigation : ScreensTest {
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<Screen> root;

    void SetUp() override {
        ScreensTest::SetUp();
        root = screen("A", journal);
        nav = NavigationController::create(root);
        show(nav);
    }
    // Only the top screen's view is inside the navigation controller's view.
    std::vector<std::string> screensInView() const {
        // Maps each subview of nav's view back to its controller and keeps only the names of
        // Screen controllers; subviews without one are skipped.
        std::vector<std::string> out;
        for (auto& v : nav->view()->subviews())
            if (auto s = std::dynamic_pointer_cast<Screen>(v->viewController())) out.push_back(s->name());
        return out;
    }
};

// view() loads lazily: the first call runs loadView and then viewDidLoad, and later calls return
// the same view with no new events.
TEST_F(Navigation, ViewLoadsOnceOnFirstUseAndKnowsItsController) {
    auto b = screen("B", journal);
    EXPECT_FALSE(b->isViewLoaded());
    auto v = b->view();
    EXPECT_EQ(b->view(), v);
    EXPECT_EQ(take(), (Events{"B.loadView", "B.viewDidLoad"}));
    EXPECT_EQ(v->viewController(), b);
}

// A plain push loads the new view before any appearance call, then runs the will pair (old, new)
// and the did pair (old, new). Resetting b first leaves nav as the only owner, so the pop destroys
// B right after its didDisappear.
TEST_F(Navigation, PushAndPopCallAppearanceInThePlatformsOrder) {
    auto b = screen("B", journal);
    nav->pushViewController(b, false);
    EXPECT_EQ(take(), (Events{"B.loadView", "B.viewDidLoad", "A.willDisappear", "B.willAppear", "A.didDisappear",
                              "B.didAppear"}));
    EXPECT_EQ(screensInView(), Events{"B"});
    EXPECT_EQ(b->navigationController(), nav);

    b.reset();
    nav->popViewController(false);
    EXPECT_EQ(take(), (Events{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear", "B.destroyed"}));
    EXPECT_EQ(screensInView(), Events{"A"});
}

// The stack changes at once, but the did callbacks wait until the run loop passes
// kTransitionDuration. Advancing 0.01 less shows nothing, and the final 0.01 completes the
// transition.
TEST_F(Navigation, AnimatedPushFinishesAfterTheTransitionTime) {
    nav->pushViewController(screen("B", journal), true);
    EXPECT_EQ(nav->viewControllers().size(), 2u);  // the stack changes at once
    EXPECT_EQ(take(), (Events{"B.loadView", "B.viewDidLoad", "A.willDisappear", "B.willAppear"}));
    EXPECT_TRUE(nav->isTransitioning());
    base::RunLoop::main().advance(NavigationController::kTransitionDuration - 0.01);
    EXPECT_TRUE(take().empty());
    base::RunLoop::main().advance(0.01);
    EXPECT_EQ(take(), (Events{"A.didDisappear", "B.didAppear"}));
    EXPECT_FALSE(nav->isTransitioning());
}

// The second push starts while the first is still animating. After advancing 1 second, A and B
// each disappear once, B never gets didAppear, and C's didAppear comes last.
TEST_F(Navigation, TransitionsStartedBeforeTheLastEndedStayBalanced) {
    auto b = screen("B", journal);
    nav->pushViewController(b, true);
    nav->pushViewController(screen("C", journal), true);
    base::RunLoop::main().advance(1);
    auto events = take();
    // A and C end on screen states that match; B never gets a didAppear it cannot balance.
    EXPECT_EQ(std::count(events.begin(), events.end(), "A.didDisappear"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "B.didDisappear"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "B.didAppear"), 0);
    EXPECT_EQ(events.back(), "C.didAppear");
}

// A popped screen that nobody holds is destroyed as soon as the returned pointer goes, also in
// the middle of an animated transition.
TEST_F(Navigation, PoppedScreenNobodyHoldsIsDestroyedAtOnce) {
    // Runs the plain case, then the animated one. In both, the popped B is destroyed at once,
    // after its didDisappear. In the animated case A's didAppear comes only once the run loop
    // advances.
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "not animated");
        nav->pushViewController(screen("B", journal), false);
        take();
        nav->popViewController(animated);
        auto events = take();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "B.destroyed");
        EXPECT_NE(std::find(events.begin(), events.end(), "B.didDisappear"), events.end());
        base::RunLoop::main().advance(1);
        EXPECT_EQ(take(), animated ? Events{"A.didAppear"} : Events{});
    }
}

// The returned pointer keeps B alive, but the pop has already detached it from its parent and from
// nav. B.destroyed appears only when kept is reset.
TEST_F(Navigation, PoppedScreenLivesWhileSomeoneHoldsIt) {
    nav->pushViewController(screen("B", journal), false);
    take();
    auto kept = nav->popViewController(false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(take().back(), "A.didAppear");
    EXPECT_EQ(kept->parentViewController(), nullptr);
    EXPECT_EQ(kept->navigationController(), nullptr);
    kept.reset();
    EXPECT_EQ(take(), Events{"B.destroyed"});
}

// With only the root on the stack, pop returns null, popToRoot returns an empty list, and no
// callbacks run.
TEST_F(Navigation, PopOfTheRootDoesNothing) {
    EXPECT_EQ(nav->popViewController(false), nullptr);
    EXPECT_TRUE(nav->popToRootViewController(false).empty());
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_TRUE(take().empty());
}

// Popped screens come back bottom to top, B then C. Only C (the old top) and A get appearance
// calls; B gets none. The inner block holds popped, so both screens are destroyed on leaving it,
// in no fixed order, hence the sort.
TEST_F(Navigation, PopToRootDestroysEveryScreenAbove) {
    nav->pushViewController(screen("B", journal), false);
    nav->pushViewController(screen("C", journal), false);
    take();
    {
        auto popped = nav->popToRootViewController(false);
        ASSERT_EQ(popped.size(), 2u);
        EXPECT_EQ(std::static_pointer_cast<Screen>(popped[0])->name(), "B");
        EXPECT_EQ(std::static_pointer_cast<Screen>(popped[1])->name(), "C");
        EXPECT_EQ(take(), (Events{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
    }
    auto gone = take();
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (Events{"B.destroyed", "C.destroyed"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(screensInView(), Events{"A"});
}

// Pops C and D, which sit above B. Popping to a screen that is not on the stack returns an empty
// list and leaves the stack as it was.
TEST_F(Navigation, PopToViewControllerKeepsItAndBelow) {
    auto b = screen("B", journal);
    nav->pushViewController(b, false);
    nav->pushViewController(screen("C", journal), false);
    nav->pushViewController(screen("D", journal), false);
    EXPECT_EQ(nav->popToViewController(b, false).size(), 2u);
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_TRUE(nav->popToViewController(screen("X", journal), false).empty());
    EXPECT_EQ(nav->viewControllers().size(), 2u);
}

// The null entry and the duplicate d are dropped, leaving two entries with d on top. root was
// reset beforehand, so A is destroyed along with B when the stack is replaced. c is adopted by nav
// without loading its view.
TEST_F(Navigation, SetViewControllersReplacesTheStack) {
    nav->pushViewController(screen("B", journal), false);
    auto c = screen("C", journal), d = screen("D", journal);
    root.reset();
    take();
    nav->setViewControllers({c, d, nullptr, d}, false);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController(), d);
    EXPECT_FALSE(c->isViewLoaded());  // only the top screen is shown
    EXPECT_EQ(screensInView(), Events{"D"});
    auto events = take();
    EXPECT_NE(std::find(events.begin(), events.end(), "A.destroyed"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "B.destroyed"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "D.didAppear"), events.end());
    EXPECT_EQ(c->navigationController(), nav);
}

TEST_F(Navigation, RefusesAScreenAlreadyInAStack) {
    // Captures log output so the refusal messages can be checked.
    base::LogCapture log;
    auto b = screen("B", journal);
    nav->pushViewController(b, false);
    // Pushing b a second time, pushing null, and pushing b onto another controller are each
    // refused. nav keeps 2 entries, other keeps only its root, and b stays with nav.
    nav->pushViewController(b, false);
    nav->pushViewController(nullptr, false);
    auto other = NavigationController::create(screen("X", journal));
    other->pushViewController(b, false);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(other->viewControllers().size(), 1u);
    EXPECT_EQ(b->navigationController(), nav);
    EXPECT_TRUE(log.contains("already in the navigation stack"));
    EXPECT_TRUE(log.contains("already held by another container"));
}

// This controller is never shown, so neither the push nor the finished animation produces any
// appearance callback.
TEST_F(Navigation, OffScreenStackChangesCallNoAppearance) {
    auto offscreen = NavigationController::create(screen("P", journal));
    offscreen->pushViewController(screen("Q", journal), true);
    base::RunLoop::main().advance(1);
    for (auto& e : take()) EXPECT_EQ(e.find("Appear"), std::string::npos) << e;
}

// willShow fires as soon as the push starts; didShow fires only after kTransitionDuration has
// passed.
TEST_F(Navigation, DelegateHearsWillShowAndDidShowAroundTheTransition) {
    struct Listener : ui::NavigationControllerDelegate {
        Events seen;
        void willShowViewController(NavigationController&, ui::ViewController& vc, bool) override {
            seen.push_back("will " + static_cast<Screen&>(vc).name());
        }
        void didShowViewController(NavigationController&, ui::ViewController& vc, bool) override {
            seen.push_back("did " + static_cast<Screen&>(vc).name());
        }
    };
    auto listener = std::make_shared<Listener>();
    nav->setDelegate(listener);
    nav->pushViewController(screen("B", journal), true);
    EXPECT_EQ(listener->seen, Events{"will B"});
    base::RunLoop::main().advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(listener->seen, (Events{"will B", "did B"}));
}

// The bar sits at y 20 with height 44 across the 320-wide window. Its title is the top screen's
// title and its back button shows the title of the screen below.
TEST_F(Navigation, BarFollowsTheStackAndItsBackButtonPops) {
    root->setTitle("首页");
    auto b = screen("B", journal);
    b->setTitle("详情");
    nav->pushViewController(b, false);
    auto bar = nav->navigationBar();
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 20, 320, 44}));
    ASSERT_TRUE(bar->titleLabel());
    EXPECT_EQ(bar->titleLabel()->text(), "详情");
    ASSERT_TRUE(bar->backButton());
    EXPECT_EQ(bar->backButton()->text(), "首页");

    // Converting to nullptr gives window coordinates, so tapping the back button's centre pops to
    // root. After that, B's title changes no longer reach the bar.
    ui::Rect back = bar->backButton()->convertRectTo(bar->backButton()->bounds(), nullptr);
    window->tapAt(ui::Point{back.midX(), back.midY()});
    EXPECT_EQ(nav->topViewController(), root);
    b->setTitle("改");  // a screen that left the stack no longer changes the bar
    EXPECT_EQ(bar->titleLabel()->text(), "首页");
}

// With RectEdge::None the top view starts below the bar: y 64 = 20 + 44, height 504 = 568 − 64.
// Showing the toolbar takes another 44, leaving 460. Hiding both bars gives the whole 320 × 568
// window.
TEST_F(Navigation, HiddenBarsGiveTheirRoomToTheTopScreen) {
    auto top = root->view();
    root->setEdgesForExtendedLayout(ui::RectEdge::None);
    nav->layoutContent();
    EXPECT_EQ(top->frame(), (ui::Rect{0, 64, 320, 504}));
    nav->setToolbarHidden(false);
    EXPECT_EQ(top->frame(), (ui::Rect{0, 64, 320, 460}));
    nav->setNavigationBarHidden(true);
    nav->setToolbarHidden(true);
    EXPECT_EQ(top->frame(), (ui::Rect{0, 0, 320, 568}));
}

// While the bar is hidden, assigning the custom view to an item leaves the control in the screen's
// own subview at its frame. Once the bar is shown, the same assignment moves the control into the
// navigation bar.
TEST_F(Navigation, AHiddenBarLeavesACustomItemViewWhereItsScreenShowsIt) {
    auto ownBar = ui::View::create(ui::Rect{0, 0, 320, 64});
    root->view()->addSubview(ownBar);
    auto control = ui::View::create(ui::Rect{0, 0, 80, 30});
    ownBar->addSubview(control);
    control->setFrame(ui::Rect{230, 27, 80, 30});
    nav->setNavigationBarHidden(true);
    root->navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(control));
    EXPECT_EQ(control->superview(), ownBar);
    EXPECT_EQ(control->frame(), (ui::Rect{230, 27, 80, 30}));

    // A shown bar hosts the item's view as the platform does.
    nav->setNavigationBarHidden(false);
    root->navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(control));
    EXPECT_EQ(control->superview(), nav->navigationBar());
}

// Toolbar items come from the top screen. After popping back to A, which sets none, the toolbar is
// empty.
TEST_F(Navigation, ToolbarShowsTheTopScreensItems) {
    auto b = screen("B", journal);
    b->setToolbarItems({ui::BarButtonItem::withTitle("上页", ui::BarButtonItemStyle::Bordered)});
    nav->pushViewController(b, false);
    ASSERT_EQ(nav->toolbar()->items().size(), 1u);
    EXPECT_EQ(nav->toolbar()->items()[0]->title(), "上页");
    nav->popViewController(false);
    EXPECT_TRUE(nav->toolbar()->items().empty());
}

}  // namespace
