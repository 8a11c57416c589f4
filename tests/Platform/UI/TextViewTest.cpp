// The text view on long texts: all of the text is shown as it is scrolled through, edits across the
// blocks it is laid out in keep the text and its lines what one layout of the whole text has, and
// a key costs what it changes, not the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/Text.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/TextView.h"
#include "Shell/Automation/ViewDump.h"
#include "testing/TextSamples.h"

using namespace ui;

namespace {

class TextViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::NotificationCenter::defaultCenter().reset();
        Keyboard::shared().reset();
        Device::current().reset();
        root = View::create(Rect{0, 0, 320, 568});
        view = TextView::create(Rect{0, 0, 320, 400});
        view->setFont(Font::system(16));
        root->addSubview(view);
    }
    void TearDown() override {
        root->endEditing();
        base::NotificationCenter::defaultCenter().reset();
        Keyboard::shared().reset();
        TextView::setBlockBytes(TextView::kBlockBytes);
    }

    void draw() {
        gfx::Bitmap shot = paint::render(*view, 1);
        (void)shot;
    }

    // Paragraphs of 0 to 29 CJK characters and digits, some wrapping, until `bytes`.
    static std::string paragraphs(std::size_t bytes) {
        std::string text;
        for (int i = 0; text.size() < bytes; ++i) {
            text += std::to_string(i);
            for (int k = 0; k < (i * 7) % 30; ++k) text += "茶";
            text += "\n";
        }
        return text;
    }

    std::shared_ptr<View> root;
    std::shared_ptr<TextView> view;
};

// Scrolled through to its end, a text longer than the part a label lays out has every line shown,
// as one layout of the whole text has them.
TEST_F(TextViewTest, AllOfALongTextIsShownAsItIsScrolledThrough) {
    const std::string text = paragraphs(80 * 1024) + "最后一行";
    view->setText(text);
    for (double y = 0; y < view->contentSize().height; y += view->bounds().height()) {
        view->setContentOffset(Point{0, y});
        draw();
    }
    const gfx::TextLayout whole = gfx::TextMetrics::layout(text, view->font().spec(), 304, 0, gfx::Wrap::Word);
    EXPECT_EQ(view->contentSize().height, whole.height + 16);
    const TextView::ShownLines last = view->linesBetween(whole.height - 1, whole.height);
    ASSERT_EQ(last.layout.lines.size(), 1u);
    EXPECT_EQ(last.layout.lines[0].text, "最后一行") << "scrolling reaches the end";
}

// A NUL in a text takes its place as a blank does: the rest of its paragraph shows, and the
// lines after it stay where their bytes put them.
TEST_F(TextViewTest, ANulTakesItsPlaceAndTheLinesAfterItStay) {
    using namespace std::string_literals;
    const std::string cases[] = {
        "甲\0乙丙丁\n第二行\n第三行"s,
        "\0起首\n次行"s,
        "一段很长的文字，\0换行之后还有许多文字，一直写到第二行和第三行去。\n末行\0"s,
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        std::string blank = text;
        std::replace(blank.begin(), blank.end(), '\0', ' ');
        view->setText(blank);
        const gfx::Bitmap expected = paint::render(*view, 1);
        const TextView::ShownLines lines = view->linesBetween(0, 1e9);
        view->setText(text);
        EXPECT_TRUE(view->text() == text);
        const TextView::ShownLines shown = view->linesBetween(0, 1e9);
        ASSERT_EQ(shown.layout.lines.size(), lines.layout.lines.size());
        for (std::size_t i = 0; i < lines.layout.lines.size(); ++i)
            EXPECT_EQ(shown.layout.lines[i].text.size(), lines.layout.lines[i].text.size()) << "line " << i;
        EXPECT_EQ(view->contentSize().height, lines.layout.height + 16);
        const gfx::Bitmap drawn = paint::render(*view, 1);
        EXPECT_TRUE(drawn.bytes() == expected.bytes()) << "drawn as with a blank in its place";
    }
}

