#pragma once
// ContactController: the contact books of the server ("通讯录"), shown as a menu screen of books.
// A tap on a book downloads all its records ("downloadContact", page -1) and opens them in the
// contact list (ContactListController).
//
// Registered as "ContactController" with the factory `[]() -> std::shared_ptr<ui::ViewController>`;
// the menu screen makes it by that name and sets it up through DKMenuScreen.
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/Login/MenuController.h"

class ContactController : public MenuController {
public:
    ContactController();
    static std::shared_ptr<ContactController> create() { return std::make_shared<ContactController>(); }
    std::string className() const override { return "ContactController"; }

    // The id of the book tapped last.
    const std::string& contactId() const { return contactId_; }

    // One row per book (no contacts-sync row).
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    // Downloads the records of book `index`.
    void onMenuPressed(int index) override;
    // The book's records: opens the contact list.
    bool getDataFromServerSuccess(const base::Value& result) override;

private:
    std::string contactId_;
};
