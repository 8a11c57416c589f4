// Label sizes and text placement through the pinned font's metrics.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Platform/UI/Label.h"

using namespace ui;

// A label is one line by default, so its fitted width grows with the text even past the 100
// offered. numberOfLines changes that: 0 wraps within the width, and 2 caps the height at two
// lines.
TEST(LabelMetrics, StableWiderForLongerTextAndMoreLinesWhenWrapped) {
    auto label = Label::create(Rect{0, 0, 100, 200});
    label->setFont(Font::system(17));
    label->setText("库存查询 Stock");
    // Measured twice to show the same input always measures the same.
    Size a = label->sizeThatFits({100, 0}), b = label->sizeThatFits({100, 0});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.height, Font::system(17).lineHeight());
    label->setText("库存查询 Stock query results");
    EXPECT_GT(label->sizeThatFits({100, 0}).width, a.width);  // one line: not limited by the width

    label->setNumberOfLines(0);
    Size wrapped = label->sizeThatFits({100, 0});
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GE(wrapped.height, 2 * a.height);
    label->setNumberOfLines(2);
    EXPECT_EQ(label->sizeThatFits({100, 0}).height, 2 * a.height);
    // A label with no text measures 0 by 0.
    EXPECT_EQ(Label::create()->sizeThatFits({100, 100}), (Size{0, 0}));
}

// The text rect's x is 0, half the leftover width, or all of it, by alignment. Its y rounds the
// vertical centring down to a whole point.
TEST(LabelMetrics, TextRectIsCentredVerticallyAndAlignedHorizontally) {
    auto label = Label::create(Rect{0, 0, 200, 60});
    label->setText("合计");
    Font f = Font::boldSystem(16);
    label->setFont(f);
    double w = f.sizeOfText("合计").width, lh = f.lineHeight();
    struct Case {
        TextAlignment align;
        double x;
    };
    for (const Case& c : {Case{TextAlignment::Left, 0}, Case{TextAlignment::Center, (200 - w) / 2},
                          Case{TextAlignment::Right, 200 - w}}) {
        label->setTextAlignment(c.align);
        Rect r = label->textRectForBounds(label->bounds(), 0);
        EXPECT_DOUBLE_EQ(r.x(), c.x);
        EXPECT_DOUBLE_EQ(r.y(), std::floor((60 - lh) / 2));
        EXPECT_DOUBLE_EQ(r.height(), lh);
    }
}

// Text wider than 120 points is cut to one line ending in an ellipsis. The last three bytes are
// checked because "…" is three bytes in UTF-8.
TEST(LabelMetrics, TailTruncationAndShrinkingToFitTheWidth) {
    auto label = Label::create(Rect{0, 0, 120, 20});
    label->setText("附件名称很长很长很长.pdf");
    auto lines = label->layoutText(120).lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - 3), "…");

    // With shrinking on, effectiveFont picks the largest size below the 17-point start whose text
    // fits 120 points, such that one point more would not fit, but never below the minimum.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(8);
    Font used = label->effectiveFont();
    EXPECT_LT(used.pointSize(), 17);
    EXPECT_GE(used.pointSize(), 8);
    EXPECT_LE(used.sizeOfText(label->text()).width, 120);
    EXPECT_GT(used.withSize(used.pointSize() + 1).sizeOfText(label->text()).width, 120);  // the largest that fits
    label->setMinimumFontSize(16);  // cannot fit: stays at the minimum
    EXPECT_EQ(label->effectiveFont().pointSize(), 16);
}

// A named font keeps its requested name and takes boldness from it. Measuring uses the one pinned
// family, so it measures exactly like the system font of that size.
TEST(Font, NamedFontsKeepTheirNameAndStyleButMeasureWithThePinnedFamily) {
    Font heiti = Font::named("Heiti SC", 13), helv = Font::named("Helvetica-Bold", 13);
    EXPECT_EQ(heiti.fontName(), "Heiti SC");
    EXPECT_EQ(heiti.familyName(), "WenQuanYi Micro Hei");
    EXPECT_FALSE(heiti.isBold());
    EXPECT_TRUE(helv.isBold());
    EXPECT_EQ(heiti.sizeOfText("同样的文字"), Font::system(13).sizeOfText("同样的文字"));
    // Within a bounding box: the height limit keeps whole lines only.
    Size box = heiti.sizeOfText("一二三四五六七八九十一二三四五六七八九十", Size{50, 40});
    EXPECT_LE(box.height, 40);
    EXPECT_EQ(box.height, 2 * heiti.lineHeight());
}

