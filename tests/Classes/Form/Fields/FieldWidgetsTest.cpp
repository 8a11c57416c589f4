// The form field widgets: the value control over its two styles, the field-type letter of any
// text field, the caption that focuses its field, the required mark and its message box.
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKLabel.h"
#include "Classes/MainUI/UIController/Form/Fields/DKLabelSetting.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Fields/MALabel.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Window.h"
#include "testing/ClientScreenTest.h"

namespace {

using base::Value;

// Each style gets the same setter calls, so any difference in the readings comes from the style
// alone. The editable style keeps every field-only property. The read-only style answers -1, an
// empty name, the Default keyboard and no secure entry, but keeps numberOfLines at 99. Both read
// as disabled.
TEST(DKControlTest, TheLabelStyleDropsWhatOnlyAFieldHas) {
    // One row per style: the readings expected after the setter calls in the loop.
    struct Case {
        int style;
        bool enabled;
        int fieldType;
        std::string fieldName;
        ui::KeyboardType keyboard;
        bool secure;
        int lines;
    } cases[] = {
        {DKControl::kEditable, false, 'E', "amount", ui::KeyboardType::PhonePad, true, 0},
        {DKControl::kReadOnly, false, -1, "", ui::KeyboardType::Default, false, 99},
    };
    for (const Case& c : cases) {
        auto control = DKControl::initWithFrame_withStyle(ui::Rect{0, 0, 100, 30}, c.style);
        // Every property gets a non-default value, so a reading equal to the default shows that
        // the style dropped the value.
        control->setEnabled(false);
        control->setKeyboardType(ui::KeyboardType::PhonePad);
        control->setSecureTextEntry(true);
        control->setFieldName("amount");
        control->setFieldType('E');
        control->setNumberOfLines(99);
        // The style is streamed into each failure so the message names the case.
        EXPECT_EQ(control->isEnabled(), c.enabled) << c.style;
        EXPECT_EQ(control->fieldType(), c.fieldType) << c.style;
        EXPECT_EQ(control->fieldName(), c.fieldName) << c.style;
        EXPECT_EQ(control->keyboardType(), c.keyboard) << c.style;
        EXPECT_EQ(control->isSecureTextEntry(), c.secure) << c.style;
        EXPECT_EQ(control->numberOfLines(), c.lines) << c.style;
    }
    // A style-1 control that was never disabled still reads as not enabled.
    EXPECT_FALSE(DKControl::initWithFrame_withStyle(ui::Rect{}, DKControl::kReadOnly)->isEnabled());
    // Any other style has no inner view and answers every property with its default.
    auto none = DKControl::initWithFrame_withStyle(ui::Rect{0, 0, 10, 10}, 2);
    // Style 2 is neither kEditable nor kReadOnly and gets no inner view. The setText("x") below
    // has nowhere to go, so text() reads "".
    EXPECT_EQ(none->control(), nullptr);
    none->setText("x");
    EXPECT_EQ(none->text(), "");
}

TEST(DKControlTest, TextOfAnyValueSharedPropertiesAndTheInnerViewFollowingTheFrame) {
    for (int style : {DKControl::kEditable, DKControl::kReadOnly}) {
        auto control = DKControl::initWithFrame_withStyle(ui::Rect{110, 10, 190, 999}, style);
        ASSERT_NE(control->control(), nullptr);
        // The inner view uses the control's coordinates: frame {110, 10, 190, 999} gives an inner
        // frame of {0, 0, 190, 999}, so only the size carries over.
        EXPECT_EQ(control->control()->frame(), (ui::Rect{0, 0, 190, 999}));

        control->setText(Value(12));
        EXPECT_EQ(control->text(), "12");
        control->setText(Value(2.5));
        EXPECT_EQ(control->text(), "2.5");
        control->setText("甲");
        EXPECT_EQ(control->text(), "甲");

        // Moving and resizing to {20, 40, 300, 24} resizes the inner view to {0, 0, 300, 24}. The
        // offset is dropped again.
        control->setFrame(ui::Rect{20, 40, 300, 24});
        EXPECT_EQ(control->control()->frame(), (ui::Rect{0, 0, 300, 24})) << style;
        control->setAutoresizingMask(ui::FlexibleWidth);
        EXPECT_EQ(control->control()->autoresizingMask(), unsigned(ui::FlexibleWidth));

        control->setBackgroundColor(ui::Color::rgba(1, 0, 0));
        EXPECT_EQ(control->control()->backgroundColor(), ui::Color::rgba(1, 0, 0));
        // The qualified call skips DKControl's own accessor and reads the base View's colour,
        // which stays nullopt while the inner view takes the red.
        EXPECT_EQ(control->ui::View::backgroundColor(), std::nullopt) << "the control's own stays clear";
        control->setTextAlignment(ui::TextAlignment::Right);
        EXPECT_EQ(control->textAlignment(), ui::TextAlignment::Right);

        // tagEx is copied to the text field when one exists. The read-only style may have none,
        // hence the if below.
        control->setTagEx(203);
        EXPECT_EQ(control->tagEx(), 203);
        if (auto field = control->textField()) { EXPECT_EQ(field->tagEx(), 203); }
    }
}

// The letter can be stored on any ui::TextField. An unset field reads 0, and a later set replaces
// an earlier one.
TEST(DKFieldTypeTest, AnyTextFieldCarriesItsLetter) {
    auto plain = ui::TextField::create(ui::Rect{0, 0, 100, 30});
    EXPECT_EQ(DKFieldType::fieldType(*plain), 0);
    DKFieldType::setFieldType(*plain, 'E');
    EXPECT_EQ(DKFieldType::fieldType(*plain), 'E');
    DKFieldType::setFieldType(*plain, '6');
    EXPECT_EQ(DKFieldType::fieldType(*plain), '6');
    // Two sets leave one subview, so the second set reuses the label made by the first instead of
    // adding another.
    EXPECT_EQ(plain->subviews().size(), 1u) << "one hidden label, made once";
    EXPECT_TRUE(plain->subviews()[0]->isHidden());

    // DKTextField's own accessors use the same storage: a letter set through the field is read
    // back through DKFieldType.
    auto field = DKTextField::create();
    EXPECT_EQ(field->fieldType(), 0);
    field->setFieldType('Q');
    EXPECT_EQ(DKFieldType::fieldType(*field), 'Q');
}

// The label is 100 high. Its text rect starts at y 0, and ink appears only near the top, not in
// the lower rows where vertical centring would place it.
TEST(MALabelTest, TextStartsAtTheTopOfItsBounds) {
    auto label = MALabel::create(ui::Rect{0, 0, 80, 100});
    label->setText("甲");
    label->setFont(ui::Font::boldSystem(16));
    label->setTextColor(ui::Color::black());
    const ui::Rect text = label->textRectForBounds(label->bounds(), 0);
    EXPECT_EQ(text.y(), 0);
    // Ink in the top line, none in the lower half where a centred label would draw.
    const gfx::Bitmap bitmap = paint::render(*label, 1);
    // Checks the rows from `from` up to, but not including, `to`, for any pixel with non-zero
    // alpha.
    auto inkInRows = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                if (bitmap.pixel(x, y).a > 0) return true;
        return false;
    };
    EXPECT_TRUE(inkInRows(0, 24));
    EXPECT_FALSE(inkInRows(30, 100));
}

