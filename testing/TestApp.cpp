/*
 * Builds and tears down a fresh application around each test. Construction resets process-wide
 * platform state, moves the data root into a new temporary folder, reopens the settings store,
 * points the bundle at a resource folder, and makes a screen-sized key window with a Robot on it.
 * Destruction undoes this in order: views, robot and window go first, pending run-loop work is
 * drained, state is reset again, and the data root is deleted. resetProcessState and resetServices
 * are static and act only on process-wide singletons.
 */
#include "testing/TestApp.h"

#include <system_error>
#include <vector>

#include "Platform/Base/Bundle.h"
#include "Platform/Base/Date.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/Net/Http.h"
#include "Platform/Net/Http.h"
#include "Platform/Services/Carrier.h"
#include "Platform/Services/Contacts.h"
#include "Platform/Services/Geocoder.h"
#include "Platform/Services/ImagePicker.h"
#include "Platform/Services/Location.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/Services/MessageComposer.h"
#include "Platform/Services/Pasteboard.h"
#include "Platform/Services/Sharing.h"
#include "Platform/Services/URLOpener.h"
#include "Platform/Services/Vibration.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "testing/BuildPaths.h"
#include "testing/TempDir.h"

namespace testing {

TestApp::TestApp() : TestApp(Options{}) {}

TestApp::TestApp(const Options& options) {
    // The reset runs first, so the settings, bundle and window below are set up on a fresh run
    // loop, clock and device.
    resetProcessState(options.virtualClock);
    dataRoot_ = makeTempDir("dravik-test");
    base::Paths::setDataRoot(dataRoot_.string());
    // The settings store is reset after the data root moves, so it opens under the new root.
    base::UserDefaults::resetStandard();
    base::Bundle::main().setResourcePath(options.resources.empty() ? std::string(testing::sourceDir()) + "/Resources"
                                                                   : options.resources);
    // The idiom must be set before the window is created, because the window's frame comes from
    // the device's screen bounds.
    ui::Device::current().setIdiom(options.idiom);
    window_ = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window_->makeKeyAndVisible();
    robot_ = std::make_unique<Robot>(*window_);
    Robot::installRenderer();
}

TestApp::~TestApp() {
    // The first responder resigns before its view is removed from the window.
    if (auto fr = ui::View::firstResponder()) fr->resignFirstResponder();
    // Take the screens down while the run loop and the notification centre still work, so their
    // destructors can post as they do in the application.
    for (auto& v : std::vector<std::shared_ptr<ui::View>>(window_->subviews())) v->removeFromSuperview();
    // The robot and window are released before the drain, so any calls their destructors post run
    // during the drain instead of leaking into the next test.
    robot_.reset();
    window_.reset();
    base::RunLoop::main().drain();
    // The clock is set back to virtual regardless of the Options this test used.
    resetProcessState(true);
    base::UserDefaults::resetStandard();
    // Restores the default resource path even if the Options chose another folder.
    base::Bundle::main().setResourcePath(std::string(testing::sourceDir()) + "/Resources");
    std::error_code ec;
    // A failure to remove the folder is ignored, since the destructor must not throw.
    std::filesystem::remove_all(dataRoot_, ec);
}

void TestApp::resetProcessState(bool virtualClock) {
    // An exchange the test before left running must not report into this one.
    net::cancelAllConnections();
    auto& loop = base::RunLoop::main();
    // The loop is cleared before its clock mode is set, so no call or timer from the earlier mode
    // survives.
    loop.reset();
    loop.setVirtualClock(virtualClock);
    base::Clock::resetNow();
    base::NotificationCenter::defaultCenter().reset();
    net::CookieJar::shared().clear();
    net::setExtraCaBundle("");
    ui::Keyboard::shared().reset();
    ui::Device::current().reset();
    ui::Application::shared().reset();
    ui::Image::clearNamedCache();
    ui::AlertView::removeAll();
    ui::ActionSheet::removeAll();
    resetServices();
}

void TestApp::resetServices() {
    svc::URLOpener::instance().reset();
    svc::URLOpener::installInApplication();  // addresses the client opens are recorded there
    svc::ShareService::instance().reset();
    svc::CarrierInfo::instance().reset();
    svc::SystemSound::instance().reset();
    svc::LocationManager::resetSource();
    svc::Geocoder::resetScript();
    svc::ImagePicker::resetDevice();
    svc::MailComposer::reset();
    svc::MessageComposer::reset();
    svc::Pasteboard::general().reset();
    svc::PhotoAlbum::saved().reset();
    svc::ContactsStore::setSharedPath({});
    svc::WebView::setLayoutBytes(svc::WebView::kMaxLayoutBytes);  // a test may have lowered it
}

}  // namespace testing
