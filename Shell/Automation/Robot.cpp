/*
 * Drives a window as a person would, for automated checks. It finds views by predicate, text, tag,
 * class path or accessibility label among those that are shown and not clipped away, then acts on
 * them with taps, presses, gestures, drags, typing, device turns, table rows, picker rows and
 * alert buttons. Finding walks the tree back to front, so the last match is the front-most one and
 * is the one returned. Actions such as taps and typing end with settle, so the next query sees
 * their results. A failure throws RobotError carrying up to kMaxScreenLines lines of the screen
 * dump, and screenshots go through one hook shared by every Robot.
 */
#include "Shell/Automation/Robot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "Platform/Base/RunLoop.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

namespace automation {
namespace {

// Views at or below this alpha are not drawn and take no touches (as in hit testing).
constexpr double kInvisibleAlpha = 0.01;
// Error messages list at most this many lines of what is on screen.
constexpr std::size_t kMaxScreenLines = 120;

// An alpha of 0.005 counts as not shown; an alpha of 0.5 counts as shown.
bool shown(const ui::View& v) { return !v.isHidden() && v.alpha() >= kInvisibleAlpha; }

// The view's bounds converted into window coordinates, the null view standing for the window.
ui::Rect windowRect(const ui::View& v) { return v.convertRectTo(v.bounds(), nullptr); }

// Walks the shown views of `root` in tree order (back to front), with the part of each that is
// inside every clipping superview (window coordinates).
void walkShown(const ui::View& root, const ui::Rect& clip,
               const std::function<void(const ui::View&, const ui::Rect& visible)>& visit) {
    // A view that is not shown prunes its whole subtree. visit gets the part of the view inside
    // clip, which may be empty: a parent that does not clip can have subviews showing outside its
    // own frame. Only clipping views narrow the rect passed down, and one that is clipped away
    // entirely stops the descent.
    if (!shown(root)) return;
    ui::Rect r = windowRect(root);
    visit(root, r.intersection(clip));
    ui::Rect inner = root.clipsToBounds() ? r.intersection(clip) : clip;
    if (root.clipsToBounds() && inner.isEmpty()) return;
    for (const auto& sub : root.subviews()) walkShown(*sub, inner, visit);
}

struct PathStep {
    std::string name;  // "*" for any
    long index = -1;   // -1: all
};

std::vector<PathStep> parsePath(const std::string& path) {
    std::vector<PathStep> steps;
    std::size_t start = 0;
    auto bad = [&](const std::string& why) { throw RobotError("malformed class path \"" + path + "\": " + why); };
    if (path.empty()) bad("empty");
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string step = path.substr(start, end - start);
        if (step.empty()) bad("empty step");
        PathStep s;
        std::size_t open = step.find('[');
        if (open == std::string::npos) {
            s.name = step;
        } else {
            if (step.back() != ']' || open == 0) bad("bad index in \"" + step + "\"");
            std::string digits = step.substr(open + 1, step.size() - open - 2);
            if (digits.empty() || digits.size() > 6 ||
                !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
                bad("bad index in \"" + step + "\"");
            s.name = step.substr(0, open);
            s.index = std::stol(digits);
        }
        if (s.name.find_first_of("[] \t") != std::string::npos) bad("bad name \"" + s.name + "\"");
        steps.push_back(std::move(s));
        start = end + 1;
        // The last step ends at the path's end. Without this break, start would equal size + 1 and
        // the loop would end only by its condition.
        if (end == path.size()) break;
    }
    return steps;
}

// The class name of the controller whose own view `v` is, or "".
std::string controllerClassName(const ui::View& v) {
    auto vc = v.viewController();
    return vc ? vc->className() : std::string();
}

}  // namespace

Robot::Robot(ui::Window& window) : window_(&window) {}

// ---------------------------------------------------------------------------------------------
// finding

std::vector<Robot::ViewPtr> Robot::findAll(const Predicate& pred) const {
    // The window is laid out first so frames are current. Only views with a non-empty visible part
    // are tested, in back-to-front order, so the last entry is front-most. The const_cast is there
    // because the walk hands out const references while callers get shared owners.
    window_->layoutIfNeeded();
    std::vector<ViewPtr> found;
    walkShown(*window_, window_->bounds(), [&](const ui::View& v, const ui::Rect& visible) {
        if (!visible.isEmpty() && pred(v)) found.push_back(const_cast<ui::View&>(v).shared_from_this());
    });
    return found;
}

Robot::ViewPtr Robot::query(const Predicate& pred) const {
    auto all = findAll(pred);
    return all.empty() ? nullptr : all.back();
}

Robot::ViewPtr Robot::find(const Predicate& pred, const std::string& description) const {
    // fail throws RobotError, so control never goes past it.
    if (auto v = query(pred)) return v;
    fail("no visible " + description);
}

Robot::ViewPtr Robot::findText(const std::string& text, TextMatch match) const {
    return find(
        [&](const ui::View& v) {
            std::string t = v.text();
            // Exact compares the whole text. With Contains an empty text matches every view, so
            // the front-most visible view is found.
            return match == TextMatch::Exact ? t == text : t.find(text) != std::string::npos;
        },
        std::string("view with text ") + (match == TextMatch::Contains ? "containing " : "") + quoteText(text));
}

bool Robot::hasText(const std::string& text, TextMatch match) const {
    return query([&](const ui::View& v) {
               std::string t = v.text();
               return match == TextMatch::Exact ? t == text : t.find(text) != std::string::npos;
           }) != nullptr;
}

Robot::Predicate Robot::isButtonTitled(const std::string& title) {
    // Any Control subclass whose text equals the title matches, not only buttons.
    return [title](const ui::View& v) { return dynamic_cast<const ui::Control*>(&v) && v.text() == title; };
}

Robot::ViewPtr Robot::findButton(const std::string& title) const {
    return find(isButtonTitled(title), "button titled " + quoteText(title));
}

Robot::ViewPtr Robot::findTag(int tag) const {
    return find([&](const ui::View& v) { return v.tag() == tag; }, "view with tag " + std::to_string(tag));
}

bool Robot::isVisible(const ui::View& view) const { return !visibleRect(view).isEmpty(); }

ui::Rect Robot::visibleRect(const ui::View& view) const {
    // A view in another window gets an empty rect; the window itself is allowed. Climbing the
    // superviews, any ancestor that is not shown makes the view invisible, and each clipping
    // ancestor narrows the rect. A view spanning x 300–400 in a 320-wide window gives a rect 20
    // wide.
    if (&view != window_ && view.window() != window_) return {};
    window_->layoutIfNeeded();
    ui::Rect visible = windowRect(view).intersection(window_->bounds());
    for (const ui::View* v = &view; v; v = v->superview().get()) {
        if (!shown(*v)) return {};
        if (v != &view && v->clipsToBounds()) visible = visible.intersection(windowRect(*v));
    }
    return visible;
}

std::vector<Robot::ViewPtr> Robot::findAllPath(const std::string& path) const {
    // Each step searches inside the previous step's matches. The first step may match the window
    // itself; later steps match only descendants. A step's search stops at the first matching view
    // on each branch, so it never matches inside one of its own matches. An index picks the nth
    // match within each scope, and an index out of range adds nothing.
    auto steps = parsePath(path);
    window_->layoutIfNeeded();
    auto matches = [](const ui::View& v, const PathStep& s) {
        // A step matches either the view's own class or the class of the controller whose view it
        // is, so a path can name screens.
        if (s.name == "*" || v.className() == s.name) return true;
        return controllerClassName(v) == s.name;
    };
    // The outermost shown views inside `scope` (and `scope` itself when asked) matching `s`.
    std::function<void(const ui::View&, const PathStep&, bool, std::vector<ViewPtr>&)> collect =
        [&](const ui::View& scope, const PathStep& s, bool self, std::vector<ViewPtr>& out) {
            if (!shown(scope)) return;
            if (self && matches(scope, s)) {
                out.push_back(const_cast<ui::View&>(scope).shared_from_this());
                return;
            }
            for (const auto& sub : scope.subviews()) collect(*sub, s, true, out);
        };
    std::vector<ViewPtr> current;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::vector<ViewPtr> next;
        auto addFrom = [&](const ui::View& scope, bool self) {
            std::vector<ViewPtr> here;
            collect(scope, steps[i], self, here);
            if (steps[i].index >= 0) {
                if (static_cast<std::size_t>(steps[i].index) < here.size()) next.push_back(here[steps[i].index]);
            } else {
                next.insert(next.end(), here.begin(), here.end());
            }
        };
        if (i == 0)
            addFrom(*window_, true);
        else
            for (auto& scope : current) addFrom(*scope, false);
        current = std::move(next);
        if (current.empty()) break;
    }
    // The steps test only hidden flags and alpha; clipping and positions outside the window are
    // checked here.
    std::erase_if(current, [&](const ViewPtr& v) { return !isVisible(*v); });
    return current;
}

