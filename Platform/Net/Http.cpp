/*
 * Sends HTTP requests through libcurl, either asynchronously on the main run loop or synchronously
 * on the calling thread. An Exchange sets up one easy handle from a Request. Its static callbacks
 * read the response head, enforce the head and body caps, and stop once the wanted leading part of
 * the body is in; they then write the body to a file or pass it to virtual hooks. Transfer queues
 * what those hooks receive, and the single Driver, a run-loop source wrapping a multi handle,
 * flushes the queue to the caller's handlers each round before reporting success or a mapped
 * Error. sendSynchronous runs a SyncExchange on a per-thread handle, and any extra CA bundle set
 * under caMutex is copied into each handle configured afterwards.
 */
#include "Platform/Net/Http.h"

#include <curl/curl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <variant>
#include <vector>

#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Net/CookieJar.h"

namespace net {
// Named, as the exchange below is the base of the header's Transfer.
namespace exchange {

// curl_global_init runs once per process, from whichever of configure, the Driver or the entry
// points gets here first; its return code is not looked at.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ---- trusted roots ----

std::mutex caMutex;
// The path last given to setExtraCaBundle, returned by extraCaBundle; it changes together with
// caBlob under caMutex.
std::string caExtraPath;
std::string caBlob;  // system bundle followed by the extra one; empty when no extra

// A file that cannot be opened or is empty yields an empty string; no error is reported.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Asks a throwaway handle for the CA file the library was built with, and falls back to a fixed
// path when it reports none or no handle can be made.
std::string systemCaPath() {
    std::string path;
    CURL* probe = curl_easy_init();
    if (probe) {
        char* info = nullptr;
        if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &info) == CURLE_OK && info) path = info;
        curl_easy_cleanup(probe);
    }
    return path.empty() ? "/etc/ssl/certs/ca-certificates.crt" : path;
}

// Returns a copy, so configure can hand the bytes to the library without holding the lock while
// setExtraCaBundle replaces them.
std::string currentCaBlob() {
    std::lock_guard<std::mutex> lock(caMutex);
    return caBlob;
}

// ---- errors ----

Error makeError(Error::Kind kind, int curlCode, std::string description) {
    Error e;
    e.kind = kind;
    e.curlCode = curlCode;
    e.description = std::move(description);
    return e;
}

// The platform's descriptions in its Chinese locale, one per kind.
const char* textFor(Error::Kind kind) {
    // Other, and any value not listed, fall out of the switch to the generic message below.
    switch (kind) {
        case Error::Kind::TimedOut: return "请求超时。";
        case Error::Kind::CannotConnect: return "未能连接到服务器。";
        case Error::Kind::ConnectionLost: return "网络连接已中断。";
        case Error::Kind::BadResponse: return "服务器响应错误。";
        case Error::Kind::HeaderTooLarge: return "服务器响应的标头过大。";
        case Error::Kind::BodyTooLarge: return "资源超过了最大大小。";
        case Error::Kind::Tls: return "此服务器的证书无效。";
        case Error::Kind::BadUrl: return "不支持的网址。";
        case Error::Kind::FileError: return "无法读取或写入文件。";
        case Error::Kind::Other: break;
    }
    return "发生了未知错误。";
}

// curlCode stays 0 for failures that do not come from the library, such as a file error found
// after a transfer that succeeded.
Error kindError(Error::Kind kind, int curlCode = 0) { return makeError(kind, curlCode, textFor(kind)); }

