#include "Platform/Gfx/TextMetrics.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace gfx {
namespace {

const char* kDefaultFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// The pinned family has no ballot boxes ("☑", "☐"); this face draws them and any other symbol the
// pinned family lacks. Everything the pinned family covers is still drawn and measured with it.
const char* kSymbolFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Emoji in colour. Pango asks for the family "emoji" for a run of emoji (a character shown as an
// emoji by default, or one followed by U+FE0F); the configuration below maps it to this face.
const char* kEmojiFontFile = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Fontconfig sees only the pinned file, the symbol fallback and the emoji face. The emoji face
// holds its glyphs as pictures of one size (109 pixels): they are scaled to the size asked for.
// Bold is synthesised by emboldening (the family has one weight). Both as the usual system
// configuration does it.
const char* kConfig = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="font">
    <test name="outline" compare="eq"><bool>false</bool></test>
    <edit name="pixelsizefixupfactor" mode="assign">
      <divide><name target="pattern">pixelsize</name><name target="font">pixelsize</name></divide>
    </edit>
  </match>
  <match target="font">
    <test name="outline" compare="eq"><bool>false</bool></test>
    <test name="pixelsizefixupfactor" compare="not_eq"><double>1.0</double></test>
    <edit name="matrix" mode="assign">
      <times>
        <name>matrix</name>
        <matrix><name>pixelsizefixupfactor</name><double>0</double><double>0</double><name>pixelsizefixupfactor</name></matrix>
      </times>
    </edit>
    <edit name="size" mode="assign"><divide><name>size</name><name>pixelsizefixupfactor</name></divide></edit>
  </match>
  <alias binding="same">
    <family>emoji</family>
    <prefer><family>Noto Color Emoji</family></prefer>
  </alias>
  <!-- Other text falls back to the symbol face before the emoji face, whatever else would rank
       them: a symbol such as the ballot box is drawn and measured as it always was. -->
  <alias binding="same">
    <family>WenQuanYi Micro Hei</family>
    <default><family>DejaVu Sans</family></default>
  </alias>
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

// Glyph ids of a face (16 bits in its tables), one bit each.
class GlyphSet {
public:
    void insert(hb_codepoint_t g) {
        if (g < kGlyphs) bits_[g / 64] |= std::uint64_t{1} << (g % 64);
    }
    template <class It>
    void insert(It first, It last) {
        for (; first != last; ++first) insert(*first);
    }
    bool count(hb_codepoint_t g) const { return g < kGlyphs && (bits_[g / 64] >> (g % 64) & 1); }

private:
    static constexpr hb_codepoint_t kGlyphs = 65536;
    std::vector<std::uint64_t> bits_ = std::vector<std::uint64_t>(kGlyphs / 64);
};

// Big-endian reads inside one of the face's tables; false past its end.
class FontTable {
public:
    FontTable(hb_face_t* face, hb_tag_t tag) : blob_(hb_face_reference_table(face, tag)) {
        unsigned size = 0;
        data_ = reinterpret_cast<const unsigned char*>(hb_blob_get_data(blob_, &size));
        size_ = size;
    }
    ~FontTable() { hb_blob_destroy(blob_); }
    FontTable(const FontTable&) = delete;
    FontTable& operator=(const FontTable&) = delete;

    bool empty() const { return size_ == 0; }
    bool u16(std::size_t at, unsigned& out) const {
        if (at > size_ || size_ - at < 2) return false;
        out = (unsigned{data_[at]} << 8) | data_[at + 1];
        return true;
    }
    bool u32(std::size_t at, std::size_t& out) const {
        unsigned hi = 0, lo = 0;
        if (!u16(at, hi) || !u16(at + 2, lo)) return false;
        out = (std::size_t{hi} << 16) | lo;
        return true;
    }

private:
    hb_blob_t* blob_;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// A pair positioning subtable listing its pairs one by one: where it lies in the positioning
// table, the size of its value records, and its first glyphs sorted, each with its pair set.
struct PairSubtable {
    std::size_t at = 0;
    std::size_t valueBytes = 0;
    std::vector<std::pair<hb_codepoint_t, unsigned>> firsts;  // glyph, index of its pair set
};

// What the face's layout tables can do to a line of plain characters: pairs of glyphs it kerns
// (a pair positioning subtable listing both), first glyphs it may kern with any other (a subtable
// by classes) and glyphs something else positions or substitutes. Read from the face itself, so
// that "no kerned pair in this text" is a fact of the font, not a guess. Any table not understood
// leaves `understood` false: then no text counts as exact.
struct FacePositioning {
    explicit FacePositioning(hb_face_t* face) : gpos(face, HB_OT_TAG_GPOS) {}

    bool understood = false;
    // A face lists tens of thousands of pairs; they are looked up in the table when a text has
    // one of their first glyphs, not all read at the start.
    FontTable gpos;
    std::vector<PairSubtable> pairSubtables;
    GlyphSet kernedFirsts;  // glyphs that start a pair listed one by one
    GlyphSet touched;       // first of any pair by classes, or otherwise positioned

    // Whether a subtable lists the pair with a value that moves it. A record that cannot be read
    // counts as kerning: the text is then laid out, never measured wrong. The answers for the
    // pairs asked about last are kept: a page of codes, amounts and dates asks about the same few
    // pairs of digits over and over.
    bool kerns(hb_codepoint_t a, hb_codepoint_t b) const {
        KnownPair& known = knownPairs[(a * 31u + b) % knownPairs.size()];
        if (!known.known || known.first != a || known.second != b)
            known = KnownPair{a, b, kernsInTable(a, b), true};
        return known.kerns;
    }

private:
    struct KnownPair {
        hb_codepoint_t first = 0, second = 0;
        bool kerns = false;
        bool known = false;
    };
    // Guarded by the engine's lock, as every use of the positioning is.
    mutable std::array<KnownPair, 256> knownPairs{};

    bool kernsInTable(hb_codepoint_t a, hb_codepoint_t b) const {
        for (const auto& s : pairSubtables) {
            auto it = std::lower_bound(s.firsts.begin(), s.firsts.end(), std::make_pair(a, 0u));
            if (it == s.firsts.end() || it->first != a) continue;
            unsigned offset = 0, count = 0;
            if (!gpos.u16(s.at + 10 + 2 * std::size_t{it->second}, offset) || !gpos.u16(s.at + offset, count))
                return true;
            for (unsigned r = 0; r < count; ++r) {
                const std::size_t record = s.at + offset + 2 + r * (2 + s.valueBytes);
                unsigned second = 0;
                if (!gpos.u16(record, second)) return true;
                if (second != b) continue;
                for (std::size_t v = 0; v < s.valueBytes; v += 2) {
                    unsigned value = 0;
                    if (!gpos.u16(record + 2 + v, value) || value != 0) return true;
                }
            }
        }
        return false;
    }
};

// One character in one font: its advance in Pango units and its glyph in the pinned face, when
// the character is a plain one that face draws (else `plain` is false).
struct CharAdvance {
    int units = 0;
    hb_codepoint_t glyph = 0;
    bool plain = false;
    bool kernsNext = false;  // the first of a pair the face kerns
    bool known = false;      // measured
};

struct FontAdvances {
    PangoFont* font = nullptr;  // the pinned face at this size, its HarfBuzz font for coverage
    PangoLayout* layout = nullptr;  // measures a new character that is not plain
    const FacePositioning* positioning = nullptr;
    int baseline = 0;  // of a line of plain characters, from its top, in Pango units
    // Characters by code point, in pages of 256 made as they are first used. The table of pages
    // reaches as far as the highest page used: the whole range's table is 34 KB for each font,
    // nearly all of it never read.
    static constexpr std::size_t kPage = 256;
    std::vector<std::unique_ptr<std::array<CharAdvance, kPage>>> pages;
    std::size_t pagesMade = 0;
    ~FontAdvances() {
        if (layout) g_object_unref(layout);
        if (font) g_object_unref(font);
    }
};

// Our font files, as the system's font caches describe them where those are current: reading a
// cache maps a file fontconfig wrote when the fonts were installed, where scanning the files
// reads every glyph of the pinned family (some milliseconds at each start). A cache lists a
// whole folder, so every other file in it is turned away. Without a current cache (or for a file
// of the caller's own) the files are scanned, which gives the same description of each face.
const char* kSystemFontCaches = "/var/cache/fontconfig";

bool addFontsFromCaches(FcConfig* config, const std::vector<std::string>& files) {
    std::string accept, reject;
    std::vector<std::string> folders;
    for (const auto& f : files) {
        auto slash = f.rfind('/');
        if (slash == std::string::npos || slash == 0) return false;
        // Only plain paths go into the configuration's globs.
        if (f.find_first_of("*?[]<>&\"'") != std::string::npos) return false;
        std::string folder = f.substr(0, slash);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
            reject.append("<glob>").append(folder).append("/*</glob>");
        }
        accept.append("<glob>").append(f).append("</glob>");
    }
    // (Appended piece by piece: a chain of + makes GCC 12 warn of bounds it does not overrun.)
    std::string selection = "<?xml version=\"1.0\"?><fontconfig><cachedir>";
    selection.append(kSystemFontCaches).append("</cachedir><selectfont><rejectfont>").append(reject);
    selection.append("</rejectfont><acceptfont>").append(accept).append("</acceptfont></selectfont></fontconfig>");
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(selection.c_str()), FcFalse))
        return false;
    // A cache is loaded only if it is current for its folder as the folder is now (this never
    // scans), and stays loaded while the folders are added, which then find it instead of
    // reading it again.
    std::vector<FcCache*> caches;
    for (const auto& folder : folders)
        if (FcCache* cache = FcDirCacheLoad(reinterpret_cast<const FcChar8*>(folder.c_str()), config, nullptr))
            caches.push_back(cache);
    bool added = caches.size() == folders.size();
    for (std::size_t i = 0; added && i < folders.size(); ++i)
        added = FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folders[i].c_str()));
    for (FcCache* cache : caches) FcDirCacheUnload(cache);
    return added;
}

