#pragma once
// Text measurement with Pango and one pinned font family. Fontconfig is pointed at a private
// configuration that knows only the pinned font file, one fallback face for the symbols the
// family lacks (such as "☑") and a colour emoji face, so the host's fonts never change a
// measurement. 1 point = 1 pixel; hinting off and metrics unrounded at a fixed resolution,
// then sizes rounded up to whole points, so results are the same on every machine.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <cstdint>

typedef struct _cairo cairo_t;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace gfx {

// The one family every font name maps to.
inline constexpr const char* kPinnedFamily = "WenQuanYi Micro Hei";

// The largest font size drawn: the font engine refuses sizes of 65,536 pixels and more (and leaks
// what it made for each refused size), and the renderer draws at up to three pixels a point.
inline constexpr double kMaxFontSize = 2048;
// `size` as it is measured and drawn: within 0.5 .. kMaxFontSize; not a number: 17.
double usableFontSize(double size);
// Points in Pango's units, saturated: -1 (no limit) for widths Pango's integers cannot hold.
int pangoUnits(double points);

struct FontSpec {
    double size = 17;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

enum class Wrap { Word, Char };
enum class Truncation { None, Head, Middle, Tail };

struct TextSize {
    double width = 0, height = 0;
};

struct TextLine {
    std::string text;  // what is shown on this line (with "…" where truncated)
    double width = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    double width = 0;       // widest line
    double height = 0;      // lines x line height
    double lineHeight = 0;
    bool truncated = false;  // text was cut (by maxLines or with "…")
};

class TextMetrics {
public:
    // Height of one line of the font (ascent + descent, rounded up).
    static double lineHeight(const FontSpec& font);
    static double ascent(const FontSpec& font);
    // Size of `text` on one line (newlines still break lines).
    static TextSize measure(std::string_view text, const FontSpec& font);
    // Lays `text` out within `maxWidth` (<= 0: unlimited), breaking by word or by character,
    // keeping at most `maxLines` lines (0 = all). When lines are dropped, or when a single line
    // is wider than `maxWidth`, `truncation` decides how the last kept line ends ("…" at the
    // head, middle or tail); with Truncation::None the text is simply cut.
    static TextLayout layout(std::string_view text, const FontSpec& font, double maxWidth, int maxLines,
                             Wrap wrap, Truncation truncation = Truncation::None);
    // `text` shortened with "…" so that it fits `maxWidth` on one line (unchanged when it fits).
    static std::string truncate(std::string_view text, const FontSpec& font, double maxWidth, Truncation where);
    // `text` cut (at a character boundary) after `maxBytes` bytes or `maxLines` lines, with "…"
    // where it was cut; as it is when shorter. Laying out a bounded text costs what can be shown,
    // however long the text is.
    static std::string boundedText(std::string_view text, std::size_t maxBytes, int maxLines);
    // The most of one text that is laid out for the screen: a label, a form's cell or the height
    // of its row shows no more than this leading part (pages of text on any screen), so a value
    // of megabytes costs what this part costs.
    static constexpr std::size_t kMaxLaidOutBytes = 64 * 1024;
    // layout() of the text as it is shown: of no more than its first kMaxLaidOutBytes, cut as
    // boundedText() cuts it.
    static TextLayout layoutShown(std::string_view text, const FontSpec& font, double maxWidth, int maxLines,
                                  Wrap wrap, Truncation truncation = Truncation::None);
    // The byte offset in `line` (a line of text, as laid out) of the boundary between two
    // characters, as a person sees them, nearest to `x` points from the line's start: 0 before
    // it, its size past its end (before the line separator that ends it, if one does).
    static std::size_t offsetAtX(std::string_view line, const FontSpec& font, double x);
    // Layouts made since the process started (each costs time in proportion to its text).
    static std::uint64_t layoutsMade();
    // The bytes of text those layouts were given, added up.
    static std::uint64_t bytesLaidOut();

    // The width of `text` on one line added up from the advances of its characters, without
    // laying it out: each character is measured once per font for the whole process (the font
    // never changes while running). `exact` when that sum is, by the font's own tables, the width
    // measure() gives: plain letters, digits, punctuation and CJK that the pinned family draws,
    // no two of them a pair the font kerns, nothing it substitutes or positions otherwise.
    // Otherwise `width` is an estimate, each character's width in whole points added up: off by
    // the font's kerning (or fallback, shaping, line breaks).
    struct AdvanceWidth {
        double width = 0;
        bool exact = false;
    };
    static AdvanceWidth advanceWidth(std::string_view text, const FontSpec& font);
    // advanceWidth of each of `texts` into the same place of `widths` (as many), the engine taken
    // once for them all.
    static void advanceWidths(std::span<const std::string_view> texts, const FontSpec& font,
                              std::span<AdvanceWidth> widths);
    // Draws `text` on one line into `cr`, its logical top-left at (x, y), in the current source,
    // exactly as Pango draws a layout of it made on a context from createContext(), when the text
    // is plain (see advanceWidth): its glyphs placed by their advances, not itemized and shaped
    // again; the current point is left at (x, y), as Pango's drawing leaves it. Draws nothing and
    // answers false for any other text.
    static bool showPlainLine(cairo_t* cr, std::string_view text, const FontSpec& font, double x, double y);

    // Path of the pinned font file in use (for diagnostics and the renderer).
    static std::string fontFile();
    // Sets the text engine up and measures a line, so that the font files, tables and caches
    // every first measurement needs are ready: for a thread started while the program prepares
    // other things. Measuring on any thread waits for what is not ready yet. Then it draws a
    // glyph off screen, which sets up what every first drawing of text needs, without holding
    // the engine from those who measure.
    static void prepare();
    // Makes fontconfig's default configuration the system's own (once), for a library that finds
    // fonts through it; until then the text engine's configuration stands in for it.
    static void useSystemFontConfiguration();
    // The Pango font map that sees only the pinned font (owned here; the renderer draws with it).
    static PangoFontMap* fontMap();
    // A new Pango context on the pinned font map with the options measurements use (no hinting,
    // unrounded metrics, 72 dpi, unrounded glyph positions), so that text drawn with it has
    // exactly the measured layout. The caller owns it (g_object_unref); use it on one thread.
    static PangoContext* createContext();
    // A context like createContext's on a font map of its own (same configuration and font), for
    // a thread other than the main one: Pango's font maps keep caches that are not guarded, so a
    // worker must never touch the shared one. The caller owns it; one thread at a time.
    static PangoContext* createPrivateContext();
    // lineHeight and ascent measured through `context` (uncached, unlocked): for private contexts.
    static double lineHeight(PangoContext* context, const FontSpec& font);
    static double ascent(PangoContext* context, const FontSpec& font);
    // A Pango font description text for `font` in the pinned family ("WenQuanYi Micro Hei Bold 17px").
    static std::string describe(const FontSpec& font);
    // A new Pango font description for `font` in the pinned family, at its usable size; the
    // caller frees it (pango_font_description_free).
    static PangoFontDescription* newFontDescription(const FontSpec& font);
};

}  // namespace gfx
