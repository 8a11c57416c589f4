#pragma once
// The bare baseline the grid benchmarks (list and lookup) measure their first frame against:
// labels for the rows that show on screen, five columns of the widths below, their texts read
// straight from the records' fields, in a plain view of the screen's size, drawn once.
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"
#include "bench/WorkDone.h"

namespace bench {

// Bytes the allocator has handed out and not had back (the heap in use, mapped blocks included).
inline double heapInUse() {
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// Whether a decoded reply holds the rows of its page.
inline bool holdsRows(const base::Value& tree) {
    const base::Value* res = base::dictAt(tree, "res");
    const base::Value* rows = res ? base::arrayAt(*res, "rl") : nullptr;
    return rows && !rows->empty();
}

// The bare baseline of a screen's first frame: the servlet's reply text decoded by the JSON library
// alone (not through base::parseJson, whose depth check is the client's own cost). Its counter
// "parseMB" is the heap the decoded tree takes.
inline void decodeReplyAlone(benchmark::State& state, const std::string& text) {
    double parsed = 0;
    {
        const double before = heapInUse();
        base::Value tree = base::Value::parse(text);
        parsed = heapInUse() - before;
        if (!requireWork(state, holdsRows(tree), "the reply holds no rows")) return;
    }
    for (auto _ : state) {
        base::Value tree = base::Value::parse(text);
        benchmark::DoNotOptimize(tree);
    }
    state.counters["parseMB"] = parsed / 1e6;
}

// Settles what the allocator owes for the blocks just freed, so that the side of a comparison that
// freed them pays for it. glibc keeps small freed blocks aside and merges them only when a larger
// block is next asked for (or a large one is freed): a decoded tree freed at the end of one side
// would otherwise be merged inside whichever side allocates next, half the time the other one.
inline void settleFreedBlocks() {
    void* larger = std::malloc(4096);
    benchmark::DoNotOptimize(larger);
    std::free(larger);
}

// The median of `v` (0 for none).
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// A screen's first frame from the reply text: `open(reply)` makes the screen, hands it the decoded
// reply's "res" and answers it; `draw(screen)` draws its first frame, after which `shown(screen)`
// tells whether it shows the page's rows. The counters give the heap the open screen holds against
// the heap of the decoded reply alone ("memoryRatio").
template <class Open, class Draw, class Shown>
void replyToFirstFrame(benchmark::State& state, const std::string& text, Open open, Draw draw, Shown shown) {
    double parsed = 0, held = 0;
    {
        const double before = heapInUse();
        base::Value tree = base::parseJson(text);
        parsed = heapInUse() - before;
    }
    {
        const double before = heapInUse();
        base::Value tree = base::parseJson(text);
        if (!requireWork(state, holdsRows(tree), "the reply holds no rows")) return;
        auto screen = open(std::move(tree["res"]));
        tree = base::Value();
        { auto frame = draw(*screen); benchmark::DoNotOptimize(frame); }
        held = heapInUse() - before;
        if (!requireWork(state, shown(*screen), "the screen shows no rows")) return;
    }
    // Each iteration also decodes the same text alone (as decodeReplyAlone does), before the
    // first frame and after it in turn: on a shared machine the speed drifts from one benchmark
    // to the next, and the counters compare the two medians of this run ("ratio"). Each side
    // settles the blocks it freed before its clock stops (settleFreedBlocks).
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); };
    auto decodeAlone = [&] {
        const auto start = Clock::now();
        {
            base::Value tree = base::Value::parse(text);
            benchmark::DoNotOptimize(tree);
        }
        settleFreedBlocks();
        return seconds(start);
    };
    std::vector<double> frames, decodes;
    bool decodeFirst = true;
    for (auto _ : state) {
        double bare = decodeFirst ? decodeAlone() : 0;
        const auto start = Clock::now();
        {
            base::Value tree = base::parseJson(text);
            auto screen = open(std::move(tree["res"]));
            auto frame = draw(*screen);
            benchmark::DoNotOptimize(frame);
        }
        settleFreedBlocks();
        const double ours = seconds(start);
        if (!decodeFirst) bare = decodeAlone();
        decodeFirst = !decodeFirst;
        state.SetIterationTime(ours);
        frames.push_back(ours);
        decodes.push_back(bare);
    }
    const double frame = median(frames), decode = median(decodes);
    state.counters["heldMB"] = held / 1e6;
    state.counters["memoryRatio"] = parsed > 0 ? held / parsed : 0;
    state.counters["firstFrameMs"] = frame * 1e3;
    state.counters["decodeMs"] = decode * 1e3;
    state.counters["ratio"] = decode > 0 ? frame / decode : 0;
}

// The servlet's whole reply around a page: {"code": "0", "msg": "", "res": page}.
inline std::string replyTextOf(const base::Value& page) {
    return base::toJson(base::Value{{"code", "0"}, {"msg", ""}, {"res", page}});
}

// Draws the baseline's frame; `shown` is set to the number of labels given a text.
inline gfx::Bitmap drawLabelRows(const base::Value& page, const char* const (&fields)[5], double width, double height,
                                 std::size_t& shown) {
    static constexpr double kColumnWidth[] = {110, 120, 80, 90, 100};
    auto root = ui::View::create(ui::Rect{0, 0, width, height});
    root->setBackgroundColor(ui::Color::whiteColor());
    const int visible = static_cast<int>((height - 104) / 40) + 1;
    shown = 0;
    for (int r = 0; r < visible; ++r) {
        double x = 0;
        for (int f = 0; f < 5; ++f) {
            auto label = ui::Label::create(ui::Rect{x + 5, 104 + r * 40.0, kColumnWidth[f] - 11, 39});
            label->setFont(ui::Font::system(16));
            const std::string text = base::textAt(page["rl"][r]["data"][fields[f]], "value");
            shown += text.empty() ? 0 : 1;
            label->setText(text);
            root->addSubview(label);
            x += kColumnWidth[f];
        }
    }
    return paint::render(*root, 1);
}

}  // namespace bench
