/*
 * Keeps the client's local state: build constants read once from the bundle when the single object
 * is created, user settings and the current account read from and written to the standard
 * user-defaults store on every call, dated traffic counters, and skin colours and images. Saved
 * passwords are split out of "serverList" into a separate credentials file. readCredentials
 * answers none when that file can be neither read nor moved aside, and every writer then leaves
 * both the file and the list alone. The skins list is loaded lazily on first use and held for the
 * object's life. One mutex guards the process-wide object and the default-server provider.
 */
#include "Classes/Core/DKUserDefaults.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "Classes/Core/DKFunction.h"
#include "Classes/Server/DKAppEnvironment.h"
#include "Platform/Base/Bundle.h"
#include "Platform/Base/Date.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/Text.h"
#include "Platform/Base/UserDefaults.h"

namespace {

// Guards both gInstance and gDefaultServerUrlProvider; std::mutex is not recursive, so no code may
// call instance() or setDefaultServerUrlProvider while holding it.
std::mutex gInstanceMutex;
std::unique_ptr<DKUserDefaults> gInstance;
std::function<std::string()> gDefaultServerUrlProvider;

// Every getter and setter goes through this store rather than a member copy, so a value written by
// one call is what the next call reads.
base::UserDefaults& store() { return base::UserDefaults::standard(); }

// ---- the credentials file: {server: {account key: password}} ----

// The credentials, or none when the file is there but could not be read and could not be moved
// aside either: then nothing may be written over it. An unreadable file is moved aside (to a free
// name beside it ending in ".unreadable") once and said so; the accounts start afresh.
std::optional<base::Value> readCredentials() {
    // The path is recomputed on every call from the store's current path, so tests that move the
    // store also move the credentials file.
    const std::string path = DKUserDefaults::credentialsPath();
    // A missing file is the normal first state and reads as an empty dictionary that may be
    // written.
    if (!base::Files::exists(path)) return base::Value::object();
    std::string error;
    auto loaded = base::PropertyList::readDictionaryFile(path, &error);
    if (loaded) return std::move(*loaded);
    std::string aside = path + ".unreadable";
    // Takes the first free name: ".unreadable", then ".unreadable.2", ".unreadable.3", and so on,
    // so no earlier unreadable copy is overwritten.
    for (int n = 2; base::Files::exists(aside); ++n) aside = path + ".unreadable." + std::to_string(n);
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        base::log("DKUserDefaults: the credentials file cannot be read (" + error + "); it was moved to " + aside +
                  " and saved passwords start afresh");
        return base::Value::object();
    }
    // The flag is static to the function, so this message is logged at most once per process, even
    // across resetInstanceForTesting.
    static std::once_flag told;
    std::call_once(told, [&] {
        base::log("DKUserDefaults: the credentials file cannot be read (" + error +
                  ") nor moved aside; passwords are not saved");
    });
    return std::nullopt;
}

void writeCredentials(const base::Value& credentials) {
    const std::string path = DKUserDefaults::credentialsPath();
    // An empty dictionary deletes the file instead of writing one, so forgetting the last password
    // leaves no credentials file behind.
    if (credentials.empty()) {
        if (base::Files::exists(path)) base::Files::removeItem(path);
        return;
    }
    auto xml = base::PropertyList::writeXml(credentials);
    std::string error;
    // Written atomically with mode 0600; a failure is only logged, and callers carry on as if it
    // had been written.
    if (!xml || !base::Files::writeFileAtomicallyWithMode(path, *xml, 0600, &error))
        base::log("DKUserDefaults: cannot write the credentials file: " + error);
}

void putCredential(base::Value& credentials, const std::string& server, const std::string& account,
                   const std::string& password) {
    base::Value* accounts = base::member(credentials, server);
    // An empty password means forget: the account goes, and the server goes with its last account.
    // Nothing happens when the server holds no dictionary.
    if (password.empty()) {
        if (!accounts || !accounts->is_object()) return;
        accounts->erase(account);
        if (accounts->empty()) credentials.erase(server);
        return;
    }
    // A missing server entry, or one that is not a dictionary, is replaced by an empty dictionary
    // before the password is set.
    if (!accounts || !accounts->is_object()) {
        credentials[server] = base::Value::object();
        accounts = &credentials[server];
    }
    (*accounts)[account] = password;
}