bool isHttpUrl(const std::string& url) {
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (lower(url[i]) != prefix[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// What went wrong with a finished transfer, from the library's code and what the exchange saw.
struct Outcome {
    // A snapshot taken by Exchange::outcome; kindFor reads it together with the library's code.
    bool headTooLarge = false;
    bool bodyTooLarge = false;
    bool fileFailed = false;
    bool httpUrl = true;
    bool bodyEnough = false;  // ended on purpose once the wanted part of the body was in
};

// The library's code for an exchange, with one that was ended on purpose counted as finished.
CURLcode finalCode(CURLcode code, const Outcome& o) { return code == CURLE_WRITE_ERROR && o.bodyEnough ? CURLE_OK : code; }

// The two cap flags win over the code because the callbacks refuse bytes by returning 0, which the
// library reports as a generic failure; for example, writeCallback rejecting an oversize chunk
// gives CURLE_WRITE_ERROR, and the flag turns that into BodyTooLarge rather than Other.
Error::Kind kindFor(CURLcode code, const Outcome& o) {
    if (o.bodyTooLarge) return Error::Kind::BodyTooLarge;
    if (o.headTooLarge) return Error::Kind::HeaderTooLarge;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return Error::Kind::TimedOut;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return Error::Kind::CannotConnect;
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_SEND_FAIL_REWIND:  // a kept-alive connection died; the body is not sent twice
            return Error::Kind::ConnectionLost;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING: return Error::Kind::BadResponse;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR: return Error::Kind::Tls;
        case CURLE_URL_MALFORMAT: return Error::Kind::BadUrl;
        case CURLE_UNSUPPORTED_PROTOCOL:
            // For an http(s) address this is a peer that answered something other than HTTP
            // (the library's "HTTP/0.9" case).
            return o.httpUrl ? Error::Kind::BadResponse : Error::Kind::BadUrl;
        case CURLE_READ_ERROR: return Error::Kind::FileError;
        // A write error that is neither a cap (handled above) nor a wanted-part stop (turned into
        // success by finalCode) is a failed save file, or else unexplained.
        case CURLE_WRITE_ERROR: return o.fileFailed ? Error::Kind::FileError : Error::Kind::Other;
        case CURLE_OUT_OF_MEMORY:
            // libcurl refuses a single header line beyond its own limit this way
            return o.fileFailed ? Error::Kind::Other : Error::Kind::HeaderTooLarge;
        default: return Error::Kind::Other;
    }
}

// Only errors of kind Other are logged, as they have no specific message; the handle's own error
// text is preferred over the generic text for the code.
Error errorFor(CURLcode code, const Outcome& outcome, const char* detail) {
    Error::Kind kind = kindFor(code, outcome);
    if (kind == Error::Kind::Other)
        base::log(std::string("http: request failed: ") + (detail && *detail ? detail : curl_easy_strerror(code)));
    return kindError(kind, code);
}

// ---- one exchange on one easy handle, shared by the asynchronous and synchronous paths ----

class Exchange {
public:
    // Closing here releases the FILE handles of an exchange dropped part-way; the easy handle is
    // not cleaned up here, as its owner differs between the two paths.
    virtual ~Exchange() { closeFiles(); }

    Request request;
    CURL* easy = nullptr;
    // Built by configure and owned here until freeHeaders; the library keeps only the pointer, so
    // the list must outlive the transfer.
    curl_slist* headerList = nullptr;
    FILE* bodyFp = nullptr;
    FILE* saveFp = nullptr;
    // The library writes its message here on failure; zero-filled, so a buffer it never touched
    // reads as an empty string.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Reset whenever a new head begins, whether an interim reply or a followed redirect.
    ResponseHead head;
    // Makes deliverResponse take effect once per exchange, whichever callback reaches it first.
    bool responseSeen = false;
    bool headTooLarge = false;
    bool bodyTooLarge = false;
    bool fileFailed = false;
    bool bodyEnough = false;
    std::size_t bodyWanted = std::string::npos;  // see Request::bodyWanted
    std::size_t bodyKept = 0;     // reply body bytes passed on to memory
    std::size_t bodySent = 0;     // request body bytes handed to the library
    // The highest upload count reported so far, so that onSent sees only increases, as deltas.
    std::int64_t sentSoFar = 0;
    // The request body's total size, from the file's stat or the in-memory string; 0 when there is
    // no body; passed as the third onSent value.
    std::int64_t bodySize = 0;
    Response response;

    // Only a failing close of the save file counts as fileFailed, since buffered writes can
    // surface only at close; the outcome of closing the file being read is ignored. Calling this
    // twice does nothing more.
    void closeFiles() {
        if (bodyFp) std::fclose(bodyFp), bodyFp = nullptr;
        if (saveFp) {
            if (std::fclose(saveFp) != 0) fileFailed = true;
            saveFp = nullptr;
        }
    }
    void freeHeaders() {
        if (headerList) curl_slist_free_all(headerList), headerList = nullptr;
    }
    Outcome outcome() const {
        return Outcome{headTooLarge, bodyTooLarge, fileFailed, isHttpUrl(request.url), bodyEnough};
    }

    // Sets the handle up for `request`; an error when it cannot start.
    std::optional<Error> configure();

protected:
    // The hooks do nothing by default; Transfer queues what they receive, and SyncExchange appends
    // body bytes.
    virtual void onResponse(const Response&) {}
    virtual void onData(const char*, std::size_t) {}
    virtual void onSent(std::int64_t, std::int64_t, std::int64_t) {}

private:
    // Static because the library takes plain function pointers; each callback finds its Exchange
    // through the user pointer that configure sets to this.
    static size_t headerCallback(char* data, size_t size, size_t n, void* self);
    static size_t writeCallback(char* data, size_t size, size_t n, void* self);
    static size_t readCallback(char* data, size_t size, size_t n, void* self);
    static size_t readBodyCallback(char* data, size_t size, size_t n, void* self);
    bool overBodyCap(std::size_t more);
    static int progressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow);
    void deliverResponse();
};

// The statuses the library follows when followRedirects is on; headerCallback holds back such
// heads instead of reporting them.
bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Fills the response from the finished head, taking the URL from the handle so that it names the
// last hop after redirects. The wanted-part callback is asked only when the body stays in memory,
// so a saved body is always written in full. Example: with maxBodyBytes 1000 and the callback
// returning 1000, bodyWanted becomes npos, and a 1500-byte body then fails as BodyTooLarge.
void Exchange::deliverResponse() {
    if (responseSeen) return;
    responseSeen = true;
    response.status = head.status();
    response.reason = head.reason();
    response.headers = head.headers();
    char* url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) response.url = url;
    if (request.bodyWanted && request.saveTo.empty()) bodyWanted = request.bodyWanted(response);
    // Wanting as much as the cap allows is wanting it all: a body past the cap still fails, and is
    // not cut where the cap lies and passed off as complete.
    if (request.maxBodyBytes > 0 && bodyWanted >= request.maxBodyBytes) bodyWanted = std::string::npos;
    onResponse(response);
}

