// The tree screens' own costs, each beside a bare baseline measured in the same run.
//
//   BM_TreeStoreInsert10k          a fresh node store takes 10,000 nodes (one level reply)
//   BM_TreeBaselineSqliteInsert10k the same rows inserted with the SQLite C API alone, one
//                                  prepared statement in one transaction (no ids, no JSON)
//   BM_TreeStoreOpenLevel          one level (100 summaries) read from a store of 10,000 nodes
//   BM_TreeBaselineSqliteLevel     the same 100 rows selected with the C API alone
//   BM_TreeExpandThousandChildren  the lazy tree opens a node with 1,000 children and draws the
//                                  next frame (layout and drawing of the screen, scale 2)
//   BM_TreeBaselineTableFrame      a plain table of as many rows reloaded and drawn the same way
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/UIController/List/Tree/ShrinkTreeDataBase.h"
#include "Classes/MainUI/UIController/List/Tree/TreeViewController.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/Window.h"
#include "bench/WorkDone.h"
#include "testing/TestApp.h"

namespace {

// The node count of the insert benchmarks; both the store's read-back and the bare insert's count
// must equal it for an iteration to count.
constexpr int kNodes = 10000;

// Every node shares the same "nid" and differs only in "id" and "lbl", so node i carries the label
// 部门i and the id "i". The `hc` flag defaults to false and is set only for the parents in
// BM_TreeStoreOpenLevel.
base::Value nodeAt(int i, bool hc = false) {
    return base::Value{{"lbl", "部门" + std::to_string(i)}, {"nid", "dept"}, {"id", std::to_string(i)}, {"hc", hc}};
}

// Built once on first use, so the 10,000-node array's construction stays out of every timed
// iteration, and each iteration inserts the same array.
const base::Value& level10k() {
    static const base::Value nodes = [] {
        base::Value out = base::Value::array();
        for (int i = 0; i < kNodes; ++i) out.push_back(nodeAt(i));
        return out;
    }();
    return nodes;
}

// Opening the store, reading the level back and destroying the store all run with timing paused,
// so the time is the insert alone.
void BM_TreeStoreInsert10k(benchmark::State& state) {
    testing::TestApp app;
    base::setLogQuiet(true);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<ShrinkTreeDataBase>(ShrinkTreeDataBase::kDatabaseName, ShrinkTreeDataBase::kTableName);
        state.ResumeTiming();
        // The returned count must be 0, and the read-back must find all kNodes nodes under the top
        // father id, or the run stops with an error.
        const std::size_t refused = store->insertTreeNodes_withFatherId(level10k(), ShrinkTreeDataBase::kTopFatherId);
        state.PauseTiming();
        const std::size_t stored = store->getTreeNodeDatas_withTag(ShrinkTreeDataBase::kTopFatherId, false).size();
        store.reset();
        state.ResumeTiming();
        if (!bench::requireWork(state, refused == 0 && stored == kNodes, "the store did not take every node")) break;
    }
}
BENCHMARK(BM_TreeStoreInsert10k)->Unit(benchmark::kMillisecond);

// Removes any earlier file first, so each call starts from an empty table. Journal and synchronous
// writes are off. The (fatherId, id) index serves the level query's WHERE fatherId = ? ORDER BY
// id.
sqlite3* bareDatabase(const std::string& path) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE t (id integer, nodeId text, fatherId text, nodeName text, nodeData BLOB, "
                 "nodeDataLen integer, hasChild integer, PRIMARY KEY(nodeId, fatherId))",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE INDEX t_level ON t (fatherId, id)", nullptr, nullptr, nullptr);
    return db;
}

