#pragma once
// DravikServerStreamDAO: one file moved between the client and the server.
//
// Three transfers, one per object:
// - upload: the bytes of a local file are streamed to the servlet (POST, the file's size as its
//   length) to the server location that "getUploadFileName" issued;
// - download: a file, or one page of it, comes from the servlet (POST without a body) into a
//   local file; the reply's "Content-Page" field ("<page>/<page count>") is handed on;
// - a plain GET of any http or https address into a local file (redirects are followed).
// Servlet transfers describe the file in the field "File-Action": the Base64 text of
//   upload    "action=<type>;location=<location>"
//   download  "action=<type>;location=<location>;fileName=<name>;dataFrom=<source>"
//             followed by ";page=<n>" when the page is above 0, and ";type=<type>" unless the
//             type is empty.
// Each request also carries "Connection: Keep-Alive" and the saved cookies of the JSON requests
// that match its address.
//
// Results go to the delegate (held weakly) once the whole reply is in: an upload's success is
// getDataFromServerSuccess with null when the reply's status is 200 and its body is not the
// servlet's envelope of a failure; a download's success, once the whole body is in the file and the
// file is closed, is getDataFromServerSuccess with {"Content-Page": text}, or null when the reply
// had no such field. Failures, reported with getServerError_returnMessage, or through the error
// presenter when the delegate is gone or does not answer:
//   "1"   "文件上传失败！"   an upload answered with any status but 200 (presenter: "99")
//   "1"   the reply's "msg" an upload answered with an envelope whose code is not 0 ("文件上传失败！"
//                           when it has no message; presenter: "99"); the same for an upload
//                           location that is not isTransferLocation (nothing is sent)
//   "99"  "文件下载失败！"   a download answered with a status outside 2xx; nothing is written
//   "99"  the reply's "msg" a download answered with the servlet's envelope of a failure instead
//                           of the file ("文件下载失败！" when it has no message)
//   "99"  "资源超过了最大大小。" a reply body past maxFileBytes (announced, or as it arrives)
//   "99"  the error text    a failed connection, 60 seconds without a byte sent or received, or a
//                           reply body arriving slower than minimumRate over the last rateWindow
//                           seconds (first judged rateWindow seconds after the reply's head)
//   "100" "网络链接超时！"   no reply 1000 seconds after the start (the watchdog)
//   "100" the reason        a local file that cannot be opened or written, or an exception
//                           while starting or in a callback (the delegate's own included)
//
// The local file is opened when the transfer starts, created when missing and truncated, and
// closed before the result is reported. A transfer that fails after writing into it removes it
// (when it is a plain file), so no part of a file is left behind. Bytes sent and received are added to the traffic
// counters of the settings store (sent as they go out, received when the transfer ends). The
// shared activity label shows while a transfer runs, and hides when it finishes, when the
// watchdog fires, and whenever any screen posts "viewControllerDealloc"; when the poster is this
// transfer's delegate, the delegate is dropped and the transfer goes on quietly.
//
// A running transfer keeps itself alive until it ends; destroying it otherwise cancels it.
// Everything happens on the main run loop; its clock (virtual in tests) drives both time limits.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Classes/Server/DravikServerDAOProtocol.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Net/Http.h"

