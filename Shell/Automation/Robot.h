#pragma once
// The Robot acts on a window's view tree as a person would: it finds what is on screen and
// taps, types, drags, answers alerts and lets time pass. Tests and the headless shell use it.
//
// Finding. Only visible views are found: not hidden, not transparent (alpha below 0.01, which
// hit testing treats as invisible; the view and everything around it), and at least partly inside the window and inside every clipping superview. When
// several views match, the front-most one (drawn last) is taken, which is the one a person
// would reach. Texts are View::text(); a button's text is its current title.
//
// Class paths name views by class, outermost first, steps separated by "/":
//
//     NavigationController/ListController/TableView/TableViewCell[2]/Label
//
// - A step is a name, "*" (any view), or either followed by "[n]".
// - A name matches a view whose className() is the name, or whose view controller's
//   className() is the name (the controller's own view stands for the controller).
// - Each step is searched for inside the view the step before it matched, at any depth. Inside
//   one match the search takes the outermost views that match and does not look inside them for
//   the same step, so "TableViewCell" lists the cells of a table, not views nested in a cell.
// - "[n]" keeps the n-th of those matches (counting from 0, in tree order), like a table's rows.
// - The first step is searched for in the whole window, the window included.
//
// Failing. Every action whose target is missing throws RobotError. Its message names what was
// looked for and lists what is on screen (the view dump of the visible views), so a test fails
// with the reason in its output (a gtest test reports the exception as its failure).
//
// Time. advance() moves the run loop's virtual clock. waitUntil() runs the loop for real time,
// because HTTP exchanges with a server happen on real sockets.
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/UI/Device.h"
#include "Platform/Geometry/Geometry.h"
#include "Shell/Automation/ViewDump.h"

namespace ui {
class View;
class Window;
}  // namespace ui

namespace automation {

class RobotError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TextMatch { Exact, Contains };

class Robot {
public:
    using Predicate = std::function<bool(const ui::View&)>;
    using ViewPtr = std::shared_ptr<ui::View>;

    // The window must outlive the Robot.
    explicit Robot(ui::Window& window);

    ui::Window& window() const { return *window_; }

    // ---- finding (visible views only) ----
    // Every visible view matching `pred`, in tree order (back to front).
    std::vector<ViewPtr> findAll(const Predicate& pred) const;
    // The front-most visible match; throws RobotError naming `description` when there is none.
    ViewPtr find(const Predicate& pred, const std::string& description) const;
    // Null instead of throwing.
    ViewPtr query(const Predicate& pred) const;

    ViewPtr findText(const std::string& text, TextMatch match = TextMatch::Exact) const;
    // A button (or bar item view) whose current title is `title`.
    ViewPtr findButton(const std::string& title) const;
    ViewPtr findTag(int tag) const;
    ViewPtr findPath(const std::string& path) const;
    std::vector<ViewPtr> findAllPath(const std::string& path) const;  // throws on a malformed path
    // A class path when the text is one that matches, otherwise a view with exactly that text.
    ViewPtr findTarget(const std::string& pathOrText) const;

    bool hasText(const std::string& text, TextMatch match = TextMatch::Exact) const;
    bool isVisible(const ui::View& view) const;
    // The part of `view` a person can see, in window coordinates (empty when not visible).
    ui::Rect visibleRect(const ui::View& view) const;

    // ---- touches ----
    // Taps the centre of the visible part of `view` through the window's hit testing, so a view
    // lying over it takes the tap instead, as it would for a person.
    void tap(const ViewPtr& view);
    // Taps the front-most visible button titled `text`, else the front-most view showing `text`,
    // else the front-most visible part of a view labelled `text` (a segment of a segmented
    // control, a tab of a drawn tab grid: ui::AccessibilityElement).
    void tap(const std::string& text);
    void tapTag(int tag);
    void tapPath(const std::string& path);
    // Taps a point in window coordinates (one outside the window fails).
    void tapAt(ui::Point windowPoint, int tapCount = 1);
    void doubleTap(const ViewPtr& view);
    // Holds a touch on the view for `seconds` (on the run loop's clock), then lifts it.
    void longPress(const ViewPtr& view, double seconds = 1.0);
    // A swipe across the view (`direction`: one ui::SwipeDirection bit). A swipe recogniser on
    // the view or around it takes it; otherwise a scroll view around it is flicked that way.
    void swipe(const ViewPtr& view, unsigned direction);
    // A pinch to `scale`: a pinch recogniser on the view or around it, else a zooming scroll view.
    void pinch(const ViewPtr& view, double scale);
    // Two fingers on the view turn by `radians` and lift: a rotation recogniser on the view or
    // around it takes it.
    void twist(const ViewPtr& view, double radians);

