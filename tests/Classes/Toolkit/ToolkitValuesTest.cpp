// Reading layouts and records: field access, option lists, display values, buttons, column lengths,
// copies and sheets.
#include <gtest/gtest.h>

#include "Classes/Core/DKUIToolkit.h"
#include "Platform/UI/ActionSheet.h"
#include "testing/Json.h"

using base::Value;

namespace {

using testing::json;

}  // namespace

// Each case gives an item and the name, type, label and relation object expected from it. With an
// "rfld", the name joins both field names with a colon ("a:b"), the type and label come from the
// related field, and the relation object stays the outer field's "Org".
TEST(ToolkitFields, ItemsReachTheirFieldThroughTheRelation) {
    struct Case {
        const char* item;
        const char* name;
        const char* type;
        const char* label;
        const char* robj;
    };
    // When "fld" is a string and "rfld" a number, both read as empty fields, so the name is just
    // the joining colon ":". A numeric name such as 12 comes back as the text "12".
    const Case cases[] = {
        {R"({"fld":{"name":"a","type":"T","lbl":"A","robj":"Org"}})", "a", "T", "A", "Org"},
        {R"({"fld":{"name":"a","type":"T","lbl":"A","robj":"Org"},"rfld":{"name":"b","type":"H","lbl":"B","robj":"X"}})",
         "a:b", "H", "B", "Org"},
        {R"({})", "", "", "", ""},
        {R"(null)", "", "", "", ""},
        {R"({"fld":"oops","rfld":7})", ":", "", "", ""},           // wrong types read as absent
        {R"({"fld":{"name":12,"type":"D"}})", "12", "D", "", ""},  // a number name reads as its text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const Value item = json(c.item);
        EXPECT_EQ(DKUIToolkit::getFieldName(item), c.name);
        EXPECT_EQ(DKUIToolkit::getFieldType(item), c.type);
        EXPECT_EQ(DKUIToolkit::getFieldLabel(item), c.label);
        EXPECT_EQ(DKUIToolkit::getRelationObject(item), c.robj);
    }
    // A null item yields an empty object rather than null, so a caller can index the result
    // without checking it first.
    EXPECT_EQ(DKUIToolkit::getField(Value()), Value::object());
}

TEST(ToolkitOptions, OptionListsBecomeDictionariesAndLabels) {
    const Value list = json(R"({"list":[{"v":"1","t":"A","icon":"a.png"},{"v":"2","t":"B"},{"v":"3","t":"C","icon":"c.png"},
                                   {"t":"no value"},{"v":4}]})");
    // Each entry maps its "v" to its "t", and an "icon" is stored under "icon_" plus the value. An
    // entry without "v" is dropped. The numeric 4 becomes the key "4" with an empty label, because
    // that entry has no "t".
    const Value items = DKUIToolkit::splitSelectItems2Dictionary(list);
    EXPECT_EQ(items, json(R"({"1":"A","icon_1":"a.png","2":"B","3":"C","icon_3":"c.png","4":""})"));

    struct Case {
        const char* value;
        const char* labels;
    };
    // Each comma-separated value is looked up in order. Unknown values are skipped, so "2,9,1"
    // gives "B,A", and repeats stay, so "2,2" gives "B,B". When a matched entry has an icon, the
    // icons follow after "::": "3,1" gives "C,A::c.png,a.png".
    const Case cases[] = {
        {"3,1", "C,A::c.png,a.png"}, {"2", "B"}, {"9", ""}, {"", ""}, {"2,9,1", "B,A::a.png"}, {"2,2", "B,B"},
    };
    for (const Case& c : cases) EXPECT_EQ(DKUIToolkit::replaceMultItemLable_selectItems(c.value, items), c.labels) << c.value;

    // The record's options for the field win over the field's own.
    const Value item = json(R"({"fld":{"name":"f","so":{"list":[{"v":"1","t":"own"}]}}})");
    const Value options = json(R"({"f":{"list":[{"v":"1","t":"record"}]}})");
    // The options argument is keyed by field name. For "f" the record's own list gives "record".
    // For "g", or with no options at all, the item's "fld"."so" list is used instead.
    EXPECT_EQ(DKUIToolkit::getselectItems_selectOption_fieldName(item, &options, "f"), json(R"({"1":"record"})"));
    EXPECT_EQ(DKUIToolkit::getselectItems_selectOption_fieldName(item, &options, "g"), json(R"({"1":"own"})"));
    EXPECT_EQ(DKUIToolkit::getselectItems_selectOption_fieldName(item, nullptr, "f"), json(R"({"1":"own"})"));
}

