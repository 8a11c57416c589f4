#pragma once
// MenuController: one level of the server's menu tree — the user's applications after login, an
// application's menu, or a sub-menu.
//
// The items show as table rows (MenuCell, with a record-count badge) or, with the "isGridMenu"
// setting, as the fixed icon grid (DKGridMenuView, tag -100) under the advertisement carousel.
// A tap on an item opens the next level ("getMenuOfApp" / "getSubMenu"; a reply of two or more
// items on the application menu may become a tab bar), a web page, the traffic-package text
// message, the share menu, or hands the item's action url to the dispatcher. On the application
// menu an extra last row ("通讯录同步") opens the contact books.
//
// Openers make the screen by name ("MenuController"), set its title, its items and isApp through
// DKMenuScreen, and push it; setMenus drops the separators ("label" "---") itself.
//
// Subclasses (the contact-book screen) override the table hooks, onMenuPressed and
// getDataFromServerSuccess, and show their rows with menuCell; the state is theirs to read.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/DKMenuScreen.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKTableViewController.h"
#include "Platform/Base/Value.h"
#include "Platform/Services/MessageComposer.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"

class CycleScrollView;
class PqADImageView;
class DKGridMenuView;

class MenuController : public DKTableViewController,
                       public DKMenuScreen,
                       public DKMenuRefresh,
                       public ui::AlertViewDelegate,
                       public svc::MessageComposerDelegate {
public:
    static constexpr const char* kToastText = "使用松溪工坊的定向优惠流量需要到当地澜石公司办理后方能享受";
    static constexpr const char* kHelpPath = "/iphone/help/chapter03.html";
    static constexpr const char* kContactSyncTitle = "通讯录同步";
    static constexpr const char* kContactSyncIcon = "30.png";
    static constexpr const char* kContactBooksTitle = "通讯录";
    static constexpr const char* kDefaultIcon = "0.png";
    static constexpr const char* kAdPlaceholderImage = "TopImage";
    static constexpr const char* kAdListPath = "/qvnl/servlet/qvnlImg?method=getImg";
    static constexpr double kAdListTimeout = 30;
    // Advertisement images larger than this are not shown.
    static constexpr std::size_t kMaxAdImageBytes = 2 * 1024 * 1024;
    static constexpr double kCarouselHeight = 106;
    static constexpr double kCarouselDuration = 5.0;
    static constexpr int kGridTag = -100;
    static constexpr int kExitAlertTag = 415;
    static constexpr const char* kSmsBody = "KTQVLL";
    static constexpr const char* kSelectMenu = "menu";
    static constexpr const char* kSelectContactSync = "contactSync";

    MenuController();
    ~MenuController() override;
    // A menu screen ready to be set up and pushed.
    static std::shared_ptr<MenuController> create();
    std::string className() const override { return "MenuController"; }

    // ---- properties ----
    const base::Value& menus() const { return menus_; }
    void setMenus(const base::Value& menus) override;
    bool isApp() const { return isApp_; }
    void setIsApp(bool isApp) override { isApp_ = isApp; }
    const std::string& menuTitle() const { return menuTitle_; }
    void setMenuTitle(const std::string& title) { menuTitle_ = title; }
    bool isShortcutMore() const { return isShortcutMore_; }
    void setIsShortcutMore(bool on) { isShortcutMore_ = on; }
    // The working copy that the rows and grid buttons show and write fetched counts into.
    const base::Value& menusCopy() const { return *menusCopy_; }
    // The kind of reply the screen waits for: "menu", "contactSync" or none.
    const std::optional<std::string>& selectType() const { return selectType_; }

    // Removes the separators ("label" "---") in place and returns the same array.
    static base::Value& removeSeqMenu(base::Value& menus) { return DKMenuScreen::removeSeqMenu(menus); }
    // The "isGridMenu" setting.
    static bool isGridMenu();

    // ---- parts (grid mode) ----
    const std::shared_ptr<PqADImageView>& imageView1() const { return imageView1_; }
    const std::shared_ptr<PqADImageView>& imageView2() const { return imageView2_; }
    const std::shared_ptr<PqADImageView>& imageView3() const { return imageView3_; }
    const std::shared_ptr<CycleScrollView>& mainScrollView() const { return mainScrollView_; }
    const std::vector<std::shared_ptr<ui::View>>& viewsArr() const { return viewsArr_; }
    const std::shared_ptr<ui::Button>& logoutBtn() const { return logoutBtn_; }
    std::shared_ptr<DKGridMenuView> gridMenuView() const;

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // A pop uncovered the screen: in grid mode the grid shows a fresh copy and fetches its badges
    // again; in table mode nothing (appearing renews the rows).
    void refreshData() override;

    // ---- items ----
    // Runs the item at `index` of menus; the index equal to the item count is the contacts-sync
    // row. Exceptions are reported as "99" "main: Caught <name>: <reason>". While the menu or
    // contact books asked for by an earlier tap are on their way, taps are ignored: the answer
    // opens what that tap asked for, once.
    virtual void onMenuPressed(int index);
    bool isRequestPending() const { return requestPending_; }
    // Asked before an item runs; true means it was handled. The menu screen answers false.
    virtual bool onSetting(const base::Value& item);
    // A grid button: runs onMenuPressed with its tag minus 1000.
    void btnPressed(ui::Control& button);

    // ---- server answers ----
    // The menu reply (the next level) or the contact-book list.
    bool getDataFromServerSuccess(const base::Value& result) override;
    // Either answer also ends the wait for a menu request.
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;
    bool getServerSuccess_returnMessage(const std::string& code, const std::string& message) override;

    // ---- actions ----
    void logout();
    void logoutApp();
    void modifyPassword();
    void logoutBtnClick();
    void displaySMSComposerSheet();
    void alertWithTitle_msg(const std::string& title, const std::string& message);

    // ---- table ----
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // ---- alerts and the message composer ----
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
    void messageComposeDidFinish(svc::MessageComposer& composer, svc::MessageComposeResult result) override;

protected:
    // Makes the working copy anew from menus_ (a deep copy). Counts fetched for the old copy are
    // not written into the new one.
    void makeMenusCopy();
    // The shared working copy, for the rows and grid buttons that write their counts into it.
    const std::shared_ptr<base::Value>& menusCopyList() const { return menusCopy_; }
    // The row at `indexPath` ("MenuTableCell-<section>-<row>", a MenuCell with the skin's menu-cell
    // background) showing element `index` of the working copy, or the contacts-sync row when
    // `index` is empty. An item without "label" leaves the cell unfilled.
    std::shared_ptr<ui::TableViewCell> menuCell(ui::TableView& tableView, const ui::IndexPath& indexPath,
                                                std::optional<std::size_t> index);
    // The screen's own navigation stack as the dispatcher wants it.
    std::shared_ptr<ui::NavigationController> naviController() const;
    // Pushes `screen` animated on the screen's navigation stack.
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);

    // ---- the advertisement list ----
    void requestAdList();
    void handleAdList(const std::string& body);
    void loadAdImage(std::size_t page, const std::string& imageUrl, const std::string& link);

    base::Value menus_ = base::Value::array();
    std::shared_ptr<base::Value> menusCopy_ = std::make_shared<base::Value>(base::Value::array());
    bool isApp_ = false;
    std::string menuTitle_;
    bool isShortcutMore_ = false;
    std::optional<std::string> selectType_;
    bool requestPending_ = false;

    std::shared_ptr<PqADImageView> imageView1_, imageView2_, imageView3_;
    std::shared_ptr<CycleScrollView> mainScrollView_;
    std::vector<std::shared_ptr<ui::View>> viewsArr_;
    std::shared_ptr<ui::Button> logoutBtn_;

private:
    void runMenuItem(int index);
    void openSubMenu(const base::Value& item, const base::Value& parameters, bool isAppItem);
    void openWebPage(int index, const std::string& address, bool partnerFlags);
    void shareLink();
    void orderTrafficPackage();

    std::shared_ptr<void> adListRequest_;
    std::vector<std::shared_ptr<void>> adImageRequests_;
    std::shared_ptr<svc::MessageComposer> composer_;
};
