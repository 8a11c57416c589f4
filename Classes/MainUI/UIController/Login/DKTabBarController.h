#pragma once
// DKTabBarController: shortcut menus as tabs. Made by name ("DKTabBarController") and set up
// through DKTabBarScreen with the tab data {"sct": shortcut items, optional "app"}:
//
// - with "app", the first tab is the home tab "首页" (the application menu);
// - each shortcut item is a tab (DKTabBarNavigationController) that loads its item when it is
//   selected, and again each time it is chosen anew; without a home tab the first one loads at
//   once, and every tab's placeholder offers "返回" (goBack), which leaves the tab bar;
// - at most four tabs; further items are listed by the menu screen of the tab "更多" (tag 5).
//
// Tapping the tab that is already selected does nothing.
#include <memory>
#include <string>

#include "Classes/MainUI/DKMenuScreen.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/TabBarController.h"

class DKTabBarController : public ui::TabBarController,
                           public ui::TabBarControllerDelegate,
                           public DKTabBarScreen {
public:
    static constexpr int kMaxTabs = 4;
    static constexpr int kMoreTag = 5;
    static constexpr const char* kHomeTitle = "首页";
    static constexpr const char* kHomeIcon = "Home.png";
    static constexpr const char* kMoreTitle = "更多";
    static constexpr const char* kMoreIcon = "TabMoreProducts.png";
    static constexpr const char* kBackTitle = "返回";

    DKTabBarController() = default;
    static std::shared_ptr<DKTabBarController> create();
    std::string className() const override { return "DKTabBarController"; }

    const base::Value& tabBarData() const { return tabBarData_; }
    // Builds the tabs. Data without a "sct" list gives a tab bar without tabs.
    void setTabBarData(const base::Value& tabData) override;
    // A tab item with the title, the bundle image of that name at 30 x 30, and the tag.
    static ui::TabBarItemPtr createTabBarItem_withIcon_withTag(const std::string& title, const std::string& iconName,
                                                               int tag);
    // Leaves the tab bar: the holding stack shows its bar again and pops it.
    void goBack();

    // ---- the platform's calls ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldSelectViewController(ui::TabBarController& tab, ui::ViewController& vc) override;
    void didSelectViewController(ui::TabBarController& tab, ui::ViewController& vc) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override;

private:
    base::Value tabBarData_;
};
