// The advertisement banner on the virtual clock.
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/Login/CycleScrollView.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Window.h"
#include "testing/TestApp.h"

namespace {

// Each page is tagged with its own index, so placed() can read which page sits in which slot.
class CarouselTest : public ::testing::Test {
protected:
    // A banner of three pages, 320 wide, in the window.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            auto page = ui::View::create(ui::Rect{0, 0, 320, 106});
            page->setTag(i);
            pages_.push_back(page);
        }
        // A 5-second interval over 3 pages.
        carousel_ = CycleScrollView::initWithFrame_animationDuration_totalPageCount(ui::Rect{0, 64, 320, 106}, 5.0, 3);
        auto pages = pages_;
        // The lambda captures its own copy of the page list and returns page i by index.
        carousel_->setFetchContentViewAtIndex([pages](int i) { return pages[static_cast<std::size_t>(i)]; });
        app_.window().addSubview(carousel_);
    }

    void start() {
        // Setting the count places the pages and starts the timer; with a count of zero nothing is
        // placed and the timer stays paused.
        carousel_->setTotalPagesCount([] { return 3; });
    }

    // The tags of the placed pages: previous, current, next.
    std::vector<int> placed() const {
        std::vector<int> tags;
        for (const auto& v : carousel_->contentViews()) tags.push_back(v->tag());
        return tags;
    }

    testing::TestApp app_;
    std::vector<std::shared_ptr<ui::View>> pages_;
    std::shared_ptr<CycleScrollView> carousel_;
};

TEST_F(CarouselTest, PagesAdvanceOncePerIntervalAndWrapAround) {
    start();
    // With page 0 current, the previous slot wraps to page 2 and the next slot holds page 1.
    EXPECT_EQ(placed(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(carousel_->scrollView()->contentOffset(), (ui::Point{320, 0}));

    struct Step {
        double seconds;
        int current;
        std::vector<int> placed;
    };
    // The times add up: 4.9 seconds is just short of the first 5-second tick, 0.2 more passes it,
    // then each 5 seconds moves one page, and after page 2 it wraps to page 0.
    const Step steps[] = {
        {4.9, 0, {2, 0, 1}},
        {0.2, 1, {0, 1, 2}},
        {5.0, 2, {1, 2, 0}},
        {5.0, 0, {2, 0, 1}},
    };
    for (const Step& s : steps) {
        app_.robot().advance(s.seconds);
        EXPECT_EQ(carousel_->currentPageIndex(), s.current);
        EXPECT_EQ(carousel_->pageControl()->currentPage(), s.current);
        EXPECT_EQ(placed(), s.placed);
        // Always re-centred, with the current page in view.
        EXPECT_EQ(carousel_->scrollView()->contentOffset(), (ui::Point{320, 0}));
        EXPECT_EQ(pages_[static_cast<std::size_t>(s.current)]->frame().x(), 320);
    }
}

TEST_F(CarouselTest, ADragPausesTheAdvanceUntilOneIntervalAfterTheFingerLifts) {
    start();
    auto scroll = carousel_->scrollView();
    ASSERT_TRUE(scroll->beginDrag(ui::Point{200, 100}));
    scroll->dragTo(ui::Point{190, 100});
    // Even 20 seconds of holding does not advance the page while the finger is down.
    app_.robot().advance(20);
    EXPECT_EQ(carousel_->currentPageIndex(), 0);
    scroll->endDrag();
    // The interval counts from the lift: 4.9 seconds later there is still no advance, and 5.1
    // seconds later there is.
    app_.robot().advance(4.9);
    EXPECT_EQ(carousel_->currentPageIndex(), 0);
    app_.robot().advance(0.2);
    EXPECT_EQ(carousel_->currentPageIndex(), 1);
}

TEST_F(CarouselTest, TheTimerRestsWhileTheCarouselIsOutOfTheWindow) {
    start();
    // Taking the carousel out of the window pauses its timer.
    carousel_->removeFromSuperview();
    EXPECT_TRUE(carousel_->animationTimer()->isPaused());
    app_.robot().advance(20);
    EXPECT_EQ(carousel_->currentPageIndex(), 0);

    app_.window().addSubview(carousel_);
    // Back in the window, the next advance comes one interval later.
    app_.robot().advance(5.1);
    EXPECT_EQ(carousel_->currentPageIndex(), 1);

}

TEST_F(CarouselTest, TheTimerEndsWithTheCarousel) {
    // Out of the window, the test's pointer is the carousel's only owner once it starts.
    carousel_->removeFromSuperview();  // held by the test alone, its timer running
    start();
    // Counted while the carousel's timer is registered; releasing the carousel must leave exactly
    // one fewer.
    const std::size_t running = base::RunLoop::main().pendingTimerCount();
    std::weak_ptr<CycleScrollView> weak = carousel_;
    carousel_.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(base::RunLoop::main().pendingTimerCount(), running - 1);
}

TEST_F(CarouselTest, WithoutPagesNothingIsPlacedAndTheTimerStaysPaused) {
    carousel_->setTotalPagesCount([] { return 0; });
    EXPECT_TRUE(carousel_->contentViews().empty());
    EXPECT_TRUE(carousel_->scrollView()->subviews().empty());
    EXPECT_TRUE(carousel_->animationTimer()->isPaused());
}

TEST_F(CarouselTest, IndexesWrapAtBothEnds) {
    start();
    // Out-of-range indexes wrap: −1 gives 2 and 3 gives 0, while an index in range is returned as
    // it is.
    EXPECT_EQ(carousel_->getValidNextPageIndexWithPageIndex(-1), 2);
    EXPECT_EQ(carousel_->getValidNextPageIndexWithPageIndex(3), 0);
    EXPECT_EQ(carousel_->getValidNextPageIndexWithPageIndex(1), 1);
}

}  // namespace