void addPinnedFonts(FcConfig* config, const std::vector<std::string>& files) {
    const bool ours = files.size() == 3 && files[0] == kDefaultFontFile && files[1] == kSymbolFontFile &&
                      files[2] == kEmojiFontFile;
    if (ours && addFontsFromCaches(config, files)) return;
    for (const auto& f : files)
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.c_str())))
            std::fprintf(stderr, "text metrics: cannot load the font file %s\n", f.c_str());
}

// Fontconfig's default configuration. Pango sets it up when the first font map is made, and
// nothing of ours uses it: the text engine has its own. Made from the system's files it costs
// more than all our text set-up, so ours stands in for it until a library that finds fonts
// through it (the PDF reader, for the fonts a document does not embed) is about to be used.
enum class DefaultFonts { Unset, Pinned, System };
std::mutex gDefaultFontsMutex;
DefaultFonts gDefaultFonts = DefaultFonts::Unset;

void makeDefaultConfiguration(FcConfig* pinned) {
    std::lock_guard lock(gDefaultFontsMutex);
    if (gDefaultFonts != DefaultFonts::Unset) return;
    if (FcConfigSetCurrent(pinned)) gDefaultFonts = DefaultFonts::Pinned;
}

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

    // Character advances per font (see TextMetrics::advanceWidth), and what the pinned face's
    // layout tables do to a line, worked out once per face.
    std::map<std::tuple<double, bool, bool>, std::unique_ptr<FontAdvances>> advances;
    std::map<hb_face_t*, std::unique_ptr<FacePositioning>> positioning;

    Engine() {
#if defined(__SANITIZE_ADDRESS__)
        // Fontconfig keeps parts of its start-up and of a scanned font file for the whole
        // process; they are made once and are not ours to free.
        __lsan_disable();
#endif
        const char* env = std::getenv("DRAVIK_FONT_FILE");
        file = env && *env ? env : kDefaultFontFile;
        FcConfig* config = FcConfigCreate();
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kConfig), FcFalse);
        addPinnedFonts(config, {file, std::string(kSymbolFontFile), std::string(kEmojiFontFile)});
        makeDefaultConfiguration(config);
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
std::atomic<std::uint64_t> gBytesLaidOut{0};

