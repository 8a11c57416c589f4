#pragma once
// A row of segments, each with a title or an image, an optional fixed width and an enabled
// flag. A tap on an enabled segment selects it and sends ValueChanged (a momentary control
// does not stay selected). Setting the selection from the program sends nothing.
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Control.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"

namespace ui {

enum class SegmentedControlStyle { Plain = 0, Bordered = 1, Bar = 2, Bezeled = 3 };

class SegmentedControl : public Control {
public:
    static constexpr int NoSegment = -1;

    explicit SegmentedControl(Rect frame = {});
    // Segments from titles.
    explicit SegmentedControl(const std::vector<std::string>& titles);
    static std::shared_ptr<SegmentedControl> create(const std::vector<std::string>& titles = {}) {
        return std::make_shared<SegmentedControl>(titles);
    }

    std::string className() const override { return "SegmentedControl"; }
    // The segments' titles joined by "|".
    std::string text() const override;
    void describeState(std::map<std::string, std::string>& out) const override;
    // One per segment: its title and rectForSegment.
    std::vector<AccessibilityElement> accessibilityElements() const override;

    std::size_t numberOfSegments() const { return segments_.size(); }
    void insertSegmentWithTitle(const std::string& title, std::size_t index);
    void insertSegmentWithImage(ImagePtr image, std::size_t index);
    void removeSegment(std::size_t index);
    void removeAllSegments();
    void setTitle(const std::string& title, std::size_t index);
    std::string titleForSegment(std::size_t index) const;
    void setImage(ImagePtr image, std::size_t index);
    ImagePtr imageForSegment(std::size_t index) const;
    // 0 = automatic (an equal share of the width not taken by fixed segments).
    void setWidth(double width, std::size_t index);
    double widthForSegment(std::size_t index) const;
    void setEnabledForSegment(bool on, std::size_t index);
    bool isEnabledForSegment(std::size_t index) const;

    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);  // out of range: NoSegment
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool on) { momentary_ = on; }
    SegmentedControlStyle segmentedControlStyle() const { return style_; }
    void setSegmentedControlStyle(SegmentedControlStyle s);
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> c);

    // The frame of segment `index` in the bounds.
    Rect rectForSegment(std::size_t index) const;
    // The segment under `p` (bounds coordinates), or NoSegment.
    int segmentAtPoint(Point p) const;
    // A tap on segment `index` as a person makes it.
    void tapSegment(std::size_t index);
    Size sizeThatFits(Size size) const override;

protected:
    void didTapInside(Point p) override;

private:
    struct Segment {
        std::string title;
        ImagePtr image;
        double width = 0;
        bool enabled = true;
    };
    std::vector<Segment> segments_;
    int selected_ = NoSegment;
    bool momentary_ = false;
    SegmentedControlStyle style_ = SegmentedControlStyle::Plain;
    std::optional<Color> tint_;
    Font font_ = Font::boldSystem(13);
};

}  // namespace ui
