/*
 * Lays one card row's field entries out as labels. addFieldOfCell turns each non-image entry into
 * a label of option icons or styled text, placed left to right by a running x and down by the
 * entry's startY, and records the frame it gave. layoutSubviews derives every label's frame afresh
 * from those recorded frames, narrowing them when they run past the view's width, so repeated
 * layouts never compound the shrink.
 */
#include "Classes/MainUI/UIController/List/Card/AListCell.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/FieldType.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

namespace {

const DKClassRegistrar<AListCell> registeredAListCell("AListCell", [](ui::Rect frame) -> std::shared_ptr<ui::View> {
    return AListCell::initWithFrame(frame);
});

// Empty parts are kept: "a,,b" gives three parts, so each gap still takes an icon slot.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// Counts read from outside data: never negative, never absurd.
int lineCount(const base::Value& entry) {
    // A missing "row" means one line; 0 or -3 become 1 and 250 becomes 99.
    const base::Value* row = base::member(entry, "row");
    const long long n = row ? base::intValue(*row) : 1;
    return n < 1 ? 1 : (n > 99 ? 99 : static_cast<int>(n));
}

double number(const base::Value& entry, const char* key, double fallback = 0) {
    const base::Value* v = base::member(entry, key);
    return v ? base::doubleValue(*v) : fallback;
}

}  // namespace

AListCell::AListCell(ui::Rect frame) : ui::View(frame) { setBackgroundColor(ui::Color::clear()); }

std::shared_ptr<AListCell> AListCell::initWithFrame(ui::Rect frame) { return std::make_shared<AListCell>(frame); }

void AListCell::addFieldOfCell(const base::Value& entries) {
    if (!entries.is_array() || entries.empty()) return;
    // The last entry carries the card's height; without it the height is 0, below kShortCardLimit,
    // so the text is centred as on a short card.
    const double cardHeight = number(entries.back(), "cellHeight");
    double runningX = 0;

    for (const base::Value& entry : entries) {
        if (!entry.is_object()) continue;
        const fieldtype::Info& type = fieldtype::of(base::textAt(entry, "fieldType"));
        // Skipped before runningX moves, so an image field takes no width.
        if (type.kind == fieldtype::Kind::Image) continue;  // the picture is the row's, not the field area's

        const double fieldWidth = number(entry, "fieldWidth");
        const double startY = number(entry, "startY");
        const int rows = lineCount(entry);
        // fieldOrder 1 starts again at x 0, any other order follows the previous field: widths 100
        // and 80 with orders 1 and 2 put the labels at x 10 and 110 once the left margin is added.
        const double x0 = base::intAt(entry, "fieldOrder") == 1 ? 0 : runningX;
        const std::string value = base::textAt(entry, "value");

        auto label = ui::Label::create();
        label->setBackgroundColor(ui::Color::clear());
        label->setTextAlignment(ui::TextAlignment::Left);
        label->setNumberOfLines(rows);

        if (type.isOption() && value.find("::") != std::string::npos) {
            // The option's icons instead of its text.
            label->setFrame(ui::Rect{x0 + kLeftMargin, startY, fieldWidth, number(entry, "fieldHeight")});
            // The text after the first "::" names the icons: "x::a,b" gives two icons at x 0 and
            // 28 inside the label, each 24 square at y 2.
            const std::string names = value.substr(value.find("::") + 2);
            int i = 0;
            for (const std::string& name : split(names, ',')) {
                auto icon = ui::ImageView::create(ui::Rect{kIconPitch * i, 2, kIconSize, kIconSize});
                icon->setBackgroundColor(ui::Color::clear());
                // A name with no image leaves an empty icon view that still holds its slot.
                if (auto image = ui::Image::named(name))
                    icon->setImage(DKFunction::scaleAndRotateImage_width_height(*image, kIconSize, kIconSize));
                label->addSubview(icon);
                ++i;
            }
        } else {
            const double fontSize = number(entry, "fontSize", 16);
            const std::string fontStyle = base::textAt(entry, "fontStyle");
            const ui::Font font = fontStyle == "B"   ? ui::Font::boldSystem(fontSize)
                                  : fontStyle == "I" ? ui::Font::italicSystem(fontSize)
                                                     : ui::Font::system(fontSize);
            label->setFont(font);
            // Black is used when hexColor gives no colour for the text.
            label->setTextColor(DKFunction::hexColor(base::textAt(entry, "fontColor") + "64").value_or(ui::Color::black()));
            const double lineHeight = font.sizeOfText(value).height;
            double y = startY;
            if (cardHeight < kShortCardLimit) y = (kShortCardRowHeight - lineHeight * rows) / 2 - 3;
            label->setFrame(ui::Rect{x0 + kLeftMargin, y, fieldWidth, lineHeight * rows});
            label->setLineBreakMode(ui::LineBreakMode::TruncatingTail);
            label->setText(value);
            // Numeric types default to right alignment; "L", "R" or "M" in fontAlign overrides
            // that, and any other value keeps the default.
            if (type.numeric) label->setTextAlignment(ui::TextAlignment::Right);
            const std::string align = base::textAt(entry, "fontAlign");
            if (align == "L") label->setTextAlignment(ui::TextAlignment::Left);
            else if (align == "R") label->setTextAlignment(ui::TextAlignment::Right);
            else if (align == "M") label->setTextAlignment(ui::TextAlignment::Center);
        }
        addSubview(label);
        fields_.emplace_back(label, label->frame());
        // The left margin is not counted in runningX; each frame adds it afresh.
        runningX = x0 + fieldWidth;
    }
    setNeedsLayout();
}

void AListCell::layoutSubviews() {
    double right = 0;
    for (const auto& [view, frame] : fields_) right = std::max(right, frame.maxX());
    const double room = bounds().width();
    // Fields that fit keep their frames; the others shrink towards the left margin.
    const double scale = right > room && right > kLeftMargin ? std::max(0.0, room - kLeftMargin) / (right - kLeftMargin) : 1;
    for (const auto& [view, frame] : fields_) {
        view->setFrame(ui::Rect{kLeftMargin + (frame.x() - kLeftMargin) * scale, frame.y(), frame.width() * scale,
                                frame.height()});
    }
}
