// The text editor of long and rich text: rich text made plain for editing and stored escaped (one
// table: stored -> shown, typed -> stored -> shown again), what "确定" and "取消" write into the
// form for each kind of field, bad stored text, and the text view's frame against the keyboard
// and the device's turn.
#include <gtest/gtest.h>

#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/UIController/Form/Editors/TextFieldViewController.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Platform/Paint/Render.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "testing/ClientScreenTest.h"
#include "testing/StandInForm.h"
#include "testing/Json.h"

namespace form_text_test {
namespace {

using base::Value;
using testing::json;

TEST(RichText, StoredShownTypedAndStoredAgain) {
    struct Case {
        const char* stored;
        const char* shown;
    } shown[] = {
        {"甲<br>乙", "甲\n\n乙\n\n"},
        {"<p>a</p><script type='x'>alert(1)</script>< STYLE >p{}</ style >b<BR>", "ab\n\n"},
        {"a &lt; b &amp;&amp; c &gt; d", "a < b && c > d\n\n"},
        {"&lt;b&gt;粗&lt;/b&gt;", "<b>粗</b>\n\n"},
        {"x&nbsp;y&#20013;&#x6587;", "x y中文\n\n"},
        {"  \n<br> \t <BR>", ""},
        {"", ""},
        // Broken references stay as written; a reference to no character is a replacement character.
        {"a &lt b &#xZZ; &#99999999999; &bogus; &#0;", "a &lt b &#xZZ; &#99999999999; &bogus; \uFFFD\n\n"},
        // Bytes that are not UTF-8 show as replacement characters, tags inside them still go.
        {"a\xff\xfe<i>b</i>\xc3", "a\uFFFD\uFFFDb\uFFFD\n\n"},
    };
    for (const auto& c : shown) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(TextFieldViewController::plainTextForEditing(c.stored), c.shown);
    }

    struct Typed {
        const char* text;
        const char* stored;
        const char* shownAgain;
    } typed[] = {
        {"1 < 2 & 3 > 0", "1 &lt; 2 &amp; 3 &gt; 0", "1 < 2 & 3 > 0\n\n"},
        {"<script>x</script>\n第二行", "&lt;script&gt;x&lt;/script&gt;<br>第二行", "<script>x</script>\n\n第二行\n\n"},
        {"a&lt;b", "a&amp;lt;b", "a&lt;b\n\n"},
        {"", "", ""},
    };
    for (const auto& c : typed) {
        SCOPED_TRACE(c.text);
        const std::string stored = TextFieldViewController::htmlForStoring(c.text);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(TextFieldViewController::plainTextForEditing(stored), c.shownAgain);
    }
}

TEST(RichText, AHugeScriptBlockIsRemovedWithoutExhaustingTheStack) {
    const std::string html = "前<script>" + std::string(2'000'000, 'x') + "</script>后";
    EXPECT_EQ(TextFieldViewController::plainTextForEditing(html), "前后\n\n");
}

using testing::StandInForm;

class TextEditorTest : public testing::ClientScreenTest {
protected:
    // Opens the editor of field "note" of `type` as the tap dispatch does; the editor on top.
    std::shared_ptr<TextFieldViewController> open(const std::string& type, const Value& entry, bool readOnly = false) {
        form_ = std::make_shared<StandInForm>();
        push(form_);
        DKFieldEditorContext c;
        c.kind = DKFieldEditorKind::Text;
        c.form = form_;
        c.nav = nav_;
        if (type == "0") {
            web_ = svc::WebView::create(ui::Rect{100, 5, 200, 100});
            c.valueField = web_;
        } else {
            label_ = ui::Label::create(ui::Rect{100, 5, 200, 30});
            label_->setText(base::textAt(entry, "value"));
            c.valueField = label_;
        }
        c.field = Value{{"name", "note"}, {"type", type}, {"lbl", "备注"}};
        c.fieldName = "note";
        c.fieldData = entry;
        c.readOnly = readOnly;
        EXPECT_TRUE(DKFieldEditors::open(c));
        robot().advance(1);
        auto editor = std::dynamic_pointer_cast<TextFieldViewController>(nav_->topViewController());
        EXPECT_TRUE(editor) << "the editor is pushed";
        return editor;
    }