double up(double v) {
    // Whole points; tiny float noise must not add a point.
    return std::ceil(v - 1e-6);
}

struct Metrics {
    double ascent, descent;
};

// The ascent and descent Pango's font metrics give (the face's own, from HarfBuzz, as Pango takes
// them), read from the font itself: Pango's metrics also lay out a sample text in the font, a
// cost for each size that nothing here uses.
Metrics contextMetrics(PangoContext* context, const FontSpec& f) {
    PangoFontDescription* d = describeFont(f);
    PangoFont* font = pango_context_load_font(context, d);
    pango_font_description_free(d);
    Metrics out{0, 0};
    if (hb_font_t* hb = font ? pango_font_get_hb_font(font) : nullptr) {
        hb_font_extents_t extents{};
        hb_font_get_extents_for_direction(hb, HB_DIRECTION_LTR, &extents);
        out = Metrics{extents.ascender / double(PANGO_SCALE), -extents.descender / double(PANGO_SCALE)};
    }
    if (font) g_object_unref(font);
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
    // No hyphen is added where a word is broken: a line is drawn as its text, which holds none,
    // and the hyphen's room is not kept at the line's end.
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    return layout;
}

double lineWidth(PangoLayoutLine* line) {
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    return logical.width / double(PANGO_SCALE);
}

// The bytes of a long paragraph laid out at a time (see TextMetrics::layout): about four lines of
// Latin letters (a byte each, half an em wide), or three of CJK, in `maxWidth`. Pango shapes the
// rest of the stretch again for each line it breaks, so a stretch of many lines costs more than
// it saves.
std::size_t paragraphStretch(double maxWidth, const FontSpec& font) {
    const double bytes = 8 * maxWidth / usableFontSize(font.size);
    return static_cast<std::size_t>(std::clamp(std::isfinite(bytes) ? bytes : 1024.0, 128.0, 1024.0));
}

// Text with invalid UTF-8 replaced, so Pango never rejects it, and each NUL a blank: Pango ends a
// text at a NUL, and a blank keeps its place (one byte, so the lines' bytes stay the text's).
std::string sanitize(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\0', ' ');
    if (g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr)) return out;
    gchar* fixed = g_utf8_make_valid(out.data(), static_cast<gssize>(out.size()));
    out = fixed;
    g_free(fixed);
    return out;
}

// Where the first `n` characters of UTF-8 `text` end, and where its last `n` begin (a character
// starts at each byte that does not continue one).
std::size_t endOfFirstChars(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n-- == 0) break;
    return i;
}

