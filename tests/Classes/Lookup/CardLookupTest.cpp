// The card lookup against a FakeServer over HTTP, over the stand-in form: single and multi
// commits with their back-fills, check marks from the field's value, card heights, the page bar
// and the empty page, paging by dragging.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/UIController/List/Lookup/AListLookupController.h"
#include "LookupFixture.h"
#include "Platform/UI/TableView.h"
#include "testing/PageWhileMoving.h"

namespace lookup_test {
namespace {

using testing::FakeServer;

// A staff record: "name" shown on the card, "tel" (when given) the back-fill source.
Value staff(const std::string& key, const std::string& name, const char* tel = nullptr) {
    // Each field is a dictionary holding "value". "tel" is added only when given, so S0 has no
    // back-fill source; the multi-commit cases depend on that.
    Value data{{"name", {{"value", name}}}};
    if (tel) data["tel"] = Value{{"value", tel}};
    return Value{{"key", key}, {"desc", name}, {"data", data}};
}

// The card layout of the staff lookup; scroll mode when `scroll`.
Value cardLayout(bool scroll = false, bool picture = false) {
    Value items = Value::array();
    // The "name" field is always on the card. The "photo" field of type "S" is added only with
    // `picture`, for the pictured height case.
    items.push_back({{"fld", {{"name", "name"}, {"type", "A"}, {"lbl", "姓名"}}}, {"v", true}});
    if (picture) items.push_back({{"fld", {{"name", "photo"}, {"type", "S"}, {"lbl", "照片"}}}, {"v", true}});
    // "scroll2page" is 1 in scroll mode. The drag tests pass cardLayout(true) and then expect a
    // refresh header and no page bar.
    return Value{{"lbl", "选择人员"},
                 {"layout", "staffCards"},
                 {"style", "3"},
                 {"csty", {{"scroll2page", scroll ? 1 : 0}}},
                 {"item", items}};
}

// Page 1: S1, S2, S0 (no "tel"); page 2: S3, S4.
FakeServer::Reply staffPage(int page, int pages = 2) {
    // Any page other than 1 gets the page-2 rows. With the default `pages` of 2 the list pages;
    // staffPage(p, 1) gives a single page.
    Value rows = page == 1 ? Value{staff("S1", "张三", "tS1"), staff("S2", "李四", "tS2"), staff("S0", "无电话")}
                           : Value{staff("S3", "王五", "tS3"), staff("S4", "赵六", "tS4")};
    // "rl" carries the rows and "tp" the page count.
    return FakeServer::Reply::success(Value{{"rl", rows}, {"tp", pages}});
}

// "tel" fills "phones". No record holds "nothing", so "other" shows what a missing source does: a
// single commit writes an empty dictionary, and a multi commit writes the value the field already
// holds.
const Value kStaffBackFills = json(R"([{"bf":"tel","fld":"phones"},{"bf":"nothing","fld":"other"}])");

class CardLookupTest : public LookupTest {
protected:
    // Opens the card lookup for field "staff" of `type` over a `Form` holding `data`.
    template <class Form = StandInForm>
    std::shared_ptr<AListLookupController> open(const char* type, const Value& data, const Value& layout = cardLayout(),
                                                const Value& backFills = kStaffBackFills) {
        // The form is pushed first so the lookup sits above it and commits reach it. The setters
        // run before the push, and the query runs after it.
        pushForm<Form>(data);
        lookup_ = AListLookupController::initWithStyle(0);
        // In these tests, types "3" and "4" are single lookups and "U" is the multi lookup that
        // needs 确定.
        setUp(*lookup_, "staff", Value{{"name", "staff"}, {"type", type}}, backFills);
        lookup_->setDataObjectName("Staff");
        lookup_->setListLayout(layout);
        // This filter goes out as "ft" in the request, as the single-tap test checks.
        lookup_->setQueryFilter(json(R"([{"fld":"dept","type":"1","value":"D1"}])"));
        lookup_->setPage(1);
        push(lookup_);
        lookup_->getDataFromServer();
        // `requests_` is a running total across opens and page turns, because the server's
        // requests are not cleared between the cases of one test.
        waitForReplies("getListData", ++requests_);
        return lookup_;
    }

