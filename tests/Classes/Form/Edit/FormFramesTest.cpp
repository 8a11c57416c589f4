// The edit and custom forms laid out again each time they appear: a screen pushed over a form
// (the long-text editor, the signature settings) shows the keyboard while the form below still
// hears it, and the form comes back with the table, the section bar and the rows where they sit
// without a keyboard.
#include <gtest/gtest.h>

#include "FormEditFixture.h"
#include "Classes/MainUI/DKSectionBar.h"
#include "Classes/MainUI/UIController/Form/Fields/MALabel.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/Window.h"

namespace form_edit_test {
namespace {

class FormFramesTest : public FormEditTest {
protected:
    // A long text ("8") added to the first section of `layout`.
    static Value withLongText(Value layout, bool custom) {
        Value memo = json(R"({"fld": {"name": "memo", "type": "8", "lbl": "说明"}})");
        if (custom) {
            memo["v"] = true;
            memo["fd"] = Value{{"value", "原文"}};
        }
        layout["stn"][0]["item"].push_back(memo);
        return layout;
    }

    std::shared_ptr<EditableFormController> openCustom() {
        Value layout = withLongText(orderLayout(), true);
        for (Value& section : layout["stn"])
            for (Value& item : section["item"]) item["v"] = true;
        server_.reply("getCustomForm", FakeServer::Reply::success(layout));
        dispatch(Value{{"actionType", "forward_custom_form"}, {"id", "CF1"}});
        waitForReplies("getCustomForm");
        return std::dynamic_pointer_cast<CustomFormController>(nav_->topViewController());
    }

    std::shared_ptr<EditableFormController> openTabbed() {
        Value layout = withLongText(orderLayout(), false);
        layout["style"] = "1";
        server_.reply("getFormConfig", FakeServer::Reply::success(layout));
        return openOrder("K3", Value(), "TABS");
    }

    // The order form of `layout`, its record holding `entries` besides the order's own.
    std::shared_ptr<EditFormController> openWith(const Value& layout, const Value& entries, const std::string& name) {
        server_.reply("getFormConfig", FakeServer::Reply::success(layout));
        Value reply = orderReply();
        for (auto it = entries.begin(); it != entries.end(); ++it) reply["data"][it.key()] = it.value();
        server_.reply("getFormData", FakeServer::Reply::success(reply));
        return openOrder("K1", Value(), name);
    }

    // The value widget of `fieldName`'s row, as the table shows it.
    std::shared_ptr<DKControl> valueOf(EditableFormController& form, const std::string& fieldName) {
        auto cell = cellOf(form, fieldName);
        return cell ? std::dynamic_pointer_cast<DKControl>(cell->contentView()->viewWithTag(DKFormCells::kValueTag))
                    : nullptr;
    }

    // What the row of a read-only value shows: its height and the lines its value draws.
    struct RowShown {
        double height = 0;
        std::vector<std::string> lines;
        bool operator==(const RowShown&) const = default;
        friend void PrintTo(const RowShown& row, std::ostream* out) {
            *out << row.height << " high:";
            for (const std::string& line : row.lines) *out << " \"" << line << "\"";
        }
    };
    RowShown shownOf(EditableFormController& form, const std::string& fieldName) {
        RowShown shown;
        auto control = valueOf(form, fieldName);
        EXPECT_TRUE(control && control->label()) << fieldName;
        if (!control || !control->label()) return shown;
        shown.height = form.tableview()->rectForRowAtIndexPath(pathOf(form, fieldName)).height();
        const MALabel& label = *control->label();
        for (const auto& line : label.shownLayout(label.bounds()).lines) shown.lines.push_back(line.text);
        return shown;
    }

