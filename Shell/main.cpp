// The dravik executable: the client on a device of its own, driven by a person or by a script.
//
//   dravik [--data-root DIR] [--resources DIR] [--server URL] [--device iphone|ipad]
//          [--scale 1|2] [--headless] [--script FILE] [--dump] [--help]
//
// --server hands the client a server address in the launch options ("serverUrl"); without it the
// client uses the constants' address. The client's application delegate is found by name ("DravikAppDelegate", see
// AppDelegateRegistry.h); while none is registered a plain start screen shows the bundle's
// display name. The run loop keeps real time. --dump prints the view dump of the first screen,
// --script runs a script with the Robot (see Shell/Automation/Script.h) and the exit status is 0 when every
// expectation held, 1 otherwise; "screenshot FILE" in a script draws the window into a PNG.
//
// Without --headless the client shows in a desktop window (WindowFrontEnd.h) at the device's size
// in points, times --scale (default 1); closing it ends the run. A script given too runs in the
// window and ends the run when it is done. Where no display is available the executable says so
// and runs headless, printing the first screen when there is no script.
//
// Against the demo server, "wait-request" in a script asks the server how many requests of a
// command it has received (the demo server's "/_dravik/requests" page), and in a window the
// location service and the address look-up answer with the place its data set is about
// ("/_dravik/location"), as a script's "location" and "geocode" do headless.
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Base/Bundle.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/TempFile.h"
#include "Platform/Base/Url.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/Threads.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Base/Value.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/Net/Http.h"
#include "Platform/Services/Geocoder.h"
#include "Platform/Services/ImagePicker.h"
#include "Platform/Services/URLOpener.h"
#include "Platform/UI/AppDelegateRegistry.h"
#include "Shell/WindowFrontEnd.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Shell/Automation/Robot.h"
#include "Shell/Automation/Script.h"

namespace {

constexpr const char* kDelegateName = "DravikAppDelegate";
// Seconds after the window shows before the demo server is asked for its data set's place.
constexpr double kAskPlaceAfter = 1;
constexpr const char* kUsage =
    "usage: dravik [--data-root DIR] [--resources DIR] [--server URL] [--device iphone|ipad]\n"
    "              [--scale 1|2] [--headless] [--script FILE] [--dump] [--help]\n";
constexpr const char* kHelp =
    "\n"
    "Runs the client in a window of the device's size, or headless under a script.\n"
    "\n"
    "  --data-root DIR    where the client keeps its state between runs: settings, saved\n"
    "                     accounts, layout cache, downloads (default $XDG_DATA_HOME/dravik)\n"
    "  --resources DIR    the bundle: constants, images, Info.plist (default Resources/)\n"
    "  --server URL       the server to log in to (default: the constants' address)\n"
    "  --device D         iphone (320 x 568 points, the default) or ipad (768 x 1024)\n"
    "  --scale N          1 or 2: the window at once or twice the size in points\n"
    "  --headless         no window; needs --script or --dump\n"
    "  --script FILE      drives the client one command a line (paths in it are relative to\n"
    "                     the script); the exit status is 0 when every expectation held\n"
    "  --dump             prints the view dump of the first screen\n"
    "  --help             prints this text\n";

struct Options {
    std::string dataRoot;
    std::string resources;
    std::string server;
    ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Phone;
    bool headless = false;
    bool dump = false;
    bool help = false;
    int scale = 1;
    std::string script;
};

// Parses the command line; a message when it cannot.
std::optional<std::string> parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) -> std::optional<std::string> {
            if (i + 1 >= argc) return arg + " needs a value";
            out = argv[++i];
            if (out.empty()) return arg + " needs a value";
            return std::nullopt;
        };
        std::optional<std::string> error;
        if (arg == "--data-root") {
            error = value(o.dataRoot);
        } else if (arg == "--resources") {
            error = value(o.resources);
        } else if (arg == "--server") {
            error = value(o.server);
        } else if (arg == "--script") {
            error = value(o.script);
        } else if (arg == "--device") {
            std::string device;
            error = value(device);
            if (!error && device == "iphone") o.idiom = ui::UserInterfaceIdiom::Phone;
            else if (!error && device == "ipad") o.idiom = ui::UserInterfaceIdiom::Pad;
            else if (!error) error = "--device is iphone or ipad, not \"" + device + "\"";
        } else if (arg == "--scale") {
            std::string scale;
            error = value(scale);
            if (!error && (scale == "1" || scale == "2")) o.scale = scale[0] - '0';
            else if (!error) error = "--scale is 1 or 2, not \"" + scale + "\"";
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--dump") {
            o.dump = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else {
            error = "unknown option \"" + arg + "\"";
        }
        if (error) return error;
    }
    return std::nullopt;
}

