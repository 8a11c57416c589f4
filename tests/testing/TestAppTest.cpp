/*
 * Tests testing::TestApp. While it lives, it points base::Paths at a fresh data root and gives
 * UserDefaults a writable Preferences folder there. It also runs the main run loop on a virtual
 * clock and opens a window sized for the chosen idiom (320×568 by default). When destroyed, it
 * removes the data root and undoes what a test left behind: timers, notification observers, the
 * first responder and the device orientation. A later instance with the Pad idiom gets a new root,
 * empty defaults and a 768×1024 window.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"
#include "testing/TestApp.h"

namespace {

TEST(TestApp, GivesEachTestAFreshApplicationAndLeavesNothingBehind) {
    std::filesystem::path root;
    {
        testing::TestApp app;
        root = app.dataRoot();
        EXPECT_EQ(base::Paths::dataRoot(), root.string());
        // Writing a default is what creates Library/Preferences under the root checked next.
        EXPECT_TRUE(base::UserDefaults::standard().setString("probe", "1"));
        EXPECT_TRUE(std::filesystem::exists(root / "Library" / "Preferences"));
        EXPECT_TRUE(base::RunLoop::main().isVirtualClock());
        EXPECT_EQ(app.window().bounds().size, (ui::Size{320, 568}));

        // Leftovers a careless test could leave.
        base::RunLoop::main().callLater(5, [] {});
        // Registered with &app as owner and never removed here, so teardown alone must drop it.
        base::NotificationCenter::defaultCenter().addObserver(&app, "probe", nullptr, [](const auto&) {});
        auto field = ui::TextField::create({0, 0, 100, 30});
        app.window().addSubview(field);
        // ASSERT, because the first-responder check after teardown proves nothing if the field
        // never became first responder.
        ASSERT_TRUE(field->becomeFirstResponder());
        ui::Device::current().setOrientation(ui::DeviceOrientation::LandscapeLeft);
    }
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(base::RunLoop::main().pendingTimerCount(), 0u);
    EXPECT_EQ(base::NotificationCenter::defaultCenter().observerCount(), 0u);
    EXPECT_EQ(ui::View::firstResponder(), nullptr);
    EXPECT_EQ(ui::Device::current().orientation(), ui::DeviceOrientation::Portrait);

    testing::TestApp next({.idiom = ui::UserInterfaceIdiom::Pad});
    EXPECT_NE(next.dataRoot(), root);
    // "probe" was stored under the old root, so defaults under the new root must not return it.
    EXPECT_FALSE(base::UserDefaults::standard().stringForKey("probe"));
    EXPECT_EQ(next.window().bounds().size, (ui::Size{768, 1024}));
}

}  // namespace
