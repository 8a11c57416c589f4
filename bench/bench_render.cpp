// Drawing screens with paint::render at scale 2 (640 x 1136 pixels for a 320 x 568 screen).
//
//   BM_CairoFillBaseline   the bare cost: clear the surface and fill the screen's rectangles
//                          (bar, rows, toolbar) with Cairo alone, no views, no text.
//   BM_RenderListScreen    render() of a list screen: navigation bar, 10 rows of text (title,
//                          subtitle, disclosure), a toolbar; into a new image (what a screenshot
//                          costs, the conversion to straight alpha included).
//   BM_DrawListScreen      the same screen drawn into a reused surface (what the window does).
//   BM_ScrollThousandRows  one frame per iteration of a 1,000-row table scrolled end to end,
//                          12 points per frame, drawn into a reused surface; "worst_ms" is the
//                          slowest frame and "frames_over_16ms" counts the frames that missed
//                          60 Hz, which stays 0 when the cost is flat.
//   BM_ScreenPictureOnCanvas        the picture of the screen a pop-up shows behind it: a 320 x 568
//                                   frame put on a canvas of the screen's size, upright (0: the
//                                   frame taken over whole, as the pop-up does) or turned (1: its
//                                   rows copied onto a 568 x 320 canvas).
//   BM_ScreenPictureBareCopyBaseline  the bare cost of the turned case: a zeroed canvas and the
//                                   same rows copied with memcpy.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "Platform/Gfx/Renderer.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/View.h"
#include "bench/WorkDone.h"
#include "tests/Platform/Render/Scenes.h"

namespace {

constexpr double kScale = 2;
constexpr int kWidth = 640, kHeight = 1136;

struct Surface {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    ~Surface() { cairo_surface_destroy(surface); }
};

void BM_CairoFillBaseline(benchmark::State& state) {
    Surface s;
    for (auto _ : state) {
        cairo_t* cr = cairo_create(s.surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_scale(cr, kScale, kScale);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 0, 0, 320, 568);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
        cairo_rectangle(cr, 0, 20, 320, 44);
        cairo_fill(cr);
        for (int row = 0; row < 11; ++row) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_rectangle(cr, 0, 64 + row * 44, 320, 44);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0.78, 0.78, 0.8);
            cairo_rectangle(cr, 15, 64 + row * 44 + 43.5, 305, 0.5);
            cairo_fill(cr);
        }
        cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
        cairo_rectangle(cr, 0, 524, 320, 44);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(s.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s.surface));
    }
}
BENCHMARK(BM_CairoFillBaseline)->Unit(benchmark::kMillisecond);

void BM_RenderListScreen(benchmark::State& state) {
    auto screen = scenes::listScreen(ui::View::create(ui::Rect{0, 0, 320, 568}), 10);
    if (!bench::requireWork(state, !screen.table->visibleCells().empty(), "the list shows no rows")) return;
    for (auto _ : state) {
        gfx::Bitmap b = paint::render(*screen.root, kScale);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_RenderListScreen)->Unit(benchmark::kMillisecond);

void draw(const ui::View& root, Surface& s) {
    cairo_t* cr = cairo_create(s.surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_scale(cr, kScale, kScale);
    paint::draw(root, cr);
    cairo_destroy(cr);
    cairo_surface_flush(s.surface);
}

void BM_DrawListScreen(benchmark::State& state) {
    auto screen = scenes::listScreen(ui::View::create(ui::Rect{0, 0, 320, 568}), 10);
    if (!bench::requireWork(state, !screen.table->visibleCells().empty(), "the list shows no rows")) return;
    Surface s;
    for (auto _ : state) draw(*screen.root, s);
}
BENCHMARK(BM_DrawListScreen)->Unit(benchmark::kMillisecond);

void BM_ScrollThousandRows(benchmark::State& state) {
    auto screen = scenes::listScreen(ui::View::create(ui::Rect{0, 0, 320, 568}), 1000);
    Surface s;
    double end = screen.table->contentSize().height - screen.table->bounds().height();
    draw(*screen.root, s);  // fonts and glyph caches warm, as on a screen already shown
    double y = 0, deepest = 0, worst = 0;
    int slow = 0, worstFrame = 0, frame = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        y = y + 12 > end ? 0 : y + 12;
        deepest = std::max(deepest, y);
        screen.table->setContentOffset(ui::Point{0, y});
        screen.root->layoutIfNeeded();
        draw(*screen.root, s);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (ms > worst) worst = ms, worstFrame = frame;
        slow += ms > 16 ? 1 : 0;
        ++frame;
        if (!bench::requireWork(state, !screen.table->visibleCells().empty(), "a frame showed no rows")) break;
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_frame"] = worstFrame;
    state.counters["frames_over_16ms"] = slow;
    state.counters["rows_scrolled"] = deepest / 44;
}
BENCHMARK(BM_ScrollThousandRows)->Unit(benchmark::kMillisecond)->Iterations(1000 * 44 / 12);

constexpr int kScreenWidth = 320, kScreenHeight = 568;

void BM_ScreenPictureOnCanvas(benchmark::State& state) {
    const bool turned = state.range(0) != 0;
    const int width = turned ? kScreenHeight : kScreenWidth, height = turned ? kScreenWidth : kScreenHeight;
    const gfx::Bitmap drawn(kScreenWidth, kScreenHeight, gfx::Rgba{40, 80, 120, 255});
    for (auto _ : state) {
        state.PauseTiming();
        gfx::Bitmap frame = drawn;  // a frame just drawn, which the picture may take over
        state.ResumeTiming();
        gfx::Bitmap picture = std::move(frame).onCanvas(width, height);
        benchmark::DoNotOptimize(picture.data());
    }
}
// A fixed count: the untimed copy of the frame would otherwise run until the near-zero upright
// case adds up to the minimum time.
BENCHMARK(BM_ScreenPictureOnCanvas)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_ScreenPictureBareCopyBaseline(benchmark::State& state) {
    const gfx::Bitmap drawn(kScreenWidth, kScreenHeight, gfx::Rgba{40, 80, 120, 255});
    for (auto _ : state) {
        gfx::Bitmap picture(kScreenHeight, kScreenWidth);
        for (int y = 0; y < kScreenWidth; ++y)
            std::memcpy(picture.data() + static_cast<std::size_t>(y) * picture.stride(),
                        drawn.data() + static_cast<std::size_t>(y) * drawn.stride(), drawn.stride());
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_ScreenPictureBareCopyBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