    // ---- keyboard ----
    // Types into the first responder (a text field or text view) as the keyboard does, each
    // change offered to its delegate; throws when no text input is first responder.
    void type(const std::string& text);
    void pressReturn();
    void deleteBackward(int times = 1);

    // ---- scrolling and lists ----
    // A finger goes down on the centre of `view`, moves by (dx, dy) points and lifts, through
    // the window as a person's would: a scroll view under the finger is dragged (dragging up,
    // dy < 0, shows content further down); any other view gets the touches, as a drawing view
    // takes a stroke.
    void drag(const ViewPtr& view, double dx, double dy);
    // Taps the cell of (section, row) in `tableView` (or the front-most table when null),
    // scrolling it into view first.
    void selectRow(std::size_t section, std::size_t row, const ViewPtr& tableView = nullptr);
    // Turns a picker's component to `row`, as a person would (the delegate hears of it), in
    // `picker` (or the picker around it) or the front-most picker when null.
    void pickRow(std::size_t component, std::size_t row, const ViewPtr& picker = nullptr);

    // ---- alerts, sheets, bars ----
    // Presses `title` on the newest alert or action sheet on screen.
    void answerAlert(const std::string& title);
    // Presses the bar button item or toolbar item titled `title` (navigation bars included, the
    // title bar the client draws for its screens too).
    void pressBarItem(const std::string& title);

    // ---- device ----
    // Turns the device; the window's screens get the rotation calls when they allow it.
    void rotate(ui::DeviceOrientation orientation);

    // ---- time ----
    // Moves the virtual clock forward (see base::RunLoop::advance); on the real clock runs the
    // loop for that time, laying the window out between its rounds as a display would.
    void advance(double seconds);
    // How long a wait runs by default before it gives up: a wait ends when its event comes, so
    // this is only a backstop against a hang, far enough for a loaded machine and a sanitizer
    // build, and inside the test runner's 120 s per test.
    static constexpr double kWaitBackstop = 60;
    // Runs the loop until `done` or `realSeconds` of real time passed; returns done().
    bool waitUntil(const std::function<bool()>& done, double realSeconds = kWaitBackstop);
    // The same, but throws RobotError naming `description` on time-out.
    void waitFor(const std::function<bool()>& done, const std::string& description,
                 double realSeconds = kWaitBackstop);
    // Waits until `server` has received `count` requests of command `opt` in all (any request
    // when `opt` is empty), running the loop so that the client's requests go out. Any server that
    // counts its requests will do; the robot itself knows none.
    template <class Server>
        requires requires(const Server& s, const std::string& o) {
            s.requestCount();
            s.requestsFor(o).size();
        }
    void waitForRequests(const Server& server, const std::string& opt, std::size_t count = 1,
                         double realSeconds = kWaitBackstop) {
        waitForRequests([&] { return opt.empty() ? server.requestCount() : server.requestsFor(opt).size(); }, count,
                        opt.empty() ? std::string("request(s)") : "request(s) of command " + quoteText(opt),
                        realSeconds);
    }
    // The same for any count the caller can read (`description` names it in the failure).
    void waitForRequests(const std::function<std::size_t()>& requestCount, std::size_t count,
                         const std::string& description, double realSeconds = kWaitBackstop);

    // ---- output ----
    // The dump of the window (hidden views left out unless asked).
    std::string dump(DumpOptions options = {true, -1}) const;
    // Draws the window into a PNG at `path` through the screenshot hook. Returns false with a
    // reason when no renderer is installed or drawing failed.
    bool screenshot(const std::string& path, std::string* error = nullptr) const;

    // The renderer installs this hook: draw `root` into a PNG at `path`; false + `error` on failure.
    using ScreenshotHook = std::function<bool(const ui::View& root, const std::string& path, std::string* error)>;
    static void setScreenshotHook(ScreenshotHook hook);
    static bool hasScreenshotHook();
    // Installs gfx::Renderer as the screenshot hook, drawing at kScreenshotScale.
    static void installRenderer();
    static constexpr double kScreenshotScale = 2;

    // Throws RobotError with `what` and the visible views on screen.
    [[noreturn]] void fail(const std::string& what) const;

    // A control (button, bar item view) whose current title is `title`.
    static Predicate isButtonTitled(const std::string& title);

private:
    void settle();  // runs what the last action queued and lays the window out
    // The hit view at `p`, after laying out; null when nothing takes touches there.
    ViewPtr hitAt(ui::Point p) const;
    ui::Point centreOf(const ViewPtr& view, const char* action) const;
    // The centre of the visible part of the front-most part labelled `label`; false when none shows.
    bool centreOfElement(const std::string& label, ui::Point& centre) const;
    void sendTouches(const ViewPtr& hit, ui::Point windowPoint, int tapCount, double holdSeconds);
    ViewPtr enclosingOfKind(const ViewPtr& view, const char* what, const Predicate& kind) const;

    ui::Window* window_;
};

}  // namespace automation
