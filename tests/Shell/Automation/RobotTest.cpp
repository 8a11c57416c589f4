/*
 * Drives a TestApp window through automation::Robot the way a person would: finding visible views
 * by text, title, tag, predicate or class path, then tapping, typing, dragging, swiping, answering
 * alerts, turning picker wheels, making gestures, rotating and waiting on the clock. The Screen
 * fixture builds a small login screen with visible views and four a person cannot see, and other
 * tests build their own TestApp with the one control they need. Every failed search or action
 * throws RobotError, and several tests check that its message names what was sought and what is on
 * screen.
 */
#include <gtest/gtest.h>

#include "Classes/MainUI/CustomNavigationBar.h"
#include "Classes/MainUI/UIController/List/Tree/DKTabViews.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Net/Http.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "testing/FakeServer.h"
#include "testing/TestApp.h"

namespace {

using automation::RobotError;
using automation::TextMatch;

// Creates a label, adds it to parent and returns it so the caller can change it further, as SetUp
// does to hide one.
std::shared_ptr<ui::Label> label(ui::View& parent, ui::Rect frame, const std::string& text) {
    auto l = ui::Label::create(frame);
    l->setText(text);
    parent.addSubview(l);
    return l;
}

// The lambda captures presses by reference, so the counter must outlive the button. In Screen it
// is the fixture member logins.
std::shared_ptr<ui::Button> button(ui::View& parent, ui::Rect frame, const std::string& title, int& presses) {
    auto b = ui::Button::create(ui::ButtonType::Custom, frame);
    b->setTitle(title);
    b->addAction(ui::ControlEvent::TouchUpInside, [&presses](ui::Control&) { ++presses; });
    parent.addSubview(b);
    return b;
}

class LoginController : public ui::ViewController {
public:
    // Makes class paths able to name the controller as "LoginController".
    std::string className() const override { return "LoginController"; }
};

// A small login screen: a title, two fields in a panel, a button; plus views a person cannot see.
struct Screen : ::testing::Test {
    testing::TestApp app;
    automation::Robot& robot = app.robot();
    std::shared_ptr<LoginController> controller = std::make_shared<LoginController>();
    std::shared_ptr<ui::View> panel;
    std::shared_ptr<ui::TextField> member;
    int logins = 0;

