/*
 * Lays out a title bar as two white, bold labels that shrink their text to fit: a centred main
 * title across the full 300-point width, and a 50-point sub-title aligned right over its right
 * end. The constructor builds both labels, and initWithFrame adds them as subviews. Both labels
 * start at y 10 with height 24, so they sit vertically centred in the default 44-point bar.
 */
#include "Classes/MainUI/MultiTitleView.h"

namespace {
// Shared label setup for both titles, so the two differ only in frame, alignment and resizing.
std::shared_ptr<ui::Label> titleLabel(ui::Rect frame) {
    auto label = ui::Label::create(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setOpaque(false);
    label->setTextColor(ui::Color::whiteColor());
    label->setFont(ui::Font::boldSystem(20));
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}
}  // namespace

MultiTitleView::MultiTitleView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    mainLabel_ = titleLabel(ui::Rect{0, 10, 300, 24});
    mainLabel_->setTextAlignment(ui::TextAlignment::Center);
    // The main title stretches with the bar and stays centred; the sub-title below only floats
    // between its margins and keeps its 50-point width.
    mainLabel_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                    ui::FlexibleBottomMargin | ui::FlexibleWidth);
    subLabel_ = titleLabel(ui::Rect{250, 10, 50, 24});
    subLabel_->setTextAlignment(ui::TextAlignment::Right);
    subLabel_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
}

std::shared_ptr<MultiTitleView> MultiTitleView::create() { return initWithFrame(ui::Rect{0, 0, 300, 44}); }

// The labels are added here rather than in the constructor, so a view built directly with the
// constructor holds both labels but shows neither.
std::shared_ptr<MultiTitleView> MultiTitleView::initWithFrame(ui::Rect frame) {
    auto view = std::make_shared<MultiTitleView>(frame);
    view->addSubview(view->mainLabel_);
    view->addSubview(view->subLabel_);
    return view;
}