// Until it is laid out, text counts an estimate of its height near its real height, so that a
// drag far into it lands about where the finger went.
TEST_F(TextViewTest, TextNotLaidOutYetCountsAboutItsRealHeight) {
    std::string lines, sentences, cjk;
    // Lines of about 52 bytes: a number and fifteen CJK characters, not quite a line wide.
    for (int i = 0; lines.size() < 300 * 1024; ++i) lines += std::to_string(100000 + i) + "东区茶园巡检记录第一二三四五六\n";
    for (int i = 0; sentences.size() < 300 * 1024; ++i) {
        sentences += "Inspection " + std::to_string(i) + " of the east tea garden found the rows dry";
        sentences += i % 9 == 8 ? ".\n" : ", and then ";
    }
    for (int i = 0; cjk.size() < 300 * 1024; ++i) cjk += i % 200 == 199 ? "。\n" : i % 11 == 10 ? "，" : "东区茶园巡检";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"short lines of digits and CJK", lines},
        {"paragraphs of a line or two", paragraphs(300 * 1024)},
        {"long lines of words", sentences},
        {"CJK paragraphs", cjk},
        {"mixed scripts, short lines", testing::mixedScripts(300 * 1024, 4)},
        {"mixed scripts, long lines", testing::mixedScripts(300 * 1024, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->setText(c.text);
        const double estimated = view->contentSize().height;
        view->linesBetween(0, 1e9);  // all of it laid out
        const double real = view->contentSize().height;
        EXPECT_NEAR(estimated / real, 1, 0.1) << estimated << " for " << real;
    }
}

