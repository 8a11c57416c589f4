// Taps on the rows of edit and query forms: what opens for each type letter, read-only row and
// form kind, what the editor is given, the box for an editor this build does not carry, and the
// date row brought above the slide-up panel.
#include <gtest/gtest.h>

#include "Classes/MainUI/DKWebViewController.h"
#include "FormTapsFixture.h"
#include "Platform/UI/TableView.h"

namespace form_taps_test {
namespace {

using Kind = DKFieldEditorKind;

enum class Opens { Nothing, WebPage, Editor };

// The record passed to every tap. "data" holds the tapped field "f", a related value under "f:r"
// that the query-form test reads through "rfld", and an unrelated key so that `datas` is checked
// as the whole map. "so" holds the option list that only Options editors should receive as
// `itemList`.
const Value kRecord = json(R"({
    "data": {"f": {"value": "<p>正文</p>", "lbl": "正文"}, "f:r": {"value": "2", "lbl": "乙"},
             "other": {"value": "x"}},
    "so": {"f": {"list": [{"v": "1", "lbl": "甲"}, {"v": "2", "lbl": "乙"}]}}})");

// Each case builds an item from its extra keys, its rdy flag and its type, taps a new row and
// checks what opened. Read-only alone does not decide the result. A read-only "8" with "lbls" 0
// still opens the text editor in read-only mode, but with "lbls" 1 it opens nothing. The query
// form opens the date editor even when rdy is set. "I" counts as read-only through the text "1".
// Plain text "A", number "6" and single file "J" open nothing here.
TEST_F(FormTapTest, EachTypeLetterOpensItsEditorUnlessTheRowIsReadOnly) {
    // Types of two characters among them: the second character belongs to the type, not to the
    // row's flags.
    struct Case {
        const char* name;
        const char* type;
        // When set, the item gets the boolean true under "rdy". A case can instead put its own
        // "rdy" value in `extra`, as "read-only by a text" does.
        bool rdy;  // the item is read-only
        bool queryForm;
        const char* extra;  // more keys of the item
        Opens opens;
        Kind kind;
        // The view-mode cases (file list, location, long text with its label on the left) expect
        // true. Every other editor is expected to get false.
        bool readOnly;  // what the editor is told
        // The expected mode is 1 for the date-only type "C" and 2 for date-and-time "D", also on
        // the query form. It is 0 for every other case.
        int mode;
    } cases[] = {
        {"file list", "Y", false, false, "{}", Opens::Editor, Kind::FileList, false, 0},
        {"file list read-only: view mode", "Y2", true, false, "{}", Opens::Editor, Kind::FileList, true, 0},
        {"location", "T", false, false, "{}", Opens::Editor, Kind::Location, false, 0},
        {"location read-only: view mode", "T1", true, false, "{}", Opens::Editor, Kind::Location, true, 0},
        {"rich text", "0", false, false, "{}", Opens::Editor, Kind::Text, false, 0},
        {"rich text read-only: the page", "01", true, false, "{}", Opens::WebPage, Kind::Text, false, 0},
        {"long text", "8", false, false, "{}", Opens::Editor, Kind::Text, false, 0},
        {"long text read-only, label left", "8", true, false, R"({"lbls": 0})", Opens::Editor, Kind::Text, true, 0},
        {"long text read-only, label above", "82", true, false, R"({"lbls": 1})", Opens::Nothing, Kind::Text, false, 0},
        {"text read-only, no label", "G", true, false, R"({"lbls": "2"})", Opens::Nothing, Kind::Text, false, 0},
        {"text", "G", false, false, R"({"lbls": 2})", Opens::Editor, Kind::Text, false, 0},
        {"date", "C", false, false, "{}", Opens::Editor, Kind::DateTime, false, 1},
        {"date and time", "D", false, false, "{}", Opens::Editor, Kind::DateTime, false, 2},
        {"date read-only", "C1", true, false, "{}", Opens::Nothing, Kind::DateTime, false, 0},
        {"date on the query form, read-only or not", "D", true, true, "{}", Opens::Editor, Kind::DateTime, false, 2},
        {"options", "H", false, false, "{}", Opens::Editor, Kind::Options, false, 0},
        {"options", "L", false, false, "{}", Opens::Editor, Kind::Options, false, 0},
        {"options read-only", "K", true, false, "{}", Opens::Nothing, Kind::Options, false, 0},
        {"options read-only", "H3", true, false, "{}", Opens::Nothing, Kind::Options, false, 0},
        {"options whose type goes on with T", "HT", false, false, "{}", Opens::Editor, Kind::Options, false, 0},
        {"read-only by a text", "I", false, false, R"({"rdy": "1"})", Opens::Nothing, Kind::Options, false, 0},
        {"lookup read-only", "31", true, false, R"({"lplyt": "grid"})", Opens::Nothing, Kind::Text, false, 0},
        {"plain text", "A", false, false, "{}", Opens::Nothing, Kind::Text, false, 0},
        {"number", "6", false, false, "{}", Opens::Nothing, Kind::Text, false, 0},
        {"single file: the form's own sheet", "J", false, false, "{}", Opens::Nothing, Kind::Text, false, 0},
    };
    // Every editor kind is answered by a recorder for the whole loop, and the previous openers are
    // put back when the test ends.
    EditorStandIns editors;
    pushForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both recorders are cleared each round, so the checks below see only this case's effects.
        editors.opened.clear();
        server_.clearRequests();
        Value item = json(c.extra);
        // This runs after `extra` is parsed, so an "rdy" text given in `extra` survives unless the
        // boolean flag overwrites it.
        if (c.rdy) item["rdy"] = true;
        // Every case names the field "f", so the expected `fieldData` is always
        // `kRecord["data"]["f"]`.
        item["fld"] = Value{{"name", "f"}, {"type", c.type}, {"lbl", "字段"}};
        auto cell = makeRow(item);
        DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(form_, cell, item, kRecord,
                                                                                       c.queryForm);
        // Advancing one step lets anything the tap scheduled run before the checks.
        robot().advance(1);
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << alertMessage();
        // No tap on these types may reach the server; lookups are covered in their own file.
        EXPECT_TRUE(server_.requests().empty());
        switch (c.opens) {
            case Opens::Nothing:
                EXPECT_TRUE(editors.opened.empty());
                EXPECT_TRUE(formIsTop());
                break;
            case Opens::WebPage: {
                EXPECT_TRUE(editors.opened.empty());
                // The read-only rich-text case must leave a DKWebViewController on top, and its
                // inner controller must hold the raw HTML value of "f".
                auto web = std::dynamic_pointer_cast<DKWebViewController>(nav_->topViewController());
                ASSERT_NE(web, nullptr);
                ASSERT_NE(web->webViewCtrl(), nullptr);
                EXPECT_EQ(web->webViewCtrl()->pageData(), "<p>正文</p>");
                break;
            }
            case Opens::Editor: {
                // Exactly one editor call per tap; two would mean the tap dispatched twice.
                ASSERT_EQ(editors.opened.size(), 1u);
                const DKFieldEditorContext& e = editors.opened[0];
                EXPECT_EQ(e.kind, c.kind);
                EXPECT_EQ(e.readOnly, c.readOnly);
                EXPECT_EQ(e.mode, c.mode);
                EXPECT_EQ(e.fieldName, "f");
                EXPECT_EQ(e.field, item["fld"]);
                EXPECT_EQ(e.item, item);
                EXPECT_EQ(e.fieldData, kRecord["data"]["f"]);
                EXPECT_EQ(e.datas, kRecord["data"]);
                // The value widget must be the label makeRow tagged -2, so the editor writes back
                // into the tapped row itself.
                EXPECT_EQ(e.valueField, cell->contentView()->viewWithTag(-2));
                EXPECT_EQ(e.form.lock(), form_);
                EXPECT_EQ(e.nav.lock(), nav_);
                // Only Options editors get the field's "so" list; every other kind gets an empty
                // array.
                EXPECT_EQ(e.itemList, c.kind == Kind::Options ? kRecord["so"]["f"]["list"] : Value::array());
                EXPECT_TRUE(formIsTop()) << "the stand-ins push nothing";
                break;
            }
        }
        // Pops whatever the case pushed (the web page) without animation, so the next case starts
        // with the form on top.
        nav_->popToViewController(form_, false);
        robot().advance(1);
    }
}