// Called once per head line. Lines are fed until the blank one, and the rest of the function runs
// once per complete head.
size_t Exchange::headerCallback(char* data, size_t size, size_t n, void* p) {
    auto* self = static_cast<Exchange*>(p);
    size_t len = size * n;
    std::string_view line(data, len);
    // After a complete head, only a new status line starts another head; anything else is accepted
    // and ignored.
    if (self->head.complete()) {
        // another head: an interim reply or a redirect being followed
        if (line.substr(0, 5) != "HTTP/") return len;
        self->head.reset();
    }
    // The size is checked before feeding, so a line that would push the head past the cap is never
    // stored; returning 0 makes the library abort, and headTooLarge tells kindFor why.
    if (self->head.size() + len > maxResponseHeadBytes) {
        self->headTooLarge = true;
        return 0;
    }
    if (!self->head.feedLine(line)) return len;
    int status = self->head.status();
    // Cookies are stored from every complete head, interim and redirect ones included, under the
    // handle's current URL so that each hop's cookies are filed under that hop.
    if (self->request.handleCookies) {
        char* url = nullptr;
        curl_easy_getinfo(self->easy, CURLINFO_EFFECTIVE_URL, &url);
        CookieJar::shared().storeResponseCookies(url ? url : self->request.url, self->head.headers());
    }
    // An interim 1xx head is not the response; the final head follows on the same transfer.
    if (status >= 100 && status < 200) return len;
    // A redirect the library will follow is not reported; one without Location, or one arriving
    // with following off, is delivered as the response.
    if (self->request.followRedirects && isRedirect(status) && hasHeader(self->head.headers(), "Location")) return len;
    // An announced length over the cap fails the transfer before any body byte arrives. strtoull
    // stops at the first non-digit, and a value with no leading digits is ignored, leaving the cap
    // to be enforced as bytes arrive.
    if (auto announced = headerValue(self->head.headers(), "Content-Length")) {
        char* end = nullptr;
        unsigned long long n = std::strtoull(announced->c_str(), &end, 10);
        if (end != announced->c_str() && self->overBodyCap(n)) return 0;
    }
    self->deliverResponse();
    return len;
}

// A cap of 0 means none, and bodies saved to a file are never capped. The test is ordered so that
// nothing can wrap: with a cap of 100, 60 kept and 50 more, 50 <= 100 holds but 60 <= 50 fails, so
// the result is true.
bool Exchange::overBodyCap(std::size_t more) {
    if (request.maxBodyBytes == 0 || !request.saveTo.empty()) return false;
    if (more <= request.maxBodyBytes && bodyKept <= request.maxBodyBytes - more) return false;
    bodyTooLarge = true;
    return true;
}

// The file a body is saved into, emptied.
static FILE* openForSaving(const std::string& path) {
    // Opening empties the file. The descriptor is released to the FILE only once fdopen has
    // succeeded; otherwise the handle still holds it.
    auto file = base::FileHandle::openForWriting(path);
    if (!file) return nullptr;
    FILE* fp = ::fdopen(file->fd(), "wb");
    if (fp) file->release();
    return fp;
}

