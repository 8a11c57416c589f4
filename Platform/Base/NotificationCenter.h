#pragma once
// Process-wide notifications by name, optionally filtered by the posting object. Objects are
// compared by identity only (a screen posts with itself as object from its destructor).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"

namespace base {

struct Notification {
    std::string name;
    const void* object = nullptr;  // identity of the poster (may be null)
    Value userInfo;                // dictionary or null
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    static NotificationCenter& defaultCenter();

    // Calls `cb` for every post of `name` (empty name: every name) whose object is `object`
    // (null: any object). `observer` is the identity used for removal.
    Token addObserver(const void* observer, std::string name, const void* object, Callback cb);
    // Removes every registration of `observer`.
    void removeObserver(const void* observer);
    // Removes the registrations of `observer` for `name` (and `object` when not null).
    void removeObserver(const void* observer, const std::string& name, const void* object = nullptr);
    void removeToken(Token token);

    // Delivers synchronously, in registration order. An observer removed while a post is being
    // delivered is not called after its removal; one added during a post is not called by it.
    void post(const std::string& name, const void* object = nullptr, Value userInfo = nullptr);

    std::size_t observerCount() const { return regs_.size(); }
    void reset();  // test isolation

private:
    struct Reg {
        Token token;
        const void* observer;
        std::string name;
        const void* object;
        Callback cb;
    };
    std::vector<Reg> regs_;
    Token next_ = 1;
};

}  // namespace base
