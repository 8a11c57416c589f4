/*
 * Runs the login screen. On load it either covers the view with a splash and logs in at once from
 * the stored account, or builds the skinned screen with a login box. The reply either pushes the
 * picture-code check (key "nck") or runs the success steps: record the account, report it, load
 * the server config, then push a tab bar or menu screen. It also listens for the re-login box's
 * notification, sends one login for each notification and keeps each pending request in reLogins_
 * until its reply comes. Stored field values, the recorded-login counter and nPosy_ keep typed
 * text and the box's keyboard offset apart from stored values.
 */
#include "Classes/MainUI/UIController/Login/LoginController.h"

#include <cmath>
#include <cstdint>
#include <exception>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/DKMenuScreen.h"
#include "Classes/MainUI/UIController/Login/DKAppLoginView.h"
#include "Classes/MainUI/UIController/Login/LoginBox.h"
#include "Classes/MainUI/UIController/Login/LoginCheckController.h"
#include "Classes/MainUI/UIController/Login/loginStat.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Log.h"
#include "Platform/Services/Carrier.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"

namespace {

// Registers a no-argument factory for the class name "LoginController".
const DKClassRegistrar<LoginController> registeredLoginController("LoginController",
                                                   []() -> std::shared_ptr<ui::ViewController> {
                                                       return LoginController::create();
                                                   });

constexpr unsigned kFlexibleMargins =
    ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin | ui::FlexibleBottomMargin;

DKUserDefaults& defaults() { return DKUserDefaults::instance(); }

// Whatever this returns is passed as the imei argument of every login request made here.
std::string imei() { return ui::Device::current().systemVersion(); }

// A missing field reads as an empty string.
std::string text(const std::shared_ptr<ui::TextField>& field) { return field ? field->rawText() : std::string(); }

// Logins recorded in this run, by any road: an account stored by a login replaces what was typed.
std::uint64_t& recordedLogins() {
    // Shared by every LoginController and by LoginCheckController through recordLogin. A screen
    // compares it with its own snapshot to tell whether some login stored an account after the
    // fields were filled.
    static std::uint64_t count = 0;
    return count;
}

// A missing skin image gives a 0 by 0 size, so the view placed from it takes no room.
ui::Size sizeOf(const ui::ImagePtr& image) { return image ? image->size() : ui::Size{0, 0}; }

// The hidden bar kept above the screen's view, tinted and titled like the title bar.
std::shared_ptr<ui::NavigationBar> hiddenBar(double width, const std::string& title) {
    // Placed just above the view (y -44) and hidden. It is found again later by kHiddenBarTag.
    auto bar = ui::NavigationBar::create(ui::Rect{0, -44, width, 44});
    bar->setTintColor(defaults().skin_navigationBarColor());
    bar->setTag(LoginController::kHiddenBarTag);
    bar->setHidden(true);
    auto label = ui::Label::create(bar->bounds());
    label->setBackgroundColor(ui::Color::clear());
    label->setText(title);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(ui::Color::whiteColor());
    label->setFont(ui::Font::boldSystem(20));
    bar->addSubview(label);
    return bar;
}

}  // namespace

// The request of a re-login from the re-login box.
class LoginController::ReLogin : public DKServer2ViewDelegate {
public:
    // Holds its own copy of the account, so a second re-login cannot change what this one records.
    ReLogin(std::weak_ptr<LoginController> owner, std::string partyId, std::string userId, std::string password)
        : owner_(std::move(owner)),
          partyId_(std::move(partyId)),
          userId_(std::move(userId)),
          password_(std::move(password)) {}

