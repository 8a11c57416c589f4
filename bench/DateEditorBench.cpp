// The date panel over a shown 200-field edit form: a tap on a date row to the first frame drawn
// with the panel up, and one turn of the month wheel (the day wheel follows) with its frame.
//
// Baselines in the same run: the same form's frame drawn without the panel (what any frame of
// that screen costs), and a bare picker view with three wheels of fixed titles, laid over the
// same form, turned and drawn. The differences are the panel's cost and our wheels' cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes/MainUI/UIController/Form/Editors/DKDatePicker.h"
#include "Classes/MainUI/UIController/Form/Editors/DateTimeSelectView.h"
#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"
#include "Platform/Base/Log.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/Window.h"
#include "FormBenchFixture.h"
#include "bench/WorkDone.h"
#include "testing/TestApp.h"

namespace {

using base::Value;

constexpr double kWidth = 320, kHeight = 568;
const char* kTypes[] = {"A", "E", "C", "H", "B", "D", "8", "A"};

Value layout() {
    auto title = [](int s) { return "分组" + std::to_string(s + 1); };
    auto itemOf = [](int i) { return Value{{"fld", formbench::field(i, kTypes[i % 8])}}; };
    return Value{{"lbl", "订单"},
                 {"stn", formbench::sections(4, title, itemOf)},
                 {"btn", {{{"id", "save"}, {"lbl", "保存"}}}}};
}

Value reply() {
    Value data = formbench::data([](int i) {
        const char type = kTypes[i % 8][0];
        std::string value = "值" + std::to_string(i);
        if (type == 'B') value = i % 2 ? "1" : "0";
        if (type == 'C') value = "2024-01-31";
        if (type == 'D') value = "2024-01-31 9:05:00";
        return Value{{"value", value}};
    });
    return Value{{"data", std::move(data)}, {"btn", {{{"id", "save"}, {"url", {{"actionType", "save"}}}}}}};
}

// A shown 200-field form in the window of `app`.
std::shared_ptr<EditFormController> showForm(testing::TestApp& app) {
    auto form = formbench::makeEditForm(layout());
    form->view()->setFrame(ui::Rect{0, 0, kWidth, kHeight});
    app.window().addSubview(form->view());
    form->getDataFromServerSuccess(reply());
    app.window().layoutIfNeeded();
    return form;
}

// The tap on the date row f2 (section 0, row 2) through the form, the panel built the first time
// only, as in a run; then the frame. The panel goes again outside the timing.
void BM_DatePanelOver200FieldFormToFirstFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    auto form = showForm(app);
    auto& table = *form->tableview();
    const ui::IndexPath path{0, 2};
    for (auto _ : state) {
        form->tableView_didSelectRowAtIndexPath(table, path);
        gfx::Bitmap frame = paint::render(*form->view(), 1);
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        const bool shown = DateTimeSelectView::instance().isShown();
        DateTimeSelectView::instance().return2Parent();
        state.ResumeTiming();
        if (!bench::requireWork(state, shown, "the panel did not open")) break;
    }
    DateTimeSelectView::resetInstanceForTesting();
}
BENCHMARK(BM_DatePanelOver200FieldFormToFirstFrame)->Unit(benchmark::kMillisecond);

// The baseline: a frame of the same form without the panel.
void BM_DatePanelBaselineFormFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    auto form = showForm(app);
    if (!bench::requireWork(state, form->tableview()->realisedCellCount() > 0, "the form shows no rows")) return;
    for (auto _ : state) {
        gfx::Bitmap frame = paint::render(*form->view(), 1);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_DatePanelBaselineFormFrame)->Unit(benchmark::kMillisecond);

// One turn of the month wheel of the shown panel (January to February of a leap year and back:
// the day wheel is reloaded each time), then the frame.
void BM_DateWheelTurnPerFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    auto form = showForm(app);
    form->tableView_didSelectRowAtIndexPath(*form->tableview(), ui::IndexPath{0, 2});
    if (!bench::requireWork(state, DateTimeSelectView::instance().isShown(), "the panel did not open")) return;
    auto& picker = *DateTimeSelectView::instance().datePicker()->picker();
    int month = 0;
    for (auto _ : state) {
        month = (month + 1) % 2;
        picker.pickRow(month, DKDatePicker::kMonth);
        gfx::Bitmap frame = paint::render(*form->view(), 1);
        benchmark::DoNotOptimize(frame);
    }
    DateTimeSelectView::resetInstanceForTesting();
}
BENCHMARK(BM_DateWheelTurnPerFrame)->Unit(benchmark::kMillisecond);

// Three wheels of fixed rows and titles, nothing following a turn.
class BareWheels : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 3; }
    int pickerView_numberOfRowsInComponent(ui::PickerView&, int component) override { return component ? 31 : 100; }
    std::optional<std::string> pickerView_titleForRow_forComponent(ui::PickerView&, int row, int) override {
        return std::to_string(row + 1);
    }
};

// The baseline: the bare wheels in the panel's place over the same form, turned and drawn.
void BM_DateWheelBaselineBarePickerPerFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    auto form = showForm(app);
    auto wheels = std::make_shared<BareWheels>();
    auto picker = ui::PickerView::create(ui::Rect{0, kHeight - 216, kWidth, 216});
    picker->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(wheels));
    picker->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(wheels));
    form->view()->addSubview(picker);
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % 2;
        picker->pickRow(row, 1);
        gfx::Bitmap frame = paint::render(*form->view(), 1);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_DateWheelBaselineBarePickerPerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
