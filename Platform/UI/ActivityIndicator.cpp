/*
 * Keeps an indicator's style, optional colour and animating flag, and derives its square size from
 * the style: 37 points for large white, 20 otherwise. Starting shows the view, while stopping
 * hides it only when hidesWhenStopped is set. Each visible change calls touch(). It begins stopped
 * and hidden.
 */
#include "Platform/UI/ActivityIndicator.h"

namespace ui {

namespace {
double sideFor(ActivityIndicatorStyle s) { return s == ActivityIndicatorStyle::WhiteLarge ? 37 : 20; }
const char* nameOf(ActivityIndicatorStyle s) {
    switch (s) {
        case ActivityIndicatorStyle::WhiteLarge: return "whiteLarge";
        case ActivityIndicatorStyle::White: return "white";
        // Gray, and any other value.
        default: return "gray";
    }
}
}  // namespace

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : View(Rect{0, 0, sideFor(style), sideFor(style)}), style_(style) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    setHidden(true);  // stopped, and hidden while stopped
}

void ActivityIndicator::describeState(std::map<std::string, std::string>& out) const {
    View::describeState(out);
    out["style"] = nameOf(style_);
    out["animating"] = animating_ ? "YES" : "NO";
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle s) {
    style_ = s;
    // The centre is saved and restored, so resizing keeps the indicator where it was.
    Point c = center();
    double side = sideFor(s);
    setBounds(Rect{0, 0, side, side});
    setCenter(c);
}

void ActivityIndicator::setColor(std::optional<Color> c) {
    color_ = std::move(c);
    touch();
}

void ActivityIndicator::startAnimating() {
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    touch();
}

void ActivityIndicator::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    touch();
}

void ActivityIndicator::setHidesWhenStopped(bool on) {
    hidesWhenStopped_ = on;
    // Takes effect at once only while stopped. While animating, the view stays shown until
    // stopAnimating.
    if (!animating_) setHidden(on);
}

Size ActivityIndicator::sizeThatFits(Size) const { return Size{sideFor(style_), sideFor(style_)}; }

}  // namespace ui
