// What the demo data set shows fits where a phone shows it: every grid list, held upright, ends
// every column that begins on the screen on it (no column shows values without its title or cuts
// them at the screen's edge), on every page and under the filters the menus and the tree open it
// with, as the list screen sizes its columns; and every caption of an edit form fits its one line
// beside the value.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/List/Grid/DataGridComponentDataSource.h"
#include "Classes/MainUI/UIController/List/Grid/GridGeometry.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/Font.h"
#include "tests/tools/DemoServer/DemoServerFixture.h"

namespace demo_test {

namespace {

TEST_F(DemoServerTest, EveryGridListShowsWholeColumnsOnAPhone) {
    const std::string cookie = loginAs("demo", "demo", "demo123");
    const ui::Size phone{320, 411};  // the list screen's grid, upright

    struct Case {
        std::string dto, layout, name;
        Value filter;
    };
    // Every list the list screen shows as a grid (not the cards of style 3, not the sorted
    // lists), as its menu opens it, and the customers of one city as the tree's leaf does.
    std::vector<Case> cases;
    for (const auto& entry : std::filesystem::directory_iterator(kData + "/getListConfig")) {
        const std::string name = entry.path().stem().string();  // <dto>.<layout>
        const auto dot = name.find('.');
        if (dot == std::string::npos) continue;
        cases.push_back({name.substr(0, dot), name.substr(dot + 1), name, Value::array()});
    }
    cases.push_back({"Customer", "list", "Customer.list of one city (城市分布, the tree's leaf)",
                     base::parseJson(R"([{"fld":"city","type":"1","value":"南平"}])")});
    std::size_t grids = 0;
    for (const auto& c : cases) {
        const Answer config = send("getListConfig", Value{{"dto", c.dto}, {"layout", c.layout}}, cookie);
        ASSERT_EQ(config.code(), "0") << c.name;
        const Value* cardStyle = base::member(config.res(), "style");
        const Value* style = base::dictAt(config.res(), "csty");
        if ((cardStyle && !cardStyle->is_null() && base::description(*cardStyle) == "3") ||
            (style && base::intAt(*style, "sortlist") != 0) || !base::textAt(config.res(), "layout").empty())
            continue;  // cards, a sorted list, or a lookup's list
        ++grids;
        const bool fixed = style && base::intAt(*style, "firstcolumn") == 1;
        for (int p = 1, pages = 1; p <= pages; ++p) {
            SCOPED_TRACE(c.name + ", page " + std::to_string(p));
            const Answer data = send(
                "getListData", Value{{"dto", c.dto}, {"layout", c.layout}, {"ft", c.filter}, {"p", std::to_string(p)}},
                cookie);
            ASSERT_EQ(data.code(), "0");
            pages = base::intAt(data.res(), "tp", 1);
            const Value* rows = base::arrayAt(data.res(), "rl");
            if (!rows || rows->empty()) break;
            auto model = buildListGridModel(config.res(), std::make_shared<const Value>(*rows), false, phone.width);
            const grid::GridGeometry g =
                grid::layoutDataGrid(phone, model->columnWidth(), fixed, false, rows->size());
            for (std::size_t column = 0; column < g.columnCount(); ++column) {
                const double left = g.isFixedColumn(column) ? 0 : g.cellWidth + g.columnX[column];
                if (left >= phone.width) continue;  // wholly to the right: scrolled to, title and all
                EXPECT_LE(left + (g.isFixedColumn(column) ? g.cellWidth : g.columnWidths[column]), phone.width + 0.5)
                    << "column " << column << " (" << model->titles()[column] << ") begins at " << left
                    << " and runs past the screen's edge";
            }
        }
    }
    EXPECT_GE(grids, 4u) << "the customers, their city, the orders and the to-do list";
}

TEST_F(DemoServerTest, EveryEditFormCaptionFitsItsLine) {
    const std::string cookie = loginAs("demo", "demo", "demo123");
    const double captionWidth = DKFormCells::geometry(DKFormKind::Edit, 0).caption.width();
    const gfx::FontSpec font = ui::Font::boldSystem(16).spec();
    std::size_t captions = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kData + "/getFormConfig")) {
        const std::string name = entry.path().stem().string();  // <dto>.<layout>.<e>
        const auto dot = name.find('.'), last = name.rfind('.');
        if (dot == std::string::npos || last == dot || name.substr(last + 1) != "1") continue;
        const Answer config = send(
            "getFormConfig",
            Value{{"dto", name.substr(0, dot)}, {"layout", name.substr(dot + 1, last - dot - 1)}, {"e", "1"}}, cookie);
        ASSERT_EQ(config.code(), "0") << name;
        for (const Value& section : config.res().value("stn", Value::array())) {
            for (const Value& item : section.value("item", Value::array())) {
                // Beside the value, in the caption's own font (a style may choose another).
                const Value* style = base::dictAt(item, "style");
                if (base::intAt(item, "lbls") != 0 || (style && (base::member(*style, "label_size") ||
                                                                 base::member(*style, "label_style"))))
                    continue;
                const std::string label = base::textAt(item["fld"], "lbl");
                ++captions;
                EXPECT_LE(gfx::TextMetrics::measure(label, font).width, captionWidth)
                    << name << ": the caption \"" << label << "\" is cut";
            }
        }
    }
    EXPECT_GT(captions, 0u);
}

}  // namespace

}  // namespace demo_test
