#pragma once
// The view tree. A view keeps the observable state the client sets and reads: frame, bounds,
// centre, autoresizing, ordered subviews, tag, hidden, alpha, transform, background, layer border
// and radius, user interaction, first responder. A superview owns its subviews; the superview
// link is weak. Views are created through `create` (shared ownership, enable_shared_from_this).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Geometry/Color.h"
#include "Platform/Geometry/Geometry.h"

namespace ui {

class ViewController;
class GestureRecognizer;
class Window;

enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
    AutoresizingAll = 63,
};

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

struct Layer {
    std::optional<Color> borderColor;
    double borderWidth = 0;
    double cornerRadius = 0;
    bool masksToBounds = false;
    std::optional<Color> shadowColor;
    Size shadowOffset{0, -3};
    double shadowOpacity = 0;
    double shadowRadius = 3;
};

// A part of a view that a person tells apart and touches although the view draws it itself
// (no subview of its own): a segment of a segmented control, a tab of a drawn tab grid.
struct AccessibilityElement {
    std::string label;  // what the part shows
    Rect frame;         // in the view's bounds
};

struct Touch {
    Point location;          // in the receiving view's coordinates
    Point windowLocation;    // in the window's coordinates
    int tapCount = 1;
};

class View : public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    static std::shared_ptr<View> create(Rect frame = {}) { return std::make_shared<View>(frame); }

    // The class name used by dumps, class paths of the Robot and "kind of class" tests.
    virtual std::string className() const { return "View"; }
    // Text a person would read on this view (labels, titles); empty for plain views.
    virtual std::string text() const { return {}; }
    // Extra key state for view dumps (name -> value), such as "selected" or "on".
    virtual void describeState(std::map<std::string, std::string>& out) const;
    // The parts of this view in the sense of AccessibilityElement, in order; none by default.
    // Assistive tools, and the Robot, find them by their labels.
    virtual std::vector<AccessibilityElement> accessibilityElements() const { return {}; }

    // ---- geometry ----
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point c);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& t);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode m);

    // ---- hierarchy ----
    // Adding a subview throws base::Exception while this view is not yet owned by a shared_ptr (in
    // its own constructor): a view adds its parts in its factory, after it is made.
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviews(std::size_t i, std::size_t j);
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    bool isDescendantOf(const View* view) const;  // true for the view itself
    // Searches the view itself first, then its subviews depth-first in order.
    std::shared_ptr<View> viewWithTag(int tag);
    // The window at the root of this view's tree, or null when not in a window.
    Window* window() const;
    virtual bool isWindow() const { return false; }

    // ---- appearance ----
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    bool clipsToBounds() const { return clipsToBounds_ || layer_.masksToBounds; }
    void setClipsToBounds(bool on);
    Layer& layer() { touch(); return layer_; }
    const Layer& layer() const { return layer_; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool on) { opaque_ = on; }

    // ---- interaction ----
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool on) { userInteraction_ = on; }
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool on) { multipleTouch_ = on; }
    // Point in this view's bounds coordinates.
    virtual bool pointInside(Point p) const;
    // The deepest visible, interactive view containing `p` (this view's coordinates), front first.
    virtual std::shared_ptr<View> hitTest(Point p);
    Point convertPointTo(Point p, const View* to) const;     // to == null: window coordinates
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRectTo(const Rect& r, const View* to) const;
    Rect convertRectFrom(const Rect& r, const View* from) const;

    virtual void touchesBegan(const std::vector<Touch>& touches);
    virtual void touchesMoved(const std::vector<Touch>& touches);
    virtual void touchesEnded(const std::vector<Touch>& touches);
    virtual void touchesCancelled(const std::vector<Touch>& touches);

    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    void removeGestureRecognizer(const GestureRecognizer* g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }

    // ---- first responder ----
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // The view that is first responder now, if any.
    static std::shared_ptr<View> firstResponder();
    // Resigns the first responder when it is this view or inside it.
    bool endEditing();

    // ---- layout ----
    void setNeedsLayout() { needsLayout_ = true; touch(); }
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view (if marked) and then its subviews, depth first.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    void setNeedsDisplay() { touch(); }

    // ---- owner ----
    // The view controller whose view this is (weak).
    std::shared_ptr<ViewController> viewController() const { return controller_.lock(); }
    void setViewController(const std::weak_ptr<ViewController>& vc) { controller_ = vc; }
    // The nearest view controller owning this view or one of its superviews.
    std::shared_ptr<ViewController> enclosingViewController() const;

    // ---- hooks ----
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void willRemoveSubview(View* sub) { (void)sub; }
    virtual void didAddSubview(View* sub) { (void)sub; }
    // After any change of the order of the subviews: one added, moved to the front or back, or
    // two exchanged. A view that keeps layers in a fixed order restores it here.
    virtual void didChangeSubviewOrder() {}

    // A counter bumped by every visible change anywhere; the window redraws when it moves.
    static std::uint64_t changeCount();
    static void noteChange();

protected:
    void touch() { noteChange(); }
    // The setter of a drawn property: stores `value` in `field` and marks the view for redraw
    // when it differs from what is there; answers whether it changed.
    //     void Label::setTextColor(const Color& color) { setProperty(textColor_, color); }
    template <class T, class U>
    bool setProperty(T& field, U&& value) {
        if (field == value) return false;
        field = std::forward<U>(value);
        touch();
        return true;
    }
    void resizeSubviews(Size oldSize);
    void notifyWindowChange();

private:
    void attach(const std::shared_ptr<View>& view, std::size_t index);
    // The position of `view` among the subviews (subviews_.size() when absent), looked for from
    // its hint outwards.
    std::size_t indexOfSubview(const View* view) const;

    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    unsigned autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    // Where this view was put among its superview's subviews: removal looks there first, so
    // taking one of many subviews away does not scan them all.
    std::size_t indexHint_ = 0;
    int tag_ = 0;
    bool hidden_ = false;
    double alpha_ = 1;
    std::optional<Color> backgroundColor_;
    bool clipsToBounds_ = false;
    bool opaque_ = true;
    Layer layer_;
    bool userInteraction_ = true;
    bool multipleTouch_ = false;
    bool needsLayout_ = true;
    std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
    std::weak_ptr<ViewController> controller_;
};

// Creates a view of type T with shared ownership: auto v = makeView<Label>(Rect{...});
template <class T, class... Args>
std::shared_ptr<T> makeView(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace ui
