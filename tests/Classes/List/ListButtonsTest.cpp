// Row and list buttons of the grid list, dispatched with their parameters, and multi-select.
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "Platform/UI/Button.h"

using namespace list_test;

namespace {

Value service(const std::string& sid) { return Value{{"actionType", "biz_service"}, {"sid", sid}}; }

// The row buttons the layout configures ("dbtn") and the ones each record enables.
Value rowButtonLayout(Value extra = Value::object()) {
    Value layout = customerLayout();
    // The third button is locked: "auth" with "auth_msg" gives the message shown instead of
    // running.
    layout["dbtn"] = Value::array({{{"id", "svc"}, {"lbl", "审核"}},
                                   {{"id", "void"}, {"lbl", "作废"}, {"cfmi", "确定作废？"}},
                                   {{"id", "lock"}, {"lbl", "锁定"}, {"style", {{"auth", true}, {"auth_msg", "无权操作"}}}}});
    // Keys of extra replace any the customer layout already has.
    for (auto it = extra.begin(); it != extra.end(); ++it) layout[it.key()] = it.value();
    return layout;
}

// Its id matches a layout button; its url names service "S-" plus the id, so each request shows
// which was run.
Value enabled(const std::string& id) { return Value{{"id", id}, {"url", service("S-" + id)}}; }

// Four records: one button, two buttons (one asking first), a locked button, none.
Value fourRecords() {
    return Value::array({record("k0", {{"name", "甲"}}, Value::array({enabled("svc")})),
                         record("k1", {{"name", "乙"}}, Value::array({enabled("svc"), enabled("void")})),
                         record("k2", {{"name", "丙"}}, Value::array({enabled("lock")})),
                         record("k3", {{"name", "丁"}})});
}

}  // namespace

class ListButtonsTest : public ListTest {
protected:
    // One page ("tp" 1) with listButtons as the list's buttons; every service succeeds with code
    // "0" and a message the test must dismiss.
    void serve(Value layout, Value records, Value listButtons = Value::array()) {
        server_.reply("getListConfig", FakeServer::Reply::success(layout));
        server_.reply("getListData",
                      FakeServer::Reply::success(Value{{"rl", records}, {"tp", 1}, {"btn", listButtons}}));
        server_.reply("doServiceByRecord", FakeServer::Reply::envelope("0", "已完成", Value::object()));
    }
    std::vector<Value> serviceRequests() const {
        std::vector<Value> out;
        for (const auto& r : server_.requestsFor("doServiceByRecord")) out.push_back(r.req);
        return out;
    }
    // An ASSERT failing here leaves only this helper, so the calling test goes on.
    void tapRow(const std::shared_ptr<ListController>& list, std::size_t row) {
        auto views = list->listCell()->viewsOfRow(row);
        ASSERT_FALSE(views.empty());
        robot().tap(views.back());
    }
    // The topmost sheet's title then its button titles in order, or empty when none is up, so a
    // whole sheet compares at once.
    std::vector<std::string> sheetTitles() const {
        std::vector<std::string> out;
        auto sheets = ui::ActionSheet::visibleSheets();
        if (sheets.empty()) return out;
        out.push_back(sheets.back()->title());
        for (int i = 0; i < sheets.back()->numberOfButtons(); ++i) out.push_back(sheets.back()->buttonTitleAtIndex(i));
        return out;
    }
};

