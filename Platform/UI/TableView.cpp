/*
 * Implements a scrolling table that takes counts, titles and cells from a data source and heights
 * and selection answers from a delegate, plus the narrow side index of section titles. queryModel
 * caches each section's row heights and running starts; computeGeometry stacks the header view,
 * sections and footer view into the content size; layoutRows then asks only for the cells whose
 * rows meet the visible bounds, and sends rows that leave to a pool kept per reuse identifier.
 * Data changes go through refresh, which waits while beginUpdates is open or layout runs, and does
 * nothing until the first layout, query or reload sets loaded_. The selection is a set of index
 * paths kept apart from the cells and renumbered by the insert and delete calls.
 */
#include "Platform/UI/TableView.h"

#include <algorithm>
#include <cmath>

#include "Platform/Base/Log.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"

namespace ui {
namespace {

// True only when v is non-null and its superview is exactly parent, so a view that moved elsewhere
// is not pulled out of its new parent.
bool isChildOf(const std::shared_ptr<View>& v, const View* parent) { return v && v->superview().get() == parent; }

}  // namespace

// ---- the section index ----

TableViewIndex::TableViewIndex(std::weak_ptr<TableView> table) : table_(std::move(table)) {
    setBackgroundColor(Color::clear());
}

void TableViewIndex::setTitles(const std::vector<std::string>& titles) {
    // Equal titles return at once, so the refresh after each data change does not rebuild the
    // labels.
    if (titles == titles_) return;
    titles_ = titles;
    for (auto& label : labels_) label->removeFromSuperview();
    labels_.clear();
    for (const std::string& title : titles_) {
        auto label = Label::create();
        label->setText(title);
        label->setFont(Font::boldSystem(11));
        label->setTextColor(Color::rgba(0, 0.478, 1));
        label->setBackgroundColor(Color::clear());
        label->setTextAlignment(TextAlignment::Center);
        addSubview(label);
        labels_.push_back(label);
    }
    setNeedsLayout();
}

// Half a readable title is kept free at either end, so that the first and the last title show whole.
double TableViewIndex::pitch() const {
    if (titles_.empty()) return 0;
    // room is the height less one minimum pitch; the pitch is the smaller of kTitlePitch and an
    // equal share of room, and 0 when the height is below the minimum pitch.
    const double room = std::max(0.0, bounds().height() - kMinimumTitlePitch);
    return std::min(kTitlePitch, room / static_cast<double>(titles_.size()));
}

// The titles stand in the middle of the height.
double TableViewIndex::top() const {
    // Leftover height is halved and never negative, and is measured from bounds().y().
    return bounds().y() + std::max(0.0, (bounds().height() - pitch() * static_cast<double>(titles_.size())) / 2);
}

int TableViewIndex::titleIndexAtPoint(Point p) const {
    const double step = pitch();
    if (step <= 0) return -1;
    // floor puts a point exactly on a boundary into the lower title; points above or below the
    // block give -1.
    const double i = std::floor((p.y - top()) / step);
    if (i < 0 || i >= static_cast<double>(titles_.size())) return -1;
    return static_cast<int>(i);
}

void TableViewIndex::layoutSubviews() {
    const double step = pitch(), y0 = top();
    // Too tight for every title: every n-th shows, where one can be read.
    const std::size_t every =
        step >= kMinimumTitlePitch || step <= 0 ? 1 : static_cast<std::size_t>(std::ceil(kMinimumTitlePitch / step));
    // Each label is every pitches high, so a shown title gets at least one minimum pitch of room
    // even though it is centred on its own step.
    const double height = step * static_cast<double>(every);
    // The last title always shows (the end of the index is where a person looks for it), in place
    // of the one that would crowd it.
    const std::size_t last = labels_.empty() ? 0 : labels_.size() - 1;
    // With every 3 and 11 labels (last 10): 0, 3 and 6 show; 9 hides because 9 + 3 passes 10, and
    // 10 shows in its place. With 10 labels, 0, 3, 6 and 9 show.
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        labels_[i]->setHidden(i != last && (i % every != 0 || i + every > last));
        // A shown title is centred on its own share of the height.
        const double mid = y0 + step * (static_cast<double>(i) + 0.5);
        labels_[i]->setFrame(Rect{0, mid - height / 2, bounds().width(), height});
    }
}

void TableViewIndex::didTapInside(Point p) {
    const int index = titleIndexAtPoint(p);
    auto table = table_.lock();
    // The tap reaches the table only while it still exists and only when the point hits a title.
    if (table && index >= 0) table->userTapSectionIndex(index);
}

// ---- the table ----

TableView::TableView(Rect frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? kPlainSectionHeaderHeight : kGroupedSectionHeaderHeight),
      sectionFooterHeight_(style == TableViewStyle::Plain ? kPlainSectionHeaderHeight : kGroupedSectionHeaderHeight) {
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == TableViewStyle::Plain ? Color::whiteColor() : Color::rgba(0.937, 0.937, 0.957));
}

TableView::~TableView() = default;

void TableView::describeState(std::map<std::string, std::string>& out) const {
    ScrollView::describeState(out);
    out["style"] = style_ == TableViewStyle::Plain ? "plain" : "grouped";
    if (editing_) out["editing"] = "YES";
    if (!selected_.empty()) {
        std::string s;
        // Selected paths are listed space-separated in the set's ascending order.
        for (auto& p : selected_) s += (s.empty() ? "" : " ") + p.description();
        out["selectedRows"] = s;
    }
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> ds) {
    dataSource_ = std::move(ds);
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    tableDelegate_ = d;
    // The same object also becomes the scroll view's delegate, so scroll callbacks reach it
    // through the base class.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d));
    setNeedsLayout();
}

