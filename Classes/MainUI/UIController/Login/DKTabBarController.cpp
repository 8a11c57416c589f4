/*
 * Turns the tab data into a tab bar and keeps its tabs in step with selection. setTabBarData
 * builds an optional home menu tab, one DKTabBarNavigationController per shortcut item and, for
 * overflow, a More menu tab, then hands them all to setViewControllers. viewDidLoad makes the
 * controller its own tab delegate, so shouldSelectViewController and didSelectViewController run
 * on every tap. goBack and viewWillAppear share the holding navigation controller, whose bar is
 * hidden while the tab bar shows.
 */
#include "Classes/MainUI/UIController/Login/DKTabBarController.h"

#include <vector>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/UIController/Login/DKTabBarNavigationController.h"
#include "Classes/MainUI/UIController/Login/MenuController.h"
#include "Classes/Tools/DKImageCategory.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"

namespace {

// Lets the class be made by name; the factory builds a controller with no tabs until setTabBarData
// is called.
const DKClassRegistrar<DKTabBarController> registeredDKTabBarController("DKTabBarController",
                                                      []() -> std::shared_ptr<ui::ViewController> {
                                                          return DKTabBarController::create();
                                                      });

}  // namespace

std::shared_ptr<DKTabBarController> DKTabBarController::create() { return std::make_shared<DKTabBarController>(); }

ui::TabBarItemPtr DKTabBarController::createTabBarItem_withIcon_withTag(const std::string& title,
                                                                        const std::string& iconName, int tag) {
    ui::ImagePtr image = ui::Image::named(iconName);
    // Only a found image is scaled; an unknown name passes a null image on to the tab item.
    if (image) image = DKImageCategory::scaleToSize(*image, ui::Size{30, 30});
    return ui::TabBarItem::create(title, image, tag);
}

void DKTabBarController::setTabBarData(const base::Value& tabData) {
    tabBarData_ = tabData;
    // Both lookups point into the stored copy tabBarData_, so they stay valid through the loop
    // below.
    const base::Value* shortcuts = base::arrayAt(tabBarData_, "sct");
    const base::Value* apps = base::member(tabBarData_, "app");
    const bool hasHome = apps && !apps->is_null();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();

    std::vector<ui::ViewControllerPtr> tabs;
    base::Value more = base::Value::array();
    int tag = 0;
    bool first = true;
    if (shortcuts) {
        for (const base::Value& item : *shortcuts) {
            // The home tab counts towards kMaxTabs. With "app" and six shortcuts, home plus three
            // shortcuts fill the four slots and the last three items go to More; without "app",
            // four shortcuts become tabs and two go to More.
            if (tabs.size() == kMaxTabs) {
                more.push_back(item);
                continue;
            }
            // The home tab is added just before the first shortcut item, so it takes tag 0 and is
            // not made at all when "sct" is empty or absent, even with "app".
            if (first && hasHome) {
                auto home = MenuController::create();
                home->setTitle(DKFunction::getAppName());
                home->setMenus(*apps);
                home->setIsApp(true);
                auto nav = DKNavigationController::create(home);
                nav->setTabBarItem(createTabBarItem_withIcon_withTag(kHomeTitle, kHomeIcon, tag));
                tabs.push_back(nav);
                ++tag;
            }
            first = false;

            std::string icon = base::textAt(item, "icon");
            auto placeholder = ui::ViewController::create();
            placeholder->setTitle(title());
            // Only without a home tab does the placeholder get a back button; the closure holds
            // the controller weakly, so a tap after it is gone does nothing.
            if (!hasHome) {
                placeholder->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withTitle(
                    kBackTitle, ui::BarButtonItemStyle::Bordered, weak, [weak](ui::BarButtonItem&) {
                        if (auto self = std::static_pointer_cast<DKTabBarController>(weak.lock())) self->goBack();
                    }));
            }
            auto nav = DKTabBarNavigationController::create(placeholder);
            nav->setTabBarItem(createTabBarItem_withIcon_withTag(base::textAt(item, "label"),
                                                                 icon.empty() ? "0.png" : icon, tag));
            nav->setMenuData(item);
            nav->setNeedBackBtn(!hasHome);
            tabs.push_back(nav);
            // Tag 0 is a shortcut only when there is no home tab, so that first tab loads at once;
            // the others wait until they are selected.
            if (tag == 0) nav->onRequestMenu();
            ++tag;
        }
    }
    if (!more.empty()) {
        auto menu = MenuController::create();
        menu->setTitle(kMoreTitle);
        menu->setMenus(more);
        menu->setIsApp(false);
        menu->setIsShortcutMore(true);
        auto nav = DKNavigationController::create(menu);
        // More takes the fixed tag kMoreTag (5), apart from the running tags, which reach at most
        // 3.
        nav->setTabBarItem(createTabBarItem_withIcon_withTag(kMoreTitle, kMoreIcon, kMoreTag));
        tabs.push_back(nav);
    }
    setViewControllers(std::move(tabs));
}

// Shows the holding stack's bar, hides the selected tab's own bar, and pops the whole tab bar off
// the holding stack; without a holding stack nothing happens.
void DKTabBarController::goBack() {
    auto holding = navigationController();
    if (!holding) return;
    holding->setNavigationBarHidden(false);
    if (auto selected = std::dynamic_pointer_cast<ui::NavigationController>(selectedViewController()))
        selected->setNavigationBarHidden(true);
    holding->popViewController(true);
}

void DKTabBarController::viewDidLoad() {
    ui::TabBarController::viewDidLoad();
    setDelegate(std::static_pointer_cast<DKTabBarController>(shared_from_this()));
    setHidesBottomBarWhenPushed(true);
    if (auto more = moreNavigationController())
        more->navigationBar()->setTintColor(DKUserDefaults::instance().skin_navigationBarColor());
}

void DKTabBarController::viewWillAppear(bool animated) {
    ui::TabBarController::viewWillAppear(animated);
    // Hides the holding stack's bar so that only the selected tab's bar shows; goBack shows it
    // again.
    if (auto holding = navigationController()) holding->setNavigationBarHidden(true);
}

bool DKTabBarController::shouldSelectViewController(ui::TabBarController&, ui::ViewController& vc) {
    // Comparing by address refuses a tap on the tab already selected, so didSelectViewController
    // never reloads it.
    return selectedViewController().get() != &vc;
}

void DKTabBarController::didSelectViewController(ui::TabBarController&, ui::ViewController& vc) {
    auto* nav = dynamic_cast<ui::NavigationController*>(&vc);
    if (!nav) return;
    // Each new selection returns the tab to its root screen without animation; shortcut tabs then
    // load their item again, while other stacks such as home and More only go back to root.
    nav->popToRootViewController(false);
    if (auto* shortcut = dynamic_cast<DKTabBarNavigationController*>(nav)) shortcut->onRequestMenu();
}

bool DKTabBarController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const {
    // Rotation follows the screen visible in the selected tab's stack; with no stack or no visible
    // screen the base rule applies.
    if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(selectedViewController())) {
        if (auto visible = nav->visibleViewController()) return visible->shouldAutorotateToInterfaceOrientation(o);
    }
    return ui::TabBarController::shouldAutorotateToInterfaceOrientation(o);
}
