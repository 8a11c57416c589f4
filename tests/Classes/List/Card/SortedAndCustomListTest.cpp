// The sorted card list (pinyin order and the letter index) and the custom card list
// ("getCustomList", opened by the dispatcher).
#include <gtest/gtest.h>

#include <functional>

#include "CardFixture.h"
#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/UIController/List/CustomAListController.h"
#include "Classes/MainUI/UIController/List/CustomListController.h"
#include "Classes/MainUI/UIController/List/Grid/CustomListCell.h"
#include "Classes/MainUI/UIController/List/Grid/ListController.h"
#include "Classes/MainUI/UIController/List/ListSortController.h"
#include "Platform/UI/Label.h"

using card_test::CardListTest;
using card_test::json;
using card_test::layout;
using card_test::newestAlert;
using card_test::record;
using base::Value;
using testing::FakeServer;

namespace {

// Reads data.name.value from each row of listData, in the order the table shows them.
std::vector<std::string> names(const AListController& list) {
    std::vector<std::string> out;
    for (const Value& row : list.listData()) out.push_back(base::textAt(row["data"]["name"], "value"));
    return out;
}

// Drops "style" and sets csty.sortlist to 1. scroll2page is passed through to the fixture's
// layout.
Value sortedLayout(int scroll2page = 0) {
    Value l = layout(scroll2page);
    l.erase("style");
    l["csty"]["sortlist"] = 1;
    return l;
}

TEST_F(CardListTest, TheSortedListOrdersByPinyinInitialsIgnoringCase) {
    Value rows = Value::array();
    // Each record's key equals its name. The list covers an empty name, a leading digit, mixed
    // case and two Chinese names.
    for (const char* name : {"cherry", "张三", "Banana", "", "李四", "apple", "1号"}) rows.push_back(record(name, name));
    // Zero-padding ("m01"…"m09", then "m10"…"m20") makes text order match number order, so "m01"
    // comes first among them.
    for (int i = 1; i <= 20; ++i) rows.push_back(record("m" + std::to_string(i), i < 10 ? "m0" + std::to_string(i) : "m" + std::to_string(i)));
    server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", rows}, {"tp", 1}}));
    auto list = open(ListSortController::initWithStyle(0), sortedLayout());

    const auto shown = names(*list);
    const std::vector<std::string> head(shown.begin(), shown.begin() + 7);
    // An empty text first, digits before letters, case does not count, Chinese by its initials
    // (李四 "LS", then the "m.." rows, 张三 "ZS" last).
    EXPECT_EQ(head, (std::vector<std::string>{"", "1号", "apple", "Banana", "cherry", "李四", "m01"}));
    EXPECT_EQ(shown.back(), "张三");
    // labelArray follows the shown order: "" first and 李四 at index 5.
    EXPECT_EQ(list->labelArray().front(), "");
    EXPECT_EQ(list->labelArray()[5], "李四");

    // Short cards are 52 points high here, and carry no disclosure indicator.
    EXPECT_EQ(list->tableview()->rectForRowAtIndexPath(ui::IndexPath{0, 0}).height(), 52);
    EXPECT_EQ(list->tableview()->cellForRowAtIndexPath(ui::IndexPath{0, 0})->accessoryType(),
              ui::TableViewCellAccessoryType::None);

    // The index: A to Z at the table's right edge, in the view dump; a tapped letter brings its
    // first row to the top, the empty text matches none.
    auto& table = *list->tableview();
    // The index always lists all 26 letters, whatever initials the rows have.
    ASSERT_EQ(table.sectionIndexTitles().size(), 26u);
    EXPECT_EQ(table.sectionIndexTitles().front(), "A");
    const std::string dump = robot().dump();
    // The dump must place the index at x 304, at the table's right edge.
    EXPECT_NE(dump.find("TableViewIndex (304,"), std::string::npos) << dump;
    for (const char* letter : {"\"A\"", "\"M\"", "\"Z\""}) EXPECT_NE(dump.find(letter), std::string::npos) << letter;
    // Taps the letter, lets the scroll animation run for 0.5 s, and returns the table's vertical
    // offset.
    auto tapLetter = [&](char letter) {
        robot().tap(std::string(1, letter));
        robot().advance(0.5);
        return table.contentOffset().y;
    };
    // L → 李四 at row 5 → 5*52 = 260. A → apple at row 2 → 104. M → m01 at row 6 → 312. Q matches no
    // row, so the offset stays at 312 from the M tap.
    EXPECT_EQ(tapLetter('L'), 5 * 52);
    EXPECT_EQ(tapLetter('A'), 2 * 52);
    EXPECT_EQ(tapLetter('M'), 6 * 52);
    EXPECT_EQ(tapLetter('Q'), 6 * 52);  // no row: nothing moves
}

TEST_F(CardListTest, PagesAppendedByDraggingAreSortedIntoTheRowsShown) {
    // Page 1 returns 22 rows (王五, 赵六, x10–x29) and page 2 returns 2, so both pages together make
    // 24.
    server_.on("getListData", [](const Value& req, const FakeServer::RecordedRequest&) {
        Value rows = Value::array();
        if (base::intAt(req, "p") == 1) {
            for (const char* name : {"王五", "赵六"}) rows.push_back(record(name, name));
            for (int i = 10; i < 30; ++i) rows.push_back(record("x" + std::to_string(i), "x" + std::to_string(i)));
        } else {
            for (const char* name : {"阿明", "陈七"}) rows.push_back(record(name, name));
        }
        return FakeServer::Reply::success(Value{{"rl", rows}, {"tp", 2}});
    });
    // scroll2page 1 gives the list the page band, which the next line requires.
    auto list = open(ListSortController::initWithStyle(0), sortedLayout(1));
    ASSERT_NE(list->refreshHeaderView(), nullptr);
    // The drag starts from the bottom of the content, so pulling up by 180 points brings in the
    // next page.
    list->tableview()->setContentOffset(list->tableview()->maximumContentOffset());
    robot().drag(list->tableview(), 0, -180);
    // 24 rows means page 2 was added to page 1, not put in its place.
    waitFor([&] { return list->listData().size() == 24; }, "both pages");
    const auto shown = names(*list);
    // 阿明 (A) and 陈七 (C) arrive on page 2 but are sorted ahead of 王五 (W) from page 1.
    EXPECT_EQ(shown[0], "阿明");
    EXPECT_EQ(shown[1], "陈七");
    EXPECT_EQ(shown[2], "王五");
}

// ---- the custom card list ----

Value customReply(int page) {
    // Per page, the reply has one record keyed "K<page>" with a delete button and one keyed
    // "N<page>" without buttons. It also carries the title, the columns from the fixture's layout,
    // one list button "add" with sid S2, and two pages in total.
    const Value del = json(R"({"id":"del","lbl":"删除","url":{"actionType":"delete"}})");
    Value rows = Value::array();
    rows.push_back(record("K" + std::to_string(page), "拜访" + std::to_string(page), Value::array({del})));
    rows.push_back(record("N" + std::to_string(page), "无按钮"));
    return Value{{"lbl", "本周拜访"},
                 {"item", layout()["item"]},
                 {"btn", json(R"([{"id":"add","lbl":"新增","url":{"actionType":"biz_service","sid":"S2"}}])")},
                 {"tp", 2},
                 {"rl", rows}};
}

TEST_F(CardListTest, TheCustomCardListTakesLayoutRowsAndButtonsFromOneReply) {
    server_.on("getCustomList", [](const Value& req, const FakeServer::RecordedRequest&) {
        return FakeServer::Reply::success(customReply(base::intAt(req, "p")));
    });
    server_.reply("deleteData", FakeServer::Reply::success(json(R"({"msg":"已删除"})")));
    server_.reply("doServiceByRecord", FakeServer::Reply::success(json(R"({"msg":"ok"})")));
    robot().advance(1);

    // The menu button's "buttonId" and "buttonType" reach the screen as authValue and authKey.
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        json(R"({"actionType":"forward_custom_list","id":"weekly"})"), json(R"({"buttonId":"m7","buttonType":"menu"})"),
        std::nullopt, nav_);
    auto list = std::dynamic_pointer_cast<CustomAListController>(top());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->otherParams(), json(R"({"authValue":"m7","authKey":"menu"})"));
    waitFor([&] { return !list->listData().empty(); }, "the first page");

    // Exactly layout, filter and page on the wire; the extra values stay home.
    ASSERT_EQ(server_.requestsFor("getCustomList").size(), 1u);
    // p is sent as the text "1". The authorization values are not in the request.
    EXPECT_EQ(server_.requestsFor("getCustomList")[0].req, json(R"({"layout":"weekly","ft":[],"p":"1"})"));
    EXPECT_EQ(list->title(), "本周拜访");
    EXPECT_FALSE(list->pageBarView()->isHidden());
    EXPECT_EQ(list->rightBarButtonItemTitle(), "新增");
    // Every card offers its disclosure indicator, with or without buttons.
    for (int row : {0, 1})
        EXPECT_EQ(list->tableview()->cellForRowAtIndexPath(ui::IndexPath{0, row})->accessoryType(),
                  ui::TableViewCellAccessoryType::DisclosureIndicator);

    // The record's own button runs unfiltered, with the empty data object.
    robot().selectRow(0, 0, list->tableview());
    robot().waitForRequests(server_, "deleteData");
    EXPECT_EQ(server_.requestsFor("deleteData")[0].req, json(R"({"bid":"del","bty":"list_rec","dto":"","keys":["K1"]})"));
    waitFor([&] { return newestAlert() != nullptr; }, "the message");
    robot().answerAlert("确定");

    // "下页" fetches page 2 in place of page 1, which leaves two rows.
    robot().pressBarItem("下页");
    waitFor([&] { return base::textAt(list->listData()[0], "key") == "K2"; }, "page 2");
    EXPECT_EQ(server_.requestsFor("getCustomList").back().req["p"], "2");
    EXPECT_EQ(list->listData().size(), 2u);  // replaced, never appended

    // The list button.
    robot().tap("新增");
    robot().waitForRequests(server_, "doServiceByRecord");
    EXPECT_EQ(server_.requestsFor("doServiceByRecord")[0].req,
              json(R"({"bid":"add","bty":"list_form","dto":"","r":[],"sid":"S2"})"));
}

