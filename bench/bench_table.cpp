// Scrolling a 10,000-row table end to end, one screen height per step. Each iteration is one
// step; at the end the table jumps back to the top and goes on. The counters show that the
// cells stay O(visible rows): cells the data source created, the peak number of cell views
// (on screen plus pool), and the resident memory growth over the run.
// Baseline in the same run: a plain loop that finds the visible rows of each step in a vector
// of row offsets and computes their rects, without any views. A second table run with bare
// cells (no text) shows the table's own share apart from the labels' text measurement.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "Platform/Base/Log.h"
#include "Platform/UI/TableView.h"
#include "bench/WorkDone.h"

namespace {

constexpr int kRows = 10000;
constexpr double kWidth = 320, kHeight = 568, kRowHeight = 44;

long residentKB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The usual client pattern: dequeue or create a subtitle cell, set its texts and accessory.
struct Source : ui::TableViewDataSource {
    std::size_t created = 0;
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return kRows; }
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& t,
                                                                       const ui::IndexPath& p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Subtitle, "row");
            cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
            ++created;
        }
        cell->textLabel()->setText("Row " + std::to_string(p.row));
        cell->detailTextLabel()->setText("Detail");
        return cell;
    }
};

// The table's own share: bare reusable cells with no text, so no text is measured.
struct BareSource : ui::TableViewDataSource {
    std::size_t created = 0;
    int tableView_numberOfRowsInSection(ui::TableView&, int) override { return kRows; }
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& t,
                                                                       const ui::IndexPath&) override {
        auto cell = t.dequeueReusableCellWithIdentifier("bare");
        if (!cell) {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "bare");
            ++created;
        }
        return cell;
    }
};

template <class S>
void scrollByScreens(benchmark::State& state) {
    base::setLogQuiet(true);
    auto source = std::make_shared<S>();
    auto table = ui::TableView::create(ui::Rect{0, 0, kWidth, kHeight});
    table->setDataSource(source);
    table->layoutIfNeeded();
    double maxY = table->contentSize().height - kHeight;
    long rssBefore = residentKB();
    std::size_t peak = 0;
    double y = 0;
    for (auto _ : state) {
        y = y >= maxY ? 0 : std::min(maxY, y + kHeight);
        table->setContentOffset(ui::Point{0, y});
        peak = std::max(peak, table->realisedCellCount());
        const std::size_t visible = table->visibleCells().size();
        benchmark::DoNotOptimize(visible);
        if (!bench::requireWork(state, visible > 0, "a step showed no cells")) break;
    }
    state.counters["cellsCreated"] = static_cast<double>(source->created);
    state.counters["peakRealised"] = static_cast<double>(peak);
    state.counters["cellsRequested"] = benchmark::Counter(static_cast<double>(table->cellsRequested()),
                                                          benchmark::Counter::kAvgIterations);
    state.counters["rssGrowthKB"] = static_cast<double>(residentKB() - rssBefore);
}
void BM_TableScrollByScreens(benchmark::State& state) { scrollByScreens<Source>(state); }
BENCHMARK(BM_TableScrollByScreens);
void BM_TableScrollByScreensBareCells(benchmark::State& state) { scrollByScreens<BareSource>(state); }
BENCHMARK(BM_TableScrollByScreensBareCells);

// Baseline: the same steps as bare arithmetic over a vector of row offsets.
void BM_BaselineRowRects(benchmark::State& state) {
    std::vector<double> starts(kRows);
    for (int i = 0; i < kRows; ++i) starts[static_cast<std::size_t>(i)] = i * kRowHeight;
    double maxY = kRows * kRowHeight - kHeight;
    double y = 0;
    std::vector<ui::Rect> rects;
    for (auto _ : state) {
        y = y >= maxY ? 0 : std::min(maxY, y + kHeight);
        rects.clear();
        auto it = std::upper_bound(starts.begin(), starts.end(), y);
        std::size_t row = it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin()) - 1;
        for (; row < starts.size() && starts[row] < y + kHeight; ++row)
            rects.push_back(ui::Rect{0, starts[row], kWidth, kRowHeight});
        benchmark::DoNotOptimize(rects.data());
        if (!bench::requireWork(state, !rects.empty(), "a step placed no rows")) break;
    }
}
BENCHMARK(BM_BaselineRowRects);

}  // namespace
