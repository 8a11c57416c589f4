// The base screen: destruction notice, help button and page, logo header, alerts, first responder,
// keyboard handling, table screens and cells.
#include <gtest/gtest.h>

#include "BaseScreenFixture.h"
#include "Classes/Core/DKClassRegistry.h"
#include "Classes/MainUI/DKTableCell.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Files.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Classes/MainUI/DKTableViewController.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Toolbar.h"

using basescreens_test::BaseScreenTest;

namespace {

// Pops an animated screen whose only owner is the stack. It expects the screen to be freed at
// once, with one "viewControllerDealloc" notification carrying its address as the object.
TEST_F(BaseScreenTest, APoppedScreenIsDestroyedAtOnceAndTellsTheRequestsHoldingIt) {
    std::vector<const void*> gone;
    // Only its address is used, as the observer token for adding and removing.
    int observer = 0;
    base::NotificationCenter::defaultCenter().addObserver(
        &observer, "viewControllerDealloc", nullptr, [&](const base::Notification& n) { gone.push_back(n.object); });

    auto root = DKViewController::create();
    auto screen = DKViewController::create();
    // Kept as a bare address for comparison only, because the screen is freed before the
    // comparison.
    const void* address = screen.get();
    std::weak_ptr<DKViewController> weak = screen;
    showStack({root, screen});
    // Drops the test's own reference so the stack is the last owner.
    screen.reset();

    nav_->popViewController(true);  // animated: the transition does not keep it
    EXPECT_TRUE(weak.expired());
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0], address);
    // Removed before the captured locals go out of scope, since the callback writes to them by
    // reference.
    base::NotificationCenter::defaultCenter().removeObserver(&observer);
}

// The web screen's stand-in: records the address it was made for.
class FakeWebScreen : public ui::ViewController {
public:
    // The addresses of every FakeWebScreen made; it is shared across tests, so HelpTest clears it
    // in SetUp.
    static inline std::vector<std::string> loaded;
    explicit FakeWebScreen(std::string address) { loaded.push_back(std::move(address)); }
};

class HelpScreen : public DKViewController {
public:
    explicit HelpScreen(std::optional<std::string> page) : page_(std::move(page)) {}
    // Asks for the help button and sets the page after the base load, so both are in place once
    // the view exists.
    void viewDidLoad() override {
        DKViewController::viewDidLoad();
        setAddHelpButton(true);
        setHelpUrl(page_);
    }
    std::optional<std::string> page_;
};

class HelpTest : public BaseScreenTest {
protected:
    // Swaps the registered web screen class for FakeWebScreen and points the server URL at a fixed
    // address, so a help tap records the full page address instead of opening a page.
    void SetUp() override {
        BaseScreenTest::SetUp();
        FakeWebScreen::loaded.clear();
        realWebScreen_ = DKClassRegistry::shared().takeClass("DKWebViewController");
        DKClassRegistrar<FakeWebScreen>("DKWebViewController",
                                        [](std::string address) -> std::shared_ptr<ui::ViewController> {
                                            return std::make_shared<FakeWebScreen>(std::move(address));
                                        });
        DKUserDefaults::instance().setCurrent_ServerUrl("http://127.0.0.1:9/app");
    }
    // Removes the fake and returns the real class before the base tears the application down.
    void TearDown() override {
        DKClassRegistry::shared().unregisterClass("DKWebViewController");
        DKClassRegistry::shared().putClass(std::move(realWebScreen_));
        BaseScreenTest::TearDown();
    }
    std::unique_ptr<DKClass> realWebScreen_;
};

