/*
 * Shows the records of one downloaded contact book, lets the user tick them, and writes the ticked
 * ones into the device address book. viewDidLoad builds a two-segment control on the title bar and
 * a one-item section bar above the table. Taps toggle records in selectedRemoteContacts_, which
 * drives both the checkmarks and whether the import segment is enabled. importSelected asks
 * ContactsStore for access, importRecords merges each ticked record into a matching or new person,
 * and finishImport clears the ticks and reports the result.
 */
#include "Classes/MainUI/UIController/Login/ContactListController.h"

#include <algorithm>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"

namespace {

const DKClassRegistrar<ContactListController> registeredContactListController("ContactListController",
                                                         []() -> std::shared_ptr<ui::ViewController> {
                                                             return ContactListController::create();
                                                         });

// Replaces the entries labelled `label` by one holding `value`, at the place of the first of them
// (at the end when there is none).
void replaceLabeled(std::vector<svc::LabeledValue>& list, const std::string& label, const std::string& value) {
    // Example with label mobile and value x: [mobile:a, home:b, mobile:c] becomes [mobile:x,
    // home:b]. The first match keeps its place and takes the new value, and later matches are
    // erased.
    auto first = std::find_if(list.begin(), list.end(), [&](const auto& v) { return v.label == label; });
    if (first == list.end()) {
        list.push_back(svc::LabeledValue{label, value});
        return;
    }
    first->value = value;
    auto index = first - list.begin();
    // The search for further matches starts one past the first, so the updated entry itself is
    // never removed.
    list.erase(std::remove_if(list.begin() + index + 1, list.end(), [&](const auto& v) { return v.label == label; }),
               list.end());
}

struct PhoneField {
    const char* key;
    const char* label;
};
// Maps each record phone field to the address-book label it is stored under; importRecords walks
// them in this order.
constexpr PhoneField kPhones[] = {
    {"mobile_tel", svc::kLabelMobile}, {"home_tel", svc::kLabelHome}, {"work_tel", svc::kLabelWork}};

}  // namespace

ContactListController::ContactListController(ui::TableViewStyle style) : DKTableViewController(style) {}

std::shared_ptr<ContactListController> ContactListController::create() {
    auto screen = std::make_shared<ContactListController>();
    screen->attachTable();
    return screen;
}

void ContactListController::setRemoteContacts(const base::Value& records) {
    // Anything other than an array becomes an empty array, so row counts and element lookups
    // always work on an array.
    remoteContacts_ = records.is_array() ? records : base::Value::array();
}

void ContactListController::viewDidLoad() {
    DKTableViewController::viewDidLoad();

    rightButtonControl_ = ui::SegmentedControl::create({"全选", "导入"});
    rightButtonControl_->setFrame(ui::Rect{0, 0, 100, 30});
    rightButtonControl_->setSegmentedControlStyle(ui::SegmentedControlStyle::Bar);
    rightButtonControl_->setTintColor(userDefaults().skin_segmentedControlColor());
    // Momentary, so a segment does not stay selected and the same segment can be tapped again to
    // fire again.
    rightButtonControl_->setMomentary(true);
    rightButtonControl_->setTag(kOperationsTag);
    // "导入" starts disabled because nothing is ticked yet; changeOperationState keeps it in step
    // from then on.
    rightButtonControl_->setEnabledForSegment(false, 1);
    rightButtonControl_->addTarget(this, ui::ControlEvent::ValueChanged, &ContactListController::selectAction);
    setRightBarButtonItem(ui::BarButtonItem::withCustomView(rightButtonControl_));

    setTitle(kTitle);

    // The section bar and the rows start below the title bar.
    const double top = navigationBar() ? navigationBar()->frame().height() : 0;
    // The table is pushed down by the title-bar height plus the 36-point section bar. Its top
    // inset and offset are then reset so the first row sits directly under the section bar.
    tableview()->setFrame(ui::Rect{0, top + kSectionBarHeight, width(), height() - top - kSectionBarHeight});
    ui::EdgeInsets inset = tableview()->contentInset();
    inset.top = 0;
    tableview()->setContentInset(inset);
    tableview()->setContentOffset(ui::Point{0, 0});

    auto sectionBar = DKSectionBar::initWithFrame(ui::Rect{0, top, width(), kSectionBarHeight});
    sectionBar->setAutoresizingMask(47);
    sectionBar->setTag(kSectionBarTag);
    // One item, for the remote book. The screen is the delegate, so taps on the bar arrive in
    // changeSection.
    sectionBar->addSectionBarItems_delegate(base::Value::array({base::Value{{"lbl", kRemoteSection}}}),
                                            std::static_pointer_cast<ContactListController>(shared_from_this()));
    clientView()->addSubview(sectionBar);

    // Ticks start empty every time the view loads.
    selectedRemoteContacts_ = base::Value::array();
}