Robot::ViewPtr Robot::findPath(const std::string& path) const {
    auto all = findAllPath(path);
    if (all.empty()) fail("no visible view at class path \"" + path + "\"");
    return all.back();
}

Robot::ViewPtr Robot::findTarget(const std::string& pathOrText) const {
    // A string made only of letters, digits, '_', '/', '*', '[' and ']' is tried as a class path
    // first. A parse error or an empty result falls back to an exact text match. "Done" therefore
    // finds a view of class Done before a button titled Done, while "Save changes" (it has a
    // space) is matched as text only.
    bool pathLike = !pathOrText.empty() && std::all_of(pathOrText.begin(), pathOrText.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '/' || c == '*' || c == '[' || c == ']';
    });
    if (pathLike) {
        try {
            auto all = findAllPath(pathOrText);
            if (!all.empty()) return all.back();
        } catch (const RobotError&) {
            // not a well-formed path: try it as a text
        }
    }
    if (auto v = query([&](const ui::View& v) { return v.text() == pathOrText; })) return v;
    fail("no visible view at class path or with text " + quoteText(pathOrText));
}

// ---------------------------------------------------------------------------------------------
// failing, output

void Robot::fail(const std::string& what) const {
    std::string screen = dump();
    // Counts lines up to the limit. For a 200-line dump, pos stops just past the 120th newline and
    // the rest is replaced by "  ...". A dump of 120 lines or fewer is kept whole, whether or not
    // its last line ends in a newline.
    std::size_t lines = 0, pos = 0;
    while (pos < screen.size() && lines < kMaxScreenLines) {
        pos = screen.find('\n', pos);
        if (pos == std::string::npos) break;
        ++pos;
        ++lines;
    }
    if (pos < screen.size()) screen = screen.substr(0, pos) + "  ...\n";
    throw RobotError("Robot: " + what + "\nOn screen:\n" + screen);
}

