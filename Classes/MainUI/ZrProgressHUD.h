#pragma once
// ZrProgressHUD: the modal progress overlay. A dimmed layer covers the whole screen and a dark
// rounded box in its middle shows a spinner, a title of up to two lines, or both. It is also the
// client's toast: showTitlt shows a title alone for two seconds.
//
// One shared instance lives for the whole process. Showing puts the dimming layer and the
// overlay into the key window and fades them in; dismissing fades them out and takes them away
// when the fade has ended. A touch anywhere on the overlay dismisses it.
//
// Automatic dismissals belong to the show that asked for them: a new show cancels the one still
// pending, so a timer left from an earlier toast never closes a later overlay, and a fade-out that
// ends after a new show leaves the new overlay in place.
#include <memory>
#include <string>

#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

namespace base {
class Timer;
}

class ZrProgressHUD : public ui::View {
public:
    // Seconds of the fades, and of the automatic dismissals.
    static constexpr double kFadeDuration = 0.35;
    static constexpr double kTitleDismissDelay = 2.0;
    static constexpr double kSpinnerDismissDelay = 0.5;

    ZrProgressHUD();
    ~ZrProgressHUD() override;
    std::string className() const override { return "ZrProgressHUD"; }

    // The shared instance, made on first use.
    static std::shared_ptr<ZrProgressHUD> shared();

    // The title alone (no spinner); dismissed 2 s later.
    static void showTitlt(const std::string& text);
    // The spinner alone; dismissed 0.5 s later.
    static void showHUD();
    // The spinner, with the title unless `text` is empty; stays until dismissed.
    static std::shared_ptr<ZrProgressHUD> showHUDWithTitlt(const std::string& text);
    static void delayMethodDiss();
    static void dismissShared();

    // ---- instance operations ----
    void show();
    void dismiss();
    void fadeIn();
    void fadeOut();
    void layoutSubviews() override;
    void touchesEnded(const std::vector<ui::Touch>& touches) override;
    // True while the overlay is in a window and no dismissal has started.
    bool isShowing() const { return showing_; }

    // ---- parts ----
    const std::shared_ptr<ui::Control>& overlayView() const { return overlayView_; }
    const std::shared_ptr<ui::View>& myAlertView() const { return myAlertView_; }
    const std::shared_ptr<ui::ActivityIndicator>& indicator() const { return indicator_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    bool showTitle() const { return showTitle_; }
    void setShowTitle(bool on) { showTitle_ = on; }
    bool hideHUD() const { return hideHUD_; }
    void setHideHUD(bool on) { hideHUD_ = on; }

private:
    void build();
    // Dismisses after `seconds`, replacing any dismissal still pending.
    void dismissLater(double seconds);
    void cancelPendingDismissal();

    std::shared_ptr<ui::Control> overlayView_;
    std::shared_ptr<ui::View> myAlertView_;
    std::shared_ptr<ui::ActivityIndicator> indicator_;
    std::shared_ptr<ui::Label> titleLabel_;
    bool showTitle_ = false;
    bool hideHUD_ = false;
    bool showing_ = false;
    unsigned long long generation_ = 0;  // bumped by every show
    std::shared_ptr<base::Timer> dismissTimer_;
};