TEST_F(ListButtonsTest, RowButtonsRunAtOnceFromTheSheetOrNotAtAll) {
    serve(rowButtonLayout(), fourRecords());
    auto list = openList();
    // Rebuilt for comparing: requests must carry the records exactly as served.
    const Value records = fourRecords();

    // One button: runs at once, with the record.
    tapRow(list, 0);
    // A single enabled button runs with no sheet: bid is the layout id, sid its url service, r the
    // one tapped record.
    robot().waitForRequests(server_, "doServiceByRecord", 1);
    EXPECT_EQ(serviceRequests().back(), (Value{{"bid", "svc"},
                                               {"bty", "list_rec"},
                                               {"dto", "Customer"},
                                               {"r", Value::array({records[0]})},
                                               {"sid", "S-svc"}}));
    robot().waitFor([] { return !ui::AlertView::visibleAlerts().empty(); }, "the server's message");
    robot().answerAlert("确定");
    // The list is asked for again after the service: its rows are taken anew before the next tap.
    waitForPage(list, 2);

    // Two buttons: the sheet; "取消" runs nothing; the one that asks first runs once confirmed.
    tapRow(list, 1);
    // Two enabled buttons: a sheet in layout order with a cancel last.
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{"请选择明细操作", "审核", "作废", "取消"}));
    robot().answerAlert("取消");
    robot().advance(1);
    // Still one request: cancelling ran nothing.
    EXPECT_EQ(serviceRequests().size(), 1u);
    tapRow(list, 1);
    // 作废 has a "cfmi", so its text first shows as an alert title and the service runs only after
    // 确定.
    robot().answerAlert("作废");
    ASSERT_FALSE(ui::AlertView::visibleAlerts().empty());
    EXPECT_EQ(ui::AlertView::visibleAlerts().back()->title(), "确定作废？");
    robot().answerAlert("确定");
    robot().waitForRequests(server_, "doServiceByRecord", 2);
    EXPECT_EQ(serviceRequests().back()["bid"], "void");
    EXPECT_EQ(serviceRequests().back()["r"], Value::array({records[1]}));
    robot().waitFor([] { return !ui::AlertView::visibleAlerts().empty(); }, "the server's message");
    robot().answerAlert("确定");
    // The third list request: the first page plus one after each service.
    waitForPage(list, 3);

    // A locked button shows its message and does not run; a row without buttons does nothing.
    tapRow(list, 2);
    // The locked button shows its auth_msg under the standard title and sends nothing; the count
    // stays at 2.
    ASSERT_FALSE(ui::AlertView::visibleAlerts().empty());
    EXPECT_EQ(ui::AlertView::visibleAlerts().back()->title(), "消息提示");
    EXPECT_EQ(ui::AlertView::visibleAlerts().back()->message(), "无权操作");
    robot().answerAlert("确定");
    tapRow(list, 3);
    robot().tapAt(ui::Point{160, 500});  // below the last row
    robot().advance(1);
    // Neither the empty row nor the space below the rows raises a sheet or an alert.
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_EQ(serviceRequests().size(), 2u);
}

TEST_F(ListButtonsTest, ListButtonsFromTheTitleBarSheetAndTheBarAtTheFoot) {
    // "button_location" "W" moves 汇总 to a bar at the foot; the other two stay in the title bar's
    // sheet.
    Value layout = customerLayout();
    layout["btn"] = Value::array({{{"id", "exp"}, {"lbl", "导出"}},
                                  {{"id", "add"}, {"lbl", "新增"}},
                                  {{"id", "sum"}, {"lbl", "汇总"}, {"style", {{"button_location", "W"}}}}});
    serve(layout, fourRecords(), Value::array({enabled("exp"), enabled("add"), enabled("sum")}));
    auto list = openList();

    ASSERT_TRUE(list->withFormBar());
    EXPECT_EQ(list->withFormBar()->tag(), ListController::kWithFormBarTag);
    // The foot bar is 44 high at the bottom of the 568-point screen.
    EXPECT_EQ(list->withFormBar()->frame(), (ui::Rect{0, 568 - 44, 320, 44}));
    EXPECT_EQ(list->listCell()->frame().maxY(), 568 - 44) << "the grid ends above the bar";

    robot().tap("操作");
    // 操作 opens a sheet of the remaining list buttons with a cancel last.
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{"选择操作", "导出", "新增", "取消"}));
    robot().answerAlert("新增");
    robot().waitForRequests(server_, "doServiceByRecord", 1);
    // List buttons send "list_form" with an empty record list, unlike a row button's "list_rec"
    // with its record.
    EXPECT_EQ(serviceRequests().back(), (Value{{"bid", "add"},
                                               {"bty", "list_form"},
                                               {"dto", "Customer"},
                                               {"r", Value::array()},
                                               {"sid", "S-add"}}));
    robot().waitFor([] { return !ui::AlertView::visibleAlerts().empty(); }, "the server's message");
    robot().answerAlert("确定");

    // The foot bar's button runs at once, also as "list_form".
    robot().tap("汇总");
    robot().waitForRequests(server_, "doServiceByRecord", 2);
    EXPECT_EQ(serviceRequests().back()["bid"], "sum");
    EXPECT_EQ(serviceRequests().back()["bty"], "list_form");
    robot().waitFor([] { return !ui::AlertView::visibleAlerts().empty(); }, "the server's message");
    robot().answerAlert("确定");
}

