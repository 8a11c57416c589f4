/*
 * Shows a list of menu items, either as table rows or, when the user defaults ask for a grid, as a
 * grid of buttons under a three-page advertisement carousel. Row and button taps both end in
 * onMenuPressed, which runs the item by its url's "actionType": sub-menus and contact books are
 * requested from the server and answered in getDataFromServerSuccess, html items open a web
 * screen, an SMS sheet or a share menu, and other items go to DKFunction's dispatcher.
 * requestPending_ blocks taps from when a request is sent until a server answer or a caught
 * exception clears it. menus_ drives selection, while menusCopy_ is a fresh copy handed to the
 * cells and the grid, so their fetched badge counts land in a list that each refresh replaces. On
 * load the screen also fetches an advertisement list and fills the carousel pages with images.
 */
#include "Classes/MainUI/UIController/Login/MenuController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKWebViewController.h"
#include "Classes/MainUI/UIController/Login/CycleScrollView.h"
#include "Classes/MainUI/UIController/Login/DKGridMenuView.h"
#include "Classes/MainUI/UIController/Login/DKTabBarController.h"
#include "Classes/MainUI/UIController/Login/MenuCell.h"
#include "Classes/MainUI/UIController/Login/PqADImageView.h"
#include "Classes/MainUI/ZrProgressHUD.h"
#include "Classes/Server/DKProxyHttpClient.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Url.h"
#include "Platform/Services/Sharing.h"
#include "Platform/Services/Termination.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableView.h"

namespace {

// Registers the class under "MenuController", with a factory that makes a new instance through
// create.
const DKClassRegistrar<MenuController> registeredMenuController("MenuController", []() -> std::shared_ptr<ui::ViewController> {
    return MenuController::create();
});

// Constants of the build that name the operator's services (empty: not offered).
const char* const kSmsNumberKey = "smsShortNumber";
const char* const kMusicSiteKey = "musicSiteUrl";
const char* const kShareLinkHostKey = "shareLinkHost";
const char* const kShareImageKey = "shareImageUrl";

// Appended to the share-link host read from the constants to form the shared page address.
const char* const kSharePath = "/web.do?action=read&id=20140716083009140269877357228773";
const char* const kShareTitle = "松溪工坊分享";
const char* const kShareDescription = "松溪工坊邀您共享松溪旅程。";

// Returns the text at `key` in the app's constant dictionary; callers treat an empty result as not
// configured, e.g. the SMS sheet then gets no recipient.
std::string constantText(const char* key) { return base::textAt(DravikAppDelegate::getConstantDictionary(), key); }

// From system version 7 on the bar is 20 taller (44 + 20 = 64), the same 20 the exit button is
// lowered by.
double titleBarHeight() { return ui::Device::current().systemVersionNumber() >= 7 ? 64 : 44; }

// Only http and https addresses pass; loadAdImage uses this to decide which advertisement images
// are fetched.
bool isWebAddress(const std::string& address) {
    return base::hasScheme(address, "http") || base::hasScheme(address, "https");
}

// Looks up the class the user defaults register for `name` and creates it; with no class
// registered the result is null, which pushScreen ignores.
std::shared_ptr<ui::ViewController> screenNamed(const std::string& name) {
    const DKClass* cls = DKUserDefaults::instance().class_(name);
    return cls ? cls->create<ui::ViewController>() : nullptr;
}

}  // namespace

MenuController::MenuController() = default;

MenuController::~MenuController() = default;

std::shared_ptr<MenuController> MenuController::create() { return std::make_shared<MenuController>(); }

// Input that is not an array yields an empty menu, leaving at most the contact-sync row.
void MenuController::setMenus(const base::Value& menus) {
    // Separators never become rows, whoever opens the screen.
    menus_ = menus.is_array() ? menus : base::Value::array();
    removeSeqMenu(menus_);
}

