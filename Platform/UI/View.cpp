/*
 * Views keep their geometry as bounds plus a centre plus a transform, and the frame is derived
 * from them. Subviews are held strongly and superviews weakly. One first responder per process is
 * held weakly, and a relaxed change counter is shared. attach does the work for every add and
 * insert call, in this order: willMoveToSuperview, the old parent's willRemoveSubview,
 * didMoveToSuperview, didAddSubview, the subtree's window change, then didChangeSubviewOrder.
 * Point conversion climbs to the root and then descends. Each view's indexHint_ is a guess at its
 * place among its siblings, which indexOfSubview checks first.
 */
#include "Platform/UI/View.h"

#include <algorithm>
#include <atomic>

#include "Platform/Base/Exception.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/Window.h"

namespace ui {
namespace {
// It only counts, so relaxed ordering is enough; no other data is published through it.
std::atomic<std::uint64_t> gChanges{0};
// Held weakly, a destroyed responder simply reads as none.
std::weak_ptr<View> gFirstResponder;
}  // namespace

std::uint64_t View::changeCount() { return gChanges.load(std::memory_order_relaxed); }
void View::noteChange() { gChanges.fetch_add(1, std::memory_order_relaxed); }

// Example: frame {10, 20, 100, 50} gives bounds {0, 0, 100, 50} and centre {60, 45}.
View::View(Rect frame) {
    bounds_ = Rect{0, 0, frame.size.width, frame.size.height};
    center_ = Point{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

View::~View() {
    // Subviews may outlive us when others hold them; they lose their superview link by weak_ptr.
}

void View::describeState(std::map<std::string, std::string>& out) const { (void)out; }

Rect View::frame() const {
    if (transform_.isIdentity())
        return Rect{center_.x - bounds_.size.width / 2, center_.y - bounds_.size.height / 2, bounds_.size.width,
                    bounds_.size.height};
    // The frame of a transformed view is the bounding box of its transformed bounds about the centre.
    double hw = bounds_.size.width / 2, hh = bounds_.size.height / 2;
    // Example: 100 × 50 bounds under a 90° rotation map to corners spanning ±25 in x and ±50 in y,
    // so the frame is 50 wide and 100 high.
    Point corners[4] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (auto& c : corners) {
        Point p = transform_.apply(c);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return Rect{center_.x + x0, center_.y + y0, x1 - x0, y1 - y0};
}

void View::setFrame(const Rect& f) {
    Size old = bounds_.size;
    // Under a transform, only the centre follows the new frame; the bounds keep their size.
    if (transform_.isIdentity()) {
        bounds_.size = f.size;
        center_ = Point{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    } else {
        center_ = Point{f.midX(), f.midY()};
    }
    touch();
    // Subviews are resized and layout is flagged only when the size changed, so a move alone does
    // neither.
    if (!(old == bounds_.size)) {
        resizeSubviews(old);
        needsLayout_ = true;
    }
}

void View::setBounds(const Rect& b) {
    Size old = bounds_.size;
    bounds_ = b;
    touch();
    // A change of origin alone shifts what the subviews show but resizes nothing.
    if (!(old == b.size)) {
        resizeSubviews(old);
        needsLayout_ = true;
    }
}

void View::setCenter(Point c) {
    center_ = c;
    touch();
}

void View::setTransform(const AffineTransform& t) {
    transform_ = t;
    touch();
}

void View::setContentMode(ContentMode m) {
    contentMode_ = m;
    touch();
}

// The platform's autoresizing: the change in the superview's size is shared out among the
// flexible parts of each subview's margins and size, in proportion to their current extents.
void View::resizeSubviews(Size oldSize) {
    if (!autoresizesSubviews_) return;
    double dw = bounds_.size.width - oldSize.width;
    double dh = bounds_.size.height - oldSize.height;
    if (dw == 0 && dh == 0) return;
    for (auto& sub : subviews_) {
        unsigned m = sub->autoresizingMask_;
        if (m == AutoresizingNone) continue;
        Rect f = sub->frame();
        // The far part (outB) is not computed: it absorbs whatever the other two leave. Example:
        // width 100→150 with flexible left and right margins of 10 and 60 gives dx = 50·10/70 ≈
        // 7.1, the width unchanged, and the right margin the remaining ≈ 42.9.
        auto share = [](double delta, bool flexA, bool flexMid, bool flexB, double a, double mid, double b, double& outA,
                        double& outMid) {
            double total = (flexA ? a : 0) + (flexMid ? mid : 0) + (flexB ? b : 0);
            int n = (flexA ? 1 : 0) + (flexMid ? 1 : 0) + (flexB ? 1 : 0);
            outA = 0;
            outMid = 0;
            if (n == 0) return;
            // When every flexible part is zero long, the change is split evenly among them
            // instead.
            if (total <= 0) {
                if (flexA) outA = delta / n;
                if (flexMid) outMid = delta / n;
                return;
            }
            if (flexA) outA = delta * a / total;
            if (flexMid) outMid = delta * mid / total;
        };
        double dx, dwid, dy, dhei;
        // Margins are measured from the edges of the bounds (whose origin may be shifted).
        double ox = bounds_.origin.x, oy = bounds_.origin.y;
        share(dw, m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin, f.x() - ox, f.width(),
              ox + oldSize.width - f.maxX(), dx, dwid);
        share(dh, m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin, f.y() - oy, f.height(),
              oy + oldSize.height - f.maxY(), dy, dhei);
        // Sizes are clamped at zero; setFrame on the subview autoresizes its own subviews in turn.
        sub->setFrame(Rect{f.x() + dx, f.y() + dy, std::max(0.0, f.width() + dwid), std::max(0.0, f.height() + dhei)});
    }
}

void View::attach(const std::shared_ptr<View>& view, std::size_t index) {
    if (!view || view.get() == this) return;
    // A view still being constructed has no owner to hand its parts as their superview: they would
    // be drawn but never reached by a touch or a point conversion. Such a view adds them once it is
    // made (in its factory), which this enforces.
    if (weak_from_this().expired())
        throw base::Exception("ViewNotOwned", className() + " added a subview before it was owned by a shared_ptr");
    // The old window is read before the move, so it can be compared with the new one afterwards.
    View* oldSuper = view->superview_.lock().get();
    Window* oldWindow = view->window();
    view->willMoveToSuperview(this);
    if (oldSuper) {
        // This is a strong copy, so the view cannot be destroyed while it is out of every subview
        // list.
        auto keep = view;  // keep alive while moving
        oldSuper->willRemoveSubview(view.get());
        auto& v = oldSuper->subviews_;
        if (const std::size_t oldIndex = oldSuper->indexOfSubview(view.get()); oldIndex < v.size()) {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(oldIndex));
            // Moving within the same parent, the removal shifts later slots down. Example: A, B, C
            // with A moved to index 2 gives index 1, then B, A, C.
            if (oldSuper == this && oldIndex < index) --index;
        }
    }
    // An index past the end appends, putting the view in front.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->indexHint_ = index;
    view->superview_ = weak_from_this();
    touch();
    view->didMoveToSuperview();
    didAddSubview(view.get());
    // Only a change of window walks the whole subtree.
    if (oldWindow != view->window()) view->notifyWindowChange();
    didChangeSubviewOrder();
}

void View::notifyWindowChange() {
    didMoveToWindow();
    // It iterates over a snapshot, so a didMoveToWindow that adds or removes subviews cannot break
    // the loop.
    for (auto& s : std::vector<std::shared_ptr<View>>(subviews_)) s->notifyWindowChange();
}

void View::addSubview(const std::shared_ptr<View>& view) { attach(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) { attach(view, index); }

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    // A sibling that is not found means the view is appended on top.
    attach(view, it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()));
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    attach(view, it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

void View::removeFromSuperview() {
    auto sup = superview_.lock();
    if (!sup) return;
    auto self = shared_from_this();  // keep alive until the end of this call
    Window* oldWindow = window();
    // The responder resigns while the view is still in the tree, whether it is this view or any
    // view inside it.
    if (isFirstResponder() || (gFirstResponder.lock() && gFirstResponder.lock()->isDescendantOf(this))) {
        if (auto fr = gFirstResponder.lock()) fr->resignFirstResponder();
    }
    willMoveToSuperview(nullptr);
    sup->willRemoveSubview(this);
    auto& v = sup->subviews_;
    if (const std::size_t index = sup->indexOfSubview(this); index < v.size())
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(index));
    superview_.reset();
    touch();
    didMoveToSuperview();
    if (oldWindow) notifyWindowChange();
}

std::size_t View::indexOfSubview(const View* view) const {
    const std::size_t n = subviews_.size();
    // Not found returns n, as callers test with index < size.
    if (n == 0) return n;
    // Siblings removed before it move it down, siblings inserted before it move it up: look at
    // the hint, then on both sides of it, nearest first.
    const std::size_t hint = std::min(view->indexHint_, n - 1);
    // Example: with n = 6 and hint 3, the slots are checked in the order 3, 2, 4, 1, 5, 0; the d
    // != 0 test keeps the hint from being checked twice.
    for (std::size_t d = 0; d < n; ++d) {
        const bool below = d <= hint, above = hint + d < n;
        if (!below && !above) break;
        if (below && subviews_[hint - d].get() == view) return hint - d;
        if (above && d != 0 && subviews_[hint + d].get() == view) return hint + d;
    }
    return n;
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    // The last subview is hit-tested first and is the frontmost.
    subviews_.push_back(keep);
    // Only the moved view's hint is updated; the siblings' stale hints are tolerated by
    // indexOfSubview's search.
    keep->indexHint_ = subviews_.size() - 1;
    touch();
    didChangeSubviewOrder();
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
    keep->indexHint_ = 0;
    touch();
    didChangeSubviewOrder();
}

void View::exchangeSubviews(std::size_t i, std::size_t j) {
    // An index out of range changes nothing.
    if (i >= subviews_.size() || j >= subviews_.size()) return;
    std::swap(subviews_[i], subviews_[j]);
    subviews_[i]->indexHint_ = i;
    subviews_[j]->indexHint_ = j;
    touch();
    didChangeSubviewOrder();
}

bool View::isDescendantOf(const View* view) const {
    for (const View* v = this; v; v = v->superview_.lock().get())
        if (v == view) return true;
    return false;
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    if (tag_ == tag) return shared_from_this();
    for (auto& s : subviews_)
        if (auto found = s->viewWithTag(tag)) return found;
    return nullptr;
}

Window* View::window() const {
    const View* v = this;
    for (;;) {
        auto sup = v->superview_.lock();
        if (!sup) break;
        v = sup.get();
    }
    // Only a root that is a window counts; a detached tree has none.
    return v->isWindow() ? static_cast<Window*>(const_cast<View*>(v)) : nullptr;
}

void View::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (hidden) {
        // Hiding a view makes a first responder inside it resign.
        if (auto fr = gFirstResponder.lock(); fr && fr->isDescendantOf(this)) fr->resignFirstResponder();
    }
    touch();
}

void View::setAlpha(double alpha) {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    touch();
}

void View::setBackgroundColor(std::optional<Color> color) {
    backgroundColor_ = std::move(color);
    touch();
}

void View::setClipsToBounds(bool on) {
    clipsToBounds_ = on;
    touch();
}

// The range is half-open: the right and bottom edges are outside.
bool View::pointInside(Point p) const {
    return p.x >= bounds_.origin.x && p.y >= bounds_.origin.y && p.x < bounds_.origin.x + bounds_.size.width &&
           p.y < bounds_.origin.y + bounds_.size.height;
}

std::shared_ptr<View> View::hitTest(Point p) {
    // A hidden view, a view without interaction, or an almost transparent one (alpha below 0.01)
    // hides its whole subtree from touches.
    if (hidden_ || !userInteraction_ || alpha_ < 0.01) return nullptr;
    // As on the platform, a point outside a view's bounds reaches none of its subviews, even
    // those drawn outside an unclipped view.
    if (!pointInside(p)) return nullptr;
    // Subviews are tried front to back, the reverse of their order.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto sub = *it;
        Point q = sub->convertPointFrom(p, this);
        if (auto hit = sub->hitTest(q)) return hit;
    }
    return shared_from_this();
}

// Maps a point in this view's bounds coordinates into its superview's coordinates.
static Point toSuper(const View* v, Point p) {
    Rect b = v->bounds();
    Point local{p.x - b.origin.x - b.size.width / 2, p.y - b.origin.y - b.size.height / 2};
    Point t = v->transform().apply(local);
    return Point{v->center().x + t.x, v->center().y + t.y};
}

static Point fromSuper(const View* v, Point p) {
    const AffineTransform& m = v->transform();
    double det = m.a * m.d - m.b * m.c;
    Point rel{p.x - v->center().x, p.y - v->center().y};
    Point local = rel;
    // A transform with a zero determinant cannot be inverted, so the point is mapped as if the
    // view were untransformed.
    if (!m.isIdentity() && det != 0) {
        double x = rel.x - m.tx, y = rel.y - m.ty;
        local = Point{(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
    }
    Rect b = v->bounds();
    return Point{local.x + b.origin.x + b.size.width / 2, local.y + b.origin.y + b.size.height / 2};
}

Point View::convertPointTo(Point p, const View* to) const {
    // up to the root (window coordinates), then down into `to`
    Point q = p;
    const View* v = this;
    for (auto sup = v->superview_.lock(); sup; sup = v->superview_.lock()) {
        q = toSuper(v, q);
        v = sup.get();
    }
    if (!v->isWindow() && v != this) {
        // a root that is not a window: its own coordinates stand for the window's
    }
    // A null `to` leaves the point in the root's coordinates.
    if (!to) return q;
    return to->convertPointFrom(q, nullptr);
}

Point View::convertPointFrom(Point p, const View* from) const {
    Point root = from ? from->convertPointTo(p, nullptr) : p;
    std::vector<const View*> chain;
    for (const View* v = this; v; v = v->superview_.lock().get()) chain.push_back(v);
    // chain.back() is the root; its coordinates are the "window" coordinates.
    Point q = root;
    // The walk starts at the root's child, so the root's own coordinates are taken as they are.
    for (std::size_t i = chain.size() - 1; i-- > 0;) q = fromSuper(chain[i], q);
    return q;
}

Rect View::convertRectTo(const Rect& r, const View* to) const {
    // The result is the box spanned by the images of the rectangle's origin and its far corner.
    Point a = convertPointTo(r.origin, to);
    Point b = convertPointTo(Point{r.maxX(), r.maxY()}, to);
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Rect View::convertRectFrom(const Rect& r, const View* from) const {
    Point a = convertPointFrom(r.origin, from);
    Point b = convertPointFrom(Point{r.maxX(), r.maxY()}, from);
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// Touches not handled by a view travel up to its superview, as on the platform.
void View::touchesBegan(const std::vector<Touch>& t) {
    if (auto s = superview()) s->touchesBegan(t);
}
void View::touchesMoved(const std::vector<Touch>& t) {
    if (auto s = superview()) s->touchesMoved(t);
}
void View::touchesEnded(const std::vector<Touch>& t) {
    if (auto s = superview()) s->touchesEnded(t);
}
void View::touchesCancelled(const std::vector<Touch>& t) {
    if (auto s = superview()) s->touchesCancelled(t);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    if (!g) return;
    // A null recognizer is ignored.
    g->attachTo(this);
    gestures_.push_back(g);
}

void View::removeGestureRecognizer(const GestureRecognizer* g) {
    std::erase_if(gestures_, [&](auto& x) {
        if (x.get() != g) return false;
        // The recognizer is detached before its entry is erased.
        x->attachTo(nullptr);
        return true;
    });
}

bool View::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    auto cur = gFirstResponder.lock();
    // Already the responder: nothing to do.
    if (cur.get() == this) return true;
    // The current responder may refuse to resign; then this view does not become the responder.
    if (cur && !cur->resignFirstResponder()) return false;
    gFirstResponder = weak_from_this();
    touch();
    return true;
}

bool View::resignFirstResponder() {
    if (gFirstResponder.lock().get() == this) {
        gFirstResponder.reset();
        touch();
    }
    // It always agrees, whether or not this view was the responder.
    return true;
}

bool View::isFirstResponder() const { return gFirstResponder.lock().get() == this; }

std::shared_ptr<View> View::firstResponder() { return gFirstResponder.lock(); }

bool View::endEditing() {
    auto fr = gFirstResponder.lock();
    // Only a responder inside this subtree is asked to resign; the result is its answer.
    if (fr && fr->isDescendantOf(this)) return fr->resignFirstResponder();
    return true;
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // The flag is cleared before layoutSubviews, so a layout asked for during it is kept for
        // the next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // It recurses over a snapshot, since layout may add or remove subviews.
    for (auto& s : std::vector<std::shared_ptr<View>>(subviews_)) s->layoutIfNeeded();
}

Size View::sizeThatFits(Size size) const {
    (void)size;
    return bounds_.size;
}

// It keeps the frame's origin and takes the size that fits.
void View::sizeToFit() {
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    setFrame(Rect{f.origin, s});
}

std::shared_ptr<ViewController> View::enclosingViewController() const {
    // It returns the nearest view controller, starting with this view's own.
    for (const View* v = this; v; v = v->superview_.lock().get())
        if (auto vc = v->controller_.lock()) return vc;
    return nullptr;
}

}  // namespace ui
