#pragma once
// ColorPickerViewController: the colour picker the signature settings present. A matrix of hues
// (across) and saturations (down) at full brightness, and below it a bar of brightness levels of
// the colour picked; the swatch at the foot shows the colour picked so far. "确定" reports it to the delegate with the key the picker
// works on; "取消" dismisses the picker without a report. The picker stores nothing itself.
#include <functional>
#include <memory>
#include <string>

#include "Classes/MainUI/DKViewController.h"
#include "Platform/Geometry/Color.h"
#include "Platform/Gfx/Renderer.h"

class ColorPickerViewController;

class ColorPickerDelegate {
public:
    virtual ~ColorPickerDelegate() = default;
    virtual void colorPickerViewController_didSelectColor(ColorPickerViewController& picker, const ui::Color& color) = 0;
};

// A grid of colour cells that draws itself and reports the cell tapped: the hue-saturation
// matrix, and the brightness bar (one row).
class ColorMatrixView : public ui::View, public gfx::Drawing {
public:
    using ColorOf = std::function<ui::Color(int column, int row)>;
    ColorMatrixView(ui::Rect frame, int columns, int rows, ColorOf colorOf);
    std::string className() const override { return "ColorMatrixView"; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    ui::Color colorAt(int column, int row) const { return colorOf_(column, row); }
    std::function<void(int column, int row)> onPick;

    void touchesEnded(const std::vector<ui::Touch>& touches) override;
    void draw(cairo_t* cr, const ui::Rect& bounds) const override;

private:
    int columns_, rows_;
    ColorOf colorOf_;
};

class ColorPickerViewController : public DKViewController {
public:
    static constexpr const char* kTitle = "颜色设定";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kDoneTitle = "确定";
    static constexpr int kHues = 12;
    static constexpr int kSaturations = 6;
    static constexpr int kBrightnessSteps = 8;

    ColorPickerViewController() = default;
    static std::shared_ptr<ColorPickerViewController> create() { return std::make_shared<ColorPickerViewController>(); }
    std::string className() const override { return "ColorPickerViewController"; }
    int identiferId() const override { return 0; }

    void setDelegate(std::weak_ptr<ColorPickerDelegate> d) { delegate_ = std::move(d); }
    // The user-defaults key whose colour the picker starts from.
    const std::string& defaultsKey() const { return defaultsKey_; }
    void setDefaultsKey(const std::string& key) { defaultsKey_ = key; }
    const ui::Color& color() const { return color_; }
    // Picks `color` as a tap on the matrix would.
    void pickColor(const ui::Color& color);

    void viewDidLoad() override;
    void done();
    void cancel();

private:
    std::weak_ptr<ColorPickerDelegate> delegate_;
    std::string defaultsKey_;
    ui::Color color_ = ui::Color::black();
    double hue_ = 0, saturation_ = 0, brightness_ = 0;
    std::shared_ptr<ColorMatrixView> matrix_;
    std::shared_ptr<ColorMatrixView> brightnessBar_;
    std::shared_ptr<ui::View> swatch_;
};
