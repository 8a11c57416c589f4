// The bare baseline of the window benchmark: the dravik program itself, all its objects and the
// libraries it loads, linked with its entry wrapped (--wrap=main) so that it only opens a window
// of the size given (in pixels), shows one picture there (a PNG file, read by Cairo) the way the
// client shows its frames (Cairo paints into the window's own pixels, which then go to the
// display) and ends.
//
//   dravik_window_baseline WIDTH HEIGHT PICTURE.png
#include <SDL2/SDL.h>
#include <cairo.h>

#include <cstdlib>

#include "Shell/SdlLibrary.h"

extern "C" int __wrap_main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    cairo_surface_t* picture = cairo_image_surface_create_from_png(argv[3]);
    if (width <= 0 || height <= 0 || cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS ||
        !shell::sdlLibrary().load())
        return 1;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_SHOWN);
    SDL_Surface* shown = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!shown) return 1;

    if (SDL_MUSTLOCK(shown)) SDL_LockSurface(shown);
    cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(shown->pixels),
                                                                  CAIRO_FORMAT_RGB24, shown->w, shown->h, shown->pitch);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, static_cast<double>(width) / cairo_image_surface_get_width(picture),
                static_cast<double>(height) / cairo_image_surface_get_height(picture));
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(picture);
    if (SDL_MUSTLOCK(shown)) SDL_UnlockSurface(shown);
    SDL_UpdateWindowSurface(window);

    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
}
