#pragma once
// URL texts: percent-encoding of components and form fields, decoding, splitting a URL into its
// parts and putting it back together, query items, and the small helpers client code uses on
// address texts.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

using QueryItems = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes everything but the unreserved characters A-Z a-z 0-9 - . _ ~ (UTF-8 bytes are
// encoded one by one, in upper-case hex). Safe for a path segment, a query name or value, a header.
std::string percentEncode(std::string_view component);
// application/x-www-form-urlencoded: as percentEncode, but a space becomes "+".
std::string formUrlEncode(std::string_view value);
// "name=value&name2=value2" with both sides form-encoded, in the given order.
std::string formUrlEncode(const QueryItems& fields);
// Decodes "%XX" escapes (and "+" as a space when `plusIsSpace`). A "%" not followed by two hex
// digits is an error.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace = false);
// Splits "a=1&b=&c" into decoded items ({"a","1"}, {"b",""}, {"c",""}); "+" is a space.
std::optional<QueryItems> parseQuery(std::string_view query);

// A URL split into its parts; the parts keep their escapes as written.
struct Url {
    std::string scheme;    // lower-cased; empty for a relative reference
    std::string userInfo;  // "user:password" without the "@"
    std::string host;      // without the brackets of an IPv6 literal
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;     // without the "?"; present but empty for "x?"
    std::optional<std::string> fragment;  // without the "#"
    bool hasAuthority = false;            // written with "//"

    // The port, or the scheme's default (http 80, https 443, ftp 21), or -1.
    int effectivePort() const;
    std::string toString() const;
};

// Parses a URL or a relative reference. Fails on blanks and control characters, on an empty or
// malformed host after "//" (bad brackets), and on a port that is not a number up to 65535.
std::optional<Url> parseUrl(std::string_view text);

// `url` with `items` appended to its query (after "?" or "&"), names and values percent-encoded;
// a fragment stays at the end.
std::string appendQueryItems(std::string_view url, const QueryItems& items);
// `url` with every " " replaced by "%20".
std::string escapeSpaces(std::string_view url);
// True when `url` starts with `scheme` followed by ":" (scheme compared without regard to case).
bool hasScheme(std::string_view url, std::string_view scheme);
// `base` and `component` joined with exactly one "/" (before any query or fragment of `base`).
std::string appendPathComponent(std::string_view base, std::string_view component);

}  // namespace base
