// The JSON servlet requests: what goes on the wire, how replies and failures reach the caller.
#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/Core/DKErrorManagement.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Text.h"
#include "ServerFixture.h"

namespace {

using testing::FakeServer;
using Call = std::function<void(DravikServerJsonDAO&, DKServer2ViewDelegateRef)>;
using base::Value;
using testing::json;

// Finds the first header whose name matches regardless of case and returns its position, or npos
// when none matches. Because npos is the largest size_t, a missing header compares greater than
// every real position in the ordering checks below.
std::size_t indexOfHeader(const FakeServer::RecordedRequest& rq, const std::string& name) {
    // Header names come back in the order the server received them, so the index found here is the
    // header's position in the request.
    auto names = rq.headerNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (net::equalsIgnoringCase(names[i], name)) return i;
    return std::string::npos;
}

}  // namespace

// Every command with its parameters: the members in order, ending at the first absent argument.
TEST_F(ServerTest, CommandsSendTheirParametersUpToTheFirstAbsentOne) {
    // One row per command. The call invokes a single DAO method, opt and req are the command name
    // and parameters the server must receive, and deviceToken is stored in the settings before the
    // call. Synchronous rows return only once the reply is in, so the loop is not pumped for them.
    struct Row {
        const char* name;
        Call call;
        const char* opt;
        const char* req;
        std::optional<std::string> deviceToken = std::nullopt;
        bool synchronous = false;
    };
    // A default Value stands for an absent argument; rows that pass it expect every parameter from
    // that position onward to be missing from req.
    const Value none;
    // The filter holds non-ASCII text, so the expected req also checks that it reaches the server
    // unchanged.
    const Value filter = json(R"([{"fld":"name","type":"2","value":"张"}])");
    const Value record = json(R"({"name":{"value":"a"}})");
    // Rows that pass this as otherParams never expect authValue or authKey in req, so these
    // members are not merged into the parameters.
    const Value other = json(R"({"authValue":"x","authKey":"y"})");
    const std::vector<Row> rows = {
        {"login without check code or token",
         [&](auto& d, auto g) {
             // An empty check code is left out. With no stored token (deviceToken defaults to
             // nullopt and becomes an empty string), nothing follows imsi.
             d.loginAsync_userId_password_imei_imsi_acode_delegate("P1", "U1", "pw", "7.0", "", "", g);
         },
         "login", R"({"pid":"P1","uid":"U1","pwd":"pw","imei":"7.0","imsi":""})"},
        {"login with check code and token",
         [&](auto& d, auto g) {
             // With both a check code and a stored token, acode comes first and deviceToken
             // follows it.
             d.loginAsync_userId_password_imei_imsi_acode_delegate("P1", "U1", "pw", "7.0", "", "k9", g);
         },
         "login", R"({"pid":"P1","uid":"U1","pwd":"pw","imei":"7.0","imsi":"","acode":"k9","deviceToken":"tok"})",
         "tok"},
        {"login with token only",
         [&](auto& d, auto g) {
             // An absent check code does not stop the token: login appends deviceToken whenever
             // one is stored, unlike the first-absent rule of the other commands.
             d.loginAsync_userId_password_imei_imsi_acode_delegate("P1", "U1", "pw", "7.0", "", none, g);
         },
         "login", R"({"pid":"P1","uid":"U1","pwd":"pw","imei":"7.0","imsi":"","deviceToken":"tok"})", "tok"},
        {"synchronous login never sends the token",
         [&](auto& d, auto) { d.login_userId_password_imei_imsi_acode("P1", "U1", "pw", "7.0", "", "k9"); }, "login",
         R"({"pid":"P1","uid":"U1","pwd":"pw","imei":"7.0","imsi":"","acode":"k9"})", "tok", true},
        {"logout", [&](auto& d, auto) { d.logoutAsync(); }, "logout", "{}"},
        {"applications", [&](auto& d, auto g) { d.getAppsAsync(g); }, "getApps", "{}"},
        {"menu of an application", [&](auto& d, auto g) { d.getMenuOfAppAsync_otherParams_delegate("A1", other, g); },
         "getMenuOfApp", R"({"id":"A1"})"},
        {"sub-menu", [&](auto& d, auto g) { d.getSubMenuAsync_otherParams_delegate(7, none, g); }, "getSubMenu",
         R"({"id":7})"},
        {"menu layout", [&](auto& d, auto g) { d.getMenuConfigAsync_delegate("M1", g); }, "getMenuConfig",
         R"({"id":"M1"})"},
        {"list size",
         [&](auto& d, auto g) { d.getListSizeAsync_layoutName_queryFilter_delegate("Order", "L1", filter, g); },
         "getListSize", R"({"dto":"Order","layout":"L1","ft":[{"fld":"name","type":"2","value":"张"}]})"},
        {"list layout",
         [&](auto& d, auto g) { d.getListConfigAsync_layoutName_otherParams_delegate("Order", "L1", other, g); },
         "getListConfig", R"({"dto":"Order","layout":"L1"})"},
        {"list page without filter stops before the filter and the page",
         [&](auto& d, auto g) { d.getListDataAsync_layoutName_queryFilter_page_delegate("Order", "L1", none, 2, g); },
         "getListData", R"({"dto":"Order","layout":"L1"})"},
        {"list page",
         [&](auto& d, auto g) {
             // An empty array is a present filter, so it goes out as "ft":[]. The integer page
             // then travels as the string "3", while getSubMenu's id 7 stays a number.
             d.getListDataAsync_layoutName_queryFilter_page_delegate("Order", "L1", Value::array(), 3, g);
         },
         "getListData", R"({"dto":"Order","layout":"L1","ft":[],"p":"3"})"},
        {"synchronous list page",
         [&](auto& d, auto) { d.getListData_layoutName_queryFilter_page("Order", "L1", Value::array(), 1); },
         "getListData", R"({"dto":"Order","layout":"L1","ft":[],"p":"1"})", std::nullopt, true},
        {"form layout",
         [&](auto& d, auto g) {
             // The editable flag is passed as text and goes out under "e"; otherParams again adds
             // nothing.
             d.getFormConfigAsync_layoutName_editable_otherParams_delegate("Order", "F1", "1", other, g);
         },
         "getFormConfig", R"({"dto":"Order","layout":"F1","e":"1"})"},
        {"form record",
         [&](auto& d, auto g) { d.getFormDataAsync_layoutName_key_isEditable_delegate("Order", "F1", "K9", "0", g); },
         "getFormData", R"({"dto":"Order","layout":"F1","key":"K9","e":"0"})"},
        {"save",
         [&](auto& d, auto g) {
             // The record is nested unchanged under "r".
             d.saveFormDataAsync_buttonType_dataObjectName_formData_otherParams_delegate("B1", "edit_form", "Order",
                                                                                         record, other, g);
         },
         "saveFormData", R"({"bid":"B1","bty":"edit_form","dto":"Order","r":{"name":{"value":"a"}}})"},
        {"save with an absent button type stops there",
         [&](auto& d, auto g) {
             // The absent button type cuts the request after bid, so dto and the record are
             // dropped even though they were given.
             d.saveFormDataAsync_buttonType_dataObjectName_formData_otherParams_delegate("B1", none, "Order", record,
                                                                                         other, g);
         },
         "saveFormData", R"({"bid":"B1"})"},
        {"delete",
         [&](auto& d, auto g) {
             // The key list is passed through as a JSON array.
             d.deleteDataAsync_buttonType_dataObjectName_keys_otherParams_delegate("B2", "list_rec", "Order",
                                                                                   json(R"(["1","2"])"), none, g);
         },
         "deleteData", R"({"bid":"B2","bty":"list_rec","dto":"Order","keys":["1","2"]})"},
        {"service",
         [&](auto& d, auto g) {
             // The asynchronous service call adds the service definition id as "sid" after the
             // records.
             d.doServiceByRecordAsync_buttonType_dataObjectName_records_serviceDefId_otherParams_delegate(
                 "B3", "view_form", "Order", Value::array(), "S1", none, g);
         },
         "doServiceByRecord", R"({"bid":"B3","bty":"view_form","dto":"Order","r":[],"sid":"S1"})"},
        {"synchronous service has no service id",
         [&](auto& d, auto) {
             // This overload takes no service definition id, so the request ends at "r".
             d.doServiceByRecord_buttonType_dataObjectName_records("B3", "view_form", "Order", Value::array());
         },
         "doServiceByRecord", R"({"bid":"B3","bty":"view_form","dto":"Order","r":[]})", std::nullopt, true},
        {"formula",
         [&](auto& d, auto g) {
             // The first argument of the formula call goes out under "lub".
             d.calcAsync_dataObjectName_records_serviceDefId_delegate("name", "Order", Value::array(), "S2", g);
         },
         "calc", R"({"lub":"name","dto":"Order","r":[],"sid":"S2"})"},
        {"tree", [&](auto& d, auto g) { d.getTreeAsync_queryFilter_delegate("T1", "", g); }, "getTree",
         R"({"id":"T1","ft":""})"},
        {"tree node",
         [&](auto& d, auto g) { d.getNodeAsync_treeId_queryFilter_param_delegate("N1", "T1", "", "x=1", g); },
         "getNode", R"({"nid":"N1","id":"T1","ft":"","fp":"x=1"})"},
        {"report layout", [&](auto& d, auto g) { d.getReportConfigAsync_otherParams_delegate("R1", none, g); },
         "getReportConfig", R"({"name":"R1"})"},
        {"password change", [&](auto& d, auto g) { d.modifyPasswordAsync_password_delegate("old", "new", g); },
         "modifyPassword", R"({"opwd":"old","pwd":"new"})"},
        {"file description",
         [&](auto& d, auto g) { d.downloadAsync_dataFrom_param_delegate("download", "att", "f=1", g); }, "downLoad",
         R"({"at":"download","df":"att","fp":"f=1"})"},
        {"upload", [&](auto& d, auto g) { d.uploadAsync_delegate("QUJD", g); }, "upload", R"({"data":"QUJD"})"},
        {"upload file name", [&](auto& d, auto g) { d.getUploadFileNameAsync(g); }, "getUploadFileName", "{}"},
        {"custom form",
         [&](auto& d, auto g) {
             // The empty filter array is present and sent; the absent otherParams come last, so
             // nothing is cut.
             d.getCustomFormAsync_layoutName_queryFilter_otherParams_delegate("K1", "C1", Value::array(), none, g);
         },
         "getCustomForm", R"({"key":"K1","layout":"C1","ft":[]})"},
        {"custom list",
         [&](auto& d, auto g) {
             // The page is given as a string here and passed through as "2".
             d.getCustomListAsync_queryFilter_page_otherParams_delegate("C2", Value::array(), "2", none, g);
         },
         "getCustomList", R"({"layout":"C2","ft":[],"p":"2"})"},
        {"contacts", [&](auto& d, auto g) { d.getContactsAsync(g); }, "getContacts", "{}"},
        {"contact download", [&](auto& d, auto g) { d.downloadContact_page_delegate("C9", -1, g); }, "downloadContact",
         R"({"id":"C9","p":"-1"})"},
        {"contact upload", [&](auto& d, auto g) { d.uploadContact_records_delegate("C9", Value::array(), g); },
         "uploadContact", R"({"id":"C9","r":[]})"},
        {"file list", [&](auto& d, auto g) { d.getFileList_fileParam_delegate("att", "f=2", g); }, "getFileList",
         R"({"at":"download","df":"att","fp":"f=2"})"},
    };

    // Each row gets a fresh DAO and a fresh recorder, so isRunning and the request count reflect
    // only that row.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clearing first lets the count of exactly one request below belong to this row alone.
        server_.clearRequests();
        // Rows without a token store an empty string, which keeps deviceToken out of login
        // requests.
        DKUserDefaults::instance().setDeviceToken(row.deviceToken.value_or(""));
        auto dao = DravikServerJsonDAO::create();
        auto delegate = recorder();
        // Synchronous rows ignore the delegate; asynchronous ones report to it.
        row.call(*dao, delegate);
        if (!row.synchronous) {
            // Only asynchronous calls need the loop pumped until the DAO stops running before the
            // request can be inspected.
            ASSERT_TRUE(runUntil([&] { return !dao->isRunning(); }));
        }
        // Each command produces exactly one servlet request.
        ASSERT_EQ(server_.requestCount(), 1u);
        auto rq = server_.lastRequest();
        EXPECT_EQ(rq.opt, row.opt);
        // The parameters are compared as parsed JSON values built by json(), not as raw text.
        EXPECT_EQ(rq.req, json(row.req));
    }
}