    bool getDataFromServerSuccess(const base::Value& reply) override {
        auto owner = owner_.lock();
        // A reply carrying "nck" needs a picture code. The check screen is pushed with
        // resumesScreens true, so after it succeeds it returns to the screens the user was in.
        // Nothing is recorded here in that case.
        if (reply.is_object() && reply.contains("nck")) {
            std::shared_ptr<ui::NavigationController> nav;
            if (auto* app = DravikAppDelegate::current()) nav = app->navController();
            if (!nav && owner) nav = owner->navigationController();
            if (nav) nav->pushViewController(makeLoginCheck(partyId_, userId_, password_, true), true);
            finish(owner);
            return true;
        }
        // Without a living owner the login is reported through a new loginStat.
        recordLogin(partyId_, userId_, password_, reply, owner ? owner->statJsonDao() : loginStat::create());
        finish(owner);
        return true;
    }

    bool getServerError_returnMessage(const std::string& code, const std::string& message) override {
        // The error is shown and the request is then dropped from the owner's list as well.
        DKErrorManagement::instance().doError_returnMessage(code, message);
        finish(owner_.lock());
        return true;
    }

private:
    // The request holds this delegate while it calls it, so letting go here is safe.
    void finish(const std::shared_ptr<LoginController>& owner) {
        if (owner) owner->reLoginDone(this);
    }

    std::weak_ptr<LoginController> owner_;
    std::string partyId_, userId_, password_;
};

LoginController::LoginController() = default;

LoginController::~LoginController() {
    // Removes the re-login observer so a later notification cannot reach a freed controller.
    if (reLoginToken_) base::NotificationCenter::defaultCenter().removeToken(reLoginToken_);
}

std::shared_ptr<LoginController> LoginController::create() { return std::make_shared<LoginController>(); }

std::shared_ptr<LoginController> LoginController::self() {
    return std::static_pointer_cast<LoginController>(shared_from_this());
}

// Looks only at the direct subviews of clientView() and returns the first one with the tag; it
// returns null when no client view exists.
std::shared_ptr<ui::View> LoginController::ownSubview(int tag) const {
    if (!clientView()) return nullptr;
    for (const auto& v : clientView()->subviews())
        if (v->tag() == tag) return v;
    return nullptr;
}

// ---- life cycle ----

void LoginController::viewDidLoad() {
    DKViewController::viewDidLoad();

    // The code-4 hook is set again on every view load; the observer below is added only once,
    // guarded by the token.
    LoginBox::install();
    if (!reLoginToken_) {
        std::weak_ptr<LoginController> weak = self();
        reLoginToken_ = base::NotificationCenter::defaultCenter().addObserver(
            this, LoginBox::kNotification, nullptr, [weak](const base::Notification& n) {
                if (auto s = weak.lock()) s->reLogin(n);
            });
    }

    hidePartyId();
    reloadFieldValues();
    // Auto-login covers the screen with the splash, lays the screen out at once by calling
    // viewWillAppear by hand, and sends the stored account. The normal screen is built only when
    // the reply or the error arrives.
    if (defaults().isAutoLogin()) {
        bAutoLogin_ = true;
        autoLoginInit();
        viewWillAppear(false);
        doLogin();
    } else {
        bAutoLogin_ = false;
        defaultInit();
    }
    statJsonDao_ = loginStat::create();
}

void LoginController::autoLoginInit() {
    imgDefault_ = ui::ImageView::create(ui::Rect{0, 0, width(), height()});
    ui::ImagePtr splash = ui::Image::named(kSplashImage);
    // Without the named image, a placeholder the size of the screen is drawn in its place.
    imgDefault_->setImage(splash ? splash : ui::Image::placeholder(kSplashImage, ui::Size{width(), height()}));
    view()->addSubview(imgDefault_);
    view()->bringSubviewToFront(imgDefault_.get());
}

