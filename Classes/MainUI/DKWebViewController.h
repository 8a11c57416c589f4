#pragma once
// DKWebViewController: the client's in-app browser. It shows server help pages, server HTML pages,
// link and rich-text values and the partner sites that the operator carries as directed traffic.
//
// - Every plain-http request of its own web view (the page and its sub-resources) is taken over
//   and fetched through the operator's proxy (DKProxyHttpClient) with its method, header fields
//   and body; each is answered once, with the reply's body, type and status, or with the failure.
//   The handler belongs to this screen's web view and ends with it; other web screens keep
//   theirs. https addresses are not taken over.
// - A request to the video partner's API host first asks the operator's video-address service for
//   the movie address (with the page's cookies) and plays it in a full-screen movie player.
// - With a partner flag set, navigations are kept inside the partner's own pages; a refused
//   navigation is reported in an alert (the page it would have replaced stays, or the screen
//   stays empty).
// - A page or document over the web view's size cap is stopped while it arrives, on the proxy
//   road as on the web view's own, and the box "资源超过了最大大小。" says why nothing is shown;
//   other failed loads only dismiss the progress overlay.
// - An https address given to loadHTMLfromURL is pre-loaded once (with the certificate checked)
//   before the web view loads it; a failed pre-load leaves the page as it was.
// - The back image button closes the screen: a movie still shown is stopped and dismissed at
//   once, and one second later the page is emptied and the screen popped.
//
// The screen registers as "DKWebViewController" with the factories
// `[]() -> std::shared_ptr<ui::ViewController>` and
// `[](std::string address) -> std::shared_ptr<ui::ViewController>` (loading that address once
// its view is built), and answers DKWebScreen (DKListScreen.h) and DKPartnerWebScreen below.
//
// Partner words, the video partner's API host and the class of its footer tab bar come from the
// constants ("partnerVideoWord", "partnerNewsWord", "partnerForumWord", "partnerReadingWord",
// "partnerVideoApiHost", "partnerFooterTabClass").
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Classes/MainUI/BrowserView.h"
#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKViewController.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Services/MoviePlayer.h"
#include "Platform/Services/WebView.h"

namespace net {
class Connection;
struct Response;
}

// The set-up the menu gives a partner page before pushing it.
class DKPartnerWebScreen {
public:
    virtual ~DKPartnerWebScreen() = default;
    virtual void setUrlstring(const std::string& url) = 0;
    virtual void setIsLeTV(bool on) = 0;
    virtual void setIsNews(bool on) = 0;
    virtual void setIsTianya(bool on) = 0;
    virtual void setIsXiaoxiang(bool on) = 0;
    virtual void setIsKanshu(bool on) = 0;
    virtual void setIsMusic(bool on) = 0;
    virtual void setIsTouTiao(bool on) = 0;
};

// The partner sites' words and hosts.
struct DKWebPartners {
    std::string videoWord = "videopartner";
    std::string newsWord = "newspartner";
    std::string forumWord = "forumpartner";
    std::string readingWord = "readingpartner";
    std::string videoApiHost = "api.videopartner.invalid";
    std::string footerTabClass = "footer-tab";

    // From the constants, each missing or empty key at its default above.
    static DKWebPartners current();
    // Replaces the constants (tests); nothing goes back to them.
    static void setForTesting(std::optional<DKWebPartners> partners);
};

