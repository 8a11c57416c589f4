// Card styles carry numbers straight from the server: absurd font sizes, line counts and widths
// make cards of a bounded, finite height and still show the field, and the next screen draws.
#include <cmath>

#include "tests/Classes/List/Card/CardFixture.h"
#include "Platform/Base/Files.h"
#include "Platform/Gfx/Codecs.h"

using namespace card_test;

TEST_F(CardListTest, AbsurdStyleNumbersGiveFiniteBoundedCards) {
    struct Case {
        const char* name;
        Value style;
        double height;  // the card's row height
    };
    // A line is the font's size plus 6 points, a card 12 points more; at most 200-point fonts and
    // 99 lines, at least one line.
    const std::vector<Case> cases = {
        {"huge font", {{"font_size", 100000}}, 218},
        {"font beyond a double", {{"font_size", "1e400"}}, 44},
        {"a font of 1e300 and many lines", {{"font_size", 1e300}, {"row", 1000000000}}, 206 * 99 + 12},
        {"negative font", {{"font_size", -5}}, 44},
        {"negative lines", {{"font_size", 12}, {"row", -3}}, 44},
        {"wide field", {{"font_size", 12}, {"width", 1e12}}, 44},
    };
    Value rows = Value::array();
    for (const Case& c : cases)
        rows.push_back({{"key", c.name}, {"data", {{"name", {{"value", c.name}, {"style", c.style}}}}}});
    server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", rows}, {"tp", 1}}));

    auto screen = open(AListController::initWithStyle(0), layout());
    const auto heights = rowHeights(*screen);
    ASSERT_EQ(heights.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(std::isfinite(heights[i]));
        EXPECT_EQ(heights[i], cases[i].height);
    }

    // The screen, and the one after it, still draw.
    const std::string shot = (client_->dataRoot() / "cards.png").string();
    std::string error;
    ASSERT_TRUE(robot().screenshot(shot, &error)) << error;
    nav_->popViewController(false);
    robot().advance(1);
    ASSERT_TRUE(robot().screenshot(shot, &error)) << error;
    const auto png = base::Files::readFile(shot);
    ASSERT_TRUE(png);
    auto bitmap = gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(png->data()), png->size());
    ASSERT_TRUE(bitmap);
    bool allWhite = true;
    for (int y = 0; y < bitmap->height() && allWhite; y += 7)
        for (int x = 0; x < bitmap->width() && allWhite; x += 7)
            if (bitmap->pixel(x, y).r != 255 || bitmap->pixel(x, y).g != 255 || bitmap->pixel(x, y).b != 255)
                allWhite = false;
    EXPECT_FALSE(allWhite) << "the screen below the cards is drawn";
}
