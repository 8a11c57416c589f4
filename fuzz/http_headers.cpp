// Arbitrary bytes as a response head: the head reader, then every Set-Cookie value through the
// cookie rules, the cookie date reader and URL splitting.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Net/CookieJar.h"
#include "Platform/Net/Headers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    net::ResponseHead head;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        if (head.feedLine(text.substr(start, end - start))) break;
        start = end;
    }
    net::CookieJar jar;
    jar.setClock([] { return 1700000000.0; });
    for (const auto& value : net::headerValues(head.headers(), "Set-Cookie")) {
        jar.setCookieFromHeader("https://a.example.com/p/q", value);
        net::parseCookieDate(value);
    }
    for (const auto& h : head.headers()) net::parseUrl(h.value);
    jar.cookieHeaderForURL("https://b.a.example.com/p/q/r");
    jar.cookieHeaderForURL("http://a.example.com/");
    return 0;
}