// Asked anew from the user defaults on each call; load, appearance and refreshData all branch on
// it.
bool MenuController::isGridMenu() { return DKUserDefaults::instance().isGridMenu(); }

// Searches only the client view's direct subviews for kGridTag; a view with that tag that is not a
// DKGridMenuView is passed over. Null in table mode or before the client view exists.
std::shared_ptr<DKGridMenuView> MenuController::gridMenuView() const {
    if (!clientView()) return nullptr;
    for (const auto& sub : clientView()->subviews()) {
        if (sub->tag() == kGridTag) {
            if (auto grid = std::dynamic_pointer_cast<DKGridMenuView>(sub)) return grid;
        }
    }
    return nullptr;
}

// Deep-copies menus_ into a new shared list. Replacing the shared pointer ends the old copy once
// nothing else holds it, so cells still pointing at it through DKMenuItemRef write late counts
// nowhere.
void MenuController::makeMenusCopy() {
    menusCopy_ = std::make_shared<base::Value>(DKUIToolkit::getObjectCopy(menus_));
    // After this call menusCopy_ is a non-null array, which cellForRow relies on when it reads its
    // size.
    if (!menusCopy_->is_array()) *menusCopy_ = base::Value::array();
}

std::shared_ptr<ui::NavigationController> MenuController::naviController() const { return navigationController(); }

// A null screen or a missing navigation controller makes this a no-op.
void MenuController::pushScreen(const std::shared_ptr<ui::ViewController>& screen) {
    if (!screen) return;
    if (auto nav = naviController()) nav->pushViewController(screen, true);
}

// ---- life cycle ----