// The envelope, its header fields in order, and traffic counted in UTF-16 units against bytes.
TEST_F(ServerTest, EnvelopeHeadersAndTrafficCounters) {
    // The success result carries multi-byte text, so the reply body differs in byte count and
    // UTF-16 count.
    const Value result = json(R"({"msg":"保存成功"})");
    server_.reply("saveFormData", FakeServer::Reply::success(result));
    // The same reply is built again only to read its body text, from which the expected received
    // count is computed.
    const std::string replyBody = FakeServer::Reply::success(result).body;
    auto& settings = DKUserDefaults::instance();
    // The totals are seeded, so the checks below prove the request is added to them rather than
    // replacing them.
    settings.setTotalReq(100);
    settings.setTotalRes(200);

    auto delegate = recorder();
    // Each of these characters is three bytes in UTF-8 but one UTF-16 unit.
    const Value record = {{"memo", "一二三四五六七八九十"}};  // ten characters, thirty bytes
    DravikServerJsonDAO::create()->saveFormDataAsync_buttonType_dataObjectName_formData_otherParams_delegate(
        "B1", "edit_form", "Order", record, nullptr, delegate);
    // The activity indicator is up as soon as the asynchronous call starts, and it is down again
    // by the time the delegate has been called.
    EXPECT_TRUE(activityShown());
    ASSERT_TRUE(waitForCalls(*delegate));
    EXPECT_FALSE(activityShown());
    ASSERT_EQ(delegate->successes.size(), 1u);
    EXPECT_EQ(delegate->successes[0], result);

    auto rq = server_.lastRequest();
    EXPECT_EQ(rq.method, "POST");
    EXPECT_EQ(rq.path, FakeServer::servletPath);
    // Header order matters here: Content-Length must come before Accept, and Accept before
    // Content-Type.
    const std::size_t length = indexOfHeader(rq, "Content-Length");
    const std::size_t accept = indexOfHeader(rq, "Accept");
    const std::size_t type = indexOfHeader(rq, "Content-Type");
    // Only Content-Length is checked for presence; if Accept or Content-Type were missing, npos
    // would still satisfy the less-than checks.
    ASSERT_NE(length, std::string::npos);
    EXPECT_LT(length, accept);
    EXPECT_LT(accept, type);
    auto names = rq.headerNames();
    // Content-Length appears exactly once under this exact spelling.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Content-Length"), 1);
    // The declared length is the body's byte count.
    EXPECT_EQ(rq.header("Content-Length"), std::to_string(rq.body.size()));
    EXPECT_EQ(rq.header("Accept"), "application/json");
    EXPECT_EQ(rq.header("Content-Type"), "application/x-www-form-urlencoded");
    // Although the content type says form-urlencoded, the body parses as a JSON object holding opt
    // and the nested req.
    EXPECT_EQ(base::parseJson(rq.body), json(R"({"opt":"saveFormData","req":{"bid":"B1","bty":"edit_form","dto":"Order",
                      "r":{"memo":"一二三四五六七八九十"}}})"));

    // The traffic counter counts UTF-16 units, not bytes. The ten memo characters are 30 bytes but
    // 10 units, so the count is the byte length minus 10 × (3 − 1) = 20, since the rest of the
    // body is ASCII.
    const long long sent = static_cast<long long>(rq.body.size()) - 20;  // 3 bytes, 1 unit per character
    // The received count is the reply body's length in UTF-16 units.
    const long long received = static_cast<long long>(base::utf16Length(replyBody));
    // This confirms the reply really holds multi-byte text; "保存成功" alone is 12 bytes but 4 units.
    EXPECT_LT(received, static_cast<long long>(replyBody.size()));
    // The current, daily and monthly counters end equal to this one request, while the totals grow
    // from their seeded values.
    EXPECT_EQ(settings.currentReq(), sent);
    EXPECT_EQ(settings.currentDayReq(), sent);
    EXPECT_EQ(settings.currentMonthReq(), sent);
    EXPECT_EQ(settings.totalReq(), 100 + sent);
    EXPECT_EQ(settings.currentRes(), received);
    EXPECT_EQ(settings.currentDayRes(), received);
    EXPECT_EQ(settings.currentMonthRes(), received);
    EXPECT_EQ(settings.totalRes(), 200 + received);
}

