#pragma once
// The client around a test: a TestApp (data root, window, Robot) over a bundle of the test's own,
// with every client singleton and global started again before and after.
//
//     testing::ClientApp app({.constants = testing::json(R"({"needServerEditor":true})")});
//     app.window().setRootViewController(...);
//     app.robot().tap("登录");
//
// A fixture that starts the client again mid-test (other constants, a new launch) resets its
// unique_ptr<ClientApp>; the old bundle and data root go with it.
//
// Only this fixture calls the client's reset hooks; tests ask for a fresh client, a fresh settings
// object or a fresh layout cache through it.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Classes/Core/DravikAppDelegate.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/Device.h"
#include "testing/Json.h"
#include "testing/TempDir.h"
#include "testing/TestApp.h"

namespace testing {

// The Info.plist every test bundle starts from.
base::Value defaultBundleInfo();

// Writes a bundle into `dir` (made when missing): Info.plist from `info` and DravikConstant.plist
// from `constants`; a null value writes no file. Returns `dir`.
std::filesystem::path writeBundle(const std::filesystem::path& dir, const base::Value& constants,
                                  const base::Value& info = defaultBundleInfo());
// The same in a new temporary folder (the caller removes it).
std::filesystem::path makeBundle(const base::Value& constants, const base::Value& info = defaultBundleInfo());

// The application delegate with its shared activity label in the window (and `root` as its root
// stack when given), without the rest of the launch.
class LabelledAppDelegate : public DravikAppDelegate {
public:
    explicit LabelledAppDelegate(ui::Window& window, std::shared_ptr<ui::NavigationController> root = nullptr);
};

class ClientApp {
public:
    struct Options {
        // DravikConstant.plist of the bundle (null: none).
        base::Value constants = base::Value::object();
        // Info.plist of the bundle (null: none).
        base::Value info = defaultBundleInfo();
        // Adds more files to the bundle before the client starts.
        std::function<void(const std::filesystem::path& bundle)> fillBundle;
        // The repository's Resources/ instead of a bundle of the test's own.
        bool repositoryResources = false;
        ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Phone;
        bool virtualClock = true;
    };

    ClientApp();
    explicit ClientApp(Options options);
    ~ClientApp();
    ClientApp(const ClientApp&) = delete;
    ClientApp& operator=(const ClientApp&) = delete;

    TestApp& app() { return *app_; }
    ui::Window& window() { return app_->window(); }
    const std::shared_ptr<ui::Window>& windowPtr() const { return app_->windowPtr(); }
    Robot& robot() { return app_->robot(); }
    const std::filesystem::path& dataRoot() const { return app_->dataRoot(); }
    // The bundle folder (the repository's Resources/ with repositoryResources).
    const std::filesystem::path& bundle() const { return bundle_; }

    // Makes a LabelledAppDelegate the application's delegate and returns it.
    std::shared_ptr<LabelledAppDelegate> installLabelledDelegate(std::shared_ptr<ui::NavigationController> root = nullptr);

    // Every client singleton and global back to its state at process start: pending actions, the
    // servlet address, saved cookies and the re-login box, the layout cache, the settings object
    // and its default server, the image object, the login info, the operator's proxy and the web
    // partners. (The platform's state is TestApp::resetProcessState's.)
    static void resetClient();
    // A new launch as far as the settings go: the next DKUserDefaults::instance() reads the
    // constants again and applies the launch rules (with `reopenStore`, also the settings file is
    // read back from disk).
    static void relaunchSettings(bool reopenStore = false);
    // A new launch as far as the layout cache goes: the next use reads the cache file again.
    static void relaunchLayoutCache();

private:
    std::filesystem::path bundle_;
    bool ownBundle_ = false;
    std::unique_ptr<TestApp> app_;
};

// A bundle of the test's own with the repository's constants (`changes` set over them), its
// pictures and its skins: the shipped look, with constants a test may change.
ClientApp::Options repositoryLookOptions(const base::Value& changes = base::Value::object());

}  // namespace testing
