#pragma once
// Controls: views with a state (enabled, selected, highlighted) that send actions on events.
// Target-action keeps the target weak: an action added with a target runs only while that target
// lives, and is dropped once it is gone. Touches inside a control highlight it and end with
// TouchUpInside (or TouchUpOutside when the finger left it).
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/UI/View.h"

namespace ui {

// Control events as a bit mask (the platform's values).
struct ControlEvent {
    enum : unsigned {
        TouchDown = 1u << 0,
        TouchDownRepeat = 1u << 1,
        TouchDragInside = 1u << 2,
        TouchDragOutside = 1u << 3,
        TouchDragEnter = 1u << 4,
        TouchDragExit = 1u << 5,
        TouchUpInside = 1u << 6,
        TouchUpOutside = 1u << 7,
        TouchCancel = 1u << 8,
        ValueChanged = 1u << 12,
        EditingDidBegin = 1u << 16,
        EditingChanged = 1u << 17,
        EditingDidEnd = 1u << 18,
        EditingDidEndOnExit = 1u << 19,
        AllTouchEvents = 0x00000FFFu,
        AllEditingEvents = 0x000F0000u,
        AllEvents = 0xFFFFFFFFu,
    };
};

// Control states as a bit mask; Normal is 0.
struct ControlState {
    enum : unsigned {
        Normal = 0,
        Highlighted = 1u << 0,
        Disabled = 1u << 1,
        Selected = 1u << 2,
    };
};

enum class ContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class ContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    explicit Control(Rect frame = {});
    std::string className() const override { return "Control"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool on);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on);
    // Normal, or a combination of Highlighted, Disabled and Selected.
    unsigned state() const;
    bool isTracking() const { return tracking_; }

    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a);
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a);

    // ---- target-action ----
    // `action` runs for `events` while `target` lives. Adding the same target for the same
    // events again adds another action.
    void addTarget(const std::weak_ptr<void>& target, unsigned events, Action action);
    // The member function `method` of `self` runs for `events` while `self` lives; the control
    // holds it weakly (through its shared_from_this), so `self` must already be owned by a
    // shared_ptr. The method takes nothing, the sender as Control&, or the sender as the class it
    // is (a TextField&, a Switch&, ...):
    //     button->addTarget(this, ControlEvent::TouchUpInside, &LoginController::loginClick);
    template <class T, class R, class C, class... Sender>
        requires std::derived_from<T, C> && (sizeof...(Sender) <= 1)
    void addTarget(T* self, unsigned events, R (C::*method)(Sender...)) {
        std::weak_ptr<void> alive = self->weak_from_this();
        addTarget(alive, events, [alive, self, method](Control& sender) {
            auto keep = alive.lock();
            if (!keep) return;
            if constexpr (sizeof...(Sender) == 0)
                (self->*method)();
            else
                (self->*method)(static_cast<Sender>(sender)...);
        });
    }
    // An action without a target: runs for as long as the control does.
    void addAction(unsigned events, Action action);
    // Removes the actions of `target` (null: every action) for the events in `events`.
    void removeTarget(const void* target, unsigned events = ControlEvent::AllEvents);
    // Runs the actions registered for any of `events`, in the order they were added. Actions
    // whose target is gone are skipped and forgotten.
    virtual void sendActionsForControlEvents(unsigned events);
    // Number of live actions registered for any of `events`.
    std::size_t actionCount(unsigned events = ControlEvent::AllEvents) const;
    // Targets still alive that have actions for `events` (null entries for target-less actions
    // are not listed).
    std::vector<std::shared_ptr<void>> allTargets() const;

    // ---- touches ----
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void touchesCancelled(const std::vector<Touch>& touches) override;
    // A complete tap at `p` (this view's coordinates; default the centre), as a finger would
    // make it: TouchDown, highlight, the control's own reaction, then TouchUpInside.
    void tap(std::optional<Point> p = std::nullopt, int tapCount = 1);

protected:
    // Called when a touch ends inside an enabled control, before TouchUpInside is sent; controls
    // that change value on a tap (switch, segments, page dots) do it here.
    virtual void didTapInside(Point p) { (void)p; }

private:
    struct Entry {
        std::weak_ptr<void> target;
        bool hasTarget = false;
        unsigned events = 0;
        Action action;
        std::uint64_t id = 0;
    };
    std::vector<Entry> actions_;
    std::uint64_t nextId_ = 1;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
};

}  // namespace ui
