// The edit form: a record of 200 fields from the reply's text to the first drawn frame, and one
// keystroke into a field of that form.
//
// Baseline in the same run: the same reply text decoded, and 200 bare labels holding the fields'
// values in a plain view of the screen's size, drawn once. The ratio is the cost of the form's
// merge, its rows and its widgets over decoding and drawing the same texts.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"
#include "Platform/Base/Log.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/Window.h"
#include "FormBenchFixture.h"
#include "bench/WorkDone.h"
#include "testing/TestApp.h"

namespace {

using base::Value;

using formbench::kFields;

constexpr double kWidth = 320, kHeight = 568;
const char* kTypes[] = {"A", "E", "3", "H", "B", "C", "8", "A"};

Value layout() {
    auto title = [](int s) { return "分组" + std::to_string(s + 1); };
    auto itemOf = [](int i) {
        Value item{{"fld", formbench::field(i, kTypes[i % 8])}};
        if (kTypes[i % 8][0] == '3') item["fld"]["robj"] = "Customer";
        return item;
    };
    return Value{{"lbl", "订单"},
                 {"stn", formbench::sections(4, title, itemOf)},
                 {"btn", {{{"id", "save"}, {"lbl", "保存"}, {"pck", true}},
                          {{"id", "svc"}, {"lbl", "审核"}, {"style", {{"button_location", "W"}}}}}}};
}

std::string replyText() {
    Value data = formbench::data([](int i) {
        Value entry{{"value", "值" + std::to_string(i)}};
        if (kTypes[i % 8][0] == '3') entry["lbl"] = "客户" + std::to_string(i);
        if (kTypes[i % 8][0] == 'B') entry["value"] = i % 2 ? "1" : "0";
        if (kTypes[i % 8][0] == 'C') entry["value"] = "2026-12-15";
        return entry;
    });
    return base::toJson(Value{{"data", std::move(data)},
                              {"btn", {{{"id", "save"}, {"url", {{"actionType", "save"}}}},
                                       {{"id", "svc"}, {"url", {{"actionType", "biz_service"}}}}}}});
}

std::shared_ptr<EditFormController> makeForm(const Value& formLayout) {
    auto form = formbench::makeEditForm(formLayout);
    form->view()->setFrame(ui::Rect{0, 0, kWidth, kHeight});
    return form;
}

// The reply's text decoded, merged into a new form and drawn once.
void BM_EditForm200FieldsReplyToFirstFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    const Value formLayout = layout();
    const std::string text = replyText();
    std::size_t realised = 0;
    for (auto _ : state) {
        const Value reply = base::parseJson(text);
        auto form = makeForm(formLayout);
        form->getDataFromServerSuccess(reply);
        gfx::Bitmap frame = paint::render(*form->view(), 1);
        benchmark::DoNotOptimize(frame);
        realised = form->tableview()->realisedCellCount();
        if (!bench::requireWork(state, realised > 0, "the form realised no rows")) break;
    }
    state.counters["realisedRows"] = static_cast<double>(realised);
}
BENCHMARK(BM_EditForm200FieldsReplyToFirstFrame)->Unit(benchmark::kMillisecond);

// The bare baseline: the same text decoded, 200 labels of the values in a plain view, drawn once.
void BM_EditFormBaseline200LabelsToFirstFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    const std::string text = replyText();
    for (auto _ : state) {
        const Value reply = base::parseJson(text);
        auto root = ui::View::create(ui::Rect{0, 0, kWidth, kHeight});
        root->setBackgroundColor(ui::Color::whiteColor());
        int shown = 0;
        for (int i = 0; i < kFields; ++i) {
            auto label = ui::Label::create(ui::Rect{110, 64 + i * 44.0, 190, 24});
            label->setFont(ui::Font::boldSystem(16));
            const std::string text = base::textAt(reply["data"]["f" + std::to_string(i)], "value");
            shown += text.empty() ? 0 : 1;
            label->setText(text);
            root->addSubview(label);
        }
        gfx::Bitmap frame = paint::render(*root, 1);
        benchmark::DoNotOptimize(frame);
        if (!bench::requireWork(state, shown > 0, "no value was drawn")) break;
    }
}
BENCHMARK(BM_EditFormBaseline200LabelsToFirstFrame)->Unit(benchmark::kMillisecond);

// One character typed into the first field of a shown 200-field form, and the window laid out
// for the next frame.
void BM_EditForm200FieldsKeystroke(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    auto form = makeForm(layout());
    app.window().addSubview(form->view());
    form->getDataFromServerSuccess(base::parseJson(replyText()));
    app.window().layoutIfNeeded();
    auto cell = form->tableview()->cellForRowAtIndexPath(ui::IndexPath{0, 0});
    auto control = cell ? std::dynamic_pointer_cast<DKControl>(cell->contentView()->viewWithTag(DKFormCells::kValueTag))
                        : nullptr;
    auto field = control ? control->textField() : nullptr;
    if (!field || !field->becomeFirstResponder()) {
        state.SkipWithError("the first field cannot be typed into");
        return;
    }
    const std::size_t requested = form->tableview()->cellsRequested();
    int typed = 0;
    for (auto _ : state) {
        field->insertText("字");
        app.window().layoutIfNeeded();
        if (++typed % 64 == 0) field->setText("");  // keep the text short
    }
    state.counters["rowsRemade"] = static_cast<double>(form->tableview()->cellsRequested() - requested);
    field->resignFirstResponder();
}
BENCHMARK(BM_EditForm200FieldsKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
