// What a web view makes of the pages it loads: links that navigate, charsets, pictures fetched
// after the page, and input that must neither crash nor hang the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Base/Base64.h"
#include "Platform/Base/Files.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Services/HtmlText.h"
#include "Platform/Services/WebPageView.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"
#include "ServicesFixture.h"
#include "testing/FakeServer.h"
#include "Shell/Automation/Robot.h"

using svc::NavigationType;
using svc::WebView;

namespace {

struct Recorder : svc::WebViewDelegate {
    std::vector<std::string> asked;
    int finished = 0;
    int failed = 0;
    bool shouldStartLoadWithRequest(WebView&, const svc::WebRequest& r, NavigationType type) override {
        asked.push_back(std::to_string(static_cast<int>(type)) + " " + r.url);
        return true;
    }
    void didFinishLoad(WebView&) override { ++finished; }
    void didFailLoadWithError(WebView&, const svc::Error&) override { ++failed; }
};

std::string pngBytes(int w, int h, gfx::Rgba c) {
    auto png = gfx::encodePng(gfx::Bitmap(w, h, c));
    return std::string(png.begin(), png.end());
}

struct WebPageTest : svctest::ServicesTest {
    WebPageTest() : ServicesTest(false) {
        view->setDelegate(rec);
        app.window().addSubview(view);
    }
    std::string url(const std::string& path) const { return server.baseUrl() + path; }
    bool load(const std::string& address) {
        int f = rec->finished, e = rec->failed;
        view->loadRequest(address);
        return runUntil([&] { return rec->finished > f || rec->failed > e; }) && rec->finished > f;
    }
    bool picturesArrive() {
        return runUntil([&] { return view->resourcesLoading() == 0; });
    }
    double pageHeight() {
        view->layoutIfNeeded();
        return view->scrollView()->contentSize().height;
    }

