#pragma once
// DKViewController: the base of nearly every screen of the client.
//
// A screen's view is its client view: a plain view made when the view loads, with the screen's own
// CustomNavigationBar at the top (the platform's navigation bar stays hidden). On top of that the
// base screen gives every screen:
// - title-bar buttons: a screen asks for a back, left or right button through backBarButton,
//   leftBarButton_withStyle_selector and rightBarButton_withStyle_selector; the request becomes an
//   item of the screen's navigation item and is shown as the title bar's left or right button,
//   whose tap runs the action while the screen lives. setRightBarButtonItem (null removes) and
//   setRightBarButtonItemTitle act on the same button. Items a screen puts on its navigation item
//   itself are shown the next time it appears. A screen above the root of its navigation stack
//   that has no left button of its own shows "返回", which takes it off the stack; a screen opts
//   out with its navigation item's hidesBackButton. The stack holding a screen can keep its left
//   or right buttons off the bar altogether (a tab's first screen has nothing to go back to).
// - a help button (when the screen asks for one and the setting is on) that opens the screen's
//   help page under the current server in the web screen registered as "DKWebViewController";
// - the logo header of the constants ("needLogoHeader"): in portrait, screens whose identiferId is
//   -1 have their client view moved down by the header's height, and the view tagged -234 takes
//   the band above it (placed just above the client view's top edge); unless a screen supplies
//   its own, it is an image view of the skin's logo title (DKUserDefaults::skin_logoTitle);
// - keyboard handling while the screen is shown: list screens (isListScreen) lay their tables,
//   grids and toolbars out above the keyboard, and a number pad gets a "Done" key that closes it;
// - default answers to server requests (errors to the error presenter, a success message as an
//   alert), alerts, and the first-responder search;
// - the notification "viewControllerDealloc", posted by the destructor with the screen as object,
//   so the server requests still holding the screen as delegate let it go.
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Classes/MainUI/CustomNavigationBar.h"
#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ViewController.h"

class DravikAppDelegate;
class DKUserDefaults;
class DKImageObject;
class DKConfigCache;
class DKPageBarDelegate;
namespace ui {
class Toolbar;
}

// The keyboard side of a screen: the three notifications and the number pad's "Done" key.
class DKKeyboardDelegate {
public:
    virtual ~DKKeyboardDelegate() = default;
    virtual void keyboardWillShown(const base::Notification& notification) = 0;
    virtual void keyboardDidShown(const base::Notification& notification) = 0;
    virtual void keyboardDidHidden(const base::Notification& notification) = 0;
    virtual void doneButton() = 0;
};

// A screen that offers a help page: it asks for the button and names its page while its view
// loads; doHelp opens the page.
class DKHelpPage {
public:
    virtual ~DKHelpPage() = default;
    virtual void setAddHelpButton(bool on) = 0;
    virtual void setHelpUrl(const std::optional<std::string>& path) = 0;
    virtual void doHelp() = 0;
};

