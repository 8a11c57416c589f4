#pragma once
// DravikServerJsonDAO: one command to the server's JSON servlet.
//
// A command goes out as an HTTP POST of the JSON text {"opt": command, "req": parameters} to the
// servlet URL with the fields "Content-Length" (bytes of the body), "Accept" and "Content-Type",
// in that order, then "Cookie". The reply is the JSON object {"code", "msg", "res"}. Traffic is
// counted in the settings store in UTF-16 units of the JSON texts, both ways.
//
// Asynchronous commands (the "...Async" operations and the three that end with a delegate) run
// on the main run loop with a time-out of 60 seconds on its clock. While one runs, the request
// keeps itself alive; destroying it otherwise cancels the transfer. The shared activity label is
// shown while it runs (through DKAppEnvironment's hooks). The reply is handled by its "code":
//   "0"    (text or number) the delegate, if it is still there, gets "res" (and the reply's "msg"
//          beside it); a layout answer is stored in the layout cache first (when the facade set
//          cacheType and the key);
//   4      the login has expired: the re-login box is shown (the environment's hook), then the
//          delegate hears "4" with the server's message; for "logout" no box, as the session
//          it was to end is over all the same;
//   other  the delegate hears the code and "msg"; a code that is missing, empty, or neither text
//          nor number is reported as "99" with kNotJsonMessage, whatever the "msg" says.
// A redirect (a 3xx status) is not the servlet's answer, whatever its body says: it is reported as
// "99" with the platform's text for a bad response, and not followed.
// A reply body is kept up to kMaxReplyBytes; a larger one is stopped while it arrives and reported
// as a failed connection. A reply that is not a JSON object (or is nested deeper than
// base::kMaxJsonDepth) is reported as "100" with kNotJsonMessage; a failed
// connection (the time-out included) as "99" with the failure's description; an exception while
// sending or handling the reply (one thrown by the delegate's own handlers included) as "100"
// with its reason. Those three go to the error presenter when the delegate does not answer
// getServerError_returnMessage. When a screen posts "viewControllerDealloc" with itself as the
// object and it is this request's delegate, the request drops its delegate and finishes
// quietly.
//
// Synchronous commands block the calling thread for up to 20 seconds and return "res" when the
// code is 0 (text or number); otherwise they show the failure through the error presenter ("100"
// for a failed connection or a redirect, "100" with kNotJsonMessage for a reply that is not JSON,
// "99" with "msg" for any other code, read as above) and return null. After each synchronous
// exchange the process's cookies are kept as the saved cookie list, which later requests send
// where their URL matches.
//
// Make instances with create().
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/Server/DravikServerDAOProtocol.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/Net/Http.h"

class DravikServerJsonDAO : public DravikServerDAOProtocol, public std::enable_shared_from_this<DravikServerJsonDAO> {
public:
    static constexpr const char* kServletPath = "/tolva/MobileCommunicationServletV4";
    static constexpr double kAsyncTimeout = 60;
    static constexpr double kSyncTimeout = 20;
    // The largest reply body kept; generous for real replies, a bound for broken or hostile ones.
    static constexpr std::size_t kMaxReplyBytes = 32u * 1024 * 1024;
    // The one text for a reply that cannot be read: not a JSON object, or without a usable code.
    static const char* const kNotJsonMessage;

    // A new request, listening for "viewControllerDealloc".
    static std::shared_ptr<DravikServerJsonDAO> create();
    DravikServerJsonDAO();
    ~DravikServerJsonDAO() override;
    DravikServerJsonDAO(const DravikServerJsonDAO&) = delete;
    DravikServerJsonDAO& operator=(const DravikServerJsonDAO&) = delete;

    // ---- the servlet URL and the saved cookies (process-wide) ----
    // Sets the servlet URL from the current server address (or the default server when that is
    // empty) followed by kServletPath.
    void initServerUrl();
    // The servlet URL; set from the current server on first use when nobody set it.
    static std::string getServerServletUrl();
    static void setServerServletUrl(const std::string& url);
    // The cookie list kept after the last successful synchronous request; empty before.
    static std::optional<std::vector<net::Cookie>> getCookies();
    // The "Cookie" field for a request to `url` while a saved list is held: the saved cookies and
    // the process's current ones that match `url`. Empty when no list is held or none match.
    static std::string savedCookieHeaderForURL(const std::string& url);

    // Forgets the servlet URL and the saved cookie list, as at a new start of the process (each
    // test starts this way).
    static void resetForTesting();

