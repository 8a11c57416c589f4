// The grid list screen against a FakeServer over HTTP: paging with the page bar and by dragging,
// a failed page, the empty page and bad replies.
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "Classes/MainUI/UIController/List/Card/VornRefreshTableHeaderView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"

using namespace list_test;

namespace {

// Finds the page field by its tag inside the custom view of the page bar's field item. It returns
// null when the screen has no page bar, as after a one-page reply, so callers can check for a
// missing bar. The cast also yields null if the tagged view is not a TextField.
std::shared_ptr<ui::TextField> pageField(const std::shared_ptr<ListController>& list) {
    auto bar = list->pageBar();
    if (!bar) return nullptr;
    auto custom = bar->items()[DKUIToolkit::kPageFieldItemIndex]->customView();
    return std::dynamic_pointer_cast<ui::TextField>(custom->viewWithTag(DKUIToolkit::kPageFieldTag));
}

// Reads the "/N" label beside the page field. Unlike pageField, it dereferences the page bar
// without checking, so call it only while a bar is shown. A tagged view that is missing or is not
// a Label gives an empty string.
std::string pageLabel(const std::shared_ptr<ListController>& list) {
    auto custom = list->pageBar()->items()[DKUIToolkit::kPageFieldItemIndex]->customView();
    auto label = std::dynamic_pointer_cast<ui::Label>(custom->viewWithTag(DKUIToolkit::kPageLabelTag));
    return label ? label->text() : "";
}

}  // namespace

// Three pages of four rows in page-bar mode. The current page shows only as the field's
// placeholder, which leaves its text empty for typing.
TEST_F(ListTest, PageBarModeAsksForEachPageAndReplacesTheRows) {
    serveList(customerLayout(), 3, 4);
    auto list = openList();

    // The first request carries exactly four members, and the page goes as the text "1", not a
    // number.
    EXPECT_EQ(lastListRequest(), (Value{{"dto", "Customer"}, {"layout", "customerList"}, {"ft", Value::array()}, {"p", "1"}}));
    ASSERT_TRUE(list->pageBar());
    EXPECT_FALSE(list->pageBar()->isHidden());
    EXPECT_EQ(pageField(list)->placeholder(), "1");
    EXPECT_EQ(pageField(list)->text(), "");
    EXPECT_EQ(pageLabel(list), "/3");
    EXPECT_TRUE(robot().hasText("名1-0"));
    EXPECT_TRUE(robot().hasText("名称"));

    robot().pressBarItem("下页");
    // The number passed here follows the count of list requests made so far, not the page: the
    // first load, "下页", the typed "3" and then "上页" make 2, 3 and 4. So the last wait is for 4
    // while it asks for page 2.
    waitForPage(list, 2);
    EXPECT_EQ(lastListRequest()["p"], "2");
    EXPECT_TRUE(robot().hasText("名2-3"));
    EXPECT_FALSE(robot().hasText("名1-0")) << "page-bar mode replaces the rows";
    // Page-bar mode holds only the rows of the page shown: 4, not 8.
    EXPECT_EQ(list->state()->rowCount(), 4u);
    EXPECT_EQ(pageField(list)->placeholder(), "2");

    // A page beyond the count is ignored; one in range is asked for.
    robot().tap(pageField(list));
    // With only 3 pages, "5" is out of range, so the goto sends nothing and the count stays at 2.
    robot().type("5");
    robot().pressBarItem("跳转");
    robot().advance(1);
    EXPECT_EQ(listRequests(), 2u);
    robot().tap(pageField(list));
    // Clears the "5" left in the field, so it reads "3" rather than "53".
    robot().deleteBackward();
    robot().type("3");
    robot().pressBarItem("跳转");
    waitForPage(list, 3);
    EXPECT_EQ(lastListRequest()["p"], "3");
    EXPECT_TRUE(robot().hasText("名3-0"));

    robot().pressBarItem("上页");
    waitForPage(list, 4);
    EXPECT_EQ(lastListRequest()["p"], "2");
}

