// The in-app browser: the proxy road of its plain-http requests, the partner rules, the secure
// pre-load, the video partner, the toolbar and closing.
#include <gtest/gtest.h>

#include "Platform/UI/TabBarController.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/MainUI/DKFileWebViewController.h"
#include "Classes/MainUI/ZrProgressHUD.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Text.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Paint/Render.h"
#include "Platform/Services/WebPageView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ScrollView.h"
#include "WebFixture.h"
#include "testing/PdfBytes.h"

namespace web_test {
namespace {

using testing::FakeServer;

// Serves body as HTML with a UTF-8 charset in its content type.
FakeServer::Reply html(const std::string& body) { return FakeServer::Reply::text(body, "text/html;charset=UTF-8"); }

// Most routes here are absolute URIs that the screen's plain-http requests must carry to the
// fixture's proxy.
class WebScreenTest : public WebTest {};

// A valid PDF of `pages` blank pages of 200 x 300 points (the size inherited from the page tree).
std::string pdfOfBlankPages(int pages) {
    // Object order matters: the catalog's /Pages 2 0 R and each page's /Parent 2 0 R point at the
    // second entry, and Kids names 3 up to pages + 2, so 2 pages give "3 0 R 4 0 R ".
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(i + 3) + " 0 R ";
    objects.push_back("<< /Type /Pages /MediaBox [0 0 200 300] /Count " + std::to_string(pages) + " /Kids [" + kids +
                      "] >>");
    // Appends one identical page dictionary per page; none has its own MediaBox, so each takes 200
    // x 300 from the page tree.
    objects.resize(objects.size() + pages, "<< /Type /Page /Parent 2 0 R >>");
    return testing::pdfOfObjects(objects);
}

// Gives the calling thread's processor time in seconds, so the render budget ignores waiting; 1 s
// and 500,000,000 ns give 1.5.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// ---- the proxy road ----

TEST_F(WebScreenTest, PageAndSubresourcesComeThroughTheProxyOnceEach) {
    // The page asks for a relative image on its own host and for a script on another host, which
    // answers 404.
    server_.addProxyRoute("http://site.test/index.html",
                          html("<html><head><title>首页</title></head><body>"
                               "<img src=\"/a.png\"><img src=\"http://cdn.test/b.js\"></body></html>"));
    server_.addProxyRoute("http://site.test/a.png", FakeServer::Reply::text("PNG", "image/png"));
    server_.addProxyRoute("http://cdn.test/b.js", FakeServer::Reply::withStatus(404, "gone"));
    // Captures log output so that a repeated answer to one request would show up as "second
    // answer".
    base::LogCapture log;
    auto web = pushPage("http://site.test/index.html");
    waitForPage(*web);

    const auto& view = *web->webViewCtrl();
    EXPECT_EQ(view.statusCode(), 200);
    EXPECT_EQ(view.mimeType(), "text/html");
    // The navigation bar takes the page's title.
    EXPECT_EQ(web->navigationBar()->tilteLabel()->text(), "首页");
    // Both sub-resources are recorded in document order, each with its data, MIME type and status.
    ASSERT_EQ(view.subresourceLoads().size(), 2u);
    EXPECT_EQ(view.subresourceLoads()[0].data, "PNG");
    EXPECT_EQ(view.subresourceLoads()[0].mimeType, "image/png");
    EXPECT_EQ(view.subresourceLoads()[1].status, 404);

    std::vector<std::string> uris;
    for (const auto& r : server_.proxyRequests()) uris.push_back(r.absoluteUri);
    std::sort(uris.begin(), uris.end());  // the sub-resources go out side by side
    EXPECT_EQ(uris, (std::vector<std::string>{"http://cdn.test/b.js", "http://site.test/a.png",
                                              "http://site.test/index.html"}));
    EXPECT_FALSE(log.contains("second answer"));
    // The text-size script runs on every finished page.
    const auto& scripts = view.evaluatedScripts();
    EXPECT_NE(std::find(scripts.begin(), scripts.end(), DKWebViewController::kTextSizeScript), scripts.end());
}

// Pages and documents on the proxy road that are endless, too large or very long: each ends
// soon in what it shows or in the one box, and none costs more than what is shown. The part of a
// page that is laid out is lowered, so that the pages past it are small.
TEST_F(WebScreenTest, OversizedRepliesEndInThePageOrTheTooLargeBox) {
    // Lowering the layout limit to 16 KiB pushes the big page below, at least 40 x 16 KiB =
    // 655,360 bytes, far past it.
    svc::WebView::setLayoutBytes(16 * 1024);
    const std::string tooLarge = "资源超过了最大大小。";
    std::string bigPage = "<html><head><title>大页</title></head><body>";
    while (bigPage.size() < 40 * svc::WebView::layoutBytes()) bigPage += "<p>一行文字 <b>bold</b> text</p>\n";
    // The head arrives once, then the proxy repeats the paragraph without end.
    FakeServer::Reply endlessPage = html("<html><head><title>无尽</title></head><body>");
    endlessPage.endless = "<p>又一行</p>\n";
    FakeServer::Reply endlessPdf = FakeServer::Reply::text("%PDF-1.4\n", "application/pdf");
    // The PDF header arrives, then padding lines follow without end, so only the document cap can
    // stop it.
    endlessPdf.endless = "% padding\n";
    // Its length alone says it is too large: nothing past the head needs to come.
    FakeServer::Reply announcedPdf = FakeServer::Reply::text("", "application/pdf");
    // The body is one byte over kMaxDocumentBytes, so the announced length alone already exceeds
    // the cap.
    announcedPdf.sharedBody = std::make_shared<const std::string>(svc::WebView::kMaxDocumentBytes + 1, ' ');  // not copied
    announcedPdf.truncateAt = 1024;
    struct Case {
        const char* name;
        FakeServer::Reply reply;
        std::string box;    // the box's message; empty: the page is shown
        std::string title;  // of the page shown
        int pdfPages;       // of the document shown
    };
    const std::vector<Case> cases = {
        // Cut while it arrives: the part the page shows ends the exchange, the rest is not read.
        {"an endless page", endlessPage, "", "无尽", 0},
        {"an endless PDF", endlessPdf, tooLarge, "", 0},
        {"a PDF that announces more than the cap", announcedPdf, tooLarge, "", 0},
        {"a page past the layout limit", html(bigPage), "", "大页", 0},
        {"a PDF of 100,000 pages", FakeServer::Reply::text(pdfOfBlankPages(100000), "application/pdf"), "", "", 100000},
    };
    // One screen serves every case, and each load replaces the last.
    auto web = push(DKWebViewController::create());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears boxes left by the previous case, so the count below is per case.
        ui::AlertView::removeAll();
        // Each case gets a new path, site.test/1 to site.test/5, so no route is reused.
        const std::string url = "http://site.test/" + std::to_string(++n);
        server_.addProxyRoute(url, c.reply);
        web->loadHTMLfromURL(url);
        waitForPage(*web);
        auto& view = *web->webViewCtrl();
        // Whatever the outcome, the progress overlay must be gone once loading stops.
        EXPECT_FALSE(ZrProgressHUD::shared()->isShowing());
        auto alerts = ui::AlertView::visibleAlerts();
        if (!c.box.empty()) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0]->title(), "系统提示");
            EXPECT_EQ(alerts[0]->message(), c.box);
            EXPECT_NE(view.currentURL(), url) << "nothing of it is shown";
            continue;
        }
        EXPECT_TRUE(alerts.empty());
        EXPECT_EQ(view.currentURL(), url);
        EXPECT_EQ(web->navigationBar()->tilteLabel()->text(), c.title);
        // The kept page data is bounded by the document cap for PDFs and by the lowered 16 KiB
        // layout limit for pages.
        EXPECT_LE(view.pageData().size(), c.pdfPages ? svc::WebView::kMaxDocumentBytes : svc::WebView::layoutBytes());
        if (!c.pdfPages) continue;
        ASSERT_NE(view.pageView()->pdf(), nullptr);
        EXPECT_EQ(view.pageView()->pdf()->pageCount(), c.pdfPages);
        // A frame at the top and one in the middle cost what they show, not what the document
        // holds (it took 40 s of processor time when each page was placed from the first on).
        view.layoutIfNeeded();
        double start = threadCpuSeconds();
        paint::render(view, 1);
        // Half the content height falls in the middle of 100,000 pages, near page 50,000.
        view.scrollView()->setContentOffset(ui::Point{0, view.scrollView()->contentSize().height / 2});
        paint::render(view, 1);
        EXPECT_LT(threadCpuSeconds() - start, 2.0);
        int middle = c.pdfPages / 2;
        // The middle page's top lies within one page height plus kPageGap of that offset, so pages
        // are spaced evenly down the whole document.
        EXPECT_NEAR(view.pageView()->pdfPageFrame(middle).y(), view.scrollView()->contentSize().height / 2,
                    view.pageView()->pdfPageFrame(middle).height() + svc::WebPageView::kPageGap);
        // Only the top frame and the middle frame were painted, so no more than two pages may have
        // been rendered.
        EXPECT_LE(view.pageView()->renderedPageCount(), 2u);
    }
}

