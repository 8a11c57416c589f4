// The text editor on a real edit form, driven by the Robot over HTTP: a long-text row and a
// rich-text row open the editor, what is typed comes back into the record and the row, an
// untouched rich text keeps its markup, and the save sends the values.
#include <gtest/gtest.h>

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
    Value reply = orderReply();
    reply["data"]["memo"] = Value{{"value", huge}};
    server_.reply("getFormData", FakeServer::Reply::success(reply));
    auto form = openOrder();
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
