/*
 * Exercises the mail composer, the text composer and the share service. Each composer reports its
 * result to its delegate once, only after the run loop drains, and the static outbox keeps only
 * sent messages. Enabled capabilities decide which text fields may be set. The share service
 * claims hand-off URLs by connector scheme, and its menu works only after registration, answering
 * with a scripted result.
 */
#include <gtest/gtest.h>

#include "Platform/Base/Log.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/Services/MessageComposer.h"
#include "Platform/Services/Sharing.h"
#include "ServicesFixture.h"

using svc::MailComposeResult;
using svc::MailComposer;
using svc::MessageComposeResult;
using svc::MessageComposer;
using svc::ShareService;

namespace {

// Records each result in order, so a test can check that exactly one arrived.
struct MailOutcome : svc::MailComposerDelegate {
    std::vector<MailComposeResult> results;
    void mailComposeDidFinish(MailComposer&, MailComposeResult r, const std::optional<svc::Error>&) override {
        results.push_back(r);
    }
};

struct TextOutcome : svc::MessageComposerDelegate {
    std::vector<MessageComposeResult> results;
    void messageComposeDidFinish(MessageComposer&, MessageComposeResult r) override { results.push_back(r); }
};

using MessagingTest = svctest::ServicesTest;

// Mail is unavailable until enabled. Each result runs on a reset composer so the outbox size
// reflects only that iteration.
TEST_F(MessagingTest, MailResultsReachTheDelegateOnceAndOnlySentMailIsKept) {
    EXPECT_FALSE(MailComposer::canSendMail());
    MailComposer::setCanSendMail(true);
    for (auto result : {MailComposeResult::Cancelled, MailComposeResult::Saved, MailComposeResult::Sent, MailComposeResult::Failed}) {
        SCOPED_TRACE(static_cast<int>(result));
        MailComposer::reset();
        auto composer = MailComposer::create();
        auto d = std::make_shared<MailOutcome>();
        composer->setMailComposeDelegate(d);
        composer->setSubject("第3页");
        composer->addAttachmentData("PNG", "image/png", "page3.png");
        // The first `finish` is accepted; a second returns false and logs "already finished".
        // Capture starts between the two, so only the second call's message is checked.
        EXPECT_TRUE(composer->finish(result));
        base::LogCapture log;
        EXPECT_FALSE(composer->finish(MailComposeResult::Sent));
        EXPECT_TRUE(log.contains("already finished"));
        EXPECT_TRUE(d->results.empty());
        drain();
        EXPECT_EQ(d->results, (std::vector<MailComposeResult>{result}));
        // The outbox keeps only the Sent message, with its subject and attachment as given.
        ASSERT_EQ(MailComposer::outbox().size(), result == MailComposeResult::Sent ? 1u : 0u);
        if (result == MailComposeResult::Sent) {
            EXPECT_EQ(MailComposer::outbox()[0].subject, "第3页");
            EXPECT_EQ(MailComposer::outbox()[0].attachments,
                      (std::vector<svc::Attachment>{{"PNG", "image/png", "page3.png"}}));
        }
    }
}

TEST_F(MessagingTest, TextMessagesFollowTheCapabilities) {
    EXPECT_FALSE(MessageComposer::canSendText());
    // Only text sending is enabled: setting a subject or adding an attachment returns false.
    MessageComposer::setCapabilities(true);
    auto composer = MessageComposer::create();
    auto d = std::make_shared<TextOutcome>();
    composer->setMessageComposeDelegate(d);
    composer->setRecipients({"10086"});
    composer->setBody("KTQVLL");
    EXPECT_FALSE(composer->setSubject("subject")) << "subjects were not enabled";
    EXPECT_FALSE(composer->addAttachmentData("x", "public.data", "x.bin"));
    composer->finish(MessageComposeResult::Sent);
    drain();
    EXPECT_EQ(d->results, (std::vector<MessageComposeResult>{MessageComposeResult::Sent}));
    ASSERT_EQ(MessageComposer::outbox().size(), 1u);
    EXPECT_EQ(MessageComposer::outbox()[0].recipients, (std::vector<std::string>{"10086"}));
    EXPECT_EQ(MessageComposer::outbox()[0].body, "KTQVLL");
    // The refused subject leaves the stored message's subject empty.
    EXPECT_TRUE(MessageComposer::outbox()[0].subject.empty());
}

TEST_F(MessagingTest, HandOffAddressesAreTakenByTheirConnectorsSchemePrefix) {
    auto& share = ShareService::instance();
    share.connect(svc::ShareConnector::QQ, "QQ0009B3A7");
    share.connect(svc::ShareConnector::WeChat, "wx5c0e93ab27d4f6e1");
    struct Case {
        const char* url;
        bool handled;
    };
    // A URL is taken when its scheme starts with a connected id, case aside; for example, the
    // lower-case id followed by "x" still matches. A shorter scheme, an unconnected id, an id that
    // appears only in the host, an empty string or text with no scheme is refused.
    const Case cases[] = {
        {"wx5c0e93ab27d4f6e1://oauth?code=abc", true},
        {"QQ0009B3A7://response_from_qq?source=qq", true},
        {"qq0009b3a7x://whatever", true},
        {"tencent100371282://qzapp", false},
        {"http://wx5c0e93ab27d4f6e1.example/", false},
        {"wx5c0e93://short", false},
        {"", false},
        {"no scheme at all", false},
    };
    for (const auto& c : cases) EXPECT_EQ(share.handleOpenURL(c.url), c.handled) << c.url;
    // Exactly the three accepted URLs are recorded.
    EXPECT_EQ(share.handledURLs().size(), 3u);
}

TEST_F(MessagingTest, TheShareMenuIsRecordedAndAnswersWithTheScriptedResult) {
    auto& share = ShareService::instance();
    svc::ShareContent content{"http://portal.test/web.do?action=read", "松溪工坊分享", "松溪工坊邀您共享松溪旅程。", ""};
    int calls = 0;
    svc::ShareResult got;
    auto done = [&](const svc::ShareResult& r) {
        ++calls;
        got = r;
    };
    // An unregistered service refuses the menu.
    EXPECT_FALSE(share.showShareMenu(content, {"weixin_session"}, 2, done)) << "not registered yet";

    base::LogCapture log;
    share.registerApp("k3y0fTheDeveloper0000000");
    // Capture covers `registerApp`, so the assertion checks that no part of the key reaches the
    // log.
    EXPECT_FALSE(log.contains("k3y0fTheDeveloper")) << "the key is never logged";
    share.setNextResult({svc::ShareState::Failure, "", 24, "network"});
    // The scripted result names no platform, yet the answer below carries the first platform
    // offered, "weixin_timeline". The callback waits for the drain.
    ASSERT_TRUE(share.showShareMenu(content, {"weixin_timeline", "qqfriend"}, 2, done));
    EXPECT_EQ(calls, 0);
    drain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got.state, svc::ShareState::Failure);
    EXPECT_EQ(got.errorCode, 24);
    EXPECT_EQ(got.platform, "weixin_timeline");
    ASSERT_EQ(share.requests().size(), 1u);
    EXPECT_EQ(share.requests()[0].content, content);
    // The request records the content and the orientation mask as passed.
    EXPECT_EQ(share.requests()[0].orientationMask, 2u);
}

}  // namespace
