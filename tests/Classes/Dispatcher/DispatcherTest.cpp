// The action dispatcher: what each action type sends and opens, confirmation, cached layouts,
// overlapping actions, follow-up actions, the refresh after data operations, and failures.
#include <gtest/gtest.h>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "DispatcherFixture.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/UIController/List/Card/AListController.h"
#include "Classes/MainUI/UIController/List/CustomListController.h"
#include "Classes/MainUI/UIController/List/Grid/ListController.h"
#include "Classes/MainUI/UIController/List/Lookup/AListLookupController.h"
#include "Classes/MainUI/UIController/List/Lookup/CustomLookupController.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupController.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/TabBarController.h"

namespace {

using base::Value;
using dispatcher_test::DispatcherTest;
using dispatcher_test::heard;
using dispatcher_test::RecordingScreen;
using testing::FakeServer;

using testing::json;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // Each new search starts just past the text that was inserted, so a `to` that itself contains
    // `from` is never scanned again and expanded a second time.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each action type: the request as the server received it, and the screen that opened with its
// initialiser and set-up calls in order. "{server}" stands for the server address, "{app}" for
// the application's display name.
TEST_F(DispatcherTest, EachActionTypeSendsItsRequestAndOpensItsScreen) {
    // One action case: the url and parameters passed to the dispatcher, the request the fake
    // server should receive, the reply it gives, and the recording screen that should end up on
    // top of the stack.
    struct Row {
        const char* what;
        const char* url;
        const char* parameters;  // null: none
        const char* opt;         // null: nothing is sent
        // The request body the server should have received for `opt`. It is compared as parsed
        // JSON.
        const char* req;
        // The success payload that the fake server answers `opt` with. It is unused when `opt` is
        // null.
        const char* res;
        const char* screen;  // null: nothing opens
        // The expected initialiser and set-up calls of the opened screen, in order. The fixture's
        // registry factories record "init" for the plain initialiser and "style N" for the style
        // one.
        std::vector<std::string> calls;
    };
    // The rows are paired to pin down choices. A style "3" with sortlist 1 gives the card list,
    // not the sorted list. Sortlist "0" stays on the grid list. A qft flag gives the query screen,
    // which ends with setQueryFirst and never fetches. The url's dto beats the parameters'
    // dataObjectName. A record without a key sends "". An empty recordArray beats formData. A
    // relative html url gets the server address and "/tolva/". "---" menu entries are dropped. The
    // expected layout text lists csty before style, unlike the reply text.
    const std::vector<Row> rows = {
        {"grid list", R"({"actionType":"forward_list","dto":"Order","lytn":"L1"})",
         R"({"buttonId":"b1","buttonType":"list_form"})", "getListConfig", R"({"dto":"Order","layout":"L1"})",
         R"({"lbl":"Orders"})", "ListController",
         {"init", "setDataObjectName Order", "setLayoutName L1", R"(setListLayout {"lbl":"Orders"})",
          "setQueryFilter []", "setPage 1", "getDataFromServer pushed"}},
        {"card list wins over sorting", R"({"actionType":"forward_list","dto":"Order","lytn":"L2","qflt":[{"fld":"a","value":"1"}]})",
         nullptr, "getListConfig", R"({"dto":"Order","layout":"L2"})", R"({"style":"3","csty":{"sortlist":1}})",
         "AListController",
         {"style 0", "setDataObjectName Order", "setLayoutName L2",
          R"(setListLayout {"csty":{"sortlist":1},"style":"3"})", R"(setQueryFilter [{"fld":"a","value":"1"}])",
          "setPage 1", "getDataFromServer pushed"}},
        {"sorted list", R"({"actionType":"forward_list","dto":"Order","lytn":"L3"})", nullptr, "getListConfig",
         R"({"dto":"Order","layout":"L3"})", R"({"csty":{"sortlist":"1"}})", "ListSortController",
         {"style 0", "setDataObjectName Order", "setLayoutName L3", R"(setListLayout {"csty":{"sortlist":"1"}})",
          "setQueryFilter []", "setPage 1", "getDataFromServer pushed"}},
        {"sorting off", R"({"actionType":"forward_list","dto":"Order","lytn":"L4"})", nullptr, "getListConfig",
         R"({"dto":"Order","layout":"L4"})", R"({"csty":{"sortlist":"0"}})", "ListController",
         {"init", "setDataObjectName Order", "setLayoutName L4", R"(setListLayout {"csty":{"sortlist":"0"}})",
          "setQueryFilter []", "setPage 1", "getDataFromServer pushed"}},
        {"query first", R"({"actionType":"forward_list","dto":"Order","lytn":"L5"})", nullptr, "getListConfig",
         R"({"dto":"Order","layout":"L5"})", R"({"qft":true,"style":"3"})", "QueryController",
         {"style 0", "setDataObjectName Order", "setLayoutName L5", R"(setListLayout {"qft":true,"style":"3"})",
          "setQueryFilter []", "setQueryFirst 1"}},
        {"edit form", R"({"actionType":"forward_edit","dto":"Order","lytn":"F1","pkey":"K1","qflt":[{"fld":"b","value":"2"}]})",
         nullptr, "getFormConfig", R"({"dto":"Order","layout":"F1","e":"1"})", R"({"lbl":"Edit"})",
         "EditFormController",
         {"style 0", "setDataObjectName Order", "setLayoutName F1", "setKeyValue K1",
          R"(setInitialValues [{"fld":"b","value":"2"}])", R"(setFormLayout {"lbl":"Edit"})",
          "getDataFromServer pushed"}},
        {"read-only form", R"({"actionType":"forward_view","dto":"Order","lytn":"F1"})", nullptr, "getFormConfig",
         R"({"dto":"Order","layout":"F1","e":"0"})", R"({"lbl":"View"})", "ViewFormController",
         {"style 0", "setDataObjectName Order", "setLayoutName F1", "setKeyValue ", "setInitialValues []",
          R"(setFormLayout {"lbl":"View"})", "getDataFromServer pushed"}},
        {"save: the url's data object first", R"({"actionType":"save","dto":"Item"})",
         R"({"buttonId":"b2","buttonType":"edit_form","dataObjectName":"Order","formData":{"key":"K1"}})",
         "saveFormData", R"({"bid":"b2","bty":"edit_form","dto":"Item","r":{"key":"K1"}})", R"({"msg":"ok"})",
         nullptr, {}},
        {"save without parameters", R"({"actionType":"save"})", nullptr, "saveFormData", R"({})",
         R"({"msg":"ok"})", nullptr, {}},
        {"delete: the selected records' keys", R"({"actionType":"delete","pkey":"P"})",
         R"({"buttonId":"b3","buttonType":"list_form","dataObjectName":"Order","recordArray":[{"key":"k1"},{"data":{}},{"key":"k3"}]})",
         "deleteData", R"({"bid":"b3","bty":"list_form","dto":"Order","keys":["k1","","k3"]})",
         R"({"msg":"ok"})", nullptr, {}},
        {"delete: an empty row key", R"({"actionType":"delete","dto":"","pkey":""})",
         R"({"buttonId":"b3","buttonType":"list_rec","dataObjectName":"Order","primaryKey":""})", "deleteData",
         R"({"bid":"b3","bty":"list_rec","dto":"Order","keys":[""]})", R"({"msg":"ok"})", nullptr, {}},
        {"delete: no key at all", R"({"actionType":"delete"})",
         R"({"buttonId":"b3","buttonType":"list_rec","dataObjectName":"Order"})", "deleteData",
         R"({"bid":"b3","bty":"list_rec","dto":"Order","keys":[]})", R"({"msg":"ok"})", nullptr, {}},
        {"service: an empty selection wins over the form", R"({"actionType":"biz_service","sid":"S1","uv":"1"})",
         R"({"dataObjectName":"Order","recordArray":[],"formData":{"key":"K"}})", "doServiceByRecord",
         R"({"bid":"","bty":"","dto":"Order","r":[],"sid":"S1"})", R"({"msg":"ok"})", nullptr, {}},
        {"service on one record", R"({"actionType":"biz_service"})", R"({"formData":{"key":"K"}})",
         "doServiceByRecord", R"({"bid":"","bty":"","dto":"","r":[{"key":"K"}],"sid":""})", R"({"msg":"ok"})",
         nullptr, {}},
        {"formula", R"({"actionType":"calc"})",
         R"({"sid":"S2","lookupBack":"cust","dataObjectName":"Order","formData":{"data":{}}})", "calc",
         R"({"lub":"cust","dto":"Order","r":[{"data":{}}],"sid":"S2"})", R"({"name":"a","value":"1"})", nullptr,
         {}},
        {"tree", R"({"actionType":"forward_tree","id":"T1"})", nullptr, "getTree", R"({"id":"T1","ft":[]})",
         R"({"lbl":"Tree","ns":[{"id":"n1"}]})", "TreeViewController",
         {"style 0", R"(setTreeData {"lbl":"Tree","ns":[{"id":"n1"}]})"}},
        {"report query", R"({"actionType":"report_query","rptid":"R1","qflt":[{"fld":"c","value":"3"}]})",
         R"({"authValue":"m1","authKey":"menu"})", "getReportConfig", R"({"name":"R1"})",
         R"({"item":[{"fld":"c"}]})", "QueryController",
         {"style 0", "setReportDefId R1", R"(setListLayout {"item":[{"fld":"c"}]})",
          R"(setQueryFilter [{"fld":"c","value":"3"}])"}},
        {"report without a query", R"({"actionType":"report_query","rptid":"R2"})", nullptr, "getReportConfig",
         R"({"name":"R2"})", R"({})", "ReportViewController",
         {"init", "setReportDefId R2", "setInitialValues []", "getDataFromServer pushed"}},
        {"report", R"({"actionType":"report","rptid":"R3"})", nullptr, nullptr, nullptr, nullptr,
         "ReportViewController", {"init", "setReportDefId R3", "setInitialValues null", "getDataFromServer pushed"}},
        {"nothing", R"({"actionType":"empty_url","id":"x"})", nullptr, nullptr, nullptr, nullptr, nullptr, {}},
        {"custom form", R"({"actionType":"forward_custom_form","id":"C1"})", nullptr, "getCustomForm",
         R"({"key":"","layout":"C1","ft":[]})", R"({"lbl":"Custom"})", "CustomFormController",
         {"style 0", "setCustomId C1", "setKeyValue ", "setInitialValues []", R"(setFormLayout {"lbl":"Custom"})"}},
        {"custom list: the button's id wins", R"({"actionType":"forward_custom_list","id":"CL1"})",
         R"({"buttonId":"b9","authValue":"m1","authKey":"menu"})", nullptr, nullptr, nullptr,
         "CustomAListController",
         {"style 0", "setDataObjectName ", "setLayoutName CL1", "setQueryFilter []", "setPage 1",
          R"(setOtherParams {"authKey":"menu","authValue":"b9"})", "getDataFromServer pushed"}},
        {"page under the server", R"({"actionType":"html","url":"page/a.html"})", nullptr, nullptr, nullptr, nullptr,
         "DKWebViewController",
         {"init", "setStrLinkEnableFlag DISABLE", "loadHTMLfromURL {server}/tolva/page/a.html pushed"}},
        {"page elsewhere", R"({"actionType":"html","url":"https://127.0.0.1:1/Doc?id=AbC"})", nullptr, nullptr,
         nullptr, nullptr, "DKWebViewController",
         {"init", "setStrLinkEnableFlag DISABLE", "loadHTMLfromURL https://127.0.0.1:1/Doc?id=AbC pushed"}},
        {"applications", R"({"actionType":"forward_apps"})", nullptr, "getApps", R"({})",
         R"([{"label":"A"},{"label":"---"},{"label":"B"}])", "MenuController",
         {"init", R"(setMenus [{"label":"A"},{"label":"B"}])", "setTitle {app}", "setIsApp 1"}},
        {"application menu", R"({"actionType":"forward_menuofapp","id":"A1","lbl":"销售"})", nullptr,
         "getMenuOfApp", R"({"id":"A1"})", R"([{"label":"X"}])", "MenuController",
         {"init", R"(setMenus [{"label":"X"}])", "setIsApp 0", "setTitle 销售"}},
        {"sub-menu without a title", R"({"actionType":"forward_submenu","id":"M1"})", nullptr, "getSubMenu",
         R"({"id":"M1"})", R"([])", "MenuController", {"init", "setMenus []", "setIsApp 0", "setTitle "}},
    };

    // Each row gets a fresh stack whose root is a plain, non-recording screen. The recorded
    // screens and the request log are cleared, so the counts below refer to this row alone.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        nav_ = showStack({DKViewController::create()});
        heard().clear();
        server_.clearRequests();
        // A reply is registered only for rows that expect a request. Rows with a null `opt`
        // therefore also show that no unanswered request was sent.
        if (row.opt) server_.reply(row.opt, FakeServer::Reply::success(json(row.res)));

        // A row without parameters passes a default Value rather than an empty object.
        dispatch(json(row.url), row.parameters ? json(row.parameters) : Value(), nav_);
        // settle() is false when actions are still pending after the backstop. Asserting stops the
        // loop instead of checking a half-finished row.
        ASSERT_TRUE(settle());

        if (row.opt) {
            // Exactly one request per row. Its operation name and body are then checked against
            // the row.
            ASSERT_EQ(server_.requestCount(), 1u);
            auto sent = server_.lastRequest();
            EXPECT_EQ(sent.opt, row.opt);
            EXPECT_EQ(sent.req, json(row.req));
        } else {
            EXPECT_EQ(server_.requestCount(), 0u);
        }
        if (row.screen) {
            // topOf() is null when the top is not a recording screen, which here means only the
            // plain root is there.
            RecordingScreen* top = topOf(nav_);
            ASSERT_NE(top, nullptr);
            EXPECT_EQ(top->name(), row.screen);
            std::vector<std::string> expected;
            // Placeholders are substituted first with the server's base address, then with the
            // application's display name.
            for (const std::string& call : row.calls)
                expected.push_back(replaceAll(replaceAll(call, "{server}", server_.baseUrl()), "{app}",
                                              DKFunction::getAppName()));
            EXPECT_EQ(top->calls(), expected);
            // Exactly one recording screen was constructed in this row, so the dispatcher did not
            // build another screen and throw it away.
            EXPECT_EQ(heard().size(), 1u);
        } else {
            // Nothing opened: the stack still holds only its root, and no recording screen was
            // ever constructed.
            EXPECT_EQ(nav_->viewControllers().size(), 1u);
            EXPECT_TRUE(heard().empty());
        }
        // Save, delete and service rows leave a message box up. Clearing the boxes keeps the
        // visible-alert list empty for later tests.
        ui::AlertView::removeAll();
    }
}

