/*
 * Shows one page picture that can be zoomed and briefly turned. VornPhotoScrollView is the zooming
 * surface. A single tap, delayed so that a second tap can cancel it, posts the toggle-bars
 * notification. A double tap zooms in around the tap, or, if the page is already zoomed, asks the
 * VornPhotoImageView superview to go back to zoom 1. VornPhotoImageView owns that scroll view, the
 * image view inside it, a spinner and a rotation gesture. As the scroll view's delegate, it fits
 * the page to the picture's proportions at zoom 1. While zoomed, it asks zoomedWanted_ once for a
 * larger picture. Sequence counters make completions of superseded animations do nothing.
 */
#include "Classes/MainUI/UIController/Attachment/VornPhotoImageView.h"

#include <algorithm>
#include <cmath>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Device.h"

namespace {

// The page view's own background shows in the bands beside a page of other proportions.
const ui::Color kPageBackground = ui::Color::white(0.5);

// The frame of a child that fills a parent of this size.
ui::Rect atOrigin(ui::Size size) { return ui::Rect{0, 0, size.width, size.height}; }

}  // namespace

// ======================================================================== the zooming scroll view

VornPhotoScrollView::VornPhotoScrollView(ui::Rect frame) : ui::ScrollView(frame) {
    setScrollEnabled(true);
    setPagingEnabled(false);
    // Without clipping, zoomed content can show beyond this frame, which is only as large as the
    // fitted page.
    setClipsToBounds(false);
    setMinimumZoomScale(kMinimumZoom);
    setMaximumZoomScale(kMaximumZoom);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setAlwaysBounceHorizontal(false);
    setAlwaysBounceVertical(false);
    setBounces(true);
    setBouncesZoom(true);
    setScrollsToTop(false);
    setBackgroundColor(ui::Color::black());
    // Flexible margins keep the size on a resize; layoutScrollViewAnimated sets the real frame.
    setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                        ui::FlexibleBottomMargin);
    setDecelerationRate(kDecelerationFast);
}

void VornPhotoScrollView::touchesEnded(const std::vector<ui::Touch>& touches) {
    ui::ScrollView::touchesEnded(touches);
    if (touches.empty()) return;
    const ui::Touch& touch = touches.front();
    // Every single tap restarts the wait. The weak pointer means a page freed before the delay
    // ends does not toggle the bars.
    if (touch.tapCount == 1) {
        if (pendingToggle_) pendingToggle_->invalidate();
        std::weak_ptr<ui::View> weakSelf = weak_from_this();
        pendingToggle_ = base::RunLoop::main().callLater(kSingleTapDelay, [weakSelf] {
            if (auto self = std::static_pointer_cast<VornPhotoScrollView>(weakSelf.lock())) {
                self->pendingToggle_.reset();
                self->toggleBars();
            }
        });
    } else if (touch.tapCount == 2) {
        // The first tap of a double tap must not toggle the bars.
        if (pendingToggle_) pendingToggle_->invalidate();
        pendingToggle_.reset();
        zoomRectWithCenter(touch.location);
    }
}

void VornPhotoScrollView::toggleBars() {
    // Posted without an object: listeners decide what the bars do.
    base::NotificationCenter::defaultCenter().post(kToggleBarsNotification, nullptr);
}

ui::Rect VornPhotoScrollView::zoomRect(ui::Point center, ui::Size size) {
    // The rectangle lies around the tap as the view does, so zooming it to fill the view leaves
    // the tapped point where it was; it never reaches past the page.
    const double cx = std::clamp(center.x, 0.0, size.width), cy = std::clamp(center.y, 0.0, size.height);
    return ui::Rect{cx - cx / kDoubleTapZoom, cy - cy / kDoubleTapZoom, size.width / kDoubleTapZoom,
                    size.height / kDoubleTapZoom};
}

void VornPhotoScrollView::zoomRectWithCenter(ui::Point center) {
    // A double tap on a zoomed page goes back to zoom 1 through the page, which shrinks the frames
    // before resetting the scale. Without that superview the tap does nothing.
    if (zoomScale() > 1) {
        if (auto page = std::dynamic_pointer_cast<VornPhotoImageView>(superview())) page->killScrollViewZoom();
        return;
    }
    // At zoom 1 the frame is the fitted page, so the rectangle is in page coordinates.
    zoomToRect(zoomRect(center, frame().size), true);
}

// ======================================================================== the page

