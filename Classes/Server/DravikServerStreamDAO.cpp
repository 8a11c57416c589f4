/*
 * Streams a file to or from the server over one HTTP connection and reports the outcome to a
 * weakly held delegate. Each of the three public transfer calls stores its parameters and goes
 * through startTransfer to sendAsyncStreamMessage. That builds the request with makeRequest, opens
 * the save file when the body is kept, arms the watchdog and starts the connection with handlers
 * bound to this object. Every connection callback runs inside guarded, so an exception ends the
 * transfer, removes a partly written file and reports code "100". Three run-loop timers (watchdog,
 * idle and rate) share the connection's lifetime, and endTransfer stops them together with the
 * file and the connection.
 */
#include "Classes/Server/DravikServerStreamDAO.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "Classes/Server/DKAppEnvironment.h"
#include "Classes/Server/DravikServerDAOSupport.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/Base64.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Text.h"

// Texts handed to the delegate or the presenter for a failed upload, a failed download and a
// watchdog timeout.
const char* const DravikServerStreamDAO::kUploadFailedMessage = "文件上传失败！";
const char* const DravikServerStreamDAO::kDownloadFailedMessage = "文件下载失败！";
const char* const DravikServerStreamDAO::kTimeoutMessage = "网络链接超时！";

using namespace dao_support;

namespace {

// The HTTP layer's own limit on a whole exchange. Silence and a missing reply have limits of
// their own; a large file on a slow line may take long as long as it keeps moving.
constexpr double kExchangeLimit = 7 * 24 * 3600;

// Any 2xx counts: 204 gives true, 304 and 199 give false.
bool isSuccessStatus(int status) { return status >= 200 && status < 300; }

// U+FFFD in UTF-8: what a reply's bytes that were not UTF-8 are read as.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The most of a reply body that is read as a possible envelope: the servlet's answers to a
// transfer are a code and a short message.
constexpr std::size_t kMaxEnvelopeBytes = 64 * 1024;

}  // namespace

// ---------------------------------------------------------------------------------------------
// life

std::shared_ptr<DravikServerStreamDAO> DravikServerStreamDAO::create() {
    // Objects made here are owned by a shared_ptr, so weak_from_this yields an owner that
    // makeHandlers and callLater can use.
    return std::make_shared<DravikServerStreamDAO>();
}

// Observes kDeallocNotification from every sender; delegateInvalid decides whether the notified
// object is this transfer's delegate.
DravikServerStreamDAO::DravikServerStreamDAO() {
    base::NotificationCenter::defaultCenter().addObserver(this, kDeallocNotification, nullptr,
                                                          [this](const base::Notification& n) { delegateInvalid(n); });
}

// The observer is removed first so delegateInvalid cannot run on a half-destroyed object, and the
// timers are invalidated so none fires into this object after it is gone.
DravikServerStreamDAO::~DravikServerStreamDAO() {
    base::NotificationCenter::defaultCenter().removeObserver(this);
    urlConnection_.reset();  // cancels a transfer still on its way
    delegate_.reset();
    stopWatchdog();
    stopIdleTimer();
    stopRateTimer();
    closeFile();
}

// Keeps both the raw address and the most-derived address from dynamic_cast<const void*>, because
// a dealloc notification may carry either one when the delegate has several bases. Both are only
// compared, never dereferenced.
void DravikServerStreamDAO::setDelegate(DKServer2ViewDelegateRef delegate) {
    auto d = delegate.lock();
    delegateAddress_ = d.get();
    delegateObject_ = d ? dynamic_cast<const void*>(d.get()) : nullptr;
    delegate_ = std::move(delegate);
}

// The delegate is cleared only when the notified object matches one of its two addresses, but
// stopActivity runs for every dealloc notification.
void DravikServerStreamDAO::delegateInvalid(const base::Notification& notification) {
    if (notification.object &&
        (notification.object == delegateObject_ || notification.object == delegateAddress_)) {
        delegate_.reset();
        delegateObject_ = delegateAddress_ = nullptr;
    }
    stopActivity();
}