// What the caller hears for each kind of reply or failure.
TEST_F(ServerTest, RepliesAndFailuresReachTheCaller) {
    // The setUp function arranges the getTree reply or fault. answersErrors decides whether the
    // recorder takes errors itself. The success and error fields are what the delegate must
    // receive, and alertTitles lists the alerts that must be on screen afterwards.
    struct Row {
        const char* name;
        std::function<void(FakeServer&)> setUp;
        bool answersErrors;
        std::optional<Value> success;
        std::optional<std::pair<std::string, std::string>> error;  // message "*": any non-empty text
        std::vector<std::string> alertTitles;
    };
    // This is the message the caller receives for any reply that cannot be read as a result.
    const std::string notJson = DravikServerJsonDAO::kNotJsonMessage;
    // The rows show the pattern. A string code 0 is success. A reply with no code counts as code
    // 99 with the not-JSON message, and its own msg is ignored. Non-JSON, non-object or HTTP 500
    // replies give code 100. A dropped connection gives 99 with some text. Code 4 also raises the
    // login box. Rows that do not answer errors leave them to the presenter, which shows an alert
    // for the not-JSON and dropped cases but nothing for an ordinary code.
    const std::vector<Row> rows = {
        {"code 0",
         [](FakeServer& s) { s.reply("getTree", FakeServer::Reply::success(json(R"([{"id":"n1"}])"))); },
         true,
         json(R"([{"id":"n1"}])"),
         std::nullopt,
         {}},
        {"no code is no success, and its message is not shown",
         [](FakeServer& s) { s.reply("getTree", FakeServer::Reply::text(R"({"msg":"保存成功"})", "application/json")); },
         true,
         std::nullopt,
         std::pair<std::string, std::string>{"99", notJson},
         {}},
        {"code 4 shows the login box and tells the caller",
         [](FakeServer& s) { s.reply("getTree", FakeServer::Reply::error("4", "登录已过期")); },
         true,
         std::nullopt,
         std::pair<std::string, std::string>{"4", "登录已过期"},
         {"\n\n\n\n"}},
        {"another code",
         [](FakeServer& s) { s.reply("getTree", FakeServer::Reply::error("7", "记录已锁定")); },
         true,
         std::nullopt,
         std::pair<std::string, std::string>{"7", "记录已锁定"},
         {}},
        {"a numeric code",
         [](FakeServer& s) {
             // A numeric code reaches the caller as the string "7".
             s.reply("getTree", FakeServer::Reply::text(R"({"code":7,"msg":"x"})", "application/json"));
         },
         true,
         std::nullopt,
         std::pair<std::string, std::string>{"7", "x"},
         {}},
        {"another code unanswered shows nothing",
         [](FakeServer& s) { s.reply("getTree", FakeServer::Reply::error("7", "记录已锁定")); },
         false,
         std::nullopt,
         std::nullopt,
         {}},
        {"not JSON",
         [](FakeServer& s) { s.injectFault("getTree", FakeServer::Faults::body("<html>busy</html>")); },
         true,
         std::nullopt,
         std::pair<std::string, std::string>{"100", notJson},
         {}},
        {"JSON but not an object",
         [](FakeServer& s) { s.injectFault("getTree", FakeServer::Faults::body("[1,2]", "application/json")); },
         true,
         std::nullopt,
         std::pair<std::string, std::string>{"100", notJson},
         {}},
        {"not JSON unanswered goes to the presenter",
         [](FakeServer& s) { s.injectFault("getTree", FakeServer::Faults::body("<html>busy</html>")); },
         false,
         std::nullopt,
         std::nullopt,
         {"异常提示"}},
        {"HTTP 500",
         [](FakeServer& s) { s.injectFault("getTree", FakeServer::Faults::status(500, "<h1>Error</h1>")); },
         true,
         std::nullopt,
         std::pair<std::string, std::string>{"100", notJson},
         {}},
        {"dropped connection",
         [](FakeServer& s) { s.injectFault("getTree", FakeServer::Faults::drop()); },
         true,
         std::nullopt,
         std::pair<std::string, std::string>{"99", "*"},
         {}},
        {"dropped connection unanswered goes to the presenter",
         [](FakeServer& s) { s.injectFault("getTree", FakeServer::Faults::drop()); },
         false,
         std::nullopt,
         std::nullopt,
         {"系统提示"}},
    };

    // Faults, recorded requests and alerts are reset before each row, so an injected fault or a
    // leftover alert from one row cannot affect the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_.clearFaults();
        server_.clearRequests();
        ui::AlertView::removeAll();
        row.setUp(server_);
        auto delegate = recorder();
        // With answersErrors false, the recorder declines errors, and the DAO hands the failure to
        // the error presenter instead.
        delegate->answersErrors = row.answersErrors;
        auto dao = DravikServerJsonDAO::create();
        dao->getTreeAsync_queryFilter_delegate("T1", "", delegate);
        // Every row uses the same getTree call and waits for the DAO to stop running, not for
        // delegate calls, because some rows expect no call at all.
        ASSERT_TRUE(runUntil([&] { return !dao->isRunning(); }));

        if (row.success) {
            ASSERT_EQ(delegate->successes.size(), 1u);
            EXPECT_EQ(delegate->successes[0], *row.success);
        } else {
            EXPECT_TRUE(delegate->successes.empty());
        }
        if (row.error) {
            ASSERT_EQ(delegate->errors.size(), 1u);
            EXPECT_EQ(delegate->errors[0].first, row.error->first);
            // A message of "*" accepts any non-empty text, used for dropped connections whose
            // wording is not fixed.
            if (row.error->second == "*") {
                EXPECT_FALSE(delegate->errors[0].second.empty());
            } else {
                EXPECT_EQ(delegate->errors[0].second, row.error->second);
            }
        } else {
            EXPECT_TRUE(delegate->errors.empty());
        }
        // Alert titles are compared even when none are expected, so an unexpected alert fails the
        // row.
        EXPECT_EQ(alertTitles(), row.alertTitles);
    }
}

