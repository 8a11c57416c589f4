/*
 * Lays out and draws HTML pages with litehtml, measuring text with Pango and painting with cairo.
 * HtmlDocument owns a Container, the document_container that litehtml calls back for fonts, text
 * widths, word splitting, images, stylesheets, clips and the viewport, and the Container owns the
 * parsed document. A caller constructs the page with its HTML and base, calls layout with a width
 * so litehtml renders it, and then draws into a cairo context or hit-tests with linkAt. Image keys
 * come from the image loader, and the pixels are delivered later through setImage, which marks the
 * page as needing layout again. Text widths are cached per font, in thread-local tables or, for
 * pages on private font contexts taken from a small shared pool, in tables of the page's own.
 */
#include "Platform/Gfx/HtmlDocument.h"

#include <cairo.h>
#include <litehtml/litehtml.h>
#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_script.h>
#include <litehtml/el_style.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>
#include <pango/pangocairo.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "Platform/Gfx/HtmlStyle.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/Gfx/TextMetrics.h"

namespace gfx {
namespace {

// The platform's default text size and line spacing for pages.
constexpr int kDefaultFontSize = 16;

// One litehtml context, loaded with the master stylesheet on the first call and shared by every
// page. It is never freed. The lambda runs once even when several threads reach it together, as
// with any function-local static.
litehtml::context& sharedContext() {
    static litehtml::context* ctx = [] {
        auto* c = new litehtml::context();
        c->load_master_stylesheet(kHtmlDefaultStyle);
        return c;
    }();
    return *ctx;
}

// litehtml channels run from 0 to 255 and cairo takes 0.0 to 1.0, so each channel is divided by
// 255.
void setColor(cairo_t* cr, const litehtml::web_color& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

}  // namespace

namespace {

// Adds the border box to the path with rounded corners. Each corner takes the larger of its x and
// y radii, capped at half the width and half the height so that arcs cannot overlap. For example,
// a 10x40 box with a 30px radius gets 5. With every radius at zero it adds a plain rectangle.
void roundedPath(cairo_t* cr, const litehtml::position& p, const litehtml::border_radiuses& r) {
    double x = p.x, y = p.y, w = p.width, h = p.height;
    auto rad = [&](int a, int b) { return std::min<double>({static_cast<double>(std::max(a, b)), w / 2, h / 2}); };
    double tl = rad(r.top_left_x, r.top_left_y), tr = rad(r.top_right_x, r.top_right_y);
    double br = rad(r.bottom_right_x, r.bottom_right_y), bl = rad(r.bottom_left_x, r.bottom_left_y);
    if (tl <= 0 && tr <= 0 && br <= 0 && bl <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // A new sub-path keeps the first arc from joining a line from the current point. The arcs run
    // clockwise from the top-right corner, the straight edges come from the lines cairo_arc draws
    // to each arc's start, and close_path adds the left edge.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - tr, y + tr, tr, -M_PI / 2, 0);
    cairo_arc(cr, x + w - br, y + h - br, br, 0, M_PI / 2);
    cairo_arc(cr, x + bl, y + h - bl, bl, M_PI / 2, M_PI);
    cairo_arc(cr, x + tl, y + tl, tl, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Widths of texts in each font, kept across pages (every page measures in the same family,
// context and options): a page opened again, or pages of one kind such as reports with the same
// columns, measure a text once. Emptied when it grows past kMaxWidths texts; one table per thread.
class SharedWidths {
public:
    using Widths = std::unordered_map<std::string, int>;
    // Counted across all fonts of the thread together, not per font.
    static constexpr std::size_t kMaxWidths = 200000;

    // Returns the width table for this size, boldness and slant, made empty on first use. std::map
    // never moves its values, so the reference stays valid, although added() can empty the table.
    static Widths& of(const FontSpec& spec) { return byFont()[{spec.size, spec.bold, spec.italic}]; }
    // Called after each new width is stored. Once the count passes the cap, every font's table is
    // cleared and counting restarts. The tables themselves remain, so pointers taken from of()
    // stay usable.
    static void added() {
        if (++count() <= kMaxWidths) return;
        for (auto& [font, widths] : byFont()) widths.clear();
        count() = 0;
    }

private:
    static std::map<std::tuple<double, bool, bool>, Widths>& byFont() {
        // thread_local gives each thread its own tables, so none of this needs a lock.
        thread_local std::map<std::tuple<double, bool, bool>, Widths> widths;
        return widths;
    }
    static std::size_t& count() {
        thread_local std::size_t n = 0;
        return n;
    }
};

// Contexts with font maps of their own, for pages measured away from the main thread. A font
// map takes tens of milliseconds to make and warm up (its fonts, their metrics and shaping
// data), so the contexts of pages that are gone are kept for the next such page. Each is used
// by one page at a time, as a new one would be.
class PrivateContexts {
public:
    // Pops a kept context under the lock, but makes a new one outside the lock so the slow
    // creation does not hold other threads back. The caller holds the context until it passes it
    // to giveBack.
    static PangoContext* take() {
        {
            std::lock_guard lock(mutex());
            if (!kept().empty()) {
                PangoContext* c = kept().back();
                kept().pop_back();
                return c;
            }
        }
        return TextMetrics::createPrivateContext();
    }
    static void giveBack(PangoContext* c) {
        {
            std::lock_guard lock(mutex());
            // The page shown and the one being read: more are seldom alive at once.
            if (kept().size() < 2) return kept().push_back(c);
        }
        // Contexts beyond the two kept are released outside the lock.
        g_object_unref(c);
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<PangoContext*>& kept() {
        // Never deleted, so the vector and any contexts still kept in it are not destroyed at
        // exit.
        static auto* contexts = new std::vector<PangoContext*>();  // kept to the end of the process
        return *contexts;
    }
};

// The renderer reads a cell's spans with atoi, adds them to column and row numbers in ints and
// fills its grid with the sums, so a span near the int's end (or past it, read back wrapped)
// sends it outside the grid or asks billions of cells of it. Spans are held to the ranges browsers
// keep them in: columns 1 to 1000, rows 0 to 65534. Any element can be a table cell by its style.
std::optional<std::string> heldSpan(const char* name, const char* value) {
    // Only colspan and rowspan are held. Any other attribute, or a null name or value, gives
    // nullopt and passes through as written.
    if (!name || !value) return std::nullopt;
    long long low = 0, high = 0;
    if (strcasecmp(name, "colspan") == 0) low = 1, high = 1000;
    else if (strcasecmp(name, "rowspan") == 0) low = 0, high = 65534;
    else return std::nullopt;
    const long long span = std::strtoll(value, nullptr, 10);  // as atoi reads it, without the wrap
    // An in-range value gives nullopt so the page's own text is kept. Out of range, colspan="5000"
    // becomes "1000" and rowspan="-3" becomes "0". strtoll reads "abc" as 0, so colspan="abc"
    // becomes "1".
    if (span >= low && span <= high) return std::nullopt;
    return std::to_string(std::clamp(span, low, high));
}

// An element of the renderer's own kind `E` that keeps its spans in range as they are set.
template <class E>
class SpanHeld final : public E {
public:
    using E::E;
    // The held string lives in a local optional that outlasts the call to E::set_attr.
    void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* value) override {
        const auto held = heldSpan(name, value);
        E::set_attr(name, held ? held->c_str() : value);
    }
};

// The element the renderer makes for `tag`, made so that its spans are held: only for an element
// whose attributes ask for a span out of range, so every other page is read as the renderer reads it.
std::shared_ptr<litehtml::element> spanHeldElement(const std::string& tag, const litehtml::string_map& attributes,
                                                   const std::shared_ptr<litehtml::document>& doc) {
    // heldSpan checks the attribute name itself, so only a colspan or rowspan out of range sets
    // this.
    bool outOfRange = false;
    for (const auto& [name, value] : attributes) outOfRange = outOfRange || heldSpan(name.c_str(), value.c_str());
    // Returning nullptr leaves this element to the renderer's own choice of class.
    if (!outOfRange) return nullptr;
    // Each known tag gets the renderer's class for it, wrapped in SpanHeld.
    if (tag == "td" || tag == "th") return std::make_shared<SpanHeld<litehtml::el_td>>(doc);
    if (tag == "tr") return std::make_shared<SpanHeld<litehtml::el_tr>>(doc);
    if (tag == "table") return std::make_shared<SpanHeld<litehtml::el_table>>(doc);
    if (tag == "div") return std::make_shared<SpanHeld<litehtml::el_div>>(doc);
    if (tag == "p") return std::make_shared<SpanHeld<litehtml::el_para>>(doc);
    if (tag == "a") return std::make_shared<SpanHeld<litehtml::el_anchor>>(doc);
    if (tag == "img") return std::make_shared<SpanHeld<litehtml::el_image>>(doc);
    if (tag == "br") return std::make_shared<SpanHeld<litehtml::el_break>>(doc);
    if (tag == "font") return std::make_shared<SpanHeld<litehtml::el_font>>(doc);
    if (tag == "body") return std::make_shared<SpanHeld<litehtml::el_body>>(doc);
    if (tag == "base") return std::make_shared<SpanHeld<litehtml::el_base>>(doc);
    if (tag == "link") return std::make_shared<SpanHeld<litehtml::el_link>>(doc);
    if (tag == "title") return std::make_shared<SpanHeld<litehtml::el_title>>(doc);
    if (tag == "style") return std::make_shared<SpanHeld<litehtml::el_style>>(doc);
    if (tag == "script") return std::make_shared<SpanHeld<litehtml::el_script>>(doc);
    // Any tag not listed gets the generic html_tag, which still holds its spans.
    return std::make_shared<SpanHeld<litehtml::html_tag>>(doc);
}

}  // namespace

// ---- the container: litehtml's window onto fonts, images and the drawing context ----

class HtmlDocument::Container final : public litehtml::document_container {
public:
    // With privateFonts, the Pango context comes from the shared pool. Otherwise it comes from
    // TextMetrics::createContext, and the destructor unrefs it.
    Container(ImageLoader images, StyleLoader styles, bool privateFonts)
        : images_(std::move(images)), styles_(std::move(styles)), privateFonts_(privateFonts) {
        context_ = privateFonts ? PrivateContexts::take() : TextMetrics::createContext();
    }
    // The document goes first so that litehtml is done with the fonts before their layouts are
    // freed. The layouts are released before the context they were made in, and the context is
    // released last.
    ~Container() {
        document_.reset();  // its fonts come back through delete_font
        for (auto& f : fonts_)
            if (f.layout) g_object_unref(f.layout);
        for (auto& [key, img] : imageCache_)
            if (img.surface) cairo_surface_destroy(img.surface);
        if (privateFonts_)
            PrivateContexts::giveBack(context_);
        else
            g_object_unref(context_);
    }

    // Everything a font handle stands for: the clamped spec, the decoration bits, one layout
    // reused for both measuring and drawing, the ascent that places decoration lines, and the
    // width cache. widths points either into SharedWidths or at ownWidths, which keeps a private
    // table alive.
    struct Font {
        FontSpec spec;
        unsigned decoration = 0;
        PangoLayout* layout = nullptr;
        double ascent = 0;
        SharedWidths::Widths* widths = nullptr;
        std::shared_ptr<SharedWidths::Widths> ownWidths;
    };
    // surface stays null until setImage gets pixels that convert. arrived turns true on any
    // setImage, even with an empty bitmap, so hasImage can tell a delivered image from one still
    // awaited.
    struct Image {
        cairo_surface_t* surface = nullptr;
        int width = 0, height = 0;
        bool arrived = false;
    };

    // Null if litehtml did not build the page. Each HtmlDocument method checks it.
    litehtml::document::ptr document_;
    std::string caption_;
    std::string base_;
    // Filled by on_anchor_click during linkAt and reset before each hit test.
    std::optional<std::string> clicked_;
    // Stay at these values until layout sets them. litehtml reads them through get_client_rect and
    // get_media_features.
    int viewportWidth_ = 320, viewportHeight_ = 480;

    // keys by (src, base) as the page wrote them, and images by key
    std::map<std::pair<std::string, std::string>, std::string> keys_;
    std::map<std::string, Image> imageCache_;

    // Asks the image loader only once per (src, base) pair and remembers its answer, including an
    // empty key for no image. A non-empty key gets an empty cache entry right away, which setImage
    // later fills. With no loader, every key is empty.
    std::string keyFor(const std::string& src, const std::string& base) {
        auto id = std::make_pair(src, base);
        if (auto it = keys_.find(id); it != keys_.end()) return it->second;
        std::string key = images_ ? images_(src, base) : std::string();
        keys_[id] = key;
        if (!key.empty()) imageCache_.try_emplace(key);
        return key;
    }
    // An empty base falls back to the page's base. Returns null until the image has a surface.
    const Image* imageFor(const std::string& src, const std::string& base) {
        std::string key = keyFor(src, base.empty() ? base_ : base);
        if (key.empty()) return nullptr;
        auto it = imageCache_.find(key);
        return it == imageCache_.end() || !it->second.surface ? nullptr : &it->second;
    }

    // ---- fonts ----
    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override {
        Font f;
        // Sizes are clamped to 1 to 400 px, and weight 600 or more is drawn as bold.
        f.spec = FontSpec{static_cast<double>(std::clamp(size, 1, 400)), weight >= 600,
                          italic == litehtml::fontStyleItalic};
        f.decoration = decoration;
        f.layout = pango_layout_new(context_);
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, kPinnedFamily);
        // An absolute size is in device units (pixels here) times PANGO_SCALE, not points.
        pango_font_description_set_absolute_size(d, f.spec.size * PANGO_SCALE);
        pango_font_description_set_weight(d, f.spec.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d, f.spec.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(f.layout, d);
        pango_font_description_free(d);
        // Private pages take their metrics from their own context, and the others from
        // TextMetrics' shared state.
        f.ascent = privateFonts_ ? TextMetrics::ascent(context_, f.spec) : TextMetrics::ascent(f.spec);
        if (privateFonts_) {
            // The thread's shared table dies with a worker thread; a page that moves between
            // threads keeps widths of its own.
            f.ownWidths = std::make_shared<SharedWidths::Widths>();
            f.widths = f.ownWidths.get();
        } else {
            f.widths = &SharedWidths::of(f.spec);
        }
        if (fm) {
            double line = privateFonts_ ? TextMetrics::lineHeight(context_, f.spec) : TextMetrics::lineHeight(f.spec);
            fm->ascent = static_cast<int>(std::ceil(f.ascent));
            fm->height = static_cast<int>(std::ceil(line));
            fm->descent = std::max(0, fm->height - fm->ascent);
            // x-height is taken as half the font size.
            fm->x_height = static_cast<int>(std::round(f.spec.size * 0.5));
            // Italic or decorated text also asks litehtml to hand spaces to draw_text, so
            // decoration lines run under them as well.
            fm->draw_spaces = f.spec.italic || decoration != 0;
        }
        fonts_.push_back(std::move(f));
        // The handle is the font's index plus one, so 0 never names a font.
        return fonts_.size();
    }
    void delete_font(litehtml::uint_ptr) override {}  // fonts live as long as the page

    void setLoaders(ImageLoader images, StyleLoader styles) {
        images_ = std::move(images);
        styles_ = std::move(styles);
    }

    bool privateFonts() const { return privateFonts_; }

    // Maps a handle back to its Font. Both 0 and any value past the last font give null.
    Font* font(litehtml::uint_ptr h) { return h >= 1 && h <= fonts_.size() ? &fonts_[h - 1] : nullptr; }

    // Looks the text up in the font's width table first. On a miss it stores a placeholder,
    // measures the logical extent and stores the width rounded up. The small epsilon keeps float
    // error from adding a pixel, so 40.0000001 gives 40 while 40.2 gives 41. Empty text or an
    // unknown font measures 0.
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override {
        Font* f = font(hFont);
        if (!f || !text || !*text) return 0;
        auto [it, fresh] = f->widths->try_emplace(text, 0);
        if (!fresh) return it->second;
        pango_layout_set_text(f->layout, text, -1);
        PangoRectangle logical;
        pango_layout_get_extents(f->layout, nullptr, &logical);
        int width = static_cast<int>(std::ceil(logical.width / static_cast<double>(PANGO_SCALE) - 1e-6));
        it->second = width;
        if (!privateFonts_) SharedWidths::added();  // may empty the table, and `it` with it
        return width;
    }

    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override {
        // Draws under every clip litehtml has pushed, in the given colour, with pos as the
        // top-left of the text, and then draws any decoration lines. save and restore undo the
        // clip, colour and line width.
        Font* f = font(hFont);
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        if (!f || !text || !*text) return;
        cairo_save(cr);
        applyClip(cr);
        setColor(cr, color);
        pango_layout_set_text(f->layout, text, -1);
        cairo_move_to(cr, pos.x, pos.y);
        // Bold comes emboldened from the font set-up (TextMetrics), measured and drawn alike.
        pango_cairo_show_layout(cr, f->layout);
        // Clears the path that move_to left, so the decoration strokes start clean.
        cairo_new_path(cr);
        if (f->decoration) {
            // Lines thicken with size but are never under 1px. A 28px font gets 2px lines.
            double thickness = std::max(1.0, f->spec.size / 14);
            cairo_set_line_width(cr, thickness);
            auto line = [&](double y) {
                cairo_move_to(cr, pos.x, y);
                cairo_line_to(cr, pos.x + pos.width, y);
                cairo_stroke(cr);
            };
            double baseline = pos.y + f->ascent;
            // The underline sits 1.5 thicknesses below the baseline, the line-through 0.3 of the
            // size above it, and the overline half a thickness inside the top.
            if (f->decoration & litehtml::font_decoration_underline) line(baseline + thickness * 1.5);
            if (f->decoration & litehtml::font_decoration_linethrough) line(baseline - f->spec.size * 0.3);
            if (f->decoration & litehtml::font_decoration_overline) line(pos.y + thickness / 2);
        }
        cairo_restore(cr);
    }

    // Words for line breaking: runs of letters and digits, and each ideograph on its own, with
    // the punctuation that may not begin a line kept with what comes before it.
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& onWord,
                    const std::function<void(const litehtml::tchar_t*)>& onSpace) override {
        // word collects the current piece. openPending is true right after an opening mark, so the
        // next ideograph joins that mark instead of starting a piece of its own.
        std::string word;
        bool openPending = false;
        auto flush = [&] {
            if (!word.empty()) onWord(word.c_str());
            word.clear();
            openPending = false;
        };
        for (const char* p = text; *p;) {
            auto c = static_cast<unsigned char>(*p);
            // Reads the byte length of a UTF-8 character from its lead byte. A stray continuation
            // byte or an invalid byte counts as one byte.
            std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
            // A character cut short by the end of the string keeps only the bytes that remain, so
            // p never steps past the terminator.
            for (std::size_t k = 1; k < n; ++k)
                if (!p[k]) n = k;
            std::string ch(p, n);
            p += n;
            // ASCII whitespace ends the word and goes to onSpace alone.
            if (ch == " " || ch == "\t" || ch == "\n" || ch == "\r") {
                flush();
                onSpace(ch.c_str());
                continue;
            }
            if (n < 3) {  // Latin, Greek, Cyrillic and the like: words end at spaces
                openPending = false;
                word += ch;
                continue;
            }
            // Any character of three or four bytes is handled from here on as an ideograph or a
            // CJK mark.
            static const char* noBreakBefore[] = {"。", "，", "、", "；", "：", "？", "！", "）", "」", "』", "”", "’",
                                                  "》", "〉", "】", "…", "·", "．", "％"};
            // A closing mark sticks to the piece before it, so a line never starts with one.
            bool closing = std::any_of(std::begin(noBreakBefore), std::end(noBreakBefore),
                                       [&](const char* q) { return ch == q; });
            if (closing) {
                word += ch;
                continue;
            }
            bool opening = ch == "（" || ch == "「" || ch == "『" || ch == "“" || ch == "‘" || ch == "《" || ch == "【";
            // An ideograph starts a word of its own (closing punctuation may join it), unless an
            // opening mark waits for it.
            if (!openPending) flush();
            word += ch;
            // Worked through for "（中文）": "（" flushes nothing and sets openPending, "中" joins it,
            // "文" flushes "（中" and starts afresh, and "）" joins "文". The pieces are "（中" and "文）".
            openPending = opening;
        }
        flush();
    }

    // 96 pixels to every 72 points, so 12pt gives 16px.
    int pt_to_px(int pt) const override { return static_cast<int>(std::round(pt * 96.0 / 72.0)); }
    int get_default_font_size() const override { return kDefaultFontSize; }
    const litehtml::tchar_t* get_default_font_name() const override { return kPinnedFamily; }

    // The marker is centred in its box, with r half the smaller side. The circle's radius is
    // shrunk by half its 1px line so the stroke stays inside the box.
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        cairo_save(cr);
        applyClip(cr);
        setColor(cr, marker.color);
        const auto& p = marker.pos;
        double cx = p.x + p.width / 2.0, cy = p.y + p.height / 2.0, r = std::min(p.width, p.height) / 2.0;
        switch (marker.marker_type) {
            case litehtml::list_style_type_circle:
                cairo_set_line_width(cr, 1);
                cairo_arc(cr, cx, cy, std::max(0.5, r - 0.5), 0, 2 * M_PI);
                cairo_stroke(cr);
                break;
            case litehtml::list_style_type_disc:
                cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
                cairo_fill(cr);
                break;
            case litehtml::list_style_type_square:
                cairo_rectangle(cr, p.x, p.y, p.width, p.height);
                cairo_fill(cr);
                break;
            default:
                break;  // numbered markers come as text
        }
        cairo_restore(cr);
    }

    // ---- images ----
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
        if (!src || !*src) return;
        keyFor(src, baseurl && *baseurl ? baseurl : base_);
    }
    // The size stays zero until the image has arrived with a surface, so a layout done before then
    // reserves no room. setImage marks the page for layout again.
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override {
        sz.width = sz.height = 0;
        if (!src || !*src) return;
        if (const Image* img = imageFor(src, baseurl ? baseurl : "")) {
            sz.width = img->width;
            sz.height = img->height;
        }
    }

    // Clips to the rounded border box and then to clip_box. It paints the colour unless that is
    // fully transparent, and then the image over it.
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        cairo_save(cr);
        applyClip(cr);
        roundedPath(cr, bg.border_box, bg.border_radius);
        cairo_clip(cr);
        cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
        cairo_clip(cr);
        if (bg.color.alpha > 0) {
            setColor(cr, bg.color);
            cairo_paint(cr);
        }
        if (!bg.image.empty()) {
            const Image* img = imageFor(bg.image, bg.baseurl);
            if (img && img->width > 0 && img->height > 0 && bg.image_size.width > 0 && bg.image_size.height > 0) {
                // A cairo pattern matrix maps user space to image space, so the image-to-page
                // translate and scale are built and then inverted. For example, a 50px image drawn
                // 100px wide at position 10 maps page x 110 to image x 50.
                double sx = bg.image_size.width / static_cast<double>(img->width);
                double sy = bg.image_size.height / static_cast<double>(img->height);
                cairo_pattern_t* pattern = cairo_pattern_create_for_surface(img->surface);
                cairo_matrix_t m;
                cairo_matrix_init_translate(&m, bg.position_x, bg.position_y);
                cairo_matrix_scale(&m, sx, sy);
                cairo_matrix_invert(&m);
                cairo_pattern_set_matrix(pattern, &m);
                cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
                // no-repeat clips to the single image box, repeat-x to a band of the image's
                // height across the clip box, and repeat-y to a column of its width. Any other
                // value tiles wherever the earlier clips allow.
                switch (bg.repeat) {
                    case litehtml::background_repeat_no_repeat:
                        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
                        cairo_rectangle(cr, bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height);
                        cairo_clip(cr);
                        break;
                    case litehtml::background_repeat_repeat_x:
                        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                        cairo_rectangle(cr, bg.clip_box.x, bg.position_y, bg.clip_box.width, bg.image_size.height);
                        cairo_clip(cr);
                        break;
                    case litehtml::background_repeat_repeat_y:
                        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                        cairo_rectangle(cr, bg.position_x, bg.clip_box.y, bg.image_size.width, bg.clip_box.height);
                        cairo_clip(cr);
                        break;
                    default:
                        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                        break;
                }
                cairo_set_source(cr, pattern);
                cairo_paint(cr);
                cairo_pattern_destroy(pattern);
            }
        }
        cairo_restore(cr);
    }

