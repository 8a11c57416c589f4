#include "Platform/Base/NotificationCenter.h"

#include <algorithm>

namespace base {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: objects that outlive main() (globals of the client, destroyed at exit in
    // any order) still unregister from it in their destructors.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* observer, std::string name, const void* object,
                                                          Callback cb) {
    Token t = next_++;
    regs_.push_back(Reg{t, observer, std::move(name), object, std::move(cb)});
    return t;
}

void NotificationCenter::removeObserver(const void* observer) {
    std::erase_if(regs_, [&](const Reg& r) { return r.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name, const void* object) {
    std::erase_if(regs_, [&](const Reg& r) {
        return r.observer == observer && r.name == name && (object == nullptr || r.object == object);
    });
}

void NotificationCenter::removeToken(Token token) {
    std::erase_if(regs_, [&](const Reg& r) { return r.token == token; });
}

void NotificationCenter::post(const std::string& name, const void* object, Value userInfo) {
    Notification n{name, object, std::move(userInfo)};
    // Snapshot the tokens that match now; each is looked up again before its call, so a
    // registration removed by an earlier observer is skipped.
    std::vector<Token> matching;
    for (const Reg& r : regs_)
        if ((r.name.empty() || r.name == name) && (r.object == nullptr || r.object == object)) matching.push_back(r.token);
    for (Token t : matching) {
        auto it = std::find_if(regs_.begin(), regs_.end(), [&](const Reg& r) { return r.token == t; });
        if (it == regs_.end()) continue;
        Callback cb = it->cb;  // copy: the callback may remove its own registration
        cb(n);
    }
}

void NotificationCenter::reset() { regs_.clear(); }

}  // namespace base
