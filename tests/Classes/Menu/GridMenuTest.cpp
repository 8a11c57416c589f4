// The menu screen in grid mode: the fixed icon grid, the banner and its advertisement list.
#include <gtest/gtest.h>

#include <set>

#include "Classes/MainUI/UIController/Login/CycleScrollView.h"
#include "Classes/MainUI/UIController/Login/DKGridMenuCell.h"
#include "Classes/MainUI/UIController/Login/DKGridMenuView.h"
#include "Classes/MainUI/UIController/Login/PqADImageView.h"
#include "Classes/MainUI/ZrProgressHUD.h"
#include "MenuFixture.h"
#include "Platform/UI/TableView.h"

using menu_test::MenuTest;
using menu_test::pictureOf;
using testing::FakeServer;

namespace {

base::Value items(int count) {
    base::Value list = base::Value::array();
    for (int i = 0; i < count; ++i) list.push_back({{"id", "g" + std::to_string(i)}, {"label", "项" + std::to_string(i)}});
    return list;
}

std::set<int> buttonTags(const DKGridMenuView& grid) {
    std::set<int> tags;
    for (const auto& v : grid.subviews()) {
        if (dynamic_cast<DKGridMenuCell*>(v.get())) tags.insert(v->tag());
    }
    return tags;
}

TEST_F(MenuTest, TheGridShowsItsFixedSelectionAndLeavesMissingItemsOut) {
    struct Case {
        int items;
        std::set<int> tags;
    };
    const Case cases[] = {
        {13, {1000, 1001, 1008, 1003, 1004, 1006, 1005, 1007, 1011, 1012}},
        {6, {1000, 1001, 1003, 1004, 1005}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        auto grid = DKGridMenuView::initWithFrame(ui::Rect{0, 170, 320, 398});
        grid->setMenuData(items(c.items));
        EXPECT_EQ(buttonTags(*grid), c.tags);
        grid->layoutIfNeeded();
        EXPECT_EQ(grid->contentSize(), (ui::Size{320, 390}));
    }

    // Frames and texts of the full layout, and a shorter menu taking buttons away again.
    auto grid = DKGridMenuView::initWithFrame(ui::Rect{0, 170, 320, 398});
    grid->setMenuData(items(13));
    EXPECT_EQ(grid->buttonForItem(8)->frame(), (ui::Rect{212, 0, 106, 80}));
    EXPECT_EQ(grid->buttonForItem(6)->frame(), (ui::Rect{212, 80, 106, 80}));
    EXPECT_EQ(grid->buttonForItem(7)->frame(), (ui::Rect{160, 190, 160, 80}));
    EXPECT_EQ(grid->buttonForItem(11)->frame(), (ui::Rect{0, 300, 160, 80}));
    EXPECT_EQ(grid->buttonForItem(12)->menuText(), "项12");
    auto kept = grid->buttonForItem(0);
    grid->setMenuData(items(4));
    EXPECT_EQ(buttonTags(*grid), (std::set<int>{1000, 1001, 1003}));
    EXPECT_EQ(grid->buttonForItem(0), kept);
}

TEST_F(MenuTest, GridModeShowsTheBannerAndTheGridAndRunsTappedItems) {
    useConstants(base::Value{{"isGridMenu", true}});
    server_.addPage("/ad/1.png", menu_test::pngBytes(64, 32), "image/png");
    server_.setAdvertisements(base::Value{{"img",
                                           base::Value::array({
                                               {{"img", server_.baseUrl() + "/ad/1.png"}, {"url", "http://ad/1"}},
                                               {{"img", "file:///etc/passwd"}, {"url", "http://ad/2"}},
                                           })}});
    server_.reply("getSubMenu", FakeServer::Reply::success(base::Value::array({{{"id", "x"}, {"label", "下级"}}})));
    base::Value list = items(6);
    list[1]["showc"] = true;
    list[1]["listCount"] = 12;
    auto menu = openMenu(list, false);

    // The table shows nothing; banner and grid sit under the title bar.
    EXPECT_EQ(menu->tableview()->numberOfRowsInSection(0), 0);
    ASSERT_NE(menu->mainScrollView(), nullptr);
    EXPECT_EQ(menu->mainScrollView()->frame(), (ui::Rect{0, 64, 320, 106}));
    auto grid = menu->gridMenuView();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->frame().y(), 170);
    EXPECT_EQ(grid->buttonForItem(1)->badgeValue()->text(), "12");

    // Two advertisements: the first page gets its picture, the second keeps the placeholder
    // (only web addresses are fetched), the third has no entry.
    robot().waitUntil([&] { return menu->imageView1()->image() && menu->imageView1()->image()->pixelWidth() == 64; });
    EXPECT_EQ(menu->imageView1()->image()->pixelWidth(), 64);
    EXPECT_EQ(menu->imageView1()->adURL(), "http://ad/1");
    EXPECT_EQ(pictureOf(menu->imageView2()->image()), "TopImage.png");
    EXPECT_EQ(menu->imageView2()->adURL(), "http://ad/2");
    EXPECT_EQ(pictureOf(menu->imageView3()->image()), "TopImage.png");
    bool throughProxy = false;
    for (const auto& r : server_.proxyRequests())
        throughProxy |= r.absoluteUri.find("/qvnl/servlet/qvnlImg?method=getImg") != std::string::npos;
    EXPECT_TRUE(throughProxy);

    // A grid button runs its own item.
    robot().tap(grid->buttonForItem(4));
    robot().waitUntil([&] { return top() != menu; });
    ASSERT_EQ(server_.requestsFor("getSubMenu").size(), 1u);
    EXPECT_EQ(server_.requestsFor("getSubMenu")[0].req, (base::Value{{"id", "g4"}}));

    // Back on the grid, the buttons show a fresh copy of the items.
    const base::Value* shown = &grid->menuData();
    nav_->popViewController(false);
    EXPECT_EQ(menu->gridMenuView(), grid);
    EXPECT_NE(&grid->menuData(), shown);
    EXPECT_EQ(&grid->menuData(), &menu->menusCopy());
    EXPECT_EQ(grid->menuData(), list);

    // A tap on a button's title or its badge lands on the button and runs its item.
    for (const auto& [text, id] : {std::pair{"项5", "g5"}, std::pair{"12", "g1"}}) {
        SCOPED_TRACE(text);
        robot().advance(ZrProgressHUD::kTitleDismissDelay + 1);  // the sub-menu's notice goes
        const std::size_t asked = server_.requestsFor("getSubMenu").size();
        robot().tap(robot().findText(text));
        robot().waitUntil([&] { return top() != menu; });
        ASSERT_EQ(server_.requestsFor("getSubMenu").size(), asked + 1);
        EXPECT_EQ(server_.requestsFor("getSubMenu").back().req, (base::Value{{"id", id}}));
        nav_->popViewController(false);
    }
}

TEST_F(MenuTest, TheBannerGoesWithItsScreen) {
    useConstants(base::Value{{"isGridMenu", true}});
    std::weak_ptr<CycleScrollView> banner;
    std::weak_ptr<MenuController> screen;
    {
        auto menu = openMenu(items(3), false);
        banner = menu->mainScrollView();
        screen = menu;
    }
    robot().advance(8);  // two advances: 5 and 10 seconds after the banner was set up
    ASSERT_FALSE(banner.expired());
    EXPECT_EQ(banner.lock()->currentPageIndex(), 2);

    nav_->popViewController(false);
    EXPECT_TRUE(screen.expired());
    EXPECT_TRUE(banner.expired());
    robot().advance(30);
}

}  // namespace