// The row an edit form shows and a tap on it read the item alike: a row with the disclosure arrow
// opens its editor, a row without opens nothing, whatever the length of the type and however the
// server writes "rdy" and "lbls".
TEST_F(FormTapTest, ARowOpensItsEditorExactlyWhenItShowsTheArrow) {
    EditorStandIns editors;
    pushForm();
    auto& table = *form_->tableview();
    int row = 0;
    // There are 5 types, 3 rdy spellings and 7 lbls spellings, 105 rows in all. `row` grows each
    // time, so every cell has its own index path.
    for (const char* type : {"8", "G2", "C1", "H3", "HT"})
        for (const char* rdy : {"false", "true", R"("1")"})
            for (const char* lbls : {"null", "0", "1", R"("2")", "true", "false", "5"}) {
                // rdy is parsed from JSON text, so false, true and the string "1" reach the item
                // as the server would send them.
                Value item = json(std::string(R"({"rdy": )") + rdy + "}");
                // "null" stands for an item without any "lbls" key, not one holding a null value.
                if (std::string_view(lbls) != "null") item["lbls"] = json(lbls);
                item["fld"] = Value{{"name", "f"}, {"type", type}, {"lbl", "字段"}};
                SCOPED_TRACE(base::toJson(item));
                // This row comes from the real cell factory rather than makeRow, so its accessory
                // shows how the factory read the item.
                auto cell = DKFormCells::createCellForEditForm_appItem_indexPath_formView(table, item, ui::IndexPath{0, row++},
                                                                                       *form_->view());
                ASSERT_NE(cell, nullptr);
                const bool arrow = cell->accessoryType() == ui::TableViewCellAccessoryType::DisclosureIndicator;
                editors.opened.clear();
                DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(form_, cell, item,
                                                                                               kRecord, false);
                robot().advance(1);
                // The tap's verdict must match the factory's; the message says in which direction
                // they disagreed.
                EXPECT_EQ(!editors.opened.empty(), arrow) << (arrow ? "the arrow opens nothing" : "a row without the arrow opened");
                EXPECT_TRUE(formIsTop());
            }
}

