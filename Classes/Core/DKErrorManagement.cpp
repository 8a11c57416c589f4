/*
 * Implements the error presenter. Both forms of the code are reduced to an integer, then present
 * stops the activity label, drops the silent and re-login codes, shows one alert and, for code 3,
 * pops the root stack. Exceptions caught by runGuarded take the same path under code 99.
 */
#include "Classes/Core/DKErrorManagement.h"

#include "Classes/Core/DravikAppDelegate.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Text.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/NavigationController.h"

namespace {

// `message`, or `fallback` when it shows nothing.
std::string shownText(const std::string& message, const char* fallback) {
    // trim makes a message of blanks only count as empty, so "  " shows the fallback text, while
    // any other message is shown untrimmed.
    return base::trim(message).empty() ? std::string(fallback) : message;
}

}  // namespace

DKErrorManagement& DKErrorManagement::instance() {
    static DKErrorManagement presenter;  // made once, thread-safely
    return presenter;
}

void DKErrorManagement::doError_returnMessage(const std::string& code, const std::string& message) {
    present(base::intValue(std::string_view(code)), message);
}

void DKErrorManagement::doError_returnMessage(const base::Value& code, const std::string& message) {
    present(base::intValue(code), message);
}

void DKErrorManagement::present(int code, const std::string& message) {
    DravikAppDelegate* app = DravikAppDelegate::current();
    // The label is stopped before the code is looked at, so even the silent codes end the waiting
    // display.
    if (app) app->stopActivityIndicatorView();
    if (iOS_SystemError(code)) return;
    // The re-login box is already up for "4"; the caller hears the code only to end its waiting.
    if (code == 4) return;
    ui::AlertView::create(code == 100 ? "异常提示" : "系统提示", shownText(message, kNoMessageText), {},
                          std::string("确定"))
        ->show();
    // The alert is shown first; the pop happens only when a root stack exists.
    if (code == 3 && app) {
        if (auto nav = app->navController()) nav->popToRootViewController(true);
    }
}

bool DKErrorManagement::showAuthMessage(const base::Value& item) {
    const base::Value* style = base::dictAt(item, "style");
    // With no style dictionary, or with "auth" false, nothing is shown and the answer is false, so
    // the caller goes on.
    if (!style || !base::boolAt(*style, "auth")) return false;
    ui::AlertView::create("消息提示", shownText(base::textAt(*style, "auth_msg"), kNoAuthMessageText), {},
                          std::string("确定"))
        ->show();
    return true;
}

void DKErrorManagement::showCaught(const std::string& name, const std::string& reason) {
    instance().doError_returnMessage("99", "main: Caught " + name + ": " + reason);
}

void DKErrorManagement::runGuarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const base::Exception& e) {
        // base::Exception is caught first so that its own name and reason are shown. An exception
        // of any type other than these two is not caught here.
        showCaught(e.name(), e.reason());
    } catch (const std::exception& e) {
        showCaught("NSException", e.what());
    }
}