// The sorted and the custom card list: "下页" from the foot of a long page shows the next page
// from its top.
TEST_F(CardListTest, TheSortedAndTheCustomCardListOpenTheNextPageAtItsTop) {
    // Each page has 20 rows keyed "p<page>-10"…"p<page>-29". The test waits for the first key,
    // p2-10.
    auto page = [](const Value& req) {
        const std::string p = std::to_string(base::intAt(req, "p"));
        Value rows = Value::array();
        for (int i = 10; i < 30; ++i) rows.push_back(record("p" + p + "-" + std::to_string(i), "n" + p + "-" + std::to_string(i)));
        return Value{{"lbl", "拜访"}, {"item", layout()["item"]}, {"tp", 2}, {"rl", rows}};
    };
    server_.on("getListData", [page](const Value& req, const FakeServer::RecordedRequest&) {
        return FakeServer::Reply::success(page(req));
    });
    server_.on("getCustomList", [page](const Value& req, const FakeServer::RecordedRequest&) {
        return FakeServer::Reply::success(page(req));
    });
    const std::vector<std::shared_ptr<AListController>> screens = {ListSortController::initWithStyle(0),
                                                                   CustomAListController::initWithStyle(0)};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen->className());
        auto list = open(screen, sortedLayout());
        auto table = list->tableview();
        // The resting top offset is the negative top inset, not 0.
        const double top = -table->contentInset().top;
        table->setContentOffset(table->maximumContentOffset());
        // Checks that the table really scrolled away from the top, so returning to it later proves
        // something.
        ASSERT_GT(table->contentOffset().y, top);
        robot().pressBarItem("下页");
        waitFor([&] { return base::textAt(list->listData()[0], "key") == "p2-10"; }, "page 2");
        EXPECT_EQ(table->contentOffset().y, top);
        // Goes back to the root between screens so the next screen opens on the same stack.
        nav_->popToRootViewController(false);
        robot().advance(1);
    }
}

