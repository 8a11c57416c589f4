#pragma once
// DKAppLoginView: the login box of the application build. Under the rows: the toggles
// "记住密码" (remember password, tag -198) and "自动登录" (auto login, tag -199), then the login
// button and the settings button.
//
// The toggles write to the settings at once and keep them consistent: turning auto-login on
// turns remembering on, turning remembering off turns auto-login off, and the remember box shows
// ticked ("select2.png") whenever either is on.
#include <memory>

#include "Classes/MainUI/UIController/Login/DKLoginView.h"
#include "Platform/UI/ImageView.h"

class DKAppLoginView : public DKLoginView {
public:
    static constexpr int kRememberTag = -198;
    static constexpr int kAutoLoginTag = -199;
    // The check image inside a toggle.
    static constexpr int kCheckImageTag = -1;
    static constexpr const char* kCheckedImage = "select2.png";
    static constexpr const char* kUncheckedImage = "select1.png";

    explicit DKAppLoginView(ui::Point point) : DKLoginView(point) {}
    static std::shared_ptr<DKAppLoginView> initWithPoint_withDelegate(ui::Point point, DelegateRef delegate);
    std::string className() const override { return "DKAppLoginView"; }

    void refreshImages() override;
    void switchValueChange(ui::Control& toggle) override;
    int getNStepY() const;

    std::shared_ptr<ui::Button> rememberToggle() const;
    std::shared_ptr<ui::Button> autoLoginToggle() const;
    // The image a toggle shows for on and off (a named stand-in when the build ships none).
    static ui::ImagePtr checkImage(bool on);

private:
    void build();
    std::shared_ptr<ui::Button> addToggle(ui::Rect frame, int tag, const std::string& title, bool on);
    void refreshChecks();
};
