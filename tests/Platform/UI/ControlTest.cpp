// Target-action, touch tracking and the per-state values of the controls.
#include <gtest/gtest.h>

#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/PageControl.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TextField.h"

using namespace ui;

TEST(ControlTargetAction, ActionOfADeadTargetIsNotCalled) {
    auto button = Button::create(ButtonType::Custom, Rect{0, 0, 80, 30});
    int liveCalls = 0, deadCalls = 0, plainCalls = 0;
    auto live = std::make_shared<int>(1);
    auto dead = std::make_shared<int>(2);
    // dead is released before sending, so its target's action must be skipped.
    button->addTarget(live, ControlEvent::TouchUpInside, [&](Control&) { ++liveCalls; });
    button->addTarget(dead, ControlEvent::TouchUpInside, [&](Control&) { ++deadCalls; });
    button->addAction(ControlEvent::TouchUpInside, [&](Control&) { ++plainCalls; });
    dead.reset();
    button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(liveCalls, 1);
    EXPECT_EQ(deadCalls, 0);
    EXPECT_EQ(plainCalls, 1);
    // Only two actions remain for the event: the dead target's is gone.
    EXPECT_EQ(button->actionCount(ControlEvent::TouchUpInside), 2u);

    // removeTarget takes the raw pointer and removes only that target's actions for the given
    // event.
    button->removeTarget(live.get(), ControlEvent::TouchUpInside);
    button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(liveCalls, 1);
    EXPECT_EQ(plainCalls, 2);
    // Other events are not affected.
    button->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_EQ(plainCalls, 2);
}

namespace {

// An owner whose member functions are wired as actions; what it heard outlives it.
struct Heard {
    int clicks = 0;
    std::string edited;
};
class ActionOwner : public View {
public:
    explicit ActionOwner(std::shared_ptr<Heard> heard) : heard_(std::move(heard)) {}
    void click() { ++heard_->clicks; }
    void edited(TextField& field) { heard_->edited = field.text(); }

private:
    std::shared_ptr<Heard> heard_;
};

}  // namespace

TEST(ControlTargetAction, MemberFunctionsRunWhileTheirOwnerLives) {
    auto heard = std::make_shared<Heard>();
    auto owner = std::make_shared<ActionOwner>(heard);
    auto button = Button::create(ButtonType::Custom, Rect{0, 0, 80, 30});
    auto field = TextField::create(Rect{0, 0, 80, 30});
    // Only a raw owner pointer and a member function are passed, yet allTargets later hands back a
    // shared pointer to the same owner.
    button->addTarget(owner.get(), ControlEvent::TouchUpInside, &ActionOwner::click);
    // edited takes a TextField, so the action receives the sending control as that type.
    field->addTarget(owner.get(), ControlEvent::EditingDidEndOnExit, &ActionOwner::edited);

    field->setText("abc");
    button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    field->sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
    EXPECT_EQ(heard->clicks, 1);
    EXPECT_EQ(heard->edited, "abc");
    EXPECT_EQ(button->allTargets(), std::vector<std::shared_ptr<void>>{owner});

    // Held weakly: once the owner is gone its actions are dropped, not called.
    owner.reset();
    button->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(heard->clicks, 1);
    // Sending after the owner is gone also removes its action, so the count drops to zero.
    EXPECT_EQ(button->actionCount(), 0u);
}

TEST(ControlTargetAction, AnActionMayRemoveActionsAndReleaseTheControl) {
    // The button is reachable only through holder, which the first action captures, so resetting
    // holder inside that action gives up the button while its actions are being sent.
    auto holder = std::make_shared<std::shared_ptr<Button>>(Button::create());
    std::weak_ptr<Button> weak = *holder;
    int second = 0;
    (*holder)->addAction(ControlEvent::TouchUpInside, [holder](Control& c) {
        c.removeTarget(nullptr);  // removes every action, the running one included
        holder->reset();          // the last owner lets go while the action runs
    });
    (*holder)->addAction(ControlEvent::TouchUpInside, [&](Control&) { ++second; });
    weak.lock()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // The first action removed the second before it could run.
    EXPECT_EQ(second, 0);
}

