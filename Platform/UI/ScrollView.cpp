/*
 * Keeps the content offset as the bounds origin, so every move goes through moveTo into setBounds,
 * which calls contentOffsetDidChange and the delegate's didScroll only when the origin really
 * changed. A drag runs beginDrag, then dragTo for each finger position, then endDrag. endDrag
 * picks a target (a page, a spring-back or a projected glide) and hands it to startSettling. A
 * repeating run-loop timer then calls settleStep until less than half a point remains, and
 * finishSettling lands exactly on the target. Animated offset and zoom changes move at once;
 * one-shot timers from later only report their end.
 */
#include "Platform/UI/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/Base/RunLoop.h"

namespace ui {
namespace {

// Offsets closer than this are the same place (the deceleration ends there).
constexpr double kSettleEpsilon = 0.5;

// When lo exceeds hi the result is lo.
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

std::string num(double v) {
    char buf[32];
    // %g keeps six significant digits and drops trailing zeros, so 2 prints as "2" and 1.5 as
    // "1.5".
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Page index reached from `offset` with a release velocity `v` along one axis.
double snapToPage(double offset, double pageSize, double contentSize, double v) {
    // A zero or negative page size leaves the offset unsnapped.
    if (pageSize <= 0) return offset;
    double p = offset / pageSize;
    // Example: offset 250, page 100 gives p = 2.5. A positive velocity takes page 3, a negative
    // one page 2, and no velocity rounds to 3. The 1e-6 keeps an offset sitting on a boundary,
    // such as p = 2.0000001, from being pushed a whole page by ceil or floor.
    double page = v > 0 ? std::ceil(p - 1e-6) : v < 0 ? std::floor(p + 1e-6) : std::round(p);
    // Content 350 over pages of 100 gives last page 3, and content 300 gives 2. Content of 0 gives
    // ceil(-1e-6) - 1 = -1, which max lifts to 0.
    double lastPage = std::max(0.0, std::ceil(contentSize / pageSize - 1e-6) - 1);
    return clampTo(page, 0, lastPage) * pageSize;
}

}  // namespace

ScrollView::ScrollView(Rect frame) : View(frame) { setClipsToBounds(true); }

// Pending callbacks also hold the view only weakly, so invalidating here stops steps and end
// reports that were already scheduled.
ScrollView::~ScrollView() {
    cancelTimer(settleTimer_);
    cancelTimer(animationTimer_);
    cancelTimer(zoomTimer_);
}

void ScrollView::describeState(std::map<std::string, std::string>& out) const {
    View::describeState(out);
    out["contentSize"] = toString(contentSize());
    out["contentOffset"] = toString(contentOffset());
    // Only values that differ from the defaults are recorded.
    if (zoomScale_ != 1) out["zoomScale"] = num(zoomScale_);
    if (pagingEnabled_) out["paging"] = "YES";
}

void ScrollView::cancelTimer(std::shared_ptr<base::Timer>& t) {
    // A null timer is accepted, so callers cancel without checking first.
    if (t) t->invalidate();
    t.reset();
}

template <class F>
std::shared_ptr<base::Timer> ScrollView::later(double seconds, F f) {
    // If no shared_ptr owns this view, weak_from_this is empty and the callback never runs. A
    // pending callback also never keeps the view alive.
    std::weak_ptr<View> weak = weak_from_this();
    return base::RunLoop::main().callLater(seconds, [weak, f] {
        if (auto self = weak.lock()) f(static_cast<ScrollView&>(*self));
    });
}

// ---- content ----

void ScrollView::setContentSize(Size size) {
    // Negative sizes become zero on each axis.
    contentSize_ = Size{std::max(0.0, size.width), std::max(0.0, size.height)};
    touch();
}

void ScrollView::setBounds(const Rect& b) {
    Point old = bounds().origin;
    View::setBounds(b);
    // A change of size alone is not a scroll and reports nothing.
    if (!(old == b.origin)) {
        contentOffsetDidChange();
        if (auto d = delegate()) d->scrollViewDidScroll(*this);
    }
}

void ScrollView::setContentOffset(Point offset) {
    if (!(offset == contentOffset())) {
        // The program puts the content somewhere: a glide, spring-back or page snap under way
        // would carry it back to where it was heading, so it ends here; a finger still down moves
        // the content on from where it is put.
        stopScrolling();
        // Rebases the drag so the next dragTo reproduces this offset at the same finger position.
        // unbanded undoes the halving that dragTo applies past an edge. Example: minimum 0 with
        // bouncing, offset -10, gives raw -20, which rubber-bands back to -10.
        if (dragging_) {
            const Point raw = unbanded(offset);
            dragStartOffset_ =
                Point{raw.x + lastDragPoint_.x - dragStartPoint_.x, raw.y + lastDragPoint_.y - dragStartPoint_.y};
        }
    }
    // Runs even when the offset is unchanged; setBounds then reports nothing.
    moveTo(offset);
}

void ScrollView::moveTo(Point offset) { setBounds(Rect{offset, bounds().size}); }

void ScrollView::moveWithContent(Point delta) {
    if (delta == Point{}) return;
    // The drag anchor and both ends of a glide move by the same delta, so the next dragTo or
    // settleStep continues relative to the moved content.
    dragStartOffset_ = Point{dragStartOffset_.x + delta.x, dragStartOffset_.y + delta.y};
    settleFrom_ = Point{settleFrom_.x + delta.x, settleFrom_.y + delta.y};
    settleTo_ = Point{settleTo_.x + delta.x, settleTo_.y + delta.y};
    const Point o = contentOffset();
    moveTo(Point{o.x + delta.x, o.y + delta.y});
}

void ScrollView::keepGlideWithinContent() {
    // A page snap's target is left as it is.
    if (decelerating_ && !pagingEnabled_) settleTo_ = clampedOffset(settleTo_);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    // A change of zero distance reports no animation end.
    if (!animated || offset == contentOffset()) {
        setContentOffset(offset);
        return;
    }
    stopScrolling();
    setContentOffset(offset);
    // Restarting replaces any pending report, so only the latest animated change reports its end.
    cancelTimer(animationTimer_);
    animationTimer_ = later(kAnimationDuration, [](ScrollView& s) {
        s.animationTimer_.reset();
        if (auto d = s.delegate()) d->scrollViewDidEndScrollingAnimation(s);
    });
}

void ScrollView::setContentInset(EdgeInsets insets) {
    contentInset_ = insets;
    touch();
}

// A top inset of 20 gives a minimum y of -20, which lets the content rest below the inset.
Point ScrollView::minimumContentOffset() const { return Point{-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
    Point lo = minimumContentOffset();
    Size s = bounds().size;
    const Size content = contentSize();
    // Example: content height 1000, bottom inset 10 and view height 400 give a maximum y of 610.
    // Content shorter than the view collapses the maximum onto the minimum.
    return Point{std::max(lo.x, content.width + contentInset_.right - s.width),
                 std::max(lo.y, content.height + contentInset_.bottom - s.height)};
}

Point ScrollView::clampedOffset(Point o) const {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return Point{clampTo(o.x, lo.x, hi.x), clampTo(o.y, lo.y, hi.y)};
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Point o = contentOffset();
    Size s = bounds().size;
    auto axis = [](double cur, double size, double lo, double len) {
        // Example: view at y 100 with height 400 and rect y 550 with height 100 ends at 650, past
        // 500, so the offset becomes 250.
        if (lo < cur || len > size) return lo;           // above or larger: align the start
        if (lo + len > cur + size) return lo + len - size;  // below: align the end
        return cur;
    };
    Point target{axis(o.x, s.width, rect.x(), rect.width()), axis(o.y, s.height, rect.y(), rect.height())};
    setContentOffset(clampedOffset(target), animated);
}

// Keeping the rate below 1 keeps r / (1 - r) in endDrag finite.
void ScrollView::setDecelerationRate(double rate) { decelerationRate_ = clampTo(rate, 0.0, 0.9999); }

// ---- the finger ----

bool ScrollView::canScrollHorizontally() const {
    // alwaysBounceHorizontal allows a drag even when the content fits.
    return alwaysBounceHorizontal_ || contentSize().width + contentInset_.left + contentInset_.right > bounds().width();
}

bool ScrollView::canScrollVertically() const {
    return alwaysBounceVertical_ || contentSize().height + contentInset_.top + contentInset_.bottom > bounds().height();
}

Point ScrollView::rubberBanded(Point raw) const {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    auto axis = [this](double v, double a, double b) {
        if (!bounces_) return clampTo(v, a, b);
        // Past an edge the content moves half the finger's distance: minimum 0 and raw -40 show
        // -20.
        if (v < a) return a - (a - v) / 2;
        if (v > b) return b + (v - b) / 2;
        return v;
    };
    return Point{axis(raw.x, lo.x, hi.x), axis(raw.y, lo.y, hi.y)};
}

// The finger's offset that rubberBanded() shows at `shown`.
Point ScrollView::unbanded(Point shown) const {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    auto axis = [this](double v, double a, double b) {
        // Without bouncing the shown offset was clamped, so it is taken as the finger's.
        if (!bounces_) return v;
        if (v < a) return a - (a - v) * 2;
        if (v > b) return b + (v - b) * 2;
        return v;
    };
    return Point{axis(shown.x, lo.x, hi.x), axis(shown.y, lo.y, hi.y)};
}

bool ScrollView::beginDrag(Point point) {
    if (!scrollEnabled_) return false;
    // A finger on moving content stops it where it is.
    stopScrolling();
    // Drops any pending didEndScrollingAnimation or didScrollToTop report.
    cancelTimer(animationTimer_);
    tracking_ = true;
    dragging_ = true;
    // The axis lock is chosen afresh for each drag.
    lockedAxis_ = 0;
    dragStartPoint_ = point;
    lastDragPoint_ = point;
    dragStartOffset_ = contentOffset();
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
    return true;
}

void ScrollView::dragTo(Point point) {
    if (!dragging_) return;
    lastDragPoint_ = point;
    double dx = point.x - dragStartPoint_.x, dy = point.y - dragStartPoint_.y;
    // The first nonzero movement fixes the lock to its larger axis, with ties going horizontal: dx
    // 5 and dy -3 lock horizontally.
    if (directionalLock_ && lockedAxis_ == 0 && (dx != 0 || dy != 0))
        lockedAxis_ = std::abs(dx) >= std::abs(dy) ? 1 : 2;
    bool h = canScrollHorizontally() && lockedAxis_ != 2;
    bool v = canScrollVertically() && lockedAxis_ != 1;
    // A finger moving right (dx > 0) lowers the offset.
    Point raw{h ? dragStartOffset_.x - dx : dragStartOffset_.x, v ? dragStartOffset_.y - dy : dragStartOffset_.y};
    Point shown = rubberBanded(raw);
    // A blocked axis keeps its current offset, even one set during the drag.
    if (!h) shown.x = contentOffset().x;
    if (!v) shown.y = contentOffset().y;
    moveTo(shown);
}

void ScrollView::endDrag(Point velocity) {
    if (!dragging_) return;
    tracking_ = false;
    dragging_ = false;
    // A blocked axis releases with no speed, so it neither pages nor glides.
    if (!canScrollHorizontally() || lockedAxis_ == 2) velocity.x = 0;
    if (!canScrollVertically() || lockedAxis_ == 1) velocity.y = 0;
    Point cur = contentOffset();
    Point clamped = clampedOffset(cur);
    Point target;
    Settle kind = Settle::Animate;
    if (pagingEnabled_) {
        Size s = bounds().size;
        const Size content = contentSize();
        target = clampedOffset(Point{snapToPage(cur.x, s.width, content.width, velocity.x),
                                     snapToPage(cur.y, s.height, content.height, velocity.y)});
        // An axis that cannot scroll is only pulled back into range.
        if (!canScrollHorizontally()) target.x = clamped.x;
        if (!canScrollVertically()) target.y = clamped.y;
    } else {
        if (!(clamped == cur)) {
            target = clamped;  // released past an edge: spring back
        } else {
            // Projected distance of an exponential deceleration: v/1000 * r / (1 - r).
            double r = decelerationRate_;
            // At the normal rate 0.998, k = 0.998 / 0.002 / 1000 = 0.499, so a release at 1000
            // points per second aims 499 points ahead.
            double k = r / (1 - r) / 1000.0;
            target = clampedOffset(Point{cur.x + velocity.x * k, cur.y + velocity.y * k});
            // A release without speed that the delegate moves elsewhere glides there.
            if (!(velocity == Point{})) kind = Settle::Decelerate;
        }
        // Asked for spring-backs and glides alike. The delegate may rewrite target, and that
        // rewrite is what the half-point test below sees.
        if (auto d = delegate()) d->scrollViewWillEndDragging_withVelocity_targetContentOffset(*this, velocity, target);
    }
    // A target less than half a point away on both axes is reached without settling.
    bool decelerate = std::abs(target.x - cur.x) >= kSettleEpsilon || std::abs(target.y - cur.y) >= kSettleEpsilon;
    if (!decelerate && !(target == cur)) moveTo(target);  // sub-point remainder
    if (auto d = delegate()) d->scrollViewDidEndDragging_willDecelerate(*this, decelerate);
    if (decelerate) startSettling(target, kind);
}

void ScrollView::startSettling(Point target, Settle kind) {
    decelerating_ = true;
    settleKind_ = kind;
    settleFrom_ = contentOffset();
    settleTo_ = target;
    settleStart_ = base::RunLoop::main().now();
    settleDuration_ = kAnimationDuration;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    // Reached when the delegate called stopScrolling or setContentOffset. No timer starts and no
    // didEndDecelerating follows.
    if (!decelerating_) return;  // the delegate stopped it
    std::weak_ptr<View> weak = weak_from_this();
    cancelTimer(settleTimer_);
    settleTimer_ = base::RunLoop::main().scheduleRepeating(kStepInterval, [weak] {
        if (auto self = weak.lock()) static_cast<ScrollView&>(*self).settleStep();
    });
}

void ScrollView::settleStep() {
    if (!decelerating_) return;
    double t = base::RunLoop::main().now() - settleStart_;
    double dx = settleTo_.x - settleFrom_.x, dy = settleTo_.y - settleFrom_.y;
    double remaining;  // share of the way still to go
    if (settleKind_ == Settle::Decelerate) {
        // The share left after t seconds is r raised to the elapsed milliseconds: 0.998 after 0.5
        // s gives about 0.37.
        remaining = std::pow(decelerationRate_, t * 1000.0);
    } else {
        double u = std::min(1.0, t / settleDuration_);
        // Quadratic ease-out: at half the duration a quarter is left, and at the full duration
        // nothing, so an animated settle always ends by then.
        remaining = (1 - u) * (1 - u);  // ease out
    }
    // A 499-point glide at 0.998 ends after about 3.45 s, when 499 times the remaining share drops
    // under 0.5.
    if (std::abs(dx) * remaining < kSettleEpsilon && std::abs(dy) * remaining < kSettleEpsilon) {
        finishSettling();
        return;
    }
    moveTo(Point{settleTo_.x - dx * remaining, settleTo_.y - dy * remaining});
}

void ScrollView::finishSettling() {
    cancelTimer(settleTimer_);
    // Lands exactly on the target, since the steps stop up to half a point short. The flag is
    // still set during this final move's didScroll.
    moveTo(settleTo_);
    decelerating_ = false;
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::stopScrolling() {
    cancelTimer(settleTimer_);
    // Reports nothing to the delegate.
    decelerating_ = false;
}

void ScrollView::scrollToTop() {
    if (!scrollsToTop_ || !scrollEnabled_) return;
    if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this)) return;
    // Keeps x and goes to the minimum y.
    Point top{contentOffset().x, -contentInset_.top};
    if (top == contentOffset()) return;
    stopScrolling();
    setContentOffset(top);
    cancelTimer(animationTimer_);
    animationTimer_ = later(kAnimationDuration, [](ScrollView& s) {
        s.animationTimer_.reset();
        if (auto d = s.delegate()) d->scrollViewDidScrollToTop(s);
    });
}

// ---- zoom ----

std::shared_ptr<View> ScrollView::zoomView() {
    auto d = delegate();
    // Without a delegate nothing zooms.
    return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

void ScrollView::setMinimumZoomScale(double s) {
    // Non-positive scales are ignored. A maximum below the minimum is tolerated, because the
    // clamps use max(minimum, maximum) as the upper bound.
    if (s > 0) minimumZoomScale_ = s;
}

void ScrollView::setMaximumZoomScale(double s) {
    if (s > 0) maximumZoomScale_ = s;
}

// Scales the zoomed view about its top-left corner, lets the content size follow, and keeps the
// content point at the centre of the bounds where it was.
void ScrollView::applyZoom(double scale, View* view) {
    double old = zoomScale_;
    zoomScale_ = scale;
    // The frame is read before the new transform, so the scaled view keeps the top-left it had.
    Rect f = view->frame();
    Size base = view->bounds().size;
    view->setTransform(AffineTransform::scale(scale, scale));
    Size scaled{base.width * scale, base.height * scale};
    view->setCenter(Point{f.x() + scaled.width / 2, f.y() + scaled.height / 2});
    setContentSize(scaled);
    Size s = bounds().size;
    Point o = contentOffset();
    // Example: bounds 200 wide, offset 0, zoom from 1 to 2. The centre content point 100 becomes
    // 200, so the new offset is 100.
    double k = old > 0 ? scale / old : 1;
    Point keep{(o.x + s.width / 2) * k - s.width / 2, (o.y + s.height / 2) * k - s.height / 2};
    // While a pinch is under way the offset may overshoot the edges; otherwise it is clamped.
    moveTo(zooming_ ? keep : clampedOffset(keep));
    if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool animated) {
    auto view = zoomView();
    // Negated so that NaN is rejected too.
    if (!view || !(scale > 0)) return;
    scale = clampTo(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    applyZoom(scale, view.get());
    if (animated) {
        cancelTimer(zoomTimer_);
        // Held weakly, so the report may pass a null view if it has gone.
        std::weak_ptr<View> weakView = view;
        zoomTimer_ = later(kAnimationDuration, [weakView](ScrollView& s) {
            s.zoomTimer_.reset();
            auto v = weakView.lock();
            if (auto d = s.delegate()) d->scrollViewDidEndZooming_withView_atScale(s, v.get(), s.zoomScale_);
        });
    }
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
    auto view = zoomView();
    if (!view || rect.width() <= 0 || rect.height() <= 0) return;
    Size s = bounds().size;
    // The smaller ratio makes the whole rect fit: bounds 300x200 and rect 100x50 give min(3, 4) =
    // 3, before the zoom limits apply.
    setZoomScale(std::min(s.width / rect.width(), s.height / rect.height()), animated);
    double z = zoomScale_;
    Rect f = view->frame();
    // Reads the scale after clamping and maps the rect's centre into content coordinates, then
    // subtracts half the bounds to centre it.
    Point target{f.x() + rect.midX() * z - s.width / 2, f.y() + rect.midY() * z - s.height / 2};
    setContentOffset(clampedOffset(target));
}

void ScrollView::pinch(double scale) {
    auto view = zoomView();
    if (!view || !(scale > 0)) return;
    double hi = std::max(minimumZoomScale_, maximumZoomScale_);
    if (auto d = delegate()) d->scrollViewWillBeginZooming_withView(*this, view.get());
    // zooming_ is set only for the first apply, so that apply leaves the offset unclamped and
    // isZooming reads true in didZoom.
    zooming_ = true;
    applyZoom(bouncesZoom_ ? scale : clampTo(scale, minimumZoomScale_, hi), view.get());
    zooming_ = false;
    double settled = clampTo(zoomScale_, minimumZoomScale_, hi);
    // The spring back re-applies with zooming_ cleared, so the offset is clamped too.
    if (settled != zoomScale_ || !(clampedOffset(contentOffset()) == contentOffset())) applyZoom(settled, view.get());
    if (auto d = delegate()) d->scrollViewDidEndZooming_withView_atScale(*this, view.get(), zoomScale_);
}

}  // namespace ui
