/*
 * Declares the singleton facade that screens call for server requests, as a subclass of
 * DravikServerDAOProtocol that overrides nearly all of its methods. Most requests come in pairs:
 * the blocking form returns the reply as a base::Value, and the Async form returns nothing and
 * reports to a DKServer2ViewDelegateRef. Any protocol method not declared here keeps its default
 * body from DravikServerDAOProtocol.cpp. Callers reach the class only through sharedInstance,
 * because construction is private and copying is deleted.
 */
#pragma once
// DravikServerDAO: the one way screens reach the server.
//
// Layout requests (applications, menus, list, form and report layouts) are answered from the
// layout cache when it holds them: the delegate's getDataFromServerSuccess runs at once, inside
// the request call, with no request sent and no activity label shown. Every other request, and
// every cache miss, goes to a new DravikServerJsonDAO made by jsonDAO(); a missed layout is
// stored in the cache when its reply arrives (asynchronous) or returns (synchronous).
//
// The facade keeps the JSON request it made last until it makes the next; running requests keep
// themselves alive until they finish. Uploads and downloads of files go to a new
// DravikServerStreamDAO each, which the facade does not keep. The facade does not offer
// getApps, getListSizeAsync_layoutName_queryFilter_delegate or
// downloadFileWithUrlAsync_saveLocation_delegate.
#include <memory>

#include "Classes/Server/DravikServerDAOProtocol.h"
#include "Classes/Server/DravikServerJsonDAO.h"

// This class does not override getApps, getListSizeAsync_layoutName_queryFilter_delegate or
// downloadFileWithUrlAsync_saveLocation_delegate. On the facade, getApps therefore returns
// nullptr. The other two call reportNotSupported, which sends code "99" to the delegate and falls
// back to DKAppEnvironment::presentError when the delegate is gone or returns false.
class DravikServerDAO : public DravikServerDAOProtocol {
public:
    // Returns the single facade. With the constructor private and copies deleted, this reference
    // is the only way callers get one, so every screen works through the same object.
    static DravikServerDAO& sharedInstance();

    // A new JSON request, kept as the latest in place of the previous one.
    static std::shared_ptr<DravikServerJsonDAO> jsonDAO();
    // The latest JSON request made (null before the first).
    static std::shared_ptr<DravikServerJsonDAO> latestJsonDAO();

    // Deleted so that no second facade can be copied from the reference sharedInstance hands out.
    DravikServerDAO(const DravikServerDAO&) = delete;
    // Assignment is deleted as well, so the one instance can never be overwritten from another.
    DravikServerDAO& operator=(const DravikServerDAO&) = delete;

    // ---- answered from the layout cache when it can ----
    void getAppsAsync(DKServer2ViewDelegateRef delegate) override;
    base::Value getMenuOfApp(const base::Value& appId) override;
    // Only the Async forms of the layout requests, getAppsAsync aside, take otherParams. The
    // blocking getMenuOfApp, getSubMenu, getListConfig_layoutName,
    // getFormConfig_layoutName_editable and getReportConfig have no such parameter, so extra
    // options can only be sent with a delegate.
    void getMenuOfAppAsync_otherParams_delegate(const base::Value& appId, const base::Value& otherParams,
                                                DKServer2ViewDelegateRef delegate) override;
    base::Value getSubMenu(const base::Value& menuId) override;
    void getSubMenuAsync_otherParams_delegate(const base::Value& menuId, const base::Value& otherParams,
                                              DKServer2ViewDelegateRef delegate) override;
    base::Value getListConfig_layoutName(const base::Value& dataObject, const base::Value& layout) override;
    void getListConfigAsync_layoutName_otherParams_delegate(const base::Value& dataObject, const base::Value& layout,
                                                            const base::Value& otherParams,
                                                            DKServer2ViewDelegateRef delegate) override;
    // editable is a base::Value, not a bool, in both forms of the form layout request, and the
    // same holds for the form data requests.
    base::Value getFormConfig_layoutName_editable(const base::Value& dataObject, const base::Value& layout,
                                                  const base::Value& editable) override;
    void getFormConfigAsync_layoutName_editable_otherParams_delegate(const base::Value& dataObject,
                                                                     const base::Value& layout,
                                                                     const base::Value& editable,
                                                                     const base::Value& otherParams,
                                                                     DKServer2ViewDelegateRef delegate) override;
    base::Value getReportConfig(const base::Value& reportName) override;
    void getReportConfigAsync_otherParams_delegate(const base::Value& reportName, const base::Value& otherParams,
                                                   DKServer2ViewDelegateRef delegate) override;