// <folder of the executable>/../Resources when it exists, else ./Resources.
std::string defaultResources() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto beside = exe.parent_path().parent_path() / "Resources";
        if (std::filesystem::is_directory(beside, ec)) return beside.lexically_normal().string();
    }
    return (std::filesystem::current_path(ec) / "Resources").string();
}

// The pictures the device's photo library holds: the files of the resources' "PhotoLibrary"
// folder, by name.
std::vector<std::string> photoLibrary() {
    std::vector<std::string> files;
    const std::filesystem::path dir = std::filesystem::path(base::Bundle::main().resourcePath()) / "PhotoLibrary";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string displayName() {
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        auto v = base::Bundle::main().objectForInfoDictionaryKey(key);
        if (v.is_string() && !v.get<std::string>().empty()) return v.get<std::string>();
    }
    return "Dravik";
}

// The screen shown while no client delegate is registered: the display name in the middle.
class StartController : public ui::ViewController {
public:
    std::string className() const override { return "StartController"; }
    void viewDidLoad() override {
        auto v = view();
        v->setBackgroundColor(ui::Color::whiteColor());
        auto name = ui::Label::create(ui::Rect{0, (v->bounds().height() - 40) / 2, v->bounds().width(), 40});
        name->setText(displayName());
        name->setFont(ui::Font::boldSystem(24));
        name->setTextAlignment(ui::TextAlignment::Center);
        name->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin | ui::FlexibleBottomMargin);
        v->addSubview(name);
    }
};

// The server the client talks to: the option, else the constants' "serverUrl".
std::string serverUrl(const Options& o) {
    if (!o.server.empty()) return o.server;
    auto path = base::Bundle::main().pathForResource("DravikConstant", "plist");
    if (path.empty()) return {};
    auto constants = base::PropertyList::readDictionaryFile(path);
    return constants ? base::textAt(*constants, "serverUrl") : std::string();
}

// A page of the demo server's own (`path` with its query) read as JSON; null when it cannot tell.
base::Value demoServerPage(const std::string& server, const std::string& path) {
    if (server.empty()) return {};
    net::Request request;
    request.url = server + path;
    request.timeout = 2;
    request.handleCookies = false;
    auto result = net::sendSynchronous(request);
    if (!result.ok() || result.response.status != 200) return {};
    return base::parseJson(result.body);
}

// Requests of `opt` the demo server has received; 0 when it cannot tell.
std::size_t demoServerRequestCount(const std::string& server, const std::string& opt) {
    const base::Value counts = demoServerPage(server, "/_dravik/requests");
    if (!counts.is_object()) return 0;
    return static_cast<std::size_t>(std::max(0LL, base::longLongValue(counts.value(opt, base::Value(0)))));
}

// The "req" of the last request of command `opt` the demo server recorded; null when none.
base::Value demoServerLastRequest(const std::string& server, const std::string& opt) {
    return demoServerPage(server, "/_dravik/requests?last=" + base::percentEncode(opt));
}