std::size_t startOfLastChars(std::string_view text, std::size_t n) {
    std::size_t i = text.size();
    while (i > 0 && n > 0)
        if ((static_cast<unsigned char>(text[--i]) & 0xC0) != 0x80) --n;
    return i;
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

// The glyphs of a coverage table, in coverage index order.
bool readCoverage(const FontTable& t, std::size_t at, std::vector<hb_codepoint_t>& out) {
    unsigned format = 0, count = 0;
    if (!t.u16(at, format) || !t.u16(at + 2, count)) return false;
    for (unsigned i = 0; i < count; ++i) {
        if (format == 1) {
            unsigned glyph = 0;
            if (!t.u16(at + 4 + 2 * std::size_t{i}, glyph)) return false;
            out.push_back(glyph);
        } else if (format == 2) {
            unsigned first = 0, last = 0, index = 0;
            const std::size_t range = at + 4 + 6 * std::size_t{i};
            if (!t.u16(range, first) || !t.u16(range + 2, last) || !t.u16(range + 4, index) || last < first) return false;
            if (out.size() < index + (last - first) + 1) out.resize(index + (last - first) + 1);
            for (unsigned g = first; g <= last; ++g) out[index + (g - first)] = g;
        } else {
            return false;
        }
    }
    return true;
}

// A pair positioning subtable: its first glyphs and where their pairs are (format 1), or every
// glyph that starts a pair in it (format 2, by classes, where a pair may be any glyph).
bool readPairSubtable(const FontTable& t, std::size_t at, FacePositioning& out) {
    unsigned format = 0, coverage = 0, format1 = 0, format2 = 0;
    if (!t.u16(at, format) || !t.u16(at + 2, coverage) || !t.u16(at + 4, format1) || !t.u16(at + 6, format2))
        return false;
    std::vector<hb_codepoint_t> firsts;
    if (!readCoverage(t, at + coverage, firsts)) return false;
    if (format == 2) {
        out.touched.insert(firsts.begin(), firsts.end());
        return true;
    }
    if (format != 1) return false;
    unsigned sets = 0;
    if (!t.u16(at + 8, sets) || sets > firsts.size()) return false;
    PairSubtable pairs;
    pairs.at = at;
    pairs.valueBytes = 2 * std::size_t(__builtin_popcount(format1) + __builtin_popcount(format2));
    for (unsigned i = 0; i < sets; ++i) pairs.firsts.emplace_back(firsts[i], i);
    std::sort(pairs.firsts.begin(), pairs.firsts.end());
    out.kernedFirsts.insert(firsts.begin(), firsts.begin() + sets);
    out.pairSubtables.push_back(std::move(pairs));
    return true;
}

// Every lookup of the face's positioning table, whichever script, language or feature uses it:
// pair lookups by their pairs, any other by all the glyphs it acts on. Substitutions act on all
// the glyphs they take.
std::unique_ptr<FacePositioning> readPositioning(hb_face_t* face) {
    auto out = std::make_unique<FacePositioning>(face);
    // Tables HarfBuzz applies besides these two (old-style kerning, the other layout engine).
    for (hb_tag_t tag : {HB_TAG('k', 'e', 'r', 'n'), HB_TAG('k', 'e', 'r', 'x'), HB_TAG('m', 'o', 'r', 'x'),
                         HB_TAG('m', 'o', 'r', 't')})
        if (!FontTable(face, tag).empty()) return out;
    hb_set_t* glyphs = hb_set_create();
    auto touch = [&](hb_tag_t table, unsigned lookup) {
        hb_set_clear(glyphs);
        hb_ot_layout_lookup_collect_glyphs(face, table, lookup, nullptr, glyphs, nullptr, nullptr);
        for (hb_codepoint_t g = HB_SET_VALUE_INVALID; hb_set_next(glyphs, &g);) out->touched.insert(g);
    };
    const unsigned substitutions = hb_ot_layout_table_get_lookup_count(face, HB_OT_TAG_GSUB);
    for (unsigned l = 0; l < substitutions; ++l) touch(HB_OT_TAG_GSUB, l);

    const FontTable& gpos = out->gpos;
    bool ok = true;
    unsigned list = 0, count = 0;
    if (!gpos.empty()) ok = gpos.u16(8, list) && gpos.u16(list, count);
    for (unsigned l = 0; ok && l < count; ++l) {
        unsigned offset = 0, type = 0, flags = 0, subtables = 0;
        ok = gpos.u16(list + 2 + 2 * std::size_t{l}, offset) && gpos.u16(list + offset, type) &&
             gpos.u16(list + offset + 2, flags) && gpos.u16(list + offset + 4, subtables);
        const std::size_t lookup = std::size_t{list} + offset;
        // Skipping base glyphs or ligatures would pair glyphs that are not neighbours.
        const bool pairs = (type == 2 || type == 9) && !(flags & 0x6);
        for (unsigned s = 0; ok && pairs && s < subtables; ++s) {
            unsigned at = 0, subtableType = type;
            ok = gpos.u16(lookup + 6 + 2 * std::size_t{s}, at);
            std::size_t subtable = lookup + at;
            if (ok && type == 9) {  // an extension: the real subtable, 32-bit offset away
                std::size_t far = 0;
                ok = gpos.u16(subtable + 2, subtableType) && gpos.u32(subtable + 4, far);
                subtable += far;
            }
            if (!ok) break;
            if (subtableType == 2)
                ok = readPairSubtable(gpos, subtable, *out);
            else
                touch(HB_OT_TAG_GPOS, l);
        }
        if (ok && !pairs) touch(HB_OT_TAG_GPOS, l);
    }
    hb_set_destroy(glyphs);
    out->understood = ok;
    return out;
}

// Characters Pango shapes each on its own in the pinned family: letters, digits, punctuation,
// symbols and the plain space of scripts without joining, reordering, composing or emoji
// presentation. Controls, format characters, marks, other spaces are never plain.
bool plainCharacter(gunichar c) {
    static constexpr std::pair<gunichar, gunichar> kBlocks[] = {
        {0x20, 0x7E},     {0xA1, 0x24F},    {0x370, 0x4FF},   {0x2010, 0x205E}, {0x20A0, 0x20CF},
        {0x3000, 0x30FF}, {0x3100, 0x312F}, {0x3200, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
        {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6}};
    const bool inBlock =
        std::any_of(std::begin(kBlocks), std::end(kBlocks), [c](const auto& b) { return c >= b.first && c <= b.second; });
    if (!inBlock) return false;
    switch (g_unichar_type(c)) {
        case G_UNICODE_CONTROL:
        case G_UNICODE_FORMAT:
        case G_UNICODE_UNASSIGNED:
        case G_UNICODE_PRIVATE_USE:
        case G_UNICODE_SURROGATE:
        case G_UNICODE_LINE_SEPARATOR:
        case G_UNICODE_PARAGRAPH_SEPARATOR:
        case G_UNICODE_SPACING_MARK:
        case G_UNICODE_ENCLOSING_MARK:
        case G_UNICODE_NON_SPACING_MARK: return false;
        case G_UNICODE_SPACE_SEPARATOR: return c == 0x20;
        default: return true;
    }
}

// Bounds of the advance tables: fonts in use are a handful of sizes, characters a few thousand.
constexpr std::size_t kMaxAdvanceFonts = 24;
constexpr std::size_t kMaxAdvancePages = 256;

FontAdvances& advancesFor(Engine& e, const FontSpec& f) {
    auto key = std::make_tuple(usableFontSize(f.size), f.bold, f.italic);
    if (auto it = e.advances.find(key); it != e.advances.end()) return *it->second;
    if (e.advances.size() >= kMaxAdvanceFonts) e.advances.clear();
    auto a = std::make_unique<FontAdvances>();
    PangoFontDescription* d = describeFont(f);
    a->font = pango_context_load_font(e.context, d);
    a->layout = pango_layout_new(e.context);
    pango_layout_set_font_description(a->layout, d);
    pango_font_description_free(d);
    // A line's baseline lies at its font's ascent as the scaled font gives it, in whole Pango
    // units (what a layout of the line would say, without laying one out).
    if (a->font) {
        cairo_font_extents_t extents{};
        cairo_scaled_font_extents(pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(a->font)), &extents);
        a->baseline = pango_units_from_double(extents.ascent);
    }
    if (hb_font_t* hb = a->font ? pango_font_get_hb_font(a->font) : nullptr) {
        hb_face_t* face = hb_font_get_face(hb);
        auto& known = e.positioning[face];
        if (!known) {
            hb_face_reference(face);  // kept with its reading, so the address is never another face's
            known = readPositioning(face);
        }
        a->positioning = known.get();
    }
    return *e.advances.emplace(key, std::move(a)).first->second;
}

CharAdvance charAdvance(FontAdvances& a, gunichar c) {
    if (c / FontAdvances::kPage >= a.pages.size()) a.pages.resize(c / FontAdvances::kPage + 1);
    auto& page = a.pages[c / FontAdvances::kPage];
    if (page && (*page)[c % FontAdvances::kPage].known) return (*page)[c % FontAdvances::kPage];
    if (!page) {
        if (a.pagesMade >= kMaxAdvancePages) {
            for (auto& p : a.pages) p.reset();
            a.pagesMade = 0;
        }
        page = std::make_unique<std::array<CharAdvance, FontAdvances::kPage>>();
        ++a.pagesMade;
    }
    CharAdvance out;
    out.known = true;
    hb_font_t* hb = a.font ? pango_font_get_hb_font(a.font) : nullptr;
    // Drawn with the pinned face only when both its character map and fontconfig's coverage of
    // it (which picks the font for each character) have the character.
    out.plain = a.positioning && a.positioning->understood && plainCharacter(c) && hb &&
                hb_font_get_nominal_glyph(hb, c, &out.glyph) && pango_font_has_char(a.font, c) &&
                !a.positioning->touched.count(out.glyph);
    out.kernsNext = out.plain && a.positioning->kernedFirsts.count(out.glyph);
    if (out.plain) {
        // Shaped alone, a glyph nothing substitutes or positions advances by its own advance.
        out.units = hb_font_get_glyph_h_advance(hb, out.glyph);
    } else {
        char utf8[8];
        const int n = g_unichar_to_utf8(c, utf8);
        pango_layout_set_text(a.layout, utf8, n);
        PangoRectangle logical;
        pango_layout_line_get_extents(pango_layout_get_line_readonly(a.layout, 0), nullptr, &logical);
        out.units = logical.width;
    }
    (*page)[c % FontAdvances::kPage] = out;
    return out;
}

// Goes through `text`'s characters in `a`'s font, handing each one's byte offset and advance to
// `each`; the sum of the advances and whether it is exact (see TextMetrics::advanceWidth). A
// caller that uses the sum only when it is exact and at most `exactWithin` points wide (laying
// out, drawing) passes that width (infinity for any): the walk then stops as soon as the text
// cannot be that, and its width is not worked out.
template <class Each>
TextMetrics::AdvanceWidth walkAdvances(FontAdvances& a, std::string_view text, Each each,
                                       std::optional<double> exactWithin = std::nullopt) {
    long long units = 0;
    double estimate = 0;
    bool exact = true;
    std::optional<CharAdvance> previous;
    for (const char* p = text.data(); p < text.data() + text.size();) {
        const gssize left = static_cast<gssize>(text.data() + text.size() - p);
        gunichar c = g_utf8_get_char_validated(p, left);
        std::size_t length = 1;
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            c = 0xFFFD;  // as measure() shows an invalid byte
            exact = false;
        } else if (c != 0) {
            length = static_cast<std::size_t>(g_utf8_next_char(p) - p);
        }
        const CharAdvance ch = charAdvance(a, c);
        units += ch.units;
        estimate += up(static_cast<double>(ch.units) / PANGO_SCALE);
        if (!ch.plain || (exact && previous && previous->kernsNext && a.positioning->kerns(previous->glyph, ch.glyph)))
            exact = false;
        if (exactWithin && (!exact || static_cast<double>(units) / PANGO_SCALE > *exactWithin))
            return TextMetrics::AdvanceWidth{0, false};
        each(static_cast<std::size_t>(p - text.data()), ch);
        previous = ch;
        p += length;
    }
    // Each glyph's width on the line is its advance in Pango's units; the line is their sum.
    if (exact) return TextMetrics::AdvanceWidth{up(static_cast<double>(units) / PANGO_SCALE), true};
    return TextMetrics::AdvanceWidth{estimate, false};
}

