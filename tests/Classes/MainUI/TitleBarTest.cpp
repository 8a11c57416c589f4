// The title bar's fixed frames, its left text, and the title-bar buttons screens ask for.
#include <gtest/gtest.h>

#include "BaseScreenFixture.h"
#include "Classes/MainUI/CustomNavigationBar.h"
#include "Classes/MainUI/UIController/Login/MenuController.h"
#include "Platform/UI/NavigationItem.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/SegmentedControl.h"

using basescreens_test::BaseScreenTest;

namespace {

// Gives each system version a bar height and the y at which the 44-point row of buttons starts
// inside that bar.
struct BarCase {
    const char* version;
    double barHeight;
    double top;  // y of the 44-point row
};

class TitleBarFrames : public BaseScreenTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(TitleBarFrames, PartsKeepFixedFramesOnAPhoneAndSpanAWiderBar) {
    const BarCase& c = GetParam();
    // Set before the bar is created, because the row's position depends on it. With 7.0 the row
    // starts 20 down in a 64-tall bar; with 6.1 it starts at 0 in a 44-tall bar.
    ui::Device::current().setSystemVersion(c.version);
    // A phone-wide bar: the fixed frames.
    auto bar = CustomNavigationBar::create(ui::Rect{0, 0, 320, c.barHeight}, "标题");
    EXPECT_EQ(bar->backgroundView()->frame(), (ui::Rect{0, 0, 320, c.barHeight}));
    EXPECT_EQ(bar->backgroundView()->backgroundColor(), ui::Color::rgba(0, 187.0 / 255, 248.0 / 255, 1));
    // The 21-point icons are centred in the 44-point row: (44 − 21) / 2 = 11.5 below the row's
    // top, which is y 31.5 on 7.0.
    EXPECT_EQ(bar->leftImageView()->frame(), (ui::Rect{10, c.top + 11.5, 21, 21}));
    EXPECT_EQ(bar->rightImageView()->frame(), (ui::Rect{284, c.top + 11.5, 21, 21}));
    EXPECT_EQ(bar->leftBtn()->frame(), (ui::Rect{10, c.top, 44, 44}));
    // The 60-wide right button starts at 261, so it ends at 321, one point past the 320 bar. The
    // rotation test expects the same overhang.
    EXPECT_EQ(bar->rigthBtn()->frame(), (ui::Rect{261, c.top, 60, 44}));
    // The title is 200 wide starting at 60, so it is centred on 160 in a 320 bar. It is 22 tall
    // and sits 11 points into the row.
    EXPECT_EQ(bar->tilteLabel()->frame(), (ui::Rect{60, c.top + 11, 200, 22}));
    EXPECT_EQ(bar->tilteLabel()->text(), "标题");

    // A tablet-wide bar is coloured across, with its right parts at the right and the title in
    // the middle; so is one widened later (turned to landscape).
    for (double width : {768.0, 1024.0}) {
        SCOPED_TRACE(width);
        auto wide = CustomNavigationBar::create(ui::Rect{0, 0, width, c.barHeight}, "标题");
        // For 1024 the bar is first built 768 wide and then widened by setFrame, which covers a
        // bar widened after creation.
        if (width == 1024) wide = CustomNavigationBar::create(ui::Rect{0, 0, 768, c.barHeight}, "标题");
        wide->setFrame(ui::Rect{0, 0, width, c.barHeight});
        EXPECT_EQ(wide->backgroundView()->frame(), (ui::Rect{0, 0, width, c.barHeight}));
        EXPECT_EQ(wide->leftBtn()->frame(), (ui::Rect{10, c.top, 44, 44}));
        // The right parts keep their distance from the right edge: the button starts at width −
        // 59, so at 768 it spans 709 to 769. The icon's width − 36 gives 284 at 320, the same as
        // the phone frame.
        EXPECT_EQ(wide->rigthBtn()->frame(), (ui::Rect{width - 59, c.top, 60, 44}));
        EXPECT_EQ(wide->rightImageView()->frame(), (ui::Rect{width - 36, c.top + 11.5, 21, 21}));
        EXPECT_EQ(wide->tilteLabel()->frame().midX(), width / 2);
    }

