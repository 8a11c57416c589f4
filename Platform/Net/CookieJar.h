#pragma once
// The process's cookie jar. Every response's Set-Cookie fields are stored here by the HTTP
// layer, and every request carries only the cookies that match its URL: host-only cookies go
// back to their exact host, domain cookies to that domain and its subdomains, a cookie's path
// must be a prefix of the request path on a "/" boundary, secure cookies travel only over
// https, and expired cookies are gone. A cookie with the name, domain and path of a stored one
// replaces it (keeping its creation time). The rules are those of the HTTP state management
// standard (RFC 6265), without a public-suffix list. Thread-safe.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Net/Headers.h"

namespace net {

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;   // lower case, no leading "."
    std::string path = "/";
    bool hostOnly = true;  // sent only to `domain` itself
    bool secure = false;
    bool httpOnly = false;
    std::optional<double> expires;  // seconds since 1970; none for a session cookie
    double creation = 0;             // set by the jar
};

class CookieJar {
public:
    static CookieJar& shared();

    CookieJar();

    // Stores the cookie of one Set-Cookie value received from `url`. Returns false when the
    // value was ignored (malformed, or a Domain the URL's host does not belong to).
    bool setCookieFromHeader(std::string_view url, std::string_view setCookie);
    // Stores every Set-Cookie field of a response from `url`.
    void storeResponseCookies(std::string_view url, const Headers& responseHeaders);

    // Stores a cookie as given (replacing one with the same name, domain and path); a cookie
    // whose expiry has passed removes that one instead.
    void setCookie(Cookie cookie);
    // Removes the cookie with the name, domain and path of `cookie`.
    void deleteCookie(const Cookie& cookie);
    void clear();

    // Unexpired cookies, in the order they were first stored.
    std::vector<Cookie> allCookies() const;
    // The cookies to send to `url`: longer paths first, then earlier creation.
    std::vector<Cookie> cookiesForURL(std::string_view url) const;
    // "a=1; b=2" for `url`, empty when none match.
    std::string cookieHeaderForURL(std::string_view url) const;

    // The wall clock used for expiry (seconds since 1970); tests put their own.
    void setClock(std::function<double()> now);

private:
    double now() const;
    void storeLocked(Cookie cookie, double now);

    mutable std::mutex mutex_;
    mutable std::vector<Cookie> cookies_;
    std::function<double()> clock_;
    double lastCreation_ = 0;
};

// The pieces of the cookie rules, usable on their own.
// Parses one Set-Cookie value received from `url` at time `now`; empty when ignored.
std::optional<Cookie> parseSetCookie(std::string_view setCookie, const UrlParts& url, double now);
// The cookie date format (RFC 6265 5.1.1), as seconds since 1970; empty when not a date.
std::optional<double> parseCookieDate(std::string_view text);
bool domainMatches(std::string_view host, std::string_view domain);
bool pathMatches(std::string_view requestPath, std::string_view cookiePath);
// The directory of a request path, as a cookie's default path.
std::string defaultCookiePath(std::string_view requestPath);

}  // namespace net
