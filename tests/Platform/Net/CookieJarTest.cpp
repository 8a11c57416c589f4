/*
 * Checks net::CookieJar against its matching, ordering, replacement and expiry rules, along with
 * the helpers it uses: parseCookieDate, ResponseHead and parseUrl. Each jar test gives the jar a
 * fixed or test-controlled clock through setClock, so expiry decisions do not depend on real time.
 * Each test stores cookies with setCookieFromHeader or setCookie, then reads back what would be
 * sent with cookieHeaderForURL or allCookies. Most single-cookie rules live in one parameterised
 * table, and sequences of calls that build shared jar state get their own tests.
 */
#include <gtest/gtest.h>

#include "Platform/Net/CookieJar.h"

namespace {

// Every jar clock starts from this fixed instant, so the two Expires strings in the table fall one
// before it and one after it.
constexpr double kNow = 1700000000;  // 2023-11-14

// One table row: the cookie text is set as if it came from fromUrl, and then requestUrl is asked
// for its Cookie header. An empty expected string means nothing is sent. The name becomes the
// test's suffix.
struct MatchCase {
    const char* name;
    const char* fromUrl;
    const char* setCookie;
    const char* requestUrl;
    const char* expected;
};

class CookieMatching : public ::testing::TestWithParam<MatchCase> {};

// Each row builds its own jar, so no cookie from one case can leak into another.
TEST_P(CookieMatching, SendsOnlyToMatchingUrls) {
    const MatchCase& c = GetParam();
    net::CookieJar jar;
    jar.setClock([] { return kNow; });
    jar.setCookieFromHeader(c.fromUrl, c.setCookie);
    EXPECT_EQ(jar.cookieHeaderForURL(c.requestUrl), c.expected);
}

// The final lambda names each instance after its row, so names must stay unique and use only
// letters, digits and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(
    Rules, CookieMatching,
    ::testing::Values(
        // host-only: the exact host, any port, not its parent or children
        MatchCase{"HostOnlySameHost", "http://a.example.com/", "id=1", "http://a.example.com:8080/x", "id=1"},
        MatchCase{"HostOnlyNotSubdomain", "http://a.example.com/", "id=1", "http://b.a.example.com/", ""},
        MatchCase{"HostOnlyNotParent", "http://a.example.com/", "id=1", "http://example.com/", ""},
        MatchCase{"HostOnlyIp", "http://127.0.0.1:8080/", "id=1", "http://127.0.0.1:9090/", "id=1"},
        MatchCase{"HostOnlyOtherIp", "http://127.0.0.1/", "id=1", "http://127.0.0.2/", ""},
        // domain cookies: the domain and its subdomains
        MatchCase{"DomainSibling", "http://a.example.com/", "id=1; Domain=example.com", "http://b.example.com/", "id=1"},
        MatchCase{"DomainItself", "http://a.example.com/", "id=1; Domain=.Example.COM", "http://example.com/", "id=1"},
        MatchCase{"DomainNotSuffixText", "http://a.example.com/", "id=1; Domain=example.com", "http://badexample.com/", ""},
        MatchCase{"DomainForeignRejected", "http://a.example.com/", "id=1; Domain=other.com", "http://other.com/", ""},
        MatchCase{"DomainChildOfHostRejected", "http://example.com/", "id=1; Domain=a.example.com", "http://a.example.com/", ""},
        MatchCase{"DomainOnIpOnlyExact", "http://127.0.0.1/", "id=1; Domain=0.0.1", "http://127.0.0.1/", ""},
        // paths: prefix on a "/" boundary; default path is the request's directory
        MatchCase{"PathExact", "http://h/", "id=1; Path=/docs", "http://h/docs", "id=1"},
        MatchCase{"PathBelow", "http://h/", "id=1; Path=/docs", "http://h/docs/a", "id=1"},
        MatchCase{"PathNotTextPrefix", "http://h/", "id=1; Path=/docs", "http://h/docsx", ""},
        MatchCase{"PathNotAbove", "http://h/", "id=1; Path=/docs/", "http://h/docs", ""},
        MatchCase{"PathDefaultDirectory", "http://h/app/page?q=1", "id=1", "http://h/app/other", "id=1"},
        MatchCase{"PathDefaultNotOutside", "http://h/app/page", "id=1", "http://h/apple", ""},
        MatchCase{"PathRelativeAttrIgnored", "http://h/app/page", "id=1; Path=x", "http://h/app/", "id=1"},
        // secure cookies only over https
        MatchCase{"SecureOverHttps", "https://h/", "id=1; Secure", "https://h/", "id=1"},
        MatchCase{"SecureNotOverHttp", "https://h/", "id=1; Secure", "http://h/", ""},
        // expiry: Max-Age wins over Expires; zero or negative Max-Age and past dates store nothing
        MatchCase{"MaxAgeFuture", "http://h/", "id=1; Max-Age=60", "http://h/", "id=1"},
        MatchCase{"MaxAgeZero", "http://h/", "id=1; Max-Age=0", "http://h/", ""},
        MatchCase{"MaxAgeNegative", "http://h/", "id=1; Max-Age=-5", "http://h/", ""},
        MatchCase{"ExpiresPast", "http://h/", "id=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT", "http://h/", ""},
        MatchCase{"ExpiresFuture", "http://h/", "id=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT", "http://h/", "id=1"},
        MatchCase{"MaxAgeOverExpires", "http://h/", "id=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT; Max-Age=60", "http://h/", "id=1"},
        MatchCase{"BadMaxAgeIgnored", "http://h/", "id=1; Max-Age=soon", "http://h/", "id=1"},
        // malformed values are ignored
        MatchCase{"NoEquals", "http://h/", "justtext", "http://h/", ""},
        MatchCase{"EmptyName", "http://h/", "=v", "http://h/", ""},
        MatchCase{"ValueKeepsEquals", "http://h/", "t=a=b; Path=/", "http://h/", "t=a=b"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lambda captures now by reference, so each later increment changes the creation time the jar
// records. Here b has the longer path and goes first. Then a and c tie on path "/" and go by age,
// a being one second older.
TEST(CookieJar, OrdersLongerPathsFirstThenOlder) {
    net::CookieJar jar;
    double now = kNow;
    jar.setClock([&] { return now; });
    jar.setCookieFromHeader("http://h/", "a=1; Path=/");
    now += 1;
    jar.setCookieFromHeader("http://h/", "b=2; Path=/app");
    now += 1;
    jar.setCookieFromHeader("http://h/", "c=3; Path=/");
    EXPECT_EQ(jar.cookieHeaderForURL("http://h/app/x"), "b=2; a=1; c=3");
}

// The clock never moves until the expiry step, so ties here cannot be settled by time.
TEST(CookieJar, ReplacesByNameDomainAndPath) {
    net::CookieJar jar;
    double now = kNow;
    jar.setClock([&] { return now; });
    jar.setCookieFromHeader("http://h/", "id=1; Path=/");
    jar.setCookieFromHeader("http://h/", "other=x; Path=/");
    jar.setCookieFromHeader("http://h/", "id=2; Path=/");     // replaces, keeps its place
    jar.setCookieFromHeader("http://h/", "id=3; Path=/app");  // another path: a second cookie
    auto all = jar.allCookies();
    // The three cookies are id at "/", other at "/", and id at "/app".
    ASSERT_EQ(all.size(), 3u);
    // The replaced cookie is still in the first slot of allCookies, with the new value.
    EXPECT_EQ(all[0].value, "2");
    // The "/app" cookie does not match the request path "/", so only the two root cookies are
    // sent.
    EXPECT_EQ(jar.cookieHeaderForURL("http://h/"), "id=2; other=x");

    // the same name, domain and path set as a domain cookie from a subdomain replaces it too
    jar.setCookieFromHeader("http://sub.h/", "id=4; Domain=h; Path=/");
    // The domain cookie from sub.h has the same name, domain and path as the host-only id, so the
    // count stays at three.
    all = jar.allCookies();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].value, "4");
    EXPECT_FALSE(all[0].hostOnly);
    // Only id is sent: other is host-only for h, and the other id needs path "/app".
    EXPECT_EQ(jar.cookieHeaderForURL("http://sub.h/"), "id=4");

    // an expired replacement removes the cookie
    jar.setCookieFromHeader("http://h/", "id=gone; Domain=h; Path=/; Max-Age=0");
    // Max-Age=0 with a matching key removes the stored id instead of storing a new one.
    EXPECT_EQ(jar.cookieHeaderForURL("http://h/"), "other=x");

    // cookies expire as the clock passes their time
    jar.setCookieFromHeader("http://h/", "short=1; Max-Age=10");
    EXPECT_EQ(jar.cookieHeaderForURL("http://h/"), "other=x; short=1");
    now += 11;
    EXPECT_EQ(jar.cookieHeaderForURL("http://h/"), "other=x");

    // deleteCookie finds "other" even though the domain is given as "H", so the match ignores
    // case. Afterwards only id at "/app" remains, which gives the empty header and a size of one.
    net::Cookie c;
    c.name = "other";
    c.domain = "H";
    c.path = "/";
    jar.deleteCookie(c);
    EXPECT_EQ(jar.cookieHeaderForURL("http://h/"), "");
    EXPECT_EQ(jar.allCookies().size(), 1u);
    jar.clear();
    EXPECT_TRUE(jar.allCookies().empty());
}

// The second setCookie only removes the first cookie if ".Example.com" with an empty path was
// stored under the key example.com and "/". Otherwise the first cookie would still be sent.
TEST(CookieJar, SetCookieDirectlyNormalisesAndExpires) {
    net::CookieJar jar;
    jar.setClock([] { return kNow; });
    net::Cookie c;
    c.name = "s";
    c.value = "v";
    c.domain = ".Example.com";
    c.hostOnly = false;
    c.path = "";
    jar.setCookie(c);
    EXPECT_EQ(jar.cookieHeaderForURL("http://www.example.com/any"), "s=v");
    c.domain = "example.com";
    c.path = "/";
    c.expires = kNow - 1;
    jar.setCookie(c);
    EXPECT_EQ(jar.cookieHeaderForURL("http://www.example.com/any"), "");
}

// The cases cover the usual date forms: comma-dated, dashed with a two-digit year, asctime-style,
// and lower-case without a weekday. They also include impossible days, hour 25, a year too early,
// a date with no time, and an empty string.
TEST(CookieDate, ReadsTheCommonFormsAndRejectsImpossibleDates) {
    const double t1994 = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    struct Case {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", t1994},
        {"Sunday, 06-Nov-94 08:49:37 GMT", t1994},
        {"Sun Nov  6 08:49:37 1994", t1994},
        {"6 nov 1994 8:49:37", t1994},
        {"Thu, 29 Feb 2024 00:00:00 GMT", 1709164800},
        {"Wed, 29 Feb 2023 00:00:00 GMT", std::nullopt},
        {"Wed, 31 Apr 2023 00:00:00 GMT", std::nullopt},
        {"Wed, 21 Oct 2015 25:28:00 GMT", std::nullopt},
        {"Wed, 21 Oct 1500 07:28:00 GMT", std::nullopt},
        {"21 Oct 2015", std::nullopt},
        {"", std::nullopt},
    };
    // Streaming the text into the assertion names the failing input in the message.
    for (const auto& c : cases) EXPECT_EQ(net::parseCookieDate(c.text), c.expected) << c.text;
}

// feedLine returns true only for the blank line that ends the head. The tab-led line is folded
// into X-Long with one space. The line without a colon is dropped. Field order and repeated names
// are kept, and the "b=2 " value has its trailing space trimmed.
TEST(ResponseHead, ReadsStatusAndFieldsInOrder) {
    net::ResponseHead head;
    for (const char* line : {"HTTP/1.1 404 Not Found\r\n", "Set-Cookie: a=1\r\n", "X-Long: first\r\n", "\t second\r\n",
                             "no colon here\r\n", "Set-Cookie:b=2 \r\n"})
        EXPECT_FALSE(head.feedLine(line));
    EXPECT_TRUE(head.feedLine("\r\n"));
    EXPECT_EQ(head.status(), 404);
    EXPECT_EQ(head.reason(), "Not Found");
    net::Headers expected{{"Set-Cookie", "a=1"}, {"X-Long", "first second"}, {"Set-Cookie", "b=2"}};
    EXPECT_EQ(head.headers(), expected);
    // headerValues matches the field name regardless of case and returns every value in order.
    EXPECT_EQ(net::headerValues(head.headers(), "set-cookie"), (std::vector<std::string>{"a=1", "b=2"}));

    // A status code that is not all digits leaves status at 0.
    net::ResponseHead bad;
    bad.feedLine("HTTP/1.1 20x OK\r\n");
    EXPECT_EQ(bad.status(), 0);
}

// Scheme and host come back in lower case, the user info and fragment are not part of host or
// path, and the query has no "?".
TEST(ParseUrl, SplitsTheParts) {
    auto u = net::parseUrl("HTTPS://user:pw@Example.COM:8443/a/b?x=1#frag");
    ASSERT_TRUE(u.valid);
    EXPECT_EQ(u.scheme, "https");
    EXPECT_EQ(u.host, "example.com");
    EXPECT_EQ(u.port, 8443);
    EXPECT_EQ(u.path, "/a/b");
    EXPECT_EQ(u.query, "x=1");
    // The brackets are stripped from an IPv6 host, and a missing path becomes "/".
    auto v6 = net::parseUrl("http://[::1]:81");
    EXPECT_EQ(v6.host, "::1");
    EXPECT_EQ(v6.path, "/");
    EXPECT_FALSE(net::parseUrl("no scheme").valid);
    // A port above 65535 makes the whole URL invalid.
    EXPECT_FALSE(net::parseUrl("http://h:99999/").valid);
}

}  // namespace