// The cap is checked before anything else, so no byte of an over-cap chunk reaches the file or the
// hooks. deliverResponse returns at once if it already ran, and here it makes sure the response
// goes out before the first body byte.
size_t Exchange::writeCallback(char* data, size_t size, size_t n, void* p) {
    auto* self = static_cast<Exchange*>(p);
    size_t len = size * n;
    if (self->overBodyCap(len)) return 0;  // nothing of it is passed on
    self->deliverResponse();
    if (self->saveFp) {
        // A short write marks fileFailed, and returning 0 aborts the transfer, which kindFor then
        // reports as FileError.
        if (len > 0 && std::fwrite(data, 1, len, self->saveFp) != len) {
            self->fileFailed = true;
            return 0;
        }
        self->onData(data, len);
        return len;
    }
    // Of a body of which only the leading part is wanted, nothing past it is passed on or read.
    std::size_t take = std::min(len, self->bodyWanted - self->bodyKept);
    self->bodyKept += take;
    self->onData(data, take);
    // A bodyWanted of 0 ends the transfer at the first chunk, passing nothing on.
    if (self->bodyKept < self->bodyWanted) return len;
    self->bodyEnough = true;
    return 0;  // ends the transfer
}

// Returning 0 at end of file tells the library the body is complete; a read error aborts the
// transfer instead of sending a short body.
size_t Exchange::readCallback(char* data, size_t size, size_t n, void* p) {
    auto* self = static_cast<Exchange*>(p);
    if (!self->bodyFp) return 0;
    size_t got = std::fread(data, 1, size * n, self->bodyFp);
    if (got == 0 && std::ferror(self->bodyFp)) return CURL_READFUNC_ABORT;
    return got;
}

// The in-memory body, handed over once: without a way to rewind it, the library cannot send it a
// second time on a new connection after a kept-alive one died.
size_t Exchange::readBodyCallback(char* data, size_t size, size_t n, void* p) {
    // The inner min keeps the subtraction from going below zero. Example: with a 10-byte body, 8
    // already sent and a 16-byte buffer, 2 bytes go out; the next call returns 0, which ends the
    // body.
    auto* self = static_cast<Exchange*>(p);
    const std::string& body = self->request.body;
    std::size_t take = std::min(size * n, body.size() - std::min(body.size(), self->bodySent));
    if (take) std::memcpy(data, body.data() + self->bodySent, take);
    self->bodySent += take;
    return take;
}

// The library calls this often, even when nothing has changed, so only a rise in the upload count
// is reported; returning 0 lets the transfer go on.
int Exchange::progressCallback(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    auto* self = static_cast<Exchange*>(p);
    if (ulnow > self->sentSoFar) {
        std::int64_t delta = ulnow - self->sentSoFar;
        self->sentSoFar = ulnow;
        self->onSent(delta, ulnow, self->bodySize);
    }
    return 0;
}

