// The picture-code road: the captcha screen opened by "nck", its image fetched in the login's
// session, the second "login" with "acode", and the stack afterwards.
#include <gtest/gtest.h>

#include <mutex>

#include "Classes/MainUI/UIController/Login/LoginCheckController.h"
#include "Platform/Services/WebView.h"
#include "tests/Classes/Login/LoginFixture.h"

namespace login_test {
namespace {

using testing::FakeServer;

class LoginCheckTest : public LoginTest {
protected:
    // "login" without a code asks for one; with a code it answers `codeReply`.
    void serveCodeLogin() {
        server_.on("login", [this](const base::Value& req, const FakeServer::RecordedRequest&) {
            if (!req.contains("acode"))
                return FakeServer::Reply::success({{"nck", 1}}).header("Set-Cookie", "JSESSIONID=s1; Path=/");
            std::lock_guard lock(mutex_);
            return codeReply_;
        });
    }
    void setCodeReply(FakeServer::Reply reply) {
        std::lock_guard lock(mutex_);
        codeReply_ = std::move(reply);
    }

    std::shared_ptr<LoginCheckController> checkScreen() {
        return std::dynamic_pointer_cast<LoginCheckController>(nav()->topViewController());
    }

    void openCheckScreen() {
        launch({{"isSavePassword", true}});
        serveCodeLogin();
        typeInto(box()->partyIdField(), "m01");
        typeInto(box()->userIdField(), "u01");
        typeInto(box()->pWordField(), "pw");
        robot().tap(box()->loginButton());
        waitForTop("LoginCheckController");
    }

    std::mutex mutex_;
    FakeServer::Reply codeReply_ = FakeServer::Reply::success(
        {{"ldt", "1"}, {"app", base::Value::array({base::Value{{"id", "a1"}, {"label", "财务"}}})}});
};

TEST_F(LoginCheckTest, CodeLoginEndsWithTheMenuRightAboveTheLoginScreen) {
    openCheckScreen();
    auto check = checkScreen();
    EXPECT_EQ(check->title(), "登录验证");
    EXPECT_EQ(check->userId(), "u01");
    // Nothing is stored before the code is checked.
    EXPECT_EQ(settings().current_UserId(), "");

    // The image is fetched in the session the first "login" opened.
    waitForRequestsTo("/tolva/tpcode", 1);
    auto image = requestsTo("/tolva/tpcode").front();
    EXPECT_EQ(image.query, "pid=m01");
    EXPECT_EQ(image.header("Cookie"), "JSESSIONID=s1");

    // An empty code is refused without a request.
    robot().tap("确定");
    EXPECT_TRUE(alertShows("请输入验证码！"));
    robot().answerAlert("确定");
    EXPECT_EQ(server_.requestsFor("login").size(), 1u);

    // A wrong code is shown; the screen stays.
    setCodeReply(FakeServer::Reply::error("2", "验证码错误"));
    typeInto(check->checkCode(), "0000");
    robot().tap("确定");
    robot().waitFor([&] { return alertShows("验证码错误"); }, "the wrong-code error");
    robot().answerAlert("确定");
    EXPECT_EQ(nav()->topViewController(), check);

    // "刷新" asks for the same image again.
    robot().tap("刷新");
    waitForRequestsTo("/tolva/tpcode", 2);
    EXPECT_EQ(requestsTo("/tolva/tpcode")[1].target, image.target);

    // Blanks are a code like any other.
    setCodeReply(FakeServer::Reply::success(
        {{"ldt", "1"}, {"app", base::Value::array({base::Value{{"id", "a1"}, {"label", "财务"}}})}}));
    check->checkCode()->setText(" 7a ");
    check.reset();  // the stack alone holds the screen, as in the application
    robot().tap("确定");
    waitForTop("MenuController");

    auto logins = server_.requestsFor("login");
    ASSERT_EQ(logins.size(), 3u);
    EXPECT_EQ(logins[2].req, (base::Value{{"pid", "m01"}, {"uid", "u01"}, {"pwd", "pw"}, {"imei", "7.0"},
                                          {"imsi", ""}, {"acode", " 7a "}}));
    EXPECT_EQ(logins[2].header("Cookie"), "JSESSIONID=s1");
    EXPECT_EQ(stack(), (std::vector<std::string>{"LoginController", "MenuController"}));
    EXPECT_EQ(settings().current_UserId(), "u01");
    EXPECT_EQ(settings().current_Password(), "pw");

    // The screen is gone, but its statistics post still arrives.
    waitForRequestsTo("/statistics/count", 1);
    EXPECT_EQ(requestsTo("/statistics/count")[0].form()["userId"], "u01");
}

TEST_F(LoginCheckTest, ReLoginButtonReturnsToTheLoginScreenAfterConfirming) {
    openCheckScreen();
    robot().tap("重新登录");
    EXPECT_TRUE(alertShows("确定重新登录?"));
    robot().answerAlert("取消");
    EXPECT_EQ(nav()->topViewController()->className(), "LoginCheckController");

    robot().tap("重新登录");
    robot().answerAlert("确定");
    robot().advance(1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"LoginController"}));
}

}  // namespace
}  // namespace login_test
