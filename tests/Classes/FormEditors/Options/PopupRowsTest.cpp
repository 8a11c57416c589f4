// The option pop-up's rows as a group: only its outer corners are round, so the rows meet
// square where they touch.
#include <gtest/gtest.h>

#include "FormOptionsFixture.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Window.h"

namespace form_options_test {
namespace {

TEST_F(FormOptionsTest, OnlyTheGroupsOuterCornersAreRound) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto popup = openPopup(*form, "state");
    ASSERT_TRUE(popup);
    robot().advance(1);
    auto& table = *popup->tableView();
    const int last = table.numberOfRowsInSection(0) - 1;
    ASSERT_GE(last, 2);
    const gfx::Bitmap shot = paint::render(*popup->view()->window(), 1);
    // White where a row's corner is square, the dimmed screen where it is round.
    auto white = [&](const std::shared_ptr<ui::TableViewCell>& cell, bool top, bool left) {
        const ui::Rect f = cell->convertRectTo(cell->bounds(), nullptr);
        const int x = static_cast<int>(left ? f.x() + 1 : f.maxX() - 2);
        const int y = static_cast<int>(top ? f.y() + 1 : f.maxY() - 2);
        const gfx::Rgba p = shot.pixel(x, y);
        return p.r > 230 && p.g > 230 && p.b > 230;
    };
    auto first = table.cellForRowAtIndexPath({0, 0}), middle = table.cellForRowAtIndexPath({0, 1}),
         end = table.cellForRowAtIndexPath({0, last});
    ASSERT_TRUE(first && middle && end);
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "left" : "right");
        EXPECT_FALSE(white(first, true, left)) << "the group's top corners are round";
        EXPECT_TRUE(white(first, false, left)) << "the first row meets the next one square";
        EXPECT_TRUE(white(middle, true, left));
        EXPECT_TRUE(white(middle, false, left));
        EXPECT_TRUE(white(end, true, left)) << "the last row meets the one before square";
        EXPECT_FALSE(white(end, false, left)) << "the group's bottom corners are round";
    }
}

}  // namespace
}  // namespace form_options_test