// Edits where the text's blocks meet and across them keep the text, its lines and the caret's line
// what they are in one layout of the whole text. The blocks are made small, so that a short text
// has many.
TEST_F(TextViewTest, EditsAcrossBlocksKeepTheTextAndItsLinesWhole) {
    TextView::setBlockBytes(256);
    std::string expected = paragraphs(3000);
    view->setText(expected);
    ASSERT_TRUE(view->becomeFirstResponder());
    const gfx::FontSpec font = view->font().spec();
    auto check = [&](const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(view->text(), expected);
        const gfx::TextLayout whole = gfx::TextMetrics::layout(expected, font, 304, 0, gfx::Wrap::Word);
        const TextView::ShownLines shown = view->linesBetween(0, 1e9);
        ASSERT_EQ(shown.layout.lines.size(), whole.lines.size());
        for (std::size_t i = 0; i < whole.lines.size(); ++i) ASSERT_EQ(shown.layout.lines[i].text, whole.lines[i].text) << i;
        EXPECT_EQ(view->contentSize().height, whole.height + 16);
        // The caret shows on the line that holds it (where a line wraps, at the next one's start).
        const std::size_t caret = utf16ByteOffset(expected, view->selectedRange().location);
        std::size_t line = 0;
        for (std::size_t i = 0, start = 0; i < whole.lines.size(); ++i) {
            if (start <= caret) line = i;
            start += whole.lines[i].text.size();
            if (start < expected.size() && expected[start] == '\n') ++start;
        }
        EXPECT_EQ(view->caretPlace().lineTop, whole.lineHeight * static_cast<double>(line));
    };
    // UTF-16 offset of paragraph `n`'s start.
    auto paragraph = [&](int n) {
        std::size_t at = 0;
        for (int i = 0; i < n; ++i) at = expected.find('\n', at) + 1;
        return utf16Length(std::string_view(expected).substr(0, at));
    };
    auto edit = [&](TextRange range, const std::string& typed) {
        view->setSelectedRange(range);
        if (typed.empty())
            view->deleteBackward();
        else
            view->insertText(typed);
        if (typed.empty() && range.length == 0) range = TextRange{range.location - 1, 1};
        expected = replaceUtf16Range(expected, range, typed);
    };

    for (int n = 10; n < 40; ++n) {
        edit(TextRange{paragraph(n), 0}, "");
        check("paragraph " + std::to_string(n) + " joined to the one before");
        edit(view->selectedRange(), "\n");
        check("and parted again");
        edit(TextRange{paragraph(n), 0}, "起");
        check("a character at the start of paragraph " + std::to_string(n));
        edit(view->selectedRange(), "");
        check("and deleted");
    }
    edit(TextRange{paragraph(5), paragraph(60) - paragraph(5) - 1}, "中\n间");
    check("paragraphs across blocks replaced");
    const std::size_t end = utf16Length(expected);
    edit(TextRange{end, 0}, "\n");
    check("a line break at the end");
    edit(view->selectedRange(), "尾");
    check("a character on the last line");
    edit(view->selectedRange(), "");
    edit(view->selectedRange(), "");
    check("both deleted");

    // A paragraph longer than a block is cut into pieces, which break its lines where they meet.
    // A line break typed anywhere in it, and deleted, keeps its text, and its lines are the
    // paragraphs' (an empty one only for an empty paragraph).
    auto pieces = [&](const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(view->text(), expected);
        std::string shown, paragraphs;
        std::size_t emptyLines = 0, emptyParagraphs = 0;
        for (const gfx::TextLine& line : view->linesBetween(0, 1e9).layout.lines) {
            shown += line.text;
            emptyLines += line.text.empty();
        }
        for (const std::string& paragraph : base::split(expected, "\n")) {
            paragraphs += paragraph;
            emptyParagraphs += paragraph.empty();
        }
        ASSERT_EQ(shown, paragraphs);
        ASSERT_EQ(emptyLines, emptyParagraphs);
    };
    const std::string longer(300, 'x');
    edit(TextRange{paragraph(20), 0}, longer);
    pieces("a long paragraph");
    for (std::size_t i = 1; i < longer.size(); ++i) {
        // Cut afresh, so that the line break falls on the end of each piece.
        view->setText("");
        view->setText(expected);
        edit(TextRange{paragraph(20) + i, 0}, "\n");
        pieces("a line break in it after " + std::to_string(i));
        edit(view->selectedRange(), "");
        pieces("and deleted");
    }
    edit(TextRange{paragraph(20), longer.size()}, "");
    check("the long paragraph deleted");

    edit(TextRange{0, utf16Length(expected)}, "");
    check("all deleted");
    edit(TextRange{0, 0}, "一\n");
    check("typed into the emptied view");
}

