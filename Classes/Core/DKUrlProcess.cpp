/*
 * Dispatches one action described by a url value. The shared DKUrlProcess stores the url,
 * parameters, confirm text and navigation stack, and doUrlProcess copies them into a new Action,
 * which the dispatcher keeps in running_ until it finishes. The action may first ask through an
 * alert, then turns "actionType" into a kind by its position in kActionTypes. It then either sends
 * the matching DravikServerDAO request with itself as weak delegate, or opens a screen at once.
 * The reply returns through the DKServer2ViewDelegate methods, which finish the action and then
 * push a screen, show a message, refresh the top screen or run a follow-up url; exceptions are
 * caught by guarded.
 */
#include "Classes/Core/DKUrlProcess.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/DKFormScreen.h"
#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKMenuScreen.h"
#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Text.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

namespace {

using base::Value;

// ---- reading the action url and the parameters ----

// The member `key`, or null when `dict` lacks it (or is no dictionary).
Value valueAt(const Value& dict, std::string_view key) {
    // Returns a copy of the member; a missing member gives a null Value.
    const Value* v = base::member(dict, key);
    return v ? *v : Value();
}

// An explicitly null member counts as absent, the same as a missing one.
bool present(const Value& dict, std::string_view key) {
    const Value* v = base::member(dict, key);
    return v && !v->is_null();
}

// The member, or `fallback` when it is absent or null.
Value valueOr(const Value& dict, std::string_view key, Value fallback) {
    const Value* v = base::member(dict, key);
    return v && !v->is_null() ? *v : std::move(fallback);
}

// Present, and its text is not empty.
bool presentNotEmpty(const Value& dict, std::string_view key) {
    // The second lookup is dereferenced only after present has found the member.
    return present(dict, key) && !base::description(*base::member(dict, key)).empty();
}

// The text of the member; "" when absent.
std::string textOf(const Value& dict, std::string_view key) { return base::textAt(dict, key, ""); }

// A filter or list of conditions: the member, or an empty list.
Value listOr(const Value& dict, std::string_view key) { return valueOr(dict, key, Value::array()); }

// The data object of "save", "delete" and "biz_service": the url's "dto" when it has a text, else
// the parameters' "dataObjectName".
Value dataObjectOf(const Value& url, const Value& parameters) {
    // The url's "dto" wins over the parameters, but only when its text is non-empty; otherwise
    // "dataObjectName" is used, which may itself be null.
    if (presentNotEmpty(url, "dto")) return valueAt(url, "dto");
    return valueAt(parameters, "dataObjectName");
}

// The keys of "delete": each selected record's "key" ("" for a record without one); else the url's
// "pkey" when it has a text; else the parameters' "primaryKey" when there is one (even ""); else none.
Value deleteKeysOf(const Value& url, const Value& parameters) {
    // For example, recordArray [{key:"k1"}, {}] gives ["k1", ""]. A recordArray that is present
    // but empty gives an empty list, and pkey and primaryKey are not consulted.
    Value keys = Value::array();
    if (const Value* records = base::arrayAt(parameters, "recordArray")) {
        for (const Value& record : *records) keys.push_back(valueOr(record, "key", ""));
    } else if (presentNotEmpty(url, "pkey")) {
        keys.push_back(valueAt(url, "pkey"));
    } else if (present(parameters, "primaryKey")) {
        keys.push_back(valueAt(parameters, "primaryKey"));
    }
    return keys;
}

// The records of "biz_service": the selected records (even none), else the one record concerned,
// else none.
Value serviceRecordsOf(const Value& parameters) {
    // An empty recordArray is returned as it is, so "formData" is only used when the parameters
    // have no recordArray at all.
    if (const Value* records = base::arrayAt(parameters, "recordArray")) return *records;
    Value records = Value::array();
    if (present(parameters, "formData")) records.push_back(valueAt(parameters, "formData"));
    return records;
}

// ---- failures ----

void showError(const std::string& message) { DKErrorManagement::instance().doError_returnMessage("99", message); }

// For example, name "X" and reason "y" are shown as "main: Caught X: y" under code "99".
void showCaught(const std::string& name, const std::string& reason) {
    showError("main: Caught " + name + ": " + reason);
}

// Runs `step`, showing what it raises; false when it raised. The dispatching steps also turn the
// unsupported-action failure into its own message; a screen this build does not carry gets the
// same message wherever it was asked for.
bool guarded(const std::function<void()>& step, bool dispatching) {
    // Exceptions that do not derive from base::Exception or std::exception are not caught here.
    try {
        step();
        return true;
    } catch (const base::Exception& e) {
        // In the reply handlers, where dispatching is false, the not-supported exception falls
        // through to the generic "Caught" message. The missing-screen exception gets the same
        // handling in both modes.
        if (dispatching && e.name() == DKUrlProcess::kNotSupportedException)
            showError(DKUrlProcess::kNotSupportedMessage);
        else if (e.name() == DKUrlProcess::kScreenClassException)
            DKUrlProcess::showMissingScreen(e.reason());
        else
            showCaught(e.name(), e.reason());
    } catch (const std::exception& e) {
        showCaught("std::exception", e.what());
    }
    return false;
}

// ---- screens by name ----

enum class Init { Plain, TableStyle };

// Screen classes are looked up through DKUserDefaults by name. A name it does not know gives null.
const DKClass* classNamed(const std::string& name) { return DKUserDefaults::instance().class_(name); }

// False when the class is unknown or the screen is null; otherwise the match is whatever
// DKClass::isClassOf decides.
bool isExactly(const ui::ViewControllerPtr& screen, const char* name) {
    const DKClass* cls = classNamed(name);
    return cls && screen && cls->isClassOf(*screen);
}

// Init only decides which factory is tried first: TableStyle tries the factory taking 0 and then
// the plain one, and Plain tries them the other way round. Both failure cases throw
// kScreenClassException, which guarded turns into showMissingScreen.
ui::ViewControllerPtr makeScreen(const std::string& name, Init init) {
    const DKClass* cls = classNamed(name);
    if (!cls) throw base::Exception(DKUrlProcess::kScreenClassException, "no screen class named " + name);
    ui::ViewControllerPtr screen;
    if (init == Init::TableStyle) {
        screen = cls->create<ui::ViewController>(0);
        if (!screen) screen = cls->create<ui::ViewController>();
    } else {
        screen = cls->create<ui::ViewController>();
        if (!screen) screen = cls->create<ui::ViewController>(0);
    }
    if (!screen) throw base::Exception(DKUrlProcess::kScreenClassException, "cannot make the screen " + name);
    return screen;
}

template <class Interface>
Interface& setUpOf(const ui::ViewControllerPtr& screen, const std::string& name) {
    // A screen whose class exists but lacks the expected interface raises the same exception as a
    // missing class.
    auto* setUp = dynamic_cast<Interface*>(screen.get());
    if (!setUp) throw base::Exception(DKUrlProcess::kScreenClassException, "the screen " + name + " cannot be set up");
    return *setUp;
}

// Reloads `screen` when it is exactly a read-only form, a grid list or a card list.
void refreshScreen(const ui::ViewControllerPtr& screen) {
    // Only the exact classes named below reload; any other screen, or null, is left as it is.
    if (!screen) return;
    if (isExactly(screen, "ViewFormController")) {
        if (auto* form = dynamic_cast<DKFormScreen*>(screen.get())) form->getDataFromServer();
    } else if (isExactly(screen, "ListController") || isExactly(screen, "AListController")) {
        if (auto* list = dynamic_cast<DKListScreen*>(screen.get())) {
            // The refresh flag is set before the request, so the list knows the fetch is a reload.
            list->setDataRefresh(true);
            list->getDataFromServer();
        }
    }
}

// After a save, delete or service: an edit form on top goes, reloading what it covered; any other
// screen on top reloads itself.
void refreshTopOf(const std::shared_ptr<ui::NavigationController>& nav) {
    // nav must not be null; the callers pass the stack they have just locked.
    ui::ViewControllerPtr top = nav->topViewController();
    if (DKFunction::isEditForm(top))
        DKFunction::refreshAndGoParentView(top);
    else
        DKFunction::refreshCurrentView(top);
}

// True when a save, delete or service reply names an action to run next.
bool hasFollowUp(const Value& reply) {
    // A missing or null "url" means no follow-up, and so does an actionType of "empty_url". A url
    // without any actionType still counts as a follow-up.
    const Value* next = base::member(reply, "url");
    if (!next || next->is_null()) return false;
    auto type = base::stringAt(*next, "actionType");
    return !(type && *type == "empty_url");
}

// replyKindOf uses an action type's position here as its kind, and afterConfirm and handle switch
// on the k* kind constants. The order here and those constants must therefore agree; for example,
// "save" is kind 3.
constexpr std::array<std::string_view, 17> kActionTypes = {
    "forward_list", "forward_edit", "forward_view",      "save",  "delete",       "biz_service",
    "calc",         "forward_tree", "report_query",      "report", "empty_url",   "forward_custom_form",
    "forward_custom_list", "html",  "forward_apps",      "forward_menuofapp",      "forward_submenu",
};

}  // namespace

