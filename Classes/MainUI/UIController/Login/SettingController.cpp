/*
 * Copies the stored settings into members when the view loads. The row switches and the text field
 * change only those copies, and selectOk writes all of them back to the user defaults before
 * popping. The base table calls buildRow with a row code to fill each cell. switchValue keeps
 * remember-password and auto-login consistent by also flipping the other switch in its kept cell.
 * The server address is read at OK time from the last field that began editing, so text typed
 * without pressing return still counts.
 */
#include "Classes/MainUI/UIController/Login/SettingController.h"

#include "Classes/Core/DKUserDefaults.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/NavigationController.h"

namespace {

const DKClassRegistrar<SettingController> registeredSettingController("SettingController",
                                                     []() -> std::shared_ptr<ui::ViewController> {
                                                         return SettingController::create();
                                                     });

}  // namespace

SettingController::SettingController() = default;

// The server section appears only when the defaults ask for a server editor; when it does, the
// login section moves to index 1.
bool SettingController::showsServerSection() const { return userDefaults().needServerEditor(); }

void SettingController::viewDidLoad() {
    DKSettingTableController::viewDidLoad();
    DKUserDefaults& defaults = userDefaults();
    serverUrl_ = defaults.current_ServerUrl();
    isSavePassword_ = defaults.isSavePassword();
    isAutoLogin_ = defaults.isAutoLogin();
    isGridMenu_ = defaults.isGridMenu();
    isShowOpenOffice_ = defaults.isShowOpenOffice();
    isShowHelp_ = defaults.isShowHelp();
    // The chosen skin row; selectOk writes it back only when it is not negative.
    nPickerSelRow_ = defaults.skin_index();

    setTitle(kTitle);
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPage));
    tableview()->setBackgroundColor(ui::Color::clear());

    loadSkins();

    // From system version 7 on, the table starts 64 points down instead of 44, and the OK button
    // sits 20 points lower.
    const bool modern = ui::Device::current().systemVersionNumber() >= 7;
    const double top = modern ? 64 : 44;
    tableview()->setFrame(ui::Rect{0, top, width(), height() - top});
    // The frame already starts below the bar, so the top inset is cleared and the table is
    // scrolled to its top.
    ui::EdgeInsets inset = tableview()->contentInset();
    inset.top = 0;
    tableview()->setContentInset(inset);
    tableview()->setContentOffset(ui::Point{0, 0});
    clientView()->setBackgroundColor(ui::Color::rgba(0.961, 0.961, 0.961, 1));

    // At the right end of the title bar (x 265 on a phone), there at every width and after turning.
    okButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect{width() - 55, modern ? 20.0 : 0.0, 37.5, 44});
    okButton_->setAutoresizingMask(ui::FlexibleLeftMargin);
    okButton_->setTitle(std::string("确定"));
    okButton_->addTarget(this, ui::ControlEvent::TouchUpInside, &SettingController::selectOk);
    clientView()->addSubview(okButton_);
}

// Codes: 0 is the server address, 10 and 11 are the login switches, 20 to 22 are the display rows.
// In the display section the switch tags differ from the codes (code 21 uses tag 22, code 22 uses
// tag 23), and switchValue works by tag.
void SettingController::buildRow(ui::TableViewCell& cell, int code) {
    const ui::Rect controlFrame{210, 10, 200, 25};
    switch (code) {
        case 0: {
            addRowLabel(cell, "服务器地址");
            auto field = addTextField(cell, ui::Rect{130, 10, 170, 25}, 0, serverUrl_);
            field->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                       ui::FlexibleBottomMargin | ui::FlexibleHeight);
            break;
        }
        case 10:
            addRowLabel(cell, "保存密码");
            addSwitch(cell, controlFrame, 10, isSavePassword_);
            break;
        case 11:
            addRowLabel(cell, "自动登录");
            addSwitch(cell, controlFrame, 11, isAutoLogin_);
            break;
        case 20:
            addRowLabel(cell, "皮肤设置");
            addSkinLabel(cell, ui::Rect{220, 10, 200, 25});
            break;
        case 21:
            addRowLabel(cell, "附件调用平台");
            addSwitch(cell, controlFrame, 22, isShowOpenOffice_);
            break;
        case 22:
            addRowLabel(cell, "显示帮助");
            addSwitch(cell, controlFrame, 23, isShowHelp_);
            break;
        default: break;
    }
}

void SettingController::didBeginEditing(ui::TextField& field) {
    serverUrlField_ = std::static_pointer_cast<ui::TextField>(field.shared_from_this());
}

// Row 0 holds the save-password switch (tag 10) and row 1 the auto-login switch (tag 11). When the
// cell is not kept, the result is null and only the stored value changes.
std::shared_ptr<ui::Switch> SettingController::loginSwitch(int row, int tag) const {
    auto cell = keptCell(showsServerSection() ? 1 : 0, row);
    if (!cell) return nullptr;
    return std::dynamic_pointer_cast<ui::Switch>(cell->viewWithTag(tag));
}

void SettingController::switchValue(ui::Switch& sender) {
    switch (sender.tag()) {
        case 10:
            isSavePassword_ = sender.isOn();
            // Example: save on and auto on, then save is switched off, gives save off and auto
            // off, with the auto switch moving animated.
            if (isAutoLogin_ && !sender.isOn()) {
                if (auto other = loginSwitch(1, 11)) other->setOn(false, true);
                isAutoLogin_ = false;
            }
            break;
        case 11:
            isAutoLogin_ = sender.isOn();
            // The reverse rule: turning auto on while save is off turns save on as well.
            if (!isSavePassword_ && sender.isOn()) {
                if (auto other = loginSwitch(0, 10)) other->setOn(true, true);
                isSavePassword_ = true;
            }
            break;
        case 21: isGridMenu_ = sender.isOn(); break;
        case 22: isShowOpenOffice_ = sender.isOn(); break;
        case 23: isShowHelp_ = sender.isOn(); break;
        default: break;
    }
}

void SettingController::selectOk() {
    // The field is held weakly; when its cell is gone, the address loaded in viewDidLoad is kept.
    if (auto field = serverUrlField_.lock()) serverUrl_ = field->rawText();
    DKUserDefaults& defaults = userDefaults();
    defaults.setIsSavePassword(isSavePassword_);
    defaults.setIsAutoLogin(isAutoLogin_);
    defaults.setIsGridMenu(isGridMenu_);
    defaults.setIsShowOpenOffice(isShowOpenOffice_);
    defaults.setIsShowHelp(isShowHelp_);
    defaults.setCurrent_ServerUrl(serverUrl_);
    if (nPickerSelRow_ >= 0) defaults.setSkin_index(nPickerSelRow_);
    if (auto nav = navigationController()) nav->popViewController(true);
}
