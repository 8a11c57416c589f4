/*
 * Turns a frame, the column width strings and a row count into a GridGeometry, and reads
 * rectangles and ranges back out of it. layoutDataGrid and layoutCustomGrid parse the widths, pick
 * the fixed or check column, spread any spare width, then run placeColumns and placePanes. That
 * order matters, since the panes use cellWidth, contentWidth and contentHeight. Every cell, title
 * and column query indexes columnX and columnWidths, so it must be given a geometry returned by
 * one of the two layouts. splitColour and iconNames only parse the cell strings that
 * DataGridComponentDataSource produces.
 */
#include "Classes/MainUI/UIController/List/Grid/GridGeometry.h"

#include <algorithm>
#include <cmath>

#include "Classes/Core/FieldType.h"
#include "Platform/Base/Value.h"

namespace grid {

namespace {

// Any width string that is not a finite positive number counts as 0, so the column offsets can
// never decrease.
double widthOf(const std::string& text) {
    double w = base::doubleValue(std::string_view(text));
    return std::isfinite(w) && w > 0 ? w : 0;
}

// Truncation towards zero, kept inside the range of long long.
long long whole(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<long long>(std::clamp(v, -9e15, 9e15));
}

// Needs cellWidth, contentWidth and contentHeight already set. vLeft spans the full width below
// the header and carries both the fixed column at x 0 and vRight at x cellWidth.
void placePanes(GridGeometry& g) {
    const double W = g.width, H = g.height;
    g.vLeftContent = ui::Rect{0, 0, g.cellWidth, g.contentHeight};
    g.vRightContent = ui::Rect{0, 0, W - g.cellWidth, g.contentHeight};
    g.vTopLeft = ui::Rect{0, 0, g.cellWidth, kTitleHeight};
    g.vTopRight = ui::Rect{g.cellWidth, 0, W - g.cellWidth, kTitleHeight};
    g.vLeft = ui::Rect{0, kTitleHeight, W, H - kTitleHeight};
    g.vRight = ui::Rect{g.cellWidth, 0, W - g.cellWidth, g.contentHeight};
    g.vLeftContentSize = ui::Size{W, g.contentHeight};
    // The sideways pane scrolls only sideways: vertical drags move vLeft, which carries it.
    g.vRightContentSize = ui::Size{g.contentWidth, g.contentHeight};
}

// Offsets count from the left edge of the scrolling pane. Columns before startIndex keep x 0.
// Example: widths 100, 80, 60 with startIndex 1 give x 0, 0, 80.
void placeColumns(GridGeometry& g) {
    g.columnX.assign(g.columnWidths.size(), 0);
    double x = 0;
    for (std::size_t c = g.startIndex; c < g.columnWidths.size(); ++c) {
        g.columnX[c] = x;
        x += g.columnWidths[c];
    }
}

}  // namespace

GridGeometry layoutDataGrid(ui::Size frame, const std::vector<std::string>& columnWidth, bool firstColumnFixed,
                            bool msel, std::size_t rowCount) {
    GridGeometry g;
    g.width = frame.width;
    g.height = frame.height;
    const double W = g.width, H = g.height;
    for (const auto& w : columnWidth) g.columnWidths.push_back(widthOf(w));
    g.spread.assign(g.columnWidths.size(), false);

    // A fixed or check column needs at least one width. Otherwise startIndex stays 0, which also
    // keeps n from underflowing.
    if (!g.columnWidths.empty() && (firstColumnFixed || msel)) {
        g.cellWidth = g.columnWidths[0];
        g.startIndex = 1;
        g.checkColumn = msel;
        // Only a fixed text column is capped; a check column keeps its given width. A square frame
        // (W == H) gets no cap.
        if (firstColumnFixed && !msel) {
            if (W < H && g.cellWidth > W * 0.5) g.cellWidth = W * 0.5;
            if (W > H && g.cellWidth > W / 3) g.cellWidth = W / 3;
        }
    }
    g.contentWidth = 0;
    for (std::size_t c = g.startIndex; c < g.columnWidths.size(); ++c) g.contentWidth += g.columnWidths[c];
    const std::size_t n = g.columnWidths.size() - g.startIndex;

    // Example: W 375, cellWidth 100, three columns totalling 197.5, so S is 77.5. Then R is 77 % 3
    // = 2 and E is 75.5 / 3 ≈ 25.17. Each column is cut to its whole points before E is added, and
    // the last column also gets the 2.
    if (g.contentWidth + g.cellWidth < W && n >= 1) {
        const double S = W - g.contentWidth - g.cellWidth;
        const long long R = whole(S) % static_cast<long long>(n);
        const double E = (S - static_cast<double>(R)) / static_cast<double>(n);
        for (std::size_t c = g.startIndex; c < g.columnWidths.size(); ++c) {
            g.columnWidths[c] = E + static_cast<double>(whole(g.columnWidths[c]));
            g.spread[c] = true;
        }
        g.columnWidths.back() += static_cast<double>(R);
        g.contentWidth = W - g.cellWidth;
    }
    g.contentHeight = static_cast<double>(rowCount) * kRowPitch;
    placeColumns(g);
    placePanes(g);
    return g;
}

// Widths are cut to whole points as they are parsed. The spare width is then shared equally,
// fractions and all, with no remainder given to the last column.
GridGeometry layoutCustomGrid(ui::Size frame, const std::vector<std::string>& columnWidth, std::size_t rowCount) {
    GridGeometry g;
    g.width = frame.width;
    g.height = frame.height;
    for (const auto& w : columnWidth) g.columnWidths.push_back(static_cast<double>(whole(widthOf(w))));
    g.spread.assign(g.columnWidths.size(), false);
    for (double w : g.columnWidths) g.contentWidth += w;
    const std::size_t n = g.columnWidths.size();
    if (g.contentWidth < g.width && n >= 1) {
        const double extra = (g.width - g.contentWidth) / static_cast<double>(n);
        for (std::size_t c = 0; c < n; ++c) {
            g.columnWidths[c] += extra;
            g.spread[c] = true;
        }
        g.contentWidth = g.width;
    }
    g.contentHeight = static_cast<double>(rowCount) * kRowPitch;
    placeColumns(g);
    placePanes(g);
    // The custom grid's panes: the cells and titles span the whole width.
    g.vRightContent = ui::Rect{0, 0, g.width, g.contentHeight};
    g.vTopRight = ui::Rect{0, 0, g.width, kTitleHeight};
    g.vRight = ui::Rect{0, 0, g.width, g.contentHeight};
    return g;
}

bool isNumericType(const std::string& t) { return fieldtype::of(t).numeric; }

// The text spans w - 11: the 5-point left pad, plus 6 points at the right. The right pad ends at w
// - 1, leaving a 1-point gap. Example: w 100 gives the left pad 0–5, text 5–94 and the right pad
// 94–99.
TextCellRects textCellRects(const GridGeometry& g, std::size_t row, std::size_t column) {
    const double y = static_cast<double>(row) * kRowPitch;
    if (g.isFixedColumn(column)) {
        const double w = g.cellWidth;
        return {ui::Rect{0, y, kTextInset, kCellHeight}, ui::Rect{kTextInset, y, w - 11, kCellHeight},
                ui::Rect{w - 6, y, kTextInset, kCellHeight}};
    }
    const double x = g.columnX[column], w = g.columnWidths[column];
    return {ui::Rect{x, y, kTextInset, kCellHeight}, ui::Rect{x + kTextInset, y, w - 11, kCellHeight},
            ui::Rect{x + w - 6, y, kTextInset, kCellHeight}};
}

// Numbers get the 7-point pad after the text and others before it; the empty Rect marks the pad
// that is not made. Either way the cell ends at w - 1.
TextCellRects customTextCellRects(const GridGeometry& g, std::size_t row, std::size_t column,
                                  const std::string& fieldType) {
    const double y = static_cast<double>(row) * kRowPitch;
    const double x = g.columnX[column], w = g.columnWidths[column];
    if (isNumericType(fieldType))
        return {ui::Rect{}, ui::Rect{x, y, w - 8, kCellHeight}, ui::Rect{x + w - 8, y, kCustomPad, kCellHeight}};
    return {ui::Rect{x, y, kCustomPad, kCellHeight}, ui::Rect{x + kCustomPad, y, w - 8, kCellHeight}, ui::Rect{}};
}

ui::Rect iconCellRect(const GridGeometry& g, std::size_t row, std::size_t column) {
    const double y = static_cast<double>(row) * kRowPitch;
    // The fixed column is one point narrower in landscape only.
    if (g.isFixedColumn(column))
        return ui::Rect{0, y, g.landscape() ? g.cellWidth - 1 : g.cellWidth, kCellHeight};
    return ui::Rect{g.columnX[column], y, g.columnWidths[column] - 1, kCellHeight};
}

// A lone image sits at x 28. Several are spaced 28 apart from x 5, so images 0, 1 and 2 start at
// 5, 33 and 61.
ui::Rect iconRect(std::size_t index, std::size_t count) {
    if (count == 1) return ui::Rect{28, 8, kIconSize, kIconSize};
    return ui::Rect{5 + 28 * static_cast<double>(index), 8, kIconSize, kIconSize};
}

ui::Rect checkCellRect(const GridGeometry& g, std::size_t row) {
    return ui::Rect{0, static_cast<double>(row) * kRowPitch, g.cellWidth - 1, kCellHeight};
}

ui::Rect titleRect(const GridGeometry& g, std::size_t column) {
    // Column 0 of a fixed or check column uses cellWidth, the capped width, not its entry in
    // columnWidths.
    if (g.startIndex == 1 && column == 0) return ui::Rect{0, 0, g.cellWidth - 1, kTitleHeight};
    return ui::Rect{g.columnX[column], 0, g.columnWidths[column] - 1, kTitleHeight};
}

// Example: offsetY 100, pane 300, 50 rows, margin 2. Floor(2.5) is 2 and ceil(10) is 10, which
// widens to [0, 12). A negative (overscrolled) offset counts as 0, and a non-finite input gives an
// empty range.
RowRange visibleRows(double offsetY, double paneHeight, std::size_t rowCount, std::size_t margin) {
    if (rowCount == 0 || !std::isfinite(offsetY) || !std::isfinite(paneHeight)) return {};
    const double top = std::max(0.0, offsetY);
    const double bottom = std::max(top, offsetY + std::max(0.0, paneHeight));
    auto first = static_cast<std::size_t>(std::min<double>(static_cast<double>(rowCount), std::floor(top / kRowPitch)));
    auto end = static_cast<std::size_t>(std::min<double>(static_cast<double>(rowCount), std::ceil(bottom / kRowPitch)));
    first = first > margin ? first - margin : 0;
    end = std::min(rowCount, end + margin);
    if (first > end) first = end;
    return {first, end};
}

RowRange visibleColumns(const GridGeometry& g, double offsetX, double paneWidth) {
    const std::size_t first = std::min(g.startIndex, g.columnCount()), end = g.columnCount();
    if (first == end) return {first, end};
    // Without a usable offset, only the first scrolling column is kept.
    if (!std::isfinite(offsetX) || !std::isfinite(paneWidth)) return {first, std::min(end, first + 1)};
    const double w = std::max(0.0, paneWidth);
    const double left = offsetX - w, right = offsetX + 2 * w;
    // Columns lie left to right from startIndex: the first whose right edge passes `left`, up to
    // the first that starts at or after `right`.
    auto begin = g.columnX.begin() + static_cast<std::ptrdiff_t>(first);
    auto stop = g.columnX.begin() + static_cast<std::ptrdiff_t>(end);
    std::size_t a = first;
    {
        // upper_bound finds the first column starting after `left`, so the one before it covers
        // `left`. This relies on columnX rising, which the non-negative widths ensure. Example: x
        // 0, 100, 200, 300 with `left` 200 gives a = 2.
        auto it = std::upper_bound(begin, stop, left);
        a = it == begin ? first : static_cast<std::size_t>(it - g.columnX.begin()) - 1;
    }
    auto it = std::lower_bound(begin, stop, right);
    std::size_t b = static_cast<std::size_t>(it - g.columnX.begin());
    // Keeps at least one column even when `right` falls before column a ends its search.
    b = std::max(b, std::min(end, a + 1));
    return {a, b};
}

// Only the text between the first and second ":-:" is the colour. Example: "12:-:FF0000:-:x" gives
// "12" and "FF0000".
ColouredText splitColour(const std::string& cell) {
    static const std::string sep = ":-:";
    auto at = cell.find(sep);
    if (at == std::string::npos) return {cell, ""};
    std::string rest = cell.substr(at + sep.size());
    auto next = rest.find(sep);
    if (next != std::string::npos) rest.resize(next);
    return {cell.substr(0, at), rest};
}

// Only the part between the first and any second "::" is split at commas. Example:
// "Done::a.png,b.png" gives a.png and b.png, while "x::" gives one empty name.
std::vector<std::string> iconNames(const std::string& fieldType, const std::string& cell) {
    if (!fieldtype::of(fieldType).isOption()) return {};
    auto at = cell.find("::");
    if (at == std::string::npos) return {};
    std::string list = cell.substr(at + 2);
    if (auto next = list.find("::"); next != std::string::npos) list.resize(next);
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
        auto comma = list.find(',', start);
        names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

}  // namespace grid
