// Overhead of the base layer against bare baselines measured in the same run:
// - the run loop's posted calls (posted on the loop's own thread, as the client's are) against
//   calling the same std::function objects from a vector;
// - decoding a list reply and reading every field through the safe accessors against a bare parse.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Base/RunLoop.h"
#include "Platform/Base/Value.h"
#include "bench/WorkDone.h"

namespace {

constexpr int kCalls = 1'000'000;

void RunLoopPostAndDrain(benchmark::State& state) {
    base::RunLoop loop;
    loop.drain();  // the loop runs on this thread, as the client's does on its main thread
    long counter = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) loop.post([&counter] { ++counter; });
        loop.drain();
    }
    bench::requireWork(state, counter == static_cast<long>(state.iterations()) * kCalls, "not every posted call ran");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(RunLoopPostAndDrain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Baseline: the same std::function objects put in a vector and called in order.
void PlainFunctionVector(benchmark::State& state) {
    std::vector<std::function<void()>> calls;
    long counter = 0;
    for (auto _ : state) {
        calls.clear();
        for (int i = 0; i < kCalls; ++i) calls.emplace_back([&counter] { ++counter; });
        for (auto& fn : calls) fn();
        benchmark::ClobberMemory();
    }
    bench::requireWork(state, counter == static_cast<long>(state.iterations()) * kCalls, "not every call ran");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(PlainFunctionVector)->Unit(benchmark::kMillisecond)->MinTime(2.0);

const char* const kFields[] = {"id",     "code",   "name",   "spec",  "unit",  "qty",
                               "price",  "amount", "dept",   "owner", "date",  "checked"};

// A list reply of 1,000 rows, 12 fields each, every field {"value": ..., "lbl": ...}.
const std::string& listReply() {
    static const std::string text = [] {
        base::Value rows = base::Value::array();
        for (int r = 0; r < 1000; ++r) {
            base::Value row = base::Value::object();
            for (int f = 0; f < 12; ++f) {
                base::Value field = base::Value::object();
                switch (f % 4) {
                    case 0: field["value"] = r * 100 + f; break;
                    case 1: field["value"] = "物料编码-" + std::to_string(r) + "-" + std::to_string(f); break;
                    case 2: field["value"] = r * 1.25 + f; break;
                    default: field["value"] = (r + f) % 2 == 0 ? "Y" : "N"; break;
                }
                field["lbl"] = std::string("字段") + kFields[f];
                row[kFields[f]] = std::move(field);
            }
            rows.push_back(std::move(row));
        }
        base::Value reply = {{"code", 0}, {"msg", ""}, {"res", {{"rows", std::move(rows)}, {"total", 1000}}}};
        return reply.dump();
    }();
    return text;
}

void ListReplyDecodeAndWalk(benchmark::State& state) {
    const std::string& text = listReply();
    for (auto _ : state) {
        base::Value reply = base::parseJson(text);
        std::size_t chars = 0;
        int flags = 0;
        if (base::intAt(reply, "code", -1) == 0) {
            const base::Value* res = base::dictAt(reply, "res");
            const base::Value* rows = res ? base::arrayAt(*res, "rows") : nullptr;
            for (std::size_t r = 0; rows && r < rows->size(); ++r) {
                const base::Value* row = base::element(*rows, r);
                for (const char* name : kFields) {
                    const base::Value* field = base::dictAt(*row, name);
                    if (!field) continue;
                    chars += base::textAt(*field, "value").size();
                    chars += base::textAt(*field, "lbl").size();
                    if (const base::Value* v = base::member(*field, "value")) flags += base::boolValue(*v);
                }
            }
        }
        benchmark::DoNotOptimize(flags);
        if (!bench::requireWork(state, chars > 0, "no field was read")) break;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(ListReplyDecodeAndWalk)->Unit(benchmark::kMillisecond);

// Baseline: a bare parse of the same text.
void ListReplyBareParse(benchmark::State& state) {
    const std::string& text = listReply();
    for (auto _ : state) {
        nlohmann::json reply = nlohmann::json::parse(text);
        if (!bench::requireWork(state, reply.is_object() && !reply["res"]["rows"].empty(), "the reply was not read")) break;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(ListReplyBareParse)->Unit(benchmark::kMillisecond);

}  // namespace
