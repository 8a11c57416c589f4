/*
 * Front for the server requests. Each call makes a fresh JSON request object through jsonDAO(), or
 * a stream request object for file transfers, and passes its arguments on unchanged. The layout
 * requests (apps, menus, list, form and report configurations) first look in
 * DravikServerConfigCache under a key built by the cache's own key functions, and answer from it
 * on a hit. On a miss, the new request is given a cache type and that same key. jsonDAO() also
 * records each new JSON request as the latest one, under a mutex, and latestJsonDAO() returns it.
 */
#include "Classes/Server/DravikServerDAO.h"

#include <mutex>

#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerStreamDAO.h"

namespace {

std::mutex gLatestMutex;
// The most recent request made by jsonDAO(). This pointer keeps it alive until the next call
// replaces it.
std::shared_ptr<DravikServerJsonDAO> gLatest;

// Every look-up below goes to the one process-wide cache instance.
DravikServerConfigCache& cache() { return DravikServerConfigCache::sharedInstance(); }

// A cache hit: the delegate hears the cached layout now. Answers whether there was a hit.
bool answerFromCache(const DravikServerConfigCache::Entry& hit, const DKServer2ViewDelegateRef& delegate) {
    // A miss returns false, so the caller goes on to send the request.
    if (!hit) return false;
    // On a hit, the delegate hears the answer inside the calling function, before it returns. A
    // delegate that is already gone hears nothing, yet the hit still counts, so no request is
    // sent.
    if (auto d = delegate.lock()) d->getDataFromServerSuccess(*hit);
    return true;
}

// A request that stores its answer under `key`, made once here for the look-up and the store.
std::shared_ptr<DravikServerJsonDAO> cachingDAO(const char* cacheType, std::string key) {
    // Made through jsonDAO(), so this request also becomes the latest one.
    auto dao = DravikServerDAO::jsonDAO();
    dao->setCacheType(cacheType);
    dao->setCacheKey(std::move(key));
    return dao;
}

}  // namespace

DravikServerDAO& DravikServerDAO::sharedInstance() {
    // Function-local static: one instance for the process, built on the first call.
    static DravikServerDAO instance;
    return instance;
}

std::shared_ptr<DravikServerJsonDAO> DravikServerDAO::jsonDAO() {
    auto dao = DravikServerJsonDAO::create();
    std::shared_ptr<DravikServerJsonDAO> previous;
    {
        std::lock_guard lock(gLatestMutex);
        // std::exchange stores the new request and takes out the old one in a single step under
        // the lock, so no caller sees the slot empty between requests.
        previous = std::exchange(gLatest, dao);
    }
    return dao;  // `previous` goes here, outside the lock (a running one keeps itself alive)
}

std::shared_ptr<DravikServerJsonDAO> DravikServerDAO::latestJsonDAO() {
    // Returns a shared_ptr copied under the lock. It is null before the first jsonDAO() call.
    std::lock_guard lock(gLatestMutex);
    return gLatest;
}

// ---- answered from the layout cache when it can ----

void DravikServerDAO::getAppsAsync(DKServer2ViewDelegateRef delegate) {
    // The apps list uses the fixed string "Apps:" as both its cache type and its key.
    if (answerFromCache(cache().findMenu("Apps:"), delegate)) return;
    cachingDAO("Apps:", "Apps:")->getAppsAsync(std::move(delegate));
}

base::Value DravikServerDAO::getMenuOfApp(const base::Value& appId) {
    const std::string key = DravikServerConfigCache::menuOfAppKey(appId);
    // A hit returns a copy of the cached value without creating a request. On a miss the same key
    // goes to the request, so an answer stored under it is found by this look-up next time.
    if (auto hit = cache().findMenu(key)) return *hit;
    return cachingDAO("MenuOfApp:", key)->getMenuOfApp(appId);
}

void DravikServerDAO::getMenuOfAppAsync_otherParams_delegate(const base::Value& appId, const base::Value& otherParams,
                                                             DKServer2ViewDelegateRef delegate) {
    // The key is not const here so that it can be moved into the request after the look-up.
    std::string key = DravikServerConfigCache::menuOfAppKey(appId);
    if (answerFromCache(cache().findMenu(key), delegate)) return;
    cachingDAO("MenuOfApp:", std::move(key))->getMenuOfAppAsync_otherParams_delegate(appId, otherParams, std::move(delegate));
}