// An installed relogin hook replaces the login box entirely. The hook runs once, no alert is
// shown, and the delegate still receives the code 4 error and its message.
TEST_F(ServerTest, TheLoginBoxCanBeReplaced) {
    int shown = 0;
    // The hook captures shown by reference, so it must not outlive this test body.
    DKAppEnvironment::setReloginBoxHook([&] { ++shown; });
    server_.reply("getApps", FakeServer::Reply::error("4", "请重新登录"));
    auto delegate = recorder();
    DravikServerJsonDAO::create()->getAppsAsync(delegate);
    ASSERT_TRUE(waitForCalls(*delegate));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_EQ(delegate->errors, (std::vector<std::pair<std::string, std::string>>{{"4", "请重新登录"}}));
}

// The request timeout runs on the run loop's clock, so advancing that clock fires it without real
// waiting.
TEST_F(ServerTest, AsynchronousRequestsTimeOutAfterSixtySecondsOnTheLoopClock) {
    // The injected delay holds back the reply, so the timeout rather than the reply ends the
    // request.
    server_.injectFault("getListData", FakeServer::Faults::delay(3));
    auto delegate = recorder();
    auto dao = DravikServerJsonDAO::create();
    dao->getListDataAsync_layoutName_queryFilter_page_delegate("Order", "L1", Value::array(), 1, delegate);
    // This makes sure the request is in flight before the clock is moved.
    ASSERT_TRUE(server_.runLoopUntilRequests(1));

    // At 59 seconds, just under the limit, the delegate has still heard nothing.
    base::RunLoop::main().advance(59);
    EXPECT_EQ(delegate->calls(), 0u);
    // A further 1.5 seconds takes the clock to 60.5, past 60, so the request fails with code 99.
    base::RunLoop::main().advance(1.5);
    ASSERT_TRUE(waitForCalls(*delegate));
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].first, "99");
}

