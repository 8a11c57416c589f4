/*
 * Shows a web page in a web view set between the title bar and a toolbar at the foot, and sends
 * the web view's "http" requests through the app's HTTP client instead of letting the web view
 * fetch them. An "https" address is first fetched by a pre-load, and only when that finishes is
 * the request handed to the web view. Each fetch's handle is kept in fetches_ under a counter id
 * until its callback ends, and answers reach the web view with connection fields removed and
 * non-UTF-8 text converted. Partner flags limit which addresses may load; for the video partner,
 * pages go to a video-address service and the movie it names is played. Closing waits kCloseDelay,
 * blanks the page, drops every fetch and takes the screen off its navigation stack.
 */
#include "Classes/MainUI/DKWebViewController.h"

#include <array>
#include <mutex>
#include <utility>
#include <vector>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/ZrProgressHUD.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Text.h"
#include "Platform/Base/Value.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/Net/Http.h"
#include "Platform/Services/HtmlText.h"
#include "Platform/UI/NavigationItem.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/NavigationController.h"
#include "Classes/Server/DKProxyHttpClient.h"

namespace {

// Registers the screen under "DKWebViewController" with two factories: a bare screen, and one that
// loads an address. Before the view exists, loadHTMLfromURL only keeps the address in
// pendingAddress_, and viewDidLoad loads it.
const DKClassRegistrar<DKWebViewController> registeredDKWebViewController(
    "DKWebViewController", []() -> std::shared_ptr<ui::ViewController> { return DKWebViewController::create(); },
    [](std::string address) -> std::shared_ptr<ui::ViewController> {
        auto screen = DKWebViewController::create();
        screen->loadHTMLfromURL(address);
        return screen;
    });

// A partner set that replaces the one read from the constants while it is set; the mutex guards it
// between setForTesting and current().
struct PartnerOverride {
    std::mutex mutex;
    std::optional<DKWebPartners> partners;
};

// A function-local static, built on first use.
PartnerOverride& partnerOverride() {
    static PartnerOverride o;
    return o;
}

// Compares case-sensitively. An empty prefix always matches.
bool startsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool contains(const std::string& text, const std::string& word) { return text.find(word) != std::string::npos; }

// Fields that belong to one connection, not to the request, and the ones the HTTP layer frames
// itself; they are not passed on to the proxied fetch or back to the page.
bool isHopField(const std::string& name) {
    // Compared ignoring case, so "content-length" and "HOST" also match.
    static constexpr std::array<std::string_view, 11> fields{
        "Connection", "Keep-Alive", "Proxy-Connection", "Proxy-Authorization", "Proxy-Authenticate", "TE",
        "Trailer",    "Transfer-Encoding", "Upgrade",  "Content-Length", "Host"};
    for (auto f : fields)
        if (base::equalsIgnoringCase(name, f)) return true;
    return false;
}

// The remaining fields keep their order, duplicates included.
net::Headers withoutHopFields(const net::Headers& headers) {
    net::Headers out;
    for (const auto& h : headers)
        if (!isHopField(h.name)) out.push_back(h);
    return out;
}

// "text/html; charset=GBK" -> {"text/html", "GBK"}.
std::pair<std::string, std::string> splitContentType(const std::string& value) {
    // The type is trimmed and lowercased; the charset keeps its case and loses surrounding quotes,
    // and a later "charset=" wins. Example: `text/HTML; charset="gbk"` gives {"text/html", "gbk"}.
    // A value without ";" gives an empty charset.
    auto parts = base::split(value, ";");
    std::string type = parts.empty() ? std::string() : base::toLowerAscii(base::trim(parts[0]));
    std::string charset;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        std::string p = base::trim(parts[i]);
        if (base::hasPrefixIgnoringCase(p, "charset=")) {
            // 8 is the length of "charset=".
            charset = base::trim(p.substr(8));
            if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
                charset = charset.substr(1, charset.size() - 2);
        }
    }
    return {type, charset};
}

// Only these types have their charset converted in answer.
bool isTextual(const std::string& mime) {
    return startsWith(mime, "text/") || mime == "application/javascript" || mime == "application/json" ||
           mime == "application/xhtml+xml" || mime == "application/xml";
}

