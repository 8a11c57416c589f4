// Text measurement with the pinned font: stable numbers, width and wrapping behaviour, truncation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Gfx/TextMetrics.h"

using namespace gfx;

// The engine reads its fonts from the system's font caches where they are current. What it sees
// must be what scanning the three files gives: the same faces, described alike, and no other file
// of their folders (each cache lists a whole folder).
TEST(TextMetrics, TheEnginesFontsAreTheScannedFontFilesAndNothingElse) {
    FcConfig* engine = pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(TextMetrics::fontMap()));
    ASSERT_NE(engine, nullptr);
    FcConfig* scanned = FcConfigCreate();
    for (const char* f : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"})
        ASSERT_TRUE(FcConfigAppFontAddFile(scanned, reinterpret_cast<const FcChar8*>(f)));
    auto described = [](FcConfig* c) {
        std::vector<std::string> out;
        FcFontSet* set = FcConfigGetFonts(c, FcSetApplication);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8* text = FcNameUnparse(set->fonts[i]);
            out.emplace_back(reinterpret_cast<const char*>(text));
            std::free(text);
        }
        return out;
    };
    const auto expected = described(scanned);
    FcConfigDestroy(scanned);
    EXPECT_EQ(expected.size(), 4u);  // the family's two faces, the symbol face and the emoji face
    EXPECT_EQ(described(engine), expected);
}

TEST(TextMetrics, UsesOnlyThePinnedFontAndGivesTheSameNumbersEveryTime) {
    EXPECT_NE(TextMetrics::describe(FontSpec{17}).find(kPinnedFamily), std::string::npos);
    FontSpec f{17};
    TextSize a = TextMetrics::measure("登录 Login", f), b = TextMetrics::measure("登录 Login", f);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.height, TextMetrics::lineHeight(f));
    // Whole points, and CJK glyphs are one em wide in this family.
    EXPECT_EQ(a.width, std::floor(a.width));
    EXPECT_EQ(TextMetrics::measure("中文测试", FontSpec{20}).width, 80);
}

TEST(TextMetrics, LongerTextAndBiggerFontsAreWider) {
    FontSpec f{14};
    double w1 = TextMetrics::measure("abc", f).width, w2 = TextMetrics::measure("abcdef", f).width;
    EXPECT_GT(w2, w1);
    EXPECT_GT(TextMetrics::measure("abc", FontSpec{28}).width, w1);
    EXPECT_GT(TextMetrics::lineHeight(FontSpec{28}), TextMetrics::lineHeight(f));
    EXPECT_EQ(TextMetrics::measure("", f).width, 0);
    EXPECT_EQ(TextMetrics::measure("", f).height, 0);
}

TEST(TextMetrics, WrappingWithinAWidthGivesMoreLinesEachWithinTheWidth) {
    FontSpec f{16};
    std::string text = "The quick brown fox jumps over the lazy dog 敏捷的棕色狐狸跳过了懒狗";
    TextLayout one = TextMetrics::layout(text, f, 0, 0, Wrap::Word);
    TextLayout wrapped = TextMetrics::layout(text, f, 100, 0, Wrap::Word);
    EXPECT_EQ(one.lines.size(), 1u);
    EXPECT_GT(wrapped.lines.size(), 3u);
    EXPECT_EQ(wrapped.height, wrapped.lineHeight * static_cast<double>(wrapped.lines.size()));
    for (const auto& l : wrapped.lines) EXPECT_LE(l.width, 100);
    // Word wrapping keeps words whole; character wrapping may split them.
    TextLayout words = TextMetrics::layout("abcdefghij klmnopqrst", f, 120, 0, Wrap::Word);
    EXPECT_EQ(words.lines[0].text, "abcdefghij ");
    TextLayout chars = TextMetrics::layout("abcdefghij klmnopqrst", f, 120, 0, Wrap::Char);
    EXPECT_GT(chars.lines[0].text.size(), words.lines[0].text.size());
    // Explicit newlines break too.
    EXPECT_EQ(TextMetrics::layout("a\nb\nc", f, 0, 0, Wrap::Word).lines.size(), 3u);
}

