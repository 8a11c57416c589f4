// The query form as the user meets it, against a FakeServer over HTTP: opened by a list's search,
// by a lookup's search, before a list ("qft") and before a report; its rows, its editors, "查询"
// and "返回".
#include <gtest/gtest.h>

#include <map>

#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Editors/DateTimeSelectView.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Query/QueryController.h"
#include "Classes/MainUI/UIController/Form/Query/ReportViewController.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/MainUI/UIController/List/Card/AListController.h"
#include "Classes/MainUI/UIController/List/Grid/ListController.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupController.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/Toolbar.h"
#include "testing/ClientScreenTest.h"
#include "testing/Json.h"

namespace {

using base::Value;
using testing::FakeServer;
using testing::json;

// A list layout with a field of each kind the query form shows: text (contains), a number range,
// a date range, options (belongs to), a switch, a relation, and a field it does not query.
const Value kOrdersLayout = json(R"({"lbl": "订单", "style": "1", "item": [
    {"v": true, "qmode": "2", "fld": {"name": "name", "type": "A", "lbl": "客户名称"}},
    {"v": true, "qmode": 3, "fld": {"name": "amount", "type": "E", "lbl": "金额"}},
    {"v": true, "qmode": "3", "fld": {"name": "odate", "type": "C", "lbl": "下单日期"}},
    {"v": true, "qmode": "5", "fld": {"name": "state", "type": "I", "lbl": "状态",
        "so": {"list": [{"v": "1", "t": "新建"}, {"v": "2", "t": "已发货"}, {"v": "3", "t": "已完成"}]}}},
    {"v": true, "qmode": "1", "fld": {"name": "vip", "type": "B", "lbl": "重点"}},
    {"v": true, "qmode": "1", "fld": {"name": "customer", "type": "3", "lbl": "客户", "robj": "Customer"},
        "rfld": {"name": "city", "type": "A", "lbl": "城市"}},
    {"v": true, "fld": {"name": "memo", "type": "A", "lbl": "备注"}}]})");

// The rows the layout gives, in order.
enum Row { kName, kAmountMin, kAmountMax, kDateMin, kDateMax, kState, kVip, kCustomer, kRowCount };

// Each record's key, name and amount come from i, so the server stub below can tell pages apart:
// record(21) is "o21" with name "客户21" and amount "21".
Value record(int i) {
    const std::string n = std::to_string(i);
    return Value{{"key", "o" + n}, {"data", {{"name", {{"value", "客户" + n}}}, {"amount", {{"value", n}}}}}};
}

class QueryFormTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        // The stub answers every page with three records numbered page*10+i, and with "tp" 3. The
        // page "p" arrives as a string and counts as page 1 when missing.
        server_.on("getListData", [](const Value& req, const FakeServer::RecordedRequest&) {
            Value rl = Value::array();
            const int page = base::intValue(req.value("p", Value("1")));
            for (int i = 0; i < 3; ++i) rl.push_back(record(page * 10 + i));
            return FakeServer::Reply::success(Value{{"rl", rl}, {"tp", 3}});
        });
    }

    void run(const Value& action) {
        // The action is run with no parameters and no confirmation message, onto the test's
        // navigation controller, as a menu item would run it.
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(action, nullptr, std::nullopt, nav_);
    }

    template <class Screen>
    std::shared_ptr<Screen> waitForTop(const std::string& what) {
        std::shared_ptr<Screen> screen;
        // The wait polls until the top controller is of the asked type. The extra second after it
        // lets the pushed screen finish appearing before the test touches it.
        robot().waitFor([&] { return (screen = std::dynamic_pointer_cast<Screen>(nav_->topViewController())) != nullptr; },
                        what);
        robot().advance(1);
        return screen;
    }

    // The orders list opened from a menu item with a fixed condition of its own, on page 2.
    std::shared_ptr<ListController> openOrders(const Value& layout = kOrdersLayout) {
        server_.reply("getListConfig", FakeServer::Reply::success(layout));
        // "qflt" gives the list a fixed condition of its own, which later searches must keep
        // behind the conditions typed in.
        run(Value{{"actionType", "forward_list"}, {"dto", "Order"}, {"lytn", "orders"}, {"qflt", kFixed}});
        waitForReplies("getListData");
        auto list = waitForTop<ListController>("the orders list");
        // Moving to page 2 lets the tests see that a search restarts from page 1.
        robot().pressBarItem("下页");
        waitForReplies("getListData", 2);
        return list;
    }

    // The magnifier at the end of a list's or lookup's page bar.
    template <class Screen>
    std::shared_ptr<QueryController> searchFrom(Screen& screen) {
        // The last item of the page bar is the search button, and the search is started with it as
        // the sender.
        screen.search(*screen.pageBar()->items().back());
        return waitForTop<QueryController>("the query form");
    }

    std::shared_ptr<ui::TableViewCell> cell(const QueryController& query, int row) {
        return query.tableview()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    }

    std::string cellText(const QueryController& query, int row, int tag) {
        auto c = cell(query, row);
        auto view = c ? c->contentView()->viewWithTag(tag) : nullptr;
        return view ? view->text() : "<none>";
    }

    void typeInto(const QueryController& query, int row, const std::string& text) {
        // Only rows whose value view is a DKControl with a text field take typing. On a failed
        // assertion this helper returns at once, and the test goes on.
        auto control = std::dynamic_pointer_cast<DKControl>(cell(query, row)->contentView()->viewWithTag(DKFormCells::kValueTag));
        ASSERT_TRUE(control && control->textField()) << "row " << row << " takes typing";
        robot().tap(control->textField());
        robot().type(text);
        // Return ends the editing, and the half second lets the form take the typed value before
        // the next step.
        robot().pressReturn();
        robot().advance(0.5);
    }

    // The filter sent with the latest list request is what a search handed to the list below.
    Value lastListFilter() const { return server_.requestsFor("getListData").back().req["ft"]; }

    const Value kFixed = json(R"([{"fld": "dept", "type": "1", "value": "D1"}])");
};

