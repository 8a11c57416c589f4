// A 50-page document paged end to end in the document page viewer, against the fake server on
// loopback: the viewer opens, page 1 arrives, and the forward button is pressed 49 times, each
// press asking for the next page (one "preview" transfer into a file of its own) and showing it
// when it arrives; after every page the window is drawn at scale 1. The pages are JPEG images of
// 750 x 1000 pixels, as a server renders a document page.
//
// Counters of the viewer:
// - perPageMs / worstPageMs: from the moment a page's bytes are in its file to the drawn frame
//   showing it (the viewer's arrival handling: decode, placement, layout; then the frame), mean
//   and worst over the 49 forward pages;
// - arrivalMs: the viewer's own part of perPageMs (the rest is layout and drawing);
// - rssGrowthKB: resident memory after page 50 less after page 10 (the viewer lets go of the
//   pixels of pages out of view);
// - pageViews: the page views the viewer holds at the end.
// The time column is the whole run, network included. With the argument 1 the renderer's cache of
// drawn pictures is emptied after every frame, which shows the viewer's own figures apart from
// that cache (it keeps the surfaces of up to 128 pictures after the pictures are gone, and each
// new surface then costs fresh memory).
//
// Baseline in the same run: the same 50 page files decoded alone (ui::Image from the bytes), and
// each drawn into a bitmap of the window's size, with perPageMs the mean per page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/Attachment/VornPhotoViewController.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldEditors.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Gfx/Bitmap.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Window.h"
#include "bench/WorkDone.h"
#include "testing/ClientStartup.h"
#include "testing/FakeServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPages = 50;
constexpr int kPageWidth = 750;
constexpr int kPageHeight = 1000;

long residentKB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Page n: white paper with grey lines of "text" and a coloured band, so that each page differs
// and the JPEG is of a realistic size.
std::string pageJpeg(int n) {
    gfx::Bitmap page(kPageWidth, kPageHeight, gfx::Rgba{255, 255, 255, 255});
    std::uint8_t* px = page.data();
    for (int y = 60; y < kPageHeight - 60; ++y) {
        const bool line = (y / 12) % 2 == 0;
        for (int x = 60; x < kPageWidth - 60; ++x) {
            std::uint8_t* p = px + (static_cast<std::size_t>(y) * kPageWidth + x) * 4;
            if (y < 120) {
                p[0] = static_cast<std::uint8_t>(40 + 4 * n), p[1] = 90, p[2] = static_cast<std::uint8_t>(200 - 3 * n);
            } else if (line && ((x * 7 + y * 3 + n * 11) % 23) < 17) {
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(60 + (x * y + n) % 80);
            }
        }
    }
    const gfx::Bytes jpeg = gfx::encodeJpeg(page, 0.8);
    return std::string(jpeg.begin(), jpeg.end());
}

const std::vector<std::string>& pages() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (int n = 1; n <= kPages; ++n) v.push_back(pageJpeg(n));
        return v;
    }();
    return all;
}

// The viewer with its arrival handling timed.
class TimedViewer : public VornPhotoViewController {
public:
    bool getDataFromServerSuccess(const base::Value& result) override {
        const auto start = Clock::now();
        const bool handled = VornPhotoViewController::getDataFromServerSuccess(result);
        arrivalMs = msSince(start);
        ++arrivals;
        return handled;
    }
    double arrivalMs = 0;
    int arrivals = 0;
};

void BM_PageViewer50PagesEndToEnd(benchmark::State& state) {
    const bool emptyRendererCache = state.range(0) != 0;
    base::setLogQuiet(true);
    testing::FakeServer server;
    server.addPagedFile("/bench/plan", pages());
    auto nav = DKNavigationController::create();
    auto client = testing::startClientOn(server, {.repositoryResources = true}, nav);
    testing::showStack(*client, {DKViewController::create()}, nav);
    auto& window = client->window();
    auto& loop = base::RunLoop::main();

    double sumMs = 0, worstMs = 0, arrivalSumMs = 0, growthKB = 0, views = 0;
    int measured = 0;
    for (auto _ : state) {
        auto viewer = std::make_shared<TimedViewer>();
        nav->pushViewController(viewer, false);
        viewer->setFileAttribute(base::Value{{"fileName", "plan.doc"}, {"fileLocation", "/bench/plan"},
                                             {"actionType", "preview"}, {"dataFrom", "ds"}});
        viewer->getDataFromServer();
        long rssAtTen = 0;
        for (int page = 1; page <= kPages; ++page) {
            if (page > 1) viewer->rightButton()->press();
            while (viewer->arrivals < page) loop.runOnce(50);
            const auto start = Clock::now();
            window.layoutIfNeeded();
            gfx::Bitmap frame = gfx::Renderer::render(window, 1);
            benchmark::DoNotOptimize(frame);
            const double pageMs = viewer->arrivalMs + msSince(start);
            if (emptyRendererCache) gfx::Renderer::clearCaches();
            if (page > 1) {
                sumMs += pageMs;
                arrivalSumMs += viewer->arrivalMs;
                worstMs = std::max(worstMs, pageMs);
                ++measured;
            }
            if (page == 10) rssAtTen = residentKB();
        }
        if (viewer->title() != "50 of 50 plan.doc") state.SkipWithError(("ended on " + viewer->title()).c_str());
        growthKB = static_cast<double>(residentKB() - rssAtTen);
        views = static_cast<double>(viewer->photoViewCount());
        nav->popViewController(false);
        loop.advance(1);
    }
    state.counters["perPageMs"] = measured ? sumMs / measured : 0;
    state.counters["worstPageMs"] = worstMs;
    state.counters["arrivalMs"] = measured ? arrivalSumMs / measured : 0;
    state.counters["rssGrowthKB"] = growthKB;
    state.counters["pageViews"] = views;
}
BENCHMARK(BM_PageViewer50PagesEndToEnd)
    ->ArgName("emptyRendererCache")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_PageImagesDecodedAndDrawnAlone(benchmark::State& state) {
    const ui::Size window{320, 568};
    double sumMs = 0;
    int measured = 0;
    for (auto _ : state) {
        for (const std::string& bytes : pages()) {
            const auto start = Clock::now();
            auto image = ui::Image::fromData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            if (!bench::requireWork(state, image != nullptr, "a page was not decoded")) break;
            auto view = ui::ImageView::create(ui::Rect{0, 0, window.width, window.height});
            view->setContentMode(ui::ContentMode::ScaleAspectFit);
            view->setImage(image);
            gfx::Bitmap frame = gfx::Renderer::render(*view, 1);
            benchmark::DoNotOptimize(frame);
            sumMs += msSince(start);
            ++measured;
        }
    }
    state.counters["perPageMs"] = measured ? sumMs / measured : 0;
}
BENCHMARK(BM_PageImagesDecodedAndDrawnAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