// With a confirm text the dispatcher first shows a box with that title. Button 0 cancels without a
// request; button 1 runs the action.
TEST_F(DispatcherTest, AConfirmTextAsksFirstAndOnlyTheConfirmButtonRunsTheAction) {
    const Value url = json(R"({"actionType":"delete","pkey":"K1"})");
    server_.reply("deleteData", FakeServer::Reply::success(json(R"({"msg":"已删除"})")));

    dispatch(url, json(R"({"buttonId":"d","buttonType":"list_rec"})"), nav_, "确认删除吗?");
    // Runs queued work so the confirmation box is on screen before it is inspected.
    base::RunLoop::main().drain();
    auto shown = ui::AlertView::visibleAlerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->title(), "确认删除吗?");
    EXPECT_EQ(shown[0]->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(shown[0]->buttonTitleAtIndex(1), "确定");
    // Cancelling must send nothing and close the box.
    shown[0]->clickButton(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(server_.requestCount(), 0u);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    dispatch(url, json(R"({"buttonId":"d","buttonType":"list_rec"})"), nav_, "确认删除吗?");
    // On this second dispatch the box is checked right after the call, without draining the loop
    // first.
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    ui::AlertView::visibleAlerts()[0]->clickButton(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(server_.requestsFor("deleteData").size(), 1u);
    // After confirming, the only box left is the delete's result under the system title, so the
    // confirmation has closed.
    EXPECT_EQ(alerts(), (std::vector<std::pair<std::string, std::string>>{{"系统提示", "已删除"}}));
}

// A layout the cache holds is answered within the request call, so the screen is open when the
// dispatching call returns.
TEST_F(DispatcherTest, ACachedLayoutOpensItsScreenWithinTheCall) {
    // The first dispatch fetches the form layout from the server and leaves it in the cache.
    const Value url = json(R"({"actionType":"forward_edit","dto":"Order","lytn":"F1"})");
    server_.reply("getFormConfig", FakeServer::Reply::success(json(R"({"lbl":"Edit"})")));
    dispatch(url, Value(), nav_);
    ASSERT_TRUE(settle());
    // A new stack, so that the top checked below is the one opened by the second dispatch.
    nav_ = showStack({DKViewController::create()});
    server_.clearRequests();

    // There is no settle() here: the assertions run right after the call returns, which shows the
    // screen was pushed and fetching within the call.
    dispatch(url, Value(), nav_);
    RecordingScreen* top = topOf(nav_);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->name(), "EditFormController");
    EXPECT_EQ(top->calls().back(), "getDataFromServer pushed");
    // No action is left waiting for a reply, because none was sent.
    EXPECT_EQ(DKUrlProcess::sharedInstance().pendingActionCount(), 0u);
    base::RunLoop::main().drain();
    // Even after draining the loop nothing went to the server, so a cached layout triggers no
    // background request.
    EXPECT_EQ(server_.requestCount(), 0u);
}

// A reply belongs to the action that sent it: its kind, its url and its navigation stack, even
// when a later action started (and was answered) first.
TEST_F(DispatcherTest, OverlappingActionsEachOpenTheirOwnScreenOnTheirOwnStack) {
    // Only the first getListConfig request is delayed, so the form reply, sent second, arrives
    // before the list reply.
    server_.injectFault("getListConfig", FakeServer::Faults::delay(0.3), 1);
    server_.reply("getListConfig", FakeServer::Reply::success(json(R"({"lbl":"Orders"})")));
    server_.reply("getFormConfig", FakeServer::Reply::success(json(R"({"lbl":"Edit"})")));
    auto first = nav_;
    // The second stack is not shown in the window. The dispatcher must still push onto it.
    auto second = DKNavigationController::create(DKViewController::create());

    // The list action starts first on the window's stack, and the edit action starts second on its
    // own stack.
    dispatch(json(R"({"actionType":"forward_list","dto":"Order","lytn":"L1"})"), Value(), first);
    dispatch(json(R"({"actionType":"forward_edit","dto":"Item","lytn":"F2","pkey":"K2"})"), Value(), second);
    ASSERT_TRUE(settle());

    ASSERT_EQ(server_.requestCount(), 2u);
    EXPECT_EQ(stackNames(first), (std::vector<std::string>{"-", "ListController"}));
    EXPECT_EQ(stackNames(second), (std::vector<std::string>{"-", "EditFormController"}));
    // Index 1 is the first set-up call after the initialiser. Each screen got its own action's
    // data object.
    EXPECT_EQ(topOf(first)->calls()[1], "setDataObjectName Order");
    EXPECT_EQ(topOf(second)->calls()[1], "setDataObjectName Item");
    // The shared reply kind ends as the edit-form kind, the kind of the action started last, even
    // though the list reply was delayed.
    EXPECT_EQ(DKUrlProcess::sharedInstance().replyKind(), DKUrlProcess::kEditFormConfig);
}

// A stack released before its reply comes must not get a screen or an error box.
TEST_F(DispatcherTest, AReplyWhoseStackIsGoneIsDropped) {
    server_.injectFault("getTree", FakeServer::Faults::delay(0.2), 1);
    server_.reply("getTree", FakeServer::Reply::success(json(R"({"ns":[{"id":"n"}]})")));
    // This stack is not in the window, so `gone` is its only owner, and reset() below destroys it.
    auto gone = DKNavigationController::create(DKViewController::create());
    dispatch(json(R"({"actionType":"forward_tree","id":"T"})"), Value(), gone);
    // The stack is released while the delayed tree reply is still on its way.
    gone.reset();
    ASSERT_TRUE(settle());
    // The request was still sent, but no recording screen was constructed and no box was shown.
    EXPECT_EQ(server_.requestCount(), 1u);
    EXPECT_TRUE(heard().empty());
    EXPECT_TRUE(alerts().empty());
}

// After a save on an edit form the server's follow-up runs with the save's parameters and no
// question, and its screen takes the edit form's place.
TEST_F(DispatcherTest, AFollowUpAfterASaveReplacesTheEditForm) {
    // The screens are made directly, so each records only "made" unless the dispatcher calls it
    // later.
    auto list = dispatcher_test::makeNamed("ListController");
    auto form = dispatcher_test::makeNamed("EditFormController");
    nav_ = showStack({DKViewController::create(), list, form});
    // The save reply carries a follow-up url, so no message box is expected.
    server_.reply("saveFormData",
                  FakeServer::Reply::success(json(
                      R"({"msg":"已保存","url":{"actionType":"forward_view","dto":"Order","lytn":"V1","pkey":"K9"}})")));
    server_.reply("getFormConfig", FakeServer::Reply::success(json(R"({"lbl":"View"})")));
    // Only the stack owns the form after this reset. `weakForm` expiring later proves the form was
    // removed from the stack and destroyed.
    std::weak_ptr<RecordingScreen> weakForm = form;
    form.reset();

    dispatch(json(R"({"actionType":"save"})"),
             json(R"({"buttonId":"s","buttonType":"edit_form","dataObjectName":"Order","formData":{"key":"K9"}})"),
             nav_);
    ASSERT_TRUE(settle());

    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(stackNames(nav_), (std::vector<std::string>{"-", "ListController", "ViewFormController"}));
    EXPECT_TRUE(weakForm.expired());
    // The list below the form is not reloaded when a follow-up replaces the form.
    EXPECT_EQ(list->calls(), std::vector<std::string>{"made"});
    // The follow-up's request uses the url's dto and layout, and "e":"0" because forward_view
    // opens read-only.
    EXPECT_EQ(server_.lastRequest().req, json(R"({"dto":"Order","layout":"V1","e":"0"})"));
    // The calls are init, setDataObjectName, setLayoutName, then setKeyValue carrying the
    // follow-up's pkey.
    EXPECT_EQ(topOf(nav_)->calls()[3], "setKeyValue K9");
}

// Without a follow-up the message shows, and only a read-only form, a grid list or a card list
// (exactly those classes) below an edit form is reloaded; the edit form goes in every case. An
// action from a screen that is no edit form reloads that screen itself.
TEST_F(DispatcherTest, TheRefreshAfterADataOperationReloadsOnlyTheExactClasses) {
    // One stack of root, `below` and `top`: the calls each should record after a save, and the
    // stack size afterwards.
    struct Row {
        const char* below;
        const char* top;
        const char* reply;
        std::vector<std::string> belowCalls;
        std::vector<std::string> topCalls;
        std::size_t stackSize;
    };
    const std::vector<std::string> made{"made"};
    // A list reload turns data refresh on and then fetches. A read-only form reload (formReloaded)
    // fetches without setDataRefresh.
    const std::vector<std::string> reloaded{"made", "setDataRefresh 1", "getDataFromServer pushed"};
    const std::vector<std::string> formReloaded{"made", "getDataFromServer pushed"};
    // A null url and an "empty_url" follow-up both count as no follow-up, and a custom form on top
    // is closed like an edit form. The sorted list and the custom card list below are not
    // reloaded. In the last two rows the top is no edit form, so the stack keeps 3 screens. The
    // card list on top reloads itself; the sorted list does not.
    const std::vector<Row> rows = {
        {"ListController", "EditFormController", R"({"msg":"完成","url":null})", reloaded, made, 2},
        {"AListController", "CustomFormController", R"({"msg":"完成","url":{"actionType":"empty_url"}})", reloaded,
         made, 2},
        {"ViewFormController", "EditFormController", R"({"msg":"完成"})", formReloaded, made, 2},
        {"ListSortController", "EditFormController", R"({"msg":"完成"})", made, made, 2},
        {"CustomAListController", "EditFormController", R"({"msg":"完成"})", made, made, 2},
        {"ListController", "AListController", R"({"msg":"完成"})", made, reloaded, 3},
        {"ListController", "ListSortController", R"({"msg":"完成"})", made, made, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.below) + " below " + row.top);
        auto below = dispatcher_test::makeNamed(row.below);
        auto top = dispatcher_test::makeNamed(row.top);
        nav_ = showStack({DKViewController::create(), below, top});
        server_.reply("saveFormData", FakeServer::Reply::success(json(row.reply)));

        // The parameters carry neither a data object nor form data, so only the stack's screens
        // decide what is refreshed.
        dispatch(json(R"({"actionType":"save"})"), json(R"({"buttonId":"s","buttonType":"edit_form"})"), nav_);
        ASSERT_TRUE(settle());

        // In every row the server's message shows under the system title.
        EXPECT_EQ(alerts(), (std::vector<std::pair<std::string, std::string>>{{"系统提示", "完成"}}));
        EXPECT_EQ(below->calls(), row.belowCalls);
        EXPECT_EQ(top->calls(), row.topCalls);
        EXPECT_EQ(nav_->viewControllers().size(), row.stackSize);
        ui::AlertView::removeAll();
    }
}

