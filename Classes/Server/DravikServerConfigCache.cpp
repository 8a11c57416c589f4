/*
 * Keeps the server's menus and layouts as JSON texts in per-record tables. An entry is parsed only
 * the first time it is looked up, and the texts are written back as property-list files. A login
 * calls loadCacheFromStore_server_party_user, which either reads the five layout files back or
 * starts empty tables, depending on whether the four login values match those stored in
 * Config.plist. The add and find methods then work on the tables in memory, and saveCacheToStore
 * writes the changed tables and drops them all. dirty_ records which files differ from memory, so
 * unchanged files are not rewritten.
 */
#include "Classes/Server/DravikServerConfigCache.h"

#include <mutex>
#include <vector>

#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/PropertyList.h"

namespace {

// The order matches the Record enum, because paths_ and dirty_ are indexed by Record: index 0 is
// Config.plist and index 5 is ReportQueryLayout.plist.
const char* const kFileNames[] = {"Config.plist",     "Menu.plist",         "ListLayout.plist",
                                  "FormLayout.plist", "LookupConfig.plist", "ReportQueryLayout.plist"};
// The order matches the given[] array in loadCacheFromStore_server_party_user, which pairs each
// stored key with its argument by index.
const char* const kConfigKeys[] = {"timeStamp", "server", "party", "user"};

std::mutex gInstanceMutex;
std::unique_ptr<DravikServerConfigCache> gInstance;

// A value as it enters a key: its "%@" text, or "(null)" when absent.
std::string keyText(const base::Value& v) { return v.is_null() ? std::string("(null)") : base::description(v); }

}  // namespace

// Created on first use under gInstanceMutex. The reference stays valid until
// resetSharedInstanceForTesting destroys the object.
DravikServerConfigCache& DravikServerConfigCache::sharedInstance() {
    std::lock_guard lock(gInstanceMutex);
    if (!gInstance) gInstance.reset(new DravikServerConfigCache());
    return *gInstance;
}

void DravikServerConfigCache::resetSharedInstanceForTesting() {
    std::lock_guard lock(gInstanceMutex);
    // Any reference taken earlier from sharedInstance() refers to the destroyed object after this.
    gInstance.reset();
}

std::vector<std::string> DravikServerConfigCache::filePaths() {
    const std::string documents = base::Paths::documentsDir();
    std::vector<std::string> paths;
    for (const char* name : kFileNames) paths.push_back(base::Files::appendPathComponent(documents, name));
    return paths;
}

DravikServerConfigCache::DravikServerConfigCache() {
    const std::vector<std::string> paths = filePaths();
    // Copies the paths by index, which relies on filePaths() returning them in Record order and on
    // RecordCount matching the six file names.
    for (int r = 0; r < RecordCount; ++r) paths_[r] = paths[static_cast<std::size_t>(r)];
}

DravikServerConfigCache::~DravikServerConfigCache() = default;

// ---- keys ----

std::string DravikServerConfigCache::menuOfAppKey(const base::Value& appId) { return "MenuOfApp:" + keyText(appId); }

std::string DravikServerConfigCache::subMenuKey(const base::Value& menuId) { return "SubMenu:" + keyText(menuId); }

std::string DravikServerConfigCache::listConfigKey(const base::Value& dataObject, const base::Value& layout) {
    // Note the double colon after the prefix: a dataObject whose text is Order, with a null
    // layout, gives ListConfig::Order:(null).
    return "ListConfig::" + keyText(dataObject) + ":" + keyText(layout);
}

std::string DravikServerConfigCache::formConfigKey(const base::Value& dataObject, const base::Value& layout,
                                                   const base::Value& editable) {
    return "FormConfig::" + keyText(dataObject) + ":" + keyText(layout) + ":" + keyText(editable);
}

std::string DravikServerConfigCache::reportConfigKey(const base::Value& reportName) {
    return "ReportConfig::" + keyText(reportName);
}

// ---- records ----

void DravikServerConfigCache::add(Record record, const base::Value& value, const std::string& key,
                                  std::string text) {
    // Null or discarded values return early, so neither the table nor dirty_ changes.
    if (value.is_null() || value.is_discarded()) return;
    auto& table = records_[record];
    // The first add to an absent record creates the table, so look-ups in that record can hit from
    // then on.
    if (!table) table.emplace();
    // Only the text is kept: the caller already has the layout, a later look-up parses it once,
    // and saving neither copies nor tears down a tree per layout.
    (*table)[key] = Slot{text.empty() ? base::toJson(value) : std::move(text), nullptr};
    // Marks the record so that saveCacheToStore writes its file.
    dirty_[record] = true;
}