    void SetUp() override {
        // The controller's view is the root of the screen, placed in the window.
        auto root = controller->view();
        app.window().addSubview(root);
        label(*root, {0, 40, 320, 30}, "松溪工坊");
        panel = ui::View::create({20, 100, 280, 100});
        root->addSubview(panel);
        label(*panel, {0, 0, 80, 30}, "会员号");
        label(*panel, {0, 40, 80, 30}, "用户名");
        member = ui::TextField::create({90, 0, 190, 30});
        // Tag 12 is what findTag and tapTag look for.
        member->setTag(12);
        panel->addSubview(member);
        button(*root, {20, 220, 280, 44}, "登录", logins);

        // The four unseen views: one hidden, one with alpha 0, one starting at x 400, right of the
        // 320-point window, and one lying below its clipping parent, which is only 20 points high.
        label(*root, {0, 300, 100, 20}, "hidden")->setHidden(true);
        label(*root, {0, 330, 100, 20}, "transparent")->setAlpha(0);
        label(*root, {400, 0, 100, 20}, "off screen");
        auto clip = ui::View::create({0, 360, 100, 20});
        clip->setClipsToBounds(true);
        root->addSubview(clip);
        label(*clip, {0, 30, 100, 20}, "clipped away");
    }
};

TEST_F(Screen, FindsVisibleViewsByTextTitleTagAndPredicate) {
    EXPECT_EQ(robot.findText("会员号")->text(), "会员号");
    // With Contains, "户名" matches the label "用户名".
    EXPECT_EQ(robot.findText("户名", TextMatch::Contains)->text(), "用户名");
    EXPECT_EQ(robot.findButton("登录")->className(), "Button");
    // findTag returns the same shared pointer the fixture holds.
    EXPECT_EQ(robot.findTag(12), member);
    // The second argument describes what is sought, for the failure message.
    EXPECT_EQ(robot.find([](const ui::View& v) { return v.className() == "TextField"; }, "text field"), member);
    EXPECT_TRUE(robot.hasText("松溪工坊"));

    // Each unseen view must be absent from hasText and must make findText throw.
    for (const char* unseen : {"hidden", "transparent", "off screen", "clipped away"}) {
        EXPECT_FALSE(robot.hasText(unseen)) << unseen;
        EXPECT_THROW(robot.findText(unseen), RobotError) << unseen;
    }
}

TEST_F(Screen, FindsByClassPathThroughControllersAndIndexes) {
    struct Case {
        const char* path;
        const char* text;
    } cases[] = {
        {"LoginController/Label", "登录"},  // the front-most label: the button's title
        {"LoginController/View/Label[0]", "会员号"},
        {"Window/LoginController/View/Label[1]", "用户名"},
        {"View/View/Label[1]", "用户名"},
        {"*/Button", "登录"},
        {"Button/Label", "登录"},
    };
    // Each path step matches a class name, a controller counts as a step, "[n]" picks among
    // matches and "*" matches any class. "View/View" reaches the panel under the root view.
    for (const auto& c : cases) EXPECT_EQ(robot.findPath(c.path)->text(), c.text) << c.path;

    // Only the panel's two labels count. The label in the clipping view is out of sight and is
    // left out.
    EXPECT_EQ(robot.findAllPath("LoginController/View/Label").size(), 2u);
    // An index past the matches gives an empty result rather than an error.
    EXPECT_TRUE(robot.findAllPath("LoginController/View/Label[2]").empty());
    // Empty paths, dangling slashes, bad or unclosed indexes and an index with no class all throw.
    for (const char* bad : {"", "Label/", "/Label", "Label[x]", "Label[1", "[1]"})
        EXPECT_THROW(robot.findAllPath(bad), RobotError) << bad;
}

TEST_F(Screen, FailsNamingWhatWasSoughtAndWhatIsOnScreen) {
    try {
        robot.tap("注册");
        FAIL() << "tapping a missing button did not fail";
    } catch (const RobotError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("\"注册\""), std::string::npos) << m;
        EXPECT_NE(m.find("On screen:"), std::string::npos) << m;
        // The on-screen listing shows class, frame in parentheses and quoted text for each visible
        // view.
        EXPECT_NE(m.find("Button (20,220,280,44) \"登录\""), std::string::npos) << m;
        EXPECT_EQ(m.find("\"hidden\""), std::string::npos) << "hidden views are not listed:\n" << m;
    }
    try {
        robot.findPath("LoginController/TableView");
        FAIL() << "a missing path did not fail";
    } catch (const RobotError& e) {
        EXPECT_NE(std::string(e.what()).find("LoginController/TableView"), std::string::npos);
    }
}

TEST_F(Screen, TapReachesAVisibleButtonButAnOverlappingViewTakesItFirst) {
    robot.tap("登录");
    EXPECT_EQ(logins, 1);

    // A sheet lying over the lower half of the button takes the touches meant for the button.
    struct Sheet : ui::View {
        using View::View;
        int touches = 0;
        void touchesEnded(const std::vector<ui::Touch>&) override { ++touches; }
    };
    // The sheet starts at y 230, over the lower part of the button (y 220 to 264), and it is
    // front-most.
    auto sheet = std::make_shared<Sheet>(ui::Rect{0, 230, 320, 200});
    app.window().addSubview(sheet);
    // The robot aims at the button, but the sheet takes the touch, so logins stays at 1.
    robot.tap(robot.findButton("登录"));
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(sheet->touches, 1);

    // Once the sheet is gone the button works again; a disabled one does not react.
    sheet->removeFromSuperview();
    robot.tap("登录");
    EXPECT_EQ(logins, 2);
    // A disabled button ignores the tap, so logins stays at 2.
    static_cast<ui::Control&>(*robot.findButton("登录")).setEnabled(false);
    robot.tap("登录");
    EXPECT_EQ(logins, 2);
}

