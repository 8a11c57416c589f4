// Pages in the web view: a 200-row report table and a 50-page PDF scrolled end to end.
//
//   BM_LitehtmlParseBaseline  the bare cost: litehtml parsing the report page with our default
//                             style sheet in one context made once: /0 the whole page and /1 the
//                             leading part the web view shows first, with a container that
//                             measures nothing (fixed metrics); /2 the whole page parsed and laid
//                             out at 320 points with a container that measures each text with
//                             Pango in the pinned font (a font map made once, set up as the web
//                             view's) and keeps no widths (litehtml's own parse and layout of
//                             real text: the baseline of BM_ReportPageShown).
//   BM_ReportPageFirstFrame   the web view's first frame after the page's bytes arrive: the page
//                             read, laid out at 320 points and drawn at scale 2 into a reused
//                             surface. The report page is small enough to be read whole at once
//                             ("first_frame_height" is the page's); a larger page shows its
//                             leading part first (baseline /1 above) while a worker reads it.
//                             Not timed: waiting for the whole page and drawing it;
//                             "whole_page_ms" is the wall time until then, "main_cpu_ms" the main
//                             thread's processor time for both frames.
//   BM_ReportPageShown        the whole page, from its bytes to its first drawn frame (a frame
//                             of its leading part on the way, if any, included), against /2 above.
//   BM_LargePageFirstFrame    the same for pages of more than the layout limit: /0 10 MB of
//                             paragraphs, /1 10 MB in one text node, /2 100,000 nested tags,
//                             and /3 a page of paragraphs just under the limit, the baseline:
//                             a huge page should cost no more than this one.
//   BM_LargePageArrives       the run loop's processor time ("main_cpu_ms") for a page that
//                             comes over HTTP from a local server until it is shown, and its
//                             longest turn ("longest_turn_ms"): /0 a page at the layout limit
//                             (the baseline), /1 10 MB, /2 30 MB (a page past the limit ends its
//                             transfer once the part that is shown is in: the rest is not
//                             received).
//   BM_LimitPageMainThread    the main thread's processor time to load a page at the layout
//                             limit until it is shown (/0), against parsing and laying it out on
//                             the main thread as before (/1).
//   BM_PdfPageRenderBaseline  poppler drawing one page at the view's width at scale 1 and 2, alone.
//   BM_PdfCopyBaseline        the bare cost of a frame that only moves pages: the visible pixels
//                             (a screen of them) copied from a rendered page into the frame, at
//                             scale 1 and 2.
//   BM_PdfScrollFrame         one frame per iteration of a 50-page PDF scrolled end to end, 40
//                             points per frame, at scale 1 and 2, once the document is shown; the
//                             web view has a clear background, as the web screen gives it; pages
//                             are rendered as they come into view and dropped when they leave. "worst_ms" is the slowest frame and
//                             "frames_over_16ms" the frames that missed 60 Hz (wall clock, so a
//                             busy machine counts against it); "worst_copy_cpu_ms" is the
//                             slowest frame that only showed pages already rendered and
//                             "worst_render_cpu_ms" the slowest that rendered one (the drawing
//                             thread's processor time), "copy_cpu_ms" the mean of those that only
//                             moved pages (against BM_PdfCopyBaseline); "kept_pages_max" the most
//                             pages held at once and "rss_growth_kb" the resident memory the
//                             scroll added.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <litehtml/litehtml.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "Platform/Base/RunLoop.h"
#include "Platform/Gfx/HtmlDocument.h"
#include "Platform/Gfx/HtmlStyle.h"
#include "Platform/Gfx/PdfDocument.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/Paint/Render.h"
#include "Platform/Services/HtmlText.h"
#include "Platform/Services/WebPageView.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"
#include "bench/WorkDone.h"
#include "testing/FakeServer.h"
#include "testing/TestApp.h"