// A page in a Chinese encoding reads right whichever road it comes by and wherever it names its
// encoding: it is decoded once (it was decoded twice when its head named the charset).
TEST_F(WebScreenTest, PagesInChineseEncodingsReadOnce) {
    // A screen that fetches its pages straight from their server, as the report screen does.
    class DirectScreen : public DKWebViewController {
    protected:
        // Returning true sends every page straight to the FakeServer without the proxy, which the
        // proxied-count check below confirms.
        bool fetchesDirectly(const std::string&) const override { return true; }
    };
    // Turns the UTF-8 test text into GBK bytes, which the server then sends as the body.
    auto gbk = [](const std::string& text) { return base::convertFromUtf8(text, "GBK").value(); };
    const std::string page = "<html><head><title>销售报表</title></head><body><p>客户一 建阳</p></body></html>";
    // The same page, this time with a meta charset in its head.
    const std::string meta = "<html><head><meta charset=\"gbk\"><title>销售报表</title></head>"
                             "<body><p>客户一 建阳</p></body></html>";
    struct Case {
        const char* name;
        bool direct;
        std::string body, contentType;
        std::string title, text;
    };
    // The cases move where the charset is named: in the Content-Type only, in both places, in the
    // meta only, for plain text and for a direct fetch, with UTF-8 as a control.
    const std::vector<Case> cases = {
        {"GBK named in the head", false, gbk(page), "text/html; charset=GBK", "销售报表", "客户一 建阳"},
        {"GB2312 named in the head and the page", false, gbk(meta), "text/html;charset=gb2312", "销售报表",
         "客户一 建阳"},
        {"GBK named in the page only", false, gbk(meta), "text/html", "销售报表", "客户一 建阳"},
        {"GBK text", false, gbk("客户一 建阳"), "text/plain; charset=\"GBK\"", "", "客户一 建阳"},
        {"GBK straight from the server", true, gbk(page), "text/html; charset=GBK", "销售报表", "客户一 建阳"},
        {"UTF-8 named in the head", false, page, "text/html; charset=UTF-8", "销售报表", "客户一 建阳"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/page" + std::to_string(++n);
        std::string url;
        std::shared_ptr<DKWebViewController> web;
        if (c.direct) {
            // Direct cases use a path route on the server's own base URL, not a proxy route.
            server_.addPage(path, c.body, c.contentType);
            url = server_.baseUrl() + path;
            web = push(std::make_shared<DirectScreen>());
        } else {
            url = "http://site.test" + path;
            server_.addProxyRoute(url, FakeServer::Reply::text(c.body, c.contentType));
            web = push(DKWebViewController::create());
        }
        // Counted before the load, so only this load's proxy requests are compared.
        const std::size_t proxied = proxiedCount();
        web->loadHTMLfromURL(url);
        waitForPage(*web);
        const auto& view = *web->webViewCtrl();
        EXPECT_EQ(view.currentURL(), url);
        EXPECT_EQ(proxiedCount() - proxied, c.direct ? 0u : 1u);
        EXPECT_EQ(view.title(), c.title);
        EXPECT_NE(view.text().find(c.text), std::string::npos) << view.text();
        EXPECT_EQ(view.text().find("\xEF\xBF\xBD"), std::string::npos) << "no replacement characters";
    }
}

TEST_F(WebScreenTest, APostKeepsMethodHeadersAndBody) {
    server_.addProxyRoute("http://site.test/", html("<title>t</title>"));
    server_.addProxyRoute("http://site.test/form", FakeServer::Reply::text("saved"));
    auto web = pushPage("http://site.test/");
    waitForPage(*web);

    svc::WebRequest post;
    post.method = "POST";
    post.url = "/form";
    post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Page", "7"}};
    post.body = "name=%E5%BC%A0&n=1";
    web->webViewCtrl()->requestSubresource(post);
    // Waits on the last recorded load, which is this POST.
    robot().waitFor([&] { return web->webViewCtrl()->subresourceLoads().back().done; }, "the form answer");

    EXPECT_EQ(web->webViewCtrl()->subresourceLoads().back().data, "saved");
    auto seen = server_.proxyRequests();
    // The page is the first proxied request; the second is the POST, with its method, body and
    // custom header kept.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].absoluteUri, "http://site.test/form");
    EXPECT_EQ(seen[1].body, "name=%E5%BC%A0&n=1");
    EXPECT_EQ(seen[1].header("X-Page").value_or(""), "7");
}

TEST_F(WebScreenTest, AFailedFetchFailsThePageAndDismissesTheOverlay) {
    base::LogCapture log;
    FakeServer::Reply dropped;
    // This route drops the connection, so the fetch ends in a network failure.
    dropped.drop = true;
    server_.addProxyRoute("http://site.test/down", dropped);
    auto web = push(DKWebViewController::create());
    web->loadHTMLfromURL("http://site.test/down");
    // One pass of the main loop starts the load and shows the overlay without moving the clock.
    base::RunLoop::main().drain();
    EXPECT_TRUE(ZrProgressHUD::shared()->isShowing());
    // The clock stands still: only the failure can dismiss the overlay.
    robot().waitFor([&] { return !web->webViewCtrl()->isLoading(); }, "the failure");
    // The failed page is not shown, so the view stays at about:blank.
    EXPECT_EQ(web->webViewCtrl()->currentURL(), "about:blank");
    EXPECT_FALSE(ZrProgressHUD::shared()->isShowing());
}

TEST_F(WebScreenTest, SecureAddressesAreNotTakenOver) {
    // A second FakeServer serving over TLS; its page path is stored already encoded.
    FakeServer secure(FakeServer::Options{0, true});
    secure.start();
    secure.addPage("/doc%20page.html", "<title>安全</title>");
    // Trusting the fake's CA lets the secure pre-load succeed.
    net::setExtraCaBundle(secure.caCertificatePath());
    auto web = push(DKWebViewController::create());
    // The address carries a literal space, which must go out as "%20".
    web->loadHTMLfromURL(secure.baseUrl() + "/doc page.html");
    robot().waitFor([&] { return web->webViewCtrl()->title() == "安全"; }, "the secure page");
    // The pre-load and the page itself, both straight to the server, the space sent as "%20".
    auto seen = secure.requests();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& r : seen) EXPECT_EQ(r.path, "/doc%20page.html");
    // Secure addresses go straight to their server and never through the proxy.
    EXPECT_EQ(proxiedCount(), 0u);
}

