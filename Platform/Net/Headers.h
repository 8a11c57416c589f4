#pragma once
// Header fields as they go on the wire: an ordered list where a name may repeat, plus the
// reader of a response head (status line and fields, line by line as the transfer hands them
// over) and the few pieces of URL that cookies and the HTTP layer look at.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct Header {
    std::string name;
    std::string value;
    bool operator==(const Header&) const = default;
};

// Fields in the order they were given or received; names compare without regard to case.
using Headers = std::vector<Header>;

bool equalsIgnoringCase(std::string_view a, std::string_view b);
// The first value of `name`, or empty when the field is absent.
std::optional<std::string> headerValue(const Headers& headers, std::string_view name);
// Every value of `name`, in order (Set-Cookie repeats).
std::vector<std::string> headerValues(const Headers& headers, std::string_view name);
bool hasHeader(const Headers& headers, std::string_view name);

// One response head. Feed it the lines of the head in order; it ends at the blank line.
// Lines without a colon are skipped; a line starting with a blank or a tab continues the
// previous field (its value is joined with one blank).
class ResponseHead {
public:
    // Returns true when `line` (with or without its CR LF) was the blank line ending the head.
    bool feedLine(std::string_view line);
    void reset();

    bool complete() const { return complete_; }
    // 0 when the status line could not be read.
    int status() const { return status_; }
    const std::string& reason() const { return reason_; }
    const Headers& headers() const { return headers_; }
    // Bytes of the head fed so far, line ends included.
    std::size_t size() const { return size_; }

private:
    bool sawStatus_ = false;
    bool complete_ = false;
    int status_ = 0;
    std::string reason_;
    Headers headers_;
    std::size_t size_ = 0;
};

// The parts of an absolute URL that the HTTP layer needs. The host is lower-cased and kept
// without brackets for IPv6 literals; the path is "/" when the URL has none.
struct UrlParts {
    bool valid = false;
    std::string scheme;  // lower case
    std::string host;
    int port = -1;       // -1 when the URL names none
    std::string path;
    std::string query;   // without the "?"
};
UrlParts parseUrl(std::string_view url);

}  // namespace net
