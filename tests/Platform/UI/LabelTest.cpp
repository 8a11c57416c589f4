// Label sizes and text placement through the pinned font's metrics.
#include <gtest/gtest.h>

#include <functional>

#include "Platform/UI/Label.h"

using namespace ui;

TEST(LabelMetrics, StableWiderForLongerTextAndMoreLinesWhenWrapped) {
    auto label = Label::create(Rect{0, 0, 100, 200});
    label->setFont(Font::system(17));
    label->setText("库存查询 Stock");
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
    EXPECT_EQ(Label::create()->sizeThatFits({100, 100}), (Size{0, 0}));
}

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

TEST(LabelMetrics, TailTruncationAndShrinkingToFitTheWidth) {
    auto label = Label::create(Rect{0, 0, 120, 20});
    label->setText("附件名称很长很长很长.pdf");
    auto lines = label->layoutText(120).lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - 3), "…");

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
        const auto before = View::changeCount();
        c.set(*label);
        const auto afterFirst = View::changeCount();
        EXPECT_GT(afterFirst, before);
        c.set(*label);
        EXPECT_EQ(View::changeCount(), afterFirst) << "the same value again draws nothing new";
    }
}
