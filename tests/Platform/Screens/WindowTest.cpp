/*
 * Tests the window's part in screens and input: installing and swapping a root screen, routing
 * taps through nested views to controls and gesture recognisers, dragging a scroll view, and
 * rotating. Rotation is driven either directly with rotateTo, which returns whether the turn
 * happened, or through the shared Device's orientation, which moves the key window. In both cases
 * the outcome follows what the shown screens allow, including a screen pushed inside navigation
 * and tab bar controllers. The fixture's screen R is the key window's root unless a test shows
 * another.
 */
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/TextField.h"
#include "tests/Platform/Screens/ScreensFixture.h"

using namespace screens_test;

namespace {

struct WindowEvents : ScreensTest {
    std::shared_ptr<Screen> root;
    void SetUp() override {
        ScreensTest::SetUp();
        root = screen("R", journal);
        show(root);
    }
};

TEST_F(WindowEvents, RootScreenFillsTheWindowAndAppearsWhenShown) {
    auto w = ui::Window::create(ui::Rect{0, 0, 320, 568});
    auto other = screen("S", journal);
    w->setRootViewController(other);
    // Setting the root loads the view and sizes it to the window before the window is visible.
    // Appearance callbacks wait for makeKeyAndVisible.
    EXPECT_EQ(other->view()->frame(), w->bounds());
    EXPECT_EQ(take(), (Events{"S.loadView", "S.viewDidLoad"}));  // not visible yet
    w->makeKeyAndVisible();
    EXPECT_EQ(take(), (Events{"S.willAppear", "S.didAppear"}));
    EXPECT_EQ(ui::Window::keyWindow(), w);
    // Two windows now exist: the fixture's and this one.
    EXPECT_EQ(ui::Application::shared().windows().size(), 2u);
    w->setRootViewController(screen("T", journal));  // a visible window swaps its root screens
    // On a visible window, the old screen's will-disappear comes first, then the new screen loads
    // and will-appear. The did-events follow in the same order.
    EXPECT_EQ(take(), (Events{"S.willDisappear", "T.loadView", "T.viewDidLoad", "T.willAppear", "S.didDisappear",
                              "T.didAppear"}));
    EXPECT_EQ(other->view()->superview(), nullptr);
}

TEST_F(WindowEvents, TapReachesAControlThroughNestedViews) {
    auto outer = ui::View::create(ui::Rect{50, 100, 200, 200});
    auto inner = ui::View::create(ui::Rect{10, 10, 150, 150});
    auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect{5, 5, 80, 30});
    button->setTitle("提交");
    auto owner = std::make_shared<int>(0);
    button->addTarget(owner, ui::ControlEvent::TouchUpInside, [raw = owner.get()](ui::Control&) { ++*raw; });
    inner->addSubview(button);
    outer->addSubview(inner);
    root->view()->addSubview(outer);

    // The point is the outer origin plus the inner origin plus the button origin, plus half the
    // button's 80 x 30 size: the button's centre at (105, 130).
    auto hit = window->tapAt(ui::Point{50 + 10 + 5 + 40, 100 + 10 + 5 + 15});
    ASSERT_TRUE(hit);
    // The hit view may be a view inside the button, so the check is for descent rather than
    // identity.
    EXPECT_TRUE(hit->isDescendantOf(button.get()));
    EXPECT_EQ(*owner, 1);
    // x = 65 + 100 = 165 is past the button's right edge at 65 + 80 = 145, but still inside inner,
    // which ends at 60 + 150 = 210.
    window->tapAt(ui::Point{50 + 10 + 5 + 100, 100 + 10 + 5 + 15});  // beside the button
    EXPECT_EQ(*owner, 1);
    button->setUserInteractionEnabled(false);
    // A button with interaction disabled is not hit, so the same tap no longer fires.
    window->tapAt(ui::Point{50 + 10 + 5 + 40, 100 + 10 + 5 + 15});
    EXPECT_EQ(*owner, 1);
}

