/*
 * Runs a local HTTP or HTTPS server for tests, and optionally a forwarding proxy, which records
 * every request and answers it from routes, pages, commands, files and built-in endpoints
 * registered by the test. A request on the main listener goes through handleMain: record parses
 * and stores it and wakes waiters, answer picks a reply (servlet handles the JSON envelope and
 * File-Action protocols), applyFaults lets injected faults rewrite it, and send writes it,
 * possibly delayed, dropped, truncated or streamed without end. The request lists and registration
 * maps in Impl are shared between the test's calls and the connection handlers, and each access to
 * them here takes Impl::mutex.
 */
#include "testing/FakeServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "Platform/Base/Base64.h"
#include "Platform/Base/RunLoop.h"
#include "testing/FakeServerSocket.h"
#include "testing/TempDir.h"

namespace testing {
namespace {

using fakeserver::Listener;
using fakeserver::RawRequest;
using fakeserver::Stream;

// Header names and Connection values are compared case-insensitively; strings of different length
// never match.
bool iequals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Decodes %XX escapes to the byte they name and, when plusIsSpace, '+' to a space; a '%' not
// followed by two hex digits is kept as is. Example: "a%2Fb+c" with plusIsSpace gives "a/b c".
std::string percentDecode(const std::string& s, bool plusIsSpace) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+' && plusIsSpace) {
            out += ' ';
        } else if (c == '%' && i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            // Together with the loop's ++i this moves past all three characters of '%XX'.
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits text at sep into key=value items; an item without '=' gets an empty value, empty items
// (from "a=1&&b=2" or a trailing sep) are skipped, and on a repeated key emplace keeps the first.
// Example: "a=1&b&a=3" gives {a:"1", b:""}.
std::map<std::string, std::string> splitPairs(const std::string& text, char sep, bool decode) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    // Using <= lets the item after the last separator be read; after it start becomes size()+1 and
    // the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find(sep, start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        if (!item.empty()) {
            auto eq = item.find('=');
            std::string k = item.substr(0, eq), v = eq == std::string::npos ? "" : item.substr(eq + 1);
            if (decode) k = percentDecode(k, true), v = percentDecode(v, true);
            out.emplace(k, v);
        }
        start = end + 1;
    }
    return out;
}

// Reason phrase for the status line; codes not listed, such as the 501 sent by handleProxy, get
// the generic "Status".
const char* reasonFor(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Sends all of `a` then all of `b` on a plain socket, gathered into as few calls as it takes.
bool sendGathered(int fd, std::string_view a, std::string_view b) {
    while (!a.empty() || !b.empty()) {
        iovec parts[2] = {{const_cast<char*>(a.data()), a.size()}, {const_cast<char*>(b.data()), b.size()}};
        msghdr msg{};
        // Once a is fully sent only b's entry is passed, so no empty first entry is handed to
        // sendmsg.
        msg.msg_iov = a.empty() ? parts + 1 : parts;
        msg.msg_iovlen = a.empty() ? 1 : 2;
        ssize_t n;
        do n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        // A failed or zero-byte send ends the attempt, while EINTR is retried above; MSG_NOSIGNAL
        // keeps a closed peer from raising SIGPIPE.
        if (n <= 0) return false;
        auto sent = static_cast<std::size_t>(n);
        // A partial send can end inside a or inside b: with a of 100 bytes, b of 1000 and n = 150,
        // all of a and the first 50 bytes of b are removed.
        const std::size_t fromA = std::min(sent, a.size());
        a.remove_prefix(fromA);
        b.remove_prefix(sent - fromA);
    }
    return true;
}

// A 1x1 transparent PNG.
const unsigned char tinyPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                                 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
                                 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
                                 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// ---- a throw-away certificate authority and a server certificate for 127.0.0.1 ----

bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    // Issuer and subject are set in the context so that values such as "hash" and "keyid:always"
    // can be computed; returns false when the text cannot be made into an extension, and frees its
    // own copy once added.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    return true;
}