    // A base screen's own bar spans its view and carries the client's title.
    auto screen = DKViewController::create();
    // Reading view() loads the screen, which builds its own navigation bar.
    screen->view();
    EXPECT_EQ(screen->navigationBar()->frame(), (ui::Rect{0, 0, 320, c.barHeight}));
    EXPECT_EQ(screen->navigationBar()->tilteLabel()->text(), "松溪工坊");
    // The bar lives inside the screen's client view, not in the stack's platform bar, which is
    // hidden.
    EXPECT_EQ(screen->navigationBar()->superview(), screen->clientView());
}

// Two runs: 7.0 with a 64 bar and the row at 20, and 6.1 with a 44 bar and the row at 0.
INSTANTIATE_TEST_SUITE_P(Versions, TitleBarFrames,
                         ::testing::Values(BarCase{"7.0", 64, 20}, BarCase{"6.1", 44, 0}));

TEST_F(BaseScreenTest, LeftTitleIsCappedAt100PointsAndEmptyWithoutText) {
    auto bar = CustomNavigationBar::create(ui::Rect{0, 0, 320, 64}, "");
    // A long text is held to at most 100 points but stays wider than 80. Its y of 31.5 is the 7.0
    // row top of 20 plus 11.5.
    bar->setLeftTitle("一段很长很长很长很长很长很长的说明文字");
    ui::Rect f = bar->leftLabel()->frame();
    EXPECT_EQ(f.x(), 10);
    EXPECT_EQ(f.y(), 31.5);
    EXPECT_EQ(f.height(), 21);
    EXPECT_LE(f.width(), 100);
    EXPECT_GT(f.width(), 80);
    bar->setLeftTitle("短");
    // A short text takes exactly its own width in the 18-point system font.
    EXPECT_EQ(bar->leftLabel()->frame().width(), ui::Font::system(18).sizeOfText("短").width);
    // nullopt clears the label to zero width instead of keeping the last text.
    bar->setLeftTitle(std::nullopt);
    EXPECT_EQ(bar->leftLabel()->frame().width(), 0);
}

// Counts the taps the bar passes on to its delegate, one counter per side.
struct ClickRecorder : CustomNavigationBarDelegate {
    int left = 0, right = 0;
    void leftButtonClick() override { ++left; }
    void rightButtonClick() override { ++right; }
};

TEST_F(BaseScreenTest, BarButtonsReachTheDelegateWhileItLives) {
    auto bar = CustomNavigationBar::create(ui::Rect{0, 0, 320, 64}, "");
    auto delegate = std::make_shared<ClickRecorder>();
    bar->setDelegate(delegate);
    bar->leftBtn()->tap();
    bar->rigthBtn()->tap();
    bar->rigthBtn()->tap();
    EXPECT_EQ(delegate->left, 1);
    EXPECT_EQ(delegate->right, 2);
    // After this the test holds no reference to the delegate. The last tap has nothing to count
    // and is only expected to do nothing.
    delegate.reset();
    bar->leftBtn()->tap();  // no delegate any more: nothing happens
}

// A screen asking for its buttons as the list and form screens do.
class HookScreen : public DKViewController {
public:
    int operations = 0, confirms = 0;
    // The base load runs first and builds the bar. Only then are the buttons requested, and the
    // bar shows them.
    void viewDidLoad() override {
        DKViewController::viewDidLoad();
        rightBarButton_withStyle_selector("操作", 2, [this] { ++operations; });
        leftBarButton_withStyle_selector("确定", 1, [this] { ++confirms; });
    }
};

TEST_F(BaseScreenTest, ButtonsAskedForThroughTheHooksShowOnTheTitleBarAndRunTheirActions) {
    auto root = DKViewController::create();
    auto screen = std::make_shared<HookScreen>();
    showStack({root, screen});

    // The robot finds each button by its visible title.
    robot().tap("操作");
    robot().tap("确定");
    EXPECT_EQ(screen->operations, 1);
    EXPECT_EQ(screen->confirms, 1);
    EXPECT_EQ(screen->rightBarButtonItemTitle(), "操作");
    // The item made through the hook is also the navigation item's right item, so both are one
    // object.
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->rightBarButtonItem());

    // Renamed: the same button shows the new title and still runs the action.
    screen->setRightBarButtonItemTitle("删除");
    EXPECT_FALSE(robot().hasText("操作"));
    robot().tap("删除");
    EXPECT_EQ(screen->operations, 2);

