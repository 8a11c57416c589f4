#pragma once
// Libraries that only some runs need (the desktop window's, the PDF reader's) are opened on their
// first use instead of at start, so a run that never needs them never maps them. A module that
// calls such a library declares each function it calls with DRAVIK_LAZY_FUNCTION: the function is
// defined under the library's own name (its prototype comes from the library's header) and passes
// the call on, the library being opened by the first call. When the library cannot be opened, the
// function does nothing and returns a value-initialised result (null, 0), which its callers
// already take as a failure.
#include <mutex>

namespace base {

class LazyLibrary {
public:
    // `soname` is the name the library is loaded by ("libfoo.so.1").
    constexpr explicit LazyLibrary(const char* soname) : soname_(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Opens the library on the first call (thread-safe); false when it cannot be opened.
    bool load();
    // The address of `name` in the library (opened first when it is not yet); null when absent.
    void* symbol(const char* name);
    const char* soname() const { return soname_; }

private:
    const char* soname_;
    std::once_flag once_;
    void* handle_ = nullptr;
};

}  // namespace base

// Defines `name` as a call into `library` (a base::LazyLibrary). `params` is the parenthesised
// parameter list, `args` the parenthesised argument names.
#define DRAVIK_LAZY_FUNCTION(library, ret, name, params, args)                                      \
    extern "C" ret name params {                                                                   \
        using Result = ret;                                                                        \
        using Real = Result(*) params;                                                             \
        static const Real real = reinterpret_cast<Real>((library).symbol(#name));                  \
        if (!real) return Result();                                                                \
        return real args;                                                                          \
    }