DravikServerConfigCache::Entry DravikServerConfigCache::find(Record record, const std::string& key) const {
    const auto& table = records_[record];
    if (!table) return nullptr;
    auto it = table->find(key);
    if (it == table->end()) return nullptr;
    const Slot& slot = it->second;
    // The first look-up of a text slot parses it and keeps the result in the mutable slot, so
    // later look-ups share that same object.
    if (!slot.value) {
        base::Value layout = base::parseJson(slot.text);
        // The unreadable text stays in the table. Each later look-up parses it again and logs
        // again, and saving writes it back unchanged.
        if (layout.is_discarded() || layout.is_null()) {
            base::log("layout cache: an unreadable entry of " + paths_[record] + " is taken as missing");
            return nullptr;
        }
        slot.value = std::make_shared<const base::Value>(std::move(layout));
    }
    return slot.value;
}

// Returns a copy for the protocol methods, so callers get a value of their own rather than the
// shared entry; a miss gives null.
base::Value DravikServerConfigCache::copyOf(const Entry& entry) { return entry ? *entry : base::Value(); }

void DravikServerConfigCache::addMenu_forKey(const base::Value& value, const std::string& key,
                                             std::string text) {
    add(Menu, value, key, std::move(text));
}

void DravikServerConfigCache::addListLayout_forKey(const base::Value& value, const std::string& key,
                                             std::string text) {
    add(ListLayout, value, key, std::move(text));
}

void DravikServerConfigCache::addFormLayout_forKey(const base::Value& value, const std::string& key,
                                             std::string text) {
    add(FormLayout, value, key, std::move(text));
}

void DravikServerConfigCache::addLookupConfig_forKey(const base::Value& value, const std::string& key,
                                             std::string text) {
    add(LookupConfig, value, key, std::move(text));
}

void DravikServerConfigCache::addReportQueryLayout_forKey(const base::Value& value, const std::string& key,
                                             std::string text) {
    add(ReportQueryLayout, value, key, std::move(text));
}

DravikServerConfigCache::Entry DravikServerConfigCache::findMenu(const std::string& key) const {
    return find(Menu, key);
}

DravikServerConfigCache::Entry DravikServerConfigCache::findListConfig(const base::Value& dataObject,
                                                                       const base::Value& layout) const {
    return find(ListLayout, listConfigKey(dataObject, layout));
}

DravikServerConfigCache::Entry DravikServerConfigCache::findFormConfig(const base::Value& dataObject,
                                                                       const base::Value& layout,
                                                                       const base::Value& editable) const {
    return find(FormLayout, formConfigKey(dataObject, layout, editable));
}

DravikServerConfigCache::Entry DravikServerConfigCache::findReportConfig(const base::Value& reportName) const {
    return find(ReportQueryLayout, reportConfigKey(reportName));
}

DravikServerConfigCache::Entry DravikServerConfigCache::findLookupConfig(const std::string& key) const {
    return find(LookupConfig, key);
}

DravikServerConfigCache::Entry DravikServerConfigCache::findListLayout(const std::string& key) const {
    return find(ListLayout, key);
}

DravikServerConfigCache::Entry DravikServerConfigCache::findFormLayout(const std::string& key) const {
    return find(FormLayout, key);
}

DravikServerConfigCache::Entry DravikServerConfigCache::findReportQueryLayout(const std::string& key) const {
    return find(ReportQueryLayout, key);
}

// The apps list sits in the Menu record under the fixed key "Apps:".
base::Value DravikServerConfigCache::getApps() { return copyOf(find(Menu, "Apps:")); }

base::Value DravikServerConfigCache::getMenus(const std::string& key) { return copyOf(find(Menu, key)); }

base::Value DravikServerConfigCache::getMenuOfApp(const base::Value& appId) {
    return copyOf(find(Menu, menuOfAppKey(appId)));
}

base::Value DravikServerConfigCache::getSubMenu(const base::Value& menuId) {
    return copyOf(find(Menu, subMenuKey(menuId)));
}

base::Value DravikServerConfigCache::getListConfig_layoutName(const base::Value& dataObject,
                                                              const base::Value& layout) {
    return copyOf(findListConfig(dataObject, layout));
}

base::Value DravikServerConfigCache::getFormConfig_layoutName_editable(const base::Value& dataObject,
                                                                       const base::Value& layout,
                                                                       const base::Value& editable) {
    return copyOf(findFormConfig(dataObject, layout, editable));
}

base::Value DravikServerConfigCache::getReportConfig(const base::Value& reportName) {
    return copyOf(findReportConfig(reportName));
}

// A copy of the Config record. It is null before the first load and after a save.
base::Value DravikServerConfigCache::config() const { return config_ ? *config_ : base::Value(); }

// ---- files ----