// ---- appearance ----

void TableView::setRowHeight(double h) {
    // Negative heights become 0; before the first load only the value is stored, and queryModel
    // reads it then.
    rowHeight_ = std::max(0.0, h);
    if (loaded_) refresh(false, {}, {});
}

void TableView::setSectionHeaderHeight(double h) {
    sectionHeaderHeight_ = std::max(0.0, h);
    if (loaded_) refresh(false, {}, {});
}

void TableView::setSectionFooterHeight(double h) {
    sectionFooterHeight_ = std::max(0.0, h);
    if (loaded_) refresh(false, {}, {});
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
    separatorStyle_ = s;
    // Only visible cells are updated here; configureCell applies the current separator to each
    // cell it lays out later.
    for (auto& [path, cell] : visible_) cell->setSeparator(separatorStyle_, separatorColor_);
}

void TableView::setSeparatorColor(std::optional<Color> c) {
    separatorColor_ = std::move(c);
    for (auto& [path, cell] : visible_) cell->setSeparator(separatorStyle_, separatorColor_);
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
    // The old view is removed only if it is still a child here. The new view keeps its own frame
    // height; computeGeometry sets its width and position.
    if (isChildOf(tableHeaderView_, this)) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(v);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    computeGeometry();
    layoutRows();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
    if (isChildOf(tableFooterView_, this)) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(v);
    if (tableFooterView_) addSubview(tableFooterView_);
    computeGeometry();
    layoutRows();
}

void TableView::setBackgroundView(std::shared_ptr<View> v) {
    if (isChildOf(backgroundView_, this)) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_) {
        // Index 0 puts it behind everything; layoutRows resizes it to the visible bounds on each
        // pass and inserts cells at index 1, just above it.
        insertSubview(backgroundView_, 0);
        backgroundView_->setFrame(bounds());
    }
}

void TableView::setStickyHeaders(bool on) {
    stickyHeaders_ = on;
    layoutRows();
}

double TableView::groupMargin() const {
    if (style_ != TableViewStyle::Grouped) return 0;
    // A grouped table insets rows 45 on each side when wider than 400, else 10: a 320-wide grouped
    // row is 300 wide.
    return bounds().width() > 400 ? 45 : 10;
}

void TableView::setEditing(bool editing, bool animated) {
    // editing_ is set first because configureCell picks each cell's editing style from it; pooled
    // cells are configured when next shown.
    editing_ = editing;
    for (auto& [path, cell] : visible_) {
        configureCell(*cell, path);
        cell->setEditing(editing, animated);
        cell->layoutIfNeeded();
    }
}

// ---- data ----

void TableView::ensureLoaded() {
    // loaded_ is set before refresh because refresh returns early until it is set.
    if (!loaded_ && !loading_) {
        loaded_ = true;
        refresh(true, {}, {});
    }
}

// The delegate's height wins, clamped at 0. Otherwise a title decides: with a header height of 22,
// a titled grouped header is 44 and an untitled one 22, while in the plain style an untitled
// header takes 0.
double TableView::headerHeightFor(int section, bool header) {
    auto d = delegate();
    std::optional<double> h =
        d ? (header ? d->tableView_heightForHeaderInSection(*this, section) : d->tableView_heightForFooterInSection(*this, section))
          : std::nullopt;
    if (h) return std::max(0.0, *h);
    auto ds = dataSource();
    std::optional<std::string> title =
        ds ? (header ? ds->tableView_titleForHeaderInSection(*this, section) : ds->tableView_titleForFooterInSection(*this, section))
           : std::nullopt;
    double base = header ? sectionHeaderHeight_ : sectionFooterHeight_;
    if (style_ == TableViewStyle::Plain) return title && !title->empty() ? base : 0;
    return title && !title->empty() ? std::max(base, 44.0) : base;
}

// Asks the data source for the counts and the delegate for every height.
void TableView::queryModel() {
    // loading_ keeps layoutRows out while the data source and delegate are being asked. Starts are
    // relative to the section's rows: heights 44, 0 and 60 give starts 0, 44 and 44 and a
    // rowsHeight of 104. Negative counts and heights become 0.
    loading_ = true;
    sections_.clear();
    auto ds = dataSource();
    auto d = delegate();
    int count = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    sections_.resize(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s) {
        Section& sec = sections_[static_cast<std::size_t>(s)];
        // ds is non-null here, since count is 0 without a data source.
        sec.rows = std::max(0, ds->tableView_numberOfRowsInSection(*this, s));
        sec.headerHeight = headerHeightFor(s, true);
        sec.footerHeight = headerHeightFor(s, false);
        sec.heights.resize(static_cast<std::size_t>(sec.rows));
        sec.starts.resize(static_cast<std::size_t>(sec.rows));
        double y = 0;
        for (int r = 0; r < sec.rows; ++r) {
            std::optional<double> h = d ? d->tableView_heightForRowAtIndexPath(*this, IndexPath{s, r}) : std::nullopt;
            double height = h ? std::max(0.0, *h) : rowHeight_;
            sec.heights[static_cast<std::size_t>(r)] = height;
            sec.starts[static_cast<std::size_t>(r)] = y;
            y += height;
        }
        sec.rowsHeight = y;
    }
    loading_ = false;
}