TEST_F(HelpTest, TheButtonFollowsTheSettingAtAppearanceAndStaysOnceAdded) {
    auto root = DKViewController::create();
    auto screen = std::make_shared<HelpScreen>("/iphone/help/chapter03.html");
    // Off when the screen first shows, so no button is made then.
    DKUserDefaults::instance().setIsShowHelp(false);
    showStack({root, screen});
    EXPECT_EQ(screen->helpButton(), nullptr);

    // Switched on: the button comes the next time the screen is about to show.
    DKUserDefaults::instance().setIsShowHelp(true);
    // Covering and uncovering the screen makes it appear again, and that is when the setting is
    // read.
    auto other = DKViewController::create();
    nav_->pushViewController(other, false);
    nav_->popViewController(false);
    ASSERT_NE(screen->helpButton(), nullptr);
    // A 48-point square 50 points from the right and 46 from the bottom of the 320 by 568 screen,
    // which puts it at x 270, y 522.
    EXPECT_EQ(screen->helpButton()->frame(), (ui::Rect{320 - 50, 568 - 46, 48, 48}));
    EXPECT_EQ(screen->helpButton()->superview(), screen->view());

    // Switched off again: the button stays.
    DKUserDefaults::instance().setIsShowHelp(false);
    nav_->pushViewController(DKViewController::create(), false);
    nav_->popViewController(false);
    EXPECT_EQ(screen->helpButton()->superview(), screen->view());

    robot().tap(screen->helpButton());
    robot().advance(1);
    ASSERT_EQ(FakeWebScreen::loaded, std::vector<std::string>{"http://127.0.0.1:9/app/iphone/help/chapter03.html"});
    EXPECT_EQ(nav_->topViewController()->title(), "帮助信息");
}

TEST_F(HelpTest, AScreenWithoutAPageOpensTheIndex) {
    auto screen = std::make_shared<HelpScreen>(std::nullopt);
    showStack({screen});
    // With no page, the index path is used and is also stored as the screen's help URL.
    screen->doHelp();
    EXPECT_EQ(FakeWebScreen::loaded, std::vector<std::string>{"http://127.0.0.1:9/app/iphone/help/index.html"});
    EXPECT_EQ(screen->helpUrl(), "/iphone/help/index.html");
}

TEST_F(BaseScreenTest, HelpWithoutAWebScreenDoesNothing) {
    // With no class registered under the web screen's name, help pushes nothing; the class is put
    // back afterwards.
    auto realWebScreen = DKClassRegistry::shared().takeClass("DKWebViewController");
    auto screen = DKViewController::create();
    showStack({screen});
    screen->doHelp();
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    DKClassRegistry::shared().putClass(std::move(realWebScreen));
}

class ZeroScreen : public DKViewController {
public:
    // Answers 0, which the logo-header test expects to leave the screen unmoved.
    int identiferId() const override { return 0; }
};

TEST_F(BaseScreenTest, TheLogoHeaderMovesPortraitScreensDownOnce) {
    // The header settings come from the constants: enabled and 80 points high.
    useConstants(base::Value{{"needLogoHeader", {{"isValid", true}, {"height", 80}}}});
    // A screen that brings a header of its own when its view loads.
    auto screen = DKViewController::create();
    auto header = ui::View::create();
    // Tagged as the logo header and hidden, so the test can see the base screen adopt it rather
    // than add a second one.
    header->setTag(DKViewController::kLogoHeaderTag);
    header->setHidden(true);
    // Loads the view so the client view exists before the header is added.
    screen->view();
    screen->clientView()->addSubview(header);
    showStack({screen});
    // Moved down by the height and shortened by it: y 80 and height 568 - 80 = 488.
    EXPECT_EQ(screen->clientView()->frame(), (ui::Rect{0, 80, 320, 568 - 80}));
    EXPECT_EQ(header->frame(), (ui::Rect{0, -80, 320, 80})) << "the band just above the moved view";
    EXPECT_FALSE(header->isHidden());

    // Shown again: still 80 points down, not shrunk twice.
    nav_->pushViewController(DKViewController::create(), false);
    nav_->popViewController(false);
    screen->resetSubViewFrame();
    EXPECT_EQ(screen->clientView()->frame(), (ui::Rect{0, 80, 320, 568 - 80}));

    // A screen answering 0 keeps its place.
    auto zero = std::make_shared<ZeroScreen>();
    nav_->pushViewController(zero, false);
    EXPECT_EQ(zero->clientView()->frame(), (ui::Rect{0, 0, 320, 568}));
}

