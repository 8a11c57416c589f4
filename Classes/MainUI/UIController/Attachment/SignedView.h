#pragma once
// SignedView: the pad a signature is written on. Each finger (or mouse) stroke is kept as a list
// of points in the pad's coordinates; the pad draws itself white with every stroke in the colour
// and width of the signature settings, all strokes as one path.
//
// The settings live in the user-defaults store under "SwatchColor" (a colour as "RRGGBBAA"),
// "SignedLineWidth" (points) and "SignedFileName"; missing or unusable values give black and 3.5.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Geometry/Color.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/UI/View.h"

struct SignedPoint {
    float x = 0, y = 0;
    bool operator==(const SignedPoint&) const = default;
};
using SignedStroke = std::vector<SignedPoint>;

class SignedView : public ui::View, public gfx::Drawing {
public:
    static constexpr const char* kSwatchColorKey = "SwatchColor";
    static constexpr const char* kLineWidthKey = "SignedLineWidth";
    static constexpr const char* kFileNameKey = "SignedFileName";
    static constexpr double kDefaultLineWidth = 3.5;
    // Widths the settings can give; a stored value outside them is not one of ours.
    static constexpr double kMinLineWidth = 0.5;
    static constexpr double kMaxLineWidth = 6.0;

    explicit SignedView(ui::Rect frame = {});
    static std::shared_ptr<SignedView> initWithFrame(ui::Rect frame) { return std::make_shared<SignedView>(frame); }
    std::string className() const override { return "SignedView"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    // The strokes so far, in drawing order (the one being drawn is the last).
    const std::vector<SignedStroke>& pointsList() const { return pointsList_; }
    // Removes every stroke.
    void cleanAll();

    void touchesBegan(const std::vector<ui::Touch>& touches) override;
    void touchesMoved(const std::vector<ui::Touch>& touches) override;
    void touchesEnded(const std::vector<ui::Touch>& touches) override;

    void draw(cairo_t* cr, const ui::Rect& bounds) const override;

    // ---- the settings ----
    static ui::Color strokeColor();
    static double lineWidth();
    // The width text of the settings screen, "3.5像素宽".
    static std::string lineWidthText(double width);

private:
    void addPoint(const std::vector<ui::Touch>& touches);

    std::vector<SignedStroke> pointsList_;
    // A touch is on: moves and the end add to the last stroke.
    bool drawing_ = false;
};