// ---------------------------------------------------------------------------------------------
// the "File-Action" texts

bool DravikServerStreamDAO::isTransferLocation(std::string_view location) {
    // A location must be non-empty and at most kMaxNameBytes long. It must also hold no ';' or
    // '=', which separate the File-Action fields, and no control byte below 0x20 or 0x7F.
    // "docs/a.txt" passes, while "a;b" and "a=b" fail.
    if (location.empty() || location.size() > kMaxNameBytes) return false;
    for (char c : location) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ';' || c == '=' || u < 0x20 || u == 0x7F) return false;
    }
    // A reply's bytes that were not UTF-8 are read as U+FFFD: such a location is no longer the
    // server's own text, and sent back it would name another place.
    return base::isValidUtf8(location) && location.find(kReplacementCharacter) == std::string_view::npos;
}

// The name must be a plain file name, fit kMaxNameBytes and hold neither field separator.
bool DravikServerStreamDAO::isAttachmentFileName(std::string_view name) {
    return base::Files::isPlainFileName(name) && name.size() <= kMaxNameBytes &&
           name.find_first_of(";=") == std::string_view::npos;
}

// The values are joined without escaping: actionType "save" and location "docs" give
// "action=save;location=docs", which makeRequest base64-encodes into the File-Action header.
std::string DravikServerStreamDAO::uploadActionText(const std::string& actionType, const std::string& location) {
    return "action=" + actionType + ";location=" + location;
}

// The page field is added only when it is positive and type only when it is non-empty. For
// example, ("get", "db", "d", "f.pdf", 2, "") gives
// "action=get;location=d;fileName=f.pdf;dataFrom=db;page=2".
std::string DravikServerStreamDAO::downloadActionText(const std::string& actionType, const std::string& dataFrom,
                                                      const std::string& location, const std::string& fileName,
                                                      int page, const std::string& type) {
    std::string text = "action=" + actionType + ";location=" + location + ";fileName=" + fileName +
                       ";dataFrom=" + dataFrom;
    if (page > 0) text += ";page=" + std::to_string(page);
    if (!type.empty()) text += ";type=" + type;
    return text;
}

// ---------------------------------------------------------------------------------------------
// the transfers

void DravikServerStreamDAO::uploadFileAsync_location_data_delegate(const std::string& actionType,
                                                                   const std::string& location,
                                                                   const std::string& dataFile,
                                                                   DKServer2ViewDelegateRef delegate) {
    // The parameters are kept as a JSON object that makeRequest reads back by key; "data" is the
    // path of the file sent as the request body.
    base::Value p = base::Value::object();
    p["actionType"] = actionType;
    p["location"] = location;
    p["data"] = dataFile;
    kind_ = Kind::Upload;
    // A refused location never opens a connection. The delegate is told code "1", and when it does
    // not handle that, the presenter shows code "99".
    if (!isTransferLocation(location)) {
        // Its ";" or "=" would describe another transfer than this one to the server.
        base::log("DravikServerStreamDAO: an upload location that cannot be sent was refused");
        // startTransfer is skipped on this path, so the method name and delegate are set here for
        // the report.
        inParameters_ = nullptr;
        methodName_ = "upload";
        setDelegate(std::move(delegate));
        if (!tellDelegateError("1", kUploadFailedMessage)) presentError("99", kUploadFailedMessage);
        return;
    }
    startTransfer("upload", std::move(p), std::move(delegate));
}

void DravikServerStreamDAO::downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
    const std::string& actionType, const std::string& dataFrom, const std::string& location,
    const std::string& fileName, int page, const std::string& type, const std::string& saveLocation,
    DKServer2ViewDelegateRef delegate) {
    base::Value p = base::Value::object();
    p["actionType"] = actionType;
    p["dataFrom"] = dataFrom;
    p["location"] = location;
    p["fileName"] = fileName;
    p["type"] = type;
    p["saveLocation"] = saveLocation;
    // Page is stored as text and only when it is positive; makeRequest parses it back and treats
    // its absence as 0.
    if (page > 0) p["page"] = std::to_string(page);
    kind_ = Kind::Download;
    startTransfer("download", std::move(p), std::move(delegate));
}

