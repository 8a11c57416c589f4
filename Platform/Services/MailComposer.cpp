/*
 * Keeps process-wide mail settings and an outbox, and ends a composer at most once. finish marks
 * the composer done, keeps the message only when the result is Sent, and posts the delegate call
 * to the main run loop, skipping it if the composer is gone by then.
 */
#include "Platform/Services/MailComposer.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"

namespace svc {
namespace {

struct MailState {
    bool canSend = false;
    std::vector<MailMessage> outbox;
};

MailState& state() {
    static MailState s;
    return s;
}

}  // namespace

bool MailComposer::canSendMail() { return state().canSend; }
void MailComposer::setCanSendMail(bool on) { state().canSend = on; }
const std::vector<MailMessage>& MailComposer::outbox() { return state().outbox; }
void MailComposer::reset() { state() = MailState{}; }

void MailComposer::setSubject(std::string s) {
    message_.subject = std::move(s);
    setTitle(message_.subject);
}

bool MailComposer::finish(MailComposeResult result, std::optional<Error> error) {
    // A second finish is logged and refused, so the delegate hears one result.
    if (finished_) {
        base::log("mail: the composer has already finished");
        return false;
    }
    finished_ = true;
    // The message is copied at finish time, so setters called afterwards do not change the outbox
    // entry.
    if (result == MailComposeResult::Sent) state().outbox.push_back(message_);
    std::weak_ptr<ViewController> weak = weak_from_this();
    base::RunLoop::main().post([weak, result, error = std::move(error)] {
        auto self = std::static_pointer_cast<MailComposer>(weak.lock());
        if (!self) return;
        if (auto d = self->delegate_.lock()) d->mailComposeDidFinish(*self, result, error);
    });
    return true;
}

}  // namespace svc
