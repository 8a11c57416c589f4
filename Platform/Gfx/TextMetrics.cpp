#include "Platform/Gfx/TextMetrics.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace gfx {
namespace {

const char* kDefaultFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// The pinned family has no ballot boxes ("☑", "☐"); this face draws them and any other symbol the
// pinned family lacks. Everything the pinned family covers is still drawn and measured with it.
const char* kSymbolFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Fontconfig sees only the pinned file and the symbol fallback. Bold is synthesised by emboldening
// (the family has one weight), as the usual system configuration would do it.
const char* kConfig = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="font">
    <test name="weight" compare="less_eq"><const>medium</const></test>
    <test name="weight" target="pattern" compare="more_eq"><const>bold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
    <edit name="weight" mode="assign"><const>bold</const></edit>
  </match>
  <match target="font">
    <test name="slant" compare="eq"><const>roman</const></test>
    <test name="slant" target="pattern" compare="not_eq"><const>roman</const></test>
    <edit name="matrix" mode="assign">
      <times><name>matrix</name><matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix></times>
    </edit>
    <edit name="slant" mode="assign"><const>oblique</const></edit>
  </match>
</fontconfig>
)";

struct Engine {
    std::mutex mutex;
    std::string file;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    FcConfig* config = nullptr;

    // Every context measuring or drawing text is set up here, so both see the same layout.
    PangoContext* newContext() const { return newContext(fontMap); }
    static PangoContext* newContext(PangoFontMap* map) {
        PangoContext* c = pango_font_map_create_context(map);
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c, opts);
        cairo_font_options_destroy(opts);
        pango_cairo_context_set_resolution(c, 72);
        pango_context_set_round_glyph_positions(c, FALSE);
        pango_context_set_base_dir(c, PANGO_DIRECTION_LTR);
        pango_context_set_language(c, pango_language_from_string("zh-cn"));
        return c;
    }

    // Font metrics asked for again and again (every label's line height); cached per font.
    std::map<std::tuple<double, bool, bool>, std::pair<double, double>> metricsCache;

    Engine() {
#if defined(__SANITIZE_ADDRESS__)
        // Fontconfig keeps parts of its start-up and of a scanned font file for the whole
        // process; they are made once and are not ours to free.
        __lsan_disable();
#endif
        // Pango's font map initialises fontconfig's default configuration on a thread of its own;
        // doing it here first keeps that one-time work in a known place. Metrics never use it, so
        // it runs beside the scanning of our own font files and is done before the map is made.
        std::thread defaults([] {
#if defined(__SANITIZE_ADDRESS__)
            __lsan_disable();  // per thread, as above
#endif
            FcInit();
#if defined(__SANITIZE_ADDRESS__)
            __lsan_enable();
#endif
        });
        const char* env = std::getenv("DRAVIK_FONT_FILE");
        file = env && *env ? env : kDefaultFontFile;
        FcConfig* config = FcConfigCreate();
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kConfig), FcFalse);
        for (const std::string& f : {file, std::string(kSymbolFontFile)}) {
            if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.c_str())))
                std::fprintf(stderr, "text metrics: cannot load the font file %s\n", f.c_str());
        }
        defaults.join();
        fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
        this->config = config;
        context = newContext();
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
};

// Made once and kept to the end of the process: never taken down at exit. Pango matches and sorts
// each new font in threads of its own that nothing joins; a sort still running when the process
// ends reads the font map's font set, and freeing the map under it (an exit handler did) crashed
// the process now and then after its work was done. Reachable from here, nothing of it counts as
// leaked.
Engine* gEngine = nullptr;

Engine& engine() {
    static std::once_flag once;
    std::call_once(once, [] { gEngine = new Engine(); });
    return *gEngine;
}

PangoFontDescription* describeFont(const FontSpec& f) { return TextMetrics::newFontDescription(f); }

std::atomic<std::uint64_t> gLayoutsMade{0};

double up(double v) {
    // Whole points; tiny float noise must not add a point.
    return std::ceil(v - 1e-6);
}

struct Metrics {
    double ascent, descent;
};

