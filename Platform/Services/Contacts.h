#pragma once
// The address book: people with names, organisation, labelled phone numbers and e-mail
// addresses and a note, kept in one JSON file under the application data root.
//
// Reading or changing people needs the user's permission. requestAccess() asks once (the answer
// of the prompt is scripted with setPromptAnswer, since there is no system dialog) and the
// store remembers the answer in its file; later requests answer at once with what was decided.
// Without access every operation is refused.
//
// Changes are made in memory and written by save(), atomically. A second store opened on the
// same file sees what was saved.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Services/Error.h"

namespace svc {

// Labels of phone numbers and e-mail addresses.
inline constexpr const char* kLabelMobile = "mobile";
inline constexpr const char* kLabelHome = "home";
inline constexpr const char* kLabelWork = "work";
inline constexpr const char* kLabelOther = "other";

struct LabeledValue {
    std::string label;
    std::string value;
    bool operator==(const LabeledValue&) const = default;
};

struct Person {
    std::int64_t recordId = 0;  // given by the store when added; 0 for a person not in a store
    std::string firstName;
    std::string lastName;
    std::string organization;
    std::vector<LabeledValue> phones;
    std::vector<LabeledValue> emails;
    std::string note;

    // First and last name run together, as the platform composes a full name for Chinese names.
    std::string compositeName() const { return firstName + lastName; }
    bool operator==(const Person&) const = default;
};

enum class AccessStatus { NotDetermined, Denied, Authorized };

inline constexpr const char* kContactsErrorDomain = "ContactsStore";
enum ContactsErrorCode { ContactsAccessDenied = 1, ContactsNoSuchRecord = 2, ContactsWriteFailed = 3, ContactsBadFile = 4 };

class ContactsStore {
public:
    // The store on `file`. The file is read now; a missing file is an empty book whose access
    // has not been asked for; an unreadable one is an empty book and lastError() says why.
    explicit ContactsStore(std::filesystem::path file);

    // The store of the running application: <data root>/Documents/Dravik/contacts.json unless
    // setSharedPath() named another file (tests give each test its own).
    static ContactsStore& shared();
    static void setSharedPath(const std::filesystem::path& file);
    static std::filesystem::path defaultPath();

    const std::filesystem::path& path() const { return file_; }

    // ---- permission ----
    AccessStatus accessStatus() const { return access_; }
    // Asks the user once; `done(granted)` runs on the main run loop. Once decided, the decision
    // is answered without asking again.
    void requestAccess(std::function<void(bool granted)> done);
    // What the (simulated) user answers to the prompt. Default: grant.
    void setPromptAnswer(bool grant) { promptAnswer_ = grant; }
    int promptCount() const { return promptCount_; }

    // ---- people (refused without access) ----
    // Every person, in the order they were added.
    std::vector<Person> allPeople() const;
    std::optional<Person> personWithId(std::int64_t recordId) const;
    // Adds `person` and gives it its record id (written back into `person`).
    bool addPerson(Person& person, Error* error = nullptr);
    bool removePerson(std::int64_t recordId, Error* error = nullptr);
    // Replaces the stored person with the same record id, keeping its place and id.
    bool updatePerson(const Person& person, Error* error = nullptr);
    // People whose composite name (first + last), "first last" or "last first" is `name`.
    std::vector<Person> findByName(const std::string& name) const;
    // People with a phone number equal to `phone` when both are reduced to their digits.
    std::vector<Person> findByPhone(const std::string& phone) const;

    bool hasUnsavedChanges() const { return dirty_; }
    // Writes the book to its file. Refused without access.
    bool save(Error* error = nullptr);
    // Drops unsaved changes by reading the file again.
    void revert();

    // Test hook: the next save fails with this text and writes nothing.
    void failNextSave(std::string reason) { failNextSave_ = std::move(reason); }
    const std::string& lastError() const { return lastError_; }

private:
    bool checkAccess(Error* error) const;
    void load();
    bool writeFile(std::string* why) const;

    std::filesystem::path file_;
    AccessStatus access_ = AccessStatus::NotDetermined;
    std::vector<Person> people_;
    std::int64_t nextId_ = 1;
    bool dirty_ = false;
    bool promptAnswer_ = true;
    int promptCount_ = 0;
    std::optional<std::string> failNextSave_;
    std::string lastError_;
};

}  // namespace svc
