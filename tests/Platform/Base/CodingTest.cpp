/*
 * Tests the base coding helpers: Base64 encoding with padding and strict decoding; percent and
 * form URL encoding and decoding; and query string parsing. It also covers URL parsing into parts
 * with round trips back to text, plus helpers that add query items or path components, compare
 * schemes and escape spaces. Decoders and parsers give a result that tests false on malformed
 * input rather than a partial value.
 */
#include <gtest/gtest.h>

#include "Platform/Base/Base64.h"
#include "Platform/Base/Url.h"

namespace {

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
    // Each pair is checked both ways, so every encoding must decode to exactly the original bytes,
    // including NULs and UTF-8 text.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
        {"文件.doc", "5paH5Lu2LmRvYw=="},
        {std::string(60, 'x'), [] {
             // Sixty 'x' bytes make twenty groups of "eHh4", 80 characters with no line break
             // inserted.
             std::string s;
             for (int i = 0; i < 20; ++i) s += "eHh4";
             return s;
         }()},  // long input: still one line
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base::base64Encode(plain), encoded);
        EXPECT_EQ(base::base64Decode(encoded), plain) << encoded;
    }
}

TEST(Base64, DecodingIsStrict) {
    const char* bad[] = {
        "Zg",        // missing padding
        "Zg=",       // wrong length
        "Z===",      // too much padding
        "Zg==Zg==",  // padding in the middle
        "Zm9v\n",    // line break
        "Zm 9",      // blank
        "Zm9-",      // URL-safe alphabet
        "Zh==",      // bits left over after the last byte
        "Zm9=",      // the same with one pad
        "=AAA",
    };
    // Decoding rejects rather than repairs. Wrong length, misplaced or excess padding, any
    // whitespace, characters outside the standard alphabet and nonzero leftover bits all fail.
    for (const char* text : bad) EXPECT_FALSE(base::base64Decode(text)) << text;
}

TEST(UrlEncoding, ComponentsAndFormsAreEncodedAndDecoded) {
    struct Case {
        std::string plain;
        std::string component;
        std::string form;
    };
    // Unreserved characters pass through both encoders. A space becomes %20 in a component but +
    // in a form, and + & = / ? # are escaped in both.
    const Case cases[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b", "a%20b", "a+b"},
        {"a+b&c=d/e?f#g", "a%2Bb%26c%3Dd%2Fe%3Ff%23g", "a%2Bb%26c%3Dd%2Fe%3Ff%23g"},
        {"中文", "%E4%B8%AD%E6%96%87", "%E4%B8%AD%E6%96%87"},
        {"100%", "100%25", "100%25"},
        {std::string("\0\n", 2), "%00%0A", "%00%0A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::percentEncode(c.plain), c.component);
        EXPECT_EQ(base::formUrlEncode(c.plain), c.form);
        EXPECT_EQ(base::percentDecode(c.component), c.plain);
        // Only with the second argument true does percentDecode turn + into a space; by default +
        // stays.
        EXPECT_EQ(base::percentDecode(c.form, true), c.plain);
    }
    EXPECT_EQ(base::percentDecode("a+b"), "a+b");
    // Escape hex digits may be lower case, but an escape that is cut short or not hex makes the
    // whole decode fail.
    EXPECT_EQ(base::percentDecode("%e4%b8%ad"), "中");
    for (const char* bad : {"%", "%4", "%zz", "abc%g0"}) EXPECT_FALSE(base::percentDecode(bad)) << bad;

    // Form-encoding a list of items joins name=value pairs with &, escapes = & ; / ? : inside
    // values, and uses + for spaces.
    EXPECT_EQ(base::formUrlEncode(base::QueryItems{{"url", "http://h/x?a=1&b=2"}, {"cookie", "k=v; k2=v 2"}}),
              "url=http%3A%2F%2Fh%2Fx%3Fa%3D1%26b%3D2&cookie=k%3Dv%3B+k2%3Dv+2");
    // parseQuery keeps an empty value, treats a name without = as empty, skips the empty pair
    // between &&, and splits only at the first =. It also decodes + and escapes in values; a bad
    // escape fails the whole parse.
    auto items = base::parseQuery("a=1&b=&c&d=%E4%B8%AD+x&&e=a=b");
    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (base::QueryItems{{"a", "1"}, {"b", ""}, {"c", ""}, {"d", "中 x"}, {"e", "a=b"}}));
    EXPECT_FALSE(base::parseQuery("a=%zz"));
}

