/*
 * Lists the saved accounts grouped by server, for choosing or deleting one. serverList_ is a copy
 * of the stored server list. Each section is one server, in the list's iteration order, and each
 * row is one of that server's account keys of the form "member||user". Choosing a row writes the
 * party, user and server to defaults, refreshes a LoginController at the root of the navigation
 * stack, and pops this screen. Deleting a row removes its key, drops a server left with no
 * accounts, writes the list back, and removes the delete button once nothing is left.
 */
#include "Classes/MainUI/UIController/Login/AccountController.h"

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/Login/AccountTableCell.h"
#include "Classes/MainUI/UIController/Login/LoginController.h"
#include "Platform/UI/NavigationController.h"

namespace {

const DKClassRegistrar<AccountController> registeredAccountController("AccountController",
                                                     []() -> std::shared_ptr<ui::ViewController> {
                                                         return AccountController::initWithStyle(1);
                                                     });

}  // namespace

AccountController::AccountController(ui::TableViewStyle style) : DKTableViewController(style) {}

std::shared_ptr<AccountController> AccountController::initWithStyle(int style) {
    auto screen =
        std::make_shared<AccountController>(style == 1 ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain);
    screen->attachTable();
    return screen;
}

void AccountController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    tableview()->setBackgroundColor(ui::Color::clear());
    DKUserDefaults& defaults = userDefaults();
    base::Value stored = defaults.serverList();
    // A stored list that is not an object, and any server entry that is not an object, are left
    // out, so every section is an object of accounts.
    serverList_ = base::Value::object();
    if (stored.is_object()) {
        for (auto& [server, accounts] : stored.items())
            if (accounts.is_object()) serverList_[server] = accounts;
    }
    if (!serverList_.empty()) {
        rightBarButton_withStyle_selector(kDeleteTitle, 2, &AccountController::toggleEdit);
    }
    setTitle(kTitle);
    setHelpUrl(std::string(kHelpPage));
    // Built in the same "party||user" form as the account keys, so the row of the current login
    // can be matched by plain string equality.
    currentUser_ = defaults.current_PartyId() + "||" + defaults.current_UserId();
}

// For example, "p1||u1" gives {"p1","u1"}, "p1" gives {"p1",""}, and "p1||u1||x" gives
// {"p1","u1"}.
std::pair<std::string, std::string> AccountController::splitAccount(const std::string& key) {
    auto at = key.find("||");
    if (at == std::string::npos) return {key, ""};
    std::string user = key.substr(at + 2);
    // Only the part up to a further "||" is the user.
    if (auto next = user.find("||"); next != std::string::npos) user.resize(next);
    return {key.substr(0, at), user};
}

const base::Value* AccountController::serverAt(int section) const {
    if (section < 0) return nullptr;
    int i = 0;
    // A linear walk to the section-th server. A negative section or one past the end gives null,
    // so the section has 0 rows.
    for (auto it = serverList_.begin(); it != serverList_.end(); ++it, ++i)
        if (i == section) return &it.value();
    return nullptr;
}

std::pair<std::string, std::string> AccountController::accountAt(const ui::IndexPath& indexPath) const {
    int i = 0;
    for (auto server = serverList_.begin(); server != serverList_.end(); ++server, ++i) {
        if (i != indexPath.section) continue;
        int j = 0;
        for (auto account = server->begin(); account != server->end(); ++account, ++j)
            if (j == indexPath.row) return {server.key(), account.key()};
    }
    // An index path outside the list gives two empty strings, which the callers treat as no row.
    return {};
}

int AccountController::numberOfSectionsInTableView(ui::TableView&) { return static_cast<int>(serverList_.size()); }

int AccountController::tableView_numberOfRowsInSection(ui::TableView&, int section) {
    const base::Value* accounts = serverAt(section);
    return accounts ? static_cast<int>(accounts->size()) : 0;
}

std::optional<std::string> AccountController::tableView_titleForHeaderInSection(ui::TableView&, int section) {
    // Section headers show the server only when the server editor is enabled in defaults.
    if (!userDefaults().needServerEditor()) return std::nullopt;
    int i = 0;
    for (auto it = serverList_.begin(); it != serverList_.end(); ++it, ++i)
        if (i == section) return it.key();
    return std::nullopt;
}

std::shared_ptr<ui::TableViewCell> AccountController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                      const ui::IndexPath& indexPath) {
    auto cell = tableCell_withClass_withIdentifier(tableView, "AccountTableCell", kCellIdentifier);
    cell->setBackgroundColor(ui::Color::white(1, 0.7));
    const std::string key = accountAt(indexPath).second;
    if (auto row = std::dynamic_pointer_cast<AccountTableCell>(cell)) {
        auto [member, user] = splitAccount(key);
        row->lbValue1()->setText(member);
        row->lbValue2()->setText(user);
    }
    // The checkmark marks the row whose key equals the current login.
    cell->setAccessoryType(key == currentUser_ ? ui::TableViewCellAccessoryType::Checkmark
                                               : ui::TableViewCellAccessoryType::None);
    return cell;
}

void AccountController::tableView_didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    auto [server, key] = accountAt(indexPath);
    if (key.empty() && server.empty()) return;
    auto [member, user] = splitAccount(key);
    DKUserDefaults& defaults = userDefaults();
    defaults.setCurrent_PartyId(member);
    defaults.setCurrent_UserId(user);
    defaults.setCurrent_ServerUrl(server);
    auto nav = navigationController();
    if (!nav) return;
    // The login screen at the root of the stack rereads its fields, so it shows the account just
    // written to defaults.
    if (!nav->viewControllers().empty()) {
        if (auto login = std::dynamic_pointer_cast<LoginController>(nav->viewControllers().front()))
            login->reloadFieldValues();
    }
    nav->popViewController(true);
}

void AccountController::tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView&, ui::TableViewCellEditingStyle,
                                                                       const ui::IndexPath& indexPath) {
    auto [server, key] = accountAt(indexPath);
    if (server.empty() && key.empty()) return;
    // The server name comes from accountAt, so this entry already exists.
    base::Value& accounts = serverList_[server];
    accounts.erase(key);
    // A server with no accounts left is removed, so its section disappears on reload.
    if (accounts.empty()) serverList_.erase(server);
    userDefaults().setServerList(serverList_);
    // With no accounts left there is nothing to delete, so the button goes.
    if (serverList_.empty()) setRightBarButtonItem(nullptr);
    reloadData();
}

void AccountController::toggleEdit() {
    auto table = tableview();
    if (!table) return;
    // Each tap flips editing mode, and the title switches between kDoneTitle and kDeleteTitle to
    // match.
    table->setEditing(!table->isEditing(), true);
    setRightBarButtonItemTitle(table->isEditing() ? kDoneTitle : kDeleteTitle);
}