TEST_F(BaseScreenTest, TheBandAboveAScreenShowsTheSkinsLogoTitle) {
    useConstants(base::Value{{"needLogoHeader", {{"isValid", true}, {"logoName", "brand"}, {"height", 50}}}});
    // A solid green 320 by 50 image, written into the bundle as "brand_no0.png", which is where
    // the header looks for the "brand" logo.
    const gfx::Bytes green = gfx::encodePng(gfx::Bitmap(320, 50, gfx::Rgba{0, 200, 0, 255}));
    base::Files::writeFileAtomically((app_->bundle() / "brand_no0.png").string(),
                                     std::string_view(reinterpret_cast<const char*>(green.data()), green.size()));
    auto screen = DKViewController::create();
    showStack({screen});

    auto header = std::dynamic_pointer_cast<ui::ImageView>(screen->clientView()->viewWithTag(DKViewController::kLogoHeaderTag));
    ASSERT_TRUE(header) << "the base screen supplies the header";
    ASSERT_TRUE(header->image());
    EXPECT_EQ(header->image()->pixelWidth(), 320);
    // Drawn where the band is, above the title bar that moved down.
    const gfx::Bitmap shot = paint::render(app_->window(), 1);
    // y 25 lies inside the 50-point band, and y 75 lies below it.
    EXPECT_EQ(shot.pixel(160, 25), (gfx::Rgba{0, 200, 0, 255}));
    EXPECT_NE(shot.pixel(160, 75), (gfx::Rgba{0, 200, 0, 255}));

    // Laid out again, still one header.
    screen->resetSubViewFrame();
    int headers = 0;
    // Counts subviews that carry the header tag; a repeated layout must leave exactly one.
    for (const auto& sub : screen->clientView()->subviews()) headers += sub->tag() == DKViewController::kLogoHeaderTag;
    EXPECT_EQ(headers, 1);
}

TEST_F(BaseScreenTest, ALandscapeScreenTakesNoLogoHeader) {
    useConstants(base::Value{{"needLogoHeader", {{"isValid", true}, {"height", 80}}}});
    auto screen = DKViewController::create();
    // Wider than tall, so the layout pass leaves the client view at its full 568 by 320 frame.
    screen->view()->setFrame(ui::Rect{0, 0, 568, 320});
    screen->resetSubViewFrame();
    EXPECT_EQ(screen->clientView()->frame(), (ui::Rect{0, 0, 568, 320}));
}

struct IndexRecorder : ui::AlertViewDelegate {
    std::vector<int> clicked;
    // Records each index the alert reports, in order.
    void clickedButtonAtIndex(ui::AlertView&, int index) override { clicked.push_back(index); }
};

TEST_F(BaseScreenTest, MessageBoxButtonIndexes) {
    struct Case {
        std::optional<std::string> cancel, other;
        const char* press;
        int index;
    };
    // With a cancel title, cancel is index 0 and the other title is 1; without one, the other
    // title is 0.
    const Case cases[] = {
        {std::nullopt, "确定", "确定", 0},
        {"取消", "确定", "取消", 0},
        {"取消", "确定", "确定", 1},
        {"取消", std::nullopt, "取消", 0},
    };
    auto screen = DKViewController::create();
    for (const Case& c : cases) {
        auto delegate = std::make_shared<IndexRecorder>();
        auto alert = screen->messageBox_message_delegate_cancelButtonTitle_otherButtonTitles("标题", "内容", delegate,
                                                                                            c.cancel, c.other);
        // The alert has one button for each title given.
        EXPECT_EQ(alert->numberOfButtons(), (c.cancel ? 1 : 0) + (c.other ? 1 : 0));
        robot().answerAlert(c.press);
        EXPECT_EQ(delegate->clicked, std::vector<int>{c.index}) << c.press;
    }
}

TEST_F(BaseScreenTest, ServerAnswersGoToThePresenterOrAnAlert) {
    auto screen = DKViewController::create();
    // Both calls answer true and show an alert. The success alert is titled with the message and
    // has a single confirm button. The error alert shows the message as its text and is added
    // after the first.
    EXPECT_TRUE(screen->getServerSuccess_returnMessage("0", "保存成功"));
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "保存成功");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
    EXPECT_TRUE(screen->getServerError_returnMessage("99", "连接失败"));
    alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1]->message(), "连接失败");
}

TEST_F(BaseScreenTest, FindFirstResponderSearchesNestedViews) {
    auto screen = DKViewController::create();
    showStack({screen});
    // Nothing is first responder before the field is added.
    EXPECT_EQ(screen->findFirstResponder(), nullptr);
    auto outer = ui::View::create();
    auto inner = ui::View::create();
    auto field = ui::TextField::create(ui::Rect{0, 100, 100, 30});
    inner->addSubview(field);
    outer->addSubview(inner);
    screen->clientView()->addSubview(outer);
    ASSERT_TRUE(field->becomeFirstResponder());
    // The field is two views below the client view, so the search has to go through nested
    // subviews.
    EXPECT_EQ(screen->findFirstResponder(), field);
}

