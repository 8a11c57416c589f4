/*
 * Tests the automatic update check. It builds a version query from the edition number, member id
 * and update service in a constants dictionary, sends it as a GET on the main run loop, and parses
 * a reply of the form version#url. Only a higher whole-number version with an http or https URL
 * raises the update alert. Tapping the alert's single button opens the URL and terminates the
 * application, while failed queries end with no alert. The fixture records opened URLs and waits
 * out pending queries before teardown.
 */
#include "WidgetsFixture.h"

#include <filesystem>

#include "Classes/Core/HqRequestModel.h"
#include "Classes/Core/QxAutoUpdate.h"
#include "Platform/Base/Bundle.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Services/URLOpener.h"
#include "Platform/UI/Application.h"
#include "testing/FakeServer.h"
#include "testing/HeldPort.h"
#include "testing/BuildPaths.h"

namespace {

// Adds only the keys whose argument is non-empty, so a case can leave out the edition, the member
// (stored as a valid hidden-party entry) or the update service.
base::Value constants(const std::string& edition, const std::string& party, const std::string& service) {
    base::Value c = base::Value::object();
    if (!edition.empty()) c["editionNumber"] = edition;
    if (!party.empty()) c["LoginWithHidePartyId"] = {{"isValid", true}, {"PartyId", party}};
    if (!service.empty()) c[QxAutoUpdate::kUpdateServiceKey] = service;
    return c;
}

// Returns the alert only when exactly one is visible; none, or two or more, give null, so a
// duplicate offer also fails the check.
std::shared_ptr<ui::AlertView> onlyAlert() {
    auto alerts = ui::AlertView::visibleAlerts();
    return alerts.size() == 1 ? alerts.front() : nullptr;
}

class RecordingDelegate : public ui::ApplicationDelegate {
public:
    void applicationWillTerminate(ui::Application&) override { ++willTerminate; }
    int willTerminate = 0;
};

}  // namespace

class VersionCheckTest : public WidgetsTest {
protected:
    // The URL opener is reset and installed in the application, so openURL calls are recorded in
    // openedURLs.
    void SetUp() override {
        WidgetsTest::SetUp();
        svc::URLOpener::instance().reset();
        svc::URLOpener::installInApplication();
    }
    void TearDown() override {
        // A query may still be in flight. Waiting for it and draining the main loop lets its
        // callbacks run while the client and the opener still exist.
        HqRequestModel::waitForPendingGets(testing::Robot::kWaitBackstop);
        base::RunLoop::main().drain();
        svc::URLOpener::instance().reset();
        WidgetsTest::TearDown();
    }
};

TEST_F(VersionCheckTest, ReplyTable) {
    struct Case {
        const char* edition;
        const char* reply;
        bool offer;
        const char* updateUrl;
    };
    // The part before the first '#' must parse as a whole number greater than the edition; leading
    // blanks and '+' are allowed, while '1.5' and 'beta' never offer. The URL is trimmed of
    // surrounding blanks, has CR and LF removed from inside, and ends at a second '#'. Without
    // '#', or with nothing after it, the URL is empty. A URL is stored even when no offer follows,
    // but only an http or https scheme, in any case, can raise the alert.
    const Case cases[] = {
        {"5", "5#http://127.0.0.1/app", false, "http://127.0.0.1/app"},
        {"5", "6#http://127.0.0.1/app", true, "http://127.0.0.1/app"},
        {"5", "6#http://127.0.0.1/app\r\n", true, "http://127.0.0.1/app"},
        {"5", "6#  http://127.0.0.1/app \t ", true, "http://127.0.0.1/app"},
        {"5", "6#http://127.0.0.1/a\r\nb", true, "http://127.0.0.1/ab"},
        {"5", "6#http://127.0.0.1/app#more#text", true, "http://127.0.0.1/app"},
        {"5", "12#HTTPS://127.0.0.1/app", true, "HTTPS://127.0.0.1/app"},
        {"5", " +7#http://127.0.0.1/app", true, "http://127.0.0.1/app"},
        {"5", "4#http://127.0.0.1/app", false, "http://127.0.0.1/app"},
        {"1", "1.5#http://127.0.0.1/app", false, "http://127.0.0.1/app"},
        {"0", "beta#http://127.0.0.1/app", false, "http://127.0.0.1/app"},
        {"5", "6", false, ""},
        {"5", "", false, ""},
        {"5", "6#", false, ""},
        {"5", "6#javascript:alert(1)", false, "javascript:alert(1)"},
        {"5", "6#file:///etc/passwd", false, "file:///etc/passwd"},
        {"5", "6#127.0.0.1/app", false, "127.0.0.1/app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", reply \"" + c.reply + "\"");
        // Alerts from an earlier case are removed, so onlyAlert sees just this reply's offer.
        ui::AlertView::removeAll();
        auto check = QxAutoUpdate::initWithConstants(constants(c.edition, "abc", "http://127.0.0.1:1"));
        // The reply is handed straight to handleReply, so these cases involve no server.
        check->handleReply(c.reply);
        EXPECT_EQ(check->updateUrl(), c.updateUrl);
        auto alert = onlyAlert();
        ASSERT_EQ(alert != nullptr, c.offer);
        if (alert) {
            EXPECT_EQ(alert->title(), "检测到新版本");
            EXPECT_EQ(alert->message(), "新版本更稳定,请更新!");
            ASSERT_EQ(alert->numberOfButtons(), 1);
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "立即更新");
            // The single button is also the cancel button, so the alert gives no way to decline.
            EXPECT_EQ(alert->cancelButtonIndex(), 0);
        }
    }
    EXPECT_TRUE(svc::URLOpener::instance().openedURLs().empty()) << "nothing opens without the user's tap";
}

