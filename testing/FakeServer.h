#pragma once
// FakeServer: a stand-in for the server web application, on 127.0.0.1 at a port of its own
// (ephemeral unless given), serving from its own threads while a test runs the client.
//
// It speaks what the client speaks to the real server:
// - the JSON servlet at servletPath: a POST whose body is {"opt": command, "req": parameters},
//   answered by a handler or a fixture file per command with {"code","msg","res"}; unknown
//   commands get {"code":"99","msg":"unknown command: <opt>"};
// - file transfers on the same path, described by the "File-Action" header (Base64 of
//   "action=..;location=..[;fileName=..;dataFrom=..[;page=..][;type=..]]"): an upload's body is
//   stored under its location; a download serves a registered file, or one page of it with the
//   reply header "Content-Page: <page>/<page count>", else what was uploaded to its location;
// - static pages, the captcha image ("/tolva/tpcode?pid=.."), the version query
//   ("/webclient/query.do?action=queryversion"), the statistics form ("/statistics/count",
//   answered "1"), the operator's advertisement list ("/qvnl/servlet/qvnlImg?method=getImg")
//   and video-address service ("/qvnl/VideoParse", form fields "url" and "cookie");
// - optionally a forward HTTP proxy on a second port, which records absolute-URI requests and
//   answers them from a table or passes them on to targets on 127.0.0.1;
// - optionally HTTPS, with a certificate for 127.0.0.1 signed by a throw-away authority made
//   at start (caCertificatePath() is that authority, for tests that trust it).
//
// Every request is recorded (method, target, header fields in order, body, decoded envelope
// and File-Action fields). Faults can be injected per command, transfer action or path: any
// status, another body, delays, a connection dropped without a reply, a body cut short of its
// Content-Length, extra header fields such as Set-Cookie, bytes that are not HTTP, a body without
// an end, sent as fast as it goes or a few bytes at a time.
//
// Handlers run on the server's threads; whatever they touch must be safe for that. stop()
// (and the destructor) ends every thread and frees the ports, also while a reply is being
// delayed.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Base/Value.h"

namespace testing {

class FakeServer {
public:
    static constexpr const char* servletPath = "/tolva/MobileCommunicationServletV4";

    using Fields = std::vector<std::pair<std::string, std::string>>;

    struct RecordedRequest {
        std::size_t index = 0;
        double time = 0;          // seconds since start()
        std::string method;
        std::string target;       // as on the request line
        std::string path;         // percent-encoding kept
        std::string query;        // without "?"
        Fields headers;           // in order, as received
        std::string body;
        std::string absoluteUri;  // requests received by the proxy
        // The servlet's JSON envelope, when the body is one.
        bool isEnvelope = false;
        std::string opt;
        base::Value req;
        // The decoded "File-Action" header, when present.
        std::string fileActionText;
        std::map<std::string, std::string> fileAction;

        std::optional<std::string> header(const std::string& name) const;  // first, any case
        std::vector<std::string> headerNames() const;
        std::map<std::string, std::string> form() const;         // body as key=value&...
        std::map<std::string, std::string> queryItems() const;
    };

    struct Reply {
        int status = 200;
        std::string body;
        // When set, sent in place of `body` without a copy (the served files use it).
        std::shared_ptr<const std::string> sharedBody;
        std::string contentType = "application/json;charset=UTF-8";
        Fields headers;                       // extra fields, sent after Content-Type/Length
        double delay = 0;                     // seconds before answering
        bool drop = false;                    // close the connection without answering
        std::optional<std::size_t> truncateAt;  // send only this many body bytes, then close
        std::optional<std::string> raw;       // send these bytes instead of an HTTP reply, then close
        std::optional<std::string> endless;   // after the head and body, these bytes again and
                                              // again until the peer goes (no Content-Length)
        double trickle = 0;                   // with `endless`: once every so many seconds, not
                                              // as fast as they go

