// The card list against a FakeServer over HTTP: requests, paging by the page bar and by dragging,
// failed pages, card heights, buttons run through the dispatcher.
#include <gtest/gtest.h>

#include <future>

#include "CardFixture.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/UIController/List/Card/AListCell.h"
#include "Classes/MainUI/UIController/List/Card/ColorBackgroundView.h"
#include "Platform/Gfx/Bitmap.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "testing/BuildPaths.h"
#include "testing/PageWhileMoving.h"
#include "Shell/Automation/ViewDump.h"

using card_test::CardListTest;
using card_test::json;
using card_test::layout;
using card_test::newestAlert;
using card_test::newestSheet;
using card_test::record;
using base::Value;
using testing::FakeServer;

namespace {

// Pages of `perPage` records "p<page>-<i>" out of `pages`; pages after the first come after
// `delay` seconds, so that the loading state can be seen.
FakeServer::CommandHandler pagedRecords(int pages, int perPage, double delay = 0) {
    return [pages, perPage, delay](const Value& req, const FakeServer::RecordedRequest&) {
        const int p = base::intAt(req, "p");
        Value rows = Value::array();
        for (int i = 0; i < perPage; ++i)
            rows.push_back(record("p" + std::to_string(p) + "-" + std::to_string(i), "客户" + std::to_string(i)));
        FakeServer::Reply reply = FakeServer::Reply::success(Value{{"rl", rows}, {"tp", pages}});
        if (p > 1) reply.delay = delay;
        return reply;
    };
}

bool alertShows(const std::string& text) {
    auto alert = newestAlert();
    return alert && (alert->title() == text || alert->message() == text);
}

std::string firstKey(const AListController& list) { return base::textAt(list.listData()[0], "key"); }

std::shared_ptr<ui::TextField> pageFieldOf(const AListController& list) {
    return std::dynamic_pointer_cast<ui::TextField>(
        list.pageBarView()->items()[DKUIToolkit::kPageFieldItemIndex]->customView()->viewWithTag(DKUIToolkit::kPageFieldTag));
}
std::string pageLabelOf(const AListController& list) {
    auto label = std::dynamic_pointer_cast<ui::Label>(
        list.pageBarView()->items()[DKUIToolkit::kPageFieldItemIndex]->customView()->viewWithTag(DKUIToolkit::kPageLabelTag));
    return label ? label->text() : "";
}

TEST_F(CardListTest, ThePageBarPagesAndEveryReplyReplacesTheRows) {
    server_.on("getListData", pagedRecords(3, 2));
    auto list = open(AListController::initWithStyle(0), layout());

    ASSERT_EQ(server_.requestsFor("getListData").size(), 1u);
    EXPECT_EQ(server_.requestsFor("getListData")[0].req,
              json(R"({"dto":"Visit","layout":"list","ft":[],"p":"1"})"));
    EXPECT_EQ(list->tableview()->numberOfRowsInSection(0), 2);
    EXPECT_FALSE(list->pageBarView()->isHidden());
    EXPECT_EQ(pageFieldOf(*list)->placeholder(), "1");
    EXPECT_EQ(pageLabelOf(*list), "/3");
    EXPECT_EQ(list->title(), "拜访计划");
    // The table runs under the page bar; its last card can scroll up above it.
    EXPECT_EQ(list->tableview()->frame().maxY(), list->pageBarView()->frame().maxY());
    EXPECT_EQ(list->tableview()->contentInset().bottom, 36);

    robot().pressBarItem("下页");
    waitFor([&] { return firstKey(*list) == "p2-0"; }, "page 2");
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "2");
    EXPECT_EQ(list->listData().size(), 2u);
    EXPECT_EQ(pageFieldOf(*list)->placeholder(), "2");