TEST_F(VersionCheckTest, QueryAddressComesFromTheConstants) {
    struct Case {
        const char* name;
        base::Value constants;
        std::string requestUrl;  // empty: the build does not check
    };
    // The query address is the service with any trailing slash dropped, then /webclient/query.do
    // with action=queryversion and the member id percent-encoded (a space as %20) with _iphone
    // appended. A missing member, edition or service turns the check off, and canCheck reports
    // that.
    const Case cases[] = {
        {"a full build", constants("5", "abc", "http://127.0.0.1:9"),
         "http://127.0.0.1:9/webclient/query.do?action=queryversion&partyId=abc_iphone"},
        {"service with a trailing slash", constants("5", "abc", "http://127.0.0.1:9/"),
         "http://127.0.0.1:9/webclient/query.do?action=queryversion&partyId=abc_iphone"},
        {"member that needs escaping", constants("5", "a b&c=d", "http://127.0.0.1:9"),
         "http://127.0.0.1:9/webclient/query.do?action=queryversion&partyId=a%20b%26c%3Dd_iphone"},
        {"no member", constants("5", "", "http://127.0.0.1:9"), ""},
        {"no edition number", constants("", "abc", "http://127.0.0.1:9"), ""},
        {"no update service", constants("5", "abc", ""), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto check = QxAutoUpdate::initWithConstants(c.constants);
        EXPECT_EQ(check->canCheck(), !c.requestUrl.empty());
        if (!c.requestUrl.empty()) {
            EXPECT_EQ(check->requestUrl(), c.requestUrl);
        }
    }
    // A number in the constants serves as the edition as well.
    base::Value numeric = constants("", "abc", "http://127.0.0.1:9");
    // A numeric editionNumber is read as its decimal text, so 7 becomes "7".
    numeric["editionNumber"] = 7;
    EXPECT_EQ(QxAutoUpdate::initWithConstants(numeric)->clientEditionNum(), "7");
}

TEST_F(VersionCheckTest, LaunchCheckAsksTheServiceAndTheOfferEndsTheApplication) {
    testing::FakeServer server;
    server.start();
    // The reply ends in CR LF, as a server line might; the URL opened later must come without it.
    server.setVersionReply("6#" + server.baseUrl() + "/download/app.ipa\r\n");

    // The check reads the bundle's constants itself.
    const auto bundle = app().dataRoot() / "bundle";
    std::filesystem::create_directories(bundle);
    base::Value c = constants("5", "abc", server.baseUrl());
    // start() takes its constants from DravikConstant.plist in the main bundle's resource path.
    // The file is therefore written to a fresh directory and the bundle pointed at it, and the
    // shared path is restored at the end.
    ASSERT_TRUE(base::PropertyList::writeXmlFile(c, (bundle / "DravikConstant.plist").string()));
    base::Bundle::main().setResourcePath(bundle.string());
    auto delegate = std::make_shared<RecordingDelegate>();
    ui::Application::shared().setDelegate(delegate);

    base::LogCapture log;
    // start hands back only a weak pointer, so the check must keep itself alive while its query is
    // pending and while its offer is shown.
    std::weak_ptr<QxAutoUpdate> weakCheck = QxAutoUpdate::start();
    ASSERT_FALSE(weakCheck.expired()) << "the query keeps the check alive";
    // The log line shows the edition, the member with _iphone appended, and the full request
    // address.
    EXPECT_TRUE(log.contains("客户端的版本是:5  会员名称是:abc_iphone   请求地址是:" + server.baseUrl() +
                             "/webclient/query.do?action=queryversion&partyId=abc_iphone"));

    robot().waitFor([] { return onlyAlert() != nullptr; }, "the update offer");
    const auto rq = server.lastRequest();
    EXPECT_EQ(rq.method, "GET");
    EXPECT_EQ(rq.path, "/webclient/query.do");
    EXPECT_EQ(rq.query, "action=queryversion&partyId=abc_iphone");
    EXPECT_FALSE(rq.header("Cookie")) << "no headers of the client's own";
    EXPECT_FALSE(weakCheck.expired()) << "the offer keeps the check alive";

    // Tapping the only button opens the URL without its CR LF and terminates the application
    // through the delegate exactly once; after the loop drains, the check has been freed.
    robot().answerAlert("立即更新");
    EXPECT_EQ(svc::URLOpener::instance().openedURLs(),
              std::vector<std::string>{server.baseUrl() + "/download/app.ipa"});
    EXPECT_TRUE(ui::Application::shared().isTerminated());
    EXPECT_EQ(delegate->willTerminate, 1) << "the normal termination path runs";
    base::RunLoop::main().drain();
    EXPECT_TRUE(weakCheck.expired());
    base::Bundle::main().setResourcePath(std::string(testing::sourceDir()) + "/Resources");
}

TEST_F(VersionCheckTest, FailedOrEmptyQueriesEndSilently) {
    testing::FakeServer server;
    server.start();
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // Each fault applies to one request only. A 500 answer whose body would otherwise offer an
    // update, a dropped connection and a reply not above the edition must all finish with no alert
    // and no termination.
    const Case cases[] = {
        {"status 500", [&] { server.injectFault("/webclient/query.do", testing::FakeServer::Faults::status(500, "6#http://127.0.0.1/x"), 1); }},
        {"dropped connection", [&] { server.injectFault("/webclient/query.do", testing::FakeServer::Faults::drop(), 1); }},
        {"version not higher", [&] { server.setVersionReply("5#http://127.0.0.1/x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto check = QxAutoUpdate::initWithConstants(constants("5", "abc", server.baseUrl()));
        check->getJSonDataFromServer();
        // isFinished turns true only once the query ends, so the test waits for it through the
        // robot.
        robot().waitFor([&] { return check->isFinished(); }, "the end of the check");
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
        EXPECT_FALSE(ui::Application::shared().isTerminated());
    }
    // A build that does not check sends nothing.
    const std::size_t before = server.requestCount();
    // With no edition number the check cannot run: getJSonDataFromServer finishes at once, and the
    // server's request count stays the same.
    auto silent = QxAutoUpdate::initWithConstants(constants("", "abc", server.baseUrl()));
    silent->getJSonDataFromServer();
    EXPECT_TRUE(silent->isFinished());
    EXPECT_EQ(server.requestCount(), before);
}

namespace {
// Counts this process's threads as the entries of /proc/self/task, as Linux lists them.
std::size_t threadCount() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                  std::filesystem::directory_iterator()));
}
}  // namespace

// The query is made on the main loop: there is no thread of its own left to post to the loop
// while the process ends. (A listening socket that never answers holds the query open without a
// server thread in this process.)
TEST_F(VersionCheckTest, TheQueryRunsOnTheMainLoopWithoutAThreadOfItsOwn) {
    testing::HeldPort listener;
    // The test needs a real listening port, so a port of 0 stops it here.
    ASSERT_NE(listener.port(), 0);
    const std::string service = "http://127.0.0.1:" + std::to_string(listener.port());

    // The count is taken before the check exists, so any worker thread the query started would
    // raise it.
    const std::size_t before = threadCount();
    auto check = QxAutoUpdate::initWithConstants(constants("5", "abc", service));
    check->getJSonDataFromServer();
    // The condition never holds, so this only lets 0.3 of the robot's time pass with the query
    // outstanding.
    robot().waitUntil([] { return false; }, 0.3);
    EXPECT_FALSE(check->isFinished());
    EXPECT_EQ(threadCount(), before) << "no thread while the query waits for its reply";
    listener.close();  // the waiting connection is reset
    // A reset connection ends the check like any other failure: finished, with no alert.
    robot().waitFor([&] { return check->isFinished(); }, "the end of the check");
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}
