#pragma once
// The one exception type with a name and a reason, as the client raises and reports them.
#include <exception>
#include <stdexcept>
#include <string>

namespace base {

class Exception : public std::runtime_error {
public:
    Exception(std::string name, std::string reason)
        : std::runtime_error(reason), name_(std::move(name)), reason_(std::move(reason)) {}
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }

private:
    std::string name_;
    std::string reason_;
};

// The reason of a caught exception, as reports show it ("unknown exception" for anything that is
// not a std::exception).
inline std::string reasonOf(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace base