// The box after a save, delete or service says what happened: the server's words of success when
// it succeeded (from the result, else from the reply itself, else words of our own), never words of
// success over a failure, and never nothing. A success closes the edit form; a failure keeps it.
TEST_F(DispatcherTest, TheBoxAfterADataOperationSaysWhatHappened) {
    // One envelope sent verbatim for a save, delete or service. Each row gives the box text
    // expected and whether the edit form is closed.
    struct Row {
        const char* what;
        const char* actionType;
        const char* opt;
        std::string reply;  // the whole envelope as the server sends it
        std::string box;
        bool closes;
    };
    // The box text expected whenever the envelope has no code field, even if it carries words of
    // success.
    const std::string unreadable = DravikServerJsonDAO::kNotJsonMessage;
    // The message comes first from res.msg, then from the envelope's msg, then from the client's
    // own constant. A blank " " or "" counts as no message. The code may be the text "0" or the
    // number 0. No code gives the unreadable text. Code "1" shows its msg, or kNoMessageText when
    // msg is empty.
    const std::vector<Row> rows = {
        {"a save with the result's message", "save", "saveFormData", R"({"code":"0","msg":"","res":{"msg":"已保存"}})",
         "已保存", true},
        {"a save whose message is in the reply only", "save", "saveFormData", R"({"code":"0","msg":"已入库","res":null})",
         "已入库", true},
        {"a save without any message", "save", "saveFormData", R"({"code":"0","res":{}})", DKUrlProcess::kSavedMessage,
         true},
        {"a save whose message is blanks", "save", "saveFormData", R"({"code":"0","msg":" ","res":{"msg":""}})",
         DKUrlProcess::kSavedMessage, true},
        {"a delete without any message", "delete", "deleteData", R"({"code":0})", DKUrlProcess::kDeletedMessage, true},
        {"a service whose message is in the reply only", "biz_service", "doServiceByRecord",
         R"({"code":"0","msg":"已审核","res":[]})", "已审核", true},
        {"a service without any message", "biz_service", "doServiceByRecord", R"({"code":"0","res":null})",
         DKUrlProcess::kServiceDoneMessage, true},
        {"no code, words of success", "save", "saveFormData", R"({"msg":"保存成功"})", unreadable, false},
        {"no code, words of success in the result", "save", "saveFormData", R"({"res":{"msg":"保存成功"}})", unreadable,
         false},
        {"a failure without a message", "save", "saveFormData", R"({"code":"1","msg":""})",
         DKErrorManagement::kNoMessageText, false},
        {"a failure in the server's words", "save", "saveFormData", R"({"code":"1","msg":"客户名称不能为空"})",
         "客户名称不能为空", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto list = dispatcher_test::makeNamed("ListController");
        auto form = dispatcher_test::makeNamed("EditFormController");
        nav_ = showStack({DKViewController::create(), list, form});
        // Reply::text sends the row's envelope as it stands, so its code, msg and res fields are
        // exactly those under test.
        server_.reply(row.opt, FakeServer::Reply::text(row.reply, "application/json;charset=UTF-8"));

        // Builds the url object from the row's action type alone. The parameters are the same for
        // every row.
        dispatch(json(std::string(R"({"actionType":")") + row.actionType + R"("})"),
                 json(R"({"buttonId":"s","buttonType":"edit_form","formData":{"key":"K1"}})"), nav_);
        ASSERT_TRUE(settle());

        EXPECT_EQ(alerts(), (std::vector<std::pair<std::string, std::string>>{{"系统提示", row.box}}));
        // A success pops the form and leaves root and list (2). A failure keeps all 3 screens.
        EXPECT_EQ(stackNames(nav_).size(), row.closes ? 2u : 3u);
        ui::AlertView::removeAll();
    }
}

// A service with a truthy uv shows no box and keeps the selected tab. Without it, the message
// shows and the first tab is selected. Either way the list that dispatched is reloaded.
TEST_F(DispatcherTest, AServiceIsQuietWithUvAndOtherwiseReturnsToTheFirstTab) {
    server_.reply("doServiceByRecord", FakeServer::Reply::success(json(R"({"msg":"已处理"})")));
    auto list = dispatcher_test::makeNamed("ListController");
    // The list is the only screen of the second tab's stack, and that stack dispatches.
    auto tabNav = DKNavigationController::create(list);
    auto tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({DKNavigationController::create(DKViewController::create()), tabNav});
    tabs->setSelectedIndex(1);
    // The tab bar replaces the fixture's navigation stack as the window's root.
    app_->window().setRootViewController(tabs);
    app_->robot().advance(1);

    // uv is the text "true" here and the number 0 below. Both forms are read as flags.
    dispatch(json(R"({"actionType":"biz_service","uv":"true"})"), Value(), tabNav);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    // The list is no edit form, so it reloads itself with refresh on, and no box is shown.
    EXPECT_EQ(list->calls(), (std::vector<std::string>{"made", "setDataRefresh 1", "getDataFromServer pushed"}));

    dispatch(json(R"({"actionType":"biz_service","uv":0})"), Value(), tabNav);
    ASSERT_TRUE(settle());
    EXPECT_EQ(alerts(), (std::vector<std::pair<std::string, std::string>>{{"系统提示", "已处理"}}));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    // A second reload adds two more calls: "made" plus two per reload, 5 in all.
    EXPECT_EQ(list->calls().size(), 5u);
}

// The formula's result reaches the edit form on top, or the one under the option pop-up, and
// nothing else.
TEST_F(DispatcherTest, AFormulaReplyReachesTheEditFormUnderThePopUp) {
    // Screens stacked above the root, with the one expected to receive the formula result.
    struct Row {
        std::vector<const char*> stack;  // above the root
        const char* receiver;            // null: dropped
    };
    // Only an edit form on top, or directly under the option pop-up, receives the result. A custom
    // form does not, and neither does an edit form under a list.
    const std::vector<Row> rows = {
        {{"EditFormController"}, "EditFormController"},
        {{"EditFormController", "PopUpSelectFieldViewController"}, "EditFormController"},
        {{"CustomFormController"}, nullptr},
        {{"EditFormController", "ListController"}, nullptr},
    };
    // Registered once for all rows, so the fake server answers every row's calc request with it.
    server_.reply("calc", FakeServer::Reply::success(json(R"({"name":"a;b","value":"1;2"})")));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stack.back());
        std::vector<ui::ViewControllerPtr> stack{DKViewController::create()};
        // The recording screens are kept so each can be checked after the reply.
        std::vector<std::shared_ptr<RecordingScreen>> screens;
        for (const char* name : row.stack) screens.push_back(dispatcher_test::makeNamed(name));
        stack.insert(stack.end(), screens.begin(), screens.end());
        nav_ = showStack(stack);

        dispatch(json(R"({"actionType":"calc"})"), json(R"({"sid":"S","lookupBack":"x","formData":{}})"), nav_);
        ASSERT_TRUE(settle());
        for (const auto& screen : screens) {
            bool receives = row.receiver && screen->name() == row.receiver;
            // The receiver's last call carries the reply as given, semicolons included. Every
            // other screen still has only "made".
            EXPECT_EQ(screen->calls().back(),
                      receives ? std::string(R"(setFormulaData {"name":"a;b","value":"1;2"})") : "made")
                << screen->name();
        }
    }
}