void LoginController::defaultInit() {
    DKUserDefaults& d = defaults();
    const double w = width(), h = height();
    const bool wide = w > h;

    // Can run a second time after the auto-login splash is taken off, so it removes the old login
    // box by tag before making a new one.
    setTitle(base::textAt(DravikAppDelegate::getInfoDictionary(), "CFBundleDisplayName"));
    navigationItem()->setHidesBackButton(true);

    auto background = ui::ImageView::create(ui::Rect{0, 0, w, h});
    background->setImage(d.skin_bgLoginImg());
    background->setTag(kBackgroundTag);
    background->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view()->addSubview(background);
    view()->sendSubviewToBack(background.get());

    view()->addSubview(hiddenBar(w, title()));

    ui::ImagePtr logoImage = d.skin_loginlogoImg();
    ui::Size logoSize = sizeOf(logoImage);
    // The logo is centred at the bottom, 5 points up in landscape and 10 in portrait. The title
    // image is centred at the top, 10 or 20 points down.
    auto logo = ui::ImageView::create(ui::Rect{(w - logoSize.width) * 0.5, h - logoSize.height - (wide ? 5 : 10),
                                               logoSize.width, logoSize.height});
    logo->setImage(logoImage);
    logo->setAutoresizingMask(kFlexibleMargins);
    logo->setTag(kLogoTag);
    addImageSubView(logo);

    ui::ImagePtr titleImage = d.skin_logintitleImg();
    ui::Size titleSize = sizeOf(titleImage);
    auto titleView = ui::ImageView::create(
        ui::Rect{(w - titleSize.width) * 0.5, wide ? 10.0 : 20.0, titleSize.width, titleSize.height});
    titleView->setImage(titleImage);
    titleView->setAutoresizingMask(kFlexibleMargins);
    titleView->setTag(kTitleImageTag);
    addImageSubView(titleView);

    loginViewHeight_ = 270;
    if (auto old = ownSubview(kLoginViewTag)) old->removeFromSuperview();

    // For example, with h 480 in portrait and a box height of 270 the box starts at y (480-270)/2
    // = 105. In landscape it starts 50 above its bottom-aligned place. placeLoginView places it
    // again later.
    ui::Point at{(w - DKLoginView::kWidth) * 0.5, h - DKLoginView::kHeight};
    at.y = wide ? at.y - 50 : at.y / 2;

    std::weak_ptr<DKLoginViewDelegate> delegate = std::static_pointer_cast<DKLoginViewDelegate>(self());
    std::shared_ptr<DKLoginView> box;
    // A demo build uses the registered "DKDemoLoginView" class when it exists. If that class is
    // missing or creation fails, the standard DKAppLoginView is used.
    if (d.isDemoApplication()) {
        if (const DKClass* cls = d.class_("DKDemoLoginView")) box = cls->create<DKLoginView>(at, delegate);
    }
    if (!box) box = DKAppLoginView::initWithPoint_withDelegate(at, delegate);
    loginView_ = box;
    box->setTag(kLoginViewTag);
    box->setAutoresizingMask(kFlexibleMargins);
    view()->addSubview(box);
    box->refreshTextField(fieldValues_);
}

void LoginController::addImageSubView(const std::shared_ptr<ui::View>& v) { view()->addSubview(v); }

void LoginController::reloadFieldValues() {
    DKUserDefaults& d = defaults();
    // Order is member id, user, password; doLogin and reloadFieldValuesKeepingTyped rely on it.
    // The password is empty unless saving it is turned on.
    fieldValues_ = {d.current_PartyId(), d.current_UserId(), d.isSavePassword() ? d.current_Password() : ""};
    storedValues_ = fieldValues_;
    // Snapshot of the counter, so a later login recorded elsewhere can be detected.
    storedAfterLogins_ = recordedLogins();
    if (loginView_) loginView_->refreshTextField(fieldValues_);
}

void LoginController::reloadFieldValuesKeepingTyped() {
    // A field whose text differs from the stored value it was given holds what the user typed.
    std::vector<std::optional<std::string>> typed(3);
    // Typed text is kept only if no login stored an account since the fields were filled. For
    // example, if the stored user is "a" and the field shows "b", then "b" survives the reload.
    // Once a re-login stores "c", the counter differs and the field shows "c".
    if (loginView_ && storedAfterLogins_ == recordedLogins()) {
        const std::shared_ptr<ui::TextField> fields[] = {loginView_->partyIdField(), loginView_->userIdField(),
                                                         loginView_->pWordField()};
        for (std::size_t i = 0; i < typed.size(); ++i)
            if (fields[i] && fields[i]->rawText() != storedValues_[i]) typed[i] = fields[i]->rawText();
    }
    reloadFieldValues();
    bool kept = false;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (!typed[i]) continue;
        fieldValues_[i] = *typed[i];
        kept = true;
    }
    if (kept && loginView_) loginView_->refreshTextField(fieldValues_);
}

