/*
 * Asks a server once whether a newer client build exists and, if it does, offers it in an alert
 * that opens the update address and ends the application. initWithConstants derives the client
 * edition, the party id and the query address from a constants dictionary, which
 * initWithClientEdition reads from the bundle's plist. start builds the check, sends the query
 * only when canCheck allows it, and returns the check or null. handleReply reads the
 * "version#address" reply and shows the alert only for a higher version and an http or https
 * address with a host. finished_ is set on every way the query can end.
 */
#include "Classes/Core/QxAutoUpdate.h"

#include "Classes/Core/HqRequestModel.h"
#include "Platform/Base/Bundle.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/Text.h"
#include "Platform/Base/Url.h"
#include "Platform/Services/Termination.h"
#include "Platform/UI/Application.h"

namespace {

// The offer keeps its check alive for as long as it is shown.
class UpdateAlert : public ui::AlertView {
public:
    // The check is both the alert's delegate and held by check_, so it stays alive while the alert
    // is shown.
    explicit UpdateAlert(const std::shared_ptr<QxAutoUpdate>& check)
        : ui::AlertView("检测到新版本", "新版本更稳定,请更新!", check, std::string("立即更新"), {}), check_(check) {}

private:
    std::shared_ptr<QxAutoUpdate> check_;
};

}  // namespace

std::shared_ptr<QxAutoUpdate> QxAutoUpdate::initWithClientEdition() {
    base::Value constants = base::Value::object();
    // A missing or unreadable plist leaves an empty dictionary, so no query address is built.
    const std::string path = base::Bundle::main().pathForResource("DravikConstant", "plist");
    if (!path.empty()) {
        if (auto loaded = base::PropertyList::readDictionaryFile(path)) constants = std::move(*loaded);
    }
    return initWithConstants(constants);
}

std::shared_ptr<QxAutoUpdate> QxAutoUpdate::initWithConstants(const base::Value& constants) {
    auto check = std::make_shared<QxAutoUpdate>();
    if (const base::Value* edition = base::member(constants, "editionNumber"); edition && !edition->is_null())
        check->clientEditionNum_ = base::trim(base::description(*edition));
    if (const base::Value* hidden = base::dictAt(constants, "LoginWithHidePartyId")) {
        const base::Value* party = base::member(*hidden, "PartyId");
        if (party && !party->is_null() && !party->is_structured()) {
            const std::string id = base::description(*party);
            // Only a non-empty scalar PartyId counts; "42" becomes "42_iphone".
            if (!id.empty()) check->partyId_ = id + "_iphone";
        }
    }
    std::string service = base::trim(base::textAt(constants, kUpdateServiceKey));
    while (!service.empty() && service.back() == '/') service.pop_back();
    if (!service.empty() && !check->partyId_.empty())
        check->requestUrl_ = service + kQueryPath + "&partyId=" + base::percentEncode(check->partyId_);
    // Said only for a build that checks: a build without an update service stays silent.
    if (check->canCheck())
        base::log(base::format("客户端的版本是:%@  会员名称是:%@   请求地址是:%@", check->clientEditionNum_,
                               check->partyId_, check->requestUrl_));
    return check;
}

std::shared_ptr<QxAutoUpdate> QxAutoUpdate::start() {
    auto check = initWithClientEdition();
    if (!check->canCheck()) return nullptr;
    check->getJSonDataFromServer();
    return check;
}

void QxAutoUpdate::getJSonDataFromServer() {
    if (!canCheck()) {
        finished_ = true;
        return;
    }
    // Sent on the main loop: no thread of its own that could still be posting while the process
    // ends. The handlers hold the check until the query ends, then they are let go.
    auto self = shared_from_this();
    net::Request request;
    request.url = requestUrl_;
    request.timeout = HqRequestModel::kDefaultTimeout;
    auto status = std::make_shared<int>(0);
    auto body = std::make_shared<std::string>();
    net::ConnectionHandlers handlers;
    handlers.didReceiveResponse = [status](const net::Response& response) { *status = response.status; };
    handlers.didReceiveData = [body](std::string_view chunk) { body->append(chunk); };
    handlers.didFinishLoading = [self, status, body] {
        // A non-2xx reply ends the check silently; only a 2xx body is read.
        if (*status >= 200 && *status < 300)
            self->handleReply(*body);
        else
            self->finished_ = true;
    };
    handlers.didFailWithError = [self](const net::Error&) { self->finished_ = true; };
    connection_ = net::Connection::start(std::move(request), std::move(handlers));
}

void QxAutoUpdate::handleReply(const std::string& text) {
    finished_ = true;
    const std::vector<std::string> parts = base::split(text, "#");
    // With no '#', the reply is ignored and updateUrl_ stays unchanged.
    if (parts.size() < 2) return;
    std::string address = base::trim(parts[1]);
    address = base::replaceAll(address, "\r", "");
    address = base::replaceAll(address, "\n", "");
    updateUrl_ = address;
    const std::string& version = parts[0];
    if (base::intValue(std::string_view(clientEditionNum_)) >= base::intValue(std::string_view(version))) return;
    if (!isOpenableAddress(updateUrl_)) return;
    auto alert = std::make_shared<UpdateAlert>(shared_from_this());
    alert->show();
}

void QxAutoUpdate::clickedButtonAtIndex(ui::AlertView& alert, int index) {
    (void)alert;
    (void)index;
    // Any button updates; the index is not read.
    updateNow();
    // The normal end of the application: the delegate saves what it keeps before the loop stops.
    svc::terminateApp();
}

void QxAutoUpdate::updateNow() {
    if (!isOpenableAddress(updateUrl_)) return;
    ui::Application::shared().openURL(updateUrl_);
}

bool QxAutoUpdate::isOpenableAddress(const std::string& url) {
    // For example, "https:x" has the scheme but no authority, so it is refused.
    if (!base::hasScheme(url, "http") && !base::hasScheme(url, "https")) return false;
    auto parsed = base::parseUrl(url);
    return parsed && parsed->hasAuthority && !parsed->host.empty();
}