    bool checked(int row) {
        // The cell is asked of the controller as data source, not taken from the visible cells, so
        // rows outside the view still count.
        auto cell = lookup_->tableView_cellForRowAtIndexPath(*lookup_->tableview(), ui::IndexPath{0, row});
        return cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark;
    }
    std::set<int> checkedRows() {
        std::set<int> rows;
        // Only section 0 is scanned; card lists here have no other section.
        for (int r = 0; r < lookup_->tableview()->numberOfRowsInSection(0); ++r)
            if (checked(r)) rows.insert(r);
        return rows;
    }
    void closeAll() {
        // The pop is not animated, and advance(1) lets it settle, so the next case's open starts
        // from the root.
        nav_->popToRootViewController(false);
        robot().advance(1);
    }

    std::shared_ptr<AListLookupController> lookup_;
    // Reset to 0 only by relaunch, which also clears the server's requests.
    std::size_t requests_ = 0;
};

TEST_F(CardLookupTest, ASingleTapCommitsTheCardWithItsBackFillsAndTheFormula) {
    // "tp" is 1, so this lookup has no paging.
    server_.on("getListData", [](const Value& req, const auto&) { return staffPage(base::intAt(req, "p"), 1); });
    // The field holds S2, so row 1 is expected to start checked.
    open("3", json(R"({"staff":{"value":"S2","lbl":"李四"},"phones":{"value":"old"},"other":{"value":"keep"}})"));

    // The page number goes out as the string "1".
    EXPECT_EQ(server_.lastRequest().req,
              json(R"({"dto":"Staff","layout":"staffCards","ft":[{"fld":"dept","type":"1","value":"D1"}],"p":"1"})"));
    EXPECT_EQ(lookup_->title(), "选择人员");
    EXPECT_EQ(checkedRows(), (std::set<int>{1}));
    // A single lookup has no 确定 button: the tap on a card commits.
    EXPECT_FALSE(robot().query(testing::Robot::isButtonTitled("确定")));
    // No disclosure indicator on the cards of a lookup.
    auto cell = lookup_->tableView_cellForRowAtIndexPath(*lookup_->tableview(), ui::IndexPath{0, 0});
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::None);