Metrics contextMetrics(PangoContext* context, const FontSpec& f) {
    PangoFontDescription* d = describeFont(f);
    PangoFontMetrics* m = pango_context_get_metrics(context, d, nullptr);
    Metrics out{pango_font_metrics_get_ascent(m) / double(PANGO_SCALE),
                pango_font_metrics_get_descent(m) / double(PANGO_SCALE)};
    pango_font_metrics_unref(m);
    pango_font_description_free(d);
    return out;
}

Metrics fontMetrics(Engine& e, const FontSpec& f) {
    auto key = std::make_tuple(usableFontSize(f.size), f.bold, f.italic);
    if (auto it = e.metricsCache.find(key); it != e.metricsCache.end()) return Metrics{it->second.first, it->second.second};
    Metrics out = contextMetrics(e.context, f);
    if (e.metricsCache.size() > 512) e.metricsCache.clear();
    e.metricsCache.emplace(key, std::make_pair(out.ascent, out.descent));
    return out;
}

PangoLayout* makeLayout(Engine& e, std::string_view text, const FontSpec& f) {
    PangoLayout* layout = pango_layout_new(e.context);
    PangoFontDescription* d = describeFont(f);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return layout;
}

double lineWidth(PangoLayoutLine* line) {
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    return logical.width / double(PANGO_SCALE);
}

// Text with invalid UTF-8 replaced, so Pango never rejects it.
std::string sanitize(std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

std::string truncateLocked(Engine& e, const std::string& text, const FontSpec& f, double maxWidth, Truncation where,
                           double* widthOut) {
    PangoLayout* layout = makeLayout(e, text, f);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    std::string out = text;
    if (maxWidth > 0 && logical.width / double(PANGO_SCALE) > maxWidth && where != Truncation::None) {
        pango_layout_set_width(layout, pangoUnits(maxWidth));
        pango_layout_set_ellipsize(layout, where == Truncation::Head     ? PANGO_ELLIPSIZE_START
                                           : where == Truncation::Middle ? PANGO_ELLIPSIZE_MIDDLE
                                                                         : PANGO_ELLIPSIZE_END);
        // The shown text: the runs' glyph clusters, read back through the line's runs.
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        std::string shown;
        for (GSList* r = line->runs; r; r = r->next) {
            auto* run = static_cast<PangoGlyphItem*>(r->data);
            PangoItem* item = run->item;
            // An ellipsis run shapes "…" but keeps the item's original range; detect it by the
            // shaped glyph count not matching the item's characters.
            bool ellipsis = item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS;
            if (ellipsis)
                shown += "\u2026";
            else
                shown.append(text, static_cast<std::size_t>(item->offset), static_cast<std::size_t>(item->length));
        }
        out = shown;
        pango_layout_get_extents(layout, nullptr, &logical);
        if (widthOut) *widthOut = up(lineWidth(line));
    } else if (widthOut) {
        *widthOut = up(logical.width / double(PANGO_SCALE));
    }
    g_object_unref(layout);
    return out;
}

}  // namespace

double usableFontSize(double size) {
    if (std::isnan(size)) return FontSpec{}.size;
    return std::clamp(size, 0.5, kMaxFontSize);
}

int pangoUnits(double points) {
    const double units = points * PANGO_SCALE;
    if (!(units >= 0) || units >= static_cast<double>(std::numeric_limits<int>::max())) return -1;
    return static_cast<int>(units);
}

PangoFontDescription* TextMetrics::newFontDescription(const FontSpec& f) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, kPinnedFamily);
    pango_font_description_set_absolute_size(d, usableFontSize(f.size) * PANGO_SCALE);
    pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

std::string TextMetrics::boundedText(std::string_view text, std::size_t maxBytes, int maxLines) {
    std::size_t end = std::min(text.size(), maxBytes);
    int lines = 1;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n' && ++lines > maxLines) {
            end = i;
            break;
        }
    }
    if (end == text.size()) return std::string(text);
    // back to the start of a character
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string cut(text.substr(0, end));
    while (!cut.empty() && (cut.back() == '\n' || cut.back() == '\r')) cut.pop_back();
    return cut + "\u2026";
}

std::uint64_t TextMetrics::layoutsMade() { return gLayoutsMade.load(); }

double TextMetrics::lineHeight(const FontSpec& font) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    Metrics m = fontMetrics(e, font);
    return up(m.ascent + m.descent);
}

double TextMetrics::ascent(const FontSpec& font) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    return fontMetrics(e, font).ascent;
}