    // Removed: nothing left to tap, and renaming does not bring it back.
    screen->setRightBarButtonItem(nullptr);
    screen->setRightBarButtonItemTitle("操作");
    EXPECT_EQ(robot().query(automation::Robot::isButtonTitled("删除")), nullptr);
    EXPECT_EQ(robot().query(automation::Robot::isButtonTitled("操作")), nullptr);
    EXPECT_EQ(screen->rightBarButtonItemTitle(), "");
    EXPECT_TRUE(screen->navigationBar()->rigthBtn()->isHidden());
}

// The same, with the screen's member functions as the actions.
class MemberHookScreen : public DKViewController {
public:
    int operations = 0;
    void viewDidLoad() override {
        DKViewController::viewDidLoad();
        // The actions are member functions of the screen itself, which the items hold only weakly,
        // as the test below shows.
        rightBarButton_withStyle_selector("操作", 2, &MemberHookScreen::operate);
        leftBarButton_withStyle_selector("关闭", 0, &MemberHookScreen::close);
    }
    void operate() { ++operations; }
    void close() { navigationController()->popViewController(false); }
};

TEST_F(BaseScreenTest, AHookTakesAMemberFunctionThatRunsWhileTheScreenLives) {
    auto root = DKViewController::create();
    auto screen = std::make_shared<MemberHookScreen>();
    showStack({root, screen});
    robot().tap("操作");
    EXPECT_EQ(screen->operations, 1);

    // The items hold the screen weakly: kept after it is gone, they run nothing.
    auto operate = screen->rightBarButtonItem();
    std::weak_ptr<MemberHookScreen> weak = screen;
    // The stack is now the screen's only owner, so the pop triggered by 关闭 releases it.
    screen.reset();
    robot().tap("关闭");
    robot().advance(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(nav_->topViewController(), root);
    // press returns false: the screen it targets is gone, so no action ran.
    EXPECT_FALSE(operate->press());
}

TEST_F(BaseScreenTest, ABackButtonTakesTheScreenOffItsStack) {
    auto root = DKViewController::create();
    auto screen = DKViewController::create();
    // The back button is set before the screen is on any stack.
    screen->backBarButton("返回");
    std::weak_ptr<DKViewController> weak = screen;
    showStack({root, screen});
    // With the test's reference dropped, the stack is the only owner, so expiry after the tap
    // shows the back button popped the screen and released it.
    screen.reset();

    robot().tap("返回");
    robot().advance(1);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    EXPECT_TRUE(weak.expired());
}

TEST_F(BaseScreenTest, AnItemPutOnTheNavigationItemDirectlyShowsWhenTheScreenAppears) {
    int pressed = 0;
    auto screen = DKViewController::create();
    // The item is set straight on the navigation item, not through a hook; the bar takes it up
    // when the screen is shown.
    screen->navigationItem()->setLeftBarButtonItem(
        ui::BarButtonItem::withTitle("重新登录", ui::BarButtonItemStyle::Bordered, [&](ui::BarButtonItem&) { ++pressed; }));
    showStack({screen});
    robot().tap("重新登录");
    EXPECT_EQ(pressed, 1);
    // The long title widens the left button instead of being cut.
    EXPECT_GT(screen->navigationBar()->leftBtn()->frame().width(), 44);
}

}  // namespace

