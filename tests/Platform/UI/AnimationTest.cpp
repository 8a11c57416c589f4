// Animations: final values at once, completions on the run loop's virtual clock.
#include <gtest/gtest.h>

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/View.h"

using namespace ui;

namespace {
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the virtual clock, time moves only through advance, so completion times are exact.
        base::RunLoop::main().setVirtualClock(true);
        base::RunLoop::main().reset();
        // Records and the enabled flag are global, so each test starts with no records and
        // animations on.
        clearAnimationRecords();
        setAnimationsEnabled(true);
    }
    void TearDown() override {
        base::RunLoop::main().reset();
        clearAnimationRecords();
    }
};

TEST_F(AnimationTest, ValuesApplyAtOnceAndCompletionsFireWhenTheClockPassesTheirEnd) {
    auto v = View::create(Rect{0, 0, 10, 10});
    std::vector<std::string> done;
    // The outer animation ends at 0.4, the sum of its first two numbers, as the record checked at
    // the end shows.
    animate(0.3, 0.1, 0, [&] {
        v->setAlpha(0);
        // A nested animation keeps its own timing.
        animate(0.1, [&] { v->setCenter({50, 50}); }, [&](bool finished) { done.push_back(finished ? "inner" : "inner?"); });
    }, [&](bool finished) { done.push_back(finished ? "outer" : "outer?"); });
    // Property changes inside the blocks take effect at once; only the completions wait for the
    // clock.
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_EQ(v->center(), (Point{50, 50}));
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(runningAnimationCount(), 2u);
    // At 0.1 the inner animation, begun at 0 with duration 0.1, completes with finished true.
    base::RunLoop::main().advance(0.1);
    EXPECT_EQ(done, (std::vector<std::string>{"inner"}));
    // At 0.39 the outer one has not yet ended; at 0.41 it has.
    base::RunLoop::main().advance(0.29);
    EXPECT_EQ(done.size(), 1u);
    base::RunLoop::main().advance(0.02);
    EXPECT_EQ(done, (std::vector<std::string>{"inner", "outer"}));
    EXPECT_EQ(runningAnimationCount(), 0u);
    ASSERT_EQ(animationRecords().size(), 2u);
    // The outer animation's record comes first, although its block created the inner one.
    EXPECT_DOUBLE_EQ(animationRecords()[0].endTime, 0.4);
}

TEST_F(AnimationTest, BeginCommitRunsWillStartThenDidStopAndTransitionsAreRecorded) {
    auto v = View::create();
    std::vector<std::string> events;
    beginAnimations("flash");
    setAnimationDuration(0.65);
    setAnimationWillStart([&] { events.push_back("willStart"); });
    setAnimationDidStop([&](bool) { events.push_back("didStop"); });
    v->setAlpha(0.2);
    // willStart runs at commit; didStop waits until the clock reaches 0.65.
    commitAnimations();
    EXPECT_EQ(v->alpha(), 0.2);
    EXPECT_EQ(events, (std::vector<std::string>{"willStart"}));
    base::RunLoop::main().advance(0.65);
    EXPECT_EQ(events, (std::vector<std::string>{"willStart", "didStop"}));

    bool finished = false;
    // The hide inside the transition applies at once, and the record keeps the kind and the view.
    transition(*v, 0.7, TransitionKind::CurlUp, [&] { v->setHidden(true); }, [&](bool f) { finished = f; });
    EXPECT_TRUE(v->isHidden());
    const auto& last = animationRecords().back();
    EXPECT_EQ(last.transition, TransitionKind::CurlUp);
    EXPECT_EQ(last.view, v.get());
    base::RunLoop::main().advance(0.7);
    EXPECT_TRUE(finished);
}

// Two frames over 1.0 seconds: b shows at 0.5, and with one repeat the animation stops at 1.0.
TEST_F(AnimationTest, ImageViewCyclesItsFramesOnTheClockAndStopsAfterItsRepeats) {
    auto a = Image::placeholder("a", {1, 1}), b = Image::placeholder("b", {1, 1});
    std::weak_ptr<ImageView> weak;
    {
        auto iv = ImageView::create();
        weak = iv;
        iv->setAnimationImages({a, b});
        iv->setAnimationDuration(1.0);
        iv->setAnimationRepeatCount(1);
        iv->startAnimating();
        EXPECT_EQ(iv->currentImage(), a);
        base::RunLoop::main().advance(0.5);
        EXPECT_EQ(iv->currentImage(), b);
        base::RunLoop::main().advance(0.5);
        EXPECT_FALSE(iv->isAnimating());
        // Restarted just before the view goes out of scope, so the advance below checks that its
        // timer does not reach the freed view.
        iv->startAnimating();
    }
    // A running animation does not keep the view alive, and nothing fires into it later.
    EXPECT_TRUE(weak.expired());
    base::RunLoop::main().advance(2);
}

}  // namespace
