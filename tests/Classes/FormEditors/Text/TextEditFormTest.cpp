// The text editor on a real edit form, driven by the Robot over HTTP: a long-text row and a
// rich-text row open the editor, what is typed comes back into the record and the row, an
// untouched rich text keeps its markup, and the save sends the values.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "tests/Classes/Form/Edit/FormEditFixture.h"
#include "Classes/MainUI/UIController/Form/Editors/TextFieldViewController.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/Paint/Render.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"

namespace form_edit_test {
namespace {

class TextEditFormTest : public FormEditTest {
protected:
    void SetUp() override {
        FormEditTest::SetUp();
        Value layout = orderLayout();
        layout["stn"][0]["item"].push_back(json(R"({"fld": {"name": "memo", "type": "8", "lbl": "说明"}})"));
        layout["stn"][0]["item"].push_back(json(R"({"fld": {"name": "intro", "type": "0", "lbl": "介绍"}})"));
        server_.reply("getFormConfig", FakeServer::Reply::success(layout));
        Value reply = orderReply();
        reply["data"]["memo"] = json(R"({"value": "旧说明"})");
        reply["data"]["intro"] = json(R"({"value": "<p style='color:red'>茶&amp;器</p><script>x()</script>"})");
        server_.reply("getFormData", FakeServer::Reply::success(reply));
        server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
    }

    // The order form, its long text holding `memo`.
    std::shared_ptr<EditFormController> openOrderWithMemo(const std::string& memo) {
        Value reply = orderReply();
        reply["data"]["memo"] = Value{{"value", memo}};
        server_.reply("getFormData", FakeServer::Reply::success(reply));
        return openOrder();
    }

    std::shared_ptr<TextFieldViewController> openEditor(EditFormController& form, const std::string& field) {
        tapRow(form, field);
        robot().advance(1);
        auto editor = std::dynamic_pointer_cast<TextFieldViewController>(nav_->topViewController());
        EXPECT_TRUE(editor) << "the editor of " << field << " is pushed";
        return editor;
    }
};

TEST_F(TextEditFormTest, TypedTextsReachTheRecordTheRowsAndTheSave) {
    auto form = openOrder();
    ASSERT_TRUE(form);

    auto memo = openEditor(*form, "memo");
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->textView()->text(), "旧说明");
    robot().type("，新<行>");
    robot().tap(robot().findButton("确定"));
    robot().advance(1);
    ASSERT_EQ(nav_->topViewController(), form);
    EXPECT_EQ(entryOf(*form, "memo"), json(R"({"value": "旧说明，新<行>"})")) << "long text is stored as typed";
    EXPECT_EQ(shownValue(*form, "memo"), "旧说明，新<行>");

    // An untouched rich text keeps its markup.
    auto untouched = openEditor(*form, "intro");
    ASSERT_TRUE(untouched);
    EXPECT_EQ(untouched->textView()->text(), "茶&器\n\n");
    robot().tap(robot().findButton("确定"));
    robot().advance(1);
    EXPECT_EQ(base::textAt(entryOf(*form, "intro"), "value"), "<p style='color:red'>茶&amp;器</p><script>x()</script>");

    auto intro = openEditor(*form, "intro");
    ASSERT_TRUE(intro);
    robot().type("<壶>");
    robot().tap(robot().findButton("确定"));
    robot().advance(1);
    const std::string html = "茶&amp;器<br><br>&lt;壶&gt;";
    EXPECT_EQ(entryOf(*form, "intro"), (Value{{"value", html}}));
    auto cell = cellOf(*form, "intro");
    ASSERT_TRUE(cell);
    auto web = std::dynamic_pointer_cast<svc::WebView>(cell->contentView()->viewWithTag(DKFormCells::kValueTag));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->pageData(), html) << "the row shows the stored page";

    pressButton("保存");
    waitForReplies("saveFormData");
    const Value saved = lastRequest("saveFormData")["r"]["data"];
    EXPECT_EQ(saved["memo"]["value"], "旧说明，新<行>");
    EXPECT_EQ(saved["intro"]["value"], html);
}

