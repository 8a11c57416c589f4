// A document paged end to end in the document page viewer, against the fake server on loopback:
// the viewer opens, page 1 arrives, and the forward button is pressed for every further page, each
// press asking for the next page (one "preview" transfer into a file of its own) and showing it
// when it has come and its picture is decoded. The run loop is turned by hand, one round at a
// time, and after every round that changed what the viewer shows (the press, the page's arrival,
// its picture in place) the window is drawn at the device's scale (2) as the window front end
// draws a frame (paint::drawFrame into the window's pixels, kept from frame to frame): that round
// and its drawing are one frame.
//
// Documents (the argument "pages"):
// - 50 pages of 750 x 1000 pixels (JPEG), as a server renders a document page for a phone;
// - 6 pages of 4960 x 7016 pixels, an A4 page scanned at 600 dpi (larger than the codecs keep:
//   decoded reduced).
//
// Counters of the viewer:
// - worstPageMs: the longest frame of any page after the first (the press, the arrival, the
//   picture shown, each with its drawing);
// - perPageMs: the mean over those pages of each page's longest frame;
// - worstPageCpuMs, perPageCpuMs: the same in the main thread's processor time, which a machine
//   busy with other work does not stretch (the frames do no waiting of their own);
// - waitMs: the mean time from the press to the page shown (the transfer and the decoding away
//   from the run loop included: how long the user waits, not a frame);
// - rssGrowthKB: resident memory at the end less after page 10 (50-page document only: the
//   viewer lets go of the pixels of pages out of view);
// - pageViews: the page views the viewer holds at the end;
// - stealPct: the share of the machine's processor time its hypervisor gave to others during the
//   run (on a virtual machine a frame can stretch by that without the client doing anything).
// With the argument emptyRendererCache 1 the renderer's cache of drawn pictures is emptied after
// every frame, which shows the viewer's own figures apart from that cache.
//
// Baseline in the same run: the same page files decoded alone (ui::Image from the bytes, within
// the codecs' limits) and each drawn fitted into a window's pixels of the same size and scale:
// decodeMs and drawMs per page, perPageMs their sum, which is what one frame would cost if the
// page were decoded and drawn as it comes, on the run loop. worstDrawMs and worstDrawCpuMs are
// the longest of those draws on the wall clock and in processor time: a frame of the same work
// with no viewer around it, whose tail is the machine's own (with stealPct beside it).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/Attachment/VornPhotoImageView.h"
#include "Classes/MainUI/UIController/Attachment/VornPhotoViewController.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Gfx/Bitmap.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Window.h"
#include "bench/WorkDone.h"
#include "testing/ClientStartup.h"
#include "testing/FakeServer.h"

namespace {

using Clock = std::chrono::steady_clock;

long residentKB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The machine's processor time so far (all processors, in clock ticks) and the part of it a
// hypervisor gave to other guests ("steal"): a frame stretched by the host shows as wall time
// without processor time or any switch of the thread.
struct MachineTicks {
    unsigned long long total = 0, steal = 0;
    static MachineTicks now() {
        MachineTicks t;
        if (FILE* f = std::fopen("/proc/stat", "r")) {
            unsigned long long v[8] = {};
            if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                            &v[6], &v[7]) == 8) {
                for (unsigned long long x : v) t.total += x;
                t.steal = v[7];
            }
            std::fclose(f);
        }
        return t;
    }
    // The percentage of the machine's time stolen since `start`.
    double stealPercentSince(const MachineTicks& start) const {
        return total > start.total ? 100.0 * static_cast<double>(steal - start.steal) / static_cast<double>(total - start.total)
                                   : 0;
    }
};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of the calling thread, in milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A frame's length on the wall clock and in the main thread's processor time.
struct Span {
    double wall = 0, cpu = 0;
    Span& max(const Span& o) {
        wall = std::max(wall, o.wall);
        cpu = std::max(cpu, o.cpu);
        return *this;
    }
};

// The pixels a window shows, as the window front end draws into them: opaque, kept.
struct WindowPixels {
    cairo_surface_t* surface;
    WindowPixels(ui::Size size, double scale)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(size.width * scale)),
                                             static_cast<int>(std::lround(size.height * scale)))) {}
    ~WindowPixels() { cairo_surface_destroy(surface); }
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;
};

