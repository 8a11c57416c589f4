/*
 * Lists demo accounts read from a bundle property list and logs in with the one chosen.
 * initDemoMenus fills demoMenus_ and the demo server address once the view loads; each table
 * callback reads the same rows through rowText. Selecting a row copies its texts into the account
 * fields, points the servlet at the demo server and starts the login with this controller as
 * delegate. On success the statistics are sent, the config cache is loaded for that account, and a
 * tab bar or menu screen, created by class name from the user defaults, is pushed.
 */
#include "Classes/MainUI/UIController/Login/DemoController.h"

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKMenuScreen.h"
#include "Classes/MainUI/UIController/Login/MenuCell.h"
#include "Classes/MainUI/UIController/Login/loginStat.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/Bundle.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/NavigationItem.h"

namespace {

// The factory passes 1, so a controller made by name has a grouped table.
const DKClassRegistrar<DemoController> registeredDemoController("DemoController", []() -> std::shared_ptr<ui::ViewController> {
    return DemoController::initWithStyle(1);
});

}  // namespace

DemoController::DemoController(ui::TableViewStyle style) : DKTableViewController(style) {}

DemoController::~DemoController() = default;

std::shared_ptr<DemoController> DemoController::initWithStyle(int style) {
    // Style 1 gives a grouped table; any other value gives a plain one.
    auto screen = std::make_shared<DemoController>(style == 1 ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain);
    screen->attachTable();
    return screen;
}

void DemoController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    setTitle(kTitle);
    tableview()->setBackgroundColor(ui::Color::clear());
    initDemoMenus();
    statJsonDao_ = loginStat::create();
}

void DemoController::initDemoMenus() {
    // Everything is reset first, so a missing or unreadable file leaves no rows and an empty
    // servlet address.
    demoMenus_ = base::Value::array();
    demoServer_.clear();
    serverUrl_.clear();
    const std::string path = base::Bundle::main().pathForResource(kResourceName, "plist");
    if (path.empty()) return;
    auto file = base::PropertyList::readDictionaryFile(path);
    if (!file) return;
    demoServer_ = base::textAt(*file, "serverUrl");
    // The servlet path is appended only to a non-empty address; otherwise serverUrl_ stays empty.
    if (!demoServer_.empty()) serverUrl_ = demoServer_ + DravikServerJsonDAO::kServletPath;
    if (const base::Value* menus = base::arrayAt(*file, "menus")) {
        // Rows that are not arrays are dropped, so table row n is always demoMenus_[n].
        for (const auto& row : *menus)
            if (row.is_array()) demoMenus_.push_back(row);
    }
}

// A missing row, a missing index or a null value gives ""; any other value is turned into text by
// base::description.
std::string DemoController::rowText(std::size_t row, std::size_t index) const {
    const base::Value* entry = base::element(demoMenus_, row);
    const base::Value* text = entry ? base::element(*entry, index) : nullptr;
    return text && !text->is_null() ? base::description(*text) : std::string();
}

int DemoController::tableView_numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(demoMenus_.size());
}

std::shared_ptr<ui::TableViewCell> DemoController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                   const ui::IndexPath& indexPath) {
    auto cell = tableCell_withClass_withIdentifier(tableView, "MenuCell", kCellIdentifier);
    if (auto menuCell = std::dynamic_pointer_cast<MenuCell>(cell)) {
        const auto row = static_cast<std::size_t>(indexPath.row);
        std::string icon = rowText(row, 0);
        // Rows without an icon show "0.png".
        if (icon.empty()) icon = "0.png";
        // A static empty object gives the cell a menu item whose address outlives every call.
        static const base::Value kNoItem = base::Value::object();
        menuCell->showCell_withIcon_menu("   " + rowText(row, 1), icon, &kNoItem);
    }
    return cell;
}

void DemoController::tableView_didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    // Guards against a selection beyond the loaded rows.
    if (row >= demoMenus_.size()) return;
    // The row's texts in order: 1 title, 2 member id, 3 user id, 4 password; index 0 is the icon.
    demoTitle_ = rowText(row, 1);
    partyId_ = rowText(row, 2);
    userId_ = rowText(row, 3);
    password_ = rowText(row, 4);
    doLogin();
    std::weak_ptr<DemoController> weakSelf = std::static_pointer_cast<DemoController>(shared_from_this());
    // The highlight is cleared after kDeselectDelay (0.5 s); the weak pointer means nothing
    // happens if the screen is gone by then.
    base::RunLoop::main().callLater(kDeselectDelay, [weakSelf] {
        if (auto self = weakSelf.lock()) self->deselect();
    });
}

void DemoController::deselect() {
    auto table = tableview();
    if (!table) return;
    if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath(*selected, true);
}

void DemoController::doLogin() {
    // Sets the servlet address used by the JSON requests before logging in, so the login and the
    // requests after it go to the demo server.
    DravikServerJsonDAO::setServerServletUrl(serverUrl_);
    DravikServerDAO::sharedInstance().loginAsync_userId_password_imei_imsi_acode_delegate(
        partyId_, userId_, password_, ui::Device::current().systemVersion(), "", "",
        std::static_pointer_cast<DKServer2ViewDelegate>(std::static_pointer_cast<DemoController>(shared_from_this())));
}

bool DemoController::getDataFromServerSuccess(const base::Value& result) {
    // Statistics go out only if viewDidLoad made the reporter.
    if (statJsonDao_) {
        statJsonDao_->setPartyId(partyId_);
        statJsonDao_->setUserId(userId_);
        statJsonDao_->setServerUrl(demoServer_);
        statJsonDao_->sendStatRequest();
    }
    const base::Value* ldt = base::member(result, "ldt");
    // A reply without "ldt" loads the cache from a null value.
    DravikServerConfigCache::sharedInstance().loadCacheFromStore_server_party_user(ldt ? *ldt : base::Value(), serverUrl_,
                                                                                   partyId_, userId_);
    std::shared_ptr<ui::ViewController> next;
    const base::Value* sct = base::arrayAt(result, "sct");
    DKUserDefaults& defaults = userDefaults();
    // A non-empty "sct" list leads to the tab bar, anything else to the menu screen. If the class
    // is not found by name or does not offer the expected interface, next stays empty and nothing
    // is pushed, yet the reply still counts as handled.
    if (sct && !sct->empty()) {
        if (const DKClass* cls = defaults.class_("DKTabBarController")) {
            next = cls->create<ui::ViewController>();
            if (auto* tabs = dynamic_cast<DKTabBarScreen*>(next.get())) tabs->setTabBarData(result);
            else next.reset();
        }
    } else if (const DKClass* cls = defaults.class_("MenuController")) {
        next = cls->create<ui::ViewController>();
        if (auto* menu = dynamic_cast<DKMenuScreen*>(next.get())) {
            next->setTitle(demoTitle_);
            const base::Value* app = base::arrayAt(result, "app");
            menu->setMenus(app ? *app : base::Value::array());
            menu->setIsApp(true);
            next->navigationItem()->setHidesBackButton(true);
        } else {
            next.reset();
        }
    }
    // Pushes only when the screen sits in a navigation stack and a next screen was made.
    if (auto nav = navigationController(); nav && next) nav->pushViewController(next, true);
    return true;
}
