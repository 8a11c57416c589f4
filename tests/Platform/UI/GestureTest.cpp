// Gesture recognisers: targets, failure requirements, continuous gestures and tap dispatch.
#include <gtest/gtest.h>

#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/View.h"

using namespace ui;

// The double-tap recogniser is a failure requirement of the single-tap one. A one-tap dispatch
// therefore fires only the single target. A two-tap dispatch ends the double and leaves the single
// Failed, so the log holds exactly one entry from each.
TEST(Gestures, SingleTapWaitsForTheDoubleTapToFail) {
    auto view = View::create(Rect{0, 0, 100, 100});
    auto single = std::make_shared<TapGestureRecognizer>();
    auto twice = std::make_shared<TapGestureRecognizer>();
    twice->setNumberOfTapsRequired(2);
    single->requireGestureRecognizerToFail(twice);
    view->addGestureRecognizer(single);
    view->addGestureRecognizer(twice);
    std::vector<std::string> fired;
    // Both targets are tied to the lifetime of this shared owner, so resetting it later silences
    // them without removing them.
    auto owner = std::make_shared<int>();
    single->addTarget(owner, [&](GestureRecognizer&) { fired.push_back("single"); });
    twice->addTarget(owner, [&](GestureRecognizer&) { fired.push_back("double"); });

    // dispatchTap returns whether any recogniser on the view took the tap; the third argument is
    // the number of taps.
    EXPECT_TRUE(GestureRecognizer::dispatchTap(*view, {10, 10}, 1));
    EXPECT_FALSE(GestureRecognizer::dispatchTap(*view, {10, 10}, 3));  // nobody wants three
    // With two taps the double recogniser ends and fires. The single one no longer matches its tap
    // count, so it moves to Failed instead of firing.
    EXPECT_TRUE(GestureRecognizer::dispatchTap(*view, {10, 10}, 2));
    EXPECT_EQ(fired, (std::vector<std::string>{"single", "double"}));
    EXPECT_EQ(single->state(), GestureState::Failed);  // two taps: the single one failed
    EXPECT_EQ(twice->state(), GestureState::Ended);

    // Once the double-tap recogniser is off, the single one no longer waits for it.
    twice->setEnabled(false);
    fired.clear();
    // simulateTap drives this one recogniser directly and returns whether it recognised. The
    // recogniser it waited on is disabled, so the single tap fires at once.
    EXPECT_TRUE(single->simulateTap({5, 5}));
    EXPECT_EQ(fired, (std::vector<std::string>{"single"}));
    // A dead target is not called.
    owner.reset();
    fired.clear();
    // The result is not checked here; only the absence of a call matters.
    single->simulateTap({5, 5});
    EXPECT_TRUE(fired.empty());
}

// A tap dispatched on a subview reaches recognisers attached to its superviews. locationInView
// converts the point into the recogniser's view: the image origin (20, 30) plus the tap (5, 6)
// gives (25, 36).
TEST(Gestures, TapsReachRecognisersOfSuperviewsWithTheLocationInTheirView) {
    auto page = View::create(Rect{0, 0, 320, 200});
    auto image = View::create(Rect{20, 30, 100, 100});
    page->addSubview(image);
    auto tap = std::make_shared<TapGestureRecognizer>();
    page->addGestureRecognizer(tap);
    Point where;
    // addAction registers a callback with no owner object whose lifetime would limit it.
    tap->addAction([&](GestureRecognizer& g) { where = g.locationInView(g.view()); });
    EXPECT_TRUE(GestureRecognizer::dispatchTap(*image, {5, 6}));
    EXPECT_EQ(where, (Point{25, 36}));
    EXPECT_EQ(tap->view(), page.get());
    // Removing the recogniser detaches it, so view() becomes null and a simulated tap is no longer
    // recognised.
    page->removeGestureRecognizer(tap.get());
    EXPECT_EQ(tap->view(), nullptr);
    EXPECT_FALSE(tap->simulateTap({1, 1}));
}