TEST_F(WebScreenTest, AnUntrustedSecureAddressLoadsNothing) {
    FakeServer secure(FakeServer::Options{0, true});
    secure.start();
    secure.addPage("/doc.html", "<title>安全</title>");
    // Without the extra CA bundle the pre-load fails, which shows in the log as "failed".
    base::LogCapture log;
    auto web = push(DKWebViewController::create());
    web->loadHTMLfromURL(secure.baseUrl() + "/doc.html");
    robot().waitFor([&] { return log.contains("failed"); }, "the pre-load to fail");
    // A further 0.2 s shows that no load starts after the failed pre-load.
    robot().waitUntil([] { return false; }, 0.2);
    EXPECT_EQ(web->webViewCtrl()->currentURL(), "about:blank");
    EXPECT_FALSE(web->webViewCtrl()->isLoading());
}

// ---- several screens and closing ----

TEST_F(WebScreenTest, ClosingOneScreenLeavesTheOtherIntercepting) {
    server_.addProxyRoute("http://site.test/a", html("<title>A</title>"));
    server_.addProxyRoute("http://site.test/b", html("<title>B</title>"));
    server_.addProxyRoute("http://site.test/more", FakeServer::Reply::text("more"));
    // Two screens are stacked, each with its own web view; the lower one must keep using the proxy
    // after the upper one closes.
    auto below = pushPage("http://site.test/a");
    waitForPage(*below);
    auto above = pushPage("http://site.test/b");
    waitForPage(*above);

    robot().tap(above->backImageButton());
    // At 0.9 s the pop is still running; by 1.1 s the lower screen is on top and the closed screen
    // has released its web view.
    robot().advance(0.9);
    EXPECT_EQ(nav_->topViewController(), above);
    robot().advance(0.2);
    EXPECT_EQ(nav_->topViewController(), below);
    EXPECT_EQ(above->webViewCtrl(), nullptr);

    std::size_t before = proxiedCount();
    // A GET from the remaining screen still goes out through the proxy, one request more than
    // before.
    below->webViewCtrl()->requestSubresource(svc::WebRequest{"GET", "http://site.test/more", {}, {}, false});
    robot().waitFor([&] { return below->webViewCtrl()->subresourceLoads().back().done; }, "the request");
    EXPECT_EQ(below->webViewCtrl()->subresourceLoads().back().data, "more");
    EXPECT_EQ(proxiedCount(), before + 1);
}