    // Each visible side is drawn separately inside the box. Dashed and dotted sides are stroked
    // down the middle of their strip, with dashes of 3w or w and gaps of w. Every other style is
    // filled as a solid strip of the side's width.
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& p, bool) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        cairo_save(cr);
        applyClip(cr);
        auto visible = [](const litehtml::border& side) {
            return side.width > 0 && side.style != litehtml::border_style_none &&
                   side.style != litehtml::border_style_hidden && side.color.alpha > 0;
        };
        auto side = [&](const litehtml::border& s, double x0, double y0, double x1, double y1, bool horizontal) {
            if (!visible(s)) return;
            setColor(cr, s.color);
            if (s.style == litehtml::border_style_dashed || s.style == litehtml::border_style_dotted) {
                double w = s.width;
                double dash[] = {s.style == litehtml::border_style_dotted ? w : 3 * w, w};
                cairo_set_dash(cr, dash, 2, 0);
                cairo_set_line_width(cr, w);
                if (horizontal) {
                    cairo_move_to(cr, x0, (y0 + y1) / 2);
                    cairo_line_to(cr, x1, (y0 + y1) / 2);
                } else {
                    cairo_move_to(cr, (x0 + x1) / 2, y0);
                    cairo_line_to(cr, (x0 + x1) / 2, y1);
                }
                cairo_stroke(cr);
                // Clearing the dash lets the next side start solid.
                cairo_set_dash(cr, nullptr, 0, 0);
            } else {
                cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
                cairo_fill(cr);
            }
        };
        double x = p.x, y = p.y, w = p.width, h = p.height;
        // Top and bottom span the full width, so each corner is painted by both of the sides that
        // meet there.
        side(b.top, x, y, x + w, y + b.top.width, true);
        side(b.bottom, x, y + h - b.bottom.width, x + w, y + h, true);
        side(b.left, x, y, x + b.left.width, y + h, false);
        side(b.right, x + w - b.right.width, y, x + w, y + h, false);
        cairo_restore(cr);
    }