TEST(ToolkitDisplay, TextsByFieldType) {
    const char* options = R"({"so":{"list":[{"v":"1","t":"一","icon":"a.png"},{"v":"2","t":"二"}]}})";
    struct Case {
        const char* field;  // "fld" of the item
        const char* data;   // the field data
        const char* text;
    };
    // `options + 1` skips the leading brace, so the result is {"name":"f","type":"H","so":{...}}:
    // a select field that carries its own option list.
    const std::string select = std::string(R"({"name":"f","type":"H",)") + (options + 1);
    // Checkboxes (B) show ☑ only for "1" or the number 1. Select fields show labels, with icons
    // after "::", or else the raw value. File fields (J, Y, S) list the non-empty "fname" of
    // entries whose state is neither "del" nor "addDel"; if "fi" is not an array they show
    // nothing. A date shows its "lbl". The number 3.0 shows as "3". A null "lbl" falls back to
    // "value".
    const Case cases[] = {
        {R"({"name":"f","type":"B"})", R"({"value":"1"})", "☑"},
        {R"({"name":"f","type":"B"})", R"({"value":"0"})", ""},
        {R"({"name":"f","type":"B"})", R"({"value":""})", ""},
        {R"({"name":"f","type":"B"})", R"({})", ""},
        {R"({"name":"f","type":"B"})", R"({"value":1})", "☑"},
        {select.c_str(), R"({"value":"2"})", "二"},
        {select.c_str(), R"({"value":"1,2"})", "一,二::a.png"},
        {select.c_str(), R"({"value":"9"})", "9"},  // no label: the stored value
        {select.c_str(), R"({})", ""},
        {R"({"name":"f","type":"J"})", R"({"fi":[{"fname":"a.doc"},{"fname":"b.doc","state":"del"}]})", "a.doc"},
        {R"({"name":"f","type":"Y"})", R"({"fi":[{"fname":"a.doc","state":"addDel"},{"fname":"b.doc"},{"fname":""},{"fname":"c.doc"}]})",
         "b.doc,c.doc"},
        {R"({"name":"f","type":"S"})", R"({"fi":[{"fname":"p.png","state":"del"}]})", ""},
        {R"({"name":"f","type":"S"})", R"({"fi":[{"lcn":"x"}]})", ""},
        {R"({"name":"f","type":"S"})", R"({"fi":[{"fname":"p.png"}]})", "p.png"},
        {R"({"name":"f","type":"J"})", R"({"fi":[]})", ""},
        {R"({"name":"f","type":"J"})", R"({"fi":"p.png"})", ""},
        {R"({"name":"f","type":"D"})", R"({"value":"2024-01-02","lbl":"1月2日"})", "1月2日"},
        {R"({"name":"f","type":"T"})", R"({"value":"plain"})", "plain"},
        {R"({"name":"f"})", R"({"value":3.0})", "3"},
        {R"({"name":"f","type":"Text"})", R"({"value":"x","lbl":null})", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.data);
        Value record = {{"data", {{"f", json(c.data)}}}};
        const Value item = {{"fld", json(c.field)}};
        // The column reader and the toolkit call must give the same text for every case. This
        // keeps the two ways of reading a record in step.
        EXPECT_EQ(DKItemTexts(item).of(record), c.text) << "a column's texts, read record after record";
        EXPECT_EQ(DKUIToolkit::getFieldTextValue_appItem_selectOption(record, item, nullptr), c.text);
    }
    const Value plain = {{"fld", {{"name", "f"}, {"type", "A"}}}};
    const DKItemTexts column(plain);
    // A null field value, a missing field, non-object "data" and an array record all give an empty
    // text rather than an error.
    for (const char* record : {R"({"data":{"f":null}})", R"({"data":{"g":{"value":"x"}}})", R"({"data":"f"})", "[]"})
        EXPECT_EQ(column.of(json(record)), "") << record;
}