TextSize TextMetrics::measure(std::string_view text, const FontSpec& font) {
    TextLayout l = layout(text, font, 0, 0, Wrap::Word, Truncation::None);
    return TextSize{l.width, l.height};
}

TextLayout TextMetrics::layout(std::string_view rawText, const FontSpec& font, double maxWidth, int maxLines, Wrap wrap,
                               Truncation truncation) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    ++gLayoutsMade;
    TextLayout out;
    Metrics m = fontMetrics(e, font);
    out.lineHeight = up(m.ascent + m.descent);
    if (rawText.empty()) return out;
    std::string text = sanitize(rawText);

    PangoLayout* layout = makeLayout(e, text, font);
    if (maxWidth > 0) {
        pango_layout_set_width(layout, pangoUnits(maxWidth));
        pango_layout_set_wrap(layout, wrap == Wrap::Char ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    }
    int count = pango_layout_get_line_count(layout);
    int keep = maxLines > 0 ? std::min(count, maxLines) : count;
    for (int i = 0; i < keep; ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
        TextLine tl;
        tl.text = text.substr(static_cast<std::size_t>(line->start_index), static_cast<std::size_t>(line->length));
        while (!tl.text.empty() && (tl.text.back() == '\n' || tl.text.back() == '\r')) tl.text.pop_back();
        tl.width = up(lineWidth(line));
        // A wrapped line's trailing blanks do not count toward its width.
        if (maxWidth > 0 && tl.width > maxWidth && !tl.text.empty() && tl.text.back() == ' ') tl.width = maxWidth;
        if (i == keep - 1 && keep < count) {
            out.truncated = true;
            if (truncation != Truncation::None) {
                std::string rest = text.substr(static_cast<std::size_t>(line->start_index));
                for (char& c : rest)
                    if (c == '\n' || c == '\r') c = ' ';
                // Force an ellipsis even when the rest of the text would fit on this line.
                double w = 0;
                std::string cut = truncateLocked(e, rest, font, maxWidth > 0 ? maxWidth : 1e9, truncation, &w);
                if (cut == rest)
                    cut = truncateLocked(e, rest + "\u2026", font, maxWidth > 0 ? maxWidth : 1e9, truncation, &w);
                tl.text = cut;
                tl.width = w;
            }
        }
        out.lines.push_back(std::move(tl));
    }
    g_object_unref(layout);
    // A single line wider than the limit (no wrapping possible) is truncated too.
    if (maxWidth > 0 && truncation != Truncation::None && !out.lines.empty()) {
        TextLine& last = out.lines.back();
        if (last.width > maxWidth) {
            double w = 0;
            last.text = truncateLocked(e, last.text, font, maxWidth, truncation, &w);
            last.width = w;
            out.truncated = true;
        }
    }
    for (auto& l : out.lines) out.width = std::max(out.width, maxWidth > 0 ? std::min(l.width, maxWidth) : l.width);
    out.height = out.lineHeight * static_cast<double>(out.lines.size());
    return out;
}

std::string TextMetrics::truncate(std::string_view text, const FontSpec& font, double maxWidth, Truncation where) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    return truncateLocked(e, sanitize(text), font, maxWidth, where, nullptr);
}

std::string TextMetrics::fontFile() { return engine().file; }

PangoFontMap* TextMetrics::fontMap() { return engine().fontMap; }

PangoContext* TextMetrics::createContext() {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    return e.newContext();
}

PangoContext* TextMetrics::createPrivateContext() {
    Engine& e = engine();
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    {
        std::lock_guard lock(e.mutex);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), e.config);
    }
    PangoContext* c = Engine::newContext(map);
    g_object_unref(map);  // the context keeps it
    return c;
}

double TextMetrics::lineHeight(PangoContext* context, const FontSpec& font) {
    Metrics m = contextMetrics(context, font);
    return up(m.ascent + m.descent);
}

double TextMetrics::ascent(PangoContext* context, const FontSpec& font) { return contextMetrics(context, font).ascent; }

std::string TextMetrics::describe(const FontSpec& font) {
    PangoFontDescription* d = describeFont(font);
    char* s = pango_font_description_to_string(d);
    std::string out(s);
    g_free(s);
    pango_font_description_free(d);
    return out;
}

}  // namespace gfx
