/*
 * Keeps an ordered list of segments, each holding a title or an image, a fixed width (0 means it
 * shares the remaining width) and an enabled flag. It also keeps the selected index, NoSegment
 * when none is selected. Insertions and removals shift that index so it stays on the same segment.
 * rectForSegment computes layout from the current bounds on each call, and hit testing,
 * accessibility frames and tapSegment all rely on it. A tap reaches didTapInside, which selects
 * the segment under the point and sends ValueChanged; a momentary control clears the selection
 * again after the actions run.
 */
#include "Platform/UI/SegmentedControl.h"

#include <algorithm>
#include <cmath>

namespace ui {

SegmentedControl::SegmentedControl(Rect frame) : Control(frame) { setOpaque(false); }

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles) : Control(Rect{}) {
    setOpaque(false);
    for (const auto& t : titles) segments_.push_back(Segment{t, nullptr, 0, true});
    // The argument is ignored; the size comes from the segments alone.
    Size s = sizeThatFits({});
    View::setFrame(Rect{0, 0, s.width, s.height});
}

std::string SegmentedControl::text() const {
    std::string out;
    // Titles joined by "|", as in "A|B|C"; empty with no segments.
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (i) out += "|";
        out += segments_[i].title;
    }
    return out;
}

std::vector<AccessibilityElement> SegmentedControl::accessibilityElements() const {
    std::vector<AccessibilityElement> out;
    for (std::size_t i = 0; i < segments_.size(); ++i) out.push_back({segments_[i].title, rectForSegment(i)});
    return out;
}

void SegmentedControl::describeState(std::map<std::string, std::string>& out) const {
    Control::describeState(out);
    out["selectedSegment"] = std::to_string(selected_);
    if (momentary_) out["momentary"] = "YES";
    std::string disabled;
    for (std::size_t i = 0; i < segments_.size(); ++i)
        if (!segments_[i].enabled) disabled += (disabled.empty() ? "" : ",") + std::to_string(i);
    if (!disabled.empty()) out["disabledSegments"] = disabled;
}

void SegmentedControl::insertSegmentWithTitle(const std::string& title, std::size_t index) {
    // An index past the end appends.
    index = std::min(index, segments_.size());
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(index), Segment{title, nullptr, 0, true});
    // Inserting at or before the selection shifts it: selected 2, insert at 1, gives 3.
    if (selected_ >= static_cast<int>(index)) ++selected_;
    touch();
}

void SegmentedControl::insertSegmentWithImage(ImagePtr image, std::size_t index) {
    index = std::min(index, segments_.size());
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(index), Segment{{}, std::move(image), 0, true});
    if (selected_ >= static_cast<int>(index)) ++selected_;
    touch();
}

void SegmentedControl::removeSegment(std::size_t index) {
    if (index >= segments_.size()) return;
    segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(index));
    // Removing the selected segment clears the selection; a selection after it moves down one.
    if (selected_ == static_cast<int>(index))
        selected_ = NoSegment;
    else if (selected_ > static_cast<int>(index))
        --selected_;
    touch();
}

void SegmentedControl::removeAllSegments() {
    segments_.clear();
    selected_ = NoSegment;
    touch();
}

void SegmentedControl::setTitle(const std::string& title, std::size_t index) {
    if (index >= segments_.size()) return;
    segments_[index].title = title;
    // A segment shows either a title or an image; setting one drops the other.
    segments_[index].image.reset();
    touch();
}

std::string SegmentedControl::titleForSegment(std::size_t index) const {
    return index < segments_.size() ? segments_[index].title : std::string{};
}

void SegmentedControl::setImage(ImagePtr image, std::size_t index) {
    if (index >= segments_.size()) return;
    segments_[index].image = std::move(image);
    segments_[index].title.clear();
    touch();
}

ImagePtr SegmentedControl::imageForSegment(std::size_t index) const {
    return index < segments_.size() ? segments_[index].image : nullptr;
}

void SegmentedControl::setWidth(double width, std::size_t index) {
    if (index >= segments_.size()) return;
    // Negative widths become 0, which means automatic.
    segments_[index].width = std::max(0.0, width);
    touch();
}

double SegmentedControl::widthForSegment(std::size_t index) const {
    return index < segments_.size() ? segments_[index].width : 0;
}

void SegmentedControl::setEnabledForSegment(bool on, std::size_t index) {
    if (index >= segments_.size()) return;
    segments_[index].enabled = on;
    touch();
}

bool SegmentedControl::isEnabledForSegment(std::size_t index) const {
    return index < segments_.size() && segments_[index].enabled;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // Any out-of-range index means no selection.
    if (index < 0 || index >= static_cast<int>(segments_.size())) index = NoSegment;
    setProperty(selected_, index);
}

void SegmentedControl::setSegmentedControlStyle(SegmentedControlStyle s) { setProperty(style_, s); }

void SegmentedControl::setTintColor(std::optional<Color> c) { setProperty(tint_, std::move(c)); }

Rect SegmentedControl::rectForSegment(std::size_t index) const {
    if (index >= segments_.size()) return Rect{};
    Rect b = bounds();
    double fixed = 0;
    int autoCount = 0;
    for (const auto& s : segments_) {
        if (s.width > 0)
            fixed += s.width;
        else
            ++autoCount;
    }
    // Example: bounds 300 wide and widths {0, 100, 0} give a share of 100, so segment 2 starts at
    // x = 200. Fixed widths beyond the bounds leave automatic segments 0 wide.
    double share = autoCount > 0 ? std::max(0.0, b.width() - fixed) / autoCount : 0;
    double x = b.x();
    for (std::size_t i = 0; i < index; ++i) x += segments_[i].width > 0 ? segments_[i].width : share;
    double w = segments_[index].width > 0 ? segments_[index].width : share;
    return Rect{x, b.y(), w, b.height()};
}

int SegmentedControl::segmentAtPoint(Point p) const {
    for (std::size_t i = 0; i < segments_.size(); ++i)
        if (rectForSegment(i).contains(p)) return static_cast<int>(i);
    return NoSegment;
}

void SegmentedControl::tapSegment(std::size_t index) {
    if (index >= segments_.size()) return;
    Rect r = rectForSegment(index);
    // Taps at the segment's centre.
    tap(Point{r.midX(), r.midY()});
}

void SegmentedControl::didTapInside(Point p) {
    int i = segmentAtPoint(p);
    // Points outside every segment and disabled segments are ignored.
    if (i == NoSegment || !segments_[static_cast<std::size_t>(i)].enabled) return;
    if (momentary_) {
        // Selected only for the moment of the tap: actions see the index, then it clears.
        selected_ = i;
        sendActionsForControlEvents(ControlEvent::ValueChanged);
        selected_ = NoSegment;
        touch();
        return;
    }
    // Tapping the already selected segment sends nothing.
    if (i == selected_) return;
    selected_ = i;
    touch();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

Size SegmentedControl::sizeThatFits(Size) const {
    double w = 0;
    for (const auto& s : segments_) {
        if (s.width > 0) {
            w += s.width;
            continue;
        }
        double content = s.image ? s.image->size().width : font_.sizeOfText(s.title).width;
        // Automatic segments take their content width plus 20, so titles 40 and 60 wide measure
        // 140.
        w += content + 20;
    }
    // 30 for the bar style, 29 otherwise.
    double h = style_ == SegmentedControlStyle::Bar ? 30 : 29;
    return Size{w, h};
}

}  // namespace ui
