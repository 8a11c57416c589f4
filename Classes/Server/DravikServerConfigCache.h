#pragma once
// DravikServerConfigCache: the layouts the server sent (applications, menus, list, form, look-up
// and report layouts), kept in memory while the user works and in six files in the Documents
// folder between logins.
//
//   Config             "Config.plist"             {"timeStamp", "server", "party", "user"}
//   Menu               "Menu.plist"               "Apps:", "MenuOfApp:<id>", "SubMenu:<id>"
//   ListLayout         "ListLayout.plist"         "ListConfig::<dto>:<layout>"
//   FormLayout         "FormLayout.plist"         "FormConfig::<dto>:<layout>:<editable>"
//   LookupConfig       "LookupConfig.plist"       filled through addLookupConfig_forKey
//   ReportQueryLayout  "ReportQueryLayout.plist"  "ReportConfig::<name>"
//
// Each record is a dictionary or absent; a look-up in an absent record misses. A login loads the
// records back only when the server's layout time stamp, the server, the member and the user are
// those the files were saved with; otherwise the caches start empty for the new four values.
// Saving writes each record and drops it from memory, so the next login reads the files again.
//
// Each layout record is stored as a property list whose values are the layouts' JSON texts, so
// nulls in a layout come back unchanged. The five layout records are written before
// "Config.plist"; when one of them cannot be written, "Config.plist" is removed, so that layouts
// of an earlier time stamp are never taken for current ones.
//
// One process-wide instance, used from the main thread.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Server/DravikServerDAOProtocol.h"

class DravikServerConfigCache : public DravikServerDAOProtocol {
public:
    // A cached layout, shared with whoever asked for it.
    using Entry = std::shared_ptr<const base::Value>;

    // The instance; the six file paths are fixed when it is made.
    static DravikServerConfigCache& sharedInstance();
    // Forgets the instance, so the next sharedInstance() starts empty with the current Documents
    // folder (each test has its own data root).
    static void resetSharedInstanceForTesting();

    DravikServerConfigCache(const DravikServerConfigCache&) = delete;
    DravikServerConfigCache& operator=(const DravikServerConfigCache&) = delete;
    ~DravikServerConfigCache() override;

    // ---- keys (values enter as their "%@" text, an absent one as "(null)") ----
    static std::string menuOfAppKey(const base::Value& appId);
    static std::string subMenuKey(const base::Value& menuId);
    static std::string listConfigKey(const base::Value& dataObject, const base::Value& layout);
    static std::string formConfigKey(const base::Value& dataObject, const base::Value& layout,
                                     const base::Value& editable);
    static std::string reportConfigKey(const base::Value& reportName);

    // ---- storing and loading ----
    // After a login: time stamp ("ldt" of the reply), server URL, member id and user id.
    void loadCacheFromStore_server_party_user(const base::Value& timeStamp, const base::Value& server,
                                              const base::Value& party, const base::Value& user);
    // Writes every present record to its file and empties the memory.
    void saveCacheToStore();

    // Set `value` under `key`, creating the record when it is absent; nothing when the value is
    // null. `text`, when given, is the value's JSON text as the server sent it, kept as it is
    // instead of writing the value out again.
    void addMenu_forKey(const base::Value& value, const std::string& key, std::string text = {});
    void addListLayout_forKey(const base::Value& value, const std::string& key, std::string text = {});
    void addFormLayout_forKey(const base::Value& value, const std::string& key, std::string text = {});
    void addLookupConfig_forKey(const base::Value& value, const std::string& key, std::string text = {});
    void addReportQueryLayout_forKey(const base::Value& value, const std::string& key, std::string text = {});

    // ---- look-ups without copying (null on a miss) ----
    Entry findMenu(const std::string& key) const;
    Entry findListConfig(const base::Value& dataObject, const base::Value& layout) const;
    Entry findFormConfig(const base::Value& dataObject, const base::Value& layout, const base::Value& editable) const;
    Entry findReportConfig(const base::Value& reportName) const;
    Entry findLookupConfig(const std::string& key) const;
    // The same look-ups by a key already made (listConfigKey, formConfigKey, reportConfigKey).
    Entry findListLayout(const std::string& key) const;
    Entry findFormLayout(const std::string& key) const;
    Entry findReportQueryLayout(const std::string& key) const;

    // ---- look-ups of the protocol (null on a miss) ----
    base::Value getApps() override;
    base::Value getMenus(const std::string& key);
    base::Value getMenuOfApp(const base::Value& appId) override;
    base::Value getSubMenu(const base::Value& menuId) override;
    base::Value getListConfig_layoutName(const base::Value& dataObject, const base::Value& layout) override;
    base::Value getFormConfig_layoutName_editable(const base::Value& dataObject, const base::Value& layout,
                                                  const base::Value& editable) override;
    base::Value getReportConfig(const base::Value& reportName) override;

    // ---- the files ----
    // The six files' paths in the current Documents folder, "Config.plist" first.
    static std::vector<std::string> filePaths();

    // ---- state, for the screens that show it ----
    // The Config record ({"timeStamp", "server", "party", "user"}), null when absent.
    base::Value config() const;

private:
    enum Record { Config = 0, Menu, ListLayout, FormLayout, LookupConfig, ReportQueryLayout, RecordCount };
    // A layout stays JSON text until it is first asked for, whether read from its file or added in
    // this run (turned into its text when it is added), so that saving only writes texts.
    struct Slot {
        std::string text;     // the layout's JSON text (empty for one stored as a property list)
        mutable Entry value;  // the layout, once parsed or added
    };
    using Table = std::map<std::string, Slot, std::less<>>;

    DravikServerConfigCache();
    void add(Record record, const base::Value& value, const std::string& key, std::string text);
    Entry find(Record record, const std::string& key) const;
    static base::Value copyOf(const Entry& entry);
    std::optional<Table> readRecord(Record record) const;
    bool writeRecord(Record record);

    std::string paths_[RecordCount];
    std::optional<base::Value> config_;
    std::optional<Table> records_[RecordCount];  // [Config] unused
    // What differs from the files: a record added to, or everything after a load that did not
    // match the stored values ([Config] stands for "Config.plist" itself).
    bool dirty_[RecordCount] = {};
};