base::Value DravikServerDAO::getSubMenu(const base::Value& menuId) {
    const std::string key = DravikServerConfigCache::subMenuKey(menuId);
    // Submenus share the Menu record with the apps and the app menus; only the "SubMenu:" prefix
    // in the key keeps them apart.
    if (auto hit = cache().findMenu(key)) return *hit;
    return cachingDAO("SubMenu:", key)->getSubMenu(menuId);
}

void DravikServerDAO::getSubMenuAsync_otherParams_delegate(const base::Value& menuId, const base::Value& otherParams,
                                                           DKServer2ViewDelegateRef delegate) {
    std::string key = DravikServerConfigCache::subMenuKey(menuId);
    if (answerFromCache(cache().findMenu(key), delegate)) return;
    cachingDAO("SubMenu:", std::move(key))->getSubMenuAsync_otherParams_delegate(menuId, otherParams, std::move(delegate));
}

base::Value DravikServerDAO::getListConfig_layoutName(const base::Value& dataObject, const base::Value& layout) {
    const std::string key = DravikServerConfigCache::listConfigKey(dataObject, layout);
    // findListLayout with the ready key does the same look-up as findListConfig without building
    // the key a second time.
    if (auto hit = cache().findListLayout(key)) return *hit;
    // The cache type "ListConfig:" has one colon, while keys from listConfigKey start with
    // "ListConfig::". Both strings are passed on as they are.
    return cachingDAO("ListConfig:", key)->getListConfig_layoutName(dataObject, layout);
}

void DravikServerDAO::getListConfigAsync_layoutName_otherParams_delegate(const base::Value& dataObject,
                                                                         const base::Value& layout,
                                                                         const base::Value& otherParams,
                                                                         DKServer2ViewDelegateRef delegate) {
    std::string key = DravikServerConfigCache::listConfigKey(dataObject, layout);
    // The async path builds the same key as the synchronous getListConfig_layoutName, so either
    // one can answer from an entry the other stored.
    if (answerFromCache(cache().findListLayout(key), delegate)) return;
    cachingDAO("ListConfig:", std::move(key))
        ->getListConfigAsync_layoutName_otherParams_delegate(dataObject, layout, otherParams, std::move(delegate));
}

base::Value DravikServerDAO::getFormConfig_layoutName_editable(const base::Value& dataObject, const base::Value& layout,
                                                               const base::Value& editable) {
    const std::string key = DravikServerConfigCache::formConfigKey(dataObject, layout, editable);
    // editable is part of the key, so the same data object and layout with a different editable
    // value is a separate entry and a separate request.
    if (auto hit = cache().findFormLayout(key)) return *hit;
    return cachingDAO("FormConfig:", key)->getFormConfig_layoutName_editable(dataObject, layout, editable);
}

void DravikServerDAO::getFormConfigAsync_layoutName_editable_otherParams_delegate(const base::Value& dataObject,
                                                                                  const base::Value& layout,
                                                                                  const base::Value& editable,
                                                                                  const base::Value& otherParams,
                                                                                  DKServer2ViewDelegateRef delegate) {
    std::string key = DravikServerConfigCache::formConfigKey(dataObject, layout, editable);
    if (answerFromCache(cache().findFormLayout(key), delegate)) return;
    cachingDAO("FormConfig:", std::move(key))
        ->getFormConfigAsync_layoutName_editable_otherParams_delegate(dataObject, layout, editable, otherParams,
                                                                      std::move(delegate));
}

base::Value DravikServerDAO::getReportConfig(const base::Value& reportName) {
    const std::string key = DravikServerConfigCache::reportConfigKey(reportName);
    // Report layouts are looked up in the ReportQueryLayout record only; the Menu and layout
    // records are never searched for them.
    if (auto hit = cache().findReportQueryLayout(key)) return *hit;
    return cachingDAO("ReportConfig:", key)->getReportConfig(reportName);
}