TEST(ToolkitDisplay, SelectedRecordOptionsAreWrittenIntoTheRecord) {
    const Value item = json(R"({"fld":{"name":"f","type":"L"}})");
    // Value "2" is selected by the boolean true and value "5" by the string "true". Value "1" has
    // no "s" mark, so it is not selected, even though it is the stored value.
    Value record = json(R"({"data":{"f":{"value":"1","lbl":"old"}},
        "so":{"f":{"list":[{"v":"1","t":"one"},{"v":"2","t":"two","s":true},{"v":"3","t":"three"},
                           {"v":"5","t":"five","s":"true"}]}}})");
    const Value options = record["so"];
    // The call writes into `record`, which is why `record` is not const. The stored value becomes
    // "2,5" and the stored "lbl" becomes "two,five".
    EXPECT_EQ(DKUIToolkit::getFieldTextValue_appItem_selectOption(record, item, &options), "two,five");
    EXPECT_EQ(record["data"]["f"]["value"], "2,5");
    EXPECT_EQ(record["data"]["f"]["lbl"], "two,five");

    // Nothing selected: the stored value is shown through the labels and nothing is written.
    Value unselected = json(R"({"data":{"f":{"value":"3"}},"so":{"f":{"list":[{"v":"3","t":"three"}]}}})");
    const Value none = unselected["so"];
    // With no entry marked "s", the stored "3" is shown through its label, and the field keeps its
    // original form with no "lbl" added.
    EXPECT_EQ(DKUIToolkit::getFieldTextValue_appItem_selectOption(unselected, item, &none), "three");
    EXPECT_EQ(unselected["data"]["f"], json(R"({"value":"3"})"));

    // Without the record's options the field's own (here none) give the labels: the stored value shows.
    const Value readOnly = record;
    // The stored value at this point is "2,5", written by the call above. The item's field has no
    // "so", so no labels apply and the raw value shows.
    EXPECT_EQ(DKUIToolkit::getFieldTextValue_appItem(readOnly, item), "2,5");

    // A record without the field, or without data, shows nothing.
    Value empty = json(R"({"data":{}})");
    EXPECT_EQ(DKUIToolkit::getFieldTextValue_appItem_selectOption(empty, item, &options), "");
    Value noData = json(R"({"data":[1,2]})");
    // "data" here is an array, not an object, so there is no field to read.
    EXPECT_EQ(DKUIToolkit::getFieldTextValue_appItem_selectOption(noData, item, &options), "");
}

TEST(ToolkitDisplay, StyleOfARecordField) {
    const Value item = json(R"({"fld":{"name":"a"},"rfld":{"name":"b"}})");
    // The style is looked up under the joined name "a:b", because the item has an "rfld".
    EXPECT_EQ(DKUIToolkit::getFieldTextStyle_appItem(json(R"({"data":{"a:b":{"style":{"width":"50"}}}})"), item),
              json(R"({"width":"50"})"));
    // Only the key "a" is present, so the lookup under "a:b" finds nothing and the result is null.
    EXPECT_TRUE(DKUIToolkit::getFieldTextStyle_appItem(json(R"({"data":{"a":{"style":{}}}})"), item).is_null());
}