void ContactListController::changeSection(ui::SegmentedControl& sender) {
    const int index = sender.selectedSegmentIndex();
    // Only the server's book is offered.
    if (index != 0 || index == tabIndex_) return;
    tabIndex_ = index;
    reloadData();
    changeOperationState();
}

// Example: {"data": {"name": {"value": "Li"}}} gives "Li" for key "name". A missing "data", a
// missing field or a missing "value" gives "".
std::string ContactListController::fieldValue(const base::Value& record, const char* key) {
    const base::Value* data = base::dictAt(record, "data");
    const base::Value* field = data ? base::dictAt(*data, key) : nullptr;
    return field ? base::textAt(*field, "value") : std::string();
}

// ---- table ----

int ContactListController::tableView_numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(remoteContacts_.size());
}

std::shared_ptr<ui::TableViewCell> ContactListController::tableView_cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // The identifier includes the row, so reuse only ever returns the cell made earlier for that
    // same row. The tags are offset by tabIndex_ × 1000, so tab 0 uses tags 1 and 2.
    const std::string identifier =
        "ContactTableCell-" + std::to_string(tabIndex_) + "-" + std::to_string(indexPath.row);
    const int nameTag = tabIndex_ * 1000 + 1;
    const int numberTag = tabIndex_ * 1000 + 2;
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, identifier);
    const base::Value* record = base::element(remoteContacts_, static_cast<std::size_t>(indexPath.row));
    // A row counts as ticked when an equal record value is in the selection. Matching compares
    // whole records, not row positions.
    const bool ticked = record && std::find(selectedRemoteContacts_.begin(), selectedRemoteContacts_.end(), *record) !=
                                      selectedRemoteContacts_.end();
    cell->setAccessoryType(ticked ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);

    // Labels are found by tag, so a reused cell has its text updated instead of gaining a second
    // label.
    auto name = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(nameTag));
    if (!name) {
        name = ui::Label::create(ui::Rect{15, 6, 100, 32});
        name->setFont(ui::Font::boldSystem(18));
        name->setTag(nameTag);
        cell->contentView()->addSubview(name);
    }
    auto number = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(numberTag));
    if (!number) {
        // The number label sits 150 points from the screen's right edge.
        number = ui::Label::create(ui::Rect{width() - 150, 6, 130, 32});
        number->setFont(ui::Font::system(16));
        number->setTag(numberTag);
        cell->contentView()->addSubview(number);
    }
    name->setText(record ? fieldValue(*record, "name") : std::string());
    number->setText(record ? fieldValue(*record, "mobile_tel") : std::string());
    return cell;
}

void ContactListController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView,
                                                               const ui::IndexPath& indexPath) {
    const base::Value* record = base::element(remoteContacts_, static_cast<std::size_t>(indexPath.row));
    if (record) {
        // Toggles the record: if it is absent it is appended, if present it is erased. The visible
        // cell's checkmark is changed directly, without reloading.
        auto found = std::find(selectedRemoteContacts_.begin(), selectedRemoteContacts_.end(), *record);
        auto cell = tableView.cellForRowAtIndexPath(indexPath);
        if (found == selectedRemoteContacts_.end()) {
            selectedRemoteContacts_.push_back(*record);
            if (cell) cell->setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
        } else {
            selectedRemoteContacts_.erase(found);
            if (cell) cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
        }
    }
    // Deselecting keeps the row from staying highlighted. The import segment is then refreshed for
    // the new tick count.
    tableView.deselectRowAtIndexPath(indexPath, true);
    changeOperationState();
}