TEST_F(CardListTest, AnEmptyCustomListShowsAnEmptyTableWithoutTheNoDataLabel) {
    // The reply has no "rl" and no "btn", and "tp" is 0.
    server_.reply("getCustomList", FakeServer::Reply::success(json(R"({"lbl":"空","tp":0})")));
    auto list = CustomAListController::initWithStyle(0);
    list->setLayoutName("none");
    list->setPage(1);
    nav_->pushViewController(list, false);
    robot().advance(1);
    list->getDataFromServer();
    waitFor([&] { return list->title() == "空"; }, "the reply");
    EXPECT_FALSE(list->tableview()->isHidden());
    EXPECT_EQ(list->tableview()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(robot().hasText(AListController::kEmptyText));
    // A total of 0 pages is read as 1.
    EXPECT_EQ(list->totalPage(), 1);
    EXPECT_EQ(list->rightBarButtonItem(), nullptr);
}

}  // namespace

namespace {

// The dispatcher opens the card screens by their registered names.
TEST_F(CardListTest, AListLayoutOpensTheCardOrTheSortedCardList) {
    // Both layouts set sortlist 1. The test expects "style" 3 to open the card list and "style" 1
    // the sorted list.
    struct Case {
        const char* name;
        const char* layout;
        const char* screen;
    };
    const std::vector<Case> cases = {
        {"cards", R"({"lbl":"卡片","style":"3","csty":{"sortlist":1},"item":[]})", "AListController"},
        {"contacts", R"({"lbl":"通讯录","style":"1","csty":{"sortlist":1},"item":[]})", "ListSortController"},
    };
    server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", {record("A", "甲")}}, {"tp", 1}}));
    robot().advance(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        server_.reply("getListConfig", FakeServer::Reply::success(json(c.layout)));
        // Counts the earlier requests so the wait below looks for exactly one new request.
        const std::size_t before = server_.requestsFor("getListData").size();
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
            Value{{"actionType", "forward_list"}, {"dto", "Visit"}, {"lytn", c.name}}, Value(), std::nullopt, nav_);
        robot().waitForRequests(server_, "getListData", before + 1);
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(top()->className(), c.screen);
        // The request carries dto from the url, the layout named by "lytn", an empty filter and
        // page "1".
        EXPECT_EQ(server_.requestsFor("getListData").back().req,
                  (Value{{"dto", "Visit"}, {"layout", c.name}, {"ft", Value::array()}, {"p", "1"}}));
    }
}