// Kinds not listed become WebErrorUnknown. The HTTP layer's description is passed on unchanged.
svc::Error webErrorFor(const net::Error& error) {
    int code = svc::WebErrorUnknown;
    switch (error.kind) {
        case net::Error::Kind::TimedOut: code = svc::WebErrorTimedOut; break;
        case net::Error::Kind::CannotConnect: code = svc::WebErrorCannotConnectToHost; break;
        case net::Error::Kind::ConnectionLost: code = svc::WebErrorNetworkConnectionLost; break;
        case net::Error::Kind::BadResponse:
        case net::Error::Kind::HeaderTooLarge: code = svc::WebErrorBadServerResponse; break;
        case net::Error::Kind::Tls: code = svc::WebErrorSecureConnectionFailed; break;
        case net::Error::Kind::BadUrl: code = svc::WebErrorBadURL; break;
        case net::Error::Kind::BodyTooLarge: code = svc::WebErrorDataLengthExceedsMaximum; break;
        default: break;
    }
    return svc::Error{svc::kWebErrorDomain, code, error.description};
}

// A JavaScript string literal of `text`.
std::string jsString(const std::string& text) {
    // Dumped as a single JSON string value, quotes and escapes included, which JavaScript reads as
    // the same string. The scripts of removeSurplus can therefore embed it directly.
    return base::Value(text).dump(-1, ' ', true, base::Value::error_handler_t::replace);
}

// The address without its query, for the log (queries may carry session values).
std::string forLog(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

}  // namespace

// ---- partners ----

DKWebPartners DKWebPartners::current() {
    {
        // The override wins while it is set. The lock is released before the constants are read.
        std::lock_guard<std::mutex> lock(partnerOverride().mutex);
        if (partnerOverride().partners) return *partnerOverride().partners;
    }
    DKWebPartners p;
    const base::Value constants = DravikAppDelegate::getConstantDictionary();
    // A missing or empty constant leaves the field at its default.
    auto take = [&](const char* key, std::string& field) {
        std::string v = base::textAt(constants, key);
        if (!v.empty()) field = v;
    };
    take("partnerVideoWord", p.videoWord);
    take("partnerNewsWord", p.newsWord);
    take("partnerForumWord", p.forumWord);
    take("partnerReadingWord", p.readingWord);
    take("partnerVideoApiHost", p.videoApiHost);
    take("partnerFooterTabClass", p.footerTabClass);
    return p;
}

// Passing nullopt clears the override, so current() reads the constants again.
void DKWebPartners::setForTesting(std::optional<DKWebPartners> partners) {
    std::lock_guard<std::mutex> lock(partnerOverride().mutex);
    partnerOverride().partners = std::move(partners);
}

// ---- life cycle ----

DKWebViewController::DKWebViewController() = default;

// Drops the pending close, the movie observer (only if viewDidLoad added it), the pre-load and the
// fetch handles. It also unregisters the request handler and clears the web view's delegate before
// taking the view out of the tree.
DKWebViewController::~DKWebViewController() {
    if (closeTimer_) closeTimer_->invalidate();
    if (observingMovies_) base::NotificationCenter::defaultCenter().removeObserver(this);
    preload_.reset();
    fetches_.clear();
    if (webViewCtrl_) {
        if (handlerId_) webViewCtrl_->unregisterRequestHandler(handlerId_);
        webViewCtrl_->setDelegate({});
        webViewCtrl_->removeFromSuperview();
    }
}

// Uses the aliasing constructor: the result shares ownership of the whole screen but points at its
// WebViewDelegate part. It is null while no shared_ptr owns the screen, for example during
// construction or destruction.
std::shared_ptr<svc::WebViewDelegate> DKWebViewController::delegateSelf() {
    auto self = weak_from_this().lock();
    if (!self) return nullptr;
    return std::shared_ptr<svc::WebViewDelegate>(self, static_cast<svc::WebViewDelegate*>(this));
}

