// Contact books and their import into the address book: the books screen downloads a book, the
// list ticks records, and the import asks for access once and updates matched people in place.
#include "SettingsFixture.h"

#include "Classes/MainUI/UIController/Login/ContactController.h"
#include "Classes/MainUI/UIController/Login/ContactListController.h"
#include "Platform/Base/Files.h"

using settings_test::SettingsScreenTest;
using svc::ContactsStore;
using svc::LabeledValue;
using svc::Person;
using testing::FakeServer;

namespace {

// Builds a downloaded record: "key" is the name, and "data" maps "name" and each field to an
// object whose "value" is the text.
base::Value record(const std::string& name, std::vector<std::pair<std::string, std::string>> fields) {
    base::Value data{{"name", {{"value", name}}}};
    for (auto& [key, value] : fields) data[key] = {{"value", value}};
    return base::Value{{"key", name}, {"data", data}};
}

class ContactsImport : public SettingsScreenTest {
protected:
    // The book file lives under this test's data root, so tests do not share contacts.
    std::filesystem::path bookFile() const { return app_->dataRoot() / "contacts.json"; }

    // Writes `people` into the address book without deciding the access question.
    void seed(std::vector<Person> people) {
        {
            ContactsStore store(bookFile());
            store.requestAccess(nullptr);
            for (auto& p : people) ASSERT_TRUE(store.addPerson(p));
            ASSERT_TRUE(store.save());
        }
        base::Value root = base::parseJson(*base::Files::readFile(bookFile().string()));
        // Removing "access" from the saved file leaves the shared store with no recorded answer,
        // so the import has to ask.
        root.erase("access");
        base::Files::writeFileAtomically(bookFile().string(), base::toJson(root));
        ContactsStore::setSharedPath(bookFile());
    }

    // The people as saved in the book's file.
    std::vector<Person> savedPeople() {
        // A fresh store opened on the file shows what was saved, not what the shared store holds
        // in memory.
        ContactsStore reopened(bookFile());
        return reopened.allPeople();
    }

    std::shared_ptr<ContactListController> showList(const base::Value& records) {
        auto list = ContactListController::create();
        list->setRemoteContacts(records);
        list->setContactId("b7");
        show({DKViewController::create(), list});
        return list;
    }