// Signals are kept out of the library's timeouts, HTTP/1.1 is forced, and only http and https are
// allowed, for the first request and for redirects alike. The URL is checked after the callbacks
// are set; an error returned here leaves the header list for the caller to free.
std::optional<Error> Exchange::configure() {
    globalInit();
    CURL* h = easy;
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An empty proxy turns proxies off, whatever the environment says.
    std::string proxy = request.proxy.empty() ? std::string() : "http://" + request.proxy;
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    // Keeps a proxy's CONNECT reply out of headerCallback, so the head only ever holds the
    // origin's replies.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string blob = currentCaBlob();
    if (!blob.empty()) {
        // CURL_BLOB_COPY makes the library keep its own copy, so the local string can go when this
        // function returns.
        curl_blob b{blob.data(), blob.size(), CURL_BLOB_COPY};
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &b);
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Exchange::headerCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Exchange::writeCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Exchange::progressCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    if (parseUrl(request.url).valid == false || !isHttpUrl(request.url))
        return kindError(Error::Kind::BadUrl, CURLE_URL_MALFORMAT);

    // ---- method and body ----
    const std::string& m = request.method;
    // POST, PUT and PATCH count as having a body even when it is empty, so they are sent with a
    // stated length of 0.
    bool hasBody = !request.bodyFile.empty() || !request.body.empty() || m == "POST" || m == "PUT" || m == "PATCH";
    if (!request.bodyFile.empty()) {
        bodyFp = std::fopen(request.bodyFile.c_str(), "rb");
        struct stat st {};
        if (!bodyFp || ::fstat(fileno(bodyFp), &st) != 0)
            return kindError(Error::Kind::FileError);
        bodySize = static_cast<std::int64_t>(st.st_size);
        // POST with a read function sends the file at the length stated below; a different method
        // word is put in further down.
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &Exchange::readCallback);
        curl_easy_setopt(h, CURLOPT_READDATA, this);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize));
    } else if (hasBody) {
        bodySize = static_cast<std::int64_t>(request.body.size());
        // Each configure starts sending from the body's first byte.
        bodySent = 0;
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &Exchange::readBodyCallback);
        curl_easy_setopt(h, CURLOPT_READDATA, this);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (m == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    // The custom method replaces only the method word on the request line. Example: DELETE without
    // a body takes the GET setup above and is then sent as DELETE, while PUT with a body takes the
    // POST setup and is sent as PUT.
    if (m != "GET" && m != "HEAD" && !(m == "POST" && hasBody)) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());

    // ---- header fields: the caller's, in order; curl's own defaults switched off ----
    for (const auto& hd : request.headers) {
        // A field with an empty value becomes "Name;", which the library sends as an empty field;
        // "Name:" would instead remove the field.
        std::string line = hd.value.empty() ? hd.name + ";" : hd.name + ": " + hd.value;
        headerList = curl_slist_append(headerList, line.c_str());
    }
    // A name followed by a colon and nothing else removes the library's own field: here its
    // default Accept, its Expect that waits for a 100 reply, and its default POST content type.
    if (!hasHeader(request.headers, "Accept")) headerList = curl_slist_append(headerList, "Accept:");
    if (!hasHeader(request.headers, "Expect")) headerList = curl_slist_append(headerList, "Expect:");
    if (hasBody && !hasHeader(request.headers, "Content-Type")) headerList = curl_slist_append(headerList, "Content-Type:");
    // Cookie values from the shared jar are added only when the caller gave no Cookie field, and
    // are looked up for the request's URL, not for later hops.
    if (request.handleCookies && !hasHeader(request.headers, "Cookie")) {
        std::string cookies = CookieJar::shared().cookieHeaderForURL(request.url);
        if (!cookies.empty()) headerList = curl_slist_append(headerList, ("Cookie: " + cookies).c_str());
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList);

    // The save file is opened last, so a request rejected above leaves an existing file untouched.
    if (!request.saveTo.empty()) {
        saveFp = openForSaving(request.saveTo);
        if (!saveFp) return kindError(Error::Kind::FileError);
    }
    return std::nullopt;
}

}  // namespace exchange
using namespace exchange;

// ---- asynchronous transfers on the main run loop ----

class Transfer : public Exchange, public std::enable_shared_from_this<Transfer> {
public:
    // Cleans up the handle when end() never ran, which is the case for a transfer dropped before
    // finishing.
    ~Transfer() override {
        if (easy) curl_easy_cleanup(easy);
        freeHeaders();
    }
    ConnectionHandlers handlers;
    bool cancelled = false;
    bool done = false;        // no more callbacks after this
    bool completed = false;   // libcurl finished; `result` holds its code
    bool inMulti = false;
    CURLcode result = CURLE_OK;
    std::optional<Error> startError;
    std::shared_ptr<base::Timer> timeoutTimer;
    // The number of handler calls in progress, nested ones included; while it is above 0,
    // releasing the handlers is put off via releasePending, so a handler that cancels does not
    // destroy the closure it is running in.
    int delivering = 0;
    bool releasePending = false;

    using Event = std::variant<Response, std::string, std::array<std::int64_t, 3>>;
    std::deque<Event> events;

    void cancel();
    // Hands what arrived to the handlers; with a budget, no more body bytes than it in one go,
    // the rest in the loop's next rounds (the driver turns again at once while events wait).
    void flush(std::size_t budget = std::numeric_limits<std::size_t>::max());
    void timedOut();

protected:
    // The hooks run inside library callbacks and only queue; handlers run later, from flush on the
    // run loop.
    void onResponse(const Response& r) override { events.emplace_back(r); }
    void onData(const char* d, std::size_t n) override {
        if (n) events.emplace_back(std::string(d, n));
    }
    void onSent(std::int64_t a, std::int64_t b, std::int64_t c) override {
        events.emplace_back(std::array<std::int64_t, 3>{a, b, c});
    }

private:
    // On an exception, the same bookkeeping runs before the exception is rethrown.
    template <typename F>
    void deliver(F&& call) {
        ++delivering;
        try {
            call();
        } catch (...) {
            --delivering;
            if (delivering == 0 && releasePending) releaseHandlers();
            throw;
        }
        --delivering;
        if (delivering == 0 && releasePending) releaseHandlers();
    }
    // The handlers are moved into a local, so they are destroyed when this function returns, after
    // the member has been emptied.
    void releaseHandlers() {
        releasePending = false;
        ConnectionHandlers gone = std::move(handlers);
        handlers = {};
    }
    void end();  // leaves the driver, stops the timer, closes files
    void fail(const Error& e);
};