// ---- keyboard ----

class ListScreen : public DKViewController {
public:
    std::shared_ptr<ui::TableView> table = ui::TableView::create();
    std::shared_ptr<ui::Toolbar> toolbar = std::make_shared<ui::Toolbar>();
    std::shared_ptr<ui::TextField> field = ui::TextField::create(ui::Rect{0, 100, 100, 30});
    void viewDidLoad() override {
        DKViewController::viewDidLoad();
        clientView()->addSubview(table);
        clientView()->addSubview(toolbar);
        clientView()->addSubview(field);
    }

protected:
    // Marks the screen as a list, which turns on the table-and-toolbar resizing that the next test
    // checks.
    bool isListScreen() const override { return true; }
};

TEST_F(BaseScreenTest, AListScreenMakesRoomForTheKeyboardAndTakesItBack) {
    auto list = std::make_shared<ListScreen>();
    auto tabs = ui::TabBarController::create();
    auto stack = DKNavigationController::create(list);
    tabs->setViewControllers({stack});
    app_->window().setRootViewController(tabs);
    app_->window().makeKeyAndVisible();
    robot().advance(1);
    // The tab bar's height, 49, which the keyboard layout adds back to the screen's height.
    double t = tabs->tabBar()->frame().height();
    ASSERT_EQ(t, 49);
    double w = list->width(), h = list->height();

    ASSERT_TRUE(list->field->becomeFirstResponder());
    // With the keyboard up, the table ends where the 36-point toolbar starts, at t + h - 216 - 36
    // (49 + h - 252 here), and the toolbar sits directly below it.
    EXPECT_EQ(list->table->frame(), (ui::Rect{0, 0, w, t + h - 216 - 36}));
    EXPECT_EQ(list->toolbar->frame(), (ui::Rect{0, t + h - 216 - 36, w, 36}));

    list->field->resignFirstResponder();
    // Once the keyboard goes, the toolbar returns to the bottom of the screen and the table fills
    // the rest.
    EXPECT_EQ(list->table->frame(), (ui::Rect{0, 0, w, h - 36}));
    EXPECT_EQ(list->toolbar->frame(), (ui::Rect{0, h - 36, w, 36}));
}

TEST_F(BaseScreenTest, OnlyTheTopScreenHandlesTheKeyboard) {
    auto below = DKViewController::create();
    auto screen = DKViewController::create();
    auto table = ui::TableView::create(ui::Rect{0, 64, 320, 300});
    auto field = ui::TextField::create(ui::Rect{0, 400, 100, 30});
    showStack({below});
    // Pushed without animation, so the screen below has already disappeared before the keyboard
    // comes.
    nav_->pushViewController(screen, false);  // the screen below has disappeared
    screen->clientView()->addSubview(table);
    screen->clientView()->addSubview(field);
    field->setKeyboardType(ui::KeyboardType::NumberPad);
    ASSERT_TRUE(field->becomeFirstResponder());
    // The table keeps its frame, and exactly one Done key is added although two screens are on the
    // stack.
    EXPECT_EQ(table->frame(), (ui::Rect{0, 64, 320, 300}));
    EXPECT_EQ(ui::Keyboard::shared().accessoryKeyTitles(), std::vector<std::string>{"Done"});
}

TEST_F(BaseScreenTest, ANumberPadGetsADoneKeyThatClosesItAndTheNextKeyboardDropsIt) {
    auto screen = DKViewController::create();
    showStack({screen});
    auto pad = ui::TextField::create(ui::Rect{0, 100, 100, 30});
    pad->setKeyboardType(ui::KeyboardType::NumberPad);
    auto text = ui::TextField::create(ui::Rect{0, 200, 100, 30});
    screen->clientView()->addSubview(pad);
    screen->clientView()->addSubview(text);
    ui::Keyboard& keyboard = ui::Keyboard::shared();

    ASSERT_TRUE(pad->becomeFirstResponder());
    // A number pad gets a Done accessory key.
    EXPECT_EQ(keyboard.accessoryKeyTitles(), std::vector<std::string>{"Done"});

    // Moving to a text keyboard removes the key.
    ASSERT_TRUE(text->becomeFirstResponder());
    EXPECT_TRUE(keyboard.accessoryKeyTitles().empty());

    ASSERT_TRUE(pad->becomeFirstResponder());
    // Pressing Done ends editing and hides the keyboard.
    ASSERT_TRUE(keyboard.pressAccessoryKey("Done"));
    EXPECT_FALSE(pad->isFirstResponder());
    EXPECT_FALSE(keyboard.isVisible());
}

