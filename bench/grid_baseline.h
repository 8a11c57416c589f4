#pragma once
// The bare baseline the grid benchmarks (list and lookup) measure their first frame against:
// labels for the rows that show on screen, five columns of the widths below, their texts read
// straight from the records' fields, in a plain view of the screen's size, drawn once.
#include <memory>

#include "Platform/Base/Value.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

namespace bench {

inline gfx::Bitmap drawLabelRows(const base::Value& page, const char* const (&fields)[5], double width, double height) {
    static constexpr double kColumnWidth[] = {110, 120, 80, 90, 100};
    auto root = ui::View::create(ui::Rect{0, 0, width, height});
    root->setBackgroundColor(ui::Color::whiteColor());
    const int visible = static_cast<int>((height - 104) / 40) + 1;
    for (int r = 0; r < visible; ++r) {
        double x = 0;
        for (int f = 0; f < 5; ++f) {
            auto label = ui::Label::create(ui::Rect{x + 5, 104 + r * 40.0, kColumnWidth[f] - 11, 39});
            label->setFont(ui::Font::system(16));
            label->setText(base::textAt(page["rl"][r]["data"][fields[f]], "value"));
            root->addSubview(label);
            x += kColumnWidth[f];
        }
    }
    return gfx::Renderer::render(*root, 1);
}

}  // namespace bench