    // Row 0 is S1. Tapping it commits and pops the lookup in the same step.
    robot().selectRow(0, 0);
    robot().advance(1);
    EXPECT_FALSE(isTop(lookup_));
    EXPECT_EQ(form_->data()["staff"], json(R"({"value":"S1","lbl":"张三"})"));
    // The "__" entry carries the label as its value.
    EXPECT_EQ(form_->data()["__staff"], json(R"({"value":"张三"})"));
    // Back-filled from the tapped record; an entry the record lacks sends an empty dictionary.
    EXPECT_EQ(form_->data()["phones"], json(R"({"value":"tS1"})"));
    EXPECT_EQ(form_->data()["other"], Value::object());
    // The expected write order is the field, its "__" entry, then the back-fills in the order of
    // kStaffBackFills.
    EXPECT_EQ(form_->written(), (std::vector<std::string>{"staff", "__staff", "phones", "other"}));
    // A single commit runs the formula once, for the lookup's value field.
    ASSERT_EQ(form_->calcs.size(), 1u);
    EXPECT_EQ(form_->calcs[0], valueField_);
    EXPECT_EQ(valueField_->text(), "张三");
}

TEST_F(CardLookupTest, MultiCommitsWriteTheFieldAndTheGatheredBackFillsButNeverWipeThem) {
    server_.on("getListData", [](const Value& req, const auto&) { return staffPage(base::intAt(req, "p")); });
    // Every case except the last starts with S1 ticked and "phones" already holding tS1 with a
    // label.
    const char* kStart = R"({"staff":{"value":"S1","lbl":"张三"},"phones":{"value":"tS1","lbl":"电话"},"other":{"value":"keep"}})";
    struct Case {
        const char* name;
        const char* data;
        std::vector<std::string> steps;  // "<row>" taps a card, "next" turns to the next page
        const char* value;
        const char* lbl;
        const char* phones;  // "value" of the back-filled field afterwards
        std::vector<std::string> written;
    } cases[] = {
        // "other" gathers nothing from the cards: it is written back with the value it holds.
        {"one more chosen", kStart, {"1"}, "S1,S2", "张三,李四", "tS1,tS2", {"staff", "__staff", "phones", "other"}},
        {"across pages", kStart, {"1", "next", "0"}, "S1,S2,S3", "张三,李四,王五", "tS1,tS2,tS3",
         {"staff", "__staff", "phones", "other"}},
        {"the chosen card unticked", kStart, {"0"}, "", "", "tS1", {"staff", "__staff"}},
        {"unticked, another ticked", kStart, {"0", "1"}, "S2", "李四", "tS2", {"staff", "__staff", "phones", "other"}},
        {"unticked, a card without the field ticked", kStart, {"0", "2"}, "S0", "无电话", "tS1",
         {"staff", "__staff", "other"}},
        {"nothing chosen", R"({"phones":{"value":"tS9"},"other":{"value":"keep"}})", {}, "", "", "tS9",
         {"staff", "__staff"}},
    };
    // Trace of "across pages": row 1 ticks S2, "next" loads S3 and S4, and row 0 ticks S3. The
    // value becomes S1,S2,S3 and phones becomes tS1,tS2,tS3. Trace of "unticked, a card without
    // the field ticked": S0 has no tel, so "phones" is not written and keeps tS1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh lookup over a fresh form; `requests_` keeps counting.
        open("U", json(c.data));
        for (const std::string& step : c.steps) {
            if (step == "next") {
                robot().pressBarItem("下页");
                // Turning the page adds one getListData request, which is awaited before the next
                // tap.
                waitForReplies("getListData", ++requests_);
            } else {
                robot().selectRow(0, static_cast<std::size_t>(std::stoi(step)));
            }
        }
        // Taps in a multi lookup only toggle ticks; the lookup stays on top until 确定.
        EXPECT_TRUE(isTop(lookup_));
        robot().tap("确定");
        robot().advance(1);
        EXPECT_FALSE(isTop(lookup_));
        EXPECT_EQ(form_->data()["staff"], (Value{{"value", c.value}, {"lbl", c.lbl}}));
        EXPECT_EQ(form_->data()["__staff"], (Value{{"value", c.lbl}}));
        // The lookup's own data also gets the "__" entry.
        EXPECT_EQ(lookup_->datas()["__staff"], (Value{{"value", c.lbl}}));
        EXPECT_EQ(valueField_->text(), c.lbl);
        EXPECT_EQ(form_->data()["phones"]["value"], c.phones);
        // Where "phones" keeps a label, it is the one from kStart.
        if (form_->data()["phones"].contains("lbl")) { EXPECT_EQ(form_->data()["phones"]["lbl"], "电话"); }  // kept
        EXPECT_EQ(form_->data()["other"], (Value{{"value", "keep"}}));
        EXPECT_EQ(form_->written(), c.written);
        // This holds for every case, including those that change the value.
        EXPECT_TRUE(form_->calcs.empty());  // no formula on a multi commit
        closeAll();
    }
}