// A list screen whose layout fails: the failure is reported, not thrown.
class FailingListScreen : public DKViewController {
public:
    // Throws from the check the keyboard handler makes, so the test can see that the failure is
    // caught.
    bool isListScreen() const override { throw base::Exception("NSRangeException", "坏的布局"); }
};

TEST_F(BaseScreenTest, AFailureInAKeyboardHandlerIsReportedWithCode100) {
    auto screen = std::make_shared<FailingListScreen>();
    showStack({screen});
    auto field = ui::TextField::create(ui::Rect{0, 100, 100, 30});
    screen->clientView()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    // The exception's reason becomes the alert's message.
    EXPECT_EQ(alerts.back()->title(), "异常提示");
    EXPECT_EQ(alerts.back()->message(), "坏的布局");
}

// ---- table screens and cells ----

TEST_F(BaseScreenTest, TableScreensKeepTheirStyleOrGetAGroupedTableFillingTheClientView) {
    // Style 0 asks for a plain table, and create() leaves the style to the default; no table
    // exists until the view loads.
    auto plain = DKTableViewController::initWithStyle(0);
    auto defaulted = DKTableViewController::create();
    EXPECT_EQ(defaulted->tableview(), nullptr);
    plain->view();
    defaulted->view();
    EXPECT_EQ(plain->tableview()->style(), ui::TableViewStyle::Plain);
    ASSERT_NE(defaulted->tableview(), nullptr);
    EXPECT_EQ(defaulted->tableview()->style(), ui::TableViewStyle::Grouped);

    auto table = defaulted->tableview();
    // The default table fills the screen and resizes with it.
    EXPECT_EQ(table->frame(), (ui::Rect{0, 0, defaulted->width(), defaulted->height()}));
    EXPECT_EQ(table->autoresizingMask(), ui::AutoresizingAll);
    // Served by the screen: one section, no rows.
    EXPECT_EQ(table->dataSource().get(), static_cast<ui::TableViewDataSource*>(defaulted.get()));
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);

    defaulted->setSeparator(false);
    EXPECT_FALSE(defaulted->separator());
    defaulted->setSeparator(true);
    EXPECT_TRUE(defaulted->separator());
}

// A table screen with rows and a right button, as the accounts screen has.
class RowsScreen : public DKTableViewController {
public:
    RowsScreen() : DKTableViewController(ui::TableViewStyle::Plain) {}
    int edits = 0;
    void viewDidLoad() override {
        DKTableViewController::viewDidLoad();
        // A right title-bar button that counts taps, which the test reaches by its title.
        rightBarButton_withStyle_selector("编辑", 1, [this] { ++edits; });
    }
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return 3; }
};

TEST_F(BaseScreenTest, ATableScreenKeepsItsTitleBarReachableAndItsRowsBelowIt) {
    auto screen = std::make_shared<RowsScreen>();
    showStack({screen});
    robot().tap("编辑");
    EXPECT_EQ(screen->edits, 1);
    auto table = screen->tableview();
    auto first = table->cellForRowAtIndexPath(ui::IndexPath{0, 0});
    ASSERT_NE(first, nullptr);
    // The first row's visible top lies at or below the title bar's bottom, so no row is hidden
    // under the bar.
    EXPECT_GE(robot().visibleRect(*first).y(), screen->navigationBar()->frame().maxY());
}

// A screen with a bar of its own under the title bar lays its table below both and opts out of
// the inset; its first row then starts right at the table's top.
class OwnBarScreen : public RowsScreen {
public:
    // Opted out in the constructor, before the view loads and the table is laid out.
    OwnBarScreen() { setAdjustsTableInsetBelowTitleBar(false); }
    void viewDidLoad() override {
        RowsScreen::viewDidLoad();
        // Puts the table 40 points below the title bar, leaving room for the screen's own bar.
        const double top = navigationBar()->frame().maxY() + 40;
        tableview()->setFrame(ui::Rect{0, top, width(), height() - top});
    }
};

