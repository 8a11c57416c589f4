#pragma once
// LoginBox: the re-login box, shown when the server answers that the login is no longer valid
// (reply code 4). An alert with its own content: the title "用户登录", a user field and a
// password field, and the buttons "登录" and "取消".
//
// "登录" refuses an empty user ("用户名不能为空!") or an empty password ("密码不能为空!") through
// the error presenter, the user being checked first; with both filled it posts the notification
// "username:password" with the box as object and the user info {"username", "password"}, and
// closes. The login screen listens for it and logs in again (see LoginController).
// "取消" closes the box.
//
// install() makes the servlet's code-4 handling show this box (the app delegate does at launch).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/TextField.h"

class LoginBox : public ui::AlertView, public ui::AlertViewDelegate, public DKServer2ViewDelegate {
public:
    static constexpr const char* kNotification = "username:password";
    static constexpr const char* kTitle = "\n\n\n\n";

    LoginBox(std::string title, std::string message, std::optional<std::string> cancelButtonTitle,
             std::vector<std::string> otherButtonTitles);
    // The box with the alert's title, message and cancel title and the first of the other titles;
    // the box is its own delegate (`delegate` is not used).
    static std::shared_ptr<LoginBox> initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        const std::string& title, const std::string& message, std::weak_ptr<ui::AlertViewDelegate> delegate,
        const std::optional<std::string>& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);
    std::string className() const override { return "LoginBox"; }

    // Makes the servlet's code-4 handling show a new box titled kTitle.
    static void install();

    void selectAction();
    void selectCancelAction();
    void hideKeyboard();
    void textFieldDone(ui::TextField& field);

    const std::shared_ptr<ui::TextField>& userIdField() const { return userIdField_; }
    void setUserIdField(std::shared_ptr<ui::TextField> field) { userIdField_ = std::move(field); }
    const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
    void setPasswordField(std::shared_ptr<ui::TextField> field) { passwordField_ = std::move(field); }
    const std::shared_ptr<ui::Button>& loginButton() const { return loginButton_; }
    void setLoginButton(std::shared_ptr<ui::Button> button) { loginButton_ = std::move(button); }
    const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
    void setCancelButton(std::shared_ptr<ui::Button> button) { cancelButton_ = std::move(button); }

protected:
    // The alert is made tall enough for the box's own content.
    void layoutAlert() override;

private:
    void build();

    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::TextField> userIdField_;
    std::shared_ptr<ui::TextField> passwordField_;
    std::shared_ptr<ui::Button> loginButton_;
    std::shared_ptr<ui::Button> cancelButton_;
};