    // The typed page: the current one asks again, anything outside 1..3 asks nothing.
    for (const char* typed : {"abc", "0", "4"}) {
        pageFieldOf(*list)->setText(typed);
        robot().pressBarItem("跳转");
    }
    robot().advance(0.1);
    EXPECT_EQ(server_.requestsFor("getListData").size(), 2u);
    // Typed with the keyboard: the table makes room for it and keeps its top below the title bar.
    pageFieldOf(*list)->setText("");
    robot().tap(pageFieldOf(*list));
    robot().type("3");
    robot().advance(0.5);
    EXPECT_EQ(list->tableview()->frame().y(), 64);
    EXPECT_LE(list->tableview()->frame().maxY(), list->pageBarView()->frame().y());
    robot().pressBarItem("跳转");
    waitFor([&] { return firstKey(*list) == "p3-0"; }, "page 3");
    robot().advance(0.5);
    EXPECT_EQ(list->tableview()->frame(), (ui::Rect{0, 64, 320, 504}));
    // On the last page "next" asks nothing.
    robot().pressBarItem("下页");
    robot().advance(0.1);
    EXPECT_EQ(server_.requestsFor("getListData").size(), 3u);
}

TEST_F(CardListTest, AFailedPageLeavesTheRowsAndTheBarOnTheShownPage) {
    bool fail = true;
    auto pages = pagedRecords(3, 2);
    server_.on("getListData", [&](const Value& req, const FakeServer::RecordedRequest& r) {
        if (base::intAt(req, "p") == 2 && fail) return FakeServer::Reply::error("99", "服务器忙");
        return pages(req, r);
    });
    auto list = open(AListController::initWithStyle(0), layout());

    robot().pressBarItem("下页");
    waitFor([&] { return newestAlert() != nullptr; }, "the error box");
    EXPECT_EQ(list->page(), 1);
    EXPECT_EQ(firstKey(*list), "p1-0");
    robot().answerAlert("确定");

    // The next "next" asks for page 2 again, not page 3.
    fail = false;
    robot().pressBarItem("下页");
    waitFor([&] { return firstKey(*list) == "p2-0"; }, "page 2");
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "2");
}

TEST_F(CardListTest, AnEmptyPageShowsTheNoDataLabelUntilRowsCome) {
    int calls = 0;
    server_.on("getListData", [&](const Value&, const FakeServer::RecordedRequest&) {
        ++calls;
        if (calls == 1) return FakeServer::Reply::success(json(R"({"rl":"oops","tp":"x"})"));
        return FakeServer::Reply::success(Value{{"rl", {7, record("A", "甲"), "row"}}, {"tp", 1}});
    });
    auto list = open(AListController::initWithStyle(0), layout(),
                     [&] { return robot().hasText(AListController::kEmptyText); });
    EXPECT_TRUE(list->tableview()->isHidden());
    EXPECT_EQ(list->totalPage(), 1);
    EXPECT_EQ(pageLabelOf(*list), "/1");  // the bar stays with one page

    // The current page typed again reloads it.
    pageFieldOf(*list)->setText("1");
    robot().pressBarItem("跳转");
    waitFor([&] { return !list->listData().empty(); }, "the rows");
    EXPECT_FALSE(robot().hasText(AListController::kEmptyText));
    EXPECT_FALSE(list->tableview()->isHidden());
    EXPECT_EQ(list->listData().size(), 1u);  // entries that are not records are left out
}

// Card heights follow the card layout: the fields' height, the picture's, and the short-card row.
TEST_F(CardListTest, CardHeightsComeFromTheCardLayoutAndThePicture) {
    struct Case {
        const char* name;
        double fontSize;  // layout units: 10.5 -> a 20-point line, 18 -> 30 points
        int rows;
        bool picture;
        double height;
    };
    const std::vector<Case> cases = {
        {"short fields, no picture", 10.5, 1, false, 44},  {"short fields, a picture", 10.5, 1, true, 69},
        {"100 points, no picture", 10.5, 5, false, 112},   {"100 points and a picture", 10.5, 5, true, 112},
        {"30 points and a picture", 18, 1, true, 69},
    };
    Value rows = Value::array();
    for (const Case& c : cases) rows.push_back(record(c.name, c.name, nullptr, c.fontSize, c.rows));
    server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", rows}, {"tp", 1}}));

    auto plain = open(AListController::initWithStyle(0), layout());
    auto pictured = open(AListController::initWithStyle(0), layout(0, true));
    const auto plainHeights = rowHeights(*plain), picturedHeights = rowHeights(*pictured);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ((cases[i].picture ? picturedHeights : plainHeights)[i], cases[i].height);
    }
    EXPECT_EQ(pictured->cellWidth(), 320 - 57);

    // A layout that shows nothing gives cards of no height.
    Value hidden = layout();
    hidden["item"][0]["v"] = false;
    auto empty = open(AListController::initWithStyle(0), hidden);
    EXPECT_EQ(rowHeights(*empty)[0], 0);
}