TEST_F(WebScreenTest, ClosingLetsTheScreenGo) {
    std::weak_ptr<DKWebViewController> weak;
    {
        // With an empty address nothing is fetched while the screen is pushed and popped.
        auto web = pushPage("");
        weak = web;
        robot().tap(web->backImageButton());
    }
    // The strong pointer ended with the block, so after the 1.5 s pop nothing else may hold the
    // screen.
    robot().advance(1.5);
    EXPECT_TRUE(weak.expired());
}

// ---- partner rules ----

TEST_F(WebScreenTest, PartnerRules) {
    // Each flag selects one partner's rules, and None has no restriction.
    enum Flag { None, Video, News, Forum, Reading };
    struct Case {
        Flag flag;
        const char* url;
        bool allowed;
        bool alert;
    };
    // The cases pair allowed addresses on a partner's own host with refused ones elsewhere, on
    // download paths or empty, each refusal raising one box.
    const Case cases[] = {
        {None, "http://any.test/download/app.apk", true, false},
        {Video, "http://m.vid.test/play/1", true, false},
        {Video, "http://m.vid.test/download/1", false, true},
        {Video, "http://elsewhere.test/", false, true},
        {News, "http://news.test/today", true, false},
        {News, "http://elsewhere.test/", false, true},
        {Forum, "http://forum.test/download", false, true},
        {Reading, "http://read.test/book/2", true, false},
        {Reading, "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto web = DKWebViewController::create();
        web->setIsLeTV(c.flag == Video);
        web->setIsNews(c.flag == News);
        web->setIsTianya(c.flag == Forum);
        web->setIsXiaoxiang(c.flag == Reading);
        // Loading the view creates the web view that shouldStartLoadWithRequest receives.
        web->view();
        // Boxes already open are counted, so each case checks only its own.
        std::size_t alerts = ui::AlertView::visibleAlerts().size();
        svc::WebRequest request;
        request.url = c.url;
        EXPECT_EQ(web->shouldStartLoadWithRequest(*web->webViewCtrl(), request, svc::NavigationType::LinkClicked),
                  c.allowed);
        auto shown = ui::AlertView::visibleAlerts();
        ASSERT_EQ(shown.size(), alerts + (c.alert ? 1 : 0));
        if (c.alert) {
            EXPECT_EQ(shown.back()->title(), "提示");
            EXPECT_EQ(shown.back()->message(), std::string("访问网址\n") + c.url + "\n不计入定向流量,已停止访问该网址");
            // Dismissing the box keeps the next case's count exact.
            robot().answerAlert("确定");
        }
    }
}

TEST_F(WebScreenTest, ARefusedLinkKeepsThePage) {
    server_.addProxyRoute("http://news.test/", html("<title>N</title>"));
    auto web = DKWebViewController::create();
    web->setIsNews(true);
    web->setUrlstring("http://news.test/");
    push(web);
    waitForPage(*web);
    // The news screen refuses another host, so navigate returns false and the page stays.
    EXPECT_FALSE(web->webViewCtrl()->navigate("http://other.test/"));
    EXPECT_EQ(web->webViewCtrl()->currentURL(), "http://news.test/");
    // The partner page itself is the only proxied request.
    EXPECT_EQ(proxiedCount(), 1u);
}

// A partner page that is stopped before anything shows says why in a box, not with a blank screen.
TEST_F(WebScreenTest, AStoppedFirstLoadSaysSoInABox) {
    auto web = DKWebViewController::create();
    web->setIsXiaoxiang(true);
    web->setUrlstring("http://elsewhere.test/book");
    push(web);
    // One second lets the refused first load raise its box, and no request reaches the proxy.
    robot().advance(1);
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.back()->message(), "访问网址\nhttp://elsewhere.test/book\n不计入定向流量,已停止访问该网址");
    EXPECT_EQ(proxiedCount(), 0u);
    robot().answerAlert("确定");
    EXPECT_EQ(nav_->topViewController(), web) << "the screen stays, to be left by its back image";
}