    void importTicked(ContactListController& list) {
        // Segment 1 is the import; its result is reported by an alert.
        list.rightButtonControl()->tapSegment(1);
        ASSERT_TRUE(runUntil([] { return !ui::AlertView::visibleAlerts().empty(); }));
    }
};

TEST_F(ContactsImport, ABookTappedIsDownloadedWholeAndListed) {
    server_->on("downloadContact", [](const base::Value&, const FakeServer::RecordedRequest&) {
        return FakeServer::Reply::success(
            {{"rl", base::Value::array({record("张三", {{"mobile_tel", "138"}}), record("李四", {})})}});
    });
    auto books = std::dynamic_pointer_cast<ContactController>(screenNamed("ContactController"));
    ASSERT_TRUE(books);
    books->setTitle("通讯录");
    books->setMenus(base::Value::array({{{"id", "b7"}, {"label", "客户"}}, {{"id", "b8"}, {"label", "供应商"}}}));
    books->setIsApp(false);
    show({DKViewController::create(), books});
    EXPECT_EQ(books->tableview()->numberOfRowsInSection(0), 2);

    robot().advance(3);  // the menu screen's toast goes
    robot().tap("   供应商");
    // The tapped book pushes a list as the third controller once the download is answered.
    ASSERT_TRUE(runUntil([&] { return nav_->viewControllers().size() == 3; }));
    auto sent = server_->requestsFor("downloadContact");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(base::textAt(sent[0].req, "id"), "b8");
    // The request names the tapped book's id, and "p" is checked to be "-1".
    EXPECT_EQ(base::textAt(sent[0].req, "p"), "-1");
    auto list = std::dynamic_pointer_cast<ContactListController>(nav_->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->contactId(), "b8");
    robot().advance(1);
    EXPECT_TRUE(robot().hasText("张三"));
    EXPECT_TRUE(robot().hasText("138"));
    EXPECT_TRUE(robot().hasText("李四"));
}

TEST_F(ContactsImport, SelectAllTicksEveryRowOrClearsAFullSelection) {
    auto list = showList(base::Value::array({record("A", {}), record("B", {}), record("C", {})}));
    auto& ops = *list->rightButtonControl();
    // Import stays disabled until a row is ticked.
    EXPECT_FALSE(ops.isEnabledForSegment(1)) << "nothing to import yet";

    robot().selectRow(0, 1);
    EXPECT_EQ(list->selectedRemoteContacts().size(), 1u);
    EXPECT_TRUE(ops.isEnabledForSegment(1));
    ops.tapSegment(0);  // a partial selection becomes all
    EXPECT_EQ(list->selectedRemoteContacts(), list->remoteContacts());
    robot().advance(0.5);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(list->tableview()->cellForRowAtIndexPath({0, r})->accessoryType(),
                  ui::TableViewCellAccessoryType::Checkmark);
    ops.tapSegment(0);  // all becomes none
    EXPECT_TRUE(list->selectedRemoteContacts().empty());
    EXPECT_FALSE(ops.isEnabledForSegment(1));
    robot().selectRow(0, 2);
    robot().selectRow(0, 2);  // a second tap unticks
    EXPECT_TRUE(list->selectedRemoteContacts().empty());
}

TEST_F(ContactsImport, ImportAsksOnceAndUpdatesTheFirstMatchedPersonInPlace) {
    Person zhang;
    zhang.firstName = "张";
    zhang.lastName = "三";
    zhang.organization = "松溪";
    // Two mobile numbers around an "other" one, to show which of them the import replaces.
    zhang.phones = {{svc::kLabelMobile, "100"}, {svc::kLabelOther, "999"}, {svc::kLabelMobile, "101"}};
    zhang.emails = {{svc::kLabelWork, "z@work"}};
    zhang.note = "老客户";
    Person sameName;
    // Same full text as a name, but in the first name alone; it is listed after zhang.
    sameName.firstName = "张三";
    sameName.phones = {{svc::kLabelMobile, "200"}};
    Person li;
    li.firstName = "李";
    li.lastName = "四";
    seed({zhang, sameName, li});

    auto list = showList(base::Value::array({record("张三", {{"mobile_tel", "138"}, {"work_tel", "010-1"}}),
                                             record("李四", {{"work_tel", "020-2"}}),
                                             record("王五", {{"mobile_tel", "139"}, {"e-mail", "w@x"}})}));
    robot().selectRow(0, 0);
    robot().selectRow(0, 1);
    importTicked(*list);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"通讯录导入成功!"});
    // Access was asked for exactly once during the import.
    EXPECT_EQ(ContactsStore::shared().promptCount(), 1);
    robot().answerAlert("确定");
    EXPECT_TRUE(list->selectedRemoteContacts().empty());
    EXPECT_FALSE(list->rightButtonControl()->isEnabledForSegment(1));

    std::vector<Person> people = savedPeople();
    ASSERT_EQ(people.size(), 3u);
    // The first "张三" keeps everything but the numbers the record carries.
    Person expected = zhang;
    expected.recordId = people[0].recordId;
    expected.phones = {{svc::kLabelMobile, "138"}, {svc::kLabelOther, "999"}, {svc::kLabelWork, "010-1"}};
    EXPECT_EQ(people[0], expected);
    // The second "张三" is left as it was.
    EXPECT_EQ(people[1].phones, (std::vector<LabeledValue>{{svc::kLabelMobile, "200"}}));
    EXPECT_EQ(people[2].lastName, "四");
    EXPECT_EQ(people[2].phones, (std::vector<LabeledValue>{{svc::kLabelWork, "020-2"}}));

    // A record nobody matches is added with the whole name as first name; access is not asked again.
    robot().selectRow(0, 2);
    importTicked(*list);
    EXPECT_EQ(ContactsStore::shared().promptCount(), 1);
    people = savedPeople();
    ASSERT_EQ(people.size(), 4u);
    EXPECT_EQ(people[3].firstName, "王五");
    EXPECT_EQ(people[3].lastName, "");
    EXPECT_EQ(people[3].phones, (std::vector<LabeledValue>{{svc::kLabelMobile, "139"}}));
    EXPECT_EQ(people[3].emails, (std::vector<LabeledValue>{{svc::kLabelHome, "w@x"}}));
}

struct FailureCase {
    const char* name;
    // The answer given to the access question.
    bool grant;
    // Whether the next save of the address book fails.
    bool failSave;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class ImportFailure : public ContactsImport, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ImportFailure, IsReportedAndChangesNothing) {
    const FailureCase& c = GetParam();
    // One case denies access and the other allows it but makes the save fail; both must end in the
    // error alert.
    ContactsStore::shared().setPromptAnswer(c.grant);
    if (c.failSave) ContactsStore::shared().failNextSave("disk full");
    auto list = showList(base::Value::array({record("王五", {{"mobile_tel", "139"}})}));
    robot().selectRow(0, 0);
    importTicked(*list);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"通讯录导入异常!"});
    // Access is asked once even when it is denied, and nothing reaches the saved book.
    EXPECT_EQ(ContactsStore::shared().promptCount(), 1);
    EXPECT_TRUE(savedPeople().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportFailure,
                         ::testing::Values(FailureCase{"AccessDenied", false, false},
                                           FailureCase{"SaveFails", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
