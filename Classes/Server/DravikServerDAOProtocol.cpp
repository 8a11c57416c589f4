/*
 * Gives every protocol method a default body, so a subclass overrides only the requests it serves.
 * Each method that takes a delegate ignores its other arguments and calls reportNotSupported,
 * which sends code "99" with kNotSupportedMessage to the delegate, or to
 * DKAppEnvironment::presentError when the delegate is gone or declines it. Each blocking method
 * returns nullptr as its base::Value, and logoutAsync does nothing. DravikServerDAO overrides all
 * of these except getApps, getListSizeAsync_layoutName_queryFilter_delegate and
 * downloadFileWithUrlAsync_saveLocation_delegate, so for those three the facade runs the bodies
 * below.
 */
#include "Classes/Server/DravikServerDAOProtocol.h"

#include "Classes/Server/DKAppEnvironment.h"

// This text goes with code "99" in every not-supported report, to the delegate and to the fallback
// presenter alike. Changing it changes the message for every call a subclass leaves unimplemented.
const char* const DravikServerDAOProtocol::kNotSupportedMessage = "在手机应用不支持此项操作!";

// Delivers the error along one path only: the delegate gets the first chance, and presentError
// runs only when the delegate cannot be locked or its getServerError_returnMessage returns false.
// A delegate that handles the error therefore prevents a second, global display. Example: if the
// screen was released before the call, lock() yields nothing, so presentError("99",
// kNotSupportedMessage) runs.
void DravikServerDAOProtocol::reportNotSupported(const DKServer2ViewDelegateRef& delegate) {
    // The reference must be locked before use, and d is tested first, so a delegate that no longer
    // exists is never called.
    auto d = delegate.lock();
    // The delegate's return value decides the fallback: true means it dealt with the error, and
    // false sends the error on to presentError.
    if (d && d->getServerError_returnMessage("99", kNotSupportedMessage)) return;
    DKAppEnvironment::presentError("99", kNotSupportedMessage);
}

// Default asynchronous login: nothing is sent anywhere. The (void) casts keep the six unused
// arguments from raising compiler warnings.
void DravikServerDAOProtocol::loginAsync_userId_password_imei_imsi_acode_delegate(
    const base::Value& partyId, const base::Value& userId, const base::Value& password, const base::Value& imei,
    const base::Value& imsi, const base::Value& acode, DKServer2ViewDelegateRef delegate) {
    (void)partyId, (void)userId, (void)password, (void)imei, (void)imsi, (void)acode;
    reportNotSupported(delegate);
}

// Blocking login has no delegate, so this default reports no error. The caller gets only nullptr
// and can tell the call failed only from that value.
base::Value DravikServerDAOProtocol::login_userId_password_imei_imsi_acode(
    const base::Value& partyId, const base::Value& userId, const base::Value& password, const base::Value& imei,
    const base::Value& imsi, const base::Value& acode) {
    (void)partyId, (void)userId, (void)password, (void)imei, (void)imsi, (void)acode;
    return nullptr;
}

// There is no delegate to inform, so a subclass that keeps this default makes logout a silent
// no-op.
void DravikServerDAOProtocol::logoutAsync() {}

// The facade does not declare getApps, so DravikServerDAO::sharedInstance().getApps() ends here
// and returns nullptr without reporting anything.
base::Value DravikServerDAOProtocol::getApps() { return nullptr; }

// A subclass that does not override the asynchronous app list gets code "99" delivered to its
// delegate.
void DravikServerDAOProtocol::getAppsAsync(DKServer2ViewDelegateRef delegate) { reportNotSupported(delegate); }

// The app id is ignored, and nullptr comes back with no error raised.
base::Value DravikServerDAOProtocol::getMenuOfApp(const base::Value& appId) {
    (void)appId;
    return nullptr;
}

void DravikServerDAOProtocol::getMenuOfAppAsync_otherParams_delegate(const base::Value& appId,
                                                                     const base::Value& otherParams,
                                                                     DKServer2ViewDelegateRef delegate) {
    (void)appId, (void)otherParams;
    reportNotSupported(delegate);
}

base::Value DravikServerDAOProtocol::getSubMenu(const base::Value& menuId) {
    (void)menuId;
    return nullptr;
}

