#pragma once
// A spinning activity indicator: large white (37 points), white or gray (20 points). Hidden
// while stopped when hidesWhenStopped (the default).
#include "Platform/UI/View.h"

namespace ui {

enum class ActivityIndicatorStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicator : public View {
public:
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    static std::shared_ptr<ActivityIndicator> create(ActivityIndicatorStyle style = ActivityIndicatorStyle::White) {
        return std::make_shared<ActivityIndicator>(style);
    }

    std::string className() const override { return "ActivityIndicator"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    ActivityIndicatorStyle style() const { return style_; }
    // Changes the style and the size (its centre stays).
    void setStyle(ActivityIndicatorStyle s);
    const std::optional<Color>& color() const { return color_; }
    void setColor(std::optional<Color> c);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool on);

    Size sizeThatFits(Size size) const override;

private:
    ActivityIndicatorStyle style_;
    std::optional<Color> color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}  // namespace ui
