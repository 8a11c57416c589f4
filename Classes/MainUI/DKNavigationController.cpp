/*
 * Runs the client's navigation stacks. viewDidLoad lays the skin background under every screen and
 * records the skin index. pushViewController compares that index with the user defaults to swap
 * the background, and may take off the top screen first. popViewController asks the menu screen it
 * uncovers to refresh and stops the app's activity indicator before popping. The transition
 * variants push or pop without animation, then run a 0.7-second transition over the whole stack's
 * view.
 */
#include "Classes/MainUI/DKNavigationController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Platform/UI/ImageView.h"

namespace {

// The application delegate makes its root stack by this name.
const DKClassRegistrar<DKNavigationController> registeredDKNavigationController(
    "DKNavigationController", []() -> std::shared_ptr<ui::NavigationController> { return DKNavigationController::create(); });

}  // namespace

std::shared_ptr<DKNavigationController> DKNavigationController::create(const ui::ViewControllerPtr& root) {
    auto nav = std::make_shared<DKNavigationController>();
    // With no root the stack starts empty; the registry's factory calls create() this way.
    if (root) nav->initWithRootViewController(root);
    return nav;
}

void DKNavigationController::viewDidLoad() {
    ui::NavigationController::viewDidLoad();
    DKUserDefaults& defaults = DKUserDefaults::instance();
    // Kept so that pushViewController can tell whether the skin changed since this background was
    // set.
    skin_index_ = defaults.skin_index();
    auto background = ui::ImageView::create(view()->bounds());
    background->setImage(defaults.skin_bgViewImg());
    background->setAutoresizingMask(ui::AutoresizingAll);
    background->setTag(kBackgroundTag);
    setNavigationBarHidden(true, false);
    view()->addSubview(background);
    // Sent to the back so that the pushed screens' views always lie above the background.
    view()->sendSubviewToBack(background.get());
}

void DKNavigationController::pushViewController(const ui::ViewControllerPtr& vc, bool animated) {
    DKUserDefaults& defaults = DKUserDefaults::instance();
    // Example: skin 2 was recorded at load and the user picks skin 3; the next push shows skin 3's
    // background and stores 3, and later pushes leave it alone.
    if (skin_index_ != defaults.skin_index()) {
        setBgImage(defaults.skin_bgViewImg());
        skin_index_ = defaults.skin_index();
    }
    // The top screen goes without animation, so only the new screen's push is seen.
    if (takesOffTopBefore(vc)) popViewController(false);
    ui::NavigationController::pushViewController(vc, animated);
}

bool DKNavigationController::takesOffTopBefore(const ui::ViewControllerPtr& vc) const {
    auto top = topViewController();
    // Pushing the screen that is already on top takes nothing off.
    if (!top || top == vc) return false;
    const DKClass* loginCheck = DKUserDefaults::instance().class_("LoginCheckController");
    const bool isLoginCheck = loginCheck && loginCheck->isClassOf(*top);
    // A top screen whose view never loaded cannot carry the replaced-form tag.
    const bool isReplaced = top->isViewLoaded() && top->view()->tag() == kReplacedFormTag;
    return isLoginCheck || isReplaced;
}

ui::ViewControllerPtr DKNavigationController::popViewController(bool animated) {
    const auto& stack = viewControllers();
    ui::ViewControllerPtr uncovered;
    // The uncovered screen is the one under the top; with a single screen it is that screen
    // itself. The refresh runs before the platform pops.
    if (stack.size() >= 2)
        uncovered = stack[stack.size() - 2];
    else if (stack.size() == 1)
        uncovered = stack.front();
    if (auto* menu = dynamic_cast<DKMenuRefresh*>(uncovered.get())) menu->refreshData();
    // current() may be null when there is no delegate, and then nothing is stopped.
    if (auto* app = DravikAppDelegate::current()) app->stopActivityIndicatorView();
    return ui::NavigationController::popViewController(animated);
}

void DKNavigationController::setBgImage(const ui::ImagePtr& image) {
    // Before the view loads there is no background view to update. skin_index_ is not changed
    // here, so the next push may set the background again.
    if (!isViewLoaded()) return;
    if (auto background = std::dynamic_pointer_cast<ui::ImageView>(view()->viewWithTag(kBackgroundTag)))
        background->setImage(image);
}

void DKNavigationController::pushViewController_animatedWithTransition(const ui::ViewControllerPtr& vc,
                                                                       ui::TransitionKind transition) {
    // The push itself is not animated, so the transition is the only visible change.
    pushViewController(vc, false);
    ui::transition(*view(), kTransitionDuration, transition);
}

ui::ViewControllerPtr DKNavigationController::popViewControllerAnimatedWithTransition(ui::TransitionKind transition) {
    auto popped = popViewController(false);
    ui::transition(*view(), kTransitionDuration, transition);
    return popped;
}
