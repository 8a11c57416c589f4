/*
 * Posts one login statistics record to a service address read from the app constants, then logs
 * whether the server answered "1". sendStatRequest cancels any request still open and builds a
 * form-encoded body from the party, user and server values plus device and bundle details. It then
 * starts a connection whose callbacks hold the poster only weakly, while the handlers' owner keeps
 * it alive until the request ends. The body is gathered chunk by chunk and judged when loading
 * finishes; finishing and failing both close the connection.
 */
#include "Classes/MainUI/UIController/Login/loginStat.h"

#include <exception>

#include "Classes/Core/DravikAppDelegate.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Url.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Value.h"
#include "Platform/Net/Http.h"
#include "Platform/UI/Device.h"

namespace {

}  // namespace

std::shared_ptr<loginStat> loginStat::create() { return std::make_shared<loginStat>(); }

loginStat::loginStat() = default;

loginStat::~loginStat() { cancelConnection(); }

std::string loginStat::serviceUrl() {
    return base::textAt(DravikAppDelegate::getConstantDictionary(), kServiceConstant);
}

std::string loginStat::statBody() const {
    const base::Value info = DravikAppDelegate::getInfoDictionary();
    // Values that were never set are sent as empty text, and imsi is always empty.
    const base::QueryItems fields = {
        {"partyId", partyId_.value_or("")},
        {"userId", userId_.value_or("")},
        {"serverAddress", serverUrl_.value_or("")},
        {"imei", ui::Device::current().systemVersion()},
        {"imsi", ""},
        {"series", "Iphone(" + base::textAt(info, "CFBundleDisplayName") + ")"},
        {"version", base::textAt(info, "CFBundleVersion")},
    };
    return base::formUrlEncode(fields);
}

void loginStat::sendStatRequest() {
    // Only one request is open at a time; a second call drops the first.
    cancelConnection();

    const std::string service = serviceUrl();
    // A build without a statistics service sends nothing and says nothing: it is not a failure.
    if (service.empty()) return;

    net::Request request;
    request.method = "POST";
    request.url = base::appendPathComponent(service, kPath);
    request.body = statBody();
    // Content-Length is the byte size of the encoded body.
    request.headers = {{"Content-Length", std::to_string(request.body.size())},
                       {"Content-Type", "application/x-www-form-urlencoded"}};

    responseData_.clear();
    std::weak_ptr<loginStat> weak = weak_from_this();
    net::ConnectionHandlers handlers;
    handlers.didReceiveResponse = [weak](const net::Response& r) {
        if (auto self = weak.lock()) self->connection_didReceiveResponse(r);
    };
    handlers.didReceiveData = [weak](std::string_view chunk) {
        if (auto self = weak.lock()) self->connection_didReceiveData(chunk);
    };
    handlers.didFinishLoading = [weak] {
        if (auto self = weak.lock()) self->connectionDidFinishLoading();
    };
    handlers.didFailWithError = [weak](const net::Error& e) {
        if (auto self = weak.lock()) self->connection_didFailWithError(e);
    };
    handlers.owner = weak.lock();  // the poster lives while its statistics are on their way
    urlConnection_ = net::Connection::start(std::move(request), std::move(handlers));
}

void loginStat::connection_didReceiveResponse(const net::Response&) {
    try {
        // Each response starts the body over, so only the data after the last response is judged.
        responseData_.clear();
    } catch (...) {
        base::log("login stat didReceiveResponse Exception!!!!!:" + base::reasonOf(std::current_exception()));
    }
}

void loginStat::connection_didReceiveData(std::string_view data) {
    try {
        responseData_.append(data);
    } catch (...) {
        base::log("login stat didReceiveData Exception!!!!!:" + base::reasonOf(std::current_exception()));
    }
}

void loginStat::connectionDidFinishLoading() {
    auto keep = weak_from_this().lock();  // the poster outlives this call even when it was its last owner
    try {
        base::log(responseData_ == "1" ? "login stat Success" : "login stat Failed");
    } catch (...) {
    }
    cancelConnection();
}

void loginStat::connection_didFailWithError(const net::Error& error) {
    // Held for the same reason as in connectionDidFinishLoading: cancelling drops the handlers,
    // which may hold the last owner.
    auto keep = weak_from_this().lock();
    cancelConnection();
    base::log("login stat Fail:" + error.description);
}

// Does nothing when no connection is open, so the destructor and both end handlers can all call
// it.
void loginStat::cancelConnection() {
    if (urlConnection_) {
        urlConnection_->cancel();
        urlConnection_.reset();
    }
}
