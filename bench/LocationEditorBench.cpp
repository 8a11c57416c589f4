// The location picker opened over a shown 200-field edit form, to its first drawn frame: the
// editor registry's open, the push, the map, its tab bar and the pin at the stored place, and the
// window drawn.
//
// Baseline in the same run: a plain screen (an empty view) pushed over the same form and the window
// drawn. The ratio is the picker's own cost over pushing and drawing any screen there.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/UIController/Form/Editors/LocationView.h"
#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Window.h"
#include "FormBenchFixture.h"
#include "bench/WorkDone.h"
#include "testing/TestApp.h"

namespace {

using base::Value;

const char* kTypes[] = {"A", "E", "T", "H", "B", "C", "8", "A"};
const char* kStored = "118.0355000E,27.7564000N";

Value layout() {
    auto itemOf = [](int i) { return Value{{"fld", formbench::field(i, kTypes[i % 8])}}; };
    return Value{{"lbl", "拜访"}, {"stn", formbench::sections(1, [](int) { return "基本"; }, itemOf)}};
}

Value reply() {
    Value data = formbench::data([](int i) {
        return Value{{"value", kTypes[i % 8][0] == 'T' ? std::string(kStored) : "值" + std::to_string(i)}};
    });
    return Value{{"data", std::move(data)}};
}

// A 200-field edit form shown in the window on a navigation stack.
struct ShownForm {
    testing::TestApp app;
    std::shared_ptr<DKNavigationController> nav;
    std::shared_ptr<EditFormController> form;

    ShownForm() {
        base::setLogQuiet(true);
        form = formbench::makeEditForm(layout(), "Visit");
        nav = DKNavigationController::create(form);
        app.window().setRootViewController(nav);
        app.window().layoutIfNeeded();
        form->getDataFromServerSuccess(reply());
        app.window().layoutIfNeeded();
        svc::Geocoder::script({27.7564, 118.0355}, Value{{"FormattedAddressLines", {"福建省南平市", "武夷山市星村镇"}}});
    }

    // The window drawn once, with what the clock has due run first.
    void drawFrame() {
        base::RunLoop::main().advance(0.5);
        app.window().layoutIfNeeded();
        gfx::Bitmap frame = paint::render(app.window(), 1);
        benchmark::DoNotOptimize(frame);
    }

    void backToForm(benchmark::State& state) {
        state.PauseTiming();
        nav->popToViewController(form, false);
        base::RunLoop::main().advance(0.5);
        state.ResumeTiming();
    }
};

void BM_LocationEditorOver200FieldFormToFirstFrame(benchmark::State& state) {
    ShownForm shown;
    DKFieldEditorContext context;
    context.kind = DKFieldEditorKind::Location;
    context.form = shown.form;
    context.nav = shown.nav;
    context.field = Value{{"name", "f2"}, {"type", "T"}};
    context.fieldName = "f2";
    context.fieldData = Value{{"value", kStored}};
    for (auto _ : state) {
        if (!bench::requireWork(state, DKFieldEditors::open(context), "the location editor did not open")) break;
        shown.drawFrame();
        const bool pushed = shown.nav->topViewController() != shown.form;
        shown.backToForm(state);
        if (!bench::requireWork(state, pushed, "the location editor was not shown")) break;
    }
}
BENCHMARK(BM_LocationEditorOver200FieldFormToFirstFrame)->Unit(benchmark::kMillisecond);

// The bare baseline: a plain screen pushed over the same form, and the window drawn.
void BM_LocationEditorBaselinePlainScreenToFirstFrame(benchmark::State& state) {
    ShownForm shown;
    for (auto _ : state) {
        shown.nav->pushViewController(ui::ViewController::create(), true);
        shown.drawFrame();
        const bool pushed = shown.nav->topViewController() != shown.form;
        shown.backToForm(state);
        if (!bench::requireWork(state, pushed, "the screen was not shown")) break;
    }
}
BENCHMARK(BM_LocationEditorBaselinePlainScreenToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