namespace {

TEST_F(BaseScreenTest, ScreensAboveTheRootShowABackButtonUnlessTheyBringTheirOwnOrHideIt) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<DKViewController>()> make;
        // A std::nullopt entry means the left button must be hidden; a string is the title the
        // left button must show.
        std::optional<std::string> left;  // the title bar's left button, none when hidden
    };
    const Case cases[] = {
        {"a plain screen", [] { return DKViewController::create(); }, "返回"},
        {"a menu screen", [] { return MenuController::create(); }, "返回"},
        {"its own left button",
         [] {
             auto s = DKViewController::create();
             s->leftBarButton_withStyle_selector("取消", 1, [] {});
             return s;
         },
         "取消"},
        {"back hidden",
         [] {
             auto s = DKViewController::create();
             s->navigationItem()->setHidesBackButton(true);
             return s;
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = DKViewController::create();
        showStack({root});
        // A screen alone on its stack has no back button.
        EXPECT_TRUE(root->navigationBar()->leftBtn()->isHidden()) << "the root has nothing to go back to";

        auto screen = c.make();
        nav_->pushViewController(screen, false);
        robot().advance(3);  // past a menu screen's toast
        const auto& left = screen->navigationBar()->leftBtn();
        EXPECT_EQ(left->isHidden(), !c.left.has_value());
        // With the back button hidden there is no title to check and nothing to tap.
        if (!c.left) continue;
        EXPECT_EQ(left->currentTitle(), *c.left);
        // Only the default back button is tapped; the 取消 action is empty, so tapping it would not
        // pop.
        if (*c.left != "返回") continue;
        robot().tap(left);
        robot().advance(1);
        EXPECT_EQ(nav_->topViewController(), root) << "back takes the screen off the stack";
    }
}

TEST_F(BaseScreenTest, ALongRightButtonTitleKeepsTheWidthAndIsDrawnWholeInsideTheScreen) {
    auto screen = DKViewController::create();
    showStack({screen});
    // Three titles, each longer than the last, must all fit whole in the fixed 60-wide button.
    for (const char* title : {"确定", "安排拜访", "清空流量统计"}) {
        SCOPED_TRACE(title);
        screen->rightBarButton_withStyle_selector(title, 2, [] {});
        const auto& button = screen->navigationBar()->rigthBtn();
        // Lays the button out first, so the label's bounds and font match the new title.
        button->layoutIfNeeded();
        EXPECT_EQ(button->frame().width(), 60);
        auto label = button->titleLabel();
        const gfx::TextLayout shown = label->layoutText(label->bounds().width());
        EXPECT_FALSE(shown.truncated);
        ASSERT_EQ(shown.lines.size(), 1u);
        EXPECT_LE(label->effectiveFont().sizeOfText(title).width, label->bounds().width());
        // The font shrinks to fit, but never below the bar's minimum button font size.
        EXPECT_GE(label->effectiveFont().pointSize(), CustomNavigationBar::kMinimumButtonFontSize);
        // The button reaches the screen's edge; its title stays inside the screen.
        const ui::Rect onBar = label->convertRectTo(label->bounds(), screen->navigationBar().get());
        EXPECT_LE(onBar.maxX(), 316);
    }
}

}  // namespace

namespace {

// Turned, the title bar follows the screen's width, there and back, with its right button (or
// a view a screen put in its place) at the right edge and its title in the middle.
TEST_F(BaseScreenTest, TheTitleBarFollowsTheScreenWidthWhenTheDeviceTurns) {
    // The constant is set before any screen is created or shown.
    useConstants(base::Value{{"needScreenVHChange", true}});
    auto titled = DKViewController::create();
    titled->rightBarButton_withStyle_selector("操作", 2, [] {});
    auto custom = DKViewController::create();
    auto segments = ui::SegmentedControl::create({"全部", "常用"});
    segments->setFrame(ui::Rect{0, 0, 100, 30});
    // A segmented control stands in for the right button, so the test can follow a custom view as
    // well as the titled button.
    custom->setRightBarButtonItem(ui::BarButtonItem::withCustomView(segments));
    showStack({DKViewController::create(), titled, custom});
    ASSERT_EQ(custom->navigationBar()->frame().width(), 320);
    // The control's gap to the right edge at width 320; after turning, the same gap must hold at
    // width 568.
    const double segmentsMargin = 320 - segments->frame().maxX();

    // Checks that the screen's view, the bar, the bar's background and the title's centre all
    // follow the given width.
    auto expectBarOf = [](DKViewController& screen, double width) {
        const auto& bar = screen.navigationBar();
        ASSERT_EQ(screen.view()->bounds().width(), width);
        EXPECT_EQ(bar->frame().width(), width);
        EXPECT_EQ(bar->backgroundView()->frame().width(), width);
        EXPECT_EQ(bar->tilteLabel()->frame().midX(), width / 2);
    };
    robot().rotate(ui::DeviceOrientation::LandscapeLeft);
    robot().advance(1);
    expectBarOf(*custom, 568);
    EXPECT_EQ(segments->frame().maxX(), 568 - segmentsMargin);

    // The screen below was turned while hidden.
    nav_->popViewController(false);
    robot().advance(1);
    expectBarOf(*titled, 568);
    // Same rule as the phone frames: the button starts at width − 59, so at 568 it ends at 569.
    EXPECT_EQ(titled->navigationBar()->rigthBtn()->frame().maxX(), 569);

    robot().rotate(ui::DeviceOrientation::Portrait);
    robot().advance(1);
    expectBarOf(*titled, 320);
    // Back in portrait, the button ends at 321, as in the fixed frames.
    EXPECT_EQ(titled->navigationBar()->rigthBtn()->frame().maxX(), 321);
}

}  // namespace