// Moves every password text of `list` into `credentials` and leaves "" in its place. True when
// `list` changed.
bool takePasswords(base::Value& list, base::Value& credentials) {
    if (!list.is_object()) return false;
    bool changed = false;
    for (auto server = list.begin(); server != list.end(); ++server) {
        if (!server->is_object()) continue;
        for (auto account = server->begin(); account != server->end(); ++account) {
            base::Value* password = base::member(*account, "password");
            // Accounts without a "password" member, or whose password is already "", are left
            // untouched and do not count as a change.
            if (!password || (password->is_string() && password->get_ref<const std::string&>().empty())) continue;
            // Strings and numbers are kept as their text form; any other kind of value is blanked
            // below without being kept.
            if (password->is_string() || password->is_number())
                putCredential(credentials, server.key(), account.key(), base::description(*password));
            *password = "";
            changed = true;
        }
    }
    return changed;
}

// Forgets the saved passwords of accounts that `list` no longer holds. True when any went.
bool pruneCredentials(base::Value& credentials, const base::Value& list) {
    bool changed = false;
    // The iterators advance only through erase's return value or an explicit increment, so no
    // entry is skipped after a removal.
    for (auto server = credentials.begin(); server != credentials.end();) {
        const base::Value* accounts = base::dictAt(list, server.key());
        if (server->is_object()) {
            for (auto account = server->begin(); account != server->end();) {
                // An account survives only when the list still has both its server and its account
                // key. Example: credentials {s:{a,b}} with list {s:{a:{}}} drops b and returns
                // true.
                if (accounts && base::dictAt(*accounts, account.key())) {
                    ++account;
                } else {
                    account = server->erase(account);
                    changed = true;
                }
            }
        }
        // A server entry that is not a dictionary, or that was just emptied, is removed as well.
        if (!server->is_object() || server->empty()) {
            server = credentials.erase(server);
            changed = true;
        } else {
            ++server;
        }
    }
    return changed;
}

// A dictionary member that is kept only when its "isValid" is true.
base::Value validDictionary(const base::Value& constants, std::string_view key) {
    // Returns a null Value when the member is missing or its "isValid" is false; guestMode and
    // needHidePartyId test exactly that null.
    const base::Value* dict = base::dictAt(constants, key);
    if (!dict || !base::boolAt(*dict, "isValid")) return base::Value();
    return *dict;
}

}  // namespace

// The same address the app environment defines, used as the last fallback in current_ServerUrl.
const char* const DKUserDefaults::kBuiltInServerUrl = DKAppEnvironment::kBuiltInServerUrl;

// One row per skin colour; skinColor uses key for the skins-list lookup and picks skin1, skin2 or
// others as the built-in text by skin index.
struct DKUserDefaults::SkinColor {
    const char* key;
    const char* others;  // skin 0 and every index but 1 and 2
    const char* skin1;
    const char* skin2;
};

namespace {

constexpr const char* kWhite = "FFFFFF64";
constexpr const char* kBlack = "00000064";

}  // namespace

// ---- the object ----

DKUserDefaults& DKUserDefaults::instance() {
    // Created lazily under the lock. Because the constructor runs while the lock is held, it must
    // not call instance() or setDefaultServerUrlProvider.
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance) gInstance = std::make_unique<DKUserDefaults>();
    return *gInstance;
}

// References returned by earlier instance() calls dangle once this runs.
void DKUserDefaults::resetInstanceForTesting() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    gInstance.reset();
}

void DKUserDefaults::setDefaultServerUrlProvider(std::function<std::string()> provider) {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    // The provider is copied out under this lock in current_ServerUrl and called after the lock is
    // released, so a provider may itself call instance().
    gDefaultServerUrlProvider = std::move(provider);
}

std::string DKUserDefaults::credentialsPath() {
    // Example: a store at ".../app.plist" gives ".../app.credentials.plist", beside the settings
    // file.
    return base::Files::deletingPathExtension(store().path()) + ".credentials.plist";
}

