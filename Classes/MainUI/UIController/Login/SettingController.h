#pragma once
// SettingController: the settings screen ("高级设置") opened from the login box. It edits the
// server address (when the build offers it), remember password, auto login, the skin, the way
// attachments are opened and the help buttons; OK stores them and goes back.
//
// Remember and auto login follow the login box's rule on the screen's values: turning auto login
// on turns remember on, turning remember off turns auto login off.
//
// Registered as "SettingController" with the factory `[]() -> std::shared_ptr<ui::ViewController>`.
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/Login/DKSettingTableController.h"
#include "Platform/UI/Button.h"

class SettingController : public DKSettingTableController {
public:
    static constexpr const char* kTitle = "高级设置";
    static constexpr const char* kHelpPage = "/iphone/help/chapter02-01.html";

    SettingController();
    static std::shared_ptr<SettingController> create() { return std::make_shared<SettingController>(); }
    std::string className() const override { return "SettingController"; }

    void viewDidLoad() override;

    bool showsServerSection() const override;
    bool isAutoLogin() const { return isAutoLogin_; }
    bool isShowOpenOffice() const { return isShowOpenOffice_; }
    bool isShowHelp() const { return isShowHelp_; }
    const std::shared_ptr<ui::Button>& okButton() const { return okButton_; }

    void didBeginEditing(ui::TextField& field) override;
    void switchValue(ui::Switch& sender) override;
    void selectOk() override;

protected:
    int loginRowCount() const override { return 2; }
    int displayRowsWithSkins() const override { return 3; }
    void buildRow(ui::TableViewCell& cell, int code) override;
    unsigned partResizing() const override { return ui::AutoresizingAll; }

private:
    // The switch tagged `tag` in `row` of the login section.
    std::shared_ptr<ui::Switch> loginSwitch(int row, int tag) const;

    bool isAutoLogin_ = false;
    bool isShowOpenOffice_ = false;
    bool isShowHelp_ = false;
    std::weak_ptr<ui::TextField> serverUrlField_;
    std::shared_ptr<ui::Button> okButton_;
};