    // Opens the long text's editor (its keyboard comes up at once), types and confirms.
    void editLongText(EditableFormController& form) {
        tapRow(form, "memo");
        ASSERT_EQ(nav_->topViewController()->className(), "TextFieldViewController");
        robot().type("，补充");
        robot().tap(robot().findButton("确定"));
        robot().advance(1);
        ASSERT_EQ(nav_->topViewController().get(), &form);
    }
};

TEST_F(FormFramesTest, AFormComesBackFromTheTextEditorLaidOutAsWithoutAKeyboard) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<EditableFormController>()> open;
        bool typeFirst;  // a field of the form had the keyboard up before the editor opened
        ui::Rect table;
    };
    const Case cases[] = {
        {"custom form", [this] { return openCustom(); }, false, {0, 0, 320, 568}},
        {"custom form, typed into first", [this] { return openCustom(); }, true, {0, 0, 320, 568}},
        {"tab-style edit form", [this] { return openTabbed(); }, false, {0, 100, 320, 468}},
        {"tab-style edit form, typed into first", [this] { return openTabbed(); }, true, {0, 100, 320, 468}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = c.open();
        ASSERT_TRUE(form);
        auto& table = *form->tableview();
        const ui::Point top = table.contentOffset();
        if (c.typeFirst) typeInto(*form, "city", "市");
        editLongText(*form);
        EXPECT_EQ(table.frame(), c.table) << "the table as laid out without the keyboard";
        EXPECT_EQ(table.contentOffset(), top) << "the first row at the top, not pushed up under the bars";
        if (auto edit = std::dynamic_pointer_cast<EditFormController>(form)) {
            ASSERT_TRUE(edit->sectionBar());
            EXPECT_EQ(edit->sectionBar()->frame(), (ui::Rect{0, 64, 320, DKSectionBar::kHeight}))
                << "the section bar right under the title bar";
        }
        EXPECT_NE(shownValue(*form, "memo").find("补充"), std::string::npos);
        while (nav_->viewControllers().size() > 1) nav_->popViewController(false);
        robot().advance(1);
    }
}

// Inside a tab of the tab bar, the screens that hide the bar (the long-text editor, the option
// pop-up, the signature pad) leave the form below laid out for the whole screen while it comes
// back, and the bar takes its room again afterwards. Back on the form, the section bar is under
// the title bar and the table under the section bar, on every section.
TEST_F(FormFramesTest, InATabTheTabStyleFormComesBackUnderItsTitleBar) {
    auto tabs = ui::TabBarController::create();
    tabs->setViewControllers({nav_});
    client_->window().setRootViewController(tabs);
    client_->window().makeKeyAndVisible();
    robot().advance(1);

    Value layout = withLongText(orderLayout(), false);
    layout["style"] = "1";
    Value& items = layout["stn"][0]["item"];
    items[5]["fld"]["type"] = "S";  // the file field holds a signature
    items.push_back(json(R"({"fld": {"name": "pay", "type": "H", "lbl": "付款方式",
                             "so": {"list": [{"v": "1", "t": "现金"}, {"v": "2", "t": "月结"}]}}})"));
    server_.reply("getFormConfig", FakeServer::Reply::success(layout));
    auto form = std::dynamic_pointer_cast<EditFormController>(openOrder("K3", Value(), "TABS"));
    ASSERT_TRUE(form);
    const double h = form->height();
    ASSERT_EQ(h, 568 - ui::TabBarController::kBarHeight) << "the tab bar keeps its room";