// Below a form that takes only the field (the query form), a commit writes the field, its "__"
// entry and the gathered values, and no back-fill or formula reaches the form.
TEST_F(CardLookupTest, AFormThatTakesNoBackFillsGetsTheFieldAndTheGatheredValuesOnly) {
    server_.on("getListData", [](const Value& req, const auto&) { return staffPage(base::intAt(req, "p")); });
    const char* kStart = R"({"staff":{"value":"S1","lbl":"张三"},"phones":{"value":"tS1"},"other":{"value":"keep"}})";
    struct Case {
        const char* name;
        const char* type;
        std::vector<int> taps;
        const char* staff;
        const char* phones;
        std::vector<std::string> written;
    } cases[] = {
        {"single: back-fills from the card go nowhere", "3", {1}, R"({"value":"S2","lbl":"李四"})", "tS1",
         {"staff", "__staff"}},
        {"multi: the gathered values come with the field", "U", {1}, R"({"value":"S1,S2","lbl":"张三,李四"})",
         "tS1,tS2", {"staff", "__staff", "phones", "other"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The assertions below read `below_`, not `form_`.
        open<FieldOnlyForm>(c.type, json(kStart));
        for (int row : c.taps) robot().selectRow(0, static_cast<std::size_t>(row));
        // Only the multi case needs 确定; the single case committed on its tap.
        if (std::string(c.type) == "U") robot().tap("确定");
        robot().advance(1);
        EXPECT_FALSE(isTop(lookup_));
        // In the single case "phones" stays tS1 even though S2's tel is tS2: the card's back-fills
        // are dropped.
        EXPECT_EQ(below_->data()["staff"], json(c.staff));
        EXPECT_EQ(below_->data()["phones"]["value"], c.phones);
        EXPECT_EQ(below_->data()["other"], json(R"({"value":"keep"})"));
        EXPECT_EQ(below_->written(), c.written);
        // The value field shows the committed label: 李四 for the single case, 张三,李四 for the multi
        // case.
        EXPECT_EQ(valueField_->text(), base::textAt(json(c.staff), "lbl"));
        closeAll();
    }
}

TEST_F(CardLookupTest, CheckMarksComeFromTheFieldsValueAndFollowTheTaps) {
    server_.on("getListData", [](const Value& req, const auto&) { return staffPage(base::intAt(req, "p")); });
    struct Case {
        const char* name;
        const char* type;
        const char* entry;
        std::set<int> checked;
    } cases[] = {
        {"single", "3", R"({"value":"S2","lbl":"李四"})", {1}},
        {"single, empty value", "4", R"({"value":"","lbl":""})", {}},
        {"multi", "U", R"({"value":"S1,S0","lbl":"张三"})", {0, 2}},
        {"multi, a key not on the page", "U", R"({"value":"S9,S2,","lbl":"x,y"})", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the "staff" entry is given; the form holds no back-fill fields.
        open(c.type, Value{{"staff", json(c.entry)}});
        EXPECT_EQ(checkedRows(), c.checked);
        closeAll();
    }

    // Multi: a tap toggles the mark; the labels start from the keys where the field has none.
    open("U", json(R"({"staff":{"value":"S1,S2","lbl":"张三"}})"));
    // The field's "lbl" has one name for two keys. 张三 pairs with S1, and S2 falls back to its key.
    EXPECT_EQ(lookup_->labelBufferArray(), (std::vector<std::string>{"张三", "S2"}));
    robot().selectRow(0, 1);
    // Row 1 unticks S2 and row 2 ticks S0, which leaves S1 and S0.
    robot().selectRow(0, 2);
    EXPECT_EQ(checkedRows(), (std::set<int>{0, 2}));
    EXPECT_EQ(lookup_->valueBufferArray(), (std::vector<std::string>{"S1", "S0"}));
    // Gathered from the form's field (none here) and the ticked cards that hold "tel".
    EXPECT_EQ(lookup_->multiLookupBack(), (std::vector<std::vector<std::string>>{{}, {}}));
    robot().selectRow(0, 1);
    // Ticking S2 again adds its tel to the list for "tel".
    EXPECT_EQ(lookup_->multiLookupBack()[0], (std::vector<std::string>{"tS2"}));
    // Leaving by "返回" writes nothing.
    robot().tap("返回");
    robot().advance(1);
    EXPECT_FALSE(isTop(lookup_));
    // Nothing reaches the form, not even the ticks made above.
    EXPECT_TRUE(form_->written().empty());
}

TEST_F(CardLookupTest, CardHeightsFollowTheCardListsRules) {
    // A card's fields take h points: 0 stays 0, below 28 gives 44, else h + 12; below the
    // picture's height it is the picture's height + 12.
    auto heightsOf = [&](const Value& layout, const Value& rows) {
        server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", rows}, {"tp", 1}}));
        open("3", Value::object(), layout);
        std::vector<std::pair<double, double>> out;  // (h, row height)
        // The computed heights are compared with the rows the table actually lays out.
        const std::vector<double> h =
            DKUIToolkit::cardHeightsOfRows(layout, lookup_->listData(), lookup_->cellWidth());
        for (int r = 0; r < lookup_->tableview()->numberOfRowsInSection(0); ++r)
            out.emplace_back(h[static_cast<std::size_t>(r)],
                             lookup_->tableview()->rectForRowAtIndexPath(ui::IndexPath{0, r}).height());
        closeAll();
        return out;
    };
    // The font size and row count set how tall the card's name field is: "tall" with 4 rows must
    // reach at least 28.
    auto text = [](const std::string& key, double fontSize, int rows) {
        return Value{{"key", key},
                     {"desc", key},
                     {"data", {{"name", {{"value", "名称"}, {"style", {{"font_size", fontSize}, {"row", rows}}}}}}}};
    };

    // Example: "small" with h between 0 and 28 gets 44. "tall" with h of, say, 60 gets 72.
    const auto plain = heightsOf(cardLayout(), Value{text("small", 12, 1), text("tall", 12, 4)});
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_GT(plain[0].first, 0);
    ASSERT_LT(plain[0].first, 28);
    EXPECT_EQ(plain[0].second, 44);
    ASSERT_GE(plain[1].first, 28);
    EXPECT_EQ(plain[1].second, plain[1].first + 12);

    Value noItems = cardLayout();
    noItems["item"] = Value::array();
    // With no items the card's fields take 0 points, and the row height stays 0 rather than rising
    // to 44.
    const auto empty = heightsOf(noItems, Value::array({text("none", 12, 1)}));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].second, 0);

    Value withPicture = text("pic", 12, 1);
    // The photo is 80 high, so h stays below it and the row gets 80 + 12 = 92.
    withPicture["data"]["photo"] = Value{{"value", {{"fi", Value::array()}}}, {"style", {{"width", 60}, {"height", 80}}}};
    const auto pictured = heightsOf(cardLayout(false, true), Value::array({withPicture}));
    ASSERT_EQ(pictured.size(), 1u);
    ASSERT_LT(pictured[0].first, 80);
    EXPECT_EQ(pictured[0].second, 92);
}

TEST_F(CardLookupTest, OnePageRemovesThePageBarForGoodAndAnEmptyPageSaysSo) {
    int pages = 1;
    bool rows = false;
    server_.on("getListData", [&](const Value& req, const auto&) {
        // The first reply has no rows and a single page; the flags can be changed later by the
        // test.
        if (!rows) return FakeServer::Reply::success(Value{{"rl", Value::array()}, {"tp", pages}});
        return staffPage(base::intAt(req, "p"), pages);
    });
    open("3", Value::object());
    EXPECT_EQ(lookup_->pageBarView(), nullptr);
    // Without a page bar the table fills the controller's whole frame.
    EXPECT_EQ(lookup_->tableview()->frame(), (ui::Rect{0, 0, lookup_->width(), lookup_->height()}));
    // An empty page hides the table and shows a label found by kEmptyLabelTag in the client view.
    EXPECT_TRUE(lookup_->tableview()->isHidden());
    auto empty = std::dynamic_pointer_cast<ui::Label>(lookup_->clientView()->viewWithTag(AListLookupController::kEmptyLabelTag));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "当前无数据！");
    EXPECT_TRUE(robot().hasText("当前无数据！"));

    // A later reply with rows and pages shows the table again; the bar does not come back.
    rows = true;
    pages = 3;
    // With no bar to press, the reload is called directly.
    lookup_->getDataFromServer();
    waitForReplies("getListData", ++requests_);
    EXPECT_FALSE(lookup_->tableview()->isHidden());
    EXPECT_EQ(lookup_->clientView()->viewWithTag(AListLookupController::kEmptyLabelTag), nullptr);
    // The bar stays gone even though "tp" is now 3.
    EXPECT_EQ(lookup_->pageBarView(), nullptr);
    // The page is still 1, so the three rows of page 1 show.
    EXPECT_EQ(lookup_->tableview()->numberOfRowsInSection(0), 3);
}

