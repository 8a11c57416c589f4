/*
 * Draws a dark rounded bezel holding a spinner and a line of text, centred in an otherwise
 * transparent view. The subviews are made once by build, which create calls and each setter and
 * animation call repeats. A label made by the constructor alone therefore builds on first use.
 * bezelSize sizes the bezel from the spinner and text, and layoutSubviews places all three from
 * that size.
 */
#include "Classes/Tools/DKActivityLabel.h"

#include <algorithm>
#include <cmath>

#include "Platform/UI/Font.h"

namespace {

// Inner margin of the bezel and gap between spinner and text, in points.
constexpr double kPadding = 12;
constexpr double kSpacing = 8;

}  // namespace

DKActivityLabel::DKActivityLabel(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
}

std::shared_ptr<DKActivityLabel> DKActivityLabel::create(ui::Rect frame) {
    auto label = std::make_shared<DKActivityLabel>(frame);
    label->build();
    return label;
}

// Runs once: built_ is set first, so later calls return at once and the subviews are never made
// twice.
void DKActivityLabel::build() {
    if (built_) return;
    built_ = true;
    bezel_ = ui::View::create();
    bezel_->setBackgroundColor(ui::Color::white(0, 0.7));
    bezel_->layer().cornerRadius = 10;
    bezel_->setUserInteractionEnabled(false);
    indicator_ = ui::ActivityIndicator::create(ui::ActivityIndicatorStyle::White);
    // The spinner stays in the bezel while stopped, so stopAnimating only freezes it.
    indicator_->setHidesWhenStopped(false);
    label_ = ui::Label::create();
    label_->setFont(ui::Font::boldSystem(17));
    label_->setTextColor(ui::Color::whiteColor());
    label_->setBackgroundColor(ui::Color::clear());
    bezel_->addSubview(indicator_);
    bezel_->addSubview(label_);
    addSubview(bezel_);
    setNeedsLayout();
}

std::string DKActivityLabel::text() const { return label_ ? label_->text() : std::string(); }

void DKActivityLabel::setText(const std::string& text) {
    build();
    label_->setText(text);
    setNeedsLayout();
}

void DKActivityLabel::startAnimating() {
    build();
    indicator_->startAnimating();
}

void DKActivityLabel::stopAnimating() {
    build();
    indicator_->stopAnimating();
}

bool DKActivityLabel::isAnimating() const { return indicator_ && indicator_->isAnimating(); }

ui::Size DKActivityLabel::bezelSize() const {
    // With a spinner of 20 by 20 and text of 50.3 by 20.4: width 24 + 20 + 8 + 51 = 103, height 24
    // + 21 = 45; empty text drops the gap and the text width.
    if (!label_) return {};
    ui::Size spinner = indicator_->sizeThatFits({});
    ui::Size text = label_->sizeThatFits({1e6, 1e6});
    double width = kPadding * 2 + spinner.width + (text.width > 0 ? kSpacing + std::ceil(text.width) : 0);
    double height = kPadding * 2 + std::max(spinner.height, std::ceil(text.height));
    return {width, height};
}

ui::Size DKActivityLabel::sizeThatFits(ui::Size size) const {
    (void)size;
    return bezelSize();
}

void DKActivityLabel::layoutSubviews() {
    if (!built_) return;
    ui::Size box = bezelSize();
    ui::Rect b = bounds();
    // Only the width is clamped to the bounds; a taller bezel overflows top and bottom equally.
    box.width = std::min(box.width, b.width());
    bezel_->setFrame(ui::Rect{std::floor((b.width() - box.width) / 2), std::floor((b.height() - box.height) / 2),
                              box.width, box.height});
    ui::Size spinner = indicator_->sizeThatFits({});
    indicator_->setFrame(ui::Rect{kPadding, std::floor((box.height - spinner.height) / 2), spinner.width, spinner.height});
    double textX = kPadding + spinner.width + kSpacing;
    label_->setFrame(ui::Rect{textX, kPadding, std::max(0.0, box.width - textX - kPadding), box.height - 2 * kPadding});
}
