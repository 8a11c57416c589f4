/*
 * Checks toolbar layout and item behaviour. The layout tests set items on a bare toolbar and read
 * back the left edge of each item view, using the kEdgeMargin and kItemSpacing constants. The
 * fixture puts a toolbar inside a shown root screen, so items can be tapped through the window. It
 * checks taps, the enabled state, a target that has been released, live title updates, and custom
 * views that are moved into and out of the bar.
 */
#include "Platform/UI/Toolbar.h"
#include "tests/Platform/Screens/ScreensFixture.h"

using namespace screens_test;
using ui::BarButtonItem;
using ui::BarButtonItemPtr;
using ui::Toolbar;

namespace {

// Makes a bordered text item with a set width, so the layout arithmetic in the cases is exact.
BarButtonItemPtr titled(const std::string& title, double width) {
    auto item = BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Bordered);
    item->setWidth(width);
    return item;
}

TEST(ToolbarLayout, SpacesShareTheFreeWidth) {
    constexpr double M = Toolbar::kEdgeMargin, S = Toolbar::kItemSpacing;
    struct Case {
        const char* name;
        std::vector<BarButtonItemPtr> items;
        std::vector<double> xs;  // left edge of each non-space item, in order
    };
    auto custom = BarButtonItem::withCustomView(ui::View::create(ui::Rect{0, 0, 100, 30}));
    // A space item takes the place of the kItemSpacing gap rather than adding to it. With a
    // 30-point fixed space, B starts at M + 60 + 30. When 200 + 200 leaves no free width, the
    // flexible space shrinks to zero and B starts at M + 200 with no gap.
    const Case cases[] = {
        // free width 320 - 2M - (60 + 40 + 100) = 96, two flexible spaces of 48
        {"two flexible spaces", {titled("A", 60), BarButtonItem::flexibleSpace(), titled("B", 40),
                                 BarButtonItem::flexibleSpace(), custom},
         {M, M + 60 + 48, M + 60 + 48 + 40 + 48}},
        {"neighbours keep a gap", {titled("A", 60), titled("B", 40)}, {M, M + 60 + S}},
        {"fixed space instead of the gap", {titled("A", 60), BarButtonItem::fixedSpace(30), titled("B", 40)},
         {M, M + 60 + 30}},
        {"flexible space first pushes right", {BarButtonItem::flexibleSpace(), titled("A", 60)}, {320 - M - 60}},
        {"no room left: spaces shrink to nothing", {titled("A", 200), BarButtonItem::flexibleSpace(), titled("B", 200)},
         {M, M + 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = Toolbar::create(ui::Rect{0, 0, 320, Toolbar::kHeight});
        bar->setItems(c.items);
        std::vector<double> xs;
        // itemViews() has a null entry for each space item, so only real views are measured. Each
        // must be centred vertically in the bar and parented to it.
        for (auto& v : bar->itemViews())
            if (v) {
                xs.push_back(v->frame().x());
                EXPECT_EQ(v->frame().midY(), Toolbar::kHeight / 2);
                EXPECT_EQ(v->superview(), bar);
            }
        EXPECT_EQ(xs, c.xs);
    }
}

TEST(ToolbarLayout, ResizingTheBarLaysTheItemsOutAgain) {
    auto bar = Toolbar::create(ui::Rect{0, 0, 320, Toolbar::kHeight});
    bar->setItems({BarButtonItem::flexibleSpace(), titled("A", 60)});
    bar->setFrame(ui::Rect{0, 0, 480, Toolbar::kHeight});
    // Index 1 is A, because the flexible space at index 0 has no view. After widening to 480, the
    // space grows and pushes A to 480 - kEdgeMargin - 60.
    EXPECT_EQ(bar->itemViews()[1]->frame().x(), 480 - Toolbar::kEdgeMargin - 60);
}

struct ToolbarItems : ScreensTest {
    std::shared_ptr<Toolbar> bar = Toolbar::create(ui::Rect{0, 524, 320, Toolbar::kHeight});
    void SetUp() override {
        ScreensTest::SetUp();
        auto root = screen("R", journal);
        show(root);
        root->view()->addSubview(bar);
    }
    void tapItemView(const BarButtonItem* item) {
        // Fails the test early if the item has no view in the bar, then taps the middle of that
        // view in window coordinates.
        auto v = bar->viewForItem(item);
        ASSERT_TRUE(v);
        ui::Rect r = v->convertRectTo(v->bounds(), nullptr);
        window->tapAt(ui::Point{r.midX(), r.midY()});
    }
};

TEST_F(ToolbarItems, TappingAnItemRunsItsActionWhileItsTargetLives) {
    auto target = std::make_shared<int>(0);
    // The lambda captures the raw pointer, so it does not own the int. After target.reset() the
    // item reports the target gone, which shows the item does not keep it alive either.
    auto next = BarButtonItem::withTitle("下页", ui::BarButtonItemStyle::Bordered, target,
                                         [raw = target.get()](BarButtonItem&) { ++*raw; });
    bar->setItems({BarButtonItem::flexibleSpace(), next});
    tapItemView(next.get());
    EXPECT_EQ(*target, 1);
    next->setEnabled(false);
    tapItemView(next.get());
    // A disabled item ignores taps.
    EXPECT_EQ(*target, 1);
    next->setEnabled(true);
    target.reset();  // the target is gone: the action no longer runs
    EXPECT_TRUE(next->isTargetGone());
    // press() returns false and runs nothing once the target has been released.
    EXPECT_FALSE(next->press());
}

TEST_F(ToolbarItems, ChangingAnItemsTitleShowsAtOnce) {
    auto edit = BarButtonItem::withTitle("删除", ui::BarButtonItemStyle::Bordered);
    bar->setItems({edit});
    edit->setTitle("完成");
    // The item's view picks up the new title without setItems being called again.
    EXPECT_EQ(bar->viewForItem(edit.get())->text(), "完成");
}

TEST_F(ToolbarItems, CustomViewItemsAreShownAsTheyAre) {
    auto holder = ui::View::create(ui::Rect{0, 0, 90, 30});
    auto field = ui::View::create(ui::Rect{0, 0, 40, 30});
    field->setTag(1);
    holder->addSubview(field);
    bar->setItems({titled("上页", 50), BarButtonItem::withCustomView(holder)});
    // The custom view itself is put into the bar and keeps its own subviews. Clearing the items
    // takes it out again.
    EXPECT_EQ(holder->superview(), bar);
    EXPECT_EQ(bar->items()[1]->customView()->viewWithTag(1), field);
    bar->setItems({});
    EXPECT_EQ(holder->superview(), nullptr);
}

}  // namespace