class DKWebViewController : public DKViewController,
                            public DKWebScreen,
                            public DKPartnerWebScreen,
                            public svc::WebViewDelegate {
public:
    static constexpr const char* kEnable = "ENABLE";
    static constexpr const char* kDisable = "DISABLE";
    static constexpr const char* kRefusalTitle = "提示";
    static constexpr const char* kRefusalMessage = "访问网址\n%@\n不计入定向流量,已停止访问该网址";
    static constexpr const char* kRefusalButton = "确定";
    static constexpr const char* kBackImage = "返回键.png";
    static constexpr const char* kTextSizeScript =
        "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '100%'";
    static constexpr double kCloseDelay = 1.0;
    static constexpr double kFetchTimeout = 60;
    static constexpr double kVideoParseTimeout = 30;

    DKWebViewController();
    ~DKWebViewController() override;
    static std::shared_ptr<DKWebViewController> create() { return std::make_shared<DKWebViewController>(); }
    std::string className() const override { return "DKWebViewController"; }
    // No logo header above the page.
    int identiferId() const override { return 0; }

    // ---- set-up ----
    const std::string& urlstring() const { return urlstring_; }
    void setUrlstring(const std::string& url) override { urlstring_ = url; }
    const std::string& strLinkEnableFlag() const { return strLinkEnableFlag_; }
    void setStrLinkEnableFlag(const std::string& flag) override { strLinkEnableFlag_ = flag; }
    bool isLeTV() const { return isLeTV_; }
    void setIsLeTV(bool on) override { isLeTV_ = on; }
    bool isNews() const { return isNews_; }
    void setIsNews(bool on) override { isNews_ = on; }
    bool isTianya() const { return isTianya_; }
    void setIsTianya(bool on) override { isTianya_ = on; }
    bool isXiaoxiang() const { return isXiaoxiang_; }
    void setIsXiaoxiang(bool on) override { isXiaoxiang_ = on; }
    bool isKanshu() const { return isKanshu_; }
    void setIsKanshu(bool on) override { isKanshu_ = on; }
    bool isMusic() const { return isMusic_; }
    void setIsMusic(bool on) override { isMusic_ = on; }
    bool isTouTiao() const { return isTouTiao_; }
    void setIsTouTiao(bool on) override { isTouTiao_ = on; }

    // ---- parts ----
    // Null before the view loads and after closing.
    const std::shared_ptr<svc::WebView>& webViewCtrl() const { return webViewCtrl_; }
    const std::shared_ptr<BrowserView>& browserView() const { return browserView_; }
    const std::shared_ptr<ui::Button>& backImageButton() const { return backImageButton_; }
    // The movie player presented last, while it is shown.
    std::shared_ptr<svc::MoviePlayerViewController> moviePlayerViewController() const {
        return moviePlayerViewController_.lock();
    }

    // ---- loading ----
    // Spaces become "%20"; an https address is pre-loaded first, anything else loads at once.
    // Before the view loads, the address waits for it.
    void loadHTMLfromURL(const std::string& address) override;
    // Loads the text with no base address.
    void loadHTMLString(const std::string& html);

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

    // Takes over the plain-http requests of the web view (done by viewDidLoad).
    void setupProxy();
    // Asks the video-address service for the movie address of `pageUrl` and plays it; `done`
    // runs afterwards, also when the service failed.
    void startVideo_withCookie(const std::string& pageUrl, const std::string& cookie, std::function<void()> done);
    // The clean-up scripts of the video partner's pages.
    void removeSurplus(svc::WebView& webView);
    void movieDidFinish(const base::Notification& notification);

    // ---- toolbar and closing ----
    void backBtnClick();
    void forwardBtnClick();
    void refreshBtnClick();
    void stopBtnClick();
    // The back image button: stops a movie still shown and closes the screen a second later.
    virtual void selectCancelAction();
    void delayMethod();

    // ---- svc::WebViewDelegate ----
    bool shouldStartLoadWithRequest(svc::WebView& view, const svc::WebRequest& request,
                                    svc::NavigationType type) override;
    void didStartLoad(svc::WebView& view) override;
    void didFinishLoad(svc::WebView& view) override;
    void didFailLoadWithError(svc::WebView& view, const svc::Error& error) override;

    // The cookie text the video-address service takes: "name=value;" for each cookie the jar
    // sends to `url`, in the jar's order.
    static std::string cookieTextForURL(const std::string& url);
    // The page address as the video-address service wants it ("tss=no", "ostype=iphone").
    static std::string videoParseAddress(const std::string& pageUrl);

protected:
    // Where the page lies: between the title bar and the toolbar, across the screen.
    ui::Rect pageFrame() const;
    // Whether a page request to `url` goes straight to its server instead of through the
    // operator's proxy (the report screen's pages on the client's own server do).
    virtual bool fetchesDirectly(const std::string& url) const {
        (void)url;
        return false;
    }

private:
    void handleIntercepted(const std::shared_ptr<svc::InterceptedRequest>& task);
    void answer(const std::shared_ptr<svc::InterceptedRequest>& task, const net::Response& response,
                const std::string& body);
    void startPreload(const std::string& url);
    // The box for a page or document over the size cap.
    void showTooLarge(const std::string& text);
    void presentMovie(const std::string& movieUrl);
    std::shared_ptr<svc::WebViewDelegate> delegateSelf();

    std::string urlstring_;
    std::string strLinkEnableFlag_;
    bool isLeTV_ = false, isNews_ = false, isTianya_ = false, isXiaoxiang_ = false;
    bool isKanshu_ = false, isMusic_ = false, isTouTiao_ = false;

    std::shared_ptr<svc::WebView> webViewCtrl_;
    std::shared_ptr<BrowserView> browserView_;
    std::shared_ptr<ui::Button> backImageButton_;
    std::weak_ptr<svc::MoviePlayerViewController> moviePlayerViewController_;

    std::optional<std::string> pendingAddress_;
    std::optional<svc::WebRequest> urlRequest_;
    std::unique_ptr<net::Connection> preload_;
    svc::WebView::HandlerId handlerId_ = 0;
    std::uint64_t nextFetch_ = 0;
    std::map<std::uint64_t, std::shared_ptr<void>> fetches_;  // transfers under way, by number
    std::shared_ptr<base::Timer> closeTimer_;
    bool observingMovies_ = false;
};
