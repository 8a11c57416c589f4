// The grid list's grid, with-form bar and page bar stacked at its foot whatever its height: a list
// in a tab of the tab-bar menu comes back from a screen that hid the tab bar (a report page)
// taller than it ends up, and then shorter.
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "Platform/UI/TabBarController.h"

namespace list_test {
namespace {

TEST_F(ListTest, GridBarAndPageBarStayStackedWhenTheListComesBackShorter) {
    Value layout = customerLayout();
    layout["btn"] = Value::array({{{"id", "rep"}, {"lbl", "地区分布"}, {"style", {{"button_location", "W"}}}}});
    layout["dbtn"] = Value::array({{{"id", "a"}, {"lbl", "审核"}}, {{"id", "b"}, {"lbl", "作废"}}});
    const Value service{{"actionType", "biz_service"}, {"sid", "S"}};
    serveList(layout, 3, 12, Value::array({{{"id", "a"}, {"url", service}}, {{"id", "b"}, {"url", service}}}),
              Value::array({{{"id", "rep"}, {"url", {{"actionType", "report"}, {"rptid", "R1"}}}}}));
    server_.addPage("/tolva/AppPageServlet", "<html><title>地区分布</title><body>报表</body></html>");
    auto tabs = ui::TabBarController::create();
    auto stack = DKNavigationController::create(DKViewController::create());
    tabs->setViewControllers({stack});
    nav_->pushViewController(tabs, false);
    robot().advance(1);
    auto list = openList(stack);
    ASSERT_TRUE(list);

    auto expectStacked = [&](const char* when) {
        SCOPED_TRACE(when);
        const double height = list->height();
        ASSERT_TRUE(list->pageBar() && list->withFormBar() && list->listCell());
        EXPECT_EQ(list->pageBar()->frame().maxY(), height);
        EXPECT_EQ(list->withFormBar()->frame().maxY(), list->pageBar()->frame().y());
        EXPECT_EQ(list->listCell()->frame().maxY(), list->withFormBar()->frame().y());
        EXPECT_EQ(list->listCell()->vLeft()->frame().maxY(), list->listCell()->bounds().height())
            << "the rows scroll within the grid";
    };
    expectStacked("opened");
    const double height = list->height();

    auto reportOnTop = [&] {
        robot().waitFor([&] { return stack->topViewController()->className() == "ReportViewController"; },
                        "the report page");
    };
    robot().tap("地区分布");
    reportOnTop();
    robot().advance(2);
    stack->popViewController(true);
    robot().advance(2);
    ASSERT_EQ(stack->topViewController(), list);
    EXPECT_EQ(list->height(), height) << "the tab bar is back";
    expectStacked("back from the report");

    // The bar's button is the bar's, not a row's under it.
    robot().tap("地区分布");
    robot().advance(0.5);
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty()) << "no row's sheet";
    reportOnTop();
}

}  // namespace
}  // namespace list_test