TEST_F(WindowEvents, TapGoesToARecogniserWhenNoControlIsUnderTheFinger) {
    auto page = ui::View::create(ui::Rect{0, 100, 320, 150});
    int taps = 0;
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addAction([&](ui::GestureRecognizer&) { ++taps; });
    page->addGestureRecognizer(tap);
    root->view()->addSubview(page);
    // (160, 150) lies inside page, which spans y 100 to 250, and no control is under it.
    window->tapAt(ui::Point{160, 150});
    EXPECT_EQ(taps, 1);
    // tapAt returns null for a point outside the window.
    EXPECT_FALSE(window->tapAt(ui::Point{160, 900}));  // outside the window
}

TEST_F(WindowEvents, DragMovesTheScrollViewUnderTheFinger) {
    auto scroll = ui::ScrollView::create(ui::Rect{0, 0, 320, 400});
    scroll->setContentSize(ui::Size{320, 2000});
    auto row = ui::View::create(ui::Rect{0, 280, 320, 44});
    scroll->addSubview(row);
    root->view()->addSubview(scroll);

    auto hit = window->beginDrag(ui::Point{100, 300});
    // beginDrag returns the deepest view under the finger, here the row at content y 280 to 324,
    // while the enclosing scroll view takes the drag.
    EXPECT_EQ(hit, row);
    EXPECT_EQ(window->draggedScrollView(), scroll);
    window->dragTo(ui::Point{100, 250});
    window->endDrag(ui::Point{100, 200});
    // The finger moved from y 300 to y 200, so the content scrolled up by 100 points.
    EXPECT_EQ(scroll->contentOffset().y, 100);
    EXPECT_FALSE(window->draggedScrollView());
}

TEST_F(WindowEvents, RotationFollowsWhatTheRootScreenAllows) {
    // R accepts only portrait until setRotates(true), so the turn is refused, the bounds stay
    // portrait and no rotation callbacks fire.
    EXPECT_FALSE(window->rotateTo(ui::InterfaceOrientation::LandscapeLeft));
    EXPECT_EQ(window->bounds().size, (ui::Size{320, 568}));
    EXPECT_TRUE(take().empty());

    root->setRotates(true);
    ASSERT_TRUE(window->rotateTo(ui::InterfaceOrientation::LandscapeLeft));
    // An accepted turn calls the three rotation callbacks in this order and swaps the bounds to
    // 568 x 320, with the root view resized to match.
    EXPECT_EQ(take(), (Events{"R.willRotate", "R.willAnimateRotation", "R.didRotate"}));
    EXPECT_EQ(window->bounds().size, (ui::Size{568, 320}));
    EXPECT_EQ(root->view()->frame(), window->bounds());
    EXPECT_EQ(root->interfaceOrientation(), ui::InterfaceOrientation::LandscapeLeft);
}