// A reply handed over to the screen gives up its records instead of being copied; the screen must
// show exactly what it shows for a reply the caller keeps: rows, heights, cards and buttons.
TEST_F(CardListTest, AReplyHandedOverShowsAsOneKept) {
    Value listLayout = layout(0, true);
    listLayout["btn"] = json(R"([{"id":"new","lbl":"新建"}])");
    Value rows = Value::array();
    rows.push_back(record("A", "松溪茶业", json(R"([{"id":"v","url":{"actionType":"forward_view"}}])"), 18, 2));
    rows.push_back(5);  // not a record: left out either way
    rows.push_back(record("B", "武夷山岩茶合作社"));
    rows[2]["data"]["name"]["style"]["width"] = 100;
    const Value reply{{"rl", rows}, {"tp", 4}, {"btn", json(R"([{"id":"new"}])")}, {"csty", {{"label", "拜访"}}}};
    server_.reply("getListData", FakeServer::Reply::success(reply));

    auto kept = open(AListController::initWithStyle(0), listLayout);
    auto handedOver = open(AListController::initWithStyle(0), listLayout);
    ASSERT_TRUE(handedOver->takeDataFromServer(Value(reply)));
    ASSERT_TRUE(kept->getDataFromServerSuccess(reply));

    EXPECT_EQ(handedOver->listData(), kept->listData());
    EXPECT_EQ(handedOver->listData().size(), 2u);
    EXPECT_EQ(rowHeights(*handedOver), rowHeights(*kept));
    EXPECT_EQ(handedOver->title(), kept->title());
    EXPECT_EQ(automation::dumpView(*handedOver->view(), {true, -1}), automation::dumpView(*kept->view(), {true, -1}));
}

TEST_F(CardListTest, ThePictureSizeComesFromTheFirstRecordAndFitsTheScreen) {
    struct Case {
        Value style;
        double width, height, cellWidth;
    };
    const std::vector<Case> cases = {
        {nullptr, 57, 57, 263},
        {json(R"({"width":80,"height":60})"), 80, 60, 240},
        {json(R"({"width":640,"height":100})"), 320, 50, 0},
        // Sizes no card can take: the tallest picture, the default for a number beyond a double.
        {json(R"({"width":10,"height":1e12})"), 10, 4096, 310},
        {json(R"({"width":"1e400","height":-5})"), 57, 0, 263},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(base::toJson(c.style));
        Value first = record("A", "甲");
        first["data"]["photo"] = Value{{"fi", Value::array()}};
        if (!c.style.is_null()) first["data"]["photo"]["style"] = c.style;
        server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", {first}}, {"tp", 1}}));
        auto list = open(AListController::initWithStyle(0), layout(0, true));
        EXPECT_EQ(list->imageWidth(), c.width);
        EXPECT_EQ(list->imageHeight(), c.height);
        EXPECT_EQ(list->cellWidth(), c.cellWidth);
    }
}