void DravikServerStreamDAO::downloadFileWithUrlAsync_saveLocation_delegate(const std::string& url,
                                                                           const std::string& saveLocation,
                                                                           DKServer2ViewDelegateRef delegate) {
    base::Value p = base::Value::object();
    p["url"] = url;
    p["saveLocation"] = saveLocation;
    // A Get transfer sends no File-Action header and fetches the caller's URL as it stands.
    kind_ = Kind::Get;
    startTransfer("downloadWithUrl", std::move(p), std::move(delegate));
}

// kind_ is set by the caller before this, because sendAsyncStreamMessage and makeRequest branch on
// it after the parameters are stored.
void DravikServerStreamDAO::startTransfer(const char* method, base::Value parameters,
                                          DKServer2ViewDelegateRef delegate) {
    inParameters_ = std::move(parameters);
    methodName_ = method;
    setDelegate(std::move(delegate));
    sendAsyncStreamMessage();
}

// An upload's reply is read only as an envelope; download and Get replies are written to
// saveLocation.
bool DravikServerStreamDAO::writesBody() const { return kind_ != Kind::Upload; }

net::Request DravikServerStreamDAO::makeRequest(Kind kind) {
    net::Request request;
    // Only Get uses the caller's URL; uploads and downloads go to the servlet URL.
    request.url = kind == Kind::Get ? base::textAt(inParameters_, "url") : DravikServerJsonDAO::getServerServletUrl();
    request.timeout = kExchangeLimit;
    request.maxBodyBytes = maxFileBytes_;  // refused at an announced length past it, else where it is passed
    request.headers.push_back({"Connection", "Keep-Alive"});
    // The cookies the JSON DAO saved for this URL are reused, and no Cookie header is sent when
    // there are none.
    std::string cookies = DravikServerJsonDAO::savedCookieHeaderForURL(request.url);
    if (!cookies.empty()) request.headers.push_back({"Cookie", std::move(cookies)});
    const base::Value& p = inParameters_;
    switch (kind) {
        case Kind::Upload:
            request.headers.push_back(
                {"File-Action",
                 base::base64Encode(uploadActionText(base::textAt(p, "actionType"), base::textAt(p, "location")))});
            request.method = "POST";
            // The upload body is streamed from the file path given as "data".
            request.bodyFile = base::textAt(p, "data");
            break;
        case Kind::Download: {
            const std::string pageText = base::textAt(p, "page");
            // A missing page becomes 0, so downloadActionText leaves the field out.
            const int page = pageText.empty() ? 0 : std::stoi(pageText);
            request.headers.push_back(
                {"File-Action", base::base64Encode(downloadActionText(
                                    base::textAt(p, "actionType"), base::textAt(p, "dataFrom"),
                                    base::textAt(p, "location"), base::textAt(p, "fileName"), page,
                                    base::textAt(p, "type")))});
            request.method = "POST";
            break;
        }
        case Kind::Get:
            request.method = "GET";
            // Only Get transfers set followRedirects.
            request.followRedirects = true;
            break;
    }
    return request;
}

