#pragma once
// The window library is opened when the first desktop window is (see SdlLibrary.cpp), so a
// headless run never maps it.
#include "Platform/Base/LazyLibrary.h"

namespace shell {

base::LazyLibrary& sdlLibrary();

}  // namespace shell