// However a text is edited, a paragraph of a block or less is wrapped as one, as it is on its
// own, and a longer one keeps its text, its pieces starting at most one line more each. Blocks
// are made small, so that a short text has many; first the join that once kept a break: a
// paragraph that ends a block with more than half a block of it, joined to the next one's first.
TEST_F(TextViewTest, AParagraphOfABlockOrLessIsAlwaysWrappedAsOne) {
    constexpr std::size_t kBlock = 256;
    TextView::setBlockBytes(kBlock);
    const gfx::FontSpec font = view->font().spec();
    std::string expected;
    auto check = [&](const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(view->text() == expected);
        const std::vector<gfx::TextLine> lines = view->linesBetween(0, 1e9).layout.lines;
        std::size_t next = 0;
        if (expected.empty()) {
            ASSERT_TRUE(lines.empty());
            return;
        }
        for (const std::string& paragraph : base::split(expected, "\n")) {
            SCOPED_TRACE("the paragraph at line " + std::to_string(next) + ": " + paragraph.substr(0, 40));
            std::vector<std::string> shown;
            std::size_t bytes = 0;
            do {
                ASSERT_LT(next, lines.size()) << "lines are missing";
                shown.push_back(lines[next].text);
                bytes += lines[next++].text.size();
            } while (bytes < paragraph.size());
            ASSERT_EQ(bytes, paragraph.size());
            const gfx::TextLayout alone = gfx::TextMetrics::layout(paragraph, font, 304, 0, gfx::Wrap::Word);
            std::vector<std::string> wrapped;
            for (const gfx::TextLine& line : alone.lines) wrapped.push_back(line.text);
            if (wrapped.empty()) wrapped.emplace_back();
            if (paragraph.size() <= kBlock)
                ASSERT_EQ(shown, wrapped);
            else
                ASSERT_LE(shown.size(), wrapped.size() + paragraph.size() / (kBlock / 2));
        }
        ASSERT_EQ(next, lines.size()) << "no line more";
    };
    auto edit = [&](TextRange range, const std::string& typed) {
        view->setSelectedRange(range);
        view->insertText(typed);
        expected = replaceUtf16Range(expected, range, typed);
    };

    // An empty paragraph after one that fills a block starts a block of its own.
    expected = std::string(255, 'a') + "\n\n" + std::string(300, 'y');
    view->setText(expected);
    check("an empty paragraph after a block's worth");

    const std::string ends(200, 'a'), starts = "bbb ccc ddd eee fff ggg hhh iii jjj kkk";
    expected = std::string(40, 'x') + "\n" + ends + "\n" + starts + "\n" + std::string(300, 'y');
    view->setText(expected);
    ASSERT_TRUE(view->becomeFirstResponder());
    check("as set");
    const std::size_t join = 40 + 1 + ends.size();
    edit(TextRange{join, 1}, "");
    check("joined across a block's end");

    // Edits of every size anywhere: words, CJK, line breaks, and deletions.
    std::mt19937 random(10);
    auto below = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const char* pieces[] = {"茶", "园", " ", "word ", "\n", "\n\n", "东区巡检，"};
    for (int i = 0; i < 400; ++i) {
        const std::size_t units = utf16Length(expected), at = below(units + 1);
        if (below(3) == 0) {
            edit(TextRange{at, std::min(below(kBlock * 2) + 1, units - at)}, "");
        } else {
            std::string typed;
            for (std::size_t n = below(kBlock / 2) + 1; typed.size() < n;) typed += pieces[below(std::size(pieces))];
            edit(TextRange{at, 0}, typed);
        }
        check("edit " + std::to_string(i));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// A tap puts the caret at the character boundary nearest to it, on the line at its height, in
// whatever block of a long text that line lies; below the last line, at the end. A flag made of
// two code points is never cut. Tapped before editing, the caret starts where it was tapped.
TEST_F(TextViewTest, ATapPutsTheCaretAtTheNearestCharacterBoundary) {
    TextView::setBlockBytes(256);
    const std::string text = paragraphs(6000) + "旗🇨🇳尾";
    view->setText(text);
    const double lineHeight = view->font().lineHeight();
    auto tap = [&](Point p) { view->touchesEnded({Touch{p, p, 1}}); };
    // Where line `n` of the text lies in the view, and its text.
    const gfx::TextLayout whole = gfx::TextMetrics::layout(text, view->font().spec(), 304, 0, gfx::Wrap::Word);
    auto lineStart = [&](std::size_t n) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < n; ++i) {
            at += whole.lines[i].text.size();
            if (text[at] == '\n') ++at;
        }
        return at;
    };
    auto unitsTo = [&](std::size_t byte) { return utf16Length(std::string_view(text).substr(0, byte)); };
    auto width = [&](std::string_view s) { return view->font().sizeOfText(std::string(s)).width; };

    // All of it laid out, so that its lines lie where one layout of the whole text puts them.
    ASSERT_EQ(view->linesBetween(0, 1e9).layout.lines.size(), whole.lines.size());
    // Scrolled into the middle of the text: a line there, tapped before editing began.
    const std::size_t n = whole.lines.size() / 2;
    view->setContentOffset(Point{0, lineHeight * static_cast<double>(n) - 100});
    draw();
    const double y = 8 + lineHeight * (static_cast<double>(n) + 0.5);
    const std::string& line = whole.lines[n].text;
    ASSERT_GE(line.size(), 6u);
    // The bytes of the line's first character.
    const auto lead = static_cast<unsigned char>(line[0]);
    const std::size_t second = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    tap(Point{8 + width(line.substr(0, second)) - 1, y});
    ASSERT_TRUE(view->isEditing());
    EXPECT_EQ(view->selectedRange().location, unitsTo(lineStart(n) + second)) << "the tap began editing there";
    EXPECT_NEAR(view->contentOffset().y, lineHeight * static_cast<double>(n) - 100, lineHeight)
        << "where it was tapped, not at the text's end";

    struct Case {
        const char* name;
        Point at;
        std::size_t byte;
    } cases[] = {
        {"left of a line", {2, y}, lineStart(n)},
        {"in the left half of its second character", {8 + width(line.substr(0, second)) + 1, y}, lineStart(n) + second},
        {"right of its end", {316, y}, lineStart(n) + line.size()},
        {"in the top margin", {8 + width(text.substr(0, 1)) + 1, 2}, 1},
        {"in the middle of the flag", {8 + width("旗") + width("🇨🇳") / 2 - 1, 8 + lineHeight * (whole.lines.size() - 0.5)},
         text.size() - std::string("🇨🇳尾").size()},
        {"below the last line", {20, 8 + lineHeight * (whole.lines.size() + 3.0)}, text.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tap(c.at);
        EXPECT_EQ(view->selectedRange().location, unitsTo(c.byte));
        EXPECT_EQ(view->offsetAt(c.at), unitsTo(c.byte));
    }
    view->setSelectedRange(TextRange{unitsTo(lineStart(n)), 0});
    view->insertText("Z");
    EXPECT_EQ(view->text().substr(lineStart(n), 1), "Z") << "a key types where the caret is";

    // Right of a line that a line separator ends: before the separator, on the line tapped.
    view->setText("第一行\u2028第二行");
    tap(Point{316, 8 + lineHeight / 2});
    EXPECT_EQ(view->selectedRange().location, 3u);
    view->insertText("Z");
    EXPECT_EQ(view->text(), "第一行Z\u2028第二行");
}

// A paragraph longer than a block is cut into pieces between characters as a person sees them: a
// character on the cut is drawn whole on one line, and a tap right of the line before it puts the
// caret before it, never inside it. So too after an edit that joins characters across a cut.
TEST_F(TextViewTest, APieceOfALongParagraphEndsBetweenCharactersAsAPersonSeesThem) {
    const double lineHeight = view->font().lineHeight();
    auto tap = [&](Point p) { view->touchesEnded({Touch{p, p, 1}}); };
    // The line of `text` that holds `character` whole, or -1.
    auto lineHolding = [&](const std::string& character) {
        const std::vector<gfx::TextLine> lines = view->linesBetween(0, 1e9).layout.lines;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(character) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    struct Case {
        const char* name;
        std::string character;
        std::size_t bytesBeforeTheCut;
    } cases[] = {
        {"flag", "🇨🇳", 4},
        {"family", "👨‍👩‍👧", 11},
        {"skin tone", "👍🏽", 4},
        {"accent", "e\u0301", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string head(TextView::kBlockBytes - c.bytesBeforeTheCut, 'a'), tail(4000, 'b');
        view->setText(head + c.character + tail);
        const int line = lineHolding(c.character);
        ASSERT_GT(line, 0) << "drawn whole on one line";
        ASSERT_TRUE(view->becomeFirstResponder());
        tap(Point{316, 8 + lineHeight * (line - 0.5)});
        view->insertText("Z");
        EXPECT_TRUE(view->text() == head + "Z" + c.character + tail) << "typed before it, not inside";
        view->resignFirstResponder();
    }

    // An accent typed at the start of a piece joins the letter before the cut to it.
    const std::string head(TextView::kBlockBytes, 'a'), tail(4000, 'b');
    view->setText(head + tail);
    ASSERT_TRUE(view->becomeFirstResponder());
    view->setSelectedRange(TextRange{head.size(), 0});
    view->insertText("\u0301");
    EXPECT_GT(lineHolding("a\u0301"), 0) << "the letter and its accent drawn together";
}

// A drag through text not laid out yet keeps what is shown under the finger: blocks that come in
// sight above it are laid out without moving what is already shown. Released past the top, the
// text comes back to its first line; the drag lays out what it passes on screen, not the text.
TEST_F(TextViewTest, ADragThroughTextNotLaidOutYetMovesWithTheFinger) {
    base::RunLoop& loop = base::RunLoop::main();
    loop.reset();
    loop.setVirtualClock(true);
    const std::string text = paragraphs(2 << 20);
    view->setText(text);
    ASSERT_TRUE(view->becomeFirstResponder());  // at the end
    draw();
    const std::uint64_t laidOut = gfx::TextMetrics::bytesLaidOut();
    Point finger{160, 100};
    ASSERT_TRUE(view->beginDrag(finger));
    const double step = 150;
    for (int i = 0; i < 200 && view->contentOffset().y > 0; ++i) {
        // The character at a point of the screen moves down with the finger.
        const std::size_t under = view->offsetAt(Point{100, view->contentOffset().y + 60});
        finger.y += step;
        view->dragTo(finger);
        draw();
        ASSERT_EQ(view->offsetAt(Point{100, view->contentOffset().y + 60 + step}), under) << "step " << i;
        if (::testing::Test::HasFatalFailure()) return;
    }
    finger.y += view->contentSize().height;  // on past the top
    view->dragTo(finger);
    view->endDrag();
    loop.advance(2);
    draw();
    EXPECT_EQ(view->contentOffset().y, 0);
    EXPECT_NE(automation::describeView(*view).find(" contentOffset=\"{"), std::string::npos)
        << "a dump tells where the text is scrolled";
    const TextView::ShownLines first = view->linesBetween(0, 1);
    ASSERT_FALSE(first.layout.lines.empty());
    EXPECT_EQ(first.layout.lines[0].text, "0");
    EXPECT_EQ(first.top, 0);
    EXPECT_LT(gfx::TextMetrics::bytesLaidOut() - laidOut, std::size_t{2} << 20) << "not the whole text";
    loop.reset();
}

// A key costs what it changes, not the text: typing into a text of 2 MB at its end and in its
// middle, each key drawn, decodes and lays out a few blocks of it a key, and the text stays in
// the memory it was given.
TEST_F(TextViewTest, AKeyCostsTheBlockItChangesNotTheText) {
    const std::string text = paragraphs(3 << 19) + std::string(1 << 19, 'x');
    const std::size_t middle = utf16Length(text) / 2;
    view->setText(text);
    ASSERT_TRUE(view->becomeFirstResponder());
    draw();
    const std::uint64_t decoded = utf16BytesDecoded(), laidOut = gfx::TextMetrics::bytesLaidOut();
    const char* const held = view->rawText().data();
    int keys = 0;
    auto key = [&](const std::string& typed) {
        if (typed.empty())
            view->deleteBackward();
        else
            view->insertText(typed);
        draw();
        ++keys;
    };
    for (int i = 0; i < 30; ++i) key(i % 10 == 9 ? "\n" : "字");
    for (int i = 0; i < 30; ++i) key("");
    view->setSelectedRange(TextRange{middle, 0});
    for (int i = 0; i < 30; ++i) key("a");
    for (int i = 0; i < 30; ++i) key("");
    EXPECT_TRUE(view->text() == text) << "the text is as it was";
    EXPECT_EQ(view->rawText().data(), held) << "a key does not copy the text into new memory";
    EXPECT_LT((utf16BytesDecoded() - decoded) / keys, 8 * TextView::kBlockBytes);
    EXPECT_LT((gfx::TextMetrics::bytesLaidOut() - laidOut) / keys, 8 * TextView::kBlockBytes);
}

}  // namespace