X509* makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCa, long serial) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    addExtension(cert, signer, NID_subject_key_identifier, "hash");
    if (isCa) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::optional<std::string> FakeServer::RecordedRequest::header(const std::string& name) const {
    // Returns the value of the first header whose name matches case-insensitively, or nullopt.
    for (const auto& [k, v] : headers)
        if (iequals(k, name)) return v;
    return std::nullopt;
}

std::vector<std::string> FakeServer::RecordedRequest::headerNames() const {
    std::vector<std::string> out;
    for (const auto& h : headers) out.push_back(h.first);
    return out;
}

// form decodes the body and queryItems the query as URL-encoded pairs with '+' as a space;
// repeated keys keep their first value.
std::map<std::string, std::string> FakeServer::RecordedRequest::form() const { return splitPairs(body, '&', true); }
std::map<std::string, std::string> FakeServer::RecordedRequest::queryItems() const { return splitPairs(query, '&', true); }

// Wraps code, msg and res in the JSON object of the servlet protocol; status and content type stay
// as Reply defaults them.
FakeServer::Reply FakeServer::Reply::envelope(const std::string& code, const std::string& msg, const base::Value& res) {
    base::Value v = base::Value::object();
    v["code"] = code;
    v["msg"] = msg;
    v["res"] = res;
    Reply r;
    r.body = base::toJson(v);
    return r;
}