// ---- the video partner ----

TEST_F(WebScreenTest, AVideoAddressAsksTheServiceAndPlaysTheMovie) {
    // The page address carries tss=ios and ostype=android, which the service request must rewrite.
    const std::string page = "http://api.vid.test/v?id=9&tss=ios&ostype=android";
    server_.addProxyRoute(page, html("<title>V</title>"));
    server_.setVideoParseReply("http://media.test/9.mp4");
    // Two cookies are for the page's host and one for another host; only the first two may be
    // sent.
    net::CookieJar::shared().setCookieFromHeader(page, "sid=s1");
    net::CookieJar::shared().setCookieFromHeader(page, "u=2");
    net::CookieJar::shared().setCookieFromHeader("http://other.test/", "no=1");

    auto web = DKWebViewController::create();
    web->setIsLeTV(true);
    web->setUrlstring(page);
    push(web);
    waitForPage(*web);

    auto seen = server_.proxyRequests();
    ASSERT_EQ(seen.size(), 2u);
    // The second proxied request goes to the operator's VideoParse service with the rewritten
    // address and the page's cookies, each followed by a semicolon.
    EXPECT_EQ(seen[1].absoluteUri, server_.baseUrl() + "/qvnl/VideoParse");
    EXPECT_EQ(seen[1].form().at("url"), "http://api.vid.test/v?id=9&tss=no&ostype=iphone");
    EXPECT_EQ(seen[1].form().at("cookie"), "sid=s1;u=2;");

    // One more second lets the service reply start the player.
    robot().advance(1);
    auto player = web->moviePlayerViewController();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->moviePlayer()->contentURL(), "http://media.test/9.mp4");
    EXPECT_EQ(web->webViewCtrl()->title(), "V");  // the page was answered too

    // The end of playback closes the player and cleans the partner page again.
    std::size_t scripts = web->webViewCtrl()->evaluatedScripts().size();
    player->moviePlayer()->finish();
    robot().advance(1);
    EXPECT_FALSE(web->moviePlayerViewController());
    // Finishing playback closes the player and runs the five clean-up scripts again.
    EXPECT_EQ(web->webViewCtrl()->evaluatedScripts().size(), scripts + 5);
}