// Each call starts one transfer from inParameters_, replacing any that is still running. A throw
// anywhere in the setup ends it through the same path guarded uses.
void DravikServerStreamDAO::sendAsyncStreamMessage() {
    try {
        startActivity();
        // A transfer started again replaces the one still running.
        dropConnection();
        stopIdleTimer();
        stopRateTimer();
        closeFile();
        net::Request request = makeRequest(kind_);
        // The per-transfer state is reset before the save file is opened, so a throw there leaves
        // written_ at 0 and discardPartFile removes nothing from an earlier transfer.
        savePath_.clear();
        savePathIsPlainFile_ = false;
        written_ = 0;
        if (writesBody()) {
            std::string error;
            savePath_ = base::textAt(inParameters_, "saveLocation");
            auto file = base::FileHandle::openForWriting(savePath_, &error);
            if (!file) throw base::Exception("FileError", error);
            fileHandle_ = std::move(*file);
            struct stat st {};
            // Only a regular file is ever unlinked by discardPartFile, so a saveLocation that
            // names a pipe or device is left in place.
            savePathIsPlainFile_ = ::fstat(fileHandle_.fd(), &st) == 0 && S_ISREG(st.st_mode);
        }
        dataLength_ = 0;
        rateSlices_.clear();
        // Swapping with an empty string also releases the capacity kept from the last reply's
        // head.
        std::string().swap(replyHead_);
        status_ = 0;
        contentPage_ = nullptr;
        // The watchdog is armed before the connection starts, so it covers the time until the
        // reply's head arrives and didReceiveResponse stops it.
        setTimeForTimeout();
        // All the values needed later are now in the request and savePath_, so the parameters are
        // released.
        inParameters_ = nullptr;

        urlConnection_ = net::Connection::start(std::move(request), makeHandlers());
        // noteActivity does nothing without a connection, so it has to come after urlConnection_
        // is set.
        noteActivity();
    } catch (...) {
        // The lock holds the object alive through endTransfer, which drops the connection that may
        // be its last owner.
        auto keep = weak_from_this().lock();
        const std::string reason = base::reasonOf(std::current_exception());
        endTransfer();
        discardPartFile();
        onException(reason);
    }
}

// The handlers capture a raw this. The owner field keeps an object made by create() alive as long
// as the connection holds the handlers, and it stays empty for other objects.
net::ConnectionHandlers DravikServerStreamDAO::makeHandlers() {
    net::ConnectionHandlers h;
    h.didReceiveResponse = [this](const net::Response& r) { didReceiveResponse(r); };
    h.didReceiveData = [this](std::string_view chunk) { didReceiveData(chunk); };
    h.didSendBodyData = [this](std::int64_t written, std::int64_t, std::int64_t) { didSendBodyData(written); };
    h.didFinishLoading = [this] { didFinishLoading(); };
    h.didFailWithError = [this](const net::Error& e) { didFailWithError(e); };
    h.owner = weak_from_this().lock();  // a transfer made by create() lives while it runs
    return h;
}

// ---------------------------------------------------------------------------------------------
// connection callbacks

template <typename Step>
void DravikServerStreamDAO::guarded(Step&& step) {
    // The lock keeps the object alive while a step ends the transfer and releases the connection's
    // reference.
    auto keep = weak_from_this().lock();  // this object outlives the call even when the transfer ends in it
    try {
        step();
    } catch (...) {
        auto keep = weak_from_this().lock();
        const std::string reason = base::reasonOf(std::current_exception());
        endTransfer();
        discardPartFile();
        onException(reason);
    }
}

void DravikServerStreamDAO::didReceiveResponse(const net::Response& response) {
    guarded([&] {
        // Once the head arrives, the watchdog is no longer needed, and the idle and rate checks
        // take over.
        stopWatchdog();
        noteActivity();
        status_ = response.status;
        // From the reply's head on, its body must keep moving at the least rate.
        rateSlices_.clear();
        stopRateTimer();
        // The first rate check comes one whole window after the head.
        if (minimumRate_ > 0 && rateWindow_ > 0) rateTimer_ = callLater(rateWindow_, &DravikServerStreamDAO::checkRate);
        // The Content-Page header is kept and handed to the delegate only on a successful
        // download.
        if (auto page = response.header("Content-Page")) {
            base::Value cp = base::Value::object();
            cp["Content-Page"] = *page;
            contentPage_ = std::move(cp);
        }
    });
}

void DravikServerStreamDAO::didReceiveData(std::string_view chunk) {
    guarded([&] {
        stopWatchdog();
        noteActivity();
        // dataLength_ counts every received byte, error pages included, for the reply traffic
        // total.
        dataLength_ += static_cast<std::int64_t>(chunk.size());
        noteRateBytes(chunk.size());
        // The start of every body is kept, so failureInReply can read an envelope even when the
        // bytes also went into the file.
        keepReplyHead(chunk);
        // An error page never goes into the file.
        if (!writesBody() || !fileHandle_.isOpen() || !isSuccessStatus(status_)) return;
        std::string error;
        if (!fileHandle_.write(chunk, &error)) throw base::Exception("FileError", error);
        written_ += static_cast<std::int64_t>(chunk.size());
    });
}

