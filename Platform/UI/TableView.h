#pragma once
// A scroll view of rows in sections. The data source gives the counts and the cells; the
// delegate gives heights, header and footer views, and hears about selection. Only the rows
// that show are realised as cell views; rows that scroll out go to a reuse pool per identifier
// and come back through dequeueReusableCellWithIdentifier. Heights are asked of every row once
// per reload; cells only of visible rows. The data is loaded at the first layout or query, and
// again at each reloadData, the section index's titles with it.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/UI/Control.h"
#include "Platform/UI/IndexPath.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TableViewCell.h"

namespace ui {

class TableView;

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

// Operations with a default answer of "not handled" (an empty optional) let the table fall back
// to its own properties, as the platform does for a data source that does not answer them.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView& tableView) {
        (void)tableView;
        return 1;
    }
    virtual int tableView_numberOfRowsInSection(TableView& tableView, int section) = 0;
    virtual std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& tableView,
                                                                           const IndexPath& indexPath) = 0;
    virtual std::optional<std::string> tableView_titleForHeaderInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<std::string> tableView_titleForFooterInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::vector<std::string> sectionIndexTitlesForTableView(TableView& tableView) {
        (void)tableView;
        return {};
    }
    // Default: the section at the title's index.
    virtual int tableView_sectionForSectionIndexTitle_atIndex(TableView& tableView, const std::string& title,
                                                             int index) {
        (void)tableView;
        (void)title;
        return index;
    }
    virtual bool tableView_canEditRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return true;
    }
    virtual void tableView_commitEditingStyle_forRowAtIndexPath(TableView& tableView, TableViewCellEditingStyle style,
                                                                const IndexPath& indexPath) {
        (void)tableView;
        (void)style;
        (void)indexPath;
    }
    virtual bool tableView_canMoveRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return false;
    }
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<double> tableView_heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<double> tableView_heightForHeaderInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> tableView_heightForFooterInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::shared_ptr<View> tableView_viewForHeaderInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return nullptr;
    }
    virtual std::shared_ptr<View> tableView_viewForFooterInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return nullptr;
    }
    virtual void tableView_willDisplayCell_forRowAtIndexPath(TableView& tableView, TableViewCell& cell,
                                                             const IndexPath& indexPath) {
        (void)tableView;
        (void)cell;
        (void)indexPath;
    }
    // The row to select instead (the same by default), or none to refuse the selection.
    virtual std::optional<IndexPath> tableView_willSelectRowAtIndexPath(TableView& tableView,
                                                                        const IndexPath& indexPath) {
        (void)tableView;
        return indexPath;
    }
    virtual void tableView_didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual std::optional<IndexPath> tableView_willDeselectRowAtIndexPath(TableView& tableView,
                                                                          const IndexPath& indexPath) {
        (void)tableView;
        return indexPath;
    }
    virtual void tableView_didDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual void tableView_accessoryButtonTappedForRowWithIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    // Default: Delete for rows the data source lets edit.
    virtual std::optional<TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(
        TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
};

// The section index: the titles the data source gives (sectionIndexTitlesForTableView), one label
// each, top to bottom along the right edge of the table's visible area. It does not scroll with
// the rows. A tap on a title asks the table to go to that title's section. When the titles do
// not fit at their full pitch, only every n-th shows, and the last, and the others take their
// share of the height unseen (a tap there still reaches them).
class TableViewIndex : public Control {
public:
    static constexpr double kWidth = 16;
    // The pitch of the titles when there is room, and the least at which one still shows.
    static constexpr double kTitlePitch = 16;
    static constexpr double kMinimumTitlePitch = 12;

    explicit TableViewIndex(std::weak_ptr<TableView> table);
    std::string className() const override { return "TableViewIndex"; }

    const std::vector<std::string>& titles() const { return titles_; }
    void setTitles(const std::vector<std::string>& titles);
    // The title under `p` (this view's coordinates): -1 above the first and below the last.
    int titleIndexAtPoint(Point p) const;

    void layoutSubviews() override;

protected:
    void didTapInside(Point p) override;

private:
    double pitch() const;
    double top() const;

    std::weak_ptr<TableView> table_;
    std::vector<std::string> titles_;
    std::vector<std::shared_ptr<Label>> labels_;
};

class TableView : public ScrollView {
public:
    static constexpr double kDefaultRowHeight = 44;
    static constexpr double kPlainSectionHeaderHeight = 22;
    static constexpr double kGroupedSectionHeaderHeight = 10;
    static constexpr double kGroupedCornerRadius = 8;

    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;
    static std::shared_ptr<TableView> create(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain) {
        return std::make_shared<TableView>(frame, style);
    }
    std::string className() const override { return "TableView"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    TableViewStyle style() const { return style_; }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> ds);
    std::shared_ptr<TableViewDelegate> delegate() const { return tableDelegate_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> d);

