/*
 * Drives a WebView against a local FakeServer and files under the app's data root, and records
 * every delegate callback through ViewRecorder so each test can compare the exact order of
 * shouldStart, start, finish and fail events. The fixture serves three pages, starts the server
 * and attaches the recorder before each test body runs. waitForEnd snapshots the finish and fail
 * counters, so a test waits for the next load to end without counting earlier ones. Tests cover
 * loading and script answers, refused navigation, history, failing loads, file and encoded data,
 * relative URLs, subresource lists, broken markup, the layout and kept-byte limits, and page
 * height.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Base/Files.h"
#include "Platform/Base/Url.h"
#include "Platform/Services/WebView.h"
#include "ServicesFixture.h"
#include "testing/FakeServer.h"

using svc::NavigationType;
using svc::WebView;
using testing::FakeServer;

namespace {

// Records every delegate call as one line; refuses addresses containing `refuse`.
struct ViewRecorder : svc::WebViewDelegate {
    // One line per delegate call, in call order; tests compare the whole list or look at its last
    // entries.
    std::vector<std::string> events;
    // With this empty every request is accepted.
    std::string refuse;
    int finished = 0;
    int failed = 0;
    // Holds the error of the most recent failure only; an earlier one is overwritten.
    std::optional<svc::Error> lastError;

    bool shouldStartLoadWithRequest(WebView&, const svc::WebRequest& r, NavigationType type) override {
        // Refuses when a refuse text is set and the URL contains it; for example, with refuse
        // "b.html" the address .../site/b.html is refused.
        bool ok = refuse.empty() || r.url.find(refuse) == std::string::npos;
        // The navigation type is written as its integer value, so expectations read like "should
        // <url> 5".
        events.push_back(std::string(ok ? "should " : "refused ") + r.url + " " + std::to_string(static_cast<int>(type)));
        return ok;
    }
    void didStartLoad(WebView&) override { events.push_back("start"); }
    void didFinishLoad(WebView& v) override {
        ++finished;
        // Reads currentURL when the finish arrives, so the line shows the URL the view settled on.
        events.push_back("finish " + v.currentURL());
    }
    void didFailLoadWithError(WebView&, const svc::Error& e) override {
        ++failed;
        lastError = e;
        events.push_back("fail " + std::to_string(e.code));
    }
};

struct WebViewTest : svctest::ServicesTest {
    WebViewTest() : ServicesTest(false) {
        server.addPage("/site/a.html",
                       "<html><head><title> Tom &amp; Jerry&#33; </title><style>p{}</style></head>"
                       "<body><p>Hello&nbsp;<b>world</b></p><script>var hidden = 1;</script>"
                       "<a href=\"b.html\">next</a></body></html>");
        server.addPage("/site/b.html", "<html><head><title>B</title></head><body>second</body></html>");
        server.addPage("/site/c.html", "<html><head><title>C</title></head><body>third</body></html>");
        server.start();
        // Attached before any load, so the first shouldStart call of every test is captured.
        view->setDelegate(rec);
    }
    // Prefixes the server's base address, so expectations match the absolute URLs the view
    // reports.
    std::string url(const std::string& path) const { return server.baseUrl() + path; }
    // Waits for the next finish or failure after the current counts.
    bool waitForEnd() {
        // The counts are taken before waiting, so a finish that already happened does not end the
        // wait; whichever of finish or failure comes next ends it.
        int f = rec->finished, e = rec->failed;
        return runUntil([&] { return rec->finished > f || rec->failed > e; });
    }

    testing::FakeServer server;
    // A 320 by 480 frame; tests that need another size call setFrame or create their own view.
    std::shared_ptr<WebView> view = WebView::create({0, 0, 320, 480});
    std::shared_ptr<ViewRecorder> rec = std::make_shared<ViewRecorder>();
};

TEST_F(WebViewTest, LoadsAPageOverHttpAndAnswersItsTitle) {
    // The second argument adds a request header, which the last check reads back on the server
    // side.
    view->loadRequest(url("/site/a.html"), {{"X-Report", "7"}});
    EXPECT_TRUE(view->isLoading());
    // Only the shouldStart line is recorded inside the call; start and finish arrive later from
    // the run loop.
    EXPECT_EQ(rec->events.size(), 1u) << "only shouldStart runs inside loadRequest";
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(rec->events, (std::vector<std::string>{"should " + url("/site/a.html") + " 5", "start",
                                                      "finish " + url("/site/a.html")}));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->statusCode(), 200);
    // Entities in the title are decoded and the surrounding spaces trimmed.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "Tom & Jerry!");
    // Leading and trailing spaces and a final semicolon around the script still give the same
    // answer.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString(" document.title; "), "Tom & Jerry!");
    // Style and script contents stay out of the text, &nbsp; becomes a space, and element
    // boundaries join with single spaces.
    EXPECT_EQ(view->text(), "Hello world next");
    // An assignment answers an empty string but is still recorded in evaluatedScripts.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.body.style.zoom = 2"), "");
    EXPECT_EQ(view->evaluatedScripts().back(), "document.body.style.zoom = 2");
    EXPECT_EQ(server.lastRequest().header("X-Report").value_or(""), "7");
}

TEST_F(WebViewTest, RefusedNavigationChangesNothing) {
    // The page itself loads; only the link to b.html is refused.
    rec->refuse = "b.html";
    view->loadRequest(url("/site/a.html"));
    ASSERT_TRUE(waitForEnd());
    std::size_t served = server.requestCount();

    // navigate resolves the link against the current page and returns false when the delegate
    // refuses it.
    EXPECT_FALSE(view->navigate("b.html"));
    // Drains the run loop so any deferred work would have run before the checks below.
    base::RunLoop::main().drain();
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->currentURL(), url("/site/a.html"));
    // A navigate call reports type 0, unlike the 5 that loadRequest reports.
    EXPECT_EQ(rec->events.back(), "refused " + url("/site/b.html") + " 0");
    // The refused page never reached the server.
    EXPECT_EQ(server.requestCount(), served);
    EXPECT_FALSE(view->canGoBack());
}

TEST_F(WebViewTest, HistoryGoesBackAndForwardAndANewPageDropsTheForwardList) {
    view->loadRequest(url("/site/a.html"));
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(view->navigate("b.html"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());

    view->goBack();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(view->title(), "Tom & Jerry!");
    // The third-to-last line is the back navigation's shouldStart, reported with type 2 and
    // followed by start and finish.
    EXPECT_EQ(rec->events[rec->events.size() - 3], "should " + url("/site/a.html") + " 2");
    EXPECT_FALSE(view->canGoBack());
    EXPECT_TRUE(view->canGoForward());

    view->goForward();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(view->title(), "B");

    view->goBack();
    ASSERT_TRUE(waitForEnd());
    // Loading a new page while back at a.html drops b.html, the forward entry, from history.
    ASSERT_TRUE(view->navigate(url("/site/c.html")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(view->historyURLs(), (std::vector<std::string>{url("/site/a.html"), url("/site/c.html")}));
    EXPECT_FALSE(view->canGoForward());
}

TEST_F(WebViewTest, FailedLoadsReportTheirErrorAndLeaveNoHistory) {
    struct Case {
        std::string name;
        std::function<void(WebView&)> load;
        int code;
    };
    // A path under the data root that is never written.
    std::string missing = (app.dataRoot() / "no-such.html").string();
    const std::vector<Case> cases{
        {"missing file", [&](WebView& v) { v.loadRequest("file://" + missing); }, svc::WebErrorFileDoesNotExist},
        {"unsupported scheme", [](WebView& v) { v.loadRequest("gopher://example/"); }, svc::WebErrorUnsupportedURL},
        {"stopped", [&](WebView& v) { v.loadRequest(url("/site/a.html")); v.stopLoading(); }, svc::WebErrorCancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own view and recorder, so no history or counts carry over between
        // cases.
        auto v = WebView::create();
        auto r = std::make_shared<ViewRecorder>();
        v->setDelegate(r);
        c.load(*v);
        // The wait ends on the first failure; the drain afterwards lets any later callback arrive
        // before finished is checked to be zero.
        ASSERT_TRUE(runUntil([&] { return r->failed > 0; }));
        base::RunLoop::main().drain();
        EXPECT_EQ(r->lastError->code, c.code);
        EXPECT_EQ(r->finished, 0);
        EXPECT_FALSE(v->isLoading());
        EXPECT_FALSE(v->canGoBack());
        EXPECT_TRUE(v->historyURLs().empty());
    }
}

TEST_F(WebViewTest, ReadsFileUrlsAndDecodesDataInItsEncoding) {
    std::string path = (app.dataRoot() / "page one.html").string();
    ASSERT_TRUE(base::Files::writeFileAtomically(path, "<title>Local</title><p>on disk</p>"));
    // The space in the file name is escaped in the URL, and the view must map it back to the path
    // on disk.
    view->loadRequest("file://" + base::escapeSpaces(path));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(view->title(), "Local");
    // A file URL still reports text/html as its MIME type.
    EXPECT_EQ(view->mimeType(), "text/html");

    // "中文" in GBK.
    view->loadData("<title>\xD6\xD0\xCE\xC4</title>", "text/html", "GBK", "http://attachment.invalid/");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "中文");
    EXPECT_EQ(view->currentURL(), "http://attachment.invalid/");
}

TEST(WebViewUrls, RelativeAddressesResolveAgainstThePage) {
    struct Case {
        const char* base;
        const char* ref;
        const char* expected;
    };
    // Cases: a sibling file, a parent step with a query, an absolute path that keeps the port, a
    // scheme-relative reference that takes the base's scheme, a query-only reference that replaces
    // the old query, dot segments collapsed, an absolute URL returned as written, and an empty
    // base that gives an empty result.
    const Case cases[] = {
        {"http://h/p/q.html", "i.png", "http://h/p/i.png"},
        {"http://h/p/q.html", "../up/x.js?v=1", "http://h/up/x.js?v=1"},
        {"http://h:8080/p/q.html", "/abs.css", "http://h:8080/abs.css"},
        {"https://h/p/q.html", "//cdn.example/c.css", "https://cdn.example/c.css"},
        {"http://h/p/q.html?a=1", "?b=2", "http://h/p/q.html?b=2"},
        {"http://h/p/", "./a/./b/../c.html", "http://h/p/a/c.html"},
        {"http://h/p/q.html", "HTTP://Other/x", "HTTP://Other/x"},
        {"", "i.png", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WebView::resolveURL(c.base, c.ref), c.expected) << c.base << " + " << c.ref;
}

TEST_F(WebViewTest, ListsTheSubresourcesOfAPageResolvedAgainstItsBase) {
    // Root-relative, directory-relative and query-carrying sources are resolved against the base
    // address; an img without src adds nothing.
    view->loadHTMLString("<html><head><link rel=stylesheet href='/css/site.css'>"
                         "<script src=\"js/app.js\"></script></head>"
                         "<body><img src=\"img/a.png?x=1&amp;y=2\"><img alt='no source'></body></html>",
                         "http://pages.test/dir/index.html");
    ASSERT_TRUE(waitForEnd());
    // The list keeps document order and decodes &amp; in the attribute to &.
    EXPECT_EQ(view->subresourceURLs(),
              (std::vector<std::string>{"http://pages.test/css/site.css", "http://pages.test/dir/js/app.js",
                                        "http://pages.test/dir/img/a.png?x=1&y=2"}));
    EXPECT_TRUE(view->subresourceLoads().empty()) << "nothing is fetched without a handler";
}

TEST_F(WebViewTest, BrokenMarkupIsReadAsFarAsItGoes) {
    struct Case {
        std::string html;
        std::string title;
        std::string text;
        std::vector<std::string> subresources;
    };
    const std::vector<Case> cases{
        {"<", "", "<", {}},
        {"<img src='a.png", "", "", {"http://h/a.png"}},
        {"<img src=", "", "", {}},
        {"<!-- <title>hidden</title>", "", "", {}},
        {"<title>never closed", "never closed", "", {}},
        {"<title>&#0;&#xD800;&#99999999999;&#x;&bogus;</title>", "\xEF\xBF\xBD\xEF\xBF\xBD&#99999999999;&#x;&bogus;", "", {}},
        {"<script src=s.js>document.write('<img src=x.png>')", "", "", {"http://h/s.js"}},
        {"a < b && c > d</", "", "a < b && c > d</", {}},
        {"<p>x</p\xff>\xfe<b>y", "", "x \xEF\xBF\xBDy", {}},
    };
    // One view is reused across cases, so each load must replace the previous page's title, text
    // and subresources.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        view->loadHTMLString(c.html, "http://h/");
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(view->title(), c.title);
        EXPECT_EQ(view->text(), c.text);
        EXPECT_EQ(view->subresourceURLs(), c.subresources);
    }
}

TEST_F(WebViewTest, AHugePageIsReadOnlyAsFarAsItIsShown) {
    // Past the layout limit nothing is shown, so nothing there is fetched or read either: a
    // picture, a style sheet and text that sit after it stay out. The limit is lowered, so that
    // the pages past it are small.
    WebView::setLayoutBytes(16 * 1024);
    // With a 16 KiB limit each page is 640 KiB, far past the limit, yet quick to build.
    const std::size_t huge = 40 * WebView::layoutBytes();
    const std::string head = "<html><head><title>T</title></head><body><img src='early.png'>";
    const std::string tail = "<img src='late.png'><link rel=stylesheet href='late.css'><p>LATE</p></body></html>";
    // Three shapes of oversized page: many small paragraphs, one huge text node, and deep unclosed
    // div nesting. Each ends with the same tail, which lies past the limit.
    std::string paragraphs = head, oneTextNode = head + "<p>";
    while (paragraphs.size() < huge) paragraphs += "<p>一行文字 <b>bold</b> text</p>\n";
    oneTextNode.append(huge, 'x');
    std::string nested = head;
    while (nested.size() < huge) nested += "<div>";
    for (const std::string* page : {&paragraphs, &oneTextNode, &nested}) {
        view->loadHTMLString(*page + tail, "http://h/");
        ASSERT_TRUE(waitForEnd());
        // Kept data, text and subresources are all bounded by what is laid out, so nothing from
        // the tail appears.
        EXPECT_LE(view->pageData().size(), WebView::layoutBytes()) << "only the part that is shown is kept";
        EXPECT_EQ(view->subresourceURLs(), (std::vector<std::string>{"http://h/early.png"}));
        EXPECT_EQ(view->title(), "T");
        EXPECT_EQ(view->text().find("LATE"), std::string::npos);
        EXPECT_LE(view->text().size(), WebView::layoutBytes());
    }
}

// A page over the kept part arrives only as far as that part: it is shown from it, as the whole
// page would be, and the transfer ends there. A reply that never ends, or that breaks off well
// after that part, therefore still shows the page. What the size cap fails up front (an
// announced length over it) and data that are kept whole (a PDF) fail as before. The part laid
// out is lowered, so that the pages past it are small (a page past the full part takes seconds
// to lay out under the sanitizers).
TEST_F(WebViewTest, APagePastWhatIsKeptIsShownFromTheKeptPartAndEndsThere) {
    WebView::setLayoutBytes(16 * 1024);
    const std::string head = "<html><head><title>大页</title></head><body>";
    std::string paragraphs = head;
    while (paragraphs.size() < 40 * WebView::layoutBytes()) paragraphs += "<p>一行文字 <b>bold</b> text</p>\n";
    const std::string line = "<p>又一行 more</p>\n";
    std::string endlessStart = head;  // as much of the endless page as is ever shown, and more
    while (endlessStart.size() < 2 * WebView::bytesKept("text/html", "UTF-8")) endlessStart += line;
    std::string wide;  // UTF-16LE keeps four times as many bytes
    // Each byte of the first eight layout limits becomes two, the byte and then a zero, giving a
    // 16-bit little-endian body of sixteen limits.
    for (char c : paragraphs.substr(0, 8 * WebView::layoutBytes())) wide += {c, '\0'};

    FakeServer::Reply whole = FakeServer::Reply::text(paragraphs, "text/html;charset=UTF-8");
    FakeServer::Reply endless = FakeServer::Reply::text(head, "text/html;charset=UTF-8");
    // After head the reply repeats line without end.
    endless.endless = line;
    FakeServer::Reply brokenOff = whole;
    // The body is cut at four times the kept amount, well past what the view keeps.
    brokenOff.truncateAt = 4 * WebView::bytesKept("text/html", "UTF-8");
    FakeServer::Reply utf16 = FakeServer::Reply::text(wide, "text/html; charset=UTF-16LE");
    FakeServer::Reply announced = FakeServer::Reply::text("", "text/html");
    announced.sharedBody = std::make_shared<const std::string>(WebView::kMaxDocumentBytes + 1, 'x');  // not copied
    // The body is one byte over kMaxDocumentBytes, but only its first 1024 bytes are sent, so the
    // failure comes from the size it announces.
    announced.truncateAt = 1024;
    FakeServer::Reply endlessPdf = FakeServer::Reply::text("%PDF-1.4\n", "application/pdf");
    // A PDF is kept whole, so an endless one fails with the size error instead of being cut.
    endlessPdf.endless = "% padding\n";
    struct Case {
        const char* name;
        FakeServer::Reply reply;
        std::string shown;  // the bytes of the page it is shown as; unused when it fails
        std::string charset;
        int error;          // 0: shown
    };
    const std::vector<Case> cases{
        {"a page forty times the kept part", whole, paragraphs, "UTF-8", 0},
        {"a page without an end", endless, endlessStart, "UTF-8", 0},
        {"a page broken off well past what is kept", brokenOff, paragraphs, "UTF-8", 0},
        {"a UTF-16 page", utf16, wide, "UTF-16LE", 0},
        {"a page announcing more than the cap", announced, "", "", svc::WebErrorDataLengthExceedsMaximum},
        {"a PDF without an end", endlessPdf, "", "", svc::WebErrorDataLengthExceedsMaximum},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/large/" + std::to_string(++n);
        // Each case gets its own path and a route that answers every request with a copy of its
        // reply.
        server.route(path, [reply = c.reply](const FakeServer::RecordedRequest&) { return reply; });
        // A fresh view and recorder per case keep history and counts apart.
        auto v = WebView::create({0, 0, 320, 480});
        auto r = std::make_shared<ViewRecorder>();
        v->setDelegate(r);
        v->loadRequest(url(path));
        ASSERT_TRUE(runUntil([&] { return r->finished + r->failed > 0; }));
        // Runs the remaining callbacks so a late finish or failure would show in the counts.
        drain();
        if (c.error) {
            EXPECT_EQ(r->failed, 1);
            EXPECT_EQ(r->finished, 0);
            ASSERT_TRUE(r->lastError);
            EXPECT_EQ(r->lastError->code, c.error);
            EXPECT_EQ(r->lastError->description, "资源超过了最大大小。");
            EXPECT_TRUE(v->historyURLs().empty());
            continue;
        }
        EXPECT_EQ(r->failed, 0);
        // Skips the page checks after an unexpected failure so they add no further noise.
        if (r->failed) continue;
        EXPECT_EQ(r->events, (std::vector<std::string>{"should " + url(path) + " 5", "start", "finish " + url(path)}));
        EXPECT_EQ(v->historyURLs(), std::vector<std::string>{url(path)});
        EXPECT_EQ(v->statusCode(), 200);
        // The same page given whole, cut where the view cuts it.
        auto expected = WebView::create({0, 0, 320, 480});
        // The case's bytes loaded directly with the same charset and URL; the streamed view must
        // have cut its reply exactly as this one is cut.
        expected->loadData(c.shown, "text/html", c.charset, url(path));
        ASSERT_TRUE(runUntil([&] { return !expected->isLoading(); }));
        EXPECT_FALSE(v->title().empty());
        EXPECT_EQ(v->title(), expected->title());
        EXPECT_TRUE(v->text() == expected->text());  // some 100 KB each: not printed
        EXPECT_TRUE(v->pageData() == expected->pageData());
    }
}

TEST_F(WebViewTest, ThePageHeightFollowsTheTextAtTheViewsWidth) {
    // A view 44 points high, so 44 is the least height reported.
    view->setFrame({0, 0, 320, 44});
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "字";  // 640 points on a 304-point line: 3 lines
    struct Case {
        std::string html;
        std::string height;
    };
    const std::vector<Case> cases{
        {"<p>short</p>", "44"},                                        // one line, below the view's height
        {"<p>" + wide + "</p><p>a</p><br>b<script>x()</script>", "116"},  // 3 + 1 + 1 lines
        {"<html><head><title>only a title</title></head></html>", "44"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        view->loadHTMLString(c.html);
        ASSERT_TRUE(waitForEnd());
        // The answer is the layout height as a decimal string, and never less than the view's 44.
        EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.documentElement.clientHeight;"), c.height);
    }
    // setScriptResult replaces the computed answer for this exact script text.
    view->setScriptResult("document.documentElement.clientHeight;", "300");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.documentElement.clientHeight;"), "300");
}

}  // namespace
