#pragma once
// LoginCheckController ("登录验证"): the picture-code check of a login. The login screen pushes it
// when the server asks for a code; it shows the server's code image for the member (fetched
// with the session's cookies), takes the code and sends the login again with it as "acode". A
// successful login runs the login success steps; the root stack takes this screen off before
// the next screen is pushed, so the stack becomes the login screen and the menu (or tab bar).
//
// Row 0: "验证码", the code field (tag 100) and the code image (a web view, tag -3). Row 1: "确定"
// (sendApply: an empty code is refused with "提示" / "请输入验证码！") and "刷新" (loads the image
// again). The title-bar button "重新登录" asks "确定重新登录?" and goes back to the login screen.
//
// Opened for the re-login box (setResumesScreens), the check belongs to screens the user is in the
// middle of: a successful login is recorded (steps 1 to 3 of the login success steps) and the
// screen leaves, uncovering the screens as they were, with what was typed in them; its title-bar
// button is "取消", which leaves it at once. A refused code keeps it up, as on the login road.
//
// Registered under "LoginCheckController" with a no-argument factory.
#include <memory>
#include <string>

#include "Classes/MainUI/DKTableViewController.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TextField.h"

class loginStat;

class LoginCheckController : public DKTableViewController, public ui::AlertViewDelegate {
public:
    static constexpr const char* kCaptchaPath = "/tolva/tpcode?pid=";
    static constexpr int kCodeFieldTag = 100;
    static constexpr int kImageTag = -3;
    static constexpr int kHiddenBarTag = -200;

    LoginCheckController();
    ~LoginCheckController() override;
    static std::shared_ptr<LoginCheckController> create();
    std::string className() const override { return "LoginCheckController"; }

    const std::string& partyId() const { return partyId_; }
    void setPartyId(std::string value) { partyId_ = std::move(value); }
    const std::string& userId() const { return userId_; }
    void setUserId(std::string value) { userId_ = std::move(value); }
    const std::string& password() const { return password_; }
    void setPassword(std::string value) { password_ = std::move(value); }
    // The check of a re-login: it returns to the screens beneath instead of opening the menu.
    void setResumesScreens(bool value) { resumesScreens_ = value; }
    const std::shared_ptr<loginStat>& statJsonDao() const { return statJsonDao_; }
    std::shared_ptr<ui::TextField> checkCode() const { return checkCode_.lock(); }

    // The address of the member's code image under the current server.
    std::string captchaImageUrl() const;

    void viewDidLoad() override;
    // Nothing: this screen does not follow the keyboard.
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;

    void sendApply();
    void refresh();
    bool getDataFromServerSuccess(const base::Value& result) override;
    void logout();
    void logoutApp();
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
    void textFieldDone(ui::TextField& field);

private:
    std::shared_ptr<ui::TableViewCell> makeCodeRow();
    std::shared_ptr<ui::TableViewCell> makeButtonRow();
    // Back to the screens beneath (a re-login's check).
    void leave();

    std::string partyId_;
    std::string userId_;
    std::string password_;
    bool resumesScreens_ = false;
    std::shared_ptr<loginStat> statJsonDao_;
    std::weak_ptr<ui::TextField> checkCode_;
    std::shared_ptr<ui::TableViewCell> cells_[2];
};