TEST_F(Screen, TypesIntoTheFirstResponderThroughItsDelegate) {
    // Only digits are allowed in the member number field.
    struct DigitsOnly : ui::TextFieldDelegate {
        std::vector<std::string> offered;
        int returns = 0;
        // The delegate sees each offered replacement string and accepts it only if it is all
        // digits. An empty string, as deleteBackward offers, always passes.
        bool shouldChangeCharactersInRange(ui::TextField&, ui::TextRange, const std::string& r) override {
            offered.push_back(r);
            return r.find_first_not_of("0123456789") == std::string::npos;
        }
        bool shouldReturn(ui::TextField&) override {
            ++returns;
            return true;
        }
    };
    auto delegate = std::make_shared<DigitsOnly>();
    member->setDelegate(delegate);

    // type throws while no view is first responder.
    EXPECT_THROW(robot.type("1"), RobotError);  // nothing is first responder yet
    robot.tapTag(12);
    ASSERT_TRUE(member->isFirstResponder());
    robot.type("10");
    robot.type("x");
    // "10" is accepted, "x" is refused and "86" is accepted, giving "1086". The backward delete
    // then leaves "108".
    robot.type("86");
    robot.deleteBackward();
    robot.pressReturn();
    EXPECT_EQ(member->rawText(), "108");
    // The refused "x" is still offered, and the delete offers an empty string.
    EXPECT_EQ(delegate->offered, (std::vector<std::string>{"10", "x", "86", ""}));
    EXPECT_EQ(delegate->returns, 1);
}

// A table of 40 rows that records the rows a person selected.
struct Rows : ui::TableViewDataSource, ui::TableViewDelegate {
    std::vector<ui::IndexPath> selected;
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return 40; }
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tv,
                                                                       const ui::IndexPath& p) override {
        // Reuses a cell queued under "row" if one exists, and only creates one otherwise.
        auto cell = tv.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "row");
        cell->textLabel()->setText("第" + std::to_string(p.row) + "行");
        return cell;
    }
    void tableView_didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& p) override { selected.push_back(p); }
};

TEST(RobotLists, SelectsARowOffScreenByScrollingToItDragsAndFlicksTheTable) {
    testing::TestApp app;
    auto rows = std::make_shared<Rows>();
    auto table = ui::TableView::create({0, 0, 320, 440});
    table->setDataSource(rows);
    table->setDelegate(rows);
    app.window().addSubview(table);

    // Row 30 lies below the 440-point table, so selectRow must scroll to it before selecting it.
    app.robot().selectRow(0, 30);
    ASSERT_EQ(rows->selected.size(), 1u);
    EXPECT_EQ(rows->selected[0], (ui::IndexPath{0, 30}));
    EXPECT_TRUE(app.robot().hasText("第30行"));
    // Row 40 is past the 40 rows, and section 1 is also refused.
    EXPECT_THROW(app.robot().selectRow(0, 40), RobotError);
    EXPECT_THROW(app.robot().selectRow(1, 0), RobotError);

    table->setContentOffset({0, 0});
    // Dragging up by 200 scrolls the content down by 200, so row 0 leaves sight.
    app.robot().drag(app.robot().findText("第2行"), 0, -200);
    EXPECT_NEAR(table->contentOffset().y, 200, 0.5);
    EXPECT_FALSE(app.robot().hasText("第0行"));

    // A swipe up flicks the list on: it keeps moving after the finger lifts.
    app.robot().swipe(table, ui::SwipeDirection::Up);
    double lifted = table->contentOffset().y;
    // At the moment the finger lifts, the swipe has moved the list by a third of the table's
    // height: 200 + 440 / 3, about 346.7.
    EXPECT_NEAR(lifted, 200 + 440 / 3.0, 1);
    app.robot().advance(3);
    // The list's momentum carries it more than 50 points further over the next 3 seconds.
    EXPECT_GT(table->contentOffset().y, lifted + 50);
}

