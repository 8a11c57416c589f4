#pragma once
// MALabel: a label whose text starts at the top of its bounds instead of being centred, so a
// read-only value of several lines begins at the top of its row. It draws its text itself in its
// font, colour, alignment and number of lines.
#include <memory>

#include "Platform/Gfx/Renderer.h"
#include "Platform/UI/Label.h"

class MALabel : public ui::Label, public gfx::Drawing {
public:
    explicit MALabel(ui::Rect frame = {});
    static std::shared_ptr<MALabel> create(ui::Rect frame = {}) { return std::make_shared<MALabel>(frame); }
    std::string className() const override { return "MALabel"; }

    ui::Rect textRectForBounds(const ui::Rect& bounds, int numberOfLines) const override;
    void draw(cairo_t* cr, const ui::Rect& bounds) const override;
};