void DravikServerDAO::getReportConfigAsync_otherParams_delegate(const base::Value& reportName,
                                                                const base::Value& otherParams,
                                                                DKServer2ViewDelegateRef delegate) {
    std::string key = DravikServerConfigCache::reportConfigKey(reportName);
    // On a hit, the otherParams argument is not used at all, since no request is made.
    if (answerFromCache(cache().findReportQueryLayout(key), delegate)) return;
    cachingDAO("ReportConfig:", std::move(key))
        ->getReportConfigAsync_otherParams_delegate(reportName, otherParams, std::move(delegate));
}

// ---- handed to a new JSON request ----

void DravikServerDAO::loginAsync_userId_password_imei_imsi_acode_delegate(
    const base::Value& partyId, const base::Value& userId, const base::Value& password, const base::Value& imei,
    const base::Value& imsi, const base::Value& acode, DKServer2ViewDelegateRef delegate) {
    // Login is never answered from the cache. Each call makes a new request, which becomes the
    // latest.
    jsonDAO()->loginAsync_userId_password_imei_imsi_acode_delegate(partyId, userId, password, imei, imsi, acode,
                                                                   std::move(delegate));
}

base::Value DravikServerDAO::login_userId_password_imei_imsi_acode(const base::Value& partyId,
                                                                   const base::Value& userId,
                                                                   const base::Value& password, const base::Value& imei,
                                                                   const base::Value& imsi, const base::Value& acode) {
    // The synchronous login returns whatever the new request returns; nothing here changes it.
    return jsonDAO()->login_userId_password_imei_imsi_acode(partyId, userId, password, imei, imsi, acode);
}

// Makes a new request like every other call, so after a logout latestJsonDAO() returns the logout
// request.
void DravikServerDAO::logoutAsync() { jsonDAO()->logoutAsync(); }

void DravikServerDAO::getMenuConfigAsync_delegate(const base::Value& menuId, DKServer2ViewDelegateRef delegate) {
    // The menu configuration goes to the server on every call, unlike getMenuOfApp and getSubMenu,
    // which look in the cache first.
    jsonDAO()->getMenuConfigAsync_delegate(menuId, std::move(delegate));
}

base::Value DravikServerDAO::getListData_layoutName_queryFilter_page(const base::Value& dataObject,
                                                                     const base::Value& layout,
                                                                     const base::Value& filter, int page) {
    // List data is not cached; only list layouts are.
    return jsonDAO()->getListData_layoutName_queryFilter_page(dataObject, layout, filter, page);
}

void DravikServerDAO::getListDataAsync_layoutName_queryFilter_page_delegate(const base::Value& dataObject,
                                                                            const base::Value& layout,
                                                                            const base::Value& filter, int page,
                                                                            DKServer2ViewDelegateRef delegate) {
    // Each page is a new request, so two pages asked for in turn are two request objects, and only
    // the second stays as the latest.
    jsonDAO()->getListDataAsync_layoutName_queryFilter_page_delegate(dataObject, layout, filter, page,
                                                                     std::move(delegate));
}

base::Value DravikServerDAO::getFormData_layoutName_key_isEditable(const base::Value& dataObject,
                                                                   const base::Value& layout, const base::Value& key,
                                                                   const base::Value& editable) {
    // Form data is fetched on every call; only form layouts are cached.
    return jsonDAO()->getFormData_layoutName_key_isEditable(dataObject, layout, key, editable);
}

void DravikServerDAO::getFormDataAsync_layoutName_key_isEditable_delegate(const base::Value& dataObject,
                                                                          const base::Value& layout,
                                                                          const base::Value& key,
                                                                          const base::Value& editable,
                                                                          DKServer2ViewDelegateRef delegate) {
    jsonDAO()->getFormDataAsync_layoutName_key_isEditable_delegate(dataObject, layout, key, editable,
                                                                   std::move(delegate));
}

base::Value DravikServerDAO::saveFormData_buttonType_dataObjectName_formData(const base::Value& buttonId,
                                                                             const base::Value& buttonType,
                                                                             const base::Value& dataObject,
                                                                             const base::Value& formData) {
    // Saves go straight to a new request, and the layout cache is neither read nor changed here.
    return jsonDAO()->saveFormData_buttonType_dataObjectName_formData(buttonId, buttonType, dataObject, formData);
}

