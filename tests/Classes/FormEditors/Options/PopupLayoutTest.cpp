// Where the option pop-up puts its list for short and long lists, one or several choices, and
// through a turn of the device; the pushed option screen; a picture of the pop-up with icons for a
// person to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "Classes/MainUI/UIController/Form/Editors/SelectFieldViewController.h"
#include "FormOptionsFixture.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Window.h"
#include "testing/BuildPaths.h"

namespace form_options_test {
namespace {

using Placement = PopUpSelectFieldViewController::Placement;
using Foot = Placement::Foot;

// placementFor depends only on the count, single or several, and the screen size, so no view is
// built. Rows are 58 high plus 12. For four single options: 4 × 58 + 12 = 244, at y = (568 − 244)
// / 2 = 162. Nine rows (534) still fit. Ten need 592, so the list scrolls at height 498: 20 + 498
// + 30 for the hint + 20 = 568.
TEST(OptionPopupPlacement, ShortListsSitCentredAndLongOnesScrollWithTheHint) {
    struct Case {
        const char* name;
        std::size_t count;
        bool single;
        double width, height;
        ui::Rect table;
        bool scrolls;
        Foot foot;
        ui::Rect footFrame;
    } cases[] = {
        {"no options", 0, true, 320, 568, {0, 304, 320, 50}, false, Foot::None, {}},
        {"one option", 1, true, 320, 568, {0, 249, 320, 70}, false, Foot::None, {}},
        {"four options", 4, true, 320, 568, {0, 162, 320, 244}, false, Foot::None, {}},
        {"nine options fill the screen", 9, true, 320, 568, {0, 17, 320, 534}, false, Foot::None, {}},
        {"ten options scroll", 10, true, 320, 568, {0, 20, 320, 498}, true, Foot::Hint, {0, 568, 320, 30}},
        {"several: buttons below", 3, false, 320, 568, {0, 161, 320, 186}, false, Foot::Buttons, {0, 568, 320, 50}},
        {"several, too many: hint and buttons", 9, false, 320, 568, {0, 20, 320, 468}, true, Foot::HintAndButtons,
         {0, 568, 320, 80}},
        {"landscape: the short side is the height", 5, true, 568, 320, {0, 9, 568, 302}, false, Foot::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several options add 60 below the list. Three give (568 − 186 − 60) / 2 = 161. Nine give
        // 534 + 80 > 568, so the list scrolls at height 468: 20 + 468 + 80 = 568.
        const Placement p = PopUpSelectFieldViewController::placementFor(c.count, c.single, c.width, c.height);
        EXPECT_EQ(p.table, c.table);
        EXPECT_EQ(p.scrolls, c.scrolls);
        EXPECT_EQ(p.foot, c.foot);
        if (c.foot != Foot::None) {
            // The foot frame is compared only when there is a foot; with Foot::None it is left
            // unset.
            EXPECT_EQ(p.footFrame, c.footFrame);
        }
    }
}

TEST_F(FormOptionsTest, ALongListScrollsUnderTheHintAndThePictureOfThePopUpWithIcons) {
    Value layout = optionsLayout();
    Value many = Value::array();
    for (int i = 0; i < 12; ++i)
        many.push_back(Value{{"v", std::to_string(i)}, {"t", "选项" + std::to_string(i)}, {"icon", std::to_string(i % 10) + ".png"}});
    // Item 4 of the layout is "colors", a multi-select field.
    layout["stn"][0]["item"][4]["fld"]["so"]["list"] = many;  // "colors"
    server_.reply("getFormConfig", FakeServer::Reply::success(layout));
    server_.reply("getFormData", FakeServer::Reply::success(optionsReply(json(R"({"colors": {"value": "2,5"}})"))));
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto shownPopup = openPopup(*form, "colors");
    ASSERT_TRUE(shownPopup);
    // Twelve rows need more than the screen holds, so the list scrolls and shows the hint
    // alongside the buttons.
    EXPECT_TRUE(shownPopup->tableView()->isScrollEnabled());
    EXPECT_TRUE(robot().hasText("上下拖拉可以浏览全部"));
    EXPECT_TRUE(robot().findButton("确定"));
    robot().tap("选项3");
    robot().advance(1);
    // Pictures go to an "option-shots" directory under the build directory. screenshot returns
    // false and fills why when it cannot write.
    const auto shots = std::filesystem::path(testing::binaryDir()) / "option-shots";
    std::filesystem::create_directories(shots);
    std::string why;
    EXPECT_TRUE(robot().screenshot((shots / "options-popup-multi.png").string(), &why)) << why;

    // This pop-up is cancelled and allowed to close before the single-select "state" pop-up opens
    // for the second picture.
    robot().tap(robot().findButton("取消"));
    letClose();
    ASSERT_TRUE(openPopup(*form, "state"));
    robot().advance(1);
    EXPECT_TRUE(robot().screenshot((shots / "options-popup-single.png").string(), &why)) << why;
}

// The pop-up does not turn: while it is up a turn of the device leaves the window and the screen's
// size as they stand, with the list and its "取消" and "确定" wholly on screen; once it has gone, the
// window and the form turn to the device. Its picture is of the form as it stands, also sideways.
TEST_F(FormOptionsTest, ATurnWaitsUntilThePopUpHasGoneAndTheListStaysOnScreen) {
    using O = ui::DeviceOrientation;
    const struct Case {
        const char* name;
        const char* field;
        O opened, turned;
    } cases[] = {
        {"one choice, opened sideways", "kind", O::LandscapeLeft, O::Portrait},
        {"one choice, opened upright", "kind", O::Portrait, O::LandscapeLeft},
        {"several, opened upright", "tags", O::Portrait, O::LandscapeRight},
        {"several, opened sideways", "tags", O::LandscapeRight, O::Portrait},
    };
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto window = ui::Window::keyWindow();
    ASSERT_TRUE(window);
    // The window size for an orientation: 320 × 568 upright, 568 × 320 sideways.
    auto sizeFor = [](O o) { return ui::isPortrait(o) ? ui::Size{320, 568} : ui::Size{568, 320}; };
    // The view's bounds are converted to window coordinates (a nullptr target) and must lie within
    // the window's bounds.
    auto wholeOnScreen = [&](const ui::View& v) {
        const ui::Rect r = v.convertRectTo(v.bounds(), nullptr);
        const ui::Size screen = window->bounds().size;
        return r.minX() >= 0 && r.minY() >= 0 && r.maxX() <= screen.width && r.maxY() <= screen.height;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device is turned and given a second, so the window already matches the opening
        // orientation before the pop-up opens.
        robot().rotate(c.opened);
        robot().advance(1);
        ASSERT_EQ(window->bounds().size, sizeFor(c.opened));
        auto shownPopup = openPopup(*form, c.field);
        ASSERT_TRUE(shownPopup);
        ASSERT_TRUE(shownPopup->backView() && shownPopup->backView()->image());
        // The backdrop image is the form captured at the size it had when the pop-up opened.
        EXPECT_EQ(shownPopup->backView()->image()->size(), sizeFor(c.opened)) << "the form as it stands";

        robot().rotate(c.turned);
        robot().advance(1);
        // The turn is held back: window, screen size and pop-up view all keep the opening size.
        EXPECT_EQ(window->bounds().size, sizeFor(c.opened)) << "the window holds while the pop-up is up";
        EXPECT_EQ(ui::Device::current().screenSize(), sizeFor(c.opened));
        EXPECT_EQ(shownPopup->view()->bounds().size, sizeFor(c.opened));
        EXPECT_TRUE(wholeOnScreen(*shownPopup->tableView()));
        // Only multi-select pop-ups have a foot, so only they have buttons to check.
        if (!shownPopup->isSingleSelect()) {
            ASSERT_TRUE(shownPopup->footView());
            for (int tag : {PopUpSelectFieldViewController::kCancelTag, PopUpSelectFieldViewController::kConfirmTag}) {
                auto button = shownPopup->footView()->viewWithTag(tag);
                ASSERT_TRUE(button) << tag;
                EXPECT_TRUE(wholeOnScreen(*button)) << button->text();
            }
        }

        // The tap on the veil closes both kinds of pop-up; after that the held turn is applied.
        robot().tapAt(ui::Point{160, 8});
        letClose();
        ASSERT_EQ(nav_->topViewController(), form);
        EXPECT_EQ(window->bounds().size, sizeFor(c.turned)) << "the window follows the device once it has gone";
        EXPECT_EQ(form->view()->bounds().size.width, sizeFor(c.turned).width);
        EXPECT_EQ(form->tableview()->bounds().width(), sizeFor(c.turned).width);
    }
}

TEST_F(FormOptionsTest, ThePushedOptionScreenCommitsAsThePopUpDoes) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto open = [&](const std::string& field) {
        // The pushed screen is built by hand from the row: the value control of the row's cell,
        // the entry, and the field and its option list from the layout item. It is then pushed
        // over the form.
        const Value* item = form->itemAt(pathOf(*form, field));
        auto screen = SelectFieldViewController::create();
        screen->setValueField(cellOf(*form, field)->contentView()->viewWithTag(DKFormCells::kValueTag));
        screen->setFieldData(entryOf(*form, field));
        screen->setField(DKUIToolkit::getField(*item));
        screen->setItemList(DKUIToolkit::getField(*item)["so"]["list"]);
        screen->setFieldName(field);
        screen->setForm(form);
        push(screen);
        return screen;
    };
    auto tags = open("tags");
    EXPECT_EQ(tags->title(), "标签");
    EXPECT_EQ(tags->rightBarButtonItemTitle(), "确定");
    tapOptions({"X"});
    robot().tap(robot().findButton("确定"));
    robot().advance(1);
    EXPECT_EQ(nav_->topViewController(), form);
    // Tags held "y"; ticking X and confirming writes both in list order.
    EXPECT_EQ(entryOf(*form, "tags"), (Value{{"value", "x,y"}, {"lbl", "X,Y"}}));

    open("tags");
    tapOptions({"Z"});
    robot().tap(robot().findButton("取消"));
    robot().advance(1);
    EXPECT_EQ(nav_->topViewController(), form);
    // The Z tick is dropped on cancel, so the value stays "x,y".
    EXPECT_EQ(entryOf(*form, "tags")["value"], "x,y") << "cancel writes nothing";

    auto kind = open("kind");
    EXPECT_EQ(kind->rightBarButtonItemTitle(), "") << "one choice needs no confirmation";
    // The choice in "kind" runs the formula, so the calc reply is set before the tap.
    server_.reply("calc", FakeServer::Reply::success(json(R"({"name": "", "value": ""})")));
    tapOptions({"批发"});
    robot().advance(1);
    EXPECT_EQ(nav_->topViewController(), form);
    EXPECT_EQ(entryOf(*form, "kind"), (Value{{"value", "2"}, {"lbl", "批发"}}));
    // The back-fill writes the chosen label into the note, as on the pop-up.
    EXPECT_EQ(entryOf(*form, "note")["value"], "批发");
    // The calc request sent by the choice is waited for before the test ends.
    waitForReplies("calc");
}

}  // namespace
}  // namespace form_options_test
