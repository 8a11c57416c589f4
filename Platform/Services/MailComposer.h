#pragma once
// Writing an e-mail. Nothing is sent from here: whether mail can be sent is configurable (no by
// default), the composer keeps what the client put in it, and a test ends it with finish(result),
// which the delegate hears on the main run loop (once; later finishes are ignored). A message
// finished as sent goes to the outbox, where tests read it. The composer is a screen that its
// caller presents modally and dismisses.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Services/Error.h"
#include "Platform/UI/ViewController.h"

namespace svc {

struct Attachment {
    std::string data;
    std::string mimeType;
    std::string fileName;
    bool operator==(const Attachment&) const = default;
};

struct MailMessage {
    std::vector<std::string> to, cc, bcc;
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<Attachment> attachments;
};

enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MailComposer;

class MailComposerDelegate {
public:
    virtual ~MailComposerDelegate() = default;
    virtual void mailComposeDidFinish(MailComposer& composer, MailComposeResult result, const std::optional<Error>& error) {
        (void)composer; (void)result; (void)error;
    }
};

class MailComposer : public ui::ViewController {
public:
    MailComposer() = default;
    static std::shared_ptr<MailComposer> create() { return std::make_shared<MailComposer>(); }
    std::string className() const override { return "MailComposeViewController"; }

    static bool canSendMail();
    static void setCanSendMail(bool on);

    void setToRecipients(std::vector<std::string> r) { message_.to = std::move(r); }
    void setCcRecipients(std::vector<std::string> r) { message_.cc = std::move(r); }
    void setBccRecipients(std::vector<std::string> r) { message_.bcc = std::move(r); }
    void setSubject(std::string s);
    void setMessageBody(std::string body, bool isHTML) {
        message_.body = std::move(body);
        message_.bodyIsHTML = isHTML;
    }
    void addAttachmentData(std::string data, std::string mimeType, std::string fileName) {
        message_.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
    }
    const MailMessage& message() const { return message_; }

    void setMailComposeDelegate(std::weak_ptr<MailComposerDelegate> d) { delegate_ = std::move(d); }

    // ---- the user's outcome (tests) ----
    // Returns false when the composer has already finished.
    bool finish(MailComposeResult result, std::optional<Error> error = std::nullopt);
    bool hasFinished() const { return finished_; }

    // Messages finished as sent, oldest first.
    static const std::vector<MailMessage>& outbox();
    static void reset();  // cannot send; empty outbox

private:
    MailMessage message_;
    std::weak_ptr<MailComposerDelegate> delegate_;
    bool finished_ = false;
};

}  // namespace svc