// Parts a control draws itself are found by their titles like buttons: the segments of a
// segmented control or a section bar, and the tabs of the collapsible tree's grid and strip.
TEST(RobotTouches, TapFindsSegmentsAndTabsByTheirTitles) {
    struct Tabs : DKTabBarDelegate {
        std::vector<std::string> tapped;
        void tabBar_tabSelected(ui::View& bar, std::size_t index) override {
            // Records which bar fired and the index tapped, for example "DKTabGrid:3".
            tapped.push_back(bar.className() + ":" + std::to_string(index));
        }
    };
    testing::TestApp app;
    auto tabs = std::make_shared<Tabs>();
    std::vector<std::string> changed;
    auto segmented = [&](ui::Rect frame, std::vector<std::string> titles) {
        auto c = ui::SegmentedControl::create(titles);
        c->setFrame(frame);
        // Records the title of the newly selected segment each time the value changes.
        c->addAction(ui::ControlEvent::ValueChanged, [&changed](ui::Control& sender) {
            auto& s = static_cast<ui::SegmentedControl&>(sender);
            changed.push_back(s.titleForSegment(static_cast<std::size_t>(s.selectedSegmentIndex())));
        });
        app.window().addSubview(c);
    };
    segmented({10, 10, 200, 30}, {"全选", "导入"});
    segmented({0, 50, 320, 30}, {"服务器通讯录"});  // a section bar
    // The grid starts 0 points high, and sizeToFit gives it the height its tabs need.
    auto grid = DKTabGrid::create({10, 100, 300, 0});
    grid->setTabItems({"总部", "华东分公司", "信息中心", "开发组"});
    grid->sizeToFit();
    grid->setDelegate(tabs);
    app.window().addSubview(grid);
    auto strip = DKTabStrip::create({0, 400, 320, 44});
    strip->setTabItems({"组织", "中国"});
    strip->setDelegate(tabs);
    app.window().addSubview(strip);

    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"导入", {"导入"}},
        {"服务器通讯录", {"导入", "服务器通讯录"}},
    };
    // changed accumulates across taps, so the second case expects both titles.
    for (const auto& [title, heard] : cases) {
        app.robot().tap(title);
        EXPECT_EQ(changed, heard) << title;
    }
    app.robot().tap("开发组");
    app.robot().tap("中国");
    // "开发组" is the grid's fourth tab (index 3) and "中国" is the strip's second (index 1).
    EXPECT_EQ(tabs->tapped, (std::vector<std::string>{"DKTabGrid:3", "DKTabStrip:1"}));

    // A tab out of sight is not found.
    grid->setFrame({10, 100, 300, 40});
    // With the grid cut to 40 points and clipping on, the fourth tab is expected to fall out of
    // sight.
    grid->setClipsToBounds(true);
    EXPECT_THROW(app.robot().tap("开发组"), RobotError);
}

// A drag on a view that does not scroll is a stroke: the view gets the finger's touches.
TEST(RobotTouches, DragStrokesAViewThatDoesNotScroll) {
    struct Canvas : ui::View {
        using View::View;
        std::vector<std::string> stroke;
        void note(const char* what, const std::vector<ui::Touch>& t) {
            stroke.push_back(std::string(what) + " " + automation::formatNumber(t.at(0).location.x) + "," +
                             automation::formatNumber(t.at(0).location.y));
        }
        void touchesBegan(const std::vector<ui::Touch>& t) override { note("began", t); }
        void touchesMoved(const std::vector<ui::Touch>& t) override { note("moved", t); }
        void touchesEnded(const std::vector<ui::Touch>& t) override { note("ended", t); }
    };
    testing::TestApp app;
    auto canvas = std::make_shared<Canvas>(ui::Rect{20, 100, 280, 200});
    app.window().addSubview(canvas);
    // The drag starts at the canvas's centre. Locations are in the canvas's own coordinates, so it
    // begins at (140, 100).
    app.robot().drag(canvas, 100, -50);
    // The stroke is one began, ten moves of (10, -5) each and one ended, for twelve entries.
    ASSERT_EQ(canvas->stroke.size(), 12u);
    EXPECT_EQ(canvas->stroke.front(), "began 140,100");
    EXPECT_EQ(canvas->stroke[1], "moved 150,95");
    // The stroke ends at (140 + 100, 100 - 50), which is (240, 50).
    EXPECT_EQ(canvas->stroke.back(), "ended 240,50");
}

TEST(RobotBars, PressesToolbarItemsByTitleAndSaysWhichExist) {
    testing::TestApp app;
    int saves = 0;
    auto bar = ui::Toolbar::create({0, 524, 320, 44});
    bar->setItems({ui::BarButtonItem::flexibleSpace(),
                   ui::BarButtonItem::withTitle("保存", ui::BarButtonItemStyle::Bordered,
                                                [&](ui::BarButtonItem&) { ++saves; })});
    app.window().addSubview(bar);
    app.robot().pressBarItem("保存");
    EXPECT_EQ(saves, 1);
    try {
        app.robot().pressBarItem("删除");
        FAIL();
    } catch (const RobotError& e) {
        // On failure the message lists the titles of the bar items on screen.
        EXPECT_NE(std::string(e.what()).find("bar items on screen: \"保存\""), std::string::npos) << e.what();
    }
}

