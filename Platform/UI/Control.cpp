/*
 * Implements the control's state flags, its target-action list and touch tracking. The touch
 * handlers update tracking_, touchInside_ and the highlight, then pass an event mask to
 * sendActionsForControlEvents. That method snapshots the matching entries and looks each one up
 * again by id before running it, so an action may add or remove entries mid-send. Entries with a
 * target hold it weakly; expired ones are erased at each send and skipped by actionCount. tap runs
 * touchesBegan and then touchesEnded with one made-up touch.
 */
#include "Platform/UI/Control.h"

#include <algorithm>

namespace ui {

Control::Control(Rect frame) : View(frame) {}

void Control::describeState(std::map<std::string, std::string>& out) const {
    View::describeState(out);
    if (!enabled_) out["enabled"] = "NO";
    if (selected_) out["selected"] = "YES";
    if (highlighted_) out["highlighted"] = "YES";
}

void Control::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The highlight is cleared directly rather than through setHighlighted, so a subclass override
    // of setHighlighted does not run here.
    if (!on) highlighted_ = false;
    touch();
}

void Control::setSelected(bool on) { setProperty(selected_, on); }

void Control::setHighlighted(bool on) { setProperty(highlighted_, on); }

unsigned Control::state() const {
    unsigned s = ControlState::Normal;
    // Bits combine: highlighted and selected gives 1 | 4 = 5.
    if (highlighted_) s |= ControlState::Highlighted;
    if (!enabled_) s |= ControlState::Disabled;
    if (selected_) s |= ControlState::Selected;
    return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
    hAlign_ = a;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a) {
    vAlign_ = a;
    setNeedsLayout();
}

void Control::addTarget(const std::weak_ptr<void>& target, unsigned events, Action action) {
    if (!action || events == 0) return;
    // Every entry gets a fresh id; ids, not positions, identify entries during a send because the
    // vector can shift.
    actions_.push_back(Entry{target, true, events, std::move(action), nextId_++});
}

void Control::addAction(unsigned events, Action action) {
    if (!action || events == 0) return;
    actions_.push_back(Entry{{}, false, events, std::move(action), nextId_++});
}

void Control::removeTarget(const void* target, unsigned events) {
    for (auto& e : actions_) {
        // A null target matches every entry, target-less ones included; otherwise only entries
        // whose target is still alive at that address match.
        bool match = !target || (e.hasTarget && e.target.lock().get() == target);
        // Only the given bits are cleared: an entry for TouchDown | TouchUpInside, removed for
        // TouchUpInside, keeps TouchDown.
        if (match) e.events &= ~events;
    }
    // Entries left with no events are dropped.
    std::erase_if(actions_, [](const Entry& e) { return e.events == 0; });
}

void Control::sendActionsForControlEvents(unsigned events) {
    // Forget actions whose target is gone.
    std::erase_if(actions_, [](const Entry& e) { return e.hasTarget && e.target.expired(); });
    // Snapshot: actions may add or remove actions, or release this control.
    std::vector<std::pair<std::uint64_t, std::weak_ptr<void>>> due;
    for (auto& e : actions_)
        if (e.events & events) due.emplace_back(e.id, e.target);
    if (due.empty()) return;
    auto self = weak_from_this();
    // When no shared_ptr owns the control, keep is empty and holds nothing alive.
    auto keep = self.lock();  // stays alive until all actions ran
    for (auto& entry : due) {
        const std::uint64_t id = entry.first;
        // Looked up again because an earlier action may have erased or added entries.
        auto it = std::find_if(actions_.begin(), actions_.end(), [id](const Entry& e) { return e.id == id; });
        if (it == actions_.end() || !(it->events & events)) continue;  // removed by an earlier action
        // Holding the target here keeps it alive while its action runs.
        std::shared_ptr<void> target;
        if (it->hasTarget) {
            target = it->target.lock();
            if (!target) continue;
        }
        Action action = it->action;  // copy: the entry may go away while it runs
        action(*this);
    }
}

std::size_t Control::actionCount(unsigned events) const {
    // Expired targets are left out of the count without being erased, because this method is
    // const.
    return static_cast<std::size_t>(std::count_if(actions_.begin(), actions_.end(), [&](const Entry& e) {
        return (e.events & events) && !(e.hasTarget && e.target.expired());
    }));
}

std::vector<std::shared_ptr<void>> Control::allTargets() const {
    std::vector<std::shared_ptr<void>> out;
    for (auto& e : actions_) {
        if (!e.hasTarget) continue;
        auto t = e.target.lock();
        // Deduplicated by pointer, so a target registered several times is listed once.
        if (t && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
    return out;
}

void Control::touchesBegan(const std::vector<Touch>& touches) {
    // A disabled control never starts tracking, so the later touch calls return at once too.
    if (!enabled_ || touches.empty()) return;
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    unsigned ev = ControlEvent::TouchDown;
    // Only the first touch's tapCount counts; a double tap sends TouchDown | TouchDownRepeat.
    if (touches.front().tapCount > 1) ev |= ControlEvent::TouchDownRepeat;
    sendActionsForControlEvents(ev);
}

void Control::touchesMoved(const std::vector<Touch>& touches) {
    if (!tracking_ || touches.empty()) return;
    bool inside = pointInside(touches.front().location);
    unsigned ev = inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    // Enter and Exit are added only when the touch crosses the bounds: inside to outside sends
    // TouchDragOutside | TouchDragExit.
    if (inside != touchInside_) ev |= inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit;
    touchInside_ = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(ev);
}

void Control::touchesEnded(const std::vector<Touch>& touches) {
    if (!tracking_) return;
    tracking_ = false;
    // With no touches, the last known inside flag decides.
    bool inside = touches.empty() ? touchInside_ : pointInside(touches.front().location);
    setHighlighted(false);
    // Keeps the control alive through didTapInside and its actions.
    auto keep = weak_from_this().lock();
    // enabled_ is checked again because the control may have been disabled while tracking; then
    // TouchUpOutside is sent instead.
    if (inside && enabled_) {
        didTapInside(touches.empty() ? Point{bounds().midX(), bounds().midY()} : touches.front().location);
        sendActionsForControlEvents(ControlEvent::TouchUpInside);
    } else {
        sendActionsForControlEvents(ControlEvent::TouchUpOutside);
    }
}

void Control::touchesCancelled(const std::vector<Touch>&) {
    if (!tracking_) return;
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

void Control::tap(std::optional<Point> p, int tapCount) {
    Point at = p ? *p : Point{bounds().midX(), bounds().midY()};
    // The touch carries the point as given and the same point converted through convertPointTo
    // with no view.
    Touch t{at, convertPointTo(at, nullptr), tapCount};
    touchesBegan({t});
    touchesEnded({t});
}

}  // namespace ui