DKUserDefaults::DKUserDefaults() {
    base::Value constants = base::Value::object();
    const std::string path = base::Bundle::main().pathForResource("DravikConstant", "plist");
    // Without the resource, or when it cannot be read, constants stays an empty dictionary, so
    // every flag reads false, numbers read 0 and the optional dictionaries stay null.
    if (!path.empty()) {
        if (auto loaded = base::PropertyList::readDictionaryFile(path)) constants = std::move(*loaded);
    }

    auto& defaults = store();
    // The run counters are zeroed at each creation, which is why they count only this run.
    defaults.setInteger("currentReq", 0);
    defaults.setInteger("currentRes", 0);

    // Stays empty when the constants name no server; current_ServerUrl then falls back to the
    // provider or the built-in address.
    defaultServerUrl_ = base::stringAt(constants, "serverUrl");
    isDemoApplication_ = base::boolAt(constants, "isDemoApplication");
    if (const base::Value* header = base::dictAt(constants, "needLogoHeader")) logoHeader_ = *header;
    needScreenVHChange_ = base::boolAt(constants, "needScreenVHChange");
    needModifyPassword_ = base::boolAt(constants, "needModifyPassword");
    needServerEditor_ = base::boolAt(constants, "needServerEditor");
    packegeSkinNumber_ = base::intAt(constants, "packegeSkinNumber");
    useShrinkTreeView_ = base::boolAt(constants, "useShrinkTreeView");
    dragListLastAndMore_ = base::boolAt(constants, "dragListLastAndMore");
    remoteNotification_ = base::boolAt(constants, "remoteNotification");
    useLastMenuAsShortKey_ = base::boolAt(constants, "useLastMenuAsShortKey");
    contactSync_ = base::boolAt(constants, "contactSync");

    // These four stored switches are overwritten with the constants at every creation, so a user's
    // change lasts only until the next launch.
    for (const char* key : {"isGridMenu", "isSavePassword", "isAutoLogin", "isSetupFirst"})
        defaults.setBool(key, base::boolAt(constants, key));

    // The guest user id is dropped at each launch, so current_GuestUserId falls back to the
    // constant until it is set again.
    if (!defaults.objectForKey("current_GuestUserId").is_null()) defaults.removeObject("current_GuestUserId");

    guestDefaultLogin_ = validDictionary(constants, "GuestDefaultLogin");
    loginWithHidePartyId_ = validDictionary(constants, "LoginWithHidePartyId");

    // Runs last, after the store is ready; it writes only when the stored list still held password
    // texts.
    moveStoredPasswords();
}

bool DKUserDefaults::needLogoHeader() const { return base::boolAt(logoHeader_, "isValid"); }

bool DKUserDefaults::hideNavigationBar() const { return base::boolAt(logoHeader_, "hideNavigationBar"); }

// ---- switches ----

bool DKUserDefaults::isHidePartyId() const { return needHidePartyId() || store().boolForKey("isHidePartyId"); }
void DKUserDefaults::setIsHidePartyId(bool value) { store().setBool("isHidePartyId", value); }
// Guest mode forces true whatever is stored; the setter still writes, and the stored value shows
// again only outside guest mode.
bool DKUserDefaults::isSavePassword() const { return guestMode() || store().boolForKey("isSavePassword"); }
void DKUserDefaults::setIsSavePassword(bool value) { store().setBool("isSavePassword", value); }
bool DKUserDefaults::isAutoLogin() const { return guestMode() || store().boolForKey("isAutoLogin"); }
void DKUserDefaults::setIsAutoLogin(bool value) { store().setBool("isAutoLogin", value); }
bool DKUserDefaults::isShowHelp() const { return store().boolForKey("isHelpHidden"); }
void DKUserDefaults::setIsShowHelp(bool value) { store().setBool("isHelpHidden", value); }
bool DKUserDefaults::isGridMenu() const { return store().boolForKey("isGridMenu"); }
void DKUserDefaults::setIsGridMenu(bool value) { store().setBool("isGridMenu", value); }
bool DKUserDefaults::isShowOpenOffice() const { return store().boolForKey("isShowOpenOffice"); }
void DKUserDefaults::setIsShowOpenOffice(bool value) { store().setBool("isShowOpenOffice", value); }
bool DKUserDefaults::isSetupFirst() const { return store().boolForKey("isSetupFirst"); }
void DKUserDefaults::setIsSetupFirst(bool value) { store().setBool("isSetupFirst", value); }

// ---- installation ----

std::optional<std::string> DKUserDefaults::bundlePath() const { return store().stringForKey("bundlePath"); }
void DKUserDefaults::setBundlePath(std::string_view path) { store().setString("bundlePath", path); }