void MenuController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    ZrProgressHUD::showTitlt(kToastText);

    DKUserDefaults& defaults = userDefaults();
    // The re-login and password buttons appear only when no guest default login is stored,
    // isShortcutMore_ is false and the screen is an app screen.
    if (defaults.guestDefaultLogin().is_null() && !isShortcutMore_ && isApp_) {
        leftBarButton_withStyle_selector("重新登录", 0, &MenuController::logout);
        if (defaults.needModifyPassword()) rightBarButton_withStyle_selector("修改密码", 2, &MenuController::modifyPassword);
    }

    if (tableview()) tableview()->setBackgroundColor(ui::Color::clear());
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPath));

    auto client = clientView();
    const double barHeight = titleBarHeight();
    // Button targets and the grid selector hold this weak reference, so the views that store them
    // do not keep the controller alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    if (isGridMenu()) {
        const double v = 245 / 255.0;
        // Covers everything below the title bar behind the carousel and grid, in a light gray (245
        // of 255 per channel).
        auto backdrop = ui::View::create(ui::Rect{0, barHeight, 320, height() - barHeight});
        backdrop->setBackgroundColor(ui::Color::rgba(v, v, v, 1));
        client->addSubview(backdrop);

        // The advertisement banner: three pages showing "TopImage" until the list fills them.
        const double w = width();
        viewsArr_.clear();
        // Pointers to the three members let the loop store each page in its own field as well as
        // in viewsArr_.
        std::shared_ptr<PqADImageView>* pages[] = {&imageView1_, &imageView2_, &imageView3_};
        for (int i = 0; i < 3; ++i) {
            auto page = PqADImageView::initWithFrame(ui::Rect{w * i, 0, w, kCarouselHeight});
            page->setImage(ui::Image::named(kAdPlaceholderImage));
            // Pages are tagged 101, 102 and 103.
            page->setTag(101 + i);
            // A tap on a page opens nothing.
            page->button()->addTarget(weak, ui::ControlEvent::TouchUpInside, [](ui::Control&) {});
            *pages[i] = page;
            viewsArr_.push_back(page);
        }
        mainScrollView_ = CycleScrollView::initWithFrame_animationDuration_totalPageCount(
            ui::Rect{0, barHeight, w, kCarouselHeight}, kCarouselDuration, static_cast<int>(viewsArr_.size()));
        mainScrollView_->setBackgroundColor(ui::Color::clear());
        // The closure holds its own copy of the page list, so the carousel never reaches back into
        // the controller; later changes to viewsArr_ are not seen by it.
        const std::vector<std::shared_ptr<ui::View>> views = viewsArr_;
        mainScrollView_->setFetchContentViewAtIndex([views](int index) -> std::shared_ptr<ui::View> {
            if (index < 0 || static_cast<std::size_t>(index) >= views.size()) return nullptr;
            return views[static_cast<std::size_t>(index)];
        });
        mainScrollView_->setTotalPagesCount([count = static_cast<int>(views.size())] { return count; });
        mainScrollView_->setTapActionBlock([](int) {});
        client->addSubview(mainScrollView_);

        // The grid is given the shared copy, not menus_, so refreshData can later hand it a new
        // one.
        makeMenusCopy();
        auto grid = DKGridMenuView::initWithFrame(
            ui::Rect{0, barHeight + kCarouselHeight, width(), height() - barHeight - kCarouselHeight});
        grid->setScrollEnabled(true);
        grid->setShowsHorizontalScrollIndicator(false);
        grid->setShowsVerticalScrollIndicator(false);
        grid->setIsApp(isApp_);
        grid->setMenuDelegate(weak);
        // Grid buttons go to btnPressed, which turns the button tag into an item index; once the
        // controller is gone a tap does nothing.
        grid->setMenuSelector([weak](ui::Control& button) {
            if (auto self = std::static_pointer_cast<MenuController>(weak.lock())) self->btnPressed(button);
        });
        grid->setMenuData(menusCopy_);
        grid->setTag(kGridTag);
        grid->setAutoresizingMask(ui::AutoresizingAll);
        client->addSubview(grid);

        // Detaching data source and delegate keeps the table behind the grid from asking for rows
        // or taking selections.
        if (tableview()) {
            tableview()->setDataSource({});
            tableview()->setDelegate({});
        }
    }

    // At the right end of the title bar (x 280 on a phone), there at every width and after turning.
    const double barWidth = navigationBar() ? navigationBar()->bounds().width() : width();
    // Example: a bar 320 wide puts the button at x 280 with width 37.5, leaving 2.5 at the right;
    // FlexibleLeftMargin keeps that gap when the bar widens.
    logoutBtn_ = ui::Button::create(
        ui::ButtonType::Custom,
        ui::Rect{barWidth - 40, ui::Device::current().systemVersionNumber() >= 7 ? 20.0 : 0.0, 37.5, 44});
    logoutBtn_->setAutoresizingMask(ui::FlexibleLeftMargin);
    logoutBtn_->setTitle(std::string("退出"));
    logoutBtn_->setTitleColor(ui::Color::whiteColor());
    logoutBtn_->setBackgroundColor(ui::Color::clear());
    logoutBtn_->setFont(ui::Font::system(14));
    logoutBtn_->addTarget(this, ui::ControlEvent::TouchUpInside, &MenuController::logoutBtnClick);
    // It stands among the title bar's right-hand buttons and goes with them.
    logoutBtn_->setHidden(hidesRightBarItems());
    client->addSubview(logoutBtn_);
    // The title bar's right button ("修改密码") moves left of "退出", which holds the right end.
    if (auto bar = navigationBar()) {
        auto& right = bar->rigthBtn();
        if (right && !right->isHidden()) {
            const ui::Rect f = right->frame();
            // The button fits its title plus 8, at least 44; a title 52 wide gives 60, so with
            // "退出" at x 280 the button starts at x 220.
            const double width = std::max(44.0, right->font().sizeOfText(right->currentTitle()).width + 8);
            right->setFrame(ui::Rect{logoutBtn_->frame().x() - width, f.y(), width, f.height()});
        }
    }

    // Requested in both modes; handleAdList ignores the reply when there are no pages.
    requestAdList();
}

