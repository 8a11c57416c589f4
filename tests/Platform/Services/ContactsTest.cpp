/*
 * Tests a contacts store that keeps people in a JSON file under the app's data root. Access must
 * be granted before any read or write. The first request prompts once, and the answer is stored in
 * the file. Edits stay in memory until save writes them. Each test opens the file again with a
 * fresh store to check what actually reached disk.
 */
#include <gtest/gtest.h>

#include "Platform/Base/Files.h"
#include "Platform/Services/Contacts.h"
#include "ServicesFixture.h"

using svc::AccessStatus;
using svc::ContactsStore;
using svc::Person;

namespace {

struct ContactsTest : svctest::ServicesTest {
    // This is the same path that ContactsStore::shared() is expected to use, so fresh stores
    // opened on it see what other stores saved.
    std::filesystem::path file = app.dataRoot() / "Documents" / "Dravik" / "contacts.json";

    // Builds an unsaved person with one mobile number. addPerson takes it by reference and writes
    // the new recordId back into it.
    static Person person(std::string first, std::string last, std::string mobile) {
        Person p;
        p.firstName = std::move(first);
        p.lastName = std::move(last);
        p.phones = {{svc::kLabelMobile, std::move(mobile)}};
        return p;
    }
    // A store whose access was granted and that holds three people, saved.
    std::unique_ptr<ContactsStore> grantedStoreWithThree() {
        // No drain follows requestAccess, yet the adds below must succeed. So the grant takes
        // effect at once, and only the callback is deferred. Later tests index into the three
        // people in this order.
        auto store = std::make_unique<ContactsStore>(file);
        store->requestAccess(nullptr);
        for (auto p : {person("张", "三", "13800001111"), person("李", "四", "13800002222"), person("王", "五", "13800003333")})
            EXPECT_TRUE(store->addPerson(p));
        EXPECT_TRUE(store->save());
        return store;
    }
};

TEST_F(ContactsTest, AccessIsAskedOnceAndRemembered) {
    ContactsStore& store = ContactsStore::shared();
    EXPECT_EQ(store.path(), file) << "the shared book lives under the data root";
    EXPECT_EQ(store.accessStatus(), AccessStatus::NotDetermined);

    std::vector<bool> answers;
    // Both callbacks must arrive, both true, while promptCount stays 1: a second request made
    // while the first is pending does not prompt again.
    store.requestAccess([&](bool granted) { answers.push_back(granted); });
    store.requestAccess([&](bool granted) { answers.push_back(granted); });
    EXPECT_TRUE(answers.empty()) << "answers come on the run loop";
    drain();
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_EQ(store.promptCount(), 1);

    // A fresh store on the same file reads the stored grant, so asking again prompts nothing and
    // its own count stays 0.
    ContactsStore reopened(file);
    EXPECT_EQ(reopened.accessStatus(), AccessStatus::Authorized);
    reopened.requestAccess(nullptr);
    EXPECT_EQ(reopened.promptCount(), 0);
}

TEST_F(ContactsTest, WithoutAccessEveryOperationIsRefused) {
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "denied" : "never asked");
        // Removing the file first makes each pass start from NotDetermined, whatever an earlier
        // pass or test left there.
        std::filesystem::remove(file);
        ContactsStore store(file);
        if (asked) {
            store.setPromptAnswer(false);
            store.requestAccess(nullptr);
            // The check goes through a fresh store, so the denial has to be written to the file at
            // once, without a drain.
            EXPECT_EQ(ContactsStore(file).accessStatus(), AccessStatus::Denied);
        }
        Person p = person("赵", "六", "1");
        svc::Error error;
        // One error object is reused. Only the first refusal's code is checked; the later calls
        // just have to return false.
        EXPECT_FALSE(store.addPerson(p, &error));
        EXPECT_EQ(error.code, svc::ContactsAccessDenied);
        EXPECT_FALSE(store.save(&error));
        EXPECT_FALSE(store.removePerson(1, &error));
        EXPECT_TRUE(store.allPeople().empty());
        EXPECT_TRUE(store.findByName("赵六").empty());
    }
}

TEST_F(ContactsTest, UpdateKeepsThePersonInPlaceAndSavedChangesSurviveAReload) {
    auto store = grantedStoreWithThree();
    // After a reload this person is still at index 1, because people keep their insertion order.
    Person li = store->findByName("李四").at(0);
    std::int64_t id = li.recordId;
    li.phones.push_back({svc::kLabelWork, "010-6000 1234"});
    li.note = "imported";
    ASSERT_TRUE(store->updatePerson(li));

    // A separate store reading the file cannot see the new work number, so updatePerson changes
    // only memory until save.
    EXPECT_TRUE(ContactsStore(file).findByPhone("01060001234").empty()) << "not saved yet";
    ASSERT_TRUE(store->save());

    ContactsStore reopened(file);
    auto people = reopened.allPeople();
    ASSERT_EQ(people.size(), 3u);
    EXPECT_EQ(people[1].recordId, id);
    EXPECT_EQ(people[1], li);
    // The test expects phone search to match "010 6000-1234", "010-6000 1234" and "01060001234" as
    // the same digits, and name search to ignore the space in "李 四".
    EXPECT_EQ(reopened.findByPhone("010 6000-1234").at(0).recordId, id);
    EXPECT_EQ(reopened.findByName("李 四").size(), 1u);

    Person stranger = person("无", "名", "0");
    // No record has this id, so the update must fail with ContactsNoSuchRecord rather than add the
    // person.
    stranger.recordId = 999;
    svc::Error error;
    EXPECT_FALSE(reopened.updatePerson(stranger, &error));
    EXPECT_EQ(error.code, svc::ContactsNoSuchRecord);
}

TEST_F(ContactsTest, RecordIdsAreNotReusedAfterARemoval) {
    auto store = grantedStoreWithThree();
    std::int64_t lastId = store->allPeople().back().recordId;
    ASSERT_TRUE(store->removePerson(lastId));
    ASSERT_TRUE(store->save());
    ContactsStore reopened(file);
    Person p = person("新", "人", "2");
    ASSERT_TRUE(reopened.addPerson(p));
    // The next id survives a reload. If it were the largest remaining id plus one, consecutive ids
    // would hand back lastId and this check would fail.
    EXPECT_GT(p.recordId, lastId);
}

TEST_F(ContactsTest, AFailedSaveLeavesTheFileAsItWas) {
    auto store = grantedStoreWithThree();
    auto before = base::Files::readFile(file.string());
    Person p = person("钱", "七", "5");
    store->addPerson(p);
    // Only the next save fails, and it reports this text as the error description.
    store->failNextSave("disk full");
    svc::Error error;
    EXPECT_FALSE(store->save(&error));
    EXPECT_EQ(error.description, "disk full");
    // The added person is still pending, and the file still holds exactly what the fixture saved.
    EXPECT_TRUE(store->hasUnsavedChanges());
    EXPECT_EQ(base::Files::readFile(file.string()), before);
}

TEST_F(ContactsTest, ADamagedFileReadsAsAnEmptyBook) {
    ASSERT_TRUE(base::Files::createDirectory(file.parent_path().string(), true));
    // Writes JSON cut off in the middle of a record. The store must open it as an empty book and
    // put the reason in lastError.
    ASSERT_TRUE(base::Files::writeFileAtomically(file.string(), "{\"access\":\"authorized\",\"people\":[{\"id\":"));
    ContactsStore store(file);
    EXPECT_TRUE(store.allPeople().empty());
    EXPECT_NE(store.lastError().find("damaged"), std::string::npos);
}

}  // namespace
