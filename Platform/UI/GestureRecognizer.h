#pragma once
// Gesture recognisers attached to views (tap, swipe, pinch, rotation, long press, pan). The
// window and the Robot deliver whole gestures through the simulate* calls (or dispatchTap for a
// tap found by hit testing); a recogniser that recognises sets its state and calls its targets.
// A recogniser made to wait for another (requireGestureRecognizerToFail) fires only when the
// other does not recognise the same gesture: a single-tap recogniser waiting for a double-tap
// one fires on one tap and stays silent on two.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Geometry/Geometry.h"

namespace ui {

class View;
class GestureRecognizer;

enum class GestureState { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };
inline constexpr GestureState GestureRecognized = GestureState::Ended;

// Directions of a swipe (a mask).
struct SwipeDirection {
    enum : unsigned { Right = 1u << 0, Left = 1u << 1, Up = 1u << 2, Down = 1u << 3 };
};

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool shouldBegin(GestureRecognizer& g) { (void)g; return true; }
    virtual bool shouldRecognizeSimultaneously(GestureRecognizer& g, GestureRecognizer& other) {
        (void)g, (void)other;
        return false;
    }
};

// The gesture a simulate* call delivers.
struct GestureInput {
    enum class Kind { Tap, Swipe, Pinch, Rotation, LongPress, Pan } kind = Kind::Tap;
    Point location;        // in the recogniser's view
    int taps = 1;
    int touches = 1;
    unsigned direction = 0;  // swipe
    double scale = 1;        // pinch
    double rotation = 0;     // radians
    double velocity = 0;
    double duration = 0;     // long press: how long the finger stayed
    Point translation;       // pan
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer& g)>;

    GestureRecognizer() = default;
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    virtual std::string className() const { return "GestureRecognizer"; }

    // The view it is attached to (null when none, or when that view is gone).
    View* view() const;
    void attachTo(View* v);

    // ---- target-action (targets are weak) ----
    void addTarget(const std::weak_ptr<void>& target, Action action);
    // The member function `method` of `self` runs while `self` lives (held weakly through its
    // shared_from_this, so `self` must already be owned by a shared_ptr); it takes nothing, or the
    // recogniser as GestureRecognizer& or as the class it is:
    //     tap->addTarget(this, &CustomButton::handleSingleFingerEvent);
    template <class T, class R, class C, class... Sender>
        requires std::derived_from<T, C> && (sizeof...(Sender) <= 1)
    void addTarget(T* self, R (C::*method)(Sender...)) {
        std::weak_ptr<void> alive = self->weak_from_this();
        addTarget(alive, [alive, self, method](GestureRecognizer& g) {
            auto keep = alive.lock();
            if (!keep) return;
            if constexpr (sizeof...(Sender) == 0)
                (self->*method)();
            else
                (self->*method)(static_cast<Sender>(g)...);
        });
    }
    void addAction(Action action);
    void removeTarget(const void* target);  // null: every action

    GestureState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool on) { delaysTouchesBegan_ = on; }
    bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
    void setDelaysTouchesEnded(bool on) { delaysTouchesEnded_ = on; }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<GestureRecognizerDelegate>& d) { delegate_ = d; }
    // This recogniser fires only when `other` fails on the same gesture.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    // Where the gesture happened, in `v`'s coordinates (null: window coordinates).
    Point locationInView(const View* v) const;
    int numberOfTouches() const { return touches_; }

    // Whether this recogniser, as configured, would recognise `input` (ignores enabled state,
    // delegate and failure requirements).
    virtual bool matches(const GestureInput& input) const = 0;
    // Offers `input`: returns true when recognised (state Ended/Changed... and targets called),
    // false when it failed (state Failed).
    bool deliver(const GestureInput& input);

    // Offers a tap of `taps` taps at `location` (in `hit`'s coordinates) to the recognisers of
    // `hit` and its superviews, nearest first. Returns true when one recognised and cancels
    // touches in its view (the caller then delivers no touches).
    static bool dispatchTap(View& hit, Point location, int taps = 1, int touches = 1);

    // Back to Possible (after a gesture ended).
    void reset();

