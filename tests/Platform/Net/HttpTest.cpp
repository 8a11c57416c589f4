/*
 * Tests the net HTTP client against FakeServer in two ways: the asynchronous Connection, whose
 * callbacks are driven by the main RunLoop with a virtual clock, and sendSynchronous. runAsync and
 * runSync turn either path's result into one Outcome, so each HttpBothWays test checks the same
 * expectations once per Mode. The Http fixture resets the run loop, clears the shared cookie jar,
 * starts the server and makes a per-process temp directory. TearDown stops the server, resets the
 * loop, removes any extra CA bundle and deletes the directory, so no test leaves state behind for
 * the next one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/Base/RunLoop.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/Net/Http.h"
#include "testing/FakeServer.h"

namespace {

using testing::FakeServer;
using Reply = FakeServer::Reply;
using Faults = FakeServer::Faults;

enum class Mode { Async, Sync };

// Counts didReceiveResponse calls in responses, so tests can check that exactly one response is
// reported, for example after a redirect. Each entry in sent holds the three numbers of one
// upload-progress call: bytes sent in that call, the running total, and the expected total.
struct Outcome {
    std::optional<net::Response> response;
    std::string body;
    std::optional<net::Error> error;
    bool finished = false;
    int responses = 0;
    std::vector<std::array<std::int64_t, 3>> sent;
};

// Waits end on their event; the deadline is only a backstop against a hang.
constexpr double kBackstop = 60;

// The handlers write into o and done by reference. The connection is held in a local until the
// loop has seen finish or failure, or the backstop has passed, so it ends no earlier than the
// exchange.
Outcome runAsync(net::Request request) {
    Outcome o;
    bool done = false;
    net::ConnectionHandlers h;
    h.didReceiveResponse = [&](const net::Response& r) {
        o.response = r;
        ++o.responses;
    };
    h.didReceiveData = [&](std::string_view chunk) { o.body += chunk; };
    h.didSendBodyData = [&](std::int64_t a, std::int64_t b, std::int64_t c) { o.sent.push_back({a, b, c}); };
    h.didFinishLoading = [&] { o.finished = done = true; };
    h.didFailWithError = [&](const net::Error& e) {
        o.error = e;
        done = true;
    };
    auto connection = net::Connection::start(std::move(request), h);
    // The deadline is counted on the loop's clock, which SetUp makes virtual.
    base::RunLoop::main().runUntil([&] { return done; }, kBackstop);
    return o;
}

// The synchronous result maps to a finish when it has no error. A status of 0 means no response
// arrived, so response stays empty. Otherwise exactly one response is counted.
Outcome runSync(const net::Request& request) {
    Outcome o;
    net::Result r = net::sendSynchronous(request);
    if (r.error) o.error = r.error;
    else o.finished = true;
    if (r.response.status) o.response = r.response, o.responses = 1;
    o.body = r.body;
    return o;
}

// Reads in binary mode so the bytes compare exactly, NULs included.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Http : public ::testing::Test {
protected:
    // The loop is reset before the virtual clock is turned on, so leftover timers or sources from
    // an earlier test cannot fire. With a virtual clock, asynchronous timeouts move only when
    // advance() is called.
    void SetUp() override {
        base::RunLoop::main().reset();
        base::RunLoop::main().setVirtualClock(true);
        net::CookieJar::shared().clear();
        server.start();
        dir = std::filesystem::temp_directory_path() / ("net-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    // Clearing the extra CA bundle undoes what the HTTPS test sets, so later tests do not trust
    // the test server's certificate.
    void TearDown() override {
        server.stop();
        base::RunLoop::main().reset();
        net::setExtraCaBundle("");
        std::filesystem::remove_all(dir);
    }
    // Only the URL is set; tests add method, body and headers themselves.
    net::Request get(const std::string& path) const {
        net::Request r;
        r.url = server.baseUrl() + path;
        return r;
    }
    FakeServer server;
    std::filesystem::path dir;
};

// ---- behaviour shared by the asynchronous and the synchronous path ----

class HttpBothWays : public Http, public ::testing::WithParamInterface<Mode> {
protected:
    Outcome run(const net::Request& r) { return GetParam() == Mode::Async ? runAsync(r) : runSync(r); }
};

// The client must send exactly the caller's headers, in the caller's order, after Host. That
// includes a caller-given Content-Length, which must not be duplicated, and an empty X-Empty. The
// body mixes UTF-8, NUL and 0xFF bytes and runs past 3000 bytes, so adding an Expect field would
// break the expected header list.
TEST_P(HttpBothWays, SendsExactlyTheGivenHeadersInOrderAndTheBodyIntact) {
    std::string body = "{\"opt\":\"login\",\"req\":{\"uid\":\"张三\"}}";
    body += std::string("\0\x01\xff", 3) + std::string(3000, 'x');  // binary, and long enough for curl's Expect
    server.route("/echo", [](const FakeServer::RecordedRequest& rq) {
        return Reply::text(rq.body).header("X-One", "1").header("Set-Cookie", "a=1").header("Set-Cookie", "b=2");
    });
    net::Request r = get("/echo");
    r.method = "POST";
    r.body = body;
    r.headers = {{"Content-Length", std::to_string(body.size())},
                 {"Accept", "application/json"},
                 {"Content-Type", "application/x-www-form-urlencoded"},
                 {"X-Empty", ""}};
    Outcome o = run(r);
    ASSERT_TRUE(o.finished) << (o.error ? o.error->description : "");
    auto rq = server.lastRequest();
    EXPECT_EQ(rq.method, "POST");
    EXPECT_EQ(rq.headerNames(), (std::vector<std::string>{"Host", "Content-Length", "Accept", "Content-Type", "X-Empty"}));
    EXPECT_EQ(rq.header("Accept"), "application/json");
    EXPECT_EQ(rq.header("X-Empty"), "");
    EXPECT_EQ(rq.body, body);
    ASSERT_TRUE(o.response);
    EXPECT_EQ(o.response->status, 200);
    EXPECT_EQ(o.body, body);
    // Repeated Set-Cookie fields stay separate and in order instead of being merged.
    EXPECT_EQ(net::headerValues(o.response->headers, "Set-Cookie"), (std::vector<std::string>{"a=1", "b=2"}));
    // The response keeps the server's header order; the server's first field is Content-Type.
    EXPECT_EQ(o.response->headers.front().name, "Content-Type");
    EXPECT_EQ(o.responses, 1);
}

TEST_P(HttpBothWays, AddsNoHeaderOfItsOwnToAPlainGetOrPost) {
    ::setenv("http_proxy", "http://127.0.0.1:1", 1);  // must not be used
    Outcome o = run(get("/nothing"));
    net::Request post = get("/nothing");
    post.method = "POST";
    post.body = "k=v";
    Outcome p = run(post);
    ::unsetenv("http_proxy");
    ASSERT_TRUE(o.finished && p.finished);
    EXPECT_EQ(server.request(0).headerNames(), std::vector<std::string>{"Host"});
    // A body adds only Content-Length; the client adds no Content-Type or other field of its own.
    EXPECT_EQ(server.request(1).headerNames(), (std::vector<std::string>{"Host", "Content-Length"}));
    EXPECT_EQ(server.request(1).body, "k=v");
}

// 4xx and 5xx statuses arrive as a finished exchange with their response and body, not as an
// error.
TEST_P(HttpBothWays, ErrorStatusesAreDeliveredNotFailed) {
    server.injectFault("/broken", Faults::status(500, "boom"));
    for (auto [path, status, body] : {std::tuple{"/missing", 404, "not found"}, std::tuple{"/broken", 500, "boom"}}) {
        Outcome o = run(get(path));
        EXPECT_TRUE(o.finished) << path;
        ASSERT_TRUE(o.response) << path;
        EXPECT_EQ(o.response->status, status);
        EXPECT_EQ(o.body, body);
    }
}

// A dropped connection and a 5000-byte page cut after 100 bytes both fail as ConnectionLost. A
// head of 120 fields of 1000 bytes each, and a single 150 KiB field line, both fail as
// HeaderTooLarge. No case may also report a finish.
TEST_P(HttpBothWays, BrokenRepliesAreFailures) {
    server.addPage("/page", std::string(5000, 'p'));
    server.injectFault("/dropped", Faults::drop());
    server.injectFault("/page", Faults::truncate(100));
    server.route("/huge-head", [](const FakeServer::RecordedRequest&) {
        Reply r = Reply::text("x");
        for (int i = 0; i < 120; ++i) r.header("X-Filler-" + std::to_string(i), std::string(1000, 'f'));
        return r;
    });
    server.route("/huge-line", [](const FakeServer::RecordedRequest&) {
        return Reply::text("x").header("X-Filler", std::string(150 * 1024, 'f'));
    });
    struct Case {
        const char* path;
        net::Error::Kind kind;
    } cases[] = {{"/dropped", net::Error::Kind::ConnectionLost},
                 {"/page", net::Error::Kind::ConnectionLost},
                 {"/huge-head", net::Error::Kind::HeaderTooLarge},
                 {"/huge-line", net::Error::Kind::HeaderTooLarge}};
    for (const auto& c : cases) {
        Outcome o = run(get(c.path));
        ASSERT_TRUE(o.error) << c.path;
        EXPECT_FALSE(o.finished) << c.path;
        EXPECT_EQ(o.error->kind, c.kind) << c.path << ": " << o.error->description;
        EXPECT_FALSE(o.error->description.empty());
    }
    // a port nobody listens on
    net::Request r;
    // Connecting to port 1 is refused, which must map to CannotConnect rather than a timeout.
    r.url = "http://127.0.0.1:1/";
    Outcome refused = run(r);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->kind, net::Error::Kind::CannotConnect);
}

TEST_P(HttpBothWays, OversizedBodiesAndPeersThatSpeakNoHttpFailWithTheirKind) {
    // kCap is 1 MiB. /big is one byte over it and /fits is exactly at it, so the test shows the
    // cap is inclusive.
    constexpr std::size_t kCap = 1 << 20;
    server.addPage("/big", std::string(kCap + 1, 'b'));
    server.addPage("/fits", std::string(kCap, 'f'));
    // These pages are placeholders; their faults below supply what is actually sent.
    server.addPage("/endless", "");
    server.addPage("/banner", "");
    server.injectFault("/endless", Faults::endless("{\"code\":\"0\",\"res\":\"", "xxxxxxxx"));
    server.injectFault("/banner", Faults::raw("SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n"));
    struct Case {
        const char* path;
        std::size_t cap;
        bool toFile;
        std::optional<net::Error::Kind> kind;  // none: the body arrives whole
        const char* text;
    } cases[] = {
        {"/big", kCap, false, net::Error::Kind::BodyTooLarge, "资源超过了最大大小。"},
        {"/endless", kCap, false, net::Error::Kind::BodyTooLarge, "资源超过了最大大小。"},
        {"/fits", kCap, false, std::nullopt, ""},
        {"/big", 0, false, std::nullopt, ""},
        {"/big", kCap, true, std::nullopt, ""},  // a file transfer is not capped
        {"/banner", 0, false, net::Error::Kind::BadResponse, "服务器响应错误。"},
    };
    // A cap of 0 lets the 1 MiB + 1 body through, so 0 means no cap. A body saved to a file
    // ignores the cap. A peer that answers with a banner instead of an HTTP status line fails as
    // BadResponse. Each failure carries its fixed localized description.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap) + (c.toFile ? " to a file" : ""));
        net::Request r = get(c.path);
        r.maxBodyBytes = c.cap;
        r.timeout = 30;
        if (c.toFile) r.saveTo = (dir / "saved").string();
        Outcome o = run(r);
        if (c.kind) {
            ASSERT_TRUE(o.error);
            EXPECT_EQ(o.error->kind, *c.kind) << o.error->description;
            EXPECT_EQ(o.error->description, c.text);
            // Even when the body fails, what was already passed to the caller stays within the
            // cap.
            EXPECT_LE(o.body.size(), c.cap);  // nothing past the cap was handed on
        } else {
            ASSERT_TRUE(o.finished) << (o.error ? o.error->description : "");
            // /fits arrives as kCap bytes; the /big cases arrive as kCap + 1 bytes, in memory or
            // in the file.
            EXPECT_EQ(c.toFile ? readFile((dir / "saved").string()).size() : o.body.size(),
                      std::string_view(c.path) == "/fits" ? kCap : kCap + 1);
        }
    }
}

// A reader that wants only the leading part of a body gets exactly that part, and the exchange
// finishes there: a body without an end, or one the server breaks off further on, still
// finishes; a body kept in a file is not cut.
TEST_P(HttpBothWays, OnlyTheWantedPartOfABodyIsRead) {
    const std::string start = "{\"code\":\"0\",\"res\":\"";
    const std::string big(1 << 20, 'b');
    server.addPage("/endless", "");
    server.injectFault("/endless", Faults::endless(start, "xxxxxxxx"));
    server.addPage("/broken", big);
    server.injectFault("/broken", Faults::truncate(big.size() / 2));
    server.addPage("/small", "abc");
    server.addPage("/big", big);
    // Traced cases: wanting 1000 bytes of the endless body gives its first 1000 bytes, start
    // included. Wanting 0 gives nothing. The body broken off at 512 KiB still finishes, because
    // 1000 bytes come before the break. Wanting 1000 of "abc", or exactly 3, gives "abc". npos
    // gives everything. A file transfer never asks and is saved whole.
    struct Case {
        const char* path;
        std::size_t wanted;
        bool toFile;
        std::string body;  // what arrives, in memory or in the file
    } cases[] = {
        {"/endless", 1000, false, (start + std::string(1000, 'x')).substr(0, 1000)},
        {"/endless", 0, false, ""},
        {"/broken", 1000, false, big.substr(0, 1000)},
        {"/small", 1000, false, "abc"},
        {"/small", 3, false, "abc"},
        {"/big", std::string::npos, false, big},
        {"/big", 1000, true, big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " wanted " + std::to_string(c.wanted) + (c.toFile ? " to a file" : ""));
        net::Request r = get(c.path);
        // The cap is set to 1 MiB, which the endless body would exceed. So a finish here proves
        // the client stopped reading at the wanted length instead of running into the cap.
        r.maxBodyBytes = big.size();  // an endless body would pass it
        r.timeout = 30;
        if (c.toFile) r.saveTo = (dir / "saved").string();
        int asked = 0, askedStatus = 0;
        // bodyWanted is asked once, with the response, before any body is passed on. Its answer
        // limits what is read.
        r.bodyWanted = [&](const net::Response& response) {
            ++asked;
            askedStatus = response.status;
            return c.wanted;
        };
        Outcome o = run(r);
        ASSERT_TRUE(o.finished) << o.error->description;
        EXPECT_EQ(o.responses, 1);
        EXPECT_EQ(asked, c.toFile ? 0 : 1);
        if (!c.toFile) { EXPECT_EQ(askedStatus, 200); }
        EXPECT_TRUE((c.toFile ? readFile((dir / "saved").string()) : o.body) == c.body)
            << (c.toFile ? readFile((dir / "saved").string()) : o.body).size() << " bytes";
    }
    // Wanting all the cap allows is wanting it all: a body past the cap still fails, and is not
    // cut at the cap and passed off as complete.
    net::Request r = get("/endless");
    // Wanting exactly the cap must not make a capped read look complete: the endless body still
    // goes past the cap and fails as BodyTooLarge.
    r.maxBodyBytes = big.size();
    r.timeout = 30;
    r.bodyWanted = [&](const net::Response&) { return big.size(); };
    Outcome o = run(r);
    EXPECT_FALSE(o.finished);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->kind, net::Error::Kind::BodyTooLarge);
}

// The first POST leaves a kept-alive connection. The second one is dropped by the server after it
// was received. It must fail instead of being sent again on a new connection, so the server counts
// 2 requests, not 3. The fault applies once, so the third POST succeeds.
TEST_P(HttpBothWays, APostIsSentAtMostOnceWhenAKeptConnectionDies) {
    server.route("/save", [](const FakeServer::RecordedRequest&) { return Reply::text("saved"); });
    net::Request post = get("/save");
    post.method = "POST";
    post.body = "{\"opt\":\"modifyPassword\"}";
    ASSERT_TRUE(run(post).finished);  // leaves a kept-alive connection behind
    server.injectFault("/save", Faults::drop(), 1);
    Outcome o = run(post);
    ASSERT_TRUE(o.error) << "the request was sent again and answered";
    EXPECT_EQ(o.error->kind, net::Error::Kind::ConnectionLost);
    EXPECT_EQ(o.error->description, "网络连接已中断。");
    EXPECT_EQ(server.requestCount(), 2u);
    // the next call goes out normally
    EXPECT_TRUE(run(post).finished);
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_P(HttpBothWays, CookiesOfALoginGoBackOnlyToMatchingUrls) {
    // The cookie is limited to the /tolva path. The second login sends it back, so the servlet URL
    // lies under that path.
    server.reply("login", Reply::success({{"ok", 1}}).header("Set-Cookie", "JSESSIONID=abc123; Path=/tolva; HttpOnly"));
    net::Request login;
    login.url = server.servletUrl();
    login.method = "POST";
    login.body = R"({"opt":"login","req":{}})";
    ASSERT_TRUE(run(login).finished);
    // The first login has no cookie yet, so no Cookie field may be added.
    EXPECT_FALSE(server.lastRequest().header("Cookie"));

    net::Request again = login;
    run(again);
    EXPECT_EQ(server.lastRequest().header("Cookie"), "JSESSIONID=abc123");
    run(get("/other"));  // outside the cookie's path
    EXPECT_FALSE(server.lastRequest().header("Cookie"));
    net::Request otherHost;
    // Same address and port, but a different host name. Cookies match by host name, so none is
    // sent.
    otherHost.url = "http://localhost:" + std::to_string(server.port()) + "/tolva/x";  // another host name
    run(otherHost);
    EXPECT_FALSE(server.lastRequest().header("Cookie"));
    // A caller-supplied Cookie field replaces the jar's cookie instead of being merged with it.
    net::Request own = again;  // a caller's own Cookie field wins
    own.headers = {{"Cookie", "mine=1"}};
    run(own);
    EXPECT_EQ(server.lastRequest().header("Cookie"), "mine=1");
    EXPECT_EQ(server.lastRequest().headerNames().size(), 3u);  // Host, Cookie, Content-Length
}

// A file already holding 10000 bytes must be truncated, not overwritten from the start. Otherwise
// old bytes would remain after "fresh content". A missing parent directory is not created; it
// fails as FileError.
TEST_P(HttpBothWays, DownloadIntoAFileTruncatesWhatWasThere) {
    std::string path = (dir / "out.bin").string();
    std::ofstream(path) << std::string(10000, 'o');
    server.addPage("/file", "fresh content");
    net::Request r = get("/file");
    r.saveTo = path;
    Outcome o = run(r);
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(readFile(path), "fresh content");

    r.saveTo = (dir / "no-such-dir" / "x").string();
    Outcome bad = run(r);
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(bad.error->kind, net::Error::Kind::FileError);
}

// Through the proxy, the recorded proxy request carries the absolute URI and the caller's headers.
// The origin then sees only the path and query as its target.
TEST_P(HttpBothWays, ThroughTheForwardProxy) {
    int proxyPort = server.startProxy();
    server.addPage("/via", "from origin");
    net::Request r = get("/via?x=1");
    r.proxy = "127.0.0.1:" + std::to_string(proxyPort);
    r.headers = {{"X-Req", "1"}};
    Outcome o = run(r);
    ASSERT_TRUE(o.finished) << (o.error ? o.error->description : "");
    EXPECT_EQ(o.body, "from origin");
    auto proxied = server.proxyRequests();
    ASSERT_EQ(proxied.size(), 1u);
    EXPECT_EQ(proxied[0].absoluteUri, server.baseUrl() + "/via?x=1");
    EXPECT_EQ(proxied[0].header("X-Req"), "1");
    EXPECT_EQ(server.lastRequest().target, "/via?x=1");

    // Names under .invalid never resolve, so this body can only come from the proxy's own route
    // table.
    server.addProxyRoute("http://operator.invalid/ad", Reply::text("from table"));
    r.url = "http://operator.invalid/ad";
    EXPECT_EQ(run(r).body, "from table");
}

TEST_P(HttpBothWays, HttpsVerifiesTheCertificate) {
    // Port 0 lets the server pick a free port; true makes it serve HTTPS with its own CA.
    FakeServer secure(FakeServer::Options{0, true});
    secure.start();
    secure.addPage("/s", "secret");
    net::Request r;
    r.url = secure.baseUrl() + "/s";
    Outcome untrusted = run(r);
    ASSERT_TRUE(untrusted.error);
    EXPECT_EQ(untrusted.error->kind, net::Error::Kind::Tls);
    // The server records no request, so the client failed during verification, before sending
    // anything.
    EXPECT_EQ(secure.requestCount(), 0u);

    // Adding the server's CA certificate makes the same URL succeed. TearDown removes it again.
    net::setExtraCaBundle(secure.caCertificatePath());
    Outcome trusted = run(r);
    ASSERT_TRUE(trusted.finished) << (trusted.error ? trusted.error->description : "");
    EXPECT_EQ(trusted.body, "secret");
}

// Without followRedirects, the 302 is delivered as the result and only one request is made. With
// it, only the final response is reported: once, with the new URL. The cookie set on the 302 is
// stored and sent to the new location.
TEST_P(HttpBothWays, FollowsRedirectsOnlyWhenAsked) {
    server.route("/old", [](const FakeServer::RecordedRequest&) {
        return Reply::withStatus(302).header("Location", "/new").header("Set-Cookie", "moved=1");
    });
    server.addPage("/new", "new place");
    net::Request r = get("/old");
    Outcome stay = run(r);
    ASSERT_TRUE(stay.response);
    EXPECT_EQ(stay.response->status, 302);
    EXPECT_EQ(stay.response->header("Location"), "/new");
    EXPECT_EQ(server.requestCount(), 1u);

    r.followRedirects = true;
    Outcome moved = run(r);
    ASSERT_TRUE(moved.response);
    EXPECT_EQ(moved.response->status, 200);
    EXPECT_EQ(moved.responses, 1);
    EXPECT_EQ(moved.body, "new place");
    EXPECT_EQ(moved.response->url, server.baseUrl() + "/new");
    EXPECT_EQ(server.lastRequest().header("Cookie"), "moved=1");  // stored from the first reply
}

// The parameter becomes the test name suffix, Async or Sync.
INSTANTIATE_TEST_SUITE_P(Paths, HttpBothWays, ::testing::Values(Mode::Async, Mode::Sync),
                         [](const auto& info) { return info.param == Mode::Async ? "Async" : "Sync"; });

// ---- the asynchronous path ----

TEST_F(Http, StreamsAnUploadFromAFileWithProgress) {
    std::string path = (dir / "upload.bin").string();
    std::string content;
    // Builds 300000 bytes from i * 7 cut to a char, so every byte value occurs and order mistakes
    // show up.
    for (int i = 0; i < 300000; ++i) content += static_cast<char>(i * 7);
    std::ofstream(path, std::ios::binary) << content;
    net::Request r;
    r.url = server.servletUrl();
    r.method = "POST";
    r.bodyFile = path;
    // The File-Action value is an already-encoded header naming the upload location that is read
    // back from the server below.
    r.headers = {{"File-Action", "YWN0aW9uPXVwbG9hZDtsb2NhdGlvbj1hLmJpbg=="}, {"Connection", "Keep-Alive"}};
    Outcome o = runAsync(r);
    ASSERT_TRUE(o.finished) << (o.error ? o.error->description : "");
    EXPECT_EQ(server.uploaded("a.bin"), content);
    // The body comes from the file, so the client must set Content-Length to the file's size.
    EXPECT_EQ(server.lastRequest().header("Content-Length"), std::to_string(content.size()));
    ASSERT_FALSE(o.sent.empty());
    std::int64_t sum = 0;
    // Every progress call must extend the running total by exactly its own byte count and report
    // the full size. If the first call sent 1000 bytes, it would report {1000, 1000, 300000}.
    for (auto& s : o.sent) {
        sum += s[0];
        EXPECT_EQ(s[1], sum);
        EXPECT_EQ(s[2], static_cast<std::int64_t>(content.size()));
    }
    EXPECT_EQ(sum, static_cast<std::int64_t>(content.size()));

    // An unreadable body file fails through the callback as FileError.
    r.bodyFile = (dir / "missing").string();
    Outcome missing = runAsync(r);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->kind, net::Error::Kind::FileError);
}

// The stall and the timeout are both 60 on the loop's virtual clock. After advance(59) nothing has
// failed. After 2 more, 61 is past 60, so the exchange fails as TimedOut and the connection counts
// as done.
TEST_F(Http, TimesOutOnTheLoopClockWhileTheServerStalls) {
    server.injectFault("/stall", Faults::delay(60));
    std::optional<net::Error> error;
    net::ConnectionHandlers h;
    h.didFailWithError = [&](const net::Error& e) { error = e; };
    h.didFinishLoading = [] { ADD_FAILURE() << "finished"; };
    net::Request r = get("/stall");
    r.timeout = 60;
    auto c = net::Connection::start(r, h);
    // The loop is turned until the request has reached the server, so the stall is under way
    // before time is advanced.
    ASSERT_TRUE(server.runLoopUntilRequests(1));
    base::RunLoop::main().advance(59);
    EXPECT_FALSE(error);
    base::RunLoop::main().advance(2);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, net::Error::Kind::TimedOut);
    EXPECT_TRUE(c->isDone());
}

// A body that has all come in by the time the loop turns is handed on over several rounds, a
// bounded part in each, whole and in order, and only then does the exchange finish.
TEST_F(Http, ALargeBodyIsHandedOnABoundedPartARound) {
    // At least 4 MiB of "0,1,2,...", so a missing, repeated or reordered part changes the joined
    // text.
    std::string body;
    for (int i = 0; body.size() < (4u << 20); ++i) body += std::to_string(i) + ",";
    server.addPage("/large", body);
    std::string got;
    std::size_t round = 0, most = 0;
    bool finished = false;
    net::ConnectionHandlers h;
    h.didReceiveData = [&](std::string_view chunk) {
        got += chunk;
        round += chunk.size();
    };
    h.didFinishLoading = [&] { finished = true; };
    h.didFailWithError = [&](const net::Error& e) { ADD_FAILURE() << e.description; };
    net::Request r = get("/large");
    // The cap equals the body's size, so the cap itself does not fail the exchange.
    r.maxBodyBytes = body.size();
    auto c = net::Connection::start(r, h);
    ASSERT_TRUE(server.runLoopUntilRequests(1));
    // The server has sent it all well before this many rounds are turned.
    for (int turns = 0; !finished && turns < 100000; ++turns) {
        // round counts only the bytes handed on in this one turn of the loop.
        round = 0;
        base::RunLoop::main().runOnce(10);
        most = std::max(most, round);
    }
    ASSERT_TRUE(finished);
    EXPECT_TRUE(got == body);
    // No single turn may hand on more than 512 KiB; the rest must wait for later turns.
    EXPECT_LE(most, 512u * 1024) << "one round handed on " << most << " bytes";
}

// start() never calls a handler itself, not even for a URL it cannot use; that failure comes on a
// later turn of the loop. After cancel(), whether called inside didReceiveResponse or before
// anything arrived, no further callback follows. Another full exchange is run each time so the
// loop turns long after any late callback would have come.
TEST_F(Http, NothingIsDeliveredFromWithinStartOrAfterCancel) {
    server.addPage("/p", std::string(200000, 'd'));
    int calls = 0;
    net::ConnectionHandlers counting;
    counting.didReceiveResponse = [&](const net::Response&) { ++calls; };
    counting.didReceiveData = [&](std::string_view) { ++calls; };
    counting.didFinishLoading = [&] { ++calls; };
    counting.didFailWithError = [&](const net::Error&) { ++calls; };

    // not even a failure to start comes out of start() itself
    net::Request bad = get("/p");
    bad.url = "not a url";
    auto failing = net::Connection::start(bad, counting);
    EXPECT_EQ(calls, 0);
    base::RunLoop::main().runUntil([&] { return calls > 0; }, kBackstop);
    EXPECT_EQ(calls, 1);

    // cancelled once the response arrived: no data and no end follow
    calls = 0;
    std::unique_ptr<net::Connection> c;
    net::ConnectionHandlers h = counting;
    h.didReceiveResponse = [&](const net::Response&) {
        ++calls;
        c->cancel();
    };
    c = net::Connection::start(get("/p"), h);
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return calls == 1; }, kBackstop));
    ASSERT_TRUE(runAsync(get("/p")).finished);  // the loop runs on well past the first exchange
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(c->isDone());

    // cancelled before anything arrived
    calls = 0;
    auto quiet = net::Connection::start(get("/p"), counting);
    quiet->cancel();
    ASSERT_TRUE(runAsync(get("/p")).finished);
    EXPECT_EQ(calls, 0);
}

// Each round destroys the connection inside one chosen callback. after counts any callback that
// comes later and must stay 0. The failure case uses a dropped connection, because that is what
// reaches didFailWithError.
TEST_F(Http, TheOwnerMayDropTheConnectionInsideAnyCallback) {
    server.addPage("/p", std::string(200000, 'd'));
    server.injectFault("/gone", Faults::drop());
    enum Where { InResponse, InData, InFinish, InFail };
    for (Where where : {InResponse, InData, InFinish, InFail}) {
        std::unique_ptr<net::Connection> c;
        int after = 0;
        bool dropped = false;
        auto drop = [&](Where here) {
            if (dropped) {
                ++after;
                return;
            }
            if (here == where) {
                c.reset();
                dropped = true;
            }
        };
        net::ConnectionHandlers h;
        h.didReceiveResponse = [&](const net::Response&) { drop(InResponse); };
        h.didReceiveData = [&](std::string_view) { drop(InData); };
        h.didFinishLoading = [&] { drop(InFinish); };
        h.didFailWithError = [&](const net::Error&) { drop(InFail); };
        c = net::Connection::start(get(where == InFail ? "/gone" : "/p"), h);
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return dropped; }, kBackstop)) << where;
        ASSERT_TRUE(runAsync(get("/p")).finished);
        EXPECT_EQ(after, 0) << where;
    }
}

// The finish handler captures the shared_ptr, so the running connection keeps owner alive. Once
// the exchange is done, the connection must release its handlers, and with them the owner.
TEST_F(Http, AConnectionKeepsItsOwnerAliveOnlyUntilItEnds) {
    server.addPage("/p", "x");
    auto owner = std::make_shared<int>(1);
    std::weak_ptr<int> watch = owner;
    net::ConnectionHandlers h;
    h.didFinishLoading = [owner] {};
    auto c = net::Connection::start(get("/p"), std::move(h));
    owner.reset();
    EXPECT_FALSE(watch.expired());
    base::RunLoop::main().runUntil([&] { return c->isDone(); }, kBackstop);
    EXPECT_TRUE(watch.expired());
}

// One connection is under way and one failed to start, with its failure still pending.
// cancelAllConnections must mark both done, release both owners held in h.owner, and deliver no
// callback for either.
TEST_F(Http, CancellingEveryConnectionTellsNobodyAndLetsTheOwnersGo) {
    server.addPage("/p", std::string(200000, 'd'));
    int calls = 0;
    std::vector<std::weak_ptr<int>> owners;
    std::vector<std::unique_ptr<net::Connection>> running;
    for (const char* url : {"/p", "not a url"}) {  // one under way, one that failed to start
        net::ConnectionHandlers h;
        h.didReceiveResponse = [&](const net::Response&) { ++calls; };
        h.didReceiveData = [&](std::string_view) { ++calls; };
        h.didFinishLoading = [&] { ++calls; };
        h.didFailWithError = [&](const net::Error&) { ++calls; };
        auto owner = std::make_shared<int>(1);
        owners.push_back(owner);
        h.owner = std::move(owner);
        net::Request r = get("/p");
        // Paths starting with "/" go to the server; the other entry is used as the URL itself.
        r.url = url[0] == '/' ? r.url : url;
        running.push_back(net::Connection::start(r, std::move(h)));
    }
    net::cancelAllConnections();
    for (auto& c : running) EXPECT_TRUE(c->isDone());
    for (auto& o : owners) EXPECT_TRUE(o.expired());
    ASSERT_TRUE(runAsync(get("/p")).finished);  // the loop runs on well past both
    EXPECT_EQ(calls, 0);
}

TEST_F(Http, DownloadHelperIsAPlainGet) {
    server.addPage("/skins.zip", "PK-bytes");
    std::string path = (dir / "skins.dat").string();
    bool done = false;
    net::ConnectionHandlers h;
    h.didFinishLoading = [&] { done = true; };
    // download() saves the body at the given path and sends it as a GET.
    auto c = net::download(server.baseUrl() + "/skins.zip", path, h);
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, kBackstop));
    EXPECT_EQ(readFile(path), "PK-bytes");
    EXPECT_EQ(server.lastRequest().method, "GET");
}

// The synchronous path does not use the loop's virtual clock. A 0.3-second timeout against a
// longer stall must fail as TimedOut within 5 seconds of real time.
TEST_F(Http, SynchronousTimeOutIsRealTime) {
    server.injectFault("/slow", Faults::delay(30));
    net::Request r = get("/slow");
    r.timeout = 0.3;
    auto t0 = std::chrono::steady_clock::now();
    net::Result result = net::sendSynchronous(r);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, net::Error::Kind::TimedOut);
    EXPECT_LT(took, 5.0);
}

}  // namespace