FakeServer::Reply FakeServer::Reply::text(std::string body, std::string contentType) {
    Reply r;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

FakeServer::Reply FakeServer::Reply::withStatus(int status, std::string body) {
    // Error-style replies carry an HTML content type.
    Reply r = text(std::move(body), "text/html;charset=UTF-8");
    r.status = status;
    return r;
}

FakeServer::Reply& FakeServer::Reply::header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

// Each fault is a function that edits the Reply after answer has chosen it. This one, body,
// endless and trickle clear sharedBody because send prefers sharedBody over body whenever it is
// set.
FakeServer::Fault FakeServer::Faults::status(int status, std::string body) {
    return [status, body](Reply& r) {
        r.status = status;
        r.body = body;
        r.sharedBody.reset();
        r.contentType = "text/html;charset=UTF-8";
    };
}
FakeServer::Fault FakeServer::Faults::body(std::string body, std::string contentType) {
    return [body, contentType](Reply& r) {
        r.body = body;
        r.sharedBody.reset();
        r.contentType = contentType;
    };
}
FakeServer::Fault FakeServer::Faults::code(std::string code, std::string msg) {
    // Replaces the whole reply, so a delay or header added by a fault that ran before this one is
    // lost.
    return [code, msg](Reply& r) { r = Reply::envelope(code, msg); };
}
FakeServer::Fault FakeServer::Faults::delay(double seconds) {
    // Adds to any delay already set, so two delay faults on one key sum.
    return [seconds](Reply& r) { r.delay += seconds; };
}
FakeServer::Fault FakeServer::Faults::drop() {
    return [](Reply& r) { r.drop = true; };
}
FakeServer::Fault FakeServer::Faults::truncate(std::size_t bytes) {
    // send cuts the body after this many bytes and closes the connection, while Content-Length
    // still states the full size.
    return [bytes](Reply& r) { r.truncateAt = bytes; };
}
FakeServer::Fault FakeServer::Faults::header(std::string name, std::string value) {
    return [name, value](Reply& r) { r.headers.emplace_back(name, value); };
}
FakeServer::Fault FakeServer::Faults::raw(std::string bytes) {
    // send writes exactly these bytes as the whole response, with no status line of its own, and
    // closes.
    return [bytes](Reply& r) { r.raw = bytes; };
}
FakeServer::Fault FakeServer::Faults::endless(std::string start, std::string repeat) {
    return [start, repeat](Reply& r) {
        r.body = start;
        r.sharedBody.reset();
        // An empty repeat would keep the block fill loop in send from ever growing, so a single
        // space is used instead.
        r.endless = repeat.empty() ? std::string(" ") : repeat;
    };
}
FakeServer::Fault FakeServer::Faults::trickle(std::string start, std::string each, double interval) {
    return [start, each, interval](Reply& r) {
        r.body = start;
        r.sharedBody.reset();
        r.endless = each.empty() ? std::string(" ") : each;
        // send writes one copy of each per interval until the listener stops or a write fails.
        r.trickle = interval;
    };
}

// ---------------------------------------------------------------------------------------------

struct FakeServer::Impl {
    Options options;
    // main serves the client; proxy runs only after startProxy.
    Listener main;
    Listener proxy;
    // Recorded request times are seconds since this point, which start resets.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // Created on the first HTTPS start and kept for later restarts; freed in ~Impl.
    SSL_CTX* tls = nullptr;
    // Holds ca.pem and is removed with its contents when Impl is destroyed.
    std::string tempDir;
    std::string caPath;

    // Guards the request lists and every table below; recorded is signalled each time a request is
    // stored.
    mutable std::mutex mutex;
    mutable std::condition_variable recorded;
    std::vector<RecordedRequest> requests;
    std::vector<RecordedRequest> proxied;
    std::map<std::string, CommandHandler> commands;
    std::string fixtureDir;
    using Bytes = std::shared_ptr<const std::string>;
    // Pages are handed to replies through sharedBody, so a reply being sent keeps its bytes even
    // if the file is replaced meanwhile.
    std::map<std::string, std::vector<Bytes>> files;  // location -> pages
    // Empty when the file has one page or none; servlet reads it only in that other case.
    std::map<std::string, Bytes> wholeFiles;         // location -> the pages joined (several pages)
    std::map<std::string, std::string> uploads;
    std::map<std::string, std::pair<std::string, std::string>> pages;  // path -> body, type
    std::map<std::string, PathHandler> routes;
    std::map<std::string, PathHandler> fileActions;
    // The built-in tiny PNG is served until setCaptchaImage replaces it.
    std::string captcha{reinterpret_cast<const char*>(tinyPng), sizeof tinyPng};
    std::string captchaType = "image/png";
    std::string versionReply;
    // Defaults to an object with an empty img array, served as JSON.
    base::Value advertisements = base::Value{{"img", base::Value::array()}};
    std::string videoReply;
    // times counts the uses left: a positive count goes down to zero, zero means spent and is
    // skipped, a negative count never runs out.
    struct FaultEntry {
        Fault fault;
        int times;
    };
    // Keyed by command opt, file action or request path; see handleMain.
    std::map<std::string, std::vector<FaultEntry>> faults;
    std::map<std::string, Reply> proxyRoutes;

    // The listeners stop before the TLS context they were started with is freed.
    ~Impl() {
        main.stop();
        proxy.stop();
        if (tls) SSL_CTX_free(tls);
        if (!tempDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(tempDir, ec);
        }
    }

    double elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    void setUpTls();
    RecordedRequest record(const RawRequest& raw, bool viaProxy);
    Reply answer(const RecordedRequest& rq, std::string& faultKey);
    Reply servlet(const RecordedRequest& rq, std::string& faultKey);
    void applyFaults(const std::string& key, Reply& r);
    bool send(Stream& s, const RawRequest& raw, Reply r, Listener& listener);
    bool handleMain(Stream& s, const RawRequest& raw);
    bool handleProxy(Stream& s, const RawRequest& raw);
};

void FakeServer::Impl::setUpTls() {
    EVP_PKEY* caKey = EVP_EC_gen("P-256");
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!caKey || !key) throw std::runtime_error("FakeServer: key generation failed");
    X509* ca = makeCertificate(caKey, "FakeServer Test Authority", nullptr, nullptr, true, 1);
    X509* leaf = makeCertificate(key, "127.0.0.1", ca, caKey, false, 2);

    tempDir = makeTempDir("fakeserver").string();
    caPath = tempDir + "/ca.pem";
    if (FILE* f = std::fopen(caPath.c_str(), "w")) {
        PEM_write_X509(f, ca);
        std::fclose(f);
    }
    tls = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(tls, leaf);
    SSL_CTX_use_PrivateKey(tls, key);
    X509_free(leaf);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
}

