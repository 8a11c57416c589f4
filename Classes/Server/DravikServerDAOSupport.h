#pragma once
// What the JSON request and the file transfer share: the loading label, the error presenter and
// the notification a closing screen posts.
#include <string>

#include "Classes/Server/DKAppEnvironment.h"

namespace dao_support {

// Posted by a screen's destructor with the screen as object; a request whose caller is that screen ends.
inline constexpr const char* kDeallocNotification = "viewControllerDealloc";

inline void startActivity() { DKAppEnvironment::startActivity(); }
inline void stopActivity() { DKAppEnvironment::stopActivity(); }

inline void presentError(const std::string& code, const std::string& message) {
    DKAppEnvironment::presentError(code, message);
}

}  // namespace dao_support