// A value longer than its row ends in "…" on the last line the row holds, not cut in the middle
// of a word; a text of megabytes lays out only what shows.
TEST(MALabelTest, TheLastLineItsHeightHoldsEndsInAnEllipsis) {
    // numberOfLines is 99, so each box's height, not a line count, limits what shows.
    auto label = MALabel::create(ui::Rect{0, 0, 150, 60});
    label->setFont(ui::Font::boldSystem(16));
    label->setNumberOfLines(99);
    std::string files;
    // Twelve comma-joined file names with no spaces, far longer than a few lines at 150 points. No
    // comma is put before the first name.
    for (int i = 0; i < 12; ++i) files += (files.empty() ? "" : ",") + std::string("产品手册") + std::to_string(i) + ".doc";
    label->setText(files);
    // Box heights are given as multiples of the font's line height, so the cases do not depend on
    // the font's metrics.
    const double lineHeight = label->font().lineHeight();
    struct Case {
        double height;
        std::size_t lines;
        bool ellipsis;
    } cases[] = {{lineHeight * 3 + 5, 3, true}, {lineHeight * 20, 0, false}, {lineHeight * 0.5, 1, true}};
    // Three lines plus 5 points shows exactly 3 lines ending in "…". Twenty lines holds the whole
    // text with no ellipsis, and its line count is left unchecked. Half a line still shows one
    // line, ending in "…".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const ui::Rect bounds{0, 0, 150, c.height};
        const gfx::TextLayout& shown = label->shownLayout(bounds);
        // A zero in `lines` means the count is not checked.
        if (c.lines) {
            EXPECT_EQ(shown.lines.size(), c.lines);
        }
        // The laid-out height stays within the box, except that a box lower than one line still
        // gets one whole line; hence the max.
        EXPECT_LE(shown.height, std::max(c.height, lineHeight));
        ASSERT_FALSE(shown.lines.empty());
        const std::string& last = shown.lines.back().text;
        // "…" takes 3 bytes in UTF-8, so only the last three bytes are compared.
        EXPECT_EQ(last.size() >= 3 && last.compare(last.size() - 3, 3, "…") == 0, c.ellipsis) << last;
    }

    // Only what three lines can show of ten megabytes of one unbroken run is laid out, once.
    const std::string huge(10 << 20, 'x');
    EXPECT_LT(MALabel::shownPrefix(huge, label->font().spec(), 150, 3).size(), 1000u);
    label->setText(huge);
    label->setFrame(ui::Rect{0, 0, 150, 60});
    // Drawing first lets the drawing build the layout, so the next call can reuse it.
    paint::render(*label, 1);
    // Snapshot of the global layout counter. It must be unchanged after two shownLayout calls.
    const std::uint64_t before = gfx::TextMetrics::layoutsMade();
    const gfx::TextLayout& shown = label->shownLayout(label->bounds());
    // The same address on a second call means the same stored layout object is returned, not a new
    // one.
    EXPECT_EQ(&label->shownLayout(label->bounds()), &shown);
    EXPECT_EQ(gfx::TextMetrics::layoutsMade(), before) << "kept from the drawing";
    EXPECT_EQ(shown.lines.size(), 3u);
}

