#pragma once
// Writing a text message. Nothing is sent from here: whether texts (with subjects, with
// attachments) can be sent is configurable (no by default), the composer keeps what the client
// put in it, and a test ends it with finish(result), which the delegate hears on the main run
// loop (once). A message finished as sent goes to the outbox. The composer is a screen that its
// caller presents modally and dismisses.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Services/MailComposer.h"
#include "Platform/UI/ViewController.h"

namespace svc {

struct TextMessage {
    std::vector<std::string> recipients;
    std::string subject;
    std::string body;
    std::vector<Attachment> attachments;  // mimeType holds the attachment's type identifier
};

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposer;

class MessageComposerDelegate {
public:
    virtual ~MessageComposerDelegate() = default;
    virtual void messageComposeDidFinish(MessageComposer& composer, MessageComposeResult result) {
        (void)composer; (void)result;
    }
};

class MessageComposer : public ui::ViewController {
public:
    MessageComposer() = default;
    static std::shared_ptr<MessageComposer> create() { return std::make_shared<MessageComposer>(); }
    std::string className() const override { return "MessageComposeViewController"; }

    static bool canSendText();
    static bool canSendSubject();
    static bool canSendAttachments();
    static void setCapabilities(bool text, bool subject = false, bool attachments = false);

    void setRecipients(std::vector<std::string> r) { message_.recipients = std::move(r); }
    void setBody(std::string body) { message_.body = std::move(body); }
    // Ignored (false) when subjects cannot be sent.
    bool setSubject(std::string subject);
    // Ignored (false) when attachments cannot be sent.
    bool addAttachmentData(std::string data, std::string typeIdentifier, std::string fileName);
    const TextMessage& message() const { return message_; }

    void setMessageComposeDelegate(std::weak_ptr<MessageComposerDelegate> d) { delegate_ = std::move(d); }

    // ---- the user's outcome (tests) ----
    bool finish(MessageComposeResult result);
    bool hasFinished() const { return finished_; }

    static const std::vector<TextMessage>& outbox();
    static void reset();  // cannot send; empty outbox

private:
    TextMessage message_;
    std::weak_ptr<MessageComposerDelegate> delegate_;
    bool finished_ = false;
};

}  // namespace svc