void DravikServerStreamDAO::didSendBodyData(std::int64_t written) {
    guarded([&] {
        noteActivity();
        // Bytes sent in the upload body are added to the request traffic.
        DKAppEnvironment::addRequestTraffic(written);
    });
}

void DravikServerStreamDAO::didFinishLoading() {
    guarded([&] {
        stopWatchdog();
        stopActivity();
        // This branch is the upload path: its reply is only an envelope, and there is no file to
        // close or count.
        if (!writesBody()) {
            endTransfer();
            // The servlet may answer 200 and say in its envelope that it refused the file.
            if (auto refused = failureInReply()) {
                fail("1", refused->second.empty() ? std::string(kUploadFailedMessage) : refused->second);
            } else if (status_ == 200) {
                if (auto d = delegate_.lock()) d->getDataFromServerSuccess(nullptr);
            } else {
                fail("1", kUploadFailedMessage);
            }
            return;
        }
        DKAppEnvironment::addReplyTraffic(dataLength_);
        std::string error;
        const bool closed = closeFile(&error);
        const bool ok = isSuccessStatus(status_);
        endTransfer();
        // A failed close matters only for a successful reply, because a failed status discards the
        // file anyway.
        if (!closed && ok) throw base::Exception("FileError", error);
        if (!ok) {
            fail("99", kDownloadFailedMessage);
            return;
        }
        // The servlet's envelope of a failure in place of the file is no file.
        if (auto refused = kind_ == Kind::Download ? failureInReply() : std::nullopt) {
            fail("99", refused->second.empty() ? std::string(kDownloadFailedMessage) : refused->second);
            return;
        }
        // With the path cleared, discardPartFile does nothing afterwards, so no later error can
        // remove a finished file.
        savePath_.clear();  // the whole file is the caller's now, whatever the caller does with it
        if (auto d = delegate_.lock()) d->getDataFromServerSuccess(contentPage_);
    });
}

void DravikServerStreamDAO::didFailWithError(const net::Error& error) {
    guarded([&] {
        stopWatchdog();
        DKAppEnvironment::addReplyTraffic(dataLength_);
        closeFile();
        endTransfer();
        // Network failures reach the delegate as code "99" with the connection's own description.
        fail("99", error.description);
    });
}

// ---------------------------------------------------------------------------------------------
// time limits

std::shared_ptr<base::Timer> DravikServerStreamDAO::callLater(double delay, void (DravikServerStreamDAO::*step)()) {
    // A transfer made by create() is reached weakly (it keeps itself alive while it runs); one
    // made otherwise invalidates its timers in its destructor.
    std::weak_ptr<DravikServerStreamDAO> weak = weak_from_this();
    // self is set only when no shared_ptr owns this, meaning it was not made by create(). Such
    // timers call through the raw pointer and rely on the destructor invalidating them. Otherwise
    // a timer that fires after destruction finds the weak reference expired and does nothing.
    DravikServerStreamDAO* self = weak.expired() ? this : nullptr;
    return base::RunLoop::main().callLater(delay, [weak, self, step] {
        if (self) {
            (self->*step)();
        } else if (auto strong = weak.lock()) {
            (strong.get()->*step)();
        }
    });
}

void DravikServerStreamDAO::setTimeForTimeout() {
    stopWatchdog();
    timeout_ = callLater(kWatchdogTimeout, &DravikServerStreamDAO::timeoutManagement);
}

// The watchdog fires only when no reply head came within kWatchdogTimeout. It cancels everything
// and reports code "100".
void DravikServerStreamDAO::timeoutManagement() {
    auto keep = weak_from_this().lock();
    timeout_.reset();
    stopActivity();
    dropConnection();
    closeFile();
    endTransfer();
    fail("100", kTimeoutMessage);
}

void DravikServerStreamDAO::stopWatchdog() {
    if (timeout_) timeout_->invalidate(), timeout_.reset();
}

