// The custom form, opened by the dispatcher from "forward_custom_form" after "getCustomForm": a
// record built from the items' "fd" and the initial values, items kept off the form by "v", the
// buttons, and the form data it saves.
#include <gtest/gtest.h>

#include "FormEditFixture.h"

namespace form_edit_test {
namespace {

// Two items carry both "v" true and an "fd" initial value, days and manager; kind has an "fd"
// value but "v" false, and token has neither, so those two stay off the form. The manager lookup's
// "lpbf" back-fills dept from the record it names. The submit button has "pck" and a url naming
// "Leave"; the draft button's "W" location puts it in the bar.
Value applyLayout() {
    return json(R"({
        "lbl": "请假申请",
        "stn": [{"lbl": "", "item": [
          {"v": true, "fld": {"name": "days", "type": "E", "lbl": "天数"}, "fd": {"value": "1"}, "rqd": true},
          {"v": true, "fld": {"name": "manager", "type": "3", "lbl": "审批人", "robj": "Staff"},
           "fd": {"value": "S1", "lbl": "张三"}, "lpbf": [{"bf": "dept", "fld": "dept"}]},
          {"v": true, "fld": {"name": "dept", "type": "A", "lbl": "部门"}},
          {"v": false, "fld": {"name": "kind", "type": "A", "lbl": "类别"}, "fd": {"value": "年假"}},
          {"fld": {"name": "token", "type": "A", "lbl": "令牌"}}]}],
        "btn": [
          {"id": "submit", "lbl": "提交", "pck": true, "url": {"actionType": "save", "dto": "Leave"}},
          {"id": "draft", "lbl": "暂存", "url": {"actionType": "save"}, "style": {"button_location": "W"}}]})");
}

class CustomFormTest : public FormEditTest {
protected:
    // Queues the layout reply and then dispatches the action the way a menu would: the "id" is
    // sent as the layout, the "pkey" as the key, and qflt as "ft", as the first test checks. The
    // cast fails, and the EXPECT reports it, if anything other than a CustomFormController ends up
    // on top.
    std::shared_ptr<CustomFormController> openApply(const Value& qflt = Value::array()) {
        server_.reply("getCustomForm", FakeServer::Reply::success(applyLayout()));
        dispatch(Value{{"actionType", "forward_custom_form"}, {"id", "CF1"}, {"pkey", "P1"}, {"qflt", qflt}});
        waitForReplies("getCustomForm");
        auto form = std::dynamic_pointer_cast<CustomFormController>(nav_->topViewController());
        EXPECT_TRUE(form) << "the custom form is on top";
        return form;
    }
};

TEST_F(CustomFormTest, BuildsItsRecordFromTheLayoutAndSavesIt) {
    // This single getFormData reply answers the read of the manager's initial value. Its "desc"
    // becomes the shown label, and its dept entry fills the dept field through "lpbf".
    server_.reply("getFormData", FakeServer::Reply::success(json(R"({"desc": "李四", "data": {"dept": {"value": "财务部"}}})")));
    // The qflt value S2 for manager replaces the layout's S1. "origin" names no item, so it only
    // joins the record.
    auto form = openApply(json(R"([{"fld": "manager", "value": "S2"}, {"fld": "origin", "value": "app"}])"));
    ASSERT_TRUE(form);
    EXPECT_EQ(lastRequest("getCustomForm"), (Value{{"key", "P1"}, {"layout", "CF1"}, {"ft", json(R"([{"fld": "manager", "value": "S2"}, {"fld": "origin", "value": "app"}])")}}));
    EXPECT_TRUE(server_.requestsFor("getFormData").size() == 1) << "only the initial lookup value's record is read";
    EXPECT_EQ(form->title(), "请假申请");
    // Items without "v" true are off the form; their entries are still in the data.
    EXPECT_EQ(pathOf(*form, "kind").row, -1);
    EXPECT_EQ(pathOf(*form, "token").row, -1);
    EXPECT_EQ(entryOf(*form, "kind"), (Value{{"value", "年假"}}));
    EXPECT_EQ(entryOf(*form, "token"), (Value{{"value", ""}}));
    EXPECT_EQ(shownValue(*form, "days"), "1");
    EXPECT_EQ(shownValue(*form, "manager"), "李四") << "the initial value's label, not the one of the value it replaced";
    EXPECT_EQ(entryOf(*form, "manager")["value"], "S2");
    EXPECT_EQ(shownValue(*form, "dept"), "财务部") << "the initial lookup value back-fills the later field";
    EXPECT_EQ(entryOf(*form, "origin"), (Value{{"value", "app"}}));
    // One navigation button carries its label; the "W" button is in the bar.
    EXPECT_EQ(form->rightBarButtonItemTitle(), "提交");
    ASSERT_TRUE(form->withFormBar());
    EXPECT_TRUE(robot().hasText("暂存"));

    // Typing adds to the field's existing text, so the initial "1" followed by "5" is sent below
    // as "15".
    typeInto(*form, "days", "5");
    robot().pressReturn();
    robot().advance(0.5);
    server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "已提交"})")));
    pressButton("提交");
    waitForReplies("saveFormData");
    const Value sent = lastRequest("saveFormData");
    EXPECT_EQ(sent["bid"], "submit");
    EXPECT_EQ(sent["bty"], "edit_form");
    EXPECT_EQ(sent["dto"], "Leave");
    // The top-level dto comes from the button's url. The record inside carries the custom form's
    // id as both its dto and its layout.
    EXPECT_EQ(sent["r"]["dto"], "CF1");
    EXPECT_EQ(sent["r"]["layout"], "CF1");
    EXPECT_EQ(sent["r"]["data"]["days"]["value"], "15");
    EXPECT_EQ(sent["r"]["data"]["kind"]["value"], "年假");
    EXPECT_EQ(alertMessage(), "已提交");
    robot().advance(1);
    EXPECT_NE(nav_->topViewController(), form) << "the custom form closes after its save";
}

