#pragma once
// What alerts and action sheets share: the buttons of a box, made and pressed alike, and the
// text area above them. The text area scrolls inside the box when its text is taller than the
// room the screen leaves, so a box's buttons always stay on screen; and the text laid out is
// bounded, so a very long message costs what it shows (the rest is cut with an ellipsis).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/UI/Button.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/ScrollView.h"

namespace ui {

class Label;

class ModalPanel {
public:
    // The most a box lays out of one text.
    static constexpr std::size_t kMaxTextBytes = 4000;
    static constexpr int kMaxTextLines = 60;
    // Space kept free between a box and the edges of the area it is shown in.
    static constexpr double kScreenMargin = 10;
    // The least height given to the text area when the room is short.
    static constexpr double kMinTextHeight = 44;

    // `text` as laid out: cut (at a character boundary) after kMaxTextBytes or kMaxTextLines
    // lines, with "…" where it was cut; as it is when shorter.
    static std::string boundedText(std::string_view text);

    // A button of a box: its title in `colour` (grey while disabled), a hairline border;
    // pressing it runs `press`.
    static std::shared_ptr<Button> makeButton(const std::string& title, const Font& font, const Color& colour,
                                              std::function<void()> press);

    // A multi-line label of a box's text (it takes no touches: a drag on it scrolls the area).
    static std::shared_ptr<Label> makeTextLabel(const Font& font);
};

// The scrolling text of a box.
class ModalTextArea : public ScrollView {
public:
    explicit ModalTextArea(Rect frame = {});
    static std::shared_ptr<ModalTextArea> create() { return std::make_shared<ModalTextArea>(); }
    std::string className() const override { return "ModalTextArea"; }

    // Shows the text of height `textHeight` at (x, y) in a frame of `width`, no taller than
    // `maxHeight` (nor shorter than kMinTextHeight when the text is taller); the rest scrolls.
    // Returns the height shown.
    double place(double x, double y, double width, double textHeight, double maxHeight);
    // True when part of the text is out of sight.
    bool scrolls() const { return contentSize().height > bounds().height() + 0.5; }
};

}  // namespace ui
