// Taps on form rows whose field type has several characters: the row was made by its first letter,
// so the tap opens what that letter opens.
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/Form/Editors/TextFieldViewController.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/TextView.h"
#include "tests/Classes/Form/Taps/FormTapsFixture.h"

namespace form_taps_test {
namespace {

using Kind = DKFieldEditorKind;

// Builds an item from the optional JSON in `more`, then sets its "fld" to field "f" with the given
// type. Any "fld" in `more` is replaced.
Value itemOf(const char* type, const char* more = "{}") {
    Value item = json(more);
    item["fld"] = Value{{"name", "f"}, {"type", type}, {"lbl", "字段"}, {"robj", "Customer"}};
    return item;
}

TEST_F(FormTapTest, ATypeOfSeveralCharactersOpensWhatItsFirstLetterOpens) {
    // The record gives field f the value "1" and a one-entry option list matching it, so option
    // and lookup editors have data to open with.
    const Value record = json(R"({"data": {"f": {"value": "1"}}, "so": {"f": {"list": [{"v": "1", "t": "甲"}]}}})");
    struct Case {
        const char* type;
        Kind kind;
        int mode;
    } editCases[] = {
        {"H3", Kind::Options, 0}, {"C1", Kind::DateTime, 1}, {"D9", Kind::DateTime, 2}, {"82", Kind::Text, 0},
        {"01", Kind::Text, 0},    {"T1", Kind::Location, 0}, {"Y2", Kind::FileList, 0},
    };
    EditorStandIns editors;
    pushForm();
    // Only the first character decides. "C1" opens the date-time editor in mode 1 and "D9" opens
    // it in mode 2, while "82" and "01" both open the text editor, as plain "8" and "0" would.
    for (const Case& c : editCases) {
        SCOPED_TRACE(c.type);
        // Cleared for each case, so exactly one opening is counted for this type.
        editors.opened.clear();
        const Value item = itemOf(c.type);
        DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(form_, makeRow(item), item,
                                                                                       record, false);
        // Editors open one step after the tap, not during the call.
        robot().advance(1);
        ASSERT_EQ(editors.opened.size(), 1u);
        EXPECT_EQ(editors.opened[0].kind, c.kind);
        EXPECT_EQ(editors.opened[0].mode, c.mode);
    }

    // The slide-up lookup picker of a single lookup.
    server_.reply("getListConfig", testing::FakeServer::Reply::success(json(R"({"lbl": "选择", "item": []})")));
    editors.opened.clear();
    // "41" reads as 4, a lookup. With "lplyt" set to "pick", the slide-up picker opens only once
    // the getListConfig reply has arrived.
    const Value picked = itemOf("41", R"({"lplyt": "pick", "lpst": "3"})");
    DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(form_, makeRow(picked), picked,
                                                                                   record, false);
    waitForReplies("getListConfig");
    ASSERT_EQ(editors.opened.size(), 1u);
    EXPECT_EQ(editors.opened[0].kind, Kind::SlideUpLookup);

    // The view form: the mobile row offers a call and a message, the location row its map.
    ui::Device::current().setIdiom(ui::UserInterfaceIdiom::Phone);
    editors.opened.clear();
    DKFieldTap::selectDetailForViewForm_withCell_withIndexPath_appItem_data(
        form_, makeRow(itemOf("Q1"), DKFormKind::View), ui::IndexPath{0, 0}, itemOf("Q1"),
        json(R"({"value": "13800138000"})"));
    robot().advance(1);
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{"拨打电话", "发送短信", "取消"}));
    // The sheet is removed before the next tap, so the location row's result is not mixed with it.
    ui::ActionSheet::removeAll();
    DKFieldTap::selectDetailForViewForm_withCell_withIndexPath_appItem_data(
        form_, makeRow(itemOf("T2"), DKFormKind::View), ui::IndexPath{0, 0}, itemOf("T2"), json(R"({"value": "杭州"})"));
    robot().advance(1);
    ASSERT_EQ(editors.opened.size(), 1u);
    EXPECT_EQ(editors.opened[0].kind, Kind::Location);
}

TEST_F(FormTapTest, TheTextEditorOfARichTextTypeOfSeveralCharactersEditsItsPlainText) {
    pushForm();
    // A web view serves as the value field for a rich-text ("0…") type, so the editor takes its
    // text from the page.
    auto web = svc::WebView::create(ui::Rect{100, 5, 200, 100});
    DKFieldEditorContext c;
    c.kind = Kind::Text;
    c.form = form_;
    c.nav = nav_;
    c.valueField = web;
    c.field = Value{{"name", "note"}, {"type", "01"}, {"lbl", "备注"}};
    c.fieldName = "note";
    c.fieldData = json(R"({"value": "<b>旧</b>"})");
    ASSERT_TRUE(DKFieldEditors::open(c));
    robot().advance(1);
    auto editor = std::dynamic_pointer_cast<TextFieldViewController>(nav_->topViewController());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->textView());
    // The bold tags are dropped, and the text comes back followed by two newlines.
    EXPECT_EQ(editor->textView()->text(), "旧\n\n") << "the page's text, not its HTML";
}

}  // namespace
}  // namespace form_taps_test
