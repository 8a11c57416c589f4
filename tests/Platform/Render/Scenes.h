/*
 * Builds a list screen into a given 320 x 568 root: a navigation bar titled 客户订单 at y 20..64, a
 * table fed by Rows from 64 to 524, and a toolbar at 524..568 with two titled items pushed apart
 * by flexible space. The data source is set before reloadData, and layout runs last, so the screen
 * is laid out when the function returns. ListScreen hands back the root, the table and the Rows
 * object together.
 */
#pragma once
// Screens the render tests draw: a list screen (status bar area, navigation bar, a table of
// text rows, a toolbar), as the client's list screens look.
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationItem.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/View.h"

namespace scenes {

// One section of `count` rows. Each row reuses a cell with identifier "row" or makes a Subtitle
// cell, then fills it from the row index: row 0 reads 订单 1 松溪工坊 with detail 客户编号 A-1000.
class Rows : public ui::TableViewDataSource {
public:
    explicit Rows(int count) : count_(count) {}
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return count_; }
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Subtitle, "row");
        cell->textLabel()->setText("订单 " + std::to_string(path.row + 1) + " 松溪工坊");
        cell->detailTextLabel()->setText("客户编号 A-" + std::to_string(1000 + path.row));
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }

private:
    int count_;
};

struct ListScreen {
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::TableView> table;
    std::shared_ptr<Rows> rows;
};

// Fills `root` (320 x 568) with the list screen of `count` rows.
inline ListScreen listScreen(const std::shared_ptr<ui::View>& root, int count) {
    ListScreen s;
    s.root = root;
    // The status bar area at y 0..20 shows this white.
    root->setBackgroundColor(ui::Color::whiteColor());
    auto bar = ui::NavigationBar::create(ui::Rect{0, 20, 320, 44});
    bar->pushNavigationItem(ui::NavigationItem::create("客户订单"));
    root->addSubview(bar);
    s.rows = std::make_shared<Rows>(count);
    s.table = ui::TableView::create(ui::Rect{0, 64, 320, 460});
    s.table->setBackgroundColor(ui::Color::whiteColor());
    s.table->setDataSource(s.rows);
    root->addSubview(s.table);
    s.table->reloadData();
    auto toolbar = ui::Toolbar::create(ui::Rect{0, 524, 320, 44});
    toolbar->setItems({ui::BarButtonItem::withTitle("新增", ui::BarButtonItemStyle::Bordered),
                       ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::FlexibleSpace),
                       ui::BarButtonItem::withTitle("查询", ui::BarButtonItemStyle::Bordered)});
    root->addSubview(toolbar);
    root->layoutIfNeeded();
    return s;
}

}  // namespace scenes
