// The re-login box shown for an expired login (reply code 4), and the login it leads to.
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/Login/LoginBox.h"
#include "Classes/Server/DravikServerDAO.h"
#include "tests/Classes/Login/LoginFixture.h"

namespace login_test {
namespace {

using testing::FakeServer;

// A caller that records what its request reported.
struct Recorder : DKServer2ViewDelegate {
    // Each failure report is kept as "code:message", so a single expired-login reply should leave
    // exactly one entry here.
    std::vector<std::string> errors;
    int successes = 0;
    // Counts success callbacks; the expired-login test expects this to stay at zero.
    bool getDataFromServerSuccess(const base::Value&) override {
        ++successes;
        return true;
    }
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override {
        errors.push_back(code + ":" + message);
        return true;
    }
};

// Scans the visible alerts for the first one that is a LoginBox and returns nullptr when there is
// none, which is what the waits below poll on.
std::shared_ptr<LoginBox> shownBox() {
    for (const auto& alert : ui::AlertView::visibleAlerts())
        if (auto box = std::dynamic_pointer_cast<LoginBox>(alert)) return box;
    return nullptr;
}

TEST_F(LoginTest, ExpiredLoginShowsTheBoxWhichLogsInAgain) {
    // The seed sets the member and user before start-up reads the settings; the re-login later
    // takes its member from here, not from the box.
    launch({{"isSavePassword", true}}, [](DKUserDefaults& d) {
        d.setCurrent_PartyId("m01");
        d.setCurrent_UserId("u01");
    });
    // Reply code "4" on the list request is what brings up the re-login box.
    server_.reply("getListData", FakeServer::Reply::error("4", "登录已失效"));
    auto caller = std::make_shared<Recorder>();
    DravikServerDAO::sharedInstance().getListDataAsync_layoutName_queryFilter_page_delegate(
        "dto", "layout", base::Value::object(), 1, caller);
    robot().waitFor([] { return shownBox() != nullptr; }, "the re-login box");
    // One more tick lets the caller's error callback run before its reports are checked.
    robot().advance(1);

    // The request that met the expired login is told so.
    EXPECT_EQ(caller->errors, (std::vector<std::string>{"4:登录已失效"}));
    EXPECT_EQ(caller->successes, 0);

    auto box = shownBox();
    EXPECT_TRUE(robot().hasText("用户登录"));

    // The fields are checked user first, and the box stays until both are filled.
    struct Case {
        const char* user;
        const char* password;
        const char* error;
    };
    // User is checked first: both empty and only the password filled both give the user message,
    // and "u02" with no password gives the password message.
    const Case cases[] = {{"", "", "用户名不能为空!"}, {"", "x", "用户名不能为空!"}, {"u02", "", "密码不能为空!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        box->userIdField()->setText(c.user);
        box->passwordField()->setText(c.password);
        robot().tap(box->loginButton());
        EXPECT_TRUE(alertShows(c.error));
        // The count is two because the LoginBox is itself among the visible alerts, alongside the
        // single error.
        EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 2u) << "one error at a time";
        // Dismissing the error before the next case keeps the alert count at two for every case.
        robot().answerAlert("确定");
        EXPECT_TRUE(box->isVisible());
    }
    // None of the refused cases reached the server.
    EXPECT_TRUE(server_.requestsFor("login").empty());

    server_.reply("login", FakeServer::Reply::success({{"ldt", "9"}}));
    // The fields are cleared first so that what the robot types is their whole text.
    box->userIdField()->setText("");
    box->passwordField()->setText("");
    robot().tap(box->userIdField());
    robot().type("u02");
    robot().tap(box->passwordField());
    robot().type("pw2");
    robot().tap(box->loginButton());
    // The box hides on the tap itself, before any reply arrives.
    EXPECT_FALSE(box->isVisible());

    // The typed account logs in again on the current server for the current member.
    robot().waitForRequests(server_, "login");
    // The pid comes from the stored member "m01" and the uid and pwd from what was typed.
    EXPECT_EQ(server_.requestsFor("login")[0].req,
              (base::Value{{"pid", "m01"}, {"uid", "u02"}, {"pwd", "pw2"}, {"imei", "7.0"}, {"imsi", ""}}));
    // Polled, because the account is stored only once the asynchronous login reply is handled.
    robot().waitFor([&] { return settings().current_UserId() == "u02"; }, "the account to be stored");
    EXPECT_EQ(settings().current_Password(), "pw2");
    // A successful re-login pushes no menu screen.
    EXPECT_EQ(stack(), (std::vector<std::string>{"LoginController"})) << "the screens stay as they are";
}

TEST_F(LoginTest, CancelledBoxSendsNothing) {
    launch();
    server_.reply("getListData", FakeServer::Reply::error("4", "登录已失效"));
    auto caller = std::make_shared<Recorder>();
    DravikServerDAO::sharedInstance().getListDataAsync_layoutName_queryFilter_page_delegate(
        "dto", "layout", base::Value::object(), 1, caller);
    robot().waitFor([] { return shownBox() != nullptr; }, "the re-login box");
    auto box = shownBox();
    box->userIdField()->setText("u02");
    box->passwordField()->setText("pw2");
    // Cancel hides the box even though both fields are filled.
    robot().tap(box->cancelButton());
    EXPECT_FALSE(box->isVisible());
    // One tick gives any pending work the chance to send a login before the check.
    robot().advance(1);
    EXPECT_TRUE(server_.requestsFor("login").empty());
}

// Two boxes answered one after the other: each login is answered, the first one too.
TEST_F(LoginTest, TwoReLoginsAnsweredInTurnAreBothHeard) {
    // Only the member is seeded; both logins below are posted directly rather than typed into a
    // box.
    launch({{"isSavePassword", true}}, [](DKUserDefaults& d) { d.setCurrent_PartyId("m01"); });
    // "u02" gets error "7" after a 0.3 s delay, and every other user gets a success.
    server_.on("login", [](const base::Value& req, const FakeServer::RecordedRequest&) {
        if (base::textAt(req, "uid") == "u02") {
            FakeServer::Reply r = FakeServer::Reply::error("7", "密码错误");
            r.delay = 0.3;  // still on its way when the second login goes out
            return r;
        }
        return FakeServer::Reply::success({{"ldt", "9"}});
    });
    auto& center = base::NotificationCenter::defaultCenter();
    // Posting the notification twice, without any box, starts two logins back to back with the
    // given username and password.
    center.post(LoginBox::kNotification, nullptr, base::Value{{"username", "u02"}, {"password", "bad"}});
    center.post(LoginBox::kNotification, nullptr, base::Value{{"username", "u03"}, {"password", "pw3"}});
    // The second login finishes first, because the first one's reply is still delayed.
    robot().waitFor([&] { return settings().current_UserId() == "u03"; }, "the second login");
    // The first login's error still arrives and is shown after the second has succeeded.
    robot().waitFor([&] { return alertShows("密码错误"); }, "the answer to the first login");
    EXPECT_EQ(server_.requestsFor("login").size(), 2u);
}

}  // namespace
}  // namespace login_test