// Copies the raw request, splits path and query, decodes a base64 File-Action header into
// ';'-separated pairs, and for a servlet-path request without one parses the body as the JSON
// envelope to pick out opt and req. It then appends the record to requests or proxied under the
// lock, numbering it by its position, and wakes waitForRequests.
FakeServer::RecordedRequest FakeServer::Impl::record(const RawRequest& raw, bool viaProxy) {
    RecordedRequest rq;
    rq.time = elapsed();
    rq.method = raw.method;
    rq.target = raw.target;
    rq.headers = raw.headers;
    rq.body = raw.body;
    std::string pathAndQuery = raw.target;
    if (viaProxy) {
        rq.absoluteUri = raw.target;
        auto scheme = raw.target.find("://");
        auto slash = scheme == std::string::npos ? std::string::npos : raw.target.find('/', scheme + 3);
        pathAndQuery = slash == std::string::npos ? "/" : raw.target.substr(slash);
    }
    auto q = pathAndQuery.find('?');
    rq.path = pathAndQuery.substr(0, q);
    if (q != std::string::npos) rq.query = pathAndQuery.substr(q + 1);

    if (auto fa = rq.header("File-Action")) {
        if (auto decoded = base::base64Decode(*fa)) {
            rq.fileActionText = *decoded;
            // Values of the file action are split but not percent-decoded.
            rq.fileAction = splitPairs(*decoded, ';', false);
        }
    }
    // A request with a File-Action header is a file transfer, never an envelope, even on the
    // servlet path.
    if (!viaProxy && rq.path == servletPath && rq.fileActionText.empty()) {
        base::Value v = base::parseJson(rq.body);
        if (!base::isDiscarded(v) && v.is_object()) {
            rq.isEnvelope = true;
            rq.opt = base::textAt(v, "opt");
            if (const base::Value* req = base::member(v, "req")) rq.req = *req;
        }
    }
    std::lock_guard<std::mutex> lock(mutex);
    auto& list = viaProxy ? proxied : requests;
    rq.index = list.size();
    list.push_back(rq);
    recorded.notify_all();
    return rq;
}

// Collects the live faults for key and updates their counts under the lock, then runs them outside
// it in the order they were injected.
void FakeServer::Impl::applyFaults(const std::string& key, Reply& r) {
    std::vector<Fault> apply;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = faults.find(key);
        if (it == faults.end()) return;
        for (auto& entry : it->second) {
            if (entry.times == 0) continue;
            if (entry.times > 0) --entry.times;
            apply.push_back(entry.fault);
        }
    }
    for (auto& f : apply) f(r);
}

