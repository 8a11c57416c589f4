/*
 * Keeps the address book in memory and mirrors it to one JSON file. The constructor and revert()
 * read the file through load(); changes only mark the store dirty, and save() writes access,
 * nextId and every person through writeFile() and an atomic write with owner-only mode.
 * requestAccess() writes the permission answer on its own as soon as it is decided, merged into
 * whatever the file already holds. Every people operation first passes checkAccess(), so nothing
 * is read or changed until access is Authorized. shared() keeps one store per process and rebuilds
 * it whenever the wanted path differs from the open store's.
 */
#include "Platform/Services/Contacts.h"

#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/Value.h"
#include "Platform/Services/Internal.h"

namespace svc {
namespace {

// Anything but the two decided states is written as "notDetermined", and accessFromName maps any
// unknown or empty text back to NotDetermined, so the pair round-trips.
const char* accessName(AccessStatus s) {
    switch (s) {
        case AccessStatus::Authorized: return "authorized";
        case AccessStatus::Denied: return "denied";
        default: return "notDetermined";
    }
}

AccessStatus accessFromName(const std::string& s) {
    if (s == "authorized") return AccessStatus::Authorized;
    if (s == "denied") return AccessStatus::Denied;
    return AccessStatus::NotDetermined;
}

// Each labelled value becomes an object with "label" and "value" keys, kept in order.
base::Value labeledToJson(const std::vector<LabeledValue>& values) {
    base::Value out = base::Value::array();
    for (const auto& v : values) out.push_back({{"label", v.label}, {"value", v.value}});
    return out;
}

// A missing or non-array member gives an empty list; an item's missing label or value becomes an
// empty string rather than dropping the item.
std::vector<LabeledValue> labeledFromJson(const base::Value* arr) {
    std::vector<LabeledValue> out;
    if (!arr || !arr->is_array()) return out;
    for (const auto& item : *arr)
        out.push_back({base::stringAt(item, "label").value_or(""), base::stringAt(item, "value").value_or("")});
    return out;
}

// Writes the same keys that personFromJson reads back, with the record id under "id".
base::Value personToJson(const Person& p) {
    return {{"id", p.recordId},          {"firstName", p.firstName},        {"lastName", p.lastName},
            {"organization", p.organization}, {"phones", labeledToJson(p.phones)}, {"emails", labeledToJson(p.emails)},
            {"note", p.note}};
}

// Missing fields default to empty; a missing id reads as 0, and load() then discards that person.
Person personFromJson(const base::Value& v) {
    Person p;
    p.recordId = base::longLongValue(v.value("id", base::Value(0)));
    p.firstName = base::stringAt(v, "firstName").value_or("");
    p.lastName = base::stringAt(v, "lastName").value_or("");
    p.organization = base::stringAt(v, "organization").value_or("");
    p.phones = labeledFromJson(base::arrayAt(v, "phones"));
    p.emails = labeledFromJson(base::arrayAt(v, "emails"));
    p.note = base::stringAt(v, "note").value_or("");
    return p;
}

// Keeps only ASCII digits, so "+1 (555) 010-2" gives "15550102"; findByPhone compares numbers this
// way whatever their punctuation.
std::string digits(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

Error makeError(int code, std::string text) { return Error{kContactsErrorDomain, code, std::move(text)}; }

// Creates the parent directory first when the path has one, then writes the bytes with mode 0600.
bool writeAtomically(const std::filesystem::path& file, const std::string& bytes, std::string* why) {
    std::string dir = file.parent_path().string();
    if (!dir.empty() && !base::Files::createDirectory(dir, true, why)) return false;
    return base::Files::writeFileAtomicallyWithMode(file.string(), bytes, 0600, why);
}

// Holds the shared store; shared() replaces it and setSharedPath() empties it.
std::unique_ptr<ContactsStore>& sharedSlot() {
    static std::unique_ptr<ContactsStore> store;
    return store;
}

// Stays empty until setSharedPath() is called, and while empty shared() uses defaultPath().
std::filesystem::path& sharedPathSlot() {
    static std::filesystem::path path;
    return path;
}

}  // namespace

// Reads the file at once, so a new store already holds what was last saved there.
ContactsStore::ContactsStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

std::filesystem::path ContactsStore::defaultPath() {
    return std::filesystem::path(base::Paths::documentsDir()) / "Dravik" / "contacts.json";
}

// Compares paths on every call: when the wanted path differs, the old store is destroyed and a
// fresh one loaded. Its unsaved changes are lost, and references taken earlier point to the
// destroyed store.
ContactsStore& ContactsStore::shared() {
    auto& slot = sharedSlot();
    std::filesystem::path want = sharedPathSlot().empty() ? defaultPath() : sharedPathSlot();
    if (!slot || slot->path() != want) slot = std::make_unique<ContactsStore>(want);
    return *slot;
}

// Drops the current shared store so the next shared() opens the named file; an empty path returns
// to defaultPath().
void ContactsStore::setSharedPath(const std::filesystem::path& file) {
    sharedPathSlot() = file;
    sharedSlot().reset();
}

// Resets every loaded field before reading, so a missing or damaged file leaves an empty book with
// NotDetermined access. promptAnswer_, promptCount_ and failNextSave_ are not reset.
void ContactsStore::load() {
    people_.clear();
    nextId_ = 1;
    dirty_ = false;
    access_ = AccessStatus::NotDetermined;
    lastError_.clear();
    auto text = base::Files::readFile(file_.string());
    if (!text) return;  // no file yet: an empty book
    std::string why;
    base::Value root = base::parseJson(*text, &why);
    // A damaged file leaves the book empty and the reason in lastError_; the file itself stays as
    // it is until a save overwrites it.
    if (base::isDiscarded(root) || !root.is_object()) {
        lastError_ = "contacts file " + file_.string() + " is damaged: " + (why.empty() ? "not an object" : why);
        base::log(lastError_);
        return;
    }
    access_ = accessFromName(base::stringAt(root, "access").value_or(""));
    if (const base::Value* people = base::arrayAt(root, "people")) {
        for (const auto& item : *people) {
            // Non-objects and people without a positive id are skipped. nextId_ ends one above the
            // largest id kept, e.g. ids 3 and 7 give 8.
            if (!item.is_object()) continue;
            Person p = personFromJson(item);
            if (p.recordId <= 0) continue;
            nextId_ = std::max(nextId_, p.recordId + 1);
            people_.push_back(std::move(p));
        }
    }
    // A stored nextId can only raise the counter, so ids of removed people are not handed out
    // again. With ids 3 and 7 and a stored nextId of 12, the next person added gets 12.
    if (const base::Value* next = base::member(root, "nextId"); next && next->is_number_integer())
        nextId_ = std::max<std::int64_t>(nextId_, next->get<std::int64_t>());
}

// Reloading takes access from the file, but an access decided in memory survives when the file
// records none, for example after the decision could not be written.
void ContactsStore::revert() {
    AccessStatus keep = access_;
    load();
    if (access_ == AccessStatus::NotDetermined) access_ = keep;
}

// Only a request made while the status is undecided asks. It counts the prompt, applies
// promptAnswer_, and writes just the access key into the file's existing object, leaving the
// people and nextId on disk untouched. A failed write is only logged, and the decision still
// stands in memory. The callback is always posted to the main run loop, never called inline, even
// when the answer was already known.
void ContactsStore::requestAccess(std::function<void(bool granted)> done) {
    if (access_ == AccessStatus::NotDetermined) {
        ++promptCount_;
        access_ = promptAnswer_ ? AccessStatus::Authorized : AccessStatus::Denied;
        // The decision is remembered at once, whatever happens to unsaved changes.
        base::Value root = base::Value::object();
        if (auto text = base::Files::readFile(file_.string())) {
            base::Value old = base::parseJson(*text);
            if (old.is_object()) root = std::move(old);
        }
        root["access"] = accessName(access_);
        std::string why;
        if (!writeAtomically(file_, base::toJson(root), &why)) base::log("contacts: " + why);
    }
    bool granted = access_ == AccessStatus::Authorized;
    if (done) base::RunLoop::main().post([done = std::move(done), granted] { done(granted); });
}

// Only Authorized passes; Denied and NotDetermined both fail with ContactsAccessDenied.
bool ContactsStore::checkAccess(Error* error) const {
    if (access_ == AccessStatus::Authorized) return true;
    if (error) *error = makeError(ContactsAccessDenied, "access to the contacts has not been granted");
    return false;
}

// Returns a copy in stored order, or an empty list without access, which looks the same as an
// empty book.
std::vector<Person> ContactsStore::allPeople() const {
    if (!checkAccess(nullptr)) return {};
    return people_;
}

std::optional<Person> ContactsStore::personWithId(std::int64_t recordId) const {
    if (!checkAccess(nullptr)) return std::nullopt;
    for (const auto& p : people_)
        if (p.recordId == recordId) return p;
    return std::nullopt;
}

// Any id already in `person` is overwritten with nextId_, which then advances. The stored copy is
// taken after the id is set, so caller and store hold the same id.
bool ContactsStore::addPerson(Person& person, Error* error) {
    if (!checkAccess(error)) return false;
    person.recordId = nextId_++;
    people_.push_back(person);
    dirty_ = true;
    return true;
}

// Removes the first person with that id, or fails with ContactsNoSuchRecord when none matches.
bool ContactsStore::removePerson(std::int64_t recordId, Error* error) {
    if (!checkAccess(error)) return false;
    for (auto it = people_.begin(); it != people_.end(); ++it) {
        if (it->recordId == recordId) {
            people_.erase(it);
            dirty_ = true;
            return true;
        }
    }
    if (error) *error = makeError(ContactsNoSuchRecord, "no person with record id " + std::to_string(recordId));
    return false;
}

// A record id of 0 never matches, so a person that was never added fails with
// ContactsNoSuchRecord.
bool ContactsStore::updatePerson(const Person& person, Error* error) {
    if (!checkAccess(error)) return false;
    for (auto& p : people_) {
        if (p.recordId == person.recordId && person.recordId != 0) {
            p = person;
            dirty_ = true;
            return true;
        }
    }
    if (error) *error = makeError(ContactsNoSuchRecord, "no person with record id " + std::to_string(person.recordId));
    return false;
}

// Tries four spellings: first and last joined, "first last", last and first joined, and "last
// first". With first "A" and last "B" it matches "AB", "A B", "BA" and "B A". An empty name
// matches nobody.
std::vector<Person> ContactsStore::findByName(const std::string& name) const {
    std::vector<Person> out;
    if (!checkAccess(nullptr) || name.empty()) return out;
    for (const auto& p : people_) {
        if (p.compositeName() == name || p.firstName + " " + p.lastName == name || p.lastName + p.firstName == name ||
            p.lastName + " " + p.firstName == name)
            out.push_back(p);
    }
    return out;
}

// The query is reduced to digits first, and one with no digits returns nothing. Each person
// appears at most once, however many of their numbers match.
std::vector<Person> ContactsStore::findByPhone(const std::string& phone) const {
    std::vector<Person> out;
    std::string want = digits(phone);
    if (!checkAccess(nullptr) || want.empty()) return out;
    for (const auto& p : people_) {
        for (const auto& ph : p.phones) {
            if (digits(ph.value) == want) {
                out.push_back(p);
                break;
            }
        }
    }
    return out;
}

// Writes the whole book, always with access and nextId, indented by two spaces; invalid UTF-8 in
// strings is replaced during the dump rather than failing the write.
bool ContactsStore::writeFile(std::string* why) const {
    base::Value root = base::Value::object();
    root["access"] = accessName(access_);
    root["nextId"] = nextId_;
    base::Value people = base::Value::array();
    for (const auto& p : people_) people.push_back(personToJson(p));
    root["people"] = std::move(people);
    return writeAtomically(file_, root.dump(2, ' ', false, base::Value::error_handler_t::replace), why);
}

// Access is checked before the failNextSave hook, so a refused save keeps the pending failure for
// a later one. The hook is used up once and leaves the file and the dirty flag untouched; only a
// successful write clears dirty_.
bool ContactsStore::save(Error* error) {
    if (!checkAccess(error)) return false;
    if (failNextSave_) {
        std::string why = *failNextSave_;
        failNextSave_.reset();
        if (error) *error = makeError(ContactsWriteFailed, why);
        return false;
    }
    std::string why;
    if (!writeFile(&why)) {
        if (error) *error = makeError(ContactsWriteFailed, why);
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace svc