void LoginController::viewWillAppear(bool animated) {
    DKViewController::viewWillAppear(animated);
    DKUserDefaults& d = defaults();
    auto nav = navigationController();
    if (nav) nav->navigationBar()->setTintColor(d.skin_navigationBarColor());
    // Runs on every appearance, so an account stored by a re-login or by the check screen shows up
    // in the fields.
    reloadFieldValuesKeepingTyped();

    if (loginView_) {
        if (auto bar = std::dynamic_pointer_cast<ui::NavigationBar>(ownSubview(kHiddenBarTag))) {
            bar->setTintColor(nav ? nav->navigationBar()->tintColor() : d.skin_navigationBarColor());
            bar->setHidden(true);
        }
        // The flag is set only around this call, so placeLoginView adds its landscape offset
        // during an appearance and not on a real rotation.
        bViewWillApper_ = true;
        didRotateFromInterfaceOrientation(static_cast<ui::InterfaceOrientation>(0));
        bViewWillApper_ = false;
        // Skin images are set again on each appearance, so a skin changed while the screen was
        // covered shows at once.
        loginView_->refreshImages();
        if (auto bg = std::dynamic_pointer_cast<ui::ImageView>(ownSubview(kBackgroundTag)))
            bg->setImage(d.skin_bgLoginImg());
        if (auto logo = std::dynamic_pointer_cast<ui::ImageView>(ownSubview(kLogoTag)))
            logo->setImage(d.skin_loginlogoImg());
        if (auto t = std::dynamic_pointer_cast<ui::ImageView>(ownSubview(kTitleImageTag)))
            t->setImage(d.skin_logintitleImg());
    } else if (nav) {
        // During auto-login no box exists yet; the bar is only hidden.
        nav->setNavigationBarHidden(true, false);
    }
    hideNavigationBar();
}

void LoginController::viewWillDisappear(bool animated) {
    DKViewController::viewWillDisappear(animated);
    if (isVertical()) {
        if (auto bar = ownSubview(kHiddenBarTag)) bar->setHidden(false);
    }
}

void LoginController::willRotateToInterfaceOrientation(ui::InterfaceOrientation o, double duration) {
    DKViewController::willRotateToInterfaceOrientation(o, duration);
    // Cleared by placeLoginView, so the landscape bar correction is skipped just for the placement
    // that follows a rotation.
    isRotate_ = true;
}

void LoginController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKViewController::didRotateFromInterfaceOrientation(from);
    placeLoginView();
}

void LoginController::placeLoginView() {
    if (loginView_) {
        auto nav = navigationController();
        const bool hidePartyId = defaults().isHidePartyId();
        const ui::Rect bounds = view()->bounds();
        // Landscape example: W 480, H 320, not appearing, with a 44-point bar, gives o 0 and b 0,
        // so y = 320 - 270 + 10 = 60. During an appearance with the bar shown, o lifts the box by
        // 35 more, or by 15 when the member field is hidden. Portrait centres the box's 270 height
        // and adds moveLoginViewHeight().
        const double W = std::trunc(bounds.width()), H = std::trunc(bounds.height());
        ui::Rect f = loginView_->frame();
        auto logo = ownSubview(kLogoTag);
        double y;
        if (W > H) {
            bool barShown = nav && !nav->isNavigationBarHidden();
            double o = bViewWillApper_ && barShown ? (hidePartyId ? 15 : 35) : 0;
            if (nav) nav->setNavigationBarHidden(true, false);
            double b = std::trunc(44 - (nav ? nav->navigationBar()->frame().height() : 44));
            y = H - 270 + 10 - o;
            if (hidePartyId) {
                if (logo) logo->setHidden(false);
            } else {
                if (!isRotate_) y += b;
                // In landscape with the member field shown, the taller box hides the bottom logo.
                if (logo) logo->setHidden(true);
            }
        } else {
            if (nav) nav->setNavigationBarHidden(true, false);
            y = (height() - loginViewHeight_) * 0.5 + moveLoginViewHeight();
            if (logo) logo->setHidden(false);
        }
        loginView_->setFrame(ui::Rect{f.x(), y, f.width(), 270});
        nPosy_ = 0;  // a new place: the keyboard's next move starts from it
    }
    isRotate_ = false;
}