// One timer checks for silence; activity only moves the mark it checks against.
void DravikServerStreamDAO::noteActivity() {
    // A requestTimeout_ of zero or less turns the idle check off, and no timer is armed without a
    // connection. Otherwise activity only moves lastActivity_ while one timer is pending.
    if (requestTimeout_ <= 0 || !urlConnection_) return;
    lastActivity_ = base::RunLoop::main().now();
    if (!idleTimer_) idleTimer_ = callLater(requestTimeout_, &DravikServerStreamDAO::checkIdle);
}

void DravikServerStreamDAO::checkIdle() {
    idleTimer_.reset();
    if (!urlConnection_) return;
    // With requestTimeout_ 30, suppose the timer was armed at t=0 and data came at t=20. At t=30
    // quiet is 10, so the timer is armed again for 20 s. If nothing more arrives, then at t=50
    // quiet reaches 30 and the transfer fails.
    const double quiet = base::RunLoop::main().now() - lastActivity_;
    if (quiet < requestTimeout_) {
        idleTimer_ = callLater(requestTimeout_ - quiet, &DravikServerStreamDAO::checkIdle);
        return;
    }
    auto keep = weak_from_this().lock();
    dropConnection();
    net::Error error;
    error.kind = net::Error::Kind::TimedOut;
    error.description = "请求超时。";
    didFailWithError(error);
}

void DravikServerStreamDAO::stopIdleTimer() {
    if (idleTimer_) idleTimer_->invalidate(), idleTimer_.reset();
}

void DravikServerStreamDAO::noteRateBytes(std::size_t bytes) {
    // Rate tracking is off unless both minimumRate_ and rateWindow_ are positive, and empty chunks
    // are ignored.
    if (minimumRate_ <= 0 || rateWindow_ <= 0 || bytes == 0) return;
    const double now = base::RunLoop::main().now();
    // Slices whose bytes have left the window are of no use any more.
    while (!rateSlices_.empty() && leavesWindow(rateSlices_.front()) <= now) rateSlices_.pop_front();
    // Bytes join the newest slice until it is one slice width (rateWindow_ / kRateSlices) old,
    // after which a new slice starts at now.
    if (rateSlices_.empty() || now >= rateSlices_.back().start + rateWindow_ / kRateSlices)
        rateSlices_.push_back({now, 0});
    rateSlices_.back().bytes += static_cast<std::int64_t>(bytes);
}

// The window slides: what arrived in the last rateWindow seconds must reach the least rate. While
// it does, the next check comes when enough of it has left the window to fall short, unless more
// arrives meanwhile.
void DravikServerStreamDAO::checkRate() {
    rateTimer_.reset();
    if (!urlConnection_) return;
    const double now = base::RunLoop::main().now();
    while (!rateSlices_.empty() && leavesWindow(rateSlices_.front()) <= now) rateSlices_.pop_front();
    // With minimumRate_ 1000 and rateWindow_ 10, needed is 10000. Slices of 6000, 3000 and 4000
    // sum to 13000, which is enough. Removing the first slice leaves 7000, which falls short, so
    // the next check comes when that first slice leaves the window.
    const double needed = minimumRate_ * rateWindow_;
    double inWindow = 0;
    for (const RateSlice& slice : rateSlices_) inWindow += static_cast<double>(slice.bytes);
    if (inWindow >= needed) {
        double left = inWindow;
        for (const RateSlice& slice : rateSlices_) {
            left -= static_cast<double>(slice.bytes);
            if (left < needed) {
                rateTimer_ = callLater(leavesWindow(slice) - now, &DravikServerStreamDAO::checkRate);
                return;
            }
        }
    }
    // An empty window or one below the needed total fails the transfer as a timeout, through the
    // same path as a network error.
    auto keep = weak_from_this().lock();
    dropConnection();
    net::Error error;
    error.kind = net::Error::Kind::TimedOut;
    // The rate failure uses the library's timed-out description, whereas the idle failure carries
    // its own text.
    error.description = net::errorDescription(net::Error::Kind::TimedOut);
    didFailWithError(error);
}

