/*
 * Drives a ScrollView through simulated drags, flicks, programmatic offsets and pinches on the
 * main run loop's virtual clock. Each test checks where the content comes to rest and which
 * delegate callbacks fire, in what order. ScrollFixture resets the loop, switches it to virtual
 * time and attaches a Recorder as delegate, so time passes only through loop.advance and every
 * callback lands in Recorder::events. Parameterised suites push tables of start offsets, finger
 * movements and release velocities through the same steps. The fixture's view is 320 by 480, so
 * the largest offset is the content size minus that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/ScrollView.h"

using namespace ui;

namespace {

// Turns each delegate callback into a string in events so tests can compare whole sequences.
// zoomed and allowTop are the answers it gives when the view asks for a zoom view or for
// permission to scroll to the top.
struct Recorder : ScrollViewDelegate {
    std::vector<std::string> events;
    std::shared_ptr<View> zoomed;
    void scrollViewDidScroll(ScrollView&) override {
        // Consecutive scroll callbacks collapse into one entry, so a sequence stays the same
        // however many frames a motion takes. A scroll after any other event still adds a new
        // entry.
        if (events.empty() || events.back() != "scroll") events.push_back("scroll");
    }
    void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("willBeginDragging"); }
    void scrollViewDidEndDragging_willDecelerate(ScrollView&, bool d) override {
        events.push_back(std::string("didEndDragging:") + (d ? "YES" : "NO"));
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { events.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { events.push_back("didEndScrollingAnimation"); }
    bool allowTop = true;
    bool scrollViewShouldScrollToTop(ScrollView&) override { return allowTop; }
    void scrollViewDidScrollToTop(ScrollView&) override { events.push_back("didScrollToTop"); }
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomed; }
    void scrollViewWillBeginZooming_withView(ScrollView&, View*) override { events.push_back("willBeginZooming"); }
    // std::to_string prints six decimals, so a scale of 4 is recorded as didZoom:4.000000, the
    // form the zoom tests search for.
    void scrollViewDidZoom(ScrollView& s) override { events.push_back("didZoom:" + std::to_string(s.zoomScale())); }
    void scrollViewDidEndZooming_withView_atScale(ScrollView&, View*, double scale) override {
        events.push_back("didEndZooming:" + std::to_string(scale));
    }
};

struct ScrollFixture : ::testing::Test {
    base::RunLoop& loop = base::RunLoop::main();
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
    // Created as a member before SetUp runs; the delegate is attached in SetUp.
    std::shared_ptr<ScrollView> sv = ScrollView::create(Rect{0, 0, 320, 480});
    void SetUp() override {
        // Reset first so timers left by an earlier test cannot fire here. With the virtual clock,
        // time moves only when a test calls advance, which makes deceleration positions exact.
        loop.reset();
        loop.setVirtualClock(true);
        sv->setDelegate(rec);
    }
    // Resetting again drops anything this test left running, such as an unfinished animation.
    void TearDown() override { loop.reset(); }
    // A finger moving by (dx, dy) on the screen.
    void drag(double dx, double dy) {
        // The drag starts at the view's centre. ASSERT_TRUE here returns only from drag, so a
        // refused drag records a failure and leaves the calling test running.
        ASSERT_TRUE(sv->beginDrag(Point{160, 240}));
        // dragTo takes the finger's absolute position, so the movement is measured from the start
        // point.
        sv->dragTo(Point{160 + dx, 240 + dy});
    }
};

// ---- paging: where a released drag comes to rest ----

struct PagingCase {
    double startOffset;
    double fingerDx;    // finger movement; the offset moves the other way
    double velocityX;   // offset velocity at release
    // Offset x expected once the snap has finished.
    double restingOffset;
};

class PagingSnap : public ScrollFixture, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingSnap, SnapsToThePageInTheDirectionOfTheVelocity) {
    const PagingCase& c = GetParam();
    sv->setContentSize(Size{5 * 320, 480});
    sv->setPagingEnabled(true);
    sv->setContentOffset(Point{c.startOffset, 0});
    drag(c.fingerDx, 0);
    sv->endDrag(Point{c.velocityX, 0});
    // The test expects every snap in the table to have finished within two simulated seconds.
    loop.advance(2);
    EXPECT_DOUBLE_EQ(sv->contentOffset().x, c.restingOffset);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 0);
    EXPECT_FALSE(sv->isDecelerating());
}

// Pages are 320 wide and the largest offset is 1280. In the second case the finger moves left 200,
// so the offset goes to 200, past half a page (160), and with no velocity it rests at 320. In the
// last case 640 is dragged back to 630, and a small backward velocity rests it one page back at
// 320.
INSTANTIATE_TEST_SUITE_P(Table, PagingSnap,
                         ::testing::Values(PagingCase{0, -100, 0, 0},          // under half a page: back
                                           PagingCase{0, -200, 0, 320},        // over half: next
                                           PagingCase{0, -100, 500, 320},      // a flick forward
                                           PagingCase{0, -200, -500, 0},       // a flick back
                                           PagingCase{0, -340, 100, 640},      // past one page, forward
                                           PagingCase{0, 60, -300, 0},         // pulled before the first page
                                           PagingCase{1280, -100, 800, 1280},  // past the last page
                                           PagingCase{640, 10, -50, 320}));

// ---- dragging past the edges ----

struct EdgeCase {
    bool bounces;
    double fingerDy;
    // Offset y shown before release, after rubber banding or clamping.
    double shownWhileDragging;
    // Whether release starts a spring back, which is reported as deceleration.
    bool springsBack;
};

class DragEdges : public ScrollFixture, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(DragEdges, RubberBandsWithBouncesAndClampsWithout) {
    const EdgeCase& c = GetParam();
    sv->setContentSize(Size{320, 1000});  // largest offset 520
    sv->setBounces(c.bounces);
    drag(0, c.fingerDy);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, c.shownWhileDragging);
    sv->endDrag();
    // On a release with no velocity, an offset outside 0 to 520 starts a spring back, reported as
    // willBeginDecelerating after didEndDragging. An in-range release ends with didEndDragging:NO.
    EXPECT_EQ(rec->events.back(), c.springsBack ? "willBeginDecelerating" : "didEndDragging:NO");
    loop.advance(1);
    // Whatever was shown, the resting offset lies in the valid range, so a spring back ends at the
    // nearer edge.
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, std::clamp(c.shownWhileDragging, 0.0, 520.0));
    if (c.springsBack) {
        EXPECT_EQ(rec->events.back(), "didEndDecelerating");
    }
}

// With bouncing, the offset moves half the finger's distance past an edge: pulling down 100 at the
// top shows -50, and pushing up 620 from 0 goes 100 past 520, shown as 570. Without bouncing the
// offset is clamped at 0 or 520.
INSTANTIATE_TEST_SUITE_P(Table, DragEdges,
                         ::testing::Values(EdgeCase{true, 100, -50, true},    // pulled down at the top
                                           EdgeCase{false, 100, 0, false},
                                           EdgeCase{true, -620, 570, true},   // pushed up past the end
                                           EdgeCase{false, -620, 520, false},
                                           EdgeCase{true, -300, 300, false}));  // inside: no bounce

TEST_F(ScrollFixture, ContentShorterThanTheViewDoesNotScrollUnlessAlwaysBouncing) {
    sv->setContentSize(Size{320, 200});
    drag(0, -100);
    // Content 200 high in a 480 view has no room to scroll, so the offset stays at 0.
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 0);
    sv->endDrag();
    sv->setAlwaysBounceVertical(true);
    drag(0, 100);
    // With always-bounce the pull rubber bands at half rate, so 100 down shows -50.
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, -50);
    sv->endDrag();
    loop.advance(1);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 0);
}

TEST_F(ScrollFixture, DisabledScrollingIgnoresTheFinger) {
    sv->setContentSize(Size{320, 2000});
    sv->setScrollEnabled(false);
    // After a refused drag, the later dragTo and endDrag must change nothing and send no
    // callbacks.
    EXPECT_FALSE(sv->beginDrag(Point{0, 0}));
    sv->dragTo(Point{0, -100});
    sv->endDrag(Point{0, 1000});
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 0);
    EXPECT_TRUE(rec->events.empty());
}

// ---- deceleration on the clock ----

TEST_F(ScrollFixture, DecelerationRunsOnTheClockInThePlatformOrder) {
    sv->setContentSize(Size{320, 3000});
    drag(0, -100);
    EXPECT_TRUE(sv->isDragging());
    EXPECT_TRUE(sv->isTracking());
    sv->endDrag(Point{0, 1000});
    EXPECT_FALSE(sv->isDragging());
    EXPECT_TRUE(sv->isDecelerating());
    EXPECT_EQ(rec->events, (std::vector<std::string>{"willBeginDragging", "scroll", "didEndDragging:YES",
                                                     "willBeginDecelerating"}));
    // The drag left the offset at 100; a fifth of a second in, the glide is partway to its end at
    // 599.
    loop.advance(0.2);
    double midway = sv->contentOffset().y;
    EXPECT_GT(midway, 100);
    EXPECT_LT(midway, 599);
    EXPECT_TRUE(sv->isDecelerating());
    loop.advance(10);
    // 1000 points per second at 0.998 per millisecond travel 499 points.
    EXPECT_NEAR(sv->contentOffset().y, 599, 1e-6);
    EXPECT_FALSE(sv->isDecelerating());
    // The many frames of the glide show as a single scroll entry because Recorder collapses
    // repeats.
    EXPECT_EQ(rec->events, (std::vector<std::string>{"willBeginDragging", "scroll", "didEndDragging:YES",
                                                     "willBeginDecelerating", "scroll", "didEndDecelerating"}));
    // No timer is left once the glide has ended.
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

TEST_F(ScrollFixture, DecelerationStopsAtTheEdgeAndFastRateTravelsLess) {
    sv->setContentSize(Size{320, 1000});
    drag(0, -100);
    // At 5000 points per second the glide would go far past 520; it stops exactly at the edge.
    sv->endDrag(Point{0, 5000});
    loop.advance(10);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 520);

    // Putting the offset back at 0 means the second glide again starts from 100 after the drag.
    sv->setContentOffset(Point{0, 0});
    sv->setDecelerationRate(ScrollView::kDecelerationFast);
    drag(0, -100);
    sv->endDrag(Point{0, 1000});
    loop.advance(10);
    // At the fast rate the same 1000 points per second travels 99 points from 100, against 499 at
    // the normal rate.
    EXPECT_NEAR(sv->contentOffset().y, 199, 1e-6);
}

TEST_F(ScrollFixture, AFingerDuringDecelerationStopsItForGood) {
    sv->setContentSize(Size{320, 3000});
    drag(0, -100);
    sv->endDrag(Point{0, 1000});
    loop.advance(0.1);
    double caught = sv->contentOffset().y;
    // Touching down during the glide stops it at once, and no timer moves the content afterwards.
    ASSERT_TRUE(sv->beginDrag(Point{0, 0}));
    EXPECT_FALSE(sv->isDecelerating());
    loop.advance(5);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, caught);
    // A glide stopped by a finger never reports didEndDecelerating.
    EXPECT_EQ(std::count(rec->events.begin(), rec->events.end(), "didEndDecelerating"), 0);
}

// ---- the program moving the content while it moves ----

enum class Motion { SpringBack, Glide, PageSnap };

// Which motion to start, and the offset to put while it runs.
struct MovedWhileMovingCase {
    Motion motion;
    Point setTo;
};

class OffsetSetWhileMoving : public ScrollFixture, public ::testing::WithParamInterface<MovedWhileMovingCase> {};

TEST_P(OffsetSetWhileMoving, StopsTheMotionWhereTheOffsetIsPut) {
    const MovedWhileMovingCase& c = GetParam();
    switch (c.motion) {
        case Motion::SpringBack:
            sv->setContentSize(Size{320, 1000});
            sv->setContentOffset(Point{0, 520});
            drag(0, -200);  // 100 past the end
            sv->endDrag();
            break;
        case Motion::Glide:
            sv->setContentSize(Size{320, 3000});
            drag(0, -100);
            sv->endDrag(Point{0, 1000});
            break;
        case Motion::PageSnap:
            sv->setContentSize(Size{5 * 320, 480});
            sv->setPagingEnabled(true);
            // The finger moving left 200 puts the offset at 200, over half a page, so release
            // starts a snap toward 320.
            drag(-200, 0);
            sv->endDrag();
            break;
    }
    // After 0.05 s each of the three motions is still running.
    loop.advance(0.05);
    ASSERT_TRUE(sv->isDecelerating());
    // Cleared so only what setContentOffset causes is compared.
    rec->events.clear();
    sv->setContentOffset(c.setTo);
    EXPECT_FALSE(sv->isDecelerating());
    loop.advance(2);
    EXPECT_DOUBLE_EQ(sv->contentOffset().x, c.setTo.x);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, c.setTo.y);
    EXPECT_EQ(rec->events, (std::vector<std::string>{"scroll"}));  // no didEndDecelerating, as stopScrolling
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

// Each target lies within the valid offsets: 0 at the top, 1500 inside 3000 - 480, and 960 on a
// page boundary.
INSTANTIATE_TEST_SUITE_P(Table, OffsetSetWhileMoving,
                         ::testing::Values(MovedWhileMovingCase{Motion::SpringBack, Point{0, 0}},
                                           MovedWhileMovingCase{Motion::Glide, Point{0, 1500}},
                                           MovedWhileMovingCase{Motion::PageSnap, Point{960, 0}}));

struct SetDuringDragCase {
    double startOffset;
    double fingerDy;  // before the offset is set
    double setTo;
    double thenDy;    // the finger's further way
    double shown;
};

class OffsetSetDuringADrag : public ScrollFixture, public ::testing::WithParamInterface<SetDuringDragCase> {};

// Setting the offset mid-drag keeps the drag alive, and further finger movement adds to the new
// offset rather than to where the drag began.
TEST_P(OffsetSetDuringADrag, TheFingerMovesTheContentOnFromWhereItIsPut) {
    const SetDuringDragCase& c = GetParam();
    sv->setContentSize(Size{320, 1000});  // largest offset 520
    sv->setContentOffset(Point{0, c.startOffset});
    drag(0, c.fingerDy);
    sv->setContentOffset(Point{0, c.setTo});
    EXPECT_TRUE(sv->isDragging());
    // Absolute position: the finger continues from where the first move left it.
    sv->dragTo(Point{160, 240 + c.fingerDy + c.thenDy});
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, c.shown);
}

// First case: from 0 the finger's 100 up gives 100; the offset is then put at 300, and 20 more
// gives 320.
INSTANTIATE_TEST_SUITE_P(Table, OffsetSetDuringADrag,
                         ::testing::Values(SetDuringDragCase{0, -100, 300, -20, 320},
                                           // pulled past the end, put at the top
                                           SetDuringDragCase{520, -100, 0, -20, 20},
                                           // put past the top, pulled on down: the band's half rate
                                           SetDuringDragCase{300, 50, -40, 20, -50}));

TEST_F(ScrollFixture, AnimatedOffsetMovesAtOnceAndReportsTheEndAfterTheAnimation) {
    sv->setContentSize(Size{320, 3000});
    // The animated setter changes the reported offset at once and reports the end separately
    // through didEndScrollingAnimation.
    sv->setContentOffset(Point{0, 400}, true);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 400);
    EXPECT_EQ(rec->events, (std::vector<std::string>{"scroll"}));
    // At 0.29 s the end has not been reported; by 0.31 s it has, so the animation ends between the
    // two.
    loop.advance(0.29);
    EXPECT_EQ(rec->events.size(), 1u);
    loop.advance(0.02);
    EXPECT_EQ(rec->events.back(), "didEndScrollingAnimation");
    // to the same place: nothing moves and nothing is reported
    sv->setContentOffset(Point{0, 400}, true);
    loop.advance(1);
    EXPECT_EQ(rec->events.size(), 2u);
}

TEST_F(ScrollFixture, ATapOnTheStatusBarScrollsToTheTopOnlyWhenAllowed) {
    sv->setContentSize(Size{320, 3000});
    // A top inset of 64 makes the top offset -64 rather than 0.
    sv->setContentInset(EdgeInsets{64, 0, 0, 0});
    sv->setContentOffset(Point{0, 900});
    rec->events.clear();
    // Two refusals in a row: first the delegate says no, then scrollsToTop is off. Neither moves
    // the offset or adds an event.
    rec->allowTop = false;
    sv->scrollToTop();
    sv->setScrollsToTop(false);
    rec->allowTop = true;
    sv->scrollToTop();
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 900);
    sv->setScrollsToTop(true);
    sv->scrollToTop();
    // Scrolling to the top lands at minus the top inset.
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, -64);
    loop.advance(0.3);
    // Only the final scrollToTop reports anything, and didScrollToTop arrives once the animation
    // time has passed.
    EXPECT_EQ(rec->events, (std::vector<std::string>{"scroll", "didScrollToTop"}));
}

TEST_F(ScrollFixture, ScrollRectToVisibleMovesTheLeastDistanceWithinTheContent) {
    sv->setContentSize(Size{320, 2000});
    // The view shows 480 points and the rect from 900 to 1000 lies below, so the rect's bottom is
    // put at the view's bottom: 1000 - 480 = 520.
    sv->scrollRectToVisible(Rect{0, 900, 320, 100}, false);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 520);  // bottom aligned
    sv->scrollRectToVisible(Rect{0, 600, 320, 100}, false);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 520);  // already visible
    sv->scrollRectToVisible(Rect{0, 100, 320, 50}, false);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 100);  // top aligned
    // Bottom alignment would need 2090 - 480 = 1610, past the largest offset, 2000 - 480 = 1520.
    sv->scrollRectToVisible(Rect{0, 1990, 320, 100}, false);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 1520);  // clamped to the content
}

TEST_F(ScrollFixture, SubviewsMoveWithTheOffset) {
    auto root = View::create(Rect{0, 0, 320, 480});
    root->addSubview(sv);
    auto child = View::create(Rect{0, 500, 100, 40});
    sv->addSubview(child);
    sv->setContentSize(Size{320, 2000});
    sv->setContentOffset(Point{0, 300});
    EXPECT_EQ(child->convertPointTo(Point{0, 0}, sv.get()), (Point{0, 500}));  // content coordinates
    EXPECT_EQ(child->convertPointTo(Point{0, 0}, nullptr), (Point{0, 200}));   // on screen
    // Screen y 210 falls in the child's shown band from 200 to 240, so hit testing reaches the
    // child through the offset.
    EXPECT_EQ(root->hitTest(Point{50, 210}), child);
}

// ---- zoom ----

struct ZoomCase {
    double requested;
    double expected;
};

class ZoomBounds : public ScrollFixture, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomBounds, ScaleIsClampedAndTheContentFollows) {
    // The zoom view is whatever the delegate returns, here a 200 by 100 subview.
    rec->zoomed = View::create(Rect{0, 0, 200, 100});
    sv->addSubview(rec->zoomed);
    sv->setMinimumZoomScale(0.5);
    sv->setMaximumZoomScale(3);
    // Requested scales outside 0.5 to 3 are clamped, and the transform scale, the frame and the
    // content size all follow the clamped value.
    sv->setZoomScale(GetParam().requested);
    double s = GetParam().expected;
    EXPECT_DOUBLE_EQ(sv->zoomScale(), s);
    EXPECT_DOUBLE_EQ(rec->zoomed->transform().a, s);
    EXPECT_DOUBLE_EQ(rec->zoomed->transform().d, s);
    EXPECT_EQ(rec->zoomed->frame(), (Rect{0, 0, 200 * s, 100 * s}));
    // The content size tracks the zoomed view's scaled frame, so 2.5 gives 500 by 250.
    EXPECT_EQ(sv->contentSize(), (Size{200 * s, 100 * s}));
}

INSTANTIATE_TEST_SUITE_P(Table, ZoomBounds,
                         ::testing::Values(ZoomCase{0.1, 0.5}, ZoomCase{0.5, 0.5}, ZoomCase{1, 1}, ZoomCase{2.5, 2.5},
                                           ZoomCase{10, 3}));

TEST_F(ScrollFixture, WithoutAViewForZoomingNothingZooms) {
    // With no zoom view from the delegate, neither setZoomScale nor pinch changes the scale, even
    // with a higher maximum.
    sv->setMaximumZoomScale(4);
    sv->setZoomScale(2);
    sv->pinch(2);
    EXPECT_DOUBLE_EQ(sv->zoomScale(), 1);
    EXPECT_TRUE(rec->events.empty());
}

TEST_F(ScrollFixture, PinchPastTheMaximumSpringsBackAndReportsTheFinalScale) {
    rec->zoomed = View::create(Rect{0, 0, 320, 480});
    sv->addSubview(rec->zoomed);
    sv->setMaximumZoomScale(3);
    // With bouncing on, pinching to 4 reports scale 4 along the way, then settles at the maximum 3
    // and reports 3 as the end scale.
    sv->pinch(4);
    EXPECT_DOUBLE_EQ(sv->zoomScale(), 3);
    EXPECT_EQ(rec->events.front(), "willBeginZooming");
    EXPECT_NE(std::find(rec->events.begin(), rec->events.end(), "didZoom:4.000000"), rec->events.end());
    EXPECT_EQ(rec->events.back(), "didEndZooming:3.000000");
    sv->setBouncesZoom(false);
    rec->events.clear();
    // With bouncesZoom off, a pinch to 0.2 never reports a scale below 1: both didZoom and
    // didEndZooming give 1.
    sv->pinch(0.2);
    EXPECT_EQ(rec->events, (std::vector<std::string>{"willBeginZooming", "scroll", "didZoom:1.000000",
                                                     "didEndZooming:1.000000"}));
}

TEST_F(ScrollFixture, ZoomToRectFillsTheBoundsAndCentresTheRect) {
    auto small = ScrollView::create(Rect{0, 0, 200, 100});
    small->setDelegate(rec);
    rec->zoomed = View::create(Rect{0, 0, 200, 100});
    small->addSubview(rec->zoomed);
    small->setMaximumZoomScale(4);
    // The 100 by 50 rect fills the 200 by 100 bounds at scale 2 in both directions. Its origin
    // 50,25 times 2 gives offset 100,50, which is reported at once even though the zoom is
    // animated.
    small->zoomToRect(Rect{50, 25, 100, 50}, true);
    EXPECT_DOUBLE_EQ(small->zoomScale(), 2);
    EXPECT_EQ(small->contentOffset(), (Point{100, 50}));
    // The end of the zoom is reported after 0.3 s.
    loop.advance(0.3);
    EXPECT_EQ(rec->events.back(), "didEndZooming:2.000000");
}

}  // namespace
