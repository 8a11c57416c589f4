// The grid list: a 1,000-row page built into the grid screen up to its first drawn frame, and a
// 10,000-row scroll-mode list scrolled end to end, one pane height per step.
//
// From the reply's text: pages of 1,000, 10,000 and 100,000 rows (the argument) decoded, handed to
// the grid screen and drawn once, against decoding the same text alone; the counters compare the
// heap the open list holds with the heap of the decoded reply.
//
// Baselines in the same run: for the page, a plain view tree holding labels for the rows that
// show on screen (texts read straight from the records), drawn at the same size; for the
// scrolling, a loop that works out the visible rows of each step and their cell rectangles,
// without views. The counters show that the grid realises O(visible rows) and that resident
// memory stays flat while scrolling.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "Classes/MainUI/UIController/List/Grid/ListController.h"
#include "Platform/Base/Log.h"
#include "Platform/Paint/Render.h"
#include "bench/grid_baseline.h"
#include "testing/TestApp.h"

namespace {

using base::Value;

constexpr double kWidth = 320, kHeight = 568;

long residentKB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

const char* kFields[] = {"no", "customer", "city", "amount", "date"};
const char* kTypes[] = {"A", "A", "A", "E", "C"};
const char* kLabels[] = {"订单号", "客户", "城市", "金额", "日期"};

Value layout(bool scroll) {
    Value items = Value::array();
    for (int f = 0; f < 5; ++f)
        items.push_back({{"v", true}, {"fld", {{"name", kFields[f]}, {"type", kTypes[f]}, {"lbl", kLabels[f]}, {"lng", 8}}}});
    return Value{{"lbl", "订单"}, {"csty", {{"scroll2page", scroll ? 1 : 0}, {"firstcolumn", 1}}}, {"item", items}};
}

Value reply(int rows) {
    const char* cities[] = {"南平", "武夷山", "建瓯", "福州", "厦门"};
    Value rl = Value::array();
    for (int r = 0; r < rows; ++r) {
        Value data = Value::object();
        data["no"] = {{"value", "SO" + std::to_string(100000 + r)}};
        data["customer"] = {{"value", "客户" + std::to_string(r % 97) + "有限公司"}};
        data["city"] = {{"value", cities[r % 5]}};
        data["amount"] = {{"value", std::to_string(1000 + r * 37 % 9000) + ".50"}};
        data["date"] = {{"value", "2026-12-" + std::to_string(10 + r % 18)}};
        rl.push_back({{"key", "k" + std::to_string(r)}, {"data", std::move(data)}, {"btn", Value::array()}});
    }
    return Value{{"rl", rl}, {"tp", 1}};
}

std::shared_ptr<ListController> gridScreen(bool scroll) {
    auto list = ListController::create();
    list->setDataObjectName("SalesOrder");
    list->setLayoutName("list");
    list->setListLayout(layout(scroll));
    list->setPage(1);
    list->view()->setFrame(ui::Rect{0, 0, kWidth, kHeight});
    return list;
}

// The reply of a 1,000-row page: the screen takes it, builds its grid and is drawn once. The reply
// is handed over as the request layer hands it, moved in; the copy each iteration needs is made
// outside the timing.
void BM_ListGridPage1000ToFirstFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    const Value page = reply(1000);
    Value next = page;
    std::size_t realised = 0;
    for (auto _ : state) {
        auto list = gridScreen(false);
        list->takeDataFromServer(std::move(next));
        gfx::Bitmap frame = paint::render(*list->view(), 1);
        benchmark::DoNotOptimize(frame);
        realised = list->listCell()->realisedRows().end - list->listCell()->realisedRows().first;
        state.PauseTiming();
        next = page;
        state.ResumeTiming();
        if (!bench::requireWork(state, realised > 0, "the grid realised no rows")) break;
    }
    state.counters["realisedRows"] = static_cast<double>(realised);
}
BENCHMARK(BM_ListGridPage1000ToFirstFrame)->Unit(benchmark::kMillisecond);