VornPhotoImageView::VornPhotoImageView(ui::Rect frame) : ui::View(frame) {}

std::shared_ptr<VornPhotoImageView> VornPhotoImageView::create(ui::Rect frame) {
    auto view = std::make_shared<VornPhotoImageView>(frame);
    view->build();
    return view;
}

void VornPhotoImageView::build() {
    const ui::Rect b = bounds();
    setBackgroundColor(kPageBackground);
    setUserInteractionEnabled(false);  // on once an image shows
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    setOpaque(true);

    // shared_from_this is not usable inside the constructor, which is why create builds the view
    // after make_shared.
    auto self = std::static_pointer_cast<VornPhotoImageView>(shared_from_this());
    scrollView_ = VornPhotoScrollView::create(atOrigin(b.size));
    scrollView_->setOpaque(true);
    // As delegate, the page receives the zoom callbacks further down.
    scrollView_->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(self));
    addSubview(scrollView_);

    imageView_ = ui::ImageView::create(atOrigin(b.size));
    imageView_->setOpaque(true);
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The tag is how viewForZoomingInScrollView finds the image view to scale.
    imageView_->setTag(kImageViewTag);
    imageView_->setImage(ui::Image::named(kPlaceholderImage));
    scrollView_->addSubview(imageView_);

    activityView_ = ui::ActivityIndicator::create(ui::ActivityIndicatorStyle::White);
    // A 22-point spinner centred across, 100 points above the foot: a 320-wide page puts it at x
    // 149.
    activityView_->setFrame(ui::Rect{b.width() * 0.5 - 11, b.height() - 100, 22, 22});
    activityView_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                       ui::FlexibleBottomMargin);
    addSubview(activityView_);

    rotateGesture_ = std::make_shared<RotateGesture>();
    rotateGesture_->addTarget(this, &VornPhotoImageView::rotate);
    addGestureRecognizer(rotateGesture_);
}

void VornPhotoImageView::describeState(std::map<std::string, std::string>& out) const {
    ui::View::describeState(out);
    if (loading_) out["loading"] = "YES";
}

ui::Size VornPhotoImageView::imageSize() const {
    const auto& image = imageView_->image();
    // With no image the size is zero, which fittedFrame refuses.
    return image ? image->size() : ui::Size{};
}

std::optional<ui::Rect> VornPhotoImageView::fittedFrame(ui::Size image, ui::Size view, double scale) {
    // A view not laid out yet, or an image without area, would give a division by zero.
    if (!(image.width > 0 && image.height > 0 && view.width > 0 && view.height > 0)) return std::nullopt;
    // A zero, negative or NaN scale counts as 1.
    if (!(scale > 0)) scale = 1;
    // Example: image 1000x500, view 320x480, scale 2. Then f = 3.125, w = 640, h = 320, x = 0 and
    // y = round((960 - 320) / 2) = 320. Divided back by the scale this gives {0, 160, 320, 160},
    // with edges on whole device pixels.
    const double f = std::max(image.width / view.width, image.height / view.height);
    // Never less than one pixel on either axis.
    const double w = std::max(1.0, std::round(image.width / f * scale));
    const double h = std::max(1.0, std::round(image.height / f * scale));
    const double x = std::round((view.width * scale - w) / 2), y = std::round((view.height * scale - h) / 2);
    return ui::Rect{x / scale, y / scale, w / scale, h / scale};
}

void VornPhotoImageView::layoutScrollViewAnimated(bool animated) {
    const auto fitted = fittedFrame(imageSize(), bounds().size, ui::Device::current().scale());
    // Before layout, or without an image, the frames stay as they are.
    if (!fitted) return;
    auto apply = [this, fitted] {
        const ui::Rect b = bounds();
        scrollView_->setFrame(ui::Rect{b.x() + fitted->x(), b.y() + fitted->y(), fitted->width(), fitted->height()});
        // Content the size of the frame leaves nothing to scroll at zoom 1, and the offset goes
        // back to the start.
        scrollView_->setContentSize(fitted->size);
        scrollView_->setContentOffset(ui::Point{0, 0});
        imageView_->setFrame(atOrigin(fitted->size));
    };
    // The animated form uses a duration of 0.0001 seconds, so the change is all but immediate.
    if (animated)
        ui::animate(0.0001, apply);
    else
        apply();
}

