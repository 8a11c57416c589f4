// Laying out a long text of many lines: 1 MB in 30,000 lines of Chinese and Latin text, some long
// enough to wrap, within 300 points.
//
//   BM_TextLayout1MB30000Lines              TextMetrics::layout() of the text: every line with its
//                                           text and width.
//   BM_TextLayoutBaselinePangoParagraphs    the bare cost: Pango alone lays out the same text paragraph
//                                           by paragraph in one layout and reads each line's extents.
//   BM_TextLayoutBaselinePangoWholeText     Pango alone given the whole text in one layout (its own
//                                           way, whose cost grows with the square of the paragraphs:
//                                           minutes for this text, so one iteration).
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstring>
#include <string>

#include "Platform/Gfx/TextMetrics.h"

namespace {

constexpr double kWidth = 300;
const gfx::FontSpec kFont{14};

const std::string& manyLines() {
    static const std::string text = [] {
        const char* pieces[] = {"客户名称：松溪百货", " Order-2026-", "备注：送货上门，请提前电话联系。", "12345.67",
                                "杭州市西湖区", "report.pdf", "（加急）", "Attachment"};
        constexpr std::size_t kLines = 30000, kBytes = 1u << 20;
        std::string out;
        for (std::size_t i = 0; i < kLines; ++i) {
            std::string line = std::to_string(i) + " ";
            // Lines of varying length averaging the text's size over its lines; every seventh wraps.
            const std::size_t want = i % 7 == 0 ? 3 * kBytes / kLines : (kBytes / kLines) * 2 / 3;
            for (std::size_t p = i; line.size() < want; ++p) line += pieces[p % std::size(pieces)];
            out += line;
            if (i + 1 < kLines) out += '\n';
        }
        return out;
    }();
    return text;
}

void BM_TextLayout1MB30000Lines(benchmark::State& state) {
    const std::string& text = manyLines();
    for (auto _ : state) benchmark::DoNotOptimize(gfx::TextMetrics::layout(text, kFont, kWidth, 0, gfx::Wrap::Word));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextLayout1MB30000Lines)->Unit(benchmark::kMillisecond);

// A layout with the measurements' context, font and width, as TextMetrics makes it.
PangoLayout* bareLayout(PangoContext* context) {
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* d = gfx::TextMetrics::newFontDescription(kFont);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_width(layout, gfx::pangoUnits(kWidth));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    return layout;
}

std::size_t readLines(PangoLayout* layout) {
    std::size_t lines = 0;
    for (GSList* node = pango_layout_get_lines_readonly(layout); node; node = node->next, ++lines) {
        PangoRectangle logical;
        pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(node->data), nullptr, &logical);
        benchmark::DoNotOptimize(logical.width);
    }
    return lines;
}

void BM_TextLayoutBaselinePangoParagraphs(benchmark::State& state) {
    const std::string& text = manyLines();
    PangoContext* context = gfx::TextMetrics::createContext();
    for (auto _ : state) {
        PangoLayout* layout = bareLayout(context);
        std::size_t lines = 0;
        for (const char *p = text.data(), *end = p + text.size();;) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            pango_layout_set_text(layout, p, static_cast<int>((nl ? nl : end) - p));
            lines += readLines(layout);
            if (!nl) break;
            p = nl + 1;
        }
        benchmark::DoNotOptimize(lines);
        g_object_unref(layout);
    }
    g_object_unref(context);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextLayoutBaselinePangoParagraphs)->Unit(benchmark::kMillisecond);

void BM_TextLayoutBaselinePangoWholeText(benchmark::State& state) {
    const std::string& text = manyLines();
    PangoContext* context = gfx::TextMetrics::createContext();
    for (auto _ : state) {
        PangoLayout* layout = bareLayout(context);
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(readLines(layout));
        g_object_unref(layout);
    }
    g_object_unref(context);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextLayoutBaselinePangoWholeText)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