// The bare baseline: labels for the rows on screen, their texts read from the same records, in
// a plain view of the screen's size, drawn once.
void BM_ListBaselinePage1000ToFirstFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    const Value page = reply(1000);
    for (auto _ : state) {
        std::size_t shown = 0;
        gfx::Bitmap frame = bench::drawLabelRows(page, kFields, kWidth, kHeight, shown);
        benchmark::DoNotOptimize(frame);
        if (!bench::requireWork(state, shown > 0, "no row was drawn")) break;
    }
}
BENCHMARK(BM_ListBaselinePage1000ToFirstFrame)->Unit(benchmark::kMillisecond);

const std::string& replyTextOfRows(int rows) {
    static std::map<int, std::string> texts;
    auto it = texts.find(rows);
    if (it == texts.end()) it = texts.emplace(rows, bench::replyTextOf(reply(rows))).first;
    return it->second;
}

void BM_ListReplyToFirstFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    const std::string& text = replyTextOfRows(static_cast<int>(state.range(0)));
    bench::replyToFirstFrame(
        state, text,
        [](Value&& res) {
            auto list = gridScreen(false);
            list->takeDataFromServer(std::move(res));
            return list;
        },
        [](ListController& list) { return paint::render(*list.view(), 1); },
        [](ListController& list) {
            return list.listCell() && list.listCell()->realisedRows().end > list.listCell()->realisedRows().first;
        });
}
BENCHMARK(BM_ListReplyToFirstFrame)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ListDecodeReplyAlone(benchmark::State& state) {
    bench::decodeReplyAlone(state, replyTextOfRows(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ListDecodeReplyAlone)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A 10,000-row scroll-mode list scrolled one pane height per step; at the end it jumps back to
// the top and goes on.
void BM_ListGridScroll10000(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    auto list = gridScreen(true);
    list->getDataFromServerSuccess(reply(10000));
    auto grid = list->listCell();
    auto pane = grid->vLeft();
    const double step = pane->bounds().height();
    const double maxY = pane->contentSize().height - step;
    if (!bench::requireWork(state, maxY > 0, "the list has nothing to scroll")) return;
    const long rssBefore = residentKB();
    std::size_t peak = 0;
    double y = 0;
    for (auto _ : state) {
        y = y >= maxY ? 0 : std::min(maxY, y + step);
        pane->setContentOffset(ui::Point{0, y});
        const auto rows = grid->realisedRows();
        peak = std::max(peak, rows.end - rows.first);
        benchmark::DoNotOptimize(rows);
        if (!bench::requireWork(state, rows.end > rows.first, "a step realised no rows")) break;
    }
    state.counters["peakRealisedRows"] = static_cast<double>(peak);
    state.counters["rssGrowthKB"] = static_cast<double>(residentKB() - rssBefore);
}
BENCHMARK(BM_ListGridScroll10000)->Unit(benchmark::kMicrosecond);

// The bare baseline: the visible rows of each step and their cell rectangles, no views.
void BM_ListBaselineScroll10000(benchmark::State& state) {
    const grid::GridGeometry g =
        grid::layoutDataGrid(ui::Size{kWidth, kHeight - 64}, {"110", "120", "80", "90", "100"}, true, false, 10000);
    const double step = g.vLeft.height();
    const double maxY = g.contentHeight - step;
    double y = 0;
    for (auto _ : state) {
        y = y >= maxY ? 0 : std::min(maxY, y + step);
        const grid::RowRange rows = grid::visibleRows(y, step, 10000);
        double sum = 0;
        for (std::size_t r = rows.first; r < rows.end; ++r)
            for (std::size_t c = 0; c < g.columnCount(); ++c) sum += grid::textCellRects(g, r, c).text.width();
        benchmark::DoNotOptimize(sum);
        if (!bench::requireWork(state, sum > 0, "a step placed no cells")) break;
    }
}
BENCHMARK(BM_ListBaselineScroll10000)->Unit(benchmark::kMicrosecond);

}  // namespace
