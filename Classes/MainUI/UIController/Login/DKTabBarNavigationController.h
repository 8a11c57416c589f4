#pragma once
// DKTabBarNavigationController: the navigation stack of one shortcut tab. It starts with a
// placeholder screen and loads its item when asked (onRequestMenu): an item without an action
// fetches its sub-menu ("getSubMenu") and shows it as a menu screen; any other action goes to the
// dispatcher with the tab as navigation stack. While loading, the placeholder is transparent.
//
// Stack rules: the first screen pushed onto the placeholder of a tab bar with a home tab loses its
// left and back buttons (a menu screen also its right-hand buttons, "退出" among them), also those
// it asks for later: there is nothing to go back to in the tab. A screen that replaces the first
// screen (a form's follow-up) is the first screen in its turn. With a home tab, returning past
// screens stops at the tab's first screen, and when the first screen goes all the same (a form
// that closes itself) the tab loads its item again, as choosing it does, once the boxes up then
// (the form's reply) are answered. On a tab bar without a home tab, popping the tab's first
// screen makes the placeholder opaque again and leaves the whole tab bar.
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Platform/Base/Value.h"

class DKTabBarNavigationController : public DKNavigationController,
                                     public ui::NavigationControllerDelegate,
                                     public DKServer2ViewDelegate {
public:
    DKTabBarNavigationController() = default;
    static std::shared_ptr<DKTabBarNavigationController> create(const ui::ViewControllerPtr& root);
    std::string className() const override { return "DKTabBarNavigationController"; }

    // The tab's shortcut item.
    const base::Value& menuData() const { return menuData_; }
    void setMenuData(const base::Value& item) { menuData_ = item; }
    const std::string& menuTitle() const { return menuTitle_; }
    void setMenuTitle(const std::string& title) { menuTitle_ = title; }
    // True when the tab bar has no home tab.
    bool needBackBtn() const { return needBackBtn_; }
    void setNeedBackBtn(bool on) { needBackBtn_ = on; }
    bool isAppMenu() const { return isAppMenu_; }
    void setIsAppMenu(bool on) { isAppMenu_ = on; }

    // Loads the tab's content. Failures are shown as "100" with their reason.
    void onRequestMenu();

    // ---- server answers ----
    bool getDataFromServerSuccess(const base::Value& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

    void viewDidLoad() override;
    void pushViewController(const ui::ViewControllerPtr& vc, bool animated) override;
    ui::ViewControllerPtr popViewController(bool animated) override;
    std::vector<ui::ViewControllerPtr> popToViewController(const ui::ViewControllerPtr& vc, bool animated) override;

private:
    void requestMenu();

    base::Value menuData_;
    std::string menuTitle_;
    bool needBackBtn_ = false;
    bool isAppMenu_ = false;
};