// A request whose screen went away finishes quietly and caches nothing.
TEST_F(ServerTest, AClosedScreenHearsNothingAndItsLayoutIsNotCached) {
    // The notification row keeps the recorder alive so the test can prove it received no calls;
    // the destroyed row also frees it.
    struct Row {
        const char* name;
        bool destroyed;  // else only the notification is posted
    };
    const Value layout = json(R"({"cols":[{"fld":{"name":"a"}}]})");
    // The server would answer with a valid layout, so any missing cache entry afterwards comes
    // from the closed screen and not from a failed reply.
    server_.reply("getListConfig", FakeServer::Reply::success(layout));
    // The config cache is loaded for this server, party and user, so findListConfig below can tell
    // whether the layout was stored.
    DravikServerConfigCache::sharedInstance().loadCacheFromStore_server_party_user("t1", server_.baseUrl(), "P", "U");

    for (const Row row : {Row{"notification", false}, Row{"screen destroyed", true}}) {
        SCOPED_TRACE(row.name);
        server_.clearRequests();
        auto screen = recorder();
        // The request goes through the shared DravikServerDAO; latestJsonDAO then returns the JSON
        // DAO it used, so its running state can be awaited.
        DravikServerDAO::sharedInstance().getListConfigAsync_layoutName_otherParams_delegate("Order", "L1", nullptr,
                                                                                             screen);
        auto dao = DravikServerDAO::latestJsonDAO();
        // The address is taken before the reset, so the notification can still name the screen
        // after the recorder is gone.
        const void* identity = screen.get();
        if (row.destroyed) screen.reset();
        // Posting viewControllerDealloc with the screen's address detaches that delegate while the
        // request keeps running, as the indicator still shows.
        base::NotificationCenter::defaultCenter().post("viewControllerDealloc", identity);
        EXPECT_TRUE(activityShown());
        ASSERT_TRUE(runUntil([&] { return !dao->isRunning(); }));

        // In the destroyed row the pointer is null and there is nobody left to check.
        if (screen) {
            EXPECT_EQ(screen->calls(), 0u);
        }
        EXPECT_FALSE(activityShown());
        // Even though the server answered successfully, a detached request stores nothing in the
        // layout cache.
        EXPECT_EQ(DravikServerConfigCache::sharedInstance().findListConfig("Order", "L1"), nullptr);
        // The request itself was still sent exactly once.
        EXPECT_EQ(server_.requestCount(), 1u);
    }
}

