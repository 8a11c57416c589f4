/*
 * Draws the colour picker as two ColorMatrixView grids and a swatch. Each grid draws its cells
 * from a colour function and reports the tapped cell through onPick. The hue-saturation matrix
 * calls pickColor directly. The brightness bar reads the picker's current hue and saturation each
 * time it draws, which is why pickColor stores them and asks the bar to redraw. done passes color_
 * to the delegate, or dismisses when there is none.
 */
#include "Classes/MainUI/UIController/Attachment/ColorPickerViewController.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Platform/Base/UserDefaults.h"

// ---- the grid ----

ColorMatrixView::ColorMatrixView(ui::Rect frame, int columns, int rows, ColorOf colorOf)
    : ui::View(frame), columns_(std::max(columns, 1)), rows_(std::max(rows, 1)), colorOf_(std::move(colorOf)) {}

// Clamping to at least one column and row in the constructor keeps the divisions here and in draw
// from dividing by zero.
void ColorMatrixView::touchesEnded(const std::vector<ui::Touch>& touches) {
    if (touches.empty() || !onPick) return;
    const ui::Rect b = bounds();
    if (b.width() <= 0 || b.height() <= 0) return;
    const ui::Point p = touches.front().location;
    // Example: a tap at x 150 on a 300-wide matrix of 12 hues gives column 6; a touch ending on
    // the far edge gives 12, which is clamped to 11.
    const int column = std::clamp(static_cast<int>((p.x - b.x()) / b.width() * columns_), 0, columns_ - 1);
    const int row = std::clamp(static_cast<int>((p.y - b.y()) / b.height() * rows_), 0, rows_ - 1);
    onPick(column, row);
}

void ColorMatrixView::draw(cairo_t* cr, const ui::Rect& bounds) const {
    const double cw = bounds.width() / columns_, ch = bounds.height() / rows_;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            gfx::Renderer::setSource(cr, colorAt(c, r));
            // Cell sizes are rounded up so neighbouring cells overlap slightly instead of leaving
            // hairline gaps.
            cairo_rectangle(cr, bounds.x() + c * cw, bounds.y() + r * ch, std::ceil(cw), std::ceil(ch));
            cairo_fill(cr);
        }
}

// ---- the picker ----

void ColorPickerViewController::viewDidLoad() {
    DKViewController::viewDidLoad();
    // Presented over the settings: none of them shows through.
    clientView()->setBackgroundColor(ui::Color::whiteColor());
    setTitle(kTitle);
    if (navigationBar() && navigationBar()->tilteLabel()) navigationBar()->tilteLabel()->setText(kTitle);
    leftBarButton_withStyle_selector(kCancelTitle, 0, &ColorPickerViewController::cancel);
    rightBarButton_withStyle_selector(kDoneTitle, 2, &ColorPickerViewController::done);

    if (auto stored = base::UserDefaults::standard().stringForKey(defaultsKey_))
        color_ = ui::Color::fromHex(*stored).value_or(ui::Color::black());
    // Hue, saturation and brightness come from the starting colour, so the brightness bar first
    // shows that colour's hue.
    color_.toHSB(hue_, saturation_, brightness_);

    const double w = width(), top = navigationBar() ? navigationBar()->frame().height() : 0;
    // The matrix is at most as tall as it is wide, and it leaves 160 points below it for the bar,
    // the swatch and their gaps.
    const double side = 10, matrixHeight = std::min(w - 2 * side, height() - top - 160);
    std::weak_ptr<ColorPickerViewController> self =
        std::static_pointer_cast<ColorPickerViewController>(shared_from_this());
    matrix_ = std::make_shared<ColorMatrixView>(
        ui::Rect{side, top + side, w - 2 * side, matrixHeight}, kHues, kSaturations, [](int c, int r) {
            // Example: column 6 gives hue 0.5; row 0 gives saturation 1 and row 5 gives 1 − 5/6 ≈
            // 0.17, so the matrix never reaches grey.
            return ui::Color::fromHSB(static_cast<double>(c) / kHues, 1.0 - static_cast<double>(r) / kSaturations, 1);
        });
    matrix_->onPick = [self](int c, int r) {
        if (auto picker = self.lock())
            picker->pickColor(ui::Color::fromHSB(static_cast<double>(c) / kHues, 1.0 - static_cast<double>(r) / kSaturations, 1));
    };
    brightnessBar_ = std::make_shared<ColorMatrixView>(
        ui::Rect{side, matrix_->frame().maxY() + side, w - 2 * side, 40}, kBrightnessSteps, 1, [self](int c, int) {
            auto picker = self.lock();
            // Column 0 is brightness 1 and column 7 is 0, so the bar runs from the full colour
            // down to black.
            const double b = 1.0 - static_cast<double>(c) / (kBrightnessSteps - 1);
            // Once the picker is gone, the bar falls back to greys of the same brightness.
            return picker ? ui::Color::fromHSB(picker->hue_, picker->saturation_, b) : ui::Color::white(b);
        });
    brightnessBar_->onPick = [self](int c, int) {
        if (auto picker = self.lock())
            picker->pickColor(ui::Color::fromHSB(picker->hue_, picker->saturation_,
                                                 1.0 - static_cast<double>(c) / (kBrightnessSteps - 1)));
    };
    swatch_ = ui::View::create(ui::Rect{side, brightnessBar_->frame().maxY() + side, w - 2 * side, 40});
    swatch_->setBackgroundColor(color_);
    swatch_->layer().borderWidth = 1;
    swatch_->layer().borderColor = ui::Color::white(0.6);
    clientView()->addSubview(matrix_);
    clientView()->addSubview(brightnessBar_);
    clientView()->addSubview(swatch_);
}

void ColorPickerViewController::pickColor(const ui::Color& color) {
    color_ = color;
    color_.toHSB(hue_, saturation_, brightness_);
    if (swatch_) swatch_->setBackgroundColor(color_);
    if (brightnessBar_) brightnessBar_->setNeedsDisplay();
}

void ColorPickerViewController::done() {
    // Holds the picker alive while the delegate runs, since the delegate may dismiss it.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) {
        d->colorPickerViewController_didSelectColor(*this, color_);
        // With a delegate the picker does not dismiss itself; it dismisses itself only when no
        // delegate exists.
        return;
    }
    dismissViewController(true);
}

void ColorPickerViewController::cancel() { dismissViewController(true); }
