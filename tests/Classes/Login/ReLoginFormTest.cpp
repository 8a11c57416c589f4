// An expired login met by a form's save: the re-login box, a member whose login asks for a
// picture code, and the form with what was typed when the code has been given, refused or
// cancelled.
#include <gtest/gtest.h>

#include <mutex>

#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"
#include "Classes/MainUI/UIController/Login/LoginBox.h"
#include "Classes/MainUI/UIController/Login/LoginCheckController.h"
#include "Platform/UI/TableViewCell.h"
#include "tests/Classes/Login/LoginFixture.h"
#include "testing/Json.h"

namespace login_test {
namespace {

using testing::FakeServer;
using testing::json;

class ReLoginFormTest : public LoginTest {
protected:
    // "login" asks for a picture code and takes "3507"; "saveFormData" meets an expired login
    // until `expired_` is cleared.
    void serve() {
        server_.on("login", [](const base::Value& req, const FakeServer::RecordedRequest&) {
            if (!req.contains("acode")) return FakeServer::Reply::success({{"nck", "1"}});
            if (base::textAt(req, "acode") != "3507") return FakeServer::Reply::error("2", "验证码错误");
            return FakeServer::Reply::success(
                {{"ldt", "1"}, {"app", base::Value::array({base::Value{{"id", "a1"}, {"label", "客户"}}})}});
        });
        server_.reply("getFormConfig", FakeServer::Reply::success(json(R"({
            "lbl": "客户",
            "stn": [{"lbl": "基本", "item": [
                {"fld": {"name": "name", "type": "A", "lbl": "名称"}},
                {"fld": {"name": "addr", "type": "A", "lbl": "地址"}}]}],
            "btn": [{"id": "save", "lbl": "保存"}]})")));
        server_.reply("getFormData", FakeServer::Reply::success(json(R"({
            "data": {"name": {"value": "南平茶行"}, "addr": {"value": "南平"}},
            "btn": [{"id": "save", "url": {"actionType": "save", "dto": "Customer"}}]})")));
        server_.on("saveFormData", [this](const base::Value&, const FakeServer::RecordedRequest&) {
            std::lock_guard lock(mutex_);
            return expired_ ? FakeServer::Reply::error("4", "登录已失效，请重新登录")
                            : FakeServer::Reply::success({{"msg", "保存成功"}});
        });
    }

    // Logged in through the picture code, as the member does, with the customer's form open.
    std::shared_ptr<EditFormController> openForm() {
        launch({{"isSavePassword", true}});
        serve();
        typeInto(box()->partyIdField(), "songxi");
        typeInto(box()->userIdField(), "admin");
        typeInto(box()->pWordField(), "pw");
        robot().tap(box()->loginButton());
        waitForTop("LoginCheckController");
        giveCode("3507");
        waitForTop("MenuController");
        robot().advance(3);  // the menu's notice takes the taps while it shows

        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
            base::Value{{"actionType", "forward_edit"}, {"dto", "Customer"}, {"lytn", "F1"}, {"pkey", "C1"}},
            base::Value::object(), std::nullopt, nav());
        robot().waitFor([&] { return robot().hasText("南平茶行"); }, "the customer's record");
        robot().advance(1);
        return std::dynamic_pointer_cast<EditFormController>(nav()->topViewController());
    }

    void giveCode(const std::string& code) {
        auto check = std::dynamic_pointer_cast<LoginCheckController>(nav()->topViewController());
        ASSERT_TRUE(check);
        robot().advance(1);
        typeInto(check->checkCode(), code);
        robot().tap("确定");
    }

    // The address field's text control.
    std::shared_ptr<ui::View> addressField(EditFormController& form) {
        auto cell = form.tableview()->cellForRowAtIndexPath(ui::IndexPath{0, 1});
        if (!cell) return nullptr;
        auto control = std::dynamic_pointer_cast<DKControl>(cell->contentView()->viewWithTag(DKFormCells::kValueTag));
        if (!control) return nullptr;
        return control->textField();
    }

    // 保存, met by the expired login: the box is answered (another user of the member) and the
    // member is asked for the code.
    void saveIntoExpiredLogin() {
        robot().tap(robot().findButton("保存"));
        LoginBox* shown = nullptr;
        robot().waitFor(
            [&] {
                for (const auto& alert : ui::AlertView::visibleAlerts())
                    if (auto* box = dynamic_cast<LoginBox*>(alert.get())) shown = box;
                return shown != nullptr;
            },
            "the re-login box");
        robot().advance(1);
        const std::size_t logins = server_.requestsFor("login").size();
        robot().tap(std::static_pointer_cast<ui::View>(shown->userIdField()));
        robot().type("clerk");
        robot().tap(std::static_pointer_cast<ui::View>(shown->passwordField()));
        robot().type("pw");
        robot().tap(shown->loginButton());
        robot().waitForRequests(server_, "login", logins + 1);
        waitForTop("LoginCheckController");
    }

    std::mutex mutex_;
    bool expired_ = true;
};

TEST_F(ReLoginFormTest, APictureCodeReLoginReturnsToTheFormWithWhatWasTyped) {
    auto form = openForm();
    ASSERT_TRUE(form);
    const std::vector<std::string> screens = {"LoginController", "MenuController", "EditFormController"};
    ASSERT_EQ(stack(), screens);
    auto field = addressField(*form);
    ASSERT_TRUE(field);
    robot().tap(field);
    robot().type("松溪县城关");  // after the address it had
    const std::string typed = "南平松溪县城关";

    // Each way out of the picture code leaves the form as it was, with what was typed.
    struct Case {
        const char* name;
        bool refusedFirst;
        bool given;  // else cancelled
    };
    const Case cases[] = {{"refused, then cancelled", true, false}, {"cancelled", false, false}, {"given", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveIntoExpiredLogin();
        EXPECT_EQ(stack(), (std::vector<std::string>{"LoginController", "MenuController", "EditFormController",
                                                     "LoginCheckController"}));
        if (c.refusedFirst) {
            giveCode("0000");
            robot().waitFor([&] { return alertShows("验证码错误"); }, "the refused code");
            robot().answerAlert("确定");
            EXPECT_EQ(nav()->topViewController()->className(), "LoginCheckController") << "the code can be given again";
            EXPECT_EQ(stack()[2], "EditFormController");
        }
        if (c.given)
            giveCode("3507");
        else
            robot().tap(robot().findButton("取消"));
        robot().waitFor([&] { return nav()->topViewController()->className() != "LoginCheckController"; },
                        "the picture code to be left");
        robot().advance(1);
        EXPECT_EQ(stack(), screens);
        EXPECT_EQ(nav()->topViewController(), form);
        EXPECT_TRUE(robot().hasText(typed));
        EXPECT_EQ(settings().current_UserId(), c.given ? "clerk" : "admin") << "the login is recorded once taken";
    }

    // 保存 now saves what was typed.
    {
        std::lock_guard lock(mutex_);
        expired_ = false;
    }
    const std::size_t saves = server_.requestsFor("saveFormData").size();
    robot().tap(robot().findButton("保存"));
    robot().waitForRequests(server_, "saveFormData", saves + 1);
    EXPECT_EQ(server_.requestsFor("saveFormData").back().req["r"]["data"]["addr"]["value"], typed);
}

}  // namespace
}  // namespace login_test
