// The SDL functions the window front end calls, each passing the call to the library opened on
// first use (see Platform/Base/LazyLibrary.h).
#include "Shell/SdlLibrary.h"

#include <SDL2/SDL.h>

#ifndef DRAVIK_SDL_LIBRARY
// The default is SDL2's versioned run-time file name; a build may define DRAVIK_SDL_LIBRARY to
// open another file, since this definition applies only when none is given.
#define DRAVIK_SDL_LIBRARY "libSDL2-2.0.so.0"
#endif

namespace shell {

// Every forwarder below, and prepare's load and soname calls, go through this one object.
base::LazyLibrary& sdlLibrary() {
    // A function-local static is built on the first call, and C++ makes that first construction
    // thread-safe, which matters because main prepares the window on a thread of its own.
    static base::LazyLibrary library(DRAVIK_SDL_LIBRARY);
    return library;
}

}  // namespace shell

// params is the parameter list as declared and args the same names passed on; each line below must
// repeat SDL2's own declaration, as SDL.h is included above and declares these same functions.
#define SDL_FORWARD(ret, name, params, args) DRAVIK_LAZY_FUNCTION(shell::sdlLibrary(), ret, name, params, args)

// SDL_BlitSurface and SDL_MUSTLOCK, used by the window front end, are macros in SDL2: the blit
// reaches SDL_UpperBlit, forwarded last, and the lock test only reads the surface's flags, so
// neither needs a line of its own.
SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags))
SDL_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
SDL_FORWARD(const char*, SDL_GetError, (void), ())
SDL_FORWARD(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
            (title, x, y, w, h, flags))
SDL_FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
SDL_FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window))
SDL_FORWARD(void, SDL_ShowWindow, (SDL_Window * window), (window))
SDL_FORWARD(void, SDL_HideWindow, (SDL_Window * window), (window))
SDL_FORWARD(void, SDL_StopTextInput, (void), ())
SDL_FORWARD(void, SDL_StartTextInput, (void), ())
SDL_FORWARD(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
SDL_FORWARD(SDL_Window*, SDL_GetWindowFromID, (Uint32 id), (id))
SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event))
SDL_FORWARD(Uint32, SDL_GetMouseState, (int* x, int* y), (x, y))
SDL_FORWARD(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
SDL_FORWARD(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
SDL_FORWARD(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))
SDL_FORWARD(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
SDL_FORWARD(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
SDL_FORWARD(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
SDL_FORWARD(int, SDL_GetWindowBordersSize, (SDL_Window * window, int* top, int* left, int* bottom, int* right),
            (window, top, left, bottom, right))
SDL_FORWARD(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))
SDL_FORWARD(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window))
SDL_FORWARD(int, SDL_LockSurface, (SDL_Surface * surface), (surface))
SDL_FORWARD(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface))
SDL_FORWARD(SDL_Surface*, SDL_CreateRGBSurfaceWithFormat, (Uint32 flags, int width, int height, int depth, Uint32 format),
            (flags, width, height, depth, format))
SDL_FORWARD(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
SDL_FORWARD(int, SDL_UpperBlit, (SDL_Surface * src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect),
            (src, srcrect, dst, dstrect))
