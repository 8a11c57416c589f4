/*
 * Sends the client's commands to the server servlet as JSON and delivers the replies. Each command
 * builds a parameter object and passes it to startCommand, which stores it with the command name
 * and delegate; sendAsyncJsonMessage then posts the envelope {"opt", "req"}, and handleReply
 * decodes the reply and reports to the delegate. The synchronous variants go through
 * sendSyncJsonMessage_parameters instead, report failures only through the error presenter, and
 * snapshot the cookie jar for later asynchronous requests. Every object shares the servlet URL and
 * saved cookies under one mutex. A successful reply may also be stored in the layout cache, keyed
 * from the stored parameters, so those parameters must stay set until handleReply has finished.
 */
#include "Classes/Server/DravikServerJsonDAO.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <string_view>

#include "Classes/Server/DKAppEnvironment.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerDAOSupport.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Text.h"

// The text for a reply that is not a JSON object is the same one the support header uses for any
// unreadable reply.
const char* const DravikServerJsonDAO::kNotJsonMessage = dao_support::kUnreadableReplyMessage;

using namespace dao_support;

namespace {

// Guards both gServletUrl and gSavedCookies; these are shared by every request object in the
// process.
std::mutex gMutex;  // the process-wide values below
// Empty until it is first resolved or set; getServerServletUrl fills it lazily.
std::string gServletUrl;
// Holds no value until a synchronous request has succeeded; until then asynchronous requests send
// no saved cookies.
std::optional<std::vector<net::Cookie>> gSavedCookies;

// One named parameter of a request. It holds only a reference, so it is valid only within the full
// expression that builds the parameter list.
struct Member {
    const char* name;
    const base::Value& value;
};

// The parameter object: the members in order, ending at the first absent (null) one.
base::Value parameters(std::initializer_list<Member> members) {
    // Starts as an empty object, so a call whose first argument is absent still sends {} rather
    // than null.
    base::Value req = base::Value::object();
    for (const Member& m : members) {
        // Stops at the first absent value instead of skipping it: {{"id",a},{"ft",null},{"p","2"}}
        // yields only {"id":a}, which is why callers pass "" for a value they lack.
        if (m.value.is_null() || m.value.is_discarded()) break;
        // Each later name writes its own key; a repeated name would overwrite the earlier value.
        req[m.name] = m.value;
    }
    return req;
}

// The server takes page numbers as text: page 3 is sent as "3".
base::Value pageText(int page) { return std::to_string(page); }

std::string currentServletUrl() {
    // An empty current server URL falls back to the default one; the servlet path is then appended
    // to whichever was chosen.
    std::string server = DKAppEnvironment::currentServerUrl();
    if (server.empty()) server = DKAppEnvironment::defaultServerUrl();
    return server + DravikServerJsonDAO::kServletPath;
}

// The reply as text: the bytes themselves when they are UTF-8, else `repaired` (every invalid byte
// replaced).
const std::string& replyText(const std::string& bytes, std::string& repaired) {
    // The reference returned points either at `bytes` or at `repaired`, so the caller must keep
    // both alive while it uses the text.
    if (base::isValidUtf8(bytes)) return bytes;
    repaired = base::repairUtf8(bytes);
    return repaired;
}

// A redirect is not the servlet's answer, whatever its body says.
bool isRedirect(int status) { return status >= 300 && status < 400; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// life

std::shared_ptr<DravikServerJsonDAO> DravikServerJsonDAO::create() { return std::make_shared<DravikServerJsonDAO>(); }

// Registers for the notification a closing screen posts, so that a reply arriving after the screen
// has gone is not delivered to it. The lambda captures this, so the registration must end before
// the object does.
DravikServerJsonDAO::DravikServerJsonDAO() {
    base::NotificationCenter::defaultCenter().addObserver(this, kDeallocNotification, nullptr,
                                                          [this](const base::Notification& n) { delegateInvalid(n); });
}

// Removes the observer first, so no notification can reach delegateInvalid while members are being
// destroyed.
DravikServerJsonDAO::~DravikServerJsonDAO() {
    base::NotificationCenter::defaultCenter().removeObserver(this);
    // Dropping the connection handle here ends the transfer, so its handlers, which capture this,
    // cannot run on a destroyed object.
    httpConnection_.reset();  // cancels a transfer still on its way
}

// Records two addresses of the delegate: the DKServer2ViewDelegate subobject and, via dynamic_cast
// to void*, the most-derived object. The notification's object may be either one, depending on the
// pointer the screen posts.
void DravikServerJsonDAO::setDelegate(DKServer2ViewDelegateRef delegate) {
    auto d = delegate.lock();
    delegateAddress_ = d.get();
    // An expired delegate stores null for both addresses, and delegateInvalid never matches a null
    // notification object.
    delegateObject_ = d ? dynamic_cast<const void*>(d.get()) : nullptr;
    delegate_ = std::move(delegate);
}

// Forgets the delegate when the posted object is this request's screen; later reports then find no
// delegate and fall back to the presenter where the code provides one.
void DravikServerJsonDAO::delegateInvalid(const base::Notification& notification) {
    // A notification without an object never matches, even while no delegate is set.
    if (!notification.object) return;
    if (notification.object != delegateObject_ && notification.object != delegateAddress_) return;
    delegate_.reset();
    delegateObject_ = delegateAddress_ = nullptr;
}

// False both before any transfer has started and after the last one has ended.
bool DravikServerJsonDAO::isRunning() const { return httpConnection_ && !httpConnection_->isDone(); }

// ---------------------------------------------------------------------------------------------
// process-wide values

void DravikServerJsonDAO::initServerUrl() {
    // Resolved outside the lock so that the environment lookup never runs while other threads wait
    // on gMutex.
    std::string url = currentServletUrl();
    std::lock_guard lock(gMutex);
    gServletUrl = std::move(url);
}

// Double-checked: the fast path returns a URL already resolved; otherwise the URL is built outside
// the lock, and a URL set by another thread in the meantime wins over the one built here.
std::string DravikServerJsonDAO::getServerServletUrl() {
    {
        std::lock_guard lock(gMutex);
        if (!gServletUrl.empty()) return gServletUrl;
    }
    std::string url = currentServletUrl();
    std::lock_guard lock(gMutex);
    if (gServletUrl.empty()) gServletUrl = url;
    return gServletUrl;
}

// Overrides whatever was resolved; every request built after this call goes to `url`.
void DravikServerJsonDAO::setServerServletUrl(const std::string& url) {
    std::lock_guard lock(gMutex);
    gServletUrl = url;
}

// Returns a copy, so the caller can read the list without holding gMutex.
std::optional<std::vector<net::Cookie>> DravikServerJsonDAO::getCookies() {
    std::lock_guard lock(gMutex);
    return gSavedCookies;
}

// Builds the Cookie header from the cookies saved by the last successful synchronous request,
// merged with the shared jar's current ones.
std::string DravikServerJsonDAO::savedCookieHeaderForURL(const std::string& url) {
    auto saved = getCookies();
    // Before any synchronous request has succeeded, no Cookie header is added at all, even if the
    // shared jar holds cookies.
    if (!saved) return {};
    // Cookies set since the list was taken replace their saved forms.
    net::CookieJar matching;
    // The saved cookies go in first, so the shared jar's cookies, set second, win wherever both
    // hold the same cookie.
    for (const net::Cookie& c : *saved) matching.setCookie(c);
    for (const net::Cookie& c : net::CookieJar::shared().allCookies()) matching.setCookie(c);
    return matching.cookieHeaderForURL(url);
}

// Clears both process-wide values so that each test starts with no resolved URL and no saved
// cookies.
void DravikServerJsonDAO::resetForTesting() {
    std::lock_guard lock(gMutex);
    gServletUrl.clear();
    gSavedCookies.reset();
}

// ---------------------------------------------------------------------------------------------
// sending

net::Request DravikServerJsonDAO::makeRequest(const std::string& body, double timeout) const {
    // Every command is a form-encoded POST to the servlet. The caller still has to set the body
    // and any Cookie header.
    net::Request request;
    request.method = "POST";
    request.url = getServerServletUrl();
    request.timeout = timeout;
    // The reply is capped at kMaxReplyBytes; the transfer refuses to read more than that.
    request.maxBodyBytes = kMaxReplyBytes;
    request.headers = {
        {"Content-Length", std::to_string(body.size())},
        {"Accept", "application/json"},
        {"Content-Type", "application/x-www-form-urlencoded"},
    };
    return request;
}

// The authorisation hook. It does nothing here, and an override may add headers using the extra
// values and the command name. In the asynchronous path it runs after the base headers are set but
// before the body and Cookie header are added.
void DravikServerJsonDAO::setAuthValue_opt_request(const base::Value& otherParameters, const std::string& opt,
                                                   net::Request& request) {
    (void)otherParameters, (void)opt, (void)request;
}

// Stores the state that the reply handler reads later. It must run before sending, because
// saveToConfigCache keys the cache entry from inParameters_ and methodName_ decides the code-4
// handling.
void DravikServerJsonDAO::startCommand(const char* opt, base::Value parameters, DKServer2ViewDelegateRef delegate,
                                       const base::Value* otherParameters) {
    inParameters_ = std::move(parameters);
    methodName_ = opt;
    setDelegate(std::move(delegate));
    // When the command passes no extra values, otherParameters_ keeps whatever an earlier command
    // on this object stored.
    if (otherParameters) otherParameters_ = *otherParameters;
    sendAsyncJsonMessage();
}

// Posts the stored command. The reply arrives through the handlers below: response, then data
// chunks, then finish or failure.
void DravikServerJsonDAO::sendAsyncJsonMessage() {
    try {
        base::Value envelope = base::Value::object();
        envelope["opt"] = methodName_;
        // A null parameter object is sent as {}, so "req" is always a JSON object.
        envelope["req"] = inParameters_.is_null() ? base::Value::object() : inParameters_;
        std::string text = base::toJson(envelope);
        startActivity();
        // Request traffic is counted in UTF-16 units of the JSON text, not in bytes.
        DKAppEnvironment::addRequestTraffic(static_cast<long long>(base::utf16Length(text)));

        net::Request request = makeRequest(text, kAsyncTimeout);
        setAuthValue_opt_request(otherParameters_, methodName_, request);
        request.body = std::move(text);
        std::string cookies = savedCookieHeaderForURL(request.url);
        if (!cookies.empty()) request.headers.push_back({"Cookie", std::move(cookies)});

        // Clears what an earlier reply left behind on this object before the new transfer starts.
        responseData_.clear();
        responseStatus_ = 0;
        net::ConnectionHandlers handlers;
        // Each response restarts the body, so if a second response arrives, its data is not
        // appended to that of the first.
        handlers.didReceiveResponse = [this](const net::Response& response) {
            responseData_.clear();
            responseStatus_ = response.status;
            // Room for the announced body at once (the transfer refuses more than the cap).
            if (auto length = response.header("Content-Length")) {
                // A length that does not parse, or is zero or negative, reserves nothing. A length
                // above kMaxReplyBytes reserves only the cap.
                long long n = base::longLongValue(std::string_view(*length));
                if (n > 0) responseData_.reserve(static_cast<std::size_t>(std::min<long long>(n, kMaxReplyBytes)));
            }
        };
        handlers.didReceiveData = [this](std::string_view chunk) { responseData_.append(chunk); };
        handlers.didFinishLoading = [this] { connectionFinished(); };
        handlers.didFailWithError = [this](const net::Error& error) { connectionFailed(error); };
        // Gives the connection a shared owner of this object, taken from weak_from_this; it is
        // null when the object is not held by a shared_ptr, as it is when made through create().
        handlers.owner = weak_from_this().lock();
        httpConnection_ = net::Connection::start(std::move(request), std::move(handlers));
    } catch (...) {
        // A failure while building or starting the request is reported with code "100", to the
        // delegate or else through the presenter.
        onException(base::reasonOf(std::current_exception()));
    }
}

// Clears the parameters first, since no reply will reach the cache. The transport failure is then
// reported with code "99" and the error's own description.
void DravikServerJsonDAO::connectionFailed(const net::Error& error) {
    inParameters_ = nullptr;
    try {
        // When the delegate is gone or declines the error, the presenter shows it instead.
        if (!tellDelegateError("99", error.description)) presentError("99", error.description);
    } catch (...) {
        onException(base::reasonOf(std::current_exception()));
    }
}

// Handles the reply, then clears the parameters. The order matters: saveToConfigCache reads
// inParameters_ while handleReply runs.
void DravikServerJsonDAO::connectionFinished() {
    try {
        handleReply();
    } catch (...) {
        // Any exception thrown while the reply is handled, including one from the delegate, is
        // turned into a "100" report.
        onException(base::reasonOf(std::current_exception()));
    }
    inParameters_ = nullptr;
}

// Feeds a body and status straight into the finish path, as if a transfer had delivered them.
void DravikServerJsonDAO::finishWithReplyBodyForTesting(std::string body, int status) {
    responseData_ = std::move(body);
    responseStatus_ = status;
    connectionFinished();
}

// Decodes the finished reply and picks one outcome: redirect, unreadable, success, expired session
// (code 4), or another failure.
void DravikServerJsonDAO::handleReply() {
    std::string repaired;
    // Invalid UTF-8 is repaired before parsing, and the traffic count uses the repaired text.
    const std::string& text = replyText(responseData_, repaired);
    DKAppEnvironment::addReplyTraffic(static_cast<long long>(base::utf16Length(text)));
    const bool redirected = isRedirect(responseStatus_);
    // A 3xx status is not parsed at all; `reply` stays null.
    base::Value reply = redirected ? base::Value() : base::parseJson(text);
    // The raw "res" text must be taken now, because `text` may refer to responseData_, which is
    // released on the next line.
    std::string layoutText = layoutTextOf(text, reply);
    std::string().swap(responseData_);  // the text is not needed once it is a tree
    repaired = std::string();
    // The loading label stops before any report, so an error shown next is not under the activity
    // indicator.
    stopActivity();

    // A redirect clears the code, message and result, and is reported as a bad response with code
    // "99".
    if (redirected) {
        returnCode_ = nullptr;
        returnMessage_ = nullptr;
        returnValue_ = nullptr;
        const std::string message = net::errorDescription(net::Error::Kind::BadResponse);
        if (!tellDelegateError("99", message)) presentError("99", message);
        return;
    }
    // A body that is not a JSON object, such as an array, a number or a parse failure, is reported
    // with code "100".
    if (!reply.is_object()) {
        returnCode_ = nullptr;
        returnValue_ = nullptr;
        if (!tellDelegateError("100", kNotJsonMessage)) presentError("100", kNotJsonMessage);
        return;
    }
    // From here on, returnCode_, returnMessage_ and returnValue_ hold the reply's "code", "msg"
    // and "res".
    keepReply(std::move(reply));

    if (isSuccessCode(returnCode_)) {
        // Both the cache write and the delivery depend on the delegate still being alive. A reply
        // that arrives after the screen has gone is dropped without being cached.
        if (auto d = delegate_.lock()) {
            saveToConfigCache(returnValue_, std::move(layoutText));
            // The result is moved out, so returnValue_ no longer holds it after delivery.
            d->takeDataFromServer_returnMessage(std::move(returnValue_), messageText(returnMessage_));
        }
        return;
    }
    // Failure codes: a usable code is reported as received, for example {"code":"7","msg":"x"}
    // gives "7" with "x". A reply without a usable code gives "99" with the unreadable-reply text,
    // whatever its "msg" says.
    const std::string code = failureCode(returnCode_);
    // The "99" fallback is excluded before parsing the code as a number, so only a real code such
    // as 4 or "4" takes the session-expired path.
    if (code != "99" && base::intValue(std::string_view(code)) == 4) {
        // A logout met by an expired session has ended it all the same: there is nothing to log
        // in to again, and the user is on the way to the login screen.
        if (methodName_ != "logout") DKAppEnvironment::showReloginBox();
        // Here, and for other failures, the result of telling the delegate is ignored, so without
        // a delegate no error is shown at all.
        tellDelegateError("4", messageText(returnMessage_));
        return;
    }
    tellDelegateError(code, failureMessage(returnCode_, returnMessage_));
}

// Moves the three envelope members out of the parsed reply; a missing member becomes a null value.
void DravikServerJsonDAO::keepReply(base::Value reply) {
    auto take = [&reply](const char* key) {
        base::Value* v = base::member(reply, key);
        return v ? std::move(*v) : base::Value();
    };
    returnCode_ = take("code");
    returnMessage_ = take("msg");
    returnValue_ = take("res");
}

// False when the delegate is gone or its handler returns false; callers that fall back to the
// presenter rely on this.
bool DravikServerJsonDAO::tellDelegateError(const std::string& code, const std::string& message) {
    auto d = delegate_.lock();
    return d && d->getServerError_returnMessage(code, message);
}

// Reports an exception as code "100". If the delegate's handler throws or declines, the presenter
// shows the original reason.
void DravikServerJsonDAO::onException(const std::string& reason) {
    bool told = false;
    try {
        told = tellDelegateError("100", reason);
    } catch (...) {
        // The delegate's own error handler failed as well: the presenter reports the first failure.
    }
    if (!told) presentError("100", reason);
}

// Sends a command and blocks until the reply arrives or kSyncTimeout elapses. Every failure goes
// to the presenter, and the function returns null. The authorisation hook is not called on this
// path.
base::Value DravikServerJsonDAO::sendSyncJsonMessage_parameters(const std::string& command, base::Value parameters) {
    startActivity();
    base::Value envelope = base::Value::object();
    envelope["opt"] = command;
    envelope["req"] = parameters.is_null() ? base::Value::object() : std::move(parameters);
    std::string text = base::toJson(envelope);
    // Releases the envelope tree as soon as it has been serialised; only the text is needed from
    // here on.
    envelope = nullptr;
    DKAppEnvironment::addRequestTraffic(static_cast<long long>(base::utf16Length(text)));

    net::Request request = makeRequest(text, kSyncTimeout);
    request.body = std::move(text);
    std::string cookies = savedCookieHeaderForURL(request.url);
    if (!cookies.empty()) request.headers.push_back({"Cookie", std::move(cookies)});

    net::Result result = net::sendSynchronous(request);
    // A transport error and a 3xx status are both reported as "100". The redirect case uses the
    // bad-response description, the transport case the error's own description.
    if (!result.ok() || isRedirect(result.response.status)) {
        stopActivity();
        presentError("100", result.ok() ? net::errorDescription(net::Error::Kind::BadResponse)
                                        : result.error->description);
        return nullptr;
    }
    {
        // The shared jar is copied outside the lock and stored under it. This snapshot is the
        // cookie list that later asynchronous requests send.
        auto all = net::CookieJar::shared().allCookies();
        std::lock_guard lock(gMutex);
        gSavedCookies = std::move(all);
    }
    std::string repaired;
    const std::string& reply = replyText(result.body, repaired);
    DKAppEnvironment::addReplyTraffic(static_cast<long long>(base::utf16Length(reply)));
    // Invalid UTF-8 was already repaired by replyText, so the parser always gets valid text.
    base::Value decoded = base::parseJson(reply);
    // Taken while `reply` is still alive, because it may refer to result.body or to `repaired`.
    std::string layoutText = layoutTextOf(reply, decoded);
    stopActivity();
    // A reply that is not a JSON object clears all three stored envelope members and is shown as
    // "100".
    if (!decoded.is_object()) {
        returnCode_ = nullptr;
        returnMessage_ = nullptr;
        returnValue_ = nullptr;
        presentError("100", kNotJsonMessage);
        return nullptr;
    }
    keepReply(std::move(decoded));
    // On success the result is cached, and then a copy is returned; returnValue_ keeps the result.
    if (isSuccessCode(returnCode_)) {
        saveToConfigCache(returnValue_, std::move(layoutText));
        return returnValue_;
    }
    // Any other outcome is shown as "99", whatever code the server sent; code 4 brings no relogin
    // box here.
    presentError("99", failureMessage(returnCode_, returnMessage_));
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// the layout cache

std::string DravikServerJsonDAO::layoutTextOf(std::string_view replyText, const base::Value& reply) const {
    // A layout is cached as the text it came in, which saves writing a large tree out again.
    if (!cacheType_ || !reply.is_object()) return {};
    // Takes the raw text of the "res" member from the reply text; an empty string means nothing is
    // cached from raw text.
    const auto res = base::memberText(replyText, "res");
    return res ? std::string(*res) : std::string();
}

// Stores a successful result in the layout cache when a cache type is set. A null result is never
// cached.
void DravikServerJsonDAO::saveToConfigCache(const base::Value& result, std::string text) {
    if (!cacheType_ || result.is_null()) return;
    // Reads the key inputs from the sent parameters; a missing parameter gives a null value that
    // outlives the call.
    auto param = [this](const char* name) -> const base::Value& {
        static const base::Value absent;
        const base::Value* v = base::member(inParameters_, name);
        return v ? *v : absent;
    };
    // A key stored on the object replaces the one built from the parameters.
    auto keyOr = [this](auto make) { return cacheKey_.empty() ? make() : cacheKey_; };
    auto& cache = DravikServerConfigCache::sharedInstance();
    const std::string& type = *cacheType_;
    // The type picks both the cache table and the key. For example, "ListConfig:" with req
    // {"dto":"A","layout":"L"} files the result under listConfigKey("A","L"). A type not listed
    // here caches nothing.
    if (type == "Apps:") {
        cache.addMenu_forKey(result, keyOr([] { return std::string("Apps:"); }), std::move(text));
    } else if (type == "MenuOfApp:") {
        cache.addMenu_forKey(result, keyOr([&] { return DravikServerConfigCache::menuOfAppKey(param("id")); }),
                             std::move(text));
    } else if (type == "SubMenu:") {
        cache.addMenu_forKey(result, keyOr([&] { return DravikServerConfigCache::subMenuKey(param("id")); }),
                             std::move(text));
    } else if (type == "ListConfig:") {
        cache.addListLayout_forKey(
            result, keyOr([&] { return DravikServerConfigCache::listConfigKey(param("dto"), param("layout")); }),
            std::move(text));
    } else if (type == "FormConfig:") {
        cache.addFormLayout_forKey(result, keyOr([&] {
                                       return DravikServerConfigCache::formConfigKey(param("dto"), param("layout"),
                                                                                     param("e"));
                                   }),
                                   std::move(text));
    } else if (type == "ReportConfig:") {
        cache.addReportQueryLayout_forKey(
            result, keyOr([&] { return DravikServerConfigCache::reportConfigKey(param("name")); }),
            std::move(text));
    }
}

// ---------------------------------------------------------------------------------------------
// the commands

void DravikServerJsonDAO::loginAsync_userId_password_imei_imsi_acode_delegate(
    const base::Value& partyId, const base::Value& userId, const base::Value& password, const base::Value& imei,
    const base::Value& imsi, const base::Value& acode, DKServer2ViewDelegateRef delegate) {
    // Because the list stops at the first null, a null imei also drops imsi.
    base::Value req =
        parameters({{"pid", partyId}, {"uid", userId}, {"pwd", password}, {"imei", imei}, {"imsi", imsi}});
    // The activation code is sent only when its text is not empty.
    if (!acode.is_null() && !base::description(acode).empty()) req["acode"] = acode;
    // The device token is added only when the environment has a non-empty one. The synchronous
    // login below never sends it.
    auto token = DKAppEnvironment::deviceToken();
    if (token && !token->empty()) req["deviceToken"] = *token;
    startCommand("login", std::move(req), std::move(delegate));
}

base::Value DravikServerJsonDAO::login_userId_password_imei_imsi_acode(const base::Value& partyId,
                                                                       const base::Value& userId,
                                                                       const base::Value& password,
                                                                       const base::Value& imei, const base::Value& imsi,
                                                                       const base::Value& acode) {
    base::Value req =
        parameters({{"pid", partyId}, {"uid", userId}, {"pwd", password}, {"imei", imei}, {"imsi", imsi}});
    // Unlike the asynchronous login, no device token is added here.
    if (!acode.is_null() && !base::description(acode).empty()) req["acode"] = acode;
    return sendSyncJsonMessage_parameters("login", std::move(req));
}

// Sent with no delegate. A failure reply is therefore reported to nobody, and code 4 shows no
// relogin box for this command; only a transport failure reaches the presenter.
void DravikServerJsonDAO::logoutAsync() { startCommand("logout", base::Value::object(), {}); }

// Sends an empty parameter object; the reply's "res" goes to the delegate.
void DravikServerJsonDAO::getAppsAsync(DKServer2ViewDelegateRef delegate) {
    startCommand("getApps", base::Value::object(), std::move(delegate));
}

// Returns the menu result, or null after the presenter has shown the failure.
base::Value DravikServerJsonDAO::getMenuOfApp(const base::Value& appId) {
    return sendSyncJsonMessage_parameters("getMenuOfApp", parameters({{"id", appId}}));
}

// The extra values are stored for the authorisation hook only and are not sent.
void DravikServerJsonDAO::getMenuOfAppAsync_otherParams_delegate(const base::Value& appId,
                                                                 const base::Value& otherParams,
                                                                 DKServer2ViewDelegateRef delegate) {
    startCommand("getMenuOfApp", parameters({{"id", appId}}), std::move(delegate), &otherParams);
}

// Returns the submenu result, or null after the presenter has shown the failure.
base::Value DravikServerJsonDAO::getSubMenu(const base::Value& menuId) {
    return sendSyncJsonMessage_parameters("getSubMenu", parameters({{"id", menuId}}));
}

// The extra values are stored for the authorisation hook only and are not sent.
void DravikServerJsonDAO::getSubMenuAsync_otherParams_delegate(const base::Value& menuId,
                                                               const base::Value& otherParams,
                                                               DKServer2ViewDelegateRef delegate) {
    startCommand("getSubMenu", parameters({{"id", menuId}}), std::move(delegate), &otherParams);
}

// Sends only "id"; this command passes no extra values.
void DravikServerJsonDAO::getMenuConfigAsync_delegate(const base::Value& menuId, DKServer2ViewDelegateRef delegate) {
    startCommand("getMenuConfig", parameters({{"id", menuId}}), std::move(delegate));
}

// A null layout also drops the filter from the request.
void DravikServerJsonDAO::getListSizeAsync_layoutName_queryFilter_delegate(const base::Value& dataObject,
                                                                           const base::Value& layout,
                                                                           const base::Value& filter,
                                                                           DKServer2ViewDelegateRef delegate) {
    startCommand("getListSize", parameters({{"dto", dataObject}, {"layout", layout}, {"ft", filter}}),
                 std::move(delegate));
}

// Returns the list layout, or null after the presenter has shown the failure.
base::Value DravikServerJsonDAO::getListConfig_layoutName(const base::Value& dataObject, const base::Value& layout) {
    return sendSyncJsonMessage_parameters("getListConfig", parameters({{"dto", dataObject}, {"layout", layout}}));
}

// The extra values are stored for the authorisation hook only and are not sent.
void DravikServerJsonDAO::getListConfigAsync_layoutName_otherParams_delegate(const base::Value& dataObject,
                                                                             const base::Value& layout,
                                                                             const base::Value& otherParams,
                                                                             DKServer2ViewDelegateRef delegate) {
    startCommand("getListConfig", parameters({{"dto", dataObject}, {"layout", layout}}), std::move(delegate),
                 &otherParams);
}

// The page goes as text, so page 2 is sent as "p":"2". It is dropped only if an earlier argument
// is null.
base::Value DravikServerJsonDAO::getListData_layoutName_queryFilter_page(const base::Value& dataObject,
                                                                         const base::Value& layout,
                                                                         const base::Value& filter, int page) {
    return sendSyncJsonMessage_parameters(
        "getListData", parameters({{"dto", dataObject}, {"layout", layout}, {"ft", filter}, {"p", pageText(page)}}));
}

// Same parameters as the synchronous form, with the page sent as text.
void DravikServerJsonDAO::getListDataAsync_layoutName_queryFilter_page_delegate(const base::Value& dataObject,
                                                                                const base::Value& layout,
                                                                                const base::Value& filter, int page,
                                                                                DKServer2ViewDelegateRef delegate) {
    startCommand("getListData",
                 parameters({{"dto", dataObject}, {"layout", layout}, {"ft", filter}, {"p", pageText(page)}}),
                 std::move(delegate));
}

// A null layout also drops "e" from the request.
base::Value DravikServerJsonDAO::getFormConfig_layoutName_editable(const base::Value& dataObject,
                                                                   const base::Value& layout,
                                                                   const base::Value& editable) {
    return sendSyncJsonMessage_parameters("getFormConfig",
                                          parameters({{"dto", dataObject}, {"layout", layout}, {"e", editable}}));
}

// The extra values are stored for the authorisation hook only and are not sent.
void DravikServerJsonDAO::getFormConfigAsync_layoutName_editable_otherParams_delegate(
    const base::Value& dataObject, const base::Value& layout, const base::Value& editable,
    const base::Value& otherParams, DKServer2ViewDelegateRef delegate) {
    startCommand("getFormConfig", parameters({{"dto", dataObject}, {"layout", layout}, {"e", editable}}),
                 std::move(delegate), &otherParams);
}

// Sends dto, layout, key and e, in that order and up to the first null.
base::Value DravikServerJsonDAO::getFormData_layoutName_key_isEditable(const base::Value& dataObject,
                                                                       const base::Value& layout,
                                                                       const base::Value& key,
                                                                       const base::Value& editable) {
    return sendSyncJsonMessage_parameters(
        "getFormData", parameters({{"dto", dataObject}, {"layout", layout}, {"key", key}, {"e", editable}}));
}

// Sends dto, layout, key and e, in that order and up to the first null.
void DravikServerJsonDAO::getFormDataAsync_layoutName_key_isEditable_delegate(const base::Value& dataObject,
                                                                              const base::Value& layout,
                                                                              const base::Value& key,
                                                                              const base::Value& editable,
                                                                              DKServer2ViewDelegateRef delegate) {
    startCommand("getFormData", parameters({{"dto", dataObject}, {"layout", layout}, {"key", key}, {"e", editable}}),
                 std::move(delegate));
}

// The form data goes under "r"; it is dropped if any earlier argument is null.
base::Value DravikServerJsonDAO::saveFormData_buttonType_dataObjectName_formData(const base::Value& buttonId,
                                                                                 const base::Value& buttonType,
                                                                                 const base::Value& dataObject,
                                                                                 const base::Value& formData) {
    return sendSyncJsonMessage_parameters(
        "saveFormData", parameters({{"bid", buttonId}, {"bty", buttonType}, {"dto", dataObject}, {"r", formData}}));
}

// The extra values are stored for the authorisation hook only and are not sent.
void DravikServerJsonDAO::saveFormDataAsync_buttonType_dataObjectName_formData_otherParams_delegate(
    const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
    const base::Value& formData, const base::Value& otherParams, DKServer2ViewDelegateRef delegate) {
    startCommand("saveFormData",
                 parameters({{"bid", buttonId}, {"bty", buttonType}, {"dto", dataObject}, {"r", formData}}),
                 std::move(delegate), &otherParams);
}

// The record keys go under "keys"; they are dropped if any earlier argument is null.
base::Value DravikServerJsonDAO::deleteData_buttonType_dataObjectName_keys(const base::Value& buttonId,
                                                                           const base::Value& buttonType,
                                                                           const base::Value& dataObject,
                                                                           const base::Value& keys) {
    return sendSyncJsonMessage_parameters(
        "deleteData", parameters({{"bid", buttonId}, {"bty", buttonType}, {"dto", dataObject}, {"keys", keys}}));
}

// The extra values are stored for the authorisation hook only and are not sent.
void DravikServerJsonDAO::deleteDataAsync_buttonType_dataObjectName_keys_otherParams_delegate(
    const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject, const base::Value& keys,
    const base::Value& otherParams, DKServer2ViewDelegateRef delegate) {
    startCommand("deleteData",
                 parameters({{"bid", buttonId}, {"bty", buttonType}, {"dto", dataObject}, {"keys", keys}}),
                 std::move(delegate), &otherParams);
}

// The synchronous form sends no service definition id.
base::Value DravikServerJsonDAO::doServiceByRecord_buttonType_dataObjectName_records(const base::Value& buttonId,
                                                                                     const base::Value& buttonType,
                                                                                     const base::Value& dataObject,
                                                                                     const base::Value& records) {
    return sendSyncJsonMessage_parameters(
        "doServiceByRecord", parameters({{"bid", buttonId}, {"bty", buttonType}, {"dto", dataObject}, {"r", records}}));
}

// "sid" comes last, so it is sent only when every earlier argument is present.
void DravikServerJsonDAO::doServiceByRecordAsync_buttonType_dataObjectName_records_serviceDefId_otherParams_delegate(
    const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
    const base::Value& records, const base::Value& serviceDefId, const base::Value& otherParams,
    DKServer2ViewDelegateRef delegate) {
    startCommand(
        "doServiceByRecord",
        parameters(
            {{"bid", buttonId}, {"bty", buttonType}, {"dto", dataObject}, {"r", records}, {"sid", serviceDefId}}),
        std::move(delegate), &otherParams);
}

// "lub" comes first, so a null lookUpBack sends an empty parameter object.
void DravikServerJsonDAO::calcAsync_dataObjectName_records_serviceDefId_delegate(const base::Value& lookUpBack,
                                                                                 const base::Value& dataObject,
                                                                                 const base::Value& records,
                                                                                 const base::Value& serviceDefId,
                                                                                 DKServer2ViewDelegateRef delegate) {
    startCommand("calc", parameters({{"lub", lookUpBack}, {"dto", dataObject}, {"r", records}, {"sid", serviceDefId}}),
                 std::move(delegate));
}

// Returns the tree result, or null after the presenter has shown the failure.
base::Value DravikServerJsonDAO::getTree_queryFilter(const base::Value& treeId, const base::Value& filter) {
    return sendSyncJsonMessage_parameters("getTree", parameters({{"id", treeId}, {"ft", filter}}));
}

// A null tree id sends an empty parameter object.
void DravikServerJsonDAO::getTreeAsync_queryFilter_delegate(const base::Value& treeId, const base::Value& filter,
                                                            DKServer2ViewDelegateRef delegate) {
    startCommand("getTree", parameters({{"id", treeId}, {"ft", filter}}), std::move(delegate));
}

// The node id comes before the tree id in the request.
void DravikServerJsonDAO::getNodeAsync_treeId_queryFilter_param_delegate(const base::Value& nodeId,
                                                                         const base::Value& treeId,
                                                                         const base::Value& filter,
                                                                         const base::Value& param,
                                                                         DKServer2ViewDelegateRef delegate) {
    startCommand("getNode", parameters({{"nid", nodeId}, {"id", treeId}, {"ft", filter}, {"fp", param}}),
                 std::move(delegate));
}

// Returns the report layout, or null after the presenter has shown the failure.
base::Value DravikServerJsonDAO::getReportConfig(const base::Value& reportName) {
    return sendSyncJsonMessage_parameters("getReportConfig", parameters({{"name", reportName}}));
}

// The extra values are stored for the authorisation hook only and are not sent.
void DravikServerJsonDAO::getReportConfigAsync_otherParams_delegate(const base::Value& reportName,
                                                                    const base::Value& otherParams,
                                                                    DKServer2ViewDelegateRef delegate) {
    startCommand("getReportConfig", parameters({{"name", reportName}}), std::move(delegate), &otherParams);
}

// The old password goes first; a null old password sends neither password.
void DravikServerJsonDAO::modifyPasswordAsync_password_delegate(const base::Value& oldPassword,
                                                                const base::Value& password,
                                                                DKServer2ViewDelegateRef delegate) {
    startCommand("modifyPassword", parameters({{"opwd", oldPassword}, {"pwd", password}}), std::move(delegate));
}

// The download request's answer arrives through the delegate as this command's "res".
void DravikServerJsonDAO::downloadAsync_dataFrom_param_delegate(const base::Value& actionType,
                                                                const base::Value& dataFrom,
                                                                const base::Value& fileParam,
                                                                DKServer2ViewDelegateRef delegate) {
    startCommand("downLoad", parameters({{"at", actionType}, {"df", dataFrom}, {"fp", fileParam}}),
                 std::move(delegate));
}

// Sends the data under "data"; a null value sends an empty parameter object.
void DravikServerJsonDAO::uploadAsync_delegate(const base::Value& data, DKServer2ViewDelegateRef delegate) {
    startCommand("upload", parameters({{"data", data}}), std::move(delegate));
}

// Sends an empty parameter object; the delegate receives the issued name.
void DravikServerJsonDAO::getUploadFileNameAsync(DKServer2ViewDelegateRef delegate) {
    startCommand("getUploadFileName", base::Value::object(), std::move(delegate));
}

// The extra values are stored for the authorisation hook only and are not sent.
void DravikServerJsonDAO::getCustomFormAsync_layoutName_queryFilter_otherParams_delegate(
    const base::Value& key, const base::Value& layout, const base::Value& filter, const base::Value& otherParams,
    DKServer2ViewDelegateRef delegate) {
    startCommand("getCustomForm", parameters({{"key", key}, {"layout", layout}, {"ft", filter}}), std::move(delegate),
                 &otherParams);
}

// The page is sent as the value given, which callers already format as text.
void DravikServerJsonDAO::getCustomListAsync_queryFilter_page_otherParams_delegate(const base::Value& layout,
                                                                                   const base::Value& filter,
                                                                                   const base::Value& page,
                                                                                   const base::Value& otherParams,
                                                                                   DKServer2ViewDelegateRef delegate) {
    startCommand("getCustomList", parameters({{"layout", layout}, {"ft", filter}, {"p", page}}), std::move(delegate),
                 &otherParams);
}

// Sends an empty parameter object.
void DravikServerJsonDAO::getContactsAsync(DKServer2ViewDelegateRef delegate) {
    startCommand("getContacts", base::Value::object(), std::move(delegate));
}

// The page goes as text, like the list pages.
void DravikServerJsonDAO::downloadContact_page_delegate(const base::Value& contactId, int page,
                                                        DKServer2ViewDelegateRef delegate) {
    startCommand("downloadContact", parameters({{"id", contactId}, {"p", pageText(page)}}), std::move(delegate));
}

// A null contact id also drops the records.
void DravikServerJsonDAO::uploadContact_records_delegate(const base::Value& contactId, const base::Value& records,
                                                         DKServer2ViewDelegateRef delegate) {
    startCommand("uploadContact", parameters({{"id", contactId}, {"r", records}}), std::move(delegate));
}

// The action type is fixed to "download", so the data source and file parameter are always
// preceded by a present value.
void DravikServerJsonDAO::getFileList_fileParam_delegate(const base::Value& dataFrom, const base::Value& fileParam,
                                                         DKServer2ViewDelegateRef delegate) {
    startCommand("getFileList", parameters({{"at", "download"}, {"df", dataFrom}, {"fp", fileParam}}),
                 std::move(delegate));
}
