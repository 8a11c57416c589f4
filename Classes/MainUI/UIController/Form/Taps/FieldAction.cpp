/*
 * Turns a view-form row's contact value into the "请选择操作" sheet and carries out the chosen item.
 * show builds the action and its sheet. A tap reaches clickedButtonAtIndex, which dials through
 * the application's URL opener or presents a mail or message composer over the frontmost screen of
 * the form's navigation stack; the composer's finish callback dismisses it again. Through Holding,
 * the sheet and then any composer keep the action alive, while the action holds the form only
 * weakly.
 */
#include "Classes/MainUI/UIController/Form/Taps/FieldAction.h"

#include <cctype>

#include "Classes/MainUI/DKViewController.h"
#include "Platform/Services/URLOpener.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"

namespace {

// A sheet or composer that holds the action answering it, so the action lives exactly as long as
// what it shows.
template <class Shown>
class Holding : public Shown {
public:
    // The strong reference that keeps the action alive; it goes when the sheet or composer holding
    // it is released.
    std::shared_ptr<FieldAction> action;
};

// Compares code ranges directly, so no byte of non-ASCII text counts as a letter, whatever the
// locale.
bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A tel address with "#" escaped: unescaped it would start the address's fragment.
std::string telUrl(const std::string& number) {
    std::string url = "tel://";
    for (char c : number) url += c == '#' ? std::string("%23") : std::string(1, c);
    return url;
}

}  // namespace

FieldAction::FieldAction(std::weak_ptr<ui::ViewController> form, std::vector<Choice> choices)
    : viewController_(std::move(form)), choices_(std::move(choices)) {}

std::shared_ptr<FieldAction> FieldAction::show(const std::shared_ptr<ui::ViewController>& form,
                                               std::vector<Choice> choices) {
    if (!form || choices.empty()) return nullptr;
    auto action = std::make_shared<FieldAction>(form, std::move(choices));
    // Through its action member the sheet keeps the action alive after the caller drops the
    // returned pointer.
    auto sheet = std::make_shared<Holding<ui::ActionSheet>>();
    sheet->action = action;
    sheet->setTitle(kSheetTitle);
    sheet->setDelegate(action);
    // Button i is choices_[i], which clickedButtonAtIndex relies on; "取消" comes last, so with Call
    // and Mail the indexes are 0, 1 and cancel 2.
    for (const Choice& choice : action->choices_) {
        switch (choice.kind) {
            case Kind::Call: sheet->addButtonWithTitle(kCallTitle); break;
            case Kind::Sms: sheet->addButtonWithTitle(kSmsTitle); break;
            case Kind::Mail: sheet->addButtonWithTitle(kMailTitle); break;
        }
    }
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(kCancelTitle));
    auto clientView = clientViewOf(*form);
    sheet->showInView(clientView ? clientView : form->view());
    return action;
}

// Keeps the phone characters in order: "Tel: +86 (10) 1234-5678 #9" gives "+861012345678#9".
std::optional<std::string> FieldAction::phoneNumber(std::string_view value) {
    std::string number;
    for (char c : value) {
        if ((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#' || c == ',' || c == ';') number += c;
    }
    // A value of only "+", "*" or "#" has no digit and gives nothing.
    if (number.find_first_of("0123456789") == std::string::npos) return std::nullopt;
    return number;
}

std::optional<std::string> FieldAction::mailAddress(std::string_view value) {
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
    const auto at = value.find('@');
    // Exactly one "@", and not the first character: "a@b@c" and "@x.cn" fail.
    if (at == std::string_view::npos || at == 0 || value.find('@', at + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view local = value.substr(0, at);
    const std::string_view domain = value.substr(at + 1);
    for (char c : local) {
        if (!isAsciiAlnum(c) && c != '.' && c != '_' && c != '-' && c != '+' && c != '\'') return std::nullopt;
    }
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return std::nullopt;
    // Labels of letters, digits and "-", none empty and none at the ends of a label.
    if (domain.empty()) return std::nullopt;
    std::size_t start = 0;
    // Each pass takes the text up to the next "." as a label, and after the last one start is size
    // + 1 and the loop ends; a trailing dot, as in "x.cn.", leaves one more pass with an empty
    // label and fails.
    while (start <= domain.size()) {
        auto end = domain.find('.', start);
        if (end == std::string_view::npos) end = domain.size();
        const std::string_view label = domain.substr(start, end - start);
        if (label.empty() || label.front() == '-' || label.back() == '-') return std::nullopt;
        for (char c : label) {
            if (!isAsciiAlnum(c) && c != '-') return std::nullopt;
        }
        start = end + 1;
    }
    return std::string(value);
}

std::vector<std::string> FieldAction::actionUrls() const {
    std::vector<std::string> urls;
    for (const Choice& choice : choices_) {
        switch (choice.kind) {
            case Kind::Call: urls.push_back(telUrl(choice.address)); break;
            case Kind::Sms: urls.push_back("sms://" + choice.address); break;
            case Kind::Mail: urls.push_back("mailto:" + choice.address); break;
        }
    }
    return urls;
}

std::shared_ptr<ui::ViewController> FieldAction::presenter() const {
    auto form = viewController_.lock();
    if (!form) return nullptr;
    auto nav = form->navigationController();
    // The topmost screen is used so a composer appears over whatever is in front; with the form
    // gone nothing is presented or dismissed.
    auto top = nav ? nav->topViewController() : nullptr;
    return top ? top : form;
}

void FieldAction::present(const std::shared_ptr<ui::ViewController>& composer) {
    if (auto screen = presenter()) screen->presentViewController(composer, true);
}

void FieldAction::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    // The cancel index equals the number of choices, so the range check alone would also drop it;
    // a negative index is ignored.
    if (index == sheet.cancelButtonIndex() || index < 0 || index >= static_cast<int>(choices_.size())) return;
    const Choice& choice = choices_[static_cast<std::size_t>(index)];
    switch (choice.kind) {
        case Kind::Mail: {
            // Without a mail account an alert says so and no composer is made.
            if (!svc::MailComposer::canSendMail()) {
                ui::AlertView::create(kNoMailTitle, kNoMailMessage, {}, std::string(kNoMailButton))->show();
                return;
            }
            auto composer = std::make_shared<Holding<svc::MailComposer>>();
            // The composer keeps the action alive once the sheet that held it is gone;
            // shared_from_this needs a shared_ptr owner, as show provides.
            composer->action = shared_from_this();
            // The address is the only thing the value gives: no subject, body or other header.
            composer->setToRecipients({choice.address});
            composer->setMailComposeDelegate(weak_from_this());
            present(composer);
            break;
        }
        case Kind::Sms: {
            auto composer = std::make_shared<Holding<svc::MessageComposer>>();
            composer->action = shared_from_this();
            composer->setRecipients({choice.address});
            composer->setMessageComposeDelegate(weak_from_this());
            present(composer);
            break;
        }
        case Kind::Call:
            ui::Application::shared().openURL(telUrl(choice.address));
            break;
    }
}

void FieldAction::finishComposer() {
    if (auto screen = presenter()) screen->dismissViewController(true);
}

void FieldAction::mailComposeDidFinish(svc::MailComposer& composer, svc::MailComposeResult result,
                                       const std::optional<svc::Error>& error) {
    (void)composer, (void)result, (void)error;
    // Sent, cancelled or failed, the composer is closed the same way; result and error are not
    // read.
    finishComposer();
}

void FieldAction::messageComposeDidFinish(svc::MessageComposer& composer, svc::MessageComposeResult result) {
    (void)composer, (void)result;
    finishComposer();
}