void DKWebViewController::viewDidLoad() {
    // The screen draws its own back image button in the title bar's place.
    navigationItem()->setHidesBackButton(true);
    // The flag is set before the base screen loads, so the automatic back button is off from the
    // start.
    DKViewController::viewDidLoad();
    auto root = view();
    // From system version 7 the title bar is 64 points high instead of 44. The same test drives
    // pageFrame and the y of the back image button.
    const bool modern = ui::Device::current().systemVersionNumber() >= 7;

    // The toolbar at the foot, across the screen (a screen opened sideways or on a tablet is wider
    // than the phone's 320 points).
    browserView_ = BrowserView::create(
        ui::Rect{0, root->bounds().height() - BrowserView::kHeight, root->bounds().width(), BrowserView::kHeight});
    // The toolbar's four buttons only move through the web view's history or control its load,
    // each with a guard against a missing web view.
    browserView_->backBtn()->addTarget(this, ui::ControlEvent::TouchUpInside, &DKWebViewController::backBtnClick);
    browserView_->forwardBtn()->addTarget(this, ui::ControlEvent::TouchUpInside, &DKWebViewController::forwardBtnClick);
    browserView_->refreshBtn()->addTarget(this, ui::ControlEvent::TouchUpInside, &DKWebViewController::refreshBtnClick);
    browserView_->stopBtn()->addTarget(this, ui::ControlEvent::TouchUpInside, &DKWebViewController::stopBtnClick);
    // Kept at the foot and across the screen when the view changes size without a turn reaching
    // this screen: shorter inside a tab, above the tab bar, or turned while another screen lay
    // above it.
    browserView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    // The background only stretches in width; its height stays the toolbar's.
    if (const auto& background = browserView_->bgImageView()) background->setAutoresizingMask(ui::FlexibleWidth);
    root->addSubview(browserView_);

    // The page, between the title bar and the toolbar.
    webViewCtrl_ = svc::WebView::create(pageFrame());
    // It grows and shrinks with the view and keeps its distance to both bars.
    webViewCtrl_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // The page goes into the client view, while the toolbar and the back image button go into the
    // root view.
    clientView()->addSubview(webViewCtrl_);
    // Left without a delegate when the screen is not owned by a shared_ptr, since delegateSelf
    // then answers null.
    webViewCtrl_->setDelegate(delegateSelf());
    webViewCtrl_->setScalesPageToFit(true);
    webViewCtrl_->setUserInteractionEnabled(true);
    webViewCtrl_->setBackgroundColor(ui::Color::clear());
    // Registered before the first load, so the first request already passes through
    // handleIntercepted.
    setupProxy();
    // urlstring_ goes straight to the web view, without the pre-load that loadHTMLfromURL gives
    // "https" addresses.
    if (!urlstring_.empty()) webViewCtrl_->loadRequest(urlstring_);

    strLinkEnableFlag_ = kEnable;

    // The back image button.
    backImageButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect{5, modern ? 20.0 : 0.0, 37.5, 44});
    // A tap runs selectCancelAction, the delayed close, rather than going back in the page
    // history.
    backImageButton_->setImage(ui::Image::named(kBackImage), ui::ControlState::Normal);
    backImageButton_->addTarget(this, ui::ControlEvent::TouchUpInside, &DKWebViewController::selectCancelAction);
    // As the title bar's left button: none on a tab's first screen.
    backImageButton_->setHidden(hidesLeftBarItems());
    // Added to the root view, so its frame is in root coordinates: x 5, and y 20 from version 7,
    // else 0.
    root->addSubview(backImageButton_);

    // Movie players of any kind.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // A null object subscribes to the finish of every player. movieDidFinish picks out this
    // screen's own player, and the weak capture keeps the observer from holding the screen alive.
    base::NotificationCenter::defaultCenter().addObserver(
        this, svc::kMoviePlayerPlaybackDidFinishNotification, nullptr, [weakSelf](const base::Notification& n) {
            if (auto self = std::static_pointer_cast<DKWebViewController>(weakSelf.lock())) self->movieDidFinish(n);
        });
    // Tells the destructor that there is an observer to remove.
    observingMovies_ = true;

    // The address is moved out and cleared first; loadHTMLfromURL now finds webViewCtrl_ and loads
    // it instead of parking it again.
    if (pendingAddress_) {
        std::string address = std::move(*pendingAddress_);
        pendingAddress_.reset();
        loadHTMLfromURL(address);
    }
}

