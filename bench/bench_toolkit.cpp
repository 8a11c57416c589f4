// The layout toolkit: pinyin initials over mixed text, and the card layout of a page of records.
#include <benchmark/benchmark.h>

#include <string>

#include "Classes/Core/DKUIToolkit.h"
#include "Platform/Base/Value.h"
#include "bench/WorkDone.h"

namespace {

// About 1 MB of text as list columns hold it: Chinese names and words mixed with letters, digits
// and punctuation.
const std::string& mixedText() {
    static const std::string text = [] {
        const char* pieces[] = {"张三丰", " ", "Order-2026-", "北京市朝阳区", "12345", "，", "客户管理",
                                "abcXYZ", "松溪工坊", "(备注)", "李", "王五", "report.pdf", "电话：", "138"};
        std::string out;
        for (std::size_t i = 0; out.size() < (1u << 20); ++i) out += pieces[i % std::size(pieces)];
        return out;
    }();
    return text;
}

void BM_ToolkitPinyinInitials1MB(benchmark::State& state) {
    const std::string& text = mixedText();
    for (auto _ : state) {
        const std::string initials = DKUIToolkit::getChineseSpell(text);
        if (!bench::requireWork(state, !initials.empty(), "no initials")) break;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ToolkitPinyinInitials1MB)->Unit(benchmark::kMillisecond);

// The bare baseline: one pass over the same bytes that only classifies them (ASCII or not).
void BM_ToolkitPinyinBaselineByteScan1MB(benchmark::State& state) {
    const std::string& text = mixedText();
    for (auto _ : state) {
        std::size_t ascii = 0;
        for (unsigned char c : text) ascii += c < 0x80;
        if (!bench::requireWork(state, ascii > 0, "nothing was read")) break;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ToolkitPinyinBaselineByteScan1MB)->Unit(benchmark::kMillisecond);

// A card layout of eight fields (two to a line, a long remark, a picture) and 1,000 records.
struct CardPage {
    base::Value layout = {{"item", base::Value::array()}};
    base::Value rows = base::Value::array();
    CardPage() {
        const char* types[] = {"T", "T", "N", "D", "T", "T", "A", "T"};
        const double widths[] = {50, 50, 50, 50, 100, 30, 100, 70};
        for (int f = 0; f < 8; ++f)
            layout["item"].push_back({{"v", true}, {"fld", {{"name", "f" + std::to_string(f)}, {"type", types[f]}}}});
        for (int r = 0; r < 1000; ++r) {
            base::Value data = base::Value::object();
            for (int f = 0; f < 8; ++f)
                data["f" + std::to_string(f)] = {{"value", "值" + std::to_string(r * 8 + f)},
                                                 {"style", {{"width", widths[f]}, {"font_size", "14"}}}};
            rows.push_back({{"key", "k" + std::to_string(r)}, {"data", std::move(data)}});
        }
    }
};

// The page laid out as a card list lays it out: every record's card at once.
void BM_ToolkitCardLayout1000Records(benchmark::State& state) {
    static const CardPage page;
    for (auto _ : state) {
        const auto cards = DKUIToolkit::cardEntriesOfRows(page.layout, page.rows, 320);
        if (!bench::requireWork(state, cards.rowCount() == 1000, "not every record was laid out")) break;
    }
}
BENCHMARK(BM_ToolkitCardLayout1000Records)->Unit(benchmark::kMillisecond);

// Each record on its own, answered as dictionaries.
void BM_ToolkitCardLayoutAsDictionaries1000Records(benchmark::State& state) {
    static const CardPage page;
    for (auto _ : state) {
        std::size_t entries = 0;
        for (int r = 0; r < 1000; ++r)
            entries += DKUIToolkit::getAListInfo_listData_rowIndex_cellWidth(page.layout, page.rows, r, 320).size();
        if (!bench::requireWork(state, entries > 0, "no record was laid out")) break;
    }
}
BENCHMARK(BM_ToolkitCardLayoutAsDictionaries1000Records)->Unit(benchmark::kMillisecond);

// The bare baseline: reading each record's eight field values, as any layout must.
void BM_ToolkitCardBaselineReadFields1000Records(benchmark::State& state) {
    static const CardPage page;
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& row : page.rows)
            for (const auto& [name, field] : row["data"].items()) bytes += field["value"].get_ref<const std::string&>().size();
        if (!bench::requireWork(state, bytes > 0, "no field was read")) break;
    }
}
BENCHMARK(BM_ToolkitCardBaselineReadFields1000Records)->Unit(benchmark::kMillisecond);

// What the entries alone cost: 8,000 dictionaries of the card entry's thirteen members, built and
// dropped, with no look-up at all.
void BM_ToolkitCardBaselineBuildEntries1000Records(benchmark::State& state) {
    for (auto _ : state) {
        for (int r = 0; r < 1000; ++r) {
            base::Value entries = base::Value::array();
            for (int f = 0; f < 8; ++f) {
                base::Value entry = base::Value::object();
                auto& m = entry.get_ref<base::Value::object_t&>();
                for (const char* key : {"cellHeight", "fieldHeight", "fieldOrder", "fieldType", "fieldWidth", "fontAlign",
                                        "fontColor", "fontSize", "fontStyle", "key", "row", "startY", "value"})
                    m.emplace_hint(m.end(), key, base::Value(1.5));
                entries.push_back(std::move(entry));
            }
            benchmark::DoNotOptimize(entries);
        }
    }
}
BENCHMARK(BM_ToolkitCardBaselineBuildEntries1000Records)->Unit(benchmark::kMillisecond);

}  // namespace