namespace {

constexpr double kScale = 2;
constexpr int kWidth = 640, kHeight = 1136;

// Draws `view` at `scale` (2 unless given) into `surface` (a reused frame of the screen's size).
void drawFrame(const ui::View& view, cairo_surface_t* surface, double scale = kScale) {
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    paint::draw(view, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

std::string reportPage() {
    std::string page =
        "<html><head><meta charset='utf-8'><title>销售报表</title><style>"
        "table{border-collapse:collapse;width:100%} th{background:#dde6f0}"
        "td,th{border:1px solid #999;padding:2px 4px;font-size:12px} .n{text-align:right}"
        "</style></head><body><h2>销售报表（2026 年 3 月）</h2><table>"
        "<tr><th>序号</th><th>客户</th><th>城市</th><th>金额</th></tr>";
    for (int i = 0; i < 200; ++i) {
        page += "<tr" + std::string(i % 2 ? " style='background:#f4f7fb'" : "") + "><td>" + std::to_string(i + 1) +
                "</td><td>客户" + std::to_string(1000 + i) + "</td><td>" + (i % 3 ? "松溪" : "建阳") +
                "</td><td class='n'>" + std::to_string(1000 + i * 37) + ".00</td></tr>";
    }
    return page + "</table><p>合计 200 行</p></body></html>";
}

std::string pdfOfPages(int pages) {
    std::string out;
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(write, &out, 595, 842);
    cairo_t* cr = cairo_create(s);
    for (int p = 0; p < pages; ++p) {
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_select_font_face(cr, "sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 11);
        for (int line = 0; line < 60; ++line) {
            cairo_move_to(cr, 50, 60 + line * 12);
            std::string text = "Page " + std::to_string(p + 1) + ", line " + std::to_string(line + 1) +
                               ": the quick brown fox jumps over the lazy dog 0123456789";
            cairo_show_text(cr, text.c_str());
        }
        cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
        cairo_rectangle(cr, 50, 800, 495, 10);
        cairo_fill(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    return out;
}

long residentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// A container that measures nothing: what litehtml costs on its own.
class BareContainer : public litehtml::document_container {
public:
    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int, litehtml::font_style, unsigned int,
                                   litehtml::font_metrics* fm) override {
        if (fm) {
            fm->ascent = size;
            fm->descent = size / 4;
            fm->height = size + size / 4;
            fm->x_height = size / 2;
        }
        return static_cast<litehtml::uint_ptr>(size);
    }
    void delete_font(litehtml::uint_ptr) override {}
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override {
        return static_cast<int>(std::char_traits<char>::length(text) * font / 2);
    }
    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                   const litehtml::position&) override {}
    int pt_to_px(int pt) const override { return pt * 4 / 3; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans"; }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
    void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
    void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
        sz.width = sz.height = 0;
    }
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
    void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
    void del_clip() override {}
    void get_client_rect(litehtml::position& client) const override { client = litehtml::position(0, 0, 320, 568); }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = 320;
        media.height = media.device_height = 568;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "zh";
        culture = "CN";
    }
};

// A container that measures each text with Pango in the pinned font, keeping no widths between
// texts or pages: what laying out real text costs litehtml with the plainest measuring. It
// measures through `context`, a font map made once with the same fonts and options as the web
// view's (as any container that lives longer than one page keeps its fonts).
class MeasuringContainer final : public BareContainer {
public:
    explicit MeasuringContainer(PangoContext* context) : context_(context) {}
    ~MeasuringContainer() {
        for (PangoLayout* l : layouts_) g_object_unref(l);
    }
    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int weight, litehtml::font_style italic,
                                   unsigned int, litehtml::font_metrics* fm) override {
        PangoLayout* layout = pango_layout_new(context_);
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, gfx::kPinnedFamily);
        pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
        pango_font_description_set_weight(d, weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d, italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(layout, d);
        pango_font_description_free(d);
        layouts_.push_back(layout);
        if (fm) {
            fm->ascent = size;
            fm->descent = size / 4;
            fm->height = size + size / 4;
            fm->x_height = size / 2;
        }
        return layouts_.size();
    }
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override {
        PangoLayout* layout = layouts_[font - 1];
        pango_layout_set_text(layout, text, -1);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        return logical.width / PANGO_SCALE;
    }

private:
    PangoContext* context_ = nullptr;
    std::vector<PangoLayout*> layouts_;
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void BM_LitehtmlParseBaseline(benchmark::State& state) {
    const std::string whole = reportPage();
    const std::string page = state.range(0) == 1 ? svc::html::leadingPart(whole, svc::WebView::kPreviewBytes) : whole;
    litehtml::context context;
    context.load_master_stylesheet(gfx::kHtmlDefaultStyle);
    BareContainer bare;
    PangoContext* fonts = gfx::TextMetrics::createPrivateContext();
    for (auto _ : state) {
        bool read = false;
        if (state.range(0) == 2) {
            MeasuringContainer measuring(fonts);  // made per page, as each page measures afresh
            auto doc = litehtml::document::createFromUTF8(page.c_str(), &measuring, &context);
            doc->render(320);
            read = doc->height() > 0;
        } else {
            auto doc = litehtml::document::createFromUTF8(page.c_str(), &bare, &context);
            read = doc && doc->root() && doc->root()->get_children_count() > 0;
        }
        if (!bench::requireWork(state, read, "the page was not read")) break;
    }
    g_object_unref(fonts);
    state.counters["bytes"] = static_cast<double>(page.size());
}
BENCHMARK(BM_LitehtmlParseBaseline)->Unit(benchmark::kMillisecond)->DenseRange(0, 2);

void BM_ReportPageFirstFrame(benchmark::State& state) {
    testing::TestApp app;
    const std::string page = reportPage();
    auto web = svc::WebView::create({0, 0, 320, 568});
    web->setBackgroundColor(ui::Color::whiteColor());
    app.window().addSubview(web);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    auto frame = [&] {
        web->layoutIfNeeded();
        drawFrame(*web, surface);
    };
    double firstHeight = 0, height = 0, wholeMs = 0, mainCpuMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = threadCpuMs();
        web->loadData(page, "text/html", "UTF-8", "http://report.invalid/");
        base::RunLoop::main().drain();
        frame();
        firstHeight = web->scrollView()->contentSize().height;
        // Not timed: the rest of the page, until it is shown whole.
        state.PauseTiming();
        base::RunLoop::main().runUntil([&] { return !web->isLoading(); });
        frame();
        wholeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        mainCpuMs += threadCpuMs() - c0;
        height = web->scrollView()->contentSize().height;
        state.ResumeTiming();
        if (!bench::requireWork(state, firstHeight > 0 && height > 0, "the page was not shown")) break;
    }
    cairo_surface_destroy(surface);
    double n = static_cast<double>(state.iterations());
    state.counters["first_frame_height"] = firstHeight;
    state.counters["page_height"] = height;
    state.counters["whole_page_ms"] = wholeMs / n;
    state.counters["main_cpu_ms"] = mainCpuMs / n;
}
BENCHMARK(BM_ReportPageFirstFrame)->Unit(benchmark::kMillisecond);

void BM_ReportPageShown(benchmark::State& state) {
    testing::TestApp app;
    const std::string page = reportPage();
    auto web = svc::WebView::create({0, 0, 320, 568});
    web->setBackgroundColor(ui::Color::whiteColor());
    app.window().addSubview(web);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    auto frame = [&] {
        web->layoutIfNeeded();
        drawFrame(*web, surface);
    };
    double height = 0;
    for (auto _ : state) {
        web->loadData(page, "text/html", "UTF-8", "http://report.invalid/");
        base::RunLoop::main().drain();
        frame();  // a larger page's leading part, while the whole page is read on a worker
        base::RunLoop::main().runUntil([&] { return !web->isLoading(); });
        frame();
        height = web->scrollView()->contentSize().height;
        if (!bench::requireWork(state, height > 0, "the page was not shown")) break;
    }
    cairo_surface_destroy(surface);
    state.counters["page_height"] = height;
}
BENCHMARK(BM_ReportPageShown)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string largePage(int kind) {
    std::string page = "<html><head><title>大页面</title></head><body>";
    std::size_t size = kind == 3 ? svc::WebView::kMaxLayoutBytes - 64 : 10 * 1024 * 1024;
    if (kind == 1) {
        page += "<p>";
        page.append(size, 'x');
    } else if (kind == 2) {
        for (int i = 0; i < 100000; ++i) page += "<div>";
        page += "bottom";
    } else {
        while (page.size() + 64 < size) page += "<p>一行文字 <b>bold</b> and <i>more</i> text</p>\n";
    }
    return page + "</body></html>";
}

void BM_LargePageFirstFrame(benchmark::State& state) {
    testing::TestApp app;
    const std::string page = largePage(static_cast<int>(state.range(0)));
    auto web = svc::WebView::create({0, 0, 320, 568});
    web->setBackgroundColor(ui::Color::whiteColor());
    app.window().addSubview(web);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    for (auto _ : state) {
        web->loadData(page, "text/html", "UTF-8", "http://large.invalid/");
        base::RunLoop::main().runUntil([&] { return !web->isLoading(); });
        web->layoutIfNeeded();
        drawFrame(*web, surface);
        if (!bench::requireWork(state, web->scrollView()->contentSize().height > 0, "the page was not shown")) break;
    }
    cairo_surface_destroy(surface);
    state.counters["bytes"] = static_cast<double>(page.size());
}
BENCHMARK(BM_LargePageFirstFrame)->Unit(benchmark::kMillisecond)->DenseRange(0, 3);

void BM_LargePageArrives(benchmark::State& state) {
    testing::TestApp app;
    std::string page = largePage(state.range(0) == 0 ? 3 : 0);
    if (state.range(0) == 2)
        while (page.size() < 30u * 1024 * 1024) page += "<p>一行文字 <b>bold</b> and <i>more</i> text</p>\n";
    testing::FakeServer server;
    server.addPage("/page.html", page);
    server.start();
    auto web = svc::WebView::create({0, 0, 320, 568});
    app.window().addSubview(web);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    double cpu = 0, longest = 0;
    // One turn of the run loop at a time, waiting without spinning: the processor time is the
    // loop's own work, and the longest turn how long it was held at once.
    auto turn = [&](const std::function<void()>& work) {
        double c0 = threadCpuMs();
        work();
        double used = threadCpuMs() - c0;
        cpu += used;
        longest = std::max(longest, used);
    };
    for (auto _ : state) {
        turn([&] { web->loadRequest(server.baseUrl() + "/page.html"); });
        while (web->isLoading()) turn([] { base::RunLoop::main().runOnce(5); });
        turn([&] {
            web->layoutIfNeeded();
            drawFrame(*web, surface);
        });
        if (!bench::requireWork(state, web->scrollView()->contentSize().height > 0, "the page was not shown")) break;
    }
    cairo_surface_destroy(surface);
    state.counters["main_cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.counters["longest_turn_ms"] = longest;
    state.counters["bytes"] = static_cast<double>(page.size());
}
BENCHMARK(BM_LargePageArrives)->Unit(benchmark::kMillisecond)->DenseRange(0, 2)->UseRealTime();

// The main thread's processor time for loading a page at the layout limit until it is shown:
// /0 through the web view (its leading part read at once, the whole page on a worker), /1 the
// same page parsed and laid out on the main thread as the web view did before. "main_cpu_ms" is
// the figure; the wall time of /0 includes waiting for the worker.
void BM_LimitPageMainThread(benchmark::State& state) {
    testing::TestApp app;
    const std::string page = largePage(3);
    auto web = svc::WebView::create({0, 0, 320, 568});
    app.window().addSubview(web);
    double cpu = 0;
    for (auto _ : state) {
        double c0 = threadCpuMs();
        double height = 0;
        if (state.range(0) == 0) {
            web->loadData(page, "text/html", "UTF-8", "http://large.invalid/");
            base::RunLoop::main().runUntil([&] { return !web->isLoading(); });
            web->layoutIfNeeded();
            height = web->scrollView()->contentSize().height;
        } else {
            gfx::HtmlDocument doc(page, "http://large.invalid/");
            height = doc.layout(320, 568);
        }
        cpu += threadCpuMs() - c0;
        if (!bench::requireWork(state, height > 0, "the page was not laid out")) break;
    }
    state.counters["main_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LimitPageMainThread)->Unit(benchmark::kMillisecond)->DenseRange(0, 1)->UseRealTime();

void BM_PdfPageRenderBaseline(benchmark::State& state) {
    auto pdf = gfx::PdfDocument::fromBytes(pdfOfPages(1));
    double s = (320 - 2 * svc::WebPageView::kPageGap) / 595.0 * static_cast<double>(state.range(0));
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(595 * s) + 1, static_cast<int>(842 * s) + 1);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, s, s);
        const bool drawn = pdf.drawPage(cr, 0);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        if (!bench::requireWork(state, drawn, "the page was not drawn")) break;
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_PdfPageRenderBaseline)->Unit(benchmark::kMillisecond)->DenseRange(1, 2);

void BM_PdfCopyBaseline(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const int w = 320 * scale, h = 568 * scale;
    cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* pc = cairo_create(page);
    cairo_set_source_rgb(pc, 1, 1, 1);
    cairo_paint(pc);
    cairo_destroy(pc);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    int y = 0;
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_surface(cr, page, 0, -(y++ % 40));
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    cairo_surface_destroy(surface);
    cairo_surface_destroy(page);
}
BENCHMARK(BM_PdfCopyBaseline)->Unit(benchmark::kMillisecond)->DenseRange(1, 2);

void BM_PdfScrollFrame(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    testing::TestApp app;
    auto web = svc::WebView::create({0, 0, 320, 568});
    web->setBackgroundColor(ui::Color::clear());  // as the web screen has it
    app.window().addSubview(web);
    web->loadData(pdfOfPages(50), "application/pdf");
    // The document is opened on a worker: until it is in, the view has nothing to scroll.
    base::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 60);
    web->layoutIfNeeded();
    auto scroller = web->scrollView();
    auto page = web->pageView();
    double end = scroller->contentSize().height - 568;
    if (!bench::requireWork(state, page && end > 0, "the document was not shown")) return;
    // The pages' sizes are read on a worker as they come near the screen; read once here, so
    // that each frame below draws the pages themselves, as it does once the reader has been by.
    for (double y = 0; y <= end; y += 568) {
        scroller->setContentOffset(ui::Point{0, y});
        base::RunLoop::main().runUntil([&] { return !page->isReadingPdfPages(); }, 60);
    }
    scroller->setContentOffset(ui::Point{0, 0});
    web->layoutIfNeeded();
    end = scroller->contentSize().height - 568;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    drawFrame(*web, surface, scale);  // the document shown, its fonts loaded: then it is scrolled
    double y = 0, worst = 0, worstCopyCpu = 0, worstRenderCpu = 0, copyCpu = 0;
    int over = 0, copyFrames = 0;
    std::size_t keptMax = 0;
    long rssStart = 0, rssEnd = 0;
    bool firstPass = true;
    auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    for (auto _ : state) {
        scroller->setContentOffset(ui::Point{0, y});
        std::size_t rendersBefore = page->pageRenders();
        auto t0 = std::chrono::steady_clock::now();
        double c0 = cpuMs();
        drawFrame(*web, surface, scale);
        double cpu = cpuMs() - c0;
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, ms);
        over += ms > 16 ? 1 : 0;
        if (page->pageRenders() == rendersBefore) {
            ++copyFrames;
            copyCpu += cpu;
            worstCopyCpu = std::max(worstCopyCpu, cpu);
        } else {
            worstRenderCpu = std::max(worstRenderCpu, cpu);
        }
        keptMax = std::max(keptMax, page->renderedPageCount());
        if (firstPass && y == 0) rssStart = residentKb();
        y += 40;
        if (y > end) {
            y = 0;
            if (firstPass) rssEnd = residentKb();
            firstPass = false;
        }
    }
    if (firstPass) rssEnd = residentKb();
    cairo_surface_destroy(surface);
    bench::requireWork(state, page->pageRenders() > 0, "no page of the document was drawn");
    state.counters["worst_ms"] = worst;
    state.counters["frames_over_16ms"] = over;
    state.counters["copy_frames"] = copyFrames;
    state.counters["worst_copy_cpu_ms"] = worstCopyCpu;
    state.counters["copy_cpu_ms"] = copyFrames ? copyCpu / copyFrames : 0;
    state.counters["worst_render_cpu_ms"] = worstRenderCpu;
    state.counters["kept_pages_max"] = static_cast<double>(keptMax);
    state.counters["rss_growth_kb"] = static_cast<double>(rssEnd - rssStart);
}
BENCHMARK(BM_PdfScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(1000)->DenseRange(1, 2);

}  // namespace