void DKWebViewController::viewDidDisappear(bool animated) {
    DKViewController::viewDidDisappear(animated);
    // The progress HUD is shared, so a load still running does not leave it over the next screen.
    ZrProgressHUD::dismissShared();
}

void DKWebViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKViewController::didRotateFromInterfaceOrientation(from);
    // Not over the whole screen: the title bar (and its way back) and the toolbar stay uncovered.
    if (webViewCtrl_) webViewCtrl_->setFrame(pageFrame());
    // The toolbar across the foot of the new width.
    if (browserView_) {
        // Uses the client view's bounds, whereas viewDidLoad used the root view's.
        browserView_->setFrame(ui::Rect{0, height() - BrowserView::kHeight, width(), BrowserView::kHeight});
        if (const auto& background = browserView_->bgImageView())
            background->setFrame(ui::Rect{0, 0, width(), BrowserView::kHeight});
    }
}

// Example: a 320×480 client view on version 7 gives {0, 64, 320, 480 − 64 − BrowserView::kHeight}.
// The height never drops below 0.
ui::Rect DKWebViewController::pageFrame() const {
    const double top = ui::Device::current().systemVersionNumber() >= 7 ? 64 : 44;
    return ui::Rect{0, top, width(), std::max(0.0, height() - top - BrowserView::kHeight)};
}

// ---- loading ----

void DKWebViewController::loadHTMLfromURL(const std::string& address) {
    // Before the view loads, only the last address is kept.
    if (!webViewCtrl_) {
        pendingAddress_ = address;
        return;
    }
    svc::WebRequest request;
    // Only spaces are percent-encoded; every other character goes through as given.
    request.url = base::replaceAll(address, " ", "%20");
    // Kept for the pre-load: its completion hands this request to the web view.
    urlRequest_ = request;
    if (startsWith(request.url, "https")) {
        startPreload(request.url);
        return;
    }
    // Clearing urlRequest_ means an earlier pre-load that still finishes finds nothing to load and
    // cannot replace this page.
    preload_.reset();
    urlRequest_.reset();
    webViewCtrl_->loadRequest(request);
}

void DKWebViewController::startPreload(const std::string& url) {
    // The pre-load only passes the server's certificate check (the HTTP layer verifies the
    // chain and host name); its data are not used. It reads what the web view will keep of the
    // page, so a page too large for the view fails here as it would there.
    net::Request request;
    request.url = url;
    request.timeout = kFetchTimeout;
    // The same cap and body filter the web view applies to a document, so the outcome matches what
    // the view itself would get.
    request.maxBodyBytes = svc::WebView::kMaxDocumentBytes;
    request.bodyWanted = &svc::WebView::bodyWanted;
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    net::ConnectionHandlers handlers;
    // Loads whatever urlRequest_ holds when the pre-load finishes. A later loadHTMLfromURL call
    // replaces it.
    handlers.didFinishLoading = [weakSelf] {
        auto self = std::static_pointer_cast<DKWebViewController>(weakSelf.lock());
        if (!self) return;
        auto pending = std::move(self->urlRequest_);
        // A moved-from optional stays engaged, so it is reset explicitly.
        self->urlRequest_.reset();
        if (pending && self->webViewCtrl_) self->webViewCtrl_->loadRequest(*pending);
        self->preload_.reset();
    };
    // On failure the page is never loaded. Only an oversized body is shown to the user; every
    // other error is just logged, without the query.
    handlers.didFailWithError = [weakSelf, url](const net::Error& error) {
        base::log("DKWebViewController: the secure address " + forLog(url) + " failed: " + error.description);
        auto self = std::static_pointer_cast<DKWebViewController>(weakSelf.lock());
        if (!self) return;
        self->urlRequest_.reset();
        self->preload_.reset();
        if (error.kind == net::Error::Kind::BodyTooLarge) self->showTooLarge(error.description);
    };
    preload_ = net::Connection::start(std::move(request), std::move(handlers));
}

