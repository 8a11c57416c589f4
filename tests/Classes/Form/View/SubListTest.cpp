// The view form's sub-lists: the section bar's tabs, each sub-list's records in the data grid with
// their row buttons, the sub-list buttons, rotation, replies of the wrong shape, and a view dump.
#include <gtest/gtest.h>

#include "FormViewFixture.h"
#include "Platform/UI/SegmentedControl.h"
#include "Shell/Automation/ViewDump.h"

using namespace formview_test;

namespace {

// Lists are taken as vectors: a braced list of one value passed as a `Value` would be that value
// under one compiler and a list of it under another.
Value delivery(const std::string& key, const std::string& goods, const std::string& qty,
               std::vector<Value> buttons = {}) {
    // Every delivery carries a memo value, so leaving the hidden memo column out of the grid is
    // actually tested.
    return subRecord(key, {{"goods", goods}, {"qty", qty}, {"memo", "备"}}, Value(std::move(buttons)));
}

Value deleteAction() { return Value{{"actionType", "delete"}}; }

// An order with two sub-lists: deliveries (goods, quantity; the memo column hidden) with row
// buttons "撤销" and "打印", and payments with none.
Value subListLayout() {
    // Setting "v" to false hides the memo column; the grid test expects only the goods and
    // quantity titles.
    Value hiddenMemo = item("memo", "备注");
    hiddenMemo["v"] = false;
    // "stn" holds the record's sections and "slc" the sub-lists. In "slc", "btn" holds the
    // sub-list buttons (lock needs authority, with auth_msg as its refusal) and "dbtn" holds the
    // row buttons. The section bar shows the form label plus one tab per sub-list.
    return Value{{"lbl", "订单"},
                 {"stn", {section("", {item("name", "名称")})}},
                 {"slc",
                  {Value{{"lbl", "发货"},
                         {"dto", "Delivery"},
                         {"item", {item("goods", "货品"), item("qty", "数量", "E"), hiddenMemo}},
                         {"btn", {button("add", "新增"), button("lock", "锁定", Value{{"auth", true}, {"auth_msg", "无权操作"}})}},
                         {"dbtn", {button("undo", "撤销"), button("print", "打印")}}},
                   Value{{"lbl", "付款"}, {"dto", "Payment"}, {"item", {item("amount", "金额", "E")}}}}}};
}

// The delivery buttons are taken as a Value, so a reply can pass a non-list (a plain string) to
// test replies of the wrong shape.
Value subListReplyWithButtons(std::vector<Value> deliveryRows, Value deliveryButtons) {
    Value reply = dataReply({{"name", text("华东")}});
    // The "sdata" entries are keyed by each sub-list's "dto"; payments always get the single
    // record "p1".
    reply["sdata"] = Value{{"Delivery", {{"rl", Value(std::move(deliveryRows))}, {"btn", std::move(deliveryButtons)}}},
                           {"Payment", {{"rl", {subRecord("p1", {{"amount", "5"}})}}}}};
    return reply;
}

Value subListReply(std::vector<Value> deliveryRows, std::vector<Value> deliveryButtons) {
    return subListReplyWithButtons(std::move(deliveryRows), Value(std::move(deliveryButtons)));
}

}  // namespace

TEST_F(FormViewTest, SubListTabsShowTheirRecordsInTheDataGrid) {
    serveForm(subListLayout(), subListReply({delivery("d1", "螺丝", "10"), delivery("d2", "螺母", "20")},
                                        {enabled("add", service("SADD")), enabled("lock", service("SLOCK"))}));
    auto form = openView();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->sectionBar());
    auto segments = form->sectionBar()->segmentedControl();
    // Three segments: the form's own label, then the two sub-lists.
    ASSERT_EQ(segments->numberOfSegments(), 3u);
    EXPECT_EQ(segments->titleForSegment(0), "订单");
    EXPECT_EQ(segments->titleForSegment(1), "发货");
    EXPECT_EQ(form->sectionBar()->tag(), -321);
    EXPECT_FALSE(form->rightBarButtonItem()) << "the form itself has no buttons";

    robot().tap("发货");
    robot().advance(1);
    EXPECT_EQ(form->tabIndex(), 1);
    auto grid = form->listCell();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->gridType(), "S");
    EXPECT_EQ(grid->frame(), form->tableview()->frame());
    EXPECT_EQ(grid->dataSource()->titles(), (std::vector<std::string>{"货品", "数量"})) << "the hidden column left out";
    ASSERT_EQ(grid->dataSource()->rowCount(), 2u);
    EXPECT_EQ(grid->dataSource()->data()[1], (std::vector<std::string>{"螺母", "20"}));
    // With two enabled sub-list buttons the bar shows one item, "操作...", which opens a sheet; with
    // a single button it shows that button's label, as the refresh test expects.
    EXPECT_EQ(form->rightBarButtonItemTitle(), "操作...");
    EXPECT_TRUE(robot().hasText("螺丝"));

    robot().tap("付款");
    robot().advance(1);
    ASSERT_TRUE(form->listCell());
    // Each tab switch builds a new grid and removes the earlier one from its superview.
    EXPECT_NE(form->listCell(), grid) << "a new grid per tab";
    EXPECT_FALSE(grid->superview()) << "the earlier grid is gone";
    EXPECT_FALSE(form->rightBarButtonItem()) << "no buttons for payments";

    robot().tap("订单");
    robot().advance(1);
    EXPECT_EQ(form->tabIndex(), 0);
    // Going back to the record tab leaves no grid, and the record's rows show again.
    EXPECT_FALSE(form->listCell());
    EXPECT_TRUE(robot().hasText("华东"));
}

