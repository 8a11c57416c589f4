// The operator-directed HTTP client: every request goes to the operator's proxy as an
// absolute-URI request; callbacks come on the main loop, once, and never after the handle died.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "Classes/MainUI/UIController/Login/MenuController.h"

#include "WebFixture.h"

namespace web_test {
namespace {

using testing::FakeServer;

// The fixture sets its FakeServer's proxy as the operator, so DKProxyHttpClient reaches the server
// only through that proxy.
class ProxyClientTest : public WebTest {};

TEST_F(ProxyClientTest, GetGoesThroughTheProxyAsAnAbsoluteUri) {
    // The route is keyed by the absolute URI the client sends to the proxy.
    server_.addProxyRoute("http://ads.test/list?x=1", FakeServer::Reply::text("[1,2]", "application/json"));
    int successes = 0;
    std::string body;
    // The handle must live until the callback runs; dropping it cancels the transfer without a
    // callback, as the next test shows.
    auto handle = DKProxyHttpClient::get(
        "http://ads.test/list?x=1", 10,
        [&](const net::Response& r, const std::string& b) {
            ++successes;
            body = b;
            EXPECT_EQ(r.status, 200);
        },
        [&](const net::Error& e) { ADD_FAILURE() << e.description; });
    robot().waitFor([&] { return successes > 0; }, "the reply");
    // The predicate never holds, so this only lets 0.2 s pass to catch a second callback.
    robot().waitUntil([] { return false; }, 0.2);  // nothing more arrives
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(body, "[1,2]");
    auto seen = server_.proxyRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].absoluteUri, "http://ads.test/list?x=1");
    EXPECT_EQ(server_.requestCount(), 0u);  // nothing reached the server directly
}

TEST_F(ProxyClientTest, FailureIsReportedAndADeadHandleHearsNothing) {
    // The proxy refuses: the failure arrives once.
    DKProxyHttpClient::setOperatorForTesting("127.0.0.1", 1, server_.port());
    int failures = 0;
    auto handle = DKProxyHttpClient::get(
        "http://ads.test/", 5, [&](const net::Response&, const std::string&) { ADD_FAILURE(); },
        [&](const net::Error&) { ++failures; });
    robot().waitFor([&] { return failures > 0; }, "the failure");
    EXPECT_EQ(failures, 1);

    // A transfer whose handle is dropped ends without a callback.
    DKProxyHttpClient::setOperatorForTesting("127.0.0.1", server_.proxyPort(), server_.port());
    FakeServer::Reply slow = FakeServer::Reply::text("late");
    slow.delay = 0.3;
    server_.addProxyRoute("http://ads.test/slow", slow);
    bool called = false;
    auto dropped = DKProxyHttpClient::get(
        "http://ads.test/slow", 5, [&](const net::Response&, const std::string&) { called = true; },
        [&](const net::Error&) { called = true; });
    // The handle goes before the 0.3 s delay ends, and the 0.6 s wait outlasts that delay, so a
    // late callback would have set called.
    dropped.reset();
    robot().waitUntil([] { return false; }, 0.6);
    EXPECT_FALSE(called);
}

// An advertisement image is capped while it arrives: one without an end is stopped at the cap
// instead of filling memory until the time-out.
TEST_F(ProxyClientTest, ABodyOverItsCapIsStoppedWhileItArrives) {
    FakeServer::Reply endless = FakeServer::Reply::text("", "image/png");
    // The proxy repeats this 4096-byte chunk without end, so only the kMaxAdImageBytes cap passed
    // last can stop the transfer before the 30 s time-out.
    endless.endless = std::string(4096, 'x');
    server_.addProxyRoute("http://ads.test/endless.png", endless);
    std::optional<net::Error> failure;
    auto handle = DKProxyHttpClient::get(
        "http://ads.test/endless.png", 30, [&](const net::Response&, const std::string&) { ADD_FAILURE(); },
        [&](const net::Error& e) { failure = e; }, MenuController::kMaxAdImageBytes);
    robot().waitFor([&] { return failure.has_value(); }, "the transfer to stop at the cap");
    // The error kind tells the cap apart from a time-out or a network failure.
    EXPECT_EQ(failure->kind, net::Error::Kind::BodyTooLarge);
}

TEST_F(ProxyClientTest, PostFormSyncSendsAnEncodedUtf8Form) {
    server_.addProxyRoute("http://svc.test/parse", FakeServer::Reply::text("ok"));
    // Values with a space, & and =, and non-ASCII text must survive form encoding and come back as
    // the same strings on the fake proxy.
    auto body = DKProxyHttpClient::postFormSync("http://svc.test/parse", {{"url", "a b&c=d"}, {"cookie", "名=值;"}}, 5);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, "ok");
    auto seen = server_.proxyRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].absoluteUri, "http://svc.test/parse");
    EXPECT_EQ(seen[0].form().at("url"), "a b&c=d");
    EXPECT_EQ(seen[0].form().at("cookie"), "名=值;");
    EXPECT_NE(seen[0].header("Content-Type").value_or("").find("application/x-www-form-urlencoded"), std::string::npos);

    DKProxyHttpClient::setOperatorForTesting("127.0.0.1", 1, server_.port());
    // With the proxy refusing, the synchronous call returns an empty result instead of a body.
    EXPECT_FALSE(DKProxyHttpClient::postFormSync("http://svc.test/parse", {}, 5));
}

TEST_F(ProxyClientTest, OperatorSettingsFallBackToTheirDefaults) {
    DKProxyHttpClient::setOperatorForTesting("", 0, 0);
    EXPECT_EQ(DKProxyHttpClient::operatorHost(), "127.0.0.1");
    EXPECT_EQ(DKProxyHttpClient::proxyPort(), 4128);
    EXPECT_EQ(DKProxyHttpClient::servicePort(), 8088);
    EXPECT_EQ(DKProxyHttpClient::proxyAddress(), "127.0.0.1:4128");
}

}  // namespace
}  // namespace web_test
