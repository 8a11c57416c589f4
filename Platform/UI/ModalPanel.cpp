/*
 * Builds the parts alerts and action sheets share: each button and text label is made and styled
 * the same way, and the text area sizes itself to its text but never beyond the room the caller
 * gives. Long texts are cut before layout, and a box's text goes into a ModalTextArea, which
 * decides how much of it shows and scrolls the rest.
 */
#include "Platform/UI/ModalPanel.h"

#include <algorithm>

#include "Platform/UI/Label.h"

namespace ui {

std::string ModalPanel::boundedText(std::string_view text) {
    // Both limits apply, so whichever of the byte count or the line count is hit first decides
    // where the text is cut.
    return gfx::TextMetrics::boundedText(text, kMaxTextBytes, kMaxTextLines);
}

std::shared_ptr<Button> ModalPanel::makeButton(const std::string& title, const Font& font, const Color& colour,
                                               std::function<void()> press) {
    auto b = Button::create(ButtonType::Custom);
    b->setTitle(title);
    b->setFont(font);
    b->setTitleColor(colour);
    b->setTitleColor(Color::white(0.6), ControlState::Disabled);
    b->layer().borderWidth = 0.5;
    b->layer().borderColor = Color::white(0.8);
    // The callback is moved into the action, and an empty `press` makes a tap do nothing.
    b->addAction(ControlEvent::TouchUpInside, [press = std::move(press)](Control&) {
        if (press) press();
    });
    return b;
}

std::shared_ptr<Label> ModalPanel::makeTextLabel(const Font& font) {
    auto label = Label::create();
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    // With touches off, a drag that starts on the text reaches the scroll area beneath it.
    label->setUserInteractionEnabled(false);
    return label;
}

ModalTextArea::ModalTextArea(Rect frame) : ScrollView(frame) {
    setBackgroundColor(Color::clear());
    setClipsToBounds(true);
    setAlwaysBounceVertical(false);
}

double ModalTextArea::place(double x, double y, double width, double textHeight, double maxHeight) {
    double shown = textHeight;
    // The shown height is never below min(textHeight, kMinTextHeight). For example, text 300 high
    // in 200 of room shows 200, while in 20 of room it shows 44.
    if (shown > maxHeight) shown = std::max(std::min(textHeight, ModalPanel::kMinTextHeight), maxHeight);
    setContentSize(Size{width, textHeight});
    setFrame(Rect{x, y, width, shown});
    // After the frame and content size change, the current offset is passed through clampedOffset
    // again.
    setContentOffset(clampedOffset(contentOffset()));
    return shown;
}

}  // namespace ui
