#pragma once
// View animations. The animations block sets the final values at once (what a person sees at
// the end); the completion runs when the run loop's clock passes delay + duration, with
// `finished` true. The begin/commit form works the same way: values set between begin and
// commit are final at once, and the did-stop callback runs at the end. View transitions are
// recorded with their kind. Every animation is recorded so tests can see that one ran.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;

struct AnimationOption {
    enum : unsigned {
        LayoutSubviews = 1u << 0,
        AllowUserInteraction = 1u << 1,
        BeginFromCurrentState = 1u << 2,
        Repeat = 1u << 3,
        Autoreverse = 1u << 4,
        CurveEaseInOut = 0u << 16,
        CurveEaseIn = 1u << 16,
        CurveEaseOut = 2u << 16,
        CurveLinear = 3u << 16,
        TransitionNone = 0u << 20,
        TransitionFlipFromLeft = 1u << 20,
        TransitionFlipFromRight = 2u << 20,
        TransitionCurlUp = 3u << 20,
        TransitionCurlDown = 4u << 20,
        TransitionCrossDissolve = 5u << 20,
        TransitionFlipFromTop = 6u << 20,
        TransitionFlipFromBottom = 7u << 20,
    };
};

enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

enum class TransitionKind {
    None,
    FlipFromLeft,
    FlipFromRight,
    CurlUp,
    CurlDown,
    CrossDissolve,
    FlipFromTop,
    FlipFromBottom,
    Fade,
    MoveIn,
    Push,
    Reveal,
};

// The side a transition's new content comes in from (its subtype).
enum class TransitionDirection { None, FromRight, FromLeft, FromTop, FromBottom };

using AnimationCompletion = std::function<void(bool finished)>;

void animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
             AnimationCompletion completion = {});
void animate(double duration, const std::function<void()>& animations, AnimationCompletion completion = {});

// A transition of `view` (its content changes inside `changes`, applied at once).
void transition(View& view, double duration, TransitionKind kind, const std::function<void()>& changes = {},
                AnimationCompletion completion = {});
// The same, the new content coming in from `direction`.
void transition(View& view, double duration, TransitionKind kind, TransitionDirection direction,
                const std::function<void()>& changes = {}, AnimationCompletion completion = {});

// ---- begin/commit ----
void beginAnimations(const std::string& name = {});
void setAnimationDuration(double seconds);
void setAnimationDelay(double seconds);
void setAnimationCurve(AnimationCurve curve);
void setAnimationWillStart(std::function<void()> fn);
void setAnimationDidStop(AnimationCompletion fn);
void setAnimationTransition(TransitionKind kind, View& view);
void commitAnimations();

// When off, animations still apply their values; completions run at once (the next drain).
void setAnimationsEnabled(bool on);
bool areAnimationsEnabled();

// ---- record ----
struct AnimationRecord {
    std::string name;  // begin/commit name, or empty
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    TransitionKind transition = TransitionKind::None;
    TransitionDirection direction = TransitionDirection::None;
    const View* view = nullptr;  // transitions only (identity; may be gone)
    double endTime = 0;          // on the run loop's clock
};
const std::vector<AnimationRecord>& animationRecords();
std::size_t runningAnimationCount();
void clearAnimationRecords();

}  // namespace ui
