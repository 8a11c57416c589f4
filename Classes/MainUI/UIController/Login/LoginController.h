#pragma once
// LoginController: the first screen, at the bottom of the root stack for the whole run.
//
// It shows the login box (DKAppLoginView, or the class registered as "DKDemoLoginView" in the
// demonstration build) over the skin's login background, logo and title, and sends "login" with
// the member id, user id and password (the system version text as imei, imsi and acode empty).
// With auto-login on, it shows "Default.png" over the whole screen and logs in at once with the
// stored values; the first reply, success or failure, takes the splash away and builds the
// ordinary screen, and screens pushed from this screen later in the run are not animated.
//
// A reply with "nck" opens the captcha screen (LoginCheckController) with the three values and
// stores nothing. Any other success runs the login success steps (loginSuccessSteps), which every
// login road of the client shares:
//   1. the statistics post (loginStat) for the member, user and current server;
//   2. the account is stored: member, user, server again, and the password (or "" when
//      "remember password" is off) last, as it is filed under that account;
//   3. the layout cache is loaded for the reply's "ldt", the server, member and user;
//   4. the next screen is pushed: the tab bar ("DKTabBarController", given the whole reply) when
//      "sct" has items, else the menu screen ("MenuController") titled with the display name,
//      with the reply's "app" as applications and no back button.
// Failures are shown by the error presenter; the box keeps what was typed.
//
// The screen also owns the answer to an expired login: it installs the re-login box (LoginBox)
// for reply code 4 and, when the box posts "username:password", logs in again on the current
// server for the current member with the typed user and password. A successful re-login
// records the login as steps 1 to 3 do and leaves the screens as they are; one that asks for a
// picture code opens the captcha screen over them, which records the login the same way once
// the code is taken and goes back to them (the menu is not opened again); a failed one is shown
// by the error presenter.
//
// Registered under "LoginController" with a no-argument factory.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/Login/DKLoginView.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/ImageView.h"

class loginStat;

class LoginController : public DKViewController, public DKLoginViewDelegate {
public:
    static constexpr int kBackgroundTag = -100;
    static constexpr int kHiddenBarTag = -200;
    static constexpr int kLogoTag = -1;
    static constexpr int kTitleImageTag = -2;
    static constexpr int kLoginViewTag = -101;
    static constexpr const char* kSplashImage = "Default.png";

    LoginController();
    ~LoginController() override;
    static std::shared_ptr<LoginController> create();
    std::string className() const override { return "LoginController"; }

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(ui::InterfaceOrientation o, double duration) override;
    // The base screen's handling, then the box is placed for the view's shape.
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

    // ---- building ----
    void defaultInit();
    void autoLoginInit();
    void addImageSubView(const std::shared_ptr<ui::View>& view);
    // fieldValues from the settings (the password only while remembering), then into the box.
    void reloadFieldValues();
    // The same on each appearance, except that what the user typed into the box stays (a visit to
    // the settings or the accounts and back keeps it) until a login stores an account.
    void reloadFieldValuesKeepingTyped();
    virtual void hidePartyId() {}
    virtual void hideNavigationBar() {}
    virtual int moveLoginViewHeight() const { return 0; }
    int identiferId() const override { return 0; }

    // ---- logging in ----
    void doLogin() override;
    bool getDataFromServerSuccess(const base::Value& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

    // ---- the box's other buttons ----
    void showPreferences() override;
    void showAccount() override;
    void showDemo() override;
    void showHelp() override;

    // ---- keyboard: the box moves clear of it and back ----
    void keyboardDidShown(const base::Notification& notification) override;
    void keyboardDidHidden(const base::Notification& notification) override;

    // The SIM carrier's name (" 移动 ", " 澜石 ", " 电信 ", "" for another network, "0" without one).
    static std::string checkCarrier();

    // ---- the login success steps, shared by every login road ----
    // Steps 1 to 4 (see above); the next screen goes on `screen`'s navigation controller.
    static void loginSuccessSteps(ui::ViewController& screen, const std::string& partyId, const std::string& userId,
                                  const std::string& password, const base::Value& reply, bool animated,
                                  const std::shared_ptr<loginStat>& stat);
    // Steps 1 to 3 only.
    static void recordLogin(const std::string& partyId, const std::string& userId, const std::string& password,
                            const base::Value& reply, const std::shared_ptr<loginStat>& stat);
    // The captcha screen for an account, not yet pushed; `resumesScreens` for a re-login.
    static std::shared_ptr<ui::ViewController> makeLoginCheck(const std::string& partyId, const std::string& userId,
                                                             const std::string& password,
                                                             bool resumesScreens = false);

    // ---- state ----
    const std::shared_ptr<DKLoginView>& loginView() const { return loginView_; }
    void setLoginView(std::shared_ptr<DKLoginView> view) { loginView_ = std::move(view); }
    int loginViewHeight() const { return loginViewHeight_; }
    const std::vector<std::string>& fieldValues() const { return fieldValues_; }
    bool bAutoLogin() const { return bAutoLogin_; }
    const std::shared_ptr<ui::ImageView>& imgDefault() const { return imgDefault_; }
    int nPosy() const { return nPosy_; }
    const std::shared_ptr<loginStat>& statJsonDao() const { return statJsonDao_; }

private:
    class ReLogin;
    std::shared_ptr<ui::View> ownSubview(int tag) const;
    std::shared_ptr<LoginController> self();
    void pushScreenNamed(const std::string& name);
    void placeLoginView();
    void reLogin(const base::Notification& notification);
    void reLoginDone(const ReLogin* done);

    std::shared_ptr<DKLoginView> loginView_;
    int loginViewHeight_ = 270;
    int nPosy_ = 0;
    bool bAutoLogin_ = false;
    std::shared_ptr<ui::ImageView> imgDefault_;
    std::vector<std::string> fieldValues_ = {"", "", ""};
    // What reloadFieldValues last gave the box, and the count of recorded logins then.
    std::vector<std::string> storedValues_ = {"", "", ""};
    std::uint64_t storedAfterLogins_ = 0;
    bool isRotate_ = false;
    bool bViewWillApper_ = false;
    std::shared_ptr<loginStat> statJsonDao_;
    std::vector<std::shared_ptr<ReLogin>> reLogins_;  // each kept until its reply came
    base::NotificationCenter::Token reLoginToken_ = 0;
};
