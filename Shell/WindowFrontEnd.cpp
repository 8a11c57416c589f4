/*
 * Shows a ui::Window in an SDL window drawn by Cairo without an accelerated renderer, and turns
 * the mouse and keyboard into taps, drags, wheel scrolls and keyboard presses. prepare opens the
 * library and a hidden window sized by placementFor; show must follow once, keeping only a weak
 * reference to the client's window and starting a timer that calls pump each frame. pump hands
 * each queued event to handle, then redrawIfNeeded compares ui::View::changeCount and the window's
 * size with the last frame's before redrawing. open_ gates it all; close clears it, stops the
 * timer and ends the main run loop.
 */
#include "Shell/WindowFrontEnd.h"

#include <SDL2/SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "Platform/Paint/Render.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "Shell/SdlLibrary.h"

namespace shell {
namespace {

// About 16.7 ms between pump calls, so an event waits at most that long before it is handled.
constexpr double kFrameInterval = 1.0 / 60;
constexpr double kDragThreshold = 4;   // points the pointer moves before a press becomes a drag
constexpr double kWheelStep = 40;      // points one wheel notch scrolls

// An empty variable counts as unset; SDL_VIDEODRIVER counts too, so a driver chosen by name is
// tried without an X or Wayland display.
bool hasDisplay() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

// Starts at the deepest view under the point, which may itself be the scroll view, and climbs the
// superviews; null when no ancestor scrolls, and the wheel is then ignored.
std::shared_ptr<ui::ScrollView> scrollViewAt(ui::Window& window, ui::Point p) {
    for (auto v = window.hitTest(p); v; v = v->superview())
        if (auto s = std::dynamic_pointer_cast<ui::ScrollView>(v)) return s;
    return nullptr;
}

int pixels(double points, double scale) { return std::max(1, static_cast<int>(std::lround(points * scale))); }

// Cairo draws 32-bit pixels with the colour in the low 24 bits, native-endian: a window surface
// in that layout takes the picture as it is.
bool cairoLayout(const SDL_Surface& surface) {
    // CAIRO_FORMAT_RGB24 leaves the top byte unused, so ARGB8888 matches it as well as RGB888
    // does.
    const Uint32 format = surface.format->format;
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

// wanted below 1 becomes 1, an unknown size keeps it, and a result never exceeds it nor falls
// below 0.1. For 768 x 1024 points at 2 in a 1920 x 1050 area: 2048 > 1050, fits = min(2.5,
// 1.0254), so 1.02, and 1024 x 1.02 rounds to 1044 pixels, which fits.
double WindowFrontEnd::fittedScale(int wanted, ui::Size points, ui::Size usable) {
    const double scale = std::max(1, wanted);
    if (points.width <= 0 || points.height <= 0 || usable.width <= 0 || usable.height <= 0) return scale;
    if (points.width * scale <= usable.width && points.height * scale <= usable.height) return scale;
    // Rounded down to hundredths, so that both sides fit once rounded to pixels.
    const double fits = std::min(usable.width / points.width, usable.height / points.height);
    return std::max(0.1, std::floor(fits * 100) / 100);
}

// A missing window fails before SDL is touched; show runs only when prepare gave a front end.
std::unique_ptr<WindowFrontEnd> WindowFrontEnd::open(const std::shared_ptr<ui::Window>& window, const Options& options,
                                                     std::string* why) {
    if (!window) {
        if (why) *why = "there is no window to show";
        return nullptr;
    }
    auto fe = prepare(window->bounds().size, options, why);
    if (fe) fe->show(window);
    return fe;
}

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::prepare(ui::Size points, const Options& options, std::string* why) {
    auto fail = [&](std::string reason) -> std::unique_ptr<WindowFrontEnd> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    if (!hasDisplay()) return fail("no display ($DISPLAY and $WAYLAND_DISPLAY are not set)");
    // Loaded before the first SDL_ call below, as each of those reaches SDL through this library.
    if (!sdlLibrary().load()) return fail(std::string("the window library ") + sdlLibrary().soname() + " cannot be loaded");
    // The window's pixels stay a plain surface: left to itself SDL would put them in a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The hint is set before the video subsystem starts, so no window surface exists before it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no display (") + SDL_GetError() + ")");

    std::unique_ptr<WindowFrontEnd> fe(new WindowFrontEnd());
    // Any scale of 2 or more becomes 2 and anything else 1; scale_ may then be lowered by
    // placementFor.
    fe->wantedScale_ = options.scale >= 2 ? 2 : 1;
    fe->scale_ = fe->wantedScale_;
    // Made where it fits, on the first display.
    const Placement place = fe->placementFor(points, 0);
    fe->sdlWindow_ = SDL_CreateWindow(options.title.empty() ? "dravik" : options.title.c_str(),
                                      place.placed ? place.x : SDL_WINDOWPOS_CENTERED,
                                      place.placed ? place.y : SDL_WINDOWPOS_CENTERED, place.w, place.h, SDL_WINDOW_HIDDEN);
    // The destructor quits video only when sdlWindow_ is set, so this path quits it itself.
    if (!fe->sdlWindow_) {
        std::string reason = std::string("cannot open a window (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(reason);
    }
    // Checked now, so a window that cannot take software drawing fails in prepare rather than at
    // the first frame.
    if (!SDL_GetWindowSurface(fe->sdlWindow_)) {
        std::string reason = std::string("cannot draw into the window (") + SDL_GetError() + ")";
        // Destroyed and nulled before fail returns: fe is freed then, and its destructor would
        // otherwise destroy the window and quit video a second time.
        SDL_DestroyWindow(fe->sdlWindow_);
        fe->sdlWindow_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(reason);
    }
    // textInput_ starts false; this makes SDL agree, and redrawIfNeeded turns input on only while
    // the keyboard shows.
    SDL_StopTextInput();
    return fe;
}

void WindowFrontEnd::show(const std::shared_ptr<ui::Window>& window) {
    // A second show while open, or a null window, does nothing; window_ is weak, so the front end
    // never keeps the client's window alive.
    if (!window || open_) return;
    window_ = window;
    SDL_ShowWindow(sdlWindow_);
    open_ = true;
    WindowFrontEnd* self = this;
    // The timer holds a raw pointer, which is why close and the destructor invalidate it.
    timer_ = base::RunLoop::main().scheduleRepeating(kFrameInterval, [self] { self->pump(); });
    // The first frame is drawn at once instead of at the first tick.
    redraw();
}

WindowFrontEnd::~WindowFrontEnd() {
    if (timer_) timer_->invalidate();
    if (canvas_) SDL_FreeSurface(canvas_);
    if (sdlWindow_) {
        SDL_DestroyWindow(sdlWindow_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// 0 stands for no window, as SDL_GetWindowID also returns on failure.
std::uint32_t WindowFrontEnd::sdlWindowId() const { return sdlWindow_ ? SDL_GetWindowID(sdlWindow_) : 0; }

// Pixels divided by the current scale: pixel 510 at 1.02 is point 500.
ui::Point WindowFrontEnd::toPoints(int x, int y) const { return ui::Point{x / scale_, y / scale_}; }

void WindowFrontEnd::pump() {
    if (!open_) return;
    SDL_Event event;
    while (open_ && SDL_PollEvent(&event)) handle(event);
    if (open_) redrawIfNeeded();
}

void WindowFrontEnd::handle(const SDL_Event& event) {
    // Events reaching a window that is gone are still taken from the queue by pump and simply
    // dropped.
    auto window = window_.lock();
    if (!window || !open_) return;
    auto& keyboard = ui::Keyboard::shared();
    switch (event.type) {
        case SDL_QUIT: close(); return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) close();
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                drawnChange_ = ~std::uint64_t{0};
            return;
        case SDL_MOUSEBUTTONDOWN: {
            // Only the left button touches; the others are ignored here and on release.
            if (event.button.button != SDL_BUTTON_LEFT) return;
            // The drawn keyboard takes the presses that land on it; nothing beneath it hears them.
            const ui::Point at = toPoints(event.button.x, event.button.y);
            if (keyboard.pressAt(at, window->keyboardFrame())) {
                // Cleared so that the motion and release of a keyboard press reach nothing.
                pressed_ = false;
                return;
            }
            pressed_ = true;
            dragging_ = false;
            pressPoint_ = lastPoint_ = toPoints(event.button.x, event.button.y);
            lastTime_ = event.button.timestamp / 1000.0;
            // Reset so that an earlier drag's speed cannot fling this one.
            velocity_ = {};
            // The view under the pointer now keeps the touch until the button comes up.
            window->touchDown(pressPoint_, event.button.clicks >= 2 ? 2 : 1);
            return;
        }
        case SDL_MOUSEMOTION: {
            if (!pressed_) return;
            ui::Point p = toPoints(event.motion.x, event.motion.y);
            if (!dragging_) {
                // Measured from the press point, not the last one: moving 3 points right and 3
                // down gives 4.24 and starts the drag, which begins at the press point so no
                // distance is lost.
                if (std::hypot(p.x - pressPoint_.x, p.y - pressPoint_.y) < kDragThreshold) return;
                dragging_ = true;
                window->beginDrag(pressPoint_);
            }
            double t = event.motion.timestamp / 1000.0;
            // Two motions in the same millisecond keep the previous velocity instead of dividing
            // by zero. Moving 10 points right in 0.02 s gives -500 points a second in x.
            if (t > lastTime_) {
                // The content moves against the finger.
                velocity_ = ui::Point{-(p.x - lastPoint_.x) / (t - lastTime_), -(p.y - lastPoint_.y) / (t - lastTime_)};
                lastTime_ = t;
            }
            lastPoint_ = p;
            window->dragTo(p);
            return;
        }
        case SDL_MOUSEBUTTONUP: {
            if (event.button.button != SDL_BUTTON_LEFT || !pressed_) return;
            pressed_ = false;
            ui::Point p = toPoints(event.button.x, event.button.y);
            if (dragging_) {
                // A finger that stopped before lifting flings nothing.
                double t = event.button.timestamp / 1000.0;
                // More than 0.1 s without a timed motion releases with no velocity.
                ui::Point v = t - lastTime_ > 0.1 ? ui::Point{} : velocity_;
                window->endDrag(p, v);
                dragging_ = false;
            } else {
                // The press point, not the release point: a slip under the threshold does not move
                // the tap.
                window->touchUp(pressPoint_);
            }
            return;
        }
        case SDL_MOUSEWHEEL: {
            // The wheel is ignored during a press, so it never interleaves with a pointer drag.
            if (pressed_) return;
            int mx = 0, my = 0;
            // The pointer's place is read from the mouse state, in window pixels, then turned into
            // points.
            SDL_GetMouseState(&mx, &my);
            ui::Point p = toPoints(mx, my);
            if (!scrollViewAt(*window, p)) return;
            double dx = event.wheel.x * kWheelStep, dy = event.wheel.y * kWheelStep;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
            window->beginDrag(p);
            // A wheel notch up (y = 1) at (100, 200) drags the finger to (100, 240), 40 points
            // down; x is negated because SDL counts right as positive.
            window->dragTo(ui::Point{p.x - dx, p.y + dy});
            window->endDrag(ui::Point{p.x - dx, p.y + dy});
            return;
        }
        case SDL_TEXTINPUT:
            // SDL sends this only while text input is on, which redrawIfNeeded keeps tied to the
            // keyboard showing.
            keyboard.type(event.text.text);
            return;
        case SDL_KEYDOWN: {
            SDL_Keycode key = event.key.keysym.sym;
            bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
            // Either Ctrl key counts; any landscape turns to portrait, and portrait to
            // LandscapeLeft.
            if (key == SDLK_F5 || (ctrl && key == SDLK_r)) {
                auto& device = ui::Device::current();
                device.setOrientation(ui::isPortrait(device.orientation()) ? ui::DeviceOrientation::LandscapeLeft
                                                                            : ui::DeviceOrientation::Portrait);
            } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                keyboard.pressReturn();
            } else if (key == SDLK_BACKSPACE) {
                keyboard.pressDelete();
            }
            return;
        }
        default: return;
    }
}

void WindowFrontEnd::close() {
    // A second close does nothing; the window is only hidden here and destroyed with the front
    // end.
    if (!open_) return;
    open_ = false;
    if (timer_) timer_->invalidate();
    if (sdlWindow_) SDL_HideWindow(sdlWindow_);
    ui::Application::shared().terminate();
    // Stopping the main loop lets main's loop.run return and the program end.
    base::RunLoop::main().stop();
}

WindowFrontEnd::Placement WindowFrontEnd::placementFor(ui::Size points, int display) {
    Placement place;
    SDL_Rect usable{};
    // When the display's bounds cannot be read, the area stays 0 x 0: fittedScale keeps the wanted
    // scale and placed stays false.
    if (SDL_GetDisplayUsableBounds(display, &usable) == 0) {
        // The window manager's frame around the window takes room too (known once it shows).
        int top = 0, left = 0, bottom = 0, right = 0;
        // Borders can be read only once a window exists, so prepare's first placement takes no
        // frame off.
        if (sdlWindow_ && SDL_GetWindowBordersSize(sdlWindow_, &top, &left, &bottom, &right) == 0) {
            usable.x += left;
            usable.y += top;
            usable.w -= left + right;
            usable.h -= top + bottom;
        }
    } else {
        usable = SDL_Rect{0, 0, 0, 0};  // unknown: the size asked for, where the system puts it
    }
    // Kept in scale_, so a turn of the device can change the scale on the next fit.
    scale_ = fittedScale(wantedScale_, points, ui::Size{static_cast<double>(usable.w), static_cast<double>(usable.h)});
    // Said at most once for each front end, however often it turns.
    if (scale_ < wantedScale_ && !saidFitted_) {
        std::cerr << "dravik: the window at scale " << wantedScale_ << " does not fit the screen (" << usable.w << " x "
                  << usable.h << " usable); it is shown at scale " << scale_ << "\n";
        saidFitted_ = true;
    }
    place.w = pixels(points.width, scale_);
    place.h = pixels(points.height, scale_);
    if (usable.w > 0 && usable.h > 0) {
        place.placed = true;
        // Centred, or pinned to the area's top-left when larger: 783 x 1044 in 1920 x 1050 at (0,
        // 30) goes to (568, 33).
        place.x = usable.x + std::max(0, (usable.w - place.w) / 2);
        place.y = usable.y + std::max(0, (usable.h - place.h) / 2);
    }
    return place;
}

void WindowFrontEnd::fitToDisplay(ui::Size points) {
    if (!sdlWindow_) return;
    // A failed display lookup (negative) falls back to display 0.
    const Placement place = placementFor(points, std::max(0, SDL_GetWindowDisplayIndex(sdlWindow_)));
    // Only what changed: the window library waits for the window manager after each change.
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(sdlWindow_, &w, &h);
    if (w != place.w || h != place.h) SDL_SetWindowSize(sdlWindow_, place.w, place.h);
    SDL_GetWindowPosition(sdlWindow_, &x, &y);
    if (place.placed && (x != place.x || y != place.y)) SDL_SetWindowPosition(sdlWindow_, place.x, place.y);
}

void WindowFrontEnd::redrawIfNeeded() {
    auto window = window_.lock();
    if (!window) return;
    // Text typed through the system's input methods only while an input wants it.
    bool wantsText = ui::Keyboard::shared().isVisible();
    if (wantsText != textInput_) {
        wantsText ? SDL_StartTextInput() : SDL_StopTextInput();
        textInput_ = wantsText;
    }
    // Laid out first, since layout can change the view tree and with it the change count.
    window->layoutIfNeeded();
    if (ui::View::changeCount() == drawnChange_ && window->bounds().size == drawnSize_) return;
    redraw();
}

void WindowFrontEnd::redraw() {
    auto window = window_.lock();
    if (!window || !sdlWindow_) return;
    window->layoutIfNeeded();
    const ui::Size size = window->bounds().size;
    // The first frame fits again: the window manager's frame is known once the window shows.
    if (!(size == drawnSize_)) fitToDisplay(size);
    // Fetched each frame, after any resize above, because the surface can change with the window's
    // size.
    SDL_Surface* shown = SDL_GetWindowSurface(sdlWindow_);
    // Each early return records nothing, so the next pump tries the whole frame again.
    if (!shown) return;
    // Into the window's pixels when Cairo can draw there, else into a canvas copied over them.
    SDL_Surface* target = shown;
    if (!cairoLayout(*shown)) {
        // A canvas of an earlier size is freed and made again at the window's size.
        if (canvas_ && (canvas_->w != shown->w || canvas_->h != shown->h)) {
            SDL_FreeSurface(canvas_);
            canvas_ = nullptr;
        }
        if (!canvas_) canvas_ = SDL_CreateRGBSurfaceWithFormat(0, shown->w, shown->h, 32, SDL_PIXELFORMAT_RGB888);
        if (!canvas_) return;
        target = canvas_;
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(target->pixels),
                                                                   CAIRO_FORMAT_RGB24, target->w, target->h, target->pitch);
    paint::drawFrame(*window, surface, scale_);
    cairo_surface_destroy(surface);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    // The blit converts the canvas into the window surface's format.
    if (target != shown) SDL_BlitSurface(target, nullptr, shown, nullptr);
    SDL_UpdateWindowSurface(sdlWindow_);
    // Recorded only once the frame is on screen, for redrawIfNeeded to compare against.
    drawnChange_ = ui::View::changeCount();
    drawnSize_ = size;
    ++frames_;
}

}  // namespace shell
