// The desktop window on a virtual X display (Xvfb, started here): a mouse click made through the
// X server reaches the button under it, and closing the window ends the application. Skipped when
// Xvfb or the X libraries are missing.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "Shell/SdlLibrary.cpp"      // the front end is built into the executable only
#include "Shell/WindowFrontEnd.cpp"
#include "Classes/MainUI/UIController/Attachment/CustomMoviePlayerViewController.h"
#include "Platform/Base/Files.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"
#include "testing/TestApp.h"
#include "tests/Classes/Login/LoginFixture.h"

namespace {

// A private X server on a display number it picks itself, its screen `size` pixels ("WxH").
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& size = "800x1200") {
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            const std::string screen = size + "x24";
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        char c;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Pointer events made through the X server's test extension, as a person's mouse makes them.
class XPointer {
public:
    explicit XPointer(const std::string& display) {
        x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11_ || !xtst_) return;
        open_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
        close_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"));
        flush_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XFlush"));
        motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(xtst_, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeButtonEvent"));
        if (open_ && close_ && flush_ && motion_ && button_) dpy_ = open_(display.c_str());
    }
    ~XPointer() {
        if (dpy_) close_(dpy_);
        if (xtst_) dlclose(xtst_);
        if (x11_) dlclose(x11_);
    }
    bool ok() const { return dpy_ != nullptr; }
    void click(int x, int y) {
        motion_(dpy_, -1, x, y, 0);
        button_(dpy_, 1, 1, 0);
        button_(dpy_, 1, 0, 0);
        flush_(dpy_);
    }
    // Presses at (x, y), moves by dy in steps, then lifts after holding still.
    void drag(int x, int y, int dy) {
        motion_(dpy_, -1, x, y, 0);
        button_(dpy_, 1, 1, 0);
        for (int i = 1; i <= 10; ++i) motion_(dpy_, -1, x, y + dy * i / 10, 0);
        flush_(dpy_);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        button_(dpy_, 1, 0, 0);
        flush_(dpy_);
    }
    // One notch of the wheel towards the person (button 5).
    void wheelDown(int x, int y) {
        motion_(dpy_, -1, x, y, 0);
        button_(dpy_, 5, 1, 0);
        button_(dpy_, 5, 0, 0);
        flush_(dpy_);
    }

private:
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    void* dpy_ = nullptr;
    void* (*open_)(const char*) = nullptr;
    int (*close_)(void*) = nullptr;
    int (*flush_)(void*) = nullptr;
    int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
    int (*button_)(void*, unsigned, int, unsigned long) = nullptr;
};

// A desktop for a window test: a private X server, a pointer on it, and DISPLAY and the SDL video
// driver pointed at it while the desktop lives. `unavailable()` says why a test cannot run here.
class Desktop {
public:
    explicit Desktop(const std::string& size = "800x1200") {
#if defined(__SANITIZE_ADDRESS__)
        // The window library's desktop-bus thread keeps blocks that the leak checker cannot trace to
        // a library (no frame pointers there), so a run would report them as ours.
        (void)size;
        unavailable_ = "not run under the address sanitizer";
#else
        if (!shell::sdlLibrary().load()) {
            unavailable_ = "the SDL library is not available";
            return;
        }
        display_ = std::make_unique<VirtualDisplay>(size);
        if (display_->name().empty()) {
            unavailable_ = "Xvfb is not available";
            return;
        }
        pointer_ = std::make_unique<XPointer>(display_->name());
        if (!pointer_->ok()) {
            unavailable_ = "the X test extension is not available";
            return;
        }
        setenv("DISPLAY", display_->name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        active_ = true;
#endif
    }
    ~Desktop() {
        if (!active_) return;
        unsetenv("DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }
    const std::string& unavailable() const { return unavailable_; }
    XPointer& pointer() { return *pointer_; }

private:
    std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<XPointer> pointer_;
    std::string unavailable_;
    bool active_ = false;
};

#define SKIP_WITHOUT_DESKTOP(desktop) \
    if (!(desktop).unavailable().empty()) GTEST_SKIP() << (desktop).unavailable()

// Pumps the front end until `done` or `seconds` have passed (events come from another process,
// so this is real time; the default is only a backstop).
bool pumpUntil(shell::WindowFrontEnd& fe, const std::function<bool()>& done,
               double seconds = testing::Robot::kWaitBackstop) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        fe.pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Where the window shows on the display, once the X server has placed it.
struct Origin {
    int x = 0, y = 0;
};
Origin windowOrigin(shell::WindowFrontEnd& fe, SDL_Window* window) {
    Origin at;
    pumpUntil(fe, [&] {
        SDL_GetWindowPosition(window, &at.x, &at.y);
        return false;
    }, 0.3);
    return at;
}

// A button at `frame` in the app's window that counts its presses in `pressed`.
std::shared_ptr<ui::Button> countingButton(testing::TestApp& app, ui::Rect frame, int& pressed) {
    auto button = ui::Button::create(ui::ButtonType::RoundedRect, frame);
    button->setTitle("提交");
    button->addAction(ui::ControlEvent::TouchUpInside, [&pressed](ui::Control&) { ++pressed; });
    app.window().addSubview(button);
    return button;
}

TEST(DesktopWindow, AClickOnTheScreenTapsTheButtonAndClosingEndsTheApplication) {
    Desktop desktop;
    SKIP_WITHOUT_DESKTOP(desktop);
    XPointer& pointer = desktop.pointer();

    testing::TestApp app;
    int pressed = 0;
    auto button = countingButton(app, ui::Rect{100, 300, 120, 44}, pressed);

    std::string why;
    auto fe = shell::WindowFrontEnd::open(app.windowPtr(), shell::WindowFrontEnd::Options{2, "dravik test"}, &why);
    ASSERT_TRUE(fe) << why;
    EXPECT_GE(fe->frameCount(), 1u);
    SDL_Window* sdlWindow = SDL_GetWindowFromID(fe->sdlWindowId());
    ASSERT_TRUE(sdlWindow);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 1136);
    const auto [x, y] = windowOrigin(*fe, sdlWindow);

    // Outside the button nothing happens; on it (window scale 2: points x 2) its action runs.
    pointer.click(x + 20, y + 20);
    pumpUntil(*fe, [&] { return pressed > 0; }, 0.3);
    EXPECT_EQ(pressed, 0);
    pointer.click(x + 160 * 2, y + 322 * 2);
    EXPECT_TRUE(pumpUntil(*fe, [&] { return pressed > 0; })) << "the click did not reach the button";
    EXPECT_EQ(pressed, 1);

    // A drag and the wheel scroll the scroll view under the pointer.
    auto scroll = ui::ScrollView::create(ui::Rect{0, 400, 320, 100});
    scroll->setContentSize(ui::Size{320, 1000});
    app.window().addSubview(scroll);
    fe->pump();
    pointer.drag(x + 160 * 2, y + 480 * 2, -60 * 2);
    EXPECT_TRUE(pumpUntil(*fe, [&] { return !scroll->isDragging() && scroll->contentOffset().y > 0; }));
    EXPECT_NEAR(scroll->contentOffset().y, 60, 8) << "the content follows the finger";
    double before = scroll->contentOffset().y;
    pointer.wheelDown(x + 160 * 2, y + 450 * 2);
    EXPECT_TRUE(pumpUntil(*fe, [&] { return scroll->contentOffset().y > before + 1; }));
    EXPECT_NEAR(scroll->contentOffset().y, before + 40, 1);

    // A change to the tree is drawn on the next round.
    std::uint64_t frames = fe->frameCount();
    button->setTitle("已提交");
    fe->pump();
    EXPECT_GT(fe->frameCount(), frames);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    fe->handle(quit);
    EXPECT_FALSE(fe->isOpen());
    EXPECT_TRUE(ui::Application::shared().isTerminated());
    fe.reset();
}

// The drawn keyboard in the window takes the clicks that land on it: its keys type, and the
// control hidden beneath it hears nothing.
TEST(DesktopWindow, ClicksOnTheDrawnKeyboardTypeAndDoNotReachWhatLiesBeneath) {
    Desktop desktop;
    SKIP_WITHOUT_DESKTOP(desktop);
    XPointer& pointer = desktop.pointer();

    testing::TestApp app;
    auto field = ui::TextField::create(ui::Rect{20, 100, 280, 30});
    app.window().addSubview(field);
    auto beneath = ui::Button::create(ui::ButtonType::RoundedRect, ui::Rect{0, 360, 320, 200});
    beneath->setTitle("登录");
    int pressed = 0;
    beneath->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++pressed; });
    app.window().addSubview(beneath);

    std::string why;
    auto fe = shell::WindowFrontEnd::open(app.windowPtr(), shell::WindowFrontEnd::Options{1, "dravik test"}, &why);
    ASSERT_TRUE(fe) << why;
    SDL_Window* sdlWindow = SDL_GetWindowFromID(fe->sdlWindowId());
    ASSERT_TRUE(sdlWindow);
    const auto [x, y] = windowOrigin(*fe, sdlWindow);
    pointer.click(x + 160, y + 115);
    ASSERT_TRUE(pumpUntil(*fe, [&] { return ui::Keyboard::shared().isVisible(); })) << "the field took the click";

    const ui::Rect frame = app.window().keyboardFrame();
    std::size_t typed = 0;
    for (const char* title : {"O", "K"}) {
        for (const ui::KeyboardKey& key : ui::Keyboard::shared().keys(frame)) {
            if (key.title != title) continue;
            pointer.click(x + static_cast<int>(key.rect.midX()), y + static_cast<int>(key.rect.midY()));
        }
        ++typed;
        pumpUntil(*fe, [&] { return field->rawText().size() == typed; });
    }
    EXPECT_EQ(field->rawText(), "ok");
    EXPECT_EQ(pressed, 0) << "the control under the keyboard heard the click";

    fe.reset();
}

// A press and its release apart in time, through the front end's own event entry: the button
// pressed keeps the touch although the panel it lies on slid away before the button came up, and
// the text field under the pointer then does not start editing.
TEST(DesktopWindow, AReleaseGoesToTheButtonPressedNotToWhatLiesUnderThePointerThen) {
    Desktop desktop;
    SKIP_WITHOUT_DESKTOP(desktop);

    testing::TestApp app;
    auto field = ui::TextField::create(ui::Rect{20, 330, 280, 30});
    app.window().addSubview(field);
    auto panel = ui::View::create(ui::Rect{0, 324, 320, 244});
    auto cancel = ui::Button::create(ui::ButtonType::Custom, ui::Rect{12, 0, 100, 30});
    cancel->setTitle("取消");
    int inside = 0;
    cancel->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++inside; });
    panel->addSubview(cancel);
    app.window().addSubview(panel);

    std::string why;
    auto fe = shell::WindowFrontEnd::open(app.windowPtr(), shell::WindowFrontEnd::Options{1, "dravik test"}, &why);
    ASSERT_TRUE(fe) << why;
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.clicks = 1;
    press.button.x = 40;
    press.button.y = 340;
    fe->handle(press);
    EXPECT_TRUE(cancel->isHighlighted()) << "the press reached the button when it was made";
    panel->setFrame(ui::Rect{0, 568, 320, 244});
    app.robot().advance(0.4);
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    release.button.timestamp = 400;
    fe->handle(release);
    EXPECT_FALSE(field->isFirstResponder()) << "the release went to the field under the pointer";
    EXPECT_FALSE(cancel->isHighlighted());
    EXPECT_EQ(inside, 0) << "the button had left the pointer";

    fe.reset();
}