// A value cut to the lines its height holds is drawn as it was laid out: each line's ink reaches
// where the line ends, its "…" included, and nothing is left out of a line cut to fill the width.
TEST(MALabelTest, ACutValueIsDrawnToTheEndOfItsEllipsis) {
    // The label's height is set below to lines × line height + 4, which is less than one more
    // line, so exactly `lines` lines fit.
    struct Case {
        const char* text;
        double width;
        int lines;
    } cases[] = {
        {"客户要求木箱包装，轻拿轻放。", 157, 1},
        {"福建省南平市武夷山市人民路14号", 157, 1},
        {"茶园照片.png,发货说明.txt,质检报告.pdf,产品手册.doc,样品资料.zip", 150, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto label = MALabel::create();
        label->setFont(ui::Font::boldSystem(16));
        label->setTextColor(ui::Color::black());
        label->setNumberOfLines(99);
        label->setText(c.text);
        const double lineHeight = label->font().lineHeight();
        // The width is fixed per case. The + 4 keeps a last partial line from showing.
        label->setFrame(ui::Rect{0, 0, c.width, lineHeight * c.lines + 4});
        const gfx::TextLayout& shown = label->shownLayout(label->bounds());
        ASSERT_EQ(shown.lines.size(), static_cast<std::size_t>(c.lines));
        ASSERT_TRUE(shown.lines.back().text.ends_with("…"));
        const gfx::Bitmap bitmap = paint::render(*label, 1);
        for (int i = 0; i < c.lines; ++i) {
            SCOPED_TRACE(i);
            const gfx::TextLine& line = shown.lines[static_cast<std::size_t>(i)];
            int inkEnd = 0;
            // For each line's band of rows, inkEnd becomes one past the rightmost inked x.
            for (int y = static_cast<int>(i * shown.lineHeight); y < static_cast<int>((i + 1) * shown.lineHeight); ++y)
                for (int x = 0; x < bitmap.width(); ++x)
                    if (bitmap.pixel(x, y).a > 0) inkEnd = std::max(inkEnd, x + 1);
            // Past where the line would end without its last character.
            std::string head = line.text;
            while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80) head.pop_back();
            // The loop above strips UTF-8 continuation bytes (10xxxxxx), and this pops the lead
            // byte, so exactly one whole character goes. For example, "…" is E2 80 A6: 80 and A6
            // go first, then E2.
            if (!head.empty()) head.pop_back();
            // The ink must reach past the width of the line without its last character, plus 1
            // point. This proves the last character, the ellipsis on the last line, was drawn.
            EXPECT_GT(inkEnd, gfx::TextMetrics::measure(head, label->font().spec()).width + 1)
                << "the line drawn to its end: " << line.text;
        }
    }
}

// The screen-test base supplies push(), robot() and nav_, which the tests below use.
class LabelTest : public testing::ClientScreenTest {};