void TableView::refresh(bool recycleAll, const std::set<IndexPath>& replace, const std::set<int>& replaceSections) {
    // Inside beginUpdates the request is only recorded, merged with earlier ones for endUpdates.
    if (updateDepth_ > 0) {
        pendingRecycleAll_ = pendingRecycleAll_ || recycleAll;
        pendingReplace_.insert(replace.begin(), replace.end());
        pendingSections_.insert(replaceSections.begin(), replaceSections.end());
        return;
    }
    if (!loaded_) return;  // loaded in full at the first layout or query
    // A refresh asked for during layoutRows, for example by the data source while giving a cell,
    // becomes a full refresh once that layout ends.
    if (layingOut_) {
        reloadAfterLayout_ = true;
        return;
    }
    queryModel();
    updateSectionIndex();
    std::erase_if(selected_, [this](const IndexPath& p) { return !isValid(p); });
    if (recycleAll) {
        recycleAllCells();
    } else {
        // Without a full recycle, only cells whose rows vanished or were named for reload go to
        // the pool, and the section views of removed or named sections are discarded; paths are
        // collected first because erasing inside the range loop would invalidate it.
        std::vector<IndexPath> drop;
        for (auto& [path, cell] : visible_)
            if (!isValid(path) || replace.count(path) || replaceSections.count(path.section)) drop.push_back(path);
        for (auto& p : drop) {
            auto cell = visible_[p];
            visible_.erase(p);
            enqueue(cell);
        }
        for (auto it = sectionViews_.begin(); it != sectionViews_.end();) {
            if (it->first >= static_cast<int>(sections_.size()) || replaceSections.count(it->first)) {
                if (it->second.header) it->second.header->removeFromSuperview();
                if (it->second.footer) it->second.footer->removeFromSuperview();
                it = sectionViews_.erase(it);
            } else {
                ++it;
            }
        }
    }
    computeGeometry();
    // Rows that went away must not leave the view scrolled past the end of the content.
    Point o = contentOffset(), hi = maximumContentOffset();
    // Left alone during a drag or deceleration, so a moving scroll is not pulled back.
    if (!isDragging() && !isDecelerating() && o.y > hi.y) setContentOffset(Point{o.x, hi.y});
    layoutRows();
}

void TableView::reloadData() {
    // The selection is cleared even when the reload itself is deferred inside an update block.
    selected_.clear();
    if (!loaded_ && updateDepth_ == 0) {
        loaded_ = true;  // a first reload loads at once
    }
    refresh(true, {}, {});
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    // Only the named rows, or every row of the named sections, get new cells; other visible cells
    // stay.
    refresh(false, std::set<IndexPath>(paths.begin(), paths.end()), {});
}

void TableView::reloadSections(const std::vector<int>& sections, TableViewRowAnimation) {
    refresh(false, {}, std::set<int>(sections.begin(), sections.end()));
}

// Moves the selected rows of `section` at or after `fromRow` by `delta`; rows removed by a
// negative delta lose their selection.
void TableView::shiftSelection(int section, int fromRow, int delta) {
    std::set<IndexPath> moved;
    for (const IndexPath& p : selected_) {
        // For example, selected rows 2 and 5 of section 0 with shiftSelection(0, 2, -1): row 2 is
        // dropped and 5 becomes 4; with delta 1 they become 3 and 6.
        if (p.section != section || p.row < fromRow) {
            moved.insert(p);
        } else if (delta < 0 && p.row < fromRow - delta) {
            // deleted
        } else {
            moved.insert(IndexPath{p.section, p.row + delta});
        }
    }
    selected_ = std::move(moved);
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    std::vector<IndexPath> sorted(paths);
    // Sorted ascending so each path counts in the final numbering: inserting rows 1 and 3 moves a
    // selected row 2 first to 3, then to 4.
    std::sort(sorted.begin(), sorted.end());
    for (const IndexPath& p : sorted) shiftSelection(p.section, p.row, 1);
    refresh(true, {}, {});
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    std::vector<IndexPath> sorted(paths);
    std::sort(sorted.begin(), sorted.end());
    // Applied from the highest path down, so each deletion uses the old numbering: deleting rows 1
    // and 3 drops a selected row 1 and moves a selected row 4 to 3, then to 2.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) shiftSelection(it->section, it->row, -1);
    refresh(true, {}, {});
}

void TableView::insertSections(const std::vector<int>& sections, TableViewRowAnimation) {
    std::vector<int> sorted(sections);
    // Ascending as for rows: each inserted section moves the selection in it and after it on by
    // one.
    std::sort(sorted.begin(), sorted.end());
    for (int s : sorted) {
        std::set<IndexPath> moved;
        for (const IndexPath& p : selected_) moved.insert(p.section >= s ? IndexPath{p.section + 1, p.row} : p);
        selected_ = std::move(moved);
    }
    refresh(true, {}, {});
}

void TableView::deleteSections(const std::vector<int>& sections, TableViewRowAnimation) {
    std::vector<int> sorted(sections);
    // Descending, so each index is in the old numbering; a selection inside a deleted section is
    // dropped.
    std::sort(sorted.rbegin(), sorted.rend());
    for (int s : sorted) {
        std::set<IndexPath> moved;
        for (const IndexPath& p : selected_) {
            if (p.section == s) continue;
            moved.insert(p.section > s ? IndexPath{p.section - 1, p.row} : p);
        }
        selected_ = std::move(moved);
    }
    refresh(true, {}, {});
}