TextMetrics::AdvanceWidth advanceWidthIn(FontAdvances& a, std::string_view text) {
    return walkAdvances(a, text, [](std::size_t, const CharAdvance&) {});
}

TextMetrics::AdvanceWidth advanceWidthLocked(Engine& e, std::string_view text, const FontSpec& font) {
    return advanceWidthIn(advancesFor(e, font), text);
}

// The width of `text` on one line when it is plain and at most `within` points wide (any width
// when `within` is 0 or less), as a layout of it would give it; none otherwise.
std::optional<double> plainWidthWithin(Engine& e, std::string_view text, const FontSpec& font, double within) {
    if (!(within > 0)) within = std::numeric_limits<double>::infinity();
    const TextMetrics::AdvanceWidth plain =
        walkAdvances(advancesFor(e, font), text, [](std::size_t, const CharAdvance&) {}, within);
    if (plain.exact && plain.width <= within) return plain.width;
    return std::nullopt;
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

TextLayout TextMetrics::layoutShown(std::string_view text, const FontSpec& font, double maxWidth, int maxLines,
                                    Wrap wrap, Truncation truncation) {
    if (text.size() <= kMaxLaidOutBytes) return layout(text, font, maxWidth, maxLines, wrap, truncation);
    return layout(boundedText(text, kMaxLaidOutBytes, std::numeric_limits<int>::max()), font, maxWidth, maxLines, wrap,
                  truncation);
}

std::uint64_t TextMetrics::layoutsMade() { return gLayoutsMade.load(); }

std::uint64_t TextMetrics::bytesLaidOut() { return gBytesLaidOut.load(); }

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
    gBytesLaidOut += rawText.size();
    TextLayout out;
    Metrics m = fontMetrics(e, font);
    out.lineHeight = up(m.ascent + m.descent);
    if (rawText.empty()) return out;
    // A plain text that fits is one line as wide as its characters' advances: no layout needed.
    if (const auto width = plainWidthWithin(e, rawText, font, maxWidth)) {
        out.lines.push_back(TextLine{std::string(rawText), *width});
        out.width = *width;
        out.height = out.lineHeight;
        return out;
    }
    std::string text = sanitize(rawText);

    // Each paragraph is laid out on its own, one after the other, in one layout: Pango's layout
    // of a whole text counts the characters from the text's start again for every paragraph, a
    // cost that grows with the square of the lines (seconds for ten thousand). A paragraph's
    // lines are the same either way. Lines past the kept ones are not laid out.
    //
    // A long paragraph that wraps is laid out a stretch at a time: Pango shapes the rest of a run
    // again for every line it breaks, so a paragraph's cost grows with the square of its length
    // (seconds for 64 KB of one unbroken run). A line depends only on the text from its start to
    // a little past its end, so the lines of a stretch are the paragraph's, except its last, which
    // the stretch may cut short: the next stretch starts where that line starts.
    PangoLayout* layout = makeLayout(e, "", font);
    if (maxWidth > 0) {
        pango_layout_set_width(layout, pangoUnits(maxWidth));
        pango_layout_set_wrap(layout, wrap == Wrap::Char ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    }
    struct Kept {
        std::size_t start;  // of the line in `text`
        TextLine line;
    };
    std::vector<Kept> kept;
    bool dropped = false;  // lines past maxLines
    for (std::size_t start = 0;;) {
        int delimiter = 0, next = 0;
        const std::string_view rest = std::string_view(text).substr(start);
        pango_find_paragraph_boundary(rest.data(), static_cast<int>(rest.size()), &delimiter, &next);
        const std::string_view paragraph = rest.substr(0, static_cast<std::size_t>(delimiter));
        for (std::size_t from = 0, stretch = paragraphStretch(maxWidth, font);;) {
            const bool whole = !(maxWidth > 0) || paragraph.size() - from <= stretch;
            std::size_t end = whole ? paragraph.size() : from + stretch;
            while (!whole && (static_cast<unsigned char>(paragraph[end]) & 0xC0) == 0x80) --end;
            pango_layout_set_text(layout, paragraph.data() + from, static_cast<int>(end - from));
            GSList* lines = pango_layout_get_lines_readonly(layout);
            // A stretch of one line says nothing yet: a longer one.
            if (!whole && (!lines || !lines->next)) {
                stretch *= 2;
                continue;
            }
            // The lines of one stretch, walked once (asking for each by its index walks from the head).
            for (GSList* node = lines; node; node = node->next) {
                auto* line = static_cast<PangoLayoutLine*>(node->data);
                if (!whole && !node->next) {
                    from += static_cast<std::size_t>(line->start_index);
                    break;
                }
                if (maxLines > 0 && static_cast<int>(kept.size()) == maxLines) {
                    dropped = true;
                    break;
                }
                TextLine tl;
                tl.text = std::string(paragraph.substr(from + static_cast<std::size_t>(line->start_index),
                                                       static_cast<std::size_t>(line->length)));
                tl.width = up(lineWidth(line));
                // A wrapped line's trailing blanks do not count toward its width.
                if (maxWidth > 0 && tl.width > maxWidth && !tl.text.empty() && tl.text.back() == ' ')
                    tl.width = maxWidth;
                kept.push_back(Kept{start + from + static_cast<std::size_t>(line->start_index), std::move(tl)});
            }
            if (dropped || whole) break;
        }
        // The last paragraph has no delimiter; after a final one comes an empty paragraph.
        if (dropped || next == delimiter) break;
        start += static_cast<std::size_t>(next);
    }
    if (dropped) {
        out.truncated = true;
        Kept& last = kept.back();
        if (truncation != Truncation::None) {
            std::string rest = text.substr(last.start);
            for (char& c : rest)
                if (c == '\n' || c == '\r') c = ' ';
            // Force an ellipsis even when the rest of the text would fit on this line.
            double w = 0;
            std::string cut = truncateLocked(e, rest, font, maxWidth > 0 ? maxWidth : 1e9, truncation, &w);
            if (cut == rest)
                cut = truncateLocked(e, rest + "\u2026", font, maxWidth > 0 ? maxWidth : 1e9, truncation, &w);
            last.line.text = cut;
            last.line.width = w;
        }
    }
    out.lines.reserve(kept.size());
    for (Kept& k : kept) out.lines.push_back(std::move(k.line));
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

std::size_t TextMetrics::offsetAtX(std::string_view line, const FontSpec& font, double x) {
    if (line.empty() || !(x > 0)) return 0;
    const int units = pangoUnits(x);
    if (units < 0) return line.size();
    const std::string text = sanitize(line);
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    PangoLayout* layout = makeLayout(e, text, font);
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, units, 0, &index, &trailing);
    g_object_unref(layout);
    // At the character's far side: past the characters of the grapheme.
    const char* at = text.data() + std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(text.size()));
    for (const char* end = text.data() + text.size(); trailing > 0 && at < end; --trailing) at = g_utf8_next_char(at);
    const std::size_t offset = std::min(static_cast<std::size_t>(at - text.data()), line.size());
    // A line that a line separator ends: the caret after it would stand at the next line's start.
    constexpr std::string_view kLineSeparator = "\u2028";
    if (offset == line.size() && line.ends_with(kLineSeparator)) return offset - kLineSeparator.size();
    return offset;
}

