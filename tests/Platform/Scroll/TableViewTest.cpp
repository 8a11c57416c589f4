/*
 * Exercises TableView through Source, a combined data source and delegate that records every
 * question and notification. The tests check which rows are realised as cells, their geometry in
 * plain and grouped styles, the response to data changes, and selection by taps, program calls and
 * the section index. TableFixture resets the main run loop to virtual time, and its make places a
 * 320 by 568 table in a root view and lays it out, which is when the table first asks for cells.
 * Rows are 44 points high when the height callback gives no answer, so most expected offsets are
 * multiples of 44.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Base/RunLoop.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/TableView.h"

using namespace ui;

namespace {

// Counts prepareForReuse calls into the int it points to, Source::reuses, so a test can see how
// often cells came back through the pool. It calls the base first so the cell still resets its
// state.
struct CountingCell : TableViewCell {
    int* reuses;
    CountingCell(std::string id, int* counter) : TableViewCell(TableViewCellStyle::Default, std::move(id)), reuses(counter) {}
    void prepareForReuse() override {
        TableViewCell::prepareForReuse();
        ++*reuses;
    }
};

// A data source and delegate that records what the table asks and tells.
struct Source : TableViewDataSource, TableViewDelegate {
    // One section of 1000 rows unless a test replaces it; each entry is a section's row count.
    std::vector<int> rows{1000};
    std::vector<std::string> titles;              // header title per section ("" = none)
    std::function<double(const IndexPath&)> height;  // empty: not answered
    std::vector<IndexPath> cellRequests, heightRequests;
    std::set<TableViewCell*> created;
    int reuses = 0;
    std::vector<std::string> events;
    // The path for which willSelect returns nullopt, refusing the tap.
    std::optional<IndexPath> refuse;
    // A tap on first is turned into a selection of second.
    std::optional<std::pair<IndexPath, IndexPath>> redirect;
    bool highlightedDuringWillSelect = false;
    std::vector<std::string> index;  // section index titles
    std::set<int> lockedRows;        // rows the data source does not let edit

    int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(rows.size()); }
    int tableView_numberOfRowsInSection(TableView&, int s) override { return rows.at(static_cast<std::size_t>(s)); }
    // Dequeues by the "row" identifier and builds a new cell only when none comes back, so created
    // holds every distinct cell. The text is set to the path's description so tests can tell which
    // row a cell shows.
    std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& t, const IndexPath& p) override {
        cellRequests.push_back(p);
        auto cell = t.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<CountingCell>("row", &reuses);
            created.insert(cell.get());
        }
        cell->textLabel()->setText(p.description());
        return cell;
    }
    std::optional<std::string> tableView_titleForHeaderInSection(TableView&, int s) override {
        if (static_cast<std::size_t>(s) < titles.size() && !titles[static_cast<std::size_t>(s)].empty())
            return titles[static_cast<std::size_t>(s)];
        return std::nullopt;
    }
    std::vector<std::string> sectionIndexTitlesForTableView(TableView&) override { return index; }
    // Locks by row number alone, so row 2 is locked in every section.
    bool tableView_canEditRowAtIndexPath(TableView&, const IndexPath& p) override { return !lockedRows.count(p.row); }
    void tableView_commitEditingStyle_forRowAtIndexPath(TableView&, TableViewCellEditingStyle style,
                                                        const IndexPath& p) override {
        // The style is recorded as its integer value, giving entries such as commit1{1, 1}.
        events.push_back("commit" + std::to_string(static_cast<int>(style)) + p.description());
    }
    void tableView_accessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath& p) override {
        events.push_back("accessory" + p.description());
    }
    std::optional<double> tableView_heightForRowAtIndexPath(TableView&, const IndexPath& p) override {
        heightRequests.push_back(p);
        if (height) return height(p);
        return std::nullopt;
    }
    std::optional<IndexPath> tableView_willSelectRowAtIndexPath(TableView& t, const IndexPath& p) override {
        events.push_back("willSelect" + p.description());
        // Records whether the tapped cell is already highlighted at the moment the delegate is
        // asked.
        if (auto cell = t.cellForRowAtIndexPath(p)) highlightedDuringWillSelect = cell->isHighlighted();
        if (refuse && *refuse == p) return std::nullopt;
        if (redirect && redirect->first == p) return redirect->second;
        return p;
    }
    void tableView_didSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
        events.push_back("didSelect" + p.description());
    }
    std::optional<IndexPath> tableView_willDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
        events.push_back("willDeselect" + p.description());
        return p;
    }
    void tableView_didDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
        events.push_back("didDeselect" + p.description());
    }
};

struct TableFixture : ::testing::Test {
    std::shared_ptr<Source> src = std::make_shared<Source>();
    std::shared_ptr<View> root = View::create(Rect{0, 0, 320, 568});
    // Set by make, or directly by a test that wants the table outside root.
    std::shared_ptr<TableView> table;

    void SetUp() override {
        base::RunLoop::main().reset();
        base::RunLoop::main().setVirtualClock(true);
    }
    void TearDown() override { base::RunLoop::main().reset(); }
    void make(TableViewStyle style = TableViewStyle::Plain) {
        table = TableView::create(Rect{0, 0, 320, 568}, style);
        table->setDataSource(src);
        table->setDelegate(src);
        root->addSubview(table);
        // Layout is when the table realises its first cells.
        root->layoutIfNeeded();
    }
    std::vector<int> visibleRows() {
        std::vector<int> out;
        for (auto& p : table->indexPathsForVisibleRows()) out.push_back(p.row);
        return out;
    }
    std::size_t cellSubviews() {
        std::size_t n = 0;
        for (auto& v : table->subviews())
            if (std::dynamic_pointer_cast<TableViewCell>(v)) ++n;
        return n;
    }
};

// ---- realising only what shows ----

TEST_F(TableFixture, OnlyTheVisibleRowsAreRealisedAndHeightsAreAskedOncePerReload) {
    table = TableView::create(Rect{0, 0, 320, 568});
    table->setDataSource(src);
    table->setDelegate(src);
    EXPECT_TRUE(src->cellRequests.empty());  // nothing is asked before the first layout
    table->layoutIfNeeded();

    // 568 / 44 = 12.9: rows 0 to 12 show.
    EXPECT_EQ(src->created.size(), 13u);
    EXPECT_EQ(cellSubviews(), 13u);
    EXPECT_EQ(visibleRows().size(), 13u);
    EXPECT_EQ(visibleRows().back(), 12);
    EXPECT_NE(table->cellForRowAtIndexPath({0, 12}), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 13}), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 500}), nullptr);
    // 1000 rows of 44 give 44000 points of content, and each row's height has been asked once.
    EXPECT_EQ(table->contentSize(), (Size{320, 44000}));
    EXPECT_EQ(src->heightRequests.size(), 1000u);

    // Row 100 starts at 100 * 44 = 4400, so this offset puts it at the top.
    table->setContentOffset(Point{0, 4400});
    EXPECT_EQ(src->heightRequests.size(), 1000u);  // scrolling asks no heights
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 100})->frame(), (Rect{0, 4400, 320, 44}));
    // reloadData asks every height again, adding 1000 requests.
    table->reloadData();
    EXPECT_EQ(src->heightRequests.size(), 2000u);
}

TEST_F(TableFixture, ScrollingHandsTheSameCellsBackThroughThePool) {
    make();
    std::set<TableViewCell*> handedOut;
    std::size_t peak = 0;
    // Steps of 100 up to the largest offset, 44000 - 568 = 43432. The last step, 43400, shows down
    // to row 999.
    for (double y = 0; y <= 44000 - 568; y += 100) {
        table->setContentOffset(Point{0, y});
        auto cells = table->visibleCells();
        peak = std::max(peak, table->realisedCellCount());
        for (auto& c : cells) {
            handedOut.insert(c.get());
            auto path = table->indexPathForCell(c.get());
            ASSERT_TRUE(path);
            EXPECT_EQ(c->frame(), table->rectForRowAtIndexPath(*path));
            EXPECT_EQ(c->textLabel()->text(), path->description());
        }
    }
    // At most 15 distinct cells serve all 1000 rows, every one of them was shown, and more than
    // 900 came back through prepareForReuse.
    EXPECT_LE(src->created.size(), 15u);
    EXPECT_LE(peak, 15u);
    EXPECT_EQ(handedOut, src->created);
    EXPECT_GT(src->reuses, 900);
    // Cells scrolled out of view are removed from the table's subviews, leaving at most 14.
    EXPECT_LE(cellSubviews(), 14u);
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), (IndexPath{0, 999}));
}

// ---- geometry ----

struct PointCase {
    double y;
    std::optional<IndexPath> row;
};

TEST_F(TableFixture, VariableHeightsGiveTheRectsAndTheRowAtAPoint) {
    src->rows = {5, 3};
    src->titles = {"", "B"};
    // Heights cycle 20, 30, 40 by row, so section 0's five rows take 20, 30, 40, 20 and 30.
    src->height = [](const IndexPath& p) { return 20.0 + (p.row % 3) * 10; };
    make();
    // Setting the table header pushes everything down 50.
    table->setTableHeaderView(View::create(Rect{0, 0, 320, 50}));

    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), (Rect{0, 50, 320, 20}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (Rect{0, 70, 320, 30}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), (Rect{0, 100, 320, 40}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 4}), (Rect{0, 160, 320, 30}));
    // Section 0's title is empty, so it has no header; section 1's title header is 22 high and
    // starts where row 4 ends, at 190.
    EXPECT_EQ(table->rectForHeaderInSection(1), (Rect{0, 190, 320, 22}));  // plain title header
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), (Rect{0, 212, 320, 20}));
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 3}), Rect{});  // no such row
    // Section 1's rows start at 212 and take 20 + 30 + 40, so the content ends at 302.
    EXPECT_EQ(table->contentSize().height, 302);

    // Points are in content coordinates. 302 is the end of the content, so it hits no row, and
    // neither does a negative y.
    const PointCase cases[] = {
        {49, std::nullopt},  // table header
        {50, IndexPath{0, 0}},  {69.9, IndexPath{0, 0}}, {70, IndexPath{0, 1}}, {139, IndexPath{0, 2}},
        {195, std::nullopt},  // section header
        {212, IndexPath{1, 0}}, {301, IndexPath{1, 2}},  {302, std::nullopt}, {-5, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(table->indexPathForRowAtPoint(Point{5, c.y}), c.row) << "y = " << c.y;
    EXPECT_EQ(table->headerViewForSection(1)->subviews().front()->text(), "B");
}

TEST_F(TableFixture, GroupedStyleInsetsTheRowsAndRoundsEachGroup) {
    src->rows = {3, 1};
    src->titles = {"", "Second"};
    make(TableViewStyle::Grouped);
    // section 0: header 10, rows at 10, footer 10; section 1: title header 44
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), (Rect{10, 10, 300, 44}));
    // Row 2 is at 10 + 2 * 44, and rows are inset 10 on each side, leaving 300 of width.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), (Rect{10, 98, 300, 44}));
    // Section 0 ends at 10 + 132 + 10 = 152. Section 1 takes its 44 title header, one row of 44
    // and a footer of 10.
    EXPECT_EQ(table->rectForSection(1), (Rect{0, 152, 320, 98}));
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), (Rect{10, 196, 300, 44}));

    struct Expect {
        IndexPath path;
        TableViewCellGroupPosition position;
        double radius;
    };
    // Only the ends of a group round their corners; a lone row is both top and bottom.
    const Expect expects[] = {{{0, 0}, TableViewCellGroupPosition::Top, 8},
                              {{0, 1}, TableViewCellGroupPosition::Middle, 0},
                              {{0, 2}, TableViewCellGroupPosition::Bottom, 8},
                              {{1, 0}, TableViewCellGroupPosition::Single, 8}};
    for (const auto& e : expects) {
        auto cell = table->cellForRowAtIndexPath(e.path);
        ASSERT_NE(cell, nullptr) << e.path.description();
        EXPECT_EQ(cell->groupPosition(), e.position) << e.path.description();
        EXPECT_EQ(cell->layer().cornerRadius, e.radius) << e.path.description();
        EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath(e.path));
    }
}

TEST_F(TableFixture, PlainHeadersStayAtTheTopWhileTheirRowsScrollUnder) {
    src->rows = {20, 20};
    src->titles = {"A", "B"};
    make();
    table->setContentOffset(Point{0, 300});
    // A plain header sticks to the top of what shows, here at the offset of 300.
    EXPECT_EQ(table->headerViewForSection(0)->frame().y(), 300);
    // section 0 ends at 22 + 880 = 902: its header is pushed up by the next section
    table->setContentOffset(Point{0, 890});
    // At offset 890 a header at the top would reach 912, over section 1's header at 902, so it
    // stops at 902 - 22.
    EXPECT_EQ(table->headerViewForSection(0)->frame().y(), 880);
    EXPECT_EQ(table->headerViewForSection(1)->frame().y(), 902);
}

struct ScrollCase {
    int row;
    TableViewScrollPosition position;
    double insetTop;
    double offset;
};

TEST_F(TableFixture, ScrollToRowPlacesTheRowWithinTheValidOffsets) {
    make();
    // Row 100 spans 4400 to 4444 in a 568 view. Middle puts its centre, 4422, at half height: 4422
    // - 284 = 4138. Bottom gives 4444 - 568 = 3876. None from offset 0 moves the least, the same
    // as Bottom. Row 999 at the top is clamped to 43432, and a top inset of 64 takes 64 off a Top
    // offset, giving -64 for row 0.
    const ScrollCase cases[] = {
        {100, TableViewScrollPosition::Top, 0, 4400},     {100, TableViewScrollPosition::Middle, 0, 4138},
        {100, TableViewScrollPosition::Bottom, 0, 3876},  {100, TableViewScrollPosition::None, 0, 3876},
        {999, TableViewScrollPosition::Top, 0, 43432},    {100, TableViewScrollPosition::Top, 64, 4336},
        {0, TableViewScrollPosition::Top, 64, -64},
    };
    for (const auto& c : cases) {
        // The inset and offset are reset for each case so every scroll starts from the top.
        table->setContentInset(EdgeInsets{c.insetTop, 0, 0, 0});
        table->setContentOffset(Point{0, 0});
        table->scrollToRowAtIndexPath({0, c.row}, c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.offset) << "row " << c.row << " position " << static_cast<int>(c.position);
        // Scrolling to a row realises its cell.
        EXPECT_NE(table->cellForRowAtIndexPath({0, c.row}), nullptr);
    }
}

// ---- data changes ----

TEST_F(TableFixture, ReloadAfterTheDataShrinksNeverAsksForRowsThatAreGone) {
    src->rows = {100};
    make();
    // The table is scrolled to the end before the data shrinks, so cells for high rows are
    // realised.
    table->scrollToRowAtIndexPath({0, 99}, TableViewScrollPosition::Bottom, false);
    ASSERT_NE(table->cellForRowAtIndexPath({0, 99}), nullptr);
    src->rows = {5};
    src->cellRequests.clear();
    src->heightRequests.clear();
    table->reloadData();
    for (auto& p : src->cellRequests) EXPECT_LT(p.row, 5) << p.description();
    for (auto& p : src->heightRequests) EXPECT_LT(p.row, 5) << p.description();
    // Five rows of 44 no longer fill the view, so the offset returns to 0 and only five cells
    // remain.
    EXPECT_EQ(visibleRows(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(cellSubviews(), 5u);
}

TEST_F(TableFixture, InsertedAndDeletedRowsMoveTheSelection) {
    src->rows = {10};
    make();
    table->selectRowAtIndexPath(IndexPath{0, 3}, false, TableViewScrollPosition::None);
    // The count is changed before each update call to match it.
    src->rows = {9};
    table->deleteRowsAtIndexPaths({{0, 1}});
    // Deleting row 1 moves the selected row 3 up to 2, and the selected state follows to the cell
    // now at row 2.
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 3})->isSelected());
    src->rows = {10};
    table->insertRowsAtIndexPaths({{0, 0}});
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 3}));
    src->rows = {9};
    table->deleteRowsAtIndexPaths({{0, 3}});
    // Deleting the selected row itself clears the selection.
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(TableFixture, UpdatesBetweenBeginAndEndAreAppliedOnce) {
    src->rows = {10};
    make();
    src->heightRequests.clear();
    table->beginUpdates();
    src->rows = {12};
    table->insertRowsAtIndexPaths({{0, 10}, {0, 11}});
    table->reloadRowsAtIndexPaths({{0, 0}});
    // Between beginUpdates and endUpdates no height is asked and the old count of 10 still holds.
    EXPECT_TRUE(src->heightRequests.empty());
    EXPECT_EQ(table->numberOfRowsInSection(0), 10);
    table->endUpdates();
    // endUpdates applies the batch once, asking each of the 12 heights a single time; 12 rows of
    // 44 all fit in 568.
    EXPECT_EQ(src->heightRequests.size(), 12u);
    EXPECT_EQ(table->numberOfRowsInSection(0), 12);
    EXPECT_EQ(visibleRows().size(), 12u);
}

// ---- selection ----

TEST_F(TableFixture, TapsSelectInThePlatformOrderAndTheDelegateMayRefuseOrRedirect) {
    src->rows = {10};
    make();
    EXPECT_EQ(table->userTapRow({0, 1}), (IndexPath{0, 1}));
    // The tapped cell is highlighted while willSelect runs; after the tap it is selected and no
    // longer highlighted.
    EXPECT_TRUE(src->highlightedDuringWillSelect);
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isHighlighted());

    table->userTapRow({0, 2});
    // The new row's willSelect comes before the old row's deselection, and the new row's didSelect
    // comes last.
    EXPECT_EQ(src->events, (std::vector<std::string>{"willSelect{0, 1}", "didSelect{0, 1}", "willSelect{0, 2}",
                                                     "willDeselect{0, 1}", "didDeselect{0, 1}", "didSelect{0, 2}"}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());

    src->events.clear();
    src->refuse = IndexPath{0, 3};
    // A refusal leaves only the willSelect entry, keeps the earlier selection and unhighlights the
    // tapped cell.
    EXPECT_EQ(table->userTapRow({0, 3}), std::nullopt);
    EXPECT_EQ(src->events, (std::vector<std::string>{"willSelect{0, 3}"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 3})->isHighlighted());

    src->events.clear();
    src->redirect = std::make_pair(IndexPath{0, 4}, IndexPath{0, 5});
    table->userTapRow({0, 4});
    // The redirect target gets no willSelect of its own; the old selection is dropped before
    // didSelect for row 5.
    EXPECT_EQ(src->events, (std::vector<std::string>{"willSelect{0, 4}", "willDeselect{0, 2}", "didDeselect{0, 2}",
                                                     "didSelect{0, 5}"}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 5}}));

    src->events.clear();
    src->redirect = std::make_pair(IndexPath{0, 6}, IndexPath{7, 0});  // a row that does not exist
    // A redirect to a path outside the data selects nothing and keeps the current selection.
    EXPECT_EQ(table->userTapRow({0, 6}), std::nullopt);
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 5}));

    table->setAllowsSelection(false);
    src->events.clear();
    // With selection off, the delegate is not even asked.
    EXPECT_EQ(table->userTapRow({0, 7}), std::nullopt);
    EXPECT_TRUE(src->events.empty());
}

TEST_F(TableFixture, MultipleSelectionTogglesRowsAndProgramSelectionIsSilent) {
    src->rows = {10};
    make();
    table->setAllowsMultipleSelection(true);
    table->userTapRow({0, 1});
    table->userTapRow({0, 4});
    // In multiple selection, a tap on a selected row deselects it through the delegate.
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 1}, {0, 4}}));
    table->userTapRow({0, 1});
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 4}}));
    EXPECT_EQ(src->events.back(), "didDeselect{0, 1}");

    src->events.clear();
    table->selectRowAtIndexPath(IndexPath{0, 6}, false, TableViewScrollPosition::None);
    table->deselectRowAtIndexPath({0, 4}, false);
    // selectRowAtIndexPath and deselectRowAtIndexPath called by the program send no delegate
    // callbacks.
    EXPECT_TRUE(src->events.empty());
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 6}}));
    table->reloadData();
    // reloadData clears the whole selection.
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
}

TEST_F(TableFixture, AFingerOnTheScreenSelectsTheRowUnderItAfterScrolling) {
    make();
    table->setContentOffset(Point{0, 88});
    // At offset 88, screen y 50 is content y 138, inside row 3, which spans 132 to 176.
    Touch t{Point{}, Point{10, 50}};  // content y 138: row 3
    auto cell = table->cellForRowAtIndexPath({0, 3});
    cell->contentView()->touchesBegan({t});  // travels up from the cell's content
    // Touch down highlights the row; lifting selects it and removes the highlight.
    EXPECT_TRUE(cell->isHighlighted());
    cell->contentView()->touchesEnded({t});
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 3}));
    EXPECT_FALSE(cell->isHighlighted());
}

TEST_F(TableFixture, SectionIndexAccessoryButtonAndSwipeDeleteReachTheirReceivers) {
    src->rows = {10, 10, 10};
    src->index = {"A", "B", "C"};
    src->lockedRows = {2};
    make();
    table->userTapSectionIndex(1);
    // Without titles there are no headers, so section 1 starts at 10 * 44 = 440.
    EXPECT_EQ(table->contentOffset().y, 440);
    table->userTapSectionIndex(7);  // no such title
    EXPECT_EQ(table->contentOffset().y, 440);

    auto cell = table->cellForRowAtIndexPath({1, 1});
    cell->setAccessoryType(TableViewCellAccessoryType::DetailDisclosureButton);
    // Points are converted to screen coordinates so the cell decides by position. A touch on the
    // accessory button reports through accessoryButtonTapped and does not select, while a touch on
    // the text area selects.
    Point onButton = cell->convertPointTo(Point{cell->accessoryRect().midX(), 22}, nullptr);
    Point onText = cell->convertPointTo(Point{100, 22}, nullptr);
    cell->touchesBegan({Touch{Point{}, onButton}});
    cell->touchesEnded({Touch{Point{}, onButton}});
    cell->touchesBegan({Touch{Point{}, onText}});
    cell->touchesEnded({Touch{Point{}, onText}});

    // userCommitEditing returns whether the commit reached the data source; the 1 in the event is
    // the editing style's integer value.
    EXPECT_TRUE(table->userCommitEditing({1, 1}));
    EXPECT_FALSE(table->userCommitEditing({1, 2}));   // locked by the data source
    EXPECT_FALSE(table->userCommitEditing({3, 0}));   // no such row
    EXPECT_EQ(src->events, (std::vector<std::string>{"accessory{1, 1}", "willSelect{1, 1}", "didSelect{1, 1}",
                                                     "commit1{1, 1}"}));
}

// The index stands at the right edge of what shows, in front of the rows, drawn as its titles;
// the rows and their accessories end before it; a tap on a title goes to its section.
TEST_F(TableFixture, TheSectionIndexShowsItsTitlesAtTheRightEdgeAndTakesTaps) {
    src->rows = {10, 10, 10};
    src->index = {"A", "B", "C"};
    make();
    auto index = table->sectionIndexView();
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->subviews().size(), 3u);
    EXPECT_EQ(index->subviews()[1]->text(), "B");
    auto expectAtTheEdge = [&] {
        // The index is placed kWidth in from the right, as tall as the table and last among its
        // subviews so it is in front. Its y equals the content offset, so it stays at the top of
        // what shows.
        EXPECT_EQ(index->frame(), (Rect{320 - TableViewIndex::kWidth, table->contentOffset().y, TableViewIndex::kWidth, 568}));
        EXPECT_EQ(table->subviews().back(), index);
    };
    expectAtTheEdge();
    auto cell = table->cellForRowAtIndexPath({0, 0});
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    cell->layoutIfNeeded();
    // Row accessories end at the index's left edge, and the content view ends where the accessory
    // begins.
    EXPECT_EQ(cell->accessoryRect().maxX(), 320 - TableViewIndex::kWidth);
    EXPECT_EQ(cell->contentView()->frame().maxX(), cell->accessoryRect().x());

    // Drawn: the titles' ink lies in the index's strip, nowhere else at their height.
    const gfx::Bitmap shot = paint::render(*root, 1);
    const Rect a = index->subviews()[0]->frame();
    int inkInStrip = 0;
    // Counts pixels with high blue and low red in the rightmost 16 columns, over the height of the
    // first title's label.
    for (int x = 304; x < 320; ++x)
        for (int y = static_cast<int>(a.minY()); y < static_cast<int>(a.maxY()); ++y)
            if (gfx::Rgba p = shot.pixel(x, y); p.b > 200 && p.r < 150) ++inkInStrip;
    EXPECT_GT(inkInStrip, 5);

    // A tap on "B" (through hit testing, as a finger) brings section 1 to the top; the index
    // scrolls along, at the edge of what shows.
    const Point onB = index->convertPointTo(index->subviews()[1]->center(), root.get());
    auto hit = root->hitTest(onB);
    ASSERT_EQ(hit, index);
    // The hit test must land on the index itself, and tap takes the point in the index's
    // coordinates.
    std::static_pointer_cast<Control>(hit)->tap(index->convertPointFrom(onB, root.get()));
    // Section 1 starts at 440, as in the previous test.
    EXPECT_EQ(table->contentOffset().y, 440);
    expectAtTheEdge();

    // Titles gone: so are the index and the room the rows kept for it.
    src->index.clear();
    table->reloadData();
    EXPECT_EQ(table->sectionIndexView(), nullptr);
    EXPECT_EQ(index->superview(), nullptr);
    for (const auto& shown : table->visibleCells()) {
        shown->layoutIfNeeded();
        // With no index, each cell's content and accessory together span the full 320.
        EXPECT_EQ(shown->contentView()->frame().maxX() + shown->accessoryRect().width(), 320);
    }
}

// Too many titles for the height: every n-th shows, and the last, and a tap between them still
// reaches the title there.
TEST_F(TableFixture, ACrowdedSectionIndexShowsEveryNthTitleAndStillTakesTheOthers) {
    src->rows = std::vector<int>(26, 2);
    for (char c = 'A'; c <= 'Z'; ++c) src->index.emplace_back(1, c);
    make();
    // Laying out again after the frame shrinks recomputes which titles fit.
    table->setFrame(Rect{0, 0, 320, 208});  // under 8 points a title
    table->layoutIfNeeded();
    auto index = table->sectionIndexView();
    std::string shown;
    for (const auto& label : index->subviews())
        if (!label->isHidden()) shown += label->text();
    // Every second title shows, from A to Y, and Z is added as the last.
    EXPECT_EQ(shown, "ACEGIKMOQSUWZ");
    ASSERT_TRUE(index->subviews()[3]->isHidden());
    // A tap at the hidden D's place still reaches section 3, whose top becomes the offset.
    index->tap(index->subviews()[3]->center());  // where "D" would show
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(3).y());
}

}  // namespace
