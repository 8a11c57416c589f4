#pragma once
// DravikServerDAOProtocol: the server operations of the client, shared by the facade
// (DravikServerDAO), the JSON request (DravikServerJsonDAO), the file-transfer request and the
// layout cache (DravikServerConfigCache). Each class overrides the operations it carries out.
//
// Asynchronous operations (names ending in "Async", and the three whose last argument is the
// delegate) return at once and report to the delegate given last; logoutAsync tells nobody. The
// others are synchronous and return the reply's "res" (null when there is none or on failure).
//
// Arguments are values: texts, arrays or dictionaries as the server expects them. A null
// argument is an absent one: a request's parameters end at the first absent argument, so callers
// pass "" when they have no value. Extra values ("otherParams") are kept for the request's
// authorisation hook and never sent.
//
// An operation a class does not carry out answers as follows: an asynchronous one reports
// "not supported" (code "99") to its delegate, or through the error presenter when the delegate
// does not answer; a synchronous one returns null; logoutAsync does nothing.
#include <memory>
#include <string>

#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Platform/Base/Value.h"

using DKServer2ViewDelegateRef = std::weak_ptr<DKServer2ViewDelegate>;

class DravikServerDAOProtocol {
public:
    virtual ~DravikServerDAOProtocol() = default;

    // The text reported by operations a class does not carry out.
    static const char* const kNotSupportedMessage;

    // ---- login ----
    virtual void loginAsync_userId_password_imei_imsi_acode_delegate(
        const base::Value& partyId, const base::Value& userId, const base::Value& password, const base::Value& imei,
        const base::Value& imsi, const base::Value& acode, DKServer2ViewDelegateRef delegate);
    virtual base::Value login_userId_password_imei_imsi_acode(const base::Value& partyId, const base::Value& userId,
                                                              const base::Value& password, const base::Value& imei,
                                                              const base::Value& imsi, const base::Value& acode);
    virtual void logoutAsync();

    // ---- applications and menus ----
    virtual base::Value getApps();
    virtual void getAppsAsync(DKServer2ViewDelegateRef delegate);
    virtual base::Value getMenuOfApp(const base::Value& appId);
    virtual void getMenuOfAppAsync_otherParams_delegate(const base::Value& appId, const base::Value& otherParams,
                                                        DKServer2ViewDelegateRef delegate);
    virtual base::Value getSubMenu(const base::Value& menuId);
    virtual void getSubMenuAsync_otherParams_delegate(const base::Value& menuId, const base::Value& otherParams,
                                                      DKServer2ViewDelegateRef delegate);
    virtual void getMenuConfigAsync_delegate(const base::Value& menuId, DKServer2ViewDelegateRef delegate);

    // ---- lists ----
    virtual void getListSizeAsync_layoutName_queryFilter_delegate(const base::Value& dataObject,
                                                                  const base::Value& layout, const base::Value& filter,
                                                                  DKServer2ViewDelegateRef delegate);
    virtual base::Value getListConfig_layoutName(const base::Value& dataObject, const base::Value& layout);
    virtual void getListConfigAsync_layoutName_otherParams_delegate(const base::Value& dataObject,
                                                                    const base::Value& layout,
                                                                    const base::Value& otherParams,
                                                                    DKServer2ViewDelegateRef delegate);
    virtual base::Value getListData_layoutName_queryFilter_page(const base::Value& dataObject,
                                                                const base::Value& layout, const base::Value& filter,
                                                                int page);
    virtual void getListDataAsync_layoutName_queryFilter_page_delegate(const base::Value& dataObject,
                                                                       const base::Value& layout,
                                                                       const base::Value& filter, int page,
                                                                       DKServer2ViewDelegateRef delegate);