// A dealloc notification naming a different screen must not detach this request's delegate.
TEST_F(ServerTest, ADeallocOfAnotherScreenKeepsTheDelegate) {
    server_.reply("getApps", FakeServer::Reply::success(Value::array()));
    auto screen = recorder();
    auto other = recorder();
    DravikServerJsonDAO::create()->getAppsAsync(screen);  // nobody else holds the request
    // The notification carries the other recorder's address, which does not match the one the
    // request holds.
    base::NotificationCenter::defaultCenter().post("viewControllerDealloc", other.get());
    ASSERT_TRUE(waitForCalls(*screen));
    EXPECT_EQ(screen->successes.size(), 1u);
}

// An exception thrown from the caller's success handler is caught and reported back to the same
// delegate as an error.
TEST_F(ServerTest, AnExceptionInTheCallersSuccessHandlerComesBackAsCode100) {
    server_.reply("getFormData", FakeServer::Reply::success(json(R"({"data":{}})")));
    auto delegate = recorder();
    delegate->onSuccess = [](const Value&) { throw base::Exception("NSRangeException", "index 3 beyond bounds"); };
    DravikServerJsonDAO::create()->getFormDataAsync_layoutName_key_isEditable_delegate("Order", "F1", "K1", "1",
                                                                                       delegate);
    // Two calls are awaited: the success that throws, then the error that reports the exception.
    ASSERT_TRUE(waitForCalls(*delegate, 2));
    // Only the exception's message is passed on with code 100, not its name.
    EXPECT_EQ(delegate->errors, (std::vector<std::pair<std::string, std::string>>{{"100", "index 3 beyond bounds"}}));
}

