/*
 * Implements the cookie rules declared beside it and the jar that applies them. parseSetCookie
 * splits one header value into the name=value pair and its attributes, reading dates with
 * parseCookieDate, and checks Domain with domainMatches. CookieJar keeps the parsed cookies in one
 * vector behind a mutex, and storeLocked is the single place that inserts, replaces or removes
 * them. Readers also drop expired cookies under the same lock. The clock is read only while that
 * lock is held, because setClock swaps it under the lock.
 */
#include "Platform/Net/CookieJar.h"

#include "Platform/Base/Text.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

namespace net {
namespace {

// Strips only spaces and tabs, the whitespace Set-Cookie values use around names, values and
// attributes.
std::string_view trimWs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool isIpAddress(std::string_view host) {
    if (host.find(':') != std::string_view::npos) return true;  // IPv6 literal
    if (host.empty()) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return dots == 3;
}

// Digits, letters and ':' are not delimiters, so a time such as "08:49:37" stays one token while
// spaces, commas and '-' split the date.
bool isDelimiter(unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Reads 1 to `maxDigits` leading digits followed by anything but a digit.
std::optional<int> leadingNumber(std::string_view token, std::size_t minDigits, std::size_t maxDigits, std::size_t* used = nullptr) {
    // More than maxDigits digits fail rather than stopping early, so "1994" is never read as a
    // two-digit day or time field.
    std::size_t i = 0;
    int value = 0;
    while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]))) {
        if (i == maxDigits) return std::nullopt;
        value = value * 10 + (token[i] - '0');
        ++i;
    }
    if (i < minDigits) return std::nullopt;
    if (used) *used = i;
    return value;
}

double wallNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Tokens fill time, day, month and year in that order of preference. Trace "Sun, 06 Nov 1994
// 08:49:37 GMT": "Sun" matches nothing, "06" becomes the day and "Nov" the month. "1994" fails the
// two-digit time and day reads and becomes the year. "08:49:37" becomes the time, and "GMT" is
// ignored.
std::optional<double> parseCookieDate(std::string_view text) {
    bool haveTime = false, haveDay = false, haveMonth = false, haveYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t start = i;
        while (i < text.size() && !isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
        std::string_view token = text.substr(start, i - start);
        if (token.empty()) continue;
        if (!haveTime) {
            // hms-time = time-field ":" time-field ":" time-field, fields of 1 or 2 digits
            std::size_t used = 0, pos = 0;
            auto h = leadingNumber(token, 1, 2, &used);
            // Each field must be followed by ':' before the next one is read, so "8:49" without
            // seconds is not a time. Such a token may then be taken as the day.
            if (h && used < token.size() && token[used] == ':') {
                pos = used + 1;
                auto m = leadingNumber(token.substr(pos), 1, 2, &used);
                if (m && pos + used < token.size() && token[pos + used] == ':') {
                    pos += used + 1;
                    auto s = leadingNumber(token.substr(pos), 1, 2, &used);
                    if (s) {
                        haveTime = true;
                        hour = *h, minute = *m, second = *s;
                        continue;
                    }
                }
            }
        }
        if (!haveDay) {
            if (auto d = leadingNumber(token, 1, 2)) {
                haveDay = true;
                day = *d;
                continue;
            }
        }
        // Only the first three letters are compared, so "November" and "nov" both give month 11.
        if (!haveMonth && token.size() >= 3) {
            static const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
            std::string prefix = base::toLowerAscii(token.substr(0, 3));
            bool found = false;
            for (int k = 0; k < 12; ++k)
                if (prefix == names[k]) {
                    month = k + 1;
                    found = true;
                }
            if (found) {
                haveMonth = true;
                continue;
            }
        }
        if (!haveYear) {
            if (auto y = leadingNumber(token, 2, 4)) {
                haveYear = true;
                year = *y;
                continue;
            }
        }
    }
    // Two-digit years are mapped to 1970..2069, so "94" gives 1994 and "05" gives 2005. The range
    // checks below run after this mapping.
    if (haveYear && year >= 70 && year <= 99) year += 1900;
    if (haveYear && year >= 0 && year <= 69) year += 2000;
    if (!haveTime || !haveDay || !haveMonth || !haveYear) return std::nullopt;
    if (day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    static const int daysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The day must exist in the month: February 29 is accepted only in a leap year, and April 31
    // is rejected.
    if (day > daysIn[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    // days since 1970-01-01 (civil calendar)
    int y = year - (month <= 2 ? 1 : 0);
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long mp = (month + 9) % 12;
    long long doy = (153 * mp + 2) / 5 + day - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long long days = era * 146097 + doe - 719468;
    return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
}

// A domain matches its own host and any host ending in "." plus the domain: "a.example.com"
// matches "example.com", but "badexample.com" does not. IP address hosts match only exactly.
bool domainMatches(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    if (domain.empty() || isIpAddress(host)) return false;
    return host.size() > domain.size() && host.substr(host.size() - domain.size()) == domain &&
           host[host.size() - domain.size() - 1] == '.';
}

// The cookie path must be a prefix of the request path, ending at a '/' on one side or the other.
// "/docs" matches "/docs/a" but not "/docsx", and "/docs/" matches "/docs/a". Indexing is reached
// only when requestPath is strictly longer.
bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (requestPath == cookiePath) return true;
    if (requestPath.substr(0, cookiePath.size()) != cookiePath) return false;
    return (!cookiePath.empty() && cookiePath.back() == '/') || requestPath[cookiePath.size()] == '/';
}

// Drops the last segment: "/a/b/c" gives "/a/b". "/a", "" and paths not starting with '/' give
// "/".
std::string defaultCookiePath(std::string_view requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') return "/";
    auto last = requestPath.rfind('/');
    if (last == 0) return "/";
    return std::string(requestPath.substr(0, last));
}

std::optional<Cookie> parseSetCookie(std::string_view setCookie, const UrlParts& url, double now) {
    if (!url.valid) return std::nullopt;
    std::string_view rest = setCookie;
    auto semi = rest.find(';');
    std::string_view pair = rest.substr(0, semi);
    // Everything after the first ';' is attributes. Without a ';', rest is empty and the loop
    // below never runs.
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    auto eq = pair.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    Cookie c;
    c.name = std::string(trimWs(pair.substr(0, eq)));
    c.value = std::string(trimWs(pair.substr(eq + 1)));
    if (c.name.empty()) return std::nullopt;
    // Any control byte other than tab in the name or value rejects the whole cookie.
    for (char ch : c.name + c.value)
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') return std::nullopt;

    std::optional<double> maxAgeExpiry, expiresAttr;
    std::string domainAttr;
    std::optional<std::string> pathAttr;
    // When an attribute repeats, the last one wins. An unparsable Expires keeps the previous
    // value, and an invalid Path falls back to the default path.
    while (!rest.empty()) {
        semi = rest.find(';');
        std::string_view av = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        eq = av.find('=');
        std::string name = base::toLowerAscii(trimWs(av.substr(0, eq)));
        std::string_view value = eq == std::string_view::npos ? std::string_view{} : trimWs(av.substr(eq + 1));
        if (name == "expires") {
            if (auto t = parseCookieDate(value)) expiresAttr = *t;
        } else if (name == "max-age") {
            if (value.empty()) continue;
            bool negative = value.front() == '-';
            std::string_view digits = negative ? value.substr(1) : value;
            if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char d) { return std::isdigit(static_cast<unsigned char>(d)); }))
                continue;
            double delta = 0;
            // The value saturates at 1e15 seconds, so a long digit string cannot overflow.
            for (char d : digits) delta = std::min(delta * 10 + (d - '0'), 1e15);
            // A zero or negative Max-Age becomes a time far in the past. storeLocked then deletes
            // a stored cookie of the same name, domain and path, or stores nothing.
            maxAgeExpiry = (negative || delta == 0) ? -1e300 : now + delta;
        } else if (name == "domain") {
            if (value.empty()) continue;
            if (value.front() == '.') value.remove_prefix(1);
            domainAttr = base::toLowerAscii(value);
        } else if (name == "path") {
            if (value.empty() || value.front() != '/') pathAttr.reset();
            else pathAttr = std::string(value);
        } else if (name == "secure") {
            c.secure = true;
        } else if (name == "httponly") {
            c.httpOnly = true;
        }
    }
    // Max-Age takes precedence over Expires whatever their order in the header.
    if (maxAgeExpiry) c.expires = maxAgeExpiry;
    else if (expiresAttr) c.expires = expiresAttr;

    if (!domainAttr.empty()) {
        // A Domain the request host does not belong to rejects the whole cookie, rather than
        // falling back to a host-only cookie.
        if (!domainMatches(url.host, domainAttr)) return std::nullopt;
        c.domain = domainAttr;
        c.hostOnly = false;
    } else {
        c.domain = url.host;
        c.hostOnly = true;
    }
    c.path = pathAttr ? *pathAttr : defaultCookiePath(url.path);
    return c;
}

CookieJar& CookieJar::shared() {
    static CookieJar jar;
    return jar;
}

