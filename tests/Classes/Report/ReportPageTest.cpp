// The report page: its address (a table), and the page against a FakeServer over HTTP as the
// menus and buttons open it: the session's own cookies only, straight to the server, a page that
// fails said in a box, and the way back.
#include <gtest/gtest.h>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/Form/Query/ReportViewController.h"
#include "Classes/Server/DKProxyHttpClient.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/NavigationController.h"
#include "testing/ClientScreenTest.h"
#include "testing/Json.h"

namespace {

using base::Value;
using testing::FakeServer;
using testing::json;

// Each expected address is `head` plus the encoded report id, then `&__present_type=` only when
// the type is non-empty, then one `name=value` pair per condition in order. The cases show the
// condition types as suffixes: "2" adds `_like`, "3" `_min`, "4" `_max`, "5" `_in`, and "1", "7"
// or no type the bare name. For example, `{"fld": "amount", "type": "3", "value": "100"}` becomes
// `&amount_min=100`.
TEST(ReportUrl, EachParameterIsEncodedOnItsOwn) {
    const std::string server = "http://127.0.0.1:8090";
    const std::string head = server + "/tolva/AppPageServlet?__action=forward_report&__report_def_id=";
    struct Case {
        const char* what;
        std::string reportDefId;
        std::string presentType;
        Value conditions;
        std::string expected;
    };
    // Type 5 given as a number acts like "5". Entries that are no objects are dropped, and a
    // numeric value 5 is written as `5`.
    const std::vector<Case> cases{
        {"no conditions", "R1", "", json("[]"), head + "R1"},
        {"none at all", "R1", "", nullptr, head + "R1"},
        {"a plain report", "R1", "",
         json(R"([{"fld": "name", "type": "2", "value": "abc"}, {"fld": "amount", "type": "3", "value": "100"}])"),
         head + "R1&name_like=abc&amount_min=100"},
        {"equal adds the name alone, belongs to adds _in, to adds _max", "R1", "",
         json(R"([{"fld": "a", "type": "1", "value": "1"}, {"fld": "b", "type": 5, "value": "2,3"},
                  {"fld": "c", "type": "4", "value": "9"}, {"fld": "d", "type": "7", "value": "x"}])"),
         head + "R1&a=1&b_in=2%2C3&c_max=9&d=x"},
        {"a relation: the related and the own name run together", "R1", "",
         json(R"([{"fld": "city", "rfld": "customer", "type": "1", "value": "松溪"}])"),
         head + "R1&citycustomer=%E6%9D%BE%E6%BA%AA"},
        {"a typed value stays one parameter", "R1", "",
         json(R"([{"fld": "name", "type": "1", "value": "a&__report_def_id=R9#x+y /z"}])"),
         head + "R1&name=a%26__report_def_id%3DR9%23x%2By%20%2Fz"},
        {"the report id and the presentation type are encoded too", "R 1&x", "pdf&y",
         json(R"([{"fld": "n", "type": "1", "value": ""}])"), head + "R%201%26x&__present_type=pdf%26y&n="},
        {"entries that are no conditions are left out", "R1", "", json(R"([7, "x", {"fld": "a", "value": 5}])"),
         head + "R1&a=5"},
    };
    // `reportUrl` is static and takes the server base apart from the path, so no fixture or
    // network is needed here.
    for (const auto& c : cases)
        EXPECT_EQ(ReportViewController::reportUrl(server, c.reportDefId, c.presentType, c.conditions), c.expected)
            << c.what;
}

// Runs the report screens against a FakeServer that serves real HTTP, so cookies, proxying and
// web-view loading go through the client's own paths.
class ReportPageTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        // Every request to the servlet path gets this page whatever its query, so one page serves
        // every report id; its title and cell texts are what the tests look for.
        server_.addPage("/tolva/AppPageServlet",
                        "<html><head><title>月度销售</title></head><body><table><tr><td>松溪百货</td><td>315.00</td></tr>"
                        "</table></body></html>");
    }

    // Runs a report action as a menu item or a button does, and waits for the page.
    std::shared_ptr<ReportViewController> open(const Value& action) {
        // The action is run with no parameters and no confirmation, onto `nav_`, as a menu item
        // would.
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(action, nullptr, std::nullopt, nav_);
        std::shared_ptr<ReportViewController> report;
        // The predicate stores the cast result in `report` as it checks it, so after the wait
        // `report` is the pushed page and the next wait can use it.
        robot().waitFor([&] { return (report = std::dynamic_pointer_cast<ReportViewController>(nav_->topViewController())) != nullptr; },
                        "the report page");
        // `webViewCtrl()` can be null until the page builds its web view, so it is checked before
        // `isLoading()`.
        robot().waitFor([&] { return report->webViewCtrl() && !report->webViewCtrl()->isLoading(); }, "the page's load");
        robot().advance(1.5);
        return report;
    }

    // Only requests for the page itself are kept, so commands such as `getReportConfig` do not
    // count toward the page totals.
    std::vector<FakeServer::RecordedRequest> pageRequests() const {
        std::vector<FakeServer::RecordedRequest> pages;
        for (const auto& r : server_.requests())
            if (r.path == "/tolva/AppPageServlet") pages.push_back(r);
        return pages;
    }
};