void DravikServerStreamDAO::stopRateTimer() {
    if (rateTimer_) rateTimer_->invalidate(), rateTimer_.reset();
}

// ---------------------------------------------------------------------------------------------
// what the reply says

void DravikServerStreamDAO::keepReplyHead(std::string_view chunk) {
    // At most kMaxEnvelopeBytes + 1 bytes are kept, and the one extra byte marks a body too long
    // to be an envelope. With a limit of 65536, a 70000-byte body keeps 65537 bytes and
    // failureInReply returns nullopt.
    if (replyHead_.size() > kMaxEnvelopeBytes) return;
    replyHead_.append(chunk.substr(0, kMaxEnvelopeBytes + 1 - replyHead_.size()));
}

// A failure is reported only for a short body whose first non-blank byte is '{' and which parses
// as an object. The object may hold no key other than code, msg and res, and its code must be
// usable and not a success. The result pairs the failure code with the msg text, which is empty
// when msg is missing.
std::optional<std::pair<std::string, std::string>> DravikServerStreamDAO::failureInReply() const {
    if (replyHead_.size() > kMaxEnvelopeBytes) return std::nullopt;
    const auto start = replyHead_.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || replyHead_[start] != '{') return std::nullopt;
    const base::Value reply = base::parseJson(replyHead_);
    if (!reply.is_object()) return std::nullopt;
    // Only the envelope's own members, and a code the server gave: a file of JSON is not taken
    // for an answer.
    for (auto it = reply.begin(); it != reply.end(); ++it)
        if (it.key() != "code" && it.key() != "msg" && it.key() != "res") return std::nullopt;
    const base::Value* code = base::member(reply, "code");
    if (!code || !isUsableCode(*code) || isSuccessCode(*code)) return std::nullopt;
    const base::Value* message = base::member(reply, "msg");
    return std::make_pair(failureCode(*code), message ? messageText(*message) : std::string());
}

void DravikServerStreamDAO::discardPartFile() {
    // Nothing is removed unless bytes were written, the target is a regular file and the path is
    // still set, which it is not after a success.
    if (written_ == 0 || !savePathIsPlainFile_ || savePath_.empty()) return;
    closeFile();
    ::unlink(savePath_.c_str());
    written_ = 0;
}

// The partial file goes before the report, so a delegate that reacts to the error never sees it.
void DravikServerStreamDAO::fail(const std::string& code, const std::string& message) {
    discardPartFile();
    reportError(code, message);
}

// ---------------------------------------------------------------------------------------------
// endings and reports

void DravikServerStreamDAO::dropConnection() {
    if (!urlConnection_) return;
    urlConnection_->cancel();
    urlConnection_.reset();
}

bool DravikServerStreamDAO::closeFile(std::string* error) {
    if (!fileHandle_.isOpen()) return true;
    return fileHandle_.close(error);
}

// Every ending goes through here. It leaves no timer, file or connection behind, so a late
// callback or timer has nothing to act on.
void DravikServerStreamDAO::endTransfer() {
    stopWatchdog();
    stopIdleTimer();
    stopRateTimer();
    closeFile();
    dropConnection();
    inParameters_ = nullptr;  // callers hold their own reference: dropping the connection lets go of this object
}

bool DravikServerStreamDAO::tellDelegateError(const std::string& code, const std::string& message) {
    auto d = delegate_.lock();
    // True only when the delegate is alive and its handler reports that it dealt with the error;
    // otherwise callers fall back to presentError.
    return d && d->getServerError_returnMessage(code, message);
}

void DravikServerStreamDAO::reportError(const std::string& code, const std::string& message) {
    if (!tellDelegateError(code, message)) presentError(code, message);
}

// Exceptions are reported as code "100" with the reason text taken from the exception.
void DravikServerStreamDAO::onException(const std::string& reason) {
    stopWatchdog();
    bool told = false;
    try {
        told = tellDelegateError("100", reason);
    } catch (...) {
        // The delegate's own error handler failed as well: the presenter reports the first failure.
    }
    if (!told) presentError("100", reason);
}