TEST_F(QueryFormTest, TheRowsShowEachFieldsLabelModeAndValueInForce) {
    auto list = openOrders();
    // "dept" has no row, so it only rides along. The amount condition in mode 4 belongs to the to
    // row, and "vip" in mode 1 turns the switch on.
    list->setQueryFilter(json(R"([{"fld": "dept", "type": "1", "value": "D1"}, {"fld": "amount", "type": "4", "value": "99"},
                                  {"fld": "city", "rfld": "customer", "type": "1", "value": "松溪"},
                                  {"fld": "vip", "type": "1", "value": "1"}])"));
    auto query = searchFrom(*list);
    // kRowCount is 8: "memo" has no qmode and gives no row, while amount and date each give a from
    // row and a to row.
    ASSERT_EQ(query->tableview()->numberOfRowsInSection(0), kRowCount);
    EXPECT_EQ(query->title(), "查询条件");
    // Each to row has an empty caption, since the label is shown once on its from row. The mode
    // column holds modeLabel's text, and the value column holds the filter's value.
    const std::map<int, std::tuple<std::string, std::string, std::string>> expected{
        {kName, {"客户名称", "包含", ""}}, {kAmountMin, {"金额", "从", ""}},   {kAmountMax, {"", "到", "99"}},
        {kDateMin, {"下单日期", "从", ""}}, {kDateMax, {"", "到", ""}},       {kState, {"状态", "属于", ""}},
        {kCustomer, {"客户", "等于", "松溪"}}};
    for (const auto& [row, texts] : expected) {
        const auto& [label, mode, value] = texts;
        EXPECT_EQ(cellText(*query, row, DKFormCells::kCaptionTag), label) << "row " << row;
        EXPECT_EQ(cellText(*query, row, DKFormCells::kExtraTag), mode) << "row " << row;
        EXPECT_EQ(cellText(*query, row, DKFormCells::kValueTag), value) << "row " << row;
    }
    auto toggle = std::dynamic_pointer_cast<ui::Switch>(cell(*query, kVip)->contentView()->viewWithTag(DKFormCells::kValueTag));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isOn());
    // In portrait the buttons sit in the table's footer, a bar tagged -8888 and 54 points high.
    auto bar = std::dynamic_pointer_cast<WithFormButtonsBar>(query->tableview()->tableFooterView());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->tag(), -8888);
    EXPECT_EQ(bar->frame().height(), 54);

    robot().rotate(ui::DeviceOrientation::LandscapeLeft);
    robot().advance(1);
    ASSERT_TRUE(query->buttonBar());
    EXPECT_EQ(query->buttonBar()->frame().height(), 44) << "the bar is made again, lower, after a turn";
    // Eight rows leave no room under them in landscape: the bar stays at the foot of the screen.
    EXPECT_EQ(query->buttonBar()->superview(), query->clientView());
    // The bar's bottom edge is the screen's bottom edge, 44 points high, not the table's footer.
    EXPECT_EQ(query->buttonBar()->frame().maxY(), query->height());
}

