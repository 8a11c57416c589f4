/*
 * Sends HTTP requests through a proxy whose host and ports come from the app's constant
 * dictionary, unless a test override, guarded by a mutex, replaces all three. proxyAddress() joins
 * the host and the proxy port. send() puts that address on the request and hands over to
 * sendWithoutProxy(). sendWithoutProxy() keeps the transfer in a shared Exchange and gives the
 * connection handlers only weak pointers to it. The returned handle is that Exchange: while it
 * lives, reply heads and data chunks collect in it, and whichever of finish or failure comes first
 * calls its callback once. postFormSync() builds the same form request but waits for the result on
 * the calling thread.
 */
#include "Classes/Server/DKProxyHttpClient.h"

#include <mutex>

#include "Classes/Server/DKAppEnvironment.h"
#include "Platform/Base/Url.h"
#include "Platform/Base/Value.h"

namespace {

constexpr const char* kDefaultHost = "127.0.0.1";
constexpr int kDefaultProxyPort = 4128;
constexpr int kDefaultServicePort = 8088;

// Test override shared by every thread. A non-empty host makes all three fields replace the
// constants together, so the port fields are read only while the host is set.
struct Override {
    std::mutex mutex;
    std::string host;  // empty: use the constants
    int proxyPort = 0;
    int servicePort = 0;
};

// A function-local static, so the override is built on first use whatever order static objects are
// initialised in.
Override& override_() {
    static Override o;
    return o;
}

int portConstant(const char* key, int fallback) {
    const base::Value constants = DKAppEnvironment::constantDictionary();
    const int port = base::intAt(constants, key, fallback);
    // A configured value outside 1..65535 falls back to the default: for "operatorProxyPort", both
    // 70000 and 0 give 4128.
    return (port > 0 && port <= 65535) ? port : fallback;
}

// Holds one asynchronous exchange; destroying it ends the transfer and drops the callbacks.
struct Exchange {
    std::unique_ptr<net::Connection> connection;
    net::Response response;
    std::string body;
    // Set by whichever of finish or failure runs first, so a later call of either is ignored and
    // at most one callback reaches the caller.
    bool done = false;
};

}  // namespace

std::string DKProxyHttpClient::operatorHost() {
    {
        // The lock covers only the override check; the constant dictionary is read after it is
        // released.
        std::lock_guard<std::mutex> lock(override_().mutex);
        if (!override_().host.empty()) return override_().host;
    }
    const base::Value constants = DKAppEnvironment::constantDictionary();
    std::string host = base::textAt(constants, "operatorHost");
    return host.empty() ? kDefaultHost : host;
}

int DKProxyHttpClient::proxyPort() {
    {
        std::lock_guard<std::mutex> lock(override_().mutex);
        // With an override, its port is returned as given, even 0, without portConstant's range
        // check.
        if (!override_().host.empty()) return override_().proxyPort;
    }
    return portConstant("operatorProxyPort", kDefaultProxyPort);
}

int DKProxyHttpClient::servicePort() {
    {
        std::lock_guard<std::mutex> lock(override_().mutex);
        if (!override_().host.empty()) return override_().servicePort;
    }
    return portConstant("operatorServicePort", kDefaultServicePort);
}

std::string DKProxyHttpClient::proxyAddress() {
    std::string host = operatorHost();
    // A host containing ':' gets brackets unless it already starts with one, so "::1" with the
    // default port becomes "[::1]:4128".
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    return host + ":" + std::to_string(proxyPort());
}

void DKProxyHttpClient::setOperatorForTesting(const std::string& host, int proxyPort, int servicePort) {
    std::lock_guard<std::mutex> lock(override_().mutex);
    // An empty host turns the override off, and the ports stored beside it are then ignored.
    override_().host = host;
    override_().proxyPort = proxyPort;
    override_().servicePort = servicePort;
}

std::shared_ptr<void> DKProxyHttpClient::get(const std::string& url, double timeout, Success success,
                                             Failure failure, std::size_t maxBodyBytes) {
    net::Request request;
    request.url = url;
    request.timeout = timeout;
    request.maxBodyBytes = maxBodyBytes;
    // Goes through send(), so a GET also takes the proxy.
    return send(std::move(request), std::move(success), std::move(failure));
}

std::shared_ptr<void> DKProxyHttpClient::send(net::Request request, Success success, Failure failure, BodyKept kept) {
    request.proxy = proxyAddress();
    return sendWithoutProxy(std::move(request), std::move(success), std::move(failure), std::move(kept));
}

std::shared_ptr<void> DKProxyHttpClient::sendWithoutProxy(net::Request request, Success success, Failure failure,
                                                          BodyKept kept) {
    auto exchange = std::make_shared<Exchange>();
    // The handlers capture only this weak pointer, so the returned shared_ptr is the only lasting
    // owner. Once it is gone, each handler's lock() fails and nothing is delivered.
    std::weak_ptr<Exchange> weak = exchange;
    // The HTTP layer passes on only the part of the body that is kept, and ends there.
    if (kept) request.bodyWanted = std::move(kept);
    net::ConnectionHandlers handlers;
    handlers.didReceiveResponse = [weak](const net::Response& response) {
        if (auto e = weak.lock()) {
            e->response = response;
            e->body.clear();  // a new reply (after an interim one) starts its body afresh
        }
    };
    handlers.didReceiveData = [weak](std::string_view chunk) {
        if (auto e = weak.lock()) e->body.append(chunk);
    };
    handlers.didFinishLoading = [weak, success = std::move(success)]() {
        auto e = weak.lock();
        if (!e || e->done) return;
        e->done = true;
        // The response and the body are taken into locals before the callback, so success reads
        // values that no longer live in the Exchange.
        const net::Response response = e->response;
        const std::string body = std::move(e->body);
        if (success) success(response, body);
    };
    handlers.didFailWithError = [weak, failure = std::move(failure)](const net::Error& error) {
        auto e = weak.lock();
        if (!e || e->done) return;
        e->done = true;
        if (failure) failure(error);
    };
    // Started last, once every handler is set. The connection lives inside the Exchange it reports
    // to.
    exchange->connection = net::Connection::start(std::move(request), std::move(handlers));
    return exchange;
}

namespace {

// Builds the POST shared by postForm and postFormSync: a form-encoded body made from the fields,
// plus the matching Content-Type header. No proxy is set here.
net::Request formRequest(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                         double timeout) {
    net::Request request;
    request.method = "POST";
    request.url = url;
    request.timeout = timeout;
    request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"});
    request.body = base::formUrlEncode(base::QueryItems(fields.begin(), fields.end()));
    return request;
}

}  // namespace

std::shared_ptr<void> DKProxyHttpClient::postForm(const std::string& url,
                                                  const std::vector<std::pair<std::string, std::string>>& fields,
                                                  double timeout, Success success, Failure failure) {
    return send(formRequest(url, fields, timeout), std::move(success), std::move(failure));
}

std::optional<std::string> DKProxyHttpClient::postFormSync(
    const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields, double timeout) {
    net::Request request = formRequest(url, fields, timeout);
    // Set by hand, since this synchronous path does not go through send().
    request.proxy = proxyAddress();
    net::Result result = net::sendSynchronous(request);
    // Only the body is passed on; the response head and any error detail are dropped.
    if (!result.ok()) return std::nullopt;
    return std::move(result.body);
}