TEST_F(CustomFormTest, RequiredFieldAndBarButtonUseTheCustomId) {
    auto form = openApply();
    ASSERT_TRUE(form);
    // An empty typeInto leaves the initial "1" in place. The single backward delete removes it,
    // which leaves the required days field empty.
    typeInto(*form, "days", "");
    robot().deleteBackward(1);
    robot().pressReturn();
    robot().advance(0.5);
    EXPECT_EQ(entryOf(*form, "days")["value"], "");
    pressButton("提交");
    EXPECT_EQ(alertMessage(), "下列域必须输入:\n天数");
    robot().answerAlert("确定");
    EXPECT_TRUE(server_.requestsFor("saveFormData").empty());
    // The bar's button has no "pck": it saves as the form stands, under the custom form's id.
    server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "已暂存"})")));
    pressButton("暂存");
    waitForReplies("saveFormData");
    EXPECT_EQ(lastRequest("saveFormData")["bid"], "draft");
    EXPECT_EQ(lastRequest("saveFormData")["dto"], "CF1") << "the button's url names no data object";
}

// Sections given as a string cannot be read. The form still opens and says so in an alert, but it
// sets up neither the title-bar button nor the bar.
TEST_F(CustomFormTest, ALayoutWhoseSectionsCannotBeReadOffersNoButton) {
    Value layout = applyLayout();
    layout["stn"] = "days";
    server_.reply("getCustomForm", FakeServer::Reply::success(layout));
    dispatch(Value{{"actionType", "forward_custom_form"}, {"id", "CF2"}});
    waitForReplies("getCustomForm");
    auto form = std::dynamic_pointer_cast<CustomFormController>(nav_->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(alertMessage(), "服务器返回数据格式错误");
    EXPECT_EQ(form->rightBarButtonItemTitle(), "");
    EXPECT_FALSE(form->withFormBar());
}

// doCalcAction is called with no sender and must send no calc. The calc pushed directly through
// the dispatcher then gets a reply naming days, and the custom form keeps its initial value
// anyway.
TEST_F(CustomFormTest, RunsNoFormulaAndNeverTakesTheCalcReply) {
    auto form = openApply();
    ASSERT_TRUE(form);
    form->doCalcAction(nullptr);
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        json(R"({"actionType": "calc"})"), json(R"({"sid": "x", "lookupBack": "y", "dataObjectName": "CF1"})"),
        std::nullopt, nav_);
    server_.reply("calc", FakeServer::Reply::success(json(R"({"name": "days", "value": "99"})")));
    waitForReplies("calc");
    EXPECT_EQ(entryOf(*form, "days")["value"], "1") << "the calc reply goes to edit forms only";
}

}  // namespace
}  // namespace form_edit_test
