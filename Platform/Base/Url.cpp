/*
 * Percent-encodes and decodes URL components and form bodies, splits query strings into name-value
 * pairs, parses a URL into the parts of Url and writes it back, and edits URL strings directly
 * (adding query items or a path component, escaping spaces). Parsing cuts off the fragment, then
 * the query, then scheme and authority, and what is left is the path; toString puts the parts back
 * in that order, restoring the brackets parseUrl removes from hosts that contain ':'. Decoding
 * fails as a whole on a malformed escape instead of keeping it as text.
 */
#include "Platform/Base/Url.h"

#include "Platform/Base/Text.h"

namespace base {
namespace {

// Upper-case digits, so escapes come out as %2F, not %2f.
constexpr char kHex[] = "0123456789ABCDEF";

// The unreserved characters of RFC 3986, the only bytes left unescaped.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
           c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string encode(std::string_view s, bool plusForSpace) {
    std::string out;
    out.reserve(s.size() * 3 / 2 + 4);
    // Any other byte becomes %XX from its two nibbles, so "é" (C3 A9) gives "%C3%A9". In form
    // encoding a space becomes '+', while '+' itself is escaped to %2B so decoding keeps the two
    // apart.
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.push_back(ch);
        } else if (plusForSpace && c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// A scheme starts with a letter and continues with letters, digits, '+', '-' or '.'.
bool isSchemeChar(char c, bool first) {
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return alpha;
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string percentEncode(std::string_view component) { return encode(component, false); }

std::string formUrlEncode(std::string_view value) { return encode(value, true); }

std::string formUrlEncode(const QueryItems& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Pairs are joined by '&' in the order given; an empty name or value still gets its '='.
        if (!out.empty()) out.push_back('&');
        out += formUrlEncode(name);
        out.push_back('=');
        out += formUrlEncode(value);
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // An escape needs two more characters, so "%4" or a trailing "%" fails, as does a
            // non-hex digit; the decoded bytes are not checked to be UTF-8.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<QueryItems> parseQuery(std::string_view query) {
    QueryItems items;
    // Empty parts from "a=1&&b=2" or a trailing '&' are skipped; a part without '=' is a name with
    // an empty value, and both sides decode '+' as a space. One bad escape fails the whole query.
    if (query.empty()) return items;
    for (const std::string& part : split(query, "&")) {
        if (part.empty()) continue;
        std::size_t eq = part.find('=');
        auto name = percentDecode(std::string_view(part).substr(0, eq), true);
        auto value = eq == std::string::npos ? std::optional<std::string>("")
                                             : percentDecode(std::string_view(part).substr(eq + 1), true);
        if (!name || !value) return std::nullopt;
        items.emplace_back(std::move(*name), std::move(*value));
    }
    return items;
}

int Url::effectivePort() const {
    // Only the three schemes listed have a default, and -1 is returned for any other scheme
    // without an explicit port. The match is exact, which fits parsed URLs since parseUrl
    // lowercases the scheme.
    if (port) return *port;
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    if (scheme == "ftp") return 21;
    return -1;
}

std::string Url::toString() const {
    std::string out;
    if (!scheme.empty()) out += scheme + ":";
    if (hasAuthority) {
        out += "//";
        if (!userInfo.empty()) out += userInfo + "@";
        // A host containing ':' is an IPv6 address and gets its brackets back.
        if (host.find(':') != std::string::npos)
            out += "[" + host + "]";
        else
            out += host;
        if (port) out += ":" + std::to_string(*port);
    }
    out += path;
    // query and fragment are optional, so a present but empty "?" or "#" survives a round trip.
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

std::optional<Url> parseUrl(std::string_view text) {
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // Control characters, space and DEL are rejected outright; spaces can be escaped first
        // with escapeSpaces.
        if (u <= 0x20 || u == 0x7F) return std::nullopt;
    }
    Url url;
    std::string_view rest = text;
    // fragment and query first: they may contain ":" and "/"
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        url.query = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }
    // scheme
    std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        bool ok = true;
        for (std::size_t i = 0; i < colon; ++i) ok = ok && isSchemeChar(rest[i], i == 0);
        std::size_t slash = rest.find('/');
        // A colon ends a scheme only when it comes before any '/' and the text before it is a
        // valid scheme, so "a/b:c" is all path.
        if (ok && (slash == std::string_view::npos || colon < slash)) {
            url.scheme = toLowerAscii(rest.substr(0, colon));
            rest = rest.substr(colon + 1);
        }
    }
    // authority
    if (rest.substr(0, 2) == "//") {
        url.hasAuthority = true;
        rest = rest.substr(2);
        std::size_t end = rest.find('/');
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        // The last '@' ends the user info, so an '@' inside the user info stays there.
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            url.userInfo = std::string(authority.substr(0, at));
            authority = authority.substr(at + 1);
        }
        std::string_view portText;
        bool hasPort = false;
        // A bracketed host may only be followed by ":port"; the brackets are not kept in the
        // stored host.
        if (!authority.empty() && authority.front() == '[') {
            std::size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            url.host = std::string(authority.substr(1, close - 1));
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') return std::nullopt;
                portText = after.substr(1);
                hasPort = true;
            }
        } else {
            // Without brackets the last ':' separates the port, and any bracket left in the host
            // is rejected.
            std::size_t pc = authority.rfind(':');
            if (pc != std::string_view::npos) {
                portText = authority.substr(pc + 1);
                hasPort = true;
                authority = authority.substr(0, pc);
            }
            if (authority.find_first_of("[]") != std::string_view::npos) return std::nullopt;
            url.host = std::string(authority);
        }
        // "host:" with nothing after the colon is taken as no port. At most five digits keeps the
        // sum within int before the 65535 check.
        if (hasPort && !portText.empty()) {
            if (portText.size() > 5) return std::nullopt;
            int port = 0;
            for (char c : portText) {
                if (c < '0' || c > '9') return std::nullopt;
                port = port * 10 + (c - '0');
            }
            if (port > 65535) return std::nullopt;
            url.port = port;
        }
        if (url.host.empty() && (url.scheme == "http" || url.scheme == "https")) return std::nullopt;
    }
    url.path = std::string(rest);
    return url;
}