TEST_F(ListTest, OnePageRemovesThePageBarForGoodAndTheGridTakesItsPlace) {
    // One page of two rows. The page bar is never made, and no view with its tag is left in the
    // hierarchy.
    serveList(customerLayout(), 1, 2);
    auto list = openList();
    EXPECT_FALSE(list->pageBar());
    EXPECT_EQ(list->view()->viewWithTag(DKUIToolkit::kPageBarTag), nullptr);
    auto grid = list->listCell();
    ASSERT_TRUE(grid);
    // The frame starts at y 64 and is 568 − 64 = 504 high, so the grid reaches the screen's foot
    // where the bar would have been.
    EXPECT_EQ(grid->frame(), (ui::Rect{0, 64, 320, 568 - 64})) << "below the title bar, down to the foot";
    EXPECT_EQ(grid->totalPage(), 1);
    // There is no next page, so an upward pull past the end must not add a second request.
    robot().drag(grid->vLeft(), 0, -300);
    robot().advance(1);
    EXPECT_EQ(listRequests(), 1u);
}

// Scroll mode: a pull of 65 points past the end asks for the next page.
TEST_F(ListTest, ScrollModeAppendsPulledPagesUntilTheLast) {
    // Setting scroll2page to 1 picks scroll mode, which has no page bar. The grid itself knows the
    // page count, 3, and the page shown.
    serveList(customerLayout(Value{{"scroll2page", 1}}), 3, 5);
    auto list = openList();
    EXPECT_FALSE(list->pageBar());
    auto grid = list->listCell();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->totalPage(), 3);
    EXPECT_EQ(grid->page(), 1);

    // Five rows leave the pane under-filled: the first release makes the switcher and, being far
    // enough past the end, asks for page 2 at once.
    robot().drag(grid->vLeft(), 0, -120);
    // In scroll mode the pages add up: 5 + 5 = 10 rows, with the first row of page 1 and the last
    // row of page 2 both present.
    waitForPage(list, 2);
    EXPECT_EQ(lastListRequest()["p"], "2");
    EXPECT_EQ(list->state()->rowCount(), 10u);
    EXPECT_TRUE(robot().hasText("名1-0"));
    EXPECT_TRUE(robot().hasText("名2-4"));
    EXPECT_EQ(list->listCell()->vLeft()->contentOffset().y, 0) << "a new grid starts at its top";

    // Each check fetches listCell again, since the grid may be rebuilt after a page arrives. The
    // longer pull reaches past the end of ten rows.
    robot().drag(list->listCell()->vLeft(), 0, -500);
    waitForPage(list, 3);
    EXPECT_EQ(list->state()->rowCount(), 15u);

    // The last page: pulling does nothing.
    robot().drag(list->listCell()->vLeft(), 0, -600);
    // On page 3 of 3 the count stays at 3 requests.
    robot().advance(1);
    EXPECT_EQ(listRequests(), 3u);
    EXPECT_FALSE(list->listCell()->refreshHeaderView()) << "no switcher on the last page";
}

TEST_F(ListTest, DragSettingReplacesThePageAndPullsThePreviousOne) {
    // The drag setting turns scroll mode into replacing. Page 2 shows only its own 5 rows, and a
    // downward pull past the top asks for page 1 as the third request.
    serveList(customerLayout(Value{{"scroll2page", 1}}), 3, 5);
    useConstants(Value{{"dragListLastAndMore", true}});
    auto list = openList();
    robot().drag(list->listCell()->vLeft(), 0, -120);
    waitForPage(list, 2);
    EXPECT_EQ(list->state()->rowCount(), 5u);
    EXPECT_TRUE(robot().hasText("名2-0"));
    EXPECT_FALSE(robot().hasText("名1-0"));

    robot().drag(list->listCell()->vLeft(), 0, 300);
    waitForPage(list, 3);
    EXPECT_EQ(lastListRequest()["p"], "1");
    EXPECT_TRUE(robot().hasText("名1-0"));
}

// With the drag setting a pull past the top asks for the previous page in page-bar mode as well:
// no band is shown there, the screen decides by its page. Past the end nothing is asked.
TEST_F(ListTest, DragSettingPullsThePreviousPageInPageBarModeToo) {
    serveList(customerLayout(), 3, 4);
    useConstants(Value{{"dragListLastAndMore", true}});
    auto list = openList();
    // On page 1 a downward pull has no earlier page to ask for.
    robot().drag(list->listCell()->vLeft(), 0, 300);
    robot().advance(1);
    EXPECT_EQ(listRequests(), 1u) << "no page before the first";

    robot().pressBarItem("下页");
    waitForPage(list, 2);
    // From page 2, a pull past the top asks for page 1 and replaces the rows. The placeholder
    // follows back to "1", and no upper band view exists in page-bar mode.
    robot().drag(list->listCell()->vLeft(), 0, 300);
    waitForPage(list, 3);
    EXPECT_EQ(lastListRequest()["p"], "1");
    EXPECT_TRUE(robot().hasText("名1-0"));
    EXPECT_FALSE(robot().hasText("名2-0"));
    EXPECT_EQ(pageField(list)->placeholder(), "1");
    EXPECT_FALSE(list->listCell()->refreshHeaderViewUp());

    // An upward pull past the end asks nothing in page-bar mode, although page 1 of 3 has pages
    // after it; the count stays at 3.
    robot().drag(list->listCell()->vLeft(), 0, -600);
    robot().advance(1);
    EXPECT_EQ(listRequests(), 3u);
}