// ---- screens this build does not carry ----

void DKUrlProcess::showMissingScreen(const std::string& what) {
    // The detail goes to the log only; the user always sees the same not-supported message.
    base::log("DKUrlProcess: " + what);
    showError(kNotSupportedMessage);
}

// ---- one action ----

class DKUrlProcess::Action : public DKServer2ViewDelegate,
                             public ui::AlertViewDelegate,
                             public std::enable_shared_from_this<DKUrlProcess::Action> {
public:
    // Each action owns copies of the url and parameters and holds the navigation stack only
    // weakly, so a closed stack makes the reply be dropped.
    Action(Value url, Value parameters, std::optional<std::string> confirmMessage,
           std::weak_ptr<ui::NavigationController> nav)
        : url_(std::move(url)),
          parameters_(std::move(parameters)),
          confirmMessage_(std::move(confirmMessage)),
          nav_(std::move(nav)) {}

    const Value& url() const { return url_; }
    const std::optional<std::string>& menuTitle() const { return menuTitle_; }
    std::optional<int> replyKind() const { return replyKind_; }

    // Asks first when there is a confirm text, else runs the action.
    void start() {
        // The dispatcher's running_ list holds the only lasting strong reference. Without keep,
        // the temporary made in doUrlProcess would die before the alert or the reply came back.
        auto self = shared_from_this();
        DKUrlProcess::sharedInstance().keep(self);
        // The alert's cancel button is index 0 and the single confirm button is index 1, which
        // clickedButtonAtIndex relies on.
        if (confirmMessage_) {
            auto alert = ui::AlertView::create(*confirmMessage_, "", self, std::string(kCancelTitle),
                                               {std::string(kConfirmTitle)});
            alert->show();
            return;
        }
        run();
    }

    // ---- the confirmation ----
    void clickedButtonAtIndex(ui::AlertView&, int index) override {
        // Any index other than 1, such as cancel, does nothing here; didDismissWithButtonIndex
        // then finishes the action.
        if (index != 1) return;
        // self keeps the action alive through run, because run may call finish, which drops the
        // dispatcher's reference.
        auto self = shared_from_this();
        run();
    }
    void didDismissWithButtonIndex(ui::AlertView&, int) override {
        // started_ is only set by run, so a dismissed alert that was not confirmed removes the
        // action from running_. A confirmed one is left to run and the reply.
        if (!started_) finish();
    }

    // ---- the reply ----
    bool takeDataFromServer_returnMessage(Value&& reply, const std::string& message) override {
        // The message is stored before handling so successMessage can fall back to it.
        replyMessage_ = message;
        return takeDataFromServer(std::move(reply));
    }
    bool getDataFromServerSuccess(const Value& reply) override { return takeDataFromServer(Value(reply)); }
    // A form's layout goes on to the form by move.
    bool takeDataFromServer(Value&& reply) override {
        // finish releases the dispatcher's reference, so self holds the action until this call
        // returns. Finishing before handle lets a follow-up action start with this one already
        // gone from running_.
        auto self = shared_from_this();
        finish();
        auto nav = nav_.lock();
        // With the stack gone the reply is still reported as taken, so the DAO is not asked to
        // handle it again.
        if (!nav) {
            base::log("dispatcher: the navigation stack of the action is gone; its reply is dropped");
            return true;
        }
        // dispatching is false, so an unsupported-action exception raised while handling a reply
        // shows as a generic "Caught" message.
        guarded([&] { handle(reply, nav); }, false);
        return true;
    }
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override {
        // The action is finished before the error is shown; a server error never reaches the reply
        // handlers.
        auto self = shared_from_this();
        finish();
        DKErrorManagement::instance().doError_returnMessage(code, message);
        return true;
    }

private:
    void finish() { DKUrlProcess::sharedInstance().finish(this); }

    void run() {
        // started_ is set first, so dismissing the confirm alert after this does not finish the
        // action a second time.
        started_ = true;
        // The action is finished when the step threw or when no request is pending, as for an
        // at-once screen or "empty_url". Otherwise it stays in running_ until a reply or an error
        // comes back.
        if (!guarded([&] { afterConfirm(); }, true) || !awaitingReply_) finish();
    }

    // Sends the request of the action type, or opens its screen at once.
    void afterConfirm() {
        // A missing actionType and an unknown one both throw kNotSupportedException, which guarded
        // turns into the not-supported message because run dispatches.
        const std::string type = textOf(url_, "actionType");
        const Value extra = DKUrlProcess::otherParams(parameters_);
        std::optional<int> kind = present(url_, "actionType") ? DKUrlProcess::replyKindOf(type) : std::nullopt;
        if (!kind) throw base::Exception(kNotSupportedException, "unsupported action type: " + type);
        replyKind_ = *kind;
        // Only the menu kinds read "lbl"; the title is kept for openMenu when the reply arrives.
        if (*kind == kMenuOfApp || *kind == kSubMenu) menuTitle_ = base::stringAt(url_, "lbl");
        // The dispatcher records this kind, and for menus this title, as those of the last action
        // started.
        DKUrlProcess::sharedInstance().actionStarted(*this);

        auto& dao = DravikServerDAO::sharedInstance();
        // The DAO gets only a weak reference, so the action's lifetime stays with running_.
        std::weak_ptr<DKServer2ViewDelegate> delegate = shared_from_this();
        // The reply may come within the request call (a cached layout): wait for it first.
        awaitingReply_ = true;
        switch (*kind) {
            case kListConfig:
                dao.getListConfigAsync_layoutName_otherParams_delegate(valueAt(url_, "dto"), valueAt(url_, "lytn"),
                                                                       extra, delegate);
                break;
            case kEditFormConfig:
            case kViewFormConfig:
                // The editable flag is the text "1" for forward_edit and "0" for forward_view.
                dao.getFormConfigAsync_layoutName_editable_otherParams_delegate(
                    valueAt(url_, "dto"), valueAt(url_, "lytn"), *kind == kEditFormConfig ? "1" : "0", extra,
                    delegate);
                break;
            case kSaveData:
                dao.saveFormDataAsync_buttonType_dataObjectName_formData_otherParams_delegate(
                    valueAt(parameters_, "buttonId"), valueAt(parameters_, "buttonType"),
                    dataObjectOf(url_, parameters_), valueAt(parameters_, "formData"), extra, delegate);
                break;
            case kDeleteData:
                dao.deleteDataAsync_buttonType_dataObjectName_keys_otherParams_delegate(
                    valueAt(parameters_, "buttonId"), valueAt(parameters_, "buttonType"),
                    dataObjectOf(url_, parameters_), deleteKeysOf(url_, parameters_), extra, delegate);
                break;
            case kService: {
                Value dataObject = dataObjectOf(url_, parameters_);
                // A null data object is sent as "", unlike save and delete, which pass a null
                // through unchanged.
                if (dataObject.is_null()) dataObject = "";
                dao.doServiceByRecordAsync_buttonType_dataObjectName_records_serviceDefId_otherParams_delegate(
                    valueOr(parameters_, "buttonId", ""), valueOr(parameters_, "buttonType", ""), dataObject,
                    serviceRecordsOf(parameters_), valueOr(url_, "sid", ""), extra, delegate);
                break;
            }
            case kCalc: {
                // A calc sends at most one record: the form data when present, otherwise an empty
                // list.
                Value records = Value::array();
                if (present(parameters_, "formData")) records.push_back(valueAt(parameters_, "formData"));
                dao.calcAsync_dataObjectName_records_serviceDefId_delegate(
                    valueOr(parameters_, "lookupBack", ""), valueOr(parameters_, "dataObjectName", ""), records,
                    valueOr(parameters_, "sid", ""), delegate);
                break;
            }
            case kTree:
                // Tree requests always send an empty query filter.
                dao.getTreeAsync_queryFilter_delegate(valueAt(url_, "id"), Value::array(), delegate);
                break;
            case kReportConfig:
                dao.getReportConfigAsync_otherParams_delegate(valueAt(url_, "rptid"), extra, delegate);
                break;
            case kCustomForm:
                dao.getCustomFormAsync_layoutName_queryFilter_otherParams_delegate(
                    valueOr(url_, "pkey", ""), valueAt(url_, "id"), listOr(url_, "qflt"), extra, delegate);
                break;
            case kApps:
                dao.getAppsAsync(delegate);
                break;
            case kMenuOfApp:
                dao.getMenuOfAppAsync_otherParams_delegate(valueAt(url_, "id"), extra, delegate);
                break;
            case kSubMenu:
                dao.getSubMenuAsync_otherParams_delegate(valueAt(url_, "id"), extra, delegate);
                break;
            default:
                // No reply will come, so awaitingReply_ is cleared and run finishes the action
                // right after openAtOnce.
                awaitingReply_ = false;
                openAtOnce(*kind, extra);
                break;
        }
    }

    // "report", "forward_custom_list" and "html" open their screen without a request.
    void openAtOnce(int kind, const Value& extra) {
        // "empty_url" is accepted as a valid type but opens nothing.
        if (kind == kEmptyUrl) return;
        auto nav = nav_.lock();
        if (!nav) {
            base::log("dispatcher: no navigation stack to open the action's screen on");
            return;
        }
        if (kind == kReport) {
            auto screen = makeScreen("ReportViewController", Init::Plain);
            auto& report = setUpOf<DKReportScreen>(screen, "ReportViewController");
            report.setReportDefId(textOf(url_, "rptid"));
            report.setInitialValues(valueAt(url_, "qflt"));
            nav->pushViewController(screen, true);
            report.getDataFromServer();
        } else if (kind == kCustomList) {
            auto screen = makeScreen("CustomAListController", Init::TableStyle);
            auto& list = setUpOf<DKCustomListScreen>(screen, "CustomAListController");
            list.setDataObjectName("");
            list.setLayoutName(textOf(url_, "id"));
            list.setQueryFilter(listOr(url_, "qflt"));
            list.setPage(1);
            list.setOtherParams(extra);
            nav->pushViewController(screen, true);
            list.getDataFromServer();
        } else if (kind == kHtml) {
            auto screen = makeScreen("DKWebViewController", Init::Plain);
            auto& web = setUpOf<DKWebScreen>(screen, "DKWebViewController");
            web.setStrLinkEnableFlag("DISABLE");
            nav->pushViewController(screen, true);
            // A page beginning with "http" is used as it is; anything else is joined to the server
            // url. For example, "a.html" becomes the current server url followed by
            // "/tolva/a.html".
            const std::string page = textOf(url_, "url");
            web.loadHTMLfromURL(page.starts_with("http")
                                    ? page
                                    : DKUserDefaults::instance().current_ServerUrl() + "/tolva/" + page);
        }
    }

    // ---- reply handlers ----

    void handle(Value& reply, const std::shared_ptr<ui::NavigationController>& nav) {
        // An unset kind maps to -1 and so falls to the default case.
        switch (replyKind_.value_or(-1)) {
            case kListConfig: return getListConfigSuccess(reply, nav);
            case kEditFormConfig: return openForm("EditFormController", std::move(reply), nav);
            case kViewFormConfig: return openForm("ViewFormController", std::move(reply), nav);
            case kSaveData:
            case kDeleteData: return operateDataSuccess(reply, nav);
            case kService: return doServiceByRecordSuccess(reply, nav);
            case kCalc: return calcSuccess(reply, nav);
            case kTree: return getTreeSuccess(reply, nav);
            case kReportConfig: return getReportConfigSuccess(reply, nav);
            case kCustomForm: return getCustomFormSuccess(std::move(reply), nav);
            case kApps: return openMenu(reply, DKFunction::getAppName(), true, nav);
            case kMenuOfApp:
            case kSubMenu: return openMenu(reply, menuTitle_.value_or(""), false, nav);
            default: return;  // the kinds without a request ignore replies
        }
    }

    void getListConfigSuccess(const Value& reply, const std::shared_ptr<ui::NavigationController>& nav) {
        const std::string dataObject = textOf(url_, "dto");
        const std::string layout = textOf(url_, "lytn");
        const Value filter = listOr(url_, "qflt");
        // A true "qft" in the reply opens the query screen first, with the list layout, and
        // fetches no list data yet.
        if (base::boolAt(reply, "qft")) {
            auto screen = makeScreen("QueryController", Init::TableStyle);
            auto& query = setUpOf<DKQueryScreen>(screen, "QueryController");
            query.setDataObjectName(dataObject);
            query.setLayoutName(layout);
            query.setListLayout(reply);
            query.setQueryFilter(filter);
            query.setQueryFirst(true);
            nav->pushViewController(screen, true);
            return;
        }
        std::string name = "ListController";
        Init init = Init::Plain;
        const Value* style = base::member(reply, "style");
        // A "style" whose text is "3" picks the card list. Otherwise a non-zero "csty.sortlist"
        // picks the sortable list, and anything else the plain grid list.
        if (style && !style->is_null() && base::description(*style) == "3") {
            name = "AListController";
            init = Init::TableStyle;
        } else if (const Value* csty = base::dictAt(reply, "csty"); csty && base::intAt(*csty, "sortlist") != 0) {
            name = "ListSortController";
            init = Init::TableStyle;
        }
        auto screen = makeScreen(name, init);
        auto& list = setUpOf<DKListScreen>(screen, name);
        list.setDataObjectName(dataObject);
        list.setLayoutName(layout);
        list.setListLayout(reply);
        list.setQueryFilter(filter);
        list.setPage(1);
        nav->pushViewController(screen, true);
        list.getDataFromServer();
    }

    // The reply is moved into the form, so handle must not use it after this call.
    void openForm(const std::string& name, Value&& reply, const std::shared_ptr<ui::NavigationController>& nav) {
        auto screen = makeScreen(name, Init::TableStyle);
        auto& form = setUpOf<DKFormScreen>(screen, name);
        form.setDataObjectName(textOf(url_, "dto"));
        form.setLayoutName(textOf(url_, "lytn"));
        form.setKeyValue(textOf(url_, "pkey"));
        form.setInitialValues(listOr(url_, "qflt"));
        form.setFormLayout(std::move(reply));
        nav->pushViewController(screen, true);
        form.getDataFromServer();
    }

    // Unlike openForm, the custom form is pushed without a data request.
    void getCustomFormSuccess(Value&& reply, const std::shared_ptr<ui::NavigationController>& nav) {
        auto screen = makeScreen("CustomFormController", Init::TableStyle);
        auto& form = setUpOf<DKFormScreen>(screen, "CustomFormController");
        form.setCustomId(textOf(url_, "id"));
        form.setKeyValue(textOf(url_, "pkey"));
        form.setInitialValues(listOr(url_, "qflt"));
        form.setFormLayout(std::move(reply));
        nav->pushViewController(screen, true);
    }

    // What a data operation that succeeded says: the result's "msg", else the reply's own, else
    // words of success for what was done (never an empty box).
    std::string successMessage(const Value& reply, const char* fallback) const {
        // The first message that is not blank after trimming is returned untrimmed. For example, a
        // "msg" of "  " falls through to the reply's message, and then to the fallback.
        for (const std::string& message : {textOf(reply, "msg"), replyMessage_})
            if (!base::trim(message).empty()) return message;
        return fallback;
    }

    // Save and delete: the follow-up action, or the message and the refresh.
    void operateDataSuccess(const Value& reply, const std::shared_ptr<ui::NavigationController>& nav) {
        if (runFollowUp(reply, nav)) return;
        // The success text goes through the error box with code "99", the same path failures take.
        showError(successMessage(reply, replyKind_ == kDeleteData ? kDeletedMessage : kSavedMessage));
        refreshTopOf(nav);
    }

    void doServiceByRecordSuccess(const Value& reply, const std::shared_ptr<ui::NavigationController>& nav) {
        if (runFollowUp(reply, nav)) return;
        // A true "uv" in the url skips the message and the tab switch, but the top screen is still
        // refreshed.
        if (!base::boolAt(url_, "uv")) {
            showError(successMessage(reply, kServiceDoneMessage));
            // The tab switch to the first tab happens only when this stack has just its root
            // screen.
            if (nav->viewControllers().size() == 1)
                if (auto tabs = nav->tabBarController()) tabs->setSelectedIndex(0);
        }
        refreshTopOf(nav);
    }

    // The reply's "url" runs next, with this action's parameters and without asking; its screen
    // replaces an edit or custom form on top.
    bool runFollowUp(const Value& reply, const std::shared_ptr<ui::NavigationController>& nav) {
        if (!hasFollowUp(reply)) return false;
        // The follow-up gets no confirm text, so it never asks and runs straight away.
        DKFunction::replaceAndGo_parameters_confirmMessage_naviController(valueAt(reply, "url"), parameters_,
                                                                          std::nullopt, nav);
        return true;
    }

    // The formula's result goes to the edit form on top (or under the option pop-up on top).
    void calcSuccess(const Value& reply, const std::shared_ptr<ui::NavigationController>& nav) {
        // An empty stack means there is no form to fill, so the result is dropped.
        const auto& stack = nav->viewControllers();
        if (stack.empty()) return;
        ui::ViewControllerPtr target = stack.back();
        if (isExactly(target, "PopUpSelectFieldViewController"))
            target = stack.size() >= 2 ? stack[stack.size() - 2] : nullptr;
        if (!isExactly(target, "EditFormController")) return;
        if (auto* form = dynamic_cast<DKFormulaScreen*>(target.get())) form->setFormulaData(reply);
    }

    void getTreeSuccess(const Value& reply, const std::shared_ptr<ui::NavigationController>& nav) {
        // A missing or empty "ns" shows a message and opens no tree screen.
        const Value* nodes = base::arrayAt(reply, "ns");
        if (!nodes || nodes->empty()) {
            showError(kNoTreeNodesMessage);
            return;
        }
        // The user setting picks the shrink tree, made with the plain factory first, or the
        // table-style tree.
        const bool shrink = DKUserDefaults::instance().useShrinkTreeView();
        const std::string name = shrink ? "ShrinkTreeViewController" : "TreeViewController";
        auto screen = makeScreen(name, shrink ? Init::Plain : Init::TableStyle);
        setUpOf<DKTreeScreen>(screen, name).setTreeData(reply);
        nav->pushViewController(screen, true);
    }

    void getReportConfigSuccess(const Value& reply, const std::shared_ptr<ui::NavigationController>& nav) {
        const std::string reportId = textOf(url_, "rptid");
        const Value filter = listOr(url_, "qflt");
        // A reply that is a non-empty object or array is taken as a query layout and opens the
        // query screen first. Any other reply goes straight to the report with the url's filter.
        if ((reply.is_object() || reply.is_array()) && !reply.empty()) {
            auto screen = makeScreen("QueryController", Init::TableStyle);
            auto& query = setUpOf<DKQueryScreen>(screen, "QueryController");
            query.setReportDefId(reportId);
            query.setListLayout(reply);
            query.setQueryFilter(filter);
            nav->pushViewController(screen, true);
            return;
        }
        auto screen = makeScreen("ReportViewController", Init::Plain);
        auto& report = setUpOf<DKReportScreen>(screen, "ReportViewController");
        report.setReportDefId(reportId);
        report.setInitialValues(filter);
        nav->pushViewController(screen, true);
        report.getDataFromServer();
    }

    void openMenu(const Value& reply, const std::string& title, bool isApp,
                  const std::shared_ptr<ui::NavigationController>& nav) {
        auto screen = makeScreen("MenuController", Init::Plain);
        auto& menu = setUpOf<DKMenuScreen>(screen, "MenuController");
        // removeSeqMenu is handed a copy, so the const reply is never changed.
        Value menus = reply;
        menu.setMenus(DKMenuScreen::removeSeqMenu(menus));
        // Both branches set the same two properties and differ only in the value of isApp.
        if (isApp) {
            screen->setTitle(title);
            menu.setIsApp(true);
        } else {
            menu.setIsApp(false);
            screen->setTitle(title);
        }
        nav->pushViewController(screen, true);
    }

    Value url_;
    Value parameters_;
    std::optional<std::string> confirmMessage_;
    std::weak_ptr<ui::NavigationController> nav_;
    std::optional<std::string> menuTitle_;
    // Empty until afterConfirm accepts the action type, which makes handle ignore any reply that
    // arrives before then.
    std::optional<int> replyKind_;
    std::string replyMessage_;  // the "msg" beside the result of the last reply
    // Only set by run, so it tells a confirmed alert apart from a cancelled one.
    bool started_ = false;
    // Set before the request is sent, so a reply that arrives inside the request call is not
    // followed by a second finish in run.
    bool awaitingReply_ = false;
};