TEST_F(CardListTest, CardPicturesComeThroughTheFileTransfer) {
    const gfx::Bytes png = gfx::encodePng(gfx::Bitmap(30, 20, gfx::Rgba{200, 40, 40, 255}));
    server_.addFile("visits/p1", std::string(png.begin(), png.end()));
    Value first = record("A", "甲");
    first["data"]["photo"] = json(R"({"df":"VisitPhoto","fi":[{"fname":"../../a.png","lcn":"visits/p1"}]})");
    server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", {first}}, {"tp", 1}}));
    auto list = open(AListController::initWithStyle(0), layout(0, true));

    auto picture = [&]() -> std::shared_ptr<ui::ImageView> {
        auto cell = list->tableview()->cellForRowAtIndexPath(ui::IndexPath{0, 0});
        for (const auto& sub : cell->contentView()->subviews())
            if (auto view = std::dynamic_pointer_cast<ui::ImageView>(sub)) return view;
        return nullptr;
    };
    ASSERT_NE(picture(), nullptr);
    EXPECT_EQ(picture()->frame(), (ui::Rect{10, 6, 57, 57}));
    waitFor([&] { return picture()->image() != nullptr; }, "the picture");
    EXPECT_EQ(picture()->image()->pixelWidth(), 30);
    const auto download = server_.lastRequest();
    EXPECT_EQ(download.fileAction.at("location"), "visits/p1");
    EXPECT_EQ(download.fileAction.at("dataFrom"), "VisitPhoto");
    // Scrolling the card away and back shows the same view without a second download.
    list->tableview()->reloadData();
    robot().advance(0.5);
    EXPECT_NE(picture()->image(), nullptr);
    EXPECT_EQ(server_.requestCount(), 2u);
}

// ---- paging by dragging ----

class DragPagingTest : public CardListTest {
protected:
    // Scrolls to the end of the table and pulls `beyond` points further (half of the finger's way
    // past the end shows, the rest is rubber band).
    void pullPastEnd(AListController& list, double beyond) {
        auto table = list.tableview();
        table->setContentOffset(table->maximumContentOffset());
        robot().drag(table, 0, -2 * beyond);
    }
    void pullPastTop(AListController& list, double beyond) {
        auto table = list.tableview();
        table->setContentOffset(ui::Point{0, 0});
        robot().drag(table, 0, 2 * beyond);
    }
};

TEST_F(DragPagingTest, PullingPastTheEndAppendsTheNextPage) {
    server_.on("getListData", pagedRecords(2, 20, 0.5));
    auto list = open(AListController::initWithStyle(0), layout(1));
    EXPECT_EQ(list->pageBarView(), nullptr);
    auto band = list->refreshHeaderView();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->frame(), (ui::Rect{0, list->tableview()->contentSize().height, 320, 65}));
    EXPECT_EQ(band->lastUpdatedLabel()->text(), "当前为第1页,共2页");
    EXPECT_EQ(list->refreshHeaderView_Up(), nullptr);  // no previous band without the drag setting

    // Not far enough: nothing loads.
    pullPastEnd(*list, 40);
    robot().advance(0.5);
    EXPECT_EQ(server_.requestsFor("getListData").size(), 1u);

    pullPastEnd(*list, 90);
    EXPECT_EQ(band->state(), VornRefreshTableHeaderView::kLoading);
    EXPECT_EQ(list->tableview()->contentInset().bottom, 60);
    waitFor([&] { return list->listData().size() == 40; }, "pages 1 and 2");
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "2");
    EXPECT_EQ(firstKey(*list), "p1-0");
    EXPECT_EQ(list->tableview()->contentInset().bottom, 0);
    // On the last page the band says so and pulling loads nothing.
    ASSERT_NE(list->refreshHeaderView(), nullptr);
    EXPECT_EQ(list->refreshHeaderView()->state(), VornRefreshTableHeaderView::kEnd);
    pullPastEnd(*list, 90);
    robot().advance(0.5);
    EXPECT_EQ(server_.requestsFor("getListData").size(), 2u);

    // A refresh after a save starts again at page 1 with exactly its rows.
    list->setDataRefresh(true);
    list->getDataFromServer();
    waitFor([&] { return list->listData().size() == 20; }, "page 1 alone");
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "1");
}

