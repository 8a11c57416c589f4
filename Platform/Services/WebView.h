#pragma once
// A web view without a script engine. It loads pages as a browser would (http and https through
// net:: on the run loop, file: URLs from disk, HTML texts and data given by the caller), keeps
// the page's text, title and the addresses of its sub-resources, keeps a back/forward history
// and reports to its delegate.
//
// It shows what it loaded in its scroll view (scrollView): HTML and CSS laid out at the view's
// width (shrunk to fit when scalesPageToFit and the page is wider), with the page's pictures
// and linked style sheets fetched after the page (data: always, file: only for pages that are
// themselves local, http and https through the interception handlers or net::) and the page
// laid out again as they arrive; other text as it is; pictures at their size (shrunk to the view's width); PDF
// documents page under page; anything else as one line with the file's name and type. The
// page's declared charset (the reply's Content-Type, a <meta>, or the caller's text encoding
// name) decides how its bytes are read. A tap on a link navigates to it (LinkClicked).
//
// Scripts are not run: "document.title"
// answers the page's <title> (entities decoded); the page height ("clientHeight" and
// "scrollHeight" of the document element or body) answers the larger of the view's height and
// an estimate of the text's height at the default style (estimatedContentHeight); any other
// script is recorded and answers "" unless a test put an answer for it (setScriptResult).
//
// Every navigation (loads, followed links, history moves, reloads) first asks the delegate's
// shouldStartLoadWithRequest, from within the call; a refused one changes nothing. The other
// delegate calls arrive later on the main run loop: didStartLoad, then didFinishLoad or
// didFailLoadWithError. A load in progress that is replaced or stopped ends with
// didFailLoadWithError (the "cancelled" error).
//
// Request interception: a handler registered on a web view for a scheme (and, optionally, host
// and path patterns with "*" wildcards) receives the requests of that web view's pages that
// match it: the top-level document and the page's sub-resources (<img src>, <script src>,
// <link href>). It answers each through an InterceptedRequest, exactly once; a second answer
// is ignored and logged. Handlers belong to their web view and end with it; they are asked in
// the order they were registered. Sub-resources that no handler takes are listed
// (subresourceURLs) but not fetched; requestSubresource() lets the page (or a test) issue one,
// through a handler when one matches and over the network otherwise. didFinishLoad comes once
// the document and every sub-resource handed to a handler have their answer.
//
// Handlers must not hold their web view (or its screen) strongly: the web view owns them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Gfx/Renderer.h"
#include "Platform/Net/Headers.h"
#include "Platform/Services/Error.h"
#include "Platform/UI/View.h"

namespace net {
class Connection;
struct Response;
}
namespace gfx {
class HtmlDocument;
class PdfDocument;
}
namespace ui {
class ActivityIndicator;
class ScrollView;
}

namespace svc {

class WebPageView;

enum class NavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

struct WebRequest {
    std::string method = "GET";
    std::string url;
    net::Headers headers;
    std::string body;
    bool mainDocument = true;  // false for a sub-resource of the page
};

inline constexpr const char* kWebErrorDomain = "URLErrorDomain";
// The platform's error codes for the failures a load can meet.
enum WebErrorCode {
    WebErrorCancelled = -999,
    WebErrorBadURL = -1000,
    WebErrorTimedOut = -1001,
    WebErrorUnsupportedURL = -1002,
    WebErrorCannotConnectToHost = -1004,
    WebErrorNetworkConnectionLost = -1005,
    WebErrorBadServerResponse = -1011,
    WebErrorFileDoesNotExist = -1100,
    WebErrorDataLengthExceedsMaximum = -1103,
    WebErrorSecureConnectionFailed = -1200,
    WebErrorUnknown = -1,
};

// The MIME type the platform gives a file of this path's extension ("application/octet-stream"
// when unknown).
std::string mimeTypeForPath(const std::string& urlOrPath);

class WebView;

// One request handed to an interception handler, and the way to answer it.
class InterceptedRequest {
public:
    const WebRequest& request() const { return request_; }
    // Whether the answer may be kept in the URL cache (recorded; there is no cache here).
    void setAllowsCacheStorage(bool on) { allowsCache_ = on; }
    bool allowsCacheStorage() const { return allowsCache_; }

