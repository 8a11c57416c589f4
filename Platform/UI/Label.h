#pragma once
// A label: read-only text in a font and colour, aligned left, centre or right, on one line or
// several, wrapped or truncated as its line-break mode says. Sizes come from the pinned font's
// metrics (gfx::TextMetrics). Text is drawn vertically centred in the bounds.
#include <optional>
#include <string>

#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/View.h"

namespace ui {

class Label : public View {
public:
    explicit Label(Rect frame = {});
    static std::shared_ptr<Label> create(Rect frame = {}) { return std::make_shared<Label>(frame); }

    std::string className() const override { return "Label"; }
    std::string text() const override { return text_; }
    void describeState(std::map<std::string, std::string>& out) const override;

    void setText(const std::string& text);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    int numberOfLines() const { return numberOfLines_; }  // 0 = as many as needed
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode m);

    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool on);
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size);

    const std::optional<Color>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> color);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset);

    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    const std::optional<Color>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> color);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    // The colour the text is drawn in now (highlighted colour while highlighted).
    Color currentTextColor() const;

    // The font actually used: smaller than font() when adjustsFontSizeToFitWidth shrinks a
    // single line to fit the width (not below minimumFontSize).
    Font effectiveFont() const;
    // The text laid out in `width` with this label's lines and mode.
    gfx::TextLayout layoutText(double width) const;
    // Where the text is drawn within `bounds` (vertically centred, aligned horizontally),
    // limited to `numberOfLines` (0: the label's own setting).
    virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
    Size sizeThatFits(Size size) const override;

private:
    std::string text_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncatingTail;
    bool adjustsFontSize_ = false;
    double minimumFontSize_ = 0;
    std::optional<Color> shadowColor_;
    Size shadowOffset_{0, -1};
    bool highlighted_ = false;
    std::optional<Color> highlightedTextColor_;
    bool enabled_ = true;
};

}  // namespace ui
