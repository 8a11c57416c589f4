#pragma once
// The window: the root of a view tree shown on the screen.
#include "Platform/UI/View.h"

namespace ui {

class Window : public View {
public:
    explicit Window(Rect frame = {}) : View(frame) {}
    std::string className() const override { return "Window"; }
    bool isWindow() const override { return true; }
};

}  // namespace ui