    // ---- the page ----
    void set_caption(const litehtml::tchar_t* caption) override { caption_ = caption ? caption : ""; }
    void set_base_url(const litehtml::tchar_t* base) override {
        if (base && *base) base_ = base;  // the loaders resolve it against the page's address
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) override {
        if (url) clicked_ = std::string(url);
    }
    void set_cursor(const litehtml::tchar_t*) override {}
    // Only ASCII letters change case. Other bytes, including every byte of a multi-byte UTF-8
    // character, stay as they are, and other transforms leave the text unchanged.
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        for (auto& c : text) {
            if (tt == litehtml::text_transform_uppercase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            if (tt == litehtml::text_transform_lowercase && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
    }
    // The stylesheet text comes from the style loader, given the url and the sheet's base or else
    // the page's. The text stays empty when there is no loader or the loader returns nothing.
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override {
        text.clear();
        if (!styles_) return;
        if (auto css = styles_(url, baseurl.empty() ? base_ : baseurl)) text = *css;
    }

    // litehtml pushes and pops clips in nested pairs. Every drawing call applies the whole stack,
    // so what shows is the intersection of all the clips.
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) override {
        clips_.emplace_back(pos, radius);
    }
    void del_clip() override {
        if (!clips_.empty()) clips_.pop_back();
    }
    void applyClip(cairo_t* cr) {
        for (const auto& [pos, radius] : clips_) {
            roundedPath(cr, pos, radius);
            cairo_clip(cr);
        }
    }

    void get_client_rect(litehtml::position& client) const override {
        // The client area is the viewport that layout last set, anchored at the origin.
        client = litehtml::position(0, 0, viewportWidth_, viewportHeight_);
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag, const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& doc) override {
        return spanHeldElement(tag ? tag : "", attributes, doc);
    }
    // Reports a fixed 96-dpi colour screen whose device size equals the viewport, so media queries
    // follow each layout width.
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = viewportWidth_;
        media.height = media.device_height = viewportHeight_;
        media.color = 8;
        media.color_index = 256;
        media.monochrome = 0;
        media.resolution = 96;
    }
    // Pages are always matched as Chinese (China) for language-dependent styles.
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "zh";
        culture = "CN";
    }

    // Destroys any earlier surface for the key before replacing it. An empty bitmap, or one that
    // fails to convert, leaves a null surface and zero size, but arrived is still set.
    void setImage(const std::string& key, const Bitmap& pixels) {
        Image& img = imageCache_[key];
        if (img.surface) cairo_surface_destroy(img.surface);
        img = Image{};
        img.arrived = true;
        if (pixels.isEmpty()) return;
        img.surface = Renderer::surfaceFromBitmap(pixels);
        if (img.surface) {
            img.width = pixels.width();
            img.height = pixels.height();
        }
    }

