#pragma once
// The shared activity label: a spinner and a text in a dark rounded bezel, centred in the label's
// bounds; the rest of the label is transparent. The application delegate keeps one behind the
// screens and brings it in front of them while a request runs; alerts and action sheets stay in
// front of it all the same (the window keeps their layer front-most).
#include <memory>
#include <string>

#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

class DKActivityLabel : public ui::View {
public:
    explicit DKActivityLabel(ui::Rect frame = {});
    static std::shared_ptr<DKActivityLabel> create(ui::Rect frame = {});
    std::string className() const override { return "DKActivityLabel"; }
    std::string text() const override;
    void setText(const std::string& text);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;

    const std::shared_ptr<ui::View>& bezel() const { return bezel_; }
    const std::shared_ptr<ui::ActivityIndicator>& indicator() const { return indicator_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }

    ui::Size sizeThatFits(ui::Size size) const override;
    void layoutSubviews() override;

private:
    void build();
    ui::Size bezelSize() const;

    std::shared_ptr<ui::View> bezel_;
    std::shared_ptr<ui::ActivityIndicator> indicator_;
    std::shared_ptr<ui::Label> label_;
    bool built_ = false;
};