// Asking for the view loads it, which creates webViewCtrl_. Unlike loadHTMLfromURL, this call
// loads at once rather than parking the HTML.
void DKWebViewController::loadHTMLString(const std::string& html) {
    if (!webViewCtrl_) view();
    if (webViewCtrl_) webViewCtrl_->loadHTMLString(html);
}

// ---- the proxied requests ----

void DKWebViewController::setupProxy() {
    // Registers only once: a nonzero handlerId_ marks a handler already in place, and delayMethod
    // sets it back to 0.
    if (!webViewCtrl_ || handlerId_) return;
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    handlerId_ = webViewCtrl_->registerRequestHandler(
        "http", [weakSelf](const std::shared_ptr<svc::InterceptedRequest>& task) {
            auto self = std::static_pointer_cast<DKWebViewController>(weakSelf.lock());
            // Once the screen is gone, the web view's request is failed as cancelled rather than
            // left without an answer.
            if (!self) {
                task->fail(svc::Error{svc::kWebErrorDomain, svc::WebErrorCancelled, "cancelled"});
                return;
            }
            self->handleIntercepted(task);
        });
}

void DKWebViewController::handleIntercepted(const std::shared_ptr<svc::InterceptedRequest>& task) {
    // Marks the proxied answer as storable in the web view's cache.
    task->setAllowsCacheStorage(true);
    const svc::WebRequest& original = task->request();
    net::Request request;
    request.method = original.method;
    request.url = original.url;
    // Connection and framing fields are stripped before the request is sent on.
    request.headers = withoutHopFields(original.headers);
    request.body = original.body;
    request.timeout = kFetchTimeout;
    // Redirects are followed here, so the web view only sees the final answer.
    request.followRedirects = true;
    // Capped while it arrives, as the web view caps what it fetches itself; of a page only the
    // part the view shows is kept.
    DKProxyHttpClient::BodyKept kept;
    // A main document is capped at the document limit and keeps only the part the view shows.
    // Other resources are capped at the resource limit and kept whole.
    if (original.mainDocument) {
        request.maxBodyBytes = svc::WebView::kMaxDocumentBytes;
        kept = &svc::WebView::bodyWanted;
    } else {
        request.maxBodyBytes = svc::WebView::kMaxResourceBytes;
    }

    // A video address takes the cookies this fetch sends along to the video-address service.
    std::optional<std::string> videoCookies;
    // The cookies are read before the fetch, so they are exactly the ones sent along with the
    // video address.
    if (startsWith(request.url, "http://" + DKWebPartners::current().videoApiHost))
        videoCookies = cookieTextForURL(request.url);

    // Ids come from a counter that only grows, so the first one is 1 and no two fetches share an
    // id.
    const std::uint64_t id = ++nextFetch_;
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // fetchesDirectly chooses whether this address bypasses the proxied send.
    const auto send = fetchesDirectly(request.url) ? &DKProxyHttpClient::sendWithoutProxy : &DKProxyHttpClient::send;
    auto handle = send(
        std::move(request),
        [weakSelf, task, id, videoCookies](const net::Response& response, const std::string& body) {
            auto self = std::static_pointer_cast<DKWebViewController>(weakSelf.lock());
            if (!self) {
                task->fail(svc::Error{svc::kWebErrorDomain, svc::WebErrorCancelled, "cancelled"});
                return;
            }
            // The handle is moved out and erased, so it lives until this callback returns. Note
            // that operator[] inserts an empty entry if the id is missing, and erase then removes
            // it.
            auto keep = std::move(self->fetches_[id]);  // ends with this call
            self->fetches_.erase(id);
            // The page is answered only after the video service has replied, whether or not it
            // succeeded. If the screen is gone by then, the raw body is returned without a type or
            // headers.
            if (videoCookies) {
                std::weak_ptr<ui::ViewController> weak = self;
                self->startVideo_withCookie(task->request().url, *videoCookies, [weak, task, response, body] {
                    if (auto s = std::static_pointer_cast<DKWebViewController>(weak.lock()))
                        s->answer(task, response, body);
                    else
                        task->respond(body, {}, response.status);
                });
                return;
            }
            self->answer(task, response, body);
        },
        [weakSelf, task, id](const net::Error& error) {
            base::log("DKWebViewController: the page request " + forLog(task->request().url) +
                      " failed: " + error.description);
            // The HUD is dismissed here, because a failed fetch may never reach didFinishLoad.
            ZrProgressHUD::dismissShared();
            // The HTTP error is mapped to the web view's error domain.
            task->fail(webErrorFor(error));
            if (auto self = std::static_pointer_cast<DKWebViewController>(weakSelf.lock())) {
                auto keep = std::move(self->fetches_[id]);
                self->fetches_.erase(id);
            }
        },
        std::move(kept));
    // The handle is stored after send returns, under the id its callbacks erase.
    fetches_[id] = std::move(handle);
}