void MenuController::viewWillAppear(bool animated) {
    DKTableViewController::viewWillAppear(animated);
    // Checked again on every appearance, since the right-hand bar items may have been hidden or
    // shown since load.
    if (logoutBtn_) logoutBtn_->setHidden(hidesRightBarItems());
    if (!isGridMenu()) {
        // Every appearance shows a fresh copy, so the badges are fetched again.
        makeMenusCopy();
        reloadData();
    }
}

// The grid's counterpart of viewWillAppear's refresh: a new copy goes to the grid. Does nothing in
// table mode or when no grid is found.
void MenuController::refreshData() {
    if (!isGridMenu()) return;
    auto grid = gridMenuView();
    if (!grid) return;
    makeMenusCopy();
    grid->setMenuData(menusCopy_);
}

// ---- table ----

int MenuController::tableView_numberOfRowsInSection(ui::TableView&, int) {
    // One row per item plus a trailing contact-sync row when contact sync is on for an app screen;
    // e.g. 5 items give 6 rows, row 5 being the contact row.
    int rows = static_cast<int>(menus_.size());
    if (userDefaults().contactSync() && isApp_) ++rows;
    return rows;
}

std::shared_ptr<ui::TableViewCell> MenuController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                   const ui::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    // The row just past the copy's last item is the contact-sync row; every other row shows its
    // own item.
    if (row == menusCopy_->size()) return menuCell(tableView, indexPath, std::nullopt);
    return menuCell(tableView, indexPath, row);
}

std::shared_ptr<ui::TableViewCell> MenuController::menuCell(ui::TableView& tableView, const ui::IndexPath& indexPath,
                                                            std::optional<std::size_t> index) {
    // Each position gets its own identifier, so the cell asked for is keyed to its section and
    // row.
    const std::string identifier =
        "MenuTableCell-" + std::to_string(indexPath.section) + "-" + std::to_string(indexPath.row);
    auto cell = tableCell_withClass_withIdentifier(tableView, "MenuCell", identifier);
    if (auto image = userDefaults().skin_bgMenuCellImg()) cell->setBackgroundColor(ui::Color::patternImage(image));
    auto menuCell = std::dynamic_pointer_cast<MenuCell>(cell);
    // A cell of another class comes back with only its background set.
    if (!menuCell) return cell;
    if (!index) {
        // The contact row has no item, so the cell shows no second line and no badge.
        menuCell->showCell_withIcon_menu(std::string("   ") + kContactSyncTitle, kContactSyncIcon, nullptr);
        return cell;
    }
    const base::Value* item = base::element(*menusCopy_, *index);
    // An entry that is missing or has no "label" is returned without being filled.
    if (!item || !base::member(*item, "label")) return cell;
    std::string icon = base::textAt(*item, "icon");
    if (icon.empty()) icon = kDefaultIcon;
    // The reference into menusCopy_ lets a fetched count be written back into this copy, and
    // nowhere once a later copy replaces it.
    menuCell->showCell_withIcon_menu("   " + base::textAt(*item, "label"), icon, item,
                                     DKMenuItemRef{menusCopy_, *index});
    return cell;
}

void MenuController::tableView_didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    onMenuPressed(indexPath.row);
}

// ---- items ----

bool MenuController::onSetting(const base::Value&) { return false; }

// Grid buttons are tagged kButtonTagBase plus their item index, so subtracting the base gives the
// index.
void MenuController::btnPressed(ui::Control& button) { onMenuPressed(button.tag() - DKGridMenuView::kButtonTagBase); }

void MenuController::onMenuPressed(int index) {
    // Taps arriving while an earlier request is outstanding are dropped.
    if (requestPending_) return;
    try {
        runMenuItem(index);
    } catch (const base::Exception& e) {
        requestPending_ = false;
        DKErrorManagement::instance().doError_returnMessage("99", "main: Caught " + e.name() + ": " + e.reason());
    } catch (const std::exception& e) {
        requestPending_ = false;
        DKErrorManagement::instance().doError_returnMessage("99", std::string("main: Caught std::exception: ") + e.what());
    }
}

