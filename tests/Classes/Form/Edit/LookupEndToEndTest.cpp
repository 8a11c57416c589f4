// A lookup from a real edit form, end to end over HTTP: the tap on the customer row opens the grid
// lookup for the field's relation object, the choice comes back as the field's value and label
// and its "__" entry, fills the field it back-fills, runs the field's formula ("calc"), and the
// formula's reply is written into the form.
#include <gtest/gtest.h>

#include "FormEditFixture.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupController.h"

namespace form_edit_test {
namespace {

Value customerLookupLayout() {
    return json(R"({"lbl": "选择客户", "layout": "customerLookup", "item": [
        {"v": true, "fld": {"name": "name", "type": "A", "lbl": "名称", "lng": 8}},
        {"v": true, "fld": {"name": "city", "type": "A", "lbl": "城市", "lng": 6}}]})");
}

Value customers() {
    Value rl = Value::array();
    const char* cities[] = {"南平", "建瓯", "武夷山"};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        rl.push_back(Value{{"key", "C" + n},
                           {"desc", "客户" + n},
                           {"data", {{"name", {{"value", "客户" + n}}}, {"city", {{"value", cities[i]}, {"lbl", cities[i]}}}}}});
    }
    return Value{{"rl", rl}, {"tp", 1}};
}

TEST_F(FormEditTest, LookupFromTheFormFillsTheFieldItsBackFillsAndRunsTheFormula) {
    server_.reply("getListConfig", FakeServer::Reply::success(customerLookupLayout()));
    server_.reply("getListData", FakeServer::Reply::success(customers()));
    server_.reply("calc", FakeServer::Reply::success(json(R"({"name": "amount", "value": "88"})")));
    auto form = openOrder();
    ASSERT_TRUE(form);

    tapRow(*form, "customer");
    waitForReplies("getListData");
    EXPECT_EQ(lastRequest("getListConfig")["dto"], "Customer");
    auto lookup = std::dynamic_pointer_cast<LookupController>(nav_->topViewController());
    ASSERT_TRUE(lookup) << "the grid lookup is open";
    EXPECT_EQ(lastRequest("getListData")["dto"], "Customer");

    auto check = lookup->lookupCell()->checkButton(1);
    ASSERT_TRUE(check);
    robot().tap(check);
    robot().tap(robot().findButton("确定"));
    waitForReplies("calc");
    robot().advance(1);

    EXPECT_EQ(nav_->topViewController(), form) << "the lookup closes onto the form";
    EXPECT_EQ(entryOf(*form, "customer"), (Value{{"value", "C2"}, {"lbl", "客户2"}}));
    EXPECT_EQ(entryOf(*form, "__customer"), (Value{{"value", "客户2"}}));
    EXPECT_EQ(entryOf(*form, "city"), (Value{{"value", "建瓯"}, {"lbl", "建瓯"}})) << "back-filled";
    const Value calc = lastRequest("calc");
    EXPECT_EQ(calc["lub"], "L1");
    EXPECT_EQ(calc["sid"], "S1");
    EXPECT_EQ(calc["r"][0]["data"]["customer"]["value"], "C2") << "the formula sees the choice";
    EXPECT_EQ(calc["r"][0]["data"]["city"]["value"], "建瓯") << "and the back-fill";
    EXPECT_EQ(entryOf(*form, "amount"), (Value{{"value", "88"}})) << "the formula's reply is written back";
    EXPECT_EQ(shownValue(*form, "customer"), "客户2");
    EXPECT_EQ(shownValue(*form, "city"), "建瓯");
    EXPECT_EQ(shownValue(*form, "amount"), "88");

    // The choice is what a save sends.
    server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
    pressButton("保存");
    waitForReplies("saveFormData");
    EXPECT_EQ(lastRequest("saveFormData")["r"]["data"]["customer"]["value"], "C2");
}

TEST_F(FormEditTest, ReadOnlyLookupRowOpensNothing) {
    Value reply = orderReply();
    reply["data"]["customer"]["r"] = true;
    server_.reply("getFormData", FakeServer::Reply::success(reply));
    auto form = openOrder();
    ASSERT_TRUE(form);
    tapRow(*form, "customer");
    robot().advance(1);
    EXPECT_EQ(nav_->topViewController(), form);
    EXPECT_TRUE(server_.requestsFor("getListConfig").empty());
}

}  // namespace
}  // namespace form_edit_test