// A stand-in for the query screen, which the forms build.
class QueryStandIn : public DKViewController {
public:
    std::string className() const override { return "QueryController"; }
};

// A list screen made afresh, and its back action.
struct Opened {
    ui::ViewControllerPtr screen;
    std::function<void()> back;
};
template <class Screen>
std::function<Opened()> opener(std::function<std::shared_ptr<Screen>()> make) {
    // Each call makes a new screen. The back action keeps that screen alive and calls its
    // selectCancelAction.
    return [make] {
        auto screen = make();
        return Opened{screen, [screen] { screen->selectCancelAction(); }};
    };
}

// One way back past a query screen: a grid list and the custom lists opened by a query screen
// return past it; the card list goes back by popping only.
TEST_F(CardListTest, BackPastAQueryScreenIsOneRuleAndTheCardListOnlyPops) {
    // Registered for this test and unregistered at its end.
    DKClassRegistry::shared().registerClass("QueryController", std::type_index(typeid(QueryStandIn)));
    struct Case {
        const char* name;
        std::function<Opened()> open;
        bool passesQuery;
    };
    const std::vector<Case> cases = {
        {"grid list", opener<ListController>([] { return ListController::create(); }), true},
        {"custom card list", opener<CustomAListController>([] { return CustomAListController::initWithStyle(0); }), true},
        {"custom grid list", opener<CustomListController>([] { return CustomListController::create(); }), true},
        {"card list", opener<AListController>([] { return AListController::initWithStyle(0); }), false},
    };
    auto first = nav_->viewControllers().front();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto query = std::make_shared<QueryStandIn>();
        Opened opened = c.open();
        // Sets the stack to root, query screen, list, so the expected result is the root for
        // screens that pass the query screen and the query screen for the card list.
        nav_->setViewControllers({first, query, opened.screen}, false);
        robot().advance(1);
        opened.back();
        robot().advance(1);
        EXPECT_EQ(top(), c.passesQuery ? ui::ViewControllerPtr(first) : ui::ViewControllerPtr(query));

        // Without a query screen below: one screen back.
        auto other = DKViewController::create();
        opened = c.open();
        nav_->setViewControllers({first, other, opened.screen}, false);
        robot().advance(1);
        opened.back();
        robot().advance(1);
        EXPECT_EQ(top(), other);
    }
    DKClassRegistry::shared().unregisterClass("QueryController");
}

}  // namespace

