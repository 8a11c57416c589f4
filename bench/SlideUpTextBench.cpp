// The slide-up lookup and the text editor opened over a shown edit form of 200 fields, each to
// its first drawn frame.
//
// Baseline in the same run: the same form's frame drawn with nothing opened over it. The slide-up
// lookup is timed from its list reply (50 rows, decoded from text; the request itself is the
// network's) to the frame with the panel up; the text editor from its making to the frame with the
// editor pushed over the form. What each adds over the baseline is the editor's own cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/UIController/Form/Editors/LookupSelectView.h"
#include "Classes/MainUI/UIController/Form/Editors/TextFieldViewController.h"
#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"
#include "Platform/Base/Log.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "FormBenchFixture.h"
#include "bench/WorkDone.h"
#include "testing/TestApp.h"

namespace {

using base::Value;

const char* kTypes[] = {"A", "E", "3", "H", "B", "C", "8", "A"};

Value layout() {
    auto itemOf = [](int i) {
        Value item{{"fld", formbench::field(i, kTypes[i % 8])}};
        if (kTypes[i % 8][0] == '3') {
            item["fld"]["robj"] = "Customer";
            item["lpst"] = "3";
            item["lpbf"] = Value::array({Value{{"bf", "city"}, {"fld", "f1"}}});
        }
        return item;
    };
    return Value{{"lbl", "订单"}, {"stn", formbench::sections(1, [](int) { return "基本"; }, itemOf)}};
}

Value reply() {
    Value data = formbench::data([](int i) { return Value{{"value", "值" + std::to_string(i)}, {"lbl", "客户"}}; });
    data["f6"]["value"] = "第一行说明\n第二行说明";
    return Value{{"data", std::move(data)}, {"btn", Value::array()}};
}

std::string listText() {
    Value rl = Value::array();
    for (int i = 0; i < 50; ++i)
        rl.push_back(Value{{"key", "C" + std::to_string(i)},
                           {"desc", "客户" + std::to_string(i)},
                           {"data", {{"city", {{"value", "城市" + std::to_string(i)}}}}}});
    return base::toJson(Value{{"rl", std::move(rl)}, {"tp", 1}});
}

// A shown 200-field edit form on a navigation stack in the window.
struct ShownForm {
    testing::TestApp app;
    std::shared_ptr<DKNavigationController> nav = DKNavigationController::create();
    std::shared_ptr<EditFormController> form;

    ShownForm() {
        base::setLogQuiet(true);
        form = formbench::makeEditForm(layout());
        nav->view()->setFrame(app.window().bounds());
        app.window().addSubview(nav->view());
        nav->pushViewController(form, false);
        form->getDataFromServerSuccess(reply());
        app.window().layoutIfNeeded();
    }

    gfx::Bitmap frame() {
        app.window().layoutIfNeeded();
        return paint::render(app.window(), 1);
    }
};

void BM_Form200FieldsFrameBaseline(benchmark::State& state) {
    ShownForm shown;
    if (!bench::requireWork(state, shown.form->tableview()->realisedCellCount() > 0, "the form shows no rows")) return;
    for (auto _ : state) {
        gfx::Bitmap frame = shown.frame();
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_Form200FieldsFrameBaseline)->Unit(benchmark::kMillisecond);

void BM_SlideUpLookupOverForm200ToFirstFrame(benchmark::State& state) {
    ShownForm shown;
    const std::string text = listText();
    const Value field = Value{{"value", "C7"}, {"lbl", "客户7"}};
    for (auto _ : state) {
        auto panel = LookupSelectView::instance();
        panel->setFieldData(field);
        panel->setDataObjectName("Customer");
        panel->setListLayout(Value{{"lbl", "选择客户"}, {"layout", "customerLookup"}});
        panel->setFieldName("f2");
        panel->setParentViewController(shown.form);
        panel->getDataFromServerSuccess(base::parseJson(text));
        gfx::Bitmap frame = shown.frame();
        benchmark::DoNotOptimize(frame);
        const bool up = panel->isShown() && panel->superview();
        panel->return2Parent();
        if (!bench::requireWork(state, up, "the panel did not come up")) break;
    }
}
BENCHMARK(BM_SlideUpLookupOverForm200ToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_TextEditorOverForm200ToFirstFrame(benchmark::State& state) {
    ShownForm shown;
    const Value field{{"name", "f6"}, {"type", "8"}, {"lbl", "说明"}};
    auto control = ui::Label::create(ui::Rect{100, 5, 200, 30});
    control->setText("第一行说明\n第二行说明");
    for (auto _ : state) {
        auto editor = TextFieldViewController::create();
        editor->setValueField(control);
        editor->setFieldData(Value{{"value", control->text()}});
        editor->setField(field);
        editor->setForm(shown.form);
        editor->setFieldName("f6");
        shown.nav->pushViewController(editor, false);
        gfx::Bitmap frame = shown.frame();
        benchmark::DoNotOptimize(frame);
        const bool pushed = shown.nav->topViewController() == editor && editor->isViewLoaded();
        editor->textView()->resignFirstResponder();
        shown.nav->popViewController(false);
        if (!bench::requireWork(state, pushed, "the editor was not shown")) break;
    }
}
BENCHMARK(BM_TextEditorOverForm200ToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