void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates() {
    // An unmatched endUpdates is ignored, and only the outermost one applies. The pending state is
    // moved out and cleared before refresh, so requests recorded during that refresh start from
    // empty.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    bool all = pendingRecycleAll_;
    auto rows = std::move(pendingReplace_);
    auto secs = std::move(pendingSections_);
    pendingRecycleAll_ = false;
    pendingReplace_.clear();
    pendingSections_.clear();
    // Heights are asked again even when nothing was inserted or deleted, as the platform does.
    refresh(all, rows, secs);
}

int TableView::numberOfSections() {
    // Any count query triggers the first load.
    ensureLoaded();
    return static_cast<int>(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
    return sections_[static_cast<std::size_t>(section)].rows;
}

bool TableView::isValid(const IndexPath& p) {
    ensureLoaded();
    return p.section >= 0 && p.section < static_cast<int>(sections_.size()) && p.row >= 0 &&
           p.row < sections_[static_cast<std::size_t>(p.section)].rows;
}

// ---- geometry ----

void TableView::computeGeometry() {
    // Header views keep their own heights: a 100-high table header and sections 200 and 150 high
    // put the sections at 100 and 300, the footer view at 450, and the content at 450 plus the
    // footer's height.
    double width = bounds().width();
    double y = 0;
    if (tableHeaderView_) {
        double h = tableHeaderView_->frame().height();
        tableHeaderView_->setFrame(Rect{0, 0, width, h});
        y = h;
    }
    for (Section& s : sections_) {
        s.top = y;
        y += s.height();
    }
    if (tableFooterView_) {
        double h = tableFooterView_->frame().height();
        tableFooterView_->setFrame(Rect{0, y, width, h});
        y += h;
    }
    setContentSize(Size{width, y});
}

Rect TableView::rectForSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return Rect{};
    const Section& s = sections_[static_cast<std::size_t>(section)];
    return Rect{0, s.top, bounds().width(), s.height()};
}

Rect TableView::rectForHeaderInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return Rect{};
    const Section& s = sections_[static_cast<std::size_t>(section)];
    return Rect{0, s.top, bounds().width(), s.headerHeight};
}

Rect TableView::rectForFooterInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return Rect{};
    const Section& s = sections_[static_cast<std::size_t>(section)];
    return Rect{0, s.rowsTop() + s.rowsHeight, bounds().width(), s.footerHeight};
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& p) {
    if (!isValid(p)) return Rect{};
    const Section& s = sections_[static_cast<std::size_t>(p.section)];
    double m = groupMargin();
    return Rect{m, s.rowsTop() + s.starts[static_cast<std::size_t>(p.row)], bounds().width() - 2 * m,
                s.heights[static_cast<std::size_t>(p.row)]};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureLoaded();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        // A point in a section's header or footer, or outside every section, finds no row.
        double y = p.y - s.rowsTop();
        if (y < 0 || y >= s.rowsHeight) continue;
        // upper_bound gives the first start past y, and the row before it holds y: with starts 0,
        // 44, 44 and y 50 this is row 2.
        auto it = std::upper_bound(s.starts.begin(), s.starts.end(), y);
        int row = static_cast<int>(it - s.starts.begin()) - 1;
        // skip rows of height 0 that share a start with the row found
        if (row >= 0) return IndexPath{static_cast<int>(i), row};
    }
    return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& r) {
    ensureLoaded();
    std::vector<IndexPath> out;
    if (r.height() <= 0) return out;
    double top = r.minY(), bottom = r.maxY();
    // sections are in content order: find the first that ends below the top
    auto first = std::partition_point(sections_.begin(), sections_.end(),
                                      [top](const Section& s) { return s.top + s.height() <= top; });
    // partition_point needs sections ordered by their bottom, which computeGeometry's stacking
    // gives. Each section's rows run from the one holding lo to the last starting before hi; rows
    // of height 0 are not listed.
    for (auto it = first; it != sections_.end() && it->top < bottom; ++it) {
        const Section& s = *it;
        int section = static_cast<int>(it - sections_.begin());
        double lo = top - s.rowsTop(), hi = bottom - s.rowsTop();
        auto b = std::upper_bound(s.starts.begin(), s.starts.end(), lo);
        int row = std::max(0, static_cast<int>(b - s.starts.begin()) - 1);
        for (; row < s.rows && s.starts[static_cast<std::size_t>(row)] < hi; ++row) {
            double start = s.starts[static_cast<std::size_t>(row)];
            double h = s.heights[static_cast<std::size_t>(row)];
            if (h > 0 && start + h > lo) out.push_back(IndexPath{section, row});
        }
    }
    return out;
}

// ---- cells ----

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    if (!cell) return;
    // The cell leaves the view tree first; a cell without a reuse identifier is then dropped, and
    // one already pooled is not added twice.
    if (isChildOf(cell, this)) cell->removeFromSuperview();
    if (cell->reuseIdentifier().empty()) return;  // not reusable: released
    auto& v = pool_[cell->reuseIdentifier()];
    if (std::find(v.begin(), v.end(), cell) == v.end()) v.push_back(cell);
}