    // ---- state ----
    const std::string& methodName() const { return methodName_; }
    const base::Value& inParameters() const { return inParameters_; }
    std::shared_ptr<DKServer2ViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(DKServer2ViewDelegateRef delegate);
    const base::Value& returnCode() const { return returnCode_; }
    const base::Value& returnMessage() const { return returnMessage_; }
    // The last reply's "res"; empty once a success was handed to the delegate.
    const base::Value& returnValue() const { return returnValue_; }
    const base::Value& otherParameters() const { return otherParameters_; }
    const std::optional<std::string>& cacheType() const { return cacheType_; }
    void setCacheType(std::optional<std::string> type) { cacheType_ = std::move(type); }
    // The cache key the answer is stored under, made once by the facade; without one it is made
    // from cacheType and the parameters.
    const std::string& cacheKey() const { return cacheKey_; }
    void setCacheKey(std::string key) { cacheKey_ = std::move(key); }
    // True while an asynchronous command is on its way.
    bool isRunning() const;

    // ---- sending ----
    // Drops the delegate when the notification's object is the delegate.
    void delegateInvalid(const base::Notification& notification);
    // Sends the prepared command (methodName, inParameters) asynchronously.
    void sendAsyncJsonMessage();
    // Sends `command` with `parameters` and waits for the reply; "res" or null.
    base::Value sendSyncJsonMessage_parameters(const std::string& command, base::Value parameters);
    // Called on every asynchronous request once its three fields are set; adds nothing.
    virtual void setAuthValue_opt_request(const base::Value& otherParameters, const std::string& opt,
                                          net::Request& request);
    // Stores a layout answer in the layout cache under the key of cacheType and the parameters.
    // The text of the reply's "res" when this request's answer is a layout the cache keeps.
    std::string layoutTextOf(std::string_view replyText, const base::Value& reply) const;
    // Stores a layout request's answer; `text` is the reply's own text of `result`, kept by the
    // cache as it came (empty: written out).
    void saveToConfigCache(const base::Value& result, std::string text = {});
    // Reports "100" with `reason` to the delegate, else through the error presenter.
    void onException(const std::string& reason);
    // Ends the command as if the server had answered with `body` and `status` (a fuzzer and tests
    // feed replies this way without a connection).
    void finishWithReplyBodyForTesting(std::string body, int status = 200);

