// The server double itself: what the client's tests rely on it to speak.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Platform/Base/Base64.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/Net/Http.h"
#include "testing/FakeServer.h"

namespace {

using testing::FakeServer;
using Reply = FakeServer::Reply;
using Faults = FakeServer::Faults;

// Each test gets a started server and an empty shared cookie jar, so cookies stored by one test's
// exchanges cannot turn up in the next one's requests.
class FakeServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        net::CookieJar::shared().clear();
        server.start();
    }
    // Sends one synchronous POST to the servlet URL. Cookie handling is off, so Set-Cookie fields
    // the server sends are not stored and no Cookie field is added to later requests.
    net::Result post(const std::string& body, net::Headers headers = {}) {
        net::Request r;
        r.url = server.servletUrl();
        r.method = "POST";
        r.body = body;
        r.headers = std::move(headers);
        r.handleCookies = false;
        return net::sendSynchronous(r);
    }
    // Wraps the command name and its arguments in the envelope {"opt": ..., "req": ...}, which is
    // the shape the server dispatches on.
    net::Result command(const std::string& opt, const base::Value& req = base::Value::object()) {
        return post(base::toJson(base::Value{{"opt", opt}, {"req", req}}));
    }
    // The target is appended to the base URL as it is, so it must begin with "/".
    net::Result get(const std::string& target) {
        net::Request r;
        r.url = server.baseUrl() + target;
        return net::sendSynchronous(r);
    }
    FakeServer server;
};

