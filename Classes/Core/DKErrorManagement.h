#pragma once
// The one presenter of errors: turns an error code and a message into an alert (or nothing, for
// the silent code), stops the shared activity label first, and for code "3" sends the user back to
// the login screen (the first screen of the root stack). Every call shows its own alert, so
// several errors in a row give several alerts.
#include <functional>
#include <string>

#include "Platform/Base/Value.h"

class DKErrorManagement {
public:
    // Shown in place of an empty message: a box always says something.
    static constexpr const char* kNoMessageText = "操作无法完成。";
    // Shown for a locked item whose "auth_msg" is empty.
    static constexpr const char* kNoAuthMessageText = "您没有执行此操作的权限。";

    static DKErrorManagement& instance();

    // `code` is compared by its integer value (a text that is no number reads 0): "1000" shows
    // nothing, "4" shows nothing either (the re-login box is the one box for an expired login),
    // "100" is titled "异常提示", every other code "系统提示"; one button "确定". A message that is
    // empty or blanks only is shown as kNoMessageText.
    void doError_returnMessage(const std::string& code, const std::string& message);
    void doError_returnMessage(const base::Value& code, const std::string& message);
    void doError_returnMessage(const char* code, const std::string& message) {
        doError_returnMessage(std::string(code ? code : ""), message);
    }

    // True for the silent code 1000.
    bool iOS_SystemError(int code) const { return code == 1000; }

    // Shows "消息提示" with the item's "auth_msg" (kNoAuthMessageText when it has none) when its
    // style's "auth" is true; answers whether it did (the caller then stops the item's action).
    static bool showAuthMessage(const base::Value& item);

    // What a screen shows for an exception it caught: "main: Caught <name>: <reason>", code "99".
    static void showCaught(const std::string& name, const std::string& reason);
    // Runs `body`; an exception it raises is shown as showCaught does (a standard exception under
    // the name "NSException") and goes no further, so the screen stays as it is.
    static void runGuarded(const std::function<void()>& body);

private:
    DKErrorManagement() = default;
    void present(int code, const std::string& message);
};
