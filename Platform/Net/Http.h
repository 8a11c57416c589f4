#pragma once
// HTTP requests on libcurl.
//
// A Request goes out exactly as described: its header fields in the given order, and nothing
// the caller did not ask for beyond what HTTP itself needs ("Host", and the body's length or
// chunked framing). There is no default "Accept", "Content-Type", "Expect" or "User-Agent", no
// compression, and no proxy unless the request names one (proxy variables of the environment
// are ignored). Cookies come from CookieJar::shared(): the matching ones are added as a last
// "Cookie" field unless the request sets its own, and every Set-Cookie received is stored.
// Certificates and host names are always verified; setExtraCaBundle() adds trusted roots.
//
// Three ways to send:
// - Connection::start(): asynchronous. Start, cancel and destroy connections on the thread
//   that runs base::RunLoop::main(); callbacks arrive there, one at a time, never from within
//   start(). The request's time-out runs on the loop's clock (virtual
//   in tests), measured from the start until the transfer ends. cancel() (or destroying the
//   Connection, which may happen inside one of its own callbacks) ends it: nothing more is
//   delivered. A transfer that ends releases its callbacks.
// - sendSynchronous(): blocks the calling thread (not the loop) up to the time-out in real
//   seconds and returns the whole reply. Usable from any thread.
// - Request::saveTo: the reply body goes into that file instead of memory; the file is created
//   and truncated when the transfer starts. download() is a plain GET of a URL into a file.
//
// With followRedirects, each reply on the way stores its cookies, and the request's Cookie
// field (computed for the first URL) goes along to the next hops as libcurl allows.
//
// A streamed body (Request::bodyFile) is read from the file as it is sent, framed with the
// file's size as its Content-Length (the caller sets no length of its own).
//
// A response head larger than maxResponseHeadBytes (all fields of one reply) fails the
// transfer with Error::Kind::HeaderTooLarge. A body kept in memory or handed to the handlers
// beyond Request::maxBodyBytes stops the transfer as soon as it is known (the announced length, or
// the bytes so far) and fails it with Error::Kind::BodyTooLarge; a body saved to a file by
// Request::saveTo is not capped. A caller that needs
// only the leading part of a body says so in Request::bodyWanted: the transfer then ends there.
//
// A request with a body reaches the server at most once: when a kept-alive connection dies
// before the reply, the request is not sent again on a new one (the library would do that on its
// own) but fails with Error::Kind::ConnectionLost, since the server may already have acted on it.
//
// Error descriptions are the platform's texts for its Chinese locale.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Net/Headers.h"

namespace net {

inline constexpr std::size_t maxResponseHeadBytes = 100 * 1024;

struct Response;

struct Request {
    std::string method = "GET";
    std::string url;
    Headers headers;         // sent in this order, exactly
    std::string body;        // bytes of the body, or
    std::string bodyFile;    // a file streamed as the body (takes precedence when set)
    double timeout = 60;     // seconds
    std::string proxy;       // "host:port" of an HTTP proxy for this request; empty = none
    bool followRedirects = false;
    bool handleCookies = true;  // send matching cookies of the jar, store received ones
    std::string saveTo;      // when set, the body is written into this file
    std::size_t maxBodyBytes = 0;  // a reply body passed on may not exceed this; 0 = no cap
    // How many leading bytes of a reply body kept in memory are wanted, asked once the reply's
    // head is in (on the thread that runs the exchange); unset or npos: all. Once they are in,
    // the exchange ends as finished and the rest is not read.
    std::function<std::size_t(const Response&)> bodyWanted;
};

struct Response {
    int status = 0;
    std::string reason;
    Headers headers;          // every field, in order, repeated names kept
    std::string url;          // the URL that answered (after redirects)
    std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
};

struct Error {
    enum class Kind {
        TimedOut,
        CannotConnect,     // refused, unreachable, name not found
        ConnectionLost,    // closed early: no reply, or a body shorter than announced
        BadResponse,       // not HTTP, or not understood
        HeaderTooLarge,
        BodyTooLarge,      // more than Request::maxBodyBytes
        Tls,               // certificate or handshake failure
        BadUrl,
        FileError,         // the body file or the file to save into could not be used
        Other,
    };
    Kind kind = Kind::Other;
    std::string description;  // a sentence for the user
    int curlCode = 0;         // the underlying library's code, for the log
};

// The platform's description of a failure of `kind` (Error::description of such failures).
const char* errorDescription(Error::Kind kind);

struct ConnectionHandlers {
    std::function<void(const Response&)> didReceiveResponse;
    std::function<void(std::string_view chunk)> didReceiveData;
    // Bytes written since the previous call, total written, total to write.
    std::function<void(std::int64_t written, std::int64_t totalWritten, std::int64_t totalExpected)> didSendBodyData;
    std::function<void()> didFinishLoading;
    std::function<void(const Error&)> didFailWithError;
    // Kept alive until the exchange ends, however it ends (finished, failed or cancelled): the
    // object that receives the calls above, when nothing else holds it while it waits.
    std::shared_ptr<void> owner;
};

class Transfer;

class Connection {
public:
    // Starts `request` on base::RunLoop::main(). Failures to start are reported through
    // didFailWithError on the loop, like any other failure.
    static std::unique_ptr<Connection> start(Request request, ConnectionHandlers handlers);
    ~Connection();  // cancels
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void cancel();
    // True once the transfer finished, failed or was cancelled.
    bool isDone() const;
    const Request& request() const;

private:
    explicit Connection(std::shared_ptr<Transfer> t) : transfer_(std::move(t)) {}
    std::shared_ptr<Transfer> transfer_;
};

// Cancels every asynchronous exchange in flight: none of their handlers is called afterwards.
// For a fresh start of the process state (a test's set-up), where an exchange begun before
// must not report into what comes after.
void cancelAllConnections();

// A plain GET of `url` into the file `path` (created and truncated), asynchronous.
std::unique_ptr<Connection> download(const std::string& url, const std::string& path, ConnectionHandlers handlers,
                                     double timeoutSeconds = 60);

struct Result {
    Response response;
    std::string body;            // empty when saved to a file
    std::optional<Error> error;  // set when the exchange failed (an HTTP error status is not a failure)
    bool ok() const { return !error.has_value(); }
};

// Sends `request` and waits up to request.timeout real seconds for the whole reply.
Result sendSynchronous(const Request& request);

// A PEM file of certificate authorities trusted in addition to the system's; empty = none.
void setExtraCaBundle(const std::string& path);
std::string extraCaBundle();

}  // namespace net