TEST_F(QueryFormTest, SearchRerunsTheListBelowFromPageOneWithTheConditions) {
    auto list = openOrders();
    ASSERT_EQ(list->state()->page(), 2);
    auto query = searchFrom(*list);
    typeInto(*query, kName, "茶");
    typeInto(*query, kAmountMin, "10");
    typeInto(*query, kAmountMax, "500");
    auto toggle = std::dynamic_pointer_cast<ui::Switch>(cell(*query, kVip)->contentView()->viewWithTag(DKFormCells::kValueTag));
    robot().tap(toggle);
    // The switch starts off and one tap turns it on, so "vip" is sent with "1".
    robot().tap("查询");
    waitForReplies("getListData", 3);
    robot().advance(1);

    EXPECT_EQ(nav_->topViewController(), list) << "the query form is gone";
    const Value req = server_.requestsFor("getListData").back().req;
    EXPECT_EQ(req["p"], "1");
    EXPECT_EQ(req["dto"], "Order");
    // The conditions come in row order, then the list's fixed "dept" condition. The date and state
    // rows were left empty and give none.
    EXPECT_EQ(req["ft"], json(R"([{"fld": "name", "type": "2", "value": "茶"},
                                  {"fld": "amount", "type": "3", "value": "10"},
                                  {"fld": "amount", "type": "4", "value": "500"},
                                  {"fld": "vip", "type": "1", "value": "1"},
                                  {"fld": "dept", "type": "1", "value": "D1"}])"))
        << "the menu's own condition survives; the empty rows give none";
    // The list keeps the filter it sent, which is why a second search starts from "茶".
    EXPECT_EQ(list->state()->queryFilter(), req["ft"]);

    // Searching again starts from what is in force; clearing a value takes its condition away.
    query = searchFrom(*list);
    EXPECT_EQ(cellText(*query, kName, DKFormCells::kValueTag), "茶");
    typeInto(*query, kName, "");
    auto field = std::dynamic_pointer_cast<DKControl>(cell(*query, kName)->contentView()->viewWithTag(DKFormCells::kValueTag));
    // The field is emptied directly and its end of editing is reported to the query form, so the
    // name row holds an empty value when "查询" is pressed.
    field->textField()->setText("");
    query->didEndEditing(*field->textField());
    robot().tap("查询");
    waitForReplies("getListData", 4);
    // Only the name condition went. The amount and vip conditions survive because their rows were
    // prefilled from the filter in force.
    EXPECT_EQ(lastListFilter(), json(R"([{"fld": "amount", "type": "3", "value": "10"},
                                          {"fld": "amount", "type": "4", "value": "500"},
                                          {"fld": "vip", "type": "1", "value": "1"},
                                          {"fld": "dept", "type": "1", "value": "D1"}])"));
}

TEST_F(QueryFormTest, RowsNeverDrawnKeepTheConditionsInForce) {
    // Twenty text rows, then a switch and a text row below what the screen shows.
    Value layout = json(R"({"lbl": "订单", "item": []})");
    // Twenty rows push the switch (row 20) and "memo" (row 21) below the first screen.
    for (int i = 0; i < 20; ++i)
        layout["item"].push_back(Value{{"qmode", "2"}, {"fld", {{"name", "t" + std::to_string(i)}, {"type", "A"}}}});
    layout["item"].push_back(json(R"({"qmode": "1", "fld": {"name": "vip", "type": "B", "lbl": "重点"}})"));
    layout["item"].push_back(json(R"({"qmode": "2", "fld": {"name": "memo", "type": "A", "lbl": "备注"}})"));
    auto list = openOrders(layout);
    const Value inForce = json(R"([{"fld": "vip", "type": "1", "value": "1"}, {"fld": "memo", "type": "2", "value": "急"}])");
    // Setting this filter replaces the fixed "dept" condition, which is why none comes back below.
    list->setQueryFilter(inForce);
    auto query = searchFrom(*list);
    ASSERT_FALSE(cell(*query, 20)) << "the switch row is not drawn";
    // "查询" at the foot of the rows, pressed without scrolling them into view.
    auto search = std::dynamic_pointer_cast<ui::Button>(query->buttonBar()->subviews().front());
    ASSERT_TRUE(search);
    search->sendActionsForControlEvents(static_cast<unsigned>(ui::ControlEvent::TouchUpInside));
    waitForReplies("getListData", 3);
    // Rows never drawn still hand on the values prefilled from the filter in force. The twenty
    // empty text rows add nothing.
    EXPECT_EQ(lastListFilter(), inForce);
}