// A caption with an input field moves first responder to that field on a tap and shows no message
// box, even though it has a message. A caption without an input does nothing.
TEST_F(LabelTest, ACaptionTapOpensTheKeyboardOnItsFieldAndShowsNoMessage) {
    auto screen = DKViewController::create();
    push(screen);
    auto field = DKTextField::create(ui::Rect{110, 100, 190, 30});
    auto caption = DKLabel::create(ui::Rect{10, 100, 95, 30});
    caption->setText("名称");
    // Gives the caption a message, so the test can check that a tap does not show it.
    DKLabelSetting::setToastMessage(*caption, "此为必填项！");
    auto bare = DKLabel::create(ui::Rect{10, 200, 95, 30});
    bare->setText("备注");
    bare->setUserInteractionEnabled(true);
    screen->view()->addSubview(field);
    screen->view()->addSubview(caption);
    screen->view()->addSubview(bare);

    // `bare` is tapped before any setInput call, with interaction enabled, so only the missing
    // field keeps it from acting.
    robot().tap(bare);
    EXPECT_EQ(ui::View::firstResponder(), nullptr) << "without a field a tap does nothing";

    caption->setInput(field);
    robot().tap(caption);
    EXPECT_EQ(ui::View::firstResponder(), field);
    // The box would be added to nav_'s view, as the next test shows, so that is where its absence
    // is checked.
    EXPECT_EQ(nav_->view()->viewWithTag(DKLabelSetting::kToastTag), nullptr);
}

// Works on a plain ui::Label. Two sets keep one mark and the last message. The mark sits at 0,0
// and holds the word at x 12, drawn within the mark's height.
TEST_F(LabelTest, TheRequiredMarkIsAddedOnceAndTheMessageShowsForASecond) {
    auto label = ui::Label::create(ui::Rect{10, 0, 95, 44});
    EXPECT_EQ(DKLabelSetting::toastMessage(*label), "");
    DKLabelSetting::setToastMessage(*label, "此为必填项！");
    DKLabelSetting::setToastMessage(*label, "请填写名称");
    EXPECT_EQ(DKLabelSetting::toastMessage(*label), "请填写名称");
    int marks = 0;
    // Counts direct subviews with the mark tag. Two calls must still give exactly 1.
    for (const auto& sub : label->subviews()) marks += sub->tag() == DKLabelSetting::kMarkTag;
    EXPECT_EQ(marks, 1);
    auto mark = label->viewWithTag(DKLabelSetting::kMarkTag);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->frame().origin, (ui::Point{0, 0}));
    ASSERT_EQ(mark->subviews().size(), 1u);
    EXPECT_EQ(mark->subviews()[0]->text(), "必填");
    auto word = std::dynamic_pointer_cast<ui::Label>(mark->subviews()[0]);
    ASSERT_TRUE(word);
    EXPECT_EQ(word->frame().origin, (ui::Point{12, 0}));
    // The word is drawn inside the mark: a first row's mark sits at the row's top edge, where the
    // bar or the section header above would cover what stood out.
    const ui::Rect drawn = word->textRectForBounds(word->bounds(), 0).offsetBy(word->frame().x(), word->frame().y());
    EXPECT_GE(drawn.y(), 0);
    EXPECT_LE(drawn.maxY(), mark->bounds().height());
    // The message is kept in a hidden subview tagged kMessageTag, which toastMessage reads.
    EXPECT_TRUE(label->viewWithTag(DKLabelSetting::kMessageTag)->isHidden());

    // A message label without the mark has no message to show.
    auto unmarked = ui::Label::create();
    // `holder` has the message tag and text, but `unmarked` has no mark, so toastMessage still
    // returns "".
    auto holder = ui::Label::create();
    holder->setTag(DKLabelSetting::kMessageTag);
    holder->setText("x");
    unmarked->addSubview(holder);
    EXPECT_EQ(DKLabelSetting::toastMessage(*unmarked), "");

    // The box goes into nav_'s view as its last subview, so it draws in front of the others.
    DKLabelSetting::showToast(*label);
    auto box = nav_->view()->viewWithTag(DKLabelSetting::kToastTag);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(nav_->view()->subviews().back(), box) << "in front";
    const ui::Rect f = box->frame();
    // The box's centre x must equal half the view's width.
    EXPECT_DOUBLE_EQ(f.x() + f.width() / 2, nav_->view()->bounds().width() / 2) << "centred across";
    // At 0.6 s the message still shows. At 1.1 s in all, the box has been removed.
    robot().advance(0.6);
    EXPECT_TRUE(robot().hasText("请填写名称"));
    robot().advance(0.5);
    EXPECT_EQ(nav_->view()->viewWithTag(DKLabelSetting::kToastTag), nullptr);
}

}  // namespace
