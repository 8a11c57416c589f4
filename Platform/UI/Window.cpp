/*
 * Holds a screen-filling view tree, keeps an overlay layer for alerts and sheets in front, swaps
 * root controllers with appearance callbacks, routes touches and turns the interface. Touches pass
 * through three kinds of state. A press (pressed_, pressBegan_, pressTapCount_) is set by
 * touchDown and used up once through takePress by touchUp, beginDrag or the next touchDown. A drag
 * target, either a scroll view (dragScroll_) or a touched view (touchTarget_), is set by beginDrag
 * and cleared by endDrag, and pendingScrolls_ holds nested scroll views until the first move picks
 * one. Views are held weakly, so a view freed during a gesture just stops hearing events.
 */
#include "Platform/UI/Window.h"

#include <algorithm>
#include <cmath>

#include "Platform/Base/Log.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/ScrollView.h"

namespace ui {
namespace {

// The device's orientation whose screen the interface's `o` shows (the interface turns against
// the device).
DeviceOrientation deviceOrientationFor(InterfaceOrientation o) {
    // Portrait, and any value not listed, falls to the default case and gives Portrait.
    switch (o) {
        case InterfaceOrientation::PortraitUpsideDown: return DeviceOrientation::PortraitUpsideDown;
        case InterfaceOrientation::LandscapeLeft: return DeviceOrientation::LandscapeRight;
        case InterfaceOrientation::LandscapeRight: return DeviceOrientation::LandscapeLeft;
        default: return DeviceOrientation::Portrait;
    }
}

// A non-empty frame is kept as given. An empty one takes the portrait screen size, with width and
// height swapped while the status bar is landscape: a 320×480 portrait screen gives {0, 0, 480,
// 320}.
Rect screenRect(Rect frame) {
    if (!frame.isEmpty()) return frame;
    Size p = Device::current().portraitScreenSize();
    return isLandscape(Application::shared().statusBarOrientation()) ? Rect{0, 0, p.height, p.width}
                                                                      : Rect{0, 0, p.width, p.height};
}

// Walks from v outward through its superviews, v included, and returns the innermost ScrollView
// whether or not it can scroll; null when there is none.
std::shared_ptr<ScrollView> enclosingScrollView(const std::shared_ptr<View>& v) {
    for (auto cur = v; cur; cur = cur->superview())
        if (auto sv = std::dynamic_pointer_cast<ScrollView>(cur)) return sv;
    return nullptr;
}

// The same outward walk as enclosingScrollView, stopping at the first Control.
std::shared_ptr<Control> enclosingControl(const std::shared_ptr<View>& v) {
    for (auto cur = v; cur; cur = cur->superview())
        if (auto c = std::dynamic_pointer_cast<Control>(cur)) return c;
    return nullptr;
}

// The first field is the point in v's own coordinates, converted from window coordinates (the null
// view). The second keeps the window point unchanged.
Touch touchFor(const View& v, Point windowPoint, int tapCount) {
    return Touch{v.convertPointFrom(windowPoint, nullptr), windowPoint, tapCount};
}

}  // namespace

// The overlay starts hidden and is not yet a subview. makeKeyAndVisible or addOverlay attaches it,
// and its autoresizing mask makes it follow the window's size through turns.
Window::Window(Rect frame) : View(screenRect(frame)) {
    overlay_ = View::create(bounds());
    overlay_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    overlay_->setBackgroundColor(Color::rgba(0, 0, 0, 0.4));
    overlay_->setHidden(true);
}

Window::~Window() {
    // A token of 0 means makeKeyAndVisible never registered the orientation observer, so there is
    // nothing to remove.
    if (orientationToken_) base::NotificationCenter::defaultCenter().removeToken(orientationToken_);
}

void Window::setRootViewController(ViewControllerPtr vc) {
    // Setting the current controller again does nothing, not even appearance callbacks. A null vc
    // clears the root.
    if (vc == root_) return;
    auto old = root_;
    bool shown = visible_;
    if (old && shown) old->beginAppearance(false, false);
    // The old view is removed only when it is loaded and is still a direct subview of this window.
    if (old && old->isViewLoaded() && old->view()->superview().get() == this) old->view()->removeFromSuperview();
    root_ = std::move(vc);
    if (root_) installRoot();
    // On a visible window the two transitions overlap: the old root begins disappearing, the views
    // swap, the new root begins appearing, and then the old one ends before the new one.
    if (root_ && shown) root_->beginAppearance(true, false);
    if (old && shown) old->endAppearance();
    if (root_ && shown) root_->endAppearance();
}

void Window::installRoot() {
    // Index 0 puts the root's view behind every other subview, including presented views and the
    // overlay.
    auto v = root_->view();
    v->setFrame(bounds());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    insertSubview(v, 0);
}

void Window::makeKeyAndVisible() {
    // The window is taken as a shared_ptr only so that a weak pointer can be captured. The
    // observer then never keeps the window alive, and once the window is freed the callback does
    // nothing.
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    bool wasVisible = visible_;
    setHidden(false);
    visible_ = true;
    makeKeyWindow();
    if (overlay_->superview().get() != this) addSubview(overlay_);
    keepOverlayInFront();
    // The observer is registered once per window. Whether this window is key is checked at each
    // notification, so only the current key window turns.
    if (!orientationToken_) {
        std::weak_ptr<Window> weakSelf = self;
        orientationToken_ = base::NotificationCenter::defaultCenter().addObserver(
            this, "UIDeviceOrientationDidChangeNotification", nullptr, [weakSelf](const base::Notification&) {
                auto w = weakSelf.lock();
                if (w && w->isKeyWindow()) w->turnToDevice();
            });
    }
    // Appearance callbacks run only on the first show; calling this again on a visible window does
    // not repeat them.
    if (!wasVisible && root_) {
        root_->beginAppearance(true, false);
        root_->endAppearance();
    }
}

void Window::makeKeyWindow() {
    // Which window is key is held by the Application; this window only reports itself to it.
    Application::shared().windowBecameKey(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

std::shared_ptr<Window> Window::keyWindow() { return Application::shared().keyWindow(); }

// The overlay is moved only when it is attached and not already the last subview. After that,
// repeated calls change nothing, including the call didChangeSubviewOrder makes after each
// reorder.
void Window::keepOverlayInFront() {
    if (overlay_ && overlay_->superview().get() == this && subviews().back() != overlay_)
        bringSubviewToFront(overlay_.get());
}

// Any reorder, such as a client bringing its own view to the front, puts the overlay back on top.
void Window::didChangeSubviewOrder() { keepOverlayInFront(); }

// The overlay is attached here too, so a window that was never made visible still gets the layer.
// It is sized to the current bounds because it may have been created at another size.
void Window::addOverlay(const std::shared_ptr<View>& view) {
    if (!view) return;
    if (overlay_->superview().get() != this) addSubview(overlay_);
    overlay_->setFrame(bounds());
    overlay_->addSubview(view);
    overlay_->setHidden(false);
    keepOverlayInFront();
}

// Only a view whose superview is the overlay is removed. The emptiness check runs anyway, so the
// layer is hidden whenever it holds nothing, even after a null or foreign view.
void Window::removeOverlay(View* view) {
    if (view && view->superview() == overlay_) view->removeFromSuperview();
    if (overlay_->subviews().empty()) overlay_->setHidden(true);
}

void Window::addPresentedView(const std::shared_ptr<View>& view) {
    if (!view) return;
    view->setFrame(bounds());
    view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Once the overlay is attached, presented views go just below it. Before that they go on top,
    // and the overlay is brought in front of them when it is later added.
    if (overlay_->superview().get() == this)
        insertSubviewBelow(view, overlay_.get());
    else
        addSubview(view);
}

Rect Window::keyboardFrame() const {
    auto& kb = Keyboard::shared();
    return kb.isVisible() ? kb.frame() : Rect{};
}

// A quick tap is a touchDown followed at once by a touchUp at the same point, so it is routed
// exactly as a held press is.
std::shared_ptr<View> Window::tapAt(Point point, int tapCount) {
    auto hit = touchDown(point, tapCount);
    touchUp(point);
    return hit;
}

std::shared_ptr<View> Window::touchDown(Point point, int tapCount) {
    // keep holds the window alive while view callbacks run. Any press not yet lifted is cancelled
    // first, so only one press is live at a time.
    auto keep = shared_from_this();
    dropPress(point);
    pressTapCount_ = tapCount;
    auto hit = hitTest(point);
    if (!hit) return nullptr;
    pressed_ = hit;
    pressPoint_ = point;
    // A control shows the press while the finger is down; other views learn of the tap when it
    // lifts, so that their recognisers can take it first.
    if (enclosingControl(hit)) {
        pressBegan_ = true;
        hit->touchesBegan({touchFor(*hit, point, tapCount)});
    }
    return hit;
}

// Clears pressed_ and pressBegan_, so each press is handled once. Returns null when nothing is
// pressed or the pressed view has been freed.
std::shared_ptr<View> Window::takePress(bool& began) {
    auto pressed = pressed_.lock();
    began = pressBegan_;
    pressed_.reset();
    pressBegan_ = false;
    return pressed;
}

void Window::dropPress(Point point) {
    bool began = false;
    if (auto pressed = takePress(began); pressed && began) pressed->touchesCancelled({touchFor(*pressed, point, 1)});
}

// The tap count is read from pressTapCount_, which takePress leaves untouched, so the count given
// to touchDown carries over to the lift.
void Window::touchUp(Point point) {
    bool began = false;
    auto hit = takePress(began);
    if (!hit) return;
    auto keep = shared_from_this();
    const int tapCount = pressTapCount_;
    // A view taken out of the window while the finger was down has lost its touch.
    if (hit->window() != this) {
        if (began) hit->touchesCancelled({touchFor(*hit, point, tapCount)});
        return;
    }
    if (!began) {
        // A view that did not hear the press is first offered the tap through dispatchTap, in the
        // view's own coordinates. A true result means a recogniser took it and the view gets no
        // touches; otherwise it hears touchesBegan and touchesEnded together.
        if (GestureRecognizer::dispatchTap(*hit, hit->convertPointFrom(point, nullptr), tapCount)) return;
        hit->touchesBegan({touchFor(*hit, point, tapCount)});
    }
    hit->touchesEnded({touchFor(*hit, point, tapCount)});  // where the view is now
}

std::shared_ptr<View> Window::beginDrag(Point point) {
    // Drag state left from a drag that never ended is cleared, so it cannot leak into this one.
    touchTarget_.reset();
    dragScroll_.reset();
    pendingScrolls_.clear();
    auto keep = shared_from_this();
    // A drag from elsewhere is another finger (the one that went down never lifted), and a view
    // that left the window has lost its press: either press is over.
    if (auto pressed = pressed_.lock(); pressed && (!(point == pressPoint_) || pressed->window() != this))
        dropPress(point);
    bool began = false;
    auto pressed = takePress(began);
    auto hit = pressed ? pressed : hitTest(point);
    if (!hit) return nullptr;
    // A scroll view that takes the drag takes it from a control that heard the press.
    auto cancelPress = [&] {
        if (began) hit->touchesCancelled({touchFor(*hit, point, 1)});
    };
    lastDragPoint_ = point;
    dragStart_ = point;
    std::vector<std::weak_ptr<ScrollView>> chain;
    // Collects only enabled scroll views, innermost first. With two or more, the choice waits for
    // the first move. With fewer, the innermost scroll view of any kind is asked and may refuse,
    // which leaves the touches to the view hit.
    for (auto cur = hit; cur; cur = cur->superview())
        if (auto sv = std::dynamic_pointer_cast<ScrollView>(cur); sv && sv->isScrollEnabled()) chain.push_back(sv);
    if (chain.size() >= 2) {
        cancelPress();
        pendingScrolls_ = std::move(chain);
        return hit;
    }
    if (auto sv = enclosingScrollView(hit); sv && sv->beginDrag(point)) {
        cancelPress();
        dragScroll_ = sv;
        return hit;
    }
    touchTarget_ = hit;
    // A control that already heard touchesBegan for the press is not told again.
    if (!began) hit->touchesBegan({touchFor(*hit, point, 1)});
    return hit;
}

void Window::startPendingDrag(Point point) {
    // The list is moved out so the choice is made only once. The clear follows because a
    // moved-from vector is left in a valid but unspecified state.
    auto chain = std::move(pendingScrolls_);
    pendingScrolls_.clear();
    const double dx = point.x - dragStart_.x, dy = point.y - dragStart_.y;
    // The larger component of the move decides the axis. For a move of dx = 30, dy = 5 the first
    // scroll view able to scroll horizontally wins, innermost first. When none can, the innermost
    // one still alive is used.
    const bool across = std::abs(dx) > std::abs(dy);
    std::shared_ptr<ScrollView> chosen;
    for (const auto& weak : chain) {
        auto sv = weak.lock();
        if (!sv) continue;
        if (!chosen) chosen = sv;
        if (across ? sv->canScrollHorizontally() : sv->canScrollVertically()) {
            chosen = sv;
            break;
        }
    }
    // The drag begins at the start point rather than the move point, so the dragTo that follows
    // carries the whole movement so far.
    if (chosen && chosen->beginDrag(dragStart_)) dragScroll_ = chosen;
}

void Window::dragTo(Point point) {
    if (!pendingScrolls_.empty()) {
        // A move that lands back on the start point does not decide; the choice waits for a real
        // move.
        if (point == dragStart_) return;
        startPendingDrag(point);
    }
    lastDragPoint_ = point;
    if (auto sv = dragScroll_.lock()) {
        sv->dragTo(point);
    } else if (auto t = touchTarget_.lock()) {
        t->touchesMoved({touchFor(*t, point, 1)});
    }
}

void Window::endDrag(Point point, Point velocity) {
    // A drag that lifts without ever moving still picks a scroll view, so the velocity reaches it.
    if (!pendingScrolls_.empty()) startPendingDrag(point);
    if (auto sv = dragScroll_.lock()) {
        // The lift point is sent as a last move only when it differs from the last move, so the
        // offset is current before the velocity is applied.
        if (!(point == lastDragPoint_)) sv->dragTo(point);
        sv->endDrag(velocity);
    } else if (auto t = touchTarget_.lock()) {
        t->touchesEnded({touchFor(*t, point, 1)});
    }
    dragScroll_.reset();
    touchTarget_.reset();
}

bool Window::rotateTo(InterfaceOrientation o, double duration) {
    auto& app = Application::shared();
    InterfaceOrientation from = app.statusBarOrientation();
    // The screen's size and the keyboard follow the interface as it stands (the device may have
    // turned where the screens do not).
    Device::current().setInterfaceOrientation(deviceOrientationFor(o));
    if (o == from) return true;
    // The root must both allow autorotation and include o's bit in its mask. With no root, every
    // orientation is accepted.
    if (root_ && (!root_->shouldAutorotate() || !(root_->supportedInterfaceOrientations() & maskOf(o)))) {
        Device::current().setInterfaceOrientation(deviceOrientationFor(from));
        return false;
    }
    auto keep = shared_from_this();
    // The root and the screens presented over it turn together.
    std::vector<ViewControllerPtr> screens;
    // The chain runs from the root through each presented controller. It is collected before any
    // hook runs, so the same screens hear all three rounds.
    for (auto vc = root_; vc; vc = vc->presentedViewController()) screens.push_back(vc);
    for (auto& vc : screens) vc->notifyWillRotate(o, duration);
    app.setStatusBarOrientation(o);
    Size portrait = Device::current().portraitScreenSize();
    // A 320×480 portrait screen gives 480×320 for a landscape o. The window keeps its origin.
    Size size = isLandscape(o) ? Size{portrait.height, portrait.width} : portrait;
    setFrame(Rect{frame().origin, size});
    for (auto& vc : screens) vc->notifyWillAnimateRotation(o, duration);
    for (auto& vc : screens) vc->notifyDidRotate(from);
    return true;
}

bool Window::turnToDevice() {
    const auto o = interfaceOrientationForDevice(Device::current().orientation());
    // The optional is empty when the device orientation has no interface orientation, such as a
    // device lying flat. In that case rotateTo is not called and the result is false.
    return o && rotateTo(*o);
}

}  // namespace ui
