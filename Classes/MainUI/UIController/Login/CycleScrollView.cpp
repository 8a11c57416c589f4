/*
 * An automatically advancing banner that cycles through any number of pages using only three page
 * views. A scroll view three pages wide stays centred on the middle view. fetchContentViewAtIndex_
 * supplies the previous, current and next pages, and when scrolling reaches either end
 * currentPageIndex_ steps with wrap-around and the three views are rebuilt. CycleTimer drives the
 * advance on the main run loop; the banner pauses it while being dragged or while off-window. The
 * fetch block needs to be set before setTotalPagesCount, which performs the first layout.
 */
#include "Classes/MainUI/UIController/Login/CycleScrollView.h"

#include <cmath>

#include "Platform/UI/GestureRecognizer.h"

// ---- CycleTimer ----

CycleTimer::CycleTimer(double interval, std::function<void()> tick) : interval_(interval), tick_(std::move(tick)) {}

// The scheduled lambdas capture a raw this, so invalidating here keeps them from running after
// destruction.
CycleTimer::~CycleTimer() { invalidate(); }

// Returns -1 when nothing is scheduled.
double CycleTimer::nextFireTime() const {
    if (pending_) return pending_->fireTime();
    if (repeating_) return repeating_->fireTime();
    return -1;
}

// pending_ holds the delayed first tick and repeating_ the steady ticks; both are stopped and
// dropped.
void CycleTimer::cancel() {
    if (pending_) pending_->invalidate();
    if (repeating_) repeating_->invalidate();
    pending_.reset();
    repeating_.reset();
}

void CycleTimer::pauseTimer() {
    // Once invalidated, the timer stays stopped: pause and resume do nothing.
    if (!valid_) return;
    cancel();
}

void CycleTimer::resumeTimer() { resumeTimerAfterTimeInterval(0); }

void CycleTimer::resumeTimerAfterTimeInterval(double seconds) {
    if (!valid_) return;
    cancel();
    // The first tick after the delay, then one per interval, as a repeating timer whose next fire
    // date was moved.
    pending_ = base::RunLoop::main().callLater(seconds < 0 ? 0 : seconds, [this] {
        // pending_ is cleared before the repeating timer starts, so nextFireTime then reports the
        // repeating timer.
        pending_.reset();
        // An interval of 0 or less gives only this single tick.
        if (interval_ > 0) repeating_ = base::RunLoop::main().scheduleRepeating(interval_, [this] { fire(); });
        fire();
    });
}

void CycleTimer::invalidate() {
    cancel();
    valid_ = false;
}

void CycleTimer::fire() {
    if (valid_ && tick_) tick_();
}

// ---- CycleScrollView ----

CycleScrollView::CycleScrollView(ui::Rect frame, int totalPageCount) : ui::View(frame), totalPageCount_(totalPageCount) {}

// Detaching the delegate keeps the scroll view from calling into a destroyed banner.
CycleScrollView::~CycleScrollView() {
    if (animationTimer_) animationTimer_->invalidate();
    if (scrollView_) scrollView_->setDelegate({});
}

// build uses shared_from_this for the scroll-view delegate, so it must run after make_shared,
// never from the constructor.
std::shared_ptr<CycleScrollView> CycleScrollView::initWithFrame(ui::Rect frame) {
    auto view = std::make_shared<CycleScrollView>(frame);
    view->build();
    return view;
}

std::shared_ptr<CycleScrollView> CycleScrollView::initWithFrame_animationDuration_totalPageCount(
    ui::Rect frame, double animationDuration, int totalPageCount) {
    auto view = std::make_shared<CycleScrollView>(frame, totalPageCount);
    view->build();
    // A duration of 0 or less leaves the banner without a timer.
    if (animationDuration > 0) view->startTimer(animationDuration);
    return view;
}

void CycleScrollView::build() {
    setAutoresizesSubviews(true);
    const ui::Rect b = bounds();
    scrollView_ = ui::ScrollView::create(ui::Rect{0, 0, b.width(), b.height()});
    scrollView_->setAutoresizingMask(255);
    scrollView_->setContentMode(ui::ContentMode::Center);
    scrollView_->setContentSize(ui::Size{3 * b.width(), b.height()});
    scrollView_->setDelegate(std::static_pointer_cast<CycleScrollView>(shared_from_this()));
    // The content is three pages wide and starts one page in, so the middle view is visible and a
    // page can be swiped in from either side.
    scrollView_->setContentOffset(ui::Point{b.width(), 0});
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    addSubview(scrollView_);
    currentPageIndex_ = 0;

    // The page control has a fixed x of 120 and width of 80, and sits 15 points above the bottom
    // edge.
    pageControl_ = ui::PageControl::create(ui::Rect{120, frame().height() - 15, 80, 10});
    pageControl_->setNumberOfPages(totalPageCount_);
    pageControl_->setCurrentPage(0);
    pageControl_->setBackgroundColor(ui::Color::clear());
    addSubview(pageControl_);
}

void CycleScrollView::startTimer(double duration) {
    animationDuration_ = duration;
    std::weak_ptr<ui::View> weak = weak_from_this();
    // The timer holds only a weak reference, so it does not keep the banner alive.
    animationTimer_ = std::make_unique<CycleTimer>(duration, [weak] {
        if (auto self = std::static_pointer_cast<CycleScrollView>(weak.lock())) self->animationTimerDidFired();
    });
    // Created stopped; it first runs when setTotalPagesCount or the end of a drag resumes it.
    animationTimer_->pauseTimer();
}

double CycleScrollView::pageWidth() const { return scrollView_ ? scrollView_->frame().width() : 0; }

