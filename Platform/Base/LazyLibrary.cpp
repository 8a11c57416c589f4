// unity: alone (so that it leaves the batches of the library's other sources as they are)
#include "Platform/Base/LazyLibrary.h"

#include <dlfcn.h>

namespace base {

bool LazyLibrary::load() {
    // Local: the library's names are reached through this handle only, never in place of the
    // forwarding functions of the same names.
    std::call_once(once_, [this] { handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL); });
    return handle_ != nullptr;
}

void* LazyLibrary::symbol(const char* name) { return load() ? ::dlsym(handle_, name) : nullptr; }

}  // namespace base
