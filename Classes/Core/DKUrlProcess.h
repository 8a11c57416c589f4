#pragma once
// DKUrlProcess: the one dispatcher of the server's actions. Every menu item, list, row and form
// button, tree node and formula carries an action url (a dictionary whose "actionType" names what
// to do); all of them arrive here through DKFunction::pushViewByUrl_parameters_confirmMessage_naviController.
//
// For each action the dispatcher asks first when the caller gives a confirm text ("取消" / "确定"),
// then sends the one request the action type needs through DravikServerDAO, and when the reply
// comes opens the screen that shows it on the caller's navigation stack — or, after a save, delete
// or service, shows the server's message, refreshes the screen concerned and runs the follow-up
// action the server returned. "report", "forward_custom_list" and "html" open their screen at
// once; "empty_url" does nothing.
//
// Every action has its own context (url, parameters, confirm text, reply kind, menu title and a
// weak reference to its navigation stack), which is the delegate of its request: a reply is
// handled with the state of the action that sent it, even when later actions started meanwhile,
// and a reply whose navigation stack is gone is dropped. A context lives until its reply (or its
// confirmation is declined). The reply kind is set before the request goes out, so a layout the
// cache answers within the request call opens its screen within the dispatching call.
//
// Failures are shown through the error presenter with code "99": an unknown or missing action
// type, and a screen this build does not carry (not registered, or not one that can be set up for
// the action), as "在手机应用不支持此项操作!"; any other exception as "main: Caught <name>: <reason>".
// Everything runs on the main run loop.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"

namespace ui {
class NavigationController;
}

class DKUrlProcess {
public:
    // Which handler a reply goes to; one per action type.
    enum ReplyKind : int {
        kListConfig = 0,       // "forward_list"
        kEditFormConfig = 1,   // "forward_edit"
        kViewFormConfig = 2,   // "forward_view"
        kSaveData = 3,         // "save"
        kDeleteData = 4,       // "delete"
        kService = 5,          // "biz_service"
        kCalc = 6,             // "calc"
        kTree = 7,             // "forward_tree"
        kReportConfig = 8,     // "report_query"
        kReport = 9,           // "report" (no request)
        kEmptyUrl = 10,        // "empty_url" (nothing)
        kCustomForm = 11,      // "forward_custom_form"
        kCustomList = 12,      // "forward_custom_list" (no request)
        kHtml = 13,            // "html" (no request)
        kApps = 14,            // "forward_apps"
        kMenuOfApp = 15,       // "forward_menuofapp"
        kSubMenu = 16,         // "forward_submenu"
    };

    static constexpr const char* kNotSupportedException = "isNotSupportURLException";
    static constexpr const char* kNotSupportedMessage = "在手机应用不支持此项操作!";
    static constexpr const char* kNoTreeNodesMessage = "无相关内容！";
    // What a save, delete or service that succeeded says when the server gave no message.
    static constexpr const char* kSavedMessage = "保存成功";
    static constexpr const char* kDeletedMessage = "删除成功";
    static constexpr const char* kServiceDoneMessage = "操作成功";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kConfirmTitle = "确定";
    // Raised when a screen to open is not registered or cannot be set up.
    static constexpr const char* kScreenClassException = "ScreenClassException";
    // The tag of an edit form's view that a save replaces: the navigation stack takes the form
    // off before its next push.
    static constexpr int kReplacedFormTag = -10000;
    // The one box for a screen this build does not carry, wherever it was asked for (the
    // dispatcher, a list's search): code "99" and kNotSupportedMessage. `what` (the screen asked
    // for) goes to the log only.
    static void showMissingScreen(const std::string& what);

    // The process-wide dispatcher, made on first use.
    static DKUrlProcess& sharedInstance();
    // The dispatcher with the next action's url, parameters (a dictionary, or null), confirm text
    // and navigation stack set; doUrlProcess then runs it.
    static DKUrlProcess& sharedInstanceWithUrl_parameters_confirmMessage_naviController(
        const base::Value& url, const base::Value& parameters, const std::optional<std::string>& confirmMessage,
        const std::shared_ptr<ui::NavigationController>& naviController);

    DKUrlProcess(const DKUrlProcess&) = delete;
    DKUrlProcess& operator=(const DKUrlProcess&) = delete;

    // Starts the action last set: the confirmation when there is a confirm text, else the action.
    void doUrlProcess();

    // ---- the action last set or started ----
    const base::Value& url() const { return url_; }
    const base::Value& parameters() const { return parameters_; }
    const std::optional<std::string>& confirmMessage() const { return confirmMessage_; }
    std::shared_ptr<ui::NavigationController> jump2NaviController() const { return jump2NaviController_.lock(); }
    // The title of the last menu action ("forward_menuofapp", "forward_submenu").
    const std::optional<std::string>& menuTitle() const { return menuTitle_; }
    // The reply kind of the last action started; empty before the first.
    std::optional<int> replyKind() const { return replyKind_; }

    // The reply kind of an action type; empty for a type the client does not carry out.
    static std::optional<int> replyKindOf(const std::string& actionType);
    // The extra values of a request, from the caller's parameters: "authValue" (their "buttonId",
    // else their "authValue") and "authKey" ("buttonType", else "authKey"), each left out when
    // neither is there.
    static base::Value otherParams(const base::Value& parameters);

    // Actions waiting for a confirmation or a reply.
    std::size_t pendingActionCount() const { return running_.size(); }
    // Forgets every waiting action (their replies are then dropped). Tests only.
    void resetForTesting();

    class Action;

private:
    DKUrlProcess() = default;
    friend class Action;
    void actionStarted(const Action& action);
    void keep(const std::shared_ptr<Action>& action);
    void finish(const Action* action);

    base::Value url_;
    base::Value parameters_;
    std::optional<std::string> confirmMessage_;
    std::weak_ptr<ui::NavigationController> jump2NaviController_;
    std::optional<std::string> menuTitle_;
    std::optional<int> replyKind_;
    std::vector<std::shared_ptr<Action>> running_;
};