protected:
    // Records the gesture's values (scale, rotation, ...) before the targets are called.
    virtual void apply(const GestureInput& input) { (void)input; }
    // Continuous gestures report Began, Changed, Ended; discrete ones only Ended.
    virtual bool isContinuous() const { return false; }
    void setState(GestureState s) { state_ = s; }
    void fire();

private:
    struct Entry {
        std::weak_ptr<void> target;
        bool hasTarget = false;
        Action action;
    };
    View* view_ = nullptr;
    std::weak_ptr<View> weakView_;  // set when the view is shared-owned, to notice it going away
    bool hasWeakView_ = false;
    std::vector<Entry> actions_;
    GestureState state_ = GestureState::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    bool delaysTouchesEnded_ = true;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<GestureRecognizer>> mustFail_;
    Point location_;
    int touches_ = 0;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    std::string className() const override { return "TapGestureRecognizer"; }
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int n) { taps_ = n; }
    int numberOfTouchesRequired() const { return touches_; }
    void setNumberOfTouchesRequired(int n) { touches_ = n; }
    // A tap with the required number of taps and touches (or the given ones).
    bool simulateTap(Point p, std::optional<int> taps = std::nullopt, std::optional<int> touches = std::nullopt);
    bool matches(const GestureInput& input) const override;

private:
    int taps_ = 1;
    int touches_ = 1;
};

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    std::string className() const override { return "SwipeGestureRecognizer"; }
    unsigned direction() const { return direction_; }  // default Right
    void setDirection(unsigned mask) { direction_ = mask; }
    int numberOfTouchesRequired() const { return touches_; }
    void setNumberOfTouchesRequired(int n) { touches_ = n; }
    bool simulateSwipe(unsigned direction, Point p = {}, int touches = 1);
    bool matches(const GestureInput& input) const override;

private:
    unsigned direction_ = SwipeDirection::Right;
    int touches_ = 1;
};

class PinchGestureRecognizer : public GestureRecognizer {
public:
    std::string className() const override { return "PinchGestureRecognizer"; }
    double scale() const { return scale_; }
    void setScale(double s) { scale_ = s; }
    double velocity() const { return velocity_; }
    // Began with scale 1, then Changed with `scale`, then Ended.
    bool simulatePinch(double scale, double velocity = 0, Point center = {});
    bool matches(const GestureInput& input) const override;

protected:
    void apply(const GestureInput& input) override;
    bool isContinuous() const override { return true; }

private:
    double scale_ = 1;
    double velocity_ = 0;
};

class RotationGestureRecognizer : public GestureRecognizer {
public:
    std::string className() const override { return "RotationGestureRecognizer"; }
    double rotation() const { return rotation_; }
    void setRotation(double r) { rotation_ = r; }
    double velocity() const { return velocity_; }
    bool simulateRotation(double radians, double velocity = 0, Point center = {});
    bool matches(const GestureInput& input) const override;

protected:
    void apply(const GestureInput& input) override;
    bool isContinuous() const override { return true; }

private:
    double rotation_ = 0;
    double velocity_ = 0;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    std::string className() const override { return "LongPressGestureRecognizer"; }
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double s) { minimumPressDuration_ = s; }
    int numberOfTouchesRequired() const { return touches_; }
    void setNumberOfTouchesRequired(int n) { touches_ = n; }
    // A press held for `duration` seconds (default: the minimum).
    bool simulateLongPress(Point p, std::optional<double> duration = std::nullopt);
    bool matches(const GestureInput& input) const override;

protected:
    bool isContinuous() const override { return true; }

private:
    double minimumPressDuration_ = 0.5;
    int touches_ = 1;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    std::string className() const override { return "PanGestureRecognizer"; }
    Point translation() const { return translation_; }
    void setTranslation(Point t) { translation_ = t; }
    Point velocity() const { return velocity_; }
    bool simulatePan(Point translation, Point start = {});
    bool matches(const GestureInput& input) const override;

protected:
    void apply(const GestureInput& input) override;
    bool isContinuous() const override { return true; }

private:
    Point translation_;
    Point velocity_;
};

}  // namespace ui
