// Taps on the rows of the view form: what each type letter opens, the phone-only rule, and the
// "请选择操作" sheet of phone, mobile and mail rows: what its choices do, with only safe
// addresses handed on.
#include <gtest/gtest.h>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/MainUI/DKWebViewController.h"
#include "Classes/MainUI/UIController/Form/Taps/FieldAction.h"
#include "FormTapsFixture.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/Services/MessageComposer.h"
#include "Platform/Services/URLOpener.h"
#include "Platform/UI/Device.h"

namespace form_taps_test {
namespace {

using Kind = DKFieldEditorKind;

class ViewTapTest : public FormTapTest {
protected:
    // Builds one layout item whose field is always named "f" with the given type letter, and
    // passes that item both to makeRow and as the app item, so the row and the tapped item agree.
    // The one-step advance lets any sheet, alert, pushed screen or editor appear before the caller
    // checks for it.
    void tap(const char* type, const Value& data) {
        const Value item = Value{{"fld", {{"name", "f"}, {"type", type}, {"lbl", "字段"}}}};
        DKFieldTap::selectDetailForViewForm_withCell_withIndexPath_appItem_data(form_, makeRow(item, DKFormKind::View),
                                                                               ui::IndexPath{0, 0},
                                                                               item, data);
        robot().advance(1);
    }
};

TEST_F(ViewTapTest, EachTypeLetterOpensItsViewer) {
    // The single outcome a case expects; Nothing means that after the tap there is no editor, no
    // sheet, no alert and no screen pushed over the form.
    enum class Opens { Nothing, WebPage, Sheet, Box, Editor };
    struct Case {
        const char* name;
        const char* type;
        bool phone;
        const char* data;
        Opens opens;
        std::vector<std::string> sheet;  // the buttons; or the box's message in [0]
        // Checked only when the case opens an editor; the other cases never read it.
        Kind kind;
    } cases[] = {
        {"rich text", "0", true, R"({"value": "<b>粗</b>"})", Opens::WebPage, {}, Kind::Text},
        {"phone", "9", true, R"({"value": "0571-8888 6666"})", Opens::Sheet, {"拨打电话", "取消"}, Kind::Text},
        {"phone on a tablet", "9", false, R"({"value": "05718888"})", Opens::Box, {"只能在手机上才能打电话!"},
         Kind::Text},
        {"phone without a number", "9", true, R"({"value": "无"})", Opens::Nothing, {}, Kind::Text},
        {"mobile", "Q", true, R"({"value": "138 0013 8000"})", Opens::Sheet, {"拨打电话", "发送短信", "取消"},
         Kind::Text},
        {"mobile on a tablet", "Q", false, R"({"value": "13800138000"})", Opens::Box,
         {"只能在手机上才能打电话和发短信!"}, Kind::Text},
        {"mail", "A", true, R"({"value": "li@example.cn"})", Opens::Sheet, {"发送邮件", "取消"}, Kind::Text},
        {"mail on a tablet too", "A", false, R"({"value": "li@example.cn"})", Opens::Sheet, {"发送邮件", "取消"},
         Kind::Text},
        {"mail that is no address", "A", true, R"({"value": "li@example.cn?subject=x"})", Opens::Nothing, {},
         Kind::Text},
        {"one file", "J", true, R"({"fi": [{"fname": "合同.pdf", "lcn": "/f/1"}], "df": "ds1"})", Opens::Editor, {},
         Kind::FileViewer},
        {"a video", "J", true, R"({"fi": [{"fname": "会议.AVI", "lcn": "/f/2"}]})", Opens::Box,
         {"视频文件暂不支持播放功能!"}, Kind::Text},
        {"two files", "J", true, R"({"fi": [{"fname": "a.pdf"}, {"fname": "b.pdf"}]})", Opens::Nothing, {},
         Kind::Text},
        {"a file without a name", "J", true, R"({"fi": [{"fname": "", "lcn": "/f/3"}]})", Opens::Nothing, {},
         Kind::Text},
        {"files of a wrong type", "J", true, R"({"fi": "a.pdf"})", Opens::Nothing, {}, Kind::Text},
        {"location", "T", true, R"({"value": "杭州"})", Opens::Editor, {}, Kind::Location},
        {"file list", "Y", true, R"({"fi": [{"fname": "a.pdf"}]})", Opens::Editor, {}, Kind::FileList},
        {"empty file list", "Y", true, R"({"fi": []})", Opens::Nothing, {}, Kind::Text},
        {"no file list", "Y", true, R"({})", Opens::Nothing, {}, Kind::Text},
        {"plain text", "A0", true, R"({"value": "x"})", Opens::Nothing, {}, Kind::Text},
    };
    // Collects the context of each editor opened during the test; it is cleared at the start of
    // every case, so its contents belong to that case's tap alone.
    EditorStandIns editors;
    // The form is pushed once, and each case ends by popping back to it, so every tap starts from
    // the form on top.
    pushForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editors.opened.clear();
        // The idiom is set per case because phone ("9") and mobile ("Q") rows give an alert
        // instead of a sheet on a tablet, while mail ("A") rows show the same sheet on both.
        ui::Device::current().setIdiom(c.phone ? ui::UserInterfaceIdiom::Phone : ui::UserInterfaceIdiom::Pad);
        const Value data = json(c.data);
        tap(c.type, data);
        // Each of these four checks compares presence against the expected outcome, so an extra
        // result fails the case as well as a missing one.
        EXPECT_EQ(!editors.opened.empty(), c.opens == Opens::Editor);
        EXPECT_EQ(!ui::ActionSheet::visibleSheets().empty(), c.opens == Opens::Sheet);
        EXPECT_EQ(!ui::AlertView::visibleAlerts().empty(), c.opens == Opens::Box) << alertMessage();
        EXPECT_EQ(formIsTop(), c.opens != Opens::WebPage);
        switch (c.opens) {
            case Opens::WebPage: {
                // A rich-text row ("0") pushes a web screen whose page data is the row's raw HTML
                // value, unchanged.
                auto web = std::dynamic_pointer_cast<DKWebViewController>(nav_->topViewController());
                ASSERT_NE(web, nullptr);
                EXPECT_EQ(web->webViewCtrl()->pageData(), "<b>粗</b>");
                break;
            }
            case Opens::Sheet:
                EXPECT_EQ(ui::ActionSheet::visibleSheets().back()->title(), "请选择操作");
                EXPECT_EQ(sheetTitles(), c.sheet);
                break;
            // For alert cases the first entry of `sheet` holds the expected message, not a button
            // title.
            case Opens::Box: EXPECT_EQ(alertMessage(), c.sheet[0]); break;
            case Opens::Editor: {
                ASSERT_EQ(editors.opened.size(), 1u);
                const DKFieldEditorContext& e = editors.opened[0];
                EXPECT_EQ(e.kind, c.kind);
                EXPECT_EQ(e.form.lock(), form_);
                // A single-file row builds its file attribute from the first entry's "fname" and
                // "lcn" and the data's "df", renamed to fileName, fileLocation and dataFrom. Every
                // other editor is read-only and gets the row's data and field name.
                if (c.kind == Kind::FileViewer) {
                    EXPECT_EQ(e.title, "文件下载中...");
                    EXPECT_EQ(e.fileAttribute, json(R"({"fileName": "合同.pdf", "fileLocation": "/f/1",
                                                         "actionType": "download", "dataFrom": "ds1"})"));
                } else {
                    EXPECT_TRUE(e.readOnly) << "view mode";
                    EXPECT_EQ(e.fieldData, data);
                    EXPECT_EQ(e.fieldName, "f");
                }
                break;
            }
            case Opens::Nothing: break;
        }
        // Clears sheets and alerts, then pops any web screen the case pushed, so nothing from this
        // case leaks into the next one's presence checks.
        ui::ActionSheet::removeAll();
        ui::AlertView::removeAll();
        nav_->popToViewController(form_, false);
        robot().advance(1);
    }
}

// Stands in for the web screen: keeps the address it was made for.
class AddressedWebScreen : public ui::ViewController {
public:
    explicit AddressedWebScreen(std::string address) : address(std::move(address)) {}
    std::string address;
};

// The web screen class is swapped in the registry, so the test can read the address the link tap
// builds without loading a real page.
TEST_F(ViewTapTest, ALinkOpensItsAddressInTheWebScreen) {
    // takeClass removes the real registration and hands it back, so it can be put back after the
    // taps.
    auto real = DKClassRegistry::shared().takeClass("DKWebViewController");
    DKClassRegistry::shared()
        .registerClass("DKWebViewController", std::type_index(typeid(AddressedWebScreen)))
        .addFactory(std::function([](std::string address) -> std::shared_ptr<ui::ViewController> {
            return std::make_shared<AddressedWebScreen>(address);
        }));
    pushForm();
    tap("5", json(R"({"value": "www.example.cn/Docs?id=7"})"));
    // The screen is captured before the empty-link tap, so the test can later show that this
    // screen is still on top.
    auto web = std::dynamic_pointer_cast<AddressedWebScreen>(nav_->topViewController());
    tap("5", json(R"({"value": ""})"));
    DKClassRegistry::shared().unregisterClass("DKWebViewController");
    DKClassRegistry::shared().putClass(std::move(real));

    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->address, "http://www.example.cn/Docs?id=7");
    EXPECT_EQ(nav_->topViewController(), web) << "an empty link opens nothing";
    // The link is shown in the client's own screen and is never passed to the platform's URL
    // opener.
    EXPECT_TRUE(svc::URLOpener::instance().openedURLs().empty()) << "the link stays in the client";
}