void TableView::recycleAllCells() {
    // visible_ is left empty whatever the move left in it.
    auto cells = std::move(visible_);
    visible_.clear();
    for (auto& [path, cell] : cells) enqueue(cell);
    for (auto& [section, views] : sectionViews_) {
        if (views.header) views.header->removeFromSuperview();
        if (views.footer) views.footer->removeFromSuperview();
    }
    sectionViews_.clear();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = pool_.find(identifier);
    if (it == pool_.end() || it->second.empty()) return nullptr;
    // The most recently pooled cell is handed out and prepared for reuse; with none, the caller
    // gets null and must make its own.
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

std::size_t TableView::reusePoolSize() const {
    std::size_t n = 0;
    for (auto& [id, v] : pool_) n += v.size();
    return n;
}

std::size_t TableView::realisedCellCount() const { return visible_.size() + reusePoolSize(); }

void TableView::configureCell(TableViewCell& cell, const IndexPath& path) {
    cell.setSeparator(separatorStyle_, separatorColor_);
    cell.setSectionIndexInset(sectionIndex_ ? TableViewIndex::kWidth : 0);
    if (style_ == TableViewStyle::Grouped) {
        int rows = sections_[static_cast<std::size_t>(path.section)].rows;
        // Grouped rows learn their place: of 3 rows, 0 is Top, 1 Middle and 2 Bottom; a lone row
        // is Single.
        cell.setGroupPosition(rows == 1                ? TableViewCellGroupPosition::Single
                              : path.row == 0          ? TableViewCellGroupPosition::Top
                              : path.row == rows - 1   ? TableViewCellGroupPosition::Bottom
                                                       : TableViewCellGroupPosition::Middle);
    }
    TableViewCellEditingStyle es = TableViewCellEditingStyle::None;
    // An editing style is set only while editing and only for rows the data source allows; the
    // delegate may pick one, and Delete is the default.
    if (editing_) {
        auto ds = dataSource();
        if (ds && ds->tableView_canEditRowAtIndexPath(*this, path)) {
            auto d = delegate();
            auto answer = d ? d->tableView_editingStyleForRowAtIndexPath(*this, path) : std::nullopt;
            es = answer.value_or(TableViewCellEditingStyle::Delete);
        }
    }
    cell.setEditingStyle(es);
    cell.setEditing(editing_);
}

std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& path) {
    auto ds = dataSource();
    std::shared_ptr<TableViewCell> cell = ds ? ds->tableView_cellForRowAtIndexPath(*this, path) : nullptr;
    // Every request is counted, including ones that return no cell.
    ++cellsRequested_;
    if (!cell) {
        base::log("TableView: the data source gave no cell for row " + path.description());
        cell = TableViewCell::create();
    }
    // A cell the data source kept itself may still wait in the pool or show at another row.
    if (!cell->reuseIdentifier().empty()) {
        auto it = pool_.find(cell->reuseIdentifier());
        if (it != pool_.end()) std::erase(it->second, cell);
    }
    for (auto it = visible_.begin(); it != visible_.end(); ++it) {
        if (it->second == cell) {
            visible_.erase(it);
            break;
        }
    }
    return cell;
}

void TableView::layoutRows() {
    if (!loaded_ || loading_ || layingOut_) return;
    // keep holds the table while the data source and delegate run; layingOut_ turns any refresh
    // they ask for into reloadAfterLayout_.
    auto keep = std::static_pointer_cast<TableView>(shared_from_this());
    layingOut_ = true;
    Rect visible = bounds();
    if (backgroundView_) backgroundView_->setFrame(visible);
    std::vector<IndexPath> wanted = indexPathsForRowsInRect(visible);

    // Rows that left the screen go to the pool before any new row asks for a cell.
    std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    std::vector<IndexPath> gone;
    for (auto& [path, cell] : visible_)
        if (!wantedSet.count(path)) gone.push_back(path);
    for (auto& p : gone) {
        auto cell = visible_[p];
        visible_.erase(p);
        enqueue(cell);
    }

    // New cells go just above the background view when it is a child here, at the bottom
    // otherwise, so views added or raised later in this pass stay above them.
    std::size_t cellIndex = isChildOf(backgroundView_, this) ? 1 : 0;
    auto d = delegate();
    for (const IndexPath& path : wanted) {
        auto found = visible_.find(path);
        std::shared_ptr<TableViewCell> cell;
        bool fresh = found == visible_.end();
        if (fresh) {
            cell = makeCell(path);
            if (!isValid(path)) break;  // the data source changed the table while giving the cell
            visible_[path] = cell;
            // Only a fresh cell takes its selected state from selected_; a cell already shown
            // keeps what setRowSelected last gave it.
            cell->setSelected(selected_.count(path) > 0);
        } else {
            cell = found->second;
        }
        configureCell(*cell, path);
        cell->setFrame(rectForRowAtIndexPath(path));
        if (fresh) {
            insertSubview(cell, cellIndex);
            // willDisplayCell is sent once per cell entering the screen, after its configuration
            // and frame are set.
            if (d) d->tableView_willDisplayCell_forRowAtIndexPath(*this, *cell, path);
        }
        cell->layoutIfNeeded();
    }

    // The section range spans the wanted rows and is then widened: with rows of section 1 and only
    // the header of section 2 on screen, it runs from 1 to 2.
    int firstSection = wanted.empty() ? -1 : wanted.front().section;
    int lastSection = wanted.empty() ? -1 : wanted.back().section;
    // sections without visible rows may still show a header or footer
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        if (s.top < visible.maxY() && s.top + s.height() > visible.minY()) {
            if (firstSection < 0 || static_cast<int>(i) < firstSection) firstSection = static_cast<int>(i);
            if (static_cast<int>(i) > lastSection) lastSection = static_cast<int>(i);
        }
    }
    layoutSectionViews(firstSection, lastSection, visible);
    placeSectionIndex(visible);
    layingOut_ = false;
    if (reloadAfterLayout_) {
        reloadAfterLayout_ = false;
        refresh(true, {}, {});
    }
}

