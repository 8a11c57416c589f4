#pragma once
// The social-sharing kit: registered once with the application's developer key (read from the
// settings by the caller; the key is kept but never logged), connectors for the chat platforms
// with their application ids, the hand-back of addresses that those applications open in us, and
// the share menu.
//
// Nothing leaves the machine: the menu and the content are recorded, and the outcome of a share
// is what a test scripted with setNextResult() (default: cancelled), delivered on the main run
// loop.
#include <functional>
#include <string>
#include <vector>

namespace svc {

enum class ShareConnector { QQ, WeChat };

struct ShareContent {
    std::string url;
    std::string title;
    std::string description;
    std::string imageURL;
    bool operator==(const ShareContent&) const = default;
};

enum class ShareState { Success, Failure, Cancelled };

struct ShareResult {
    ShareState state = ShareState::Cancelled;
    std::string platform;  // the platform the user chose ("weixin_session", ...), empty when cancelled
    int errorCode = 0;
    std::string errorText;
};

// One share menu that was shown.
struct ShareRequest {
    ShareContent content;
    std::vector<std::string> platforms;
    unsigned orientationMask = 0;
};

class ShareService {
public:
    static ShareService& instance();

    // ---- registration ----
    void registerApp(const std::string& appKey);
    bool isRegistered() const { return !appKey_.empty(); }
    const std::string& appKey() const { return appKey_; }
    // Registers a connector; `appId` is also the prefix of the address scheme the platform's
    // application opens us with.
    void connect(ShareConnector connector, const std::string& appId);
    std::vector<std::pair<ShareConnector, std::string>> connectors() const { return connectors_; }

    // True (and recorded) when the scheme of `url` begins with the application id of a connected
    // platform (compared without regard to case, as schemes are).
    bool handleOpenURL(const std::string& url);
    const std::vector<std::string>& handledURLs() const { return handled_; }

    // ---- sharing ----
    using Completion = std::function<void(const ShareResult&)>;
    // Shows the menu with the given platforms for `content`. Refused (false, nothing recorded)
    // before registerApp() or with an empty platform list.
    bool showShareMenu(const ShareContent& content, const std::vector<std::string>& platforms,
                       unsigned orientationMask, Completion done);
    const std::vector<ShareRequest>& requests() const { return requests_; }
    void setNextResult(ShareResult result) { next_ = std::move(result); }

    void reset();  // test isolation

private:
    std::string appKey_;
    std::vector<std::pair<ShareConnector, std::string>> connectors_;
    std::vector<std::string> handled_;
    std::vector<ShareRequest> requests_;
    ShareResult next_;
};

}  // namespace svc