// ---- the dispatcher ----

DKUrlProcess& DKUrlProcess::sharedInstance() {
    // Never deleted, so actions still in running_ at exit are never destroyed through the
    // dispatcher.
    static DKUrlProcess* dispatcher = new DKUrlProcess();  // lives to the end of the process
    return *dispatcher;
}

// Each call overwrites the shared url, parameters, confirm text and stack. The values only matter
// until doUrlProcess copies them into a new Action.
DKUrlProcess& DKUrlProcess::sharedInstanceWithUrl_parameters_confirmMessage_naviController(
    const Value& url, const Value& parameters, const std::optional<std::string>& confirmMessage,
    const std::shared_ptr<ui::NavigationController>& naviController) {
    DKUrlProcess& dispatcher = sharedInstance();
    dispatcher.url_ = url;
    dispatcher.confirmMessage_ = confirmMessage;
    dispatcher.parameters_ = parameters;
    dispatcher.jump2NaviController_ = naviController;
    return dispatcher;
}

void DKUrlProcess::doUrlProcess() {
    // The action copies the stored values at once, so a later call to the dispatcher does not
    // change an action that is already running.
    std::make_shared<Action>(url_, parameters_, confirmMessage_, jump2NaviController_)->start();
}

// For example, "save" gives 3 and "forward_submenu" gives 16, while any text not in kActionTypes
// gives nullopt.
std::optional<int> DKUrlProcess::replyKindOf(const std::string& actionType) {
    auto it = std::find(kActionTypes.begin(), kActionTypes.end(), actionType);
    if (it == kActionTypes.end()) return std::nullopt;
    return static_cast<int>(it - kActionTypes.begin());
}