void DKWebViewController::answer(const std::shared_ptr<svc::InterceptedRequest>& task, const net::Response& response,
                                 const std::string& body) {
    auto [mime, charset] = splitContentType(response.header("Content-Type").value_or(""));
    // Text in another charset is handed over as UTF-8, and its Content-Type says so: the web view
    // reads a body in the charset its head names, and would read the converted text again.
    const bool convert = isTextual(mime) && !charset.empty() && !base::equalsIgnoringCase(charset, "utf-8");
    std::string data = convert ? svc::html::decodeText(body, charset) : body;
    net::Headers headers;
    for (const auto& h : response.headers) {
        // Hop fields and Content-Encoding are not passed back to the web view.
        if (isHopField(h.name) || base::equalsIgnoringCase(h.name, "Content-Encoding")) continue;
        if (convert && base::equalsIgnoringCase(h.name, "Content-Type"))
            headers.push_back({h.name, mime + "; charset=utf-8"});
        else
            headers.push_back(h);
    }
    // A status of 0 is answered as 200.
    task->respond(std::move(data), mime, response.status == 0 ? 200 : response.status, std::move(headers));
}

// ---- the video partner ----

std::string DKWebViewController::cookieTextForURL(const std::string& url) {
    std::string text;
    // Each cookie becomes "name=value;" with no spaces between entries. The text is empty when the
    // jar has none for the address.
    for (const auto& cookie : net::CookieJar::shared().cookiesForURL(url)) text += cookie.name + "=" + cookie.value + ";";
    return text;
}

std::string DKWebViewController::videoParseAddress(const std::string& pageUrl) {
    // Example: "…tss=ios&ostype=android" becomes "…tss=no&ostype=iphone".
    return base::replaceAll(base::replaceAll(pageUrl, "tss=ios", "tss=no"), "ostype=android", "ostype=iphone");
}

void DKWebViewController::startVideo_withCookie(const std::string& pageUrl, const std::string& cookie,
                                                std::function<void()> done) {
    std::string service = "http://" + DKProxyHttpClient::operatorHost() + ":" +
                          std::to_string(DKProxyHttpClient::servicePort()) + "/qvnl/VideoParse";
    const std::uint64_t id = ++nextFetch_;
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // Runs on both outcomes: it drops the service fetch's handle, then calls done so the waiting
    // page is answered.
    auto finish = [weakSelf, id, done] {
        if (auto self = std::static_pointer_cast<DKWebViewController>(weakSelf.lock())) {
            auto keep = std::move(self->fetches_[id]);
            self->fetches_.erase(id);
        }
        if (done) done();
    };
    fetches_[id] = DKProxyHttpClient::postForm(
        service, {{"url", videoParseAddress(pageUrl)}, {"cookie", cookie}}, kVideoParseTimeout,
        [weakSelf, finish](const net::Response& response, const std::string& body) {
            std::string movie = base::trim(body);
            // A status outside 200–299, or a body that is empty after trimming, is only logged and
            // no movie is shown.
            if (response.status < 200 || response.status > 299 || movie.empty()) {
                base::log("DKWebViewController: the video-address service answered " +
                          std::to_string(response.status) + " without a movie address");
            } else if (auto self = std::static_pointer_cast<DKWebViewController>(weakSelf.lock())) {
                self->presentMovie(movie);
            }
            finish();
        },
        [finish](const net::Error& error) {
            base::log("DKWebViewController: the video-address request failed: " + error.description);
            finish();
        });
}