    // ---- the operations ----
    void loginAsync_userId_password_imei_imsi_acode_delegate(const base::Value& partyId, const base::Value& userId,
                                                             const base::Value& password, const base::Value& imei,
                                                             const base::Value& imsi, const base::Value& acode,
                                                             DKServer2ViewDelegateRef delegate) override;
    base::Value login_userId_password_imei_imsi_acode(const base::Value& partyId, const base::Value& userId,
                                                      const base::Value& password, const base::Value& imei,
                                                      const base::Value& imsi, const base::Value& acode) override;
    void logoutAsync() override;
    void getAppsAsync(DKServer2ViewDelegateRef delegate) override;
    base::Value getMenuOfApp(const base::Value& appId) override;
    void getMenuOfAppAsync_otherParams_delegate(const base::Value& appId, const base::Value& otherParams,
                                                DKServer2ViewDelegateRef delegate) override;
    base::Value getSubMenu(const base::Value& menuId) override;
    void getSubMenuAsync_otherParams_delegate(const base::Value& menuId, const base::Value& otherParams,
                                              DKServer2ViewDelegateRef delegate) override;
    void getMenuConfigAsync_delegate(const base::Value& menuId, DKServer2ViewDelegateRef delegate) override;
    void getListSizeAsync_layoutName_queryFilter_delegate(const base::Value& dataObject, const base::Value& layout,
                                                          const base::Value& filter,
                                                          DKServer2ViewDelegateRef delegate) override;
    base::Value getListConfig_layoutName(const base::Value& dataObject, const base::Value& layout) override;
    void getListConfigAsync_layoutName_otherParams_delegate(const base::Value& dataObject, const base::Value& layout,
                                                            const base::Value& otherParams,
                                                            DKServer2ViewDelegateRef delegate) override;
    base::Value getListData_layoutName_queryFilter_page(const base::Value& dataObject, const base::Value& layout,
                                                        const base::Value& filter, int page) override;
    void getListDataAsync_layoutName_queryFilter_page_delegate(const base::Value& dataObject, const base::Value& layout,
                                                               const base::Value& filter, int page,
                                                               DKServer2ViewDelegateRef delegate) override;
    base::Value getFormConfig_layoutName_editable(const base::Value& dataObject, const base::Value& layout,
                                                  const base::Value& editable) override;
    void getFormConfigAsync_layoutName_editable_otherParams_delegate(const base::Value& dataObject,
                                                                     const base::Value& layout,
                                                                     const base::Value& editable,
                                                                     const base::Value& otherParams,
                                                                     DKServer2ViewDelegateRef delegate) override;
    base::Value getFormData_layoutName_key_isEditable(const base::Value& dataObject, const base::Value& layout,
                                                      const base::Value& key, const base::Value& editable) override;
    void getFormDataAsync_layoutName_key_isEditable_delegate(const base::Value& dataObject, const base::Value& layout,
                                                             const base::Value& key, const base::Value& editable,
                                                             DKServer2ViewDelegateRef delegate) override;
    base::Value saveFormData_buttonType_dataObjectName_formData(const base::Value& buttonId,
                                                                const base::Value& buttonType,
                                                                const base::Value& dataObject,
                                                                const base::Value& formData) override;
    void saveFormDataAsync_buttonType_dataObjectName_formData_otherParams_delegate(
        const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
        const base::Value& formData, const base::Value& otherParams, DKServer2ViewDelegateRef delegate) override;
    base::Value deleteData_buttonType_dataObjectName_keys(const base::Value& buttonId, const base::Value& buttonType,
                                                          const base::Value& dataObject,
                                                          const base::Value& keys) override;
    void deleteDataAsync_buttonType_dataObjectName_keys_otherParams_delegate(
        const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
        const base::Value& keys, const base::Value& otherParams, DKServer2ViewDelegateRef delegate) override;
    base::Value doServiceByRecord_buttonType_dataObjectName_records(const base::Value& buttonId,
                                                                    const base::Value& buttonType,
                                                                    const base::Value& dataObject,
                                                                    const base::Value& records) override;
    void doServiceByRecordAsync_buttonType_dataObjectName_records_serviceDefId_otherParams_delegate(
        const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
        const base::Value& records, const base::Value& serviceDefId, const base::Value& otherParams,
        DKServer2ViewDelegateRef delegate) override;
    void calcAsync_dataObjectName_records_serviceDefId_delegate(const base::Value& lookUpBack,
                                                                const base::Value& dataObject,
                                                                const base::Value& records,
                                                                const base::Value& serviceDefId,
                                                                DKServer2ViewDelegateRef delegate) override;
    base::Value getTree_queryFilter(const base::Value& treeId, const base::Value& filter) override;
    void getTreeAsync_queryFilter_delegate(const base::Value& treeId, const base::Value& filter,
                                           DKServer2ViewDelegateRef delegate) override;
    void getNodeAsync_treeId_queryFilter_param_delegate(const base::Value& nodeId, const base::Value& treeId,
                                                        const base::Value& filter, const base::Value& param,
                                                        DKServer2ViewDelegateRef delegate) override;
    base::Value getReportConfig(const base::Value& reportName) override;
    void getReportConfigAsync_otherParams_delegate(const base::Value& reportName, const base::Value& otherParams,
                                                   DKServer2ViewDelegateRef delegate) override;
    void modifyPasswordAsync_password_delegate(const base::Value& oldPassword, const base::Value& password,
                                               DKServer2ViewDelegateRef delegate) override;
    void downloadAsync_dataFrom_param_delegate(const base::Value& actionType, const base::Value& dataFrom,
                                               const base::Value& fileParam,
                                               DKServer2ViewDelegateRef delegate) override;
    void uploadAsync_delegate(const base::Value& data, DKServer2ViewDelegateRef delegate) override;
    void getUploadFileNameAsync(DKServer2ViewDelegateRef delegate) override;
    void getCustomFormAsync_layoutName_queryFilter_otherParams_delegate(const base::Value& key,
                                                                        const base::Value& layout,
                                                                        const base::Value& filter,
                                                                        const base::Value& otherParams,
                                                                        DKServer2ViewDelegateRef delegate) override;
    void getCustomListAsync_queryFilter_page_otherParams_delegate(const base::Value& layout, const base::Value& filter,
                                                                  const base::Value& page,
                                                                  const base::Value& otherParams,
                                                                  DKServer2ViewDelegateRef delegate) override;
    void getContactsAsync(DKServer2ViewDelegateRef delegate) override;
    void downloadContact_page_delegate(const base::Value& contactId, int page,
                                       DKServer2ViewDelegateRef delegate) override;
    void uploadContact_records_delegate(const base::Value& contactId, const base::Value& records,
                                        DKServer2ViewDelegateRef delegate) override;
    void getFileList_fileParam_delegate(const base::Value& dataFrom, const base::Value& fileParam,
                                        DKServer2ViewDelegateRef delegate) override;

private:
    // Prepares and sends one asynchronous command.
    void startCommand(const char* opt, base::Value parameters, DKServer2ViewDelegateRef delegate,
                      const base::Value* otherParameters = nullptr);
    net::Request makeRequest(const std::string& body, double timeout) const;
    void connectionFinished();
    void connectionFailed(const net::Error& error);
    void handleReply();
    // Keeps the reply object's "code", "msg" and "res".
    void keepReply(base::Value reply);
    // Tells the delegate about a failure; false when it does not answer.
    bool tellDelegateError(const std::string& code, const std::string& message);

    std::string methodName_;
    base::Value inParameters_;
    DKServer2ViewDelegateRef delegate_;
    const void* delegateObject_ = nullptr;   // the delegate's most derived object
    const void* delegateAddress_ = nullptr;  // the delegate part itself
    base::Value returnCode_;
    base::Value returnMessage_;
    base::Value returnValue_;
    base::Value otherParameters_;
    std::optional<std::string> cacheType_;
    std::string cacheKey_;
    std::unique_ptr<net::Connection> httpConnection_;
    std::string responseData_;
    int responseStatus_ = 0;
};