void CycleScrollView::setTotalPagesCount(CountBlock block) {
    totalPagesCount_ = std::move(block);
    // With no block the count is 0, and a negative count becomes 0. With zero pages nothing is
    // laid out.
    totalPageCount_ = totalPagesCount_ ? totalPagesCount_() : 0;
    if (totalPageCount_ < 0) totalPageCount_ = 0;
    if (totalPageCount_ < 1) return;
    // If the count shrank below the current index, the banner starts again at page 0.
    if (currentPageIndex_ >= totalPageCount_) currentPageIndex_ = 0;
    configContentViews();
    // A single page does not move by itself.
    if (animationTimer_ && totalPageCount_ > 1) animationTimer_->resumeTimerAfterTimeInterval(animationDuration_);
}

void CycleScrollView::configContentViews() {
    if (!scrollView_) return;
    // The subviews are copied before removal because removing changes the list. Old tap
    // recognizers are taken off the views that still exist.
    for (auto& sub : std::vector<std::shared_ptr<ui::View>>(scrollView_->subviews())) sub->removeFromSuperview();
    for (auto& [view, tap] : taps_) {
        if (auto v = view.lock()) v->removeGestureRecognizer(tap.get());
    }
    taps_.clear();
    setScrollViewContentDataSource();

    const double w = pageWidth();
    const bool single = totalPageCount_ == 1;
    // With one page, scrolling is off and only the middle view is placed.
    scrollView_->setScrollEnabled(!single);
    for (std::size_t i = 0; i < contentViews_.size(); ++i) {
        const auto& view = contentViews_[i];
        if (!view) continue;
        // One page is shown once, in the middle.
        if (single && i != 1) continue;
        view->setUserInteractionEnabled(true);
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addTarget(this, &CycleScrollView::contentViewTapAction);
        view->addGestureRecognizer(tap);
        taps_.emplace_back(view, tap);
        ui::Rect f = view->frame();
        // View i goes to x = i × w; for example, with w 320 the views sit at 0, 320 and 640.
        view->setFrame(ui::Rect{w * static_cast<double>(i), 0, f.width(), f.height()});
        scrollView_->addSubview(view);
    }
    // Recentres on the middle page after every rebuild.
    scrollView_->setContentOffset(ui::Point{w, 0});
}

void CycleScrollView::setScrollViewContentDataSource() {
    // With 5 pages and current page 0, previous is 4 and next is 1; with current page 4, next is
    // 0. With one page, both are 0.
    const int previous = getValidNextPageIndexWithPageIndex(currentPageIndex_ - 1);
    const int next = getValidNextPageIndexWithPageIndex(currentPageIndex_ + 1);
    contentViews_.clear();
    if (!fetchContentViewAtIndex_) return;
    contentViews_.push_back(fetchContentViewAtIndex_(previous));
    contentViews_.push_back(fetchContentViewAtIndex_(currentPageIndex_));
    contentViews_.push_back(fetchContentViewAtIndex_(next));
}

int CycleScrollView::getValidNextPageIndexWithPageIndex(int pageIndex) const {
    // Wraps only one step past either end, which is all its callers ask for.
    if (pageIndex == -1) return totalPageCount_ - 1;
    if (pageIndex == totalPageCount_) return 0;
    return pageIndex;
}

void CycleScrollView::animationTimerDidFired() {
    if (!scrollView_) return;
    ui::Point offset = scrollView_->contentOffset();
    // Advances one page with animation; scrollViewDidScroll then sees the offset reach 2w and
    // rotates the pages.
    scrollView_->setContentOffset(ui::Point{offset.x + pageWidth(), offset.y}, true);
}

void CycleScrollView::contentViewTapAction() {
    // Reports the centred page.
    if (tapActionBlock_) tapActionBlock_(currentPageIndex_);
}

void CycleScrollView::scrollViewWillBeginDragging(ui::ScrollView&) {
    if (animationTimer_) animationTimer_->pauseTimer();
}

void CycleScrollView::scrollViewDidEndDragging_willDecelerate(ui::ScrollView&, bool) {
    // After a drag, the next automatic advance waits a full interval, and only when there is more
    // than one page.
    if (animationTimer_ && totalPageCount_ > 1) animationTimer_->resumeTimerAfterTimeInterval(animationDuration_);
}

void CycleScrollView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const double w = pageWidth();
    // Without a width every offset would count as a page change.
    if (w <= 0 || totalPageCount_ < 1) {
        if (pageControl_) pageControl_->setCurrentPage(currentPageIndex_);
        return;
    }
    // The offset is truncated before comparing. With w 320, x ≥ 640 moves to the next page and x ≤
    // 0 to the previous one, and the rebuild returns the offset to 320.
    const double x = std::trunc(scrollView.contentOffset().x);
    if (x >= 2 * w) {
        currentPageIndex_ = getValidNextPageIndexWithPageIndex(currentPageIndex_ + 1);
        configContentViews();
    }
    if (x <= 0) {
        currentPageIndex_ = getValidNextPageIndexWithPageIndex(currentPageIndex_ - 1);
        configContentViews();
    }
    if (pageControl_) pageControl_->setCurrentPage(currentPageIndex_);
}

void CycleScrollView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    // After deceleration the view settles back on the middle page.
    scrollView.setContentOffset(ui::Point{pageWidth(), 0}, true);
}

void CycleScrollView::didMoveToWindow() {
    ui::View::didMoveToWindow();
    if (!animationTimer_) return;
    if (!window()) {
        // Out of sight: no page changes until the banner is shown again.
        if (!animationTimer_->isPaused()) {
            animationTimer_->pauseTimer();
            pausedByWindow_ = true;
        }
    } else if (pausedByWindow_) {
        pausedByWindow_ = false;
        animationTimer_->resumeTimerAfterTimeInterval(animationDuration_);
    }
}
