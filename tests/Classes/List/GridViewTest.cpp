// The grid as the user sees it: its panes and header in portrait and landscape (view dumps), the
// header travelling with a sideways drag, the search and the way back, and the custom list grid.
#include <gtest/gtest.h>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/MainUI/UIController/List/Grid/CustomListCell.h"
#include "ListFixture.h"
#include "Shell/Automation/ViewDump.h"

using namespace list_test;

namespace {

std::string dumpPath(const std::string& name) {
    return std::string(testing::sourceDir()) + "/tests/Classes/List/dumps/" + name;
}

// Three columns whose first record asks for 200, 100 and 60 points on a 320-point screen.
Value wideLayout() {
    // "firstcolumn" 1 in "csty" fixes the first column; the "H" column's cells can carry icons.
    return Value{{"lbl", "订单"},
                 {"csty", {{"firstcolumn", 1}}},
                 {"item", {item("name", "客户"), item("state", "状态", "H"), item("amount", "金额", "E")}}};
}

// The style widths are percentages of the 320-point screen: 62.5, 31.25 and 18.75 ask for 200, 100
// and 60 points.
Value wideRecord(const std::string& key, const std::string& name, const std::string& state, const std::string& amount) {
    Value r = record(key, {{"name", name}, {"state", state}, {"amount", amount}});
    r["data"]["name"]["style"] = Value{{"width", 62.5}};
    r["data"]["state"]["style"] = Value{{"width", 31.25}};
    r["data"]["amount"]["style"] = Value{{"width", 18.75}, {"font_color", "0000FF"}};
    return r;
}

}  // namespace

TEST_F(ListTest, GridGeometryInPortraitAndLandscape) {
    // Set before anything is served, since useConstants starts the client again.
    useConstants(Value{{"needScreenVHChange", true}});
    server_.reply("getListConfig", FakeServer::Reply::success(wideLayout()));
    server_.reply("getListData",
                  FakeServer::Reply::success(Value{{"rl",
                                                    {wideRecord("1", "华东贸易", "已发货::1.png", "12.5"),
                                                     wideRecord("2", "西南物流", "紧急::1.png,2.png", "7")}},
                                                   {"tp", 1}}));
    auto list = openList();
    automation::DumpOptions options{true, 5};
    auto portrait = automation::compareDump(automation::dumpView(*list->listCell(), options), dumpPath("grid-portrait.dump"));
    EXPECT_TRUE(portrait) << portrait.message;
    EXPECT_EQ(list->listCell()->cellWidth(), 160) << "200 cut to half of 320";

    // In landscape the fixed column is cut to a third of 568, about 189.33, instead of a half.
    robot().rotate(ui::DeviceOrientation::LandscapeLeft);
    robot().advance(1);
    ASSERT_EQ(list->listCell()->frame().width(), 568);
    auto landscape = automation::compareDump(automation::dumpView(*list->listCell(), options), dumpPath("grid-landscape.dump"));
    EXPECT_TRUE(landscape) << landscape.message;
    EXPECT_NEAR(list->listCell()->cellWidth(), 568.0 / 3, 1e-9) << "200 cut to a third of 568";
}

TEST_F(ListTest, TheHeaderTravelsWithASidewaysDrag) {
    // Emptying "csty" unfixes the first column, so all three columns scroll in vRight.
    Value layout = wideLayout();
    layout["csty"] = Value::object();
    server_.reply("getListConfig", FakeServer::Reply::success(layout));
    Value rows = Value::array();
    for (int i = 0; i < 3; ++i) rows.push_back(wideRecord(std::to_string(i), "客户" + std::to_string(i), "正常", "1"));
    server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", rows}, {"tp", 1}}));
    auto list = openList();
    auto grid = list->listCell();
    ASSERT_EQ(grid->vRight()->contentSize().width, 354) << "198 + 99 + 57: wider than the screen";

    // The run loop is advanced after the drag so the offsets are read once it has settled.
    robot().drag(grid->vRight(), -100, 0);
    robot().advance(2);
    const double offset = grid->vRight()->contentOffset().x;
    EXPECT_GT(offset, 0);
    EXPECT_EQ(grid->vTopRight()->bounds().origin.x, offset) << "the header shows the columns the body shows";
    EXPECT_EQ(grid->vRight()->superview(), grid->vLeft()) << "back in the vertical pane at rest";
    EXPECT_EQ(grid->vTopRight()->superview().get(), grid.get());
    EXPECT_EQ(grid->vRight()->contentOffset().y, 0);
}

namespace {
// Stands in for the query screen: notes what the list hands it.
class FakeQuery : public DKViewController, public DKQueryScreen {
public:
    // The list's calls are kept as text in the order made, so one comparison checks what was
    // handed over and when.
    std::vector<std::string> calls;
    void setDataObjectName(const std::string&) override {}
    void setLayoutName(const std::string&) override {}
    void setListLayout(const Value& layout) override { calls.push_back("layout " + base::textAt(layout, "lbl")); }
    void setQueryFilter(const Value& filter) override { calls.push_back("filter " + base::toJson(filter)); }
    void setQueryFirst(bool on) override { calls.push_back(std::string("first ") + (on ? "1" : "0")); }
    void setReportDefId(const std::string&) override {}
};
}  // namespace

