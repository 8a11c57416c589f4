// The option pop-up opened over an edit form of 200 fields, up to its first drawn frame: the
// picture of the form behind the veil, the list of twelve options with icons (three ticked), and
// the window drawn once.
//
// Baseline in the same run: a bare screen pushed over the same form on the same stack and the
// window drawn once, so the difference is what the pop-up itself costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/Form/Editors/PopUpSelectFieldViewController.h"
#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Platform/Base/Log.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Window.h"
#include "FormBenchFixture.h"
#include "bench/WorkDone.h"
#include "testing/ClientApp.h"
#include "testing/ClientStartup.h"

namespace {

using base::Value;

using formbench::kFields;

Value options() {
    Value list = Value::array();
    for (int i = 0; i < 12; ++i)
        list.push_back({{"v", std::to_string(i)}, {"t", "选项" + std::to_string(i)}, {"icon", std::to_string(i % 10) + ".png"}});
    return list;
}

// 200 fields in ten sections; every fifth an option field.
Value layout() {
    auto title = [](int s) { return "第" + std::to_string(s + 1) + "组"; };
    auto itemOf = [](int n) {
        const bool option = n % 5 == 1;
        Value fld = formbench::field(n, option ? "I" : "A");
        if (option) fld["so"] = Value{{"list", options()}};
        return Value{{"fld", std::move(fld)}};
    };
    return Value{{"lbl", "大表单"}, {"stn", formbench::sections(10, title, itemOf)}};
}

Value record() {
    return Value{{"data", formbench::data([](int n) {
                      return Value{{"value", n % 5 == 1 ? "2,5,9" : "值" + std::to_string(n)}};
                  })}};
}

struct FormOnStack {
    std::unique_ptr<testing::ClientApp> client;
    std::shared_ptr<DKNavigationController> nav;
    std::shared_ptr<EditFormController> form;

    FormOnStack() {
        base::setLogQuiet(true);
        client = std::make_unique<testing::ClientApp>(testing::ClientApp::Options{.repositoryResources = true});
        nav = DKNavigationController::create();
        client->installLabelledDelegate(nav);
        form = formbench::makeEditForm(layout());
        testing::showStack(*client, {DKViewController::create(), form}, nav);
        form->getDataFromServerSuccess(record());
        client->robot().advance(1);
    }

    void drawFrame() {
        gfx::Bitmap frame = paint::render(client->window(), 1);
        benchmark::DoNotOptimize(frame);
    }

    // Takes whatever lies above the form off the stack again, outside the timing.
    void reset(benchmark::State& state) {
        state.PauseTiming();
        nav->popToViewController(form, false);
        client->robot().advance(0.1);
        state.ResumeTiming();
    }
};

void BM_OptionPopUpOver200FieldFormToFirstFrame(benchmark::State& state) {
    FormOnStack stack;
    DKFieldEditorContext context;
    context.kind = DKFieldEditorKind::Options;
    context.form = stack.form;
    context.nav = stack.nav;
    context.field = Value{{"name", "f1"}, {"type", "I"}, {"lbl", "字段1"}};
    context.fieldName = "f1";
    context.fieldData = Value{{"value", "2,5,9"}};
    context.datas = stack.form->record().formData()["data"];
    context.itemList = options();
    for (auto _ : state) {
        if (!bench::requireWork(state, DKFieldEditors::open(context), "the option pop-up did not open")) break;
        stack.drawFrame();
        const bool pushed = stack.nav->topViewController() != stack.form;
        stack.reset(state);
        if (!bench::requireWork(state, pushed, "the option pop-up was not shown")) break;
    }
}
BENCHMARK(BM_OptionPopUpOver200FieldFormToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_BareScreenOver200FieldFormToFirstFrame(benchmark::State& state) {
    FormOnStack stack;
    for (auto _ : state) {
        stack.nav->pushViewController(DKViewController::create(), false);
        stack.drawFrame();
        const bool pushed = stack.nav->topViewController() != stack.form;
        stack.reset(state);
        if (!bench::requireWork(state, pushed, "the screen was not shown")) break;
    }
}
BENCHMARK(BM_BareScreenOver200FieldFormToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
