#pragma once
// DKTableViewController: the base of the table screens. The screen is its table's data source and
// delegate. A screen made with a style keeps a table of that style; one made without gets a
// grouped table when its view loads. By default a table screen has one section and no rows.
//
// The table fills the client view and follows its size; the title bar stays in front of it. So
// that the first rows are not hidden under the bar, the table gets a top content inset of the
// bar's height (64 points from system version 7 on, as the platform gives its tables there; 44
// before) and starts scrolled to show the first row just below the bar: a row's y in the table
// is measured from below the bar, and contentOffset.y is -64 at the top. A screen that lays its
// table out below a bar of its own (or moves the table) turns this off with
// setAdjustsTableInsetBelowTitleBar(false), before or after its view loads; the inset is then 0.
#include <memory>
#include <string>

#include "Classes/MainUI/DKViewController.h"
#include "Platform/UI/TableView.h"

class DKTableViewController : public DKViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
public:
    static constexpr const char* kBaseCellIdentifier = "BaseTableCell";

    DKTableViewController();
    // 0 plain, 1 grouped.
    explicit DKTableViewController(ui::TableViewStyle style);
    DKTableViewController(ui::Rect frame, ui::TableViewStyle style);
    static std::shared_ptr<DKTableViewController> create() { return std::make_shared<DKTableViewController>(); }
    static std::shared_ptr<DKTableViewController> initWithStyle(int style);
    static std::shared_ptr<DKTableViewController> initWithFrame_style(ui::Rect frame, int style);
    std::string className() const override { return "DKTableViewController"; }

    const std::shared_ptr<ui::TableView>& tableview() const { return tableview_; }
    void setTableview(std::shared_ptr<ui::TableView> table) { tableview_ = std::move(table); }
    void reloadData();

    // True (the default) when the table's top content inset keeps its rows below the title bar.
    bool adjustsTableInsetBelowTitleBar() const { return adjustsTableInset_; }
    void setAdjustsTableInsetBelowTitleBar(bool on);

    // Single-line separators (true) or none.
    bool separator() const;
    void setSeparator(bool on);

    void viewDidLoad() override;
    void viewDidUnload() override;

    // ---- data source defaults ----
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;

    // A cell waiting in the table under `identifier`, as it is; else a new cell of the class
    // registered as `cellClass` (a "MenuCell" in the subtitle style, any other in the default
    // style) with the skin's menu-cell background. A class that is not registered, or has no
    // factory `(ui::TableViewCellStyle, std::string) -> std::shared_ptr<ui::TableViewCell>`, gives a
    // DKTableCell.
    std::shared_ptr<ui::TableViewCell> tableCell_withClass_withIdentifier(ui::TableView& tableView,
                                                                          const std::string& cellClass,
                                                                          const std::string& identifier);

protected:
    // Makes this screen the table's data source and delegate (once the screen is shared).
    void attachTable();

private:
    // Sets the table's top inset (and scrolls to the top) per adjustsTableInset_.
    void applyTableInset();

    std::shared_ptr<ui::TableView> tableview_;
    bool adjustsTableInset_ = true;
};
