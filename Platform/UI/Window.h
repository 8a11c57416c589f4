#pragma once
// The window: the root of a view tree shown on the screen. From back to front it holds the root
// view controller's view (sized to the window), the views of presented screens, any views the
// client adds itself (the loading label, the progress overlay), and the layer of alerts and action
// sheets (hidden while empty; while shown it takes every touch outside them, as a modal layer
// does). That layer stays the front-most subview whatever the client adds or brings to the front
// later, so a box is never covered by a loading view and always takes its taps.
//
// The window turns touches into view events: tapAt hit-tests a point and sends touchesBegan /
// touchesEnded to the view hit (controls react to these) and its gesture recognisers; drags go
// to the nearest scroll view under the finger, or as touches to the view hit. A touch belongs to
// the view hit where it went down for its whole life: a finger that goes down and lifts later
// (touchDown / touchUp, or a drag) is heard by that view alone, whatever lies under the finger
// when it lifts. The key window rotates with the device when its root screen supports the new
// orientation.
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

namespace ui {

class ScrollView;

class Window : public View {
public:
    static constexpr double kRotationDuration = 0.3;

    // An empty frame means the screen's bounds.
    explicit Window(Rect frame = {});
    ~Window() override;
    static std::shared_ptr<Window> create(Rect frame = {}) { return std::make_shared<Window>(frame); }
    std::string className() const override { return "Window"; }
    bool isWindow() const override { return true; }

    // ---- root screen ----
    ViewControllerPtr rootViewController() const { return root_; }
    // The old root's view leaves, the new one's fills the window. On a visible window the old
    // root disappears and the new one appears.
    void setRootViewController(ViewControllerPtr vc);

    // ---- key and visible ----
    // Shows the window, makes it the key window, and lets its root screen appear.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    bool isVisible() const { return visible_; }
    static std::shared_ptr<Window> keyWindow();

    // ---- layers ----
    // The layer alerts and sheets live in; always the window's front-most subview once the window
    // has been shown.
    const std::shared_ptr<View>& overlayView() const { return overlay_; }
    // Adds `view` to the overlay layer (front-most) and shows the layer.
    void addOverlay(const std::shared_ptr<View>& view);
    // Removes `view` from the overlay layer, hiding the layer once it is empty.
    void removeOverlay(View* view);
    // Adds a presented screen's view over the window, below the overlay layer.
    void addPresentedView(const std::shared_ptr<View>& view);
    // The keyboard's frame in window coordinates (empty while it is hidden).
    Rect keyboardFrame() const;

    // ---- touches ----
    // A tap at `point` (window coordinates). A control under the finger (the view hit or one of
    // its superviews) takes the tap as touches. Otherwise the tap is offered to the gesture
    // recognisers of the view hit and its superviews; when none takes it (or the one that does
    // lets touches through), the view hit gets touchesBegan then touchesEnded. Returns the view
    // hit (null: nothing there).
    std::shared_ptr<View> tapAt(Point point, int tapCount = 1);
    // The same tap with the finger going down and lifting apart in time. The view hit when it
    // goes down keeps the touch: a control under the finger hears touchesBegan at once (it
    // highlights) and touchesEnded when it lifts, inside or outside it by then; any other view
    // gets the tap as tapAt gives it when the finger lifts. A view that left the window in
    // between hears touchesCancelled (a control) or nothing. A press that starts to move becomes
    // beginDrag at its point, of the same view. touchDown returns the view hit.
    std::shared_ptr<View> touchDown(Point point, int tapCount = 1);
    void touchUp(Point point);
    // A finger going down, moving and lifting. When a scroll view lies under the finger (the
    // view hit or one of its superviews) it is dragged; otherwise the view hit gets the touches.
    // With scroll views inside scroll views, the first move chooses: the innermost one that can
    // scroll along the move's main direction takes the drag (the innermost when none can).
    // beginDrag returns the view hit (null: nothing there). Begun where a finger went down
    // (touchDown) it drags the view that took the press, and a control that heard the press is
    // cancelled when a scroll view takes the drag.
    std::shared_ptr<View> beginDrag(Point point);
    void dragTo(Point point);
    // `velocity` (points per second of the content offset) is passed to a scroll view.
    void endDrag(Point point, Point velocity = {});
    // The scroll view being dragged, if any.
    std::shared_ptr<ScrollView> draggedScrollView() const { return dragScroll_.lock(); }

    // ---- rotation ----
    // Turns the interface to `o` when the root screen allows it: will-rotate hooks, the window
    // takes the size of the screen in that orientation (views follow by autoresizing), the
    // status bar turns, will-animate and did-rotate hooks. Returns whether it turned.
    bool rotateTo(InterfaceOrientation o, double duration = kRotationDuration);
    // Turns to the device's orientation, as a turn of the device does (the key window follows
    // each one): where a screen held the interface, once it lets go. Returns whether it turned;
    // a device lying flat names no orientation.
    bool turnToDevice();

protected:
    void didChangeSubviewOrder() override;

private:
    void installRoot();
    void keepOverlayInFront();
    void startPendingDrag(Point point);
    // The press not lifted yet, taken over by a tap's end or a drag (null: none).
    std::shared_ptr<View> takePress(bool& began);
    // Ends the press not lifted yet: a control that heard it is cancelled.
    void dropPress(Point point);

    ViewControllerPtr root_;
    std::shared_ptr<View> overlay_;
    bool visible_ = false;
    // A finger down that has neither lifted nor moved: the view it went down on, whether that
    // view heard touchesBegan (controls do at once), and the tap count.
    std::weak_ptr<View> pressed_;
    Point pressPoint_;
    bool pressBegan_ = false;
    int pressTapCount_ = 1;
    std::weak_ptr<View> touchTarget_;
    std::weak_ptr<ScrollView> dragScroll_;
    // Nested scroll views under a finger that has not moved yet, innermost first.
    std::vector<std::weak_ptr<ScrollView>> pendingScrolls_;
    Point dragStart_;
    Point lastDragPoint_;
    base::NotificationCenter::Token orientationToken_ = 0;
};

}  // namespace ui