TEST_F(ViewTapTest, TheSheetsChoicesDialWriteATextOrAMailToTheRowsAddressOnly) {
    pushForm();
    // Taps a row, then clicks the named button on the newest sheet. It returns the sheet's
    // delegate as a weak pointer, so the test can see how long the action lives without keeping it
    // alive itself. The pointer is empty when no sheet appears.
    auto choose = [&](const char* type, const char* value, const char* title) -> std::weak_ptr<FieldAction> {
        tap(type, Value{{"value", value}});
        auto sheets = ui::ActionSheet::visibleSheets();
        if (sheets.empty()) return {};
        std::weak_ptr<FieldAction> action = std::dynamic_pointer_cast<FieldAction>(sheets.back()->delegate());
        // clickButton reports whether a click happened, so a title missing from the sheet fails
        // here.
        EXPECT_TRUE(sheets.back()->clickButton(sheets.back()->indexOfButtonWithTitle(title)));
        robot().advance(1);
        return action;
    };

    // Dialling hands the number, and only its phone characters, to the platform.
    auto call = choose("Q", " +86 138-0013-8000 转 #12", "拨打电话");
    EXPECT_EQ(svc::URLOpener::instance().openedURLs(), (std::vector<std::string>{"tel://+8613800138000%2312"}));
    EXPECT_TRUE(call.expired()) << "the action goes with its sheet";

    // A text message: the composer is addressed to the number and nothing else.
    auto sms = choose("Q", "138 0013 8000", "发送短信");
    auto messages = std::dynamic_pointer_cast<svc::MessageComposer>(nav_->presentedViewController());
    ASSERT_NE(messages, nullptr);
    // Only the digits reach the composer: the spaces in "138 0013 8000" are removed, and the
    // message body is left empty.
    EXPECT_EQ(messages->message().recipients, (std::vector<std::string>{"13800138000"}));
    EXPECT_TRUE(messages->message().body.empty());
    EXPECT_FALSE(sms.expired()) << "the composer keeps its action";
    // Finishing dismisses the composer. Once the test drops its own pointer the action expires, so
    // the composer was the last owner of the action.
    messages->finish(svc::MessageComposeResult::Sent);
    robot().advance(1);
    EXPECT_EQ(nav_->presentedViewController(), nullptr) << "dismissed when finished";
    messages.reset();
    EXPECT_TRUE(sms.expired());

    // Mail without an account says so.
    choose("A", "li@example.cn", "发送邮件");
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    auto alert = ui::AlertView::visibleAlerts().back();
    EXPECT_EQ(alert->title(), "出错了");
    EXPECT_EQ(alert->message(), "您还没有设置邮件账户");
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "好的");
    EXPECT_EQ(nav_->presentedViewController(), nullptr);
    ui::AlertView::removeAll();

    // With one, the address is the only recipient: no subject, body or other header.
    svc::MailComposer::setCanSendMail(true);
    choose("A", "  li.ming@example.cn ", "发送邮件");
    auto mail = std::dynamic_pointer_cast<svc::MailComposer>(nav_->presentedViewController());
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->message().to, (std::vector<std::string>{"li.ming@example.cn"}));
    EXPECT_TRUE(mail->message().cc.empty() && mail->message().bcc.empty());
    EXPECT_TRUE(mail->message().subject.empty() && mail->message().body.empty());
    mail->finish(svc::MailComposeResult::Cancelled);
    robot().advance(1);
    EXPECT_EQ(nav_->presentedViewController(), nullptr);

    // Cancelling does nothing.
    choose("9", "110", "取消");
    // The count is still one, from the earlier dial, so choosing cancel on a phone sheet opens
    // nothing.
    EXPECT_EQ(svc::URLOpener::instance().openedURLs().size(), 1u);
    EXPECT_EQ(nav_->presentedViewController(), nullptr);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST(FieldActionAddresses, OnlyPhoneCharactersAndOnePlainMailAddressGetThrough) {
    struct Phone {
        const char* value;
        std::optional<std::string> number;
    } phones[] = {
        {"13800138000", "13800138000"},
        {"138-0013 8000", "13800138000"},
        {"+86 (571) 8888-6666", "+8657188886666"},
        {"*#06#", "*#06#"},
        {"8888,123;456", "8888,123;456"},
        {"110?body=hi&to=x", "110"},
        {"110\r\n/etc", "110"},
        {"１３８", std::nullopt},  // full-width digits are no phone characters
        {"无", std::nullopt},
        {"+,;#*", std::nullopt},
        {"", std::nullopt},
    };
    // The table expects phoneNumber to keep ASCII digits and + * # , ; and to drop everything
    // else; a result with no digit left, such as "+,;#*", gives nullopt.
    for (const Phone& p : phones) EXPECT_EQ(FieldAction::phoneNumber(p.value), p.number) << p.value;

    struct Mail {
        const char* value;
        std::optional<std::string> address;
    } mails[] = {
        {"li@example.cn", "li@example.cn"},
        {" li.ming+work@mail.example-corp.cn\t", "li.ming+work@mail.example-corp.cn"},
        {"o'neil@example.com", "o'neil@example.com"},
        {"li@localhost", "li@localhost"},
        {"li@example.cn?subject=hi", std::nullopt},
        {"li@example.cn&body=hi", std::nullopt},
        {"li@example.cn\r\nBcc: x@example.cn", std::nullopt},
        {"li@example.cn\nx", std::nullopt},
        {"li@example.cn,wang@example.cn", std::nullopt},
        {"li@example.cn;wang@example.cn", std::nullopt},
        {"Li <li@example.cn>", std::nullopt},
        {"mailto:li@example.cn", std::nullopt},
        {"li%40x@example.cn", std::nullopt},
        {"li wang@example.cn", std::nullopt},
        {"li@@example.cn", std::nullopt},
        {"li@ex@ample.cn", std::nullopt},
        {"@example.cn", std::nullopt},
        {"li@", std::nullopt},
        {"li@.cn", std::nullopt},
        {"li@example..cn", std::nullopt},
        {"li@-example.cn", std::nullopt},
        {".li@example.cn", std::nullopt},
        {"li..ming@example.cn", std::nullopt},
        {"li", std::nullopt},
        {"", std::nullopt},
    };
    // The table expects mailAddress to trim surrounding whitespace and to accept only one plain
    // address. Query or header characters, line breaks, lists, display names, schemes, '%', inner
    // spaces, a second '@', empty parts, empty or hyphen-led domain labels and misplaced dots in
    // the local part all give nullopt.
    for (const Mail& m : mails) EXPECT_EQ(FieldAction::mailAddress(m.value), m.address) << m.value;
}

}  // namespace
}  // namespace form_taps_test