int run(Options o) {
    // Large pages save page faults when big rasters are filled, as a headless run's screenshots
    // are. A window draws its frames straight into its own pixels: there they would only pin
    // memory (a whole large page for a few pictures of the first screen).
    if (!o.headless) prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    // The first screen's labels need the text engine; its fonts are read while the settings,
    // the resources and the application are set up.
    std::jthread textEngine = base::startThreadElsewhere([] { gfx::TextMetrics::prepare(); });
    auto& loop = base::RunLoop::main();
    loop.setVirtualClock(false);
    if (!o.dataRoot.empty()) base::Paths::setDataRoot(o.dataRoot);
    // No file of the private temporary folder is in use at the start: what is there an earlier
    // run left (one that crashed) and nothing will remove otherwise.
    base::TempFile::removeLeftovers();
    base::Bundle::main().setResourcePath(o.resources.empty() ? defaultResources() : o.resources);
    ui::Device::current().setIdiom(o.idiom);
    // A script's screenshots are frames of the screen drawn at the capture scale: the first
    // one's memory is made ready on another core while the client starts. A window draws its
    // frames into its own pixels: a script there seldom takes a screenshot.
    std::jthread frameMemory;
    if (!o.script.empty() && o.headless)
        frameMemory = base::startThreadElsewhere([screen = ui::Device::current().screenBounds()] {
            gfx::Renderer::prepareFrame(screen, automation::Robot::kScreenshotScale);
        });
    svc::ImagePicker::setLibraryFiles(photoLibrary());
    // The camera is a stand-in fed with files, as the library is: it offers the same files to
    // choose from (pictures for a photo, movies for a movie), in the window and in a script.
    svc::ImagePicker::setCameraAvailable(true);

    // The window library, the display connection and the window come up on another core while
    // the client starts; nothing here touches them before that thread is done.
    std::unique_ptr<shell::WindowFrontEnd> frontEnd;
    std::string noWindow;
    std::jthread windowReady;
    if (!o.headless)
        windowReady = base::startThreadElsewhere([&frontEnd, &noWindow, points = ui::Device::current().screenBounds().size,
                                                  options = shell::WindowFrontEnd::Options{o.scale, displayName()}] {
            frontEnd = shell::WindowFrontEnd::prepare(points, options, &noWindow);
        });

    auto& app = ui::Application::shared();
    svc::URLOpener::installInApplication();  // the client's outgoing addresses
    base::Value launchOptions = base::Value::object();
    std::string server = serverUrl(o);
    if (!o.server.empty()) launchOptions["serverUrl"] = o.server;

    std::shared_ptr<ui::Window> startWindow;
    if (auto delegate = ui::makeAppDelegate(kDelegateName)) {
        app.setDelegate(delegate);
        app.launch(launchOptions);
    } else {
        startWindow = ui::Window::create(ui::Device::current().screenBounds());
        startWindow->setRootViewController(std::make_shared<StartController>());
        startWindow->makeKeyAndVisible();
        app.launch(launchOptions);
    }
    loop.drain();
    auto window = app.keyWindow();
    if (!window) {
        std::cerr << "dravik: the application showed no window\n";
        return 1;
    }
    automation::Robot robot(*window);
    automation::Robot::installRenderer();

    if (windowReady.joinable()) windowReady.join();
    std::unique_ptr<net::Connection> placeRequest;
    std::shared_ptr<base::Timer> askPlace;
    if (frontEnd) {
        frontEnd->show(window);
        // Asked once the first screen has settled: no screen that locates can be open before,
        // and the start-up brings up no network of its own for it.
        if (!server.empty())
            askPlace = loop.callLater(kAskPlaceAfter, [&placeRequest, url = server + "/_dravik/location"] {
                placeRequest = svc::Geocoder::useStandInPlaceFrom(url);
            });
    } else if (!o.headless) {
        std::cerr << "dravik: " << noWindow << "; running headless"
                  << (o.script.empty() ? " and printing the first screen\n" : "\n");
        o.headless = true;
        if (o.script.empty()) o.dump = true;
    }

    if (o.dump) std::cout << robot.dump() << std::flush;
    int status = 0;
    if (!o.script.empty()) {
        auto text = base::Files::readFile(o.script);
        if (!text) {
            std::cerr << "dravik: cannot read the script " << o.script << "\n";
            return 1;
        }
        automation::ScriptOptions so;
        so.out = &std::cout;
        so.baseDir = std::filesystem::path(o.script).parent_path();
        if (!server.empty()) {
            // Waiting polls the server; ask it at most ten times a second.
            so.requestCount = [server, last = std::chrono::steady_clock::time_point{}, lastOpt = std::string(),
                               cached = std::size_t{0}](const std::string& opt) mutable {
                auto now = std::chrono::steady_clock::now();
                if (opt != lastOpt || now - last >= std::chrono::milliseconds(100)) {
                    cached = demoServerRequestCount(server, opt);
                    last = now;
                    lastOpt = opt;
                }
                return cached;
            };
        }
        if (!server.empty())
            so.lastRequest = [server](const std::string& opt) { return demoServerLastRequest(server, opt); };
        auto result = automation::runScriptText(robot, *text, so);
        for (const auto& f : result.failures) std::cerr << o.script << ": " << f << "\n";
        status = result.ok ? 0 : 1;
    } else if (frontEnd) {
        // Until the person closes the window (which terminates the application).
        loop.run();
    }
    frontEnd.reset();
    if (askPlace) askPlace->invalidate();
    if (!app.isTerminated()) app.terminate();
    loop.drain();
    // The client's delegate goes while the notification centre and the run loop still exist:
    // left to the end of the process, it would unregister from a centre already destroyed.
    app.setDelegate(nullptr);
    loop.drain();
    // What is still queued goes now, and what a worker posts from here on is dropped where it is
    // posted: nothing the PDF reader made is left to be freed after the library's own state is
    // gone. A reader still at work (a damaged document can hold it for minutes) is not waited for,
    // and the process ends without the static destructors, which would run under it. A change of
    // the settings made while the loop drained is on the disk before that.
    base::UserDefaults::synchronizeStandard();
    if (loop.end() > 0) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto error = parseOptions(argc, argv, options)) {
        std::cerr << "dravik: " << *error << "\n" << kUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kUsage << kHelp;
        return 0;
    }
    if (options.headless && options.script.empty() && !options.dump) {
        std::cerr << "dravik: --headless needs --script FILE or --dump\n" << kUsage;
        return 2;
    }
    try {
        return run(options);
    } catch (const base::Exception& e) {
        std::cerr << "dravik: " << e.name() << ": " << e.reason() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "dravik: " << e.what() << "\n";
    }
    return 1;
}