TEST_F(DragPagingTest, AFailedDragLoadEndsTheLoadingSoTheUserCanPullAgain) {
    bool fail = true;
    auto pages = pagedRecords(3, 20);
    server_.on("getListData", [&](const Value& req, const FakeServer::RecordedRequest& r) {
        if (base::intAt(req, "p") == 2 && fail) return FakeServer::Reply::withStatus(500, "down");
        return pages(req, r);
    });
    auto list = open(AListController::initWithStyle(0), layout(1));
    pullPastEnd(*list, 90);
    waitFor([&] { return newestAlert() != nullptr; }, "the error box");
    robot().answerAlert("确定");
    EXPECT_EQ(list->page(), 1);
    EXPECT_EQ(list->refreshHeaderView()->state(), VornRefreshTableHeaderView::kPull);
    robot().advance(0.5);
    EXPECT_EQ(list->tableview()->contentInset().bottom, 0);

    fail = false;
    pullPastEnd(*list, 90);
    waitFor([&] { return list->listData().size() == 40; }, "page 2 after the retry");
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "2");
}

TEST_F(DragPagingTest, WithTheDragSettingEachPulledPageReplacesTheRows) {
    useConstants(Value{{"dragListLastAndMore", true}});
    server_.on("getListData", [pages = pagedRecords(3, 20)](const Value& req, const FakeServer::RecordedRequest& r) {
        FakeServer::Reply reply = pages(req, r);
        reply.delay = 0.5;
        return reply;
    });
    auto list = open(AListController::initWithStyle(0), layout(1));
    ASSERT_NE(list->refreshHeaderView_Up(), nullptr);
    EXPECT_EQ(list->refreshHeaderView_Up()->state(), VornRefreshTableHeaderView::kEnd);  // page 1
    EXPECT_EQ(list->refreshHeaderView_Up()->frame().y(), -65);

    pullPastEnd(*list, 90);
    waitFor([&] { return firstKey(*list) == "p2-0"; }, "page 2");
    EXPECT_EQ(list->listData().size(), 20u);

    pullPastTop(*list, 90);
    EXPECT_EQ(list->tableview()->contentInset().top, 60);
    waitFor([&] { return firstKey(*list) == "p1-0"; }, "page 1 again");
    EXPECT_EQ(list->listData().size(), 20u);
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "1");
    // On page 1 pulling down loads nothing.
    pullPastTop(*list, 90);
    robot().advance(0.5);
    EXPECT_EQ(server_.requestsFor("getListData").size(), 3u);
}

// With the drag setting a pull past the top asks for the previous page in page-bar mode as well;
// there are no bands there.
TEST_F(DragPagingTest, WithTheDragSettingAPullPastTheTopPagesBackInPageBarModeToo) {
    useConstants(Value{{"dragListLastAndMore", true}});
    server_.on("getListData", pagedRecords(3, 20));
    auto list = open(AListController::initWithStyle(0), layout());
    pullPastTop(*list, 90);
    robot().advance(0.5);
    EXPECT_EQ(server_.requestsFor("getListData").size(), 1u) << "no page before the first";

    robot().pressBarItem("下页");
    waitFor([&] { return firstKey(*list) == "p2-0"; }, "page 2");
    pullPastTop(*list, 90);
    waitFor([&] { return firstKey(*list) == "p1-0"; }, "page 1 again");
    EXPECT_EQ(server_.requestsFor("getListData").back().req["p"], "1");
    EXPECT_EQ(list->listData().size(), 20u);
    EXPECT_EQ(pageFieldOf(*list)->placeholder(), "1");
    EXPECT_EQ(list->refreshHeaderView(), nullptr);
    EXPECT_EQ(list->refreshHeaderView_Up(), nullptr);
    robot().advance(0.5);
    EXPECT_EQ(list->tableview()->contentInset(), (ui::EdgeInsets{0, 0, 36, 0})) << "the page bar's inset again";
}