void DravikServerDAO::saveFormDataAsync_buttonType_dataObjectName_formData_otherParams_delegate(
    const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
    const base::Value& formData, const base::Value& otherParams, DKServer2ViewDelegateRef delegate) {
    jsonDAO()->saveFormDataAsync_buttonType_dataObjectName_formData_otherParams_delegate(
        buttonId, buttonType, dataObject, formData, otherParams, std::move(delegate));
}

base::Value DravikServerDAO::deleteData_buttonType_dataObjectName_keys(const base::Value& buttonId,
                                                                       const base::Value& buttonType,
                                                                       const base::Value& dataObject,
                                                                       const base::Value& keys) {
    // Deletes are forwarded in the same way, with their keys passed on untouched.
    return jsonDAO()->deleteData_buttonType_dataObjectName_keys(buttonId, buttonType, dataObject, keys);
}

void DravikServerDAO::deleteDataAsync_buttonType_dataObjectName_keys_otherParams_delegate(
    const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject, const base::Value& keys,
    const base::Value& otherParams, DKServer2ViewDelegateRef delegate) {
    jsonDAO()->deleteDataAsync_buttonType_dataObjectName_keys_otherParams_delegate(
        buttonId, buttonType, dataObject, keys, otherParams, std::move(delegate));
}

base::Value DravikServerDAO::doServiceByRecord_buttonType_dataObjectName_records(const base::Value& buttonId,
                                                                                 const base::Value& buttonType,
                                                                                 const base::Value& dataObject,
                                                                                 const base::Value& records) {
    // The synchronous service call returns the new request's result as it comes.
    return jsonDAO()->doServiceByRecord_buttonType_dataObjectName_records(buttonId, buttonType, dataObject, records);
}

void DravikServerDAO::doServiceByRecordAsync_buttonType_dataObjectName_records_serviceDefId_otherParams_delegate(
    const base::Value& buttonId, const base::Value& buttonType, const base::Value& dataObject,
    const base::Value& records, const base::Value& serviceDefId, const base::Value& otherParams,
    DKServer2ViewDelegateRef delegate) {
    // serviceDefId and otherParams are passed on as given, without checks here.
    jsonDAO()->doServiceByRecordAsync_buttonType_dataObjectName_records_serviceDefId_otherParams_delegate(
        buttonId, buttonType, dataObject, records, serviceDefId, otherParams, std::move(delegate));
}

void DravikServerDAO::calcAsync_dataObjectName_records_serviceDefId_delegate(const base::Value& lookUpBack,
                                                                             const base::Value& dataObject,
                                                                             const base::Value& records,
                                                                             const base::Value& serviceDefId,
                                                                             DKServer2ViewDelegateRef delegate) {
    // The calculation request is forwarded with its arguments in the order they were given.
    jsonDAO()->calcAsync_dataObjectName_records_serviceDefId_delegate(lookUpBack, dataObject, records, serviceDefId,
                                                                      std::move(delegate));
}

base::Value DravikServerDAO::getTree_queryFilter(const base::Value& treeId, const base::Value& filter) {
    // Trees are not cached, neither the whole tree nor single nodes.
    return jsonDAO()->getTree_queryFilter(treeId, filter);
}

void DravikServerDAO::getTreeAsync_queryFilter_delegate(const base::Value& treeId, const base::Value& filter,
                                                        DKServer2ViewDelegateRef delegate) {
    jsonDAO()->getTreeAsync_queryFilter_delegate(treeId, filter, std::move(delegate));
}

void DravikServerDAO::getNodeAsync_treeId_queryFilter_param_delegate(const base::Value& nodeId,
                                                                     const base::Value& treeId,
                                                                     const base::Value& filter,
                                                                     const base::Value& param,
                                                                     DKServer2ViewDelegateRef delegate) {
    // A node request carries the tree id and filter again with each call, as nothing here
    // remembers them.
    jsonDAO()->getNodeAsync_treeId_queryFilter_param_delegate(nodeId, treeId, filter, param, std::move(delegate));
}

