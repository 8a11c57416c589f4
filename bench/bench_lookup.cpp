// The grid lookup: a 1,000-row lookup page built into the lookup screen (a multi-select field
// with a few keys already chosen) up to its first drawn frame.
//
// Baseline in the same run: the list benchmark's bare baseline — a plain view tree holding labels
// for the rows that show on screen (texts read straight from the records), drawn at the same
// size. The counter shows that the grid realises only the rows near the visible part.
#include <benchmark/benchmark.h>

#include <map>

#include <memory>
#include <string>

#include "Classes/MainUI/UIController/List/Lookup/LookupController.h"
#include "Platform/Base/Log.h"
#include "Platform/Paint/Render.h"
#include "bench/grid_baseline.h"
#include "testing/TestApp.h"

namespace {

using base::Value;

constexpr double kWidth = 320, kHeight = 568;

const char* kFields[] = {"name", "city", "phone", "amount", "date"};
const char* kTypes[] = {"A", "A", "A", "E", "C"};
const char* kLabels[] = {"客户名称", "城市", "电话", "欠款", "开始合作"};

Value layout() {
    Value items = Value::array();
    for (int f = 0; f < 5; ++f)
        items.push_back({{"v", true}, {"fld", {{"name", kFields[f]}, {"type", kTypes[f]}, {"lbl", kLabels[f]}, {"lng", 8}}}});
    return Value{{"lbl", "选择客户"}, {"layout", "lookup"}, {"csty", {{"scroll2page", 0}}}, {"item", items}};
}

Value reply(int rows) {
    const char* cities[] = {"南平", "武夷山", "建瓯", "福州", "厦门"};
    Value rl = Value::array();
    for (int r = 0; r < rows; ++r) {
        Value data = Value::object();
        data["name"] = {{"value", "客户" + std::to_string(r % 97) + "有限公司"}};
        data["city"] = {{"value", cities[r % 5]}};
        data["phone"] = {{"value", "0599-" + std::to_string(2300000 + r)}};
        data["amount"] = {{"value", std::to_string(1000 + r * 37 % 9000) + ".50"}};
        data["date"] = {{"value", "2026-12-" + std::to_string(10 + r % 18)}};
        rl.push_back({{"key", "C" + std::to_string(r)}, {"desc", "客户" + std::to_string(r)}, {"data", std::move(data)}});
    }
    return Value{{"rl", rl}, {"tp", 1}};
}

// The reply of a 1,000-row page: the lookup takes it, builds its grid with the ticks of the
// field's value and is drawn once.
std::shared_ptr<LookupController> customerLookup() {
    auto lookup = LookupController::create();
    lookup->setFieldData(Value{{"value", "C1,C3,C998"}, {"lbl", "客户1,客户3,客户998"}});
    lookup->setField(Value{{"name", "customer"}, {"type", "U"}});
    lookup->setFieldName("customer");
    lookup->setDataObjectName("Customer");
    lookup->setListLayout(layout());
    lookup->setQueryFilter(Value::array());
    lookup->setPage(1);
    lookup->view()->setFrame(ui::Rect{0, 0, kWidth, kHeight});
    return lookup;
}

// The reply is moved in, as the request layer hands it over; the copy each iteration needs is made
// outside the timing.
void BM_LookupGridPage1000ToFirstFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    const Value page = reply(1000);
    Value next = page;
    std::size_t realised = 0;
    for (auto _ : state) {
        auto lookup = customerLookup();
        lookup->takeDataFromServer(std::move(next));
        gfx::Bitmap frame = paint::render(*lookup->view(), 1);
        benchmark::DoNotOptimize(frame);
        realised = lookup->lookupCell()->realisedRows().end - lookup->lookupCell()->realisedRows().first;
        state.PauseTiming();
        next = page;
        state.ResumeTiming();
        if (!bench::requireWork(state, realised > 0, "the grid realised no rows")) break;
    }
    state.counters["realisedRows"] = static_cast<double>(realised);
}
BENCHMARK(BM_LookupGridPage1000ToFirstFrame)->Unit(benchmark::kMillisecond);

const std::string& replyTextOfRows(int rows) {
    static std::map<int, std::string> texts;
    auto it = texts.find(rows);
    if (it == texts.end()) it = texts.emplace(rows, bench::replyTextOf(reply(rows))).first;
    return it->second;
}

// From the reply's text: a page of 1,000, 10,000 or 100,000 rows decoded, handed to the lookup and
// drawn once, against decoding the same text alone (with the heap each holds).
void BM_LookupReplyToFirstFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    bench::replyToFirstFrame(
        state, replyTextOfRows(static_cast<int>(state.range(0))),
        [](Value&& res) {
            auto lookup = customerLookup();
            lookup->takeDataFromServer(std::move(res));
            return lookup;
        },
        [](LookupController& lookup) { return paint::render(*lookup.view(), 1); },
        [](LookupController& lookup) {
            return lookup.lookupCell() && lookup.lookupCell()->realisedRows().end > lookup.lookupCell()->realisedRows().first;
        });
}
BENCHMARK(BM_LookupReplyToFirstFrame)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LookupDecodeReplyAlone(benchmark::State& state) {
    bench::decodeReplyAlone(state, replyTextOfRows(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LookupDecodeReplyAlone)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The bare baseline of the grid list's benchmark: labels for the rows on screen, their texts read
// from the same records, in a plain view of the screen's size, drawn once.
void BM_LookupBaselinePage1000ToFirstFrame(benchmark::State& state) {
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
BENCHMARK(BM_LookupBaselinePage1000ToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
