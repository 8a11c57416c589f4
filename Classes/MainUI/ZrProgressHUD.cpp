/*
 * Builds and drives the one shared progress overlay: a screen-sized dim control behind a view
 * holding a bordered dark box with a spinner and a title. The class operations set the two mode
 * flags, call show and may schedule a timed dismissal. show attaches both views to the key window,
 * bumps a generation counter and fades in, while layoutSubviews sizes the box from the flags and
 * the title. A dismissal fades out and removes the views only if no show came in the meantime.
 */
#include "Classes/MainUI/ZrProgressHUD.h"

#include <algorithm>
#include <mutex>

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Window.h"

namespace {
constexpr double kTitleMaxWidth = 225;
constexpr double kTitleMaxHeight = 80;
}  // namespace

ZrProgressHUD::ZrProgressHUD() : ui::View(ui::Device::current().screenBounds()) {}

ZrProgressHUD::~ZrProgressHUD() { cancelPendingDismissal(); }

std::shared_ptr<ZrProgressHUD> ZrProgressHUD::shared() {
    // Kept for the whole process and never destroyed, so no exit-time teardown order matters.
    static std::once_flag once;
    static std::shared_ptr<ZrProgressHUD>* instance = nullptr;
    std::call_once(once, [] {
        // build runs only after make_shared returns because it calls shared_from_this, which needs
        // an owning shared_ptr to exist.
        instance = new std::shared_ptr<ZrProgressHUD>(std::make_shared<ZrProgressHUD>());
        (*instance)->build();
    });
    return *instance;
}

void ZrProgressHUD::build() {
    const ui::Rect screen = ui::Device::current().screenBounds();

    overlayView_ = ui::makeView<ui::Control>(screen);
    overlayView_->setBackgroundColor(ui::Color::rgba(0.16, 0.17, 0.21, 0.5));
    overlayView_->setAlpha(0.3);
    // The overlay's action holds the HUD weakly; a strong capture would form a cycle through
    // overlayView_.
    std::weak_ptr<ZrProgressHUD> weak = std::static_pointer_cast<ZrProgressHUD>(shared_from_this());
    overlayView_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->dismiss();
    });

    myAlertView_ = ui::View::create();
    myAlertView_->setBackgroundColor(ui::Color::black());
    myAlertView_->setAlpha(0.9);
    myAlertView_->layer().borderColor = ui::Color::rgba(190 / 255.0, 195 / 255.0, 199 / 255.0, 1);
    myAlertView_->layer().borderWidth = 0.3;
    myAlertView_->layer().cornerRadius = 5;
    myAlertView_->setClipsToBounds(true);
    addSubview(myAlertView_);

    indicator_ = ui::ActivityIndicator::create(ui::ActivityIndicatorStyle::WhiteLarge);
    indicator_->setBackgroundColor(ui::Color::rgba(1, 0, 0, 1));
    indicator_->setHidesWhenStopped(false);
    myAlertView_->addSubview(indicator_);

    titleLabel_ = ui::Label::create();
    titleLabel_->setFont(ui::Font::system(14));
    titleLabel_->setTextColor(ui::Color::whiteColor());
    titleLabel_->setBackgroundColor(ui::Color::clear());
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel_->setNumberOfLines(2);
    titleLabel_->setLineBreakMode(ui::LineBreakMode::TruncatingTail);
    myAlertView_->addSubview(titleLabel_);
}

// ---- class operations ----

void ZrProgressHUD::showTitlt(const std::string& text) {
    auto hud = shared();
    hud->titleLabel_->setText(text);
    // hideHUD_ true selects the title-only layout in layoutSubviews, whatever showTitle_ says.
    hud->hideHUD_ = true;
    hud->showTitle_ = true;
    hud->show();
    // dismissLater must come after show, because show cancels any pending timer.
    hud->dismissLater(kTitleDismissDelay);
}

void ZrProgressHUD::showHUD() {
    auto hud = shared();
    hud->showTitle_ = false;
    hud->hideHUD_ = false;
    hud->show();
    hud->dismissLater(kSpinnerDismissDelay);
}

std::shared_ptr<ZrProgressHUD> ZrProgressHUD::showHUDWithTitlt(const std::string& text) {
    auto hud = shared();
    hud->hideHUD_ = false;
    // An empty text hides the label but keeps its old text. No timer is set, and show cancels any
    // earlier one.
    if (text.empty()) {
        hud->showTitle_ = false;
    } else {
        hud->showTitle_ = true;
        hud->titleLabel_->setText(text);
    }
    hud->show();
    return hud;
}

void ZrProgressHUD::delayMethodDiss() { dismissShared(); }

void ZrProgressHUD::dismissShared() { shared()->dismiss(); }

// ---- instance operations ----

