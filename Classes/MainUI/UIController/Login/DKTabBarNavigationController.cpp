#include "Classes/MainUI/UIController/Login/DKTabBarNavigationController.h"

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/Login/MenuController.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/Exception.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TabBarController.h"

std::shared_ptr<DKTabBarNavigationController> DKTabBarNavigationController::create(const ui::ViewControllerPtr& root) {
    auto nav = std::make_shared<DKTabBarNavigationController>();
    if (root) nav->initWithRootViewController(root);
    return nav;
}

void DKTabBarNavigationController::viewDidLoad() {
    DKNavigationController::viewDidLoad();
    setDelegate(std::static_pointer_cast<DKTabBarNavigationController>(shared_from_this()));
    isAppMenu_ = false;
    if (auto item = tabBarItem()) setTitle(item->title());
}

void DKTabBarNavigationController::onRequestMenu() {
    try {
        requestMenu();
    } catch (const base::Exception& e) {
        DKErrorManagement::instance().doError_returnMessage("100", e.reason());
    } catch (const std::exception& e) {
        DKErrorManagement::instance().doError_returnMessage("100", e.what());
    }
}

void DKTabBarNavigationController::requestMenu() {
    if (!viewControllers().empty()) viewControllers().front()->view()->setAlpha(0);
    const base::Value* url = base::dictAt(menuData_, "url");
    const base::Value* id = base::member(menuData_, "id");
    base::Value parameters = base::Value::object();
    parameters["authValue"] = id && !id->is_null() ? *id : base::Value("");
    parameters["authKey"] = "menu";
    std::string actionType = "empty_url";
    if (url) {
        if (auto type = base::stringAt(*url, "actionType")) actionType = *type;
    }
    auto self = std::static_pointer_cast<DKTabBarNavigationController>(shared_from_this());
    if (actionType == "empty_url") {
        menuTitle_ = base::textAt(menuData_, "label");
        DravikServerDAO::sharedInstance().getSubMenuAsync_otherParams_delegate(id ? *id : base::Value(), parameters,
                                                                               self);
        return;
    }
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(*url, parameters, std::nullopt, self);
}

bool DKTabBarNavigationController::getDataFromServerSuccess(const base::Value& result) {
    base::Value items = result.is_array() ? result : base::Value::array();
    auto menu = MenuController::create();
    menu->setTitle(menuTitle_);
    menu->setMenus(items);
    pushViewController(menu, true);
    return true;
}

bool DKTabBarNavigationController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    DKErrorManagement::instance().doError_returnMessage(code, message);
    return true;
}

void DKTabBarNavigationController::pushViewController(const ui::ViewControllerPtr& vc, bool animated) {
    // The screen a push replaces (a form making way for its follow-up) goes first, past the
    // tab's pop rules: the tab neither reloads nor leaves the tab bar for it, and a screen that
    // replaces the first screen is the first screen in its turn.
    if (takesOffTopBefore(vc)) DKNavigationController::popViewController(false);
    if (vc && viewControllers().size() == 1 && !needBackBtn_) {
        const bool menu = dynamic_cast<MenuController*>(vc.get()) != nullptr;
        const auto& item = vc->navigationItem();
        item->setLeftBarButtonItem(nullptr);
        item->setHidesBackButton(true);
        if (menu) item->setRightBarButtonItem(nullptr);
        // The screen's own title bar keeps to this too: the buttons a screen asks for while its
        // view loads (a list's "返回", a menu's "退出") come after the push.
        if (auto* screen = dynamic_cast<DKViewController*>(vc.get())) {
            screen->setHidesLeftBarItems(true);
            if (menu) screen->setHidesRightBarItems(true);
        }
    }
    DKNavigationController::pushViewController(vc, animated);
}

std::vector<ui::ViewControllerPtr> DKTabBarNavigationController::popToViewController(const ui::ViewControllerPtr& vc,
                                                                                   bool animated) {
    // A screen that returns past the one below it (a list opened by its query form) stops at the
    // tab's first screen: the placeholder under it shows nothing.
    const auto stack = viewControllers();
    if (!needBackBtn_ && stack.size() > 2 && vc == stack.front() && !dynamic_cast<DKViewController*>(vc.get()))
        return DKNavigationController::popToViewController(stack[1], animated);
    return DKNavigationController::popToViewController(vc, animated);
}

ui::ViewControllerPtr DKTabBarNavigationController::popViewController(bool animated) {
    const auto stack = viewControllers();
    if (stack.size() != 2) return DKNavigationController::popViewController(animated);
    const auto& root = stack.front();
    if (!needBackBtn_) {
        // The first screen went by itself (a form closing after its submit, save, delete or
        // service): the tab loads its item again, as choosing it does, instead of showing the
        // empty placeholder, which cannot be left without another tab. The form's reply is up
        // in its box ("已删除 1 条记录"): the loading starts once the user has answered it, so
        // what the loading says (the deleted record no longer found) comes after it, not above.
        auto popped = DKNavigationController::popViewController(animated);
        std::weak_ptr<DKTabBarNavigationController> weak =
            std::static_pointer_cast<DKTabBarNavigationController>(shared_from_this());
        ui::AlertView::afterVisibleAlerts([weak] {
            if (auto tab = weak.lock()) tab->onRequestMenu();
        });
        return popped;
    }
    root->view()->setAlpha(1);
    if (!dynamic_cast<DKViewController*>(root.get())) {
        // Going back from the tab's first screen leaves the whole tab bar.
        auto tabBar = tabBarController();
        auto holding = tabBar ? tabBar->navigationController() : nullptr;
        if (holding) {
            holding->setNavigationBarHidden(false);
            setNavigationBarHidden(true);
            return holding->popViewController(animated);
        }
    }
    return DKNavigationController::popViewController(animated);
}