void DravikServerDAO::modifyPasswordAsync_password_delegate(const base::Value& oldPassword, const base::Value& password,
                                                            DKServer2ViewDelegateRef delegate) {
    jsonDAO()->modifyPasswordAsync_password_delegate(oldPassword, password, std::move(delegate));
}

void DravikServerDAO::downloadAsync_dataFrom_param_delegate(const base::Value& actionType, const base::Value& dataFrom,
                                                            const base::Value& fileParam,
                                                            DKServer2ViewDelegateRef delegate) {
    // This download is a JSON request, unlike downloadFileAsync, which uses a stream request.
    jsonDAO()->downloadAsync_dataFrom_param_delegate(actionType, dataFrom, fileParam, std::move(delegate));
}

void DravikServerDAO::uploadAsync_delegate(const base::Value& data, DKServer2ViewDelegateRef delegate) {
    // Uploads made through the JSON request take the data as a value.
    jsonDAO()->uploadAsync_delegate(data, std::move(delegate));
}

void DravikServerDAO::getUploadFileNameAsync(DKServer2ViewDelegateRef delegate) {
    jsonDAO()->getUploadFileNameAsync(std::move(delegate));
}

void DravikServerDAO::uploadFileAsync_location_data_delegate(const std::string& actionType, const std::string& location,
                                                             const std::string& dataFile,
                                                             DKServer2ViewDelegateRef delegate) {
    // File uploads use a new stream request. It is not recorded as the latest, so latestJsonDAO()
    // still returns the last JSON request.
    DravikServerStreamDAO::create()->uploadFileAsync_location_data_delegate(actionType, location, dataFile,
                                                                            std::move(delegate));
}

void DravikServerDAO::downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
    const std::string& actionType, const std::string& dataFrom, const std::string& location,
    const std::string& fileName, int page, const std::string& type, const std::string& saveLocation,
    DKServer2ViewDelegateRef delegate) {
    // File downloads also go through a stream request that nothing here keeps.
    DravikServerStreamDAO::create()->downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
        actionType, dataFrom, location, fileName, page, type, saveLocation, std::move(delegate));
}

void DravikServerDAO::getCustomFormAsync_layoutName_queryFilter_otherParams_delegate(
    const base::Value& key, const base::Value& layout, const base::Value& filter, const base::Value& otherParams,
    DKServer2ViewDelegateRef delegate) {
    // Custom forms are not cached, although they name a layout.
    jsonDAO()->getCustomFormAsync_layoutName_queryFilter_otherParams_delegate(key, layout, filter, otherParams,
                                                                              std::move(delegate));
}

void DravikServerDAO::getCustomListAsync_queryFilter_page_otherParams_delegate(const base::Value& layout,
                                                                               const base::Value& filter,
                                                                               const base::Value& page,
                                                                               const base::Value& otherParams,
                                                                               DKServer2ViewDelegateRef delegate) {
    // page is passed on as a value here, not as an int as in getListData.
    jsonDAO()->getCustomListAsync_queryFilter_page_otherParams_delegate(layout, filter, page, otherParams,
                                                                        std::move(delegate));
}

void DravikServerDAO::getContactsAsync(DKServer2ViewDelegateRef delegate) {
    // Contacts are fetched through a new JSON request on every call.
    jsonDAO()->getContactsAsync(std::move(delegate));
}

void DravikServerDAO::downloadContact_page_delegate(const base::Value& contactId, int page,
                                                    DKServer2ViewDelegateRef delegate) {
    // Each page of a contact is a separate request.
    jsonDAO()->downloadContact_page_delegate(contactId, page, std::move(delegate));
}

void DravikServerDAO::uploadContact_records_delegate(const base::Value& contactId, const base::Value& records,
                                                     DKServer2ViewDelegateRef delegate) {
    // Contact records are forwarded unchanged.
    jsonDAO()->uploadContact_records_delegate(contactId, records, std::move(delegate));
}

void DravikServerDAO::getFileList_fileParam_delegate(const base::Value& dataFrom, const base::Value& fileParam,
                                                     DKServer2ViewDelegateRef delegate) {
    // File lists go through a new JSON request like the other calls, so this request becomes the
    // latest.
    jsonDAO()->getFileList_fileParam_delegate(dataFrom, fileParam, std::move(delegate));
}
