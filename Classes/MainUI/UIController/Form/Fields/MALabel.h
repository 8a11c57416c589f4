#pragma once
// MALabel: a label whose text starts at the top of its bounds instead of being centred, so a
// read-only value of several lines begins at the top of its row. It draws its text itself in its
// font, colour, alignment and number of lines: the lines its height holds, the last ending in "…"
// when text is left out. Only what it shows is laid out (a bounded prefix, as every label lays
// out), once per text, font and size.
#include <memory>
#include <string>

#include "Platform/Gfx/Renderer.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/Label.h"

class MALabel : public ui::Label, public gfx::Drawing {
public:
    explicit MALabel(ui::Rect frame = {});
    static std::shared_ptr<MALabel> create(ui::Rect frame = {}) { return std::make_shared<MALabel>(frame); }
    std::string className() const override { return "MALabel"; }

    ui::Rect textRectForBounds(const ui::Rect& bounds, int numberOfLines) const override;
    void draw(cairo_t* cr, const ui::Rect& bounds) const override;
    // The lines drawn in `bounds`.
    const gfx::TextLayout& shownLayout(const ui::Rect& bounds) const;

    // The prefix of `text` that `lines` lines `width` wide can show at most: as many characters as
    // fit a line at a fifth of the font's size each (few glyphs are narrower), no more than any
    // label lays out, with "…" where it was cut. A long unbroken run costs the text engine time in
    // the square of its length, so the cut counts characters, not bytes.
    static std::string shownPrefix(const std::string& text, const gfx::FontSpec& font, double width, int lines);

private:
    struct Kept {
        std::string shown;  // the bounded prefix laid out
        gfx::FontSpec font;
        double width = -1;
        int lines = 0;
        gfx::Truncation truncation = gfx::Truncation::None;
        gfx::TextLayout layout;
    };
    mutable Kept kept_;
};