// Presented from the navigation controller when there is one, otherwise from the screen itself.
void DKWebViewController::presentMovie(const std::string& movieUrl) {
    auto player = svc::MoviePlayerViewController::create(movieUrl);
    // Held weakly. It is kept for movieDidFinish and selectCancelAction to find the player.
    moviePlayerViewController_ = player;
    if (auto nav = navigationController())
        nav->presentViewController(player, true);
    else
        presentViewController(player, true);
}

void DKWebViewController::movieDidFinish(const base::Notification& notification) {
    auto player = moviePlayerViewController_.lock();
    // Only this screen's own player is dismissed, and only if it is still presented.
    if (player && notification.object == player->moviePlayer().get()) {
        // The platform's own player screen closes itself at the end; this one is closed here.
        if (player->presentingViewController()) player->dismissViewController(true);
    }
    // Cleared on every finish notification the observer receives.
    moviePlayerViewController_.reset();
    // After the video partner's movie ends, the page is trimmed again.
    if (isLeTV_ && webViewCtrl_) removeSurplus(*webViewCtrl_);
}

void DKWebViewController::removeSurplus(svc::WebView& webView) {
    const std::string videoPage = "http://" + DKProxyHttpClient::operatorHost() + ":" +
                                  std::to_string(DKProxyHttpClient::servicePort()) + "/tolva/video.html";
    const DKWebPartners partners = DKWebPartners::current();
    // The first script runs on the page's first video element only once, guarded by a marker div.
    // It turns off autoplay and preload, points the video's source at the service's video page
    // when it starts loading or plays, and hides the player element. The remaining scripts clear
    // or hide other page parts, one of them named by the partners' footer tab class.
    const std::vector<std::string> scripts{
        "(function(){var videos=document.getElementsByTagName('video');"
        "if(videos.length>0&&!document.getElementById('qvnl_video_event')){"
        "var video=videos[0];video.removeAttribute('autoplay');"
        "var marker=document.createElement('div');marker.id='qvnl_video_event';video.parentNode.appendChild(marker);"
        "video.preload='none';"
        "video.addEventListener('loadstart',function(){video.src=" + jsString(videoPage) + ";return true;},false);"
        "video.addEventListener('play',function(){video.src=" + jsString(videoPage) + ";video.pause();},false);}"
        "document.getElementById('j-player').style.display='none';})()",
        "document.getElementById('j-smartnew').innerHTML=''",
        "document.getElementsByClassName(" + jsString(partners.footerTabClass) + ")[0].style.display='none'",
        "document.getElementsByClassName('map xfooter')[0].style.display='none'",
        "document.getElementById('j-search-form').style.display='none'",
    };
    // Each script is evaluated separately, so one that throws on a missing element does not stop
    // the rest.
    for (const auto& script : scripts) webView.stringByEvaluatingJavaScriptFromString(script);
}

// ---- page events ----

bool DKWebViewController::shouldStartLoadWithRequest(svc::WebView& view, const svc::WebRequest& request,
                                                     svc::NavigationType) {
    const std::string& address = request.url;
    const DKWebPartners partners = DKWebPartners::current();
    struct Rule {
        bool on;
        const std::string& word;
    };
    // The rules refer to strings in the local partners, which outlives the loop.
    const Rule rules[] = {
        {isLeTV_, partners.videoWord},
        {isNews_, partners.newsWord},
        {isTianya_, partners.forumWord},
        {isXiaoxiang_, partners.readingWord},
    };
    // For every flag that is on, the address must contain that partner's word and must not contain
    // "download"; otherwise the load is stopped and refused. With no flag on, every load is
    // allowed, while an empty address is refused as soon as any flag is on.
    for (const auto& rule : rules) {
        if (!rule.on) continue;
        if (!address.empty() && contains(address, rule.word) && !contains(address, "download")) continue;
        view.stopLoading();
        // Every partner says why nothing comes, instead of leaving the page as it was or blank.
        messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
            kRefusalTitle, base::replaceAll(kRefusalMessage, "%@", address), {}, std::string(kRefusalButton),
            std::nullopt);
        return false;
    }
    return true;
}

