/*
 * Builds the icon-and-title tile on white and turns a one-finger single tap into the delegate's
 * customButtonClicked call. The factory makes the view shared before build() adds its parts.
 */
#include "Classes/MainUI/CustomButton.h"

#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/Image.h"

CustomButton::CustomButton(ui::Rect frame) : ui::View(frame) {}

std::shared_ptr<CustomButton> CustomButton::initWithFrame_imageName_title(ui::Rect frame, const std::string& imageName,
                                                                           const std::string& title) {
    auto button = std::make_shared<CustomButton>(frame);
    button->build(imageName, title);
    return button;
}

void CustomButton::build(const std::string& imageName, const std::string& title) {
    setBackgroundColor(ui::Color::whiteColor());
    const double width = frame().size.width;

    // The 32-point icon is centred across the tile: on an 80-point-wide tile it starts at x 24, 12
    // points from the top.
    iconImageView_ = ui::ImageView::create(ui::Rect{(width - 32) / 2, 12, 32, 32});
    iconImageView_->setImage(ui::Image::named(imageName));
    iconImageView_->setBackgroundColor(ui::Color::clear());
    iconImageView_->setUserInteractionEnabled(true);
    addSubview(iconImageView_);

    // The title spans the tile's full width at y 52, eight points below the icon's bottom edge at
    // 44.
    titleLabel_ = ui::Label::create(ui::Rect{0, 52, width, 15});
    titleLabel_->setText(title);
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel_->setBackgroundColor(ui::Color::clear());
    titleLabel_->setFont(ui::Font::named("Heiti SC", 14));
    addSubview(titleLabel_);
    title_ = title;

    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->setNumberOfTouchesRequired(1);
    tap->setNumberOfTapsRequired(1);
    tap->addTarget(this, &CustomButton::handleSingleFingerEvent);
    addGestureRecognizer(tap);
}

// Without a live delegate (none set, or already gone) the tap does nothing.
void CustomButton::handleSingleFingerEvent() {
    if (auto d = delegate()) d->customButtonClicked(*this);
}