TEST_F(WebScreenTest, AFailedVideoServiceStillAnswersThePage) {
    const std::string page = "http://api.vid.test/v?id=1";
    server_.addProxyRoute(page, html("<title>V</title>"));
    // VideoParse answers 500, so no player appears while the page still loads.
    server_.injectFault("/qvnl/VideoParse", FakeServer::Faults::status(500, "boom"));
    base::LogCapture log;
    auto web = pushPage(page);
    waitForPage(*web);
    EXPECT_EQ(web->webViewCtrl()->title(), "V");
    // No cookies were set for this page, so the form's cookie field is empty.
    EXPECT_EQ(server_.proxyRequests().back().form().at("cookie"), "");
    robot().advance(1);
    EXPECT_FALSE(web->moviePlayerViewController());
    // The failure is logged under "video-address".
    EXPECT_TRUE(log.contains("video-address"));
}

TEST_F(WebScreenTest, CloseStopsTheMovieAtOnce) {
    const std::string page = "http://api.vid.test/v";
    server_.addProxyRoute(page, html("<title>V</title>"));
    server_.setVideoParseReply("http://media.test/1.mp4");
    auto web = pushPage(page);
    waitForPage(*web);
    robot().advance(1);
    auto player = web->moviePlayerViewController();
    ASSERT_TRUE(player);
    player->moviePlayer()->play();

    // Cancel stops playback and drops the player at once, before any time passes.
    web->selectCancelAction();
    EXPECT_EQ(player->moviePlayer()->playbackState(), svc::MoviePlaybackState::Stopped);
    EXPECT_FALSE(web->moviePlayerViewController());
    robot().advance(0.5);
    // After 0.5 s the player is dismissed while the screen is still on top; by 1.1 s the screen
    // has left the stack.
    EXPECT_FALSE(player->presentingViewController());
    EXPECT_EQ(nav_->topViewController(), web);
    robot().advance(0.6);
    EXPECT_NE(nav_->topViewController(), web);
}

TEST_F(WebScreenTest, CleanUpScriptsNameTheOperatorPageAndFooterClass) {
    auto web = DKWebViewController::create();
    web->view();
    // removeSurplus evaluates five scripts in order; the checks pick out the operator page, the
    // footer class from testPartners and two element names.
    web->removeSurplus(*web->webViewCtrl());
    const auto& scripts = web->webViewCtrl()->evaluatedScripts();
    ASSERT_EQ(scripts.size(), 5u);
    // The operator's host and service port appear inside a quoted video page address.
    EXPECT_NE(scripts[0].find("\"http://127.0.0.1:" + std::to_string(server_.port()) + "/tolva/video.html\""),
              std::string::npos);
    EXPECT_NE(scripts[0].find("j-player"), std::string::npos);
    EXPECT_NE(scripts[2].find("\"tab-foot\""), std::string::npos);
    EXPECT_NE(scripts[4].find("j-search-form"), std::string::npos);
}

