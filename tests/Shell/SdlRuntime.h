#pragma once
// Whether the SDL library can be loaded at run time (see SdlRuntime.cpp).
bool sdlAvailable();