    // Answers with a body. An empty `mimeType` is derived from the path's extension.
    void respond(std::string data, std::string mimeType = {}, int status = 200, net::Headers headers = {});
    // Answers with a failure: the page's load (or the sub-resource) fails with `error`.
    void fail(const Error& error);
    bool isAnswered() const { return answered_; }

private:
    friend class WebView;
    InterceptedRequest(std::weak_ptr<WebView> view, WebRequest request, std::uint64_t loadId, int index)
        : view_(std::move(view)), request_(std::move(request)), loadId_(loadId), index_(index) {}
    bool claim(const char* what);

    std::weak_ptr<WebView> view_;
    WebRequest request_;
    std::uint64_t loadId_;
    int index_;  // -1: the document; else the sub-resource's entry
    bool allowsCache_ = false;
    bool answered_ = false;
};

using RequestHandler = std::function<void(const std::shared_ptr<InterceptedRequest>&)>;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoadWithRequest(WebView& view, const WebRequest& request, NavigationType type) {
        (void)view; (void)request; (void)type;
        return true;
    }
    virtual void didStartLoad(WebView& view) { (void)view; }
    virtual void didFinishLoad(WebView& view) { (void)view; }
    virtual void didFailLoadWithError(WebView& view, const Error& error) { (void)view; (void)error; }
};

// What became of one sub-resource of the page.
struct SubresourceLoad {
    WebRequest request;
    bool intercepted = false;
    bool done = false;
    int status = 0;
    std::string mimeType;
    net::Headers headers;
    std::string data;
    std::optional<Error> error;
};

// The view draws nothing of its own: its page view inside the scroll view does.
class WebView : public ui::View, public gfx::Drawing {
public:
    // Pages are laid out from at most layoutBytes() of HTML, kMaxLayoutBytes unless lowered (the
    // rest is not shown), and markup nested deeper than kMaxNesting is flattened.
    static constexpr std::size_t kMaxLayoutBytes = 256 * 1024;
    static std::size_t layoutBytes();
    // Sets that limit for every view, at most kMaxLayoutBytes: a test shows what becomes of a
    // page past it with a page a fraction of the size.
    static void setLayoutBytes(std::size_t bytes);
    static constexpr std::size_t kMaxNesting = 256;
    // Pages with more markup than this to lay out are parsed and first laid out on a worker
    // thread; the load finishes when the page is ready. Smaller ones (a report of a few hundred
    // rows) are read at once: a worker reads in a heap of its own that the allocator gives back
    // between pages, which made such a page take twice as long to show as read here.
    // Meanwhile the first kPreviewBytes of the page are read and shown at once, so that the
    // first frame after the bytes arrive does not wait for the whole page.
    static constexpr std::size_t kParseAwayBytes = 24 * 1024;
    static constexpr std::size_t kPreviewBytes = 6 * 1024;
    // A page or document larger than this, from the network or a file, fails to load as soon as
    // that is known (WebErrorDataLengthExceedsMaximum): by its announced length or its file's
    // size, or, for data kept whole, by the bytes so far. A picture or style sheet larger than
    // kMaxResourceBytes stays empty. Handlers that fetch for the view cap theirs alike.
    static constexpr std::size_t kMaxDocumentBytes = 32u * 1024 * 1024;
    static constexpr std::size_t kMaxResourceBytes = 64u * 1024 * 1024;
    // How many leading bytes of a document of this type, in this charset, are kept: of HTML and
    // other text what the layout reads, of other data all of it. A text the view fetches itself
    // is complete once that part is in: the rest is not received.
    static std::size_t bytesKept(const std::string& mimeType, const std::string& charset);
    // How many leading bytes of a page's reply are fetched (net::Request::bodyWanted): of a text
    // its kept part, after which the page is complete; of other data all, as far as the cap allows.
    static std::size_t bodyWanted(const net::Response& reply);
    // Pictures of more pixels than this are not decoded (they keep their box and stay empty).
    static constexpr long long kMaxPicturePixels = 4096LL * 4096LL;
    // The pictures of one page together; those beyond it stay empty.
    static constexpr long long kMaxPagePixels = 2 * kMaxPicturePixels;

    explicit WebView(ui::Rect frame = {});
    ~WebView() override;
    static std::shared_ptr<WebView> create(ui::Rect frame = {}) { return std::make_shared<WebView>(frame); }