TEST_F(ListButtonsTest, OneListButtonTakesTheTitleAndRunsAtOnce) {
    Value layout = customerLayout();
    layout["btn"] = Value::array({{{"id", "exp"}, {"lbl", "导出"}}});
    serve(layout, fourRecords(), Value::array({enabled("exp")}));
    auto list = openList();
    // With one list button there is no sheet: it takes the right bar item's title and a tap runs
    // it directly.
    EXPECT_EQ(list->rightBarButtonItemTitle(), "导出");
    robot().tap("导出");
    robot().waitForRequests(server_, "doServiceByRecord", 1);
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());
    robot().waitFor([] { return !ui::AlertView::visibleAlerts().empty(); }, "the server's message");
    robot().answerAlert("确定");
}

TEST_F(ListButtonsTest, MultiSelectSendsTheTickedRecordsInTheOrderTicked) {
    // The layout also asks for a fixed first column; the 48-point check column takes the left
    // place instead.
    Value layout = rowButtonLayout(Value{{"msel", true}, {"csty", {{"firstcolumn", 1}}}});
    layout["btn"] = Value::array({{{"id", "exp"}, {"lbl", "导出"}}});
    serve(layout, fourRecords(), Value::array({enabled("exp")}));
    auto list = openList();
    auto grid = list->listCell();
    EXPECT_TRUE(grid->isMsel());
    EXPECT_FALSE(grid->isFirstColumnFixed()) << "multi-select has no fixed first column";
    EXPECT_EQ(grid->cellWidth(), 48);

    // Check boxes are tagged 100 plus the row index, and −1 for the header box; ticked means
    // showing selected.png.
    auto check = [&](int tag) { return std::dynamic_pointer_cast<ui::Button>(list->listCell()->viewWithTag(tag)); };
    auto ticked = [&](int tag) {
        auto b = check(tag);
        return b && b->currentImage() && b->currentImage()->name() == "selected.png";
    };
    // Ticked out of row order, 2 then 0; the request below must list the records in that order.
    robot().tap(check(102));
    robot().tap(check(100));
    EXPECT_TRUE(ticked(102));
    EXPECT_TRUE(ticked(100));
    EXPECT_FALSE(ticked(-1));

    // Reappearing rebuilds the grid; the ticks follow the selection.
    list->viewWillAppear(false);
    EXPECT_NE(list->listCell(), grid);
    EXPECT_TRUE(ticked(102));
    EXPECT_FALSE(ticked(101));

    robot().tap("导出");
    robot().waitForRequests(server_, "doServiceByRecord", 1);
    const Value records = fourRecords();
    EXPECT_EQ(serviceRequests().back()["r"], Value::array({records[2], records[0]}));
    robot().waitFor([] { return !ui::AlertView::visibleAlerts().empty(); }, "the server's message");
    robot().answerAlert("确定");
    // After the service the list is asked for again, which empties the selection.
    waitForPage(list, 2);
    EXPECT_EQ(list->state()->selectionCount(), 0u);
    EXPECT_FALSE(ticked(100));

    // The header box ticks every row, and then none.
    robot().tap(check(-1));
    EXPECT_TRUE(ticked(-1));
    EXPECT_TRUE(ticked(101));
    EXPECT_EQ(list->state()->selectionCount(), 4u);
    robot().tap(check(-1));
    EXPECT_FALSE(ticked(-1));
    EXPECT_FALSE(ticked(100));
    EXPECT_EQ(list->state()->selectionCount(), 0u);

    // Every row ticked by hand ticks the header; any request empties the selection.
    for (int t = 100; t < 104; ++t) robot().tap(check(t));
    EXPECT_TRUE(ticked(-1));
    // The selection empties as the request is made, before its reply; waiting for the third page
    // leaves no reply in flight.
    list->getDataFromServer();
    EXPECT_EQ(list->state()->selectionCount(), 0u);
    EXPECT_FALSE(ticked(100));
    waitForPage(list, 3);
}
