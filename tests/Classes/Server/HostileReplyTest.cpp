// Broken and hostile servers answering the login through the real reply path: whatever comes
// back, the client does not crash, logs nobody in on anything but code "0", and shows one box
// the user can read and close.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Server/DravikServerDAO.h"
#include "ServerFixture.h"

namespace {

using testing::FakeServer;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// What a screen does with the answer: a success logs in, an error goes to the error presenter.
class LoginScreenStandIn : public DKServer2ViewDelegate {
public:
    bool getDataFromServerSuccess(const base::Value&) override {
        ++loggedIn;
        return true;
    }
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override {
        codes.push_back(code);
        DKErrorManagement::instance().doError_returnMessage(code, message);
        return true;
    }
    int loggedIn = 0;
    std::vector<std::string> codes;
};

struct Box {
    std::string title;
    std::string message;
};

}  // namespace

TEST_F(ServerTest, HostileLoginRepliesGiveOneBoxAndNoLogin) {
    const std::string notJson = DravikServerJsonDAO::kNotJsonMessage;
    const std::string overCap(DravikServerJsonDAO::kMaxReplyBytes + 1, ' ');
    auto body = [](std::string text) { return FakeServer::Faults::body(std::move(text), "application/json"); };
    // A redirect whose own body is a success envelope (a gateway sending the client to its login page).
    auto redirect = [](int status) -> FakeServer::Fault {
        return [status](FakeServer::Reply& r) {
            r.status = status;
            r.body = R"({"code":"0","res":{"app":[]}})";
            r.sharedBody.reset();
            r.header("Location", "/login.jsp");
        };
    };
    struct Case {
        const char* name;
        FakeServer::Fault fault;
        bool logsIn;
        std::string code;  // what the caller hears; empty when it logs in
        std::vector<Box> boxes;
    };
    const std::vector<Case> cases = {
        {"a message nested 100000 deep", body(R"({"code":"1","msg":)" + nested(100000) + "}"), false, "100",
         {{"异常提示", notJson}}},
        {"a menu nested 100000 deep", body(R"({"code":"0","res":{"app":)" + nested(100000) + "}}"), false, "100",
         {{"异常提示", notJson}}},
        {"code \"0\"", body(R"({"code":"0","res":{"app":[]}})"), true, "", {}},
        {"code 0", body(R"({"code":0,"res":{"app":[]}})"), true, "", {}},
        {"code \"abc\"", body(R"({"code":"abc","msg":"坏了"})"), false, "abc", {{"系统提示", "坏了"}}},
        // Without a usable code a reply is no answer: its "msg" is not shown, success words or not.
        {"code [0]", body(R"({"code":[0],"msg":"坏了"})"), false, "99", {{"系统提示", notJson}}},
        {"code {\"v\":0}", body(R"({"code":{"v":0},"msg":"坏了"})"), false, "99", {{"系统提示", notJson}}},
        {"code null", body(R"({"code":null,"msg":"坏了"})"), false, "99", {{"系统提示", notJson}}},
        {"code false", body(R"({"code":false,"msg":"坏了"})"), false, "99", {{"系统提示", notJson}}},
        {"no code", body(R"({"msg":"坏了","res":{"app":[]}})"), false, "99", {{"系统提示", notJson}}},
        {"no code, words of success", body(R"({"msg":"登录成功"})"), false, "99", {{"系统提示", notJson}}},
        {"a failure without a message", body(R"({"code":"1"})"), false, "1",
         {{"系统提示", DKErrorManagement::kNoMessageText}}},
        {"a failure whose message is blanks", body(R"({"code":"1","msg":" \n "})"), false, "1",
         {{"系统提示", DKErrorManagement::kNoMessageText}}},
        {"code null without a message", body(R"({"code":null,"res":{"app":[]}})"), false, "99",
         {{"系统提示", notJson}}},
        {"no code and an empty message", body(R"({"msg":""})"), false, "99", {{"系统提示", notJson}}},
        {"a 302 whose body says code \"0\"", redirect(302), false, "99", {{"系统提示", "服务器响应错误。"}}},
        {"a 301 whose body says code \"0\"", redirect(301), false, "99", {{"系统提示", "服务器响应错误。"}}},
        {"a 307 whose body says code \"0\"", redirect(307), false, "99", {{"系统提示", "服务器响应错误。"}}},
        {"code \"4\" shows the re-login box alone", body(R"({"code":"4","msg":"登录已过期"})"), false, "4",
         {{"\n\n\n\n", ""}}},
        {"a body over the cap", body(overCap), false, "99", {{"系统提示", "资源超过了最大大小。"}}},
        {"a body without an end", FakeServer::Faults::endless(R"({"code":"0","res":")", "xxxxxxxxxxxxxxxx"), false,
         "99", {{"系统提示", "资源超过了最大大小。"}}},
        {"a peer that is no web server", FakeServer::Faults::raw("SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n"), false, "99",
         {{"系统提示", "服务器响应错误。"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.clearFaults();
        ui::AlertView::removeAll();
        server_.injectFault("login", c.fault);
        auto screen = std::make_shared<LoginScreenStandIn>();
        DravikServerDAO::sharedInstance().loginAsync_userId_password_imei_imsi_acode_delegate(
            "p1", "u1", "secret", "", "", "", screen);
        ASSERT_TRUE(runUntil([&] { return screen->loggedIn + screen->codes.size() > 0; }));
        EXPECT_EQ(screen->loggedIn, c.logsIn ? 1 : 0);
        if (!c.logsIn) {
            EXPECT_EQ(screen->codes, std::vector<std::string>{c.code});
        }
        std::vector<std::string> titles, messages;
        for (const Box& b : c.boxes) titles.push_back(b.title), messages.push_back(b.message);
        EXPECT_EQ(alertTitles(), titles);
        EXPECT_EQ(alertMessages(), messages);
        EXPECT_FALSE(activityShown());
    }
}

// A reply that cannot be read says the same words on every path: a login, a layout or an option
// list, asked for with or without waiting; nested too deep or without a code alike.
TEST_F(ServerTest, AnUnreadableReplySaysOneTextOnEveryPath) {
    const std::string notJson = DravikServerJsonDAO::kNotJsonMessage;
    auto& dao = DravikServerDAO::sharedInstance();
    struct Path {
        const char* name;
        const char* opt;
        std::function<void(std::shared_ptr<LoginScreenStandIn>)> ask;  // a null screen: wait for the result
    };
    const std::vector<Path> paths = {
        {"login", "login",
         [&](auto s) { dao.loginAsync_userId_password_imei_imsi_acode_delegate("p1", "u1", "pw", "", "", "", s); }},
        {"a list layout", "getListConfig",
         [&](auto s) { dao.getListConfigAsync_layoutName_otherParams_delegate("Order", "L1", nullptr, s); }},
        {"a list layout, waited for", "getListConfig", [&](auto) { dao.getListConfig_layoutName("Order", "L2"); }},
        {"a form's option lists", "getFormData",
         [&](auto s) { dao.getFormDataAsync_layoutName_key_isEditable_delegate("Order", "F1", "K1", "1", s); }},
        {"a form's option lists, waited for", "getFormData",
         [&](auto) { dao.getFormData_layoutName_key_isEditable("Order", "F1", "K1", "1"); }},
    };
    struct Reply {
        const char* name;
        std::string body;
        std::string title;  // of the one box
    };
    const std::vector<Reply> replies = {
        {"options nested 100000 deep", R"({"code":"0","res":{"so":)" + nested(100000) + "}}", "异常提示"},
        {"a layout nested 100000 deep", R"({"code":"0","res":{"item":)" + nested(100000) + "}}", "异常提示"},
        {"not JSON", "<html><body>Service Unavailable</body></html>", "异常提示"},
        {"no code", R"({"msg":"操作成功","res":{"so":[]}})", "系统提示"},
    };
    for (const Path& path : paths) {
        for (const Reply& reply : replies) {
            SCOPED_TRACE(std::string(path.name) + ", " + reply.name);
            server_.clearFaults();
            ui::AlertView::removeAll();
            server_.injectFault(path.opt, FakeServer::Faults::body(reply.body, "application/json"));
            const std::size_t before = server_.requestCount();
            if (std::string(path.name).ends_with("waited for")) {
                path.ask(nullptr);
            } else {
                auto screen = std::make_shared<LoginScreenStandIn>();
                path.ask(screen);
                ASSERT_TRUE(runUntil([&] { return screen->loggedIn + screen->codes.size() > 0; }));
                EXPECT_EQ(screen->loggedIn, 0);
            }
            EXPECT_EQ(server_.requestCount(), before + 1);
            EXPECT_EQ(alertTitles(), std::vector<std::string>{reply.title});
            EXPECT_EQ(alertMessages(), std::vector<std::string>{notJson});
        }
    }
}

// A locked button or row whose message is missing still says why nothing happens.
TEST_F(ServerTest, ALockedItemWithoutItsMessageStillSaysWhy) {
    for (const char* item : {R"({"style":{"auth":true}})", R"({"style":{"auth":true,"auth_msg":"  "}})"}) {
        SCOPED_TRACE(item);
        ui::AlertView::removeAll();
        EXPECT_TRUE(DKErrorManagement::showAuthMessage(base::parseJson(item)));
        EXPECT_EQ(alertTitles(), std::vector<std::string>{"消息提示"});
        EXPECT_EQ(alertMessages(), std::vector<std::string>{DKErrorManagement::kNoAuthMessageText});
    }
}

// The memory a large reply takes while it is received and handled stays a small multiple of its
// size (it grew 40 to 100 times the reply before it was bounded). Measured in a child process,
// whose peak is its own, after a small reply has set up what every request shares (a reply of
// the cap's 32 MB shows no more and takes a quarter of a minute under the sanitizers).
TEST_F(ServerTest, ALargeReplyTakesASmallMultipleOfItsSize) {
    // A list reply of an eighth of the cap: rows of short texts, as lists and layouts are.
    std::string reply = R"({"code":"0","res":[)";
    const std::string row = R"({"id":"000000","name":"客户名称客户名称","city":"杭州","amount":"12345.67"},)";
    while (reply.size() + row.size() + 4 < DravikServerJsonDAO::kMaxReplyBytes / 8) reply += row;
    reply.back() = ']';
    reply += "}";
    server_.reply("getTree", FakeServer::Reply::text(reply, "application/json"));
    server_.injectFault("getTree", [](FakeServer::Reply& r) { r.body = R"({"code":"0","res":[]})"; }, 1);
    const double size = static_cast<double>(reply.size());
    reply.clear();
    reply.shrink_to_fit();

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        auto first = std::make_shared<LoginScreenStandIn>();
        auto small = DravikServerJsonDAO::create();
        small->getTreeAsync_queryFilter_delegate("T1", "", first);
        const bool warm = runUntil([&] { return !small->isRunning(); }) && first->loggedIn == 1;
        small.reset();
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        auto screen = std::make_shared<LoginScreenStandIn>();  // keeps no copy of the reply
        auto dao = DravikServerJsonDAO::create();
        dao->getTreeAsync_queryFilter_delegate("T1", "", screen);
        bool done = runUntil([&] { return !dao->isRunning(); });
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        long grown = warm && done && screen->loggedIn == 1 ? after.ru_maxrss - before.ru_maxrss : -1;
        (void)!::write(pipeFds[1], &grown, sizeof grown);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    long grownKb = -1;
    ASSERT_EQ(::read(pipeFds[0], &grownKb, sizeof grownKb), static_cast<ssize_t>(sizeof grownKb));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GE(grownKb, 0) << "the reply did not arrive whole";
    const double multiple = static_cast<double>(grownKb) * 1024 / size;
    std::printf("reply of %.1f MB: peak memory grew by %.1f MB, %.1f times the reply\n", size / 1048576,
                static_cast<double>(grownKb) / 1024, multiple);
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's red zones, quarantine and shadow memory add to the peak.
    EXPECT_LT(multiple, 16);
#else
    EXPECT_LT(multiple, 12);
#endif
}