// F5 while a movie plays turns the window, the player with it, upright along it, and the
// orientation the client holds with them; a second F5 turns all of them back.
TEST(DesktopWindow, F5WhileAMoviePlaysTurnsTheWindowAndThePlayerUprightAlongIt) {
    Desktop desktop;
    SKIP_WITHOUT_DESKTOP(desktop);

    struct Turning : ui::ViewController {
        bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override {
            return o != ui::InterfaceOrientation::PortraitUpsideDown;
        }
    };
    testing::TestApp app;
    auto nav = ui::NavigationController::create(std::make_shared<Turning>());
    app.window().setRootViewController(nav);
    const std::string movie = (app.dataRoot() / "片.mov").string();
    ASSERT_TRUE(base::Files::writeFileAtomically(movie, "movie"));
    auto player = CustomMoviePlayerViewController::initWithPath(movie);
    nav->presentViewController(player, false);
    player->readyPlayer();
    app.robot().advance(1);
    ASSERT_EQ(player->mp()->playbackState(), svc::MoviePlaybackState::Playing);

    std::string why;
    auto fe = shell::WindowFrontEnd::open(app.windowPtr(), shell::WindowFrontEnd::Options{1, "dravik test"}, &why);
    ASSERT_TRUE(fe) << why;
    SDL_Window* sdlWindow = SDL_GetWindowFromID(fe->sdlWindowId());
    ASSERT_TRUE(sdlWindow);
    for (const ui::Size turned : {ui::Size{568, 320}, ui::Size{320, 568}}) {
        SCOPED_TRACE(turned.width);
        SDL_Event f5{};
        f5.type = SDL_KEYDOWN;
        f5.key.keysym.sym = SDLK_F5;
        fe->handle(f5);
        app.robot().advance(0.5);
        int w = 0, h = 0;
        EXPECT_TRUE(pumpUntil(*fe, [&] {
            SDL_GetWindowSize(sdlWindow, &w, &h);
            return w == turned.width && h == turned.height;
        })) << "the desktop window is " << w << " x " << h;
        EXPECT_EQ(app.window().bounds().size, turned);
        EXPECT_EQ(ui::Device::current().screenSize(), turned);
        EXPECT_EQ(ui::isLandscape(ui::Application::shared().statusBarOrientation()), turned.width > turned.height);
        EXPECT_TRUE(player->view()->transform().isIdentity()) << "the player lies across the window";
        EXPECT_EQ(player->view()->frame(), app.window().bounds());
    }
    fe.reset();
}