// Inserts `count` rows; answers how many went in.
int bareInsert(sqlite3* db, const std::string& father, int from, int count) {
    // All rows go in one transaction through one prepared statement, reset and rebound per row.
    // For example, from 0 and count 100 inserts ids 0 to 99.
    int inserted = 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?,?,?)", -1, &stmt, nullptr);
    static const std::string blob(90, 'x');  // about the size of a node's JSON text
    for (int i = from; i < from + count; ++i) {
        const std::string id = std::to_string(i);
        sqlite3_reset(stmt);
        sqlite3_bind_int(stmt, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the text, because `id` is destroyed at the end of
        // each loop pass. The id is bound both as nodeId and as nodeName.
        sqlite3_bind_text(stmt, 2, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, father.data(), static_cast<int>(father.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 4, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(stmt, 5, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 6, static_cast<int>(blob.size()));
        sqlite3_bind_int(stmt, 7, 0);
        // A row counts only when the step returns SQLITE_DONE; a repeated (nodeId, fatherId) pair
        // breaks the primary key and is not counted.
        inserted += sqlite3_step(stmt) == SQLITE_DONE ? 1 : 0;
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return inserted;
}

// Uses the same pause pattern as BM_TreeStoreInsert10k. bareDatabase deletes the fixed path each
// iteration, so every insert meets an empty table.
void BM_TreeBaselineSqliteInsert10k(benchmark::State& state) {
    testing::TestApp app;
    const std::string path = base::Paths::tmpDir() + "/bare.data";
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = bareDatabase(path);
        state.ResumeTiming();
        const int inserted = bareInsert(db, "000000", 0, kNodes);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
        if (!bench::requireWork(state, inserted == kNodes, "not every row went in")) break;
    }
}
BENCHMARK(BM_TreeBaselineSqliteInsert10k)->Unit(benchmark::kMillisecond);

// 100 parents of 99 children each beside the top level: 10,000 nodes, levels of 100 or 99.
void BM_TreeStoreOpenLevel(benchmark::State& state) {
    testing::TestApp app;
    // The store is filled once before the loop; only the read of the top level's 100 nodes is
    // timed.
    ShrinkTreeDataBase store(ShrinkTreeDataBase::kDatabaseName, ShrinkTreeDataBase::kTableName);
    base::Value top = base::Value::array();
    for (int p = 0; p < 100; ++p) top.push_back(nodeAt(p, true));
    store.insertTreeNodes_withFatherId(top, ShrinkTreeDataBase::kTopFatherId);
    for (int p = 0; p < 100; ++p) {
        base::Value children = base::Value::array();
        // Child ids are 1000 + p*100 + c; for example, parent 2 gets 1200 to 1298. They never meet
        // the top ids 0 to 99 or another parent's range.
        for (int c = 0; c < 99; ++c) children.push_back(nodeAt(1000 + p * 100 + c));
        store.insertTreeNodes_withFatherId(children, ShrinkTreeDataBase::storedIdOf(top[p]));
    }
    for (auto _ : state) {
        base::Value level = store.getTreeNodeDatas_withTag(ShrinkTreeDataBase::kTopFatherId, false);
        if (!bench::requireWork(state, level.size() == 100, "the level was not read whole")) break;
    }
}
BENCHMARK(BM_TreeStoreOpenLevel)->Unit(benchmark::kMicrosecond);

void BM_TreeBaselineSqliteLevel(benchmark::State& state) {
    testing::TestApp app;
    const std::string path = base::Paths::tmpDir() + "/bare-level.data";
    sqlite3* db = bareDatabase(path);
    bareInsert(db, "000000", 0, 100);
    // Here a child's father is simply the parent's number as text, not a stored id, but the level
    // sizes match: 100 top rows and 99 under each parent.
    for (int p = 0; p < 100; ++p) bareInsert(db, std::to_string(p), 1000 + p * 100, 99);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT nodeId,fatherId,nodeName,hasChild FROM t WHERE fatherId = ? ORDER BY id", -1, &stmt,
                       nullptr);
    for (auto _ : state) {
        sqlite3_reset(stmt);
        // SQLITE_STATIC suits a string literal that outlives the statement; 6 is the literal's
        // length.
        sqlite3_bind_text(stmt, 1, "000000", 6, SQLITE_STATIC);
        std::size_t rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Each of the four columns is fetched as text, so the step's row work is not skipped.
            for (int c = 0; c < 4; ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            ++rows;
        }
        if (!bench::requireWork(state, rows == 100, "the level was not read whole")) break;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_TreeBaselineSqliteLevel)->Unit(benchmark::kMicrosecond);

struct Surface {
    // 640 by 1136 pixels is the 320 by 568 point screen at the scale of 2 set in draw.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 1136);
    ~Surface() { cairo_surface_destroy(surface); }
    void draw(const ui::View& root) {
        cairo_t* cr = cairo_create(surface);
        // Clearing with CLEAR and then going back to OVER keeps the previous frame's pixels out of
        // this one.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_scale(cr, 2, 2);
        paint::draw(root, cr);
        cairo_destroy(cr);
        // Flushing makes sure the pixel writes are finished before the frame's time is taken.
        cairo_surface_flush(surface);
    }
};

void BM_TreeExpandThousandChildren(benchmark::State& state) {
    testing::TestApp app;
    base::setLogQuiet(true);
    base::Value children = base::Value::array();
    for (int i = 0; i < 1000; ++i) children.push_back(nodeAt(i));
    // One root with hc set and 1,000 children, so opening row 0 shows 1,001 rows; the check
    // expects more than 1,000 rows and the "rows" counter reports 1,001.
    base::Value tree{{"lbl", "组织机构"}, {"ns", base::Value::array({base::Value{{"id", "root"}, {"lbl", "总部"}, {"hc", true},
                                                                               {"ns", children}}})}};
    auto nav = DKNavigationController::create();
    auto screen = TreeViewController::initWithStyle(0);
    screen->setTreeData(tree);
    nav->setViewControllers({screen}, false);
    app.window().setRootViewController(nav);
    app.window().makeKeyAndVisible();
    app.window().layoutIfNeeded();
    Surface surface;
    surface.draw(app.window());  // fonts and images warm, as on a screen already shown
    auto table = screen->tableview();
    for (auto _ : state) {
        screen->doAction(0);  // open
        app.window().layoutIfNeeded();
        surface.draw(app.window());
        // Closing again and laying out runs with timing paused, so every timed iteration opens the
        // node from the closed state.
        state.PauseTiming();
        const int rows = table->numberOfRowsInSection(0);
        const std::size_t drawn = table->visibleCells().size();
        screen->doAction(0);  // close again
        app.window().layoutIfNeeded();
        state.ResumeTiming();
        if (!bench::requireWork(state, rows > 1000 && drawn > 1, "the node did not open")) break;
    }
    state.counters["rows"] = static_cast<double>(children.size() + 1);
}
BENCHMARK(BM_TreeExpandThousandChildren)->Unit(benchmark::kMillisecond);

// The row count is read on each reload. Every row gets a fresh cell with one label, 32 points high
// to match the table's row height, and no cells are reused.
struct PlainRows : ui::TableViewDataSource {
    int rows = 1;
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return rows; }
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& p) override {
        auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "row");
        auto label = ui::Label::create(ui::Rect{65, 0, 280, 32});
        label->setText("部门" + std::to_string(p.row));
        cell->contentView()->addSubview(label);
        return cell;
    }
};

void BM_TreeBaselineTableFrame(benchmark::State& state) {
    testing::TestApp app;
    auto source = std::make_shared<PlainRows>();
    // The table sits below a 64-point top and fills the rest of a 568-point screen, 320 wide.
    auto table = ui::TableView::create(ui::Rect{0, 64, 320, 504});
    table->setRowHeight(32);
    table->setDataSource(source);
    app.window().addSubview(table);
    app.window().layoutIfNeeded();
    Surface surface;
    surface.draw(app.window());
    for (auto _ : state) {
        // 1,001 rows, as many as the opened tree shows. Going back to one row is untimed, so each
        // iteration reloads from the small table.
        source->rows = 1001;
        table->reloadData();
        app.window().layoutIfNeeded();
        surface.draw(app.window());
        state.PauseTiming();
        const std::size_t drawn = table->visibleCells().size();
        source->rows = 1;
        table->reloadData();
        app.window().layoutIfNeeded();
        state.ResumeTiming();
        if (!bench::requireWork(state, drawn > 1, "the rows were not shown")) break;
    }
}
BENCHMARK(BM_TreeBaselineTableFrame)->Unit(benchmark::kMillisecond);

}  // namespace