// On the edit form, an item with "rfld" edits the related field. Its name joins "f" and "r" with a
// colon, and its data and definition come from that key and from "rfld". The query form uses "fld"
// alone. No advance is needed because both openers record during the call.
TEST_F(FormTapTest, TheQueryFormNamesTheFieldByItsOwnDefinitionEvenWithARelatedOne) {
    EditorStandIns editors;
    pushForm();
    const Value item = json(R"({"fld": {"name": "f", "type": "C"}, "rfld": {"name": "r", "type": "H"}})");
    DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(form_, makeRow(item), item,
                                                                                   kRecord, false);
    DKFieldTap::selectDetailForQueryForm_withCell_appItem_record(form_, makeRow(item, DKFormKind::Query), item, kRecord);
    ASSERT_EQ(editors.opened.size(), 2u);
    EXPECT_EQ(editors.opened[0].kind, Kind::Options) << "the edit form edits the related field";
    EXPECT_EQ(editors.opened[0].fieldName, "f:r");
    EXPECT_EQ(editors.opened[0].fieldData, kRecord["data"]["f:r"]);
    EXPECT_EQ(editors.opened[0].field, item["rfld"]);
    EXPECT_EQ(editors.opened[1].kind, Kind::DateTime);
    EXPECT_EQ(editors.opened[1].fieldName, "f");
    EXPECT_EQ(editors.opened[1].field, item["fld"]);
}

// One type per editor kind (DateTime, Options, Text, Location, FileList). With every opener
// cleared, each must show exactly one box with the fixed message and leave the form on top.
TEST_F(FormTapTest, AnEditorThisBuildDoesNotCarryShowsTheBoxAndOpensNothing) {
    NoEditors none;
    pushForm();
    for (const char* type : {"C", "H", "8", "T", "Y"}) {
        SCOPED_TRACE(type);
        const Value item = Value{{"fld", {{"name", "f"}, {"type", type}}}};
        DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(form_, makeRow(item), item,
                                                                                       kRecord, false);
        robot().advance(1);
        ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
        EXPECT_EQ(alertMessage(), "在手机应用不支持此项操作!");
        EXPECT_TRUE(formIsTop());
        // Removing the box lets the next type's count start from zero.
        ui::AlertView::removeAll();
    }
}

// Three sections of 20 rows, each an editable date row from pushForm's makeCell. Only the DateTime
// kind is replaced by a recorder.
TEST_F(FormTapTest, ADateRowIsScrolledToTheBottomOfTheTableUnlessItIsTheFirst) {
    EditorStandIns editors({Kind::DateTime});
    pushForm();
    form_->sections = 3;
    form_->rows = 20;
    auto table = form_->tableview();
    ASSERT_NE(table, nullptr);
    table->reloadData();
    const Value item = json(R"({"fld": {"name": "f", "type": "C"}})");
    // The bottom of the table's visible area, measured from the content offset.
    const double bottom = table->bounds().height() - table->contentInset().bottom;

    struct Case {
        ui::IndexPath path;
        bool scrolls;
    } cases[] = {{{0, 0}, false}, {{1, 2}, true}, {{2, 19}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.description());
        // Each case starts at the top.
        table->setContentOffset(ui::Point{0, -table->contentInset().top}, false);
        robot().advance(1);
        // The row is made visible the way a user reaches it, then tapped.
        table->scrollToRowAtIndexPath(c.path, ui::TableViewScrollPosition::Top, false);
        auto cell = table->cellForRowAtIndexPath(c.path);
        ASSERT_NE(cell, nullptr);
        // The offset is saved so the first-row case can show the tap left it unchanged.
        const double before = table->contentOffset().y;
        DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(form_, cell, item, kRecord,
                                                                                       false);
        // The check follows the tap with no advance, so the scroll must happen inside the tap call
        // itself.
        const ui::Rect row = table->rectForRowAtIndexPath(c.path);
        if (c.scrolls)
            EXPECT_DOUBLE_EQ(row.origin.y + row.size.height - table->contentOffset().y, bottom)
                << "the row's bottom at the bottom of the table";
        else
            EXPECT_EQ(table->contentOffset().y, before);
    }
    // Every case, scrolled or not, opens the date editor once.
    EXPECT_EQ(editors.opened.size(), 3u);
}

}  // namespace
}  // namespace form_taps_test