bool DKUserDefaults::isFirstUse() {
    const std::string running = base::Bundle::main().bundlePath();
    // Only a path stored earlier is compared. While it differs, every call answers true and
    // nothing is rewritten until setBundlePath stores the new path.
    if (auto stored = bundlePath()) return *stored != running;
    setBundlePath(running);
    return true;
}

// ---- current account ----

std::string DKUserDefaults::current_ServerUrl() const {
    // Order of sources: guest mode pins the constant server (or "" when there is none), then the
    // stored address, then the installed provider, then the constant, then the built-in address.
    if (guestMode()) return defaultServerUrl_.value_or("");
    if (auto stored = store().stringForKey("current_ServerUrl")) return *stored;
    std::function<std::string()> provider;
    {
        std::lock_guard<std::mutex> lock(gInstanceMutex);
        provider = gDefaultServerUrlProvider;
    }
    // Called after the lock is released, on a copy, so the provider can safely reach this class
    // again.
    if (provider) return provider();
    return defaultServerUrl_.value_or(kBuiltInServerUrl);
}

void DKUserDefaults::setCurrent_ServerUrl(std::string_view url) { store().setString("current_ServerUrl", url); }

std::string DKUserDefaults::current_PartyId() const {
    // Guest mode wins over a build-fixed member, which wins over the stored id.
    if (guestMode()) return base::textAt(guestDefaultLogin_, "PartyId");
    if (needHidePartyId()) return base::textAt(loginWithHidePartyId_, "PartyId");
    return store().stringForKey("current_PartyId").value_or("");
}

void DKUserDefaults::setCurrent_PartyId(std::string_view partyId) {
    store().setString("current_PartyId", partyId);
    // Also updates the in-memory build-fixed dictionary, so current_PartyId returns the new id for
    // this run; the next creation reads the constant again.
    if (needHidePartyId()) loginWithHidePartyId_["PartyId"] = std::string(partyId);
}

std::string DKUserDefaults::current_UserId() const {
    if (guestMode()) return base::textAt(guestDefaultLogin_, "UserId");
    return store().stringForKey("current_UserId").value_or("");
}

void DKUserDefaults::setCurrent_UserId(std::string_view userId) { store().setString("current_UserId", userId); }

std::string DKUserDefaults::accountKey() const {
    // Example: member "P1" and user "u" give the key "P1||u", which indexes both serverList and
    // the credentials file.
    return base::format("%@||%@", current_PartyId(), current_UserId());
}

std::string DKUserDefaults::current_Password() const {
    if (guestMode()) return base::textAt(guestDefaultLogin_, "PWord");
    const std::string server = current_ServerUrl();
    const std::string account = accountKey();
    const base::Value list = serverList();
    const base::Value* accounts = base::dictAt(list, server);
    // The list is checked first, so a password left in the credentials file for an account the
    // list no longer holds is never returned.
    const base::Value* entry = accounts ? base::dictAt(*accounts, account) : nullptr;
    if (!entry) return "";
    // An unreadable credentials file reads as having no passwords here; nothing is moved or
    // written by this read.
    const base::Value credentials = readCredentials().value_or(base::Value::object());
    if (const base::Value* saved = base::dictAt(credentials, server)) {
        if (auto password = base::stringAt(*saved, account)) return *password;
    }
    return "";
}

void DKUserDefaults::setCurrent_Password(std::string_view password) {
    const std::string server = current_ServerUrl();
    const std::string account = accountKey();

    base::Value list = serverList();
    if (!list.is_object()) list = base::Value::object();
    base::Value accounts = base::Value::object();
    // Other fields of an existing entry for this account are copied, so only "password" is
    // replaced, and always with "".
    if (const base::Value* old = base::dictAt(list, server)) accounts = *old;
    base::Value entry = base::Value::object();
    if (const base::Value* old = base::dictAt(accounts, account)) entry = *old;
    entry["password"] = "";
    accounts[account] = std::move(entry);
    list[server] = std::move(accounts);

    // The secret first: a list entry without its password is harmless, the reverse is not.
    auto credentials = readCredentials();
    // When the credentials file can be neither read nor moved aside, neither the password nor the
    // list entry is stored.
    if (!credentials) return;
    putCredential(*credentials, server, account, std::string(password));
    writeCredentials(*credentials);
    // The list is written only after the credentials file, as the comment above requires.
    store().setObject("serverList", list);
}