std::shared_ptr<View> TableView::makeSectionView(int section, bool header, std::shared_ptr<View>& title) {
    title.reset();
    auto d = delegate();
    // The delegate's own view wins; otherwise a nonempty title is wrapped in a label inside a box,
    // and title is set only then, so layoutSectionViews places only labels it made.
    std::shared_ptr<View> v =
        d ? (header ? d->tableView_viewForHeaderInSection(*this, section) : d->tableView_viewForFooterInSection(*this, section))
          : nullptr;
    if (v) return v;
    auto ds = dataSource();
    std::optional<std::string> text =
        ds ? (header ? ds->tableView_titleForHeaderInSection(*this, section) : ds->tableView_titleForFooterInSection(*this, section))
           : std::nullopt;
    if (!text || text->empty()) return nullptr;
    auto box = View::create();
    auto label = Label::create();
    label->setText(*text);
    label->setBackgroundColor(Color::clear());
    if (style_ == TableViewStyle::Plain) {
        box->setBackgroundColor(Color::rgba(0.97, 0.97, 0.97));
        label->setFont(Font::boldSystem(17));
    } else {
        box->setBackgroundColor(Color::clear());
        label->setFont(Font::system(14));
        label->setTextColor(Color::rgba(0.43, 0.43, 0.45));
    }
    box->addSubview(label);
    title = label;
    return box;
}