void VornPhotoImageView::layoutSubviews() {
    ui::View::layoutSubviews();
    // Only a page at zoom 1 is refitted here; zoomed frames are handled by keepZoomedInView and
    // the zoom callbacks.
    if (scrollView_ && scrollView_->zoomScale() == 1) layoutScrollViewAnimated(true);
}

void VornPhotoImageView::fadeAnimation() {
    // The picture fades in from fully transparent.
    setAlpha(0);
    ui::animate(kFadeDuration, 0, ui::AnimationOption::CurveEaseOut, [this] { setAlpha(1); });
}

void VornPhotoImageView::setPhoto(const ui::ImagePtr& photo) {
    // Setting the same picture again does nothing; null always goes on to the error picture.
    if (photo && photo == photo_) return;
    // A page zoomed in is given its picture again when the device turns (made for the new size):
    // it keeps its zoom and the part shown, and only the pictures change.
    const bool zoomed = scrollView_->zoomScale() > 1;
    photo_ = photo ? photo : ui::Image::named(kErrorImage);
    // A larger picture belongs to the old photo, so it is dropped and may be asked for again.
    zoomedPhoto_.reset();
    zoomedAsked_ = false;
    imageView_->setImage(photo_);
    if (imageView_->image()) {
        activityView_->stopAnimating();
        setUserInteractionEnabled(true);
        loading_ = false;
        fadeAnimation();
    } else {
        // Only when the bundle lacks the error picture.
        loading_ = true;
        activityView_->startAnimating();
        setUserInteractionEnabled(false);
        imageView_->setImage(ui::Image::named(kPlaceholderImage));
    }
    if (zoomed) {
        keepZoomedInView();
        showPictureForZoom();
    } else {
        layoutScrollViewAnimated(false);
    }
}

void VornPhotoImageView::resetToPlaceholder() {
    // Bumping both counters makes a running zoom-reset or spring-back completion do nothing.
    ++zoomResetSeq_;
    ++rotationSeq_;
    setTransform(ui::AffineTransform::identity());
    if (scrollView_->zoomScale() != 1) scrollView_->setZoomScale(1, false);
    photo_.reset();
    zoomedPhoto_.reset();
    zoomedAsked_ = false;
    imageView_->setImage(ui::Image::named(kPlaceholderImage));
    activityView_->stopAnimating();
    loading_ = false;
    setUserInteractionEnabled(false);
    // Alpha goes back to full in case a fade-in was still running.
    setAlpha(1);
    layoutScrollViewAnimated(false);
}

void VornPhotoImageView::killScrollViewZoom() {
    const auto fitted = fittedFrame(imageSize(), bounds().size, ui::Device::current().scale());
    if (!fitted) return;
    // A later reset bumps the counter, and this completion then gives way to it.
    const unsigned seq = ++zoomResetSeq_;
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    ui::animate(
        kZoomResetDuration,
        [this, fitted] {
            // The frames shrink to the fitted page while the scale is still above 1; the scale
            // itself drops to 1 only in the completion.
            scrollView_->setFrame(*fitted);
            imageView_->setFrame(atOrigin(fitted->size));
        },
        [weakSelf, seq](bool finished) {
            auto self = std::static_pointer_cast<VornPhotoImageView>(weakSelf.lock());
            // A freed page, an interrupted animation or a newer reset skips the rest.
            if (!self || !finished || seq != self->zoomResetSeq_) return;
            self->scrollView_->setZoomScale(1, false);
            // At zoom 1 this puts back photo_ and drops the larger picture.
            self->showPictureForZoom();
            self->imageView_->setFrame(atOrigin(self->scrollView_->bounds().size));
            self->layoutScrollViewAnimated(false);
        });
}

void VornPhotoImageView::setZoomedPhoto(const ui::ImagePtr& zoomed) {
    // A larger picture that arrives after the zoom ended, or that has no pixels, or comes when
    // there is no photo, is ignored.
    if (!zoomed || !zoomed->hasPixels() || !photo_ || !photo_->hasPixels() || !(scrollView_->zoomScale() > 1)) return;
    zoomedPhoto_ = zoomed;
    imageView_->setImage(zoomedPhoto_);
}