// ---- toolbar ----

TEST_F(WebScreenTest, ToolbarButtons) {
    server_.addProxyRoute("http://site.test/1", html("<title>one</title>"));
    server_.addProxyRoute("http://site.test/2", html("<title>two</title>"));
    auto web = pushPage("http://site.test/1");
    waitForPage(*web);
    web->webViewCtrl()->navigate("http://site.test/2");
    waitForPage(*web);
    // The toolbar is the BrowserView across the bottom 44 points, 320 points wide on the phone.
    const auto& bar = *web->browserView();
    EXPECT_EQ(bar.frame(), (ui::Rect{0, web->view()->bounds().height() - 44, 320, 44}));

    robot().tap(bar.backBtn());
    waitForPage(*web);
    EXPECT_EQ(web->webViewCtrl()->title(), "one");
    EXPECT_EQ(web->navigationBar()->tilteLabel()->text(), "one");

    robot().tap(bar.forwardBtn());
    waitForPage(*web);
    EXPECT_EQ(web->webViewCtrl()->title(), "two");
    robot().tap(bar.forwardBtn());  // nothing further: no load starts
    EXPECT_FALSE(web->webViewCtrl()->isLoading());

    // A 1.5 s delay keeps the refresh loading long enough for it to be stopped after 1 s.
    FakeServer::Reply slow = html("<title>two</title>");
    slow.delay = 1.5;
    server_.addProxyRoute("http://site.test/2", slow);
    std::size_t before = proxiedCount();
    robot().tap(bar.refreshBtn());
    EXPECT_TRUE(web->webViewCtrl()->isLoading());
    robot().advance(1);  // the progress overlay goes
    robot().tap(bar.stopBtn());
    EXPECT_FALSE(web->webViewCtrl()->isLoading());
    robot().waitUntil([] { return false; }, 0.2);
    // Stopping ends the load, and at most the one refresh reaches the proxy.
    EXPECT_LE(proxiedCount(), before + 1);
}

TEST_F(WebScreenTest, InsideATabTheToolbarStaysAboveTheTabBarAndWorks) {
    server_.addProxyRoute("http://site.test/1", html("<title>one</title>"));
    auto tabs = ui::TabBarController::create();
    auto nav = DKNavigationController::create(DKViewController::create());
    // The stack sits inside a tab, so the toolbar must end where the tab bar begins, both measured
    // in window coordinates.
    tabs->setViewControllers({nav});
    app_->window().setRootViewController(tabs);
    app_->window().makeKeyAndVisible();
    robot().advance(1);
    auto web = DKWebViewController::create();
    web->setUrlstring("http://site.test/1");
    nav->pushViewController(web, false);
    robot().advance(1);
    waitForPage(*web);

    const auto& bar = *web->browserView();
    const ui::Rect onScreen = bar.convertRectTo(bar.bounds(), nullptr);
    const ui::Rect tabBar = tabs->tabBar()->convertRectTo(tabs->tabBar()->bounds(), nullptr);
    EXPECT_EQ(onScreen.maxY(), tabBar.y()) << "at the foot of what the tab shows";
    EXPECT_EQ(onScreen.height(), 44);

    FakeServer::Reply slow = html("<title>one</title>");
    slow.delay = 1.5;
    server_.addProxyRoute("http://site.test/1", slow);
    robot().tap(bar.refreshBtn());
    EXPECT_TRUE(web->webViewCtrl()->isLoading()) << "the tap reached the refresh button";
    robot().advance(1);
    robot().tap(bar.stopBtn());
    EXPECT_FALSE(web->webViewCtrl()->isLoading());
}