TEST(ToolkitButtons, EnabledButtonsFilteredByConfiguredOnes) {
    Value enabled = json(R"([{"id":"a","url":"ua","lbl":"server a"},{"id":"b","url":"ub"},{"id":"c","url":"uc"},
                          {"id":"d"}])");
    const Value configured = json(R"([{"id":"b","lbl":"B","cfm":"sure?","style":{"colspan":2}},{"id":"a","lbl":"A"},
                                   {"id":"d","lbl":"D"},{"id":""},{"id":"b","lbl":"B2"}])");
    // The result follows the configured order. Each configured id is matched against the enabled
    // buttons, and a match is kept only if the enabled button has a "url". An empty id matches
    // nothing.
    const Value result = DKUIToolkit::getButtons_cfgButtons(enabled, configured);
    ASSERT_EQ(result.size(), 3u);
    // Configured order; a button configured twice comes twice; "d" has no url and stays out.
    EXPECT_EQ(result[0], json(R"({"id":"b","url":"ub","lbl":"B","cfm":"sure?","cfmi":"","pck":"","style":{"colspan":2}})"));
    EXPECT_EQ(result[1], json(R"({"id":"a","url":"ua","lbl":"A","cfm":"","cfmi":"","pck":""})"));
    EXPECT_EQ(result[2]["lbl"], "B2");
    // The enabled buttons carry the configured values too (the last match wins).
    EXPECT_EQ(enabled[0]["lbl"], "A");
    EXPECT_EQ(enabled[1]["lbl"], "B2");
    EXPECT_EQ(enabled[2], json(R"({"id":"c","url":"uc"})"));

    Value some = json(R"([{"id":"a","url":"u"}])");
    Value none = Value();
    // A null configured list, or one that is an object and not an array, gives null. A null
    // enabled list or an empty configured list gives an empty array.
    EXPECT_TRUE(DKUIToolkit::getButtons_cfgButtons(some, Value()).is_null());
    EXPECT_TRUE(DKUIToolkit::getButtons_cfgButtons(some, json(R"({"id":"a"})")).is_null());
    EXPECT_EQ(DKUIToolkit::getButtons_cfgButtons(none, configured), Value::array());
    EXPECT_EQ(DKUIToolkit::getButtons_cfgButtons(some, Value::array()), Value::array());
}

TEST(ToolkitButtons, BottomBarButtonsAreMovedOutAndCounted) {
    Value buttons = json(R"([{"id":"1","style":{"button_location":"W"}},{"id":"2"},{"id":"3","style":{"button_location":"W"}},
                          {"id":"4","style":"W"}])");
    // Buttons whose "style" object has "button_location" "W" are removed from `buttons` and
    // returned in their order. A "style" that is just the string "W" does not count.
    const Value moved = DKUIToolkit::getWithFormButtons(buttons);
    EXPECT_EQ(moved, json(R"([{"id":"1","style":{"button_location":"W"}},{"id":"3","style":{"button_location":"W"}}])"));
    EXPECT_EQ(buttons, json(R"([{"id":"2"},{"id":"4","style":"W"}])"));

    struct Case {
        const char* buttons;
        int columns;
        int height;
    };
    // Each row is 44 high. With 3 plain buttons in 2 columns there are 2 rows, so 88. A span of 5
    // in 2 columns fills one row. Spans of 2 and 2 in 3 columns need two rows. A span of "2" plus
    // a span of 1 fits 3 columns in one row. Zero columns, an empty list or a non-list give 0.
    const Case cases[] = {
        {R"([{},{},{}])", 2, 88},
        {R"([{"style":{"colspan":5}}])", 2, 44},
        {R"([{},{},{}])", 0, 0},
        {R"([])", 3, 0},
        {R"([{"style":{"colspan":"2"}},{"style":{"colspan":1}}])", 3, 44},
        {R"([{"style":{"colspan":2}},{"style":{"colspan":2}}])", 3, 88},
        {R"([{"style":{"colspan":0}},{"style":{"colspan":"x"}}])", 1, 88},  // 0 spans count as 1
        {R"([{"style":{"colspan":-3}}])", 2, 44},  // as the bar lays it out: one column
        {R"("not a list")", 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DKUIToolkit::getWithFormButtonsBarHeight_buttonCol(json(c.buttons), c.columns), c.height)
            << c.buttons << " / " << c.columns;
}