// With a File-Action header the action is the fault key: a registered file-action handler wins,
// "upload" stores the body under location, and anything else downloads by location, falling back
// to an earlier upload and then to fileName. Otherwise the envelope's opt picks a registered
// command, then the fixture file <opt>.json, else an error envelope.
FakeServer::Reply FakeServer::Impl::servlet(const RecordedRequest& rq, std::string& faultKey) {
    if (!rq.fileActionText.empty()) {
        auto field = [&](const char* k) {
            auto it = rq.fileAction.find(k);
            return it == rq.fileAction.end() ? std::string() : it->second;
        };
        std::string action = field("action");
        faultKey = action;
        std::string location = field("location");
        PathHandler handler;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (auto it = fileActions.find(action); it != fileActions.end()) handler = it->second;
        }
        if (handler) return handler(rq);
        if (action == "upload") {
            std::lock_guard<std::mutex> lock(mutex);
            uploads[location] = rq.body;
            return Reply::success(nullptr);
        }
        std::string pageText = field("page");
        // Page 0 asks for the whole file; atoi also gives 0 for text that is not a number.
        int page = pageText.empty() ? 0 : std::atoi(pageText.c_str());
        Reply r;
        r.contentType = "application/octet-stream";
        std::lock_guard<std::mutex> lock(mutex);  // the bytes are shared, never copied per request
        std::string key = location;
        auto it = files.find(key);
        if (it == files.end()) {
            // What was uploaded to a location is downloaded from it, as from the real server.
            if (auto up = uploads.find(location); up != uploads.end() && page <= 1) {
                r.body = up->second;
                if (page == 1) r.header("Content-Page", "1/1");
                return r;
            }
            // fileName is tried only when location names no stored file and no usable upload; key
            // follows it so wholeFiles is read under the same name.
            it = files.find(key = field("fileName"));
        }
        if (it == files.end()) return Reply::withStatus(404, "no such file");
        const std::vector<Bytes>& content = it->second;
        // Pages count from 1: page 2 of a three-page file returns its second piece with
        // Content-Page "2/3", and a page past the end gets a 404.
        if (page > 0) {
            if (page > static_cast<int>(content.size())) return Reply::withStatus(404, "no such page");
            r.sharedBody = content[static_cast<std::size_t>(page - 1)];
            r.header("Content-Page", std::to_string(page) + "/" + std::to_string(content.size()));
        } else if (content.size() == 1) {
            r.sharedBody = content.front();
        } else {
            // key was found in files, and addPagedFile fills both tables together, so this finds
            // the joined bytes.
            r.sharedBody = wholeFiles[key];
        }
        return r;
    }
    // A servlet POST that is neither a file action nor a JSON object gets an error envelope.
    if (!rq.isEnvelope) return Reply::error("99", "not a JSON envelope");
    faultKey = rq.opt;
    CommandHandler handler;
    std::string dir;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = commands.find(rq.opt); it != commands.end()) handler = it->second;
        dir = fixtureDir;
    }
    if (handler) return handler(rq.req, rq);
    // opt becomes a file name only when it has no '/' or "..", so the file read is a direct child
    // of dir.
    if (!dir.empty() && rq.opt.find('/') == std::string::npos && rq.opt.find("..") == std::string::npos) {
        std::ifstream in(dir + "/" + rq.opt + ".json", std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            return Reply::text(text.str(), "application/json;charset=UTF-8");
        }
    }
    return Reply::error("99", "unknown command: " + rq.opt);
}

// Chooses a reply by precedence: a route for the path, then a page registered for the full target
// (with query) or for the path, then the servlet for POSTs, then the built-in endpoints, else 404.
// faultKey starts as the path and servlet may replace it with the opt or action.
FakeServer::Reply FakeServer::Impl::answer(const RecordedRequest& rq, std::string& faultKey) {
    faultKey = rq.path;
    PathHandler route;
    std::optional<std::pair<std::string, std::string>> page;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = routes.find(rq.path); it != routes.end()) route = it->second;
        if (auto it = pages.find(rq.target); it != pages.end()) page = it->second;
        else if (auto it2 = pages.find(rq.path); it2 != pages.end()) page = it2->second;
    }
    // Handlers run after the lock is released, so they can call FakeServer methods that take the
    // same non-recursive mutex.
    if (route) return route(rq);
    if (page) return Reply::text(std::move(page->first), std::move(page->second));
    if (rq.path == servletPath && rq.method == "POST") return servlet(rq, faultKey);
    std::lock_guard<std::mutex> lock(mutex);
    if (rq.path == "/tolva/tpcode") return Reply::text(captcha, captchaType);
    if (rq.path == "/webclient/query.do") return Reply::text(versionReply);
    if (rq.path == "/statistics/count") return Reply::text("1");
    if (rq.path == "/qvnl/servlet/qvnlImg") return Reply::text(base::toJson(advertisements), "application/json;charset=UTF-8");
    if (rq.path == "/qvnl/VideoParse") return Reply::text(videoReply);
    return Reply::withStatus(404, "not found");
}