std::optional<DravikServerConfigCache::Table> DravikServerConfigCache::readRecord(Record record) const {
    // A missing or unreadable file gives nullopt. The record then stays absent and its look-ups
    // miss until something is added.
    auto stored = base::PropertyList::readDictionaryFile(paths_[record]);
    if (!stored) return std::nullopt;
    Table table;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        Slot slot;
        // String values stay as text to be parsed on first look-up. Any other value is a layout
        // stored as a property list and is shared as it is.
        if (it.value().is_string()) {
            slot.text = std::move(it.value().get_ref<std::string&>());
        } else {
            // A layout stored as a property list of its own.
            slot.value = std::make_shared<const base::Value>(std::move(it.value()));
        }
        table.emplace(it.key(), std::move(slot));
    }
    return table;
}

bool DravikServerConfigCache::writeRecord(Record record) {
    // The table is ordered by key as a dictionary is, so its texts are written as they stand; only
    // a layout stored as a property list of its own is turned into its text here.
    std::vector<base::PropertyList::StringEntry> entries;
    // Holds the texts made here for the duration of the write. It is reserved to the table's size,
    // so push_back never reallocates it.
    std::vector<std::string> made;
    // Called only for a present record; the dereference needs records_[record] to be set.
    const Table& table = *records_[record];
    entries.reserve(table.size());
    made.reserve(table.size());
    for (const auto& [key, slot] : table) {
        // A slot that has text is written as that text even after it was parsed, so the file keeps
        // the text the server or the earlier file gave.
        if (slot.text.empty() && slot.value) {
            made.push_back(base::toJson(*slot.value));
            entries.push_back({key, made.back()});
        } else {
            entries.push_back({key, slot.text});
        }
    }
    std::string error;
    // Writes string values only, so readRecord reads each layout back as text.
    if (base::PropertyList::writeXmlStringDictionaryFile(entries, paths_[record], &error)) return true;
    base::log("layout cache: could not write " + paths_[record] + ": " + error);
    return false;
}

void DravikServerConfigCache::loadCacheFromStore_server_party_user(const base::Value& timeStamp,
                                                                   const base::Value& server, const base::Value& party,
                                                                   const base::Value& user) {
    auto stored = base::PropertyList::readDictionaryFile(paths_[Config]);
    // Config.plist is read even when the values will not match. A missing file starts as an empty
    // object.
    config_ = stored ? std::move(*stored) : base::Value::object();
    // Drops every layout table first, including additions that were never saved.
    for (int r = Menu; r < RecordCount; ++r) records_[r].reset();

    const base::Value* given[] = {&timeStamp, &server, &party, &user};
    bool same = true;
    // Stops at the first mismatch. A value that is null on either side counts as a mismatch, so a
    // login with any null value never reuses the files. Values are compared by their description
    // texts.
    for (int i = 0; i < 4 && same; ++i) {
        const base::Value* kept = base::member(*config_, kConfigKeys[i]);
        same = !given[i]->is_null() && kept && !kept->is_null() &&
               base::description(*given[i]) == base::description(*kept);
    }
    if (same) {
        for (int r = Menu; r < RecordCount; ++r) {
            // Each record comes back from its own file. One that cannot be read stays absent while
            // the others still load.
            records_[r] = readRecord(static_cast<Record>(r));
            dirty_[r] = false;
        }
        // Memory now equals the files, so a save with no additions writes nothing.
        dirty_[Config] = false;
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (given[i]->is_null()) {
            // A null value is removed rather than stored, so Config.plist never holds an entry for
            // it.
            config_->erase(kConfigKeys[i]);
        } else {
            (*config_)[kConfigKeys[i]] = base::description(*given[i]);
        }
    }
    // The tables are empty rather than absent, so every layout file is rewritten, emptied, at the
    // next save, and layouts from the earlier values do not survive.
    for (int r = Menu; r < RecordCount; ++r) records_[r].emplace();
    for (bool& dirty : dirty_) dirty = true;
}

void DravikServerConfigCache::saveCacheToStore() {
    // The layouts go first and "Config.plist" last: the four values in "Config.plist" vouch for
    // the files beside it, so it is written only when every layout record was. A record (or the
    // Config record) that holds what its file holds is not written again.
    bool recordsWritten = true;
    for (int r = Menu; r < RecordCount; ++r) {
        if (!records_[r]) continue;
        if (dirty_[r] && !writeRecord(static_cast<Record>(r))) recordsWritten = false;
        // Each record is dropped from memory whether or not its write succeeded.
        records_[r].reset();
        dirty_[r] = false;
    }
    // Config.plist is rewritten when a load changed it or when it is missing on disk.
    const bool configCurrent = !dirty_[Config] && base::Files::exists(paths_[Config]);
    dirty_[Config] = false;
    if (!recordsWritten) {
        // When any layout write failed, Config.plist is deleted. The next load then finds no
        // stored values and starts with empty tables.
        base::Files::removeItem(paths_[Config]);
    } else if (config_ && !configCurrent) {
        std::string error;
        if (!base::PropertyList::writeXmlFile(*config_, paths_[Config], &error))
            base::log("layout cache: could not write " + paths_[Config] + ": " + error);
    }
    // After this, config() returns null and every look-up misses until the next load.
    config_.reset();
}
