// The lookups of the demo server's orders form, driven as a user would over the demo data set:
// the customer's grid lookup (a tick on page 1, the commit and its back-fill), the multi-select
// lookup across pages, and the custom goods lookup. Screenshots of the screens go to
// <build>/demo-shots/lookup-grid-*.png.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../Classes/Lookup/LookupFixture.h"
#include "Classes/MainUI/UIController/List/Lookup/CustomLookupController.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupController.h"
#include "testing/BuildPaths.h"
#include "tools/demo-server/DemoData.h"

namespace lookup_test {

namespace {

// The demo data set read from the source tree, shared by the fixture and its DemoData.
const std::string kData = std::string(testing::sourceDir()) + "/tools/demo-server/data";

// Installs the demo data, logs in, and loads the SalesOrder edit form, whose items are indexed by
// field name for open. Tests push an order form and then open one field's lookup on it.
class DemoLookupTest : public LookupTest {
protected:
    void SetUp() override {
        data_.install(server_);
        LookupTest::SetUp();
        Value login = DravikServerDAO::sharedInstance().login_userId_password_imei_imsi_acode("demo", "demo", "demo123",
                                                                                              "7.0", "", "");
        ASSERT_TRUE(login.is_object()) << "the demo login";
        Value form = DravikServerDAO::sharedInstance().getFormConfig_layoutName_editable("SalesOrder", "edit", "1");
        // Keyed by the field's fld name; a repeated name would keep the last item.
        for (const Value& section : form.value("stn", Value::array()))
            for (const Value& item : section.value("item", Value::array()))
                items_[base::textAt(item["fld"], "name")] = item;
        ASSERT_EQ(items_.count("customer"), 1u) << "the orders form has the customer lookup";
        std::filesystem::create_directories(shots());
    }

    static std::filesystem::path shots() { return std::filesystem::path(testing::binaryDir()) / "demo-shots"; }

    void screenshot(const std::string& name) {
        robot().advance(1);
        std::string why;
        EXPECT_TRUE(robot().screenshot((shots() / name).string(), &why)) << why;
    }

    // Opens the lookup of the form's field `name` as the form-cell factory does.
    template <class Lookup>
    std::shared_ptr<Lookup> open(const std::string& name, std::shared_ptr<Lookup> lookup, const std::string& opt) {
        const Value& item = items_[name];
        const Value& fld = item["fld"];
        const Value backFills = item.value("lpbf", Value::array());
        if constexpr (std::is_same_v<Lookup, LookupController>) {
            const std::string robj = base::textAt(fld, "robj");
            lookup->setDataObjectName(robj);
            lookup->setListLayout(
                DravikServerDAO::sharedInstance().getListConfig_layoutName(robj, base::textAt(item, "lplyt")));
        } else {
            lookup->setLayoutName(base::textAt(item, "lplyt"));
        }
        lookup->setQueryFilter(DKLookupScreen::lookupQueryFilter(item.value("lpft", Value::array()), form_->data()));
        lookup->setPage(1);
        setUp(*lookup, name, fld, backFills);
        push(lookup);
        lookup->getDataFromServer();
        // asked_ counts the requests per operation, so each wait targets the next reply: opening
        // waits for reply 1, a nextPage for reply 2.
        waitForReplies(opt, ++asked_[opt]);
        return lookup;
    }

    void nextPage(const std::string& opt) {
        robot().pressBarItem("下页");
        waitForReplies(opt, ++asked_[opt]);
    }

    void commit() {
        robot().tap(robot().findButton("确定"));
        robot().advance(1);
    }

