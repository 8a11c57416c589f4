#pragma once
// AccountController: the saved accounts ("已有帐号"), one section per server, one row per account
// ("<member>||<user>"), the current account ticked wherever it appears. Choosing a row makes it
// the current account on that server and takes the user back to the login screen, which shows
// the account and its saved password. "删除" on the title bar switches to deleting ("完成" ends
// it); a deleted account goes from the stored list together with its saved password, and a
// server left without accounts goes with it.
//
// Registered as "AccountController" with the factory `[]() -> std::shared_ptr<ui::ViewController>`
// (a grouped table).
#include <memory>
#include <string>
#include <utility>

#include "Classes/MainUI/DKTableViewController.h"

class AccountController : public DKTableViewController {
public:
    static constexpr const char* kTitle = "已有帐号";
    static constexpr const char* kHelpPage = "/iphone/help/chapter02-02.html";
    static constexpr const char* kCellIdentifier = "AccountTableCell";
    static constexpr const char* kDeleteTitle = "删除";
    static constexpr const char* kDoneTitle = "完成";

    explicit AccountController(ui::TableViewStyle style = ui::TableViewStyle::Grouped);
    static std::shared_ptr<AccountController> initWithStyle(int style);
    std::string className() const override { return "AccountController"; }
    int identiferId() const override { return 0; }

    void viewDidLoad() override;

    // The screen's copy of the stored list: {server: {"<member>||<user>": {...}}}.
    const base::Value& serverList() const { return serverList_; }
    const std::string& currentUser() const { return currentUser_; }

    // Switches the deleting mode and renames the title-bar button.
    void toggleEdit();

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                                                        const ui::IndexPath& indexPath) override;

    // An account key cut at "||" into member and user ("" for a missing part).
    static std::pair<std::string, std::string> splitAccount(const std::string& key);

private:
    // The server and account key of a row; empty texts when there is no such row.
    std::pair<std::string, std::string> accountAt(const ui::IndexPath& indexPath) const;
    const base::Value* serverAt(int section) const;

    base::Value serverList_ = base::Value::object();
    std::string currentUser_;
};
