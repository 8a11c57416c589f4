// The window's touches: a finger that goes down and lifts apart in time is heard by the view it
// went down on, whatever lies under it when it lifts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/UI/Button.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"
#include "testing/TestApp.h"

using namespace ui;

namespace {

// A form's text field with a slide-up panel over it whose 取消 lies on the field.
struct PanelOverField : ::testing::Test {
    testing::TestApp app;
    Window& window = app.window();
    // The field spans x 20 to 300 and y 330 to 360.
    std::shared_ptr<TextField> field = TextField::create(Rect{20, 330, 280, 30});
    // The panel spans y 324 to 568 in window coordinates, so it covers the whole field. Its white
    // background lets hit testing stop at it rather than pass through.
    std::shared_ptr<View> panel = View::create(Rect{0, 324, 320, 244});
    // In window coordinates the button lies at x 12 to 112 and y 324 to 354, because its frame is
    // relative to the panel at (0, 324). It therefore overlaps the top of the field.
    std::shared_ptr<Button> cancel = Button::create(ButtonType::Custom, Rect{12, 0, 100, 30});
    std::vector<std::string> heard;
    // (40, 340) lies inside both the button (x 12 to 112, y 324 to 354) and the field (x 20 to
    // 300, y 330 to 360). Only which view is in front decides who is hit.
    static constexpr Point kOnCancel{40, 340};

    // The field is added before the panel, so the panel is in front of it and a touch at kOnCancel
    // reaches the button.
    void SetUp() override {
        window.addSubview(field);
        panel->setBackgroundColor(Color::whiteColor());
        cancel->setTitle("取消");
        panel->addSubview(cancel);
        window.addSubview(panel);
        const std::pair<unsigned, const char*> events[] = {
            {ControlEvent::TouchDown, "down"},
            {ControlEvent::TouchUpInside, "up inside"},
            {ControlEvent::TouchUpOutside, "up outside"},
            {ControlEvent::TouchCancel, "cancel"},
        };
        // Every control event appends its name to heard, so each case's expected list is the
        // events in the order they arrived.
        for (const auto& [event, name] : events)
            cancel->addAction(event, [this, name = std::string(name)](Control&) { heard.push_back(name); });
    }
    // Moves the panel's top to y 568, its former bottom edge, so the button no longer lies under
    // kOnCancel and the field does.
    void slideAway() { panel->setFrame(Rect{0, 568, 320, 244}); }
};

// One scenario: what is done while the finger is held on the button, and the events the button
// must report.
struct Between {
    const char* name;
    std::function<void(PanelOverField&)> act;  // while the finger is down
    std::vector<std::string> heard;            // by 取消
};

TEST_F(PanelOverField, TheButtonPressedKeepsTheTouchWhateverLiesUnderTheFingerWhenItLifts) {
    // Only the last case leaves a new view in the window, a cover that is never removed, so it has
    // to stay last.
    const Between cases[] = {
        {"lifted where it went down", [](PanelOverField&) {}, {"down", "up inside"}},
        {"the panel slid away", [](PanelOverField& f) { f.slideAway(); }, {"down", "up outside"}},
        {"the panel was taken down", [](PanelOverField& f) { f.panel->removeFromSuperview(); }, {"down", "cancel"}},
        {"another panel came over it",
         [](PanelOverField& f) { f.window.addSubview(View::create(Rect{0, 300, 320, 268})); },
         {"down", "up inside"}},
    };
    // Each case puts the panel back at its starting frame and adds it again, because an earlier
    // case may have slid it away or removed it.
    for (const Between& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        panel->setFrame(Rect{0, 324, 320, 244});
        window.addSubview(panel);
        // touchDown returns the view that was hit. It may be a part inside the button, so any view
        // for which isDescendantOf reports the button is accepted.
        auto hit = window.touchDown(kOnCancel);
        ASSERT_TRUE(hit && hit->isDescendantOf(cancel.get()));
        EXPECT_TRUE(cancel->isHighlighted()) << "a held button shows it";
        c.act(*this);
        // The 0.4 s wait separates the release from the press in time.
        app.robot().advance(0.4);
        // The finger lifts at the same point, where something else may now lie: the field in the
        // slid and removed cases, and the cover in the last case.
        window.touchUp(kOnCancel);
        // The button moved out from under the finger gives "up outside", the button taken out of
        // the window gives "cancel", and a cover over it still gives "up inside".
        EXPECT_EQ(heard, c.heard);
        EXPECT_FALSE(cancel->isHighlighted());
        EXPECT_FALSE(field->isFirstResponder()) << "the field under the finger took the release";
    }
}

TEST_F(PanelOverField, TheButtonsOwnActionSlidingThePanelAwayLeavesTheFieldAlone) {
    // This action runs on "up inside" together with the recorder added in SetUp, so the panel
    // slides away during the release.
    cancel->addAction(ControlEvent::TouchUpInside, [this](Control&) { slideAway(); });
    window.touchDown(kOnCancel);
    app.robot().advance(0.2);
    window.touchUp(kOnCancel);
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "up inside"}));
    // Advancing a second lets any deferred handling of the release run before the field is
    // checked.
    app.robot().advance(1);
    EXPECT_FALSE(field->isFirstResponder());
    // The field itself still takes a tap of its own.
    window.tapAt(kOnCancel);
    EXPECT_TRUE(field->isFirstResponder());
}