private:
    ImageLoader images_;
    StyleLoader styles_;
    PangoContext* context_ = nullptr;
    bool privateFonts_ = false;
    std::vector<Font> fonts_;
    // The clip stack in the order litehtml pushed it. applyClip reads it and set_clip and del_clip
    // change it.
    std::vector<std::pair<litehtml::position, litehtml::border_radiuses>> clips_;
};

// ---- HtmlDocument ----

HtmlDocument::HtmlDocument(const std::string& html, const std::string& base, ImageLoader images, StyleLoader styles,
                           Fonts fonts)
    : container_(std::make_unique<Container>(std::move(images), std::move(styles), fonts == Fonts::Private)) {
    // base_ is set before parsing so that callbacks made while the document is built resolve
    // against it. A base tag in the page then replaces it through set_base_url.
    container_->base_ = base;
    container_->document_ = litehtml::document::createFromUTF8(html.c_str(), container_.get(), &sharedContext());
}

HtmlDocument::~HtmlDocument() = default;

double HtmlDocument::layout(double width, double viewportHeight) {
    // The width is floored to at least 1. A viewport height of zero or less becomes one and a half
    // times the width, so 320 wide gives 480.
    container_->viewportWidth_ = std::max(1, static_cast<int>(std::floor(width)));
    container_->viewportHeight_ = viewportHeight > 0 ? static_cast<int>(viewportHeight) : container_->viewportWidth_ * 3 / 2;
    // Cleared even when there is no document, since nothing is left to lay out.
    needsLayout_ = false;
    if (!container_->document_) return 0;
    // media_changed lets media queries see the new size before render places the content.
    container_->document_->media_changed();
    container_->document_->render(container_->viewportWidth_);
    return height();
}