std::string Robot::dump(DumpOptions options) const {
    window_->layoutIfNeeded();
    return dumpView(*window_, options);
}

namespace {
// A function-local static exists before its first use whatever order static initialisers run in,
// and every Robot shares it.
Robot::ScreenshotHook& screenshotHook() {
    static Robot::ScreenshotHook hook;
    return hook;
}
}  // namespace

void Robot::setScreenshotHook(ScreenshotHook hook) { screenshotHook() = std::move(hook); }
bool Robot::hasScreenshotHook() { return static_cast<bool>(screenshotHook()); }

void Robot::installRenderer() {
    setScreenshotHook([](const ui::View& root, const std::string& path, std::string* error) {
        return paint::renderToPng(root, path, kScreenshotScale, error);
    });
}

// Missing and failing renderers are reported through the return value and error, not thrown. A
// hook that fails without giving a reason gets a generic message naming the path.
bool Robot::screenshot(const std::string& path, std::string* error) const {
    auto& hook = screenshotHook();
    if (!hook) {
        if (error) *error = "screenshots are not available: no renderer is installed";
        return false;
    }
    window_->layoutIfNeeded();
    std::string why;
    bool ok = hook(*window_, path, &why);
    if (!ok && error) *error = why.empty() ? "the renderer could not draw " + path : why;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// time

void Robot::advance(double seconds) {
    auto& loop = base::RunLoop::main();
    // A virtual clock jumps straight to the end. A real clock runs in rounds of at most one frame,
    // re-reading the loop's time each round. Each round is given a timeout in whole milliseconds:
    // min(left, 1/60 s) truncated, with a floor of 1. So 40 ms left gives 16 ms, and 0.4 ms left
    // gives 1 ms. A negative duration runs no rounds.
    if (loop.isVirtualClock()) {
        loop.advance(seconds);
    } else {
        // Time passes as on a screen: the window is laid out between rounds of the loop, as a
        // display lays it out for every frame, so that what a layout starts (a row fetching its
        // picture) runs while the time passes, not after it.
        constexpr double kFrameSeconds = 1.0 / 60;
        const double end = loop.now() + std::max(0.0, seconds);
        for (double left = end - loop.now(); left > 0; left = end - loop.now()) {
            loop.runOnce(std::max(1, static_cast<int>(std::min(left, kFrameSeconds) * 1000.0)));
            window_->layoutIfNeeded();
        }
    }
    window_->layoutIfNeeded();
}

bool Robot::waitUntil(const std::function<bool()>& done, double realSeconds) {
    // Returns false on timeout. The window is laid out either way, so a failure dump shows the
    // current screen.
    bool ok = base::RunLoop::main().runUntil(done, realSeconds);
    window_->layoutIfNeeded();
    return ok;
}

void Robot::waitFor(const std::function<bool()>& done, const std::string& description, double realSeconds) {
    if (!waitUntil(done, realSeconds)) fail("timed out after " + formatNumber(realSeconds) + " s waiting for " + description);
}

void Robot::waitForRequests(const std::function<std::size_t()>& requestCount, std::size_t count,
                            const std::string& description, double realSeconds) {
    // seen keeps the last count read, for the error message. Waiting for 3 and timing out at 2
    // reports "(got 2)".
    std::size_t seen = 0;
    bool ok = waitUntil(
        [&] {
            seen = requestCount();
            return seen >= count;
        },
        realSeconds);
    if (!ok)
        fail("timed out after " + formatNumber(realSeconds) + " s waiting for " + std::to_string(count) + " " +
             description + " (got " + std::to_string(seen) + ")");
}

}  // namespace automation