void VornPhotoImageView::showPictureForZoom() {
    // Only a zoom that has ended changes the picture: the frames of the zoom itself draw the one
    // there is, and paging through pages at zoom 1 never holds or draws the larger one.
    if (!(scrollView_->zoomScale() > 1)) {
        // The normal picture goes back only if the larger one was showing.
        if (zoomedPhoto_) imageView_->setImage(photo_);
        zoomedPhoto_.reset();
        zoomedAsked_ = false;
        return;
    }
    // Asked once per zoom: zoomedAsked_ stays set until the zoom ends or the photo changes, so a
    // request that brings nothing is not repeated.
    if (zoomedPhoto_ || zoomedAsked_ || !photo_ || !photo_->hasPixels() || !zoomedWanted_) return;
    zoomedAsked_ = true;
    // The answer is expected through setZoomedPhoto.
    zoomedWanted_(*this);
}

void VornPhotoImageView::centreZoomed() {
    const ui::Rect b = bounds();
    const ui::Rect image = imageView_->frame();
    // Each side is the smaller of the zoomed image and the view. In a 320-wide view, a 500-wide
    // image gives width 320 at x 0, and a 200-wide image gives width 200 at x 60.
    const double width = image.maxX() > b.width() ? b.width() : image.maxX();
    const double height = image.maxY() > b.height() ? b.height() : image.maxY();
    scrollView_->setFrame(ui::Rect{b.width() / 2 - width / 2, b.height() / 2 - height / 2, width, height});
}

void VornPhotoImageView::keepZoomedInView() {
    centreZoomed();
    // The view may have become shorter or narrower: what it shows stays on the page.
    scrollView_->setContentOffset(scrollView_->clampedOffset(scrollView_->contentOffset()));
}

void VornPhotoImageView::rotateToOrientation(ui::InterfaceOrientation orientation) {
    (void)orientation;
    if (scrollView_->zoomScale() > 1)
        keepZoomedInView();
    else
        layoutScrollViewAnimated(false);
}

std::shared_ptr<ui::View> VornPhotoImageView::viewForZoomingInScrollView(ui::ScrollView& scrollView) {
    // The image view, found by its tag, is what the scroll view scales.
    return scrollView.viewWithTag(kImageViewTag);
}

void VornPhotoImageView::scrollViewDidEndZooming_withView_atScale(ui::ScrollView& scrollView, ui::View* view,
                                                                 double scale) {
    (void)view;
    // Only callbacks from this page's own scroll view are handled.
    if (&scrollView != scrollView_.get()) return;
    showPictureForZoom();
    // Ending at or below 1 refits the page to the view.
    if (scale <= 1) {
        layoutScrollViewAnimated(true);
        return;
    }
    // The zoomed page may still be smaller than the view on one axis: keep it centred there, and
    // keep the part that was shown by moving the offset as far as the frame moved.
    const ui::Rect old = scrollView_->frame();
    centreZoomed();
    const ui::Rect now = scrollView_->frame();
    // Example: if the frame's x moves from 60 to 0, the offset's x drops by 60, but never below 0.
    if (!(now == old)) {
        const ui::Point offset = scrollView_->contentOffset();
        scrollView_->setContentOffset(ui::Point{std::max(0.0, offset.x - std::fabs(now.x() - old.x())),
                                                std::max(0.0, offset.y - std::fabs(now.y() - old.y()))});
    }
}

void VornPhotoImageView::rotate(ui::GestureRecognizer& recognizer) {
    // The cast relies on this target being added only to the rotation gesture made in build.
    auto& g = static_cast<ui::RotationGestureRecognizer&>(recognizer);
    switch (g.state()) {
        case ui::GestureState::Began:
            ++rotationSeq_;  // a spring-back still running ends here
            // Changed then turns the page by this start angle plus the gesture's current rotation.
            beginRadians_ = g.rotation();
            setTransform(ui::AffineTransform::rotation(beginRadians_));
            break;
        case ui::GestureState::Changed:
            setTransform(ui::AffineTransform::rotation(beginRadians_ + g.rotation()));
            break;
        // Ended, cancelled, failed and any other state all spring back.
        default: {
            // The page never stays turned: it springs back upright.
            const unsigned seq = ++rotationSeq_;
            std::weak_ptr<ui::View> weakSelf = weak_from_this();
            ui::animate(
                kSpringBackDuration, [this] { setTransform(ui::AffineTransform::identity()); },
                [weakSelf, seq](bool finished) {
                    auto self = std::static_pointer_cast<VornPhotoImageView>(weakSelf.lock());
                    // A newer gesture or reset bumps the counter, and this completion then leaves
                    // the transform alone.
                    if (self && finished && seq == self->rotationSeq_)
                        self->setTransform(ui::AffineTransform::identity());
                });
            break;
        }
    }
}