double HtmlDocument::width() const {
    // At least the viewport width, and wider when content overflows it.
    if (!container_->document_) return container_->viewportWidth_;
    return std::max(container_->viewportWidth_, container_->document_->width());
}

double HtmlDocument::height() const { return container_->document_ ? std::max(0, container_->document_->height()) : 0; }

void HtmlDocument::draw(cairo_t* cr, const ui::Rect& clip) const {
    if (!container_->document_) return;
    // The clip is widened outward to whole pixels plus one, so pixels only partly covered at the
    // edges are redrawn. For example, x 10.5 with width 20.2 gives x 10 with width 22.
    litehtml::position c(static_cast<int>(std::floor(clip.x())), static_cast<int>(std::floor(clip.y())),
                         static_cast<int>(std::ceil(clip.width())) + 1, static_cast<int>(std::ceil(clip.height())) + 1);
    cairo_save(cr);
    container_->document_->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &c);
    cairo_restore(cr);
}

// Simulates a click at the point. Press and release let litehtml call on_anchor_click for a link
// there, and mouse leave drops the hover state the press left behind. Returns the url litehtml
// reported, or nullopt, and ignores the redraw rectangles.
std::optional<std::string> HtmlDocument::linkAt(ui::Point point) {
    if (!container_->document_) return std::nullopt;
    container_->clicked_.reset();
    litehtml::position::vector redraw;
    int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
    container_->document_->on_lbutton_down(x, y, x, y, redraw);
    container_->document_->on_lbutton_up(x, y, x, y, redraw);
    container_->document_->on_mouse_leave(redraw);
    return container_->clicked_;
}

bool HtmlDocument::hasOwnFonts() const { return container_->privateFonts(); }

const std::string& HtmlDocument::caption() const { return container_->caption_; }
const std::string& HtmlDocument::base() const { return container_->base_; }

void HtmlDocument::setLoaders(ImageLoader images, StyleLoader styles) {
    container_->setLoaders(std::move(images), std::move(styles));
}

void HtmlDocument::setImage(const std::string& key, const Bitmap& pixels) {
    container_->setImage(key, pixels);
    // An image's arrival can change element sizes, so the page must be laid out again before it is
    // drawn.
    needsLayout_ = true;
}

// True once setImage has run for the key, whether or not the pixels were usable.
bool HtmlDocument::hasImage(const std::string& key) const {
    auto it = container_->imageCache_.find(key);
    return it != container_->imageCache_.end() && it->second.arrived;
}

}  // namespace gfx