// ---------------------------------------------------------------------------------------------
// touches

namespace automation {

void Robot::settle() {
    // Queued main-loop work runs, and then the window is laid out, so an action's results are on
    // screen before the next query.
    base::RunLoop::main().drain();
    window_->layoutIfNeeded();
}

Robot::ViewPtr Robot::hitAt(ui::Point p) const {
    window_->layoutIfNeeded();
    return window_->hitTest(p);
}

// The centre of the visible part, not of the frame, so a half-clipped view is tapped where it
// shows. A view visible over x 300–320 gives x = 310.
ui::Point Robot::centreOf(const ViewPtr& view, const char* action) const {
    if (!view) fail(std::string(action) + ": no view was given");
    ui::Rect r = visibleRect(*view);
    if (r.isEmpty()) fail(std::string("cannot ") + action + " " + describeView(*view) + ": it is not visible");
    return ui::Point{r.midX(), r.midY()};
}

// One finger down and up at `p` on `hit`: `tapCount` counts the taps of a multi-tap so far.
void Robot::sendTouches(const ViewPtr& hit, ui::Point p, int tapCount, double holdSeconds) {
    std::vector<ui::Touch> touches{ui::Touch{hit->convertPointFrom(p, nullptr), p, tapCount}};
    hit->touchesBegan(touches);
    if (holdSeconds > 0) base::RunLoop::main().advance(holdSeconds);
    // The location is recomputed after the hold because the view may have moved while time passed.
    // The window point stays p.
    touches[0].location = hit->convertPointFrom(p, nullptr);
    hit->touchesEnded(touches);
}

void Robot::tapAt(ui::Point p, int tapCount) {
    // A point outside the bounds fails before any hit test.
    if (!window_->bounds().contains(p))
        fail("cannot tap at (" + formatNumber(p.x) + ", " + formatNumber(p.y) + "): outside the window");
    window_->layoutIfNeeded();
    window_->tapAt(p, tapCount);
    settle();
}

void Robot::tap(const ViewPtr& view) { tapAt(centreOf(view, "tap")); }

void Robot::tap(const std::string& text) {
    // Tried in order: a control with this title, then any view whose text equals it, then an
    // accessibility element with this label, such as a segment drawn inside a single view.
    ViewPtr v = query(isButtonTitled(text));
    if (!v) v = query([&](const ui::View& x) { return x.text() == text; });
    if (v) return tap(v);
    ui::Point centre;
    if (!centreOfElement(text, centre)) fail("no visible button, view or segment with text " + quoteText(text));
    tapAt(centre);
}

bool Robot::centreOfElement(const std::string& label, ui::Point& centre) const {
    bool found = false;
    // Element frames are in their view's coordinates. Each is converted to window coordinates and
    // clipped to the view's visible rect, so a partly hidden element is aimed at where it shows.
    for (const auto& view : findAll([](const ui::View& v) { return !v.accessibilityElements().empty(); })) {
        const ui::Rect seen = visibleRect(*view);
        for (const auto& element : view->accessibilityElements()) {
            if (element.label != label) continue;
            const ui::Rect r = view->convertRectTo(element.frame, nullptr).intersection(seen);
            if (r.isEmpty()) continue;
            centre = ui::Point{r.midX(), r.midY()};  // later views lie in front
            found = true;
        }
    }
    return found;
}

void Robot::tapTag(int tag) { tap(findTag(tag)); }

void Robot::tapPath(const std::string& path) { tap(findPath(path)); }

void Robot::doubleTap(const ViewPtr& view) {
    ui::Point p = centreOf(view, "double-tap");
    auto hit = hitAt(p);
    bool recognisers = false;
    // The search climbs from the view hit and stops at the first view that has a tap recogniser.
    for (ui::View* v = hit.get(); v && !recognisers; v = v->superview().get())
        for (auto& g : v->gestureRecognizers())
            if (dynamic_cast<ui::TapGestureRecognizer*>(g.get())) recognisers = true;
    // Tap recognisers see the whole double tap at once (a single-tap one waiting for a double-tap
    // one stays silent); without them the view gets the touches of both taps.
    if (!recognisers) {
        window_->tapAt(p, 1);
        // The settle between the two taps lets the first tap's results run before the second one
        // arrives.
        settle();
    }
    tapAt(p, 2);
}

void Robot::longPress(const ViewPtr& view, double seconds) {
    ui::Point p = centreOf(view, "long-press");
    auto hit = hitAt(p);
    // When nothing is hit, time still passes, as for a finger held on empty space.
    if (!hit) {
        advance(seconds);
        return;
    }
    std::vector<std::pair<std::shared_ptr<ui::GestureRecognizer>, ui::View*>> presses;
    // Enabled long-press recognisers are collected from the view hit outward, each paired with the
    // view it belongs to so that the point can be converted.
    for (ui::View* v = hit.get(); v; v = v->superview().get())
        for (auto& g : v->gestureRecognizers())
            if (auto* lp = dynamic_cast<ui::LongPressGestureRecognizer*>(g.get()); lp && lp->isEnabled())
                presses.emplace_back(g, v);
    // Without recognisers the view hears touchesBegan, time passes with the finger down, and then
    // it hears touchesEnded.
    if (presses.empty()) {
        sendTouches(hit, p, 1, seconds);
        settle();
        return;
    }
    // The finger stays down for the whole time, then the nearest recogniser that accepts the
    // press takes it; when none does, the view gets the touches.
    base::RunLoop::main().advance(seconds);
    for (auto& [g, v] : presses) {
        if (static_cast<ui::LongPressGestureRecognizer&>(*g).simulateLongPress(v->convertPointFrom(p, nullptr), seconds)) {
            settle();
            return;
        }
    }
    // The hold time has already passed, so no second hold is added.
    sendTouches(hit, p, 1, 0);
    settle();
}

namespace {
// The first enabled recogniser of type G on `hit` or around it that `offer` recognises with.
template <class G>
bool offerGesture(ui::View* hit, const std::function<bool(G&, ui::View&)>& offer) {
    // Each view's recogniser list is copied before the loop, so an offer that adds or removes
    // recognisers cannot disturb it. The search starts at the view hit and climbs, and the first
    // recogniser that accepts ends it.
    for (ui::View* v = hit; v; v = v->superview().get())
        for (auto& g : std::vector<std::shared_ptr<ui::GestureRecognizer>>(v->gestureRecognizers()))
            if (auto* typed = dynamic_cast<G*>(g.get()); typed && typed->isEnabled() && offer(*typed, *v)) return true;
    return false;
}

// Only the four single directions have names; a combined mask gives "?".
const char* directionName(unsigned d) {
    switch (d) {
    case ui::SwipeDirection::Left: return "left";
    case ui::SwipeDirection::Right: return "right";
    case ui::SwipeDirection::Up: return "up";
    case ui::SwipeDirection::Down: return "down";
    default: return "?";
    }
}

bool isScrollView(const ui::View& v) { return dynamic_cast<const ui::ScrollView*>(&v) != nullptr; }
}  // namespace

void Robot::swipe(const ViewPtr& view, unsigned direction) {
    ui::Point p = centreOf(view, "swipe");
    auto hit = hitAt(p);
    // A swipe recogniser must include the direction in its mask and then accept the swipe.
    // Otherwise the nearest scroll view is used, searching from the view hit, or from the given
    // view when nothing was hit.
    bool taken = hit && offerGesture<ui::SwipeGestureRecognizer>(hit.get(), [&](auto& g, ui::View& v) {
        return (g.direction() & direction) && g.simulateSwipe(direction, v.convertPointFrom(p, nullptr));
    });
    if (taken) {
        settle();
        return;
    }
    ViewPtr sv;
    for (ViewPtr v = hit ? hit : view; v && !sv; v = v->superview())
        if (isScrollView(*v)) sv = v;
    if (!sv)
        fail("nothing at " + describeView(*view) + " takes a swipe " + directionName(direction));
    // A flick: the finger travels a third of the scroll view and lifts while moving fast; the
    // content goes on against the finger's direction.
    ui::Rect r = visibleRect(*sv);
    // Swiping left on a scroll view 300 wide gives dx = -100. The finger moves to p - 50, lifts at
    // p - 100, and the velocity x is +1500, opposite to the finger.
    double dx = 0, dy = 0;
    if (direction == ui::SwipeDirection::Left) dx = -r.width() / 3;
    if (direction == ui::SwipeDirection::Right) dx = r.width() / 3;
    if (direction == ui::SwipeDirection::Up) dy = -r.height() / 3;
    if (direction == ui::SwipeDirection::Down) dy = r.height() / 3;
    const double speed = 1500;  // points per second
    ui::Point velocity{dx == 0 ? 0 : (dx < 0 ? speed : -speed), dy == 0 ? 0 : (dy < 0 ? speed : -speed)};
    window_->beginDrag(p);
    window_->dragTo(ui::Point{p.x + dx / 2, p.y + dy / 2});
    window_->endDrag(ui::Point{p.x + dx, p.y + dy}, velocity);
    settle();
}

void Robot::pinch(const ViewPtr& view, double scale) {
    ui::Point p = centreOf(view, "pinch");
    auto hit = hitAt(p);
    bool taken = hit && offerGesture<ui::PinchGestureRecognizer>(hit.get(), [&](auto& g, ui::View& v) {
        return g.simulatePinch(scale, 0, v.convertPointFrom(p, nullptr));
    });
    if (!taken) {
        ViewPtr sv;
        for (ViewPtr v = hit ? hit : view; v && !sv; v = v->superview())
            if (isScrollView(*v)) sv = v;
        auto* scroll = static_cast<ui::ScrollView*>(sv.get());
        // Without a pinch recogniser, only a scroll view whose delegate names a view to zoom can
        // take the pinch.
        if (!scroll || !scroll->delegate() || !scroll->delegate()->viewForZoomingInScrollView(*scroll))
            fail("nothing at " + describeView(*view) + " takes a pinch");
        scroll->pinch(scale);
    }
    settle();
}

void Robot::twist(const ViewPtr& view, double radians) {
    ui::Point p = centreOf(view, "twist");
    auto hit = hitAt(p);
    bool taken = hit && offerGesture<ui::RotationGestureRecognizer>(hit.get(), [&](auto& g, ui::View& v) {
        return g.simulateRotation(radians, 0, v.convertPointFrom(p, nullptr));
    });
    // Unlike swipe and pinch, a turn has no scroll view fallback.
    if (!taken) fail("nothing at " + describeView(*view) + " takes a two-finger turn");
    settle();
}

// ---------------------------------------------------------------------------------------------
// device

void Robot::rotate(ui::DeviceOrientation o) {
    // The key window turns with the device by itself; a window that is not key is turned here.
    ui::Device::current().setOrientation(o);
    if (!window_->isKeyWindow())
        if (auto io = ui::interfaceOrientationForDevice(o)) window_->rotateTo(*io);
    settle();
}

// ---------------------------------------------------------------------------------------------
// keyboard

namespace {
// Null when there is no first responder or when it is not a TextInput.
ui::TextInput* currentInput() { return dynamic_cast<ui::TextInput*>(ui::View::firstResponder().get()); }
}  // namespace

void Robot::type(const std::string& text) {
    auto* input = currentInput();
    if (!input) fail("cannot type " + quoteText(text) + ": no text input is first responder");
    input->insertText(text);
    settle();
}

void Robot::pressReturn() {
    auto* input = currentInput();
    if (!input) fail("cannot press return: no text input is first responder");
    input->pressReturn();
    settle();
}

void Robot::deleteBackward(int times) {
    // Even with a times of 0 or less, a text input must be first responder, though nothing is
    // deleted.
    auto* input = currentInput();
    if (!input) fail("cannot delete: no text input is first responder");
    for (int i = 0; i < times; ++i) {
        // Deleting may end editing (a delegate resigning the field): stop with it.
        input = currentInput();
        if (!input) break;
        input->deleteBackward();
    }
    settle();
}

// ---------------------------------------------------------------------------------------------
// scrolling

Robot::ViewPtr Robot::enclosingOfKind(const ViewPtr& view, const char* what, const Predicate& kind) const {
    if (!view) fail(std::string("no ") + what + " was given");
    // The view itself counts. fail throws when view is null or no view in the chain is of the
    // kind.
    for (ViewPtr v = view; v; v = v->superview())
        if (kind(*v)) return v;
    fail(describeView(*view) + " is not inside a " + what);
}

void Robot::drag(const ViewPtr& view, double dx, double dy) {
    ui::Point start = centreOf(view, "drag");
    // The finger goes down on the view, moves in even steps, and comes to rest before it lifts
    // (no fling). The window sends it to the scroll view under the finger, or as touches to the
    // view under it.
    window_->layoutIfNeeded();
    window_->beginDrag(start);
    const int steps = 10;
    // With dx = 100, moves land at +10, +20 … +100. The lift at +100 uses the default velocity,
    // and because it equals the last move, endDrag does not send it again.
    for (int i = 1; i <= steps; ++i) window_->dragTo(ui::Point{start.x + dx * i / steps, start.y + dy * i / steps});
    window_->endDrag(ui::Point{start.x + dx, start.y + dy});
    settle();
}

// ---------------------------------------------------------------------------------------------
// lists

namespace {
bool isTableView(const ui::View& v) { return dynamic_cast<const ui::TableView*>(&v) != nullptr; }
}  // namespace

void Robot::selectRow(std::size_t section, std::size_t row, const ViewPtr& tableView) {
    // tableView may be any view inside the table. Without one, the front-most table on screen is
    // used.
    ViewPtr tv = tableView ? enclosingOfKind(tableView, "table view", isTableView)
                           : find(isTableView, "table view");
    auto& table = static_cast<ui::TableView&>(*tv);
    ui::IndexPath path{static_cast<int>(section), static_cast<int>(row)};
    // Indices beyond int range fail the same way an invalid path does, and the message lists the
    // row count of each section.
    if (section > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        row > static_cast<std::size_t>(std::numeric_limits<int>::max()) || !table.isValid(path)) {
        int sections = table.numberOfSections();
        std::string counts;
        for (int s = 0; s < sections; ++s)
            counts += (s ? ", " : "") + std::to_string(table.numberOfRowsInSection(s));
        fail("no row " + path.description() + " in " + describeView(table) + " (rows per section: " +
             (counts.empty() ? "no sections" : counts) + ")");
    }
    // A person scrolls until the whole row shows, then taps it.
    window_->layoutIfNeeded();
    ui::Rect rowRect = table.convertRectTo(table.rectForRowAtIndexPath(path), nullptr);
    ui::Rect seen = visibleRect(table);
    // A row counts as showing only when it lies wholly inside the table's visible rect. Otherwise
    // it is scrolled to the middle without animation, and settle lets the table lay out before the
    // cell is looked up.
    if (seen.intersection(rowRect) != rowRect) {
        table.scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Middle, false);
        settle();
    }
    auto cell = table.cellForRowAtIndexPath(path);
    if (!cell) fail("row " + path.description() + " of " + describeView(table) + " has no cell on screen");
    tap(cell);
}

