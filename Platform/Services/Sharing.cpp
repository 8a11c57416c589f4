/*
 * Records share registration, connectors, handled URLs and share requests in one singleton, and
 * answers each share request with the preset next result on the main run loop.
 */
#include "Platform/Services/Sharing.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Services/Internal.h"

namespace svc {

ShareService& ShareService::instance() {
    static ShareService service;
    return service;
}

void ShareService::registerApp(const std::string& appKey) {
    appKey_ = appKey;
    base::debugLog(appKey.empty() ? "share: registered without a key" : "share: registered");
}

void ShareService::connect(ShareConnector connector, const std::string& appId) {
    // Connecting the same connector again replaces its app id instead of adding a second entry.
    for (auto& c : connectors_) {
        if (c.first == connector) {
            c.second = appId;
            return;
        }
    }
    connectors_.emplace_back(connector, appId);
}

bool ShareService::handleOpenURL(const std::string& url) {
    std::string scheme = internal::schemeOf(url);
    if (scheme.empty()) return false;
    for (const auto& c : connectors_) {
        std::string id = internal::lower(c.second);
        // The scheme must start with the lowercased app id; for example id "wx12" accepts scheme
        // "wx12abc". An empty id never matches.
        if (!id.empty() && scheme.compare(0, id.size(), id) == 0) {
            handled_.push_back(url);
            return true;
        }
    }
    return false;
}

bool ShareService::showShareMenu(const ShareContent& content, const std::vector<std::string>& platforms,
                                 unsigned orientationMask, Completion done) {
    if (!isRegistered() || platforms.empty()) return false;
    requests_.push_back({content, platforms, orientationMask});
    ShareResult result = next_;
    // A result that is not cancelled and names no platform reports the first platform asked for; a
    // cancelled one keeps whatever platform next_ holds.
    if (result.state != ShareState::Cancelled && result.platform.empty()) result.platform = platforms.front();
    // The completion runs on a later turn, after the request has been recorded.
    if (done) base::RunLoop::main().post([done = std::move(done), result] { done(result); });
    return true;
}

void ShareService::reset() {
    appKey_.clear();
    connectors_.clear();
    handled_.clear();
    requests_.clear();
    next_ = {};
}

}  // namespace svc
