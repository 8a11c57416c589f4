/*
 * Sets up the client around a test: it builds or picks the bundle folder, starts a TestApp over it
 * and resets the client's singletons and globals around the application's lifetime. The
 * constructor resets once the TestApp exists. The destructor resets both before and after the
 * TestApp goes, then removes the bundle only if this object made it. The relaunch helpers rebuild
 * just the settings object or the layout cache, so the next use reads its files again.
 */
#include "testing/ClientApp.h"

#include <stdexcept>
#include <system_error>
#include <utility>

#include "Classes/Core/DKImageObject.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/DKClientHooks.h"
#include "Classes/MainUI/DKWebViewController.h"
#include "Classes/MainUI/UIController/List/Tree/DKTreeNodeList.h"
#include "Classes/Server/DKAppEnvironment.h"
#include "Classes/Server/DKProxyHttpClient.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Classes/Tools/DKActivityLabel.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Window.h"
#include "testing/BuildPaths.h"

namespace testing {

ClientApp::Options repositoryLookOptions(const base::Value& changes) {
    const std::filesystem::path resources = std::filesystem::path(sourceDir()) / "Resources";
    ClientApp::Options options;
    // A missing or unreadable repository constants file gives an empty object, so the constants
    // are then just `changes`.
    options.constants =
        base::PropertyList::readFile((resources / "DravikConstant.plist").string()).value_or(base::Value::object());
    // Keys in `changes` overwrite constants of the same name; every other repository constant is
    // kept.
    for (auto it = changes.begin(); it != changes.end(); ++it) options.constants[it.key()] = it.value();
    // `resources` is captured by value so the path outlives this call; only .png files and
    // skins.plist are copied, replacing any file of that name already in the bundle.
    options.fillBundle = [resources](const std::filesystem::path& bundle) {
        for (const auto& entry : std::filesystem::directory_iterator(resources))
            if (entry.path().extension() == ".png" || entry.path().filename() == "skins.plist")
                std::filesystem::copy_file(entry.path(), bundle / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
    };
    return options;
}

base::Value defaultBundleInfo() { return base::Value{{"CFBundleDisplayName", "松溪工坊"}}; }

std::filesystem::path writeBundle(const std::filesystem::path& dir, const base::Value& constants,
                                  const base::Value& info) {
    std::filesystem::create_directories(dir);
    auto write = [&](const base::Value& value, const char* name) {
        // A null value writes no file, so a bundle can lack Info.plist or DravikConstant.plist.
        if (value.is_null()) return;
        if (!base::PropertyList::writeXmlFile(value, (dir / name).string()))
            throw std::runtime_error(std::string("cannot write ") + name + " into " + dir.string());
    };
    write(info, "Info.plist");
    write(constants, "DravikConstant.plist");
    return dir;
}

std::filesystem::path makeBundle(const base::Value& constants, const base::Value& info) {
    // `ownBundle_` in ClientApp marks this folder for removal; other callers remove it themselves.
    return writeBundle(makeTempDir("dravik-bundle"), constants, info);
}

LabelledAppDelegate::LabelledAppDelegate(ui::Window& window, std::shared_ptr<ui::NavigationController> root) {
    activityLabel_ = DKActivityLabel::create();
    window.addSubview(activityLabel_);
    navController_ = std::move(root);
}

ClientApp::ClientApp() : ClientApp(Options{}) {}

ClientApp::ClientApp(Options options) {
    if (options.repositoryResources) {
        // The repository folder is used in place: `fillBundle` is not called and the folder is
        // never removed.
        bundle_ = std::filesystem::path(sourceDir()) / "Resources";
    } else {
        bundle_ = makeBundle(options.constants, options.info);
        ownBundle_ = true;
        // Runs after both plists are written and before the TestApp is given the folder as its
        // resources.
        if (options.fillBundle) options.fillBundle(bundle_);
    }
    TestApp::Options appOptions;
    appOptions.idiom = options.idiom;
    appOptions.virtualClock = options.virtualClock;
    appOptions.resources = bundle_.string();
    app_ = std::make_unique<TestApp>(appOptions);
    // Reset after the TestApp is built, so the client starts from process-start state with its
    // hooks installed.
    resetClient();
}

ClientApp::~ClientApp() {
    // Pending actions and the client's objects go first, while the window and the loop still
    // work; then the application; then whatever its screens left behind.
    resetClient();
    app_.reset();
    resetClient();
    // Only a bundle this object wrote is removed, never the repository's Resources.
    if (ownBundle_) {
        std::error_code ec;
        std::filesystem::remove_all(bundle_, ec);
    }
}

std::shared_ptr<LabelledAppDelegate> ClientApp::installLabelledDelegate(std::shared_ptr<ui::NavigationController> root) {
    auto delegate = std::make_shared<LabelledAppDelegate>(window(), std::move(root));
    ui::Application::shared().setDelegate(delegate);
    return delegate;
}

// Each call ends by installing the client hooks again, so the state matches a fresh start and not
// an empty one.
void ClientApp::resetClient() {
    DKUrlProcess::sharedInstance().resetForTesting();
    DravikServerJsonDAO::resetForTesting();
    DKAppEnvironment::reset();  // the bundle's values and the hooks a delegate installed
    DravikServerConfigCache::resetSharedInstanceForTesting();
    DKUserDefaults::resetInstanceForTesting();
    DKUserDefaults::setDefaultServerUrlProvider(nullptr);
    DKImageObject::resetInstanceForTesting();
    DravikAppDelegate::resetLoginInfo();
    DKProxyHttpClient::setOperatorForTesting("", 0, 0);
    DKWebPartners::setForTesting(std::nullopt);
    DKTreeNodeList::setMaxNodes(DKTreeNodeList::kMaxNodes);  // a test may have lowered it
    DKClientHooks::install();  // as the program's start gives them
}

void ClientApp::relaunchSettings(bool reopenStore) {
    DKUserDefaults::resetInstanceForTesting();
    // Without `reopenStore` only the client's settings object is rebuilt; the platform store it
    // reads from is kept as it is.
    if (reopenStore) base::UserDefaults::resetStandard();
}

void ClientApp::relaunchLayoutCache() { DravikServerConfigCache::resetSharedInstanceForTesting(); }

}  // namespace testing
