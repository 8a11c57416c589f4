#pragma once
// A label: read-only text in a font and colour, aligned left, centre or right, on one line or
// several, wrapped or truncated as its line-break mode says. Sizes come from the pinned font's
// metrics (gfx::TextMetrics). Text is drawn vertically centred in the bounds.
//
// A label lays out at most what it can show: a prefix of its text bounded by its lines and width
// (cut with "…", as the alerts' texts are), so a text of megabytes costs what a screenful costs.
// The layout is kept until the text, the font or the size asked for changes, not made per draw.
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

    // The most of a text any label lays out.
    static constexpr std::size_t kMaxLaidOutBytes = gfx::TextMetrics::kMaxLaidOutBytes;

private:
    // The text laid out in `width` with `lines` lines (0: as many as `height` shows), the given
    // wrap and truncation, through the kept layouts.
    const gfx::TextLayout& laidOut(const Font& font, double width, double height, int lines, gfx::Wrap wrap,
                                   gfx::Truncation truncation) const;
    // The bytes of the text that `lines` lines of `width` can show at most.
    std::size_t boundFor(const Font& font, double width, double height, int lines) const;
    void forgetLayouts() const;

    struct KeptLayout {
        gfx::FontSpec font;
        double width;
        std::size_t bytes;
        int lines;
        gfx::Wrap wrap;
        gfx::Truncation truncation;
        gfx::TextLayout layout;
    };
    mutable std::vector<KeptLayout> layouts_;  // the few asked for lately, newest last
    mutable std::optional<std::pair<double, Font>> effectiveFont_;  // by the width it was found for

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
