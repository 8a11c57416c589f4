#pragma once
// What the list grid (ListCell), the custom list grid (CustomListCell) and the lookup grid
// (LookupCell) share: the panes built from a GridGeometry, the header, the rows realised only while
// they are near the visible part of the vertical pane, the header that travels with a sideways
// drag, the row tap with its flash, running a row's buttons (at once, or from the sheet
// "请选择明细操作"), and paging by dragging: for a grid given a page count of 2 or more a pull 65
// points past the end asks the owner (DKGridPagingDelegate) for the next page, and a band under
// the rows shows how far; with the drag setting "dragListLastAndMore" a pull past the top asks for
// the previous page (also of an owner that pages with its page bar, which gives the grid no page
// count), with a band above the rows when the grid has a page count.
//
// Cells and titles exist only for the rows near the visible part of the vertical pane and the
// columns near the visible part of the sideways pane, so a page of 100,000 rows or 10,000 columns
// costs the views of one screenful.
//
// The panes: vTopLeft and vTopRight hold the header; vLeft scrolls vertically and holds the fixed
// column's cells (vLeftContent) and vRight, which scrolls sideways over the other cells
// (vRightContent). A grid lives for one page: its owner throws it away and builds a new one.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/List/Grid/DataGridComponentDataSource.h"
#include "Classes/MainUI/UIController/List/Grid/GridGeometry.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

class DataGridBase;

// The owner's side of paging by dragging. Each answers NO when there is no page that way;
// otherwise the owner moves its page, asks the server for it and answers YES.
class DKGridPagingDelegate {
public:
    virtual ~DKGridPagingDelegate() = default;
    virtual bool getNextData() = 0;
    virtual bool getPreviousData() = 0;
};

// A pane of a grid. A single tap on a row (not while the pane still glides) flashes the row and
// runs its buttons.
class DataGridScrollView : public ui::ScrollView {
public:
    explicit DataGridScrollView(ui::Rect frame = {}) : ui::ScrollView(frame) {}
    std::string className() const override { return "DataGridScrollView"; }

    std::shared_ptr<DataGridBase> listCell() const { return listCell_.lock(); }
    void setListCell(const std::weak_ptr<DataGridBase>& grid) { listCell_ = grid; }
    // The row of the last tap.
    int index() const { return index_; }

    void touchesBegan(const std::vector<ui::Touch>& touches) override;
    // Runs the grid's row buttons of the row tapped.
    void doAction();

private:
    std::weak_ptr<DataGridBase> listCell_;
    int index_ = 0;
};

class CustomDataGridScrollView : public DataGridScrollView {
public:
    using DataGridScrollView::DataGridScrollView;
    std::string className() const override { return "CustomDataGridScrollView"; }
};

class DataGridBase : public ui::View, public ui::ScrollViewDelegate, public ui::ActionSheetDelegate {
public:
    static constexpr const char* kRowSheetTitle = "请选择明细操作";
    static constexpr double kPullDistance = 65;
    static constexpr double kLoadingInset = 60;

    explicit DataGridBase(ui::Rect frame) : ui::View(frame) {}

    // ---- panes and numbers ----
    const std::shared_ptr<DataGridScrollView>& vLeft() const { return vLeft_; }
    const std::shared_ptr<DataGridScrollView>& vRight() const { return vRight_; }
    const std::shared_ptr<ui::View>& vLeftContent() const { return vLeftContent_; }
    const std::shared_ptr<ui::View>& vRightContent() const { return vRightContent_; }
    const std::shared_ptr<ui::View>& vTopLeft() const { return vTopLeft_; }
    const std::shared_ptr<ui::View>& vTopRight() const { return vTopRight_; }
    const grid::GridGeometry& geometry() const { return geometry_; }
    double cellHeight() const { return grid::kRowPitch; }
    double cellTitleHeight() const { return grid::kTitleHeight; }
    static double getListLabelFontSize() { return grid::kFontSize; }
    double cellWidth() const { return geometry_.cellWidth; }
    double contentWidth() const { return geometry_.contentWidth; }
    double contentHeight() const { return geometry_.contentHeight; }

    // ---- the page ----
    const std::shared_ptr<DataGridComponentDataSource>& dataSource() const { return dataSource_; }
    const std::string& dataObjectName() const { return dataObjectName_; }
    void setDataObjectName(const std::string& name) { dataObjectName_ = name; }
    const std::string& layoutName() const { return layoutName_; }
    void setLayoutName(const std::string& name) { layoutName_ = name; }
    const base::Value& listLayout() const { return listLayout_; }
    void setListLayout(const base::Value& layout) { listLayout_ = layout; }
    const std::string& gridType() const { return gridType_; }
    int tabIndex() const { return tabIndex_; }
    void setTabIndex(int index) { tabIndex_ = index; }
    std::shared_ptr<ui::ViewController> viewController() const { return viewController_.lock(); }
    void setViewController(const std::weak_ptr<ui::ViewController>& owner) { viewController_ = owner; }
    // The row buttons of the row tapped last.
    const base::Value& buttons() const { return buttons_; }
    int actionSheetFlag() const { return actionSheetFlag_; }

    // The rows whose views exist now, and the scrolling columns whose cells and titles exist.
    grid::RowRange realisedRows() const { return realised_; }
    grid::RowRange realisedColumns() const { return columns_; }
    // The views of a realised row (empty otherwise), check box included.
    std::vector<std::shared_ptr<ui::View>> viewsOfRow(std::size_t row) const;