// The client itself in the window: the login screen's button, clicked through the X server, sends
// the "login" request to the server.
class DesktopLogin : public login_test::LoginTest {};

TEST_F(DesktopLogin, AClickOnTheLoginButtonSendsTheLogin) {
    Desktop desktop;
    SKIP_WITHOUT_DESKTOP(desktop);
    XPointer& pointer = desktop.pointer();

    launch();
    typeInto(box()->partyIdField(), "demo");
    typeInto(box()->userIdField(), "u01");
    typeInto(box()->pWordField(), "secret");
    // The keyboard goes away first: a click on it would be a key's.
    app_->window().endEditing();
    std::string why;
    auto fe = shell::WindowFrontEnd::open(app_->windowPtr(), shell::WindowFrontEnd::Options{2, "dravik test"}, &why);
    ASSERT_TRUE(fe) << why;
    SDL_Window* sdlWindow = SDL_GetWindowFromID(fe->sdlWindowId());
    ASSERT_TRUE(sdlWindow);
    const auto [x, y] = windowOrigin(*fe, sdlWindow);

    auto button = box()->loginButton();
    ASSERT_TRUE(button);
    const ui::Rect frame = button->convertRectTo(button->bounds(), nullptr);
    pointer.click(x + static_cast<int>(frame.midX() * 2), y + static_cast<int>(frame.midY() * 2));
    pumpUntil(*fe, [&] { return false; }, 0.3);
    robot().waitForRequests(server_, "login");
    EXPECT_EQ(server_.requestsFor("login").size(), 1u);

    fe.reset();
}