    auto expectUnderTitleBar = [&] {
        ASSERT_TRUE(form->sectionBar());
        EXPECT_EQ(form->sectionBar()->frame(), (ui::Rect{0, 64, 320, DKSectionBar::kHeight}))
            << "the section bar right under the title bar";
        EXPECT_EQ(form->tableview()->frame(), (ui::Rect{0, 100, 320, h - 100})) << "the table under the section bar";
    };
    struct Case {
        const char* name;
        std::function<void()> visit;
    } cases[] = {
        {"the long-text editor", [&] { editLongText(*form); }},
        {"the option pop-up",
         [&] {
             tapRow(*form, "pay");
             ASSERT_NE(nav_->topViewController(), form);
             robot().tap("月结");
             robot().advance(1);
         }},
        {"the signature pad",
         [&] {
             tapRow(*form, "file");
             auto sheets = ui::ActionSheet::visibleSheets();
             ASSERT_FALSE(sheets.empty());
             ASSERT_TRUE(sheets.back()->clickButton(sheets.back()->indexOfButtonWithTitle("手写签名")));
             robot().advance(1);
             ASSERT_EQ(nav_->topViewController()->className(), "CASignUntitledViewController");
             robot().tap(robot().findButton("返回"));
             robot().advance(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.visit();
        ASSERT_EQ(nav_->topViewController(), form);
        expectUnderTitleBar();
        for (const char* section : {"其他", "基本"}) {
            SCOPED_TRACE(section);
            robot().tap(section);
            robot().advance(0.5);
            expectUnderTitleBar();
        }
    }
    EXPECT_EQ(shownValue(*form, "pay"), "月结");
}

// Turned to landscape, the values of a custom form (the work log) stay beside their captions and
// take the width; the switch stays with them.
TEST_F(FormFramesTest, InLandscapeTheSwitchStaysBesideItsCaptionWithTheOtherValues) {
    startClient(testing::repositoryLookOptions(Value{{"needScreenVHChange", true}}));
    auto form = openCustom();
    ASSERT_TRUE(form);
    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        if (landscape) {
            robot().rotate(ui::DeviceOrientation::LandscapeLeft);
            robot().advance(1);
            ASSERT_EQ(form->tableview()->bounds().width(), 568);
        }
        auto city = cellOf(*form, "city");
        auto paid = cellOf(*form, "paid");
        ASSERT_TRUE(city && paid);
        auto text = city->contentView()->viewWithTag(DKFormCells::kValueTag);
        auto toggle = paid->contentView()->viewWithTag(DKFormCells::kValueTag);
        ASSERT_TRUE(text && toggle);
        EXPECT_EQ(text->frame().x(), 110);
        EXPECT_EQ(text->frame().maxX(), city->contentView()->bounds().width() - 20) << "the value takes the width";
        EXPECT_EQ(toggle->frame().x(), text->frame().x()) << "the switch where the values start";
    }
}

// A form lays its rows out for the width it has after a turn, whether it was on screen or under
// another screen when the device turned: its rows show their values as a form opened at that
// width does, a long value on as many lines as it takes there, one held to a line cut with "…"
// where it does not fit, never cut short without one as if it were the whole value.
TEST_F(FormFramesTest, AfterATurnTheRowsAreLaidOutForTheWidthTheFormHas) {
    startClient(testing::repositoryLookOptions(Value{{"needScreenVHChange", true}}));
    Value layout = orderLayout();
    Value& items = layout["stn"][1]["item"];
    items[0]["fld"]["type"] = "8";
    items.push_back(json(R"({"fld": {"name": "loc", "type": "8", "lbl": "送货位置", "vline": 1}, "lbls": 2})"));
    const Value entries{{"note", {{"value", "客户要求木箱包装，轻拿轻放。"}}},
                        {"loc", {{"value", "福建省南平市武夷山市人民路14号，仓库东门"}}}};
    const ui::DeviceOrientation portrait = ui::DeviceOrientation::Portrait;
    const ui::DeviceOrientation landscape = ui::DeviceOrientation::LandscapeLeft;

    auto turn = [&](ui::DeviceOrientation to) {
        robot().rotate(to);
        robot().advance(1);
    };
    auto close = [&] {
        nav_->popViewController(false);
        robot().advance(1);
    };

    struct Case {
        const char* name;
        ui::DeviceOrientation from, to;
        bool covered;  // another screen lies over the form while the device turns
    };
    const Case cases[] = {
        {"to portrait, on screen", landscape, portrait, false},
        {"to portrait, under another screen", landscape, portrait, true},
        {"to landscape, on screen", portrait, landscape, false},
        {"to landscape, under another screen", portrait, landscape, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The form opened at the width it is turned to.
        turn(c.to);
        auto fresh = openWith(layout, entries, "TURN");
        ASSERT_TRUE(fresh);
        const RowShown note = shownOf(*fresh, "note"), loc = shownOf(*fresh, "loc");
        EXPECT_EQ(note.lines.size(), c.to == portrait ? 2u : 1u);
        ASSERT_EQ(loc.lines.size(), 1u);
        EXPECT_EQ(loc.lines[0].ends_with("…"), c.to == portrait);
        close();

        turn(c.from);
        auto form = openWith(layout, entries, "TURN");
        ASSERT_TRUE(form);
        EXPECT_NE(shownOf(*form, "note"), note) << "laid out for the other width first";
        if (c.covered) {
            nav_->pushViewController(DKViewController::create(), false);
            robot().advance(1);
        }
        turn(c.to);
        if (c.covered) close();
        ASSERT_EQ(nav_->topViewController(), form);
        EXPECT_EQ(shownOf(*form, "note"), note);
        EXPECT_EQ(shownOf(*form, "loc"), loc);
        close();
    }
}

// A text field draws one line of its text: a row whose option label is 200 KB long is one line
// high, and the rows below it show right under it.
TEST_F(FormFramesTest, ATextFieldRowIsOneLineHighWhateverItsText) {
    std::string label;
    while (label.size() < 200 * 1024) label += "银行转账";
    Value layout = orderLayout();
    Value& items = layout["stn"][0]["item"];
    Value pay = json(R"({"fld": {"name": "pay", "type": "H", "lbl": "付款方式"}})");
    pay["fld"]["so"] = Value{{"list", {{{"v", "2"}, {"t", label}}}}};
    items.insert(items.begin() + 1, pay);
    auto form = openWith(layout, Value{{"pay", {{"value", "2"}}}}, "LONGOPTION");
    ASSERT_TRUE(form);
    auto& table = *form->tableview();
    EXPECT_LE(*form->tableView_heightForRowAtIndexPath(table, pathOf(*form, "pay")), 45);
    auto next = table.cellForRowAtIndexPath(pathOf(*form, "customer"));
    ASSERT_TRUE(next) << "the row after it is on screen";
    EXPECT_LT(next->frame().y(), 150);
}

// A list of files shows every name in its row; a row held to fewer lines than the names take ends
// its last line in "…" instead of cutting a name in two.
TEST_F(FormFramesTest, AFileListShowsEveryNameOrEndsInAnEllipsis) {
    Value layout = orderLayout();
    Value& items = layout["stn"][0]["item"];
    items.push_back(json(R"({"fld": {"name": "files", "type": "Y", "lbl": "附件列表"}})"));
    items.push_back(json(R"({"fld": {"name": "few", "type": "Y", "lbl": "附件", "vline": 1}, "lbls": 2})"));
    const Value files = json(R"([{"fname": "茶园照片.png", "lcn": "a"}, {"fname": "发货说明.txt", "lcn": "b"},
        {"fname": "质检报告.pdf", "lcn": "c"}, {"fname": "产品手册.doc", "lcn": "d"}, {"fname": "样品资料.zip", "lcn": "e"}])");
    auto form = openWith(layout, Value{{"files", {{"fi", files}}}, {"few", {{"fi", files}}}}, "FILES");
    ASSERT_TRUE(form);
    struct Case {
        const char* field;
        bool ellipsis;
    } cases[] = {{"files", false}, {"few", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto control = valueOf(*form, c.field);
        ASSERT_TRUE(control && control->label());
        const auto& label = *control->label();
        std::string shown;
        for (const auto& line : label.shownLayout(label.bounds()).lines) shown += line.text;
        EXPECT_EQ(shown.find("样品资料.zip") != std::string::npos, !c.ellipsis) << shown;
        EXPECT_EQ(shown.size() >= 3 && shown.compare(shown.size() - 3, 3, "…") == 0, c.ellipsis) << shown;
    }
}

// A value of a megabyte is measured on what its row can show, once: reloading the form lays out
// nothing again, and the row is as high as the lines a value label draws at most.
TEST_F(FormFramesTest, AHugeValueIsMeasuredOnceOnWhatItsRowShows) {
    std::string note;
    while (note.size() < (1u << 20)) note += "木箱包装，轻拿轻放 handle with care ";
    Value layout = orderLayout();
    layout["stn"][1]["item"][0]["fld"]["type"] = "8";
    auto form = openWith(layout, Value{{"note", {{"value", note}}}}, "HUGE");
    ASSERT_TRUE(form);
    auto& table = *form->tableview();
    const double row = *form->tableView_heightForRowAtIndexPath(table, pathOf(*form, "note"));
    EXPECT_LE(row, 99 * 20 + 25);
    const std::uint64_t before = gfx::TextMetrics::layoutsMade();
    form->reloadData();
    robot().advance(0.5);
    form->reloadData();
    EXPECT_EQ(gfx::TextMetrics::layoutsMade(), before) << "nothing laid out again for the same texts";
}

// A row is as high as the text it draws: a server's font size reaches the row's height through the
// same clamps as the text.
TEST_F(FormFramesTest, ARowIsAsHighAsTheTextItDraws) {
    Value layout = orderLayout();
    Value& items = layout["stn"][0]["item"];
    items[0]["style"] = json(R"({"font_size": 2000})");
    items[0]["lbls"] = 2;
    items[2]["style"] = json(R"({"font_size": "30"})");
    items.push_back(json(R"({"fld": {"name": "memo", "type": "8", "lbl": "说明"}, "style": {"font_size": 1e300}})"));
    auto form = openWith(layout, Value{{"memo", {{"value", "木箱包装"}}}}, "BIGFONTS");
    ASSERT_TRUE(form);
    for (const char* name : {"code", "city", "memo"}) {
        SCOPED_TRACE(name);
        auto control = valueOf(*form, name);
        ASSERT_TRUE(control);
        EXPECT_GT(control->font().pointSize(), 30) << "drawn large";
        EXPECT_GE(control->frame().height(), control->font().lineHeight()) << "the row holds a line of it";
    }
}

}  // namespace
}  // namespace form_edit_test