class DravikServerStreamDAO : public DravikServerDAOProtocol,
                              public std::enable_shared_from_this<DravikServerStreamDAO> {
public:
    static constexpr double kRequestTimeout = 60;    // longest silence of a running transfer
    static constexpr double kWatchdogTimeout = 1000;  // longest wait for the reply
    // The largest reply body received (a file, a page of a document, or an upload's answer).
    static constexpr std::size_t kMaxFileBytes = 32u * 1024 * 1024;
    // A reply body that brings fewer than kMinimumRate bytes a second over the last kRateWindow
    // seconds fails as timed out: a trickle is as good as silence. The window slides: what came
    // early in a transfer does not carry it through a stall later on.
    static constexpr double kMinimumRate = 1024;
    static constexpr double kRateWindow = 30;
    // The longest name put into the "File-Action" text: the longest a file system here takes.
    static constexpr std::size_t kMaxNameBytes = 255;
    static const char* const kUploadFailedMessage;
    static const char* const kDownloadFailedMessage;
    static const char* const kTimeoutMessage;

    // A new transfer, listening for "viewControllerDealloc".
    static std::shared_ptr<DravikServerStreamDAO> create();
    DravikServerStreamDAO();
    ~DravikServerStreamDAO() override;
    DravikServerStreamDAO(const DravikServerStreamDAO&) = delete;
    DravikServerStreamDAO& operator=(const DravikServerStreamDAO&) = delete;

    // The text of the "File-Action" field before encoding.
    static std::string uploadActionText(const std::string& actionType, const std::string& location);
    static std::string downloadActionText(const std::string& actionType, const std::string& dataFrom,
                                          const std::string& location, const std::string& fileName, int page,
                                          const std::string& type);

    // ---- the transfers ----
    void uploadFileAsync_location_data_delegate(const std::string& actionType, const std::string& location,
                                                const std::string& dataFile, DKServer2ViewDelegateRef delegate) override;
    void downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
        const std::string& actionType, const std::string& dataFrom, const std::string& location,
        const std::string& fileName, int page, const std::string& type, const std::string& saveLocation,
        DKServer2ViewDelegateRef delegate) override;
    void downloadFileWithUrlAsync_saveLocation_delegate(const std::string& url, const std::string& saveLocation,
                                                        DKServer2ViewDelegateRef delegate) override;

    // ---- state ----
    // "upload", "download" or "downloadWithUrl"; empty before the first transfer.
    const std::string& methodName() const { return methodName_; }
    // The transfer's arguments until it starts, null afterwards.
    const base::Value& inParameters() const { return inParameters_; }
    std::shared_ptr<DKServer2ViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(DKServer2ViewDelegateRef delegate);
    // {"Content-Page": text} once a reply carried that field, else null.
    const base::Value& contentPage() const { return contentPage_; }
    // Body bytes received by the running (or last) transfer.
    std::int64_t dataLength() const { return dataLength_; }
    // The longest silence before a running transfer fails (kRequestTimeout unless changed);
    // 0 or less: no limit. Applies to transfers started afterwards.
    double requestTimeout() const { return requestTimeout_; }
    void setRequestTimeout(double seconds) { requestTimeout_ = seconds; }
    // The largest reply body (kMaxFileBytes unless changed); 0: no limit. For transfers started
    // afterwards.
    std::size_t maxFileBytes() const { return maxFileBytes_; }
    void setMaxFileBytes(std::size_t bytes) { maxFileBytes_ = bytes; }
    // The rate a reply body must keep up, in bytes a second over `window` seconds (kMinimumRate
    // over kRateWindow unless changed); a rate or window of 0 or less: none. For transfers started
    // afterwards.
    double minimumRate() const { return minimumRate_; }
    double rateWindow() const { return rateWindow_; }
    void setMinimumRate(double bytesPerSecond, double window) {
        minimumRate_ = bytesPerSecond;
        rateWindow_ = window;
    }
    // True for a location the server issued that may travel back in a transfer's description
    // ("key=value;..."): not empty, without the text's separators ";" and "=" and without control
    // characters (CR, LF, NUL, ...), at most kMaxNameBytes, and the server's text as it was sent:
    // valid UTF-8 without U+FFFD (what a reply's bytes that were not UTF-8 are read as). It never
    // becomes a local path, so "/" and "." are allowed ("upload/2026/12/0001", "doc/2024/shop.jpg").
    static bool isTransferLocation(std::string_view location);
    // True for the name of a local file handed in for upload (a picked document, a signature)
    // that may become an attachment's name: a plain file name (no "/", "\", NUL or control
    // characters, not "", "." or ".."), as it names a file of a local folder, and without ";" and
    // "=", as the record's name travels in the description of the attachment's later downloads;
    // at most kMaxNameBytes.
    static bool isAttachmentFileName(std::string_view name);
    // True while a transfer is on its way.
    bool isRunning() const { return static_cast<bool>(urlConnection_); }

    // ---- steps, public for the notification and the timers ----
    // Drops the delegate when the notification's object is the delegate; hides the activity label.
    void delegateInvalid(const base::Notification& notification);
    // Starts (again) the one-shot watchdog.
    void setTimeForTimeout();
    // The watchdog fired: the transfer ends with "100" and kTimeoutMessage.
    void timeoutManagement();
    // Reports "100" with `reason` to the delegate, else through the error presenter.
    void onException(const std::string& reason);
    // Builds and starts the request of the prepared transfer (methodName, inParameters).
    void sendAsyncStreamMessage();

