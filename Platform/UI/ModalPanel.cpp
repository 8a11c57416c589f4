#include "Platform/UI/ModalPanel.h"

#include <algorithm>

#include "Platform/UI/Label.h"

namespace ui {

std::string ModalPanel::boundedText(std::string_view text) {
    std::size_t end = std::min(text.size(), kMaxTextBytes);
    int lines = 1;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n' && ++lines > kMaxTextLines) {
            end = i;
            break;
        }
    }
    if (end == text.size()) return std::string(text);
    // back to the start of a character
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string cut(text.substr(0, end));
    while (!cut.empty() && (cut.back() == '\n' || cut.back() == '\r')) cut.pop_back();
    return cut + "…";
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
    if (shown > maxHeight) shown = std::max(std::min(textHeight, ModalPanel::kMinTextHeight), maxHeight);
    setContentSize(Size{width, textHeight});
    setFrame(Rect{x, y, width, shown});
    setContentOffset(clampedOffset(contentOffset()));
    return shown;
}

}  // namespace ui
