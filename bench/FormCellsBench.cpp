// An edit form whose long text ("8") holds a value of 1 MB or 10 MB of one unbroken run (the
// costliest text to wrap), from the record to the first drawn frame, and a reload of the shown
// form (a back-fill or an editor's value reloads the whole table).
//
// Then the text's editor on such a value, in a client on a server as a person uses it: the form
// opened, the editor opened from the row and drawn, 100 keys typed at the end one at a time and
// 100 deleted, each drawn, "确定" back into the form and "保存" until the server has the value
// (it checks that all of it came). Its baseline: the same form opened and saved as it is, so
// that the difference is what the editor costs.
//
// And on a memo of 10 MB opened in that editor (its caret after the text), of one unbroken run or
// of paragraphs in many scripts: one drag of a finger from its end to its top in 60 moves, each
// a share of the way left (the text laid out on the way may be taller or shorter than it was
// estimated before), a frame drawn after each; and, on the unbroken run, a tap on its first
// line, then a key, drawn. Their baseline: the same drag, each move drawn, over a plain scroll
// view of the same height on a screen of that client, so that the difference is what the text
// costs.
//
// Baseline of the first two in the same run: a bare label of the value's width and the screen's
// height holding the same value, drawn once. A label lays out only what it shows; the ratio is
// what the form's rows (a row of 99 lines measured, a screenful drawn) add to that.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/Form/Editors/TextFieldViewController.h"
#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "FormBenchFixture.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "bench/WorkDone.h"
#include "testing/ClientStartup.h"
#include "testing/TestApp.h"
#include "testing/TextSamples.h"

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

Value record(std::string memo) {
    return Value{{"data", {{"f0", {{"value", "SO20260001"}}},
                           {"f1", {{"value", std::move(memo)}}},
                           {"f2", {{"value", "12.5"}}}}}};
}

Value record(std::size_t bytes) { return record(std::string(bytes, 'x')); }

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

// A client on a fake server with the form above, its memo `bytes` long: opened through the
// dispatcher and saved through its "保存", as a person does.
class MemoForm {
public:
    explicit MemoForm(std::size_t bytes) : MemoForm(std::string(bytes, 'x')) {}
    explicit MemoForm(std::string memo) : bytes_(memo.size()) {
        base::setLogQuiet(true);
        Value withButtons = layout();
        withButtons["btn"] = Value::array({Value{{"id", "save"}, {"lbl", "保存"}, {"pck", true}}});
        Value reply = record(std::move(memo));
        reply["btn"] = Value::array({Value{{"id", "save"}, {"url", {{"actionType", "save"}, {"dto", "Order"}}}}});
        server_.reply("getFormConfig", testing::FakeServer::Reply::success(withButtons));
        server_.reply("getFormData", testing::FakeServer::Reply::success(reply));
        server_.reply("saveFormData", testing::FakeServer::Reply::success(Value{{"msg", "ok"}}));
        client_ = testing::startClientOn(server_, {});
        nav_ = testing::showStack(*client_, {DKViewController::create()});
    }

    automation::Robot& robot() { return client_->robot(); }
    ui::Window& window() { return client_->window(); }
    const std::shared_ptr<DKNavigationController>& nav() const { return nav_; }

    void frame() {
        client_->window().layoutIfNeeded();
        gfx::Bitmap drawn = paint::render(client_->window(), 1);
        benchmark::DoNotOptimize(drawn);
    }

    // The form on top, its record read and drawn; null when it did not open.
    std::shared_ptr<EditFormController> open() {
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
            Value{{"actionType", "forward_edit"}, {"dto", "Order"}, {"lytn", "F1"}, {"pkey", "K1"}}, Value::object(),
            std::nullopt, nav_);
        awaitReply();
        frame();
        return std::dynamic_pointer_cast<EditFormController>(nav_->topViewController());
    }

    // "保存" on the form on top and its reply (the form leaves); true when the server received
    // the memo whole.
    bool save() {
        server_.clearRequests();
        robot().tap(robot().findButton("保存"));
        awaitReply();
        if (const auto alerts = ui::AlertView::visibleAlerts(); !alerts.empty())
            robot().answerAlert(alerts.back()->buttonTitleAtIndex(0));
        frame();
        if (server_.requestCount() == 0) return false;
        testing::FakeServer::RecordedRequest saved = server_.lastRequest();
        return base::textAt(saved.req["r"]["data"]["f1"], "value").size() == bytes_;
    }