// A memo of 3 MB is opened, drawn, typed into at its end and in its first line, and saved whole;
// the editor lays out no more of it than it shows, however long it is (one layout of the whole
// text would already pass the bound below).
TEST_F(TextEditFormTest, AHugeTextIsSavedWholeWithWhatWasTypedAndLaidOutOnlyAsFarAsItIsShown) {
    std::string huge;
    for (int i = 0; huge.size() < (std::size_t{3} << 20); ++i)
        huge += "第" + std::to_string(i) + "次巡检：茶园东区，温度 21℃，湿度 68%。\n";
    auto form = openOrderWithMemo(huge);
    ASSERT_TRUE(form);
    auto draw = [&] { (void)paint::render(*nav_->view()->window(), 1); };

    const std::uint64_t laidOutBefore = gfx::TextMetrics::bytesLaidOut();
    auto memo = openEditor(*form, "memo");
    ASSERT_TRUE(memo);
    auto& view = *memo->textView();
    ASSERT_EQ(view.text(), huge);
    draw();
    robot().type("完");  // where the caret is when the editor opens: after the last line
    draw();
    view.setSelectedRange(ui::TextRange{2, 0});  // after "第0"
    robot().type("号X");
    robot().deleteBackward();
    draw();
    EXPECT_LT(gfx::TextMetrics::bytesLaidOut() - laidOutBefore, 32 * gfx::TextMetrics::kMaxLaidOutBytes)
        << "laid out as far as it is shown, not whole";

    robot().tap(robot().findButton("确定"));
    robot().advance(1);
    ASSERT_EQ(nav_->topViewController(), form);
    const std::string edited = huge.substr(0, 4) + "号" + huge.substr(4) + "完";
    EXPECT_TRUE(base::textAt(entryOf(*form, "memo"), "value") == edited) << "the record holds the whole text";
    pressButton("保存");
    waitForReplies("saveFormData");
    EXPECT_TRUE(base::textAt(lastRequest("saveFormData")["r"]["data"]["memo"], "value") == edited)
        << "the whole text is sent";
}

// Where the caret of the editor shows on `shot` (the window drawn at scale 1): the box of the
// caret's ink inside what the text view shows (below the title bar); nothing when it is not there.
std::optional<ui::Rect> caretOnScreen(const gfx::Bitmap& shot, const ui::TextView& view) {
    const ui::Rect frame = view.convertRectTo(view.bounds(), nullptr);
    const int top = static_cast<int>(frame.y() + view.contentInset().top);
    const int bottom = static_cast<int>(frame.maxY() - view.contentInset().bottom);
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = static_cast<int>(frame.x()); x < static_cast<int>(frame.maxX()); ++x) {
            const gfx::Rgba p = shot.pixel(x, y);
            if (p.r < 60 && p.g > 90 && p.g < 160 && p.b > 220)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < 0) return std::nullopt;
    return ui::Rect{static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1 - x0 + 1),
                    static_cast<double>(y1 - y0 + 1)};
}

// Dark ink on `shot` in the band of rows [top, bottom) between x0 and x1.
bool inkIn(const gfx::Bitmap& shot, double x0, double x1, double top, double bottom) {
    for (int y = static_cast<int>(top); y < static_cast<int>(bottom); ++y)
        for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x)
            if (const gfx::Rgba p = shot.pixel(x, y); p.r < 120 && p.g < 120 && p.b < 120) return true;
    return false;
}