TEST(TextMetrics, TruncationEndsWithAnEllipsisWithinTheWidth) {
    FontSpec f{17};
    std::string text = "Attachment-file-name-that-is-long.pdf";
    struct Case {
        Truncation where;
        bool startsSame, endsSame;
    };
    const Case cases[] = {{Truncation::Tail, true, false}, {Truncation::Head, false, true}, {Truncation::Middle, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.where));
        std::string cut = TextMetrics::truncate(text, f, 120, c.where);
        EXPECT_NE(cut.find("…"), std::string::npos);
        EXPECT_LE(TextMetrics::measure(cut, f).width, 120);
        EXPECT_EQ(cut.substr(0, 3) == text.substr(0, 3), c.startsSame);
        EXPECT_EQ(cut.substr(cut.size() - 3) == text.substr(text.size() - 3), c.endsSame);
    }
    EXPECT_EQ(TextMetrics::truncate("short", f, 120, Truncation::Tail), "short");
    // Whole at exactly its own width, cut a little under it.
    for (const std::string fits : {"请输入您的密码", "Attachment"}) {
        SCOPED_TRACE(fits);
        const double width = TextMetrics::measure(fits, f).width;
        EXPECT_EQ(TextMetrics::truncate(fits, f, width, Truncation::Tail), fits);
        EXPECT_NE(TextMetrics::truncate(fits, f, width - 1, Truncation::Tail).find("…"), std::string::npos);
    }
    // Two lines kept of many: the second ends with the ellipsis.
    TextLayout two = TextMetrics::layout("one two three four five six seven eight nine ten", f, 80, 2, Wrap::Word,
                                         Truncation::Tail);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_TRUE(two.truncated);
    EXPECT_NE(two.lines[1].text.find("…"), std::string::npos);
    // Lines dropped at a newline still show that text continues.
    TextLayout cut = TextMetrics::layout("first\nsecond", f, 200, 1, Wrap::Word, Truncation::Tail);
    EXPECT_EQ(cut.lines[0].text.substr(cut.lines[0].text.size() - 3), "…");
}

// A value far longer than a line is cut to what the line shows, as a short one with the same
// ends is; one that starts with many invisible characters is still cut with "…".
TEST(TextMetrics, ALongTextIsCutAtTheEndsALineShows) {
    FontSpec f{15};
    std::string lines;
    for (int i = 0; i < 40000; ++i) lines += "松溪 " + std::to_string(i) + "\n";
    std::string unbroken(300000, 'x');
    unbroken.replace(0, 6, "start-");
    unbroken.replace(unbroken.size() - 4, 4, "-end");
    std::string hidden;
    for (int i = 0; i < 5000; ++i) hidden += "\u200b";  // zero width
    hidden += std::string(100000, 'y');
    for (const std::string* text : {&lines, &unbroken, &hidden}) {
        for (Truncation where : {Truncation::Tail, Truncation::Head, Truncation::Middle}) {
            SCOPED_TRACE(static_cast<int>(where));
            const std::string cut = TextMetrics::truncate(*text, f, 200, where);
            EXPECT_LE(TextMetrics::measure(cut, f).width, 200);
            ASSERT_NE(cut.find("…"), std::string::npos);
            if (text == &hidden) continue;  // its kept ends differ only by characters never seen
            const std::string before = cut.substr(0, cut.find("…"));
            const std::string after = cut.substr(cut.find("…") + std::string("…").size());
            EXPECT_EQ(text->compare(0, before.size(), before), 0) << "the start is the text's own";
            EXPECT_EQ(text->compare(text->size() - after.size(), after.size(), after), 0) << "so is the end";
            if (text == &unbroken && where != Truncation::Head) {
                EXPECT_EQ(cut.rfind("start-", 0), 0u);
            }
            if (text == &unbroken && where != Truncation::Tail) {
                EXPECT_EQ(after.substr(after.size() - 4), "-end");
            }
        }
    }
    // A short text with the same start is cut the same way.
    EXPECT_EQ(TextMetrics::truncate(unbroken, f, 200, Truncation::Tail),
              TextMetrics::truncate(unbroken.substr(0, 2000), f, 200, Truncation::Tail));
}

TEST(TextMetrics, InvalidUtf8IsMeasuredNotRejected) {
    std::string bad = "ab\xff\xfe" "cd";
    TextSize s = TextMetrics::measure(bad, FontSpec{12});
    EXPECT_GT(s.width, TextMetrics::measure("abcd", FontSpec{12}).width);
}