private:
    // Until the client's request was answered and the answer handled.
    void awaitReply() {
        robot().waitForRequests([&] { return server_.requestCount(); }, server_.requestCount() + 1, "a request");
        robot().waitFor(
            [] {
                auto latest = DravikServerDAO::latestJsonDAO();
                return !latest || !latest->isRunning();
            },
            "the reply");
        base::RunLoop::main().drain();
        robot().advance(0.5);
    }

    std::size_t bytes_;
    testing::FakeServer server_;
    std::unique_ptr<testing::ClientApp> client_;
    std::shared_ptr<DKNavigationController> nav_;
};

constexpr int kKeys = 100;

void BM_TextEditorHugeValueOpenTypeAndSave(benchmark::State& state) {
    MemoForm memo(bytesOf(state));
    for (auto _ : state) {
        auto form = memo.open();
        if (!bench::requireWork(state, form != nullptr, "the form did not open")) break;
        form->tableView_didSelectRowAtIndexPath(*form->tableview(), ui::IndexPath{0, 1});
        memo.robot().advance(1);
        auto editor = std::dynamic_pointer_cast<TextFieldViewController>(memo.nav()->topViewController());
        if (!bench::requireWork(state, editor && editor->textView(), "the row opened no editor")) break;
        memo.frame();
        // One key at a time, each drawn, as the window draws it.
        auto& keyboard = ui::Keyboard::shared();
        for (int i = 0; i < kKeys; ++i) {
            keyboard.type(i % 2 ? "完" : "z");
            memo.frame();
        }
        for (int i = 0; i < kKeys; ++i) {
            keyboard.pressDelete();
            memo.frame();
        }
        memo.robot().tap(memo.robot().findButton("确定"));
        memo.robot().advance(1);
        memo.frame();
        if (!bench::requireWork(state, memo.save(), "the memo was not saved whole")) break;
    }
}
BENCHMARK(BM_TextEditorHugeValueOpenTypeAndSave)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Its baseline: the form opened and saved as it is.
void BM_TextEditorBaselineHugeValueOpenAndSave(benchmark::State& state) {
    MemoForm memo(bytesOf(state));
    for (auto _ : state) {
        if (!bench::requireWork(state, memo.open() != nullptr, "the form did not open")) break;
        if (!bench::requireWork(state, memo.save(), "the memo was not saved whole")) break;
    }
}
BENCHMARK(BM_TextEditorBaselineHugeValueOpenAndSave)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

constexpr int kDragMoves = 60;

// The memo's editor, open on top of its form, drawn; null when it did not open.
std::shared_ptr<TextFieldViewController> openEditor(MemoForm& memo) {
    auto form = memo.open();
    if (!form) return nullptr;
    form->tableView_didSelectRowAtIndexPath(*form->tableview(), ui::IndexPath{0, 1});
    memo.robot().advance(1);
    auto editor = std::dynamic_pointer_cast<TextFieldViewController>(memo.nav()->topViewController());
    if (!editor || !editor->textView()) return nullptr;
    memo.frame();
    return editor;
}

// Back to the screen beneath the form, nothing kept.
void closeEditor(MemoForm& memo) {
    memo.nav()->popToRootViewController(false);
    memo.robot().advance(1);
}

// A finger put down in the middle of `view` and moved down in kDragMoves moves until the top of
// the content is in sight, each move an equal share of the way left to it, a frame after each;
// then lifted (and the frames of a spring back, if any). True when it came to rest at the top.
bool dragToTop(MemoForm& memo, ui::ScrollView& view) {
    ui::Window& window = memo.window();
    const ui::Rect shown = view.convertRectTo(view.bounds(), nullptr);
    ui::Point finger{shown.midX(), shown.midY()};
    window.beginDrag(finger);
    for (int i = 0; i < kDragMoves; ++i) {
        finger.y += (view.contentOffset().y + view.contentInset().top) / (kDragMoves - i);
        window.dragTo(finger);
        memo.frame();
    }
    window.endDrag(finger);
    for (int i = 0; i < 30 && view.isDecelerating(); ++i) {
        memo.robot().advance(1.0 / 60);
        memo.frame();
    }
    return !view.isDecelerating() && std::abs(view.contentOffset().y + view.contentInset().top) < 1;
}