// Writes the reply and returns whether the connection stays open for another request; each path
// that closes returns false. Delay comes first, then drop, raw bytes and endless streams, each of
// which closes, then an ordinary response with Content-Length.
bool FakeServer::Impl::send(Stream& s, const RawRequest& raw, Reply r, Listener& listener) {
    // When sleepUnlessStopped returns true the wait was cut short and nothing is sent.
    if (r.delay > 0 && listener.sleepUnlessStopped(r.delay)) return false;
    if (r.drop) {
        Listener::closeNow(s);
        return false;
    }
    if (r.raw) {
        s.writeAll(*r.raw);
        Listener::closeNow(s);
        return false;
    }
    // An endless reply has no Content-Length and streams until a write fails or the listener
    // stops.
    if (r.endless) {
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reasonFor(r.status) + "\r\n";
        if (!r.contentType.empty()) head += "Content-Type: " + r.contentType + "\r\n";
        for (auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
        head += "Connection: close\r\n\r\n" + r.body;
        bool ok = s.writeAll(head);
        if (r.trickle > 0) {
            while (ok && !listener.sleepUnlessStopped(r.trickle)) ok = s.writeAll(*r.endless);
        } else {
            // Repeats are batched into a block of at least 64 KiB so each write carries a large
            // piece.
            std::string block;
            while (block.size() < 64 * 1024) block += *r.endless;
            while (ok && listener.running()) ok = s.writeAll(block);
        }
        Listener::closeNow(s);
        return false;
    }
    // HTTP/1.1 defaults to keep-alive and older versions to close; a Connection header overrides
    // both, any value but "close" keeping it open.
    bool keepAlive = raw.version == "HTTP/1.1";
    for (auto& [k, v] : raw.headers)
        if (iequals(k, "Connection")) keepAlive = !iequals(v, "close");
    // A truncated body leaves the client short of Content-Length, so only closing the connection
    // ends the response.
    if (r.truncateAt) keepAlive = false;
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reasonFor(r.status) + "\r\n";
    if (!r.contentType.empty()) head += "Content-Type: " + r.contentType + "\r\n";
    const std::string_view bodyView = r.sharedBody ? std::string_view(*r.sharedBody) : std::string_view(r.body);
    head += "Content-Length: " + std::to_string(bodyView.size()) + "\r\n";
    for (auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    // A HEAD reply states the length but sends no body.
    std::size_t bodyBytes = raw.method == "HEAD" ? 0 : bodyView.size();
    if (r.truncateAt && *r.truncateAt < bodyBytes) bodyBytes = *r.truncateAt;
    // The proxy is always plain even when the main server uses TLS; a plain socket can take
    // sendmsg on its descriptor, while TLS bytes must go through the stream.
    const bool plain = &listener == &proxy || !options.https;
    if (plain) {
        // Head and body in one gathered write: a large body is not copied again.
        if (!sendGathered(s.fd(), head, bodyView.substr(0, bodyBytes))) return false;
    } else {
        head.append(bodyView.substr(0, bodyBytes));
        if (!s.writeAll(head)) return false;
    }
    if (!keepAlive) Listener::closeNow(s);
    return keepAlive;
}

// Records first, so waiters see the request even when the handler throws; an exception becomes a
// 500 with its message. Faults under the opt or action key run, then those under the path when it
// differs: a servlet command gets both its own faults and the servlet path's.
bool FakeServer::Impl::handleMain(Stream& s, const RawRequest& raw) {
    RecordedRequest rq = record(raw, false);
    std::string key;
    Reply r;
    try {
        r = answer(rq, key);
    } catch (const std::exception& e) {
        r = Reply::withStatus(500, e.what());
    }
    applyFaults(key, r);
    if (key != rq.path) applyFaults(rq.path, r);
    return send(s, raw, std::move(r), main);
}

bool FakeServer::Impl::handleProxy(Stream& s, const RawRequest& raw) {
    if (raw.method == "CONNECT") return send(s, raw, Reply::withStatus(501, "tunnels are not offered"), proxy);
    RecordedRequest rq = record(raw, true);
    std::optional<Reply> fixed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = proxyRoutes.find(rq.absoluteUri); it != proxyRoutes.end()) fixed = it->second;
    }
    if (fixed) return send(s, raw, *fixed, proxy);
    // Pass on to a local target only.
    std::string uri = rq.absoluteUri;
    auto scheme = uri.find("://");
    if (scheme == std::string::npos || uri.substr(0, scheme) != "http")
        return send(s, raw, Reply::withStatus(502, "not an http address"), proxy);
    std::string authority = uri.substr(scheme + 3, uri.find('/', scheme + 3) - (scheme + 3));
    std::string host = authority;
    int port = 80;
    if (auto colon = authority.rfind(':'); colon != std::string::npos) {
        host = authority.substr(0, colon);
        port = std::atoi(authority.c_str() + colon + 1);
    }
    if (host != "127.0.0.1" && host != "localhost")
        return send(s, raw, Reply::withStatus(502, "only local targets are reachable"), proxy);
    std::string out = raw.method + " " + rq.path + (rq.query.empty() ? "" : "?" + rq.query) + " HTTP/1.1\r\n";
    for (auto& [k, v] : raw.headers) {
        if (iequals(k, "Proxy-Connection") || iequals(k, "Connection") || iequals(k, "Keep-Alive")) continue;
        out += k + ": " + v + "\r\n";
    }
    out += "Connection: close\r\n\r\n" + raw.body;
    // An empty answer is taken to mean the target did not reply.
    std::string answerBytes = fakeserver::exchangeRaw(host, port, out);
    if (answerBytes.empty()) return send(s, raw, Reply::withStatus(502, "the target did not answer"), proxy);
    s.writeAll(answerBytes);
    Listener::closeNow(s);
    return false;
}

