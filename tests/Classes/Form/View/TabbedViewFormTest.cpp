// The tabbed view form (no action opens it, so it is set up as the dispatcher sets up a view
// form): the tab bar with its badges, hidden fields, the record's rows, the sub-lists' cards and
// their row buttons, and the card geometry of a picture field.
#include <gtest/gtest.h>

#include "FormViewFixture.h"
#include "Platform/UI/TabBarController.h"

using namespace formview_test;

namespace {

Value tabbedLayout() {
    return Value{{"lbl", "订单"},
                 {"stn", {section("基本", {item("name", "名称"), item("secret", "密级"), item("phone", "电话", "9")})}},
                 {"slc",
                  {Value{{"lbl", "发货"},
                         {"dto", "Delivery"},
                         {"item", {item("goods", "货品")}},
                         {"dbtn", {button("undo", "撤销"), button("print", "打印")}}},
                   Value{{"lbl", "付款"}, {"dto", "Payment"}, {"item", {item("amount", "金额", "E")}}}}}};
}

Value tabbedReply(int deliveries) {
    Value reply = dataReply({{"name", text("华东")}, {"secret", Value{{"value", "绝密"}, {"v", false}}}, {"phone", text("123")}});
    Value rows = Value::array();
    for (int i = 0; i < deliveries; ++i) {
        const std::string key = "d" + std::to_string(i);
        Value buttons = Value::array({enabled("undo", Value{{"actionType", "delete"}})});
        if (i == 1) buttons.push_back(enabled("print", service("SPRINT")));
        rows.push_back(subRecord(key, {{"goods", "货" + std::to_string(i)}}, buttons));
    }
    reply["sdata"] = Value{{"Delivery", {{"rl", rows}}}, {"Payment", {{"rl", Value::array()}}}};
    return reply;
}

}  // namespace

TEST_F(FormViewTest, TabbedFormHasATabPerSubListWithItsCount) {
    auto form = openTabbed(tabbedLayout(), tabbedReply(12));
    auto bar = form->tabBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->tag(), -200);
    EXPECT_EQ(bar->frame(), (ui::Rect{0, form->height() - 49, form->width(), 49}));
    ASSERT_EQ(bar->items().size(), 3u);
    EXPECT_EQ(bar->items()[0]->title(), "订单");
    EXPECT_EQ(bar->items()[1]->title(), "发货");
    EXPECT_EQ(bar->items()[1]->tag(), 1);
    EXPECT_EQ(bar->items()[1]->badgeValue(), std::optional<std::string>("12"));
    EXPECT_FALSE(bar->items()[2]->badgeValue()) << "an empty sub-list has no badge";

    // The record's tab: hidden fields stay hidden, every row 44 points.
    auto& table = *form->tableview();
    EXPECT_EQ(rowTexts(table), (std::vector<std::string>{"名称|华东", "电话|123"}));
    EXPECT_EQ(rowHeight(table, {0, 1}), 44);
    EXPECT_EQ(table.delegate()->tableView_heightForHeaderInSection(table, 0).value_or(-1), 30)
        << "a single section keeps its header";

    robot().selectRow(0, 1, form->tableview());
    robot().advance(1);
    auto sheet = newestSheet();
    ASSERT_TRUE(sheet) << "the phone row opens its viewer";
    EXPECT_EQ(sheet->title(), "请选择操作");
}

TEST_F(FormViewTest, TabbedFormShowsSubListsAsCardsWithTheirRowButtons) {
    auto form = openTabbed(tabbedLayout(), tabbedReply(2));
    server_.reply("deleteData", FakeServer::Reply::success(Value{{"msg", "已撤销"}}));
    ASSERT_TRUE(form->tabBar());
    form->tabBar()->tapItem(1);
    robot().advance(1);
    EXPECT_EQ(form->tabIndex(), 1);
    auto& table = *form->tableview();
    ASSERT_EQ(table.numberOfSections(), 1);
    ASSERT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_TRUE(robot().hasText("货1"));

    // One row button runs at once; several are offered in a sheet.
    robot().selectRow(0, 0, form->tableview());
    waitForReplies("deleteData");
    const Value sent = server_.requestsFor("deleteData").back().req;
    EXPECT_EQ(base::textAt(sent, "bty"), "list_rec");
    EXPECT_EQ(base::textAt(sent, "dto"), "Delivery");
    EXPECT_EQ(sent["keys"], Value::array({"d0"}));
    robot().answerAlert("确定");
    robot().advance(1);

    form->tabBar()->tapItem(1);
    robot().advance(1);
    robot().selectRow(0, 1, form->tableview());
    robot().advance(1);
    auto sheet = newestSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "请选择明细操作");
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "打印");

    form->tabBar()->tapItem(0);
    robot().advance(1);
    EXPECT_EQ(form->tabIndex(), 0);
    EXPECT_EQ(rowTexts(*form->tableview()).front(), "名称|华东");
}

TEST_F(FormViewTest, TabbedFormGeometry) {
    // Without sub-lists: no tab bar, a plain read-only form.
    Value plain{{"lbl", "客户"}, {"stn", {section("", {item("name", "名称")})}}};
    auto form = openTabbed(plain, dataReply({{"name", text("华东")}}));
    EXPECT_FALSE(form->tabBar());
    EXPECT_EQ(rowTexts(*form->tableview()), (std::vector<std::string>{"名称|华东"}));
    EXPECT_EQ(form->tableview()->frame().maxY(), form->height());

    // A picture field 400 points wide on a 320-point screen: scaled in proportion, no room left.
    Value pictures = tabbedLayout();
    pictures["slc"][0]["item"].push_back(item("photo", "照片", "S"));
    Value reply = tabbedReply(1);
    reply["sdata"]["Delivery"]["rl"][0]["data"]["photo"] =
        Value{{"fi", Value::array()}, {"style", {{"width", 400}, {"height", 200}}}};
    auto cards = openTabbed(pictures, reply);
    cards->tabBar()->tapItem(1);
    robot().advance(1);
    EXPECT_EQ(cards->imageWidth(), 320);
    EXPECT_EQ(cards->imageHeight(), 160);
    EXPECT_EQ(cards->cellWidth(), 0);
}