// The editor opens with its caret in sight, after the memo's last line, and the keys change the
// text where the caret shows: four deletions take the last line's "TAIL" off the screen, the "Z"
// typed shows before the caret, and that is the text "保存" sends. A memo of a few screens, and one
// longer than the 64 KB a label shows.
TEST_F(TextEditFormTest, KeysChangeTheMemoWhereTheCaretShows) {
    struct Case {
        const char* name;
        std::size_t bytes;
    } cases[] = {{"a few screens", 4 * 1024}, {"longer than a label shows", 100 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string memo;
        for (int i = 0; memo.size() < c.bytes; ++i) memo += "第" + std::to_string(i) + "行：茶园东区巡检记录。\n";
        memo += "TAIL";
        auto form = openOrderWithMemo(memo);
        ASSERT_TRUE(form);
        auto editor = openEditor(*form, "memo");
        ASSERT_TRUE(editor);
        const ui::TextView& view = *editor->textView();
        const double left = view.convertRectTo(view.bounds(), nullptr).x() + 8;
        auto shot = [&] { return paint::render(*nav_->view()->window(), 1); };

        gfx::Bitmap opened = shot();
        auto caret = caretOnScreen(opened, view);
        ASSERT_TRUE(caret) << "the caret shows as the editor opens";
        EXPECT_TRUE(inkIn(opened, left, caret->x(), caret->y(), caret->maxY())) << "after the last line";

        robot().deleteBackward(4);
        gfx::Bitmap deleted = shot();
        caret = caretOnScreen(deleted, view);
        ASSERT_TRUE(caret) << "the caret shows after the deletions";
        EXPECT_NEAR(caret->x(), left, 2) << "at the start of the emptied line";
        EXPECT_FALSE(inkIn(deleted, left, view.convertRectTo(view.bounds(), nullptr).maxX(), caret->y(), caret->maxY()))
            << "the line is empty";
        EXPECT_TRUE(inkIn(deleted, left, left + 100, caret->y() - view.font().lineHeight(), caret->y() - 2))
            << "under the memo's other lines";

        robot().type("Z");
        gfx::Bitmap typed = shot();
        caret = caretOnScreen(typed, view);
        ASSERT_TRUE(caret) << "the caret shows after the key";
        EXPECT_NEAR(caret->x(), left + view.font().sizeOfText("Z").width, 2) << "after the Z";
        EXPECT_TRUE(inkIn(typed, left, caret->x(), caret->y(), caret->maxY())) << "the Z shows";

        robot().tap(robot().findButton("确定"));
        robot().advance(1);
        ASSERT_EQ(nav_->topViewController(), form);
        const std::string edited = memo.substr(0, memo.size() - 4) + "Z";
        EXPECT_TRUE(base::textAt(entryOf(*form, "memo"), "value") == edited) << "the record holds what was typed";
        pressButton("保存");
        waitForReplies("saveFormData");
        EXPECT_TRUE(base::textAt(lastRequest("saveFormData")["r"]["data"]["memo"], "value") == edited)
            << "what the screen showed is sent";
        robot().answerAlert("确定");  // saved
        nav_->popToRootViewController(false);
        robot().advance(1);
    }
}

// A memo of 200 lines opens on its last lines, the caret after them. A drag of the finger down
// the screen brings its first lines back, a tap on the first line puts the caret where it was
// tapped, and the keys change the memo there; what the screen shows is what "保存" sends.
TEST_F(TextEditFormTest, AMemoScrollsUnderADragAndIsEditedWhereItIsTapped) {
    std::string memo;
    for (int i = 0; i < 200; ++i) memo += "第" + std::to_string(i) + "行：茶园东区巡检记录。\n";
    memo += "末行";
    auto form = openOrderWithMemo(memo);
    ASSERT_TRUE(form);
    auto editor = openEditor(*form, "memo");
    ASSERT_TRUE(editor);
    auto textView = editor->textView();
    const ui::TextView& view = *textView;
    const ui::Rect frame = view.convertRectTo(view.bounds(), nullptr);
    const double lineHeight = view.font().lineHeight();
    // The lines shown first below the title bar (from the text's top margin, at the top).
    auto firstShown = [&] {
        const double top = view.contentOffset().y + view.contentInset().top - 8;
        return view.linesBetween(top, top + 9);
    };
    auto shot = [&] { return paint::render(*nav_->view()->window(), 1); };
    ASSERT_NE(firstShown().layout.lines.at(0).text, "第0行：茶园东区巡检记录。") << "it opens at its end";

    robot().drag(textView, 0, view.contentSize().height);
    robot().advance(2);
    EXPECT_EQ(view.contentOffset().y, -view.contentInset().top) << "scrolled back to its top, not past it";
    const ui::TextView::ShownLines top = firstShown();
    ASSERT_EQ(top.layout.lines.at(0).text, "第0行：茶园东区巡检记录。");
    EXPECT_EQ(top.top, 0);

    // A tap just right of the boundary after "第0".
    const double firstLine = frame.y() + view.contentInset().top + 8;
    const double boundary = frame.x() + 8 + view.font().sizeOfText("第0").width;
    robot().tapAt(ui::Point{boundary + 2, firstLine + lineHeight / 2});
    EXPECT_EQ(view.selectedRange().location, 2u) << "the caret after 第0";
    robot().type("号");
    gfx::Bitmap typed = shot();
    auto caret = caretOnScreen(typed, view);
    ASSERT_TRUE(caret) << "the caret shows where typing went";
    EXPECT_NEAR(caret->x(), boundary + view.font().sizeOfText("号").width, 3);
    EXPECT_GE(caret->y(), firstLine - 1);
    EXPECT_LE(caret->maxY(), firstLine + lineHeight + 1) << "on the first line";
    EXPECT_TRUE(inkIn(typed, frame.x() + 8, caret->x(), caret->y(), caret->maxY())) << "after the line's start";

    robot().tap(robot().findButton("确定"));
    robot().advance(1);
    const std::string edited = "第0号" + memo.substr(4);
    EXPECT_TRUE(base::textAt(entryOf(*form, "memo"), "value") == edited) << "the record holds what was typed";
    pressButton("保存");
    waitForReplies("saveFormData");
    EXPECT_TRUE(base::textAt(lastRequest("saveFormData")["r"]["data"]["memo"], "value") == edited)
        << "what the screen showed is sent";
}

TEST_F(TextEditFormTest, CancelLeavesTheRecord) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    const Value before = entryOf(*form, "memo");
    auto memo = openEditor(*form, "memo");
    ASSERT_TRUE(memo);
    robot().type("不要");
    robot().tap(robot().findButton("取消"));
    robot().advance(1);
    EXPECT_EQ(nav_->topViewController(), form);
    EXPECT_EQ(entryOf(*form, "memo"), before);
    EXPECT_EQ(shownValue(*form, "memo"), "旧说明");
}

}  // namespace
}  // namespace form_edit_test