// ---- operations ----

void ContactListController::changeOperationState() {
    if (rightButtonControl_) rightButtonControl_->setEnabledForSegment(!selectedRemoteContacts_.empty(), 1);
}

void ContactListController::selectAction(ui::SegmentedControl& sender) {
    switch (sender.selectedSegmentIndex()) {
        case 0: selectAll(); break;
        case 1: importSelected(); break;
        default: break;
    }
}

void ContactListController::selectAll() {
    // Acts as a toggle. With 3 records and 1 ticked, all 3 become ticked; with all 3 ticked, the
    // ticks are cleared.
    const std::size_t ticked = selectedRemoteContacts_.size();
    selectedRemoteContacts_ = base::Value::array();
    if (ticked != remoteContacts_.size()) selectedRemoteContacts_ = DKUIToolkit::getObjectCopy(remoteContacts_);
    reloadData();
    changeOperationState();
}

void ContactListController::showMessage(const std::string& message) {
    // An alert titled "提示" with a single "确定" button and no delegate.
    messageBox_message_delegate_cancelButtonTitle_otherButtonTitles("提示", message, {}, std::nullopt,
                                                                    std::string("确定"));
}

void ContactListController::importSelected() {
    // With nothing ticked, only the message is shown and no access is requested.
    if (selectedRemoteContacts_.empty()) {
        showMessage(kNothingSelected);
        return;
    }
    // Ignores a second import while the first is still waiting for the access answer.
    if (importing_) return;
    importing_ = true;
    // The callback holds only a weak pointer, so the screen is not kept alive. If the screen is
    // gone when the answer arrives, nothing is written.
    std::weak_ptr<ContactListController> weakSelf =
        std::static_pointer_cast<ContactListController>(shared_from_this());
    svc::ContactsStore::shared().requestAccess([weakSelf](bool granted) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (!granted) {
            self->finishImport(false);
            return;
        }
        svc::ContactsStore& store = svc::ContactsStore::shared();
        // People are read once, before any change. A person added for an earlier record in this
        // batch is therefore not matched again, so two ticked records with the same name both add
        // a new person.
        const std::vector<svc::Person> people = store.allPeople();
        self->finishImport(importRecords(store, self->selectedRemoteContacts_, people));
    });
}

bool ContactListController::importRecords(svc::ContactsStore& store, const base::Value& records,
                                          const std::vector<svc::Person>& people) {
    bool ok = true;
    // A non-array input writes nothing and reports success.
    if (!records.is_array()) return ok;
    for (const auto& record : records) {
        const std::string name = fieldValue(record, "name");
        std::optional<svc::Person> person;
        for (const auto& candidate : people) {
            // The first person whose compositeName equals the record's name is used; its full
            // record is then fetched by id before it is edited.
            if (candidate.compositeName() == name) {
                person = store.personWithId(candidate.recordId);
                break;
            }
        }
        const bool existing = person.has_value();
        if (!existing) {
            // With no match, a new person is created whose first name is the whole record name.
            person = svc::Person{};
            person->firstName = name;
        }
        for (const auto& phone : kPhones) {
            std::string value = fieldValue(record, phone.key);
            // Only non-empty record fields replace numbers, so a record without a home number
            // leaves the person's home numbers as they are.
            if (!value.empty()) replaceLabeled(person->phones, phone.label, value);
        }
        std::string email = fieldValue(record, "e-mail");
        // The record's e-mail address is stored under the home label.
        if (!email.empty()) replaceLabeled(person->emails, svc::kLabelHome, email);

        svc::Error error;
        // A failed add, update or save marks the result false, but the loop still goes on to the
        // remaining records. The store is saved after each person.
        if (existing ? !store.updatePerson(*person, &error) : !store.addPerson(*person, &error)) ok = false;
        if (!store.save(&error)) ok = false;
    }
    return ok;
}

void ContactListController::finishImport(bool ok) {
    // Runs whatever the outcome: clears the import guard and the ticks, reloads, reports, and
    // disables "导入" again.
    importing_ = false;
    selectedRemoteContacts_ = base::Value::array();
    reloadData();
    showMessage(ok ? kImported : kImportFailed);
    changeOperationState();
}
