// The query form: a list layout of 200 query fields (text, number ranges, dates, options,
// switches, relations) opened up to its first drawn frame: the rows built from the layout, the
// values in force read from a filter, the visible cells made and filled, the screen drawn once.
//
// Baseline in the same run: a plain view of the screen's size with a caption, a mode and a value
// label for each row that shows on screen (texts read straight from the layout), drawn once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes/MainUI/UIController/Form/Query/QueryController.h"
#include "Platform/Base/Log.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Label.h"
#include "bench/WorkDone.h"
#include "testing/TestApp.h"

namespace {

using base::Value;

constexpr double kWidth = 320, kHeight = 568;
constexpr int kFields = 200;

// Field i: its type and query mode cycle through the kinds the form shows.
Value layout() {
    static const char* types[] = {"A", "E", "C", "H", "B", "A", "D", "I"};
    static const char* modes[] = {"2", "3", "3", "1", "1", "1", "4", "5"};
    Value items = Value::array();
    for (int i = 0; i < kFields; ++i) {
        const int k = i % 8;
        Value item{{"v", true},
                   {"qmode", modes[k]},
                   {"fld", {{"name", "f" + std::to_string(i)}, {"type", types[k]}, {"lbl", "字段" + std::to_string(i)}}}};
        if (k == 3 || k == 7)
            item["fld"]["so"] = Value{{"list", {{{"v", "1"}, {"t", "新建"}}, {{"v", "2"}, {"t", "完成"}}}}};
        if (k == 5) item["rfld"] = Value{{"name", "city"}, {"type", "A"}, {"lbl", "城市"}};
        items.push_back(std::move(item));
    }
    return Value{{"lbl", "订单"}, {"item", items}};
}

Value filter() {
    return Value::array({{{"fld", "f0"}, {"type", "2"}, {"value", "茶"}}, {{"fld", "f1"}, {"type", "3"}, {"value", "10"}},
                         {{"fld", "city"}, {"rfld", "f5"}, {"type", "1"}, {"value", "松溪"}}});
}

void BM_QueryForm200FieldsToFirstFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    const Value list = layout();
    const Value inForce = filter();
    std::size_t rows = 0, cells = 0;
    for (auto _ : state) {
        auto query = QueryController::initWithStyle(0);
        query->setListLayout(list);
        query->setQueryFilter(inForce);
        query->view()->setFrame(ui::Rect{0, 0, kWidth, kHeight});
        gfx::Bitmap frame = paint::render(*query->view(), 1);
        benchmark::DoNotOptimize(frame);
        rows = query->queryDataArray().size();
        cells = query->tableview()->visibleCells().size();
        if (!bench::requireWork(state, rows > 0 && cells > 0, "the query form showed no rows")) break;
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["drawnCells"] = static_cast<double>(cells);
}
BENCHMARK(BM_QueryForm200FieldsToFirstFrame)->Unit(benchmark::kMillisecond);

// Three labels per row on screen, in a plain view, drawn once.
void BM_QueryFormBaseline200FieldsToFirstFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    const Value list = layout();
    for (auto _ : state) {
        auto root = ui::View::create(ui::Rect{0, 0, kWidth, kHeight});
        root->setBackgroundColor(ui::Color::whiteColor());
        int shown = 0;
        const int visible = static_cast<int>((kHeight - 64) / 44) + 1;
        for (int r = 0; r < visible; ++r) {
            const Value& fld = list["item"][static_cast<std::size_t>(r)]["fld"];
            const double y = 64 + r * 44.0;
            const std::pair<ui::Rect, std::string> texts[] = {
                {ui::Rect{10, y + 4, 75, 35}, base::textAt(fld, "lbl")},
                {ui::Rect{85, y + 6, 32, 30}, "等于"},
                {ui::Rect{130, y + 10, 160, 30}, base::textAt(fld, "name")}};
            for (const auto& [rect, text] : texts) {
                shown += text.empty() ? 0 : 1;
                auto label = ui::Label::create(rect);
                label->setFont(ui::Font::boldSystem(18));
                label->setText(text);
                root->addSubview(label);
            }
        }
        gfx::Bitmap frame = paint::render(*root, 1);
        benchmark::DoNotOptimize(frame);
        if (!bench::requireWork(state, shown > 0, "no row was drawn")) break;
    }
}
BENCHMARK(BM_QueryFormBaseline200FieldsToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