void DKWebViewController::didStartLoad(svc::WebView&) {
    // The video partner's pages load without the HUD.
    if (!isLeTV_) ZrProgressHUD::showHUD();
}

void DKWebViewController::didFinishLoad(svc::WebView& view) {
    ZrProgressHUD::dismissShared();
    // The text-size script runs on every finished load, followed by the page title going into the
    // title label.
    if (webViewCtrl_) webViewCtrl_->stringByEvaluatingJavaScriptFromString(kTextSizeScript);
    std::string title = view.stringByEvaluatingJavaScriptFromString("document.title");
    if (navigationBar() && navigationBar()->tilteLabel()) navigationBar()->tilteLabel()->setText(title);
    if (isLeTV_) removeSurplus(view);
}

void DKWebViewController::didFailLoadWithError(svc::WebView&, const svc::Error& error) {
    ZrProgressHUD::dismissShared();
    // Other failures leave the page as it was, silently; one that is too large to show is said.
    if (error.code == svc::WebErrorDataLengthExceedsMaximum) showTooLarge(error.description);
}

void DKWebViewController::showTooLarge(const std::string& text) {
    // Reported through the error manager with code "99".
    DKErrorManagement::instance().doError_returnMessage("99", text);
}

// ---- toolbar ----

void DKWebViewController::backBtnClick() {
    if (webViewCtrl_ && webViewCtrl_->canGoBack()) webViewCtrl_->goBack();
}

void DKWebViewController::forwardBtnClick() {
    if (webViewCtrl_ && webViewCtrl_->canGoForward()) webViewCtrl_->goForward();
}

void DKWebViewController::refreshBtnClick() {
    if (webViewCtrl_) webViewCtrl_->reload();
}

void DKWebViewController::stopBtnClick() {
    if (webViewCtrl_) webViewCtrl_->stopLoading();
}

// ---- closing ----

void DKWebViewController::selectCancelAction() {
    // Stops and dismisses a playing movie before the close is scheduled.
    if (auto player = moviePlayerViewController_.lock()) {
        player->moviePlayer()->stop();
        if (player->presentingViewController()) player->dismissViewController(true);
    }
    moviePlayerViewController_.reset();
    // A second tap replaces the pending timer, so only one close runs.
    if (closeTimer_) closeTimer_->invalidate();
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    closeTimer_ = base::RunLoop::main().callLater(kCloseDelay, [weakSelf] {
        if (auto self = std::static_pointer_cast<DKWebViewController>(weakSelf.lock())) self->delayMethod();
    });
}

void DKWebViewController::delayMethod() {
    closeTimer_.reset();
    // Holds the screen, because popping it may release its last other owner while this method is
    // still running.
    auto self = shared_from_this();  // the pop may release the last other holder
    if (webViewCtrl_) {
        // Without its delegate first, so that the partner rules do not refuse the blank page.
        webViewCtrl_->setDelegate({});
        // The web view is blanked first, then its handler is unregistered and the view is
        // released, dropping any page requests still in flight.
        webViewCtrl_->loadRequest("about:blank");
        if (handlerId_) webViewCtrl_->unregisterRequestHandler(handlerId_);
        handlerId_ = 0;
        webViewCtrl_->removeFromSuperview();
        webViewCtrl_.reset();
    }
    preload_.reset();
    fetches_.clear();
    // Without a navigation controller the screen is only emptied and stays where it is.
    if (auto nav = navigationController()) {
        if (nav->topViewController() == self)
            nav->popViewController(true);
        else {
            // Something was pushed above meanwhile: take this screen out of the stack alone.
            auto stack = nav->viewControllers();
            // The removal is not animated, since this screen is not on top.
            std::erase(stack, self);
            nav->setViewControllers(std::move(stack), false);
        }
    }
}