    demo::DemoData data_{kData};
    std::map<std::string, Value> items_;
    std::map<std::string, std::size_t> asked_;
};

// A new order; its region, when given, chooses the customers its lookup offers.
Value emptyOrder(const std::string& region = "") {
    // Every field starts blank so the test can see the back-fills; only the region, when given,
    // feeds the lookup's filter.
    return Value{{"no", {{"value", "SO20269999"}}}, {"region", {{"value", region}}},
                 {"customer", {{"value", ""}, {"lbl", ""}}}, {"phone", {{"value", ""}}},
                 {"address", {{"value", ""}}}, {"cc", {{"value", ""}, {"lbl", ""}}},
                 {"goods", {{"value", ""}, {"lbl", ""}}}};
}

TEST_F(DemoLookupTest, TheCustomerLookupPagesTheDemoCustomersAndFillsTheOrder) {
    pushForm(emptyOrder());
    auto lookup = open("customer", LookupController::create(), "getListData");
    auto request = server_.requestsFor("getListData").back().req;
    // With no region, the lpft filter still sends the city field with an empty value, and the page
    // travels as the string "1".
    EXPECT_EQ(request, json(R"({"dto": "Customer", "layout": "lookup",
                                "ft": [{"fld": "city", "type": "1", "value": ""}], "p": "1"})"));
    EXPECT_TRUE(robot().hasText("松溪茶业有限公司"));
    EXPECT_TRUE(robot().hasText("选择"));
    EXPECT_TRUE(robot().hasText("/3"));
    robot().tap(lookup->lookupCell()->checkButton(1));
    screenshot("lookup-grid-page1.png");

    // The ticked record is captured from the lookup cell so the form's back-fills can be compared
    // against its key, desc and data.
    const Value chosen = lookup->lookupCell()->aRecord();
    commit();
    ASSERT_TRUE(isTop(form_));
    EXPECT_EQ(form_->data()["customer"]["value"], chosen["key"]);
    EXPECT_EQ(form_->data()["customer"]["lbl"], chosen["desc"]);
    // The back-fill copies the record's phone and addr data into the order's phone and address
    // fields.
    EXPECT_EQ(form_->data()["phone"], chosen["data"]["phone"]);
    EXPECT_EQ(form_->data()["address"], chosen["data"]["addr"]);
    EXPECT_EQ(form_->calcs.size(), 1u);
}

// An order in 南平 offers the customers in 南平, on one page; the choice fills the order.
TEST_F(DemoLookupTest, TheOrdersRegionChoosesTheCustomersOffered) {
    pushForm(emptyOrder("南平"));
    auto lookup = open("customer", LookupController::create(), "getListData");
    // The order's region 南平 becomes the value of the city filter.
    EXPECT_EQ(server_.requestsFor("getListData").back().req["ft"],
              json(R"([{"fld": "city", "type": "1", "value": "南平"}])"));
    EXPECT_TRUE(robot().hasText("松溪茶业有限公司"));
    EXPECT_TRUE(robot().hasText("南平森林食品"));
    EXPECT_FALSE(robot().hasText("武夷山岩茶合作社"));
    // In the filtered list the second row is C007, as the expectations below confirm.
    robot().tap(lookup->lookupCell()->checkButton(1));
    commit();
    ASSERT_TRUE(isTop(form_));
    EXPECT_EQ(form_->data()["customer"]["value"], "C007");
    EXPECT_EQ(form_->data()["customer"]["lbl"], "南平森林食品");
    EXPECT_EQ(form_->data()["phone"]["value"], "0599-8300007");
}

TEST_F(DemoLookupTest, TheMultiSelectLookupKeepsTicksAcrossPages) {
    pushForm(emptyOrder());
    auto lookup = open("cc", LookupController::create(), "getListData");
    // Rows 0 and 2 of page 1 and row 1 of page 2 are ticked; valueBufferArray must still hold all
    // three after the page change.
    robot().tap(lookup->lookupCell()->checkButton(0));
    robot().tap(lookup->lookupCell()->checkButton(2));
    nextPage("getListData");
    robot().tap(lookup->lookupCell()->checkButton(1));
    EXPECT_TRUE(robot().hasText("厦门鹭岛贸易"));
    screenshot("lookup-grid-multi.png");
    const auto keys = lookup->valueBufferArray();
    ASSERT_EQ(keys.size(), 3u);
    commit();
    // The committed value joins the keys with commas in tick order.
    EXPECT_EQ(form_->data()["cc"]["value"], keys[0] + "," + keys[1] + "," + keys[2]);
    EXPECT_EQ(form_->data()["phone"], (Value{{"value", ""}})) << "a multiple choice back-fills nothing";
}

TEST_F(DemoLookupTest, TheGoodsLookupShowsTheCustomList) {
    pushForm(emptyOrder());
    // A custom lookup fetches through getCustomList, so its replies are counted under that
    // operation.
    auto lookup = open("goods", CustomLookupController::create(), "getCustomList");
    EXPECT_EQ(lookup->title(), "选择商品");
    EXPECT_TRUE(robot().hasText("白毫银针"));
    robot().tap(lookup->lookupCell()->checkButton(0));
    nextPage("getCustomList");
    robot().tap(lookup->lookupCell()->checkButton(2));
    screenshot("lookup-grid-custom.png");
    commit();
    // The two ticks from different pages end up in both value and lbl, joined by commas in the
    // same order.
    EXPECT_EQ(form_->data()["goods"], (Value{{"value", "G001,G008"}, {"lbl", "白毫银针,金骏眉"}}));
}

}  // namespace

}  // namespace lookup_test