// ---------------------------------------------------------------------------------------------

FakeServer::FakeServer() : FakeServer(Options{}) {}

FakeServer::FakeServer(Options options) : impl_(std::make_unique<Impl>()) { impl_->options = options; }

// Stops both listeners; Impl's destructor then frees the TLS context and the temp dir.
FakeServer::~FakeServer() { stop(); }

// Does nothing while running. Builds TLS once on the first HTTPS start, resets the request clock,
// and gives the listener a handler holding the Impl pointer, which stays valid because the
// destructor stops the listeners before impl_ is destroyed.
void FakeServer::start() {
    if (impl_->main.running()) return;
    if (impl_->options.https && !impl_->tls) impl_->setUpTls();
    impl_->started = std::chrono::steady_clock::now();
    Impl* impl = impl_.get();
    impl_->main.start(impl_->options.port, impl_->options.https ? impl_->tls : nullptr,
                      [impl](Stream& s, const RawRequest& raw) { return impl->handleMain(s, raw); });
}

// Recorded requests and registrations are kept, so a restarted server still has them.
void FakeServer::stop() {
    impl_->main.stop();
    impl_->proxy.stop();
}

bool FakeServer::isRunning() const { return impl_->main.running(); }
int FakeServer::port() const { return impl_->main.port(); }

// Uses the port the main listener reports, so it is meaningful once start has run.
std::string FakeServer::baseUrl() const {
    return std::string(impl_->options.https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

std::string FakeServer::servletUrl() const { return baseUrl() + servletPath; }

void FakeServer::on(const std::string& opt, CommandHandler handler) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->commands[opt] = std::move(handler);
}

// Every request with this opt gets a copy of fixed.
void FakeServer::reply(const std::string& opt, Reply fixed) {
    on(opt, [fixed](const base::Value&, const RecordedRequest&) { return fixed; });
}

// Commands with no handler look for <dir>/<opt>.json; an empty dir turns the lookup off.
void FakeServer::setFixtureDir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->fixtureDir = dir;
}

void FakeServer::addFile(const std::string& location, std::string bytes) {
    addPagedFile(location, {std::move(bytes)});
}

void FakeServer::addPagedFile(const std::string& location, std::vector<std::string> pages) {
    // The whole file is joined once here, so no request pays for building its reply.
    auto whole = std::make_shared<std::string>();
    // With one page the joined copy stays empty and servlet serves the page itself.
    if (pages.size() > 1)
        for (auto& p : pages) *whole += p;
    std::vector<Impl::Bytes> shared;
    for (auto& p : pages) shared.push_back(std::make_shared<const std::string>(std::move(p)));
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Replaces any earlier file at location, pages and joined bytes together.
    impl_->files[location] = std::move(shared);
    impl_->wholeFiles[location] = std::move(whole);
}

// The last body uploaded to location, or nullopt when none was.
std::optional<std::string> FakeServer::uploaded(const std::string& location) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->uploads.find(location);
    if (it == impl_->uploads.end()) return std::nullopt;
    return it->second;
}