private:
    enum class Kind { Upload, Download, Get };
    void startTransfer(const char* method, base::Value parameters, DKServer2ViewDelegateRef delegate);
    net::Request makeRequest(Kind kind);
    net::ConnectionHandlers makeHandlers();
    void didReceiveResponse(const net::Response& response);
    void didReceiveData(std::string_view chunk);
    void didSendBodyData(std::int64_t written);
    void didFinishLoading();
    void didFailWithError(const net::Error& error);
    // Runs `step` in the callbacks' exception guard.
    template <typename Step>
    void guarded(Step&& step);
    std::shared_ptr<base::Timer> callLater(double delay, void (DravikServerStreamDAO::*step)());
    void noteActivity();
    void checkIdle();
    // Counts `bytes` of the reply body as arrived now, for the rate over the last window.
    void noteRateBytes(std::size_t bytes);
    void checkRate();
    void stopWatchdog();
    void stopIdleTimer();
    void stopRateTimer();
    // Keeps the leading part of the reply body that may be the servlet's envelope.
    void keepReplyHead(std::string_view chunk);
    // The servlet's envelope of a failure in the reply body: its code and message; none when the
    // body is something else (a file, an envelope of success, or more than an envelope can be).
    std::optional<std::pair<std::string, std::string>> failureInReply() const;
    // Removes the local file when the transfer wrote into it and failed.
    void discardPartFile();
    // The transfer failed: the part file goes, then the caller hears `code` and `message`.
    void fail(const std::string& code, const std::string& message);
    void dropConnection();
    // Closes the local file; false when closing reported a failure (`error` says which).
    bool closeFile(std::string* error = nullptr);
    // The transfer is over: timers stopped, file closed, connection dropped, no longer kept alive.
    void endTransfer();
    bool tellDelegateError(const std::string& code, const std::string& message);
    void reportError(const std::string& code, const std::string& message);
    bool writesBody() const;

    std::string methodName_;
    Kind kind_ = Kind::Download;
    base::Value inParameters_;
    DKServer2ViewDelegateRef delegate_;
    const void* delegateObject_ = nullptr;   // the delegate's most derived object
    const void* delegateAddress_ = nullptr;  // the delegate part itself
    base::FileHandle fileHandle_;
    std::unique_ptr<net::Connection> urlConnection_;
    std::shared_ptr<base::Timer> timeout_;
    std::shared_ptr<base::Timer> idleTimer_;
    std::shared_ptr<base::Timer> rateTimer_;
    double lastActivity_ = 0;
    double requestTimeout_ = kRequestTimeout;
    std::size_t maxFileBytes_ = kMaxFileBytes;
    double minimumRate_ = kMinimumRate;
    double rateWindow_ = kRateWindow;
    // The reply bytes of the last rateWindow seconds, counted in slices of a 32nd of the window
    // on the loop's clock: a slice leaves the window rateWindow seconds after its own end, so the
    // window is measured to a slice in the transfer's favour.
    static constexpr double kRateSlices = 32;
    struct RateSlice {
        double start = 0;  // when its first byte came
        std::int64_t bytes = 0;
    };
    // When the bytes of `slice` no longer count.
    double leavesWindow(const RateSlice& slice) const { return slice.start + rateWindow_ / kRateSlices + rateWindow_; }
    std::deque<RateSlice> rateSlices_;
    std::string savePath_;
    bool savePathIsPlainFile_ = false;
    std::int64_t written_ = 0;      // bytes written into the local file
    std::string replyHead_;         // the body's leading part, up to what an envelope may take
    base::Value contentPage_;
    int status_ = 0;
    std::int64_t dataLength_ = 0;
};