// The drag on `memo`, its editor opened untimed for each iteration.
void dragMemoToTop(benchmark::State& state, MemoForm& memo) {
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = openEditor(memo);
        state.ResumeTiming();
        if (!bench::requireWork(state, editor != nullptr, "the row opened no editor")) break;
        ui::TextView& view = *editor->textView();
        const bool atTop = dragToTop(memo, view);
        state.PauseTiming();
        const ui::TextView::ShownLines first = view.linesBetween(0, 1);
        const bool firstLine = !first.layout.lines.empty() && first.top == 0;
        closeEditor(memo);
        state.ResumeTiming();
        if (!bench::requireWork(state, atTop && firstLine, "the drag did not bring the memo's top in sight")) break;
    }
}

void BM_TextEditorHugeValueDragToTop(benchmark::State& state) {
    MemoForm memo(bytesOf(state));
    dragMemoToTop(state, memo);
}
// (Each iteration opens the editor, untimed: a few are enough.)
BENCHMARK(BM_TextEditorHugeValueDragToTop)->Arg(10)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same on a memo as people write one: paragraphs of a line to a few, their words in many
// scripts, with emoji, accents and tabs.
void BM_TextEditorMixedScriptsDragToTop(benchmark::State& state) {
    MemoForm memo(testing::mixedScripts(bytesOf(state), 12));
    dragMemoToTop(state, memo);
}
BENCHMARK(BM_TextEditorMixedScriptsDragToTop)->Arg(10)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TextEditorHugeValueTapFirstLineAndKey(benchmark::State& state) {
    MemoForm memo(bytesOf(state));
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = openEditor(memo);
        bool ready = editor && dragToTop(memo, *editor->textView());
        state.ResumeTiming();
        if (!bench::requireWork(state, ready, "the memo's top is not in sight")) break;
        ui::TextView& view = *editor->textView();
        // After the first character of the first line.
        const ui::Rect shown = view.convertRectTo(view.bounds(), nullptr);
        const double x = shown.x() + 8 + view.font().sizeOfText("x").width + 1;
        memo.robot().tapAt(ui::Point{x, shown.y() + view.contentInset().top + 8 + view.font().lineHeight() / 2});
        ui::Keyboard::shared().type("完");
        memo.frame();
        state.PauseTiming();
        const bool typed = view.text().compare(0, 4, "x完") == 0 && view.text().size() == bytesOf(state) + 3;
        closeEditor(memo);
        state.ResumeTiming();
        if (!bench::requireWork(state, typed, "the key did not go where the first line was tapped")) break;
    }
}
BENCHMARK(BM_TextEditorHugeValueTapFirstLineAndKey)->Arg(10)->Iterations(3)->Unit(benchmark::kMillisecond);

// Their baseline: the same drag over a plain scroll view as high as the memo's text, on a screen
// of the same client, each move drawn.
void BM_TextEditorBaselineDragPlainScrollView(benchmark::State& state) {
    MemoForm memo(bytesOf(state));
    auto editor = openEditor(memo);
    const double height = editor ? editor->textView()->contentSize().height : 0;
    closeEditor(memo);
    auto screen = DKViewController::create();
    memo.nav()->pushViewController(screen, false);
    memo.robot().advance(1);
    auto plain = ui::ScrollView::create(screen->clientView()->bounds());
    plain->setContentSize(ui::Size{plain->bounds().width(), height});
    plain->setBackgroundColor(ui::Color::whiteColor());
    screen->clientView()->addSubview(plain);
    for (auto _ : state) {
        state.PauseTiming();
        plain->setContentOffset(ui::Point{0, std::max(0.0, height - plain->bounds().height())});
        memo.frame();
        state.ResumeTiming();
        if (!bench::requireWork(state, height > 0 && dragToTop(memo, *plain), "the drag did not reach the top"))
            break;
    }
}
BENCHMARK(BM_TextEditorBaselineDragPlainScrollView)->Arg(10)->Unit(benchmark::kMillisecond);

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
