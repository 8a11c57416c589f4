/*
 * Builds the toolbar: a background image filling the frame, then four 22-point image buttons in
 * one row.
 */
#include "Classes/MainUI/BrowserView.h"

#include <string>

namespace {

// At y 11 with a height of 22, each button sits centred in the 44-point bar (11 + 22 + 11).
std::shared_ptr<ui::Button> barButton(double x, const std::string& imageName) {
    auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect{x, 11, 22, 22});
    button->setImage(ui::Image::named(imageName), ui::ControlState::Normal);
    return button;
}

}  // namespace

std::shared_ptr<BrowserView> BrowserView::create(ui::Rect frame) {
    auto bar = std::make_shared<BrowserView>(frame);
    bar->build();
    return bar;
}

void BrowserView::build() {
    const ui::Rect frame = this->frame();
    bgImageView_ = ui::ImageView::create(ui::Rect{0, 0, frame.width(), frame.height()});
    bgImageView_->setImage(ui::Image::named("iPhone5_01"));
    addSubview(bgImageView_);

    backBtn_ = barButton(15, "actionbar_back@2x");
    forwardBtn_ = barButton(98, "actionbar_forward@2x");
    refreshBtn_ = barButton(192, "actionbar_refresh@2x");
    stopBtn_ = barButton(256, "actionbar_close@2x");
    // The buttons are added after the background, so they draw over it.
    for (const auto& b : {backBtn_, forwardBtn_, refreshBtn_, stopBtn_}) addSubview(b);
}
