#pragma once
// VornPhotoImageView: one page of a server-rendered document. The page image is fitted into the
// view (aspect kept, enlarged or reduced) inside a zooming scroll view (1x to 3x); a pinch or a
// double tap zooms, a double tap on a zoomed page zooms back out, a two-finger turn follows the
// fingers and springs back upright when they lift, and a single tap posts
// "VornPhotoViewToggleBars" 0.2 s later (a second tap in that time cancels it), so that the
// document page viewer can show or hide its bars.
//
// Until its first image the page shows the placeholder picture and takes no touches.
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

class VornPhotoImageView;

// The zooming scroll view inside a page; it turns taps into the bar toggle and the double-tap zoom.
class VornPhotoScrollView : public ui::ScrollView {
public:
    static constexpr const char* kToggleBarsNotification = "VornPhotoViewToggleBars";
    static constexpr double kSingleTapDelay = 0.2;
    static constexpr double kMinimumZoom = 1.0;
    static constexpr double kMaximumZoom = 3.0;
    // A double tap zooms to this factor.
    static constexpr double kDoubleTapZoom = 2.5;

    explicit VornPhotoScrollView(ui::Rect frame);
    static std::shared_ptr<VornPhotoScrollView> create(ui::Rect frame) {
        return std::make_shared<VornPhotoScrollView>(frame);
    }
    std::string className() const override { return "VornPhotoScrollView"; }

    void touchesEnded(const std::vector<ui::Touch>& touches) override;
    // Posts the bar toggle (no object).
    void toggleBars();
    // The double-tap zoom around `center` (the scroll view's own coordinates).
    void zoomRectWithCenter(ui::Point center);

    // The rectangle a double tap at `center` zooms to, for a scroll view of `size`: 1 /
    // kDoubleTapZoom of the size, holding the tapped point where the view holds it, so that the
    // point stays under the finger.
    static ui::Rect zoomRect(ui::Point center, ui::Size size);

private:
    std::shared_ptr<base::Timer> pendingToggle_;
};

// The page's two-finger rotation recogniser. Once it recognises, no other recogniser of the page
// stops it (the platform here runs one gesture at a time, so there is nothing to arbitrate).
class RotateGesture : public ui::RotationGestureRecognizer {
public:
    std::string className() const override { return "RotateGesture"; }
};

class VornPhotoImageView : public ui::View, public ui::ScrollViewDelegate {
public:
    static constexpr int kImageViewTag = 257;
    static constexpr const char* kPlaceholderImage = "vornpv_photo_placeholder.png";
    static constexpr const char* kErrorImage = "vornpv_error_placeholder.png";
    static constexpr double kFadeDuration = 0.3;
    static constexpr double kZoomResetDuration = 0.3;
    static constexpr double kSpringBackDuration = 0.3;
    // Tag of a view taken out of the viewer's scroll view (free for reuse).
    static constexpr int kReusableTag = -1;

    explicit VornPhotoImageView(ui::Rect frame);
    // Builds the page with its scroll view, image view, spinner and rotation recogniser.
    static std::shared_ptr<VornPhotoImageView> create(ui::Rect frame);
    std::string className() const override { return "VornPhotoImageView"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    const std::shared_ptr<VornPhotoScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::ActivityIndicator>& activityView() const { return activityView_; }
    const std::shared_ptr<RotateGesture>& rotateGesture() const { return rotateGesture_; }
    // The page image last given (the error picture after a nil one); null before any.
    const ui::ImagePtr& photo() const { return photo_; }
    bool isLoading() const { return loading_; }

    // Shows a page image; null shows the error picture. The same image again changes nothing.
    void setPhoto(const ui::ImagePtr& photo);
    // The page with more pixels, for its zoom: once a zoom into a page ends, `wanted` is told
    // (once, while the page has no such picture); the picture it brings (setZoomedPhoto) is drawn
    // while the page stays zoomed in, and let go at zoom 1, where `photo` is drawn.
    void setZoomedPhotoWanted(std::function<void(VornPhotoImageView&)> wanted) { zoomedWanted_ = std::move(wanted); }
    // Ignored unless the page is zoomed in on a photo of its own.
    void setZoomedPhoto(const ui::ImagePtr& zoomed);
    const ui::ImagePtr& zoomedPhoto() const { return zoomedPhoto_; }
    // Back to the state of a new page: the placeholder, no touches, zoom 1. The decoded image is
    // let go, so a page that leaves the screen keeps no pixels.
    void resetToPlaceholder();
    // Fits the image into the view, centred.
    void layoutScrollViewAnimated(bool animated);
    // Animates the page back to zoom 1.
    void killScrollViewZoom();
    // Relayout for a turn of the device.
    void rotateToOrientation(ui::InterfaceOrientation orientation);
    void prepareForReuse() { setTag(kReusableTag); }

    // The frame that fits an image of `image` points into a view of `view` points, centred, on
    // whole pixels at `scale` pixels a point (a page placed between pixels would be resampled,
    // blurred, on every frame); nothing when either size has no area (the view is not laid out
    // yet).
    static std::optional<ui::Rect> fittedFrame(ui::Size image, ui::Size view, double scale);

    void layoutSubviews() override;

    // ---- ui::ScrollViewDelegate ----
    std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView& scrollView) override;
    void scrollViewDidEndZooming_withView_atScale(ui::ScrollView& scrollView, ui::View* view, double scale) override;

    // The rotation recogniser's action.
    void rotate(ui::GestureRecognizer& recognizer);

private:
    void build();
    ui::Size imageSize() const;
    // The fade-in of a newly shown image.
    void fadeAnimation();
    // Centres the scroll view around a zoomed image that is smaller than the view.
    void centreZoomed();
    // The same after the view changed size, the part shown kept on the page.
    void keepZoomedInView();
    // The image view draws the picture for the zoom the page is at now; at zoom 1 the zoomed
    // picture goes, and zoomed in without one it is asked for.
    void showPictureForZoom();

    std::shared_ptr<VornPhotoScrollView> scrollView_;
    ui::ImagePtr photo_;
    ui::ImagePtr zoomedPhoto_;
    bool zoomedAsked_ = false;
    std::function<void(VornPhotoImageView&)> zoomedWanted_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::ActivityIndicator> activityView_;
    std::shared_ptr<RotateGesture> rotateGesture_;
    bool loading_ = false;
    double beginRadians_ = 0;
    // Moves with every new rotation and zoom reset, so that an older animation's end does nothing.
    unsigned rotationSeq_ = 0;
    unsigned zoomResetSeq_ = 0;
};