    // ---- forms ----
    virtual base::Value getFormConfig_layoutName_editable(const base::Value& dataObject, const base::Value& layout,
                                                          const base::Value& editable);
    virtual void getFormConfigAsync_layoutName_editable_otherParams_delegate(const base::Value& dataObject,
                                                                             const base::Value& layout,
                                                                             const base::Value& editable,
                                                                             const base::Value& otherParams,
                                                                             DKServer2ViewDelegateRef delegate);
    virtual base::Value getFormData_layoutName_key_isEditable(const base::Value& dataObject, const base::Value& layout,
                                                              const base::Value& key, const base::Value& editable);
    virtual void getFormDataAsync_layoutName_key_isEditable_delegate(const base::Value& dataObject,
                                                                     const base::Value& layout, const base::Value& key,
                                                                     const base::Value& editable,
                                                                     DKServer2ViewDelegateRef delegate);
    virtual base::Value saveFormData_buttonType_dataObjectName_formData(const base::Value& buttonId,
                                                                        const base::Value& buttonType,
                                                                        const base::Value& dataObject,
                                                                        const base::Value& formData);
    virtual void saveFormDataAsync_buttonType_dataObjectName_formData_otherParams_delegate(
        const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
        const base::Value& formData, const base::Value& otherParams, DKServer2ViewDelegateRef delegate);
    virtual base::Value deleteData_buttonType_dataObjectName_keys(const base::Value& buttonId,
                                                                  const base::Value& buttonType,
                                                                  const base::Value& dataObject,
                                                                  const base::Value& keys);
    virtual void deleteDataAsync_buttonType_dataObjectName_keys_otherParams_delegate(
        const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
        const base::Value& keys, const base::Value& otherParams, DKServer2ViewDelegateRef delegate);
    virtual base::Value doServiceByRecord_buttonType_dataObjectName_records(const base::Value& buttonId,
                                                                            const base::Value& buttonType,
                                                                            const base::Value& dataObject,
                                                                            const base::Value& records);
    virtual void doServiceByRecordAsync_buttonType_dataObjectName_records_serviceDefId_otherParams_delegate(
        const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
        const base::Value& records, const base::Value& serviceDefId, const base::Value& otherParams,
        DKServer2ViewDelegateRef delegate);
    virtual void calcAsync_dataObjectName_records_serviceDefId_delegate(const base::Value& lookUpBack,
                                                                        const base::Value& dataObject,
                                                                        const base::Value& records,
                                                                        const base::Value& serviceDefId,
                                                                        DKServer2ViewDelegateRef delegate);

    // ---- trees ----
    virtual base::Value getTree_queryFilter(const base::Value& treeId, const base::Value& filter);
    virtual void getTreeAsync_queryFilter_delegate(const base::Value& treeId, const base::Value& filter,
                                                   DKServer2ViewDelegateRef delegate);
    virtual void getNodeAsync_treeId_queryFilter_param_delegate(const base::Value& nodeId, const base::Value& treeId,
                                                                const base::Value& filter, const base::Value& param,
                                                                DKServer2ViewDelegateRef delegate);

    // ---- reports, password ----
    virtual base::Value getReportConfig(const base::Value& reportName);
    virtual void getReportConfigAsync_otherParams_delegate(const base::Value& reportName,
                                                           const base::Value& otherParams,
                                                           DKServer2ViewDelegateRef delegate);
    virtual void modifyPasswordAsync_password_delegate(const base::Value& oldPassword, const base::Value& password,
                                                       DKServer2ViewDelegateRef delegate);

    // ---- files ----
    virtual void downloadAsync_dataFrom_param_delegate(const base::Value& actionType, const base::Value& dataFrom,
                                                       const base::Value& fileParam, DKServer2ViewDelegateRef delegate);
    // A plain GET of `url` into the existing local file `saveLocation`.
    virtual void downloadFileWithUrlAsync_saveLocation_delegate(const std::string& url, const std::string& saveLocation,
                                                                DKServer2ViewDelegateRef delegate);
    virtual void uploadAsync_delegate(const base::Value& data, DKServer2ViewDelegateRef delegate);
    virtual void getUploadFileNameAsync(DKServer2ViewDelegateRef delegate);
    // Sends the bytes of the file `dataFile` to the server location that "getUploadFileName" issued.
    virtual void uploadFileAsync_location_data_delegate(const std::string& actionType, const std::string& location,
                                                        const std::string& dataFile, DKServer2ViewDelegateRef delegate);
    // Fetches a file (or, with page > 0, one page of it) into the existing local file
    // `saveLocation`; `type` "" for none.
    virtual void downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
        const std::string& actionType, const std::string& dataFrom, const std::string& location,
        const std::string& fileName, int page, const std::string& type, const std::string& saveLocation,
        DKServer2ViewDelegateRef delegate);

    // ---- custom screens ----
    virtual void getCustomFormAsync_layoutName_queryFilter_otherParams_delegate(const base::Value& key,
                                                                                const base::Value& layout,
                                                                                const base::Value& filter,
                                                                                const base::Value& otherParams,
                                                                                DKServer2ViewDelegateRef delegate);
    // `page` is the page as text ("%d").
    virtual void getCustomListAsync_queryFilter_page_otherParams_delegate(const base::Value& layout,
                                                                          const base::Value& filter,
                                                                          const base::Value& page,
                                                                          const base::Value& otherParams,
                                                                          DKServer2ViewDelegateRef delegate);

    // ---- contacts and file lists ----
    virtual void getContactsAsync(DKServer2ViewDelegateRef delegate);
    virtual void downloadContact_page_delegate(const base::Value& contactId, int page,
                                               DKServer2ViewDelegateRef delegate);
    virtual void uploadContact_records_delegate(const base::Value& contactId, const base::Value& records,
                                                DKServer2ViewDelegateRef delegate);
    virtual void getFileList_fileParam_delegate(const base::Value& dataFrom, const base::Value& fileParam,
                                                DKServer2ViewDelegateRef delegate);

protected:
    // Reports kNotSupportedMessage with code "99" to `delegate`, else through the error presenter.
    static void reportNotSupported(const DKServer2ViewDelegateRef& delegate);
};