TEST_F(QueryFormTest, BackLeavesTheListsFilterAsItWas) {
    auto list = openOrders();
    const Value before = list->state()->queryFilter();
    auto query = searchFrom(*list);
    typeInto(*query, kName, "茶");
    robot().tap("返回");
    robot().advance(1);
    EXPECT_EQ(nav_->topViewController(), list);
    EXPECT_EQ(list->state()->queryFilter(), before);
    EXPECT_EQ(list->state()->page(), 2);
    // Two requests were made, pages 1 and 2 before the query opened, so "返回" asked for nothing
    // more.
    EXPECT_EQ(server_.requestsFor("getListData").size(), 2u) << "nothing asked again";
}

// Records the editors a tap opens; each writes its value back through the form, as the editors do.
class EditorRecorder {
public:
    EditorRecorder() {
        for (auto kind : {DKFieldEditorKind::DateTime, DKFieldEditorKind::Options}) {
            // Each opener is swapped for one that only records its context and reports success;
            // the opener it replaced is kept for the destructor.
            saved_[kind] = DKFieldEditors::setOpener(kind, [this](const DKFieldEditorContext& c) {
                opened.push_back(c);
                return true;
            });
        }
    }
    ~EditorRecorder() {
        // The saved openers are put back when the recorder goes, so later tests open the real
        // editors.
        for (auto& [kind, opener] : saved_) DKFieldEditors::setOpener(kind, std::move(opener));
    }
    // The last editor's choice, written as an editor writes it.
    void commit(const std::string& value, const std::string& label) {
        // The context keeps the form only weakly, so it is locked here, and it must take writes as
        // a DKFieldWriteTarget.
        auto target = std::dynamic_pointer_cast<DKFieldWriteTarget>(opened.back().form.lock());
        ASSERT_TRUE(target) << "the query form takes an editor's value";
        // The entry holds both the value and its label, and the shown entry holds the label alone.
        target->writeField(DKFieldWrite{opened.back().fieldName, Value{{"value", value}, {"lbl", label}},
                                                  Value{{"value", label}}, {}});
    }
    std::vector<DKFieldEditorContext> opened;

private:
    std::map<DKFieldEditorKind, DKFieldEditors::Opener> saved_;
};

TEST_F(QueryFormTest, ATappedRowOpensItsFieldsEditorWhoseValueBecomesTheCondition) {
    auto list = openOrders();
    auto query = searchFrom(*list);
    // The recorder is made after the query form is open, so only the taps below are recorded.
    EditorRecorder editors;

    robot().selectRow(0, kDateMin);
    ASSERT_EQ(editors.opened.size(), 1u);
    EXPECT_EQ(editors.opened[0].kind, DKFieldEditorKind::DateTime);
    // The from row of the date range opens the editor on its own entry name, not on "odate".
    EXPECT_EQ(editors.opened[0].fieldName, "odate_min") << "the from row's own entry";
    EXPECT_EQ(editors.opened[0].mode, 1);
    editors.commit("2026-03-01", "2026-03-01");

    robot().selectRow(0, kState);
    ASSERT_EQ(editors.opened.size(), 2u);
    EXPECT_EQ(editors.opened[1].kind, DKFieldEditorKind::Options);
    EXPECT_EQ(editors.opened[1].fieldName, "state");
    // The three options come from the field's "so" list.
    EXPECT_EQ(editors.opened[1].itemList.size(), 3u);
    editors.commit("1,3", "新建,已完成");
    robot().advance(1);
    // The rows show the label the editor wrote, while the condition further down uses the value,
    // "1,3".
    EXPECT_EQ(cellText(*query, kDateMin, DKFormCells::kValueTag), "2026-03-01");
    EXPECT_EQ(cellText(*query, kState, DKFormCells::kValueTag), "新建,已完成");

    robot().tap("查询");
    waitForReplies("getListData", 3);
    // The empty date to row adds nothing. The untouched switch gives "0", and the fixed condition
    // follows.
    EXPECT_EQ(lastListFilter(), json(R"([{"fld": "odate", "type": "3", "value": "2026-03-01"},
                                          {"fld": "state", "type": "5", "value": "1,3"},
                                          {"fld": "vip", "type": "1", "value": "0"},
                                          {"fld": "dept", "type": "1", "value": "D1"}])"));
}