// ---------------------------------------------------------------------------------------------
// bars

void Robot::pressBarItem(const std::string& title) {
    // What a bar shows for an item is a control titled like it (the back button too). The client
    // draws its screens' navigation bars itself, as a title bar of its own class, which this layer
    // knows by name only.
    auto inBar = [](const ui::View& v) {
        // A view counts as in a bar when any ancestor, at any depth, is a Toolbar, a NavigationBar
        // or a view of class CustomNavigationBar.
        for (auto s = v.superview(); s; s = s->superview())
            if (dynamic_cast<const ui::Toolbar*>(s.get()) || dynamic_cast<const ui::NavigationBar*>(s.get()) ||
                s->className() == "CustomNavigationBar")
                return true;
        return false;
    };
    auto isTitled = isButtonTitled(title);
    auto view = query([&](const ui::View& v) { return isTitled(v) && inBar(v); });
    if (!view) {
        std::string titles;
        // On failure, the texts of every control inside a bar are listed so the message shows what
        // could be pressed.
        for (auto& v : findAll([&](const ui::View& v) { return dynamic_cast<const ui::Control*>(&v) && inBar(v); }))
            titles += (titles.empty() ? "" : ", ") + quoteText(v->text());
        fail("no bar item titled " + quoteText(title) + " (bar items on screen: " +
             (titles.empty() ? "none" : titles) + ")");
    }
    tap(view);
}

}  // namespace automation

