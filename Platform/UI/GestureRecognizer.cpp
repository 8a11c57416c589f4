/*
 * Recognisers decide, one whole gesture at a time, whether a delivered GestureInput is theirs, and
 * if so they call their registered actions. Each simulate* call builds an input and hands it to
 * deliver. Deliver checks the enabled state, the attached view, matches, every recogniser this one
 * waits on and the delegate, then records values through apply and reports states through fire.
 * dispatchTap walks from a hit view up its superviews, offering a tap to each recogniser in turn,
 * and stops at the first one that recognises.
 */
#include "Platform/UI/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "Platform/UI/View.h"

namespace ui {

View* GestureRecognizer::view() const {
    // A view attached without shared ownership has no weak pointer to watch, so its raw pointer is
    // returned as is; only a shared-owned view that has since been destroyed yields null.
    if (hasWeakView_ && weakView_.expired()) return nullptr;
    return view_;
}

void GestureRecognizer::attachTo(View* v) {
    view_ = v;
    // When the view is not held by a shared_ptr the weak pointer is empty from the start;
    // hasWeakView_ records this so that the empty pointer is not read as the view having gone.
    weakView_ = v ? v->weak_from_this() : std::weak_ptr<View>{};
    hasWeakView_ = !weakView_.expired();
}

void GestureRecognizer::addTarget(const std::weak_ptr<void>& target, Action action) {
    if (action) actions_.push_back(Entry{target, true, std::move(action)});
}

void GestureRecognizer::addAction(Action action) {
    if (action) actions_.push_back(Entry{{}, false, std::move(action)});
}

void GestureRecognizer::removeTarget(const void* target) {
    // A null target clears every entry, including those from addAction; otherwise only targeted
    // entries whose live target has this address go, and entries whose target already expired stay
    // until fire drops them.
    std::erase_if(actions_, [&](const Entry& e) { return !target || (e.hasTarget && e.target.lock().get() == target); });
}

void GestureRecognizer::setEnabled(bool on) {
    enabled_ = on;
    // Disabling mid-gesture reports Cancelled to the actions; from Possible, Ended or Failed
    // nothing changes and nothing is called.
    if (!on && (state_ == GestureState::Began || state_ == GestureState::Changed)) {
        state_ = GestureState::Cancelled;
        fire();
    }
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    // Null and self are ignored, so a recogniser cannot wait on itself; the other is held weakly
    // and skipped by deliver once it is gone.
    if (other && other.get() != this) mustFail_.push_back(other);
}

Point GestureRecognizer::locationInView(const View* v) const {
    View* own = view();
    // With no live view the stored location is returned unconverted.
    if (!own) return location_;
    return own->convertPointTo(location_, v);
}

void GestureRecognizer::reset() { state_ = GestureState::Possible; }

void GestureRecognizer::fire() {
    // Expired entries are dropped first, so actions_ does not keep dead targets; the copy lets an
    // action add or remove actions without disturbing this loop.
    std::erase_if(actions_, [](const Entry& e) { return e.hasTarget && e.target.expired(); });
    auto snapshot = actions_;
    // A strong reference keeps this recogniser alive while an action might release it; it is null
    // when the recogniser is not shared-owned.
    auto keep = weak_from_this().lock();
    for (auto& e : snapshot) {
        std::shared_ptr<void> target;
        if (e.hasTarget) {
            // The target stays locked for the length of the call, so it cannot be destroyed while
            // its action runs.
            target = e.target.lock();
            if (!target) continue;
        }
        e.action(*this);
    }
}

bool GestureRecognizer::deliver(const GestureInput& input) {
    // Each delivery starts from Possible, so state left by an earlier gesture does not count.
    state_ = GestureState::Possible;
    auto fail = [&] {
        state_ = GestureState::Failed;
        return false;
    };
    if (!enabled_ || !view() || !matches(input)) return fail();
    // A waited-on recogniser counts as recognising when it is alive, enabled, attached and
    // matches. A single-tap recogniser waiting on a double-tap one fails on an input with taps 2
    // and goes on with taps 1.
    for (auto& w : mustFail_) {
        auto other = w.lock();
        if (other && other->isEnabled() && other->view() && other->matches(input)) return fail();
    }
    if (auto d = delegate(); d && !d->shouldBegin(*this)) return fail();
    location_ = input.location;
    touches_ = input.touches;
    // A continuous gesture is reported as three fire calls in one go: Began with neutral values
    // (scale 1, zero rotation, velocity and translation), Changed with the delivered values, then
    // Ended, which is where the state stays.
    if (isContinuous()) {
        GestureInput start = input;
        start.scale = 1;
        start.rotation = 0;
        start.velocity = 0;
        start.translation = Point{};
        apply(start);
        state_ = GestureState::Began;
        fire();
        apply(input);
        state_ = GestureState::Changed;
        fire();
        state_ = GestureState::Ended;
        fire();
    } else {
        apply(input);
        state_ = GestureState::Ended;
        fire();
    }
    return true;
}

bool GestureRecognizer::dispatchTap(View& hit, Point location, int taps, int touches) {
    auto keepHit = hit.weak_from_this().lock();
    for (View* v = &hit; v;) {
        auto list = v->gestureRecognizers();  // copy: actions may change the list
        for (auto& g : list) {
            GestureInput in;
            in.kind = GestureInput::Kind::Tap;
            in.location = v->convertPointFrom(location, &hit);
            in.taps = taps;
            in.touches = touches;
            // The first recogniser that recognises ends the walk, and its cancelsTouchesInView
            // setting becomes the result.
            if (g->deliver(in)) return g->cancelsTouchesInView();
        }
        auto sup = v->superview();
        v = sup.get();
    }
    return false;
}

// ---- tap ----

bool TapGestureRecognizer::matches(const GestureInput& in) const {
    // Counts must be equal: a recogniser requiring 2 taps does not match a triple tap.
    return in.kind == GestureInput::Kind::Tap && in.taps == taps_ && in.touches == touches_;
}

bool TapGestureRecognizer::simulateTap(Point p, std::optional<int> taps, std::optional<int> touches) {
    GestureInput in;
    in.kind = GestureInput::Kind::Tap;
    in.location = p;
    // Missing counts default to this recogniser's own requirements, so a bare simulateTap(p)
    // passes its own matches test.
    in.taps = taps.value_or(taps_);
    in.touches = touches.value_or(touches_);
    return deliver(in);
}

// ---- swipe ----

bool SwipeGestureRecognizer::matches(const GestureInput& in) const {
    // The direction is a mask: a swipe matches when it shares any bit with direction_, e.g.
    // Left|Up (6) against a recogniser set to Up (4).
    return in.kind == GestureInput::Kind::Swipe && (in.direction & direction_) && in.touches == touches_;
}

bool SwipeGestureRecognizer::simulateSwipe(unsigned direction, Point p, int touches) {
    GestureInput in;
    in.kind = GestureInput::Kind::Swipe;
    in.direction = direction;
    in.location = p;
    in.touches = touches;
    return deliver(in);
}

// ---- pinch ----

bool PinchGestureRecognizer::matches(const GestureInput& in) const {
    // A scale of zero or below is refused; when a scale is accepted, Began still reports scale 1
    // before Changed applies it.
    return in.kind == GestureInput::Kind::Pinch && in.scale > 0;
}

void PinchGestureRecognizer::apply(const GestureInput& in) {
    scale_ = in.scale;
    velocity_ = in.velocity;
}

bool PinchGestureRecognizer::simulatePinch(double scale, double velocity, Point center) {
    GestureInput in;
    in.kind = GestureInput::Kind::Pinch;
    in.scale = scale;
    in.velocity = velocity;
    in.location = center;
    in.touches = 2;
    return deliver(in);
}

// ---- rotation ----

bool RotationGestureRecognizer::matches(const GestureInput& in) const { return in.kind == GestureInput::Kind::Rotation; }

void RotationGestureRecognizer::apply(const GestureInput& in) {
    rotation_ = in.rotation;
    velocity_ = in.velocity;
}

bool RotationGestureRecognizer::simulateRotation(double radians, double velocity, Point center) {
    GestureInput in;
    in.kind = GestureInput::Kind::Rotation;
    in.rotation = radians;
    in.velocity = velocity;
    in.location = center;
    in.touches = 2;
    return deliver(in);
}

// ---- long press ----

bool LongPressGestureRecognizer::matches(const GestureInput& in) const {
    // The press must last at least the minimum; simulateLongPress without a duration uses exactly
    // the minimum, so it passes this test.
    return in.kind == GestureInput::Kind::LongPress && in.duration >= minimumPressDuration_ && in.touches == touches_;
}

bool LongPressGestureRecognizer::simulateLongPress(Point p, std::optional<double> duration) {
    GestureInput in;
    in.kind = GestureInput::Kind::LongPress;
    in.location = p;
    in.duration = duration.value_or(minimumPressDuration_);
    in.touches = touches_;
    return deliver(in);
}

// ---- pan ----

bool PanGestureRecognizer::matches(const GestureInput& in) const { return in.kind == GestureInput::Kind::Pan; }

void PanGestureRecognizer::apply(const GestureInput& in) {
    translation_ = in.translation;
    // Velocity is not taken from the input; it reads zero after every pan.
    velocity_ = Point{};
}

bool PanGestureRecognizer::simulatePan(Point translation, Point start) {
    GestureInput in;
    in.kind = GestureInput::Kind::Pan;
    in.translation = translation;
    in.location = start;
    return deliver(in);
}

}  // namespace ui
