// Replies far larger than a screen shows, through the real reply path: the grid keeps the views of
// one screenful whatever the number of rows or columns, and reads its cells from the records the
// list holds instead of keeping a second copy of every text.
#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/Server/DravikServerConfigCache.h"
#include "ListFixture.h"
#include "Platform/UI/Label.h"

using namespace list_test;

namespace {

std::size_t subviewCount(const ui::View& view) { return view.subviews().size(); }

}  // namespace

TEST_F(ListTest, HugeRepliesRealiseOneScreenfulOfRowsAndColumns) {
    struct Case {
        const char* name;
        int rows;
        int columns;
    } cases[] = {
        // Each many times what a screen shows: a grid that realised them all would hold far
        // more views than the bounds below.
        {"many rows", 3000, 2},
        {"many empty rows", 5000, 0},
        {"many columns", 3, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value items = Value::array();
        for (int col = 0; col < c.columns; ++col) items.push_back(item("f" + std::to_string(col), "列" + std::to_string(col)));
        server_.reply("getListConfig", FakeServer::Reply::success(Value{{"lbl", "大"}, {"csty", Value::object()}, {"item", items}}));
        Value rl = Value::array();
        for (int r = 0; r < c.rows; ++r) {
            Value data = Value::object();
            for (int col = 0; col < c.columns; ++col) {
                const std::string text = std::to_string(r) + "/" + std::to_string(col);
                data["f" + std::to_string(col)] = Value{{"value", text}, {"lbl", text}};
            }
            rl.push_back(c.columns ? Value{{"key", std::to_string(r)}, {"data", data}} : Value::object());
        }
        server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", rl}, {"tp", 1}}));

        auto list = openList();
        ASSERT_EQ(list->state()->rowCount(), static_cast<std::size_t>(c.rows));
        auto grid = list->listCell();
        ASSERT_TRUE(grid);
        EXPECT_TRUE(grid->dataSource()->data().empty()) << "cells are read from the records, not copied";
        const grid::RowRange rows = grid->realisedRows();
        EXPECT_LE(rows.end - rows.first, 20u);
        const grid::RowRange columns = grid->realisedColumns();
        EXPECT_LE(columns.end - columns.first, 20u);
        // At most three views (pads and text) per realised cell, and a title per realised column.
        EXPECT_LE(subviewCount(*grid->vRightContent()), 3 * 20 * 20u);
        EXPECT_LE(subviewCount(*grid->vTopRight()), 20u);

        if (c.columns > 100) {
            // A sideways move realises the columns it brings into view and drops those it leaves.
            EXPECT_TRUE(robot().hasText("0/1"));
            const double x = grid->geometry().columnX[200];
            grid->vRight()->setContentOffset(ui::Point{x, 0});
            robot().advance(1);
            EXPECT_TRUE(grid->realisedColumns().contains(200));
            EXPECT_FALSE(grid->realisedColumns().contains(1));
            EXPECT_TRUE(grid->viewsOfRow(0).size() <= 3 * 20u);
            EXPECT_TRUE(robot().hasText("0/200"));
            const auto& titles = grid->vTopRight()->subviews();
            EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [](const auto& v) {
                auto label = std::dynamic_pointer_cast<ui::Label>(v);
                return label && label->text() == "列200";
            }));
            EXPECT_FALSE(robot().hasText("0/1"));
        }
        nav_->popViewController(false);
        robot().advance(1);
        DravikServerConfigCache::resetSharedInstanceForTesting();  // the next case's layout is asked for
    }
}