// Each setter bumps the global View::changeCount only when its value differs. -3 is clamped when
// stored, so setting -3 again matches the stored value and changes nothing.
TEST(LabelRedraw, ASetterMarksARedrawOnlyWhenTheValueChanges) {
    struct Case {
        const char* name;
        std::function<void(Label&)> set;
    };
    const Case cases[] = {
        {"text", [](Label& l) { l.setText("松溪"); }},
        {"colour", [](Label& l) { l.setTextColor(Color::rgba(1, 0, 0, 1)); }},
        {"lines (clamped)", [](Label& l) { l.setNumberOfLines(-3); }},
        {"shadow", [](Label& l) { l.setShadowColor(Color::rgba(0, 0, 0, 0.5)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = Label::create(Rect{0, 0, 100, 20});
        // changeCount is global, so the test compares counts before and after each call.
        const auto before = View::changeCount();
        c.set(*label);
        const auto afterFirst = View::changeCount();
        EXPECT_GT(afterFirst, before);
        c.set(*label);
        EXPECT_EQ(View::changeCount(), afterFirst) << "the same value again draws nothing new";
    }
}

// The label caches its layout per text and width, so repeated text-rect and layout requests cost
// one TextMetrics layout. layoutsMade is a global counter, so differences are compared.
TEST(LabelLayout, ALongTextIsLaidOutBoundedAndOncePerChange) {
    auto label = Label::create(Rect{0, 0, 120, 20});
    label->setFont(Font::system(14));
    std::string huge;
    for (int i = 0; i < 400000; ++i) huge += "客户名称 ";  // about 5 MB
    label->setText(huge);
    const auto before = gfx::TextMetrics::layoutsMade();
    // What a draw asks for, three frames over.
    for (int frame = 0; frame < 3; ++frame) {
        (void)label->textRectForBounds(label->bounds(), 0);
        (void)label->layoutText(label->bounds().width());
    }
    EXPECT_EQ(gfx::TextMetrics::layoutsMade() - before, 1u);
    const auto lines = label->layoutText(120).lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - 3), "…");
    // Even the huge text comes back as one truncated line no wider than the frame.
    EXPECT_LE(lines[0].width, 120);
    // A change lays it out again, once.
    label->setText(huge + "!");
    (void)label->layoutText(120);
    (void)label->layoutText(120);
    EXPECT_EQ(gfx::TextMetrics::layoutsMade() - before, 2u);
}

// The label lays out only a bounded prefix of a long text, and every line the frame can show must
// match laying out the whole text.
TEST(LabelLayout, TheBoundedPrefixShowsWhatTheWholeTextShowed) {
    // Texts well within what a label shows, and longer ones: the lines drawn are the same as
    // laying the whole text out.
    std::string longLine, manyLines;
    for (int i = 0; i < 3000; ++i) longLine += i % 7 ? "字" : "ab ";
    for (int i = 0; i < 500; ++i) manyLines += "第" + std::to_string(i) + "行\n";
    struct Case {
        const char* what;
        std::string text;
        Rect frame;
        int lines;
        LineBreakMode mode;
    };
    const Case cases[] = {
        {"short, one line", "客户名称", Rect{0, 0, 120, 20}, 1, LineBreakMode::TruncatingTail},
        {"long, one line", longLine, Rect{0, 0, 200, 20}, 1, LineBreakMode::TruncatingTail},
        {"long, three lines", longLine, Rect{0, 0, 200, 60}, 3, LineBreakMode::TruncatingTail},
        {"long, as many lines as the height shows", longLine, Rect{0, 0, 300, 90}, 0, LineBreakMode::WordWrap},
        {"many short lines", manyLines, Rect{0, 0, 300, 400}, 0, LineBreakMode::WordWrap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto label = Label::create(c.frame);
        label->setFont(Font::system(13));
        label->setNumberOfLines(c.lines);
        label->setLineBreakMode(c.mode);
        label->setText(c.text);
        // The reference layout maps the break mode through wrapFor and truncationFor, using word
        // wrap for single-line labels.
        const gfx::TextLayout whole =
            gfx::TextMetrics::layout(c.text, Font::system(13).spec(), c.frame.width(), c.lines,
                                     c.lines == 1 ? gfx::Wrap::Word : wrapFor(c.mode), truncationFor(c.mode));
        const gfx::TextLayout shown = label->layoutText(c.frame.width());
        // The number of whole lines the frame's height holds; the conversion to size_t drops the
        // fraction.
        const std::size_t visible = static_cast<std::size_t>(c.frame.height() / shown.lineHeight);
        ASSERT_GE(shown.lines.size(), std::min(visible, whole.lines.size()));
        for (std::size_t i = 0; i < std::min(visible, whole.lines.size()); ++i) {
            EXPECT_EQ(shown.lines[i].text, whole.lines[i].text) << "line " << i;
            EXPECT_EQ(shown.lines[i].width, whole.lines[i].width) << "line " << i;
        }
        // The expected height is the whole lines the frame holds, at least one line and never more
        // than the whole text's height.
        EXPECT_EQ(label->textRectForBounds(c.frame, 0).height(),
                  std::min(whole.height, std::max(whole.lineHeight, std::floor(c.frame.height() / whole.lineHeight) * whole.lineHeight)));
    }
}

TEST(TextConversions, HugeAndNonFiniteNumbersSaturateInsteadOfOverflowing) {
    const gfx::FontSpec font{13, false, false};
    // A width of 0 lays out with no width limit and serves as the reference.
    const gfx::TextLayout unlimited = gfx::TextMetrics::layout("列标题 Title", font, 0, 1, gfx::Wrap::Word, gfx::Truncation::Tail);
    ASSERT_EQ(unlimited.lines.size(), 1u);
    // Widths beyond what Pango's integers hold lay out as no limit: the title stays whole.
    for (double width : {1e12, 3e9, 1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(width);
        const gfx::TextLayout l = gfx::TextMetrics::layout("列标题 Title", font, width, 1, gfx::Wrap::Word, gfx::Truncation::Tail);
        ASSERT_EQ(l.lines.size(), 1u);
        EXPECT_EQ(l.lines[0].text, "列标题 Title");
        EXPECT_EQ(l.width, unlimited.width);
        EXPECT_EQ(Font::system(13).sizeOfText("列标题 Title", Size{width, width}).width, unlimited.width);
        EXPECT_EQ(gfx::TextMetrics::truncate("列标题 Title", font, width, gfx::Truncation::Tail), "列标题 Title");
    }
    // The forced ellipsis of a text cut by its line count, with no width to fit.
    const gfx::TextLayout cut = gfx::TextMetrics::layout("一\n二", font, 0, 1, gfx::Wrap::Word, gfx::Truncation::Tail);
    ASSERT_EQ(cut.lines.size(), 1u);
    EXPECT_EQ(cut.lines[0].text, "一 二…");
    // Font sizes: not a number is the default size; the rest within what the font engine takes.
    struct SizeCase {
        double size, used;
    };
    // NaN becomes 17, negatives become 0.5, and huge or infinite sizes become kMaxFontSize, while
    // 14 passes unchanged.
    for (const SizeCase& c : {SizeCase{std::numeric_limits<double>::quiet_NaN(), 17}, SizeCase{-5, 0.5}, SizeCase{1e5, gfx::kMaxFontSize},
                              SizeCase{std::numeric_limits<double>::infinity(), gfx::kMaxFontSize}, SizeCase{14, 14}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(gfx::usableFontSize(c.size), c.used);
        // The line height for a raw size is finite and equals the line height of its clamped size.
        const double lh = gfx::TextMetrics::lineHeight(gfx::FontSpec{c.size, false, false});
        EXPECT_TRUE(std::isfinite(lh));
        EXPECT_EQ(lh, gfx::TextMetrics::lineHeight(gfx::FontSpec{c.used, false, false}));
    }
}
