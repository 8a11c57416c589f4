/*
 * Turns a server-given array of button entries into a grid of frames and title styles, then builds
 * one rounded-rect button per frame on the bar. layoutButtons reads only its arguments, and the
 * bar feeds it its own width and stored height when it is filled. Each entry's "style" dictionary
 * supplies the span, font size and title colour through the helpers below. Buttons carry their
 * entry index as their tag and report taps through a weakly held delegate.
 */
#include "Classes/MainUI/WithFormButtonsBar.h"

#include <algorithm>
#include <cmath>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"

using base::Value;

namespace {

// Columns a button spans: its "colspan", at least 1 and at most the bar's columns.
int spanOf(const Value* style, int columns) {
    const Value* colspan = style ? base::member(*style, "colspan") : nullptr;
    // A colspan above the column count is cut to it, and zero or a negative becomes 1 on the next
    // line; a missing style or colspan gives 1.
    const int span = colspan ? std::min(base::intValue(*colspan), columns) : 1;
    return std::max(span, 1);
}

// "font_size" is in the server's 0.75-point unit; a size that is missing, not positive or absurd
// falls back to 16.
double fontSizeOf(const Value* style) {
    const Value* size = style ? base::member(*style, "font_size") : nullptr;
    if (!size || size->is_null()) return WithFormButtonsBar::kDefaultFontSize;
    // Example: a "font_size" of 12 gives 16 points; 0, negatives and 150 or more (200 points and
    // up) fall back to 16.
    const double points = base::doubleValue(*size) / 0.75;
    return points > 0 && points < 200 ? points : WithFormButtonsBar::kDefaultFontSize;
}

std::optional<ui::Color> titleColorOf(const Value* style) {
    const Value* colour = style ? base::member(*style, "font_color") : nullptr;
    if (!colour || colour->is_null()) return std::nullopt;
    // The colour's text form, with the suffix appended, goes to DKFunction::hexColor; with no
    // colour the caller uses the skin's with-form font colour.
    return DKFunction::hexColor(base::description(*colour) + "64");
}

}  // namespace

std::vector<WithFormButtonsBar::Place> WithFormButtonsBar::layoutButtons(const Value& buttons, int buttonCol,
                                                                         double width, int height) {
    std::vector<Place> places;
    if (!buttons.is_array()) return places;
    const int columns = std::max(buttonCol, 1);
    // Integer division: a 100-point bar has 2 rows; below 44 points rows is 0 and gap becomes the
    // whole height.
    const int rows = height / kRowHeight;
    const double gap = (height - kButtonHeight * rows) / (rows + 1);
    double x = kMargin, y = gap;
    for (const Value& button : buttons) {
        const Value* style = base::dictAt(button, "style");
        const int span = spanOf(style, columns);
        // Example: width 320 with 2 columns gives a one-column button trunc(260 / 2) = 130 and a
        // two-column one 260 + 20 = 280, so neighbours sit 20 apart and a full row ends 20 from
        // the right edge.
        const double w = std::trunc((width - kMargin * (columns + 1)) / columns * span + kMargin * (span - 1));
        // A full row ends kMargin short of the edge and so passes this test; a wrap moves down one
        // button height plus one gap.
        if (x + w > width) {
            x = kMargin;
            y += kButtonHeight + gap;
        }
        places.push_back(Place{ui::Rect{x, y, w, kButtonHeight}, base::textAt(button, "lbl"), fontSizeOf(style),
                               titleColorOf(style)});
        x += w + kMargin;
    }
    // A lone button keeps its computed width and row position and is only moved to the horizontal
    // centre.
    if (places.size() == 1) places[0].frame.origin.x = (width - places[0].frame.width()) / 2;
    return places;
}

WithFormButtonsBar::WithFormButtonsBar(ui::Rect frame)
    : ui::View(frame), withFormButtonsBarHeight_(static_cast<int>(frame.height())) {
    setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleWidth | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                        ui::FlexibleBottomMargin);
}

std::shared_ptr<WithFormButtonsBar> WithFormButtonsBar::initWithFrame(ui::Rect frame) {
    return std::make_shared<WithFormButtonsBar>(frame);
}

std::shared_ptr<WithFormButtonsBar> WithFormButtonsBar::makeFilled(ui::Rect frame, const Value& buttons, int buttonCol,
                                                                   std::weak_ptr<DKWithFormButtonsDelegate> delegate) {
    auto bar = initWithFrame(frame);
    bar->setTag(kTag);
    bar->addWithFormButtons_buttonCol_delegate(buttons, buttonCol, std::move(delegate));
    return bar;
}

void WithFormButtonsBar::addWithFormButtons_buttonCol_delegate(const Value& buttons, int buttonCol,
                                                              std::weak_ptr<DKWithFormButtonsDelegate> delegate) {
    DKUserDefaults& skin = DKUserDefaults::instance();
    const auto background = skin.skin_withFormButtonBg();
    // places holds one entry per array element, in order, so i below is the entry's index in
    // `buttons`; a non-array gives no buttons.
    const auto places = layoutButtons(buttons, buttonCol, frame().width(), withFormButtonsBarHeight_);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Place& place = places[i];
        auto button = ui::Button::create(ui::ButtonType::RoundedRect, place.frame);
        button->setBackgroundColor(ui::Color::clear());
        if (background) button->setBackgroundImage(background->stretchableImage(12, 5), ui::ControlState::Normal);
        button->setTitle(place.title, ui::ControlState::Normal);
        button->setTitleColor(place.titleColor.value_or(skin.skin_withFormButtonFontColor()), ui::ControlState::Normal);
        button->titleLabel()->setFont(ui::Font::boldSystem(place.fontSize));
        button->setTag(static_cast<int>(i));
        // The closure holds the delegate only weakly, so buttons do not keep it alive; a tap after
        // it is destroyed does nothing.
        button->addTarget(delegate, ui::ControlEvent::TouchUpInside, [delegate](ui::Control& sender) {
            if (auto owner = delegate.lock()) owner->withFormButtonsAction(static_cast<ui::Button&>(sender));
        });
        addSubview(button);
    }
}