        static Reply envelope(const std::string& code, const std::string& msg, const base::Value& res = nullptr);
        static Reply success(const base::Value& res) { return envelope("0", "", res); }
        static Reply error(const std::string& code, const std::string& msg) { return envelope(code, msg); }
        static Reply text(std::string body, std::string contentType = "text/plain;charset=UTF-8");
        static Reply withStatus(int status, std::string body = "");
        Reply& header(std::string name, std::string value);
    };

    // A change applied to a reply before it is sent.
    using Fault = std::function<void(Reply&)>;
    struct Faults {
        static Fault status(int status, std::string body = "");
        static Fault body(std::string body, std::string contentType = "text/html");  // e.g. not JSON
        static Fault code(std::string code, std::string msg);
        static Fault delay(double seconds);
        static Fault drop();
        static Fault truncate(std::size_t bytes);
        static Fault header(std::string name, std::string value);  // e.g. Set-Cookie
        static Fault raw(std::string bytes);   // e.g. another protocol's greeting
        static Fault endless(std::string start, std::string repeat);  // a body without an end
        // A body without an end that trickles: `start`, then `each` once every `interval` seconds.
        static Fault trickle(std::string start, std::string each, double interval);
    };

    using CommandHandler = std::function<Reply(const base::Value& req, const RecordedRequest&)>;
    using PathHandler = std::function<Reply(const RecordedRequest&)>;

    struct Options {
        int port = 0;        // 0: an ephemeral port
        bool https = false;
    };

    FakeServer();
    explicit FakeServer(Options options);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    void start();  // throws std::runtime_error when it cannot listen
    void stop();
    bool isRunning() const;
    int port() const;
    std::string baseUrl() const;     // "http://127.0.0.1:<port>" (https in HTTPS mode)
    std::string servletUrl() const;  // baseUrl() + servletPath

    // ---- the servlet ----
    void on(const std::string& opt, CommandHandler handler);
    void reply(const std::string& opt, Reply fixed);
    // Replies from "<dir>/<opt>.json" (an envelope) for commands without a handler.
    void setFixtureDir(const std::string& dir);

    // ---- file transfers ----
    void addFile(const std::string& location, std::string bytes);
    void addPagedFile(const std::string& location, std::vector<std::string> pages);
    std::optional<std::string> uploaded(const std::string& location) const;
    // Answers every transfer of `action` ("download", "preview", ...) instead of the files above.
    void onFileAction(const std::string& action, PathHandler handler);

    // ---- other endpoints ----
    void addPage(const std::string& path, std::string body, std::string contentType = "text/html;charset=UTF-8");
    // Answers every request to `path` (query aside), before the built-in endpoints.
    void route(const std::string& path, PathHandler handler);
    void setCaptchaImage(std::string bytes, std::string contentType = "image/png");
    void setVersionReply(std::string text);
    void setAdvertisements(base::Value list);  // the whole reply, {"img":[...]}
    void setVideoParseReply(std::string text);

    // ---- faults: `key` is a command, a transfer action ("upload", "download", "preview")
    // or a path; `times` < 0 applies to every later request ----
    void injectFault(const std::string& key, Fault fault, int times = -1);
    void clearFaults();

    // ---- the forward proxy ----
    int startProxy();  // returns its port
    int proxyPort() const;
    void addProxyRoute(const std::string& absoluteUri, Reply reply);
    std::vector<RecordedRequest> proxyRequests() const;

    // ---- HTTPS ----
    // PEM of the authority that signed the server's certificate; empty without HTTPS.
    std::string caCertificatePath() const;

    // ---- the record ----
    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    RecordedRequest request(std::size_t index) const;  // throws when there is none
    RecordedRequest lastRequest() const;
    std::vector<RecordedRequest> requestsFor(const std::string& opt) const;
    void clearRequests();
    // Blocks the calling thread until `count` requests were recorded (real time; the deadline is
    // only a backstop, as the robot's).
    bool waitForRequests(std::size_t count, double timeoutSeconds = 60) const;
    // Runs base::RunLoop::main() until `count` requests were recorded, for clients that send
    // from the loop.
    bool runLoopUntilRequests(std::size_t count, double timeoutSeconds = 60) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing
