#pragma once
// MultiTitleView: a title bar text with a smaller right-hand sub-title (both white, bold, shrinking
// to fit their width).
#include <memory>
#include <string>

#include "Platform/UI/Label.h"

class MultiTitleView : public ui::View {
public:
    explicit MultiTitleView(ui::Rect frame = {});
    // A view of (0, 0, 300, 44).
    static std::shared_ptr<MultiTitleView> create();
    static std::shared_ptr<MultiTitleView> initWithFrame(ui::Rect frame);
    std::string className() const override { return "MultiTitleView"; }

    void setMainTitle(const std::string& text) { mainLabel_->setText(text); }
    void setSubTitle(const std::string& text) { subLabel_->setText(text); }
    const std::shared_ptr<ui::Label>& mainLabel() const { return mainLabel_; }
    const std::shared_ptr<ui::Label>& subLabel() const { return subLabel_; }

private:
    std::shared_ptr<ui::Label> mainLabel_;
    std::shared_ptr<ui::Label> subLabel_;
};