base::Value DKUserDefaults::serverList() const { return store().objectForKey("serverList"); }

void DKUserDefaults::setServerList(const base::Value& list) {
    // An unreadable credentials file is still cleaned in a copy so the stored list loses any
    // password texts, but that copy is not written over the file.
    auto read = readCredentials();
    base::Value credentials = read.value_or(base::Value::object());
    base::Value clean = list;
    takePasswords(clean, credentials);
    pruneCredentials(credentials, clean);
    if (read) writeCredentials(credentials);
    // A null list removes the key, so serverList reads null afterwards.
    if (clean.is_null())
        store().removeObject("serverList");
    else
        store().setObject("serverList", clean);
}

// Lists stored before the passwords had a file of their own hold them in the settings file: move
// them out at launch.
void DKUserDefaults::moveStoredPasswords() {
    base::Value list = serverList();
    auto credentials = readCredentials();
    if (!credentials) return;  // they stay where they are until the file can be written
    // Nothing is written when no entry held a password text, so most launches leave both files
    // untouched.
    if (!takePasswords(list, *credentials)) return;
    writeCredentials(*credentials);
    store().setObject("serverList", list);
}

std::string DKUserDefaults::current_GuestUserId() const {
    // A stored id wins; since each creation removes it, the guest constant applies until a setter
    // runs in this run.
    if (auto stored = store().stringForKey("current_GuestUserId")) return *stored;
    return base::textAt(guestDefaultLogin_, "UserId");
}

void DKUserDefaults::setCurrent_GuestUserId(std::string_view userId) {
    store().setString("current_GuestUserId", userId);
}

// ---- other settings ----

std::string DKUserDefaults::ctime() const { return store().stringForKey("ctime").value_or(""); }
void DKUserDefaults::setCtime(std::string_view value) { store().setString("ctime", value); }

int DKUserDefaults::msgTime() const {
    // Only a missing key gives 300; a stored 0 reads as 0.
    if (store().objectForKey("msgTime").is_null()) return 300;
    return static_cast<int>(store().integerForKey("msgTime"));
}
void DKUserDefaults::setMsgTime(int value) { store().setInteger("msgTime", value); }

int DKUserDefaults::skin_index() const { return static_cast<int>(store().integerForKey("skin_index")); }
void DKUserDefaults::setSkin_index(int index) { store().setInteger("skin_index", index); }

std::optional<std::string> DKUserDefaults::deviceToken() const { return store().stringForKey("deviceToken"); }
void DKUserDefaults::setDeviceToken(std::string_view token) { store().setString("deviceToken", token); }

// ---- traffic counters ----

long long DKUserDefaults::currentReq() const { return store().integerForKey("currentReq"); }
void DKUserDefaults::setCurrentReq(long long value) { store().setInteger("currentReq", value); }
long long DKUserDefaults::currentRes() const { return store().integerForKey("currentRes"); }
void DKUserDefaults::setCurrentRes(long long value) { store().setInteger("currentRes", value); }
long long DKUserDefaults::totalReq() const { return store().integerForKey("totalReq"); }
void DKUserDefaults::setTotalReq(long long value) { store().setInteger("totalReq", value); }
long long DKUserDefaults::totalRes() const { return store().integerForKey("totalRes"); }
void DKUserDefaults::setTotalRes(long long value) { store().setInteger("totalRes", value); }

long long DKUserDefaults::datedCounter(const char* key, bool daily) {
    const base::DateComponents today = base::dateComponents(base::Clock::now());
    if (auto text = store().stringForKey(key)) {
        // Stored forms are "year:month:day:count" for daily keys (4 parts) and "year:month:count"
        // for monthly keys (3 parts).
        const std::vector<std::string> parts = base::split(*text, ":");
        auto number = [&](std::size_t i) { return base::longLongValue(std::string_view(parts[i])); };
        // The size test comes first, so number() indexes parts only after they are known to exist;
        // any other part count or an earlier date fails the test.
        if (parts.size() == (daily ? 4u : 3u) && number(0) == today.year && number(1) == today.month &&
            (!daily || number(2) == today.day))
            return number(parts.size() - 1);
    }
    // A stale or malformed value is rewritten as 0 with today's date, so reading a counter can
    // write to the store.
    setDatedCounter(key, daily, 0);
    return 0;
}