    std::shared_ptr<StandInForm> form_;
    std::shared_ptr<svc::WebView> web_;
    std::shared_ptr<ui::Label> label_;
};

TEST_F(TextEditorTest, ConfirmAndCancelWriteOnlyAnEditedText) {
    struct Case {
        const char* name;
        const char* type;
        Value entry;
        bool readOnly;
        const char* typed;     // appended by the keyboard; null: nothing typed
        const char* press;     // "确定" or "取消"
        const char* shown;     // the text view's text when it opened
        const char* written;   // the entry written; null: nothing written
    } cases[] = {
        {"rich text edited", "0", json(R"({"value": "<b>价</b>&lt;10<br>行二", "lbl": "L"})"), false, "&<x>", "确定",
         "价<10\n\n行二\n\n", R"({"value": "价&lt;10<br><br>行二<br><br>&amp;&lt;x&gt;", "lbl": "L"})"},
        {"rich text left as it was", "0", json(R"({"value": "<b>价</b><br>行二"})"), false, nullptr, "确定",
         "价\n\n行二\n\n", nullptr},
        {"rich text cancelled", "0", json(R"({"value": "旧"})"), false, "新", "取消", "旧\n\n", nullptr},
        {"long text edited", "8", json(R"({"value": "第一行\n<第二行>", "df": "x"})"), false, "&amp;", "确定",
         "第一行\n<第二行>", R"({"value": "第一行\n<第二行>&amp;", "df": "x"})"},
        {"long text cancelled", "G", json(R"({"value": "旧"})"), false, "新", "取消", "旧", nullptr},
        {"long text read only", "G", json(R"({"value": "只读"})"), true, nullptr, "确定", "只读", nullptr},
        {"stored text with broken bytes and references, left as it was", "0",
         Value{{"value", std::string("a\xff<i>&#xZZ; &lt</i>\xc3")}}, false, nullptr, "确定",
         "a\uFFFD&#xZZ; &lt\uFFFD\n\n", nullptr},
        {"an empty rich text typed into", "0", Value::object(), false, "一\n二", "确定", "", R"({"value": "一<br>二"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = open(c.type, c.entry, c.readOnly);
        ASSERT_TRUE(editor);
        auto text = editor->textView();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), c.shown);
        EXPECT_TRUE(robot().hasText("备注")) << "titled with the field's label";
        EXPECT_EQ(text->isEditable(), !c.readOnly);
        EXPECT_EQ(text->isFirstResponder(), !c.readOnly) << "the keyboard opens at once to edit";
        const std::string webBefore = web_ ? web_->pageData() : std::string();
        if (c.typed) robot().type(c.typed);
        robot().tap(robot().findButton(c.press));
        robot().advance(1);

        EXPECT_EQ(nav_->topViewController(), form_) << "the editor has gone";
        if (c.written) {
            const Value written = json(c.written);
            // The entry alone: no display entry, no back-fill.
            EXPECT_EQ(form_->writes, (std::vector<testing::FormWrite>{{"field", "note", written}}));
            if (web_) { EXPECT_EQ(web_->pageData(), written["value"].get<std::string>()) << "the row shows it"; }
            if (label_) { EXPECT_EQ(label_->text(), written["value"].get<std::string>()); }
        } else {
            EXPECT_TRUE(form_->writes.empty());
            if (web_) { EXPECT_EQ(web_->pageData(), webBefore); }
            if (label_) { EXPECT_EQ(label_->text(), base::textAt(c.entry, "value")); }
        }
        nav_->popToRootViewController(false);
        robot().advance(1);
        web_.reset();
        label_.reset();
    }
}

// Read only, a memo longer than the screen opens on its first lines; a drag up brings its last
// line in sight, and a tap shows no keyboard and changes nothing.
TEST_F(TextEditorTest, AReadOnlyMemoScrollsToItsEnd) {
    std::string memo;
    for (int i = 0; i < 200; ++i) memo += "第" + std::to_string(i) + "行：只读的巡检记录。\n";
    memo += "末行";
    auto editor = open("8", Value{{"value", memo}}, true);
    ASSERT_TRUE(editor);
    auto text = editor->textView();
    auto shown = [&] {
        const double top = text->contentOffset().y + text->contentInset().top - 8;
        const double bottom = text->contentOffset().y + text->bounds().height() - text->contentInset().bottom - 8;
        std::vector<std::string> lines;
        for (const gfx::TextLine& line : text->linesBetween(top, bottom).layout.lines) lines.push_back(line.text);
        return lines;
    };
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(shown().front(), "第0行：只读的巡检记录。");

    robot().drag(text, 0, -text->contentSize().height);
    robot().advance(2);
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(shown().back(), "末行") << "the last line in sight";
    EXPECT_EQ(text->contentOffset().y, text->maximumContentOffset().y) << "not scrolled past it";

    robot().tap(text);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(text->text(), memo);
}

