/*
 * Keeps one process-wide State that records every animation, counts completions still waiting on
 * the run loop, and holds a stack of open begin/commit blocks. animate and transition record the
 * animation, run their change block at once, note a view change and hand the completion to
 * finishLater. beginAnimations pushes a Pending block, the setAnimation setters edit the innermost
 * one, and commitAnimations pops it and goes through the same record, note and finish path.
 * Turning animations off changes only when completions and delayed will-start callbacks run, never
 * whether values apply.
 */
#include "Platform/UI/Animation.h"

#include <algorithm>

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/View.h"

namespace ui {

namespace {
// Settings of one open begin/commit block; a setter that is never called leaves 0.2 s, no delay
// and ease-in-out.
struct Pending {
    std::string name;
    double duration = 0.2;
    double delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    std::function<void()> willStart;
    AnimationCompletion didStop;
    TransitionKind transition = TransitionKind::None;
    const View* view = nullptr;
};

// running counts completions scheduled by finishLater and not yet run.
struct State {
    std::vector<AnimationRecord> records;
    std::vector<Pending> open;  // begin/commit blocks, innermost last
    std::size_t running = 0;
    bool enabled = true;
};

// A function-local static, so the state is built on first use whatever order static objects start
// in.
State& state() {
    static State s;
    return s;
}

// Schedules the end of an animation: the completion runs when the clock passes it.
void finishLater(double after, AnimationCompletion completion) {
    State& s = state();
    ++s.running;
    // Negative times clamp to 0, and with animations off every completion goes to the next drain;
    // for example after = -1 gives 0.
    double at = s.enabled ? std::max(0.0, after) : 0;
    base::RunLoop::main().callLater(at, [completion = std::move(completion)] {
        State& st = state();
        // Guarded because clearAnimationRecords may zero running while this callback is still
        // queued; the unsigned count would otherwise wrap. Completions always receive true.
        if (st.running > 0) --st.running;
        if (completion) completion(true);
    });
}

void record(const std::string& name, double duration, double delay, unsigned options, TransitionKind kind,
            const View* view, TransitionDirection direction = TransitionDirection::None) {
    AnimationRecord r;
    r.name = name;
    r.duration = duration;
    r.delay = delay;
    r.options = options;
    r.transition = kind;
    r.direction = direction;
    r.view = view;
    // The stored delay and duration stay raw, but endTime counts negatives as 0: now 10, delay
    // 0.5, duration 0.3 gives 10.8.
    r.endTime = base::RunLoop::main().now() + std::max(0.0, delay) + std::max(0.0, duration);
    state().records.push_back(r);
}

TransitionKind kindFromOptions(unsigned options) {
    // The transition sits in bits 20 to 22 of the options; TransitionCurlUp (3 << 20) yields 3, so
    // CurlUp. Fade, MoveIn, Push and Reveal can never come from options.
    switch ((options >> 20) & 0x7) {
        case 1: return TransitionKind::FlipFromLeft;
        case 2: return TransitionKind::FlipFromRight;
        case 3: return TransitionKind::CurlUp;
        case 4: return TransitionKind::CurlDown;
        case 5: return TransitionKind::CrossDissolve;
        case 6: return TransitionKind::FlipFromTop;
        case 7: return TransitionKind::FlipFromBottom;
        default: return TransitionKind::None;
    }
}
}  // namespace

void animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
             AnimationCompletion completion) {
    // Not a view transition, so no view is recorded; the kind is the one decoded from the options.
    record({}, duration, delay, options, kindFromOptions(options), nullptr);
    if (animations) animations();
    View::noteChange();
    finishLater(delay + duration, std::move(completion));
}

void animate(double duration, const std::function<void()>& animations, AnimationCompletion completion) {
    animate(duration, 0, 0, animations, std::move(completion));
}

void transition(View& view, double duration, TransitionKind kind, const std::function<void()>& changes,
                AnimationCompletion completion) {
    transition(view, duration, kind, TransitionDirection::None, changes, std::move(completion));
}

void transition(View& view, double duration, TransitionKind kind, TransitionDirection direction,
                const std::function<void()>& changes, AnimationCompletion completion) {
    // A view transition has no delay and no options; its record keeps the view's address and the
    // direction.
    record({}, duration, 0, 0, kind, &view, direction);
    if (changes) changes();
    View::noteChange();
    finishLater(duration, std::move(completion));
}

void beginAnimations(const std::string& name) {
    Pending p;
    p.name = name;
    state().open.push_back(std::move(p));
}

namespace {
// The innermost open block; the setters below do nothing outside begin/commit.
Pending* current() {
    auto& open = state().open;
    return open.empty() ? nullptr : &open.back();
}
}  // namespace

void setAnimationDuration(double seconds) {
    if (auto* p = current()) p->duration = seconds;
}
void setAnimationDelay(double seconds) {
    if (auto* p = current()) p->delay = seconds;
}
void setAnimationCurve(AnimationCurve curve) {
    if (auto* p = current()) p->curve = curve;
}
void setAnimationWillStart(std::function<void()> fn) {
    if (auto* p = current()) p->willStart = std::move(fn);
}
void setAnimationDidStop(AnimationCompletion fn) {
    if (auto* p = current()) p->didStop = std::move(fn);
}
void setAnimationTransition(TransitionKind kind, View& view) {
    if (auto* p = current()) {
        p->transition = kind;
        p->view = &view;
    }
}

void commitAnimations() {
    auto& open = state().open;
    if (open.empty()) return;
    Pending p = std::move(open.back());
    open.pop_back();
    // The curve goes into bits 16 and 17, where the AnimationOption curve constants sit, so Linear
    // is recorded as 3 << 16 just as animate would store CurveLinear.
    unsigned options = static_cast<unsigned>(p.curve) << 16;
    record(p.name, p.duration, p.delay, options, p.transition, p.view);
    View::noteChange();
    // willStart runs at once when there is no delay or animations are off, else after the delay;
    // it is not counted in running.
    if (p.willStart) {
        if (p.delay > 0 && state().enabled)
            base::RunLoop::main().callLater(p.delay, p.willStart);
        else
            p.willStart();
    }
    finishLater(p.delay + p.duration, std::move(p.didStop));
}

void setAnimationsEnabled(bool on) { state().enabled = on; }
bool areAnimationsEnabled() { return state().enabled; }

const std::vector<AnimationRecord>& animationRecords() { return state().records; }
std::size_t runningAnimationCount() { return state().running; }
// Also drops open blocks and zeroes running; completions already queued on the run loop still run.
void clearAnimationRecords() {
    state().records.clear();
    state().open.clear();
    state().running = 0;
}

}  // namespace ui