// Gives out the same text that errors of this kind carry.
const char* errorDescription(Error::Kind kind) { return textFor(kind); }

namespace {

// The body bytes one transfer hands its handlers in one round of the loop.
constexpr std::size_t kBytesPerRound = 256 * 1024;

// One multi handle for the whole process, driven by the main run loop: the library says which
// sockets to watch and when its timer is due, prepare turns that into poll entries and a wait, and
// dispatch acts on what poll found.
class Driver : public base::IoSource {
public:
    static Driver& instance() {
        // Never deleted, because the run loop keeps a pointer to it for the life of the process.
        static Driver* d = new Driver;  // lives as long as the process; the loop keeps a pointer
        return *d;
    }

    // The map holds the strong reference that keeps a running transfer alive, and lets dispatch
    // find a transfer from a completion message.
    void add(const std::shared_ptr<Transfer>& t) {
        transfers_[t->easy] = t;
        t->inMulti = true;
        curl_multi_add_handle(multi_, t->easy);
    }
    // Removal can be asked for more than once (cancel, fail, a time-out), and inMulti makes the
    // later requests do nothing.
    void remove(Transfer& t) {
        if (!t.inMulti) return;
        t.inMulti = false;
        curl_multi_remove_handle(multi_, t.easy);
        transfers_.erase(t.easy);
    }
    void track(const std::shared_ptr<Transfer>& t) { pending_.push_back(t); }
    // Everything is gathered first because cancel ends up erasing from transfers_, which must not
    // happen while that map is being walked.
    void cancelAll() {
        std::vector<std::shared_ptr<Transfer>> all;
        for (auto& [easy, t] : transfers_) all.push_back(t);
        all.insert(all.end(), pending_.begin(), pending_.end());
        pending_.clear();
        for (auto& t : all) t->cancel();
    }

    // The wait drops to 0 while any transfer has queued events, a finished result or a start
    // failure waiting, so dispatch runs at once. Otherwise the library's timer sets it, and the
    // loop's own timeout is only ever lowered: a deadline 30 ms away turns a timeout of 100 into
    // 30.
    void prepare(std::vector<pollfd>& fds, int& timeoutMs) override {
        for (auto& [fd, what] : sockets_) {
            short ev = 0;
            if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) ev |= POLLIN;
            if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) ev |= POLLOUT;
            fds.push_back(pollfd{fd, ev, 0});
        }
        bool ready = !pending_.empty();
        for (auto& [easy, t] : transfers_)
            if (!t->events.empty() || t->completed) ready = true;
        int wait = -1;
        if (ready) wait = 0;
        else if (timerDeadline_ >= 0) wait = static_cast<int>(std::max<long long>(0, timerDeadline_ - nowMs()));
        if (wait >= 0 && (timeoutMs < 0 || wait < timeoutMs)) timeoutMs = wait;
    }

    // Sockets are served first, then the library timer if due; completion messages are then
    // recorded, and each transfer is flushed. Messages for handles no longer in the map are
    // skipped.
    void dispatch(const pollfd* fds, std::size_t count) override {
        int running = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!fds[i].revents) continue;
            int flags = 0;
            if (fds[i].revents & POLLIN) flags |= CURL_CSELECT_IN;
            if (fds[i].revents & POLLOUT) flags |= CURL_CSELECT_OUT;
            if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= CURL_CSELECT_ERR;
            curl_multi_socket_action(multi_, fds[i].fd, flags, &running);
        }
        if (timerDeadline_ >= 0 && nowMs() >= timerDeadline_) {
            timerDeadline_ = -1;
            curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = transfers_.find(msg->easy_handle);
            if (it == transfers_.end()) continue;
            it->second->completed = true;
            it->second->result = msg->data.result;
        }
        // A copy of shared pointers, because flush can end transfers (erasing them from the map)
        // and must not see them freed mid-call.
        std::vector<std::shared_ptr<Transfer>> work;
        work.reserve(transfers_.size() + pending_.size());
        for (auto& [easy, t] : transfers_) work.push_back(t);
        for (auto& t : pending_) work.push_back(t);
        pending_.clear();
        // A large body that came in one round is handed on over several, so that no round of the
        // loop (and no frame) carries all of it.
        for (auto& t : work) t->flush(kBytesPerRound);
    }