TEST_F(FormViewTest, RowButtonsOfASubListRecord) {
    Value one = delivery("d1", "螺丝", "10", {enabled("undo", deleteAction())});
    Value two = delivery("d2", "螺母", "20", {enabled("undo", deleteAction()), enabled("print", service("SPRINT"))});
    serveForm(subListLayout(), subListReply({one, two}, {}));
    server_.reply("deleteData", FakeServer::Reply::success(Value{{"msg", "已撤销"}}));
    auto form = openView();
    ASSERT_TRUE(form);
    robot().tap("发货");
    robot().advance(1);

    // One button runs at once, as a record button with the record's key.
    robot().tap("螺丝");
    waitForReplies("deleteData");
    const Value sent = server_.requestsFor("deleteData").back().req;
    EXPECT_EQ(base::textAt(sent, "bty"), "list_rec");
    EXPECT_EQ(base::textAt(sent, "dto"), "Delivery");
    EXPECT_EQ(sent["keys"], Value::array({"d1"}));
    robot().answerAlert("确定");

    // Several are offered in a sheet.
    waitForReplies("getFormData", 2);
    robot().tap("发货");
    robot().advance(1);
    robot().tap("螺母");
    robot().advance(1);
    auto sheet = newestSheet();
    ASSERT_TRUE(sheet);
    // Row buttons are offered in the layout's "dbtn" order.
    EXPECT_EQ(sheet->title(), "请选择明细操作");
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "撤销");
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "打印");
}

TEST_F(FormViewTest, SubListButtonsRunWithTheSubListAndItsAuthority) {
    serveForm(subListLayout(), subListReply({delivery("d1", "螺丝", "10")},
                                        {enabled("add", service("SADD")), enabled("lock", service("SLOCK"))}));
    server_.reply("doServiceByRecord", FakeServer::Reply::success(Value{{"msg", "完成"}}));
    auto form = openView();
    ASSERT_TRUE(form);
    robot().tap("发货");
    robot().advance(1);

    robot().tap("操作...");
    auto sheet = newestSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "选择操作");
    // A button without authority is refused from the sheet too.
    sheet->clickButton(1);
    robot().advance(1);
    EXPECT_EQ(alertMessage(), "无权操作");
    EXPECT_TRUE(server_.requestsFor("doServiceByRecord").empty());
    robot().answerAlert("确定");

    robot().tap("操作...");
    newestSheet()->clickButton(0);
    waitForReplies("doServiceByRecord");
    const Value sent = server_.requestsFor("doServiceByRecord").back().req;
    EXPECT_EQ(base::textAt(sent, "bid"), "add");
    // A sub-list button is sent with bty "list_form" and the whole sub-list entry under "r", so
    // the first row's key is found at r[0].rl[0].
    EXPECT_EQ(base::textAt(sent, "bty"), "list_form");
    EXPECT_EQ(base::textAt(sent, "dto"), "Delivery");
    EXPECT_EQ(base::textAt(sent["r"][0]["rl"][0], "key"), "d1") << "the sub-list's whole entry";
}

TEST_F(FormViewTest, ARefreshKeepsTheTabOnScreenWithItsButtons) {
    serveForm(subListLayout(), subListReply({delivery("d1", "螺丝", "10")}, {enabled("add", service("SADD"))}));
    auto form = openView();
    ASSERT_TRUE(form);
    robot().tap("发货");
    robot().advance(1);
    EXPECT_EQ(form->rightBarButtonItemTitle(), "新增");

    // The reload returns a second row; the check is that the grid and bar buttons follow the tab
    // still on screen.
    server_.reply("getFormData", FakeServer::Reply::success(subListReply(
                                     {delivery("d1", "螺丝", "10"), delivery("d3", "垫片", "5")}, {enabled("add", service("SADD"))})));
    form->getDataFromServer();
    waitForReplies("getFormData", 2);
    EXPECT_EQ(form->tabIndex(), 1);
    ASSERT_TRUE(form->listCell());
    EXPECT_EQ(form->listCell()->dataSource()->rowCount(), 2u) << "the grid shows the new reply";
    EXPECT_EQ(form->rightBarButtonItemTitle(), "新增") << "the buttons are those of the tab shown";
}