class Timing {
public:
    Timing() : wall_(Clock::now()), cpu_(threadCpuMs()) {}
    Span elapsed() const { return Span{msSince(wall_), threadCpuMs() - cpu_}; }

private:
    Clock::time_point wall_;
    double cpu_;
};

// Page n of `width` x `height` pixels: white paper with grey lines of "text" and a coloured band,
// so that each page differs and the JPEG is of a realistic size.
std::string pageJpeg(int n, int width, int height) {
    gfx::Bitmap page(width, height, gfx::Rgba{255, 255, 255, 255});
    std::uint8_t* px = page.data();
    const int margin = width / 12, band = height / 8, line = std::max(12, height / 80);
    for (int y = margin; y < height - margin; ++y) {
        const bool inLine = (y / line) % 2 == 0;
        for (int x = margin; x < width - margin; ++x) {
            std::uint8_t* p = px + (static_cast<std::size_t>(y) * width + x) * 4;
            if (y < band) {
                p[0] = static_cast<std::uint8_t>(40 + 4 * n), p[1] = 90, p[2] = static_cast<std::uint8_t>(200 - 3 * n);
            } else if (inLine && ((x * 7 + y * 3 + n * 11) % 23) < 17) {
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(60 + (x * y + n) % 80);
            }
        }
    }
    const gfx::Bytes jpeg = gfx::encodeJpeg(page, 0.8);
    return std::string(jpeg.begin(), jpeg.end());
}

struct Document {
    const char* name;
    int pages, width, height;
};
constexpr Document kDocuments[] = {{"phone", 50, 750, 1000}, {"a4At600dpi", 6, 4960, 7016}};

const std::vector<std::string>& pagesOf(int document) {
    static std::vector<std::string> made[std::size(kDocuments)];
    auto& pages = made[document];
    if (pages.empty()) {
        const Document& d = kDocuments[document];
        for (int n = 1; n <= d.pages; ++n) pages.push_back(pageJpeg(n, d.width, d.height));
    }
    return pages;
}

// What the window shows of the viewer: a new value means a new frame.
auto shownState(const VornPhotoViewController& viewer) {
    auto view = viewer.photoViewAtSlot(viewer.currentPhotoIndex());
    const ui::Image* photo = view ? view->photo().get() : nullptr;
    return std::make_tuple(viewer.pageOnItsWay(), viewer.isDecoding(), viewer.currentPhotoIndex(), photo);
}

bool pageShown(const VornPhotoViewController& viewer, int page) {
    auto view = viewer.photoViewAtSlot(page - 1);
    return viewer.currentPhotoIndex() == page - 1 && view && view->photo() && view->photo()->hasPixels() &&
           !viewer.isDecoding() && viewer.pageOnItsWay() == 0;
}