// The pinch log casts the state to int. The expected entries therefore rely on Began, Changed and
// Ended being 1, 2 and 3.
TEST(Gestures, ContinuousGesturesReportBeganChangedEndedWithTheirValues) {
    auto view = View::create(Rect{0, 0, 100, 100});
    auto pinch = std::make_shared<PinchGestureRecognizer>();
    auto rotate = std::make_shared<RotationGestureRecognizer>();
    auto swipe = std::make_shared<SwipeGestureRecognizer>();
    auto press = std::make_shared<LongPressGestureRecognizer>();
    // Direction is a bit mask, and a swipe counts only in a direction that is set, so Up is
    // refused below.
    swipe->setDirection(SwipeDirection::Left | SwipeDirection::Right);
    for (auto g : std::initializer_list<std::shared_ptr<GestureRecognizer>>{pinch, rotate, swipe, press})
        view->addGestureRecognizer(g);
    std::vector<std::string> log;
    pinch->addAction([&](GestureRecognizer& g) {
        // std::to_string prints six decimals, and substr keeps the first three characters, e.g.
        // "2.500000" becomes "2.5".
        log.push_back("pinch " + std::to_string(static_cast<int>(g.state())) + " " +
                      std::to_string(static_cast<PinchGestureRecognizer&>(g).scale()).substr(0, 3));
    });
    rotate->addAction([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Ended)
            log.push_back("rotation " + std::to_string(static_cast<RotationGestureRecognizer&>(g).rotation()).substr(0, 4));
    });
    swipe->addAction([&](GestureRecognizer&) { log.push_back("swipe"); });
    press->addAction([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) log.push_back("press");
    });

    // One simulated pinch produces three actions: Began at scale 1.0, then Changed and Ended at
    // the final scale 2.5.
    EXPECT_TRUE(pinch->simulatePinch(2.5));
    EXPECT_TRUE(rotate->simulateRotation(1.57));
    EXPECT_TRUE(swipe->simulateSwipe(SwipeDirection::Left));
    EXPECT_FALSE(swipe->simulateSwipe(SwipeDirection::Up));
    // A 0.2 press is shorter than the recogniser needs, so it fails; the call without a duration
    // is long enough.
    EXPECT_FALSE(press->simulateLongPress({1, 1}, 0.2));  // too short
    EXPECT_TRUE(press->simulateLongPress({1, 1}));
    EXPECT_EQ(log, (std::vector<std::string>{"pinch 1 1.0", "pinch 2 2.5", "pinch 3 2.5", "rotation 1.57", "swipe",
                                             "press"}));
}

namespace {
// Vetoes every start, so any recogniser using this delegate never recognises.
class Refuse : public GestureRecognizerDelegate {
public:
    bool shouldBegin(GestureRecognizer&) override { return false; }
};
}  // namespace

TEST(Gestures, DelegateCanStopARecogniserFromBeginning) {
    auto view = View::create(Rect{0, 0, 10, 10});
    auto tap = std::make_shared<TapGestureRecognizer>();
    view->addGestureRecognizer(tap);
    auto d = std::make_shared<Refuse>();
    tap->setDelegate(d);
    int calls = 0;
    tap->addAction([&](GestureRecognizer&) { ++calls; });
    EXPECT_FALSE(tap->simulateTap({1, 1}));
    d.reset();  // the delegate is not owned
    // With the delegate expired the recogniser acts as if it had none, so this tap is recognised
    // and the action has run once in total.
    EXPECT_TRUE(tap->simulateTap({1, 1}));
    EXPECT_EQ(calls, 1);
}

// A member-function target is bound through a raw owner pointer, yet it is no longer called once
// the owner is destroyed. The counter is a separate shared_ptr so it can still be read after that.
TEST(Gestures, AMemberFunctionTargetRunsWhileItsOwnerLives) {
    struct Owner : View {
        std::shared_ptr<int> taps = std::make_shared<int>(0);
        // numberOfTapsRequired is 1 here, so each recognised tap adds 1.
        void tapped(TapGestureRecognizer& g) { *taps += g.numberOfTapsRequired(); }
    };
    auto view = View::create(Rect{0, 0, 100, 100});
    auto tap = std::make_shared<TapGestureRecognizer>();
    view->addGestureRecognizer(tap);
    auto owner = std::make_shared<Owner>();
    auto taps = owner->taps;
    tap->addTarget(owner.get(), &Owner::tapped);

    EXPECT_TRUE(tap->simulateTap({5, 5}));
    EXPECT_EQ(*taps, 1);
    owner.reset();
    // The owner is gone, so the counter must stay at 1.
    tap->simulateTap({5, 5});
    EXPECT_EQ(*taps, 1);
}