void MenuController::runMenuItem(int index) {
    // Cleared first so a reply is never read with the type of an earlier tap.
    selectType_.reset();
    // The index just past the last item is the contact-sync row; its reply arrives in
    // getDataFromServerSuccess as contact books.
    if (index >= 0 && static_cast<std::size_t>(index) == menus_.size()) {
        selectType_ = kSelectContactSync;
        requestPending_ = true;
        DravikServerDAO::sharedInstance().getContactsAsync(
            std::static_pointer_cast<DKServer2ViewDelegate>(std::static_pointer_cast<MenuController>(shared_from_this())));
        return;
    }
    const base::Value* found = index >= 0 ? base::element(menus_, static_cast<std::size_t>(index)) : nullptr;
    // A tap below the last item (or a button whose item went away) does nothing.
    if (!found) return;
    // Taken as a copy, so the item stays fixed while the request runs.
    const base::Value item = *found;
    const base::Value* url = base::dictAt(item, "url");
    // onSetting returns false here, so every item goes on to be run.
    if (onSetting(item)) return;

    // An item counts as an app item when it says so or the screen is an app screen; this picks the
    // server call in openSubMenu and the "authKey" value.
    const bool appItem = base::boolAt(item, "app") || isApp_;
    base::Value parameters = base::Value::object();
    const base::Value* id = base::member(item, "id");
    // A missing or null "id" is sent as an empty string.
    parameters["authValue"] = id && !id->is_null() ? *id : base::Value("");
    parameters["authKey"] = appItem ? "app" : "menu";

    // An item without "url", or whose url has no "actionType", is run as "empty_url" and opens a
    // sub-menu.
    std::string actionType = "empty_url";
    if (url) {
        if (auto type = base::stringAt(*url, "actionType")) actionType = *type;
    }

    if (actionType == "empty_url") {
        openSubMenu(item, parameters, appItem);
        return;
    }
    if (actionType == "html") {
        const std::string address = base::stringAt(*url, "url").value_or("");
        const std::string musicSite = constantText(kMusicSiteKey);
        // Addresses "llzc" and "yjfx" open the SMS sheet and the share menu; the configured music
        // site opens without partner flags; any other address opens with them.
        if (address == "llzc")
            orderTrafficPackage();
        else if (!musicSite.empty() && address == musicSite)
            openWebPage(index, address, false);
        else if (address == "yjfx")
            shareLink();
        else
            openWebPage(index, address, true);
        return;
    }
    // Any other action goes to the dispatcher, always as a menu.
    parameters["authKey"] = "menu";
    // A missing url is passed to the dispatcher as an empty object.
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(url ? *url : base::Value::object(), parameters,
                                                                       std::nullopt, naviController());
}

void MenuController::openSubMenu(const base::Value& item, const base::Value& parameters, bool isAppItem) {
    // Kept for the reply, whose new screen is titled after the tapped item.
    menuTitle_ = base::textAt(item, "label");
    selectType_ = kSelectMenu;
    requestPending_ = true;
    // A missing "id" is sent as a null value.
    base::Value id = base::member(item, "id") ? *base::member(item, "id") : base::Value();
    auto self = std::static_pointer_cast<DKServer2ViewDelegate>(std::static_pointer_cast<MenuController>(shared_from_this()));
    if (isAppItem)
        DravikServerDAO::sharedInstance().getMenuOfAppAsync_otherParams_delegate(id, parameters, self);
    else
        DravikServerDAO::sharedInstance().getSubMenuAsync_otherParams_delegate(id, parameters, self);
}