TextMetrics::AdvanceWidth TextMetrics::advanceWidth(std::string_view text, const FontSpec& font) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    return advanceWidthLocked(e, text, font);
}

void TextMetrics::advanceWidths(std::span<const std::string_view> texts, const FontSpec& font,
                                std::span<AdvanceWidth> widths) {
    const std::size_t n = std::min(texts.size(), widths.size());
    if (n == 0) return;
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    FontAdvances& a = advancesFor(e, font);
    for (std::size_t i = 0; i < n; ++i) widths[i] = advanceWidthIn(a, texts[i]);
}

bool TextMetrics::showPlainLine(cairo_t* cr, std::string_view text, const FontSpec& font, double x, double y) {
    if (text.empty()) return false;
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    FontAdvances& a = advancesFor(e, font);
    if (!a.font) return false;
    struct Placed {
        std::size_t offset;
        CharAdvance ch;
    };
    std::vector<Placed> chars;
    chars.reserve(text.size());
    if (!walkAdvances(a, text, [&](std::size_t offset, const CharAdvance& ch) { chars.push_back(Placed{offset, ch}); },
                      std::numeric_limits<double>::infinity())
             .exact)
        return false;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(a.font));
    if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) return false;
    // As Pango draws a line: one run per script (its items), each glyph at the run's start plus
    // the advances before it, on the line's baseline. The sums are of whole Pango units, exact.
    // The origin as Pango takes it: the current point, which cairo keeps in fixed point.
    cairo_move_to(cr, x, y);
    cairo_get_current_point(cr, &x, &y);
    cairo_save(cr);
    cairo_set_scaled_font(cr, scaled);
    const double baseline = y + static_cast<double>(a.baseline) / PANGO_SCALE;
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(chars.size());
    PangoScriptIter* scripts = pango_script_iter_new(text.data(), static_cast<int>(text.size()));
    std::size_t next = 0;
    int runStart = 0;
    do {
        const char *from = nullptr, *to = nullptr;
        PangoScript script;
        pango_script_iter_get_range(scripts, &from, &to, &script);
        const double runX = x + static_cast<double>(runStart) / PANGO_SCALE;
        int position = 0;
        glyphs.clear();
        for (; next < chars.size() && chars[next].offset < static_cast<std::size_t>(to - text.data()); ++next) {
            glyphs.push_back(cairo_glyph_t{chars[next].ch.glyph, runX + static_cast<double>(position) / PANGO_SCALE, baseline});
            position += chars[next].ch.units;
        }
        if (!glyphs.empty()) cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        runStart += position;
    } while (pango_script_iter_next(scripts));
    pango_script_iter_free(scripts);
    cairo_restore(cr);
    return true;
}