// A path with a query matches only that exact target; one without matches the path with any query.
void FakeServer::addPage(const std::string& path, std::string body, std::string contentType) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->pages[path] = {std::move(body), std::move(contentType)};
}

void FakeServer::onFileAction(const std::string& action, PathHandler handler) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->fileActions[action] = std::move(handler);
}

void FakeServer::route(const std::string& path, PathHandler handler) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->routes[path] = std::move(handler);
}

void FakeServer::setCaptchaImage(std::string bytes, std::string contentType) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->captcha = std::move(bytes);
    impl_->captchaType = std::move(contentType);
}

void FakeServer::setVersionReply(std::string text) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->versionReply = std::move(text);
}

void FakeServer::setAdvertisements(base::Value list) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->advertisements = std::move(list);
}

void FakeServer::setVideoParseReply(std::string text) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->videoReply = std::move(text);
}

// Faults pile up under key and run in the order injected; a negative times applies on every
// request.
void FakeServer::injectFault(const std::string& key, Fault fault, int times) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->faults[key].push_back({std::move(fault), times});
}

void FakeServer::clearFaults() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->faults.clear();
}

// Starts a plain proxy, asking for port 0, only the first time; later calls return the same port.
int FakeServer::startProxy() {
    if (!impl_->proxy.running()) {
        Impl* impl = impl_.get();
        impl_->proxy.start(0, nullptr, [impl](Stream& s, const RawRequest& raw) { return impl->handleProxy(s, raw); });
    }
    return impl_->proxy.port();
}

int FakeServer::proxyPort() const { return impl_->proxy.port(); }

void FakeServer::addProxyRoute(const std::string& absoluteUri, Reply reply) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->proxyRoutes[absoluteUri] = std::move(reply);
}

// Returns a copy taken under the lock, so it does not change as requests arrive.
std::vector<FakeServer::RecordedRequest> FakeServer::proxyRequests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->proxied;
}

std::string FakeServer::caCertificatePath() const { return impl_->caPath; }

// A copy taken under the lock; later requests do not change it.
std::vector<FakeServer::RecordedRequest> FakeServer::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requests;
}

std::size_t FakeServer::requestCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requests.size();
}

// Throws out_of_range when index is past the recorded requests.
FakeServer::RecordedRequest FakeServer::request(std::size_t index) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (index >= impl_->requests.size())
        throw std::out_of_range("FakeServer: no request " + std::to_string(index) + " (" +
                                std::to_string(impl_->requests.size()) + " recorded)");
    return impl_->requests[index];
}

// Throws out_of_range when nothing has been recorded.
FakeServer::RecordedRequest FakeServer::lastRequest() const {
    std::size_t n = requestCount();
    if (n == 0) throw std::out_of_range("FakeServer: no request recorded");
    return request(n - 1);
}

// Only envelope requests are matched; file actions and other paths never are.
std::vector<FakeServer::RecordedRequest> FakeServer::requestsFor(const std::string& opt) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::vector<RecordedRequest> out;
    for (auto& r : impl_->requests)
        if (r.isEnvelope && r.opt == opt) out.push_back(r);
    return out;
}

// Clears main and proxy records; since indices come from list size, new records count from 0
// again.
void FakeServer::clearRequests() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->requests.clear();
    impl_->proxied.clear();
}

// Blocks this thread on the condition record signals, without running the main loop, and returns
// false on timeout. Only main requests count, including those recorded before the call.
bool FakeServer::waitForRequests(std::size_t count, double timeoutSeconds) const {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    return impl_->recorded.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                    [&] { return impl_->requests.size() >= count; });
}

// Runs the main run loop while waiting instead of blocking, so work posted to it, such as the
// client's sending, keeps going; requestCount takes the lock on each check.
bool FakeServer::runLoopUntilRequests(std::size_t count, double timeoutSeconds) const {
    return base::RunLoop::main().runUntil([&] { return requestCount() >= count; }, timeoutSeconds);
}

}  // namespace testing