class DKViewController : public ui::ViewController,
                         public DKServer2ViewDelegate,
                         public CustomNavigationBarDelegate,
                         public DKKeyboardDelegate,
                         public DKHelpPage {
public:
    static constexpr const char* kViewControllerDeallocNotification = "viewControllerDealloc";
    static constexpr const char* kDefaultHelpUrl = "/iphone/help/index.html";
    static constexpr const char* kHelpTitle = "帮助信息";
    static constexpr const char* kBarTitle = "松溪工坊";
    static constexpr const char* kDoneKeyTitle = "Done";
    static constexpr const char* kBackTitle = "返回";
    static constexpr int kLogoHeaderTag = -234;
    // Height of a list screen's page bar.
    static constexpr double kPageBarHeight = 36;

    DKViewController();
    ~DKViewController() override;
    static std::shared_ptr<DKViewController> create() { return std::make_shared<DKViewController>(); }
    std::string className() const override { return "DKViewController"; }

    // ---- derived values ----
    static DravikAppDelegate* appDelegate();
    static DKUserDefaults& userDefaults();
    static DKImageObject& imgObject();
    static DKConfigCache& configCache();
    // The client view's bounds; 0 without a client view.
    double width() const;
    double height() const;
    const std::shared_ptr<ui::View>& clientView() const { return clientView_; }
    const std::shared_ptr<CustomNavigationBar>& navigationBar() const { return navigationBar_; }

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    // The constants' "needScreenVHChange", for every orientation.
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override;

    // Lays out the logo header, then sends setLoginButton. Runs before each appearance and after
    // each rotation.
    virtual void resetSubViewFrame();
    virtual void setLoginButton() {}
    virtual void resetBackground() {}

    // The state a screen keeps between runs (none by default), and the hook that restores it,
    // sent when the view has loaded.
    virtual base::Value serialized() const { return nullptr; }
    virtual void deserialized() {}

    // ---- title-bar buttons ----
    // style: 0 plain, 1 bordered, 2 done. The action runs while the screen lives.
    using BarAction = std::function<void()>;
    // A left button titled `title` that takes the screen off its navigation stack.
    virtual void backBarButton(const std::string& title);
    virtual void leftBarButton_withStyle_selector(const std::string& title, int style, BarAction action);
    virtual void rightBarButton_withStyle_selector(const std::string& title, int style, BarAction action);
    // The same with a member function of the screen as the action, as controls take theirs:
    //     rightBarButton_withStyle_selector("操作", 2, &ListController::selectAction);
    // Nothing runs when the screen is not a `C`.
    template <class C, class R>
        requires std::derived_from<C, DKViewController>
    void leftBarButton_withStyle_selector(const std::string& title, int style, R (C::*selector)()) {
        leftBarButton_withStyle_selector(title, style, memberAction(selector));
    }
    template <class C, class R>
        requires std::derived_from<C, DKViewController>
    void rightBarButton_withStyle_selector(const std::string& title, int style, R (C::*selector)()) {
        rightBarButton_withStyle_selector(title, style, memberAction(selector));
    }
    // The screen's own left item (not the automatic back button).
    ui::BarButtonItemPtr leftBarButtonItem();
    // The left item the title bar shows: the screen's own, else the automatic back button when the
    // screen is above the root of its stack and does not hide it, else null.
    ui::BarButtonItemPtr shownLeftBarButtonItem();
    void setLeftBarButtonItem(ui::BarButtonItemPtr item);
    ui::BarButtonItemPtr rightBarButtonItem();
    // Null removes the right button.
    void setRightBarButtonItem(ui::BarButtonItemPtr item);
    // Empty when there is no right button.
    std::string rightBarButtonItemTitle();
    // Renames the right button; nothing without one.
    void setRightBarButtonItemTitle(const std::string& title);
    // Set by the stack that holds the screen: the title bar shows no left (nor back) button, or
    // no right-hand buttons, whatever the screen asks for, then or later. The items stay on the
    // navigation item.
    bool hidesLeftBarItems() const { return hidesLeftBarItems_; }
    void setHidesLeftBarItems(bool on);
    bool hidesRightBarItems() const { return hidesRightBarItems_; }
    void setHidesRightBarItems(bool on);
    // Shows the navigation item's left and right items on the title bar.
    void refreshTitleBarButtons();
    // CustomNavigationBarDelegate: run the items' actions.
    void leftButtonClick() override;
    void rightButtonClick() override;

    // ---- help ----
    bool addHelpButton() const { return addHelpButton_; }
    void setAddHelpButton(bool on) override { addHelpButton_ = on; }
    const std::shared_ptr<ui::Button>& helpButton() const { return helpButton_; }
    const std::optional<std::string>& helpUrl() const { return helpUrl_; }
    void setHelpUrl(const std::optional<std::string>& path) override { helpUrl_ = path; }
    void doHelp() override;

    // ---- identity ----
    // -1 at creation; only a screen answering -1 takes the logo header. Screens that never do
    // override the getter to answer 0.
    virtual int identiferId() const { return identiferId_; }
    void setIdentiferId(int value) { identiferId_ = value; }

    // ---- server answers (DKServer2ViewDelegate) ----
    // Hands both to the error presenter.
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;
    // An alert titled with the message, with the one button "确定".
    bool getServerSuccess_returnMessage(const std::string& code, const std::string& message) override;

    // ---- alerts ----
    // An alert with exactly these buttons: with a cancel title the cancel button is index 0 and the
    // other button 1; without one the other button is index 0.
    std::shared_ptr<ui::AlertView> messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
        const std::string& title, const std::string& message, std::weak_ptr<ui::AlertViewDelegate> delegate,
        const std::optional<std::string>& cancelButtonTitle, const std::optional<std::string>& otherButtonTitle);

    // ---- first responder ----
    std::shared_ptr<ui::View> findFirstResponder();
    // The view itself when it is first responder, else the first hit among its subviews, depth first.
    static std::shared_ptr<ui::View> findFirstResponderInView(const std::shared_ptr<ui::View>& view);
    // The screen's view is narrower than high.
    bool isVertical();

    // ---- keyboard (DKKeyboardDelegate) ----
    void keyboardWillShown(const base::Notification& notification) override;
    void keyboardDidShown(const base::Notification& notification) override;
    void keyboardDidHidden(const base::Notification& notification) override;
    void doneButton() override;
    void registerForKeyboardNotifications();
    void unregisterForKeyboardNotifications();

protected:
    // The list screens' page bar (DKUIToolkit::getPageBar_delegate), laid along the foot of the
    // client view and added to it.
    std::shared_ptr<ui::Toolbar> addPageBar(bool withSearch, const std::shared_ptr<DKPageBarDelegate>& delegate);
    // The list screens (grid, card, custom and lookup lists) answer true: their tables, grids and
    // toolbars make room for the keyboard.
    virtual bool isListScreen() const { return false; }
    // Views of the client view that a list screen lays out above the keyboard: tables and the data
    // grids.
    static bool isTableOrGrid(const ui::View& view);
    // The back buttons' action: takes the screen off its stack when it is the top screen.
    void popIfOnTop();

private:
    // `selector` on this screen while it lives.
    template <class C, class R>
    BarAction memberAction(R (C::*selector)()) {
        std::weak_ptr<ui::ViewController> alive = weak_from_this();
        return [alive, selector] {
            if (auto screen = std::dynamic_pointer_cast<C>(alive.lock())) ((*screen).*selector)();
        };
    }

    class ItemHost;
    void showItem(const ui::BarButtonItemPtr& item, bool left);
    void layoutListViews(double tableHeight);
    template <class F>
    void guardKeyboard(F&& body);

    int identiferId_ = -1;
    bool addHelpButton_ = false;
    std::shared_ptr<ui::Button> helpButton_;
    std::optional<std::string> helpUrl_;
    std::shared_ptr<ui::View> clientView_;
    std::shared_ptr<CustomNavigationBar> navigationBar_;
    std::shared_ptr<ItemHost> itemHost_;
    ui::BarButtonItemPtr shownLeft_, shownRight_;
    ui::BarButtonItemPtr automaticBack_;
    std::weak_ptr<ui::View> leftCustomView_, rightCustomView_;
    double logoShift_ = 0;
    bool keyboardRegistered_ = false;
    bool hidesLeftBarItems_ = false;
    bool hidesRightBarItems_ = false;
};

// The client view of any screen: a base screen's, none for other screens.
std::shared_ptr<ui::View> clientViewOf(const ui::ViewController& screen);