void TableView::layoutSectionViews(int firstSection, int lastSection, const Rect& visible) {
    // drop the views of sections that went off screen
    for (auto it = sectionViews_.begin(); it != sectionViews_.end();) {
        // Views of sections outside the range are dropped and made again when they return.
        if (it->first < firstSection || it->first > lastSection) {
            if (it->second.header) it->second.header->removeFromSuperview();
            if (it->second.footer) it->second.footer->removeFromSuperview();
            it = sectionViews_.erase(it);
        } else {
            ++it;
        }
    }
    if (firstSection < 0) return;
    double width = bounds().width();
    // titles line up with the cells' text
    double inset = groupMargin() + TableViewCell::kMargin;
    auto placeTitle = [&](const std::shared_ptr<View>& title, double height) {
        if (title) title->setFrame(Rect{inset, 0, std::max(0.0, width - 2 * inset), height});
    };
    for (int i = firstSection; i <= lastSection && i < static_cast<int>(sections_.size()); ++i) {
        const Section& s = sections_[static_cast<std::size_t>(i)];
        SectionViews& views = sectionViews_[i];
        if (s.headerHeight > 0) {
            // A header is made once and reused until its section leaves the range or refresh
            // discards the section views.
            if (!views.header) views.header = makeSectionView(i, true, views.headerTitle);
            if (views.header) {
                double y = s.top;
                if (style_ == TableViewStyle::Plain && stickyHeaders_) {
                    // Sticky headers stay pinned under the top inset until the section's rows end:
                    // with no inset, a 22-high header at top 100 with rows ending at 400 sits at
                    // 250 when the visible top is 250, and at 378 when it is 390.
                    double pinned = visible.minY() + contentInset().top;
                    y = std::min(std::max(s.top, pinned), s.rowsTop() + s.rowsHeight - s.headerHeight);
                    y = std::max(y, s.top);
                }
                views.header->setFrame(Rect{0, y, width, s.headerHeight});
                placeTitle(views.headerTitle, s.headerHeight);
                // A header is raised on every pass so it stays above cells scrolling under it.
                if (!isChildOf(views.header, this)) addSubview(views.header);
                else bringSubviewToFront(views.header.get());
            }
        }
        if (s.footerHeight > 0) {
            if (!views.footer) views.footer = makeSectionView(i, false, views.footerTitle);
            if (views.footer) {
                views.footer->setFrame(Rect{0, s.rowsTop() + s.rowsHeight, width, s.footerHeight});
                placeTitle(views.footerTitle, s.footerHeight);
                if (!isChildOf(views.footer, this)) addSubview(views.footer);
            }
        }
    }
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& path) {
    // Only rows on screen have cells; an off-screen row gives null.
    ensureLoaded();
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) {
    // No load is triggered; a cell not on screen gives nullopt.
    for (auto& [path, c] : visible_)
        if (c.get() == cell) return path;
    return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    ensureLoaded();
    std::vector<std::shared_ptr<TableViewCell>> out;
    out.reserve(visible_.size());
    for (auto& [path, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    ensureLoaded();
    std::vector<IndexPath> out;
    out.reserve(visible_.size());
    for (auto& [path, c] : visible_) out.push_back(path);
    return out;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) {
    auto it = sectionViews_.find(section);
    return it == sectionViews_.end() ? nullptr : it->second.header;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) {
    auto it = sectionViews_.find(section);
    return it == sectionViews_.end() ? nullptr : it->second.footer;
}

std::vector<std::string> TableView::sectionIndexTitles() {
    auto ds = dataSource();
    return ds ? ds->sectionIndexTitlesForTableView(*this) : std::vector<std::string>{};
}

void TableView::updateSectionIndex() {
    // No titles removes the index; otherwise one index view is kept, holding the table weakly, and
    // setTitles skips equal lists.
    std::vector<std::string> titles = sectionIndexTitles();
    if (titles.empty()) {
        if (sectionIndex_) sectionIndex_->removeFromSuperview();
        sectionIndex_.reset();
        return;
    }
    if (!sectionIndex_)
        sectionIndex_ = std::make_shared<TableViewIndex>(std::static_pointer_cast<TableView>(weak_from_this().lock()));
    sectionIndex_->setTitles(titles);
}

void TableView::placeSectionIndex(const Rect& visible) {
    if (!sectionIndex_) return;
    const EdgeInsets in = contentInset();
    const double w = TableViewIndex::kWidth;
    // Pinned to the right edge of the visible bounds between the insets: a 480-high view with a
    // top inset of 64 and no bottom inset gives a 416-high index starting 64 below the visible
    // top.
    sectionIndex_->setFrame(Rect{visible.maxX() - w, visible.minY() + in.top, w,
                                 std::max(0.0, visible.height() - in.top - in.bottom)});
    // It is raised to the top whenever another view went above it.
    if (!isChildOf(sectionIndex_, this)) addSubview(sectionIndex_);
    else if (subviews().back() != sectionIndex_) bringSubviewToFront(sectionIndex_.get());
}

// ---- layout hooks ----

void TableView::layoutSubviews() {
    ensureLoaded();
    computeGeometry();
    layoutRows();
}

void TableView::setFrame(const Rect& frame) {
    Size old = bounds().size;
    ScrollView::setFrame(frame);
    // Geometry is redone only after the first load and only when the size changed.
    if (loaded_ && !(old == bounds().size)) {
        computeGeometry();
        layoutRows();
    }
}

// Every scroll lays the rows out again for the new visible bounds.
void TableView::contentOffsetDidChange() { layoutRows(); }

// ---- scrolling and selection ----

void TableView::scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position, bool animated) {
    if (!isValid(path)) {
        base::log("TableView: no row " + path.description() + " to scroll to");
        return;
    }
    Rect r = rectForRowAtIndexPath(path);
    EdgeInsets in = contentInset();
    double h = bounds().height();
    double cover = 0;  // a pinned header hides the top of the visible area
    if (style_ == TableViewStyle::Plain && stickyHeaders_) cover = sections_[static_cast<std::size_t>(path.section)].headerHeight;
    Point o = contentOffset();
    double visTop = o.y + in.top + cover, visBottom = o.y + h - in.bottom;
    // None scrolls only when the row is not fully visible, and then to the nearer edge; the
    // visible top excludes the inset and any pinned header.
    if (position == TableViewScrollPosition::None) {
        if (r.minY() >= visTop && r.maxY() <= visBottom) return;
        position = r.minY() < visTop ? TableViewScrollPosition::Top : TableViewScrollPosition::Bottom;
    }
    double y = o.y;
    switch (position) {
        case TableViewScrollPosition::Top: y = r.minY() - in.top - cover; break;
        // For example, a 480-high view with top inset 64, no bottom inset and a row centred at
        // 1022 gives 1022 - 272 = 750 before clamping.
        case TableViewScrollPosition::Middle: y = r.midY() - (in.top + h - in.bottom) / 2; break;
        case TableViewScrollPosition::Bottom: y = r.maxY() - h + in.bottom; break;
        case TableViewScrollPosition::None: break;
    }
    setContentOffset(clampedOffset(Point{o.x, y}), animated);
}

void TableView::setRowSelected(const IndexPath& path, bool on) {
    if (on) selected_.insert(path);
    else selected_.erase(path);
    // Only the set and a visible cell change; no delegate is told.
    if (auto it = visible_.find(path); it != visible_.end()) it->second->setSelected(on);
}

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& path, bool animated,
                                     TableViewScrollPosition position) {
    if (!path) {
        // The set is copied before the loop because setRowSelected erases from it.
        for (auto p : std::vector<IndexPath>(selected_.begin(), selected_.end())) setRowSelected(p, false);
        return;
    }
    if (!isValid(*path)) return;
    // With single selection, the other rows are cleared directly, without delegate calls.
    if (!allowsMultipleSelection_)
        for (auto p : std::vector<IndexPath>(selected_.begin(), selected_.end()))
            if (p != *path) setRowSelected(p, false);
    setRowSelected(*path, true);
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*path, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& path, bool animated) {
    (void)animated;
    setRowSelected(path, false);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    // The lowest path in set order, not the one selected last.
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
    return std::vector<IndexPath>(selected_.begin(), selected_.end());
}

// ---- the user ----