// A tree with an empty node list shows a "no content" box and opens nothing. With
// useShrinkTreeView set, a tree with nodes opens the collapsible tree.
TEST_F(DispatcherTest, ATreeWithoutNodesOpensNothingAndTheSettingPicksTheCollapsibleTree) {
    server_.reply("getTree", FakeServer::Reply::success(json(R"({"lbl":"T","ns":[]})")));
    dispatch(json(R"({"actionType":"forward_tree","id":"T1"})"), Value(), nav_);
    ASSERT_TRUE(settle());
    EXPECT_EQ(alerts(), (std::vector<std::pair<std::string, std::string>>{{"系统提示", "无相关内容！"}}));
    EXPECT_TRUE(heard().empty());

    // Restarts the client with the setting, which rebuilds the registrations and replaces `nav_`
    // with a fresh stack.
    useConstants(json(R"({"useShrinkTreeView":true})"));
    server_.reply("getTree", FakeServer::Reply::success(json(R"({"lbl":"T","ns":[{"id":"n"}]})")));
    dispatch(json(R"({"actionType":"forward_tree","id":"T1"})"), Value(), nav_);
    ASSERT_TRUE(settle());
    ASSERT_NE(topOf(nav_), nullptr);
    EXPECT_EQ(topOf(nav_)->name(), "ShrinkTreeViewController");
    // The collapsible tree is built with the plain initialiser, not the style one.
    EXPECT_EQ(topOf(nav_)->calls().front(), "init");
}