TEST(ControlTouches, TapInsideHighlightsThenSendsTouchUpInsideAndDraggingOutCancelsIt) {
    auto button = Button::create(ButtonType::Custom, Rect{0, 0, 80, 30});
    std::vector<std::string> seen;
    button->addAction(ControlEvent::TouchDown, [&](Control& c) {
        seen.push_back(c.isHighlighted() ? "down+highlighted" : "down");
    });
    button->addAction(ControlEvent::TouchUpInside, [&](Control& c) {
        seen.push_back(c.isHighlighted() ? "upInside+highlighted" : "upInside");
    });
    button->addAction(ControlEvent::TouchUpOutside, [&](Control&) { seen.push_back("upOutside"); });
    // tap sends TouchDown while the button is highlighted and clears the highlight before
    // TouchUpInside.
    button->tap();
    EXPECT_EQ(seen, (std::vector<std::string>{"down+highlighted", "upInside"}));

    seen.clear();
    button->touchesBegan({Touch{{10, 10}, {10, 10}, 1}});
    // Moving outside the bounds removes the highlight, and ending there sends TouchUpOutside
    // instead.
    button->touchesMoved({Touch{{200, 10}, {200, 10}, 1}});
    EXPECT_FALSE(button->isHighlighted());
    button->touchesEnded({Touch{{200, 10}, {200, 10}, 1}});
    EXPECT_EQ(seen, (std::vector<std::string>{"down+highlighted", "upOutside"}));

    seen.clear();
    // A disabled control ignores the tap entirely; not even TouchDown is sent.
    button->setEnabled(false);
    button->tap();
    EXPECT_TRUE(seen.empty());
}

TEST(ButtonStates, StatesWithoutTheirOwnValueShowTheNormalOne) {
    auto b = Button::create(ButtonType::Custom, Rect{0, 0, 100, 40});
    b->setTitle("保存");
    b->setTitle("保存中", ControlState::Highlighted);
    b->setTitleColor(Color::black());
    auto normalBg = Image::placeholder("bg.png", {24, 30})->stretchableImage(12, 0);
    b->setBackgroundImage(normalBg);
    EXPECT_EQ(b->currentTitle(), "保存");
    EXPECT_EQ(b->text(), "保存");

    // Highlighted has its own title but no colour or background, so those fall back to Normal's,
    // stretch caps included.
    b->setHighlighted(true);
    EXPECT_EQ(b->currentTitle(), "保存中");
    EXPECT_EQ(b->currentTitleColor(), Color::black());
    EXPECT_EQ(b->currentBackgroundImage(), normalBg);
    EXPECT_EQ(b->currentBackgroundImage()->leftCapWidth(), 12);
    b->setHighlighted(false);

    // Selected has no title yet, so Normal's shows until one is set for it.
    b->setSelected(true);
    EXPECT_EQ(b->currentTitle(), "保存");
    b->setTitle("已选", ControlState::Selected);
    EXPECT_EQ(b->currentTitle(), "已选");
    EXPECT_EQ(b->titleLabel()->text(), "已选");  // the title label follows the state
    std::map<std::string, std::string> state;
    // describeState writes YES or NO strings into the map, overwriting keys on later calls.
    b->describeState(state);
    EXPECT_EQ(state["selected"], "YES");

    b->setEnabled(false);
    b->describeState(state);
    EXPECT_EQ(state["enabled"], "NO");
}

TEST(ButtonLayout, TitleAndImageAreCentredSideBySideWithinTheContentInsets) {
    auto b = Button::create(ButtonType::Custom, Rect{0, 0, 200, 44});
    b->setImage(Image::placeholder("icon", {20, 20}));
    b->setTitle("OK");
    b->setContentEdgeInsets(EdgeInsets{2, 4, 2, 4});
    b->layoutIfNeeded();
    Rect img = b->imageView()->frame(), title = b->titleLabel()->frame();
    // Image and title touch, the pair is centred on x 100 of the 200-point width within a point,
    // and the image is centred vertically at 22 of 44.
    EXPECT_DOUBLE_EQ(img.maxX(), title.minX());
    EXPECT_NEAR((img.minX() + title.maxX()) / 2, 100, 1);
    EXPECT_DOUBLE_EQ(img.midY(), 22);
    b->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    b->layoutIfNeeded();
    // Left alignment puts the image at x 4, the horizontal inset.
    EXPECT_DOUBLE_EQ(b->imageView()->frame().minX(), 4);
}