std::string TextMetrics::truncate(std::string_view text, const FontSpec& font, double maxWidth, Truncation where) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    // A plain text that fits is shown whole, as a layout of it would say: none is made.
    if (plainWidthWithin(e, text, font, where == Truncation::None ? 0 : maxWidth)) return std::string(text);
    if (where == Truncation::None || !(maxWidth > 0)) return truncateLocked(e, sanitize(text), font, maxWidth, where, nullptr);
    // A line shows no more characters than its width holds at a twentieth of the font's size each
    // (narrower than any visible glyph), so only those at the kept end, or ends, are laid out: a
    // value of a megabyte costs a text field what a screenful does.
    const double size = usableFontSize(font.size);
    const double reach = std::ceil(maxWidth / (0.05 * size)) + 16;
    // No text of fewer bytes than that holds more characters (an endless width keeps it all).
    if (!(reach < static_cast<double>(text.size()))) return truncateLocked(e, sanitize(text), font, maxWidth, where, nullptr);
    const auto keep = static_cast<std::size_t>(reach);
    const std::size_t headEnd = where == Truncation::Head ? 0 : endOfFirstChars(text, keep);
    const std::size_t tailStart = where == Truncation::Tail ? text.size() : startOfLastChars(text, keep);
    if (headEnd >= tailStart) return truncateLocked(e, sanitize(text), font, maxWidth, where, nullptr);
    // For the middle, the seam between the two ends lies in what the ellipsis takes away.
    const std::string head = sanitize(text.substr(0, headEnd));
    const std::string tail = sanitize(text.substr(tailStart));
    const std::string part = head + tail;
    std::string cut = truncateLocked(e, part, font, maxWidth, where, nullptr);
    // What was left out is still told where the part kept happens to fit.
    if (cut == part) cut = truncateLocked(e, head + "\u2026" + tail, font, maxWidth, where, nullptr);
    return cut;
}