// A band at the end of its way keeps saying so when a load the other way fails.
TEST_F(DragPagingTest, AFailedLoadLeavesAnEndBandAsItWasMade) {
    useConstants(Value{{"dragListLastAndMore", true}});
    bool fail = false;
    auto pages = pagedRecords(2, 20);
    server_.on("getListData", [&](const Value& req, const FakeServer::RecordedRequest& r) {
        if (fail) return FakeServer::Reply::withStatus(500, "down");
        return pages(req, r);
    });
    auto list = open(AListController::initWithStyle(0), layout(1));
    fail = true;
    pullPastEnd(*list, 90);
    waitFor([&] { return newestAlert() != nullptr; }, "the error box");
    robot().answerAlert("确定");
    ASSERT_NE(list->refreshHeaderView_Up(), nullptr);
    EXPECT_EQ(list->refreshHeaderView_Up()->state(), VornRefreshTableHeaderView::kEnd);
    EXPECT_EQ(list->refreshHeaderView_Up()->statusLabel()->text(), "已经是第一页");
    EXPECT_EQ(list->refreshHeaderView_Up()->lastUpdatedLabel()->text(), "当前为第1页,共2页");
    EXPECT_EQ(list->refreshHeaderView()->state(), VornRefreshTableHeaderView::kPull);

    // On the last page the band under the cards is the one at its end.
    fail = false;
    pullPastEnd(*list, 90);
    waitFor([&] { return firstKey(*list) == "p2-0"; }, "page 2");
    fail = true;
    pullPastTop(*list, 90);
    waitFor([&] { return newestAlert() != nullptr; }, "the second error box");
    robot().answerAlert("确定");
    EXPECT_EQ(list->page(), 2);
    EXPECT_EQ(list->refreshHeaderView()->state(), VornRefreshTableHeaderView::kEnd);
    EXPECT_EQ(list->refreshHeaderView()->statusLabel()->text(), "已经是最后一页");
    EXPECT_EQ(list->refreshHeaderView()->lastUpdatedLabel()->text(), "当前为第2页,共2页");
    EXPECT_EQ(list->refreshHeaderView_Up()->state(), VornRefreshTableHeaderView::kPull);
}

// A page that replaces the cards shows from its top; the page shown asked for again, and cards
// appended by pulling, stay where the user left them.
TEST_F(DragPagingTest, ANewPageOpensAtItsTopAndTheSamePageWhereItWas) {
    server_.on("getListData", pagedRecords(3, 20));
    auto list = open(AListController::initWithStyle(0), layout());
    auto table = list->tableview();
    const double top = -table->contentInset().top;
    table->setContentOffset(table->maximumContentOffset());
    const double bottom = table->contentOffset().y;
    ASSERT_GT(bottom, 0);

    robot().pressBarItem("下页");
    waitFor([&] { return firstKey(*list) == "p2-0"; }, "page 2");
    EXPECT_EQ(table->contentOffset().y, top);

    table->setContentOffset(ui::Point{0, 300});
    list->setDataRefresh(true);  // a save on a card of the page
    list->getDataFromServer();
    waitFor([&] { return server_.requestsFor("getListData").size() == 3u && !list->state().isLoading(); },
            "page 2 again");
    EXPECT_EQ(table->contentOffset().y, 300);

    robot().pressBarItem("上页");
    waitFor([&] { return firstKey(*list) == "p1-0"; }, "page 1");
    EXPECT_EQ(table->contentOffset().y, top);
}

// The cards move on their own or under the finger when the page a pull asked for comes: it
// replaces them from its first card all the same, and a finger still down moves it from there.
using testing::Moving;

class PageComingWhileMovingTest : public DragPagingTest, public ::testing::WithParamInterface<Moving> {};

TEST_P(PageComingWhileMovingTest, APulledPageOpensAtItsTop) {
    const Moving moving = GetParam();
    useConstants(Value{{"dragListLastAndMore", true}});
    // The pages after the first wait on the server until the cards move as the case says (or the
    // test ends).
    testing::ReplyGate gate;
    const std::shared_future<void> held = gate.held();
    server_.on("getListData", [pages = pagedRecords(3, 20), held](const Value& req, const FakeServer::RecordedRequest& r) {
        if (base::intAt(req, "p") > 1) held.wait();
        return pages(req, r);
    });
    auto list = open(AListController::initWithStyle(0), layout(1));
    auto table = list->tableview();
    if (moving == Moving::SpringBack) gate.letThrough();
    pullPastEnd(*list, 90);
    robot().waitForRequests(server_, "getListData", 2);
    testing::letPageThroughWhile(moving, *table, robot(), gate);
    waitFor([&] { return firstKey(*list) == "p2-0"; }, "page 2");
    testing::expectPageAtItsTop(moving, *table, robot(), 0);

    // And a pull past the top from there goes back to page 1.
    robot().drag(table, 0, 180);
    ASSERT_EQ(list->page(), 1);
    waitFor([&] { return firstKey(*list) == "p1-0"; }, "page 1 again");
}