// A text of many lines comes back line by line as Pango broke it: every line, in order, each with
// its own text and width; a limit on the lines keeps the first ones. (How long it takes is measured
// by the text benchmark beside Pango's own layout of the same text.)
TEST(TextMetrics, ManyLinesComeBackEachWithItsOwnTextAndWidth) {
    const FontSpec f{14};
    constexpr int kLines = 30000;
    auto lineText = [](int i) { return "第" + std::to_string(i) + "行 row " + std::to_string(i % 97) + "。"; };
    std::string text;
    for (int i = 0; i < kLines; ++i) text += lineText(i) + (i + 1 < kLines ? "\n" : "");

    const TextLayout all = TextMetrics::layout(text, f, 300, 0, Wrap::Word);
    ASSERT_EQ(all.lines.size(), static_cast<std::size_t>(kLines));
    EXPECT_FALSE(all.truncated);
    EXPECT_EQ(all.height, all.lineHeight * kLines);
    for (int i = 0; i < kLines; ++i) {
        ASSERT_EQ(all.lines[static_cast<std::size_t>(i)].text, lineText(i)) << "line " << i;
        if (i % 997 == 0) {
            EXPECT_EQ(all.lines[static_cast<std::size_t>(i)].width, TextMetrics::measure(lineText(i), f).width);
        }
    }

    const TextLayout three = TextMetrics::layout(text.substr(0, 2000), f, 300, 3, Wrap::Word, Truncation::Tail);
    ASSERT_EQ(three.lines.size(), 3u);
    EXPECT_TRUE(three.truncated);
    EXPECT_EQ(three.lines[1].text, lineText(1));
    EXPECT_NE(three.lines[2].text.find("…"), std::string::npos);
}

// As the text engine lays text out: a word broken across lines gets no hyphen (none is drawn).
static void withoutHyphens(PangoLayout* layout) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
}

// Paragraphs laid out one by one break into the lines Pango gives the whole text, whatever ends
// them: line feeds, carriage returns alone or before a line feed, the paragraph separator, empty
// paragraphs, a final line feed.
TEST(TextMetrics, LinesAreThoseOfPangosLayoutOfTheWholeText) {
    const FontSpec f{15};
    PangoContext* context = TextMetrics::createContext();
    auto pangoLines = [&](const std::string& text, double width) {
        PangoLayout* layout = pango_layout_new(context);
        PangoFontDescription* d = TextMetrics::newFontDescription(f);
        pango_layout_set_font_description(layout, d);
        pango_font_description_free(d);
        pango_layout_set_width(layout, pangoUnits(width));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        withoutHyphens(layout);
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        std::vector<std::pair<std::string, double>> lines;
        for (GSList* node = pango_layout_get_lines_readonly(layout); node; node = node->next) {
            auto* line = static_cast<PangoLayoutLine*>(node->data);
            std::string t = text.substr(static_cast<std::size_t>(line->start_index), static_cast<std::size_t>(line->length));
            while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
            PangoRectangle logical;
            pango_layout_line_get_extents(line, nullptr, &logical);
            lines.emplace_back(t, std::ceil(logical.width / double(PANGO_SCALE) - 1e-6));
        }
        g_object_unref(layout);
        return lines;
    };
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string texts[] = {
        "a\n\nb\r\nc\rd\u2029e\n",
        "\n第一段很长很长的一段文字，要在窄的宽度里折成好几行才放得下。\n\nsecond paragraph wraps as well, word by word\n",
        "\r\n\r\n",
        "one line without an end",
        // Paragraphs of many lines, which are laid out a stretch at a time.
        repeat("x", 3000),
        repeat("word ", 600) + "\n" + repeat("茶园东区温度", 200),
        repeat("第12次巡检：tea garden 东区,   温度 21℃ — https://example.com/a/long/path?x=1 😀👍🏽 cafe\u0301 ", 40),
        "a" + repeat(" ", 2000) + "b" + repeat("。", 700),
        "x" + repeat("\u0301", 700) + " tail " + repeat("y", 900),
    };
    for (const std::string& text : texts) {
        for (const double width : {90.0, 400.0}) {
            SCOPED_TRACE(text + " in " + std::to_string(width));
            const TextLayout ours = TextMetrics::layout(text, f, width, 0, Wrap::Word);
            std::vector<std::pair<std::string, double>> got;
            for (const auto& l : ours.lines) got.emplace_back(l.text, l.width);
            auto expected = pangoLines(text, width);
            // A wrapped line's trailing blanks do not count toward its width.
            for (auto& [t, w] : expected)
                if (w > width && !t.empty() && t.back() == ' ') w = width;
            EXPECT_EQ(got, expected);
        }
    }
    g_object_unref(context);
}

