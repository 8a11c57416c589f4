#pragma once
// VornPhotoCaptionView: a caption strip for a page, at the foot of the page above the toolbar:
// black at 30 % with a white rule along its top and the caption centred in white. The document
// page viewer does not show one; a screen that does sets its text and slides it in and out.
#include <memory>
#include <string>

#include "Platform/Gfx/Renderer.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

class VornPhotoCaptionView : public ui::View, public gfx::Drawing {
public:
    static constexpr double kLabelHeight = 40;
    static constexpr double kSideMargin = 20;

    explicit VornPhotoCaptionView(ui::Rect frame);
    static std::shared_ptr<VornPhotoCaptionView> create(ui::Rect frame);
    std::string className() const override { return "VornPhotoCaptionView"; }

    const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
    bool isCaptionHidden() const { return hidden_; }

    // A text that is blank after trimming clears the caption and hides the strip; otherwise the
    // strip shows the text and takes `hidden`.
    void setCaptionText_hidden(const std::string& text, bool hidden);
    // Slides the strip below its superview's foot, or up to just above the toolbar.
    void setCaptionHidden(bool hidden);

    void layoutSubviews() override;
    void draw(cairo_t* cr, const ui::Rect& bounds) const override;

private:
    void build();
    std::shared_ptr<ui::Label> textLabel_;
    bool hidden_ = false;
};