TEST_F(CardLookupTest, APageBarPagesAndAFailedPageKeepsTheShownOne) {
    bool fail = false;
    server_.on("getListData", [&](const Value& req, const auto&) {
        if (fail) return FakeServer::Reply::error("99", "服务器忙");
        return staffPage(base::intAt(req, "p"));
    });
    open("U", Value::object());
    ASSERT_NE(lookup_->pageBarView(), nullptr);
    EXPECT_FALSE(lookup_->pageBarView()->isHidden());
    // The table ends above the bar; its first card starts below the title bar.
    EXPECT_LE(lookup_->tableview()->frame().maxY(), lookup_->pageBarView()->frame().y());
    // A row's y minus the scroll offset gives where it shows on screen; the first row sits right
    // under the navigation bar.
    EXPECT_EQ(lookup_->tableview()->rectForRowAtIndexPath(ui::IndexPath{0, 0}).y() -
                  lookup_->tableview()->contentOffset().y,
              lookup_->navigationBar()->frame().height());

    robot().pressBarItem("下页");
    waitForReplies("getListData", ++requests_);
    EXPECT_EQ(lookup_->page(), 2);
    EXPECT_EQ(base::textAt(lookup_->listData()[0], "key"), "S3");
    // The two rows of page 2 replace page 1's three rather than being added to them.
    EXPECT_EQ(lookup_->listData().size(), 2u);  // replaced

    fail = true;
    robot().pressBarItem("上页");
    // The failed request still counts toward `requests_`.
    waitForReplies("getListData", ++requests_);
    EXPECT_EQ(alertMessage(), "服务器忙");
    robot().answerAlert("确定");
    // After the error alert the page number and rows stay those of page 2.
    EXPECT_EQ(lookup_->page(), 2);
    EXPECT_EQ(base::textAt(lookup_->listData()[0], "key"), "S3");
}