// clock_ is never empty after construction or setClock. The fallback in now() covers only an empty
// function.
CookieJar::CookieJar() : clock_(wallNow) {}

double CookieJar::now() const { return clock_ ? clock_() : wallNow(); }

void CookieJar::setClock(std::function<double()> now) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = now ? std::move(now) : std::function<double()>(wallNow);
}

// Caller holds mutex_. A replacement keeps the old creation time and vector position, so
// allCookies still lists cookies in first-stored order. New creation times strictly increase by at
// least 1e-6: two stores at t=100 get 100 and 100.000001. This keeps the creation tie-break in
// cookiesForURL well defined even when the clock repeats or steps back.
void CookieJar::storeLocked(Cookie cookie, double t) {
    auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
    bool expired = cookie.expires && *cookie.expires <= t;
    if (same != cookies_.end()) {
        if (expired) {
            cookies_.erase(same);
            return;
        }
        cookie.creation = same->creation;
        *same = std::move(cookie);
        return;
    }
    if (expired) return;
    lastCreation_ = std::max(t, lastCreation_ + 1e-6);
    cookie.creation = lastCreation_;
    cookies_.push_back(std::move(cookie));
}

bool CookieJar::setCookieFromHeader(std::string_view url, std::string_view setCookie) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Parsing runs under the lock so that Max-Age is measured against the same clock reading used
    // by storeLocked.
    double t = now();
    auto cookie = parseSetCookie(setCookie, parseUrl(url), t);
    if (!cookie) return false;
    storeLocked(std::move(*cookie), t);
    return true;
}

// Each Set-Cookie field is stored with its own lock and clock reading. Malformed fields are
// skipped without affecting the others.
void CookieJar::storeResponseCookies(std::string_view url, const Headers& responseHeaders) {
    for (const auto& h : responseHeaders)
        if (equalsIgnoringCase(h.name, "Set-Cookie")) setCookieFromHeader(url, h.value);
}

void CookieJar::setCookie(Cookie cookie) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Normalises the domain the way parsed cookies are stored, so ".Example.com" replaces a stored
    // "example.com". A path not starting with '/' becomes "/".
    cookie.domain = base::toLowerAscii(cookie.domain);
    if (!cookie.domain.empty() && cookie.domain.front() == '.') cookie.domain.erase(0, 1);
    if (cookie.path.empty() || cookie.path.front() != '/') cookie.path.assign(1, '/');
    // Checked after normalisation, so a domain of just "." is dropped.
    if (cookie.name.empty() || cookie.domain.empty()) return;
    storeLocked(std::move(cookie), now());
}

void CookieJar::deleteCookie(const Cookie& cookie) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string domain = base::toLowerAscii(cookie.domain);
    // Only the domain is normalised; name and path must match exactly.
    if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
    std::erase_if(cookies_, [&](const Cookie& c) { return c.name == cookie.name && c.domain == domain && c.path == cookie.path; });
}

void CookieJar::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    cookies_.clear();
}

std::vector<Cookie> CookieJar::allCookies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    double t = now();
    // Expired cookies are pruned here rather than when they expire, which is why cookies_ is
    // mutable.
    std::erase_if(cookies_, [&](const Cookie& c) { return c.expires && *c.expires <= t; });
    return cookies_;
}

std::vector<Cookie> CookieJar::cookiesForURL(std::string_view url) const {
    UrlParts u = parseUrl(url);
    std::vector<Cookie> out;
    if (!u.valid) return out;
    std::lock_guard<std::mutex> lock(mutex_);
    double t = now();
    std::erase_if(cookies_, [&](const Cookie& c) { return c.expires && *c.expires <= t; });
    for (const auto& c : cookies_) {
        // Host-only cookies require exact host equality. Domain cookies also reach subdomains.
        bool hostOk = c.hostOnly ? u.host == c.domain : domainMatches(u.host, c.domain);
        if (!hostOk || !pathMatches(u.path, c.path)) continue;
        if (c.secure && u.scheme != "https") continue;
        out.push_back(c);
    }
    // Stable sort, so cookies equal on both keys keep their stored order.
    std::stable_sort(out.begin(), out.end(), [](const Cookie& a, const Cookie& b) {
        if (a.path.size() != b.path.size()) return a.path.size() > b.path.size();
        return a.creation < b.creation;
    });
    return out;
}

std::string CookieJar::cookieHeaderForURL(std::string_view url) const {
    std::string out;
    for (const auto& c : cookiesForURL(url)) {
        if (!out.empty()) out += "; ";
        out += c.name + "=" + c.value;
    }
    return out;
}

}  // namespace net