INSTANTIATE_TEST_SUITE_P(Table, PageComingWhileMovingTest,
                         ::testing::Values(Moving::SpringBack, Moving::Glide, Moving::Drag),
                         testing::movingName);

// ---- buttons ----

TEST_F(CardListTest, RowAndListButtonsRunThroughTheDispatcherWithTheirParameters) {
    const Value del = json(R"({"id":"del","url":{"actionType":"delete","dto":"Visit"}})");
    const Value svc = json(R"({"id":"svc","url":{"actionType":"biz_service","sid":"S1"}})");
    const Value locked = json(R"({"id":"lock","url":{"actionType":"delete"}})");
    Value listLayout = layout();
    listLayout["dbtn"] = json(R"([{"id":"svc","lbl":"回访"},{"id":"del","lbl":"删除","cfmi":"确定删除吗？"},
        {"id":"lock","lbl":"锁定","style":{"auth":true,"auth_msg":"无权操作"}}])");
    listLayout["btn"] = json(R"([{"id":"exp","lbl":"导出"}])");
    server_.reply("getListData",
                  FakeServer::Reply::success(Value{
                      {"rl", {record("A", "甲", Value::array({del})), record("B", "乙", {svc, del}), record("C", "丙", Value::array({locked})),
                              record("D", "丁")}},
                      {"btn", json(R"([{"id":"exp","url":{"actionType":"biz_service","sid":"S9"}}])")},
                      {"tp", 1}}));
    server_.reply("deleteData", FakeServer::Reply::success(json(R"({"msg":"已删除"})")));
    server_.reply("doServiceByRecord", FakeServer::Reply::success(json(R"({"msg":"已处理"})")));
    auto list = open(AListController::initWithStyle(0), listLayout);

    // Rows with buttons show the disclosure indicator; a row without shows none and ignores taps.
    auto cellOf = [&](int row) { return list->tableview()->cellForRowAtIndexPath(ui::IndexPath{0, row}); };
    EXPECT_EQ(cellOf(0)->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(cellOf(3)->accessoryType(), ui::TableViewCellAccessoryType::None);
    EXPECT_EQ(cellOf(3)->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    robot().selectRow(0, 3, list->tableview());
    EXPECT_EQ(newestAlert(), nullptr);
    EXPECT_EQ(newestSheet(), nullptr);

    // One row button: its (configured) confirmation, then the dispatcher with the record's key.
    robot().selectRow(0, 0, list->tableview());
    ASSERT_NE(newestAlert(), nullptr);
    EXPECT_EQ(newestAlert()->title(), "确定删除吗？");
    robot().answerAlert("确定");
    robot().waitForRequests(server_, "deleteData");
    EXPECT_EQ(server_.requestsFor("deleteData")[0].req, json(R"({"bid":"del","bty":"list_rec","dto":"Visit","keys":["A"]})"));
    waitFor([&] { return alertShows("已删除"); }, "the message");
    robot().answerAlert("确定");

    // Two: the sheet, whose choice runs with the whole record.
    robot().selectRow(0, 1, list->tableview());
    auto sheet = newestSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "请选择明细操作");
    EXPECT_EQ(sheet->numberOfButtons(), 3);
    robot().answerAlert("回访");
    robot().waitForRequests(server_, "doServiceByRecord");
    const Value service = server_.requestsFor("doServiceByRecord")[0].req;
    EXPECT_EQ(service["bid"], "svc");
    EXPECT_EQ(service["bty"], "list_rec");
    EXPECT_EQ(service["r"][0]["key"], "B");
    EXPECT_EQ(service["sid"], "S1");
    waitFor([&] { return alertShows("已处理"); }, "the message");
    robot().answerAlert("确定");

    // A button the user may not run shows why and sends nothing.
    robot().selectRow(0, 2, list->tableview());
    ASSERT_NE(newestAlert(), nullptr);
    EXPECT_EQ(newestAlert()->title(), "消息提示");
    EXPECT_EQ(newestAlert()->message(), "无权操作");
    robot().answerAlert("确定");
    robot().advance(0.5);
    EXPECT_EQ(server_.requestsFor("deleteData").size(), 1u);

    // The only list button names the title bar's right button and runs at once.
    robot().tap("导出");
    robot().waitForRequests(server_, "doServiceByRecord", 2);
    EXPECT_EQ(server_.requestsFor("doServiceByRecord")[1].req,
              json(R"({"bid":"exp","bty":"list_form","dto":"Visit","r":[],"sid":"S9"})"));
}

