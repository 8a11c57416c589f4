/*
 * Builds the application login box: the rows table, then two toggles on one line and the login and
 * settings buttons under them. Each toggle is a custom button that holds a check image and a
 * label. A tap writes the paired settings (save password, auto login) at once, and then every
 * check image is redrawn from the settings. The check images are found again by tag, so the tags
 * set here are what the lookups depend on.
 */
#include "Classes/MainUI/UIController/Login/DKAppLoginView.h"

#include <cmath>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Platform/UI/Image.h"

std::shared_ptr<DKAppLoginView> DKAppLoginView::initWithPoint_withDelegate(ui::Point point, DelegateRef delegate) {
    // build runs after the box is owned by a shared_ptr, because addToggle takes weak_from_this(),
    // which would be empty inside the constructor.
    auto box = std::make_shared<DKAppLoginView>(point);
    box->initWithPoint(point);
    box->setDelegate(std::move(delegate));
    box->build();
    return box;
}

ui::ImagePtr DKAppLoginView::checkImage(bool on) {
    const char* name = on ? kCheckedImage : kUncheckedImage;
    if (auto image = ui::Image::named(name)) return image;
    // Without a bundled image, a 16×16 placeholder carrying the same name keeps the check's space.
    return ui::Image::placeholder(name, ui::Size{16, 16});
}

void DKAppLoginView::build() {
    DKUserDefaults& d = defaults();
    bool hidden = d.isHidePartyId();
    // With the party id hidden the table is 100 high, otherwise 145. The toggles then sit at t =
    // 110 or 155, and the buttons 50 lower, at 160 or 205.
    tableView()->setFrame(ui::Rect{-5, 0, kWidth + 10, hidden ? 100.0 : 145.0});
    addSubview(tableView());

    double t = std::trunc(tableView()->frame().maxY() + 10);
    loginButton_ = addButton_withImage_withSelector(ui::Rect{0, t + 50, 176, 46}, d.skin_btnLoginImg(),
                                                    &DKLoginViewDelegate::doLogin);
    settingButton_ = addButton_withImage_withSelector(ui::Rect{184, t + 50, 96, 46}, d.skin_btnConfigImg(),
                                                      &DKLoginViewDelegate::showPreferences);

    // The remember box starts ticked when auto-login alone is on, matching refreshChecks.
    addToggle(ui::Rect{20, t, 150, 26}, kRememberTag, "记住密码", d.isAutoLogin() || d.isSavePassword());
    addToggle(ui::Rect{170, t, 150, 26}, kAutoLoginTag, "自动登录", d.isAutoLogin());
}

std::shared_ptr<ui::Button> DKAppLoginView::addToggle(ui::Rect frame, int tag, const std::string& title, bool on) {
    auto toggle = ui::Button::create(ui::ButtonType::Custom, frame);
    toggle->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                ui::FlexibleBottomMargin);
    toggle->setTag(tag);
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    // The action holds the box weakly, so the button it owns does not keep it alive; after the box
    // is gone a tap does nothing.
    toggle->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& sender) {
        if (auto self = std::static_pointer_cast<DKAppLoginView>(weakSelf.lock())) self->switchValueChange(sender);
    });

    auto check = ui::ImageView::create(ui::Rect{0, 4, 16, 16});
    check->setTag(kCheckImageTag);
    check->setImage(checkImage(on));
    toggle->addSubview(check);

    auto label = addLabel_withTitle(ui::Rect{20, 0, 77, 26}, title);
    label->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                               ui::FlexibleBottomMargin);
    // The text colour is set only when the hex string parses; otherwise the label keeps its
    // default colour.
    if (auto color = DKFunction::hexColor("27322F64")) label->setTextColor(*color);
    toggle->addSubview(label);

    addSubview(toggle);
    return toggle;
}

std::shared_ptr<ui::Button> DKAppLoginView::rememberToggle() const {
    // Only direct subviews are searched, and the first one with the tag wins; the result is null
    // when none has the tag or it is not a button.
    for (const auto& v : subviews())
        if (v->tag() == kRememberTag) return std::dynamic_pointer_cast<ui::Button>(v);
    return nullptr;
}

std::shared_ptr<ui::Button> DKAppLoginView::autoLoginToggle() const {
    for (const auto& v : subviews())
        if (v->tag() == kAutoLoginTag) return std::dynamic_pointer_cast<ui::Button>(v);
    return nullptr;
}

void DKAppLoginView::switchValueChange(ui::Control& toggle) {
    DKUserDefaults& d = defaults();
    // Any tag other than kRememberTag counts as the auto-login toggle.
    if (toggle.tag() == kRememberTag) {
        bool wasOn = d.isSavePassword();
        d.setIsSavePassword(!wasOn);
        if (wasOn) d.setIsAutoLogin(false);
    } else {
        // Example: both settings off and auto-login tapped gives save on and auto on, so both
        // boxes show ticked.
        if (!d.isAutoLogin()) d.setIsSavePassword(true);
        d.setIsAutoLogin(!d.isAutoLogin());
    }
    refreshChecks();
}

void DKAppLoginView::refreshChecks() {
    DKUserDefaults& d = defaults();
    auto setCheck = [](const std::shared_ptr<ui::Button>& toggle, bool on) {
        if (!toggle) return;
        if (auto check = std::dynamic_pointer_cast<ui::ImageView>(toggle->viewWithTag(kCheckImageTag)))
            check->setImage(checkImage(on));
    };
    setCheck(rememberToggle(), d.isAutoLogin() || d.isSavePassword());
    setCheck(autoLoginToggle(), d.isAutoLogin());
}

void DKAppLoginView::refreshImages() {
    DKLoginView::refreshImages();
    refreshChecks();
}

// This step is 25 when the party id is hidden, else 15.
int DKAppLoginView::getNStepY() const { return defaults().isHidePartyId() ? 25 : 15; }
