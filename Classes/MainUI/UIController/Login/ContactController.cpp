/*
 * Shows one menu row per contact book held in menus_. A tap asks the server DAO for that book's
 * records, with this screen as the delegate. When the reply arrives, getDataFromServerSuccess
 * pushes a contact list filled with the reply's "rl" array. contactId_ carries the book id from
 * the tap to that reply, so it always holds the book tapped last.
 */
#include "Classes/MainUI/UIController/Login/ContactController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/MainUI/UIController/Login/ContactListController.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/Exception.h"
#include "Platform/UI/NavigationController.h"

namespace {

const DKClassRegistrar<ContactController> registeredContactController("ContactController",
                                                     []() -> std::shared_ptr<ui::ViewController> {
                                                         return ContactController::create();
                                                     });

}  // namespace

ContactController::ContactController() = default;

int ContactController::tableView_numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(menus_.size());
}

std::shared_ptr<ui::TableViewCell> ContactController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                      const ui::IndexPath& indexPath) {
    // The row number picks the menu entry directly; the section is not consulted.
    return menuCell(tableView, indexPath, static_cast<std::size_t>(indexPath.row));
}

void ContactController::onMenuPressed(int index) {
    try {
        // A negative index, or one for which element finds no book, makes the tap do nothing.
        const base::Value* book = index >= 0 ? base::element(menus_, static_cast<std::size_t>(index)) : nullptr;
        if (!book) return;
        const base::Value* id = base::member(*book, "id");
        // A book without "id" is requested with an empty Value, and contactId_ becomes empty text.
        const base::Value bookId = id ? *id : base::Value();
        contactId_ = id ? base::description(*id) : std::string();
        // The screen passes itself as the delegate, so the downloaded records come back to
        // getDataFromServerSuccess.
        DravikServerDAO::sharedInstance().downloadContact_page_delegate(
            bookId, -1,
            std::static_pointer_cast<DKServer2ViewDelegate>(
                std::static_pointer_cast<ContactController>(shared_from_this())));
    } catch (const base::Exception& e) {
        // A base::Exception is not rethrown; it goes to the error manager with code "99" and the
        // exception's name and reason.
        DKErrorManagement::instance().doError_returnMessage("99", "main: Caught " + e.name() + ": " + e.reason());
    }
}

bool ContactController::getDataFromServerSuccess(const base::Value& result) {
    auto list = ContactListController::create();
    // A reply without an "rl" array still opens the list, with no rows.
    const base::Value* records = base::arrayAt(result, "rl");
    list->setRemoteContacts(records ? *records : base::Value::array());
    list->setContactId(contactId_);
    if (auto nav = navigationController()) nav->pushViewController(list, true);
    // Reports success even when there is no navigation controller to push the list onto.
    return true;
}