    std::string className() const override { return "WebView"; }
    // The page's visible text: tags, scripts and styles left out, entities decoded, blanks collapsed;
    // like the title and the sub-resources, read only from the part of the page that is shown.
    std::string text() const override;
    void describeState(std::map<std::string, std::string>& out) const override;

    void setDelegate(std::weak_ptr<WebViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

    // ---- loading ----
    void loadRequest(const std::string& url, const net::Headers& headers = {});
    void loadRequest(const WebRequest& request);
    void loadHTMLString(const std::string& html, const std::string& baseURL = {});
    // `textEncoding` names the bytes' encoding ("UTF-8", "GBK", ...); empty: UTF-8.
    void loadData(const std::string& bytes, const std::string& mimeType, const std::string& textEncoding = {},
                  const std::string& baseURL = {});
    // Follows a link of the page (relative addresses resolve against the page), as a click
    // would. Returns false when the delegate refused it.
    bool navigate(const std::string& url, NavigationType type = NavigationType::LinkClicked);
    bool navigate(WebRequest request, NavigationType type);
    void stopLoading();
    void reload();
    bool isLoading() const { return loading_; }

    // ---- history ----
    bool canGoBack() const { return historyIndex_ > 0; }
    bool canGoForward() const { return historyIndex_ >= 0 && historyIndex_ + 1 < static_cast<int>(history_.size()); }
    void goBack();
    void goForward();
    std::vector<std::string> historyURLs() const;

    // ---- the page ----
    // The request of the page shown (or being loaded).
    const WebRequest& request() const { return request_; }
    // The address of the page shown: the answering URL after redirects, the base of an HTML
    // text, or "about:blank".
    const std::string& currentURL() const { return page_.url; }
    int statusCode() const { return page_.status; }
    // The header fields the page's document was answered with.
    const net::Headers& responseHeaders() const { return page_.headers; }
    const std::string& mimeType() const { return page_.mimeType; }
    // The page's document: of HTML (or other text) the part that is shown, in UTF-8; the bytes
    // of other data.
    const std::string& pageData() const { return page_.data; }
    std::string title() const;
    // Absolute addresses of the page's <img src>, <script src> and <link href>, in page order.
    const std::vector<std::string>& subresourceURLs() const { return subresourceURLs_; }
    const std::vector<SubresourceLoad>& subresourceLoads() const { return subresources_; }
    // Issues a request of the page (a script's fetch, a form post of a frame): through a handler
    // that matches it, else over the network. Relative addresses resolve against the page.
    void requestSubresource(WebRequest request);

    // ---- appearance recorded ----
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool on) {
        scalesPageToFit_ = on;
        setNeedsLayout();
    }

    // ---- what is shown ----
    // The scroll view the page scrolls in (made on first use).
    std::shared_ptr<ui::ScrollView> scrollView();
    // The view inside it that draws the page.
    std::shared_ptr<WebPageView> pageView();
    // Pictures and style sheets of the page still on their way (and the page itself, or pages
    // of a PDF document, while a worker reads them).
    std::size_t resourcesLoading() const;

    void layoutSubviews() override;
    void draw(cairo_t* cr, const ui::Rect& bounds) const override;

    // ---- scripts ----
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
    // The page's text laid out at the view's width: 16-point text on 20-point lines (wide
    // characters one em, others half an em), a line per block at least, 8-point margins.
    int estimatedContentHeight() const;
    void setScriptResult(const std::string& script, std::string result) { scriptResults_[script] = std::move(result); }

    // ---- interception ----
    using HandlerId = std::uint64_t;
    HandlerId registerRequestHandler(const std::string& scheme, RequestHandler handler, const std::string& hostPattern = {},
                                     const std::string& pathPattern = {});
    void unregisterRequestHandler(HandlerId id);
    void removeAllRequestHandlers();
    std::size_t requestHandlerCount() const { return handlers_.size(); }

    // Resolves `url` against `base` (absolute URLs are returned as they are).
    static std::string resolveURL(const std::string& base, const std::string& url);

private:
    friend class InterceptedRequest;
    enum class EntryKind { Request, HTML, Data };
    struct HistoryEntry {
        EntryKind kind = EntryKind::Request;
        WebRequest request;
        std::string content;   // HTML text or data bytes
        std::string mimeType;
        std::string encoding;
        std::string baseURL;
    };
    struct Page {
        std::string url = "about:blank";
        int status = 0;
        std::string mimeType;
        net::Headers headers;
        std::string data;
        std::string baseURL;
    };
    struct Handler {
        HandlerId id;
        std::string scheme;
        std::string hostPattern;
        std::string pathPattern;
        RequestHandler fn;
    };