// The client's own title bar is a bar too: its right button ("上传" of the signature pad, "确定"
// of the text editor) is pressed by its title.
TEST(RobotBars, PressesTheButtonsOfTheClientsTitleBar) {
    testing::TestApp app;
    struct Clicks : CustomNavigationBarDelegate {
        int right = 0;
        void rightButtonClick() override { ++right; }
    };
    auto clicks = std::make_shared<Clicks>();
    auto bar = CustomNavigationBar::create({0, 0, 320, 64}, "签名");
    bar->setDelegate(clicks);
    bar->rigthBtn()->setTitle("上传");
    app.window().addSubview(bar);
    // pressBarItem also finds the title bar's right button by its title.
    app.robot().pressBarItem("上传");
    EXPECT_EQ(clicks->right, 1);
}

// Records the buttons pressed on alerts and sheets.
struct Answers : ui::AlertViewDelegate, ui::ActionSheetDelegate {
    std::vector<std::string> pressed;
    // Records "title:index" for the alert whose button was clicked.
    void clickedButtonAtIndex(ui::AlertView& a, int i) override { pressed.push_back(a.title() + ":" + std::to_string(i)); }
    void clickedButtonAtIndex(ui::ActionSheet& s, int i) override { pressed.push_back(s.title() + ":" + std::to_string(i)); }
};

TEST(RobotAlerts, AnswersTheNewestAlertOrSheetByButtonTitle) {
    testing::TestApp app;
    auto answers = std::make_shared<Answers>();
    auto root = ui::View::create(app.window().bounds());
    app.window().addSubview(root);
    auto sheet = ui::ActionSheet::create("附件", answers, "取消", std::nullopt, {"拍照", "相册"});
    sheet->showInView(root);
    auto older = ui::AlertView::create("提示", "网络错误", answers, "取消", {"重试"});
    older->show();
    auto newer = ui::AlertView::create("确认", "确定删除？", answers, "取消", {"确定"});
    newer->show();

    // Each answer goes to the newest alert or sheet still shown: first "确认", then "提示", then the
    // sheet.
    app.robot().answerAlert("确定");
    app.robot().answerAlert("重试");
    app.robot().answerAlert("相册");
    // The indices are the ones the views report for these buttons.
    EXPECT_EQ(answers->pressed, (std::vector<std::string>{"确认:1", "提示:1", "附件:1"}));

    try {
        ui::AlertView::create("提示", "", answers, "取消", {"好"})->show();
        app.robot().answerAlert("确定");
        FAIL();
    } catch (const RobotError& e) {
        // The failure message lists the newest alert's buttons, its cancel button first.
        EXPECT_NE(std::string(e.what()).find("its buttons: \"取消\", \"好\""), std::string::npos) << e.what();
    }
    app.robot().answerAlert("取消");
    // After the last alert is answered nothing is shown, so another answer throws.
    EXPECT_THROW(app.robot().answerAlert("取消"), RobotError);  // nothing is shown any more
}

// Two wheels: province and city.
struct Wheels : ui::PickerViewDataSource, ui::PickerViewDelegate {
    std::vector<std::pair<int, int>> picked;  // (row, component)
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 2; }
    // Component 0 has 3 rows and component 1 has 5.
    int pickerView_numberOfRowsInComponent(ui::PickerView&, int c) override { return c == 0 ? 3 : 5; }
    void pickerView_didSelectRow_inComponent(ui::PickerView&, int row, int c) override { picked.emplace_back(row, c); }
};

TEST(RobotPickers, TurnsAWheelAndTellsTheDelegate) {
    testing::TestApp app;
    auto wheels = std::make_shared<Wheels>();
    auto picker = ui::PickerView::create({0, 352, 320, 216});
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
    app.window().addSubview(picker);

    // pickRow takes the component, then the row. The delegate records (row, component), hence {4,
    // 1}.
    app.robot().pickRow(1, 4);
    EXPECT_EQ(picker->selectedRowInComponent(1), 4);
    EXPECT_EQ(wheels->picked, (std::vector<std::pair<int, int>>{{4, 1}}));
    // Row 3 is past component 0's three rows, and component 2 does not exist.
    EXPECT_THROW(app.robot().pickRow(0, 3), RobotError);
    EXPECT_THROW(app.robot().pickRow(2, 0), RobotError);
    // Neither failed pick reaches the delegate.
    EXPECT_EQ(wheels->picked.size(), 1u);
}