// A band at the end of its way ("已经是第一页") keeps saying so when a load fails.
TEST_F(ListTest, AFailedPageLeavesAnEndBandAsItWasMade) {
    serveList(customerLayout(Value{{"scroll2page", 1}}), 3, 5);
    useConstants(Value{{"dragListLastAndMore", true}});
    auto list = openList();
    // Only the next getListData call fails; in the test below, the pull that follows it succeeds.
    server_.injectFault("getListData", FakeServer::Faults::code("7", "服务器忙"), 1);
    robot().drag(list->listCell()->vLeft(), 0, -120);
    robot().waitForRequests(server_, "getListData", 2);
    robot().waitFor([&] { return !ui::AlertView::visibleAlerts().empty(); }, "the error box");
    robot().answerAlert("确定");

    // The upper band on page 1 was made in its end state. The failure must not reset it, and its
    // second label still gives page 1 of 3.
    auto up = std::dynamic_pointer_cast<VornRefreshTableHeaderView>(list->listCell()->refreshHeaderViewUp());
    ASSERT_TRUE(up);
    EXPECT_EQ(up->state(), VornRefreshTableHeaderView::kEnd);
    EXPECT_EQ(up->statusLabel()->text(), "已经是第一页");
    EXPECT_EQ(up->lastUpdatedLabel()->text(), "当前为第1页,共3页");
    auto down = std::dynamic_pointer_cast<VornRefreshTableHeaderView>(list->listCell()->refreshHeaderView());
    ASSERT_TRUE(down);
    EXPECT_EQ(down->state(), VornRefreshTableHeaderView::kPull) << "the band that loaded rests";
}

// "下页" from the foot of a long page: the next page shows from its top.
TEST_F(ListTest, TheNextPageOpensAtItsTop) {
    // Twenty rows make the pane scrollable. The assertion makes sure the offset really left the
    // top before "下页" is pressed.
    serveList(customerLayout(), 3, 20);
    auto list = openList();
    auto pane = list->listCell()->vLeft();
    pane->setContentOffset(pane->maximumContentOffset());
    robot().advance(1);
    ASSERT_GT(pane->contentOffset().y, 0);
    robot().pressBarItem("下页");
    waitForPage(list, 2);
    EXPECT_EQ(list->listCell()->vLeft()->contentOffset().y, 0);
    EXPECT_TRUE(robot().hasText("名2-0"));
}

TEST_F(ListTest, AFailedPageGoesBackAndCanBePulledAgain) {
    serveList(customerLayout(Value{{"scroll2page", 1}}), 3, 5);
    auto list = openList();
    server_.injectFault("getListData", FakeServer::Faults::code("7", "服务器忙"), 1);

    robot().drag(list->listCell()->vLeft(), 0, -120);
    robot().waitForRequests(server_, "getListData", 2);
    robot().waitFor([&] { return !ui::AlertView::visibleAlerts().empty(); }, "the error box");
    EXPECT_EQ(ui::AlertView::visibleAlerts().back()->message(), "服务器忙");
    robot().answerAlert("确定");
    // After the failure everything is as before the pull: back on page 1, not loading, the band no
    // longer reloading, the band's bottom inset given back (0), and the five rows kept.
    EXPECT_EQ(list->state()->page(), 1) << "back to the page shown";
    EXPECT_FALSE(list->state()->isLoading());
    EXPECT_FALSE(list->listCell()->isReloading());
    EXPECT_EQ(list->listCell()->vLeft()->contentInset().bottom, 0);
    EXPECT_EQ(list->state()->rowCount(), 5u);

    // The same pull again asks for page 2, as the third request, and appends its rows to make 10.
    robot().drag(list->listCell()->vLeft(), 0, -120);
    waitForPage(list, 3);
    EXPECT_EQ(lastListRequest()["p"], "2");
    EXPECT_EQ(list->state()->rowCount(), 10u);
}

