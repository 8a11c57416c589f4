#pragma once
// loginStat: reports a successful login to the login-statistics service.
//
// sendStatRequest posts the form
//     partyId, userId, serverAddress, imei (the system version text), imsi (""),
//     series ("Iphone(<display name>)"), version (the bundle's "CFBundleVersion")
// to "<statistics service>/statistics/count", form-encoded, with "Content-Length" (bytes of the
// body) and "Content-Type: application/x-www-form-urlencoded". The service's address is the
// constants' "statisticsUrl"; without one nothing is posted and nothing is logged. The service answers "1" when it
// recorded the login. Whatever happens is only written to the log ("login stat Success",
// "login stat Failed", "login stat Fail:<reason>"): the login never waits for it nor depends on it.
//
// One post at a time: a new sendStatRequest cancels the one under way. A post under way keeps
// its poster alive until it ends, so a screen that goes away right after a login (the captcha
// screen) does not cut its report short; a poster destroyed while idle has nothing to cancel.
//
// Make instances with create().
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace net {
class Connection;
struct Response;
struct Error;
}  // namespace net

class loginStat : public std::enable_shared_from_this<loginStat> {
public:
    static constexpr const char* kPath = "/statistics/count";
    // The constants key naming the service's base address ("http://host:port").
    static constexpr const char* kServiceConstant = "statisticsUrl";

    static std::shared_ptr<loginStat> create();
    loginStat();
    ~loginStat();
    loginStat(const loginStat&) = delete;
    loginStat& operator=(const loginStat&) = delete;

    const std::optional<std::string>& partyId() const { return partyId_; }
    void setPartyId(std::optional<std::string> value) { partyId_ = std::move(value); }
    const std::optional<std::string>& userId() const { return userId_; }
    void setUserId(std::optional<std::string> value) { userId_ = std::move(value); }
    const std::optional<std::string>& serverUrl() const { return serverUrl_; }
    void setServerUrl(std::optional<std::string> value) { serverUrl_ = std::move(value); }

    // Posts the form (see above), cancelling a post under way.
    void sendStatRequest();
    // True while a post is on its way.
    bool isRunning() const { return static_cast<bool>(urlConnection_); }

    // The form body for the values set (absent values are sent empty).
    std::string statBody() const;
    // The service's address from the constants ("" when none is configured).
    static std::string serviceUrl();

    // ---- the connection's reports ----
    void connection_didReceiveResponse(const net::Response& response);
    void connection_didReceiveData(std::string_view data);
    void connectionDidFinishLoading();
    void connection_didFailWithError(const net::Error& error);

private:
    void cancelConnection();

    std::optional<std::string> partyId_;
    std::optional<std::string> userId_;
    std::optional<std::string> serverUrl_;
    std::unique_ptr<net::Connection> urlConnection_;
    std::string responseData_;
};
