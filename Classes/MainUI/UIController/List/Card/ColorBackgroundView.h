#pragma once
// ColorBackgroundView: the background of a card row. Odd and even rows (row 0 counts as odd)
// take the skin's two card colours; every card ends in a two-point rule of two colours below its
// filled area.
#include <memory>

#include "Platform/Gfx/Renderer.h"
#include "Platform/UI/View.h"

class ColorBackgroundView : public ui::View, public gfx::Drawing {
public:
    // The rule below the filled area.
    static constexpr double kRuleHeight = 2;

    explicit ColorBackgroundView(bool isOddLine);
    static std::shared_ptr<ColorBackgroundView> initWithLineFlag(bool isOddLine);
    std::string className() const override { return "ColorBackgroundView"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    bool isOddLine() const { return isOddLine_; }
    void setIsOddLine(bool odd);

    void draw(cairo_t* cr, const ui::Rect& bounds) const override;

private:
    bool isOddLine_;
};
