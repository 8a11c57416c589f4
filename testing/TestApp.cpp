#include "testing/TestApp.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>
#include <vector>

#include "Platform/Base/Bundle.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/URLOpener.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "testing/BuildPaths.h"

namespace testing {
namespace {

std::filesystem::path makeTempRoot() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "dravik-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("TestApp: cannot create a temporary data root in " + base.string());
    return std::filesystem::path(buf.data());
}

}  // namespace

TestApp::TestApp() : TestApp(Options{}) {}

TestApp::TestApp(const Options& options) {
    resetProcessState(options.virtualClock);
    dataRoot_ = makeTempRoot();
    base::Paths::setDataRoot(dataRoot_.string());
    base::UserDefaults::resetStandard();
    base::Bundle::main().setResourcePath(options.resources.empty() ? std::string(testing::sourceDir()) + "/Resources"
                                                                   : options.resources);
    ui::Device::current().setIdiom(options.idiom);
    window_ = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window_->makeKeyAndVisible();
    robot_ = std::make_unique<Robot>(*window_);
    Robot::installRenderer();
}

TestApp::~TestApp() {
    if (auto fr = ui::View::firstResponder()) fr->resignFirstResponder();
    // Take the screens down while the run loop and the notification centre still work, so their
    // destructors can post as they do in the application.
    for (auto& v : std::vector<std::shared_ptr<ui::View>>(window_->subviews())) v->removeFromSuperview();
    robot_.reset();
    window_.reset();
    base::RunLoop::main().drain();
    resetProcessState(true);
    base::UserDefaults::resetStandard();
    std::error_code ec;
    std::filesystem::remove_all(dataRoot_, ec);
}

void TestApp::resetProcessState(bool virtualClock) {
    auto& loop = base::RunLoop::main();
    loop.reset();
    loop.setVirtualClock(virtualClock);
    base::NotificationCenter::defaultCenter().reset();
    ui::Keyboard::shared().reset();
    ui::Device::current().reset();
    ui::Application::shared().reset();
    svc::URLOpener::instance().reset();
    svc::URLOpener::installInApplication();  // addresses the client opens are recorded there
    ui::AlertView::removeAll();
    ui::ActionSheet::removeAll();
}

}  // namespace testing