// The footer is the forms' button bar: the buttons' own font size and spans, and a tap runs the
// button for the list.
TEST_F(CardListTest, TheFooterBarTakesTheButtonsStylesAndRunsThem) {
    Value listLayout = layout();
    listLayout["csty"]["button_col"] = 2;
    listLayout["btn"] = json(R"([{"id":"sum","lbl":"汇总","style":{"button_location":"W","font_size":15}},
        {"id":"exp","lbl":"导出","style":{"button_location":"W","colspan":2}}])");
    server_.reply("getListData", FakeServer::Reply::success(json(R"({"rl":[{"key":"A","data":{}}],"tp":1,
        "btn":[{"id":"sum","url":{"actionType":"biz_service","sid":"S1"}},
               {"id":"exp","url":{"actionType":"biz_service","sid":"S2"}}]})")));
    server_.reply("doServiceByRecord", FakeServer::Reply::success(json(R"({"msg":"已处理"})")));
    auto list = open(AListController::initWithStyle(0), listLayout);

    auto bar = std::dynamic_pointer_cast<WithFormButtonsBar>(list->tableview()->tableFooterView());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->tag(), -8888);
    EXPECT_EQ(bar->frame().size, (ui::Size{320, 88}));
    auto sum = std::dynamic_pointer_cast<ui::Button>(bar->viewWithTag(0));
    auto exp = std::dynamic_pointer_cast<ui::Button>(bar->viewWithTag(1));
    ASSERT_TRUE(sum && exp);
    EXPECT_EQ(sum->titleLabel()->font(), ui::Font::boldSystem(20)) << "15 of the server's points";
    EXPECT_EQ(exp->titleLabel()->font(), ui::Font::boldSystem(16));
    EXPECT_EQ(exp->frame().width(), 280) << "two columns wide, on a row of its own";

    robot().tap("导出");
    robot().waitForRequests(server_, "doServiceByRecord");
    EXPECT_EQ(server_.requestsFor("doServiceByRecord")[0].req,
              json(R"({"bid":"exp","bty":"list_form","dto":"Visit","r":[],"sid":"S2"})"));
}

TEST_F(CardListTest, TheCardsOfAPageAsTheyAreDrawn) {
    Value listLayout = layout();
    listLayout["item"].push_back(json(R"({"fld":{"name":"amount","type":"E","lbl":"金额"},"v":true})"));
    Value first = record("A", "松溪茶业有限公司");
    first["data"]["name"]["style"] = json(R"({"width":60,"font_style":"B","font_color":"0C7AD9"})");
    first["data"]["amount"] = json(R"({"value":"1,280.00","style":{"width":40}})");
    Value second = record("B", "武夷山岩茶合作社", json(R"([{"id":"v","url":{"actionType":"forward_view"}}])"));
    second["data"]["amount"] = json(R"({"value":"36.50"})");
    listLayout["dbtn"] = json(R"([{"id":"v","lbl":"查看"}])");
    server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", {first, second}}, {"tp", 1}}));
    auto list = open(AListController::initWithStyle(0), listLayout);

    const std::string dump = automation::dumpView(*list->tableview(), {true, -1});
    const std::string expected = std::string(testing::sourceDir()) + "/tests/Classes/List/Card/dumps/cards.dump";
    auto comparison = automation::compareDump(dump, expected);
    EXPECT_TRUE(comparison) << comparison.message;
}

}  // namespace