// A text as it is shown: no more than its first kMaxLaidOutBytes are laid out, however long it
// is, cut at a character where a label cuts it; a shorter text is laid out whole.
TEST(TextMetrics, ATextAsShownIsLaidOutNoFurtherThanItsLeadingPart) {
    const FontSpec f{16};
    std::string megabyte;
    while (megabyte.size() < (1u << 20)) megabyte += "客户名称 Order-2026 备注：送货上门。";
    const TextLayout shown = TextMetrics::layoutShown(megabyte, f, 280, 0, Wrap::Word);
    const std::string leading = TextMetrics::boundedText(megabyte, TextMetrics::kMaxLaidOutBytes, 1 << 30);
    ASSERT_LT(leading.size(), megabyte.size());
    const TextLayout expected = TextMetrics::layout(leading, f, 280, 0, Wrap::Word);
    ASSERT_EQ(shown.lines.size(), expected.lines.size());
    std::string joined;
    for (const auto& line : shown.lines) joined += line.text;
    EXPECT_LE(joined.size(), TextMetrics::kMaxLaidOutBytes + std::string("…").size());
    EXPECT_TRUE(joined.ends_with("…"));
    EXPECT_EQ(shown.height, expected.height);
    EXPECT_EQ(shown.width, expected.width);

    const std::string small = megabyte.substr(0, 3000);
    const TextLayout whole = TextMetrics::layoutShown(small, f, 280, 0, Wrap::Word);
    EXPECT_EQ(whole.lines.size(), TextMetrics::layout(small, f, 280, 0, Wrap::Word).lines.size());
    EXPECT_FALSE(whole.lines.back().text.ends_with("…"));
}

// Pango sorts each new font in threads of its own that may still run while the process ends; the
// font map they read must outlive every exit handler, including ones registered before the first
// measurement.
TEST(TextMetrics, TheFontMapLastsToTheVeryEndOfTheProcess) {
    EXPECT_EXIT(
        {
            std::atexit([] {
                const bool measured = TextMetrics::measure("退出 exit", FontSpec{23, true, true}).width > 0;
                std::_Exit(measured ? 7 : 8);
            });
            TextMetrics::measure("登录", FontSpec{19});
            std::exit(0);
        },
        ::testing::ExitedWithCode(7), "");
}

// Every character the client's texts use has a glyph: the pinned family for Chinese and Latin
// text, the symbol fallback for what it lacks (the boolean cell's "☑" first of all). A character
// without one would be drawn as a missing-glyph box.
TEST(TextMetrics, EveryCharacterTheClientShowsHasAGlyph) {
    const std::pair<const char*, const char*> texts[] = {
        {"boolean cells", "☑☐"},
        {"cut texts", "…"},
        {"secure fields and the keyboard's keys", "•←⇧⇪"},
        {"arithmetic and comparisons", "×÷π−±≠≤≥"},
        {"arrows and dashes", "→←↑↓↻▶◀▲▼–—·"},
        {"marks", "✓✔✕★☆"},
        {"full-width punctuation", "、。！，：；？（）《》「」【】％"},
        {"Chinese and Latin", "松溪工坊 登录 Login 0123456789 ~!@#$%^&*()_+-=[]{}|;:'\",.<>/?"},
    };
    PangoContext* context = TextMetrics::createContext();
    for (bool bold : {false, true}) {
        PangoFontDescription* font = pango_font_description_from_string(TextMetrics::describe(FontSpec{17, bold}).c_str());
        for (const auto& [what, text] : texts) {
            SCOPED_TRACE(std::string(what) + (bold ? ", bold" : ""));
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, font);
            pango_layout_set_text(layout, text, -1);
            EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0) << text;
            g_object_unref(layout);
        }
        pango_font_description_free(font);
    }
    g_object_unref(context);
}

