#pragma once
// An image view shows an image (or its highlighted image while highlighted) within its bounds
// as its content mode says. It can cycle through animation images on the run loop's clock.
#include <memory>
#include <vector>

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/View.h"

namespace ui {

class ImageView : public View {
public:
    explicit ImageView(Rect frame = {});
    // Frame = the image's size at the origin.
    explicit ImageView(ImagePtr image);
    ~ImageView() override;
    static std::shared_ptr<ImageView> create(Rect frame = {}) { return std::make_shared<ImageView>(frame); }
    static std::shared_ptr<ImageView> withImage(ImagePtr image) { return std::make_shared<ImageView>(std::move(image)); }

    std::string className() const override { return "ImageView"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr image);
    const ImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    // The image shown now: the current animation frame, else highlighted or normal image.
    ImagePtr currentImage() const;
    // Where the current image is drawn in the bounds (by content mode); empty when none.
    Rect imageRect() const;

    const std::vector<ImagePtr>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<ImagePtr> images);
    double animationDuration() const { return animationDuration_; }  // 0: 1/30 s per image
    void setAnimationDuration(double seconds);
    int animationRepeatCount() const { return animationRepeatCount_; }  // 0 = forever
    void setAnimationRepeatCount(int n);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    Size sizeThatFits(Size size) const override;

private:
    void step();

    ImagePtr image_;
    ImagePtr highlightedImage_;
    bool highlighted_ = false;
    std::vector<ImagePtr> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    bool animating_ = false;
    std::size_t frame_ = 0;
    int cycles_ = 0;
    std::shared_ptr<base::Timer> timer_;
};

}  // namespace ui