    testing::FakeServer server;
    std::shared_ptr<WebView> view = WebView::create({0, 0, 320, 480});
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
};

TEST_F(WebPageTest, ATapOnALinkAsksTheDelegateAndLoadsTheNextPage) {
    server.addPage("/site/a.html",
                   "<html><body style='margin:0'><p style='margin:0;height:40px'>intro</p>"
                   "<a href='b.html?from=a' style='display:block;height:100px'>下一页</a></body></html>");
    server.addPage("/site/b.html", "<html><head><title>第二页</title></head><body>second</body></html>");
    server.start();
    ASSERT_TRUE(load(url("/site/a.html")));
    rec->asked.clear();

    app.robot().tapAt(ui::Point{60, 20});  // the paragraph: no link there
    EXPECT_TRUE(rec->asked.empty());

    int f = rec->finished;
    app.robot().tapAt(ui::Point{60, 90});
    ASSERT_EQ(rec->asked, (std::vector<std::string>{"0 " + url("/site/b.html?from=a")}));
    ASSERT_TRUE(runUntil([&] { return rec->finished > f; }));
    EXPECT_EQ(view->title(), "第二页");
    EXPECT_EQ(server.lastRequest().path, "/site/b.html");
    EXPECT_TRUE(view->canGoBack());

    // A drag over the link scrolls and follows nothing.
    view->loadHTMLString("<body style='margin:0'><a href='http://example.invalid/' "
                         "style='display:block;height:2000px'>long</a></body>");
    drain();
    rec->asked.clear();
    app.robot().drag(view->scrollView(), 0, -200);
    EXPECT_TRUE(rec->asked.empty());
    EXPECT_GT(view->scrollView()->contentOffset().y, 0);
}

TEST_F(WebPageTest, PagesAreReadInTheCharsetTheyDeclare) {
    const std::string gbkTitle = "\xD6\xD0\xCE\xC4";  // "中文"
    const std::string gbkPage = "<html><head><title>" + gbkTitle + "</title></head><body>\xB1\xA8\xB1\xED</body></html>";
    server.addPage("/header.html", gbkPage, "text/html; charset=GBK");
    server.addPage("/meta.html", "<html><head><meta charset=\"gbk\">" + gbkPage.substr(12), "text/html");
    server.addPage("/equiv.html",
                   "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\">" +
                       gbkPage.substr(12),
                   "text/html");
    server.addPage("/broken.html", "<title>\xD6\xD0\xFF</title>", "text/html; charset=GBK");
    server.start();
    struct Case {
        const char* path;
        const char* title;
    } cases[] = {
        {"/header.html", "中文"},
        {"/meta.html", "中文"},
        {"/equiv.html", "中文"},
        {"/broken.html", "中\xEF\xBF\xBD"},  // a byte that is no GBK shows as U+FFFD
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(load(url(c.path)));
        EXPECT_EQ(view->title(), c.title);
    }
    EXPECT_EQ(view->text(), "");
    ASSERT_TRUE(load(url("/meta.html")));
    EXPECT_EQ(view->text(), "报表");

    // The caller's encoding name, as the file viewer passes it.
    view->loadData(gbkPage, "text/html", "GBK", "http://attachment.invalid/");
    drain();
    EXPECT_EQ(view->title(), "中文");
}

TEST_F(WebPageTest, PicturesAndStyleSheetsArriveAfterThePageAndItIsLaidOutAgain) {
    server.addPage("/pics/a.png", pngBytes(10, 60, {255, 0, 0, 255}), "image/png");
    server.addPage("/pics/page.html", "<body style='margin:0'><img src='a.png'></body>");
    server.addPage("/pics/bad.html", "<body style='margin:0'><img src='nothing.png'><img src='page.html'></body>");
    server.addPage("/pics/sized.html", "<body style='margin:0'><img src='nothing.png' width='50' height='70'></body>");
    server.addPage("/pics/tall.css", "p { height: 300px; margin: 0 }", "text/css");
    server.addPage("/pics/styled.html",
                   "<head><link rel='stylesheet' href='tall.css'><link rel='stylesheet' href='missing.css'></head>"
                   "<body style='margin:0'><p>x</p><img src='a.png'></body>");
    server.start();

    ASSERT_TRUE(load(url("/pics/styled.html")));
    ASSERT_TRUE(picturesArrive());
    EXPECT_GE(pageHeight(), 360) << "the linked rule and the picture both count";

    ASSERT_TRUE(load(url("/pics/page.html")));
    ASSERT_TRUE(picturesArrive());
    EXPECT_GE(pageHeight(), 60);

    // Pictures that do not come or do not decode take no room of their own (a line at most)
    // unless the page gives them a size.
    ASSERT_TRUE(load(url("/pics/bad.html")));
    ASSERT_TRUE(picturesArrive());
    EXPECT_LT(pageHeight(), 30);
    ASSERT_TRUE(load(url("/pics/sized.html")));
    ASSERT_TRUE(picturesArrive());
    EXPECT_GE(pageHeight(), 70);

    // Through a handler, as the web screen's proxy serves them.
    int served = 0;
    view->registerRequestHandler("http", [&](const std::shared_ptr<svc::InterceptedRequest>& r) {
        if (r->request().url.find(".png") == std::string::npos) return r->respond("<body style='margin:0'><img src='big.png'></body>", "text/html");
        ++served;
        r->respond(pngBytes(30, 90, {0, 0, 255, 255}), "image/png");
    }, "proxied.invalid");
    ASSERT_TRUE(load("http://proxied.invalid/page.html"));
    ASSERT_TRUE(picturesArrive());
    EXPECT_EQ(served, 1);
    EXPECT_GE(pageHeight(), 90);
}

TEST_F(WebPageTest, LocalPicturesShowOnlyInLocalPages) {
    std::string path = (app.dataRoot() / "pic.png").string();
    ASSERT_TRUE(base::Files::writeFileAtomically(path, pngBytes(20, 60, {0, 200, 0, 255})));
    const std::string page = "<body style='margin:0'><img src='file://" + path + "'></body>";

    view->loadHTMLString(page);  // no base: the viewer's image page
    drain();
    ASSERT_TRUE(picturesArrive());
    EXPECT_GE(pageHeight(), 60);

    view->loadHTMLString(page, "http://attachment.invalid/");
    drain();
    ASSERT_TRUE(picturesArrive());
    EXPECT_LT(pageHeight(), 30) << "a page from outside reads no local file";
}

TEST_F(WebPageTest, HostileInputEndsInAPageOrALine) {
    // 100,000 nested elements, a 10 MB page, a picture that claims 20,000 x 20,000 pixels and
    // one that is not a picture at all.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<div>";
    deep += "bottom";
    std::string big = "<body>";
    while (big.size() < 10 * 1024 * 1024) big += "<p>一行文字 <b>bold</b> and <i>more</i> text</p>\n";
    std::string huge = pngBytes(4, 4, {1, 2, 3, 255});
    // The IHDR's width and height (bytes 16..23) say 20,000 x 20,000.
    for (int at : {16, 20}) {
        huge[at] = 0;
        huge[at + 1] = 0;
        huge[at + 2] = static_cast<char>(20000 >> 8);
        huge[at + 3] = static_cast<char>(20000 & 0xFF);
    }
    const std::string hugeUrl = "data:image/png;base64," + base::base64Encode(huge);

    view->loadHTMLString(deep);
    drain();
    EXPECT_GT(pageHeight(), 0);
    EXPECT_EQ(view->text(), "") << "the text sits past the layout limit: neither shown nor read";

    int finished = rec->finished;
    view->loadHTMLString(big);
    ASSERT_TRUE(runUntil([&] { return rec->finished > finished; })) << "read on a worker: the load ends when it is ready";
    EXPECT_GT(pageHeight(), 1000);

    view->loadHTMLString("<img src='" + hugeUrl + "' width='30' height='40'><img src='data:image/png;base64,AAAA'>");
    drain();
    ASSERT_TRUE(picturesArrive());
    EXPECT_GE(pageHeight(), 40);

    view->loadData(huge, "image/png");
    drain();
    EXPECT_EQ(view->pageView()->line(), "无法显示（image/png）：图片太大");
}

// A page read on a worker, titled `title`, with a picture: four times the size from which pages
// are read there, and sixteen times the leading part shown meanwhile (a page at the layout limit
// shows nothing more and takes seconds to read under the sanitizers).
std::string largePage(const std::string& title) {
    std::string page = "<html><head><title>" + title + "</title></head><body><img src='p.png' width='5' height='5'>";
    while (page.size() < std::max(4 * WebView::kParseAwayBytes, 16 * WebView::kPreviewBytes))
        page += "<p>一行文字 <b>bold</b> and <i>more</i> text</p>\n";
    return page + "</body></html>";
}

TEST_F(WebPageTest, ALargePageIsReadAwayFromTheRunLoopAndShownWhenReady) {
    server.addPage("/big/p.png", pngBytes(5, 5, {0, 255, 0, 255}), "image/png");
    server.addPage("/big/page.html", largePage("大页"));
    server.start();
    struct Probe {
        bool ran = false;
        int finished = -1;
        const gfx::HtmlDocument* shown = nullptr;
        double height = 0;
    };
    auto probe = std::make_shared<Probe>();
    int finished = rec->finished;
    view->loadHTMLString(largePage("大页"), url("/big/"));
    // Asked for right after the load: it runs while the page is still being read, and narrows
    // the view meanwhile.
    base::RunLoop::main().post([this, probe] {
        probe->ran = true;
        probe->finished = rec->finished;
        probe->shown = view->pageView()->html();
        probe->height = pageHeight();
        view->setFrame({0, 0, 200, 480});
    });
    ASSERT_TRUE(runUntil([&] { return rec->finished > finished; }));
    EXPECT_TRUE(probe->ran);
    EXPECT_EQ(probe->finished, finished) << "the load ended before the run loop had its turn";
    EXPECT_NE(probe->shown, nullptr) << "its leading part is shown meanwhile";
    EXPECT_GT(probe->height, 480) << "and fills the screen";
    ASSERT_NE(view->pageView()->html(), nullptr);
    EXPECT_NE(view->pageView()->html(), probe->shown) << "then the whole page takes its place";
    EXPECT_GT(pageHeight(), 10 * probe->height);
    EXPECT_EQ(view->pageView()->html()->caption(), "大页");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "大页");
    EXPECT_GT(pageHeight(), 1000);
    EXPECT_EQ(view->pageView()->html()->width(), 200) << "laid out again at the width the view has now";
    // The picture the page names is fetched once the page is here.
    ASSERT_TRUE(picturesArrive());
    EXPECT_TRUE(view->pageView()->html()->hasImage(url("/big/p.png")));

