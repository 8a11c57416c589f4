// An edit form whose long text ("8") holds a value of 1 MB or 10 MB of one unbroken run (the
// costliest text to wrap), from the record to the first drawn frame, and a reload of the shown
// form (a back-fill or an editor's value reloads the whole table). Then the text's editor on such
// a value: opened from the row and drawn, typed into at the end and in the first line (a
// character deleted too), each drawn, and "确定" back into the form, drawn again.
//
// Baseline in the same run: a bare label of the value's width and the screen's height holding the
// same value, drawn once. A label lays out only what it shows; the ratio is what the form's rows
// (a row of 99 lines measured, a screenful drawn) add to that, and what the editor adds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/UIController/Form/Editors/TextFieldViewController.h"
#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"
#include "FormBenchFixture.h"
#include "Platform/Base/Log.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "bench/WorkDone.h"
#include "testing/TestApp.h"

namespace {

using base::Value;

constexpr double kWidth = 320, kHeight = 568;

Value layout() {
    return Value{{"lbl", "订单"},
                 {"stn", {{{"lbl", ""},
                           {"item", {{{"fld", formbench::field(0, "A")}},
                                     {{"fld", formbench::field(1, "8")}},
                                     {{"fld", formbench::field(2, "E")}}}}}}}};
}

Value record(std::size_t bytes) {
    return Value{{"data", {{"f0", {{"value", "SO20260001"}}},
                           {"f1", {{"value", std::string(bytes, 'x')}}},
                           {"f2", {{"value", "12.5"}}}}}};
}

std::size_t bytesOf(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)) << 20; }

// A new form of `formLayout`, a screen's size, holding `reply`, drawn once.
std::shared_ptr<EditFormController> drawnForm(const Value& formLayout, const Value& reply) {
    auto form = formbench::makeEditForm(formLayout);
    form->view()->setFrame(ui::Rect{0, 0, kWidth, kHeight});
    form->getDataFromServerSuccess(reply);
    gfx::Bitmap frame = paint::render(*form->view(), 1);
    benchmark::DoNotOptimize(frame);
    return form;
}

void BM_EditFormHugeValueToFirstFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    const Value formLayout = layout(), reply = record(bytesOf(state));
    for (auto _ : state) drawnForm(formLayout, reply);
}
BENCHMARK(BM_EditFormHugeValueToFirstFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_EditFormHugeValueReload(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    auto form = drawnForm(layout(), record(bytesOf(state)));
    for (auto _ : state) {
        form->reloadData();
        gfx::Bitmap frame = paint::render(*form->view(), 1);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_EditFormHugeValueReload)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_TextEditorHugeValueOpenTypeAndSave(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    auto nav = DKNavigationController::create();
    nav->view()->setFrame(app.window().bounds());
    app.window().addSubview(nav->view());
    auto form = formbench::makeEditForm(layout());
    nav->pushViewController(form, false);
    form->getDataFromServerSuccess(record(bytesOf(state)));
    auto frame = [&] {
        app.window().layoutIfNeeded();
        gfx::Bitmap drawn = paint::render(app.window(), 1);
        benchmark::DoNotOptimize(drawn);
    };
    frame();
    const ui::IndexPath row{0, 1};
    for (auto _ : state) {
        form->tableView_didSelectRowAtIndexPath(*form->tableview(), row);
        app.robot().advance(1);
        auto editor = std::dynamic_pointer_cast<TextFieldViewController>(nav->topViewController());
        if (!bench::requireWork(state, editor && editor->textView(), "the row opened no editor")) break;
        frame();
        auto& text = *editor->textView();
        text.insertText("完");
        frame();
        text.setSelectedRange(ui::TextRange{1, 0});
        text.insertText("号X");
        text.deleteBackward();
        frame();
        editor->selectAction();
        app.robot().advance(1);
        frame();
    }
}
BENCHMARK(BM_TextEditorHugeValueOpenTypeAndSave)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The bare baseline: one label of the value's width and a screen's height holding the value, drawn
// once.
void BM_EditFormBaselineHugeValueLabel(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    const std::string value(bytesOf(state), 'x');
    for (auto _ : state) {
        auto label = ui::Label::create(ui::Rect{0, 0, 157, kHeight});
        label->setFont(ui::Font::boldSystem(16));
        label->setNumberOfLines(0);
        label->setText(value);
        gfx::Bitmap frame = paint::render(*label, 1);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_EditFormBaselineHugeValueLabel)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