TEST(ToolkitLayout, QueryFieldsAndColumnLengths) {
    struct QueryCase {
        const char* layout;
        bool has;
    };
    const QueryCase queries[] = {
        {R"({"item":[{"qmode":"0"},{"qmode":""},{}]})", false},
        {R"({"item":[{"qmode":"0"},{"qmode":"2"}]})", true},
        {R"({"item":[{"qmode":1}]})", true},
        {R"({"item":[{"qmode":"abc"}]})", false},
        {R"({"item":{"qmode":"1"}})", false},
        {R"({})", false},
    };
    // True only when some entry of an "item" array has a "qmode" that reads as a non-zero number.
    // "0", "", a missing "qmode" and "abc" all read false, and an "item" object is not searched.
    for (const QueryCase& c : queries) EXPECT_EQ(DKUIToolkit::hasQueryField(json(c.layout)), c.has) << c.layout;

    struct LengthCase {
        const char* field;
        int length;
    };
    // Per the cases: a "D" field is 20 and an "H" field is 10, since their labels stay under those
    // defaults. "T" is 15, or its "lng", with 50 reading as 20. "B" with "lng" 0 is 15, "C" is 14
    // and "I" is 18. Longer labels set the length, so 16 and 20 letters give 16 and 20. A field
    // without a type is 15.
    const LengthCase lengths[] = {
        {R"({"type":"D","lbl":"开始日期"})", 20},  // 12 bytes, default 20
        {R"({"type":"H","lbl":"状态"})", 10},      // 6 bytes, default 10
        {R"({"type":"T","lng":50})", 20},
        {R"({"type":"T","lng":"12"})", 12},
        {R"({"type":"T"})", 15},
        {R"({"type":"B","lng":0})", 15},
        {R"({"type":"C"})", 14},
        {R"({"type":"I"})", 18},
        {R"({"type":"Q","lbl":"abcdefghijklmnop"})", 16},
        {R"({"type":"3","lbl":"abcdefghijklmnopqrst"})", 20},
        {R"({"lbl":"x"})", 15},
    };
    for (const LengthCase& c : lengths)
        EXPECT_EQ(DKUIToolkit::getFieldLength(Value{{"fld", json(c.field)}}), c.length) << c.field;
}

TEST(ToolkitLayout, WidestTextOfAColumn) {
    const Value item = json(R"({"fld":{"name":"f","type":"T"}})");
    // With no rows the width is 10. Longer texts give larger widths, and a row without the field
    // does not reduce the widest one.
    EXPECT_EQ(DKUIToolkit::getMaxWidth_withAppItems(Value::array(), item), 10);
    const Value rows = json(R"([{"data":{"f":{"value":"ab"}}},{"data":{"f":{"value":"abcdef"}}},{"data":{}}])");
    const double wide = DKUIToolkit::getMaxWidth_withAppItems(rows, item);
    const double narrow = DKUIToolkit::getMaxWidth_withAppItems(json(R"([{"data":{"f":{"value":"ab"}}}])"), item);
    EXPECT_GT(narrow, 10);
    EXPECT_GT(wide, narrow);
}

TEST(ToolkitCopies, DeepCopyKeepsJsonValuesAndIsIndependent) {
    Value original = json(R"({"a":[1,2.5,"三",null,true],"b":{"c":{}}})");
    Value copy = DKUIToolkit::getObjectCopy(original);
    EXPECT_EQ(copy, original);
    // Adding a key deep inside the copy must leave the original's nested object empty. This shows
    // that nested containers are not shared.
    copy["b"]["c"]["d"] = 1;
    EXPECT_EQ(original["b"]["c"], Value::object());
}

TEST(ToolkitSheets, ButtonsBecomeASheetEndingWithCancel) {
    // Sheets left over from earlier tests are cleared first.
    ui::ActionSheet::removeAll();
    // Without a delegate, or with null buttons, no sheet is made.
    EXPECT_EQ(DKUIToolkit::actionSheet_withTag_withDelegate_withTitle(json(R"([{"lbl":"one"}])"), 3, {}, "选择操作"),
              nullptr);
    EXPECT_EQ(DKUIToolkit::actionSheet_withTag_withDelegate_withTitle(Value(), 3, {}, "选择操作"), nullptr);

    auto delegate = std::make_shared<ui::ActionSheetDelegate>();
    auto sheet = DKUIToolkit::actionSheet_withTag_withDelegate_withTitle(json(R"([{"lbl":"审核"},{"lbl":"退回"},{}])"), 7,
                                                                        delegate, "请选择明细操作");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "请选择明细操作");
    EXPECT_EQ(sheet->tag(), 7);
    EXPECT_EQ(sheet->delegate(), delegate);
    // Each button's "lbl" becomes a title, and a button without one gives "". "取消" is appended
    // last, so with three buttons it sits at index 3 and is the cancel button.
    ASSERT_EQ(sheet->numberOfButtons(), 4);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "审核");
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "退回");
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "");
    EXPECT_EQ(sheet->buttonTitleAtIndex(3), "取消");
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
}