TEST_F(BaseScreenTest, AScreenLayingItsTableBelowItsOwnBarOptsOutOfTheInset) {
    auto own = std::make_shared<OwnBarScreen>();
    showStack({own});
    EXPECT_EQ(own->tableview()->contentInset().top, 0);
    EXPECT_EQ(own->tableview()->contentOffset().y, 0);
    auto first = own->tableview()->cellForRowAtIndexPath(ui::IndexPath{0, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(robot().visibleRect(*first).y(), own->tableview()->frame().y()) << "no empty band above the rows";

    // Turned back on once loaded, the inset of the bar's height returns.
    own->setAdjustsTableInsetBelowTitleBar(true);
    // Turned on again, the inset top equals the bar's height and the offset is its negative, so
    // the first row starts just below the bar.
    EXPECT_EQ(own->tableview()->contentInset().top, own->navigationBar()->frame().height());
    EXPECT_EQ(own->tableview()->contentOffset().y, -own->navigationBar()->frame().height());
}

// A menu-like cell class registered by name.
class NamedCell : public ui::TableViewCell {
public:
    using ui::TableViewCell::TableViewCell;
};

TEST_F(BaseScreenTest, CellsAreReusedOrMadeByClassName) {
    // Registers NamedCell under "MenuCell" with a factory that takes the cell style and reuse
    // identifier.
    DKClassRegistrar<NamedCell>("MenuCell",
                                [](ui::TableViewCellStyle style, std::string id) -> std::shared_ptr<ui::TableViewCell> {
                                    return std::make_shared<NamedCell>(style, std::move(id));
                                });
    auto screen = DKTableViewController::initWithStyle(0);
    screen->view();
    ui::TableView& table = *screen->tableview();

    auto menu = screen->tableCell_withClass_withIdentifier(table, "MenuCell", "menu");
    ASSERT_TRUE(dynamic_cast<NamedCell*>(menu.get()));
    // Cells made by class name come in subtitle style with the identifier given.
    EXPECT_EQ(menu->style(), ui::TableViewCellStyle::Subtitle);
    EXPECT_EQ(menu->reuseIdentifier(), "menu");

    // The base cell is a DKTableCell in default style with identifier "BaseTableCell".
    auto base = screen->tableView_cellForRowAtIndexPath(table, ui::IndexPath{0, 0});
    ASSERT_TRUE(dynamic_cast<DKTableCell*>(base.get()));
    EXPECT_EQ(base->style(), ui::TableViewCellStyle::Default);
    EXPECT_EQ(base->reuseIdentifier(), "BaseTableCell");
    // Unregistered so that later tests do not find "MenuCell".
    DKClassRegistry::shared().unregisterClass("MenuCell");
}

class NamedView : public ui::View {
public:
    NamedView(std::string name, ui::Rect frame) : ui::View(frame), name_(std::move(name)) {}
    // Reports the given name as the class name, so the cell's layout treats it like a view of that
    // class.
    std::string className() const override { return name_; }
    std::string name_;
};

TEST_F(BaseScreenTest, CellLayoutStretchesFormControlsToTenPointsAboveTheBottom) {
    auto cell = std::make_shared<DKTableCell>();
    cell->setFrame(ui::Rect{0, 0, 320, 44});
    auto control = std::make_shared<NamedView>("DKControl", ui::Rect{100, 5, 200, 20});
    auto image = std::make_shared<NamedView>("DKImageView", ui::Rect{10, 8, 50, 50});
    auto label = std::make_shared<NamedView>("Label", ui::Rect{10, 5, 80, 20});
    for (auto& v : {control, image, label}) cell->contentView()->addSubview(v);
    cell->layoutSubviews();
    // Form controls keep x, y and width but stretch to 10 points above the 44-point bottom, so the
    // DKControl at y 5 grows to 44 - 10 - 5 = 29.
    EXPECT_EQ(control->frame(), (ui::Rect{100, 5, 200, 29}));
    // The image view at y 8 becomes 44 - 10 - 8 = 26 high, which shrinks it, while the plain label
    // is untouched.
    EXPECT_EQ(image->frame(), (ui::Rect{10, 8, 50, 26}));
    EXPECT_EQ(label->frame(), (ui::Rect{10, 5, 80, 20}));
}

}  // namespace
