// The edit form: forms of 20, 200 and 2,000 fields (the argument) from their replies' texts (the
// layout and the record) to the first drawn frame, and one keystroke into a field of a 200-field
// form.
//
// Baseline in the same run: the same two texts decoded by the JSON library alone, and a bare label
// for each row that shows, holding the field's value, in a plain view of the screen's size, drawn
// once. The ratio is the cost of the form's merge, its rows and its widgets over decoding and
// drawing the same texts; "memoryRatio" is the heap the open form holds over the heap of the two
// texts decoded.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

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
#include "bench/grid_baseline.h"
#include "testing/TestApp.h"

namespace {

using base::Value;

using formbench::kFields;

constexpr double kWidth = 320, kHeight = 568;
const char* kTypes[] = {"A", "E", "3", "H", "B", "C", "8", "A"};

Value layout(int fields = kFields) {
    auto title = [](int s) { return "分组" + std::to_string(s + 1); };
    auto itemOf = [](int i) {
        Value item{{"fld", formbench::field(i, kTypes[i % 8])}};
        if (kTypes[i % 8][0] == '3') item["fld"]["robj"] = "Customer";
        return item;
    };
    return Value{{"lbl", "订单"},
                 {"stn", formbench::sections(4, title, itemOf, fields)},
                 {"btn", {{{"id", "save"}, {"lbl", "保存"}, {"pck", true}},
                          {{"id", "svc"}, {"lbl", "审核"}, {"style", {{"button_location", "W"}}}}}}};
}

Value record(int fields = kFields) {
    Value data = formbench::data(
        [](int i) {
            Value entry{{"value", "值" + std::to_string(i)}};
            if (kTypes[i % 8][0] == '3') entry["lbl"] = "客户" + std::to_string(i);
            if (kTypes[i % 8][0] == 'B') entry["value"] = i % 2 ? "1" : "0";
            if (kTypes[i % 8][0] == 'C') entry["value"] = "2026-12-15";
            return entry;
        },
        fields);
    return Value{{"data", std::move(data)},
                 {"btn", {{{"id", "save"}, {"url", {{"actionType", "save"}}}},
                          {{"id", "svc"}, {"url", {{"actionType", "biz_service"}}}}}}};
}

std::shared_ptr<EditFormController> makeForm(const Value& formLayout) {
    auto form = formbench::makeEditForm(formLayout);
    form->view()->setFrame(ui::Rect{0, 0, kWidth, kHeight});
    return form;
}

// The form as the dispatcher opens it: the layout reply handed over (the layout cache keeps a
// tree of its own, which is not the form's), then the record reply taken.
std::shared_ptr<EditFormController> openForm(const std::string& layoutText, const std::string& recordText) {
    std::shared_ptr<EditFormController> form;
    {
        const Value layoutReply = base::parseJson(layoutText);
        form = makeForm(layoutReply.at("res"));
    }
    Value reply = base::parseJson(recordText);
    form->takeDataFromServer(std::move(reply["res"]));
    return form;
}

// The bare side: both texts decoded by the JSON library alone, and a label for each row that shows.
gfx::Bitmap decodeAndDrawRows(const std::string& layoutText, const std::string& recordText) {
    const Value layoutReply = Value::parse(layoutText);
    const Value reply = Value::parse(recordText);
    auto root = ui::View::create(ui::Rect{0, 0, kWidth, kHeight});
    root->setBackgroundColor(ui::Color::whiteColor());
    const Value& data = reply.at("res").at("data");
    const int visible = static_cast<int>((kHeight - 64) / 44) + 1;
    for (int i = 0; i < visible && i < static_cast<int>(data.size()); ++i) {
        auto label = ui::Label::create(ui::Rect{110, 64 + i * 44.0, 190, 24});
        label->setFont(ui::Font::boldSystem(16));
        label->setText(base::textAt(data.at("f" + std::to_string(i)), "value"));
        root->addSubview(label);
    }
    return paint::render(*root, 1);
}

void BM_EditFormRepliesToFirstFrame(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    const int fields = static_cast<int>(state.range(0));
    const std::string layoutText = bench::replyTextOf(layout(fields));
    const std::string recordText = bench::replyTextOf(record(fields));
    double parsed = 0, held = 0;
    std::size_t realised = 0;
    {
        const double before = bench::heapInUse();
        const Value layoutReply = Value::parse(layoutText);
        const Value reply = Value::parse(recordText);
        parsed = bench::heapInUse() - before;
    }
    bench::settleFreedBlocks();
    {
        const double before = bench::heapInUse();
        auto form = openForm(layoutText, recordText);
        {
            auto frame = paint::render(*form->view(), 1);
            benchmark::DoNotOptimize(frame);
        }
        held = bench::heapInUse() - before;
        realised = form->tableview()->realisedCellCount();
    }
    if (!bench::requireWork(state, realised > 0, "the form realised no rows")) return;
    // Each iteration also does the bare side, before the form and after it in turn, and the
    // counters compare the two medians of this run, as the list benchmarks do.
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); };
    auto bare = [&] {
        const auto start = Clock::now();
        {
            auto frame = decodeAndDrawRows(layoutText, recordText);
            benchmark::DoNotOptimize(frame);
        }
        bench::settleFreedBlocks();
        return seconds(start);
    };
    std::vector<double> forms, bares;
    bool bareFirst = true;
    for (auto _ : state) {
        double baseline = bareFirst ? bare() : 0;
        const auto start = Clock::now();
        {
            auto form = openForm(layoutText, recordText);
            auto frame = paint::render(*form->view(), 1);
            benchmark::DoNotOptimize(frame);
        }
        bench::settleFreedBlocks();
        const double ours = seconds(start);
        if (!bareFirst) baseline = bare();
        bareFirst = !bareFirst;
        state.SetIterationTime(ours);
        forms.push_back(ours);
        bares.push_back(baseline);
    }
    const double form = bench::median(forms), decode = bench::median(bares);
    state.counters["realisedRows"] = static_cast<double>(realised);
    state.counters["parseMB"] = parsed / 1e6;
    state.counters["heldMB"] = held / 1e6;
    state.counters["memoryRatio"] = parsed > 0 ? held / parsed : 0;
    state.counters["firstFrameMs"] = form * 1e3;
    state.counters["bareMs"] = decode * 1e3;
    state.counters["ratio"] = decode > 0 ? form / decode : 0;
}
BENCHMARK(BM_EditFormRepliesToFirstFrame)->Arg(20)->Arg(200)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

// One character typed into the first field of a shown 200-field form, and the window laid out
// for the next frame.
void BM_EditForm200FieldsKeystroke(benchmark::State& state) {
    base::setLogQuiet(true);
    testing::TestApp app;
    auto form = makeForm(layout());
    app.window().addSubview(form->view());
    form->getDataFromServerSuccess(record());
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
