/*
 * Runs the picture-code check of a login as a two-row table. Row 0 holds the code field and a web
 * view loaded with the member's code image, and row 1 holds "确定" and "刷新". Both cells are made
 * once and cached, and a weak pointer to the code field is taken from row 0 each time it is handed
 * out. sendApply sends the login again with the typed code, and the reply comes back to this
 * screen as its server delegate. What happens after success depends on resumesScreens_, which has
 * to be set before the view loads: either the login is only recorded and the screen pops itself,
 * or the full login success steps run.
 */
#include "Classes/MainUI/UIController/Login/LoginCheckController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/UIController/Login/LoginController.h"
#include "Classes/MainUI/UIController/Login/loginStat.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/Url.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"

namespace {

// Registers a no-argument factory, so the class can be created by name.
const DKClassRegistrar<LoginCheckController> registeredLoginCheckController("LoginCheckController",
                                                        []() -> std::shared_ptr<ui::ViewController> {
                                                            return LoginCheckController::create();
                                                        });

// Keeps a control at its place in the middle of the row while the row's width changes.
constexpr unsigned kFloating = ui::FlexibleLeftMargin | ui::FlexibleWidth | ui::FlexibleRightMargin;

// Every row starts as a translucent white cell with no accessory and no selection highlight. A tap
// on a row does nothing; only the controls inside it act.
std::shared_ptr<ui::TableViewCell> plainCell() {
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "");
    cell->setBackgroundColor(ui::Color::white(1, 0.7));
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

}  // namespace

LoginCheckController::LoginCheckController() = default;
LoginCheckController::~LoginCheckController() = default;

std::shared_ptr<LoginCheckController> LoginCheckController::create() {
    auto screen = std::make_shared<LoginCheckController>();
    return screen;
}

std::string LoginCheckController::captchaImageUrl() const {
    // The member id is one query value: nothing in it can change the address's shape.
    return DKUserDefaults::instance().current_ServerUrl() + kCaptchaPath + base::percentEncode(partyId_);
}

// ---- life cycle ----

void LoginCheckController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    setTitle("登录验证");
    // resumesScreens_ is read here and only here to choose the title-bar button, so
    // setResumesScreens has to be called before the view loads, as makeLoginCheck does before the
    // push.
    if (resumesScreens_)
        leftBarButton_withStyle_selector("取消", 0, &LoginCheckController::leave);
    else
        leftBarButton_withStyle_selector("重新登录", 0, &LoginCheckController::logout);
    if (tableview()) tableview()->setBackgroundColor(ui::Color::clear());
    // Made once per view load; a successful reply passes it on so the login is reported.
    statJsonDao_ = loginStat::create();

    // The bar sits just above the view (y -44) and starts hidden. viewWillDisappear unhides it.
    auto bar = ui::NavigationBar::create(ui::Rect{0, -44, width(), 44});
    bar->setTintColor(DKUserDefaults::instance().skin_navigationBarColor());
    bar->setTag(kHiddenBarTag);
    bar->setHidden(true);
    auto label = ui::Label::create(bar->bounds());
    label->setBackgroundColor(ui::Color::clear());
    label->setText(title());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(ui::Color::whiteColor());
    label->setFont(ui::Font::boldSystem(20));
    bar->addSubview(label);
    view()->addSubview(bar);
}

// Calls ui::ViewController directly and skips DKTableViewController's viewDidAppear.
void LoginCheckController::viewDidAppear(bool animated) { ui::ViewController::viewDidAppear(animated); }

void LoginCheckController::viewWillDisappear(bool animated) {
    DKTableViewController::viewWillDisappear(animated);
    // Only direct subviews with kHiddenBarTag are unhidden; the bar is never hidden here again.
    for (const auto& v : view()->subviews())
        if (v->tag() == kHiddenBarTag) v->setHidden(false);
}

// ---- rows ----

int LoginCheckController::tableView_numberOfRowsInSection(ui::TableView&, int) { return 2; }

// The image is a web view, so it takes the response of captchaImageUrl() as it comes.
std::shared_ptr<ui::TableViewCell> LoginCheckController::makeCodeRow() {
    auto cell = plainCell();
    cell->textLabel()->setText("验证码");
    cell->textLabel()->setBackgroundColor(ui::Color::clear());

    auto field = ui::TextField::create(ui::Rect{100, 12, 100, 27});
    field->setBorderStyle(ui::TextBorderStyle::None);
    field->setClearsOnBeginEditing(false);
    field->setReturnKeyType(ui::ReturnKeyType::Done);
    field->setPlaceholder("输入验证码");
    field->setTextColor(ui::Color::rgba(0.282, 0.341, 0.455));
    field->setBackgroundColor(ui::Color::clear());
    field->setAutoresizingMask(kFloating);
    field->setTag(kCodeFieldTag);
    // The field holds only a weak pointer to the screen, so the cached cell, which the screen
    // owns, does not keep the screen alive.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    field->addAction(ui::ControlEvent::EditingDidEndOnExit, [weakSelf](ui::Control& sender) {
        auto self = std::static_pointer_cast<LoginCheckController>(weakSelf.lock());
        if (auto* f = dynamic_cast<ui::TextField*>(&sender); self && f) self->textFieldDone(*f);
    });
    cell->contentView()->addSubview(field);

    // Placed from the view's width when the row is made, 80 points in from the right edge, and it
    // keeps that place as the row resizes.
    auto image = svc::WebView::create(ui::Rect{width() - 80, 12, 60, 20});
    image->setBackgroundColor(ui::Color::clear());
    image->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    image->setTag(kImageTag);
    image->setScalesPageToFit(false);
    // The code image is loaded once, when the row is first made. After that only refresh() loads
    // it again, because the cell is cached.
    image->loadRequest(captchaImageUrl());
    cell->contentView()->addSubview(image);
    return cell;
}