void MenuController::openWebPage(int index, const std::string& address, bool partnerFlags) {
    auto screen = screenNamed("DKWebViewController");
    auto* web = dynamic_cast<DKWebScreen*>(screen.get());
    if (!web) {
        base::log("MenuController: no web screen");
        return;
    }
    // Link following is turned off on every web screen opened here.
    web->setStrLinkEnableFlag("DISABLE");
    auto* partner = dynamic_cast<DKPartnerWebScreen*>(screen.get());
    if (partner && partnerFlags) {
        // The tapped item's position chooses one partner flag; other positions set none.
        switch (index) {
            case 0: partner->setIsNews(true); break;
            case 1: partner->setIsTianya(true); break;
            case 3: partner->setIsXiaoxiang(true); break;
            case 4: partner->setIsKanshu(true); break;
            case 8: partner->setIsLeTV(true); break;
            default: break;
        }
    }
    // Addresses starting with "http", which covers https, go to a partner screen as its url; a
    // plain web screen is pushed without an address.
    if (address.rfind("http", 0) == 0) {
        if (partner) partner->setUrlstring(address);
        pushScreen(screen);
        return;
    }
    // Other addresses are pages of the server.
    pushScreen(screen);
    // Pushed before loading; address "a.html" loads the current server url followed by
    // "/tolva/a.html".
    web->loadHTMLfromURL(userDefaults().current_ServerUrl() + "/tolva/" + address);
}

// ---- server answers ----

bool MenuController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    // Each kind of server answer clears the pending flag, so taps work again after an error or a
    // plain message.
    requestPending_ = false;
    return DKTableViewController::getServerError_returnMessage(code, message);
}

bool MenuController::getServerSuccess_returnMessage(const std::string& code, const std::string& message) {
    requestPending_ = false;
    return DKTableViewController::getServerSuccess_returnMessage(code, message);
}

bool MenuController::getDataFromServerSuccess(const base::Value& result) {
    requestPending_ = false;
    // Any answer other than contact books is taken as a sub-menu list.
    if (selectType_ != kSelectContactSync) {
        base::Value items = result.is_array() ? result : base::Value::array();
        removeSeqMenu(items);
        // With the "last menu as short key" setting on an app screen, more than one item opens a
        // tab bar with the items under "sct"; a single item opens a plain MenuController.
        if (userDefaults().useLastMenuAsShortKey() && items.size() > 1 && isApp_) {
            auto tabBar = DKTabBarController::create();
            tabBar->setTitle(menuTitle_);
            tabBar->setTabBarData(base::Value{{"sct", items}});
            pushScreen(tabBar);
        } else {
            auto next = MenuController::create();
            next->setTitle(menuTitle_);
            next->setMenus(items);
            pushScreen(next);
        }
        return true;
    }

    // Contact books arrive with "lbl", renamed to "label" here, the key menu rows read; entries
    // that are not objects or have no "lbl" stay as they are.
    base::Value books = result.is_array() ? result : base::Value::array();
    for (auto& book : books) {
        if (!book.is_object()) continue;
        auto lbl = book.find("lbl");
        if (lbl == book.end()) continue;
        base::Value label = *lbl;
        book.erase(lbl);
        book["label"] = std::move(label);
    }
    auto screen = screenNamed("ContactController");
    auto* menuScreen = dynamic_cast<DKMenuScreen*>(screen.get());
    // Without a registered contact screen nothing is pushed, yet the reply still counts as
    // handled.
    if (!menuScreen) {
        base::log("MenuController: no contact-book screen");
        return true;
    }
    screen->setTitle(kContactBooksTitle);
    menuScreen->setMenus(books);
    menuScreen->setIsApp(false);
    pushScreen(screen);
    return true;
}

// ---- actions ----

void MenuController::logout() { logoutApp(); }