std::string appendQueryItems(std::string_view url, const QueryItems& items) {
    std::string_view head = url;
    std::string_view fragment;
    if (auto hash = url.find('#'); hash != std::string_view::npos) {
        head = url.substr(0, hash);
        fragment = url.substr(hash);
    }
    std::string out(head);
    bool hasQuery = head.find('?') != std::string_view::npos;
    // needSeparator is false when the query is still empty or already ends in '?' or '&':
    // "a?x=1#f" plus y=2 gives "a?x=1&y=2#f". Items use percent encoding, so spaces become %20,
    // not '+'.
    bool needSeparator = hasQuery && !out.empty() && out.back() != '?' && out.back() != '&';
    for (const auto& [name, value] : items) {
        if (!hasQuery) {
            out.push_back('?');
            hasQuery = true;
        } else if (needSeparator) {
            out.push_back('&');
        }
        needSeparator = true;
        out += percentEncode(name);
        out.push_back('=');
        out += percentEncode(value);
    }
    out += fragment;
    return out;
}

std::string escapeSpaces(std::string_view url) { return replaceAll(url, " ", "%20"); }

bool hasScheme(std::string_view url, std::string_view scheme) {
    // Matches "scheme:" at the start without regard to case; checking for ':' right after the
    // prefix keeps "https:" from matching the scheme "http".
    return url.size() > scheme.size() && url[scheme.size()] == ':' && hasPrefixIgnoringCase(url, scheme);
}

std::string appendPathComponent(std::string_view base, std::string_view component) {
    std::size_t cut = base.find_first_of("?#");
    std::string_view head = base.substr(0, cut);
    std::string_view tail = cut == std::string_view::npos ? std::string_view() : base.substr(cut);
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    std::string out(head);
    if (out.empty() || out.back() != '/') out.push_back('/');
    out += component;
    out += tail;
    return out;
}

}  // namespace base