TEST_F(ListTest, SearchOpensTheQueryScreenAndBackSkipsTheOneThatOpenedTheList) {
    // The real class is taken out so the fake can take its name, and is put back at the end for
    // later tests.
    std::unique_ptr<DKClass> real = DKClassRegistry::shared().takeClass("QueryController");
    DKClassRegistrar<FakeQuery>("QueryController", [](int) -> std::shared_ptr<DKViewController> {
        return std::make_shared<FakeQuery>();
    });
    Value layout = customerLayout();
    layout["item"][0]["qmode"] = 2;
    serveList(layout, 3, 2);
    auto list = openList();
    // The filter set here reaches the query screen as JSON, after the layout and before the
    // query-first flag, which is off.
    list->setQueryFilter(Value::array({{{"fld", "name"}, {"type", 2}, {"value", "华"}}}));
    list->search(*list->pageBar()->items().back());  // the bar's last item, the magnifier
    auto query = std::dynamic_pointer_cast<FakeQuery>(nav_->topViewController());
    ASSERT_TRUE(query);
    EXPECT_EQ(query->calls, (std::vector<std::string>{"layout 客户", "filter [{\"fld\":\"name\",\"type\":2,\"value\":\"华\"}]",
                                                      "first 0"}));

    // A list opened from a query screen: back goes to the screen below the query.
    auto root = nav_->viewControllers().front();
    // The query between root and list stands for a list opened from a query screen; back must pop
    // both, leaving the root.
    nav_->setViewControllers({root, query, list}, false);
    robot().advance(1);
    robot().tap("返回");
    robot().advance(1);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    EXPECT_EQ(nav_->topViewController(), root);

    DKClassRegistry::shared().unregisterClass("QueryController");
    if (real) DKClassRegistry::shared().putClass(std::move(real));
}

TEST_F(ListTest, CustomListGridRunsTheRecordsOwnButtons) {
    auto model = DataGridComponentDataSource::create();
    model->setTitles({"名称:-:FF0000", "金额"});
    model->setColumnWidth({"100", "80"});
    model->setFieldTypes({"A", "E"});
    model->setData({{"甲", "1.5"}, {"乙", "2:-:0000FF"}, {"丙", "3"}});
    auto grid = CustomListCell::initWithFrame_data_gridType(ui::Rect{0, 64, 320, 300}, model, "L");
    // 100 + 80 = 180 of 320 leaves 140, 70 to each column; the widths are rewritten as
    // std::to_string of a double, hence the six decimals.
    EXPECT_EQ(model->columnWidth()[0], "170.000000") << "the spare 140 points shared evenly";
    // A record button running the service named by its id; its style can lock it with "auth" and
    // "auth_msg".
    auto svc = [](const std::string& id, const std::string& lbl, Value style = Value::object()) {
        return Value{{"id", id}, {"lbl", lbl}, {"style", style}, {"url", {{"actionType", "biz_service"}, {"sid", id}}}};
    };
    Value rl = Value::array({record("a", {{"name", "甲"}}, Value::array({svc("one", "审核")})),
                             record("b", {{"name", "乙"}}, Value::array({svc("x", "一"), svc("y", "二"), svc("z", "三")})),
                             record("c", {{"name", "丙"}}, Value::array({svc("no", "锁", {{"auth", true}, {"auth_msg", "不可"}})}))});
    grid->setListData(Value{{"rl", rl}});
    grid->setDataObjectName("Custom");
    auto screen = nav_->topViewController();
    grid->setViewController(screen);
    clientViewOf(*screen)->addSubview(grid);
    server_.reply("doServiceByRecord", FakeServer::Reply::envelope("0", "好", Value::object()));
    robot().advance(1);

    // Text cells: one 7-point pad, after the number, before the text.
    auto number = grid->vRightContent()->viewWithTag(grid::textTag(1, 1));
    ASSERT_TRUE(number);
    // Row 1, column 1: x 170 where the column starts, y 40, width 150 − 8 = 142; its pad follows
    // at 170 + 142 = 312.
    EXPECT_EQ(number->frame(), (ui::Rect{170, 40, 142, 39}));
    EXPECT_EQ(grid->vRightContent()->viewWithTag(grid::leftPadTag(1, 1))->frame(), (ui::Rect{312, 40, 7, 39}));

    // Row 1's three buttons give a sheet of 4, row 2's only button is locked and shows its
    // auth_msg, and row 0's single button runs at once.
    robot().tap(grid->viewsOfRow(1).back());
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1u);
    EXPECT_EQ(ui::ActionSheet::visibleSheets().back()->numberOfButtons(), 4);
    robot().answerAlert("取消");
    robot().tap(grid->viewsOfRow(2).back());
    ASSERT_FALSE(ui::AlertView::visibleAlerts().empty());
    EXPECT_EQ(ui::AlertView::visibleAlerts().back()->message(), "不可");
    robot().answerAlert("确定");
    robot().tap(grid->viewsOfRow(0).back());
    robot().waitForRequests(server_, "doServiceByRecord", 1);
    // bid and sid are the button id, "list_rec" marks a row button, dto is the name set above and
    // r the tapped record alone.
    EXPECT_EQ(server_.requestsFor("doServiceByRecord").back().req,
              (Value{{"bid", "one"}, {"bty", "list_rec"}, {"dto", "Custom"}, {"r", Value::array({rl[0]})}, {"sid", "one"}}));
}