void BM_PageViewerEndToEnd(benchmark::State& state) {
    const int document = static_cast<int>(state.range(0));
    const bool emptyRendererCache = state.range(1) != 0;
    const auto& pages = pagesOf(document);
    const int count = static_cast<int>(pages.size());
    base::setLogQuiet(true);
    testing::FakeServer server;
    server.addPagedFile("/bench/plan", pages);
    auto nav = DKNavigationController::create();
    auto client = testing::startClientOn(server, {.repositoryResources = true}, nav);
    testing::showStack(*client, {DKViewController::create()}, nav);
    auto& window = client->window();
    auto& loop = base::RunLoop::main();

    const double scale = ui::Device::current().scale();
    WindowPixels pixels(window.bounds().size, scale);
    // The round just timed, then the window drawn: one frame.
    auto frame = [&](Span work) {
        const Timing drawing;
        window.layoutIfNeeded();
        paint::drawFrame(window, pixels.surface, scale);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(pixels.surface));
        const Span drawn_ = drawing.elapsed();
        if (emptyRendererCache) gfx::Renderer::clearCaches();
        return Span{work.wall + drawn_.wall, work.cpu + drawn_.cpu};
    };

    Span worstSum, worst;
    double waitSumMs = 0, growthKB = 0, views = 0;
    int measured = 0;
    const MachineTicks ticksAtStart = MachineTicks::now();
    for (auto _ : state) {
        auto viewer = VornPhotoViewController::create();
        nav->pushViewController(viewer, false);
        viewer->setFileAttribute(base::Value{{"fileName", "plan.doc"}, {"fileLocation", "/bench/plan"},
                                             {"actionType", "preview"}, {"dataFrom", "ds"}});
        viewer->getDataFromServer();
        long rssAtTen = 0;
        for (int page = 1; page <= count; ++page) {
            const auto pressed = Clock::now();
            Span pageWorst;
            if (page > 1) {
                const Timing press;
                viewer->rightButton()->press();
                pageWorst.max(frame(press.elapsed()));
            }
            auto last = shownState(*viewer);
            while (!pageShown(*viewer, page)) {
                const Timing round;
                loop.runOnce(0);
                const Span turn = round.elapsed();
                const auto now = shownState(*viewer);
                if (now != last) {
                    pageWorst.max(frame(turn));
                    last = now;
                } else {
                    pageWorst.max(turn);
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
            if (page > 1) {
                worstSum.wall += pageWorst.wall;
                worstSum.cpu += pageWorst.cpu;
                worst.max(pageWorst);
                waitSumMs += msSince(pressed);
                ++measured;
            }
            if (page == 10) rssAtTen = residentKB();
        }
        const std::string expected = std::to_string(count) + " of " + std::to_string(count) + " plan.doc";
        if (viewer->title() != expected) state.SkipWithError(("ended on " + viewer->title()).c_str());
        growthKB = rssAtTen ? static_cast<double>(residentKB() - rssAtTen) : 0;
        views = static_cast<double>(viewer->photoViewCount());
        nav->popViewController(false);
        loop.advance(1);
        loop.joinWorkers();
    }
    state.SetLabel(kDocuments[document].name);
    state.counters["perPageMs"] = measured ? worstSum.wall / measured : 0;
    state.counters["worstPageMs"] = worst.wall;
    state.counters["stealPct"] = MachineTicks::now().stealPercentSince(ticksAtStart);
    state.counters["perPageCpuMs"] = measured ? worstSum.cpu / measured : 0;
    state.counters["worstPageCpuMs"] = worst.cpu;
    state.counters["waitMs"] = measured ? waitSumMs / measured : 0;
    state.counters["rssGrowthKB"] = growthKB;
    state.counters["pageViews"] = views;
}
BENCHMARK(BM_PageViewerEndToEnd)
    ->ArgNames({"pages", "emptyRendererCache"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_PageImagesDecodedAndDrawnAlone(benchmark::State& state) {
    const int document = static_cast<int>(state.range(0));
    const ui::Size window{320, 568};
    const double scale = ui::Device::current().scale();
    WindowPixels pixels(window, scale);
    double decodeMs = 0, drawMs = 0;
    Span worstDraw;
    int measured = 0;
    const MachineTicks ticksAtStart = MachineTicks::now();
    for (auto _ : state) {
        for (const std::string& bytes : pagesOf(document)) {
            auto start = Clock::now();
            auto image = ui::Image::fromData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            if (!bench::requireWork(state, image != nullptr, "a page was not decoded")) break;
            decodeMs += msSince(start);
            const Timing drawing;
            auto view = ui::ImageView::create(ui::Rect{0, 0, window.width, window.height});
            view->setContentMode(ui::ContentMode::ScaleAspectFit);
            view->setImage(image);
            paint::drawFrame(*view, pixels.surface, scale);
            benchmark::DoNotOptimize(cairo_image_surface_get_data(pixels.surface));
            const Span drawn = drawing.elapsed();
            drawMs += drawn.wall;
            worstDraw.max(drawn);
            ++measured;
        }
    }
    state.SetLabel(kDocuments[document].name);
    state.counters["decodeMs"] = measured ? decodeMs / measured : 0;
    state.counters["drawMs"] = measured ? drawMs / measured : 0;
    state.counters["perPageMs"] = measured ? (decodeMs + drawMs) / measured : 0;
    state.counters["worstDrawMs"] = worstDraw.wall;
    state.counters["worstDrawCpuMs"] = worstDraw.cpu;
    state.counters["stealPct"] = MachineTicks::now().stealPercentSince(ticksAtStart);
}
BENCHMARK(BM_PageImagesDecodedAndDrawnAlone)->ArgName("pages")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