// The menu id and otherParams are both ignored, and only the delegate is used.
void DravikServerDAOProtocol::getSubMenuAsync_otherParams_delegate(const base::Value& menuId,
                                                                   const base::Value& otherParams,
                                                                   DKServer2ViewDelegateRef delegate) {
    (void)menuId, (void)otherParams;
    reportNotSupported(delegate);
}

// The menu id is unused, and the delegate receives code "99".
void DravikServerDAOProtocol::getMenuConfigAsync_delegate(const base::Value& menuId,
                                                          DKServer2ViewDelegateRef delegate) {
    (void)menuId;
    reportNotSupported(delegate);
}

// DravikServerDAO does not override this, so every list-size request made through the facade ends
// here and reports code "99" instead of reaching the server.
void DravikServerDAOProtocol::getListSizeAsync_layoutName_queryFilter_delegate(const base::Value& dataObject,
                                                                               const base::Value& layout,
                                                                               const base::Value& filter,
                                                                               DKServer2ViewDelegateRef delegate) {
    (void)dataObject, (void)layout, (void)filter;
    reportNotSupported(delegate);
}

base::Value DravikServerDAOProtocol::getListConfig_layoutName(const base::Value& dataObject,
                                                              const base::Value& layout) {
    (void)dataObject, (void)layout;
    return nullptr;
}

void DravikServerDAOProtocol::getListConfigAsync_layoutName_otherParams_delegate(const base::Value& dataObject,
                                                                                 const base::Value& layout,
                                                                                 const base::Value& otherParams,
                                                                                 DKServer2ViewDelegateRef delegate) {
    (void)dataObject, (void)layout, (void)otherParams;
    reportNotSupported(delegate);
}

// page is an int and, like the other arguments, is unused by this default.
base::Value DravikServerDAOProtocol::getListData_layoutName_queryFilter_page(const base::Value& dataObject,
                                                                             const base::Value& layout,
                                                                             const base::Value& filter, int page) {
    (void)dataObject, (void)layout, (void)filter, (void)page;
    return nullptr;
}

void DravikServerDAOProtocol::getListDataAsync_layoutName_queryFilter_page_delegate(const base::Value& dataObject,
                                                                                    const base::Value& layout,
                                                                                    const base::Value& filter, int page,
                                                                                    DKServer2ViewDelegateRef delegate) {
    (void)dataObject, (void)layout, (void)filter, (void)page;
    reportNotSupported(delegate);
}

base::Value DravikServerDAOProtocol::getFormConfig_layoutName_editable(const base::Value& dataObject,
                                                                       const base::Value& layout,
                                                                       const base::Value& editable) {
    (void)dataObject, (void)layout, (void)editable;
    return nullptr;
}

// All four layout arguments are ignored, and the delegate hears code "99".
void DravikServerDAOProtocol::getFormConfigAsync_layoutName_editable_otherParams_delegate(
    const base::Value& dataObject, const base::Value& layout, const base::Value& editable,
    const base::Value& otherParams, DKServer2ViewDelegateRef delegate) {
    (void)dataObject, (void)layout, (void)editable, (void)otherParams;
    reportNotSupported(delegate);
}

base::Value DravikServerDAOProtocol::getFormData_layoutName_key_isEditable(const base::Value& dataObject,
                                                                           const base::Value& layout,
                                                                           const base::Value& key,
                                                                           const base::Value& editable) {
    (void)dataObject, (void)layout, (void)key, (void)editable;
    return nullptr;
}

void DravikServerDAOProtocol::getFormDataAsync_layoutName_key_isEditable_delegate(const base::Value& dataObject,
                                                                                  const base::Value& layout,
                                                                                  const base::Value& key,
                                                                                  const base::Value& editable,
                                                                                  DKServer2ViewDelegateRef delegate) {
    (void)dataObject, (void)layout, (void)key, (void)editable;
    reportNotSupported(delegate);
}

// This blocking save default stores nothing, and nullptr comes back with no error raised.
base::Value DravikServerDAOProtocol::saveFormData_buttonType_dataObjectName_formData(const base::Value& buttonId,
                                                                                     const base::Value& buttonType,
                                                                                     const base::Value& dataObject,
                                                                                     const base::Value& formData) {
    (void)buttonId, (void)buttonType, (void)dataObject, (void)formData;
    return nullptr;
}

