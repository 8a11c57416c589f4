/*
 * Tests request interception in a web view. A handler registered for a scheme, and optionally a
 * host and path pattern, receives each matching request as a shared InterceptedRequest. It answers
 * later with respond or fail, while unmatched requests go to the network. Events counts the
 * delegate's finish and failure calls, and Inbox collects intercepted requests for the test to
 * answer. drain runs the run loop so queued deliveries happen before each check. The tests cover
 * subresources found in an answered document, MIME types from extensions, per-view handler
 * lifetime, single answers and failed loads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Base/Log.h"
#include "Platform/Services/WebView.h"
#include "ServicesFixture.h"
#include "testing/FakeServer.h"

using svc::InterceptedRequest;
using svc::WebView;

namespace {

// Counts finished and failed loads and keeps the last error, so tests can check that each event
// fires exactly once.
struct Events : svc::WebViewDelegate {
    int finished = 0;
    int failed = 0;
    std::optional<svc::Error> error;
    void didFinishLoad(WebView&) override { ++finished; }
    void didFailLoadWithError(WebView&, const svc::Error& e) override {
        ++failed;
        error = e;
    }
};

// A handler that keeps what it is handed, for the test to answer.
struct Inbox {
    std::vector<std::shared_ptr<InterceptedRequest>> requests;
    // The lambda captures this, so the Inbox must outlive any view holding its handler; every test
    // declares the Inbox before the view.
    svc::RequestHandler handler() {
        return [this](const std::shared_ptr<InterceptedRequest>& r) { requests.push_back(r); };
    }
    std::vector<std::string> urls() const {
        std::vector<std::string> out;
        for (const auto& r : requests) out.push_back(r->request().url);
        return out;
    }
};

struct InterceptionTest : svctest::ServicesTest {
    // The delegate is a shared_ptr handed back through events, so the test keeps its own reference
    // for reading the counts.
    std::shared_ptr<WebView> makeView(Inbox& inbox, std::shared_ptr<Events>& events) {
        auto v = WebView::create();
        events = std::make_shared<Events>();
        v->setDelegate(events);
        v->registerRequestHandler("http", inbox.handler());
        return v;
    }
};

TEST_F(InterceptionTest, TheHandlerServesTheDocumentAndItsSubresources) {
    Inbox inbox;
    std::shared_ptr<Events> events;
    auto view = makeView(inbox, events);

    // The handler is not called inside loadRequest. The request reaches the inbox only when the
    // run loop is drained.
    view->loadRequest("http://partner.test/news/index.html", {{"Accept", "text/html"}});
    drain();
    ASSERT_EQ(inbox.requests.size(), 1u);
    const auto& doc = inbox.requests[0]->request();
    EXPECT_EQ(doc.method, "GET");
    EXPECT_TRUE(doc.mainDocument);
    EXPECT_EQ(doc.headers, (net::Headers{{"Accept", "text/html"}}));

    inbox.requests[0]->setAllowsCacheStorage(true);
    // The MIME type argument is empty, so the view derives it from the URL's extension. Status 200
    // and the headers pass through unchanged.
    inbox.requests[0]->respond("<title>News</title><img src='logo.png'><script src='/js/app.js'></script>"
                               "<link href='https://secure.test/s.css'>",
                               "", 200, {{"X-Served-By", "proxy"}});
    drain();
    EXPECT_EQ(view->mimeType(), "text/html") << "derived from .html";
    EXPECT_EQ(view->title(), "News");
    EXPECT_EQ(view->responseHeaders(), (net::Headers{{"X-Served-By", "proxy"}}));
    // The https stylesheet is not for an "http" handler and stays unfetched.
    ASSERT_EQ(inbox.urls(), (std::vector<std::string>{"http://partner.test/news/index.html",
                                                      "http://partner.test/news/logo.png",
                                                      "http://partner.test/js/app.js"}));
    // "logo.png" resolves against the document's folder and "/js/app.js" against the host root.
    // Both are subresource requests, not main documents.
    EXPECT_FALSE(inbox.requests[1]->request().mainDocument);
    // The load stays open until every intercepted subresource is answered. After one of two
    // answers it is still loading with no finish event.
    EXPECT_TRUE(view->isLoading()) << "waits for the intercepted sub-resources";

    inbox.requests[1]->respond("PNGDATA");
    drain();
    EXPECT_TRUE(view->isLoading());
    EXPECT_EQ(events->finished, 0);
    inbox.requests[2]->respond("var a;", "", 200);
    drain();
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(events->finished, 1);

    // Only the two intercepted subresources are recorded, and their MIME types again come from the
    // png and js extensions.
    ASSERT_EQ(view->subresourceLoads().size(), 2u);
    EXPECT_EQ(view->subresourceLoads()[0].mimeType, "image/png");
    EXPECT_EQ(view->subresourceLoads()[0].data, "PNGDATA");
    EXPECT_EQ(view->subresourceLoads()[1].mimeType, "application/javascript");
}

// Matching ignores case, query and fragment. A path ending in a slash, or with an unknown
// extension, falls back to application/octet-stream.
TEST(MimeTypes, ComeFromThePathExtension) {
    struct Case {
        const char* url;
        const char* mime;
    };
    const Case cases[] = {
        {"http://h/a.HTML", "text/html"},         {"http://h/x.jpg?w=1#top", "image/jpeg"},
        {"http://h/movie.mov", "video/quicktime"}, {"http://h/s.css", "text/css"},
        {"http://h/dir/", "application/octet-stream"}, {"http://h/file.unknownext", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(svc::mimeTypeForPath(c.url), c.mime) << c.url;
}

TEST_F(InterceptionTest, EachHandlerBelongsToItsOwnViewAndEndsWithIt) {
    Inbox inboxA, inboxB;
    std::shared_ptr<Events> eventsA, eventsB;
    auto a = makeView(inboxA, eventsA);
    auto b = makeView(inboxB, eventsB);

    a->loadRequest("http://one.test/a.html");
    b->loadRequest("http://two.test/b.html");
    drain();
    EXPECT_EQ(inboxA.urls(), (std::vector<std::string>{"http://one.test/a.html"}));
    EXPECT_EQ(inboxB.urls(), (std::vector<std::string>{"http://two.test/b.html"}));

    // A goes away with an answer still owed; answering it later touches nothing.
    auto owed = inboxA.requests[0];
    // Held weakly so the test can show the view is gone once its last strong reference is dropped.
    std::weak_ptr<WebView> weakA = a;
    a.reset();
    EXPECT_TRUE(weakA.expired()) << "the handler does not keep its view alive";
    // Answering a request whose view is destroyed must do nothing. It only has to return and leave
    // view B unaffected.
    owed->respond("<p>late</p>");
    drain();

    inboxB.requests[0]->respond("<p>b</p>");
    drain();
    // This second load is intercepted but never answered, so B's finished count stays at the one
    // from b.html.
    b->loadRequest("http://two.test/again.html");
    drain();
    EXPECT_EQ(inboxB.urls().back(), "http://two.test/again.html") << "B still intercepts";
    EXPECT_EQ(eventsB->finished, 1);
}

TEST_F(InterceptionTest, ARequestIsAnsweredOnceAndTheSecondAnswerIsLogged) {
    Inbox inbox;
    std::shared_ptr<Events> events;
    auto view = makeView(inbox, events);
    view->loadRequest("http://partner.test/p.html");
    drain();
    ASSERT_EQ(inbox.requests.size(), 1u);

    // Captures log output while in scope, so the warnings for the second and third answers can be
    // checked.
    base::LogCapture log;
    auto& req = *inbox.requests[0];
    // All three answers come before the drain. Only the first takes effect: the title is "first",
    // finish fires once, and the late fail raises no failure event.
    req.respond("<title>first</title>");
    req.respond("<title>second</title>");
    req.fail({svc::kWebErrorDomain, svc::WebErrorTimedOut, "late failure"});
    drain();
    EXPECT_EQ(view->title(), "first");
    EXPECT_EQ(events->finished, 1);
    EXPECT_EQ(events->failed, 0);
    EXPECT_TRUE(log.contains("second answer (respond) to http://partner.test/p.html"));
    EXPECT_TRUE(log.contains("second answer (fail)"));
}

TEST_F(InterceptionTest, AFailedAnswerFailsTheLoad) {
    Inbox inbox;
    std::shared_ptr<Events> events;
    auto view = makeView(inbox, events);
    view->loadRequest("http://partner.test/p.html");
    drain();
    // A failed answer to the main document ends the load through didFailLoadWithError with this
    // description, and nothing enters history.
    inbox.requests[0]->fail({svc::kWebErrorDomain, svc::WebErrorCannotConnectToHost, "proxy unreachable"});
    drain();
    EXPECT_EQ(events->failed, 1);
    EXPECT_EQ(events->error->description, "proxy unreachable");
    EXPECT_FALSE(view->isLoading());
    EXPECT_TRUE(view->historyURLs().empty());
}

struct InterceptionOverHttp : svctest::ServicesTest {
    // The server starts last so every page and route is in place before the first request arrives.
    InterceptionOverHttp() : ServicesTest(false) {
        server.addPage("/open/page.html", "<title>served</title><img src='/open/pic.png'>");
        server.addPage("/open/pic.png", "PNG", "image/png");
        server.route("/open/form", [](const testing::FakeServer::RecordedRequest&) {
            return testing::FakeServer::Reply::text("posted");
        });
        server.start();
    }
    testing::FakeServer server;
};

TEST_F(InterceptionOverHttp, OnlyMatchingRequestsAreTakenAndTheRestGoToTheNetwork) {
    Inbox inbox;
    auto view = WebView::create();
    auto events = std::make_shared<Events>();
    view->setDelegate(events);
    view->registerRequestHandler("http", inbox.handler(), "127.0.0.1", "/private/*");

    view->loadRequest(server.baseUrl() + "/open/page.html");
    // Network loads finish in their own time, so the test runs the loop until the delegate hears
    // the finish instead of draining once.
    ASSERT_TRUE(runUntil([&] { return events->finished > 0; }));
    EXPECT_EQ(view->title(), "served");
    EXPECT_TRUE(inbox.requests.empty());
    EXPECT_EQ(view->subresourceURLs(), (std::vector<std::string>{server.baseUrl() + "/open/pic.png"}));

    // A page's POST keeps its method, fields and body, whichever way it goes.
    view->requestSubresource({"POST", "/private/save", {{"Content-Type", "application/x-www-form-urlencoded"}}, "a=1&b=2", false});
    view->requestSubresource({"POST", "/open/form", {{"Content-Type", "application/x-www-form-urlencoded"}}, "c=3", false});
    // Waits for the networked form post to finish, then drains so any queued delivery to the inbox
    // has run before the count is checked.
    ASSERT_TRUE(runUntil([&] { return view->subresourceLoads().size() == 2 && view->subresourceLoads()[1].done; }));
    drain();
    ASSERT_EQ(inbox.requests.size(), 1u);
    const auto& taken = inbox.requests[0]->request();
    EXPECT_EQ(taken.method, "POST");
    EXPECT_EQ(taken.url, server.baseUrl() + "/private/save");
    EXPECT_EQ(taken.body, "a=1&b=2");
    // The only header given is the handler's first header, so its value shows that the
    // Content-Type got through.
    EXPECT_EQ(taken.headers.at(0).value, "application/x-www-form-urlencoded");

    // The page's picture may be fetched at any time, so look for the form among all requests.
    testing::FakeServer::RecordedRequest sent;
    for (const auto& r : server.requests())
        if (r.path == "/open/form") sent = r;
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/open/form");
    EXPECT_EQ(sent.body, "c=3");
    // The server's "posted" text reply becomes the second load's data, with status 200.
    EXPECT_EQ(view->subresourceLoads()[1].data, "posted");
    EXPECT_EQ(view->subresourceLoads()[1].status, 200);
}

}  // namespace