std::string TextMetrics::fontFile() { return engine().file; }

void TextMetrics::prepare() {
    measure("登录 Aa", FontSpec{});
    // The first glyph drawn sets up Cairo's glyph cache (a quarter of a megabyte, zeroed page by
    // page) and FreeType's rasteriser. Drawn here, while the first screen is still being built,
    // its first frame does not wait for them. The glyph is drawn outside the engine's lock, at a
    // size of its own: Cairo holds a font while it draws with it, and the screen being built
    // measures with the engine's fonts meanwhile.
    cairo_font_face_t* face = nullptr;
    cairo_glyph_t glyph{0, 1, 8};
    {
        Engine& e = engine();
        std::lock_guard lock(e.mutex);
        FontAdvances& a = advancesFor(e, FontSpec{});
        const CharAdvance ch = charAdvance(a, U'登');
        cairo_scaled_font_t* drawn = a.font ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(a.font)) : nullptr;
        if (!drawn || cairo_scaled_font_status(drawn) != CAIRO_STATUS_SUCCESS || !ch.plain) return;
        face = cairo_font_face_reference(cairo_scaled_font_get_font_face(drawn));
        glyph.index = ch.glyph;
    }
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, 9, 9);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &size, &identity, options);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(surface);
    cairo_set_scaled_font(cr, scaled);
    cairo_show_glyphs(cr, &glyph, 1);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_scaled_font_destroy(scaled);
}

void TextMetrics::useSystemFontConfiguration() {
    std::lock_guard lock(gDefaultFontsMutex);
    if (gDefaultFonts == DefaultFonts::System) return;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();  // kept for the whole process, as the engine's own configuration
#endif
    if (FcConfig* system = FcInitLoadConfigAndFonts()) {
        FcConfigSetCurrent(system);
        FcConfigDestroy(system);  // the default holds its own reference
    }
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    gDefaultFonts = DefaultFonts::System;
}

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
