/*
 * Builds and runs the re-login box: an alert that takes no buttons of its own and instead draws
 * its own title, user and password fields and two buttons over a skinned background. The factory
 * makes the box its own delegate and only then builds the content, because build() needs the box's
 * weak self for the control actions. layoutAlert() grows the alert to fit that content after the
 * base layout. "登录" checks the fields, posts the user and password as a notification and closes;
 * "取消" only closes, and both first take the keyboard away from every field.
 */
#include "Classes/MainUI/UIController/Login/LoginBox.h"

#include <algorithm>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Server/DKAppEnvironment.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"

namespace {

// The box's own content reaches down to y 160.
constexpr double kContentHeight = 175;

// Keeps at most the first of the other button titles, so the alert never gets more than one of
// them; an empty list stays empty.
std::vector<std::string> firstOnly(const std::vector<std::string>& titles) {
    if (titles.empty()) return {};
    return {titles.front()};
}

}  // namespace

LoginBox::LoginBox(std::string title, std::string message, std::optional<std::string> cancelButtonTitle,
                   std::vector<std::string> otherButtonTitles)
    : ui::AlertView(std::move(title), std::move(message), {}, std::move(cancelButtonTitle),
                    firstOnly(otherButtonTitles)) {}

// The delegate argument is dropped: the box is set as its own delegate. build() runs after
// make_shared, since weak_from_this() inside it would be empty while the constructor is still
// running.
std::shared_ptr<LoginBox> LoginBox::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
    const std::string& title, const std::string& message, std::weak_ptr<ui::AlertViewDelegate>,
    const std::optional<std::string>& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles) {
    auto box = std::make_shared<LoginBox>(title, message, cancelButtonTitle, otherButtonTitles);
    box->setDelegate(std::static_pointer_cast<ui::AlertViewDelegate>(box));
    box->build();
    return box;
}

// Each time the hook fires it makes a fresh box with the kTitle title, an empty message and
// neither cancel nor other titles, so the alert adds no buttons of its own and only the box's "登录"
// and "取消" show. Calling install() again replaces the hook with the same one.
void LoginBox::install() {
    DKAppEnvironment::setReloginBoxHook([] {
        initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(kTitle, "", {}, std::nullopt, {})->show();
    });
}