// "buttonId" wins over "authValue", and "buttonType" wins over "authKey". For example,
// {buttonId:"b1", authValue:"x", authKey:"k"} gives {authValue:"b1", authKey:"k"}; with none of
// these the result is an empty object.
Value DKUrlProcess::otherParams(const Value& parameters) {
    Value extra = Value::object();
    if (present(parameters, "buttonId"))
        extra["authValue"] = valueAt(parameters, "buttonId");
    else if (present(parameters, "authValue"))
        extra["authValue"] = valueAt(parameters, "authValue");
    if (present(parameters, "buttonType"))
        extra["authKey"] = valueAt(parameters, "buttonType");
    else if (present(parameters, "authKey"))
        extra["authKey"] = valueAt(parameters, "authKey");
    return extra;
}

void DKUrlProcess::resetForTesting() {
    // Clearing running_ drops the dispatcher's references to any pending actions.
    running_.clear();
    url_ = nullptr;
    parameters_ = nullptr;
    confirmMessage_.reset();
    jump2NaviController_.reset();
    menuTitle_.reset();
    replyKind_.reset();
}

void DKUrlProcess::actionStarted(const Action& action) {
    // The dispatcher only mirrors the kind and menu title of the last action started.
    replyKind_ = action.replyKind();
    if (replyKind_ == kMenuOfApp || replyKind_ == kSubMenu) menuTitle_ = action.menuTitle();
}