// Three sources answer a command, checked here: a handler registered with on(), a file named after
// the command in the fixture directory, or a default reply with code "99". The requests are
// recorded in order: 0 login, 1 getApps, 2 noSuch, 3 the body that is not JSON.
TEST_F(FakeServerTest, AnswersCommandsFromHandlersFixturesOrTheDefault) {
    // The process id in the name keeps test processes that run at the same time from sharing one
    // fixture directory.
    auto fixtures = std::filesystem::temp_directory_path() / ("fixtures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(fixtures);
    std::ofstream(fixtures / "getApps.json") << R"({"code":"0","msg":"","res":[{"id":"a1"}]})";
    server.setFixtureDir(fixtures.string());
    server.on("login", [](const base::Value& req, const FakeServer::RecordedRequest& rq) {
        EXPECT_EQ(rq.opt, "login");
        return Reply::success({{"echo", base::textAt(req, "uid")}});
    });

    // Reply::success puts its value under "res" and adds code "0" and an empty msg.
    EXPECT_EQ(base::parseJson(command("login", {{"uid", "u1"}}).body), base::parseJson(R"({"code":"0","msg":"","res":{"echo":"u1"}})"));
    EXPECT_EQ(base::parseJson(command("getApps").body)["res"][0]["id"], "a1");
    auto unknown = base::parseJson(command("noSuch").body);
    EXPECT_EQ(unknown["code"], "99");
    EXPECT_EQ(unknown["msg"], "unknown command: noSuch");
    EXPECT_EQ(base::parseJson(post("not json").body)["code"], "99");

    auto logins = server.requestsFor("login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].req, (base::Value{{"uid", "u1"}}));
    // Request 3 is the "not json" post. It is still recorded, but it is marked as not being an
    // envelope.
    EXPECT_FALSE(server.request(3).isEnvelope);
    std::filesystem::remove_all(fixtures);
}

// Each case sends a File-Action header and checks status, body and Content-Page. Preview of page 2
// of 3 pages gives "2/3". Download joins all three pages and has no Content-Page. Page 4 of 3 and
// an unknown location give 404.
TEST_F(FakeServerTest, TransfersByFileActionWithContentPage) {
    server.addPagedFile("doc-1", {"page one", "page two", "page three"});
    // The header value is base64 of semicolon-separated key=value pairs. The server decodes it and
    // parses the pairs.
    auto fileAction = [](const std::string& text) { return net::Headers{{"File-Action", base::base64Encode(text)}}; };

    struct Case {
        const char* text;
        int status;
        const char* body;
        std::optional<std::string> contentPage;
    } cases[] = {
        {"action=preview;location=doc-1;fileName=a.pdf;dataFrom=df;page=2;type=pdf", 200, "page two", "2/3"},
        {"action=download;location=doc-1;fileName=a.pdf;dataFrom=df", 200, "page onepage twopage three", std::nullopt},
        {"action=preview;location=doc-1;fileName=a.pdf;dataFrom=df;page=4", 404, "no such page", std::nullopt},
        {"action=download;location=nothing;fileName=b.pdf;dataFrom=df", 404, "no such file", std::nullopt},
    };
    for (const auto& c : cases) {
        net::Result r = post("", fileAction(c.text));
        ASSERT_TRUE(r.ok()) << c.text;
        EXPECT_EQ(r.response.status, c.status) << c.text;
        EXPECT_EQ(r.body, c.body) << c.text;
        EXPECT_EQ(r.response.header("Content-Page"), c.contentPage) << c.text;
    }
    // Request 0 is the first preview case. The recorded request keeps both the decoded text and
    // its parsed fields, including ones the server does not act on, such as dataFrom.
    auto first = server.request(0);
    EXPECT_EQ(first.fileActionText, cases[0].text);
    EXPECT_EQ(first.fileAction.at("page"), "2");
    EXPECT_EQ(first.fileAction.at("type"), "pdf");
    EXPECT_EQ(first.fileAction.at("dataFrom"), "df");

    // The length argument keeps the embedded NUL. Without it the literal would stop after "bin".
    // The stored upload must match all 7 bytes.
    net::Result up = post(std::string("bin\0ary", 7), fileAction("action=upload;location=up-7"));
    EXPECT_EQ(up.response.status, 200);
    EXPECT_EQ(server.uploaded("up-7"), std::string("bin\0ary", 7));

    // For file transfers, the fault is keyed by the action name rather than by a command name.
    server.injectFault("upload", Faults::status(500));
    EXPECT_EQ(post("x", fileAction("action=upload;location=up-8")).response.status, 500);
}

// A fault with a count applies to that many calls only. Here call 1 gets both the code fault and
// the header fault, call 2 gets only the header, and call 3 gets neither.
TEST_F(FakeServerTest, FaultsApplyAsOftenAsAsked) {
    server.reply("getApps", Reply::success(base::Value::array()));
    server.injectFault("getApps", Faults::code("4", "expired"), 1);
    server.injectFault("getApps", Faults::header("Set-Cookie", "s=1"), 2);
    auto first = command("getApps");
    EXPECT_EQ(base::parseJson(first.body)["code"], "4");
    EXPECT_EQ(first.response.header("Set-Cookie"), "s=1");
    auto second = command("getApps");
    EXPECT_EQ(base::parseJson(second.body)["code"], "0");
    EXPECT_EQ(second.response.header("Set-Cookie"), "s=1");
    EXPECT_FALSE(command("getApps").response.header("Set-Cookie"));

    // The injected body replaces the whole reply, so the client receives HTML where it expects the
    // JSON envelope.
    server.injectFault("logout", Faults::body("<html>oops</html>"));
    EXPECT_EQ(command("logout").body, "<html>oops</html>");
}

TEST_F(FakeServerTest, BuiltInEndpoints) {
    // The version reply is returned byte for byte, trailing CRLF included.
    server.setVersionReply("6#http://127.0.0.1/app\r\n");
    server.setVideoParseReply("http://video/1.mp4");
    server.setAdvertisements({{"img", {{{"img", "http://a/1.png"}, {"url", "http://a/1"}}}}});

    EXPECT_EQ(get("/webclient/query.do?action=queryversion&partyId=p_iphone").body, "6#http://127.0.0.1/app\r\n");
    EXPECT_EQ(server.lastRequest().queryItems().at("partyId"), "p_iphone");
    net::Result captcha = get("/tolva/tpcode?pid=p1");
    EXPECT_EQ(captcha.response.header("Content-Type"), "image/png");
    // Bytes 1 to 3 of a PNG file are "PNG", which follow the signature's first byte.
    EXPECT_EQ(captcha.body.substr(1, 3), "PNG");
    EXPECT_EQ(base::parseJson(get("/qvnl/servlet/qvnlImg?method=getImg").body)["img"][0]["url"], "http://a/1");

    net::Request stats;
    stats.url = server.baseUrl() + "/statistics/count";
    stats.method = "POST";
    // The server decodes the form body, so "u%201" is recorded as "u 1".
    stats.body = "partyId=p1&userId=u%201&version=1.0";
    EXPECT_EQ(net::sendSynchronous(stats).body, "1");
    EXPECT_EQ(server.lastRequest().form().at("userId"), "u 1");

    stats.url = server.baseUrl() + "/qvnl/VideoParse";
    stats.body = "url=http%3A%2F%2Fv%3Ftss%3Dno&cookie=a%3D1";
    EXPECT_EQ(net::sendSynchronous(stats).body, "http://video/1.mp4");
    EXPECT_EQ(server.lastRequest().form().at("url"), "http://v?tss=no");
}

// The server delay outlasts both the client timeout and the 5-second limit. So stop() must end the
// stalled exchange itself instead of waiting for it, and the client sees a failure.
TEST_F(FakeServerTest, StopsAtOnceWithARequestStalledAndFreesItsPort) {
    server.injectFault("/stall", Faults::delay(600));
    std::thread client([&] {
        net::Request r;
        r.url = server.baseUrl() + "/stall";
        r.timeout = 30;
        net::Result result = net::sendSynchronous(r);
        EXPECT_FALSE(result.ok());
    });
    // Waiting until the request is recorded makes sure stop() runs while the server is inside the
    // stall, not before the client connects.
    ASSERT_TRUE(server.waitForRequests(1));
    int port = server.port();
    auto t0 = std::chrono::steady_clock::now();
    server.stop();
    client.join();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 5.0);
    EXPECT_FALSE(server.isRunning());

    // A second server binding the same fixed port only succeeds if stop() released it.
    FakeServer again(FakeServer::Options{port, false});
    EXPECT_NO_THROW(again.start());
    EXPECT_EQ(again.port(), port);
}

}  // namespace