// The fallback changes nothing for text the pinned family covers: its metrics are the family's own.
TEST(TextMetrics, TheSymbolFallbackLeavesThePinnedFamilysMetricsAlone) {
    EXPECT_EQ(TextMetrics::lineHeight(FontSpec{17}), TextMetrics::measure("登录", FontSpec{17}).height);
    EXPECT_EQ(TextMetrics::measure("☑", FontSpec{17}).height, TextMetrics::lineHeight(FontSpec{17}));
    EXPECT_GT(TextMetrics::measure("☑", FontSpec{17}).width, 0);
}

// What Pango itself says of a text in a font, on a context set up as the engine's own.
struct PangoReference {
    PangoContext* context = TextMetrics::createContext();
    ~PangoReference() { g_object_unref(context); }
    PangoLayout* layout(const std::string& text, const FontSpec& font) const {
        PangoLayout* l = pango_layout_new(context);
        PangoFontDescription* d = TextMetrics::newFontDescription(font);
        pango_layout_set_font_description(l, d);
        pango_font_description_free(d);
        pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
        return l;
    }
    double width(const std::string& text, const FontSpec& font) const {
        PangoLayout* l = layout(text, font);
        PangoRectangle logical;
        pango_layout_get_extents(l, nullptr, &logical);
        g_object_unref(l);
        return std::ceil(logical.width / double(PANGO_SCALE) - 1e-6);
    }
};

// Every emoji of the emoji list (the system's copy of Unicode's emoji-test.txt: each emoji, each
// sequence of them shown as one, and the skin tones and hair styles) comes out of the colour emoji
// face as one glyph: no missing-glyph box, no sequence falling apart into the emoji it joins, none
// drawn in the monochrome symbol face.
TEST(TextMetrics, EveryEmojiOfTheEmojiListIsOneGlyphOfTheColourEmojiFace) {
    std::ifstream list("/usr/share/unicode/emoji/emoji-test.txt");
    ASSERT_TRUE(list) << "the list comes with the package unicode-data";
    std::vector<std::string> emoji;
    for (std::string line; std::getline(list, line);) {
        const std::size_t semicolon = line.find(';');
        if (line.empty() || line[0] == '#' || semicolon == std::string::npos) continue;
        std::istringstream status(line.substr(semicolon + 1));
        std::string word;
        status >> word;
        if (word != "fully-qualified" && word != "component") continue;
        std::istringstream codes(line.substr(0, semicolon));
        std::string text;
        for (std::string hex; codes >> hex;) {
            char utf8[6];
            text.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(std::stoul(hex, nullptr, 16), utf8)));
        }
        emoji.push_back(text);
    }
    ASSERT_GT(emoji.size(), 3600u);

    // Each is itemized and shaped as a layout of it would be (without working out the extents of
    // every glyph, which costs a picture decoded per emoji).
    const PangoReference pango;
    PangoFontDescription* font = TextMetrics::newFontDescription(FontSpec{17});
    pango_context_set_font_description(pango.context, font);
    pango_font_description_free(font);
    PangoAttrList* attributes = pango_attr_list_new();
    PangoGlyphString* shaped = pango_glyph_string_new();
    int wrong = 0;
    for (std::size_t i = 0; i < emoji.size() && wrong < 10; ++i) {
        const std::string& text = emoji[i];
        int glyphs = 0;
        std::string faces;
        GList* items = pango_itemize(pango.context, text.data(), 0, static_cast<int>(text.size()), attributes, nullptr);
        for (GList* l = items; l; l = l->next) {
            auto* item = static_cast<PangoItem*>(l->data);
            if (PangoFont* face = item->analysis.font) {
                PangoFontDescription* d = pango_font_describe(face);
                faces += std::string(pango_font_description_get_family(d)) + ";";
                pango_font_description_free(d);
            } else {
                faces += "no face;";
            }
            pango_shape_full(text.data() + item->offset, item->length, text.data(), static_cast<int>(text.size()),
                             &item->analysis, shaped);
            for (int g = 0; g < shaped->num_glyphs; ++g)
                if (shaped->glyphs[g].glyph != PANGO_GLYPH_EMPTY) ++glyphs;
            pango_item_free(item);
        }
        g_list_free(items);
        if (glyphs != 1 || faces != "Noto Color Emoji;") {
            ADD_FAILURE() << text << ": " << glyphs << " glyphs from " << faces;
            ++wrong;
        }
    }
    pango_glyph_string_free(shaped);
    pango_attr_list_unref(attributes);
}

