#pragma once
// CycleScrollView: an endlessly cycling banner. A horizontally paging scroll view holds three
// pages at a time (the previous, the current and the next one) and re-centres itself after every
// page change, so paging never reaches an end. A repeating timer advances one page per interval;
// it pauses while the user drags and resumes one interval after the finger lifts. A page
// indicator shows the current page.
//
// Set the content source first, then the page-count source: setting the count lays the pages out
// at once and starts the automatic advance one interval later.
//
// The timer belongs to the carousel: it pauses while the carousel is out of any window, resumes
// (one interval later) when it is back, and ends when the carousel is destroyed. Its ticks hold
// the carousel weakly, so the banner never keeps its screen alive.
//
// A single page sits in the middle with scrolling off and no automatic advance.
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/PageControl.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"

// A repeating timer that can be paused and resumed: paused it does not fire; resumed it fires
// now (or after a delay), then once per interval.
class CycleTimer {
public:
    CycleTimer(double interval, std::function<void()> tick);
    ~CycleTimer();
    CycleTimer(const CycleTimer&) = delete;
    CycleTimer& operator=(const CycleTimer&) = delete;

    double interval() const { return interval_; }
    // False once invalidated.
    bool isValid() const { return valid_; }
    // Paused: no tick until resumed.
    bool isPaused() const { return !pending_ && !repeating_; }
    // Seconds on the run loop's clock when the next tick is due; negative while paused.
    double nextFireTime() const;

    void pauseTimer();
    void resumeTimer();
    void resumeTimerAfterTimeInterval(double seconds);
    void invalidate();

private:
    void fire();
    void cancel();

    double interval_;
    std::function<void()> tick_;
    bool valid_ = true;
    std::shared_ptr<base::Timer> pending_;    // the one-shot start after a resume
    std::shared_ptr<base::Timer> repeating_;  // the ticks after that
};

class CycleScrollView : public ui::View, public ui::ScrollViewDelegate {
public:
    using CountBlock = std::function<int()>;
    using ContentBlock = std::function<std::shared_ptr<ui::View>(int pageIndex)>;
    using TapBlock = std::function<void(int pageIndex)>;

    explicit CycleScrollView(ui::Rect frame, int totalPageCount = 0);
    ~CycleScrollView() override;
    // The carousel with its scroll view and page indicator; with a duration above 0 also its timer,
    // made paused.
    static std::shared_ptr<CycleScrollView> initWithFrame_animationDuration_totalPageCount(ui::Rect frame,
                                                                                           double animationDuration,
                                                                                           int totalPageCount);
    static std::shared_ptr<CycleScrollView> initWithFrame(ui::Rect frame);
    std::string className() const override { return "CycleScrollView"; }

    // ---- sources ----
    void setFetchContentViewAtIndex(ContentBlock block) { fetchContentViewAtIndex_ = std::move(block); }
    // Asks the block for the page count at once; with one page or more the pages are laid out and
    // the timer resumes one interval later.
    void setTotalPagesCount(CountBlock block);
    void setTapActionBlock(TapBlock block) { tapActionBlock_ = std::move(block); }

    // ---- state ----
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
    int currentPageIndex() const { return currentPageIndex_; }
    int totalPageCount() const { return totalPageCount_; }
    const std::vector<std::shared_ptr<ui::View>>& contentViews() const { return contentViews_; }
    double animationDuration() const { return animationDuration_; }
    // Null when the carousel was made without a duration.
    CycleTimer* animationTimer() const { return animationTimer_.get(); }

    // ---- steps ----
    void configContentViews();
    void setScrollViewContentDataSource();
    // -1 is the last page, totalPageCount the first; any other index is returned as it is.
    int getValidNextPageIndexWithPageIndex(int pageIndex) const;
    void animationTimerDidFired();
    void contentViewTapAction();

    // ---- the scroll view's delegate ----
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    void didMoveToWindow() override;

private:
    void build();
    void startTimer(double duration);
    double pageWidth() const;

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::PageControl> pageControl_;
    CountBlock totalPagesCount_;
    ContentBlock fetchContentViewAtIndex_;
    TapBlock tapActionBlock_;
    int currentPageIndex_ = 0;
    int totalPageCount_ = 0;
    std::vector<std::shared_ptr<ui::View>> contentViews_;
    // The tap recognisers this carousel put on its pages (one per page view at a time).
    std::vector<std::pair<std::weak_ptr<ui::View>, std::shared_ptr<ui::GestureRecognizer>>> taps_;
    std::unique_ptr<CycleTimer> animationTimer_;
    double animationDuration_ = 0;
    bool pausedByWindow_ = false;
};