// Editable, the text view leaves the keyboard's room until the keyboard tells its height; read
// only, no keyboard opens and the text takes the whole screen.
TEST_F(TextEditorTest, TheTextViewLeavesRoomForTheKeyboardOnlyWhenOneOpens) {
    struct Case {
        const char* name;
        ui::DeviceOrientation orientation;
        bool readOnly;
        double room;  // below the text view, until the keyboard tells its height
    } cases[] = {
        {"portrait", ui::DeviceOrientation::Portrait, false, 216},
        {"landscape", ui::DeviceOrientation::LandscapeLeft, false, 140},
        {"portrait, read only", ui::DeviceOrientation::Portrait, true, 0},
        {"landscape, read only", ui::DeviceOrientation::LandscapeLeft, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        robot().rotate(c.orientation);
        robot().advance(1);
        auto editor = open("8", json(R"({"value": "x"})"), c.readOnly);
        ASSERT_TRUE(editor);
        const double w = editor->width(), h = editor->height();
        EXPECT_EQ(w > h, c.orientation == ui::DeviceOrientation::LandscapeLeft);
        EXPECT_EQ(editor->textView()->frame(), (ui::Rect{0, 0, w, h - c.room}));
        EXPECT_EQ(editor->textView()->contentInset().bottom, 3);
        EXPECT_EQ(editor->textView()->contentInset().top, 64) << "the text starts below the title bar";
        EXPECT_EQ(editor->textView()->contentOffset().y, -64);
        EXPECT_EQ(editor->textView()->font().pointSize(), 16);
        if (!c.readOnly) {
            base::Notification shown;
            shown.userInfo = json(R"({"UIKeyboardBoundsUserInfoKey": {"x": 0, "y": 0, "width": 320, "height": 250}})");
            editor->keyboardDidShown(shown);
            EXPECT_EQ(editor->textView()->frame(), (ui::Rect{0, 0, w, h - 250}));
            editor->keyboardDidHidden(base::Notification{});
            EXPECT_EQ(editor->textView()->frame(), (ui::Rect{0, 0, w, h}));
        }
        nav_->popToRootViewController(false);
        robot().advance(1);
    }
}

// The text is drawn in from the screen's edge, as the view lays it out, and the caret shows where
// typing goes.
TEST_F(TextEditorTest, TheTextSitsInFromTheEdgeWithTheCaretAfterIt) {
    auto editor = open("8", json(R"({"value": "木箱包装"})"));
    ASSERT_TRUE(editor);
    robot().type("，轻放");
    robot().advance(0.5);
    const auto& view = *editor->textView();
    ASSERT_TRUE(view.isEditing());
    const ui::Rect frame = view.convertRectTo(view.bounds(), nullptr);
    const double lineTop = frame.y() + 8 - view.contentOffset().y;
    const double lineHeight = view.font().lineHeight();
    const gfx::Bitmap shot = paint::render(*editor->view()->window(), 1);
    auto inkIn = [&](int x0, int x1, auto&& is) {
        for (int y = static_cast<int>(lineTop); y < static_cast<int>(lineTop + lineHeight); ++y)
            for (int x = x0; x < x1; ++x)
                if (is(shot.pixel(x, y))) return true;
        return false;
    };
    auto dark = [](const gfx::Rgba& p) { return p.r < 120 && p.g < 120 && p.b < 120; };
    auto tint = [](const gfx::Rgba& p) { return p.r < 60 && p.g > 90 && p.g < 160 && p.b > 220; };
    EXPECT_FALSE(inkIn(0, 7, dark)) << "nothing drawn against the edge";
    EXPECT_TRUE(inkIn(8, 40, dark)) << "the text starts 8 points in";
    const double textWidth = view.font().sizeOfText("木箱包装，轻放").width;
    EXPECT_TRUE(inkIn(static_cast<int>(8 + textWidth - 2), static_cast<int>(8 + textWidth + 5), tint))
        << "the caret after the text";
}

}  // namespace
}  // namespace form_text_test