void DKUserDefaults::setDatedCounter(const char* key, bool daily, long long value) {
    const base::DateComponents today = base::dateComponents(base::Clock::now());
    // The date is taken again at write time, so a value read just before midnight is stored under
    // the new day.
    store().setString(key, daily ? base::format("%d:%d:%d:%lld", today.year, today.month, today.day, value)
                                 : base::format("%d:%d:%lld", today.year, today.month, value));
}

long long DKUserDefaults::currentDayReq() { return datedCounter("currentDayReq", true); }
void DKUserDefaults::setCurrentDayReq(long long value) { setDatedCounter("currentDayReq", true, value); }
long long DKUserDefaults::currentDayRes() { return datedCounter("currentDayRes", true); }
void DKUserDefaults::setCurrentDayRes(long long value) { setDatedCounter("currentDayRes", true, value); }
long long DKUserDefaults::currentMonthReq() { return datedCounter("currentMonthReq", false); }
void DKUserDefaults::setCurrentMonthReq(long long value) { setDatedCounter("currentMonthReq", false, value); }
long long DKUserDefaults::currentMonthRes() { return datedCounter("currentMonthRes", false); }
void DKUserDefaults::setCurrentMonthRes(long long value) { setDatedCounter("currentMonthRes", false, value); }

void DKUserDefaults::addRequestTraffic(long long amount) {
    // A zero amount is skipped to avoid four reads and writes; other amounts, including negative
    // ones, are added as given.
    if (amount == 0) return;
    setCurrentReq(currentReq() + amount);
    setTotalReq(totalReq() + amount);
    // The getter rolls a stale day over first. Example: 500 stored for yesterday plus 20 stores 20
    // for today, not 520.
    setCurrentDayReq(currentDayReq() + amount);
    setCurrentMonthReq(currentMonthReq() + amount);
}

void DKUserDefaults::addReplyTraffic(long long amount) {
    if (amount == 0) return;
    setCurrentRes(currentRes() + amount);
    setTotalRes(totalRes() + amount);
    setCurrentDayRes(currentDayRes() + amount);
    setCurrentMonthRes(currentMonthRes() + amount);
}

// ---- skins ----

const base::Value& DKUserDefaults::skinsPlist() {
    // Read once, found or not: the colours are read for every cell drawn.
    if (skinsPlistRead_) return skinsPlist_;
    // Set before reading, so a list that is missing or unreadable is not looked for again during
    // this run.
    skinsPlistRead_ = true;
    const std::string downloaded = DKFunction::documentPath() + "images/skins.plist";
    std::optional<base::Value> list;
    // isFirstUse runs only when the downloaded file exists, and it may store the bundle path as a
    // side effect. On a first use the bundle's own list is read instead.
    if (base::Files::exists(downloaded) && !isFirstUse()) {
        list = base::PropertyList::readDictionaryFile(downloaded);
    } else {
        const std::string path = base::Bundle::main().pathForResource("skins", "plist");
        if (!path.empty()) list = base::PropertyList::readDictionaryFile(path);
    }
    // A failed read leaves skinsPlist_ null, which skin_number and the image lookup treat as
    // having no list.
    if (list) skinsPlist_ = std::move(*list);
    return skinsPlist_;
}

int DKUserDefaults::skin_number() {
    // Called only for its side effect of loading skinsPlist_.
    skinsPlist();
    // Without a list, a packaged count below 4 is used as it is and anything larger gives 0.
    // Example: 3 gives 3, 5 gives 0.
    if (skinsPlist_.is_null()) return packegeSkinNumber_ < 4 ? packegeSkinNumber_ : 0;
    const int n = base::intAt(skinsPlist_, "skin_number");
    // Example: a list with skin_number 2 and a stored index of 2 stores 0; the result is still the
    // larger of 2 and the packaged count.
    if (skin_index() >= n) setSkin_index(0);
    return std::max(n, packegeSkinNumber_);
}

// The list's entry for a skin index; null without a list or without such an entry.
const base::Value* DKUserDefaults::skinEntry(int index) {
    skinsPlist();
    // A negative index returns null before any lookup; otherwise the entry counts only when it is
    // a dictionary.
    if (index < 0) return nullptr;
    const base::Value* skins = base::arrayAt(skinsPlist_, "skin_lists");
    const base::Value* entry = skins ? base::element(*skins, static_cast<std::size_t>(index)) : nullptr;
    return entry && entry->is_object() ? entry : nullptr;
}

