#include "Shell/WindowFrontEnd.h"

#include <SDL2/SDL.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>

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

constexpr double kFrameInterval = 1.0 / 60;
constexpr double kRenderScale = 2;     // the picture is drawn at retina scale, then scaled to the window
constexpr double kDragThreshold = 4;   // points the pointer moves before a press becomes a drag
constexpr double kWheelStep = 40;      // points one wheel notch scrolls

bool hasDisplay() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

std::shared_ptr<ui::ScrollView> scrollViewAt(ui::Window& window, ui::Point p) {
    for (auto v = window.hitTest(p); v; v = v->superview())
        if (auto s = std::dynamic_pointer_cast<ui::ScrollView>(v)) return s;
    return nullptr;
}

}  // namespace

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::open(const std::shared_ptr<ui::Window>& window, const Options& options,
                                                     std::string* why) {
    auto fail = [&](std::string reason) -> std::unique_ptr<WindowFrontEnd> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    if (!window) return fail("there is no window to show");
    if (!hasDisplay()) return fail("no display ($DISPLAY and $WAYLAND_DISPLAY are not set)");
    if (!sdlLibrary().load()) return fail(std::string("the window library ") + sdlLibrary().soname() + " cannot be loaded");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no display (") + SDL_GetError() + ")");

    std::unique_ptr<WindowFrontEnd> fe(new WindowFrontEnd());
    fe->window_ = window;
    fe->scale_ = options.scale >= 2 ? 2 : 1;
    ui::Size size = window->bounds().size;
    fe->sdlWindow_ = SDL_CreateWindow(options.title.empty() ? "dravik" : options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, static_cast<int>(std::lround(size.width * fe->scale_)),
                                      static_cast<int>(std::lround(size.height * fe->scale_)), SDL_WINDOW_SHOWN);
    if (!fe->sdlWindow_) {
        std::string reason = std::string("cannot open a window (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(reason);
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    fe->renderer_ = SDL_CreateRenderer(fe->sdlWindow_, -1, 0);
    if (!fe->renderer_) fe->renderer_ = SDL_CreateRenderer(fe->sdlWindow_, -1, SDL_RENDERER_SOFTWARE);
    if (!fe->renderer_) {
        std::string reason = std::string("cannot draw into the window (") + SDL_GetError() + ")";
        SDL_DestroyWindow(fe->sdlWindow_);
        fe->sdlWindow_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(reason);
    }
    SDL_StopTextInput();
    fe->open_ = true;
    WindowFrontEnd* self = fe.get();
    fe->timer_ = base::RunLoop::main().scheduleRepeating(kFrameInterval, [self] { self->pump(); });
    fe->redraw();
    return fe;
}

WindowFrontEnd::~WindowFrontEnd() {
    if (timer_) timer_->invalidate();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (sdlWindow_) {
        SDL_DestroyWindow(sdlWindow_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

std::uint32_t WindowFrontEnd::sdlWindowId() const { return sdlWindow_ ? SDL_GetWindowID(sdlWindow_) : 0; }

ui::Point WindowFrontEnd::toPoints(int x, int y) const {
    return ui::Point{static_cast<double>(x) / scale_, static_cast<double>(y) / scale_};
}

void WindowFrontEnd::pump() {
    if (!open_) return;
    SDL_Event event;
    while (open_ && SDL_PollEvent(&event)) handle(event);
    if (open_) redrawIfNeeded();
}

void WindowFrontEnd::handle(const SDL_Event& event) {
    auto window = window_.lock();
    if (!window || !open_) return;
    auto& keyboard = ui::Keyboard::shared();
    switch (event.type) {
        case SDL_QUIT: close(); return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) close();
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) drawnChange_ = ~std::uint64_t{0};
            return;
        case SDL_MOUSEBUTTONDOWN: {
            if (event.button.button != SDL_BUTTON_LEFT) return;
            // The drawn keyboard takes the presses that land on it; nothing beneath it hears them.
            const ui::Point at = toPoints(event.button.x, event.button.y);
            if (keyboard.pressAt(at, window->keyboardFrame())) {
                pressed_ = false;
                return;
            }
            pressed_ = true;
            dragging_ = false;
            pressPoint_ = lastPoint_ = toPoints(event.button.x, event.button.y);
            lastTime_ = event.button.timestamp / 1000.0;
            velocity_ = {};
            // The view under the pointer now keeps the touch until the button comes up.
            window->touchDown(pressPoint_, event.button.clicks >= 2 ? 2 : 1);
            return;
        }
        case SDL_MOUSEMOTION: {
            if (!pressed_) return;
            ui::Point p = toPoints(event.motion.x, event.motion.y);
            if (!dragging_) {
                if (std::hypot(p.x - pressPoint_.x, p.y - pressPoint_.y) < kDragThreshold) return;
                dragging_ = true;
                window->beginDrag(pressPoint_);
            }
            double t = event.motion.timestamp / 1000.0;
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
                ui::Point v = t - lastTime_ > 0.1 ? ui::Point{} : velocity_;
                window->endDrag(p, v);
                dragging_ = false;
            } else {
                window->touchUp(pressPoint_);
            }
            return;
        }
        case SDL_MOUSEWHEEL: {
            if (pressed_) return;
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            ui::Point p = toPoints(mx, my);
            if (!scrollViewAt(*window, p)) return;
            double dx = event.wheel.x * kWheelStep, dy = event.wheel.y * kWheelStep;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
            window->beginDrag(p);
            window->dragTo(ui::Point{p.x - dx, p.y + dy});
            window->endDrag(ui::Point{p.x - dx, p.y + dy});
            return;
        }
        case SDL_TEXTINPUT:
            keyboard.type(event.text.text);
            return;
        case SDL_KEYDOWN: {
            SDL_Keycode key = event.key.keysym.sym;
            bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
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
    if (!open_) return;
    open_ = false;
    if (timer_) timer_->invalidate();
    if (sdlWindow_) SDL_HideWindow(sdlWindow_);
    ui::Application::shared().terminate();
    base::RunLoop::main().stop();
}

void WindowFrontEnd::resizeToWindow() {
    auto window = window_.lock();
    if (!window) return;
    ui::Size size = window->bounds().size;
    int w = static_cast<int>(std::lround(size.width * scale_)), h = static_cast<int>(std::lround(size.height * scale_));
    int cw = 0, ch = 0;
    SDL_GetWindowSize(sdlWindow_, &cw, &ch);
    if (cw != w || ch != h) SDL_SetWindowSize(sdlWindow_, w, h);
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
    window->layoutIfNeeded();
    if (ui::View::changeCount() == drawnChange_ && window->bounds().size == drawnSize_) return;
    redraw();
}

void WindowFrontEnd::redraw() {
    auto window = window_.lock();
    if (!window || !renderer_) return;
    window->layoutIfNeeded();
    ui::Size size = window->bounds().size;
    if (!(size == drawnSize_)) resizeToWindow();
    int pw = static_cast<int>(std::ceil(size.width * kRenderScale)), ph = static_cast<int>(std::ceil(size.height * kRenderScale));
    if (pw <= 0 || ph <= 0) return;
    if (!texture_ || pw != textureWidth_ || ph != textureHeight_) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pw, ph);
        textureWidth_ = pw;
        textureHeight_ = ph;
        if (!texture_) return;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    // Cairo draws straight into the texture: native-endian ARGB, opaque over black.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, pw, ph, pitch);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_scale(cr, kRenderScale, kRenderScale);
    ui::Rect b = window->bounds();
    cairo_translate(cr, -b.x(), -b.y());
    paint::draw(*window, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    SDL_UnlockTexture(texture_);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    drawnChange_ = ui::View::changeCount();
    drawnSize_ = size;
    ++frames_;
}

}  // namespace shell
