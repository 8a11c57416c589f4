#pragma once
// FieldAction: the "请选择操作" sheet of a phone, mobile or mail row of the view form and what its
// choices do: dial, write a text message, write an e-mail. It lives while its sheet and any
// composer it presents are shown (they hold it), and no longer.
//
// Addresses are made only from what is safe to hand on: a phone number keeps its phone characters
// (digits, "+", "*", "#", ",", ";"); a mail address must be one plain address and goes to the
// composer as its only recipient, so a value can add no header, subject or body. A value with no
// usable address offers nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Services/MailComposer.h"
#include "Platform/Services/MessageComposer.h"
#include "Platform/UI/ActionSheet.h"

namespace ui {
class ViewController;
}

class FieldAction : public ui::ActionSheetDelegate,
                    public svc::MailComposerDelegate,
                    public svc::MessageComposerDelegate,
                    public std::enable_shared_from_this<FieldAction> {
public:
    static constexpr const char* kSheetTitle = "请选择操作";
    static constexpr const char* kCallTitle = "拨打电话";
    static constexpr const char* kSmsTitle = "发送短信";
    static constexpr const char* kMailTitle = "发送邮件";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kNoMailTitle = "出错了";
    static constexpr const char* kNoMailMessage = "您还没有设置邮件账户";
    static constexpr const char* kNoMailButton = "好的";

    // One choice of the sheet.
    enum class Kind { Call, Sms, Mail };
    struct Choice {
        Kind kind;
        // The phone number or the mail address, already made safe.
        std::string address;
    };

    // Shows the sheet over `form` with one button per choice (in order) and "取消"; nothing when
    // there is no choice. Returns the action shown (held by its sheet), null when none.
    static std::shared_ptr<FieldAction> show(const std::shared_ptr<ui::ViewController>& form,
                                             std::vector<Choice> choices);

    // ---- safe addresses ----
    // The phone characters of `value` (digits, "+", "*", "#", ",", ";"), the rest dropped;
    // nothing when none is left.
    static std::optional<std::string> phoneNumber(std::string_view value);
    // `value` without surrounding blanks when it is one plain address "local@domain" (letters,
    // digits and ".", "_", "-", "+", "'" in the local part; labels of letters, digits and "-"
    // joined by "." in the domain); nothing otherwise.
    static std::optional<std::string> mailAddress(std::string_view value);

    // The address texts of the choices ("tel://…", "sms://…", "mailto:…"), in order.
    std::vector<std::string> actionUrls() const;
    const std::vector<Choice>& choices() const { return choices_; }
    std::shared_ptr<ui::ViewController> viewController() const { return viewController_.lock(); }

    // ---- delegates ----
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void mailComposeDidFinish(svc::MailComposer& composer, svc::MailComposeResult result,
                              const std::optional<svc::Error>& error) override;
    void messageComposeDidFinish(svc::MessageComposer& composer, svc::MessageComposeResult result) override;

    FieldAction(std::weak_ptr<ui::ViewController> form, std::vector<Choice> choices);

private:
    // The last screen on the form's navigation stack (the form itself without one).
    std::shared_ptr<ui::ViewController> presenter() const;
    void present(const std::shared_ptr<ui::ViewController>& composer);
    void finishComposer();

    std::weak_ptr<ui::ViewController> viewController_;
    std::vector<Choice> choices_;
};
