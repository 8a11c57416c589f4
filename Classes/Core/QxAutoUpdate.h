#pragma once
// QxAutoUpdate: the version check made once at every launch. It asks the update service whether
// a newer edition of this build exists for the build's fixed member; the reply is
// "<version>#<download address>". When the version is higher than the build's own edition number,
// an alert "检测到新版本" offers the update; its only button opens the address (http and https
// only) and ends the application through the normal termination path.
//
// The build's edition number ("editionNumber"), its member ("LoginWithHidePartyId" → "PartyId")
// and the update service's address (kUpdateServiceKey) come from the bundle's constants. A build
// that lacks any of them does not check. The check never reports a failure to the user.
//
// The object keeps itself alive while the query runs, and its alert keeps it alive while shown;
// start() is all a caller needs.
#include <memory>
#include <string>

#include "Platform/Base/Value.h"
#include "Platform/Net/Http.h"
#include "Platform/UI/AlertView.h"

class QxAutoUpdate : public ui::AlertViewDelegate, public std::enable_shared_from_this<QxAutoUpdate> {
public:
    // The constants key of the update service's address (the part before "/webclient/query.do");
    // empty or missing: no version check.
    static constexpr const char* kUpdateServiceKey = "updateServiceUrl";
    static constexpr const char* kQueryPath = "/webclient/query.do?action=queryversion";

    QxAutoUpdate() = default;
    // A check set up from the bundle's "DravikConstant.plist" (read here, not the delegate's copy);
    // writes the edition, the member and the query address to the log when the build checks.
    static std::shared_ptr<QxAutoUpdate> initWithClientEdition();
    // The same from a given constants dictionary.
    static std::shared_ptr<QxAutoUpdate> initWithConstants(const base::Value& constants);
    // Launch step: sets up a check and sends its query. Returns the check (null when the build
    // does not check).
    static std::shared_ptr<QxAutoUpdate> start();

    // True when the edition number, the member and the service address are all known.
    bool canCheck() const { return !clientEditionNum_.empty() && !partyId_.empty() && !requestUrl_.empty(); }
    // Sends the query on the main loop (no thread of its own); the reply is handled there. A
    // failed query does nothing.
    void getJSonDataFromServer();
    // Handles the reply text of the update service.
    void handleReply(const std::string& text);
    // The alert's button: opens the address, then ends the application.
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
    // Hands the download address to the system's opener (http and https only).
    void updateNow();
    // True once the reply (or the failure) has been handled.
    bool isFinished() const { return finished_; }

    // The address is opened only with these schemes.
    static bool isOpenableAddress(const std::string& url);

    const std::string& clientEditionNum() const { return clientEditionNum_; }
    void setClientEditionNum(std::string v) { clientEditionNum_ = std::move(v); }
    const std::string& partyId() const { return partyId_; }
    void setPartyId(std::string v) { partyId_ = std::move(v); }
    const std::string& requestUrl() const { return requestUrl_; }
    void setRequestUrl(std::string v) { requestUrl_ = std::move(v); }
    const std::string& updateUrl() const { return updateUrl_; }
    void setUpdateUrl(std::string v) { updateUrl_ = std::move(v); }

private:
    std::string clientEditionNum_;
    std::string partyId_;
    std::string requestUrl_;
    std::string updateUrl_;
    bool finished_ = false;
    std::unique_ptr<net::Connection> connection_;
};