TEST(UrlParsing, SplitsIntoPartsAndBuildsBack) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        int port;  // effective
        const char* path;
        const char* query;  // nullptr: none
        const char* fragment;
    };
    // Parsing lowercases the scheme but keeps the host's case, and leaves IPv6 brackets and user
    // info out of the host. The effective port is 80 or 443 for http and https, and -1 where there
    // is no default. A trailing ? gives an empty query, distinct from none, and a colon after the
    // first path slash stays in the path.
    const Case cases[] = {
        {"http://127.0.0.1:8088/tolva/servlet?cmd=login&x=1#top", "http", "127.0.0.1", 8088, "/tolva/servlet", "cmd=login&x=1",
         "top"},
        {"HTTPS://Example.COM", "https", "Example.COM", 443, "", nullptr, nullptr},
        {"http://user:pw@[::1]:81/a?", "http", "::1", 81, "/a", "", nullptr},
        {"tel:13800138000", "tel", "", -1, "13800138000", nullptr, nullptr},
        {"mailto:a@b.cn?subject=%E4%B8%AD", "mailto", "", -1, "a@b.cn", "subject=%E4%B8%AD", nullptr},
        {"/relative/path?q=1", "", "", -1, "/relative/path", "q=1", nullptr},
        {"file:///tmp/a.html", "file", "", -1, "/tmp/a.html", nullptr, nullptr},
        {"http://h/a:b", "http", "h", 80, "/a:b", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = base::parseUrl(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->effectivePort(), c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->query.has_value(), c.query != nullptr);
        if (c.query) {
            EXPECT_EQ(*url->query, c.query);
        }
        EXPECT_EQ(url->fragment.has_value(), c.fragment != nullptr);
        if (c.fragment) {
            EXPECT_EQ(*url->fragment, c.fragment);
        }
        // Text rebuilt from a parsed URL must parse back to the same text.
        EXPECT_EQ(base::parseUrl(url->toString())->toString(), url->toString());
    }
    // Brackets, user info and the empty query survive the round trip exactly.
    EXPECT_EQ(base::parseUrl("http://user:pw@[::1]:81/a?")->toString(), "http://user:pw@[::1]:81/a?");
    // Rejected inputs: a port above 65535 or not all digits, an unclosed IPv6 bracket or one
    // followed by junk, an empty host after //, a space in the host, and a control character in
    // the path.
    for (const char* bad : {"http://h:65536/", "http://h:8o/", "http://[::1/", "http:///path", "http://a b/", "http://h/\x01",
                            "http://[::1]x/"})
        EXPECT_FALSE(base::parseUrl(bad)) << bad;
}

TEST(UrlHelpers, QueriesPathsSchemesAndSpaces) {
    // Added values are percent-encoded with %20 for spaces and joined to an existing query with &.
    // A bare trailing ? is reused, items go before any fragment, and an empty list leaves the URL
    // unchanged.
    EXPECT_EQ(base::appendQueryItems("http://h/p", {{"d", "a b"}, {"f", "x&y"}}), "http://h/p?d=a%20b&f=x%26y");
    EXPECT_EQ(base::appendQueryItems("http://h/p?x=1#frag", {{"k", "中"}}), "http://h/p?x=1&k=%E4%B8%AD#frag");
    EXPECT_EQ(base::appendQueryItems("http://h/p?", {{"k", "v"}}), "http://h/p?k=v");
    EXPECT_EQ(base::appendQueryItems("http://h/p", {}), "http://h/p");

    // A path component is joined with exactly one slash and placed before any query.
    EXPECT_EQ(base::appendPathComponent("http://h/skins/", "/a.zip"), "http://h/skins/a.zip");
    EXPECT_EQ(base::appendPathComponent("http://h/skins?v=1", "a.zip"), "http://h/skins/a.zip?v=1");

    // hasScheme ignores case but needs the whole scheme followed by a colon, so neither httpx nor
    // a bare http matches.
    EXPECT_TRUE(base::hasScheme("HTTP://x", "http"));
    EXPECT_TRUE(base::hasScheme("https://x", "HTTPS"));
    EXPECT_FALSE(base::hasScheme("httpx://x", "http"));
    EXPECT_FALSE(base::hasScheme("http", "http"));

    // Only spaces are escaped; the rest of the URL is left as it is.
    EXPECT_EQ(base::escapeSpaces("http://h/a b/c d.png"), "http://h/a%20b/c%20d.png");
}

}  // namespace