TEST(DesktopWindow, WithoutADisplayItDeclinesAndSaysWhy) {
    const char* saved = std::getenv("DISPLAY");
    std::string keep = saved ? saved : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    testing::TestApp app;
    std::string why;
    EXPECT_FALSE(shell::WindowFrontEnd::open(app.windowPtr(), {}, &why));
    EXPECT_NE(why.find("no display"), std::string::npos) << why;
    if (saved) setenv("DISPLAY", keep.c_str(), 1);
}

// The window's pixels are drawn in memory and sent to the X server: no GL stack is brought up
// for them (the accelerated renderer's costs more to start than the whole client).
TEST(DesktopWindow, TheFrameIsShownWithoutAGlStack) {
    Desktop desktop;
    SKIP_WITHOUT_DESKTOP(desktop);
    testing::TestApp app;
    std::string why;
    auto fe = shell::WindowFrontEnd::open(app.windowPtr(), shell::WindowFrontEnd::Options{1, "dravik test"}, &why);
    ASSERT_TRUE(fe) << why;
    EXPECT_GE(fe->frameCount(), 1u);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        for (const char* gl : {"libGL", "libEGL", "_dri.so", "libgallium", "libLLVM"})
            EXPECT_EQ(line.find(gl), std::string::npos) << line;
    }
    fe.reset();
}