// The real date panel on the query form: it writes the from row's own entry, and "查询" closes a
// panel still shown before it searches.
TEST_F(QueryFormTest, TheDatePanelWritesTheRowAndQueryClosesIt) {
    auto list = openOrders();
    // The from row starts from this filter's date, so the panel opens on it.
    list->setQueryFilter(json(R"([{"fld": "odate", "type": "3", "value": "2026-02-27"}])"));
    auto query = searchFrom(*list);
    auto& panel = DateTimeSelectView::instance();
    robot().selectRow(0, kDateMin);
    robot().advance(1);
    ASSERT_TRUE(panel.isShown());
    robot().pickRow(2, 1);  // the day wheel one day on
    robot().pressBarItem(DateTimeSelectView::kConfirmTitle);
    robot().advance(1);
    EXPECT_FALSE(panel.isShown());
    EXPECT_EQ(cellText(*query, kDateMin, DKFormCells::kValueTag), "2026-02-02");
    // The panel writes the from row's own entry, "odate_min", in the query form's data.
    EXPECT_EQ(query->formData()["data"]["odate_min"]["value"], "2026-02-02");

    robot().selectRow(0, kDateMax);
    robot().advance(1);
    ASSERT_TRUE(panel.isShown());
    // The panel lies over the button bar here; "查询" pressed all the same.
    auto button = robot().findButton("查询");
    ASSERT_TRUE(button);
    // The panel covers the button bar, so the bar's action is called with the button directly
    // instead of a tap.
    query->withFormButtonsAction(static_cast<ui::Button&>(*button));
    waitForReplies("getListData", 3);
    EXPECT_FALSE(panel.isShown()) << "the panel goes before the search";
    // The to row's panel was never confirmed, so only the from date goes. No "dept" appears, since
    // setQueryFilter replaced the fixed condition.
    EXPECT_EQ(lastListFilter(), json(R"([{"fld": "odate", "type": "3", "value": "2026-02-02"},
                                          {"fld": "vip", "type": "1", "value": "0"}])"));
    // The panel is one shared instance; resetting it keeps its state out of later tests.
    DateTimeSelectView::resetInstanceForTesting();
}

TEST_F(QueryFormTest, SearchRerunsALookupFromPageOne) {
    auto lookup = LookupController::create();
    lookup->setDataObjectName("Order");
    lookup->setListLayout(kOrdersLayout);
    lookup->setQueryFilter(kFixed);
    // The lookup starts on page 2, so a search can be seen to restart from page 1.
    lookup->setPage(2);
    push(lookup);
    lookup->getDataFromServer();
    waitForReplies("getListData");
    ASSERT_EQ(server_.requestsFor("getListData")[0].req["p"], "2");

    auto query = searchFrom(*lookup);
    typeInto(*query, kName, "竹");
    robot().tap("查询");
    waitForReplies("getListData", 2);
    EXPECT_EQ(nav_->topViewController(), lookup);
    const Value req = server_.requestsFor("getListData").back().req;
    EXPECT_EQ(req["p"], "1");
    // The untouched switch still gives "0", and the lookup's fixed condition follows the new ones.
    EXPECT_EQ(req["ft"], json(R"([{"fld": "name", "type": "2", "value": "竹"}, {"fld": "vip", "type": "1", "value": "0"},
                                  {"fld": "dept", "type": "1", "value": "D1"}])"))
        << "a switch is always on or off";
}

