#pragma once
// The desktop window of the dravik executable (SDL2): it shows a ui::Window and turns a
// person's mouse and keyboard into what a finger and the on-screen keyboard do. SDL2 is opened
// by the first window (Shell/SdlLibrary.h): a headless run never maps it.
//
// - The picture is drawn by gfx::Renderer at scale 2 and shown at `scale` window pixels per
//   point (1 by default, so a phone fits any desktop); it is redrawn when the view tree changed
//   (ui::View::changeCount) or the window's size did (rotation).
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
struct SDL_Renderer;
struct SDL_Texture;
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

    // Opens a desktop window for `window`. Null, with the reason in `why`, when no display is
    // available (neither $DISPLAY nor $WAYLAND_DISPLAY nor $SDL_VIDEODRIVER set, or SDL cannot
    // start its video).
    static std::unique_ptr<WindowFrontEnd> open(const std::shared_ptr<ui::Window>& window, const Options& options,
                                                std::string* why = nullptr);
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
    int scale() const { return scale_; }

private:
    WindowFrontEnd() = default;
    void redrawIfNeeded();
    void redraw();
    void resizeToWindow();
    void close();
    ui::Point toPoints(int x, int y) const;

    std::weak_ptr<ui::Window> window_;
    SDL_Window* sdlWindow_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    int scale_ = 1;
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
