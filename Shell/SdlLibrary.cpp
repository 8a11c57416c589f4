// The SDL functions the window front end calls, each passing the call to the library opened on
// first use (see Platform/Base/LazyLibrary.h).
#include "Shell/SdlLibrary.h"

#include <SDL2/SDL.h>

#ifndef DRAVIK_SDL_LIBRARY
#define DRAVIK_SDL_LIBRARY "libSDL2-2.0.so.0"
#endif

namespace shell {

base::LazyLibrary& sdlLibrary() {
    static base::LazyLibrary library(DRAVIK_SDL_LIBRARY);
    return library;
}

}  // namespace shell

#define SDL_FORWARD(ret, name, params, args) DRAVIK_LAZY_FUNCTION(shell::sdlLibrary(), ret, name, params, args)

SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags))
SDL_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
SDL_FORWARD(const char*, SDL_GetError, (void), ())
SDL_FORWARD(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
            (title, x, y, w, h, flags))
SDL_FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
SDL_FORWARD(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags))
SDL_FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window))
SDL_FORWARD(void, SDL_StopTextInput, (void), ())
SDL_FORWARD(void, SDL_StartTextInput, (void), ())
SDL_FORWARD(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
SDL_FORWARD(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
SDL_FORWARD(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event))
SDL_FORWARD(Uint32, SDL_GetMouseState, (int* x, int* y), (x, y))
SDL_FORWARD(void, SDL_HideWindow, (SDL_Window * window), (window))
SDL_FORWARD(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
SDL_FORWARD(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
SDL_FORWARD(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))
SDL_FORWARD(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
            (renderer, format, access, w, h))
SDL_FORWARD(int, SDL_LockTexture, (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch),
            (texture, rect, pixels, pitch))
SDL_FORWARD(void, SDL_UnlockTexture, (SDL_Texture * texture), (texture))
SDL_FORWARD(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))
SDL_FORWARD(int, SDL_RenderCopy, (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect* dst),
            (renderer, texture, src, dst))
SDL_FORWARD(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
SDL_FORWARD(SDL_Window*, SDL_GetWindowFromID, (Uint32 id), (id))