// "qft": the query comes first, "查询" opens the list (a card list for layout style 3), and back
// from the list goes past the query form.
TEST_F(QueryFormTest, AQueryFirstListOpensAfterItsQueryAndGoesBackPastIt) {
    for (const char* style : {"1", "3"}) {
        SCOPED_TRACE(std::string("style ") + style);
        // Clearing the recorded requests lets each style's checks count only its own requests.
        server_.clearRequests();
        Value layout = kOrdersLayout;
        // "qft" makes the query form open first, before any list data is asked for.
        layout["qft"] = true;
        layout["style"] = style;
        server_.reply("getListConfig", FakeServer::Reply::success(layout));
        auto root = nav_->viewControllers().front();
        // A layout name per style: list layouts are cached by name.
        const std::string layoutName = std::string("orders") + style;
        run(Value{{"actionType", "forward_list"}, {"dto", "Order"}, {"lytn", layoutName}, {"qflt", kFixed}});
        auto query = waitForTop<QueryController>("the query form");
        EXPECT_TRUE(query->queryFirst());
        EXPECT_TRUE(server_.requestsFor("getListData").empty()) << "nothing is listed before the query";
        typeInto(*query, kName, "茶");
        robot().tap("查询");
        waitForReplies("getListData");
        auto top = nav_->topViewController();
        if (std::string(style) == "3")
            EXPECT_TRUE(std::dynamic_pointer_cast<AListController>(top));
        else
            EXPECT_TRUE(std::dynamic_pointer_cast<ListController>(top));
        // The stack holds the root, the query form and the list.
        EXPECT_EQ(nav_->viewControllers().size(), 3u) << "the query form stays under the list";
        const Value req = server_.requestsFor("getListData").back().req;
        EXPECT_EQ(req["dto"], "Order");
        EXPECT_EQ(req["layout"], layoutName);
        EXPECT_EQ(req["p"], "1");
        EXPECT_EQ(req["ft"], json(R"([{"fld": "name", "type": "2", "value": "茶"}, {"fld": "vip", "type": "1", "value": "0"},
                                      {"fld": "dept", "type": "1", "value": "D1"}])"));

        if (auto cards = std::dynamic_pointer_cast<AListController>(top)) {
            // The card list goes back by popping only (its back image).
            robot().tap(cards->backImageButton());
            robot().advance(1);
            EXPECT_EQ(nav_->topViewController(), query);
        }
        robot().tap("返回");
        robot().advance(1);
        EXPECT_EQ(nav_->topViewController(), root);
    }
}

TEST_F(QueryFormTest, AReportQueryOpensTheReportWithItsConditionsAndBackGoesPastTheQuery) {
    // The report's query form is laid out from the orders layout.
    server_.reply("getReportConfig", FakeServer::Reply::success(kOrdersLayout));
    server_.addPage("/tolva/AppPageServlet", "<html><head><title>销售报表</title></head><body>合计</body></html>");
    auto root = nav_->viewControllers().front();
    run(Value{{"actionType", "report_query"}, {"rptid", "R1"}});
    auto query = waitForTop<QueryController>("the report's query form");
    EXPECT_EQ(query->reportDefId(), "R1");
    // The typed value holds "&", "=" and "#" so the report's query string can be checked for
    // escaping.
    typeInto(*query, kName, "茶&__report_def_id=R9#");
    typeInto(*query, kAmountMin, "100");
    robot().tap("查询");
    auto report = waitForTop<ReportViewController>("the report");
    // The report page is waited for until its web view stops loading.
    robot().waitFor([&] { return report->webViewCtrl() && !report->webViewCtrl()->isLoading(); }, "the report page");
    robot().advance(1);

    std::vector<FakeServer::RecordedRequest> pages;
    for (const auto& r : server_.requests())
        if (r.path == "/tolva/AppPageServlet") pages.push_back(r);
    ASSERT_EQ(pages.size(), 1u);
    // Contains mode is sent as "<name>_like", the from row as "amount_min", and the untouched
    // switch as "vip=0". The empty rows are left out, and the typed value is percent-encoded.
    EXPECT_EQ(pages[0].query, "__action=forward_report&__report_def_id=R1&name_like=%E8%8C%B6%26__report_def_id%3DR9%23"
                              "&amount_min=100&vip=0");
    // The report query holds a single "__report_def_id", so the escaped text cannot add one.
    EXPECT_EQ(pages[0].queryItems().at("__report_def_id"), "R1") << "a typed value cannot change the report";
    EXPECT_TRUE(robot().hasText("合计"));

    robot().tap(report->backImageButton());
    robot().advance(1);
    // The report's back image goes to the root, past the query form that opened it.
    EXPECT_EQ(nav_->topViewController(), root) << "back from the report goes past its query form";
}

}  // namespace