TEST_F(PanelOverField, ATapRecogniserHearsTheTapOnTheViewItWentDownOn) {
    // A page with a tap recogniser; a panel with a recogniser of its own slides in over it while
    // the finger is down.
    auto page = View::create(Rect{0, 0, 320, 300});
    window.addSubview(page);
    std::vector<std::string> taps;
    auto pageTap = std::make_shared<TapGestureRecognizer>();
    pageTap->addAction([&](GestureRecognizer&) { taps.push_back("page"); });
    page->addGestureRecognizer(pageTap);
    auto over = View::create(Rect{0, 0, 320, 300});
    auto overTap = std::make_shared<TapGestureRecognizer>();
    overTap->addAction([&](GestureRecognizer&) { taps.push_back("over"); });
    over->addGestureRecognizer(overTap);

    window.touchDown(Point{100, 100});
    // The cover is added in front of the page while the finger is down, over the same point.
    window.addSubview(over);
    window.touchUp(Point{100, 100});
    // The release goes to the page's recogniser, where the touch began, even though the cover now
    // lies under the finger.
    EXPECT_EQ(taps, (std::vector<std::string>{"page"}));
    // A fresh tap hits the cover, which is now front-most.
    window.tapAt(Point{100, 100});
    EXPECT_EQ(taps, (std::vector<std::string>{"page", "over"}));
}

TEST_F(PanelOverField, APressThatMovesHandsAButtonInAScrollViewToTheScrollView) {
    auto scroll = ScrollView::create(Rect{0, 0, 320, 300});
    scroll->setContentSize(Size{320, 1000});
    auto button = Button::create(ButtonType::Custom, Rect{10, 100, 100, 40});
    std::vector<std::string> events;
    button->addAction(ControlEvent::TouchCancel, [&](Control&) { events.push_back("cancel"); });
    // AllTouchEvents with TouchCancel masked out, so every touch event except cancel logs "touch".
    button->addAction(ControlEvent::AllTouchEvents & ~ControlEvent::TouchCancel,
                      [&](Control&) { events.push_back("touch"); });
    scroll->addSubview(button);
    window.addSubview(scroll);

    // (50, 120) lies inside the button (x 10 to 110, y 100 to 140), so the press starts on it.
    window.touchDown(Point{50, 120});
    ASSERT_TRUE(button->isHighlighted());
    window.beginDrag(Point{50, 120});
    // Dragging the finger 60 points up scrolls the content down by 60, which gives the expected
    // content offset y of 60.
    window.dragTo(Point{50, 60});
    window.endDrag(Point{50, 60});
    // Only the press registers as "touch". Once the scroll view takes over, the button gets a
    // cancel and no release.
    EXPECT_EQ(events, (std::vector<std::string>{"touch", "cancel"}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(scroll->contentOffset().y, 60);
}

TEST_F(PanelOverField, APressWhoseReleaseNeverCameIsCancelledByTheNextOne) {
    window.touchDown(kOnCancel);
    // (160, 100) lies outside the button, so only the cancel of the first press reaches the
    // button's recorders.
    window.touchDown(Point{160, 100});  // the first finger's release was lost
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_FALSE(cancel->isHighlighted());
}

}  // namespace