void DravikServerDAOProtocol::saveFormDataAsync_buttonType_dataObjectName_formData_otherParams_delegate(
    const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
    const base::Value& formData, const base::Value& otherParams, DKServer2ViewDelegateRef delegate) {
    (void)buttonId, (void)buttonType, (void)dataObject, (void)formData, (void)otherParams;
    reportNotSupported(delegate);
}

base::Value DravikServerDAOProtocol::deleteData_buttonType_dataObjectName_keys(const base::Value& buttonId,
                                                                               const base::Value& buttonType,
                                                                               const base::Value& dataObject,
                                                                               const base::Value& keys) {
    (void)buttonId, (void)buttonType, (void)dataObject, (void)keys;
    return nullptr;
}

// No keys are deleted. The delegate is told the operation is not supported.
void DravikServerDAOProtocol::deleteDataAsync_buttonType_dataObjectName_keys_otherParams_delegate(
    const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject, const base::Value& keys,
    const base::Value& otherParams, DKServer2ViewDelegateRef delegate) {
    (void)buttonId, (void)buttonType, (void)dataObject, (void)keys, (void)otherParams;
    reportNotSupported(delegate);
}

base::Value DravikServerDAOProtocol::doServiceByRecord_buttonType_dataObjectName_records(const base::Value& buttonId,
                                                                                         const base::Value& buttonType,
                                                                                         const base::Value& dataObject,
                                                                                         const base::Value& records) {
    (void)buttonId, (void)buttonType, (void)dataObject, (void)records;
    return nullptr;
}

// serviceDefId and otherParams exist only on this asynchronous form, and this default ignores them
// along with the records.
void DravikServerDAOProtocol::
    doServiceByRecordAsync_buttonType_dataObjectName_records_serviceDefId_otherParams_delegate(
        const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
        const base::Value& records, const base::Value& serviceDefId, const base::Value& otherParams,
        DKServer2ViewDelegateRef delegate) {
    (void)buttonId, (void)buttonType, (void)dataObject, (void)records, (void)serviceDefId, (void)otherParams;
    reportNotSupported(delegate);
}

// calc has only this asynchronous default and no blocking counterpart.
void DravikServerDAOProtocol::calcAsync_dataObjectName_records_serviceDefId_delegate(
    const base::Value& lookUpBack, const base::Value& dataObject, const base::Value& records,
    const base::Value& serviceDefId, DKServer2ViewDelegateRef delegate) {
    (void)lookUpBack, (void)dataObject, (void)records, (void)serviceDefId;
    reportNotSupported(delegate);
}

base::Value DravikServerDAOProtocol::getTree_queryFilter(const base::Value& treeId, const base::Value& filter) {
    (void)treeId, (void)filter;
    return nullptr;
}

// The tree id and filter are unused, and the delegate receives code "99".
void DravikServerDAOProtocol::getTreeAsync_queryFilter_delegate(const base::Value& treeId, const base::Value& filter,
                                                                DKServer2ViewDelegateRef delegate) {
    (void)treeId, (void)filter;
    reportNotSupported(delegate);
}

// Node requests also carry the tree id and a param value, and all of them are ignored here.
void DravikServerDAOProtocol::getNodeAsync_treeId_queryFilter_param_delegate(const base::Value& nodeId,
                                                                             const base::Value& treeId,
                                                                             const base::Value& filter,
                                                                             const base::Value& param,
                                                                             DKServer2ViewDelegateRef delegate) {
    (void)nodeId, (void)treeId, (void)filter, (void)param;
    reportNotSupported(delegate);
}

base::Value DravikServerDAOProtocol::getReportConfig(const base::Value& reportName) {
    (void)reportName;
    return nullptr;
}

// The report name and otherParams are ignored, and only the not-supported report is sent.
void DravikServerDAOProtocol::getReportConfigAsync_otherParams_delegate(const base::Value& reportName,
                                                                        const base::Value& otherParams,
                                                                        DKServer2ViewDelegateRef delegate) {
    (void)reportName, (void)otherParams;
    reportNotSupported(delegate);
}

// Neither the old nor the new password is used or stored by this default.
void DravikServerDAOProtocol::modifyPasswordAsync_password_delegate(const base::Value& oldPassword,
                                                                    const base::Value& password,
                                                                    DKServer2ViewDelegateRef delegate) {
    (void)oldPassword, (void)password;
    reportNotSupported(delegate);
}