void DKUrlProcess::keep(const std::shared_ptr<Action>& action) {
    // An action is kept at most once, even if start is called again.
    if (std::find(running_.begin(), running_.end(), action) == running_.end()) running_.push_back(action);
}

void DKUrlProcess::finish(const Action* action) {
    // Actions are matched by address, so finishing one that is not in running_, or finishing
    // twice, has no effect.
    std::erase_if(running_, [action](const std::shared_ptr<Action>& a) { return a.get() == action; });
}

// ---- the dispatch operations of DKFunction ----

void DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
    const Value& url, const Value& parameters, const std::optional<std::string>& confirmMessage,
    const std::shared_ptr<ui::NavigationController>& naviController) {
    DKUrlProcess::sharedInstanceWithUrl_parameters_confirmMessage_naviController(url, parameters, confirmMessage,
                                                                                  naviController)
        .doUrlProcess();
}

void DKFunction::replaceAndGo_parameters_confirmMessage_naviController(
    const Value& url, const Value& parameters, const std::optional<std::string>& confirmMessage,
    const std::shared_ptr<ui::NavigationController>& naviController) {
    // The edit or custom form on top gets kReplacedFormTag before the new action starts; a null
    // stack skips this, and the action is still dispatched.
    if (naviController) {
        ui::ViewControllerPtr top = naviController->topViewController();
        if (isEditForm(top)) top->view()->setTag(DKUrlProcess::kReplacedFormTag);
    }
    pushViewByUrl_parameters_confirmMessage_naviController(url, parameters, confirmMessage, naviController);
}

bool DKFunction::isEditForm(const std::shared_ptr<ui::ViewController>& screen) {
    // Custom forms count as edit forms here, so they also take the reload-and-pop path after save,
    // delete and service.
    return isExactly(screen, "EditFormController") || isExactly(screen, "CustomFormController");
}

void DKFunction::refreshAndGoParentView(const std::shared_ptr<ui::ViewController>& screen) {
    if (!screen) return;
    auto nav = screen->navigationController();
    if (!nav) return;
    const auto& stack = nav->viewControllers();
    auto it = std::find(stack.begin(), stack.end(), screen);
    // The screen beneath is reloaded before the pop, and only when the given screen is on the
    // stack and not its root.
    if (it != stack.end() && it != stack.begin()) refreshScreen(*(it - 1));
    nav->popViewController(true);
}

// Only the screen types that refreshScreen checks for are reloaded; any other screen is left
// unchanged.
void DKFunction::refreshCurrentView(const std::shared_ptr<ui::ViewController>& screen) { refreshScreen(screen); }