// On a screen 1024 pixels high the phone at scale 2 (1136 pixels) does not fit: the window is
// shown at the largest scale that does, wholly on the screen, and a click still lands on the
// point under it.
TEST(DesktopWindow, AWindowTooTallForTheScreenIsScaledDownToFitIt) {
    Desktop desktop("1280x1024");
    SKIP_WITHOUT_DESKTOP(desktop);
    XPointer& pointer = desktop.pointer();

    testing::TestApp app;
    int pressed = 0;
    countingButton(app, ui::Rect{100, 500, 120, 44}, pressed);
    std::string why;
    auto fe = shell::WindowFrontEnd::open(app.windowPtr(), shell::WindowFrontEnd::Options{2, "dravik test"}, &why);
    ASSERT_TRUE(fe) << why;
    SDL_Window* sdlWindow = SDL_GetWindowFromID(fe->sdlWindowId());
    ASSERT_TRUE(sdlWindow);
    EXPECT_LT(fe->scale(), 2);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow, &w, &h);
    const auto [x, y] = windowOrigin(*fe, sdlWindow);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + h, 1024);
    EXPECT_EQ(w, static_cast<int>(std::lround(320 * fe->scale())));
    EXPECT_EQ(h, static_cast<int>(std::lround(568 * fe->scale())));

    pointer.click(x + static_cast<int>(160 * fe->scale()), y + static_cast<int>(522 * fe->scale()));
    EXPECT_TRUE(pumpUntil(*fe, [&] { return pressed > 0; })) << "the click did not reach the button";
    fe.reset();
}

TEST(WindowFrontEnd, TheScaleIsTheOneAskedForWhereItFitsElseTheLargestThatDoes) {
    struct Case {
        int wanted;
        ui::Size points, usable;
        double scale;
    } cases[] = {
        {1, {320, 568}, {1280, 1024}, 1},
        {2, {320, 568}, {1920, 1200}, 2},
        {2, {320, 568}, {1280, 1024}, 1.8},    // 1024 / 568 = 1.803
        {2, {568, 320}, {1280, 1024}, 2},      // turned, it fits
        {1, {768, 1024}, {1920, 1000}, 0.97},  // the tablet on a short screen
        {2, {320, 568}, {0, 0}, 2},            // the usable area unknown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wanted) + " " + std::to_string(c.usable.height));
        const double scale = shell::WindowFrontEnd::fittedScale(c.wanted, c.points, c.usable);
        EXPECT_DOUBLE_EQ(scale, c.scale);
        if (c.usable.width > 0) {
            EXPECT_LE(std::lround(c.points.width * scale), c.usable.width);
            EXPECT_LE(std::lround(c.points.height * scale), c.usable.height);
        }
    }
}

}  // namespace
