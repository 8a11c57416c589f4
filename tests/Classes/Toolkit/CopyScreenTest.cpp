// The capture of the whole screen that pop-up screens show behind them.
#include <gtest/gtest.h>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ViewController.h"
#include "testing/ClientApp.h"

namespace {

// setRoot places a navigation controller in the protected navController_, which is the stack the
// capture draws.
class ScreenDelegate : public DravikAppDelegate {
public:
    void setRoot(std::shared_ptr<ui::NavigationController> nav) { navController_ = std::move(nav); }
};

}  // namespace

TEST(CopyScreen, DrawsTheRootStackAtItsSize) {
    testing::ClientApp app({.repositoryResources = true});
    auto& application = ui::Application::shared();
    const auto previous = application.delegate();
    EXPECT_EQ(DKUIToolkit::copyScreen(), nullptr) << "no application delegate, no screen";

    auto delegate = std::make_shared<ScreenDelegate>();
    auto screen = ui::ViewController::create();
    screen->view()->setBackgroundColor(ui::Color::rgba(1, 0, 0));
    auto nav = ui::NavigationController::create(screen);
    nav->view()->setFrame(ui::Rect{0, 0, 320, 480});
    nav->setNavigationBarHidden(true);
    delegate->setRoot(nav);
    application.setDelegate(delegate);

    auto shot = DKUIToolkit::copyScreen();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), (ui::Size{320, 480}));
    // The navigation bar is hidden, so the point (160, 300) inside the 320×480 frame shows the red
    // screen itself.
    EXPECT_EQ(shot->bitmap().pixel(160, 300), (gfx::Rgba{255, 0, 0, 255}));

    application.setStatusBarOrientation(ui::InterfaceOrientation::LandscapeLeft);
    auto turned = DKUIToolkit::copyScreen();
    ASSERT_TRUE(turned);
    // With a landscape status bar and a stack still framed 320×480, the capture is turned a
    // quarter, giving 480×320.
    EXPECT_EQ(turned->size(), (ui::Size{480, 320}));
    EXPECT_EQ(turned->bitmap().pixel(100, 100), (gfx::Rgba{255, 0, 0, 255}));
    // A stack that turned with the window is drawn as it stands, not turned a second time.
    nav->view()->setFrame(ui::Rect{0, 0, 480, 320});
    auto sideways = DKUIToolkit::copyScreen();
    // Orientation is put back before the checks, so a failed assertion cannot leave the
    // application in landscape.
    application.setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
    ASSERT_TRUE(sideways);
    EXPECT_EQ(sideways->size(), (ui::Size{480, 320}));
    // x = 460 lies beyond a 320-wide drawing. Red there shows that the 480×320 frame was drawn as
    // it stands.
    EXPECT_EQ(sideways->bitmap().pixel(460, 300), (gfx::Rgba{255, 0, 0, 255}));

    // The earlier delegate, possibly null, is put back on the shared application.
    application.setDelegate(previous);
}
