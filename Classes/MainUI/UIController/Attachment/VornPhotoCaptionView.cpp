/*
 * Builds the caption strip and moves it. create runs build after construction. layoutSubviews
 * keeps the label inset kSideMargin on each side and asks for a redraw of the top rule.
 * setCaptionText_hidden sets the text and visibility at once with no animation. setCaptionHidden
 * animates: on a pad it fades the strip in place, and elsewhere it slides the frame below the
 * superview's foot or up above the toolbar, using a toolbar height that depends on the owning
 * controller's orientation.
 */
#include "Classes/MainUI/UIController/Attachment/VornPhotoCaptionView.h"

#include <cairo.h>

#include "Platform/Base/Text.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/ViewController.h"

namespace {
constexpr double kPadFade = 0.3;
constexpr double kSlide = 0.2;
// Heights of the toolbar that the raised strip sits above: 44 upright, 32 on its side.
constexpr double kToolbarPortrait = 44;
constexpr double kToolbarLandscape = 32;
}  // namespace

VornPhotoCaptionView::VornPhotoCaptionView(ui::Rect frame) : ui::View(frame) {}

std::shared_ptr<VornPhotoCaptionView> VornPhotoCaptionView::create(ui::Rect frame) {
    auto view = std::make_shared<VornPhotoCaptionView>(frame);
    view->build();
    return view;
}

void VornPhotoCaptionView::build() {
    setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.3));
    // A flexible top margin keeps the strip at the foot when its superview changes height.
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    // The label is the strip's width less 20 on each side, so a 320-wide strip gives a 280-wide
    // label at x 20.
    textLabel_ = ui::Label::create(ui::Rect{kSideMargin, 0, bounds().width() - 2 * kSideMargin, kLabelHeight});
    textLabel_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    textLabel_->setBackgroundColor(ui::Color::clear());
    textLabel_->setTextAlignment(ui::TextAlignment::Center);
    textLabel_->setTextColor(ui::Color::whiteColor());
    textLabel_->setShadowColor(ui::Color::black());
    textLabel_->setShadowOffset(ui::Size{0, 1});
    addSubview(textLabel_);
}

void VornPhotoCaptionView::layoutSubviews() {
    ui::View::layoutSubviews();
    // The rule is drawn from bounds, so a new width needs a redraw.
    setNeedsDisplay();
    textLabel_->setFrame(ui::Rect{kSideMargin, 0, bounds().width() - 2 * kSideMargin, kLabelHeight});
}

void VornPhotoCaptionView::draw(cairo_t* cr, const ui::Rect& bounds) const {
    gfx::Renderer::setSource(cr, ui::Color::rgba(1, 1, 1, 0.8));
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, bounds.x(), bounds.y());
    cairo_line_to(cr, bounds.x() + bounds.width(), bounds.y());
    cairo_stroke(cr);
}

void VornPhotoCaptionView::setCaptionText_hidden(const std::string& text, bool hidden) {
    // Text of only whitespace counts as empty, and the strip hides whatever `hidden` says.
    if (base::trim(text).empty()) {
        textLabel_->setText("");
        setHidden(true);
        return;
    }
    setHidden(hidden);
    textLabel_->setText(text);
}

void VornPhotoCaptionView::setCaptionHidden(bool hidden) {
    // hidden_ changes only here, not through setCaptionText_hidden, so a repeated request runs no
    // animation.
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (ui::Device::current().idiom() == ui::UserInterfaceIdiom::Pad) {
        ui::animate(kPadFade, [this, hidden] { setAlpha(hidden ? 0 : 1); });
        return;
    }
    auto parent = superview();
    // Hiding puts the strip's top at the superview's height, just out of sight below its foot.
    const double parentHeight = parent ? parent->bounds().height() : 0;
    ui::Rect f = frame();
    if (hidden) {
        f.origin.y = parentHeight;
    } else {
        auto owner = parent ? parent->enclosingViewController() : nullptr;
        const bool landscape = owner && ui::isLandscape(owner->interfaceOrientation());
        // For a 480-high superview upright and a 40-high strip: y = 480 - (44 + 40) = 396.
        f.origin.y = parentHeight - ((landscape ? kToolbarLandscape : kToolbarPortrait) + f.height());
    }
    // The strip eases in as it leaves and eases out as it arrives.
    ui::animate(kSlide, 0, hidden ? ui::AnimationOption::CurveEaseIn : ui::AnimationOption::CurveEaseOut,
                [this, f] { setFrame(f); });
}