std::optional<IndexPath> TableView::userTapRow(const IndexPath& path) {
    // keep holds the table alive through the delegate calls; the cell stays highlighted while
    // willSelect or willDeselect is asked.
    auto keep = shared_from_this();
    if (!isValid(path)) return std::nullopt;
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return std::nullopt;
    auto cell = cellForRowAtIndexPath(path);
    if (cell) cell->setHighlighted(true);
    auto unhighlight = [&] {
        if (cell) cell->setHighlighted(false);
    };
    auto d = delegate();

    // With multiple selection, a tap on a selected row deselects it; the delegate may redirect the
    // deselection or cancel it with nullopt.
    if (allowsMultipleSelection_ && selected_.count(path)) {
        auto target = d ? d->tableView_willDeselectRowAtIndexPath(*this, path) : std::optional<IndexPath>(path);
        unhighlight();
        if (target && isValid(*target)) {
            setRowSelected(*target, false);
            if (d) d->tableView_didDeselectRowAtIndexPath(*this, *target);
        }
        return std::nullopt;
    }

    // willSelect may redirect to another row or cancel; with single selection each other selected
    // row is offered to willDeselect, and one the delegate keeps stays selected beside the new
    // one.
    auto target = d ? d->tableView_willSelectRowAtIndexPath(*this, path) : std::optional<IndexPath>(path);
    if (!target || !isValid(*target)) {
        unhighlight();
        return std::nullopt;
    }
    if (!allowsMultipleSelection_) {
        for (auto old : std::vector<IndexPath>(selected_.begin(), selected_.end())) {
            if (old == *target) continue;
            auto t = d ? d->tableView_willDeselectRowAtIndexPath(*this, old) : std::optional<IndexPath>(old);
            if (t && isValid(*t)) {
                setRowSelected(*t, false);
                if (d) d->tableView_didDeselectRowAtIndexPath(*this, *t);
            }
        }
    }
    setRowSelected(*target, true);
    unhighlight();
    if (d) d->tableView_didSelectRowAtIndexPath(*this, *target);
    // The path actually selected is returned, which may differ from the tapped one.
    return target;
}

void TableView::userTapAccessory(const IndexPath& path) {
    if (!isValid(path)) return;
    if (auto d = delegate()) d->tableView_accessoryButtonTappedForRowWithIndexPath(*this, path);
}

bool TableView::userCommitEditing(const IndexPath& path) {
    if (!isValid(path)) return false;
    auto ds = dataSource();
    if (!ds || !ds->tableView_canEditRowAtIndexPath(*this, path)) return false;
    auto d = delegate();
    auto style = (d ? d->tableView_editingStyleForRowAtIndexPath(*this, path) : std::nullopt)
                     .value_or(TableViewCellEditingStyle::Delete);
    if (style == TableViewCellEditingStyle::None) return false;
    // The edit is left to the data source; the table removes no rows itself here.
    ds->tableView_commitEditingStyle_forRowAtIndexPath(*this, style, path);
    return true;
}

void TableView::userTapSectionIndex(int index) {
    auto titles = sectionIndexTitles();
    if (index < 0 || index >= static_cast<int>(titles.size())) return;
    auto ds = dataSource();
    if (!ds) return;
    // The data source maps the title to a section; an out-of-range answer is ignored, otherwise
    // the section's top is scrolled to just under the top inset.
    int section = ds->tableView_sectionForSectionIndexTitle_atIndex(*this, titles[static_cast<std::size_t>(index)], index);
    if (section < 0 || section >= numberOfSections()) return;
    Point o = contentOffset();
    setContentOffset(clampedOffset(Point{o.x, rectForSection(section).y() - contentInset().top}));
}

std::optional<IndexPath> TableView::rowAtTouch(const std::vector<Touch>& touches) const {
    if (touches.empty()) return std::nullopt;
    // Only the first touch counts, converted from window coordinates; the const_cast is there
    // because indexPathForRowAtPoint may trigger the first load.
    Point p = convertPointFrom(touches.front().windowLocation, nullptr);
    return const_cast<TableView*>(this)->indexPathForRowAtPoint(p);
}

void TableView::touchesBegan(const std::vector<Touch>& touches) {
    // The row is remembered even when selection is off; only the highlight is skipped, and
    // userTapRow refuses the tap later.
    touchedRow_ = rowAtTouch(touches);
    if (!touchedRow_ || !allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
    if (auto cell = cellForRowAtIndexPath(*touchedRow_)) cell->setHighlighted(true);
}

void TableView::touchesMoved(const std::vector<Touch>& touches) {
    if (!touchedRow_) return;
    // Leaving the row cancels: the highlight goes and the row is forgotten, so ending elsewhere
    // selects nothing.
    if (rowAtTouch(touches) != touchedRow_) touchesCancelled(touches);
}

void TableView::touchesEnded(const std::vector<Touch>& touches) {
    auto row = touchedRow_;
    touchedRow_.reset();
    if (!row || rowAtTouch(touches) != row) return;
    auto cell = cellForRowAtIndexPath(*row);
    // A detail disclosure button drawn by the cell, not a custom accessory view, is hit-tested
    // here; a tap inside accessoryRect goes to the accessory handler instead of selecting the row.
    if (cell && cell->accessoryType() == TableViewCellAccessoryType::DetailDisclosureButton && !cell->accessoryView()) {
        Point p = cell->convertPointFrom(touches.front().windowLocation, nullptr);
        if (cell->accessoryRect().contains(p)) {
            cell->setHighlighted(false);
            userTapAccessory(*row);
            return;
        }
    }
    userTapRow(*row);
}

void TableView::touchesCancelled(const std::vector<Touch>& touches) {
    (void)touches;
    if (touchedRow_)
        if (auto cell = cellForRowAtIndexPath(*touchedRow_)) cell->setHighlighted(false);
    touchedRow_.reset();
}

}  // namespace ui
