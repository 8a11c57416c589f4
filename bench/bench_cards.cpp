// A 1,000-record page of the card list, from the reply's JSON text to the first drawn frame
// (320 x 568 points at scale 2). Each iteration makes a new card list screen, hands it the parsed
// reply, lays its table out and draws the screen once. The counters show that only the visible
// cards become cells (cellsRequested per iteration stays near one screenful, not 1,000).
// Baseline in the same run: the same JSON text parsed, every record's card height worked out by
// plain arithmetic from its field styles, the visible cards built as bare views with one label per
// field, and the same screen size drawn.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/List/Card/AListController.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Base/Value.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "bench/DataRoot.h"
#include "bench/grid_baseline.h"

namespace {

using base::Value;

constexpr int kRecords = 1000;
constexpr double kWidth = 320, kHeight = 568, kScale = 2;

// The data root of these benchmarks, removed at exit.
void setUpOnce() {
    static const bool done = [] {
        bench::useNewDataRoot("dravik-bench-cards");
        DKUserDefaults::resetInstanceForTesting();
        return true;
    }();
    (void)done;
}

// Field name, width in per cent of the card's line, font size in layout units.
struct Field {
    const char* name;
    int width;
    double fontSize;
};
constexpr Field kFields[] = {
    {"customer", 65, 12}, {"date", 35, 10.5}, {"subject", 100, 10.5}, {"contact", 50, 10.5}, {"status", 50, 10.5},
};

Value listLayout() {
    Value items = Value::array();
    for (const Field& f : kFields)
        items.push_back(Value{{"fld", {{"name", f.name}, {"type", "A"}, {"lbl", f.name}}}, {"v", true}});
    return Value{{"lbl", "拜访计划"}, {"style", "3"}, {"csty", {{"scroll2page", 0}}}, {"item", items}};
}

const std::string& replyText() {
    static const std::string text = [] {
        Value rows = Value::array();
        for (int i = 0; i < kRecords; ++i) {
            Value data = Value::object();
            for (const Field& f : kFields)
                data[f.name] = Value{{"value", std::string(f.name) + " 第" + std::to_string(i) + "条"},
                                     {"style", {{"width", f.width}, {"font_size", f.fontSize}}}};
            rows.push_back(Value{{"key", "V" + std::to_string(i)}, {"data", data}});
        }
        return base::toJson(Value{{"rl", rows}, {"tp", 1}});
    }();
    return text;
}

void BM_CardListPageToFirstFrame(benchmark::State& state) {
    setUpOnce();
    const Value layout = listLayout();
    const std::string& text = replyText();
    std::size_t requested = 0, realised = 0;
    for (auto _ : state) {
        auto screen = AListController::initWithStyle(0);
        screen->setListLayout(layout);
        auto root = screen->view();
        root->setFrame(ui::Rect{0, 0, kWidth, kHeight});
        screen->takeDataFromServer(base::parseJson(text));
        gfx::Bitmap frame = paint::render(*root, kScale);
        benchmark::DoNotOptimize(frame.data());
        requested += screen->tableview()->cellsRequested();
        realised = screen->tableview()->realisedCellCount();
        if (!bench::requireWork(state, realised > 0, "the list realised no cards")) break;
    }
    state.counters["cellsRequested"] =
        benchmark::Counter(static_cast<double>(requested), benchmark::Counter::kAvgIterations);
    state.counters["cellsRealised"] = static_cast<double>(realised);
}
BENCHMARK(BM_CardListPageToFirstFrame)->Unit(benchmark::kMillisecond);

Value pageOf(int records) {
    Value rows = Value::array();
    for (int i = 0; i < records; ++i) {
        Value data = Value::object();
        for (const Field& f : kFields)
            data[f.name] = Value{{"value", std::string(f.name) + " 第" + std::to_string(i) + "条"},
                                 {"style", {{"width", f.width}, {"font_size", f.fontSize}}}};
        rows.push_back(Value{{"key", "V" + std::to_string(i)}, {"data", data}});
    }
    return Value{{"rl", rows}, {"tp", 1}};
}

const std::string& replyTextOfRows(int rows) {
    static std::map<int, std::string> texts;
    auto it = texts.find(rows);
    if (it == texts.end()) it = texts.emplace(rows, bench::replyTextOf(pageOf(rows))).first;
    return it->second;
}

// From the reply's text: a page of 1,000, 10,000 or 100,000 cards decoded, handed to the card list
// and drawn once, against decoding the same text alone (with the heap each holds).
void BM_CardListReplyToFirstFrame(benchmark::State& state) {
    setUpOnce();
    const Value layout = listLayout();
    bench::replyToFirstFrame(
        state, replyTextOfRows(static_cast<int>(state.range(0))),
        [&layout](Value&& res) {
            auto screen = AListController::initWithStyle(0);
            screen->setListLayout(layout);
            screen->view()->setFrame(ui::Rect{0, 0, kWidth, kHeight});
            screen->takeDataFromServer(std::move(res));
            return screen;
        },
        [](AListController& screen) { return paint::render(*screen.view(), kScale); },
        [](AListController& screen) { return screen.tableview()->realisedCellCount() > 0; });
}
BENCHMARK(BM_CardListReplyToFirstFrame)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CardListDecodeReplyAlone(benchmark::State& state) {
    setUpOnce();
    bench::decodeReplyAlone(state, replyTextOfRows(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CardListDecodeReplyAlone)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Baseline: the same page without the client's layers.
void BM_BaselineCardPageToFirstFrame(benchmark::State& state) {
    setUpOnce();
    const std::string& text = replyText();
    const double lineWidth = kWidth - 30;
    for (auto _ : state) {
        Value reply = base::parseJson(text);
        const Value& rows = reply["rl"];
        std::vector<double> heights;
        heights.reserve(rows.size());
        for (const Value& row : rows) {
            double used = 0, line = 0, height = 0;
            for (const Field& f : kFields) {
                const Value& style = row["data"][f.name]["style"];
                const double h = style["font_size"].get<double>() / 0.75 + 6;
                used += lineWidth * style["width"].get<double>() / 100;
                line = std::max(line, h);
                if (used >= lineWidth) {
                    height += line;
                    used = line = 0;
                }
            }
            heights.push_back(height + line + 12);
        }
        auto root = ui::View::create(ui::Rect{0, 0, kWidth, kHeight});
        root->setBackgroundColor(ui::Color::whiteColor());
        std::size_t shown = 0;
        double y = 64;
        for (std::size_t r = 0; r < rows.size() && y < kHeight; ++r) {
            auto card = ui::View::create(ui::Rect{0, y, kWidth, heights[r]});
            card->setBackgroundColor(ui::Color::rgba(0.93, 0.96, 0.99));
            double x = 10, top = 6;
            for (const Field& f : kFields) {
                const double w = lineWidth * f.width / 100;
                auto label = ui::Label::create(ui::Rect{x, top, w, 20});
                label->setFont(ui::Font::system(f.fontSize / 0.75));
                const std::string& text = rows[r]["data"][f.name]["value"].get_ref<const std::string&>();
                shown += text.empty() ? 0 : 1;
                label->setText(text);
                card->addSubview(label);
                x += w;
                if (x >= lineWidth) {
                    x = 10;
                    top += 22;
                }
            }
            root->addSubview(card);
            y += heights[r];
        }
        gfx::Bitmap frame = paint::render(*root, kScale);
        benchmark::DoNotOptimize(frame.data());
        if (!bench::requireWork(state, shown > 0, "no card was drawn")) break;
    }
}
BENCHMARK(BM_BaselineCardPageToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