TEST_F(ListTest, EmptyPageShowsTheLabelUntilRowsArrive) {
    server_.reply("getListConfig", FakeServer::Reply::success(customerLayout()));
    int calls = 0;
    server_.on("getListData", [&calls](const Value&, const FakeServer::RecordedRequest&) {
        ++calls;
        // The first reply has no rows and tp 0. The second, asked for by hand below, has one row
        // and no tp.
        if (calls == 1) return FakeServer::Reply::success(Value{{"rl", Value::array()}, {"tp", 0}});
        return FakeServer::Reply::success(Value{{"rl", {record("k", {{"name", "甲"}})}}});
    });
    auto list = openList();
    EXPECT_TRUE(robot().hasText("当前无数据！"));
    EXPECT_TRUE(robot().hasText("名称")) << "the header stays";
    // Starts the second request directly, without any paging item or pull.
    list->getDataFromServer();
    waitForPage(list, 2);
    EXPECT_FALSE(robot().hasText("当前无数据！"));
    EXPECT_TRUE(robot().hasText("甲"));
}

TEST_F(ListTest, BadRepliesShowAnEmptyListNeverACrash) {
    // Each reply is malformed in a different way: rows that are text or a mix of non-records, a tp
    // that is text, an object or negative, or a reply that is no dictionary at all.
    const std::vector<Value> replies = {
        Value{{"rl", "rows"}, {"tp", "x"}, {"btn", 5}, {"csty", 3}},
        Value{{"rl", {1, "two", nullptr, Value::array()}}, {"tp", Value::object()}},
        Value("not a dictionary"),
        Value{{"rl", {{{"key", 5}, {"data", "x"}, {"btn", "y"}}}}, {"tp", -4}},
    };
    for (std::size_t i = 0; i < replies.size(); ++i) {
        // The config is set again before each open and is malformed too: lbl is a number,
        // firstcolumn is text, an item is a bare number, and the buttons have wrong types.
        server_.reply("getListConfig", FakeServer::Reply::success(
                                           Value{{"lbl", 3}, {"csty", {{"firstcolumn", "x"}}}, {"item", {item("name", "名称"), 5}},
                                                 {"dbtn", "none"}, {"btn", {{{"id", 1}}}}}));
        server_.reply("getListData", FakeServer::Reply::success(replies[i]));
        auto list = openList();
        // Whatever the reply, the page count falls back to 1. The list then shows either the empty
        // label or rows whose tap does nothing.
        EXPECT_EQ(list->state()->totalPage(), 1) << i;
        if (list->state()->isEmpty()) {
            EXPECT_TRUE(robot().hasText("当前无数据！")) << i;
        } else {
            robot().tap(list->listCell()->viewsOfRow(0).back());  // a row without buttons: nothing
        }
        // Returns to the root so that the next reply opens a fresh list screen.
        nav_->popToRootViewController(false);
        robot().advance(1);
    }
}

TEST_F(ListTest, ThousandRowsRealiseOnlyTheRowsNearTheView) {
    // One page of 1000 rows, in scroll mode so that no page bar takes height.
    serveList(customerLayout(Value{{"scroll2page", 1}}), 1, 1000);
    auto list = openList();
    auto grid = list->listCell();
    ASSERT_EQ(list->state()->rowCount(), 1000u);
    EXPECT_LE(grid->realisedRows().end - grid->realisedRows().first, 20u);
    // A content height of 40000 for 1000 rows means each row is 40 points high, while at most 20
    // rows have views.
    EXPECT_EQ(grid->vLeft()->contentSize().height, 40000);

    // Scrolls to the very foot: the offset is 40000 minus the pane's height. The last row must
    // then have views, and row 0 none.
    grid->vLeft()->setContentOffset(ui::Point{0, 40000 - grid->vLeft()->bounds().height()});
    robot().advance(1);
    EXPECT_TRUE(robot().hasText("名1-999"));
    EXPECT_FALSE(robot().hasText("名1-0"));
    EXPECT_LE(grid->realisedRows().end - grid->realisedRows().first, 20u);
    EXPECT_TRUE(grid->viewsOfRow(0).empty());
}