// A width added up from character advances is only called exact where Pango laying the text out
// gives the same number: every pair of a mixed set of characters (kerned Latin pairs among them),
// in a regular, a bold and an italic font.
TEST(TextMetrics, AdvanceWidthsCalledExactAreTheLaidOutWidths) {
    const PangoReference pango;
    const std::vector<std::string> chars = {"0", "1", "7", ".", "-", ",", ":", "/", " ", "A", "V", "T", "o", "S", "O",
                                            "W", "f", "y", "i", "m", "客", "户", "（", "）", "。", "，", "％", "¥", "€"};
    for (const FontSpec& font : {FontSpec{18}, FontSpec{17, true}, FontSpec{13, false, true}}) {
        int exact = 0;
        for (const std::string& a : chars)
            for (const std::string& b : chars) {
                const std::string text = a + b + a;
                const TextMetrics::AdvanceWidth sum = TextMetrics::advanceWidth(text, font);
                if (!sum.exact) continue;
                ++exact;
                ASSERT_EQ(sum.width, pango.width(text, font)) << text << " at " << font.size;
            }
        EXPECT_GT(exact, 600) << "most of these texts are plain";
    }
}

// Line heights, ascents and the baseline of a plain line are read from the font, not from Pango's
// metrics or a layout; they must be the numbers those give.
TEST(TextMetrics, LineMetricsAreTheOnesPangoGives) {
    const PangoReference pango;
    for (const FontSpec& font : {FontSpec{9}, FontSpec{13, false, true}, FontSpec{15.5}, FontSpec{17}, FontSpec{18, true},
                                 FontSpec{30}}) {
        SCOPED_TRACE(font.size);
        PangoFontDescription* d = TextMetrics::newFontDescription(font);
        PangoFontMetrics* m = pango_context_get_metrics(pango.context, d, nullptr);
        pango_font_description_free(d);
        const double ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
        const double descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
        pango_font_metrics_unref(m);
        EXPECT_EQ(TextMetrics::ascent(font), ascent);
        EXPECT_EQ(TextMetrics::lineHeight(font), std::ceil(ascent + descent - 1e-6));
        EXPECT_EQ(TextMetrics::ascent(pango.context, font), ascent);
    }
}

TEST(TextMetrics, AdvanceWidthsOfKernedShapedOrFallbackTextsAreOnlyEstimates) {
    const std::pair<const char*, bool> cases[] = {
        {"SO100123", true},
        {"2026-12-10", true},
        {"客户12有限公司", true},
        {"1,234.50", true},
        {"", true},
        {"AV", false},          // a pair the font kerns
        {"To", false},
        {"客户To", false},
        {"a\tb", false},        // tab stops
        {"a\nb", false},        // two lines
        {"☑", false},           // drawn by the symbol fallback
        {"e\xcc\x81", false},   // a combining mark
        {"a\xc2\xa0" "b", false},  // a space other than the plain one
        {"ab\xff" "cd", false},    // invalid UTF-8
    };
    // Twice over, the second time with the answers for the pairs already known, and all together.
    std::vector<std::string_view> texts;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [text, exact] : cases) {
            const TextMetrics::AdvanceWidth sum = TextMetrics::advanceWidth(text, FontSpec{18});
            EXPECT_EQ(sum.exact, exact) << text;
            if (exact) { EXPECT_EQ(sum.width, TextMetrics::measure(text, FontSpec{18}).width) << text; }
            if (pass == 0) texts.push_back(text);
        }
    std::vector<TextMetrics::AdvanceWidth> sums(texts.size());
    TextMetrics::advanceWidths(texts, FontSpec{18}, sums);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const TextMetrics::AdvanceWidth one = TextMetrics::advanceWidth(texts[i], FontSpec{18});
        EXPECT_EQ(sums[i].exact, one.exact) << texts[i];
        EXPECT_EQ(sums[i].width, one.width) << texts[i];
    }
    // The pairs left out are kerned in earnest: the sum and the layout differ.
    EXPECT_NE(std::ceil(TextMetrics::advanceWidth("AVAVAVAV", FontSpec{18}).width),
              TextMetrics::measure("AVAVAVAV", FontSpec{18}).width);
}