// The synchronous form returns "res" or shows the failure through the error presenter.
TEST_F(ServerTest, SynchronousRequestsReturnTheResultOrShowTheFailure) {
    // The result field is what the synchronous getTree must return, with a default Value for any
    // failure. alertMessages lists the presenter's alert texts.
    struct Row {
        const char* name;
        std::function<void(FakeServer&)> setUp;
        Value result;
        std::vector<std::string> alertMessages;  // "*": any non-empty text
    };
    // A string or numeric code 0 returns "res". Any other code, including 4 (with no login box
    // here), returns a default Value and shows msg. A reply with no code is treated as not JSON
    // even when "res" is present, and an empty msg shows the no-message text.
    const std::vector<Row> rows = {
        {"code 0",
         [](FakeServer& s) { s.reply("getTree", FakeServer::Reply::success(json(R"([1])"))); },
         json("[1]"),
         {}},
        {"numeric code 0",
         [](FakeServer& s) {
             // A numeric 0 counts as success just like the string "0".
             s.reply("getTree", FakeServer::Reply::text(R"({"code":0,"res":[2]})", "application/json"));
         },
         json("[2]"),
         {}},
        {"another code",
         [](FakeServer& s) { s.reply("getTree", FakeServer::Reply::error("5", "无权限")); },
         Value(),
         {"无权限"}},
        {"code 4 shows no login box",
         [](FakeServer& s) { s.reply("getTree", FakeServer::Reply::error("4", "请登录")); },
         Value(),
         {"请登录"}},
        {"not JSON",
         [](FakeServer& s) { s.injectFault("getTree", FakeServer::Faults::body("<html/>")); },
         Value(),
         {DravikServerJsonDAO::kNotJsonMessage}},
        {"no code, words of success",
         [](FakeServer& s) {
             // Success-sounding words and a "res" member are not enough without a code.
             s.reply("getTree", FakeServer::Reply::text(R"({"msg":"保存成功","res":[3]})", "application/json"));
         },
         Value(),
         {DravikServerJsonDAO::kNotJsonMessage}},
        {"a code without a message",
         [](FakeServer& s) { s.reply("getTree", FakeServer::Reply::error("5", "")); },
         Value(),
         {DKErrorManagement::kNoMessageText}},
        {"dropped connection",
         [](FakeServer& s) { s.injectFault("getTree", FakeServer::Faults::drop()); },
         Value(),
         {"*"}},
        {"a redirect is not the answer, whatever its body says",
         [](FakeServer& s) {
             // The fault rewrites the reply into a 302 redirect whose body would otherwise pass as
             // success. The alert shows the fixed server-error text instead.
             s.injectFault("getTree", [](FakeServer::Reply& r) {
                 r.status = 302;
                 r.body = R"({"code":0,"res":[2]})";
                 r.header("Location", "/login.jsp");
             });
         },
         Value(),
         {"服务器响应错误。"}},
    };
    // Alerts and faults are reset per row; requests are not, since their count is never checked
    // here.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_.clearFaults();
        ui::AlertView::removeAll();
        row.setUp(server_);
        // The synchronous call returns its value directly, so no loop pumping is needed before
        // comparing.
        EXPECT_EQ(DravikServerJsonDAO::create()->getTree_queryFilter("T1", ""), row.result);
        auto messages = alertMessages();
        // A lone "*" accepts any single non-empty alert message.
        if (row.alertMessages == std::vector<std::string>{"*"}) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_FALSE(messages[0].empty());
        } else {
            EXPECT_EQ(messages, row.alertMessages);
        }
    }
}