TEST(RobotGestures, DeliversDoubleTapsLongPressesSwipesAndPinchesToRecognisers) {
    testing::TestApp app;
    std::vector<std::string> seen;
    auto photo = ui::View::create({60, 100, 200, 200});
    app.window().addSubview(photo);
    auto single = std::make_shared<ui::TapGestureRecognizer>();
    auto twice = std::make_shared<ui::TapGestureRecognizer>();
    twice->setNumberOfTapsRequired(2);
    // The single tap waits for the double tap to fail, so a double tap reports only "double".
    single->requireGestureRecognizerToFail(twice);
    auto press = std::make_shared<ui::LongPressGestureRecognizer>();
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
    swipe->setDirection(ui::SwipeDirection::Left);
    auto pinch = std::make_shared<ui::PinchGestureRecognizer>();
    single->addAction([&](ui::GestureRecognizer&) { seen.push_back("tap"); });
    twice->addAction([&](ui::GestureRecognizer&) { seen.push_back("double"); });
    press->addAction([&](ui::GestureRecognizer& g) {
        // The long press records the clock reading at the moment it begins.
        if (g.state() == ui::GestureState::Began) seen.push_back("press@" + automation::formatNumber(base::RunLoop::main().now()));
    });
    swipe->addAction([&](ui::GestureRecognizer&) { seen.push_back("swipe"); });
    pinch->addAction([&](ui::GestureRecognizer& g) {
        if (g.state() == ui::GestureState::Ended)
            seen.push_back("pinch " + automation::formatNumber(static_cast<ui::PinchGestureRecognizer&>(g).scale()));
    });
    for (auto& g : std::vector<std::shared_ptr<ui::GestureRecognizer>>{single, twice, press, swipe, pinch})
        photo->addGestureRecognizer(g);

    auto& robot = app.robot();
    robot.doubleTap(photo);
    robot.tap(photo);
    robot.longPress(photo, 1.0);
    robot.swipe(photo, ui::SwipeDirection::Left);
    robot.pinch(photo, 2.5);
    EXPECT_EQ(seen, (std::vector<std::string>{"double", "tap", "press@1", "swipe", "pinch 2.5"}));

    // No recogniser on the photo takes a right swipe, so the swipe throws. After the pinch
    // recogniser is removed, a pinch throws too.
    EXPECT_THROW(robot.swipe(photo, ui::SwipeDirection::Right), RobotError);
    photo->removeGestureRecognizer(pinch.get());
    EXPECT_THROW(robot.pinch(photo, 2), RobotError);
}

TEST(RobotDevice, RotatesTheWindowWithTheDeviceWhenTheScreenAllowsIt) {
    struct Turning : ui::ViewController {
        bool landscape = true;
        std::vector<ui::InterfaceOrientation> turnedFrom;
        bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override {
            // When landscape is false, the screen refuses every landscape orientation.
            return landscape || !ui::isLandscape(o);
        }
        void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override { turnedFrom.push_back(from); }
    };
    testing::TestApp app;
    auto screen = std::make_shared<Turning>();
    app.window().setRootViewController(screen);

    app.robot().rotate(ui::DeviceOrientation::LandscapeLeft);
    // The window and the root controller's view both take the landscape size.
    EXPECT_EQ(app.window().bounds().size, (ui::Size{568, 320}));
    EXPECT_EQ(screen->view()->bounds().size, (ui::Size{568, 320}));
    app.robot().rotate(ui::DeviceOrientation::Portrait);
    // Each rotation the screen accepted is reported once.
    EXPECT_EQ(screen->turnedFrom.size(), 2u);

    screen->landscape = false;
    app.robot().rotate(ui::DeviceOrientation::LandscapeRight);
    // A refused rotation leaves the window in portrait and sends no rotation callback.
    EXPECT_EQ(app.window().bounds().size, (ui::Size{320, 568}));
    EXPECT_EQ(screen->turnedFrom.size(), 2u);
}

