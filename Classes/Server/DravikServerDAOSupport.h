#pragma once
// What the JSON request and the file transfer share: the loading label, the error presenter, the
// notification a closing screen posts, and how a reply envelope's "code" and "msg" are read.
#include <string>

#include "Platform/Base/Value.h"

#include "Classes/Server/DKAppEnvironment.h"

namespace dao_support {

// Posted by a screen's destructor with the screen as object; a request whose caller is that screen ends.
inline constexpr const char* kDeallocNotification = "viewControllerDealloc";

inline void startActivity() { DKAppEnvironment::startActivity(); }
inline void stopActivity() { DKAppEnvironment::stopActivity(); }

inline void presentError(const std::string& code, const std::string& message) {
    DKAppEnvironment::presentError(code, message);
}

// Shown for a reply that cannot be read as the servlet's answer: not JSON, nested too deep, or an
// object without a usable "code".
inline constexpr const char* kUnreadableReplyMessage = "服务器返回数据格式错误";

// Success is the code "0", as text or as a number; anything else (a missing code included) is not.
inline bool isSuccessCode(const base::Value& code) {
    return (code.is_string() && code.get_ref<const std::string&>() == "0") ||
           (code.is_number() && base::doubleValue(code) == 0);
}

// A code the server gave: a number, or a text that is not empty.
inline bool isUsableCode(const base::Value& code) {
    return code.is_number() || (code.is_string() && !code.get_ref<const std::string&>().empty());
}

// The code a failure is reported with: a text or number as received, "99" for anything else.
inline std::string failureCode(const base::Value& code) {
    return isUsableCode(code) ? base::description(code) : std::string("99");
}

// The text of a "msg"; empty when absent.
inline std::string messageText(const base::Value& message) {
    return message.is_null() ? std::string() : base::description(message);
}

// The message a failure is shown with: "msg" when the reply has a usable code, else the text for an
// unreadable reply (a reply without a code is no answer, whatever words its "msg" holds, and success
// words must not stand over a failure).
inline std::string failureMessage(const base::Value& code, const base::Value& message) {
    return isUsableCode(code) ? messageText(message) : std::string(kUnreadableReplyMessage);
}

}  // namespace dao_support
