#pragma once
// DKLabel: the caption of an edit-form row. When it has an input field, a tap on the caption
// opens the keyboard on that field; it does nothing else on a tap (no message box).
#include <memory>

#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"

class DKLabel : public ui::Label {
public:
    explicit DKLabel(ui::Rect frame = {});
    static std::shared_ptr<DKLabel> create(ui::Rect frame = {}) { return std::make_shared<DKLabel>(frame); }
    std::string className() const override { return "DKLabel"; }

    std::shared_ptr<ui::TextField> input() const { return input_.lock(); }
    // Keeps the field (not owned) and makes the caption take touches.
    void setInput(const std::shared_ptr<ui::TextField>& input);

    void touchesBegan(const std::vector<ui::Touch>& touches) override;

private:
    std::weak_ptr<ui::TextField> input_;
};