    bool startNavigation(const HistoryEntry& entry, NavigationType type, bool recordInHistory, int historyIndex);
    void beginLoad(const HistoryEntry& entry);
    void cancelLoad(bool report);
    void fetchDocument(std::uint64_t loadId);
    void documentArrived(std::uint64_t loadId, Page page);
    void documentFailed(std::uint64_t loadId, const Error& error);
    void subresourceAnswered(std::uint64_t loadId, int index, int status, std::string mime, net::Headers headers,
                             std::string data, std::optional<Error> error);
    void startSubresources(std::uint64_t loadId);
    void issueSubresource(std::uint64_t loadId, int index);
    void checkFinished(std::uint64_t loadId);
    const Handler* handlerFor(const WebRequest& request) const;
    std::string pageBase() const;
    void post(std::function<void(WebView&)> fn);
    // The part of the page that is shown, read for its title, text and the pictures and style
    // sheets it loads: at most layoutBytes() of it, so that a huge page costs no more than
    // one of that size.
    std::string shownPart() const;
    std::string readTitle() const;
    std::string readText() const;
    void ensureViews();
    void showPage();
    void buildHtml();
    void htmlParsed(std::uint64_t generation, std::uint64_t parse, std::unique_ptr<gfx::HtmlDocument> page,
                    const std::vector<std::string>& pictureKeys, double laidWidth);
    void dropParse();
    void pdfOpened(std::uint64_t generation, std::uint64_t parse, gfx::PdfDocument pdf);
    // Measures the PDF pages near what the scroll view shows; true when the content's size changed.
    bool measurePagesNearScreen();
    // The spinner turning over the view while a document is read and nothing of it shows.
    void showReading(bool on);
    void cannotShow(const std::string& why);
    std::string resourceURL(const std::string& src, const std::string& base) const;
    static std::string resourceURLFor(const std::string& pageBaseURL, const std::string& src, const std::string& base);
    std::string startFetch(const std::string& url, bool styleSheet);
    void fetchArrived(std::uint64_t generation, const std::string& url, std::string bytes);
    void pictureDecoded(std::uint64_t generation, const std::string& url, const gfx::Bitmap& pixels);
    void tappedAt(ui::Point point);
    bool pageIsLocal() const;

    std::weak_ptr<WebViewDelegate> delegate_;
    WebRequest request_;
    Page page_;
    std::vector<std::string> subresourceURLs_;
    std::vector<SubresourceLoad> subresources_;
    bool scalesPageToFit_ = false;
    std::vector<std::string> scripts_;
    std::map<std::string, std::string> scriptResults_;

    std::vector<HistoryEntry> history_;
    int historyIndex_ = -1;
    HistoryEntry pendingEntry_;
    bool pendingRecord_ = false;
    int pendingIndex_ = -1;

    bool loading_ = false;
    bool documentDone_ = false;
    std::uint64_t loadId_ = 0;
    std::unique_ptr<net::Connection> connection_;
    std::vector<std::unique_ptr<net::Connection>> subConnections_;

    std::vector<Handler> handlers_;
    HandlerId nextHandlerId_ = 1;

    mutable std::optional<std::string> titleCache_, textCache_;
    std::shared_ptr<ui::ScrollView> scroller_;
    std::shared_ptr<WebPageView> canvas_;
    std::uint64_t pageGeneration_ = 0;
    // The pictures and style sheets of the page, by address.
    struct Fetch {
        bool styleSheet = false;
        bool done = false;
        std::string text;    // a style sheet's
        gfx::Bitmap pixels;  // a picture's (empty when it failed)
        std::unique_ptr<net::Connection> connection;
    };
    std::map<std::string, Fetch> fetches_;
    std::string layoutSource_;
    long long pagePixels_ = 0;
    // A page being parsed on a worker thread; a result whose number is not parseSerial_ is late.
    bool parsing_ = false;
    std::uint64_t parseSerial_ = 0;
    std::shared_ptr<ui::ActivityIndicator> reading_;
};

}  // namespace svc