private:
    Driver() {
        globalInit();
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Driver::socketCallback);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Driver::timerCallback);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        base::RunLoop::main().addSource(this);
    }
    static long long nowMs() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    // Records what the library wants from each socket; CURL_POLL_REMOVE forgets the socket.
    static int socketCallback(CURL*, curl_socket_t s, int what, void* p, void*) {
        auto* d = static_cast<Driver*>(p);
        if (what == CURL_POLL_REMOVE) d->sockets_.erase(s);
        else d->sockets_[s] = what;
        return 0;
    }
    // -1 means no timer; a timeout of 0 sets the deadline to now, so it fires on the next
    // dispatch.
    static int timerCallback(CURLM*, long timeoutMs, void* p) {
        auto* d = static_cast<Driver*>(p);
        d->timerDeadline_ = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
        return 0;
    }

    CURLM* multi_ = nullptr;
    std::map<curl_socket_t, int> sockets_;
    long long timerDeadline_ = -1;
    std::map<CURL*, std::shared_ptr<Transfer>> transfers_;
    std::vector<std::shared_ptr<Transfer>> pending_;  // failed to start; report on the next round
};

}  // namespace

// Every step is guarded, so end can run more than once. The handle leaves the multi handle before
// it is cleaned up, and callers keep a reference of their own, since removal can drop the driver's
// last one.
void Transfer::end() {
    Driver::instance().remove(*this);
    if (timeoutTimer) timeoutTimer->invalidate(), timeoutTimer.reset();
    closeFiles();
    if (easy) {
        curl_easy_cleanup(easy);
        easy = nullptr;
    }
    freeHeaders();
}

void cancelAllConnections() { Driver::instance().cancelAll(); }

// Queued events are dropped and no failure is reported, so after cancel the handlers hear nothing
// more.
void Transfer::cancel() {
    if (done) return;
    done = cancelled = true;
    events.clear();
    end();
    if (delivering > 0) releasePending = true;
    else releaseHandlers();
}

// self keeps the transfer alive through the handler call, which may drop the caller's Connection.
void Transfer::fail(const Error& e) {
    done = true;
    end();
    auto self = shared_from_this();
    if (handlers.didFailWithError) deliver([&] { handlers.didFailWithError(e); });
    if (delivering > 0) releasePending = true;
    else releaseHandlers();
}

// The budget is checked before each event, so a single chunk larger than the budget still goes out
// whole. Example: with a budget of 256 KiB and two waiting 200 KiB chunks, both go out (400 KiB)
// and the round stops there. Heads and progress events do not count toward the budget.
void Transfer::flush(std::size_t budget) {
    auto self = shared_from_this();
    std::size_t delivered = 0;
    while (!events.empty() && !done) {
        if (delivered >= budget) return;
        Event ev = std::move(events.front());
        events.pop_front();
        if (auto* r = std::get_if<Response>(&ev)) {
            if (handlers.didReceiveResponse) deliver([&] { handlers.didReceiveResponse(*r); });
        } else if (auto* chunk = std::get_if<std::string>(&ev)) {
            delivered += chunk->size();
            if (handlers.didReceiveData) deliver([&] { handlers.didReceiveData(*chunk); });
        } else if (auto* sent = std::get_if<std::array<std::int64_t, 3>>(&ev)) {
            if (handlers.didSendBodyData) deliver([&] { handlers.didSendBodyData((*sent)[0], (*sent)[1], (*sent)[2]); });
        }
    }
    // A start failure or completion is acted on only once the queue is empty, so the last data
    // always precedes the finish or the failure.
    if (done) return;
    if (startError) {
        fail(*startError);
        return;
    }
    if (!completed) return;
    Outcome seen = outcome();
    CURLcode code = finalCode(result, seen);
    std::string detail = errorBuffer;
    end();  // closes the saved file before anyone reads it
    // seen was taken before end() closed the save file, so a failure that appeared only at close
    // is caught here as FileError; a failure seen earlier already made the code non-OK.
    if (code == CURLE_OK && fileFailed && !seen.fileFailed) {
        fail(kindError(Error::Kind::FileError));
        return;
    }
    if (code != CURLE_OK) {
        fail(errorFor(code, seen, detail.c_str()));
        return;
    }
    done = true;
    if (handlers.didFinishLoading) deliver([&] { handlers.didFinishLoading(); });
    if (delivering > 0) releasePending = true;
    else releaseHandlers();
}

// The transfer is first taken out of the multi handle so nothing more arrives, and completed is
// cleared so that flush delivers what is queued without reporting a finish. The time-out is then
// reported unless a handler cancelled meanwhile.
void Transfer::timedOut() {
    if (done) return;
    timeoutTimer.reset();
    auto self = shared_from_this();
    // What arrived before the time-out still goes out first.
    Driver::instance().remove(*this);
    completed = false;
    flush();
    if (done) return;
    fail(kindError(Error::Kind::TimedOut, CURLE_OPERATION_TIMEDOUT));
}