namespace {

// The grid form of the custom list.
TEST_F(CardListTest, TheCustomGridListBuildsItsGridFromTheReplyAndDropsTheBarForOnePage) {
    // The handler captures this by reference, so the change to 1 further down makes the next reply
    // a single page.
    int pages = 2;
    server_.on("getCustomList", [&](const Value& req, const FakeServer::RecordedRequest&) {
        Value reply = customReply(base::intAt(req, "p"));
        reply["tp"] = pages;
        // Adds a second button placed "W". It appears in the footer, not as the right bar button.
        reply["btn"].push_back(json(R"({"id":"w","lbl":"导出","style":{"button_location":"W"},"url":{"actionType":"biz_service","sid":"S3"}})"));
        return FakeServer::Reply::success(reply);
    });
    server_.reply("deleteData", FakeServer::Reply::success(json(R"({"msg":"已删除"})")));
    server_.reply("doServiceByRecord", FakeServer::Reply::success(json(R"({"msg":"ok"})")));
    auto list = CustomListController::create();
    // These setters supply the request's fields and must run before getDataFromServer.
    list->setDataObjectName("");
    list->setLayoutName("weekly");
    list->setQueryFilter(Value::array());
    list->setPage(1);
    list->setOtherParams(json(R"({"authValue":"m7","authKey":"menu"})"));
    nav_->pushViewController(list, false);
    robot().advance(1);
    list->getDataFromServer();
    waitFor([&] { return list->customListCell() != nullptr; }, "the grid");

    EXPECT_EQ(server_.requestsFor("getCustomList")[0].req, json(R"({"layout":"weekly","ft":[],"p":"1"})"));
    EXPECT_EQ(list->title(), "本周拜访");
    ASSERT_NE(list->pageBarView(), nullptr);
    EXPECT_FALSE(list->pageBarView()->isHidden());
    auto grid = list->customListCell();
    // Two records on the page. The single column title comes from the layout's items.
    EXPECT_EQ(grid->dataSource()->rowCount(), 2u);
    EXPECT_EQ(grid->dataSource()->titles(), (std::vector<std::string>{"名称"}));
    EXPECT_EQ(list->listData()["btn"].size(), 2u);
    EXPECT_EQ(list->rightBarButtonItemTitle(), "新增");  // the footer's button is not a list button

    // The grid runs the record's own button.
    robot().tap("拜访1");
    robot().advance(1);
    robot().waitForRequests(server_, "deleteData");
    EXPECT_EQ(server_.requestsFor("deleteData")[0].req, json(R"({"bid":"del","bty":"list_rec","dto":"","keys":["K1"]})"));
    waitFor([&] { return newestAlert() != nullptr; }, "the message");
    robot().answerAlert("确定");

    // One page: the page bar goes for good, the grid fills the client view above the footer bar,
    // which lies at the bottom.
    pages = 1;
    robot().pressBarItem("下页");
    // With one page the page bar is removed, not hidden, so the view is null.
    waitFor([&] { return list->pageBarView() == nullptr; }, "the one-page reply");
    const double H = list->clientView()->bounds().height();
    auto footer = list->clientView()->viewWithTag(CustomListController::kFooterBarTag);
    ASSERT_NE(footer, nullptr);
    // The footer bar ends at the client view's bottom and the grid ends at the footer's top.
    EXPECT_EQ(footer->frame().maxY(), H);
    EXPECT_EQ(list->customListCell()->frame().maxY(), footer->frame().y());
    // The footer's button is sent as list_form with sid S3.
    robot().tap("导出");
    robot().waitForRequests(server_, "doServiceByRecord");
    EXPECT_EQ(server_.requestsFor("doServiceByRecord")[0].req,
              json(R"({"bid":"w","bty":"list_form","dto":"","r":[],"sid":"S3"})"));
}

}  // namespace
