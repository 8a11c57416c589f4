/*
 * Fixes every switch at 51 by 31: the constructor and setFrame keep only the origin they are
 * given, and sizeThatFits ignores its argument.
 */
#include "Platform/UI/Switch.h"

namespace ui {

namespace {
constexpr Size kSwitchSize{51, 31};
}

Switch::Switch(Rect frame) : Control(Rect{frame.origin, kSwitchSize}) { setOpaque(false); }

void Switch::describeState(std::map<std::string, std::string>& out) const {
    Control::describeState(out);
    out["on"] = on_ ? "YES" : "NO";
}

void Switch::setOn(bool on, bool animated) {
    (void)animated;  // the final state is what counts; there is nothing to wait for
    setProperty(on_, on);
}

void Switch::setOnTintColor(std::optional<Color> c) { setProperty(onTint_, std::move(c)); }

void Switch::setFrame(const Rect& frame) { Control::setFrame(Rect{frame.origin, kSwitchSize}); }

Size Switch::sizeThatFits(Size) const { return kSwitchSize; }

// A tap writes on_ itself rather than going through setOn, and flips it before ValueChanged goes
// out, so a handler reading isOn sees the new state.
void Switch::didTapInside(Point) {
    on_ = !on_;
    touch();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

}  // namespace ui
