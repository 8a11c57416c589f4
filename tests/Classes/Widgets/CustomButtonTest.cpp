/*
 * Checks that a CustomButton tile places its icon and title inside its frame and reports a tap on
 * either part to its delegate, passing the tile itself so the delegate can read its title.
 */
#include "WidgetsFixture.h"

#include "Classes/MainUI/CustomButton.h"

namespace {

// Keeps the title of each tile that reports a click, in arrival order.
class Recorder : public CustomButtonDelegate {
public:
    void customButtonClicked(CustomButton& button) override { clicked.push_back(button.title()); }
    std::vector<std::string> clicked;
};

}  // namespace

class CustomButtonTest : public WidgetsTest {};

TEST_F(CustomButtonTest, ATapOnTheTileTellsTheDelegate) {
    auto tile = CustomButton::initWithFrame_imageName_title(ui::Rect{10, 100, 80, 80}, "menu_icon.png", "通讯录");
    app().window().addSubview(tile);
    // The 32-point icon is centred across the 80-point tile: (80 - 32) / 2 = 24.
    EXPECT_EQ(tile->iconImageView()->frame(), (ui::Rect{24, 12, 32, 32}));
    EXPECT_EQ(tile->titleLabel()->frame(), (ui::Rect{0, 52, 80, 15}));
    EXPECT_EQ(tile->titleLabel()->font().fontName(), "Heiti SC");

    auto recorder = std::make_shared<Recorder>();
    tile->setDelegate(recorder);
    robot().tap(tile->iconImageView());
    robot().tap("通讯录");
    EXPECT_EQ(recorder->clicked, (std::vector<std::string>{"通讯录", "通讯录"}));

    // The delegate is not kept: once it is gone a tap does nothing.
    recorder.reset();
    // Nothing is asserted here; the test passes as long as this tap does not reach the released
    // recorder.
    robot().tap(tile);
}