// ---- logging in ----

void LoginController::doLogin() {
    if (loginView_) {
        // Takes the fields' current text. During auto-login there is no box yet, so the values
        // stored by reloadFieldValues are sent.
        fieldValues_ = {text(loginView_->partyIdField()), text(loginView_->userIdField()),
                        text(loginView_->pWordField())};
    }
    if (auto responder = findFirstResponder()) responder->resignFirstResponder();
    DravikServerJsonDAO::create()->initServerUrl();
    // Sends member id, user and password in that order, with an empty imsi and an empty acode.
    DravikServerDAO::sharedInstance().loginAsync_userId_password_imei_imsi_acode_delegate(
        fieldValues_[0], fieldValues_[1], fieldValues_[2], imei(), "", "",
        std::static_pointer_cast<DKServer2ViewDelegate>(self()));
}

bool LoginController::getDataFromServerSuccess(const base::Value& result) {
    // Keeps the screen alive while it pushes the next one.
    auto keep = self();
    // The normal screen is built only after an auto-login reply, under the splash, before anything
    // is pushed.
    if (imgDefault_ && bAutoLogin_) {
        imgDefault_->removeFromSuperview();
        defaultInit();
    }
    if (result.is_object() && result.contains("nck")) {
        if (auto nav = navigationController())
            nav->pushViewController(makeLoginCheck(fieldValues_[0], fieldValues_[1], fieldValues_[2]), !bAutoLogin_);
    } else {
        loginSuccessSteps(*this, fieldValues_[0], fieldValues_[1], fieldValues_[2], result, !bAutoLogin_,
                          statJsonDao_);
    }
    imgDefault_.reset();
    return true;
}

bool LoginController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    // A failed auto-login takes off the splash and builds the normal screen so the user can log in
    // by hand, then shows the error.
    if (imgDefault_) {
        imgDefault_->removeFromSuperview();
        imgDefault_.reset();
        defaultInit();
        viewWillAppear(false);
    }
    DKErrorManagement::instance().doError_returnMessage(code, message);
    return true;
}

std::shared_ptr<ui::ViewController> LoginController::makeLoginCheck(const std::string& partyId,
                                                                   const std::string& userId,
                                                                   const std::string& password,
                                                                   bool resumesScreens) {
    auto check = LoginCheckController::create();
    check->setPartyId(partyId);
    check->setUserId(userId);
    check->setPassword(password);
    check->setResumesScreens(resumesScreens);
    // The back button is hidden, so the check can only be left through its own title-bar button or
    // a successful login.
    check->navigationItem()->setHidesBackButton(true);
    return check;
}