void MenuController::logoutApp() {
    // The re-login question; its confirming button reaches clickedButtonAtIndex without
    // kExitAlertTag and logs out.
    messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
        "确定重新登录?", "", std::dynamic_pointer_cast<ui::AlertViewDelegate>(shared_from_this()), std::string("取消"),
        std::string("确定"));
}

void MenuController::modifyPassword() {
    if (auto screen = screenNamed("ModifyPasswordController")) pushScreen(screen);
}

void MenuController::logoutBtnClick() {
    auto alert = ui::AlertView::create("提示", "确定退出软件么？",
                                       std::dynamic_pointer_cast<ui::AlertViewDelegate>(shared_from_this()),
                                       std::string("取消"), {"确定"});
    // The tag tells clickedButtonAtIndex that this alert is the quit question.
    alert->setTag(kExitAlertTag);
    alert->show();
}

void MenuController::alertWithTitle_msg(const std::string& title, const std::string& message) {
    ui::AlertView::create(title, message, std::dynamic_pointer_cast<ui::AlertViewDelegate>(shared_from_this()),
                          std::nullopt, {"确定"})
        ->show();
}

void MenuController::clickedButtonAtIndex(ui::AlertView& alert, int index) {
    // Both questions list "取消" before "确定", so index 1 is the confirming button; any other index
    // does nothing.
    if (index != 1) return;
    if (alert.tag() == kExitAlertTag) {
        // Quitting goes through the normal end of the application, which saves the layout cache.
        svc::terminateApp();
        return;
    }
    // The layout cache is saved before logging out; the app's root navigation is popped, or this
    // screen's own when the app gives none.
    DravikServerConfigCache::sharedInstance().saveCacheToStore();
    DravikServerDAO::sharedInstance().logoutAsync();
    std::shared_ptr<ui::NavigationController> root;
    if (auto* app = DravikAppDelegate::current()) root = app->navController();
    if (!root) root = naviController();
    if (root) root->popToRootViewController(true);
}

void MenuController::orderTrafficPackage() {
    // A device that cannot send text gets an alert instead of the sheet.
    if (!svc::MessageComposer::canSendText()) {
        alertWithTitle_msg("", "设备不支持短信功能");
        return;
    }
    displaySMSComposerSheet();
}

void MenuController::displaySMSComposerSheet() {
    // composer_ holds the sheet until messageComposeDidFinish releases it.
    composer_ = svc::MessageComposer::create();
    std::vector<std::string> recipients;
    if (std::string number = constantText(kSmsNumberKey); !number.empty()) recipients.push_back(number);
    composer_->setRecipients(std::move(recipients));
    composer_->setBody(kSmsBody);
    composer_->setMessageComposeDelegate(std::dynamic_pointer_cast<svc::MessageComposerDelegate>(shared_from_this()));
    presentViewController(composer_, true);
}

void MenuController::messageComposeDidFinish(svc::MessageComposer& composer, svc::MessageComposeResult) {
    // Whatever the result, the sheet is dismissed and released.
    composer.dismissViewController(false);
    composer_.reset();
}

void MenuController::shareLink() {
    auto& kit = svc::ShareService::instance();
    // Both share connectors are registered with the app's ids each time before the menu is shown.
    kit.connect(svc::ShareConnector::QQ, DravikAppDelegate::kQQAppId);
    kit.connect(svc::ShareConnector::WeChat, DravikAppDelegate::kWeChatAppId);
    svc::ShareContent content;
    // An empty configured host leaves only the path as the shared address.
    content.url = constantText(kShareLinkHostKey) + kSharePath;
    content.title = kShareTitle;
    content.description = kShareDescription;
    content.imageURL = constantText(kShareImageKey);
    const std::vector<std::string> platforms = {"sinaweibo",  "qqweibo",        "qqdenglu",       "qqfriend",
                                                "kaixin",     "weixin_session", "weixin_timeline"};
    // The menu is limited to portrait, and its result is only logged.
    kit.showShareMenu(content, platforms, ui::InterfaceOrientationMask::Portrait, [](const svc::ShareResult& result) {
        switch (result.state) {
            case svc::ShareState::Cancelled:
                base::log("OnCancel: share is cancelled");
                break;
            case svc::ShareState::Failure:
                base::log("OnFailure: " + std::to_string(result.errorCode) + "  " + result.errorText);
                break;
            case svc::ShareState::Success:
                base::log("OnResult: " + result.platform);
                break;
        }
    });
}