TEST(ControlValues, TapsChangeTheValueAndSendValueChangedOnlyWhenItChanged) {
    struct Case {
        const char* name;
        std::shared_ptr<Control> control;
        std::function<void()> act;
        std::function<std::string()> value;
        std::string expected;
        int changes;
    };
    auto sw = Switch::create();
    auto seg = SegmentedControl::create({"全部", "未读", "已读"});
    seg->setFrame(Rect{0, 0, 300, 30});
    auto momentary = SegmentedControl::create({"A", "B"});
    momentary->setFrame(Rect{0, 0, 100, 30});
    momentary->setMomentary(true);
    auto page = PageControl::create(Rect{0, 0, 100, 20});
    page->setNumberOfPages(3);
    auto disabledSeg = SegmentedControl::create({"A", "B"});
    disabledSeg->setFrame(Rect{0, 0, 100, 30});
    disabledSeg->setEnabledForSegment(false, 1);

    // -2 marks that the action never ran.
    int momentarySeen = -2;
    momentary->addAction(ControlEvent::ValueChanged,
                         [&](Control& c) { momentarySeen = static_cast<SegmentedControl&>(c).selectedSegmentIndex(); });

    // seg serves two cases: the second resets it to 0 from code, which sends nothing, and its
    // repeated tap on 2 sends once because the value changed only once. The momentary control
    // returns to -1 after its tap. A tap on the disabled segment leaves -1 and sends nothing. A
    // tap on the right half of the page control moves to page 1; a tap on the left half at page 0
    // stays and sends nothing.
    Case cases[] = {
        {"switch flips", sw, [&] { sw->tap(); }, [&] { return std::string(sw->isOn() ? "on" : "off"); }, "on", 1},
        {"segment selected", seg, [&] { seg->tapSegment(2); }, [&] { return std::to_string(seg->selectedSegmentIndex()); }, "2", 1},
        {"same segment twice", seg, [&] { seg->setSelectedSegmentIndex(0); seg->tapSegment(2); seg->tapSegment(2); },
         [&] { return std::to_string(seg->selectedSegmentIndex()); }, "2", 1},
        {"momentary does not stay", momentary, [&] { momentary->tapSegment(1); },
         [&] { return std::to_string(momentary->selectedSegmentIndex()); }, "-1", 1},
        {"disabled segment", disabledSeg, [&] { disabledSeg->tapSegment(1); },
         [&] { return std::to_string(disabledSeg->selectedSegmentIndex()); }, "-1", 0},
        {"page right half", page, [&] { page->tap(Point{90, 10}); }, [&] { return std::to_string(page->currentPage()); }, "1", 1},
        {"page left half at 0", page, [&] { page->setCurrentPage(0); page->tap(Point{5, 10}); },
         [&] { return std::to_string(page->currentPage()); }, "0", 0},
    };
    // Each case adds a counting target, acts, checks the value and the count, then removes the
    // target so later cases count only their own sends.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        int changes = 0;
        auto token = std::make_shared<int>();
        c.control->addTarget(token, ControlEvent::ValueChanged, [&](Control&) { ++changes; });
        c.act();
        EXPECT_EQ(c.value(), c.expected);
        EXPECT_EQ(changes, c.changes);
        c.control->removeTarget(token.get());
    }
    EXPECT_EQ(momentarySeen, 1);  // the action saw the tapped segment
    // Values set by the program send nothing.
    int changes = 0;
    sw->addAction(ControlEvent::ValueChanged, [&](Control&) { ++changes; });
    // Even with true as the second argument, no ValueChanged is sent.
    sw->setOn(false, true);
    EXPECT_EQ(changes, 0);
}

TEST(SegmentedControlGeometry, FixedWidthsAreKeptAndTheRestIsShared) {
    auto seg = SegmentedControl::create({"A", "B", "C"});
    seg->setFrame(Rect{0, 0, 300, 30});
    // Segment 0 is fixed at 100 points; the remaining 200 are shared by the other two, so x 250
    // falls in segment 2.
    seg->setWidth(100, 0);
    EXPECT_EQ(seg->rectForSegment(0), (Rect{0, 0, 100, 30}));
    EXPECT_EQ(seg->rectForSegment(1), (Rect{100, 0, 100, 30}));
    EXPECT_EQ(seg->segmentAtPoint({250, 10}), 2);
    // Removing a segment renumbers the rest, and text joins the remaining titles with |.
    seg->removeSegment(0);
    EXPECT_EQ(seg->numberOfSegments(), 2u);
    EXPECT_EQ(seg->text(), "B|C");
}

TEST(PageControl, HidesForASinglePageAndKeepsTheCurrentPageInRange) {
    auto page = PageControl::create();
    page->setNumberOfPages(4);
    page->setCurrentPage(3);
    // Shrinking to two pages moves page 3 to 1, the last valid index; a negative page becomes 0.
    page->setNumberOfPages(2);
    EXPECT_EQ(page->currentPage(), 1);
    page->setCurrentPage(-5);
    EXPECT_EQ(page->currentPage(), 0);
    // With hidesForSinglePage set, the dots vanish only once there is a single page.
    page->setHidesForSinglePage(true);
    EXPECT_FALSE(page->isShowingNoDots());
    page->setNumberOfPages(1);
    EXPECT_TRUE(page->isShowingNoDots());
}

TEST(ActivityIndicator, ShownOnlyWhileAnimatingWhenItHidesWhenStopped) {
    // A gray indicator starts hidden at 20 by 20.
    auto spinner = ActivityIndicator::create(ActivityIndicatorStyle::Gray);
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(spinner->bounds().size, (Size{20, 20}));
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // Clearing hidesWhenStopped shows the stopped indicator at once.
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
    spinner->setCenter({100, 100});
    // WhiteLarge resizes to 37 by 37 around the kept centre: 100 − 18.5 = 81.5.
    spinner->setStyle(ActivityIndicatorStyle::WhiteLarge);
    EXPECT_EQ(spinner->frame(), (Rect{81.5, 81.5, 37, 37}));
}