void LoginController::recordLogin(const std::string& partyId, const std::string& userId, const std::string& password,
                                  const base::Value& reply, const std::shared_ptr<loginStat>& stat) {
    DKUserDefaults& d = defaults();
    // Counted before anything is stored, so any screen's stored snapshot goes stale and its typed
    // text gives way to this account.
    ++recordedLogins();
    if (stat) {
        stat->setPartyId(partyId);
        stat->setUserId(userId);
        stat->setServerUrl(d.current_ServerUrl());
        stat->sendStatRequest();
    }

    d.setCurrent_PartyId(partyId);
    d.setCurrent_UserId(userId);
    d.setCurrent_ServerUrl(d.current_ServerUrl());
    // Last: the password is filed under the account just stored.
    d.setCurrent_Password(d.isSavePassword() ? password : std::string());

    // The reply's "ldt" member is passed to the config cache, or an empty value if the reply has
    // none.
    const base::Value* ldt = reply.is_object() ? base::member(reply, "ldt") : nullptr;
    DravikServerConfigCache::sharedInstance().loadCacheFromStore_server_party_user(
        ldt ? *ldt : base::Value(), d.current_ServerUrl(), partyId, userId);
}

void LoginController::loginSuccessSteps(ui::ViewController& screen, const std::string& partyId,
                                        const std::string& userId, const std::string& password,
                                        const base::Value& reply, bool animated,
                                        const std::shared_ptr<loginStat>& stat) {
    recordLogin(partyId, userId, password, reply, stat);

    auto nav = screen.navigationController();
    DKUserDefaults& d = defaults();
    // A non-empty "sct" array chooses the registered "DKTabBarController" class, and only if it
    // creates a DKTabBarScreen. Otherwise the "MenuController" class is used with the reply's
    // "app" array, or an empty array, after removeSeqMenu.
    const base::Value* sct = reply.is_object() ? base::arrayAt(reply, "sct") : nullptr;
    std::shared_ptr<ui::ViewController> next;
    if (sct && !sct->empty()) {
        if (const DKClass* cls = d.class_("DKTabBarController")) {
            next = cls->create<ui::ViewController>();
            if (auto* tabs = dynamic_cast<DKTabBarScreen*>(next.get()))
                tabs->setTabBarData(reply);
            else
                next.reset();
        }
    }
    if (!next) {
        if (const DKClass* cls = d.class_("MenuController")) {
            next = cls->create<ui::ViewController>();
            if (auto* menu = dynamic_cast<DKMenuScreen*>(next.get())) {
                next->setTitle(DKFunction::getAppName());
                const base::Value* app = reply.is_object() ? base::arrayAt(reply, "app") : nullptr;
                base::Value menus = app ? *app : base::Value::array();
                menu->setMenus(DKMenuScreen::removeSeqMenu(menus));
                menu->setIsApp(true);
                next->navigationItem()->setHidesBackButton(true);
            } else {
                next.reset();
            }
        }
    }
    // If neither class is registered or neither creates the expected screen type, the login stays
    // recorded but no screen is pushed and the user remains on the current screen.
    if (!next) {
        base::log("login: no menu screen to open");
        return;
    }
    // A screen that is not on a navigation stack records the login but pushes nothing.
    if (nav) nav->pushViewController(next, animated);
}

// ---- re-login ----

void LoginController::reLogin(const base::Notification& notification) {
    const std::string user = base::textAt(notification.userInfo, "username");
    const std::string password = base::textAt(notification.userInfo, "password");
    // The member id is taken from the stored account, not from the notification, which carries
    // only the user and password.
    const std::string party = defaults().current_PartyId();
    // Each re-login waits for its own reply; a second one does not drop the first.
    auto pending = std::make_shared<ReLogin>(self(), party, user, password);
    // The controller owns each pending request; the request releases itself through reLoginDone
    // when its reply arrives.
    reLogins_.push_back(pending);
    DravikServerJsonDAO::create()->initServerUrl();
    DravikServerDAO::sharedInstance().loginAsync_userId_password_imei_imsi_acode_delegate(
        party, user, password, imei(), "", "", std::static_pointer_cast<DKServer2ViewDelegate>(pending));
}

void LoginController::reLoginDone(const ReLogin* done) {
    // Matches by address, so only the request that finished is removed and any others keep
    // waiting.
    std::erase_if(reLogins_, [done](const std::shared_ptr<ReLogin>& r) { return r.get() == done; });
}