TEST_F(WindowEvents, TheKeyWindowTurnsWithTheDevice) {
    auto nav = ui::NavigationController::create(root);
    root->setRotates(true);
    // R is now the navigation controller's root screen, and the navigation controller becomes the
    // window's root.
    show(nav);
    ui::Device::current().setOrientation(ui::DeviceOrientation::LandscapeRight);
    // A device turned LandscapeRight is expected to give the interface orientation LandscapeLeft.
    EXPECT_EQ(ui::Application::shared().statusBarOrientation(), ui::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(nav->view()->frame().size, (ui::Size{568, 320}));
    EXPECT_EQ(nav->navigationBar()->frame().width(), 568);
    auto events = take();
    // Only the presence of R.didRotate is checked, not the full order of events.
    EXPECT_NE(std::find(events.begin(), events.end(), "R.didRotate"), events.end());
}

// A screen that holds the interface where it stands (shouldAutorotate false) holds the window
// from inside the navigation and tab bar controllers that show it; once it lets go, it turns.
TEST_F(WindowEvents, AScreenShownInsideTheControllersHoldsTheTurn) {
    struct Holding : Screen {
        using Screen::Screen;
        bool holds = true;
        // shouldAutorotate vetoes every turn while holds is set, even though setRotates(true)
        // accepts landscape.
        bool shouldAutorotate() const override { return !holds; }
    };
    const struct Case {
        const char* name;
        bool inTab;
    } cases[] = {{"on a navigation stack", false}, {"on the stack of a tab", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto holding = std::make_shared<Holding>("H", journal);
        holding->setRotates(true);
        auto nav = ui::NavigationController::create(screen("B", journal));
        // The holding screen is pushed on top, so it is the one the window must respect.
        nav->pushViewController(holding, false);
        if (c.inTab) {
            auto tabs = ui::TabBarController::create();
            tabs->setViewControllers({nav});
            show(tabs);
        } else {
            show(nav);
        }
        EXPECT_FALSE(window->rotateTo(ui::InterfaceOrientation::LandscapeLeft));
        EXPECT_EQ(window->bounds().size, (ui::Size{320, 568}));
        // The refusal leaves both the window bounds and the status bar orientation in portrait.
        EXPECT_EQ(ui::Application::shared().statusBarOrientation(), ui::InterfaceOrientation::Portrait);
        holding->holds = false;
        EXPECT_TRUE(window->rotateTo(ui::InterfaceOrientation::LandscapeLeft));
        EXPECT_EQ(window->bounds().size, (ui::Size{568, 320}));
        // Turning back to portrait lets the next case start upright, because the fixture window is
        // reused across cases.
        ASSERT_TRUE(window->rotateTo(ui::InterfaceOrientation::Portrait));
    }
}

// A turn the screens refuse leaves the screen and the keyboard as the window stands: they never
// take the device's side against the window.
TEST_F(WindowEvents, ATurnTheScreensRefuseLeavesTheScreenAndTheKeyboardAsTheWindowIs) {
    using O = ui::DeviceOrientation;
    // Upright always, sideways when it may, never upside down.
    struct Turning : ui::ViewController {
        bool sideways = false;
        bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override {
            return o == ui::InterfaceOrientation::Portrait ||
                   (sideways && o != ui::InterfaceOrientation::PortraitUpsideDown);
        }
    };
    const struct Case {
        const char* name;
        bool sideways;
        std::vector<O> turns;  // of the device, in order
        ui::Size window;       // the window's size afterwards
        double keyboardHeight;
    } cases[] = {
        {"sideways refused", false, {O::LandscapeLeft}, {320, 568}, 216},
        {"upside down after a turn", true, {O::LandscapeRight, O::PortraitUpsideDown}, {568, 320}, 162},
        {"face up after a turn", true, {O::LandscapeLeft, O::FaceUp}, {568, 320}, 162},
        {"back from upside down", true, {O::LandscapeRight, O::PortraitUpsideDown, O::Portrait}, {320, 568}, 216},
    };
    auto turning = std::make_shared<Turning>();
    show(turning);
    auto field = ui::TextField::create(ui::Rect{10, 100, 200, 30});
    turning->view()->addSubview(field);
    // The focused text field brings up the shared keyboard, whose frame each case checks.
    ASSERT_TRUE(field->becomeFirstResponder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        turning->sideways = c.sideways;
        // The device turns one step at a time. Each turn the screen refuses leaves the window as
        // the last accepted turn left it.
        for (O turn : c.turns) ui::Device::current().setOrientation(turn);
        EXPECT_EQ(window->bounds().size, c.window);
        EXPECT_EQ(ui::Device::current().screenSize(), c.window);
        // The keyboard spans the window's width at its bottom. It is 216 points tall in portrait
        // and 162 in landscape, so y = 320 - 162 = 158 when the window is sideways.
        EXPECT_EQ(ui::Keyboard::shared().frame(),
                  (ui::Rect{0, c.window.height - c.keyboardHeight, c.window.width, c.keyboardHeight}));
        turning->sideways = true;
        ui::Device::current().setOrientation(O::Portrait);
        // Allowing sideways and turning the device upright restores portrait before the next case,
        // whatever the case left behind.
        ASSERT_EQ(window->bounds().size, (ui::Size{320, 568}));
    }
}

}  // namespace