    // Loaded from the server too: the delegate hears the same.
    ASSERT_TRUE(load(url("/big/page.html")));
    EXPECT_EQ(view->title(), "大页");
    ASSERT_NE(view->pageView()->html(), nullptr);

    // A leading part that ends in the page's style would show the page without it: the page
    // before stays until the whole page is here.
    std::string styled = "<html><head><style>";
    while (styled.size() < WebView::kPreviewBytes + 1024) styled += "p.c" + std::to_string(styled.size()) + " { color: #123456 }\n";
    styled += "</style></head><body>";
    while (styled.size() < WebView::kParseAwayBytes + 1024) styled += "<p>一行文字</p>\n";
    const gfx::HtmlDocument* before = view->pageView()->html();
    finished = rec->finished;
    view->loadHTMLString(styled + "</body></html>", url("/big/"));
    base::RunLoop::main().post([this, probe] { probe->shown = view->pageView()->html(); });
    ASSERT_TRUE(runUntil([&] { return rec->finished > finished; }));
    EXPECT_EQ(probe->shown, before);
    EXPECT_NE(view->pageView()->html(), before);
}

TEST_F(WebPageTest, APageReadAfterItsViewWentOrMovedOnIsDropped) {
    // Every page read on a worker is in: the workers are joined and what they posted has run.
    const auto waitForWorkers = [] {
        base::RunLoop::main().joinWorkers();
        drain();
    };
    // Another load starts while the large page is read: the small one is what stays.
    int finished = rec->finished, failed = rec->failed;
    view->loadHTMLString(largePage("old"), "http://h/");
    base::RunLoop::main().post([this] { view->loadHTMLString("<title>new</title><p>small</p>", "http://h/"); });
    ASSERT_TRUE(runUntil([&] { return rec->finished > finished; }));
    waitForWorkers();
    EXPECT_EQ(rec->finished, finished + 1);
    EXPECT_EQ(rec->failed, failed + 1) << "the first load was cancelled";
    ASSERT_NE(view->pageView()->html(), nullptr);
    EXPECT_EQ(view->pageView()->html()->caption(), "new");
    EXPECT_LT(pageHeight(), 1000);

    // The view is gone while its page is read.
    auto gone = WebView::create({0, 0, 320, 480});
    gone->setDelegate(rec);
    finished = rec->finished;
    gone->loadHTMLString(largePage("gone"), "http://h/");
    base::RunLoop::main().post([&gone] { gone.reset(); });
    waitForWorkers();
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(rec->finished, finished);
}

