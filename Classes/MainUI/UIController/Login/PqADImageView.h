#pragma once
// PqADImageView: one page of the advertisement banner — an image, the advertisement's link, and a
// custom button over the image (its frame is the rectangle the page was made with, in the page's
// own coordinates, so it covers the whole image only when that rectangle starts at the origin).
#include <memory>
#include <string>

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"

class PqADImageView : public ui::ImageView {
public:
    explicit PqADImageView(ui::Rect frame = {});
    static std::shared_ptr<PqADImageView> initWithFrame(ui::Rect frame);
    std::string className() const override { return "PqADImageView"; }

    const std::string& adURL() const { return adURL_; }
    void setAdURL(const std::string& url) { adURL_ = url; }
    const std::shared_ptr<ui::Button>& button() const { return button_; }
    void setButton(std::shared_ptr<ui::Button> button) { button_ = std::move(button); }

private:
    std::string adURL_;
    std::shared_ptr<ui::Button> button_;
};
