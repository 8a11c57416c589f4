#pragma once
// Small helpers shared by the service stand-ins (not part of their public interface).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Base/RunLoop.h"

namespace svc::internal {

// Lower-case ASCII copy.
std::string lower(std::string_view s);
// The scheme of an address ("http" of "http://a/b"), lower-cased; empty when there is none.
std::string schemeOf(std::string_view url);

// Runs `fn` on the main run loop while `owner` is still alive.
template <class T>
void postIfAlive(const std::weak_ptr<T>& owner, std::function<void(T&)> fn) {
    base::RunLoop::main().post([owner, fn = std::move(fn)] {
        if (auto self = owner.lock()) fn(*self);
    });
}

}  // namespace svc::internal
