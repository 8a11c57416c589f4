#pragma once
// A view whose bounds origin is the content offset, so its subviews scroll. It keeps the content
// size, insets, paging, bouncing and zoom state, and simulates the finger: beginDrag / dragTo /
// endDrag move the offset, rubber-band past the edges, snap to pages, decelerate and spring back on
// the run loop's clock, calling the delegate in the platform's order. Zooming scales the view the
// delegate names (its transform) and the content size follows it.
#include <memory>

#include "Platform/UI/View.h"

namespace base {
class Timer;
}

namespace ui {

class ScrollView;

// Every operation has a default, so a delegate overrides only what it answers.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDragging_willDecelerate(ScrollView& scrollView, bool decelerate) {
        (void)scrollView;
        (void)decelerate;
    }
    // A drag is ending: `target` is where the content would come to rest; the delegate may move
    // it (a wheel to a row). Not asked when paging, as pages decide.
    virtual void scrollViewWillEndDragging_withVelocity_targetContentOffset(ScrollView& scrollView, Point velocity,
                                                                            Point& target) {
        (void)scrollView;
        (void)velocity;
        (void)target;
    }
    virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) { (void)scrollView; }
    // The view to scale when zooming; null (the default) means the scroll view does not zoom.
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView& scrollView) {
        (void)scrollView;
        return nullptr;
    }
    virtual void scrollViewWillBeginZooming_withView(ScrollView& scrollView, View* view) {
        (void)scrollView;
        (void)view;
    }
    virtual void scrollViewDidZoom(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndZooming_withView_atScale(ScrollView& scrollView, View* view, double scale) {
        (void)scrollView;
        (void)view;
        (void)scale;
    }
    virtual bool scrollViewShouldScrollToTop(ScrollView& scrollView) {
        (void)scrollView;
        return true;
    }
    virtual void scrollViewDidScrollToTop(ScrollView& scrollView) { (void)scrollView; }
};

class ScrollView : public View {
public:
    // Seconds an animated offset or zoom change takes before its end is reported.
    static constexpr double kAnimationDuration = 0.3;
    // Deceleration rates: the share of velocity kept per millisecond.
    static constexpr double kDecelerationNormal = 0.998;
    static constexpr double kDecelerationFast = 0.99;
    // Seconds between two steps of a deceleration or a page snap.
    static constexpr double kStepInterval = 1.0 / 60.0;

    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;
    static std::shared_ptr<ScrollView> create(Rect frame = {}) { return std::make_shared<ScrollView>(frame); }
    std::string className() const override { return "ScrollView"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }

    // ---- content ----
    // What the content measures: as set, or as a view that lays its content out itself says.
    virtual Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    // Sets the offset as given (no clamping, as the platform does); reports didScroll when it moved.
    // A move ends a deceleration, spring-back or page snap under way where it puts the content
    // (without didEndDecelerating, as stopScrolling), and a drag under way goes on from there;
    // the offset it already has changes nothing (a layout that keeps it leaves a glide alone).
    void setContentOffset(Point offset);
    // Animated: the offset moves at once, didEndScrollingAnimation follows after kAnimationDuration.
    void setContentOffset(Point offset, bool animated);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets);
    // Scrolls the least distance that shows `rect` (content coordinates), within the valid offsets.
    void scrollRectToVisible(const Rect& rect, bool animated);
    // The smallest and largest offsets the content allows (insets included).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    Point clampedOffset(Point offset) const;
    // Whether a drag can move the content along that axis (content larger than the view, or
    // bouncing always on).
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

    // ---- behaviour flags ----
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool on) { pagingEnabled_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool on) { bouncesZoom_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
    void setShowsHorizontalScrollIndicator(bool on) { showsHorizontalIndicator_ = on; touch(); }
    bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
    void setShowsVerticalScrollIndicator(bool on) { showsVerticalIndicator_ = on; touch(); }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool on) { delaysContentTouches_ = on; }
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool on) { canCancelContentTouches_ = on; }
    bool isDirectionalLockEnabled() const { return directionalLock_; }
    void setDirectionalLockEnabled(bool on) { directionalLock_ = on; }
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate);

    // ---- state of the finger ----
    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isZooming() const { return zooming_; }

    // ---- zoom ----
    double zoomScale() const { return zoomScale_; }
    double minimumZoomScale() const { return minimumZoomScale_; }
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMinimumZoomScale(double s);
    void setMaximumZoomScale(double s);
    // Clamped to the bounds; needs a view for zooming. Animated: didEndZooming after kAnimationDuration.
    void setZoomScale(double scale, bool animated = false);
    // Zooms so that `rect` (in the zoomed view's own coordinates) fills the bounds, and centres it.
    void zoomToRect(const Rect& rect, bool animated);

    // ---- the finger (Robot and window) ----
    // Points are in any space that does not move with the content (the window's, for example).
    // Returns false when scrolling is disabled (nothing happens).
    bool beginDrag(Point point);
    void dragTo(Point point);
    // `velocity` is the speed of the content offset in points per second at release (positive
    // values move towards larger offsets).
    void endDrag(Point velocity = {});
    // A pinch: zooms to `scale` (past the bounds when bouncesZoom), then ends, springing back
    // into the bounds. Does nothing without a view for zooming.
    void pinch(double scale);
    // A tap on the status bar: scrolls to the top when allowed.
    void scrollToTop();
    // Stops any deceleration or snap in progress where it is.
    void stopScrolling();

    void setBounds(const Rect& bounds) override;

protected:
    // Called after every change of the content offset, before the delegate's didScroll.
    virtual void contentOffsetDidChange() {}
    // The content moved by `delta` where it lies (laid out anew above what is shown): the offset
    // moves with it, and so does a drag or a glide under way, so that what is shown stays.
    void moveWithContent(Point delta);
    // The content's size changed under a glide: it ends within the new bounds.
    void keepGlideWithinContent();
    // The view the delegate names for zooming, or null.
    std::shared_ptr<View> zoomView();

private:
    enum class Settle { Decelerate, Animate };
    Point rubberBanded(Point raw) const;
    Point unbanded(Point shown) const;
    // Moves the offset for the finger, a glide's step or the content: nothing under way ends.
    void moveTo(Point offset);
    void startSettling(Point target, Settle kind);
    void settleStep();
    void finishSettling();
    void applyZoom(double scale, View* view);
    void cancelTimer(std::shared_ptr<base::Timer>& t);
    template <class F>
    std::shared_ptr<base::Timer> later(double seconds, F f);

    std::weak_ptr<ScrollViewDelegate> delegate_;
    Size contentSize_;
    EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool bouncesZoom_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool showsHorizontalIndicator_ = true;
    bool showsVerticalIndicator_ = true;
    bool scrollsToTop_ = true;
    bool delaysContentTouches_ = true;
    bool canCancelContentTouches_ = true;
    bool directionalLock_ = false;
    double decelerationRate_ = kDecelerationNormal;

    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;
    Point dragStartPoint_;
    Point lastDragPoint_;
    Point dragStartOffset_;
    int lockedAxis_ = 0;  // 0 none yet, 1 horizontal, 2 vertical

    // settling (deceleration, page snap, spring back)
    Settle settleKind_ = Settle::Animate;
    Point settleFrom_;
    Point settleTo_;
    double settleStart_ = 0;
    double settleDuration_ = 0;
    std::shared_ptr<base::Timer> settleTimer_;
    std::shared_ptr<base::Timer> animationTimer_;
    std::shared_ptr<base::Timer> zoomTimer_;

    double zoomScale_ = 1;
    double minimumZoomScale_ = 1;
    double maximumZoomScale_ = 1;
};

}  // namespace ui
