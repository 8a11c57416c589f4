/*
 * Keeps HTTP header lists and reads responses and URLs for the network layer. ResponseHead is fed
 * one raw line at a time, starting with the status line and ending with the blank line. It
 * collects the status code, the reason phrase and the header fields, folding continuation lines
 * into the preceding field. The lookup helpers compare names case-insensitively and scan the list
 * in order. parseUrl splits a URL into the scheme, host, port, path and query used by the cookie
 * rules.
 */
#include "Platform/Net/Headers.h"

#include <algorithm>
#include <cctype>

namespace net {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // Also strips trailing CR and LF, so a value keeps no line ending from the wire.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string> headerValue(const Headers& headers, std::string_view name) {
    for (const auto& h : headers)
        if (equalsIgnoringCase(h.name, name)) return h.value;
    return std::nullopt;
}

std::vector<std::string> headerValues(const Headers& headers, std::string_view name) {
    std::vector<std::string> out;
    for (const auto& h : headers)
        if (equalsIgnoringCase(h.name, name)) out.push_back(h.value);
    return out;
}

bool hasHeader(const Headers& headers, std::string_view name) { return headerValue(headers, name).has_value(); }

void ResponseHead::reset() { *this = ResponseHead{}; }

bool ResponseHead::feedLine(std::string_view line) {
    // size_ counts every byte fed, including the line ending and lines after the head is complete.
    size_ += line.size();
    if (complete_) return false;
    std::string_view content = line;
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.remove_suffix(1);
    // The first line is always consumed as the status line. The status is set only when exactly
    // three digits follow the first space and are followed by a space or end the line, so
    // "HTTP/1.1 2000" leaves status_ unchanged.
    if (!sawStatus_) {
        sawStatus_ = true;
        // "HTTP/1.1 200 OK"
        if (content.substr(0, 5) == "HTTP/") {
            auto sp = content.find(' ');
            if (sp != std::string_view::npos) {
                std::string_view rest = content.substr(sp + 1);
                int code = 0;
                std::size_t i = 0;
                while (i < rest.size() && i < 3 && std::isdigit(static_cast<unsigned char>(rest[i]))) {
                    code = code * 10 + (rest[i] - '0');
                    ++i;
                }
                if (i == 3 && (i == rest.size() || rest[i] == ' ')) {
                    status_ = code;
                    reason_ = std::string(trim(rest.substr(i)));
                }
            }
        }
        return false;
    }
    // A blank line ends the head. This is the only case in which feedLine returns true.
    if (content.empty()) {
        complete_ = true;
        return true;
    }
    // A line starting with whitespace continues the previous field and is joined with one space.
    // Before any field exists it is ignored.
    if ((content.front() == ' ' || content.front() == '\t')) {
        if (!headers_.empty()) {
            std::string_view more = trim(content);
            if (!more.empty()) {
                if (!headers_.back().value.empty()) headers_.back().value += ' ';
                headers_.back().value += more;
            }
        }
        return false;
    }
    auto colon = content.find(':');
    // Lines without a colon, or starting with one, are skipped rather than failing the head.
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view name = trim(content.substr(0, colon));
    if (name.empty()) return false;
    headers_.push_back(Header{std::string(name), std::string(trim(content.substr(colon + 1)))});
    return false;
}

UrlParts parseUrl(std::string_view url) {
    UrlParts u;
    auto colon = url.find("://");
    // Every early return leaves valid false, since it is set only at the end. The scheme may use
    // only letters, digits, '+', '-' and '.', and is lowercased.
    if (colon == std::string_view::npos || colon == 0) return u;
    for (char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return u;
        u.scheme += lower(c);
    }
    std::string_view rest = url.substr(colon + 3);
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    std::string_view tail = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    // User info is cut at the last '@', so "u:p@host" leaves "host".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view hostPart = authority;
    std::string_view portPart;
    // A bracketed IPv6 host keeps its colons, and only text after ']' can be a port.
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return u;
        hostPart = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return u;
            portPart = after.substr(1);
        }
    } else if (auto pc = authority.rfind(':'); pc != std::string_view::npos) {
        hostPart = authority.substr(0, pc);
        portPart = authority.substr(pc + 1);
    }
    if (hostPart.empty()) return u;
    for (char c : hostPart) u.host += lower(c);
    if (!portPart.empty()) {
        long port = 0;
        for (char c : portPart) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return u;
            port = port * 10 + (c - '0');
            // Checked after each digit, so no port string can overflow; "65536" fails.
            if (port > 65535) return u;
        }
        u.port = static_cast<int>(port);
    }
    // The fragment is dropped before the query is split off, so "/a?b#c" gives path "/a" and query
    // "b". An empty path becomes "/".
    if (auto hash = tail.find('#'); hash != std::string_view::npos) tail = tail.substr(0, hash);
    auto q = tail.find('?');
    u.path = std::string(tail.substr(0, q));
    if (q != std::string_view::npos) u.query = std::string(tail.substr(q + 1));
    if (u.path.empty()) u.path.assign(1, '/');
    u.valid = true;
    return u;
}

}  // namespace net