// ---- the advertisement list ----

void MenuController::requestAdList() {
    // Built from the operator host and service port over plain http.
    const std::string url = "http://" + DKProxyHttpClient::operatorHost() + ":" +
                            std::to_string(DKProxyHttpClient::servicePort()) + kAdListPath;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The handle is kept in adListRequest_; the reply is handled only if the controller still
    // exists.
    adListRequest_ = DKProxyHttpClient::get(
        url, kAdListTimeout,
        [weak](const net::Response&, const std::string& body) {
            if (auto self = std::static_pointer_cast<MenuController>(weak.lock())) self->handleAdList(body);
        },
        [](const net::Error& error) { base::log("MenuController: advertisement list failed: " + error.description); });
}

void MenuController::handleAdList(const std::string& body) {
    // Table mode has no pages.
    if (viewsArr_.empty()) return;
    std::string error;
    base::Value reply = base::parseJson(body, &error);
    // A body that is not JSON is logged, and the pages keep their placeholder.
    if (base::isDiscarded(reply)) {
        base::log("MenuController: advertisement list is not JSON: " + error);
        return;
    }
    // A reply without an "img" array changes nothing.
    const base::Value* list = base::arrayAt(reply, "img");
    if (!list) return;
    // Pages without an entry keep their picture.
    for (std::size_t i = 0; i < 3 && i < list->size() && i < viewsArr_.size(); ++i) {
        // With four entries only the first three are used; with two, the third page keeps its
        // placeholder.
        const base::Value& entry = (*list)[i];
        // An entry without "img" gives an empty address, which loadAdImage refuses after setting
        // the page link.
        loadAdImage(i, base::stringAt(entry, "img").value_or(""), base::textAt(entry, "url"));
    }
}

void MenuController::loadAdImage(std::size_t page, const std::string& imageUrl, const std::string& link) {
    auto view = std::dynamic_pointer_cast<PqADImageView>(viewsArr_[page]);
    if (!view) return;
    // The link is set before the address check, so a page whose image is refused still gets its
    // link.
    view->setAdURL(link);
    // Only web addresses are fetched; anything else keeps the placeholder.
    if (!isWebAddress(imageUrl)) {
        base::log("MenuController: advertisement image address refused: " + imageUrl);
        return;
    }
    // Held weakly, so a page gone by reply time is skipped.
    std::weak_ptr<PqADImageView> weakView = view;
    // Each image request's handle is kept in adImageRequests_, which grows with every list reply.
    adImageRequests_.push_back(DKProxyHttpClient::get(
        imageUrl, kAdListTimeout,
        [weakView](const net::Response& response, const std::string& body) {
            auto target = weakView.lock();
            if (!target) return;
            // Only 2xx replies within kMaxAdImageBytes are used; e.g. status 404 or an oversized
            // body leaves the current picture.
            if (response.status < 200 || response.status > 299 || body.size() > kMaxAdImageBytes) {
                base::log("MenuController: advertisement image not used (status " + std::to_string(response.status) +
                          ", " + std::to_string(body.size()) + " bytes)");
                return;
            }
            // Data that does not decode as an image leaves the current picture.
            if (auto image = ui::Image::fromData(std::vector<std::uint8_t>(body.begin(), body.end())))
                target->setImage(image);
        },
        [](const net::Error& error) { base::log("MenuController: advertisement image failed: " + error.description); },
        kMaxAdImageBytes));  // a larger image is stopped while it arrives
}