// Even a request that cannot start gives the caller a Connection; its failure reaches
// didFailWithError on a later loop round, never from inside start. The timer holds only a weak
// pointer, so it does not keep a finished transfer alive.
std::unique_ptr<Connection> Connection::start(Request request, ConnectionHandlers handlers) {
    globalInit();
    auto t = std::make_shared<Transfer>();
    t->request = std::move(request);
    t->handlers = std::move(handlers);
    t->easy = curl_easy_init();
    Driver& driver = Driver::instance();
    if (!t->easy) {
        t->startError = kindError(Error::Kind::Other, CURLE_FAILED_INIT);
    } else {
        t->startError = t->configure();
    }
    if (t->startError) {
        driver.track(t);
        base::RunLoop::main().post([] {});  // wakes the loop so the failure goes out soon
    } else {
        std::weak_ptr<Transfer> weak = t;
        t->timeoutTimer = base::RunLoop::main().callLater(t->request.timeout, [weak] {
            if (auto strong = weak.lock()) strong->timedOut();
        });
        driver.add(t);
    }
    return std::unique_ptr<Connection>(new Connection(std::move(t)));
}

// Dropping the Connection cancels the transfer, so no handler runs after it.
Connection::~Connection() {
    if (transfer_) transfer_->cancel();
}

void Connection::cancel() { transfer_->cancel(); }
bool Connection::isDone() const { return transfer_->done; }
const Request& Connection::request() const { return transfer_->request; }

// A GET whose body goes to the file at `path`, with the given time-out.
std::unique_ptr<Connection> download(const std::string& url, const std::string& path, ConnectionHandlers handlers,
                                     double timeoutSeconds) {
    Request r;
    r.url = url;
    r.saveTo = path;
    r.timeout = timeoutSeconds;
    return Connection::start(std::move(r), std::move(handlers));
}

// ---- synchronous ----

namespace {

// Gathers the body in memory unless it is being saved to a file.
class SyncExchange : public Exchange {
public:
    std::string body;

protected:
    void onData(const char* d, std::size_t n) override {
        if (!saveFp) body.append(d, n);
    }
};

}  // namespace

// The thread's handle is reset before each use, clearing the previous request's options while its
// connections stay open for reuse. The time-out has a floor of 1 ms, since 0 would mean none to
// the library: 0 becomes 1 ms and 2.5 becomes 2500 ms. On failure the body is dropped, but
// whatever response head arrived is still returned.
Result sendSynchronous(const Request& request) {
    globalInit();
    // One handle per thread, kept so its connections are reused.
    thread_local std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    Result result;
    if (!handle) {
        result.error = kindError(Error::Kind::Other, CURLE_FAILED_INIT);
        return result;
    }
    curl_easy_reset(handle.get());
    SyncExchange ex;
    ex.request = request;
    ex.easy = handle.get();
    if (auto err = ex.configure()) {
        // configure may fail after building the header list, and the handle outlives this call, so
        // the list is freed here.
        ex.freeHeaders();
        result.error = err;
        return result;
    }
    curl_easy_setopt(ex.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(0.001, request.timeout) * 1000.0));
    CURLcode code = curl_easy_perform(ex.easy);
    Outcome seen = ex.outcome();
    code = finalCode(code, seen);
    // Files are closed before fileFailed is read, so a failure that appears only at close is
    // counted.
    ex.closeFiles();
    ex.freeHeaders();
    if (code != CURLE_OK) {
        result.error = errorFor(code, seen, ex.errorBuffer);
        ex.body.clear();
        ex.body.shrink_to_fit();
    } else if (ex.fileFailed) {
        result.error = kindError(Error::Kind::FileError);
    }
    result.response = ex.response;
    result.body = std::move(ex.body);
    return result;
}

// The files are read outside the lock. An empty path clears the blob, so handles go back to the
// library's own roots. A newline is added so the extra bundle starts on a line of its own, and a
// missing extra file adds nothing. Only handles configured afterwards see the change.
void setExtraCaBundle(const std::string& path) {
    std::string blob;
    if (!path.empty()) {
        blob = readWholeFile(systemCaPath());
        if (!blob.empty() && blob.back() != '\n') blob += '\n';
        blob += readWholeFile(path);
    }
    std::lock_guard<std::mutex> lock(caMutex);
    caExtraPath = path;
    caBlob = std::move(blob);
}

// Returns the path as given, not the blob built from it.
std::string extraCaBundle() {
    std::lock_guard<std::mutex> lock(caMutex);
    return caExtraPath;
}

}  // namespace net
