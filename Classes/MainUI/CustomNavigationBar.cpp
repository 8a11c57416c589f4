#include "Classes/MainUI/CustomNavigationBar.h"

#include <algorithm>

#include "Platform/UI/Device.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"

namespace {

bool modernBars() { return ui::Device::current().systemVersionNumber() >= 7; }

std::shared_ptr<ui::ImageView> iconView(const std::string& name) {
    auto view = ui::ImageView::create();
    if (!name.empty()) view->setImage(ui::Image::named(name));
    return view;
}

}  // namespace

ui::Color CustomNavigationBar::backgroundColorOfBar() { return ui::Color::rgba(0, 187.0 / 255, 248.0 / 255, 1); }

double CustomNavigationBar::contentTop() { return modernBars() ? 20 : 0; }

std::shared_ptr<CustomNavigationBar> CustomNavigationBar::create(ui::Rect frame, const std::string& title,
                                                                 const std::string& leftImageName,
                                                                 const std::string& rightImageName) {
    auto bar = std::make_shared<CustomNavigationBar>(frame);
    bar->build(title, leftImageName, rightImageName);
    // The buttons hold the bar weakly, so they do nothing once it is gone.
    bar->leftBtn_->addTarget(bar.get(), ui::ControlEvent::TouchUpInside, &CustomNavigationBar::leftBtnClick);
    bar->rigthBtn_->addTarget(bar.get(), ui::ControlEvent::TouchUpInside, &CustomNavigationBar::rigthBtnClick);
    return bar;
}

// The bar spans the screen it tops, so a turned screen takes it along to its new width.
CustomNavigationBar::CustomNavigationBar(ui::Rect frame) : ui::View(frame) { setAutoresizingMask(ui::FlexibleWidth); }

// The parts are added once the bar is shared, so that they know their superview.
void CustomNavigationBar::build(const std::string& title, const std::string& leftImageName,
                                const std::string& rightImageName) {
    const double top = contentTop();
    const double barHeight = modernBars() ? 64 : 44;
    // On a bar wider than a phone (a tablet) the colour spans the whole bar, the right-hand parts
    // keep to its right edge and the title to its middle; on a phone the frames are the fixed ones.
    const double extra = std::max(0.0, bounds().width() - 320);

    background_ = ui::View::create(ui::Rect{0, 0, 320 + extra, barHeight});
    background_->setBackgroundColor(backgroundColorOfBar());
    background_->setAutoresizingMask(ui::FlexibleWidth);
    addSubview(background_);

    leftImageView_ = iconView(leftImageName);
    leftImageView_->setFrame(ui::Rect{10, top + 11.5, 21, 21});
    addSubview(leftImageView_);
    rightImageView_ = iconView(rightImageName);
    rightImageView_->setFrame(ui::Rect{284 + extra, top + 11.5, 21, 21});
    rightImageView_->setAutoresizingMask(ui::FlexibleLeftMargin);
    addSubview(rightImageView_);

    leftBtn_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect{10, top, 44, 44});
    leftBtn_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
    addSubview(leftBtn_);

    leftLabel_ = ui::Label::create();
    leftLabel_->setTextColor(ui::Color::whiteColor());
    leftLabel_->setBackgroundColor(ui::Color::clear());
    leftLabel_->setFont(ui::Font::system(15));
    leftLabel_->setTextAlignment(ui::TextAlignment::Left);
    addSubview(leftLabel_);

    rigthBtn_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect{261 + extra, top, 60, 44});
    rigthBtn_->setAutoresizingMask(ui::FlexibleLeftMargin);
    rigthBtn_->setFont(ui::Font::system(15));
    // A long title ("清空流量统计") keeps the button's width and is drawn smaller, whole; the
    // button reaches the screen's edge, so its title keeps a margin from it.
    rigthBtn_->setContentEdgeInsets(ui::EdgeInsets{0, 0, 0, 6});
    rigthBtn_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    rigthBtn_->titleLabel()->setMinimumFontSize(kMinimumButtonFontSize);
    addSubview(rigthBtn_);

    tilteLabel_ = ui::Label::create(ui::Rect{60 + extra / 2, top + 11, 200, 22});
    tilteLabel_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    tilteLabel_->setText(title);
    tilteLabel_->setTextColor(ui::Color::whiteColor());
    tilteLabel_->setBackgroundColor(ui::Color::clear());
    tilteLabel_->setFont(ui::Font::system(19));
    tilteLabel_->setTextAlignment(ui::TextAlignment::Center);
    addSubview(tilteLabel_);
}

void CustomNavigationBar::setLeftTitle(const std::optional<std::string>& title) {
    double width = 0;
    if (title && !title->empty())
        width = std::min(100.0, ui::Font::system(18).sizeOfText(*title, ui::Size{100, 0}).width);
    leftLabel_->setText(title.value_or(""));
    leftLabel_->setFrame(ui::Rect{10, contentTop() + 11.5, width, 21});
}

void CustomNavigationBar::leftBtnClick() {
    if (auto d = delegate()) d->leftButtonClick();
}

void CustomNavigationBar::rigthBtnClick() {
    if (auto d = delegate()) d->rightButtonClick();
}