TEST_F(DispatcherTest, FailuresAreShownWithCode99) {
    struct Row {
        const char* what;
        const char* url;
        const char* failingCall;  // a set-up call of the screen that raises
        const char* message;
    };
    // An empty failingCall turns raising off, since note() checks for emptiness. All three
    // unsupported-type rows share the same box. The last row shows a raised exception's type and
    // text, with a prefix, as the box message.
    const std::vector<Row> rows = {
        {"unknown type", R"({"actionType":"forward_map"})", "", "在手机应用不支持此项操作!"},
        {"no type", R"({"id":"x"})", "", "在手机应用不支持此项操作!"},
        {"a type that is no text", R"({"actionType":7})", "", "在手机应用不支持此项操作!"},
        {"a screen that fails while set up", R"({"actionType":"report","rptid":"R"})", "setInitialValues",
         "main: Caught BadLayout: cannot show setInitialValues"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The static stays set until the next row. SetUp clears it for the next test.
        RecordingScreen::failingCall = row.failingCall;
        dispatch(json(row.url), Value(), nav_);
        ASSERT_TRUE(settle());
        EXPECT_EQ(alerts(), (std::vector<std::pair<std::string, std::string>>{{"系统提示", row.message}}));
        // A screen that raised during set-up is not left on the stack, which keeps only its root.
        EXPECT_EQ(nav_->viewControllers().size(), 1u);
        // No row sends a request: the type is rejected before sending, and "report" never sends
        // one.
        EXPECT_EQ(server_.requestCount(), 0u);
        ui::AlertView::removeAll();
    }
}

// A screen this build does not carry gets one Chinese box wherever it is asked for: the screen
// for an action's reply, or the query form of a list's or a lookup's search.
TEST_F(DispatcherTest, AScreenThatDoesNotExistShowsOneChineseBoxEverywhere) {
    // The one box expected in every case below.
    const std::vector<std::pair<std::string, std::string>> box{{"系统提示", "在手机应用不支持此项操作!"}};
    struct ActionRow {
        const char* missing;  // the screen taken out of the registry
        const char* url;
        const char* opt;
        const char* res;
    };
    // One row per screen that is taken out: the action that asks for it, and the reply its request
    // gets.
    const ActionRow actions[] = {
        {"ListController", R"({"actionType":"forward_list","dto":"Order","lytn":"L1"})", "getListConfig", "{}"},
        {"EditFormController", R"({"actionType":"forward_edit","dto":"Order","lytn":"F1"})", "getFormConfig", "{}"},
        {"ReportViewController", R"({"actionType":"report","rptid":"R"})", nullptr, nullptr},
    };
    for (const auto& row : actions) {
        SCOPED_TRACE(row.missing);
        if (row.opt) server_.reply(row.opt, FakeServer::Reply::success(json(row.res)));
        // Removes the recording screen for that name. The fixture's ScreenRegistrations destructor
        // still unregisters all names and restores the client's own classes.
        DKClassRegistry::shared().unregisterClass(row.missing);
        dispatch(json(row.url), Value(), nav_);
        ASSERT_TRUE(settle());
        EXPECT_EQ(alerts(), box);
        EXPECT_EQ(nav_->viewControllers().size(), 1u);
        ui::AlertView::removeAll();
    }

    // Every search below asks for the query form, which is now missing.
    DKClassRegistry::shared().unregisterClass("QueryController");
    // The client's real list and lookup screens, not recording ones. Each must implement
    // DKPageBarDelegate, or the cast below throws std::bad_cast.
    const std::pair<const char*, std::shared_ptr<ui::ViewController>> searches[] = {
        {"grid list", ListController::create()},
        {"card list", std::make_shared<AListController>()},
        {"custom list", CustomListController::create()},
        {"grid lookup", LookupController::create()},
        {"card lookup", std::make_shared<AListLookupController>()},
        {"custom lookup", CustomLookupController::create()},
    };
    for (const auto& [name, screen] : searches) {
        SCOPED_TRACE(name);
        // The screen is pushed without animation, so it is on top right away.
        nav_->pushViewController(screen, false);
        ui::BarButtonItem magnifier;
        // Taps search with a bar item that exists only for this call.
        dynamic_cast<DKPageBarDelegate&>(*screen).search(magnifier);
        EXPECT_EQ(alerts(), box);
        // After the box, the search screen is still on top, so no query form was pushed.
        EXPECT_EQ(nav_->topViewController(), screen);
        nav_->popViewController(false);
        ui::AlertView::removeAll();
    }
}

// An error reply shows the server's message under the system title. No screen is constructed, and
// no action is left waiting.
TEST_F(DispatcherTest, AFailedRequestShowsTheServersCodeAndOpensNothing) {
    server_.reply("getListConfig", FakeServer::Reply::error("5", "无权访问"));
    dispatch(json(R"({"actionType":"forward_list","dto":"Order","lytn":"L1"})"), Value(), nav_);
    ASSERT_TRUE(settle());
    EXPECT_EQ(alerts(), (std::vector<std::pair<std::string, std::string>>{{"系统提示", "无权访问"}}));
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(DKUrlProcess::sharedInstance().pendingActionCount(), 0u);
}

}  // namespace
