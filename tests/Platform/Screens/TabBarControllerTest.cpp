/*
 * Tests a tab bar controller that holds a navigation controller and a plain screen. Its delegate
 * can veto a selection and records each question it is asked. Selection through selectTab goes
 * through the delegate's should/did calls, while setSelectedIndex bypasses the delegate. The
 * journal confirms the appearance callbacks on a tab switch. Other tests cover the bar's geometry,
 * hiding the bar for pushed screens, showing badge and title changes, and how the selection
 * survives a replacement of the controllers.
 */
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TabBarController.h"
#include "tests/Platform/Screens/ScreensFixture.h"

using namespace screens_test;
using ui::TabBarController;

namespace {

struct Gate : ui::TabBarControllerDelegate {
    bool allow = true;
    Events seen;
    // Records the title it was asked about and answers with allow, so a test can switch between
    // vetoing and permitting.
    bool shouldSelectViewController(TabBarController&, ui::ViewController& vc) override {
        seen.push_back("should " + vc.title());
        return allow;
    }
    void didSelectViewController(TabBarController&, ui::ViewController& vc) override {
        seen.push_back("did " + vc.title());
    }
};

struct Tabs : ScreensTest {
    std::shared_ptr<TabBarController> tabs = TabBarController::create();
    std::shared_ptr<Screen> home, mine;
    std::shared_ptr<ui::NavigationController> homeNav;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    void SetUp() override {
        ScreensTest::SetUp();
        home = screen("Home", journal);
        home->setTitle("首页");
        mine = screen("Mine", journal);
        mine->setTitle("我的");
        homeNav = ui::NavigationController::create(home);
        homeNav->setTitle("首页");
        tabs->setViewControllers({homeNav, mine});
        tabs->setDelegate(gate);
        show(tabs);
    }
};

TEST_F(Tabs, BarShowsOneItemPerScreenAtTheBottom) {
    auto bar = tabs->tabBar();
    // The bar is 49 points tall and sits at y = 568 - 49 = 519. The selected tab's view takes the
    // 519 points above it.
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 568 - 49, 320, 49}));
    ASSERT_EQ(bar->items().size(), 2u);
    EXPECT_EQ(bar->items()[1]->title(), "我的");
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(homeNav->view()->frame(), (ui::Rect{0, 0, 320, 568 - 49}));
    EXPECT_EQ(home->tabBarController(), tabs);
}

TEST_F(Tabs, DelegateMayRefuseAPersonsChoice) {
    gate->allow = false;
    EXPECT_FALSE(tabs->selectTab(1));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(gate->seen, Events{"should 我的"});
    // A refused selection produces no appearance callbacks at all.
    EXPECT_TRUE(take().empty());

    gate->allow = true;
    gate->seen.clear();
    EXPECT_TRUE(tabs->selectTab(1));
    EXPECT_EQ(tabs->selectedViewController(), mine);
    EXPECT_EQ(gate->seen, (Events{"should 我的", "did 我的"}));
    // Mine's view is loaded lazily on its first selection, before the disappear/appear pairs
    // interleave.
    EXPECT_EQ(take(), (Events{"Mine.loadView", "Mine.viewDidLoad", "Home.willDisappear", "Mine.willAppear",
                              "Home.didDisappear", "Mine.didAppear"}));
    // The deselected tab's view is taken out of the view hierarchy.
    EXPECT_FALSE(homeNav->view()->superview());
}

TEST_F(Tabs, TappingTheBarSlotSelectsAndCodeSelectionAsksNoOne) {
    auto slot = tabs->tabBar()->itemViews()[1];
    // Converts the slot's bounds to window coordinates, so the tap lands in the slot's middle.
    ui::Rect r = slot->convertRectTo(slot->bounds(), nullptr);
    window->tapAt(ui::Point{r.midX(), r.midY()});
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    gate->seen.clear();
    tabs->setSelectedIndex(0);
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_TRUE(gate->seen.empty());
    tabs->setSelectedIndex(7);  // out of range: ignored
    EXPECT_EQ(tabs->selectedIndex(), 0u);
}

TEST_F(Tabs, APushedScreenThatHidesTheBottomBarHidesIt) {
    auto detail = screen("Detail", journal);
    detail->setHidesBottomBarWhenPushed(true);
    homeNav->pushViewController(detail, false);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // With the bar hidden, the navigation view grows to the full 568-point height. Popping
    // restores 568 - 49.
    EXPECT_EQ(homeNav->view()->frame(), (ui::Rect{0, 0, 320, 568}));
    homeNav->popViewController(false);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_EQ(homeNav->view()->frame(), (ui::Rect{0, 0, 320, 568 - 49}));
}

TEST_F(Tabs, BadgeAndTitleChangesShowInTheBar) {
    mine->tabBarItem()->setBadgeValue("3");
    mine->setTitle("我");
    auto slot = tabs->tabBar()->itemViews()[1];
    EXPECT_EQ(slot->text(), "我");
    bool badgeShown = false;
    // The badge is found among the slot's subviews by its text.
    for (auto& v : slot->subviews()) badgeShown |= v->text() == "3";
    EXPECT_TRUE(badgeShown);
}

TEST_F(Tabs, ReplacingTheScreensKeepsTheSelectedOneWhenItStays) {
    tabs->setSelectedIndex(1);
    auto extra = screen("Extra", journal);
    tabs->setViewControllers({extra, mine});
    // mine stays selected because it is still among the controllers.
    EXPECT_EQ(tabs->selectedViewController(), mine);
    tabs->setViewControllers({extra});
    // Once mine is removed, the selection falls to the only controller left, and mine loses its
    // link to the tab bar controller.
    EXPECT_EQ(tabs->selectedViewController(), extra);
    EXPECT_EQ(mine->tabBarController(), nullptr);
}

}  // namespace
