#pragma once
// DKNavigationController: the client's navigation stack (the root stack and each tab's stack).
//
// - It shows the skin's content background (an image view tagged -5234) behind every screen and
//   hides the platform's navigation bar; a skin chosen since the last push shows at the next push,
//   or at once through setBgImage.
// - Before a push it takes off the top screen when that is exactly the login-check screen (the
//   class registered as "LoginCheckController") or a form the dispatcher marked as replaced (its
//   view tagged -10000), without animation.
// - A pop refreshes the menu screen it uncovers (see DKMenuRefresh) and stops the shared activity
//   label.
// - Push and pop can run with a view transition of 0.7 seconds in place of the platform's slide.
// - It turns with the device to portrait and both landscapes (mask 26), never upside down, and
//   not at all while its top screen holds the interface where it stands (the option pop-up).
//
// Make it with create(); start-up makes the root stack by its registered name
// ("DKNavigationController"), with identifierId 0.
#include <memory>

#include "Classes/Core/DKUrlProcess.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/NavigationController.h"

// The menu screens answer this: a pop that uncovers one asks it to reload its count badges.
class DKMenuRefresh {
public:
    virtual ~DKMenuRefresh() = default;
    virtual void refreshData() = 0;
};

class DKNavigationController : public ui::NavigationController {
public:
    static constexpr int kBackgroundTag = -5234;
    static constexpr int kReplacedFormTag = DKUrlProcess::kReplacedFormTag;
    static constexpr double kTransitionDuration = 0.7;

    DKNavigationController() = default;
    static std::shared_ptr<DKNavigationController> create(const ui::ViewControllerPtr& root = nullptr);
    std::string className() const override { return "DKNavigationController"; }

    int identifierId() const { return identifierId_; }
    void setIdentifierId(int value) { identifierId_ = value; }
    int skin_index() const { return skin_index_; }

    void viewDidLoad() override;
    void pushViewController(const ui::ViewControllerPtr& vc, bool animated) override;
    ui::ViewControllerPtr popViewController(bool animated) override;

    // Shows `image` as the content background.
    void setBgImage(const ui::ImagePtr& image);
    // The background is not read back: always null.
    ui::ImagePtr bgImage() const { return nullptr; }

    void pushViewController_animatedWithTransition(const ui::ViewControllerPtr& vc, ui::TransitionKind transition);
    ui::ViewControllerPtr popViewControllerAnimatedWithTransition(ui::TransitionKind transition);

    unsigned supportedInterfaceOrientations() const override { return ui::InterfaceOrientationMask::AllButUpsideDown; }

protected:
    // True when pushing `vc` first takes off the top screen (the login check, a replaced form).
    bool takesOffTopBefore(const ui::ViewControllerPtr& vc) const;

private:
    int identifierId_ = 0;
    int skin_index_ = 0;
};