// ---------------------------------------------------------------------------------------------
// alerts and sheets

namespace automation {

void Robot::answerAlert(const std::string& title) {
    auto isBox = [](const ui::View& v) {
        return dynamic_cast<const ui::AlertView*>(&v) || dynamic_cast<const ui::ActionSheet*>(&v);
    };
    // The newest is the front-most one on screen; one shown without a window is answered too.
    ViewPtr box = query(isBox);
    // The global lists are used only when no box is found on screen. There alerts come before
    // sheets, while the on-screen search takes whichever box is front-most.
    if (!box) {
        auto alerts = ui::AlertView::visibleAlerts();
        auto sheets = ui::ActionSheet::visibleSheets();
        if (!alerts.empty()) box = alerts.back();
        else if (!sheets.empty()) box = sheets.back();
    }
    if (!box) fail("no alert or action sheet is shown (looked for a button titled " + quoteText(title) + ")");

    auto* alert = dynamic_cast<ui::AlertView*>(box.get());
    auto* sheet = dynamic_cast<ui::ActionSheet*>(box.get());
    // box came from isBox or from one of the two lists, so exactly one of alert and sheet is set
    // here.
    int index = alert ? alert->indexOfButtonWithTitle(title) : sheet->indexOfButtonWithTitle(title);
    if (index < 0) {
        int count = alert ? alert->numberOfButtons() : sheet->numberOfButtons();
        std::string titles;
        for (int i = 0; i < count; ++i)
            titles += (i ? ", " : "") + quoteText(alert ? alert->buttonTitleAtIndex(i) : sheet->buttonTitleAtIndex(i));
        fail("the " + std::string(alert ? "alert " : "action sheet ") +
             quoteText(alert ? alert->title() : sheet->title()) + " has no button titled " + quoteText(title) +
             " (its buttons: " + (titles.empty() ? "none" : titles) + ")");
    }
    // A finger on the button's view when it shows; the button itself otherwise.
    const auto& views = alert ? alert->buttonViews() : sheet->buttonViews();
    // A visible button view with the title is tapped through the window as a finger would. Only
    // when none shows is the button pressed by index.
    for (const auto& b : views) {
        if (b->text() == title && isVisible(*b)) {
            tap(b);
            return;
        }
    }
    bool pressed = alert ? alert->clickButton(index) : sheet->clickButton(index);
    if (!pressed) fail("the button " + quoteText(title) + " cannot be pressed (disabled)");
    settle();
}

// ---------------------------------------------------------------------------------------------
// pickers

void Robot::pickRow(std::size_t component, std::size_t row, const ViewPtr& picker) {
    auto isPicker = [](const ui::View& v) { return dynamic_cast<const ui::PickerView*>(&v) != nullptr; };
    ViewPtr pv = picker ? enclosingOfKind(picker, "picker", isPicker) : find(isPicker, "picker");
    auto& p = static_cast<ui::PickerView&>(*pv);
    // Both indices are range-checked before they are cast to int, so huge size_t values fail
    // instead of wrapping. A false result from pickRow, which takes the row before the component,
    // also fails with the row count of each component.
    bool inRange = component < static_cast<std::size_t>(p.numberOfComponents()) &&
                   row < static_cast<std::size_t>(p.numberOfRowsInComponent(static_cast<int>(component)));
    if (!inRange || !p.pickRow(static_cast<int>(row), static_cast<int>(component))) {
        std::string counts;
        for (int c = 0; c < p.numberOfComponents(); ++c)
            counts += (c ? ", " : "") + std::to_string(p.numberOfRowsInComponent(c));
        fail("no row " + std::to_string(row) + " in component " + std::to_string(component) + " of " +
             describeView(p) + " (rows per component: " + (counts.empty() ? "no components" : counts) + ")");
    }
    settle();
}

}  // namespace automation