TEST_F(ReportPageTest, AMenuReportShowsThePageWithTheSessionsCookiesOnly) {
    // The operator's proxy is there, but the server's own pages do not go through it.
    server_.startProxy();
    // Requests to the server's port would now go through the proxy; the empty `proxyRequests()`
    // below shows the page request went straight to the server.
    DKProxyHttpClient::setOperatorForTesting("127.0.0.1", server_.proxyPort(), server_.port());
    net::CookieJar::shared().setCookieFromHeader(server_.baseUrl() + "/", "JSESSIONID=s1; Path=/");
    // This cookie's path `/other` does not cover the servlet path, so it must not be sent with the
    // page.
    net::CookieJar::shared().setCookieFromHeader(server_.baseUrl() + "/other/", "elsewhere=1; Path=/other");
    // This cookie belongs to another host, so it must not be sent with the page either.
    net::CookieJar::shared().setCookieFromHeader("http://partner.example/", "partner=2");
    auto root = nav_->viewControllers().front();
    auto report = open(json(R"({"actionType": "report", "rptid": "sales-month",
                                "qflt": [{"fld": "city", "type": "1", "value": "松溪"}]})"));

    const auto pages = pageRequests();
    ASSERT_EQ(pages.size(), 1u);
    // The query is what `reportUrl` builds for the same condition: type "1" gives the bare field
    // name with a percent-encoded value.
    EXPECT_EQ(pages[0].query, "__action=forward_report&__report_def_id=sales-month&city=%E6%9D%BE%E6%BA%AA");
    EXPECT_EQ(pages[0].header("Cookie").value_or(""), "JSESSIONID=s1") << "only the cookies of the report's address";
    EXPECT_TRUE(server_.proxyRequests().empty()) << "the session's cookie never passes the operator";
    EXPECT_NE(report->webViewCtrl()->text().find("松溪百货 315.00"), std::string::npos) << "the page is drawn";
    EXPECT_TRUE(robot().hasText("月度销售")) << "the page's title on the title bar";
    EXPECT_TRUE(report->hidesBottomBarWhenPushed());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    robot().tap(report->backImageButton());
    robot().advance(1);
    // The back button returns one screen, because no query form was pushed under the page.
    EXPECT_EQ(nav_->topViewController(), root) << "without a query form below: one screen back";
}

TEST_F(ReportPageTest, AReportWithoutQueryFieldsOpensAtOnce) {
    // An empty config has no query fields, so the `report_query` action goes straight to the page
    // instead of showing a form.
    server_.reply("getReportConfig", FakeServer::Reply::success(Value::object()));
    open(json(R"({"actionType": "report_query", "rptid": "R2"})"));
    const auto pages = pageRequests();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].query, "__action=forward_report&__report_def_id=R2");
}

// One failure, one box: the report's own words, or the web screen's when a page is too large to
// be shown.
TEST_F(ReportPageTest, APageThatFailsIsSaidInOneBoxAndTheScreenCanBeLeft) {
    // One byte over the web view's limit, so the page is refused with the size message rather than
    // the report's failure text.
    const std::string tooLarge(svc::WebView::kMaxDocumentBytes + 1, 'x');
    struct Case {
        const char* what;
        FakeServer::Fault fault;
        std::string box;
    };
    const std::vector<Case> cases{
        {"an error status", FakeServer::Faults::status(500, "<html><body>Internal Server Error</body></html>"),
         ReportViewController::kFailedMessage},
        {"a dropped connection", FakeServer::Faults::drop(), ReportViewController::kFailedMessage},
        {"a page larger than the web screen takes", FakeServer::Faults::body(tooLarge, "text/html"),
         "资源超过了最大大小。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every time: a GET on a connection that was dropped may be sent again.
        server_.injectFault("/tolva/AppPageServlet", c.fault);
        auto root = nav_->viewControllers().front();
        auto report = open(json(R"({"actionType": "report", "rptid": "R1"})"));
        std::vector<std::string> boxes;
        for (const auto& alert : ui::AlertView::visibleAlerts()) boxes.push_back(alert->message());
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        // The box is answered first so that the back button tap reaches the screen beneath it.
        robot().answerAlert("确定");
        robot().tap(report->backImageButton());
        robot().advance(1);
        EXPECT_EQ(nav_->topViewController(), root);
        // The fault is cleared so that the next case, and the next test, start against a working
        // page.
        server_.clearFaults();
    }
}

}  // namespace
