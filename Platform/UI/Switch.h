#pragma once
// An on/off switch. A tap flips it and sends ValueChanged; setOn from the program sends nothing.
#include "Platform/UI/Control.h"

namespace ui {

class Switch : public Control {
public:
    explicit Switch(Rect frame = {});
    static std::shared_ptr<Switch> create(Rect frame = {}) { return std::make_shared<Switch>(frame); }

    std::string className() const override { return "Switch"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    const std::optional<Color>& onTintColor() const { return onTint_; }
    void setOnTintColor(std::optional<Color> c);

    // The switch has one size (51 x 31); its frame keeps the origin it is given.
    void setFrame(const Rect& frame) override;
    Size sizeThatFits(Size size) const override;

protected:
    void didTapInside(Point p) override;

private:
    bool on_ = false;
    std::optional<Color> onTint_;
};

}  // namespace ui