TEST_F(FormViewTest, AfterATurnTheSectionBarIsPlacedForItsSegments) {
    serveForm(subListLayout(), subListReply({delivery("d1", "螺丝", "10")}, {}));
    auto form = openView();
    ASSERT_TRUE(form);
    robot().tap("发货");
    robot().advance(1);
    robot().rotate(ui::DeviceOrientation::LandscapeLeft);
    robot().advance(1);
    const double W = form->width();
    // In landscape the form is wider than 320 points, so the width checks below really exercise
    // the new layout.
    ASSERT_GT(W, 320);
    EXPECT_EQ(form->sectionBar()->frame().width(), W);
    // The bar's scroll view is expected where scrollFrame places it for three segments at the new
    // width.
    EXPECT_EQ(form->sectionBar()->scrollView()->frame(), DKSectionBar::scrollFrame(W, 3));
    ASSERT_TRUE(form->listCell());
    EXPECT_EQ(form->listCell()->frame().width(), W) << "the grid is rebuilt across the new width";
}

TEST_F(FormViewTest, RepliesOfTheWrongShapeSkipWhatTheyCannotGive) {
    const Value layout = subListLayout();
    Value oddLayout = layout;
    // The sub-lists mix a string, a number and an entry with no dto before one valid sub-list, and
    // the sections include entries that are not items.
    oddLayout["slc"] = Value::array({"文字", 7, Value{{"lbl", "无对象"}}, layout["slc"][0]});
    oddLayout["stn"] = Value::array({Value{{"lbl", "甲"}, {"item", {"x", 3, item("name", "名称")}}}, "乙"});
    struct Case {
        const char* what;
        Value layout;
        Value reply;
    };
    const Case cases[] = {
        {"no data", layout, Value{{"sdata", {{"Delivery", {{"rl", {delivery("d1", "螺丝", "1")}}}}}}}},
        {"data a list", layout, Value{{"data", {1, 2}}, {"sdata", "x"}}},
        {"entries of the wrong types", layout,
         Value{{"data", {{"name", "华东"}}}, {"btn", "x"}, {"csty", 3}, {"sdata", {{"Delivery", {{"rl", {1, "r"}}, {"btn", 4}}}}}}},
        {"no sdata", layout, dataReply({{"name", text("华东")}})},
        {"rows not a list", layout, Value{{"data", Value::object()}, {"sdata", {{"Delivery", {{"rl", "r"}}}}}}},
        {"sub-lists and sections of the wrong shape", oddLayout, subListReplyWithButtons({delivery("d1", "螺丝", "1")}, "b")},
        {"files of the wrong shape", Value{{"lbl", "x"}, {"stn", {section("", {item("f", "附件", "Y"), item("p", "图", "S")})}}},
         dataReply({{"f", Value{{"fi", "a"}}}, {"p", Value{{"fi", {1, Value{{"fname", 2}}}}}}})},
    };
    // Counts every getFormData request made so far; each case opens one more form and waits until
    // the total reaches n.
    std::size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serveForm(c.layout, c.reply);
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
            Value{{"actionType", "forward_view"}, {"dto", "Order"}, {"lytn", "odd" + std::to_string(n)}}, nullptr,
            std::nullopt, nav_);
        waitForReplies("getFormData", ++n);
        auto form = std::dynamic_pointer_cast<ViewFormController>(nav_->topViewController());
        ASSERT_TRUE(form);
        // Builds every row's cell; the texts themselves are not checked, only that building the
        // rows goes through.
        rowTexts(*form->tableview());
        // A form with no section bar has one tab.
        const int tabs = form->sectionBar() ? static_cast<int>(form->sectionBar()->segmentedControl()->numberOfSegments()) : 1;
        // Each tab is shown, then its action sheet is requested; any sheet is removed before the
        // next tab, so sheets do not pile up.
        for (int k = 0; k < tabs; ++k) {
            form->onFormSelected(k);
            robot().advance(0.5);
            form->selectAction();
            ui::ActionSheet::removeAll();
        }
        form->onFormSelected(0);
        // None of these malformed replies may raise an alert; the message is printed if one does.
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << alertMessage();
        nav_->popViewController(false);
        robot().advance(1);
    }
}

TEST_F(FormViewTest, ViewDumpOfAFormWithItsSubList) {
    serveForm(subListLayout(), subListReply({delivery("d1", "螺丝", "10"), delivery("d2", "螺母", "20")},
                                        {enabled("add", service("SADD"))}));
    auto form = openView();
    ASSERT_TRUE(form);
    robot().tap("发货");
    robot().advance(1);
    const std::string path = std::string(testing::sourceDir()) + "/tests/Classes/Form/View/dumps/sublist.dump";
    // The client view's dump is compared with the saved file; comparison.message is printed when
    // they differ.
    auto comparison = automation::compareDump(automation::dumpView(*form->clientView(), {true, 6}), path);
    EXPECT_TRUE(comparison) << comparison.message;
}