void ZrProgressHUD::show() {
    // Bumping generation_ makes any fade-out already running skip its removal, so this show's
    // views stay attached.
    ++generation_;
    cancelPendingDismissal();
    setNeedsLayout();
    auto window = ui::Window::keyWindow();
    // With no key window nothing is attached and showing_ stays false, yet the fade-in still runs
    // on the detached view.
    if (window) {
        window->addSubview(overlayView_);
        window->addSubview(shared_from_this());
        const ui::Rect b = window->bounds();
        setCenter(ui::Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
    }
    showing_ = window != nullptr;
    fadeIn();
}

void ZrProgressHUD::dismiss() {
    cancelPendingDismissal();
    showing_ = false;
    fadeOut();
}

void ZrProgressHUD::fadeIn() {
    // Starting at 1.3 scale and zero alpha makes the box shrink to normal size as it appears; the
    // spinner starts inside the animation.
    setTransform(ui::AffineTransform::scale(1.3, 1.3));
    setAlpha(0);
    std::weak_ptr<ZrProgressHUD> weak = std::static_pointer_cast<ZrProgressHUD>(shared_from_this());
    ui::animate(kFadeDuration, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->setAlpha(1);
        self->setTransform(ui::AffineTransform::scale(1, 1));
        self->indicator_->startAnimating();
    });
}

void ZrProgressHUD::fadeOut() {
    std::weak_ptr<ZrProgressHUD> weak = std::static_pointer_cast<ZrProgressHUD>(shared_from_this());
    // The generation is captured now and compared in the completion, kFadeDuration later.
    const auto generation = generation_;
    ui::animate(
        kFadeDuration,
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->setTransform(ui::AffineTransform::scale(1.3, 1.3));
            self->setAlpha(0);
        },
        [weak, generation](bool) {
            auto self = weak.lock();
            // A show since this fade began owns the overlay now.
            if (!self || self->generation_ != generation) return;
            self->overlayView_->removeFromSuperview();
            self->removeFromSuperview();
        });
}

void ZrProgressHUD::layoutSubviews() {
    const std::string text = titleLabel_->text();
    ui::Size t{0, 0};
    // The title is measured within 225 by 80 points with tail truncation; an empty title measures
    // 0 by 0.
    if (!text.empty())
        t = titleLabel_->font().sizeOfText(text, ui::Size{kTitleMaxWidth, kTitleMaxHeight},
                                           ui::LineBreakMode::TruncatingTail);
    const ui::Size screen = ui::Device::current().screenSize();
    const double W = screen.width, H = screen.height;

    if (hideHUD_) {
        titleLabel_->setHidden(false);
        indicator_->setHidden(true);
        // Example on a 320 by 480 screen with a 100 by 34 title: the box is 120 by 54 at (100,
        // 198), and the title sits at (10, 10) inside it.
        myAlertView_->setFrame(ui::Rect{(W - t.width - 20) / 2, (H - t.height - 50) / 2, t.width + 20, t.height + 20});
        titleLabel_->setFrame(ui::Rect{(myAlertView_->frame().size.width - t.width) / 2, 10, t.width, t.height});
    } else if (showTitle_) {
        titleLabel_->setHidden(false);
        indicator_->setHidden(false);
        // The box is at least as wide as it is tall; the spinner's centre sits 28 down and the
        // title starts at 50, below it.
        const double height = t.height + 57;
        const double width = std::max(t.width + 20, height);
        myAlertView_->setFrame(ui::Rect{(W - t.width - 20) / 2, (H - t.height - 50) / 2, width, height});
        indicator_->setCenter(ui::Point{width / 2, 28});
        titleLabel_->setFrame(ui::Rect{(width - t.width) / 2, 50, t.width, t.height});
    } else {
        titleLabel_->setHidden(true);
        indicator_->setHidden(false);
        // With the spinner alone, the box is a fixed 57-point square with the spinner at its
        // centre.
        myAlertView_->setFrame(ui::Rect{(W - 50) / 2, (H - 50) / 2, 57, 57});
        indicator_->setCenter(ui::Point{57.0 / 2, 57.0 / 2});
    }
}

void ZrProgressHUD::touchesEnded(const std::vector<ui::Touch>& touches) {
    (void)touches;
    // A touch on the HUD itself dismisses it, like a tap on the overlay behind it.
    dismiss();
}

void ZrProgressHUD::dismissLater(double seconds) {
    cancelPendingDismissal();
    std::weak_ptr<ZrProgressHUD> weak = std::static_pointer_cast<ZrProgressHUD>(shared_from_this());
    // Weak capture: a pending timer neither keeps the HUD alive nor calls into a destroyed one.
    dismissTimer_ = base::RunLoop::main().callLater(seconds, [weak] {
        if (auto self = weak.lock()) {
            // The timer is dropped before dismiss, so cancelPendingDismissal there does not
            // invalidate the timer that is firing.
            self->dismissTimer_.reset();
            self->dismiss();
        }
    });
}

void ZrProgressHUD::cancelPendingDismissal() {
    // Invalidating stops a scheduled callback. Because show, dismiss, dismissLater and the
    // destructor all call this, at most one dismissal is pending.
    if (dismissTimer_) dismissTimer_->invalidate();
    dismissTimer_.reset();
}
