#pragma once
// ContactListController: the records of one contact book ("通讯录同步"), ticked one by one or all at
// once ("全选") and imported into the address book ("导入", enabled while something is ticked).
//
// The import asks for access to the address book first (once; the answer is remembered). It
// takes the list of people once, then for each ticked record, in the order they were ticked:
// the first person whose first and last name run together equal the record's "name" is updated
// in place — its mobile, home and work numbers and its home e-mail address are replaced by those
// the record carries, everything else of the person stays; without such a person a new one is
// added with the whole name as first name. The book is saved after each person. The message
// says whether every step succeeded ("通讯录导入成功!") or not ("通讯录导入异常!").
//
// A record is {"data": {"name", "mobile_tel", "home_tel", "work_tel", "e-mail"}} with each field a
// dictionary whose "value" is the text.
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/DKSectionBar.h"
#include "Classes/MainUI/DKTableViewController.h"
#include "Platform/Services/Contacts.h"
#include "Platform/UI/SegmentedControl.h"

class ContactListController : public DKTableViewController, public DKSectionBarDelegate {
public:
    static constexpr const char* kTitle = "通讯录同步";
    static constexpr const char* kRemoteSection = "远程通讯录";
    static constexpr int kOperationsTag = -123;
    static constexpr int kSectionBarTag = -321;
    static constexpr double kSectionBarHeight = 36;
    static constexpr const char* kNothingSelected = "请选择需要导入的通讯录!";
    static constexpr const char* kImported = "通讯录导入成功!";
    static constexpr const char* kImportFailed = "通讯录导入异常!";

    explicit ContactListController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<ContactListController> create();
    std::string className() const override { return "ContactListController"; }

    void viewDidLoad() override;

    // ---- properties ----
    const base::Value& remoteContacts() const { return remoteContacts_; }
    void setRemoteContacts(const base::Value& records);
    const std::string& contactId() const { return contactId_; }
    void setContactId(std::string id) { contactId_ = std::move(id); }
    const base::Value& selectedRemoteContacts() const { return selectedRemoteContacts_; }
    int tabIndex() const { return tabIndex_; }
    const std::shared_ptr<ui::SegmentedControl>& rightButtonControl() const { return rightButtonControl_; }

    // The section bar: only the server's book is offered, so only index 0 is ever shown.
    void changeSection(ui::SegmentedControl& sender) override;
    // The operations control: segment 0 "全选", segment 1 "导入".
    void selectAction(ui::SegmentedControl& sender);
    // "导入" is enabled exactly while something is ticked.
    void changeOperationState();

    // Ticks every record, or clears the ticks when every record is ticked.
    void selectAll();
    // Imports the ticked records (asking for access first).
    void importSelected();

    // Writes `records` into `store` (see above); false when any step failed. `people` is the list
    // of the store's people taken before the first change.
    static bool importRecords(svc::ContactsStore& store, const base::Value& records,
                              const std::vector<svc::Person>& people);
    // The "value" of field `key` of a record's "data"; empty when absent.
    static std::string fieldValue(const base::Value& record, const char* key);

    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void finishImport(bool ok);
    void showMessage(const std::string& message);

    base::Value remoteContacts_ = base::Value::array();
    std::string contactId_;
    base::Value selectedRemoteContacts_ = base::Value::array();
    int tabIndex_ = 0;
    std::shared_ptr<ui::SegmentedControl> rightButtonControl_;
    bool importing_ = false;
};
