#pragma once
// Alerts: a title, a message, buttons and (by style) text fields, shown over everything in the
// key window's alert layer. Buttons are numbered in the order they were given: the cancel button
// first (index 0) when there is one, then the other buttons, then those added later. A person
// presses a button (clickButton): the delegate hears clickedButtonAtIndex, then
// willDismissWithButtonIndex, the alert goes, then didDismissWithButtonIndex. An alert without a
// delegate just goes away. Several alerts shown in a row stack up, the newest in front.
//
// Subclasses may add their own subviews (fields, buttons); the alert's own parts (title,
// message, buttons) are kept behind them and do not take touches away from them.
//
// The title and message are laid out bounded (see ModalPanel) in a text area that scrolls inside
// the alert when they are taller than the screen leaves room for, so the buttons stay on screen.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Button.h"
#include "Platform/UI/View.h"

namespace ui {

class AlertView;
class Button;
class Label;
class ModalTextArea;
class TextField;

enum class AlertViewStyle { Default = 0, SecureTextInput = 1, PlainTextInput = 2, LoginAndPasswordInput = 3 };

// Every operation has a default, so a delegate answers only what it cares about.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView& alert, int index) { (void)alert, (void)index; }
    // The system cancels the alert. False (not handled): the alert dismisses itself with its
    // cancel button's index.
    virtual bool alertViewCancel(AlertView& alert) {
        (void)alert;
        return false;
    }
    virtual void willPresentAlertView(AlertView& alert) { (void)alert; }
    virtual void didPresentAlertView(AlertView& alert) { (void)alert; }
    virtual void willDismissWithButtonIndex(AlertView& alert, int index) { (void)alert, (void)index; }
    virtual void didDismissWithButtonIndex(AlertView& alert, int index) { (void)alert, (void)index; }
    // Whether the first other button can be pressed (text-input styles). Empty: not answered
    // (enabled).
    virtual std::optional<bool> alertViewShouldEnableFirstOtherButton(AlertView& alert) {
        (void)alert;
        return std::nullopt;
    }
};

class AlertView : public View {
public:
    static constexpr double kWidth = 270;
    static constexpr double kButtonHeight = 44;

    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);
    AlertView() : AlertView({}, {}, {}, std::nullopt, {}) {}
    ~AlertView() override;
    static std::shared_ptr<AlertView> create(std::string title, std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate = {},
                                             std::optional<std::string> cancelButtonTitle = std::nullopt,
                                             std::vector<std::string> otherButtonTitles = {}) {
        return std::make_shared<AlertView>(std::move(title), std::move(message), std::move(delegate),
                                           std::move(cancelButtonTitle), std::move(otherButtonTitles));
    }
    std::string className() const override { return "AlertView"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::string& message() const { return message_; }
    void setMessage(const std::string& message);
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }

    // ---- buttons ----
    // Appends a button; returns its index.
    int addButtonWithTitle(const std::string& title);
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index);
    // The first button that is not the cancel button; -1 when none.
    int firstOtherButtonIndex() const;
    // The index of the first button titled `title`; -1 when none.
    int indexOfButtonWithTitle(const std::string& title) const;

    // ---- text input ----
    AlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(AlertViewStyle style);
    // The style's fields: 0 (and 1 for login and password); null otherwise.
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;
    bool isFirstOtherButtonEnabled();

    // ---- showing ----
    // Shows the alert in the key window's alert layer (recorded in visibleAlerts() even when
    // there is no window). Showing a visible alert again does nothing.
    void show();
    bool isVisible() const { return visible_; }
    // Hides the alert: willDismiss, removal, didDismiss (no clickedButtonAtIndex).
    void dismissWithClickedButtonIndex(int index, bool animated);
    // A person presses button `index`: clickedButtonAtIndex, then the dismissal. Returns false
    // (and does nothing) when the alert is not shown, the index is out of range, or the button
    // is disabled.
    bool clickButton(int index);
    // The system cancels the alert (see AlertViewDelegate::alertViewCancel).
    void cancel();

    // Alerts on screen, oldest first (the newest is in front).
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    // Runs `then` once every alert on screen now has gone (after the last one's didDismiss), or
    // at once when none is up, so what it shows comes after what the user is reading. Alerts
    // shown meanwhile are not waited for.
    static void afterVisibleAlerts(std::function<void()> then);
    // Removes every alert without telling delegates, and forgets what waits for them (test
    // isolation).
    static void removeAll();

    void layoutSubviews() override;
    // The alert's own views (for the renderer and the Robot).
    const std::vector<std::shared_ptr<Button>>& buttonViews() const { return buttonViews_; }
    // The area holding the title and message (null before the alert is first shown).
    std::shared_ptr<ModalTextArea> textArea() const { return textArea_; }

protected:
    // Lays out the title, message, fields and buttons, sizes the alert and centres it in its
    // superview (above the keyboard when it is shown).
    virtual void layoutAlert();

private:
    void buildFields();
    void rebuildParts();

    std::string title_;
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    AlertViewStyle style_ = AlertViewStyle::Default;
    std::vector<std::shared_ptr<TextField>> fields_;
    bool visible_ = false;
    std::shared_ptr<ModalTextArea> textArea_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
    std::vector<std::shared_ptr<Button>> buttonViews_;
    std::vector<int> buttonOrder_;  // the button index each view stands for
};

using AlertViewPtr = std::shared_ptr<AlertView>;

}  // namespace ui
