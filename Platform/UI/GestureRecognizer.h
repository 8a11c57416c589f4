#pragma once
// Gesture recognisers attached to views (tap, double tap, swipe, pinch, rotation, long press).
// The Robot and the window deliver recognised gestures; recognisers call their targets.
#include <functional>
#include <memory>

#include "Platform/UI/Geometry.h"

namespace ui {

class View;

class GestureRecognizer {
public:
    virtual ~GestureRecognizer() = default;
    View* view() const { return view_; }
    void attachTo(View* v) { view_ = v; }

private:
    View* view_ = nullptr;
};

}  // namespace ui