std::string DKUserDefaults::skinName(int index) {
    if (const base::Value* entry = skinEntry(index)) {
        auto name = base::stringAt(*entry, "skin_name");
        if (name && !base::isBlank(*name)) return *name;
    }
    // Used when the list has no non-blank name for the index: indexes 1 and 2 have their own
    // built-in names, and every other index shares the third.
    switch (index) {
        case 1: return "浅绿色皮肤";
        case 2: return "深绿色皮肤";
        default: return "蓝色皮肤";
    }
}

ui::Color DKUserDefaults::skinColor(const SkinColor& color, int index) {
    if (const base::Value* entry = skinEntry(index)) {
        auto text = base::stringAt(*entry, color.key);
        if (text && !base::isBlank(*text)) {
            // A colour text that is blank or does not parse falls through to the built-in row, not
            // to black.
            if (auto parsed = DKFunction::hexColor(*text)) return *parsed;
        }
    }
    // Example: index 3 or 0 takes others, 1 takes skin1 and 2 takes skin2.
    const char* builtIn = index == 1 ? color.skin1 : index == 2 ? color.skin2 : color.others;
    // Black is used only when the built-in text itself fails to parse.
    return DKFunction::hexColor(builtIn).value_or(ui::Color::black());
}

// Each expansion defines a getter with its own function-local static row and reads the stored skin
// index on every call.
#define DK_SKIN_COLOR(op, key, others, skin1, skin2)                        \
    ui::Color DKUserDefaults::op() {                                        \
        static const SkinColor color{key, others, skin1, skin2};            \
        return skinColor(color, skin_index());                              \
    }

ui::Color DKUserDefaults::navigationBarColor(int index) {
    // Written out by hand rather than by the macro because it takes the index as a parameter;
    // skin_navigationBarColor passes the stored index.
    static const SkinColor color{"navigationBarTintColor", "0c7ad913", "2FB47813", "488A8713"};
    return skinColor(color, index);
}

ui::Color DKUserDefaults::skin_navigationBarColor() { return navigationBarColor(skin_index()); }

DK_SKIN_COLOR(skin_tabBarColor, "tabBarColor", "09519364", "00664564", "00664564")
DK_SKIN_COLOR(skin_bgListLabelSpaceColor, "bgListLabelSpaceColor", "0055AA64", "288C6464", "51898664")
DK_SKIN_COLOR(skin_bgTableEvenColor, "bgTableEvenColor", "EEF8FD64", "F7FFF764", "6AAEAB64")
DK_SKIN_COLOR(skin_bgTableOddColor, "bgTableOddColor", kWhite, kWhite, "7BB7B464")
DK_SKIN_COLOR(skin_segmentedControlColor, "segmentedControlColor", "379AF413", "53D29913", "7BB7B464")
DK_SKIN_COLOR(skin_withFormButtonFontColor, "withFormButtonFontColor", "6699CC64", "00996664", kWhite)
DK_SKIN_COLOR(skin_menuFontColor, "menuFontColor", kBlack, kBlack, kWhite)
DK_SKIN_COLOR(listViewCellRectColor_Odd, "listViewCellRectColorOdd", "EAF4FC64", "E9FFF164", "A0C8C664")
DK_SKIN_COLOR(listViewCellRectColor_Even, "listViewCellRectColorEven", "E0EEFA64", "DFFFEB64", "7BB7B464")
DK_SKIN_COLOR(listViewCellLineColor, "listViewCellLineColor", "CBE3F764", "D4FFE564", "6AAEAB64")
DK_SKIN_COLOR(listViewCellLineLowColor, "listViewCellLineLowColor", kWhite, kWhite, "ABCFCE64")

#undef DK_SKIN_COLOR

// ---- skin images ----

std::string DKUserDefaults::imagePrefix() const { return isDemoApplication_ ? "demo_" : "app_"; }