    // ---- handed to a new JSON request ----
    void loginAsync_userId_password_imei_imsi_acode_delegate(const base::Value& partyId, const base::Value& userId,
                                                             const base::Value& password, const base::Value& imei,
                                                             const base::Value& imsi, const base::Value& acode,
                                                             DKServer2ViewDelegateRef delegate) override;
    // The first argument is partyId, which the method name leaves out. Both login forms take, in
    // order, partyId, userId, password, imei, imsi and acode.
    base::Value login_userId_password_imei_imsi_acode(const base::Value& partyId, const base::Value& userId,
                                                      const base::Value& password, const base::Value& imei,
                                                      const base::Value& imsi, const base::Value& acode) override;
    // Takes no delegate, so the caller is never told the outcome. The protocol's default body does
    // nothing at all.
    void logoutAsync() override;
    // Although the name lists only the delegate, the menu id is passed first.
    void getMenuConfigAsync_delegate(const base::Value& menuId, DKServer2ViewDelegateRef delegate) override;
    // page is an int here and in the Async form, while getCustomListAsync takes its page as a
    // base::Value.
    base::Value getListData_layoutName_queryFilter_page(const base::Value& dataObject, const base::Value& layout,
                                                        const base::Value& filter, int page) override;
    void getListDataAsync_layoutName_queryFilter_page_delegate(const base::Value& dataObject, const base::Value& layout,
                                                               const base::Value& filter, int page,
                                                               DKServer2ViewDelegateRef delegate) override;
    base::Value getFormData_layoutName_key_isEditable(const base::Value& dataObject, const base::Value& layout,
                                                      const base::Value& key, const base::Value& editable) override;
    void getFormDataAsync_layoutName_key_isEditable_delegate(const base::Value& dataObject, const base::Value& layout,
                                                             const base::Value& key, const base::Value& editable,
                                                             DKServer2ViewDelegateRef delegate) override;
    // buttonId comes first even though the name starts at buttonType. The save, delete and
    // service-by-record calls all share this leading buttonId.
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
    // The Async form adds serviceDefId and otherParams, neither of which the blocking
    // doServiceByRecord accepts.
    void doServiceByRecordAsync_buttonType_dataObjectName_records_serviceDefId_otherParams_delegate(
        const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
        const base::Value& records, const base::Value& serviceDefId, const base::Value& otherParams,
        DKServer2ViewDelegateRef delegate) override;
    // lookUpBack leads the arguments even though the name starts at dataObjectName. This request
    // has no blocking form.
    void calcAsync_dataObjectName_records_serviceDefId_delegate(const base::Value& lookUpBack,
                                                                const base::Value& dataObject,
                                                                const base::Value& records,
                                                                const base::Value& serviceDefId,
                                                                DKServer2ViewDelegateRef delegate) override;
    // Only the whole tree has a blocking form. Single nodes come only from getNodeAsync, which
    // also needs the tree id and a param value.
    base::Value getTree_queryFilter(const base::Value& treeId, const base::Value& filter) override;
    void getTreeAsync_queryFilter_delegate(const base::Value& treeId, const base::Value& filter,
                                           DKServer2ViewDelegateRef delegate) override;
    void getNodeAsync_treeId_queryFilter_param_delegate(const base::Value& nodeId, const base::Value& treeId,
                                                        const base::Value& filter, const base::Value& param,
                                                        DKServer2ViewDelegateRef delegate) override;
    // Takes the old password and then the new one. There is only an asynchronous form.
    void modifyPasswordAsync_password_delegate(const base::Value& oldPassword, const base::Value& password,
                                               DKServer2ViewDelegateRef delegate) override;
    // Unlike downloadFileAsync below, this download takes base::Value arguments and is grouped
    // with the JSON requests rather than the file transfers.
    void downloadAsync_dataFrom_param_delegate(const base::Value& actionType, const base::Value& dataFrom,
                                               const base::Value& fileParam,
                                               DKServer2ViewDelegateRef delegate) override;
    // data is a base::Value here, whereas uploadFileAsync takes a std::string dataFile and goes to
    // a file transfer instead.
    void uploadAsync_delegate(const base::Value& data, DKServer2ViewDelegateRef delegate) override;
    // Takes nothing but the delegate, so the file name can only arrive through it.
    void getUploadFileNameAsync(DKServer2ViewDelegateRef delegate) override;

    // ---- handed to a new file transfer (DravikServerStreamDAO), which keeps itself alive ----
    void uploadFileAsync_location_data_delegate(const std::string& actionType, const std::string& location,
                                                const std::string& dataFile, DKServer2ViewDelegateRef delegate) override;
    // Every argument except the int page is a std::string, as in uploadFileAsync. The facade keeps
    // no transfer, so two calls start two independent transfers.
    void downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
        const std::string& actionType, const std::string& dataFrom, const std::string& location,
        const std::string& fileName, int page, const std::string& type, const std::string& saveLocation,
        DKServer2ViewDelegateRef delegate) override;

    // key comes first even though the name starts at layoutName.
    void getCustomFormAsync_layoutName_queryFilter_otherParams_delegate(const base::Value& key,
                                                                        const base::Value& layout,
                                                                        const base::Value& filter,
                                                                        const base::Value& otherParams,
                                                                        DKServer2ViewDelegateRef delegate) override;
    // page is a base::Value here, unlike the int page of the list data requests.
    void getCustomListAsync_queryFilter_page_otherParams_delegate(const base::Value& layout, const base::Value& filter,
                                                                  const base::Value& page,
                                                                  const base::Value& otherParams,
                                                                  DKServer2ViewDelegateRef delegate) override;
    void getContactsAsync(DKServer2ViewDelegateRef delegate) override;
    // The contact id is a base::Value and page is an int.
    void downloadContact_page_delegate(const base::Value& contactId, int page,
                                       DKServer2ViewDelegateRef delegate) override;
    void uploadContact_records_delegate(const base::Value& contactId, const base::Value& records,
                                        DKServer2ViewDelegateRef delegate) override;
    // Takes the dataFrom and fileParam values that downloadAsync also sends after its actionType.
    void getFileList_fileParam_delegate(const base::Value& dataFrom, const base::Value& fileParam,
                                        DKServer2ViewDelegateRef delegate) override;

private:
    // Private, so only sharedInstance can create the facade. It is defaulted because the class
    // declares no fields of its own.
    DravikServerDAO() = default;
};