void DravikServerDAOProtocol::downloadAsync_dataFrom_param_delegate(const base::Value& actionType,
                                                                    const base::Value& dataFrom,
                                                                    const base::Value& fileParam,
                                                                    DKServer2ViewDelegateRef delegate) {
    (void)actionType, (void)dataFrom, (void)fileParam;
    reportNotSupported(delegate);
}

// Not overridden by DravikServerDAO, so a download by URL through the facade always reports code
// "99". The URL and save location are never read.
void DravikServerDAOProtocol::downloadFileWithUrlAsync_saveLocation_delegate(const std::string& url,
                                                                             const std::string& saveLocation,
                                                                             DKServer2ViewDelegateRef delegate) {
    (void)url, (void)saveLocation;
    reportNotSupported(delegate);
}

// The upload data is ignored, and the delegate receives code "99".
void DravikServerDAOProtocol::uploadAsync_delegate(const base::Value& data, DKServer2ViewDelegateRef delegate) {
    (void)data;
    reportNotSupported(delegate);
}

// Takes only the delegate, which receives the not-supported report.
void DravikServerDAOProtocol::getUploadFileNameAsync(DKServer2ViewDelegateRef delegate) {
    reportNotSupported(delegate);
}

// This default uses none of the three strings and makes no file transfer.
void DravikServerDAOProtocol::uploadFileAsync_location_data_delegate(const std::string& actionType,
                                                                     const std::string& location,
                                                                     const std::string& dataFile,
                                                                     DKServer2ViewDelegateRef delegate) {
    (void)actionType, (void)location, (void)dataFile;
    reportNotSupported(delegate);
}

// The seven transfer arguments, page included, are ignored, and only the delegate is used.
void DravikServerDAOProtocol::downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
    const std::string& actionType, const std::string& dataFrom, const std::string& location,
    const std::string& fileName, int page, const std::string& type, const std::string& saveLocation,
    DKServer2ViewDelegateRef delegate) {
    (void)actionType, (void)dataFrom, (void)location, (void)fileName, (void)page, (void)type, (void)saveLocation;
    reportNotSupported(delegate);
}

void DravikServerDAOProtocol::getCustomFormAsync_layoutName_queryFilter_otherParams_delegate(
    const base::Value& key, const base::Value& layout, const base::Value& filter, const base::Value& otherParams,
    DKServer2ViewDelegateRef delegate) {
    (void)key, (void)layout, (void)filter, (void)otherParams;
    reportNotSupported(delegate);
}

// page arrives as a base::Value here, unlike the int page of getListData, and it is ignored like
// the rest.
void DravikServerDAOProtocol::getCustomListAsync_queryFilter_page_otherParams_delegate(
    const base::Value& layout, const base::Value& filter, const base::Value& page, const base::Value& otherParams,
    DKServer2ViewDelegateRef delegate) {
    (void)layout, (void)filter, (void)page, (void)otherParams;
    reportNotSupported(delegate);
}

// The contact list default consists only of the not-supported report.
void DravikServerDAOProtocol::getContactsAsync(DKServer2ViewDelegateRef delegate) { reportNotSupported(delegate); }

void DravikServerDAOProtocol::downloadContact_page_delegate(const base::Value& contactId, int page,
                                                            DKServer2ViewDelegateRef delegate) {
    (void)contactId, (void)page;
    reportNotSupported(delegate);
}

// Neither the contact id nor the records are sent anywhere, and the delegate gets code "99".
void DravikServerDAOProtocol::uploadContact_records_delegate(const base::Value& contactId, const base::Value& records,
                                                             DKServer2ViewDelegateRef delegate) {
    (void)contactId, (void)records;
    reportNotSupported(delegate);
}

// The last default follows the same rule: dataFrom and fileParam are ignored, and
// reportNotSupported informs the delegate or the presenter.
void DravikServerDAOProtocol::getFileList_fileParam_delegate(const base::Value& dataFrom, const base::Value& fileParam,
                                                             DKServer2ViewDelegateRef delegate) {
    (void)dataFrom, (void)fileParam;
    reportNotSupported(delegate);
}
