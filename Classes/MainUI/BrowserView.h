#pragma once
// BrowserView: the 44-point toolbar at the foot of the in-app web screen, with back, forward,
// refresh and close buttons over a background image. The bar only builds its buttons; its owner
// attaches their actions (touch up inside) and places it.
#include <memory>

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/View.h"

class BrowserView : public ui::View {
public:
    static constexpr double kHeight = 44;

    // An empty bar; create() builds a complete one.
    explicit BrowserView(ui::Rect frame = {}) : View(frame) {}
    static std::shared_ptr<BrowserView> create(ui::Rect frame = {});
    std::string className() const override { return "BrowserView"; }

    const std::shared_ptr<ui::ImageView>& bgImageView() const { return bgImageView_; }
    const std::shared_ptr<ui::Button>& backBtn() const { return backBtn_; }
    const std::shared_ptr<ui::Button>& forwardBtn() const { return forwardBtn_; }
    const std::shared_ptr<ui::Button>& refreshBtn() const { return refreshBtn_; }
    // The close button; its owner wires it to stop loading.
    const std::shared_ptr<ui::Button>& stopBtn() const { return stopBtn_; }

private:
    void build();
    std::shared_ptr<ui::ImageView> bgImageView_;
    std::shared_ptr<ui::Button> backBtn_, forwardBtn_, refreshBtn_, stopBtn_;
};
