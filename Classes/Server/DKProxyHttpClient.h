#pragma once
// HTTP client for operator-directed traffic.
//
// Every request made here goes through the operator's HTTP proxy (host "operatorHost", port
// "operatorProxyPort" of the constants). The server's own traffic (commands, file transfers,
// statistics, the version query) never uses this client. The operator's own service port
// ("operatorServicePort") is offered for callers that address the operator directly.
//
// get() is asynchronous: callbacks arrive on base::RunLoop::main(), at most one of them per
// request, and never once the returned handle is destroyed. postFormSync() blocks the calling
// thread up to the time-out.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Net/Http.h"

class DKProxyHttpClient {
public:
    // Constants "operatorHost" (default "127.0.0.1"), "operatorProxyPort" (4128) and
    // "operatorServicePort" (8088), read from DKAppEnvironment::constantDictionary().
    static std::string operatorHost();
    static int proxyPort();
    static int servicePort();
    // "host:port" of the proxy, as net::Request::proxy takes it.
    static std::string proxyAddress();
    // Overrides the constants (tests); an empty host goes back to the constants.
    static void setOperatorForTesting(const std::string& host, int proxyPort, int servicePort);

    using Success = std::function<void(const net::Response& response, const std::string& body)>;
    using Failure = std::function<void(const net::Error& error)>;

    // Asynchronous GET of `url` through the proxy. The transfer ends (no callback) when the
    // returned handle is destroyed. A body larger than `maxBodyBytes` (0: no cap) is stopped while
    // it arrives and reported as a failure (net::Error::Kind::BodyTooLarge); nothing of it is kept.
    static std::shared_ptr<void> get(const std::string& url, double timeout, Success success, Failure failure,
                                     std::size_t maxBodyBytes = 0);

    // How many leading bytes of a reply's body to keep, asked once its head is in: the exchange
    // ends as finished once they are in, and the rest is not received.
    using BodyKept = std::function<std::size_t(const net::Response& response)>;

    // Sends `request` as given (method, header fields and body kept) through the proxy,
    // asynchronously; same delivery rules as get(). Without `kept` the whole body is kept.
    static std::shared_ptr<void> send(net::Request request, Success success, Failure failure, BodyKept kept = {});
    // The same exchange straight to the request's own server, for a web screen's pages on the
    // client's server (which, like the servlet, never go through the operator).
    static std::shared_ptr<void> sendWithoutProxy(net::Request request, Success success, Failure failure,
                                                  BodyKept kept = {});

    // Asynchronous URL-encoded UTF-8 form POST through the proxy; same delivery rules as get().
    static std::shared_ptr<void> postForm(const std::string& url,
                                          const std::vector<std::pair<std::string, std::string>>& fields,
                                          double timeout, Success success, Failure failure);

    // Synchronous URL-encoded UTF-8 form POST through the proxy: the reply body, or nothing when
    // the exchange failed.
    static std::optional<std::string> postFormSync(const std::string& url,
                                                   const std::vector<std::pair<std::string, std::string>>& fields,
                                                   double timeout);
};