void LoginBox::build() {
    DKUserDefaults& defaults = DKUserDefaults::instance();
    ui::Color fontColor = defaults.skin_withFormButtonFontColor();
    ui::ImagePtr bg = defaults.skin_withFormButtonBg();
    // Two stretchable versions of the one skin image: one with cap 15 for the box background and
    // one with cap 5 for the buttons. Without a skin image both stay null and the views get no
    // image.
    ui::ImagePtr backgroundImage = bg ? bg->stretchableImage(12, 15) : nullptr;
    ui::ImagePtr buttonImage = bg ? bg->stretchableImage(12, 5) : nullptr;

    background_ = ui::ImageView::create(bounds());
    background_->setImage(backgroundImage);
    background_->setAutoresizingMask(ui::AutoresizingAll);
    addSubview(background_);
    // Sent to the back so the labels, fields and buttons added next lie on top of it.
    sendSubviewToBack(background_.get());

    auto title = ui::Label::create(ui::Rect{100, 10, 100, 30});
    title->setText("用户登录");
    title->setTextColor(fontColor);
    title->setFont(ui::Font::boldSystem(20));
    title->setBackgroundColor(ui::Color::clear());
    addSubview(title);

    auto label = [&](ui::Rect frame, const char* text) {
        auto l = ui::Label::create(frame);
        l->setText(text);
        l->setTextColor(fontColor);
        l->setFont(ui::Font::boldSystem(18));
        l->setBackgroundColor(ui::Color::clear());
        addSubview(l);
    };
    label(ui::Rect{12, 45, 50, 30}, "用户");
    label(ui::Rect{12, 85, 50, 30}, "密码");

    // Actions capture only a weak pointer to the box; the box owns its fields and buttons, so a
    // strong capture would keep the box alive through its own controls.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    auto field = [&](ui::Rect frame, const char* placeholder) {
        auto f = ui::TextField::create(frame);
        f->setBackgroundColor(ui::Color::clear());
        f->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        f->setPlaceholder(placeholder);
        f->addAction(ui::ControlEvent::EditingDidEndOnExit, [weakSelf](ui::Control& sender) {
            auto self = std::static_pointer_cast<LoginBox>(weakSelf.lock());
            // "Done" on the keyboard only takes focus away from the field; it does not log in.
            if (auto* tf = dynamic_cast<ui::TextField*>(&sender); self && tf) self->textFieldDone(*tf);
        });
        addSubview(f);
        return f;
    };
    userIdField_ = field(ui::Rect{70, 45, 190, 30}, "请输入用户名");
    passwordField_ = field(ui::Rect{70, 85, 190, 30}, "请输入密码");
    passwordField_->setSecureTextEntry(true);

    // The action is a member pointer, so both buttons share one construction path and call
    // selectAction or selectCancelAction on the box, if it is still alive.
    auto button = [&](ui::Rect frame, const char* text, void (LoginBox::*action)()) {
        auto b = ui::Button::create(ui::ButtonType::RoundedRect, frame);
        b->setBackgroundColor(ui::Color::clear());
        b->setBackgroundImage(buttonImage);
        b->setTitle(std::string(text));
        b->setTitleColor(fontColor);
        b->addAction(ui::ControlEvent::TouchUpInside, [weakSelf, action](ui::Control&) {
            if (auto self = std::static_pointer_cast<LoginBox>(weakSelf.lock())) ((*self).*action)();
        });
        addSubview(b);
        return b;
    };
    loginButton_ = button(ui::Rect{40, 130, 80, 30}, "登录", &LoginBox::selectAction);
    cancelButton_ = button(ui::Rect{165, 130, 80, 30}, "取消", &LoginBox::selectCancelAction);
}

void LoginBox::layoutAlert() {
    ui::AlertView::layoutAlert();
    ui::Rect f = frame();
    // Grows only and keeps the centre: with a base height of 115, grow is 60, so the top moves up
    // 30 and the height becomes 175. An alert that is already 175 or taller is left as it is.
    if (f.height() < kContentHeight) {
        double grow = kContentHeight - f.height();
        setFrame(ui::Rect{f.x(), f.y() - grow / 2, f.width(), kContentHeight});
    }
    // The background follows the final bounds, including any growth above.
    if (background_) background_->setFrame(bounds());
}

void LoginBox::selectAction() {
    hideKeyboard();
    const std::string user = userIdField_->rawText();
    const std::string password = passwordField_->rawText();
    // The user is checked before the password, so with both empty only "用户名不能为空!" is shown. On
    // either refusal the box stays open.
    if (user.empty()) {
        DKErrorManagement::instance().doError_returnMessage("99", "用户名不能为空!");
        return;
    }
    if (password.empty()) {
        DKErrorManagement::instance().doError_returnMessage("99", "密码不能为空!");
        return;
    }
    // The box posts the plain text of both fields and holds no state of its own, so anything that
    // acts on the notification has to read both values from the user info.
    base::NotificationCenter::defaultCenter().post(kNotification, this,
                                                   base::Value{{"username", user}, {"password", password}});
    selectCancelAction();
}

void LoginBox::selectCancelAction() {
    hideKeyboard();
    // Index 0 is used for both "登录" and "取消", so the delegate cannot tell the two apart by index.
    dismissWithClickedButtonIndex(0, true);
}

void LoginBox::hideKeyboard() {
    userIdField_->resignFirstResponder();
    passwordField_->resignFirstResponder();
    resignFirstResponder();
}

void LoginBox::textFieldDone(ui::TextField& field) {
    resignFirstResponder();
    field.resignFirstResponder();
}
