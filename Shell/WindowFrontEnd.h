#pragma once
// The desktop window of the dravik executable (SDL2): it shows a ui::Window and turns a
// person's mouse and keyboard into what a finger and the on-screen keyboard do. SDL2 is opened
// by the first window (Shell/SdlLibrary.h): a headless run never maps it.
//
// - The picture is drawn by gfx::Renderer straight into the window's own pixels (the window
//   surface, kept in memory and sent to the display server: no accelerated renderer, whose GL
//   stack would cost more to start than the whole client), at `scale` window pixels per point (1
//   by default, so a phone fits any desktop); it is redrawn when the view tree changed
//   (ui::View::changeCount) or the window's size did (rotation).
// - The window keeps inside the display's usable area: when the device at `scale` does not fit
//   there, it is shown at the largest scale that does (and says so once on stderr).
// - A press and release without moving is a tap (ui::Window::touchDown / touchUp: the view
//   under the press keeps it until the release); a press that moves more
//   than a few points is a drag (beginDrag / dragTo / endDrag, with the release velocity); the
//   wheel drags the scroll view under the pointer.
// - Typed text (input methods included) goes to the first responder through ui::Keyboard, as
//   do Return and Backspace; F5 or Ctrl+R turns the device between portrait and landscape.
// - Closing the window terminates the application (ui::Application::terminate) and stops the
//   main run loop.
//
// Events are read by a run loop timer about 60 times a second while the window is open.
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Base/RunLoop.h"
#include "Platform/Geometry/Geometry.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace ui {
class Window;
}

namespace shell {

class WindowFrontEnd {
public:
    struct Options {
        int scale = 1;       // window pixels per point (1 or 2)
        std::string title;   // the window's title
    };

    // Opens a desktop window for `window` and shows it: prepare, then show. Null, with the
    // reason in `why`, when no display is available (neither $DISPLAY nor $WAYLAND_DISPLAY nor
    // $SDL_VIDEODRIVER set, or SDL cannot start its video).
    static std::unique_ptr<WindowFrontEnd> open(const std::shared_ptr<ui::Window>& window, const Options& options,
                                                std::string* why = nullptr);
    // The first step alone: the window library, the display connection and a window for a screen
    // of `points`, not shown yet. The program takes it while the client is still starting.
    static std::unique_ptr<WindowFrontEnd> prepare(ui::Size points, const Options& options, std::string* why = nullptr);
    // The second: shows `window` in it, its first frame drawn.
    void show(const std::shared_ptr<ui::Window>& window);
    ~WindowFrontEnd();
    WindowFrontEnd(const WindowFrontEnd&) = delete;
    WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

    // Handles the pending events and redraws when needed (the timer calls it).
    void pump();
    // Handles one event (pump's work, for tests that make their own).
    void handle(const SDL_Event& event);
    bool isOpen() const { return open_; }
    // Frames drawn so far.
    std::uint64_t frameCount() const { return frames_; }
    std::uint32_t sdlWindowId() const;
    // Window pixels per point: the scale asked for, or less where that does not fit.
    double scale() const { return scale_; }

    // The scale at which `points` fits `usable` (the display's usable area, less the window's
    // frame): `wanted` when it fits, else the largest that does.
    static double fittedScale(int wanted, ui::Size points, ui::Size usable);

private:
    WindowFrontEnd() = default;
    void redrawIfNeeded();
    void redraw();
    // Where a window for a screen of `points` goes on `display`: the fitted scale (kept), its size
    // in pixels and its place, centred in the usable area (where the system puts it when that is
    // unknown).
    struct Placement {
        bool placed = false;
        int x = 0, y = 0, w = 0, h = 0;
    };
    Placement placementFor(ui::Size points, int display);
    // Sizes and places the window for the device's size now (it turns), inside the usable area.
    void fitToDisplay(ui::Size points);
    void close();
    ui::Point toPoints(int x, int y) const;

    std::weak_ptr<ui::Window> window_;
    SDL_Window* sdlWindow_ = nullptr;
    // Where the picture is drawn when the window's pixels are not in Cairo's layout.
    SDL_Surface* canvas_ = nullptr;
    int wantedScale_ = 1;
    double scale_ = 1;
    bool saidFitted_ = false;
    bool open_ = false;
    std::shared_ptr<base::Timer> timer_;
    std::uint64_t drawnChange_ = ~std::uint64_t{0};
    std::uint64_t frames_ = 0;
    ui::Size drawnSize_;
    bool textInput_ = false;

    // The pointer: pressed, where, whether it became a drag, and its last motion for velocity.
    bool pressed_ = false;
    bool dragging_ = false;
    ui::Point pressPoint_;
    ui::Point lastPoint_;
    double lastTime_ = 0;
    ui::Point velocity_;
};

}  // namespace shell