// "下页" from the foot of a long page shows the next page from its top, below the title bar.
TEST_F(CardLookupTest, TheNextPageOpensAtItsTop) {
    server_.on("getListData", [](const Value& req, const auto&) {
        const std::string p = std::to_string(base::intAt(req, "p"));
        Value rows = Value::array();
        for (int i = 0; i < 20; ++i) rows.push_back(staff("p" + p + "-" + std::to_string(i), "人员" + std::to_string(i)));
        return FakeServer::Reply::success(Value{{"rl", rows}, {"tp", 2}});
    });
    open("U", Value::object());
    auto table = lookup_->tableview();
    // `top` is the offset at which the first row sits just under the top inset.
    const double top = -table->contentInset().top;
    // The table is scrolled to its foot; the assertion proves there was room to scroll.
    table->setContentOffset(table->maximumContentOffset());
    ASSERT_GT(table->contentOffset().y, top);
    robot().pressBarItem("下页");
    waitForReplies("getListData", ++requests_);
    EXPECT_EQ(base::textAt(lookup_->listData()[0], "key"), "p2-0");
    EXPECT_EQ(table->contentOffset().y, top);
}

class CardLookupDragTest : public CardLookupTest {
protected:
    // Starts the client again with the drag setting `on`.
    void relaunch(bool dragListLastAndMore) {
        // The running client is torn down and started again with the drag constant. The recorded
        // requests and `requests_` restart from zero, so open() awaits request 1.
        TearDown();
        server_.clearRequests();
        startClient(testing::ClientApp::Options{.constants = Value{{"dragListLastAndMore", dragListLastAndMore}}});
        requests_ = 0;
    }
    void pullPastEnd(double beyond) {
        auto table = lookup_->tableview();
        table->setContentOffset(table->maximumContentOffset());
        // The drag goes upward from the foot, twice the given distance, pulling the table past its
        // end.
        robot().drag(table, 0, -2 * beyond);
    }
};

