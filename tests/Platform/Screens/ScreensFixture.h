/*
 * Provides what the screen tests share: a Screen subclass that records its callbacks, a factory
 * for it, and a base test that resets process state around each test. A test usually builds
 * screens with screen() and installs a root with show(). It then acts and calls take() to compare
 * the journal's entries since the last take() or show() with an Events list.
 */
#pragma once
// Shared set-up for the screen tests: a virtual clock, a fresh application, no alerts or sheets
// left over, and a key window of 320 x 568. Screens that write what happens to them into a
// journal that outlives them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "testing/TestApp.h"

namespace screens_test {

using Journal = std::shared_ptr<std::vector<std::string>>;

inline Journal makeJournal() { return std::make_shared<std::vector<std::string>>(); }

// A screen that notes its life: "A.viewDidLoad", "A.willAppear", ..., "A.destroyed".
class Screen : public ui::ViewController {
public:
    Screen(std::string name, Journal journal) : name_(std::move(name)), journal_(std::move(journal)) {}
    // Recorded from the destructor, so a test can see exactly when the last owner let the screen
    // go.
    ~Screen() override { note("destroyed"); }
    std::string className() const override { return "Screen"; }
    const std::string& name() const { return name_; }

    void loadView() override {
        note("loadView");
        // The base loadView still runs after the note, so the view is created as usual.
        ui::ViewController::loadView();
    }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void willRotateToInterfaceOrientation(ui::InterfaceOrientation, double) override { note("willRotate"); }
    void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation, double) override {
        note("willAnimateRotation");
    }
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation) override { note("didRotate"); }
    // Portrait is always accepted. Every other orientation is refused until setRotates(true).
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override {
        return rotates_ || o == ui::InterfaceOrientation::Portrait;
    }
    void setRotates(bool on) { rotates_ = on; }

private:
    void note(const std::string& what) { journal_->push_back(name_ + "." + what); }
    std::string name_;
    Journal journal_;
    bool rotates_ = false;
};

inline std::shared_ptr<Screen> screen(const std::string& name, const Journal& journal) {
    return std::make_shared<Screen>(name, journal);
}

// Called both before and after each test, so platform state does not carry from one test to the
// next.
inline void resetPlatform() { testing::TestApp::resetProcessState(true); }

struct ScreensTest : ::testing::Test {
    Journal journal = makeJournal();
    std::shared_ptr<ui::Window> window;

    void SetUp() override {
        resetPlatform();
        window = ui::Window::create(ui::Rect{0, 0, 320, 568});
    }
    void TearDown() override {
        // Any alerts or action sheets a test left open are removed first, then the window is
        // released before the platform is reset again.
        ui::AlertView::removeAll();
        ui::ActionSheet::removeAll();
        window.reset();
        resetPlatform();
    }
    // Shows `root` in the key window and forgets what happened so far.
    void show(const ui::ViewControllerPtr& root) {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        journal->clear();
    }
    std::vector<std::string> take() {
        // Copies the entries and empties the journal, so each call returns only what happened
        // since the previous take() or show().
        auto out = *journal;
        journal->clear();
        return out;
    }
};

using Events = std::vector<std::string>;

}  // namespace screens_test
