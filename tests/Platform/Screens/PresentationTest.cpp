/*
 * Checks modal presentation from a screen shown as the window's root: the presenter and presented
 * links, where the presented view goes, the order of appearance callbacks in the journal, and when
 * completions run. With animation, the will-events come at once. The did-events and the completion
 * come only after the run loop's clock has advanced by the full presentation duration. Unanimated
 * completions wait for the loop to be drained. Other tests show that a presentation passes through
 * a container, stacks on an existing presentation, and leaves the alert overlay in front.
 */
#include "Platform/UI/NavigationController.h"
#include "tests/Platform/Screens/ScreensFixture.h"

using namespace screens_test;

namespace {

struct Presentation : ScreensTest {
    std::shared_ptr<Screen> root;
    void SetUp() override {
        ScreensTest::SetUp();
        root = screen("R", journal);
        show(root);
    }
    // True only when the controller's view has been loaded and is a direct subview of the fixture
    // window, which is where a presented screen's view is expected to go.
    bool inWindow(const ui::ViewControllerPtr& vc) const {
        return vc->isViewLoaded() && vc->view()->superview() == window;
    }
};

TEST_F(Presentation, AnimatedPresentAndDismissFinishOnTheClock) {
    auto modal = screen("M", journal);
    bool presented = false;
    root->presentViewController(modal, true, [&] { journal->push_back("presented"); presented = true; });
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_TRUE(inWindow(modal));
    EXPECT_EQ(modal->view()->frame(), window->bounds());
    EXPECT_EQ(take(), (Events{"M.loadView", "M.viewDidLoad", "R.willDisappear", "M.willAppear"}));
    // Stopping 0.01 short of the duration shows that the did-events and the completion are held
    // for the whole animation, not run on the first tick.
    base::RunLoop::main().advance(ui::ViewController::kPresentationDuration - 0.01);
    EXPECT_FALSE(presented);
    base::RunLoop::main().advance(0.01);
    EXPECT_EQ(take(), (Events{"R.didDisappear", "M.didAppear", "presented"}));

    // The presented screen dismisses itself; it is kept only until its didDisappear.
    std::weak_ptr<Screen> weakModal = modal;
    // Dropping the test's own reference leaves the presentation as the only owner, so the journal
    // can show when the modal is released.
    modal.reset();
    weakModal.lock()->dismissViewController(true, [&] { journal->push_back("dismissed"); });
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(take(), (Events{"M.willDisappear", "R.willAppear"}));
    base::RunLoop::main().advance(ui::ViewController::kPresentationDuration);
    // The modal is destroyed only after the dismissal's completion has run.
    EXPECT_EQ(take(), (Events{"M.didDisappear", "R.didAppear", "dismissed", "M.destroyed"}));
    EXPECT_TRUE(weakModal.expired());
}

TEST_F(Presentation, UnanimatedCompletionComesOnTheNextTurnOfTheLoop) {
    int done = 0;
    root->presentViewController(screen("M", journal), false, [&] { ++done; });
    EXPECT_EQ(done, 0);
    base::RunLoop::main().drain();
    EXPECT_EQ(done, 1);
    root->dismissViewController(false, [&] { ++done; });
    base::RunLoop::main().drain();
    EXPECT_EQ(done, 2);
}

TEST_F(Presentation, AScreenInsideAContainerPresentsThroughIt) {
    auto child = screen("C", journal);
    auto nav = ui::NavigationController::create(child);
    show(nav);
    auto modal = screen("M", journal);
    // The child sits inside the navigation controller, so the presentation is expected on the
    // container rather than on the child.
    child->presentModalViewController(modal, false);
    EXPECT_EQ(nav->presentedViewController(), modal);
    EXPECT_EQ(nav->visibleViewController(), modal);
    base::RunLoop::main().drain();
    // the child of the presenting container asks for the dismissal
    child->dismissModalViewController(false);
    base::RunLoop::main().drain();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(nav->visibleViewController(), child);
    EXPECT_FALSE(inWindow(modal));
}

TEST_F(Presentation, PresentingOverAPresentedScreenStacksAndDismissalTakesAllAbove) {
    auto first = screen("M1", journal), second = screen("M2", journal);
    root->presentViewController(first, false);
    root->presentViewController(second, false);  // the newest presented screen presents it
    EXPECT_EQ(first->presentedViewController(), second);
    base::RunLoop::main().drain();
    take();
    root->dismissViewController(false);
    base::RunLoop::main().drain();
    // Only the topmost screen gets disappearance events. The first presented screen leaves the
    // window without any, and both lose their presenter.
    EXPECT_EQ(take(), (Events{"M2.willDisappear", "R.willAppear", "M2.didDisappear", "R.didAppear"}));
    EXPECT_FALSE(inWindow(first));
    EXPECT_FALSE(inWindow(second));
    EXPECT_EQ(second->presentingViewController(), nullptr);
}

TEST_F(Presentation, AlertLayerStaysInFrontOfPresentedScreens) {
    auto alert = ui::AlertView::create("t", "m", {}, std::string("OK"));
    alert->show();
    root->presentViewController(screen("M", journal), false);
    // The alert was shown before the presentation, yet its overlay must still be the window's
    // last, frontmost subview afterwards.
    EXPECT_EQ(window->subviews().back(), window->overlayView());
}

}  // namespace
