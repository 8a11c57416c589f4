/*
 * Makes banner pages: initWithFrame builds the image view, then lays a custom button with the same
 * frame over it.
 */
#include "Classes/MainUI/UIController/Login/PqADImageView.h"

PqADImageView::PqADImageView(ui::Rect frame) : ui::ImageView(frame) {}

std::shared_ptr<PqADImageView> PqADImageView::initWithFrame(ui::Rect frame) {
    auto page = std::make_shared<PqADImageView>(frame);
    page->button_ = ui::Button::create(ui::ButtonType::Custom, frame);
    page->addSubview(page->button_);
    return page;
}
