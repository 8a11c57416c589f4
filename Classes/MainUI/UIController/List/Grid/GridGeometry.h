#pragma once
// Where everything of a data grid goes, worked out from the frame, the column widths and the
// number of rows, with no views: the width of the fixed column, the spread of spare width over the
// scrolling columns, the panes, the header and the cells of a row. ListCell and CustomListCell only
// apply these rectangles.
#include <cstddef>
#include <string>
#include <vector>

#include "Platform/Geometry/Geometry.h"

namespace grid {

constexpr double kRowPitch = 40;     // row pitch; a cell is 1 point lower
constexpr double kCellHeight = 39;
constexpr double kTitleHeight = 40;  // header height
constexpr double kTextInset = 5;     // pads of a text cell
constexpr double kCustomPad = 7;     // the custom grid's single pad
constexpr double kIconSize = 24;
constexpr double kFontSize = 16;

struct GridGeometry {
    double width = 0, height = 0;
    double cellWidth = 0;      // the fixed (or check) column; 0 when none
    std::size_t startIndex = 0;  // first scrolling column
    bool checkColumn = false;    // column 0 is the check column of multi-select
    double contentWidth = 0;   // the scrolling columns together
    double contentHeight = 0;  // rows x pitch
    // Every column's width after spreading (column 0 of a fixed column: its entry as given) and
    // its x in the pane it lies in (0 for the fixed column).
    std::vector<double> columnWidths;
    std::vector<double> columnX;
    // Columns whose width the spread changed (they are written back as "%f").
    std::vector<bool> spread;

    ui::Rect vLeftContent, vRightContent, vTopLeft, vTopRight, vLeft, vRight;
    ui::Size vLeftContentSize, vRightContentSize;

    bool landscape() const { return width > height; }
    std::size_t columnCount() const { return columnWidths.size(); }
    // Column 0 of a fixed first column (not the check column).
    bool isFixedColumn(std::size_t column) const { return startIndex == 1 && !checkColumn && column == 0; }
};

// The list grid: a fixed first column (at most half the width in portrait, a third in
// landscape), or a check column in multi-select mode; spare width spread over the scrolling
// columns, the remainder to the last.
GridGeometry layoutDataGrid(ui::Size frame, const std::vector<std::string>& columnWidth, bool firstColumnFixed,
                            bool msel, std::size_t rowCount);
// The custom list grid: no fixed column; spare width shared out evenly, fractions and all.
GridGeometry layoutCustomGrid(ui::Size frame, const std::vector<std::string>& columnWidth, std::size_t rowCount);

// The views of one text cell, in the pane of its column.
struct TextCellRects {
    ui::Rect leftPad, text, rightPad;  // an empty pad is not made
};
// Column types shown right-aligned on one line.
bool isNumericType(const std::string& fieldType);
// Row `row`, column `column` of the list grid.
TextCellRects textCellRects(const GridGeometry& g, std::size_t row, std::size_t column);
// The custom grid's cell: one 7-point pad, before the text or, for numbers, after it.
TextCellRects customTextCellRects(const GridGeometry& g, std::size_t row, std::size_t column,
                                  const std::string& fieldType);
// The label holding an icon cell's images.
ui::Rect iconCellRect(const GridGeometry& g, std::size_t row, std::size_t column);
// Image i of n inside an icon cell.
ui::Rect iconRect(std::size_t index, std::size_t count);
// The check box of a row (multi-select).
ui::Rect checkCellRect(const GridGeometry& g, std::size_t row);
// The header of a column (the check box of the header in multi-select).
ui::Rect titleRect(const GridGeometry& g, std::size_t column);

// The rows that must exist to fill a pane showing [offsetY, offsetY + paneHeight), with `margin`
// rows more on each side, clamped to [0, rowCount).
struct RowRange {
    std::size_t first = 0, end = 0;
    bool contains(std::size_t r) const { return r >= first && r < end; }
    bool operator==(const RowRange&) const = default;
};
RowRange visibleRows(double offsetY, double paneHeight, std::size_t rowCount, std::size_t margin = 2);
// The scrolling columns (from startIndex on) that must exist to fill the sideways pane showing
// [offsetX, offsetX + paneWidth), with a pane width more on each side; a grid of a few columns
// keeps them all.
RowRange visibleColumns(const GridGeometry& g, double offsetX, double paneWidth);

// Tags of the cell views of row j, column c; of a row's check box; of the header's check box.
constexpr int textTag(std::size_t row, std::size_t column) { return static_cast<int>(row * 40 + column + 1000); }
constexpr int leftPadTag(std::size_t row, std::size_t column) { return static_cast<int>(row * 40 + column + 10000); }
constexpr int rightPadTag(std::size_t row, std::size_t column) { return static_cast<int>(row * 40 + column + 20000); }
constexpr int checkTag(std::size_t row) { return static_cast<int>(row + 100); }
constexpr int kHeaderCheckTag = -1;

// A cell or title split at ":-:" into its text and its RRGGBB colour ("" when none).
struct ColouredText {
    std::string text, colour;
};
ColouredText splitColour(const std::string& cell);
// An icon cell ("text::a.png,b.png") of an option-list column: the image names; empty when the
// cell is a text cell.
std::vector<std::string> iconNames(const std::string& fieldType, const std::string& cell);

}  // namespace grid