// After a turn the page lies between the title bar and the toolbar again, and the toolbar with its
// background lies across the foot of the new width: on a phone and on a tablet, for a screen shown
// during the turn, one opened sideways, and one that another screen covered during the turn.
TEST_F(WebScreenTest, AfterATurnThePageLiesBetweenTheTitleBarAndTheToolbar) {
    // Shown turns the visible screen, ThenOpened pushes a fresh screen after the turn, and Covered
    // turns while another screen is on top, then pops it.
    enum class Turned { Shown, ThenOpened, Covered };
    const struct Step {
        ui::DeviceOrientation orientation;
        Turned turned;
    } steps[] = {
        {ui::DeviceOrientation::LandscapeLeft, Turned::Shown},
        {ui::DeviceOrientation::Portrait, Turned::Shown},
        {ui::DeviceOrientation::LandscapeRight, Turned::ThenOpened},
        {ui::DeviceOrientation::Portrait, Turned::Covered},
        {ui::DeviceOrientation::LandscapeLeft, Turned::Covered},
    };
    // The steps run on a phone and then on a tablet, and the client restarts for each.
    for (auto idiom : {ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad}) {
        SCOPED_TRACE(idiom == ui::UserInterfaceIdiom::Pad ? "tablet" : "phone");
        startOn(idiom);
        server_.addProxyRoute("http://site.test/t", html("<title>turn</title>"));
        auto web = pushPage("http://site.test/t");
        waitForPage(*web);
        for (const auto& step : steps) {
            if (step.turned == Turned::Covered) {
                nav_->pushViewController(DKViewController::create(), false);
                robot().advance(1);
            }
            robot().rotate(step.orientation);
            robot().advance(1);
            if (step.turned == Turned::Covered) {
                nav_->popViewController(false);
                robot().advance(1);
                ASSERT_EQ(nav_->topViewController(), web);
            }
            // The freshly pushed screen replaces web, so the checks below apply to a screen opened
            // sideways.
            if (step.turned == Turned::ThenOpened) web = pushPage("http://site.test/t");
            const ui::Rect bounds = web->clientView()->bounds();
            SCOPED_TRACE(ui::toString(bounds));
            // The web view starts 64 points down and ends above the 44-point toolbar, so a
            // 480-point-tall client view leaves it 480 - 64 - 44 = 372 high.
            EXPECT_EQ(web->webViewCtrl()->frame(),
                      (ui::Rect{0, 64, bounds.width(), bounds.height() - 64 - BrowserView::kHeight}));
            EXPECT_EQ(web->browserView()->frame(),
                      (ui::Rect{0, bounds.height() - BrowserView::kHeight, bounds.width(), BrowserView::kHeight}));
            // The toolbar's background fills the toolbar's whole width and height.
            EXPECT_EQ(web->browserView()->bgImageView()->frame(),
                      (ui::Rect{0, 0, bounds.width(), BrowserView::kHeight}));
        }
    }
}

// ---- made by name ----

TEST_F(WebScreenTest, TheAddressFactoryLoadsItsAddress) {
    // The unencoded route answers "bad" and the encoded one the help page, so the title proves
    // that the factory encoded the space.
    server_.addProxyRoute("http://site.test/help index.html", html("bad"));
    server_.addProxyRoute("http://site.test/help%20index.html", html("<title>帮助</title>"));
    // The class is looked up by name and made with the address as its argument.
    const DKClass* cls = DKUserDefaults::instance().class_("DKWebViewController");
    ASSERT_TRUE(cls);
    auto screen = cls->create<ui::ViewController>(std::string("http://site.test/help index.html"));
    auto web = std::dynamic_pointer_cast<DKWebViewController>(screen);
    ASSERT_TRUE(web);
    ASSERT_TRUE(dynamic_cast<DKWebScreen*>(screen.get()));
    push(web);
    waitForPage(*web);
    EXPECT_EQ(web->webViewCtrl()->title(), "帮助");
    // A screen made by name from an address has links enabled, and the flag reads ENABLE.
    EXPECT_EQ(web->strLinkEnableFlag(), "ENABLE");
}

TEST_F(WebScreenTest, FileScreenShowsABundlePageWithoutOrigin) {
    // Writes the page into the test bundle before the screen asks for it.
    base::Files::writeFileAtomically((app_->bundle() / "guide.html").string(), "<title>指南</title><p>文字</p>");
    const DKClass* cls = DKUserDefaults::instance().class_("DKFileWebViewController");
    ASSERT_TRUE(cls);
    // Made by name with no argument; the file name is set before the push.
    auto web = std::dynamic_pointer_cast<DKFileWebViewController>(cls->create<ui::ViewController>());
    ASSERT_TRUE(web);
    web->setFileName("guide.html");
    push(web);
    robot().advance(1);
    const auto& view = *web->webViewCtrl();
    EXPECT_EQ(view.title(), "指南");
    // The bundle page loads with no origin, so the address stays about:blank, and the view neither
    // scales to fit nor takes touches.
    EXPECT_EQ(view.currentURL(), "about:blank");
    EXPECT_FALSE(view.scalesPageToFit());
    EXPECT_FALSE(view.isUserInteractionEnabled());
}

}  // namespace
}  // namespace web_test