    // ---- actions ----
    // Runs the buttons of row `row`: none, one at once (unless locked), several from a sheet.
    void doAction(int row);
    // The sheet's answer: the last index is "取消".
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    // Flashes row `row` and, as the flash starts, runs its buttons. Past the last row: nothing.
    void tapRow(DataGridScrollView& pane, int row);

    // ---- paging by dragging (page count and page 0: none) ----
    int page() const { return page_; }
    int totalPage() const { return totalPage_; }
    bool isReloading() const { return reloading_; }
    bool isReloadingUp() const { return reloadingUp_; }
    const std::shared_ptr<ui::View>& refreshHeaderView() const { return refreshHeaderView_; }
    const std::shared_ptr<ui::View>& refreshHeaderViewUp() const { return refreshHeaderViewUp_; }
    // Ends a page load: flags off, insets back, switchers to normal (one at the end of its way
    // stays as made).
    void refreshFinished();

    // The body pane takes the height the header leaves, whatever the grid's height becomes (a
    // tab bar coming back, the keyboard), and the rows coming into view are made.
    void layoutSubviews() override;

    // ---- scrolling ----
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

protected:
    // Builds panes, header and the first visible rows. `self` is this grid, shared.
    void build(const std::shared_ptr<DataGridBase>& self, std::shared_ptr<DataGridComponentDataSource> data,
               std::string gridType, grid::GridGeometry geometry, bool custom);
    // A new, empty pane of this grid's kind.
    virtual std::shared_ptr<DataGridScrollView> newPane(const ui::Rect& frame);
    // The views of row `row`, made and added to the panes (of the scrolling columns, those
    // realised).
    virtual std::vector<std::shared_ptr<ui::View>> makeRow(std::size_t row);
    // The header of column `column` (added to its pane).
    virtual void makeTitle(std::size_t column);
    // The record of a row, and its buttons as they are run.
    virtual const base::Value* recordAt(std::size_t row) const = 0;
    virtual base::Value rowButtons(const base::Value& record) const = 0;
    std::size_t rowCount() const { return dataSource_ ? dataSource_->rowCount() : 0; }

    ui::Color rowColour(std::size_t row) const;
    // The header's background: the skin's header image as a pattern.
    std::optional<ui::Color> headerPattern();
    std::shared_ptr<ui::Label> makeTextLabel(const ui::Rect& frame, const std::string& cell, const std::string& type,
                                             const ui::Color& background, int tag, bool rightAligned);
    std::shared_ptr<ui::Label> makeIconCell(const ui::Rect& frame, const std::vector<std::string>& names,
                                            const ui::Color& background, int tag);
    std::shared_ptr<ui::Label> makePad(const ui::Rect& frame, const ui::Color& background, int tag);
    // Where the sideways pane and its titles start (after the fixed column), and how wide the
    // titles are when they rest above it (the data columns' full width, clipped by its scrolling).
    virtual double sidewaysPaneX() const { return cellWidth(); }
    virtual double restingHeaderWidth() const { return vRight_->contentSize().width; }
    // Writes the widths the geometry spread over the frame back into the model ("%f").
    static void writeBackSpreadWidths(DataGridComponentDataSource& model, const grid::GridGeometry& g);
    // A check box's picture: "selected.png" when ticked, else "unselected.png" (null when missing).
    static std::shared_ptr<ui::Image> checkImage(bool ticked);
    // Creates or drops row views so the rows near the visible part exist, and only those.
    void realiseRows();
    // The same for the scrolling columns' cells and titles, after a sideways move.
    void realiseColumns();
    void runButton(const base::Value& button, const base::Value& record);

    std::shared_ptr<DataGridComponentDataSource> dataSource_;
    grid::GridGeometry geometry_;
    std::string gridType_;
    bool custom_ = false;
    std::shared_ptr<DataGridScrollView> vLeft_, vRight_;
    std::shared_ptr<ui::View> vLeftContent_, vRightContent_, vTopLeft_, vTopRight_;
    std::string dataObjectName_, layoutName_;
    base::Value listLayout_ = base::Value::object();
    int tabIndex_ = 0;
    std::weak_ptr<ui::ViewController> viewController_;
    base::Value buttons_ = base::Value::array();
    int actionSheetFlag_ = 0;
    std::shared_ptr<ui::ActionSheet> sheet_;
    grid::RowRange realised_;
    grid::RowRange columns_;
    // Every view of a realised row; of those, the cells of each realised scrolling column.
    std::map<std::size_t, std::vector<std::shared_ptr<ui::View>>> rowViews_;
    std::map<std::size_t, std::map<std::size_t, std::vector<std::shared_ptr<ui::View>>>> columnCells_;
    std::map<std::size_t, std::shared_ptr<ui::View>> columnTitles_;
    std::optional<ui::Color> oddColour_, evenColour_, headerPattern_;
    bool headerInPane_ = false;
    int page_ = 0;
    int totalPage_ = 0;
    std::shared_ptr<ui::View> refreshHeaderView_, refreshHeaderViewUp_;
    bool reloading_ = false;
    bool reloadingUp_ = false;

private:
    DKGridPagingDelegate* pagingOwner() const;
    // The views of one cell, added to its pane.
    std::vector<std::shared_ptr<ui::View>> makeCell(std::size_t row, std::size_t column);
    // The columns to realise for the sideways pane's offset now.
    grid::RowRange wantedColumns() const;
};