// Plain texts are laid out from their advances; Pango, given the same text and width, agrees on
// the lines and their widths, also where the text just fits the width.
TEST(TextMetrics, PlainTextsLaidOutFromAdvancesAgreeWithPango) {
    PangoContext* context = TextMetrics::createContext();
    for (const FontSpec& font : {FontSpec{16}, FontSpec{18, true}}) {
        for (const char* text : {"SO100123", "客户12有限公司", "登录 Login", "1,234.50", "2026-12-10 星期二"}) {
            const double needed = TextMetrics::measure(text, font).width;
            for (const double width : {0.0, needed, needed + 0.5, needed - 1, needed / 2}) {
                SCOPED_TRACE(std::string(text) + " within " + std::to_string(width));
                PangoLayout* reference = pango_layout_new(context);
                PangoFontDescription* d = TextMetrics::newFontDescription(font);
                pango_layout_set_font_description(reference, d);
                pango_font_description_free(d);
                pango_layout_set_text(reference, text, -1);
                withoutHyphens(reference);
                if (width > 0) {
                    pango_layout_set_width(reference, pangoUnits(width));
                    pango_layout_set_wrap(reference, PANGO_WRAP_WORD_CHAR);
                }
                const TextLayout ours = TextMetrics::layout(text, font, width, 0, Wrap::Word);
                ASSERT_EQ(static_cast<int>(ours.lines.size()), pango_layout_get_line_count(reference));
                for (int i = 0; i < pango_layout_get_line_count(reference); ++i) {
                    PangoRectangle logical;
                    pango_layout_line_get_extents(pango_layout_get_line_readonly(reference, i), nullptr, &logical);
                    EXPECT_EQ(ours.lines[i].width, std::ceil(logical.width / double(PANGO_SCALE) - 1e-6)) << i;
                }
                g_object_unref(reference);
            }
        }
    }
    g_object_unref(context);
}

// Plain lines drawn from their advances come out pixel for pixel as Pango draws them: Latin,
// digits, CJK and punctuation runs side by side, at fractional origins, at one and two device
// pixels a point, regular, bold and italic.
TEST(TextMetrics, PlainLinesDrawnFromAdvancesMatchPangosPixels) {
    const char* texts[] = {"SO100123", "客户12有限公司", "登录 Logon", "2026-12-10 星期二", "（松溪）工坊：¥1,234.50",
                           "Ab客户12", "iiiWWW mmm", "《武夷山》岩茶", "a+b=c; 50% off!"};
    PangoContext* context = TextMetrics::createContext();
    auto draw = [&](bool plain, const char* text, const FontSpec& font, double scale, double x, double y) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 60);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        cairo_set_source_rgba(cr, 0.1, 0.2, 0.7, 0.9);
        if (plain) {
            EXPECT_TRUE(TextMetrics::showPlainLine(cr, text, font, x, y)) << text;
        } else {
            PangoLayout* layout = pango_layout_new(context);
            PangoFontDescription* d = TextMetrics::newFontDescription(font);
            pango_layout_set_font_description(layout, d);
            pango_font_description_free(d);
            pango_layout_set_single_paragraph_mode(layout, TRUE);
            pango_layout_set_text(layout, text, -1);
            cairo_move_to(cr, x, y);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        std::vector<unsigned char> pixels(data, data + cairo_image_surface_get_stride(surface) * 60);
        cairo_surface_destroy(surface);
        return pixels;
    };
    for (const FontSpec& font : {FontSpec{16}, FontSpec{18, true}, FontSpec{13, false, true}})
        for (const double scale : {1.0, 2.0})
            for (const auto& [x, y] : {std::pair{3.0, 2.0}, std::pair{2.37, 1.61}, std::pair{0.5, 4.2}})
                for (const char* text : texts) {
                    SCOPED_TRACE(std::string(text) + " at " + std::to_string(x) + " scale " + std::to_string(scale));
                    EXPECT_TRUE(draw(true, text, font, scale, x, y) == draw(false, text, font, scale, x, y));
                }
    g_object_unref(context);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    cairo_t* cr = cairo_create(surface);
    for (const char* other : {"AV", "a\tb", "☑", ""}) EXPECT_FALSE(TextMetrics::showPlainLine(cr, other, FontSpec{16}, 0, 0)) << other;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
