// A tap on a lookup row of a form against a FakeServer: the grid lookup opens with the field's
// filter and writes the choice back into the form below; the slide-up picker ("lpst" "3") goes
// through the editors' registry, a box while it does not exist.
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/List/Lookup/LookupCell.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupController.h"
#include "FormTapsFixture.h"

namespace form_taps_test {
namespace {

using testing::FakeServer;

// The list layout served for "getListConfig"; the slide-up picker must receive it unchanged as
// `listLayout`.
const Value kCustomerLayout = json(R"({"lbl": "选择客户", "layout": "customerLookup", "style": "1",
    "item": [{"v": true, "fld": {"name": "name", "type": "A", "lbl": "名称", "lng": 6}}]})");

// The order form's record: the customer field, the field its filter reads, the one it back-fills.
const Value kOrder = json(R"({"data": {"customer": {"value": "", "lbl": ""}, "region": {"value": "华东"},
                                       "phone": {"value": "旧电话"}}})");

// Builds the customer lookup item for a given type. "robj" names the data object sent as "dto".
// "lpft" has one entry that takes its value from the form's "region" field through "rfld" and one
// literal entry. "lpbf" copies the chosen row's phone into the form's "phone".
Value customerItem(const char* type, const char* more = "{}") {
    Value item = json(more);
    item["fld"] = Value{{"name", "customer"}, {"type", type}, {"lbl", "客户"}, {"robj", "Customer"}};
    item["lplyt"] = "customerLookup";
    item["lpft"] = json(R"([{"fld": "region", "op": "=", "rfld": "region"}, {"fld": "state", "value": "1"}])");
    item["lpbf"] = json(R"([{"bf": "phone", "fld": "phone"}])");
    return item;
}

// The filter as sent. The "rfld" of the region entry is replaced by the region value read from
// kOrder, and the literal entry passes through unchanged.
const Value kFilter = json(R"([{"fld": "region", "op": "=", "value": "华东"}, {"fld": "state", "value": "1"}])");

class LookupTapTest : public FormTapTest {
protected:
    // Answers both list calls. The single row, with key "c1", is the one whose key, desc and phone
    // should come back to the form.
    void serveCustomers() {
        server_.reply("getListConfig", FakeServer::Reply::success(kCustomerLayout));
        server_.reply("getListData", FakeServer::Reply::success(json(R"({"tp": 1, "rl": [
            {"key": "c1", "desc": "客户一", "data": {"name": {"value": "客户一"}, "phone": {"value": "110"}}}]})")));
    }
};

// Type "3" with no slide-up style opens the grid LookupController. The wait lasts until
// "getListData" is answered, so the request and the screen can be checked.
TEST_F(LookupTapTest, ALookupRowOpensTheFilteredGridLookupAndTheChoiceComesBack) {
    serveCustomers();
    pushForm(kOrder["data"]);
    const Value item = customerItem("3");
    auto cell = makeRow(item);
    DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(form_, cell, item, kOrder, false);
    waitForReplies("getListData");

    auto lookup = std::dynamic_pointer_cast<LookupController>(nav_->topViewController());
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(server_.requestsFor("getListConfig")[0].req["dto"], "Customer");
    EXPECT_EQ(server_.requestsFor("getListData")[0].req,
              (Value{{"dto", "Customer"}, {"layout", "customerLookup"}, {"ft", kFilter}, {"p", "1"}}));
    // The filter is resolved on a copy, so the item still holds its "rfld".
    EXPECT_EQ(item["lpft"][0]["rfld"], "region") << "the item's own filter is left as it was";

    ASSERT_NE(lookup->lookupCell(), nullptr);
    // Checking the first row and confirming must pop back to the form. The form's customer gets
    // the key as its value and the desc as its label, and phone is back-filled from the row's
    // data.
    robot().tap(lookup->lookupCell()->checkButton(0));
    robot().tap(robot().findButton("确定"));
    robot().advance(1);
    ASSERT_TRUE(formIsTop());
    EXPECT_EQ(form_->data()["customer"], (Value{{"value", "c1"}, {"lbl", "客户一"}}));
    EXPECT_EQ(form_->data()["phone"], (Value{{"value", "110"}}));
    auto widget = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(-2));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->text(), "客户一") << "the row's own value widget shows the choice";
}

// A lookup with "lpst" "3" goes to the SlideUpLookup opener after only the layout call. The form
// stays on top and no list data is requested. With the opener cleared, the same tap shows the box.
TEST_F(LookupTapTest, TheSlideUpPickerGoesThroughTheRegistryAndIsABoxUntilItExists) {
    serveCustomers();
    pushForm(kOrder["data"]);
    const Value item = customerItem("4", R"({"lpst": "3"})");
    {
        EditorStandIns editors({DKFieldEditorKind::SlideUpLookup});
        auto cell = makeRow(item);
        DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(form_, cell, item, kOrder,
                                                                                       false);
        waitForReplies("getListConfig");
        ASSERT_EQ(editors.opened.size(), 1u);
        const DKFieldEditorContext& picker = editors.opened[0];
        EXPECT_EQ(picker.dataObjectName, "Customer");
        EXPECT_EQ(picker.listLayout, kCustomerLayout);
        EXPECT_EQ(picker.queryFilter, kFilter);
        EXPECT_EQ(picker.lookupBackFills, item["lpbf"]);
        EXPECT_EQ(picker.fieldName, "customer");
        EXPECT_EQ(picker.fieldData, kOrder["data"]["customer"]);
        EXPECT_EQ(picker.datas, kOrder["data"]);
        EXPECT_EQ(picker.valueField, cell->contentView()->viewWithTag(-2));
        EXPECT_TRUE(formIsTop()) << "the picker is a panel over the form";
        EXPECT_TRUE(server_.requestsFor("getListData").empty()) << "the picker asks for its list itself";
    }
    {
        NoEditors none;
        DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(form_, makeRow(item), item,
                                                                                       kOrder, false);
        robot().advance(1);
        EXPECT_EQ(alertMessage(), "在手机应用不支持此项操作!");
        EXPECT_TRUE(formIsTop());
    }
}

// Multi-lookup type "U" ignores the slide-up style: no registered editor is called, and the grid
// is pushed as for type "3".
TEST_F(LookupTapTest, AMultiLookupWithTheSlideUpStyleStillOpensTheGrid) {
    serveCustomers();
    pushForm(kOrder["data"]);
    EditorStandIns editors;
    const Value item = customerItem("U", R"({"lpst": "3"})");
    DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(form_, makeRow(item), item, kOrder,
                                                                                   false);
    waitForReplies("getListData");
    EXPECT_TRUE(editors.opened.empty());
    EXPECT_NE(std::dynamic_pointer_cast<LookupController>(nav_->topViewController()), nullptr);
}

}  // namespace
}  // namespace form_taps_test
