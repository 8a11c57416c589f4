// The data grid's geometry as numbers: fixed and check columns, spread widths, cells and the rows
// a pane must realise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/UIController/List/Grid/DataGridComponentDataSource.h"
#include "Classes/MainUI/UIController/List/Grid/GridGeometry.h"

using grid::GridGeometry;

// Checks the grid's pure layout functions against tables of expected numbers. layoutDataGrid turns
// a frame, column widths given as strings, the fixed-column and multi-select flags and a row count
// into a GridGeometry, and titleRect, textCellRects and iconCellRect cut header and cell
// rectangles from it. layoutCustomGrid does the same for the custom grid, visibleRows picks the
// rows a pane realises, and splitColour and iconNames read a cell's suffixes. buildListGridModel's
// measured column widths are held against DKUIToolkit::getMaxWidth_withAppItems, which lays out
// every row; each case's name is streamed into its failing expectations.
TEST(GridGeometry, FixedColumnAndSpreadWidths) {
    // cellWidth is the left, unscrolled column (0 when there is none), contentWidth the scrolling
    // columns together, and columns the width kept for every column, the left one included.
    struct Case {
        const char* name;
        ui::Size frame;
        std::vector<std::string> widths;
        bool fixed, msel;
        double cellWidth, contentWidth;
        std::vector<double> columns;
    };
    // First case: 100+80+60 leaves 80 of 320; each column gets 26 and the last the 2 left over,
    // giving 126, 106, 88. A fixed 200 is cut to 160, half of 320 in portrait or a third of 480 in
    // landscape, while columnWidths keeps 200; in landscape the 20 left by 150+150 in the
    // remaining 320 goes 10 each. The 100.7 case sums to 319.3, its fraction dropped, and "-5"
    // counts as 0 like "abc".
    const std::vector<Case> cases = {
        {"spare width spread, remainder to the last", {320, 480}, {"100", "80", "60"}, false, false, 0, 320,
         {126, 106, 88}},
        {"fixed column cut to half in portrait", {320, 480}, {"200", "150", "150"}, true, false, 160, 300,
         {200, 150, 150}},
        {"fixed column cut to a third in landscape", {480, 320}, {"200", "150", "150"}, true, false, 160, 320,
         {200, 160, 160}},
        {"square frame: no limit", {300, 300}, {"200", "50"}, true, false, 200, 100, {200, 100}},
        {"narrow fixed column kept, rest spread", {320, 480}, {"80", "100"}, true, false, 80, 240, {80, 240}},
        {"check column is never cut", {320, 480}, {"48", "300", "200"}, false, true, 48, 500, {48, 300, 200}},
        {"multi-select wins over the fixed column", {320, 480}, {"48", "100"}, true, true, 48, 272, {48, 272}},
        {"wide columns scroll", {320, 480}, {"200", "200"}, false, false, 0, 400, {200, 200}},
        {"spread adds to the whole old widths", {320, 480}, {"100.7", "100"}, false, false, 0, 320,
         {159.15, 160.15}},
        {"widths that are not numbers count as 0", {320, 480}, {"abc", "-5"}, false, false, 0, 320, {160, 160}},
        {"only a fixed column", {320, 480}, {"100"}, true, false, 100, 0, {100}},
        {"no columns", {320, 480}, {}, true, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        // Every case expects a contentHeight of 120 for these 3 rows, so each row is 40 points
        // whatever the frame.
        GridGeometry g = grid::layoutDataGrid(c.frame, c.widths, c.fixed, c.msel, 3);
        EXPECT_DOUBLE_EQ(g.cellWidth, c.cellWidth) << c.name;
        EXPECT_DOUBLE_EQ(g.contentWidth, c.contentWidth) << c.name;
        // An ASSERT failing here ends the whole test, not just this case, and keeps the loop below
        // from indexing past columnWidths.
        ASSERT_EQ(g.columnWidths.size(), c.columns.size()) << c.name;
        for (std::size_t i = 0; i < c.columns.size(); ++i) EXPECT_DOUBLE_EQ(g.columnWidths[i], c.columns[i]) << c.name;
        EXPECT_DOUBLE_EQ(g.contentHeight, 120) << c.name;
    }
}

TEST(GridGeometry, PanesHeaderAndCellsOfAFixedColumnGrid) {
    // Fixed 200 cut to 160 in a 320 by 400 frame, 2 rows of 40: panes 80 high under a 40-point
    // header, vLeft 400 − 40 = 360. The scrolling 100 + 90 = 190 exceed the 160 left, so they
    // scroll unspread.
    GridGeometry g = grid::layoutDataGrid({320, 400}, {"200", "100", "90"}, true, false, 2);
    struct Case {
        const char* name;
        ui::Rect got, want;
    };
    // Titles and cells are 1 point narrower and cells 1 point shorter than their column and row:
    // 159 and 89 wide. Right-pane columns start at 0, so column 2 sits at x 100. Text cells pad 5
    // each side: 160 − 1 − 10 = 149 and 89 − 10 = 79, row 1 at y 40.
    const std::vector<Case> cases = {
        {"vLeftContent", g.vLeftContent, {0, 0, 160, 80}},
        {"vRightContent", g.vRightContent, {0, 0, 160, 80}},
        {"vTopLeft", g.vTopLeft, {0, 0, 160, 40}},
        {"vTopRight", g.vTopRight, {160, 0, 160, 40}},
        {"vLeft", g.vLeft, {0, 40, 320, 360}},
        {"vRight", g.vRight, {160, 0, 160, 80}},
        {"fixed title", grid::titleRect(g, 0), {0, 0, 159, 40}},
        {"second title", grid::titleRect(g, 2), {100, 0, 89, 40}},
        {"fixed cell text", grid::textCellRects(g, 1, 0).text, {5, 40, 149, 39}},
        {"fixed cell right pad", grid::textCellRects(g, 1, 0).rightPad, {154, 40, 5, 39}},
        {"scrolling cell left pad", grid::textCellRects(g, 1, 2).leftPad, {100, 40, 5, 39}},
        {"scrolling cell text", grid::textCellRects(g, 1, 2).text, {105, 40, 79, 39}},
        {"scrolling cell right pad", grid::textCellRects(g, 1, 2).rightPad, {184, 40, 5, 39}},
        {"icon cell", grid::iconCellRect(g, 0, 1), {0, 0, 99, 39}},
        {"icon cell in the fixed column", grid::iconCellRect(g, 0, 0), {0, 0, 160, 39}},
        {"one icon", grid::iconRect(0, 1), {28, 8, 24, 24}},
        {"second of two icons", grid::iconRect(1, 2), {33, 8, 24, 24}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    EXPECT_EQ(g.vRightContentSize, (ui::Size{190, 80}));
    EXPECT_EQ(g.vLeftContentSize, (ui::Size{320, 80}));

    // A third of 480 is again 160, but wider than tall the fixed icon cell loses the point it
    // keeps in portrait.
    GridGeometry landscape = grid::layoutDataGrid({480, 300}, {"200", "100"}, true, false, 1);
    EXPECT_EQ(grid::iconCellRect(landscape, 0, 0), (ui::Rect{0, 0, 159, 39})) << "wider than tall: 1 point less";
}

TEST(GridGeometry, CustomGridSharesSpareWidthEvenlyWithOnePad) {
    // The shares are 80/3 each, the spare taken from the whole widths 100, 80 and 60 rather than
    // from 240.9, with no remainder given to the last; cellWidth 0 as there is no left column.
    GridGeometry g = grid::layoutCustomGrid({320, 400}, {"100", "80.9", "60"}, 1);
    ASSERT_EQ(g.columnWidths.size(), 3u);
    EXPECT_NEAR(g.columnWidths[0], 100 + 80.0 / 3, 1e-9);
    EXPECT_NEAR(g.columnWidths[2], 60 + 80.0 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(g.contentWidth, 320);
    EXPECT_DOUBLE_EQ(g.cellWidth, 0);
    // A number ("E") keeps its single 7-point pad on the right, text ("A") on the left; either way
    // the text is 8 narrower than its column.
    auto number = grid::customTextCellRects(g, 0, 0, "E");
    EXPECT_EQ(number.text, (ui::Rect{0, 0, g.columnWidths[0] - 8, 39}));
    EXPECT_EQ(number.rightPad, (ui::Rect{g.columnWidths[0] - 8, 0, 7, 39}));
    auto text = grid::customTextCellRects(g, 0, 1, "A");
    EXPECT_EQ(text.leftPad, (ui::Rect{g.columnX[1], 0, 7, 39}));
    EXPECT_EQ(text.text, (ui::Rect{g.columnX[1] + 7, 0, g.columnWidths[1] - 8, 39}));

    GridGeometry wide = grid::layoutCustomGrid({320, 400}, {"200", "300"}, 0);
    EXPECT_DOUBLE_EQ(wide.contentWidth, 500);
    EXPECT_EQ(wide.vRightContentSize, (ui::Size{500, 0}));
}

TEST(GridGeometry, RowsToRealiseFollowTheOffset) {
    struct Case {
        double offset, height;
        std::size_t rows;
        grid::RowRange want;
    };
    // Ranges are half-open with two spare rows each side of the 40-point rows shown: at 4000 the
    // top row is 4000/40 = 100 and the bottom ends at 4400/40 = 110, giving 98..112. They are
    // clipped to 0 and to the row count, and an offset past the end keeps the last two rows,
    // 998..1000.
    const std::vector<Case> cases = {
        {0, 400, 1000, {0, 12}},     {4000, 400, 1000, {98, 112}}, {39990, 400, 1000, {997, 1000}},
        {-65, 400, 1000, {0, 11}},   {0, 400, 3, {0, 3}},          {0, 400, 0, {0, 0}},
        {50000, 400, 1000, {998, 1000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid::visibleRows(c.offset, c.height, c.rows), c.want) << c.offset << " " << c.rows;
}

TEST(GridCells, ColourSuffixAndIconCells) {
    struct Case {
        const char* type;
        const char* cell;
        const char* text;
        const char* colour;
        std::vector<std::string> icons;
    };
    // Only the first ":-:" suffix gives a colour. Icons come only for type "H", from the comma
    // list after "::", and the text keeps that part; an "A" cell with the same suffix gives none.
    const std::vector<Case> cases = {
        {"A", "张三", "张三", "", {}},
        {"E", "12.5:-:0000FF", "12.5", "0000FF", {}},
        {"H", "已发货::1.png", "已发货::1.png", "", {"1.png"}},
        {"H", "紧急::1.png,2.png", "紧急::1.png,2.png", "", {"1.png", "2.png"}},
        {"A", "a::1.png", "a::1.png", "", {}},
        {"L", "plain", "plain", "", {}},
        {"A", "x:-:FF0000:-:00FF00", "x", "FF0000", {}},
    };
    for (const Case& c : cases) {
        auto split = grid::splitColour(c.cell);
        EXPECT_EQ(split.text, c.text) << c.cell;
        EXPECT_EQ(split.colour, c.colour) << c.cell;
        EXPECT_EQ(grid::iconNames(c.type, c.cell), c.icons) << c.cell;
    }
}

TEST(GridModel, ColumnsTitlesWidthsAndCellsFromTheLayout) {
    using base::Value;
    Value layout{{"item",
                  {{{"v", true}, {"fld", {{"name", "name"}, {"type", "A"}, {"lbl", "名称"}, {"lng", 4}}}},
                   {{"v", false}, {"fld", {{"name", "hidden"}, {"type", "A"}, {"lbl", "隐藏"}}}},
                   {{"v", true}, {"fld", {{"name", "amount"}, {"type", "E"}, {"lbl", "金额"}, {"lng", 10}}}}}}};
    // The first record's styles set the columns: "label_color" suffixes the title and "width" is a
    // percentage of the screen width passed below.
    Value rows = Value::array(
        {{{"key", "1"},
          {"data",
           {{"name", {{"value", "甲"}, {"lbl", "甲"}, {"style", {{"label_color", "FF0000"}, {"width", 25}}}}},
            {"amount", {{"value", "12.5"}, {"lbl", "12.5"}, {"style", {{"font_color", "0000FF"}}}}}}}},
         {{"key", "2"}, {"data", {{"name", {{"value", "乙"}, {"lbl", "乙"}}}}}}});
    // true adds an untitled, untyped first column 48 wide with empty cells.
    auto model = buildListGridModel(layout, std::make_shared<const Value>(rows), true, 320);
    EXPECT_EQ(model->titles(), (std::vector<std::string>{"", "名称:-:FF0000", "金额"}));
    EXPECT_EQ(model->fieldTypes(), (std::vector<std::string>{"", "A", "E"}));
    ASSERT_EQ(model->columnWidth().size(), 3u);
    EXPECT_EQ(model->columnWidth()[0], "48");
    EXPECT_EQ(model->columnWidth()[1], "80") << "25 percent of 320";
    EXPECT_EQ(model->columnWidth()[2], "80") << "10 characters of 8 points";
    ASSERT_EQ(model->rowCount(), 2u);
    auto cells = [&](std::size_t row) {
        return std::vector<std::string>{model->cell(row, 0), model->cell(row, 1), model->cell(row, 2)};
    };
    // The record's "font_color" becomes a ":-:" suffix; a field the record lacks gives an empty
    // cell.
    EXPECT_EQ(cells(0), (std::vector<std::string>{"", "甲", "12.5:-:0000FF"}));
    EXPECT_EQ(cells(1), (std::vector<std::string>{"", "乙", ""}));
    EXPECT_EQ(model->cell(2, 1), "") << "past the last row";

    // An "item" and rows that are not arrays leave a model with no columns and no rows rather than
    // failing.
    auto empty = buildListGridModel(Value{{"item", "x"}}, std::make_shared<const Value>("rows"), false, 320);
    EXPECT_TRUE(empty->titles().empty());
    EXPECT_EQ(empty->rowCount(), 0u);
}

// The model lays out only the texts whose width the advances of their characters cannot tell
// and that rank widest; the column must still come out exactly as wide as the widest text laid out.
TEST(GridModel, WidestTextMatchesLayingOutEveryRow) {
    using base::Value;
    const std::vector<std::vector<std::string>> columns = {
        {"iiiiiiii", "WWWW", "AVAVAV", "mmmm", "1111111"},
        {"客户", "松溪茶业有限公司", "Ab客户12", "", "武夷山岩茶合作社 "},
        {"2026-12-01", "2026-12-11", "2026-11-28", "1999-01-01"},
        {"SO100123", "SO104567", "SO189000", "1,234.50"},
        {"SO100123", "To客户", "AVAV11", "WA.V", "客户1"},
    };
    for (const auto& texts : columns) {
        // "lng" 1 makes the floor 8 points, so the measured text decides the width.
        Value layout{{"item", {{{"v", true}, {"fld", {{"name", "f"}, {"type", "A"}, {"lbl", "列"}, {"lng", 1}}}}}}};
        Value rows = Value::array();
        for (int copy = 0; copy < 30; ++copy)  // more rows than are laid out exactly
            for (const auto& t : texts) rows.push_back({{"data", {{"f", {{"value", t}, {"lbl", t}}}}}});
        auto model = buildListGridModel(layout, std::make_shared<const Value>(rows), false, 320);
        // The cast floors the reference to whole points before comparing with the model's string.
        const double exact = DKUIToolkit::getMaxWidth_withAppItems(rows, layout["item"][0]);
        EXPECT_EQ(model->columnWidth()[0], std::to_string(static_cast<long long>(std::max(8.0, exact)))) << texts[1];
    }
}

// The widths of several columns are measured in one walk over the rows: each column must still
// come out as wide as its widest text laid out, whatever its neighbours hold. Among them a column
// whose width the first record sets (left out of the walk), rows without a field or without any
// data, a "lbl" that is not a string, and an option-list column, whose texts take the full
// conversion.
TEST(GridModel, WidestTextsOfManyColumnsMatchLayingOutEveryRow) {
    using base::Value;
    struct Column {
        const char* name;
        const char* type;
        std::vector<Value> values;  // the field data of the rows in turn; null: the row has no such field
    };
    const std::vector<Column> columns = {
        {"code", "A", {Value{{"value", "SO100123"}}, Value{{"value", "SO189000"}}, Value{{"value", "1,234.50"}}}},
        {"name",
         "A",
         {Value{{"value", "客户"}}, Value(), Value{{"value", "松溪茶业有限公司"}}, Value{{"value", "AVAV客户"}},
          Value{{"value", "x"}, {"lbl", "松溪茶业有限公司武夷"}}}},
        {"fixed", "A", {Value{{"value", "WWWWWWWWWWWW"}, {"style", {{"width", 20}}}}, Value{{"value", "i"}}}},
        {"kerned",
         "A",
         {Value{{"value", "To"}}, Value{{"value", "WA.V"}}, Value{{"value", "iiii"}}, Value{{"value", "AVAVAV"}}}},
        {"number",
         "E",
         {Value{{"value", "1"}, {"lbl", 123456.75}}, Value{{"value", "22"}, {"lbl", Value()}}, Value{{"value", 7}}}},
        {"option", "H", {Value{{"value", "甲"}}, Value{{"value", "乙丙丁"}}, Value{{"value", Value::array()}}}},
    };
    Value items = Value::array();
    for (const Column& c : columns)
        items.push_back({{"v", true}, {"fld", {{"name", c.name}, {"type", c.type}, {"lbl", c.name}, {"lng", 1}}}});
    const Value layout{{"item", items}};
    Value rows = Value::array();
    for (int r = 0; r < 61; ++r) {
        if (r == 7) {
            rows.push_back({{"key", "no data"}});
            continue;
        }
        Value data = Value::object();
        for (const Column& c : columns)
            if (const Value& v = c.values[static_cast<std::size_t>(r) % c.values.size()]; !v.is_null())
                data[c.name] = v;
        rows.push_back({{"data", data}});
    }
    auto model = buildListGridModel(layout, std::make_shared<const Value>(rows), false, 320);
    ASSERT_EQ(model->columnWidth().size(), columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (std::string(columns[c].name) == "fixed") {
            EXPECT_EQ(model->columnWidth()[c], "64") << "20 percent of 320, from the first record";
            continue;
        }
        const Value& item = layout["item"][c];
        const double exact = DKUIToolkit::getMaxWidth_withAppItems(rows, item);
        const double byLength = DKUIToolkit::getFieldLength(item) * 8.0;  // option lists have a length of their own
        EXPECT_EQ(model->columnWidth()[c], std::to_string(static_cast<long long>(std::max(byLength, exact))))
            << columns[c].name;
    }
}
