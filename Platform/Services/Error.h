#pragma once
// The error value the service stand-ins hand to their delegates and callbacks: a domain, a code
// and a text a person can read (the platform's "localized description").
#include <string>

namespace svc {

struct Error {
    std::string domain;
    int code = 0;
    std::string description;

    bool operator==(const Error&) const = default;
};

}  // namespace svc