// ---- reading HTML text ----

TEST(HtmlText, TheLeadingPartEndsBeforeATagOrOnACharacter) {
    struct Case {
        std::string html;
        std::size_t limit;
        std::string expected;
    } cases[] = {
        {"<p>short</p>", 64, "<p>short</p>"},
        {"<p>one</p><p>two</p>", 14, "<p>one</p>"},  // the limit falls inside the second <p>
        {"一二三四", 7, "一二"},                      // no tag: the third character is not cut
        {"<p>一二三四", 1, "<"},                      // a tag only at the start: the limit itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(svc::html::leadingPart(c.html, c.limit), c.expected);
    }
}

TEST(HtmlText, DeepMarkupIsFlattenedBelowTheLimit) {
    struct Case {
        std::string html;
        std::size_t depth;
        std::string expected;
    } cases[] = {
        {"<div><div><div>x</div></div></div>", 2, "<div><div>x</div></div>"},
        {"<div><div>x</div></div>", 2, "<div><div>x</div></div>"},
        // paragraphs and list items close each other, as a parser closes them
        {"<ul><li>a<li>b<li>c</ul>", 2, "<ul><li>a<li>b<li>c</ul>"},
        {"<p>a<p>b<p>c", 1, "<p>a<p>b<p>c"},
        // void elements do not nest; stray end tags are kept as they are
        {"<div><br><img src=x><hr></div></span>", 1, "<div><br><img src=x><hr></div></span>"},
        {"<b><i><u>x</u></i></b>y", 1, "<b>x</b>y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        bool limited = false;
        EXPECT_EQ(svc::html::limitNesting(c.html, c.depth, &limited), c.expected);
        EXPECT_EQ(limited, c.html != c.expected);
    }
}

TEST(HtmlText, DeclaredCharsetsAndLenientDecoding) {
    struct Case {
        const char* html;
        const char* charset;
    } cases[] = {
        {"<meta charset='GBK'><title>x</title>", "GBK"},
        {"<head><meta http-equiv=\"content-type\" content=\"text/html; charset=big5\"></head>", "big5"},
        {"<meta name='viewport' content='width=device-width'><body><meta charset='gbk'>", ""},
        {"<p>no declaration</p>", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(svc::html::declaredCharset(c.html), c.charset) << c.html;

    EXPECT_EQ(svc::html::decodeText("\xD6\xD0\xCE\xC4", "gb2312"), "中文");
    EXPECT_EQ(svc::html::decodeText("\xD6\xD0\xCE", "GBK"), "中\xEF\xBF\xBD") << "a cut-off character";
    EXPECT_EQ(svc::html::decodeText("ok\xFF", "no-such-charset"), "ok\xEF\xBF\xBD");
}

}  // namespace