// Cookies the servlet sets go back to it, and only cookies that match the servlet's address.
TEST_F(ServerTest, CookiesTravelOnlyToTheirOwnServer) {
    // The session cookie arrives on the getTree reply; the later getApps reply sets none.
    server_.reply("getTree", FakeServer::Reply::success(Value::array()).header("Set-Cookie", "JSESSIONID=s1; Path=/"));
    server_.reply("getApps", FakeServer::Reply::success(Value::array()));
    // A cookie for a different domain sits in the shared jar and must not travel to the servlet.
    net::Cookie foreign;
    foreign.name = "partner";
    foreign.value = "p1";
    foreign.domain = "partner.example";
    net::CookieJar::shared().setCookie(foreign);

    // No cookies are reported before any servlet reply has set one.
    EXPECT_FALSE(DravikServerJsonDAO::getCookies().has_value());
    // The synchronous call is enough to pick up the Set-Cookie from its reply.
    DravikServerJsonDAO::create()->getTree_queryFilter("T1", "");
    ASSERT_TRUE(DravikServerJsonDAO::getCookies().has_value());

    auto delegate = recorder();
    DravikServerJsonDAO::create()->getAppsAsync(delegate);
    ASSERT_TRUE(waitForCalls(*delegate));
    auto rq = server_.lastRequest();
    // Only the name and value of the session cookie are sent. The Path attribute and the foreign
    // cookie are both left out.
    EXPECT_EQ(rq.header("Cookie"), "JSESSIONID=s1");
    // The Cookie header follows Content-Type; its presence is already proven by the value check
    // above.
    EXPECT_GT(indexOfHeader(rq, "Cookie"), indexOfHeader(rq, "Content-Type"));
}

TEST_F(ServerTest, AServerWithAnUntrustedCertificateIsRefused) {
    // A second fake server is created with its own options and started alongside the fixture's
    // server.
    testing::FakeServer secure(testing::FakeServer::Options{0, true});
    secure.start();
    secure.reply("getApps", FakeServer::Reply::success(Value::array()));
    // The servlet address is switched to the second server, so the following request goes there.
    DravikServerJsonDAO::setServerServletUrl(secure.servletUrl());
    auto delegate = recorder();
    DravikServerJsonDAO::create()->getAppsAsync(delegate);
    // The request fails with code 99, and the success reply registered for getApps never reaches
    // the delegate.
    ASSERT_TRUE(waitForCalls(*delegate));
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].first, "99");
    EXPECT_TRUE(delegate->successes.empty());
}
