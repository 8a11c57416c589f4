#pragma once
// CustomButton: an icon-and-title tile (a 32-point icon above a one-line title on white). A single
// tap with one finger tells the delegate customButtonClicked with the tile.
#include <memory>
#include <string>

#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

class CustomButton;

class CustomButtonDelegate {
public:
    virtual ~CustomButtonDelegate() = default;
    virtual void customButtonClicked(CustomButton& button) { (void)button; }
};

class CustomButton : public ui::View {
public:
    explicit CustomButton(ui::Rect frame = {});
    // The tile with the bundle image `imageName` and `title`.
    static std::shared_ptr<CustomButton> initWithFrame_imageName_title(ui::Rect frame, const std::string& imageName,
                                                                        const std::string& title);
    std::string className() const override { return "CustomButton"; }

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    const std::string& urlStr() const { return urlStr_; }
    void setUrlStr(const std::string& url) { urlStr_ = url; }
    // Not retained.
    std::shared_ptr<CustomButtonDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CustomButtonDelegate> delegate) { delegate_ = std::move(delegate); }

    void handleSingleFingerEvent();

private:
    void build(const std::string& imageName, const std::string& title);

    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::ImageView> iconImageView_;
    std::string title_;
    std::string urlStr_;
    std::weak_ptr<CustomButtonDelegate> delegate_;
};
