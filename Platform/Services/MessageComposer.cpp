/*
 * Keeps the composers' shared capabilities and outbox in one static made on first use, and ends a
 * composer once: finish() files a sent message at once, then tells the delegate on a later turn of
 * the main run loop.
 */
#include "Platform/Services/MessageComposer.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"

namespace svc {
namespace {

struct TextState {
    bool text = false;
    bool subject = false;
    bool attachments = false;
    std::vector<TextMessage> outbox;
};

// A function-local static, so every composer and every static query read and write the same state.
TextState& state() {
    static TextState s;
    return s;
}

}  // namespace

bool MessageComposer::canSendText() { return state().text; }
// Subjects and attachments count only while plain text can be sent too; after
// setCapabilities(false, true, true) both of these still answer false.
bool MessageComposer::canSendSubject() { return state().text && state().subject; }
bool MessageComposer::canSendAttachments() { return state().text && state().attachments; }

void MessageComposer::setCapabilities(bool text, bool subject, bool attachments) {
    state().text = text;
    state().subject = subject;
    state().attachments = attachments;
}

const std::vector<TextMessage>& MessageComposer::outbox() { return state().outbox; }
// Assigning a fresh TextState turns all three capabilities off and empties the outbox in one step.
void MessageComposer::reset() { state() = TextState{}; }

bool MessageComposer::setSubject(std::string subject) {
    if (!canSendSubject()) return false;
    message_.subject = std::move(subject);
    return true;
}

bool MessageComposer::addAttachmentData(std::string data, std::string typeIdentifier, std::string fileName) {
    if (!canSendAttachments()) return false;
    message_.attachments.push_back({std::move(data), std::move(typeIdentifier), std::move(fileName)});
    return true;
}

bool MessageComposer::finish(MessageComposeResult result) {
    // A second finish() only logs and returns false, so the outbox and the delegate each hear a
    // composer at most once.
    if (finished_) {
        base::log("sms: the composer has already finished");
        return false;
    }
    finished_ = true;
    // The message is copied as it stands now; setters called on this composer later do not change
    // the filed copy.
    if (result == MessageComposeResult::Sent) state().outbox.push_back(message_);
    // The posted task holds the composer weakly, so a composer freed before the run loop gets to
    // it tells no delegate.
    std::weak_ptr<ViewController> weak = weak_from_this();
    base::RunLoop::main().post([weak, result] {
        auto self = std::static_pointer_cast<MessageComposer>(weak.lock());
        if (!self) return;
        if (auto d = self->delegate_.lock()) d->messageComposeDidFinish(*self, result);
    });
    return true;
}

}  // namespace svc