TEST(RobotTime, AdvancesTheVirtualClockAndWaitsForConditions) {
    testing::TestApp app;
    bool fired = false;
    // The call is due at 2.0 s, so it stays pending after 1.9 s and fires once the extra 0.1 s is
    // reached.
    base::RunLoop::main().callLater(2.0, [&] { fired = true; });
    app.robot().advance(1.9);
    EXPECT_FALSE(fired);
    app.robot().advance(0.1);
    EXPECT_TRUE(fired);

    // waitUntil returns whether the condition held, while waitFor throws, naming the description,
    // when the time runs out.
    EXPECT_TRUE(app.robot().waitUntil([&] { return fired; }, 0.01));
    EXPECT_THROW(app.robot().waitFor([] { return false; }, "nothing", 0.01), RobotError);
    std::size_t requests = 1;
    // The request count is read through the function and must reach 2. With 1 it throws.
    EXPECT_THROW(app.robot().waitForRequests([&] { return requests; }, 2, "login requests", 0.01), RobotError);
    requests = 2;
    EXPECT_NO_THROW(app.robot().waitForRequests([&] { return requests; }, 2, "login requests", 0.01));
}

TEST(RobotTime, WaitsInRealTimeForTheClientsRequestsToReachTheServer) {
    testing::TestApp app;
    testing::FakeServer server;
    server.reply("login", testing::FakeServer::Reply::success(base::Value::object()));
    server.start();
    net::Request request;
    request.method = "POST";
    request.url = server.servletUrl();
    // The "opt" field names the command the server counts, here "login".
    request.body = R"({"opt":"login","req":{}})";
    bool answered = false;
    auto connection = net::Connection::start(request, {.didFinishLoading = [&] { answered = true; }});

    app.robot().waitForRequests(server, "login");
    app.robot().waitFor([&] { return answered; }, "the reply");
    try {
        // A second "login" request never comes, so the 0.2 s wait throws and the message reports
        // the count it got.
        app.robot().waitForRequests(server, "login", 2, 0.2);
        FAIL();
    } catch (const RobotError& e) {
        EXPECT_NE(std::string(e.what()).find("2 request(s) of command \"login\" (got 1)"), std::string::npos)
            << e.what();
    }
}

TEST(RobotScreenshot, SaysWhenNoRendererIsInstalledAndUsesTheHookWhenOneIs) {
    testing::TestApp app;
    std::string why;
    // With no hook, screenshot returns false and fills the reason.
    automation::Robot::setScreenshotHook(nullptr);
    EXPECT_FALSE(app.robot().screenshot("/nonexistent/x.png", &why));
    EXPECT_NE(why.find("not available"), std::string::npos);

    std::string drawnTo;
    // The hook receives the window as the root to draw.
    automation::Robot::setScreenshotHook([&](const ui::View& root, const std::string& path, std::string*) {
        drawnTo = root.className() + " " + path;
        return true;
    });
    EXPECT_TRUE(app.robot().screenshot("shot.png"));
    EXPECT_EQ(drawnTo, "Window shot.png");
    // The hook is set through a static function and captures a local by reference, so it is
    // cleared before the test ends.
    automation::Robot::setScreenshotHook(nullptr);
}

// A view that starts work in its layout, as a table does when it makes a row that fetches its
// picture: the work is a call 10 ms after the layout.
class StartsWorkInLayout : public ui::View {
public:
    using ui::View::View;
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        // started_ makes the work start only on the first layout.
        if (started_) return;
        started_ = true;
        // Sets done_ 10 ms after the first layout. The lambda holds this, so the view must outlive
        // the call.
        base::RunLoop::main().callLater(0.01, [this] { done_ = true; });
    }
    bool done() const { return done_; }

private:
    bool started_ = false;
    bool done_ = false;
};

TEST(RobotTime, OnTheRealClockAViewShownWhileTimePassesIsLaidOutAsItWouldBeOnAScreen) {
    // Runs on the real clock instead of the virtual one.
    testing::TestApp app(testing::TestApp::Options{.virtualClock = false});
    auto view = std::make_shared<StartsWorkInLayout>(ui::Rect{0, 0, 100, 100});
    // The view comes 50 ms into a second that passes, as a screen comes with a server's reply.
    base::RunLoop::main().callLater(0.05, [&] { app.window().addSubview(view); });
    // The view is added 50 ms in, so the remaining time has to cover both its layout and the call
    // due 10 ms after it.
    app.robot().advance(1);
    EXPECT_TRUE(view->done()) << "the work its layout started had the rest of the second to run";
}

}  // namespace