// The downloaded name counts from 1 and the bundle name from 0. Example: name "menu_bg", index 0,
// prefix "app_" looks for "skins/app_menu_bg_no1.png", then the bundled "menu_bg_no0.png".
std::shared_ptr<ui::Image> DKUserDefaults::getImage_withIndex_additonText(const std::string& name, int index,
                                                                          const std::string& prefix) {
    // A downloaded skin image is only looked for: no folder is made for it.
    const std::string downloaded = DKFunction::documentLocation() +
                                   base::format("skins/%@%@_no%d.png", prefix, name, static_cast<long long>(index) + 1);
    std::string bundleName = base::format("%@_no%d.png", name, index);
    // The default name is chosen without checking it either, so the final lookup can still return
    // null.
    if (!ui::Image::named(bundleName)) bundleName = base::format("%@_%@.png", name, std::string_view("default"));

    skinsPlist();
    // A downloaded image is used only while a skins list is loaded and this is not a first use; a
    // file that fails to load falls back to the bundle.
    if (!skinsPlist_.is_null() && base::Files::exists(downloaded) && !isFirstUse()) {
        if (auto image = ui::Image::fromFile(downloaded)) return image;
    }
    return ui::Image::named(bundleName);
}

std::shared_ptr<ui::Image> DKUserDefaults::skinImage(const std::string& name) {
    return getImage_withIndex_additonText(name, skin_index(), imagePrefix());
}

std::shared_ptr<ui::Image> DKUserDefaults::bgViewImage(int index) {
    return getImage_withIndex_additonText("content_bg", index, imagePrefix());
}
std::shared_ptr<ui::Image> DKUserDefaults::skin_bgViewImg() { return skinImage("content_bg"); }
std::shared_ptr<ui::Image> DKUserDefaults::skin_bgMenuCellImg() { return skinImage("menu_bg"); }
std::shared_ptr<ui::Image> DKUserDefaults::skin_bgAListEvenBg() { return skinImage("menu_bg"); }
std::shared_ptr<ui::Image> DKUserDefaults::skin_bgAListOddBg() { return skinImage("menu_bg"); }
std::shared_ptr<ui::Image> DKUserDefaults::skin_bgListLabelImg() { return skinImage("list_label_bg"); }
std::shared_ptr<ui::Image> DKUserDefaults::skin_bgSectionImg() { return skinImage("section_bg"); }
std::shared_ptr<ui::Image> DKUserDefaults::skin_bgLoginImg() { return skinImage("login_bg"); }
std::shared_ptr<ui::Image> DKUserDefaults::skin_logintitleImg() { return skinImage("title"); }
std::shared_ptr<ui::Image> DKUserDefaults::skin_loginlogoImg() { return skinImage("logo"); }
// The name comes from the "needLogoHeader" dictionary; when "logoName" is absent the lookup uses
// an empty name.
std::shared_ptr<ui::Image> DKUserDefaults::skin_logoTitle() { return skinImage(base::textAt(logoHeader_, "logoName")); }
std::shared_ptr<ui::Image> DKUserDefaults::skin_withFormButtonBg() { return skinImage("withform_button"); }

std::shared_ptr<ui::Image> DKUserDefaults::skin_btnLoginImg() {
    // The prefix is part of the name and an empty prefix is passed, so the bundle name also
    // carries it: index 0 gives "app_btn_login_no0.png" in the bundle and
    // "skins/app_btn_login_no1.png" downloaded.
    return getImage_withIndex_additonText(imagePrefix() + "btn_login", skin_index(), "");
}
std::shared_ptr<ui::Image> DKUserDefaults::skin_btnAboutImg() {
    return getImage_withIndex_additonText(imagePrefix() + "btn_about", skin_index(), "");
}
std::shared_ptr<ui::Image> DKUserDefaults::skin_btnAccountImg() {
    return getImage_withIndex_additonText(imagePrefix() + "btn_account", skin_index(), "");
}
std::shared_ptr<ui::Image> DKUserDefaults::skin_btnConfigImg() {
    return getImage_withIndex_additonText(imagePrefix() + "btn_config", skin_index(), "");
}
std::shared_ptr<ui::Image> DKUserDefaults::skin_btnDemoImg() {
    return getImage_withIndex_additonText(imagePrefix() + "btn_demo", skin_index(), "");
}

// ---- classes by name ----

const DKClass* DKUserDefaults::class_(const std::string& name) const {
    // Reads nothing from this object; the lookup goes straight to the shared registry.
    return DKClassRegistry::shared().classNamed(name);
}