    // ---- appearance ----
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h);
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double h);
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double h);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    const std::optional<Color>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<Color> c);
    const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<View> v);
    // Fills the visible area behind the rows and does not scroll.
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v);
    // Plain style: a section's header stays at the top while its rows scroll under it.
    bool stickyHeaders() const { return stickyHeaders_; }
    void setStickyHeaders(bool on);
    // Left and right inset of the rows (the grouped style's margin; 0 in the plain style).
    double groupMargin() const;

    // ---- behaviour ----
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool on) { allowsSelectionDuringEditing_ = on; }
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);

    // ---- data ----
    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                TableViewRowAnimation animation = TableViewRowAnimation::None);
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::None);
    // The data source has already changed: the rows are asked again and the selection follows.
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                TableViewRowAnimation animation = TableViewRowAnimation::None);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                TableViewRowAnimation animation = TableViewRowAnimation::None);
    void insertSections(const std::vector<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::None);
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::None);
    // Changes between begin and end are applied once, at the end.
    void beginUpdates();
    void endUpdates();

    int numberOfSections();
    int numberOfRowsInSection(int section);
    bool isValid(const IndexPath& path);

    // ---- geometry (content coordinates) ----
    Rect rectForSection(int section);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    Rect rectForRowAtIndexPath(const IndexPath& path);
    std::optional<IndexPath> indexPathForRowAtPoint(Point p);
    std::vector<IndexPath> indexPathsForRowsInRect(const Rect& r);

    // ---- cells ----
    // The cell of a visible row; null for rows off screen.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& path);
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    // A cell from the reuse pool (prepareForReuse already called), or null when none waits.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // The header or footer view realised for a visible section, if any.
    std::shared_ptr<View> headerViewForSection(int section);
    std::shared_ptr<View> footerViewForSection(int section);
    std::vector<std::string> sectionIndexTitles();
    // The index drawn at the right edge while the data source gives titles; null without.
    const std::shared_ptr<TableViewIndex>& sectionIndexView() const { return sectionIndex_; }

    // ---- scrolling and selection ----
    void scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position, bool animated);
    // Programmatic: no delegate calls.
    void selectRowAtIndexPath(const std::optional<IndexPath>& path, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& path, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;

    // ---- the user (Robot and window) ----
    // A finger down and up on a row: highlight, willSelect (may redirect or refuse), the
    // deselection of the previous row, didSelect. Returns the row selected, if any.
    std::optional<IndexPath> userTapRow(const IndexPath& path);
    void userTapAccessory(const IndexPath& path);
    // Swipe-to-delete confirmed: commits the row's editing style through the data source.
    bool userCommitEditing(const IndexPath& path);
    // A touch on the section index at title `index`: scrolls to the section the data source names.
    void userTapSectionIndex(int index);

    // Counters for tests and benchmarks: cells the data source has handed to the table, and
    // the cell views that exist for this table (on screen or waiting in the pool).
    std::size_t cellsRequested() const { return cellsRequested_; }
    std::size_t realisedCellCount() const;
    std::size_t reusePoolSize() const;

    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void touchesCancelled(const std::vector<Touch>& touches) override;

protected:
    void contentOffsetDidChange() override;

private:
    struct Section {
        int rows = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> heights;  // per row
        std::vector<double> starts;   // per row, from the top of the first row
        double top = 0;                // content y of the section (its header)
        double rowsHeight = 0;
        double height() const { return headerHeight + rowsHeight + footerHeight; }
        double rowsTop() const { return top + headerHeight; }
    };
    struct SectionViews {
        std::shared_ptr<View> header;
        std::shared_ptr<View> footer;
        std::shared_ptr<View> headerTitle;  // the title label when the table made the view
        std::shared_ptr<View> footerTitle;
    };

    void ensureLoaded();
    void queryModel();
    // Asks the model again and lays the rows out; cells of the given rows and sections (or all)
    // go back to the pool first. Deferred while updates are open or a layout runs.
    void refresh(bool recycleAll, const std::set<IndexPath>& replace, const std::set<int>& replaceSections);
    void computeGeometry();
    void layoutRows();
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& path);
    void configureCell(TableViewCell& cell, const IndexPath& path);
    void layoutSectionViews(int firstSection, int lastSection, const Rect& visible);
    // The delegate's view, or one the table makes for the title (its label in `title`).
    std::shared_ptr<View> makeSectionView(int section, bool header, std::shared_ptr<View>& title);
    void recycleAllCells();
    void shiftSelection(int section, int fromRow, int delta);
    std::optional<IndexPath> rowAtTouch(const std::vector<Touch>& touches) const;
    void setRowSelected(const IndexPath& path, bool on);
    double headerHeightFor(int section, bool header);
    // Asks the data source for the index titles again: the index comes, changes or goes.
    void updateSectionIndex();
    // Keeps the index at the right edge of the visible area, in front of the rows.
    void placeSectionIndex(const Rect& visible);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    double rowHeight_ = kDefaultRowHeight;
    double sectionHeaderHeight_;
    double sectionFooterHeight_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    std::optional<Color> separatorColor_;
    std::shared_ptr<View> tableHeaderView_;
    std::shared_ptr<View> tableFooterView_;
    std::shared_ptr<View> backgroundView_;
    bool stickyHeaders_ = true;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;

    bool loaded_ = false;
    bool loading_ = false;
    std::vector<Section> sections_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::map<int, SectionViews> sectionViews_;
    std::set<IndexPath> selected_;
    std::optional<IndexPath> touchedRow_;
    int updateDepth_ = 0;
    bool pendingRecycleAll_ = false;
    std::set<IndexPath> pendingReplace_;
    std::set<int> pendingSections_;
    bool layingOut_ = false;
    bool reloadAfterLayout_ = false;
    std::size_t cellsRequested_ = 0;
    std::shared_ptr<TableViewIndex> sectionIndex_;
};

}  // namespace ui
