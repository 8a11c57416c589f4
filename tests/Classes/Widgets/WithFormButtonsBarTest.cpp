/*
 * Tests the form button bar. layoutButtons turns a JSON list of buttons, a column count and the
 * bar's size into frames, titles, font sizes and optional title colours. The bar builds
 * rounded-rect buttons from that same layout, tags them by index, and reports presses to a
 * delegate it does not keep. The layout tests call the static function without a client; the bar
 * test needs the fixture's window and robot.
 */
#include "WidgetsFixture.h"

#include <cmath>

#include "Classes/MainUI/WithFormButtonsBar.h"
#include "Platform/UI/Label.h"
#include "testing/Json.h"

namespace {

using base::Value;
using testing::json;
using Place = WithFormButtonsBar::Place;

// Prints each place as frame, title, font size and colour flag, one per line, so a failed frame
// check shows the whole layout.
std::string describe(const std::vector<Place>& places) {
    std::string out;
    for (const Place& p : places) {
        char line[160];
        std::snprintf(line, sizeof line, "(%g,%g,%g,%g) %s %g%s\n", p.frame.x(), p.frame.y(), p.frame.width(),
                      p.frame.height(), p.title.c_str(), p.fontSize, p.titleColor ? " coloured" : "");
        out += line;
    }
    return out;
}

// Positions may differ by up to 0.01 because row gaps are fractions such as 20/3, but widths and
// heights must match exactly, being whole points.
bool near(const ui::Rect& a, const ui::Rect& b) {
    return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01 && a.width() == b.width() &&
           a.height() == b.height();
}

TEST(WithFormButtonsLayout, RowsGapsSpansWrapAndTheLoneButton) {
    const double g88 = 20.0 / 3;  // (88 - 2 x 34) / 3
    // Worked layout: buttons are 34 high, with 20-point side margins and 20-point gaps between
    // columns. For width 320 and 2 columns each is (320 − 40 − 20) / 2 = 130 wide, at x 20 and
    // 170. Rows share the height evenly: (88 − 2 × 34) / 3 for two rows, and (44 − 34) / 2 = 5 for
    // one. A span may be a number or numeric string; it is capped at the column count and wraps to
    // a new row when the columns left are too few.
    struct Case {
        const char* name;
        const char* buttons;
        int columns;
        double width;
        int height;
        std::vector<ui::Rect> frames;
    } cases[] = {
        {"two rows of two columns, the third wraps", R"([{"lbl":"a"},{"lbl":"b"},{"lbl":"c"}])", 2, 320, 88,
         {{20, g88, 130, 34}, {170, g88, 130, 34}, {20, g88 + 34 + g88, 130, 34}}},
        {"a lone button spans no more than the columns, centred",
         R"([{"lbl":"a","style":{"colspan":5}}])", 2, 320, 44, {{20, 5, 280, 34}}},
        {"a lone narrow button is centred", R"([{"lbl":"a"}])", 3, 320, 44, {{120, 5, 80, 34}}},
        {"a span of two covers the gap it crosses, then wraps",
         R"([{"lbl":"a","style":{"colspan":"2"}},{"lbl":"b","style":{"colspan":2}},{"lbl":"c"}])", 3, 320, 88,
         {{20, g88, 180, 34}, {20, g88 + 34 + g88, 180, 34}, {220, g88 + 34 + g88, 80, 34}}},
        {"a span of 0, below 0 or not a number is one column",
         R"([{"lbl":"a","style":{"colspan":0}},{"lbl":"b","style":{"colspan":-2}},{"lbl":"c","style":{"colspan":"x"}}])",
         3, 320, 44, {{20, 5, 80, 34}, {120, 5, 80, 34}, {220, 5, 80, 34}}},
        {"widths are cut to whole points", R"([{"lbl":"a"},{"lbl":"b"},{"lbl":"c"}])", 3, 321, 44,
         {{20, 5, 80, 34}, {120, 5, 80, 34}, {220, 5, 80, 34}}},
        {"the query form's 54-point bar", R"([{"lbl":"查询"}])", 1, 320, 54, {{20, 10, 280, 34}}},
        {"no columns count as one", R"([{"lbl":"a"},{"lbl":"b"}])", 0, 320, 88,
         {{20, g88, 280, 34}, {20, g88 + 34 + g88, 280, 34}}},
        {"landscape", R"([{"lbl":"a"},{"lbl":"b"}])", 2, 568, 44, {{20, 5, 254, 34}, {294, 5, 254, 34}}},
        {"no buttons", R"([])", 2, 320, 44, {}},
        {"not a list", R"({"lbl":"a"})", 2, 320, 44, {}},
    };
    // Width 321 gives (321 − 40 − 40) / 3 ≈ 80.33, cut to 80, so x stays 20, 120, 220. In
    // landscape, 568 gives (568 − 60) / 2 = 254, with the second button at 294. Zero columns act
    // as one, and input that is not a list gives no places.
    for (const Case& c : cases) {
        const auto places = WithFormButtonsBar::layoutButtons(json(c.buttons), c.columns, c.width, c.height);
        ASSERT_EQ(places.size(), c.frames.size()) << c.name;
        for (std::size_t i = 0; i < places.size(); ++i)
            EXPECT_TRUE(near(places[i].frame, c.frames[i])) << c.name << ", button " << i << ":\n" << describe(places);
    }
}

TEST(WithFormButtonsLayout, TitlesTakeTheirSizeAndColourFromTheStyle) {
    struct Case {
        const char* button;
        double fontSize;
        std::optional<ui::Color> colour;
    } cases[] = {
        {R"({"lbl":"保存"})", 16, std::nullopt},
        {R"({"lbl":"保存","style":{}})", 16, std::nullopt},
        {R"({"lbl":"保存","style":{"font_size":12}})", 16, std::nullopt},
        {R"({"lbl":"保存","style":{"font_size":"15"}})", 20, std::nullopt},
        {R"({"lbl":"保存","style":{"font_size":0}})", 16, std::nullopt},
        {R"({"lbl":"保存","style":{"font_size":-9}})", 16, std::nullopt},
        {R"({"lbl":"保存","style":{"font_color":"FF0000"}})", 16, ui::Color::rgba(1, 0, 0, 1)},
        {R"({"lbl":"保存","style":{"font_color":"red"}})", 16, std::nullopt},
    };
    // Title size defaults to 16. Here only 15, given as a string, changes it, to 20, while 12, 0
    // and -9 leave 16. A colour comes only from a six-digit hex font_color; a name such as red
    // gives none.
    for (const Case& c : cases) {
        const auto places = WithFormButtonsBar::layoutButtons(Value::array({json(c.button)}), 1, 320, 44);
        ASSERT_EQ(places.size(), 1u);
        EXPECT_EQ(places[0].title, "保存");
        EXPECT_DOUBLE_EQ(places[0].fontSize, c.fontSize) << c.button;
        EXPECT_EQ(places[0].titleColor, c.colour) << c.button;
    }
}

class Owner : public DKWithFormButtonsDelegate {
public:
    // Records the tag of each pressed button, which the bar sets to the button's index in the
    // list.
    void withFormButtonsAction(ui::Button& sender) override { pressed.push_back(sender.tag()); }
    std::vector<int> pressed;
};

class WithFormButtonsBarTest : public WidgetsTest {};

TEST_F(WithFormButtonsBarTest, TheBarAppliesTheLayoutAndTellsItsOwnerWhichButton) {
    auto bar = WithFormButtonsBar::initWithFrame(ui::Rect{0, 480, 320, 88.9});
    // A frame 88.9 high gives a bar height of 88, the fraction dropped.
    EXPECT_EQ(bar->withFormButtonsBarHeight(), 88);
    EXPECT_EQ(bar->autoresizingMask(), 47u);
    bar->setTag(WithFormButtonsBar::kTag);
    auto owner = std::make_shared<Owner>();
    const Value buttons = json(R"([{"lbl":"汇总","style":{"font_size":15,"font_color":"00FF00"}},{"lbl":"导出"},{"lbl":"打印"}])");
    bar->addWithFormButtons_buttonCol_delegate(buttons, 2, owner);
    app().window().addSubview(bar);

    // The expected frames come from layoutButtons with the same list, column count and the bar's
    // 320 × 88 size, so the bar must place its buttons exactly as that function does.
    const auto places = WithFormButtonsBar::layoutButtons(buttons, 2, 320, 88);
    ASSERT_EQ(bar->subviews().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        auto button = std::dynamic_pointer_cast<ui::Button>(bar->subviews()[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->tag(), static_cast<int>(i));
        EXPECT_EQ(button->buttonType(), ui::ButtonType::RoundedRect);
        EXPECT_TRUE(near(button->frame(), places[i].frame)) << describe(places);
        EXPECT_EQ(button->titleForState(ui::ControlState::Normal), places[i].title);
        // The font is the bold system font at the layout's size, so the first button uses its
        // style's size and the others the default.
        EXPECT_EQ(button->titleLabel()->font(), ui::Font::boldSystem(places[i].fontSize));
        EXPECT_NE(button->backgroundImageForState(ui::ControlState::Normal), nullptr) << "the skin's button image";
    }
    auto first = std::dynamic_pointer_cast<ui::Button>(bar->subviews()[0]);
    auto second = std::dynamic_pointer_cast<ui::Button>(bar->subviews()[1]);
    EXPECT_EQ(first->titleColorForState(ui::ControlState::Normal), ui::Color::rgba(0, 1, 0, 1));
    // A button without font_color takes the skin's form-button title colour from the user
    // defaults.
    EXPECT_EQ(second->titleColorForState(ui::ControlState::Normal),
              DKUserDefaults::instance().skin_withFormButtonFontColor());

    robot().tap("打印");
    robot().tap("汇总");
    // Tags follow list order, not tap order: tapping the third button and then the first records
    // 2, then 0.
    EXPECT_EQ(owner->pressed, (std::vector<int>{2, 0}));

    // The owner is not kept: once it is gone a press does nothing.
    owner.reset();
    // This press after the owner is released must complete without reaching it; the test passes if
    // nothing fails here.
    robot().tap("导出");
}

}  // namespace