TEST_F(CardLookupDragTest, PullingPastTheEndLoadsTheNextPageAppendedOrReplacing) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "dragListLastAndMore" : "appended");
        relaunch(replace);
        server_.on("getListData", [](const Value& req, const auto&) {
            const int p = base::intAt(req, "p");
            Value rows = Value::array();
            for (int i = 0; i < 12; ++i)
                rows.push_back(staff("p" + std::to_string(p) + "-" + std::to_string(i), "人员" + std::to_string(i)));
            FakeServer::Reply reply = FakeServer::Reply::success(Value{{"rl", rows}, {"tp", 3}});
            // Later pages arrive after 0.3 seconds, so the loading state can be checked while the
            // reply is pending.
            if (p > 1) reply.delay = 0.3;
            return reply;
        });
        open("U", Value::object(), cardLayout(true));
        EXPECT_EQ(lookup_->pageBarView(), nullptr);
        ASSERT_NE(lookup_->refreshHeaderView(), nullptr);
        robot().selectRow(0, 0);  // ticked on page 1

        // A 40-point pull must not trigger a load: only the first request exists afterwards.
        pullPastEnd(40);  // not far enough
        robot().advance(0.5);
        EXPECT_EQ(server_.requestsFor("getListData").size(), 1u);

        pullPastEnd(90);
        EXPECT_EQ(lookup_->refreshHeaderView()->state(), VornRefreshTableHeaderView::kLoading);
        // While loading, a 60-point bottom inset holds the pulled area open; it is set back to 0
        // once the page arrives.
        EXPECT_EQ(lookup_->tableview()->contentInset().bottom, 60);
        waitForReplies("getListData", 2);
        // Appending keeps page 1 and adds 12 rows; replacing leaves only page 2's rows.
        EXPECT_EQ(lookup_->listData().size(), replace ? 12u : 24u);
        EXPECT_EQ(base::textAt(lookup_->listData()[0], "key"), replace ? "p2-0" : "p1-0");
        EXPECT_EQ(lookup_->tableview()->contentInset().bottom, 0);

        pullPastEnd(90);
        waitForReplies("getListData", 3);
        EXPECT_EQ(lookup_->listData().size(), replace ? 12u : 36u);
        // On the last page nothing more loads.
        pullPastEnd(90);
        robot().advance(0.5);
        EXPECT_EQ(server_.requestsFor("getListData").size(), 3u);

        // The tick of page 1 went along.
        robot().selectRow(0, 1);
        robot().tap("确定");
        robot().advance(1);
        EXPECT_EQ(form_->data()["staff"]["value"], replace ? "p1-0,p3-1" : "p1-0,p1-1");
        closeAll();
    }
}

// The page a pull asked for replaces the cards from its first one whether the cards spring back,
// glide or follow the finger when it comes; a finger still down moves it from there.
using testing::Moving;

class CardLookupPageWhileMovingTest : public CardLookupDragTest, public ::testing::WithParamInterface<Moving> {};

TEST_P(CardLookupPageWhileMovingTest, APulledPageOpensAtItsTop) {
    const Moving moving = GetParam();
    // All three cases run with page replacement on.
    relaunch(true);
    // The pages after the first wait on the server until the cards move as the case says (or the
    // test ends).
    testing::ReplyGate gate;
    // The handler holds a copy of the shared future. Requests for pages after 1 block on it until
    // the gate opens.
    const std::shared_future<void> held = gate.held();
    server_.on("getListData", [held](const Value& req, const auto&) {
        const int p = base::intAt(req, "p");
        if (p > 1) held.wait();
        Value rows = Value::array();
        for (int i = 0; i < 20; ++i)
            rows.push_back(staff("p" + std::to_string(p) + "-" + std::to_string(i), "人员" + std::to_string(i)));
        return FakeServer::Reply::success(Value{{"rl", rows}, {"tp", 2}});
    });
    open("U", Value::object(), cardLayout(true));
    auto table = lookup_->tableview();
    const double top = -table->contentInset().top;
    // For the spring-back case the gate opens before the pull, so the page can come back while the
    // table springs back.
    if (moving == Moving::SpringBack) gate.letThrough();
    pullPastEnd(90);
    robot().waitForRequests(server_, "getListData", 2);
    // For the glide and drag cases the gate is opened by the helper while the table moves as the
    // case says.
    testing::letPageThroughWhile(moving, *table, robot(), gate);
    // The check runs only once page 2 has replaced the cards, so it sees the offset set by that
    // page.
    robot().waitFor([&] { return base::textAt(lookup_->listData()[0], "key") == "p2-0"; }, "page 2");
    testing::expectPageAtItsTop(moving, *table, robot(), top);
}

// There is one instance per kind of movement, named by testing::movingName.
INSTANTIATE_TEST_SUITE_P(Table, CardLookupPageWhileMovingTest,
                         ::testing::Values(Moving::SpringBack, Moving::Glide, Moving::Drag),
                         testing::movingName);

}  // namespace
}  // namespace lookup_test
