#pragma once
// A fixture for screen tests: each TestApp gives the test a fresh application around it.
//
// - its own data root in a new temporary folder (Documents, Library/Preferences, tmp), removed
//   again at the end, and the standard settings store opened there;
// - the bundle pointed at the repository's Resources/ (or another folder);
// - the run loop emptied with its virtual clock on (or off, for real-time runs), and the rest of
//   the process-wide state of the platform back to its defaults (resetProcessState);
// - a window the size of the device's screen, and a Robot on it.
//
// At the end the window's views are taken down, the first responder resigns, pending calls and
// timers are dropped and the process-wide state is reset again, so one test never sees the
// leftovers of another.
//
//     TEST(LoginScreen, ShowsTheTitle) {
//         testing::TestApp app;
//         app.window().addSubview(makeScreen());
//         EXPECT_TRUE(app.robot().hasText("松溪工坊"));
//     }
#include <filesystem>
#include <memory>
#include <string>

#include "Platform/UI/Device.h"
#include "Shell/Automation/Robot.h"

namespace ui {
class Window;
}

namespace testing {

// The robot and the dump belong to the program (Shell/Automation); tests name them from here too.
using automation::DumpOptions;
using automation::Robot;
using automation::RobotError;
using automation::TextMatch;

class TestApp {
public:
    struct Options {
        ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Phone;
        bool virtualClock = true;
        std::string resources;  // empty: the repository's Resources/
    };

    TestApp();
    explicit TestApp(const Options& options);
    ~TestApp();
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;

    const std::filesystem::path& dataRoot() const { return dataRoot_; }
    ui::Window& window() { return *window_; }
    const std::shared_ptr<ui::Window>& windowPtr() const { return window_; }
    Robot& robot() { return *robot_; }

    // The process-wide state of the platform back to its start: run loop (virtual clock or not),
    // clock, notification centre, cookie jar, trusted roots, keyboard, device, application object,
    // named images, alerts and sheets, and every service stand-in (resetServices).
    static void resetProcessState(bool virtualClock = true);
    static void resetServices();

private:

    std::filesystem::path dataRoot_;
    std::shared_ptr<ui::Window> window_;
    std::unique_ptr<Robot> robot_;
};

}  // namespace testing