// ---- other screens ----

void LoginController::pushScreenNamed(const std::string& name) {
    const DKClass* cls = defaults().class_(name);
    if (!cls) return;
    // The one-argument creation is tried first, and the no-argument one is used when it gives
    // nothing. Unknown names and screens that cannot be made push nothing.
    std::shared_ptr<ui::ViewController> screen = cls->create<DKViewController>(1);
    if (!screen) screen = cls->create<ui::ViewController>();
    auto nav = navigationController();
    if (screen && nav) nav->pushViewController(screen, true);
}

void LoginController::showPreferences() { pushScreenNamed("SettingController"); }
void LoginController::showAccount() { pushScreenNamed("AccountController"); }
void LoginController::showDemo() { pushScreenNamed("DemoController"); }
void LoginController::showHelp() { pushScreenNamed("AboutController"); }

// ---- keyboard ----

void LoginController::keyboardDidShown(const base::Notification& notification) {
    try {
        if (!loginView_) return;
        double k = 0;
        // The keyboard height comes from the notification's bounds; if they are missing, k stays
        // 0.
        if (const base::Value* bounds = base::dictAt(notification.userInfo, "UIKeyboardBoundsUserInfoKey"))
            k = base::doubleValue(bounds->value("height", base::Value(0)));
        auto table = loginView_->tableView();
        int rows = table->numberOfRowsInSection(0);
        // r is the bottom of the box table's last row in section 0, or 0 for an empty table.
        double r = rows > 0 ? table->rectForRowAtIndexPath(ui::IndexPath{0, rows - 1}).maxY() : 0;
        ui::Rect f = loginView_->frame();
        // Measured from the box's own place: the keyboard stays up from one field to the next,
        // and a box already raised for it would otherwise be taken for its place and never
        // go back down.
        const double place = nPosy_ > 0 ? nPosy_ : f.y();
        // Example: height 480, keyboard 216, r 200 and place 100 give m = -36. The box goes up to
        // y 64 and nPosy_ keeps 100. If the next field also fits with m at 0 or more, the box goes
        // back to 100 and nPosy_ is cleared.
        double m = std::trunc(height() - k - r - place);
        if (m < 0) {
            nPosy_ = static_cast<int>(std::trunc(place));
            loginView_->setFrame(ui::Rect{f.x(), place + m, f.width(), f.height()});
        } else {
            if (nPosy_ > 0) loginView_->setFrame(ui::Rect{f.x(), place, f.width(), f.height()});
            nPosy_ = 0;
        }
    } catch (...) {
        // Any failure is shown through the same path as a server error, with code "100".
        getServerError_returnMessage("100", base::reasonOf(std::current_exception()));
    }
}

void LoginController::keyboardDidHidden(const base::Notification&) {
    try {
        if (!loginView_) return;
        // Returns the box to the place it had before the keyboard moved it; a box that was never
        // moved stays where it is.
        if (nPosy_ > 0) {
            ui::Rect f = loginView_->frame();
            loginView_->setFrame(ui::Rect{f.x(), static_cast<double>(nPosy_), f.width(), f.height()});
            nPosy_ = 0;
        }
    } catch (...) {
        getServerError_returnMessage("100", base::reasonOf(std::current_exception()));
    }
}

// ---- carrier ----

std::string LoginController::checkCarrier() {
    const auto& carrier = svc::CarrierInfo::instance().subscriberCellularProvider();
    std::string answer;
    // "0" means no carrier or an empty network code. A code not in any list gives an empty answer,
    // which is also logged.
    if (!carrier || carrier->mobileNetworkCode.empty()) {
        answer = "0";
    } else {
        const std::string& code = carrier->mobileNetworkCode;
        if (code == "00" || code == "02" || code == "07")
            answer = " 移动 ";
        else if (code == "01" || code == "06")
            answer = " 澜石 ";
        else if (code == "03" || code == "05")
            answer = " 电信 ";
    }
    base::log(answer);
    return answer;
}