std::shared_ptr<ui::TableViewCell> LoginCheckController::makeButtonRow() {
    auto cell = plainCell();
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    auto button = [&](ui::Rect frame, const char* title, void (LoginCheckController::*action)()) {
        auto b = ui::Button::create(ui::ButtonType::RoundedRect, frame);
        b->setTitle(std::string(title));
        b->setAutoresizingMask(kFloating);
        b->addAction(ui::ControlEvent::TouchUpInside, [weakSelf, action](ui::Control&) {
            if (auto self = std::static_pointer_cast<LoginCheckController>(weakSelf.lock())) ((*self).*action)();
        });
        cell->contentView()->addSubview(b);
    };
    button(ui::Rect{35, 7, 80, 30}, "确定", &LoginCheckController::sendApply);
    button(ui::Rect{200, 7, 80, 30}, "刷新", &LoginCheckController::refresh);
    return cell;
}

std::shared_ptr<ui::TableViewCell> LoginCheckController::tableView_cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Cells are cached in cells_ rather than dequeued. A new request for the row therefore gives
    // back the same field, with its typed code, and the same image, without a second image load.
    // Rows other than 0 and 1 go to the base class.
    if (indexPath.row == 0) {
        if (!cells_[0]) cells_[0] = makeCodeRow();
        // Taken on every request of row 0, so checkCode() holds the field once the table has asked
        // for that row and is empty before then.
        checkCode_ = std::dynamic_pointer_cast<ui::TextField>(cells_[0]->viewWithTag(kCodeFieldTag));
        return cells_[0];
    }
    if (indexPath.row == 1) {
        if (!cells_[1]) cells_[1] = makeButtonRow();
        return cells_[1];
    }
    return DKTableViewController::tableView_cellForRowAtIndexPath(tableView, indexPath);
}

// ---- actions ----

void LoginCheckController::sendApply() {
    // A missing field counts as an empty code and is refused the same way.
    auto field = checkCode();
    const std::string code = field ? field->rawText() : std::string();
    if (code.empty()) {
        messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
            "提示", "请输入验证码！", std::dynamic_pointer_cast<ui::AlertViewDelegate>(shared_from_this()),
            std::nullopt, std::string("确定"));
        return;
    }
    // The keyboard is put away before sending, so no field stays active while the reply is
    // awaited.
    if (auto responder = findFirstResponder()) responder->resignFirstResponder();
    DravikServerJsonDAO::create()->initServerUrl();
    // The stored member id, user and password are sent with the typed code in the acode argument
    // and an empty imsi. The screen itself receives the reply; any error goes to the base delegate
    // handling.
    DravikServerDAO::sharedInstance().loginAsync_userId_password_imei_imsi_acode_delegate(
        partyId_, userId_, password_, ui::Device::current().systemVersion(), "", code,
        std::dynamic_pointer_cast<DKServer2ViewDelegate>(shared_from_this()));
}

// Does nothing unless the table currently hands back a cell for row 0 that holds the image web
// view. In that case it loads the address again, so a changed server or member id is picked up.
void LoginCheckController::refresh() {
    if (!tableview()) return;
    auto cell = tableview()->cellForRowAtIndexPath(ui::IndexPath{0, 0});
    if (!cell) return;
    if (auto image = std::dynamic_pointer_cast<svc::WebView>(cell->viewWithTag(kImageTag)))
        image->loadRequest(captchaImageUrl());
}

bool LoginCheckController::getDataFromServerSuccess(const base::Value& result) {
    // Keeps the screen alive until the end of the handler, because popping or pushing can drop the
    // last other owner.
    auto keep = shared_from_this();
    // A re-login's check does only the recording steps and then pops itself, uncovering the
    // screens beneath it as they were. A normal check runs the full success steps with animation.
    if (resumesScreens_) {
        LoginController::recordLogin(partyId_, userId_, password_, result, statJsonDao_);
        leave();
        return true;
    }
    LoginController::loginSuccessSteps(*this, partyId_, userId_, password_, result, true, statJsonDao_);
    return true;
}

void LoginCheckController::leave() {
    if (auto responder = findFirstResponder()) responder->resignFirstResponder();
    // Nothing lies above it: the root stack takes this screen off before it pushes another.
    popIfOnTop();
}

void LoginCheckController::logout() { logoutApp(); }

// Asks first; clickedButtonAtIndex acts on the answer.
void LoginCheckController::logoutApp() {
    messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
        "确定重新登录?", "", std::dynamic_pointer_cast<ui::AlertViewDelegate>(shared_from_this()),
        std::string("取消"), std::string("确定"));
}

void LoginCheckController::clickedButtonAtIndex(ui::AlertView&, int index) {
    // Only button index 1 acts; every other index, whichever alert it comes from, does nothing.
    if (index != 1) return;
    if (auto responder = findFirstResponder()) responder->resignFirstResponder();
    // The app delegate's navigation stack is preferred, with the screen's own stack as the
    // fallback, and it is popped to its root.
    std::shared_ptr<ui::NavigationController> nav;
    if (auto* app = DravikAppDelegate::current()) nav = app->navController();
    if (!nav) nav = navigationController();
    if (nav) nav->popToRootViewController(true);
}

void LoginCheckController::textFieldDone(ui::TextField& field) { field.resignFirstResponder(); }
