/*
 * Shows one image chosen from three sources: the current animation frame, the highlighted image
 * while highlighted, or the normal image. `currentImage` makes that choice, and `describeState`,
 * `imageRect` and `sizeThatFits` all build on it. Setters go through `setProperty`.
 * `startAnimating` schedules a repeating main run loop timer whose callback reaches `step` through
 * a weak pointer. `step` advances `frame_`, counts finished cycles and calls `stopAnimating` once
 * the repeat count is reached.
 */
#include "Platform/UI/ImageView.h"

namespace ui {

ImageView::ImageView(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

// The frame is the image's size at the origin, or an empty size for a null image. The image is
// stored only after the delegated constructor has finished.
ImageView::ImageView(ImagePtr image) : ImageView(Rect{Point{}, image ? image->size() : Size{}}) {
    image_ = std::move(image);
}

ImageView::~ImageView() {
    // Invalidating the timer stops the run loop from scheduling further `step` calls for this
    // view.
    if (timer_) timer_->invalidate();
}

void ImageView::describeState(std::map<std::string, std::string>& out) const {
    View::describeState(out);
    // An image without a name is reported as "(pixels)".
    if (auto img = currentImage()) out["image"] = img->name().empty() ? "(pixels)" : img->name();
    if (highlighted_) out["highlighted"] = "YES";
    if (animating_) out["animating"] = "YES";
}

void ImageView::setImage(ImagePtr image) { setProperty(image_, std::move(image)); }

void ImageView::setHighlightedImage(ImagePtr image) { setProperty(highlightedImage_, std::move(image)); }

void ImageView::setHighlighted(bool on) { setProperty(highlighted_, on); }

ImagePtr ImageView::currentImage() const {
    // `frame_` keeps counting across cycles, and the modulo maps it to an index. For example,
    // `frame_` 7 with 3 images shows index 1.
    if (animating_ && !animationImages_.empty()) return animationImages_[frame_ % animationImages_.size()];
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

Rect ImageView::imageRect() const {
    auto img = currentImage();
    if (!img) return Rect{};
    return Image::rectForContentMode(img->size(), bounds(), contentMode());
}

void ImageView::setAnimationImages(std::vector<ImagePtr> images) {
    // Stopping first means new images never start playing by themselves; `startAnimating` must be
    // called again.
    stopAnimating();
    animationImages_ = std::move(images);
    touch();
}

void ImageView::setAnimationDuration(double seconds) { animationDuration_ = std::max(0.0, seconds); }

void ImageView::setAnimationRepeatCount(int n) { animationRepeatCount_ = std::max(0, n); }

void ImageView::startAnimating() {
    if (animating_ || animationImages_.empty()) return;
    animating_ = true;
    frame_ = 0;
    cycles_ = 0;
    // The duration is spread evenly over the images, so 1.5 s with 3 images ticks every 0.5 s. A
    // zero duration ticks every 1/30 s.
    double perImage = animationDuration_ > 0 ? animationDuration_ / static_cast<double>(animationImages_.size()) : 1.0 / 30;
    // The timer captures only a weak pointer, so it does not keep the view alive. The
    // `static_cast` relies on this view being an `ImageView`.
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = base::RunLoop::main().scheduleRepeating(perImage, [weak] {
        if (auto v = weak.lock()) static_cast<ImageView*>(v.get())->step();
    });
    touch();
}

void ImageView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    if (timer_) timer_->invalidate();
    timer_.reset();
    touch();
}

void ImageView::step() {
    if (!animating_ || animationImages_.empty()) return;
    ++frame_;
    // A cycle ends each time the frame wraps to index 0. With 4 images and a repeat count of 2,
    // frames 4 and 8 end cycles, and the animation stops at frame 8.
    if (frame_ % animationImages_.size() == 0) {
        ++cycles_;
        if (animationRepeatCount_ > 0 && cycles_ >= animationRepeatCount_) {
            stopAnimating();
            return;
        }
    }
    touch();
}

// The size asked about is ignored: the current image's size wins, else the current bounds size.
Size ImageView::sizeThatFits(Size size) const {
    (void)size;
    if (auto img = currentImage()) return img->size();
    return bounds().size;
}

}  // namespace ui
