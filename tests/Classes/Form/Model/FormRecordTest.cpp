// The form model the edit, custom and view forms share: the merge of a reply into a copy of the
// layout, initial values, lookup labels and back-fills, formulas, the attachment codes, the
// required check, what a button sends, the view form's display edits and the custom form's data.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Classes/MainUI/UIController/Form/FormRecord.h"
#include "Classes/Core/DKUIToolkit.h"
#include "testing/Json.h"

namespace {

using base::Value;
using testing::json;

// A layout item of field `name` and type `type`; `extra` is merged into the item.
Value itemOf(const std::string& name, const std::string& type, const std::string& label = "",
             Value extra = Value::object()) {
    // The label falls back to the field name, so itemOf("f", "1") gives
    // {"fld":{"name":"f","type":"1","lbl":"f"}}, and missing-field messages can then show the
    // name.
    Value item{{"fld", {{"name", name}, {"type", type}, {"lbl", label.empty() ? name : label}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // Only "robj" is nested under "fld", where the form looks for a lookup's related object.
        // Every other extra key, such as "rqd", "v", "lpbf", "fd" or "lbls", sits beside "fld" on
        // the item itself.
        if (it.key() == "robj") item["fld"]["robj"] = it.value();
        else item[it.key()] = it.value();
    }
    return item;
}

// Every item lands in a single section with an empty label, so row r of section 0 is items[r]
// unless the merge hides or splits items.
Value layoutOf(const std::vector<Value>& items, Value extra = Value::object()) {
    Value layout{{"lbl", "订单"}, {"stn", Value::array({Value{{"lbl", ""}, {"item", Value(items)}}})}};
    // Extra keys such as "btn" and "csty" are set at the layout's top level and replace any key
    // already there.
    for (auto it = extra.begin(); it != extra.end(); ++it) layout[it.key()] = it.value();
    return layout;
}

// Walks the rows the form exposes rather than the layout. Hidden items never appear, and a split
// multi-file field shows up once per row.
std::vector<std::string> namesShown(const FormRecord& form) {
    std::vector<std::string> names;
    // The null check lets a row without an item be skipped instead of dereferenced.
    for (std::size_t s = 0; s < form.sectionCount(); ++s)
        for (std::size_t r = 0; r < form.rowCount(s); ++r)
            if (const Value* it = form.item(s, r)) names.push_back(base::textAt(it->at("fld"), "name"));
    return names;
}

// Returns the first shown row whose field has this name. A null result is how the tests tell that
// an item was hidden.
const Value* shownItem(const FormRecord& form, const std::string& name) {
    for (std::size_t s = 0; s < form.sectionCount(); ++s)
        for (std::size_t r = 0; r < form.rowCount(s); ++r)
            if (const Value* it = form.item(s, r); it && base::textAt(it->at("fld"), "name") == name) return it;
    return nullptr;
}

// Reads only the "data" member of what the form would send, which holds the field name -> entry
// map.
Value dataOf(const FormRecord& form) { return form.formData().at("data"); }

// Answers "getFormData" for related records from a table (robj + ":" + key -> reply) and keeps
// the requests.
struct FakeFetch {
    // Keys are robj + ":" + key, e.g. "Customer:k1", matching what the lambda below asks for.
    Value replies = Value::object();
    std::vector<std::string> asked;
    // The lambda captures this, so a FakeFetch must outlive every form it is handed to. Each test
    // declares the fetch before the form for that reason.
    FormLookupFetch fn() {
        return [this](const std::string& robj, const std::string& key) {
            // Every request is recorded, including ones with no reply. That lets a test see that a
            // lookup for an unknown key such as "k9" was still asked.
            asked.push_back(robj + ":" + key);
            const Value* r = base::member(replies, robj + ":" + key);
            // A key with no reply answers a null Value, which is the form's "no such record".
            return r ? *r : Value();
        };
    }
};

}  // namespace

// Table-driven over the reply flags of field "f". "v" hides, "r" marks read-only and "m" marks
// required. Field "g" has no entry and checks what the merge fills in.
TEST(FormRecordMerge, ReplyFlagsHideAndMarkItemsOnACopyOfTheLayout) {
    struct Case {
        const char* name;
        Value entry;  // the reply's entry of field "f"
        bool shown, readOnly, required;
    };
    // "r" wins over "m": a read-only field is never reported as required. Flags of the wrong type
    // and non-dictionary entries leave the item as laid out.
    const std::vector<Case> cases = {
        {"no flags", json(R"({"value":"a"})"), true, false, false},
        {"v false hides", json(R"({"value":"a","v":false})"), false, false, false},
        {"v as text 0 hides", json(R"({"v":"0"})"), false, false, false},
        {"v true shows", json(R"({"v":true})"), true, false, false},
        {"v null counts as absent", json(R"({"v":null})"), true, false, false},
        {"r true: read-only", json(R"({"r":true})"), true, true, false},
        {"m true: required", json(R"({"m":true})"), true, false, true},
        {"r and m: read-only, not required", json(R"({"r":true,"m":true})"), true, true, false},
        {"r false and m: required", json(R"({"r":false,"m":1})"), true, false, true},
        {"entry not a dictionary", json(R"("text")"), true, false, false},
        {"flags of the wrong type", json(R"({"v":[1],"r":{},"m":"maybe"})"), true, false, false},
    };
    for (const Case& c : cases) {
        // The layout is rebuilt for each case and compared after the merge, which proves the flags
        // went onto the form's own copy.
        const Value layout = layoutOf({itemOf("f", "1"), itemOf("g", "1")});
        FormRecord form;
        form.setFormLayout(layout);
        // The reply names only "f", so "g" must get a made-up entry {"value":""} and stay shown.
        form.applyReply(Value{{"data", {{"f", c.entry}}}});
        const Value* f = shownItem(form, "f");
        EXPECT_EQ(f != nullptr, c.shown) << c.name;
        if (f) {
            EXPECT_EQ(base::boolAt(*f, "rdy"), c.readOnly) << c.name;
            EXPECT_EQ(base::boolAt(*f, "rqd"), c.required) << c.name;
        }
        EXPECT_NE(shownItem(form, "g"), nullptr) << c.name;
        // Marking "rdy"/"rqd" or removing hidden items must not leak into the layout that was
        // handed over.
        EXPECT_EQ(form.formLayout(), layout) << c.name << ": the layout handed over is not changed";
        EXPECT_EQ(dataOf(form)["g"], json(R"({"value":""})")) << c.name << ": missing entry made";
    }
}

// Covers an empty object, text in "data", a top-level array and null. Each is treated as a reply
// with no entries and no buttons.
TEST(FormRecordMerge, AReplyWithoutDataOrOfAnotherShapeGivesEmptyEntries) {
    for (const Value& reply : {json(R"({})"), json(R"({"data":"x"})"), json(R"([1,2])"), Value()}) {
        FormRecord form;
        form.setFormLayout(layoutOf({itemOf("f", "1")}));
        form.applyReply(reply);
        // Each layout item still gets an empty {"value":""} entry, so later code can index the
        // data by every field name.
        EXPECT_EQ(dataOf(form), json(R"({"f":{"value":""}})")) << reply;
        // None of these replies make the form readable.
        EXPECT_FALSE(form.isReadable()) << reply;
        EXPECT_TRUE(form.buttons().empty());
        EXPECT_FALSE(form.rightButtonTitle());
    }
}

// Runs for both Edit and View kinds. In a View form the first reply would split "y" into two file
// rows and hide "f".
TEST(FormRecordMerge, EachReplyStartsFromAFreshLayout) {
    for (FormRecord::Kind kind : {FormRecord::Kind::Edit, FormRecord::Kind::View}) {
        FormRecord form(kind);
        form.setFormLayout(layoutOf({itemOf("f", "1"), itemOf("y", "Y")}));
        // This first reply hides "f", marks it required and gives "y" two files.
        form.applyReply(json(R"({"data":{"f":{"v":false,"m":true},"y":{"fi":[{"fname":"a"},{"fname":"b"}]}}})"));
        // The second reply carries no flags and no files. If the merge reused the first reply's
        // copy, "f" would stay hidden and "y" would still show as two rows.
        form.applyReply(json(R"({"data":{"f":{"value":"x"}}})"));
        EXPECT_EQ(namesShown(form), (std::vector<std::string>{"f", "y"})) << static_cast<int>(kind);
        // Dereferencing is safe only because the name check above showed "f" as a row. "rqd" must
        // be false again after the refresh.
        EXPECT_FALSE(base::boolAt(*shownItem(form, "f"), "rqd"));
    }
}

// A label is fetched only for lookup types ("3", "4" and "U" here) that have an "robj", a
// non-empty value and no non-empty "lbl". Each case records which fetches were made and which
// label resulted.
TEST(FormRecordMerge, LookupLabelsAreFetchedOnlyForLookupsWithoutOne) {
    struct Case {
        const char* name;
        Value item;
        Value entry;
        std::vector<std::string> asked;
        Value label;  // the entry's "lbl" after the merge (null: none)
    };
    // Passed as extra to itemOf, so it ends up as fld.robj.
    const Value robj = Value{{"robj", "Customer"}};
    const std::vector<Case> cases = {
        {"lookup without label", itemOf("c", "3", "", robj), json(R"({"value":"k1"})"), {"Customer:k1"}, "张三"},
        {"empty label", itemOf("c", "4", "", robj), json(R"({"value":"k1","lbl":""})"), {"Customer:k1"}, "张三"},
        {"multi lookup", itemOf("c", "U", "", robj), json(R"({"value":"k1"})"), {"Customer:k1"}, "张三"},
        {"label present", itemOf("c", "3", "", robj), json(R"({"value":"k1","lbl":"旧"})"), {}, "旧"},
        {"no value", itemOf("c", "3", "", robj), json(R"({"value":""})"), {}, Value()},
        {"no relation object", itemOf("c", "3"), json(R"({"value":"k1"})"), {}, Value()},
        {"not a lookup", itemOf("c", "1", "", robj), json(R"({"value":"k1"})"), {}, Value()},
        {"no such record", itemOf("c", "3", "", robj), json(R"({"value":"k9"})"), {"Customer:k9"}, Value()},
        {"reply without desc", itemOf("c", "3", "", robj), json(R"({"value":"k2"})"), {"Customer:k2"}, Value()},
    };
    // A fresh fetch and form per case keep the "asked" lists independent.
    for (const Case& c : cases) {
        FakeFetch fetch;
        // "k1" has a description; "k2" answers a record without "desc", so no label is set; "k9"
        // has no reply at all.
        fetch.replies = json(R"({"Customer:k1":{"desc":"张三"},"Customer:k2":{"data":{}}})");
        FormRecord form;
        form.setLookupFetch(fetch.fn());
        form.setFormLayout(layoutOf({c.item}));
        form.applyReply(Value{{"data", {{"c", c.entry}}}});
        EXPECT_EQ(fetch.asked, c.asked) << c.name;
        const Value data = dataOf(form);
        // A null pointer means the entry has no "lbl" key. The expected Value() covers both "never
        // set" and "fetched nothing".
        const Value* lbl = base::member(data["c"], "lbl");
        EXPECT_EQ(lbl ? *lbl : Value(), c.label) << c.name;
    }
}

// Initial values are a list of {"fld","value"} pairs. The merge applies them to its copy of the
// reply data and adds fields that neither the reply nor the layout has.
TEST(FormRecordInitialValues, SetValuesOnACopyAndAddTheRest) {
    const Value initial = json(R"([{"fld":"f1","value":"x"},{"fld":"zz","value":"y"},{"fld":"f1","value":"second"},
                                  {"fld":"novalue"},"junk",{"value":"no field"}])");
    // Kept to prove that setInitialValues and the merge leave the caller's list unchanged.
    const Value before = initial;
    FormRecord form;
    form.setInitialValues(initial);
    form.setFormLayout(layoutOf({itemOf("f1", "1"), itemOf("f2", "1")}));
    // "f1" has a reply value and label. It is a plain type "1" field, so its label is kept when
    // the initial value replaces "old".
    form.applyReply(json(R"({"data":{"f1":{"value":"old","lbl":"keep"}}})"));
    // Of the two "f1" pairs, the test expects the first ("x") in the data, not the later "second".
    EXPECT_EQ(dataOf(form)["f1"], json(R"({"value":"x","lbl":"keep"})"));
    EXPECT_EQ(dataOf(form)["zz"], json(R"({"value":"y"})"));
    // A pair without "value" still creates an entry, with an empty value.
    EXPECT_EQ(dataOf(form)["novalue"], json(R"({"value":""})"));
    // The text element "junk" and the pair without "fld" are skipped rather than stored under an
    // empty name.
    EXPECT_FALSE(dataOf(form).contains(""));
    EXPECT_EQ(initial, before) << "the action's own initial values are not flagged";
    EXPECT_EQ(form.initialValues(), before);

    // A refresh meets the initial values as they were handed over.
    form.applyReply(json(R"({"data":{}})"));
    // A second reply without those fields gets the same initial values again, so "zz" is re-added
    // and "f1" is overridden once more.
    EXPECT_EQ(dataOf(form)["zz"], json(R"({"value":"y"})"));
    EXPECT_EQ(dataOf(form)["f1"]["value"], "x");
}

// Shows an initial value on a lookup driving a fetch of its related record. "desc" becomes the
// label and "lpbf" pairs copy entries from the record's "data" (bf) into form fields (fld).
TEST(FormRecordInitialValues, ALookupValueFetchesItsDescriptionAndBackFillsLaterFields) {
    FakeFetch fetch;
    // "City:k3" is answered separately, because the back-filled "city" field is itself a lookup
    // whose label must be fetched.
    fetch.replies = json(R"({"Customer:c7":{"desc":"七号客户","data":{"addr":{"value":"北京"},"city":{"value":"k3"}}},
                             "City:k3":{"desc":"朝阳"}})");
    // The third back-fill names "none", which the related record lacks. That is how "phone" below
    // ends up with an empty entry.
    const Value customer = itemOf("cust", "3", "客户",
                                  json(R"({"robj":"Customer","lpbf":[{"bf":"addr","fld":"address"},
                                                                      {"bf":"city","fld":"city"},
                                                                      {"bf":"none","fld":"phone"}]})"));
    FormRecord form;
    form.setLookupFetch(fetch.fn());
    form.setInitialValues(json(R"([{"fld":"cust","value":"c7"}])"));
    form.setFormLayout(layoutOf({customer, itemOf("address", "1"), itemOf("city", "3", "", json(R"({"robj":"City"})")),
                                 itemOf("phone", "1")}));
    // The old label describes the record's old value, so it goes with it.
    form.applyReply(json(R"({"data":{"cust":{"value":"c1","lbl":"一号客户"},"address":{"value":"旧址"}}})"));
    const Value data = dataOf(form);
    EXPECT_EQ(data["cust"], json(R"({"value":"c7","lbl":"七号客户"})"));
    // The back-filled entry replaces the reply's own "address" entry entirely.
    EXPECT_EQ(data["address"], json(R"({"value":"北京"})"));
    EXPECT_EQ(data["city"], json(R"({"value":"k3","lbl":"朝阳"})"));
    // The field named by a missing back-fill gets an empty object, not {"value":""}.
    EXPECT_EQ(data["phone"], json(R"({})"));
    // Fetch order follows the chain: first the customer, then the city that its back-fill put on
    // the form.
    EXPECT_EQ(fetch.asked, (std::vector<std::string>{"Customer:c7", "City:k3"}));
}

// When the initial value already carries a label and the item has no "lpbf", nothing needs the
// related record, so no fetch is made.
TEST(FormRecordInitialValues, ALookupWithLabelAndNoBackFillsIsNotFetched) {
    FakeFetch fetch;
    FormRecord form;
    form.setLookupFetch(fetch.fn());
    form.setInitialValues(json(R"([{"fld":"cust","value":"c7"}])"));
    form.setFormLayout(layoutOf({itemOf("cust", "3", "", json(R"({"robj":"Customer"})"))}));
    form.applyReply(json(R"({"data":{"cust":{"value":"c7","lbl":"七号"}}})"));
    EXPECT_TRUE(fetch.asked.empty());
    EXPECT_EQ(dataOf(form)["cust"], json(R"({"value":"c7","lbl":"七号"})"));
}

// setLookupBackFill stores the given entry under the field. For a lookup field with no label, it
// fetches "desc" from the field's robj.
TEST(FormRecordBackFill, StoresTheEntryAndCompletesAnEmptyLookupLabel) {
    struct Case {
        const char* name;
        std::string field;
        Value given;
        Value stored;
    };
    // "k4" answers a record without "desc", and the stored label becomes "" rather than staying
    // null. An entry that is not a dictionary is stored as {}, and a field missing from the layout
    // is still stored.
    const std::vector<Case> cases = {
        {"lookup without label", "city", json(R"({"value":"k3"})"), json(R"({"value":"k3","lbl":"朝阳"})")},
        {"lookup with label", "city", json(R"({"value":"k3","lbl":"自带"})"), json(R"({"value":"k3","lbl":"自带"})")},
        {"related record without a description", "city", json(R"({"value":"k4","lbl":null})"),
         json(R"({"value":"k4","lbl":""})")},
        {"plain field", "address", json(R"({"value":"北京"})"), json(R"({"value":"北京"})")},
        {"not a dictionary", "address", json(R"("北京")"), json(R"({})")},
        {"field not on the form", "other", json(R"({"value":"1"})"), json(R"({"value":"1"})")},
    };
    for (const Case& c : cases) {
        FakeFetch fetch;
        // Both cities are answered in every case; only the case's given entry decides which one is
        // asked.
        fetch.replies = json(R"({"City:k3":{"desc":"朝阳"},"City:k4":{"key":"k4"}})");
        FormRecord form;
        form.setLookupFetch(fetch.fn());
        form.setFormLayout(layoutOf({itemOf("city", "3", "", json(R"({"robj":"City"})")), itemOf("address", "1")}));
        // An empty reply first, so the form has data entries to write into.
        form.applyReply(json(R"({"data":{}})"));
        form.setLookupBackFill(c.field, c.given);
        EXPECT_EQ(dataOf(form)[c.field], c.stored) << c.name;
    }
}

// Shows the editing calls writing straight into the form data, including fields that are not in
// the layout ("flag").
TEST(FormRecordBackFill, LookupWritesAndEditorsChangeTheFormData) {
    FormRecord form;
    form.setFormLayout(layoutOf({itemOf("cust", "3"), itemOf("kind", "H"), itemOf("n", "E")}));
    form.applyReply(json(R"({"data":{"kind":{"value":"1","lbl":"x"}}})"));

    // The fields are, in order: field name, its entry, its display entry (stored under "__" +
    // name) and further field writes applied with it, here replacing "kind".
    DKFieldWrite write{"cust", json(R"({"value":"k1,k2","lbl":"甲,乙"})"), json(R"({"value":"甲,乙"})"),
                             {{"kind", json(R"({"value":"a,b","lbl":"x"})")}}};
    form.writeField(write);
    // Only the display twin "__kind" changes; the "kind" entry written above keeps its value and
    // label.
    form.setDisplayEntry("kind", "第一类");
    // A switch set to true is stored as the text "1".
    form.setSwitchValue("flag", true);
    form.setFieldValue("n", "12.5");
    // autoBackFill reports whether the field exists. Here it overwrites the "12.5" just set, which
    // is why "n" ends as "7".
    EXPECT_TRUE(form.autoBackFill("n", "7"));
    // An unknown field returns false and adds no entry, as the full comparison below shows.
    EXPECT_FALSE(form.autoBackFill("absent", "7"));

    EXPECT_EQ(dataOf(form), json(R"({"cust":{"value":"k1,k2","lbl":"甲,乙"},"__cust":{"value":"甲,乙"},
                                      "kind":{"value":"a,b","lbl":"x"},"__kind":{"value":"第一类"},
                                      "flag":{"value":"1"},"n":{"value":"7"}})"));
}

// Options of type "L" come from the reply's "so" map. The merge turns the options marked "s" into
// the entry's value and label, replacing the reply's "m".
TEST(FormRecordDisplay, RowsShowTheRecordsOwnOptionsWithoutWritingIntoIt) {
    // The record's own options mark the chosen ones "s"; two of them have pictures.
    const Value reply = json(R"({"data":{"n":{"value":"m"},"k":{"value":"x"}},
        "so":{"n":{"list":[{"v":"s","t":"门店","icon":"7.png","s":true},{"v":"t","t":"电话","icon":"8.png","s":true},
                           {"v":"m","t":"短信"}]}}})");
    FormRecord form;
    form.setFormLayout(layoutOf({itemOf("n", "L"), itemOf("k", "1")}));
    form.applyReply(reply);
    // The marks are the choice the reply means: value and label, the labels alone.
    EXPECT_EQ(dataOf(form)["n"], json(R"({"value":"s,t","lbl":"门店,电话"})"));

    // Snapshot to prove that displayText is read-only.
    const Value before = form.formData();
    // The label list, then "::", then the icons of the chosen options, each part comma-joined.
    EXPECT_EQ(form.displayText(*shownItem(form, "n")), "门店,电话::7.png,8.png");
    // A field without options shows its plain value.
    EXPECT_EQ(form.displayText(*shownItem(form, "k")), "x");
    EXPECT_EQ(form.formData(), before) << "drawing the rows changes nothing that is sent";

    // An editor's choice moves the marks; the rows show it and the label stays the labels.
    form.writeField(DKFieldWrite{"n", json(R"({"value":"t,m","lbl":"电话,短信"})"), Value(), {}});
    EXPECT_EQ(form.displayText(*shownItem(form, "n")), "电话,短信::8.png");
    EXPECT_EQ(dataOf(form)["n"], json(R"({"value":"t,m","lbl":"电话,短信"})"));
}

// setFormulaData takes semicolon-separated "name" and "value" texts and pairs them by position.
// Each named entry is replaced by a bare {"value":...}, dropping its "lbl" or "fi".
TEST(FormRecordFormula, ReplacesTheNamedEntriesByTheirNewValues) {
    struct Case {
        const char* name;
        Value reply;
        bool applied;
        Value data;
    };
    // Entry "a" has a label and "b" has a file list, so the cases can show whether an entry was
    // replaced wholesale.
    const Value start = json(R"({"a":{"value":"0","lbl":"L"},"b":{"value":"0","fi":[]},"c":{"value":"0"}})");
    // Surplus values are ignored, names without a value keep their entries, and empty names still
    // use up a position. So ";d;" paired with "1;2;3" gives d the "2". Any missing or non-text
    // name or value returns false and leaves the data as it started.
    const std::vector<Case> cases = {
        {"two names, two values", json(R"({"name":"a;b","value":"1;2"})"), true,
         json(R"({"a":{"value":"1"},"b":{"value":"2"},"c":{"value":"0"}})")},
        {"fewer values: later names keep their entries", json(R"({"name":"a;b;c","value":"1"})"), true,
         json(R"({"a":{"value":"1"},"b":{"value":"0","fi":[]},"c":{"value":"0"}})")},
        {"more values than names", json(R"({"name":"c","value":"5;6;7"})"), true,
         json(R"({"a":{"value":"0","lbl":"L"},"b":{"value":"0","fi":[]},"c":{"value":"5"}})")},
        {"an empty value is a value", json(R"({"name":"a","value":""})"), true,
         json(R"({"a":{"value":""},"b":{"value":"0","fi":[]},"c":{"value":"0"}})")},
        {"empty names skipped, new names added", json(R"({"name":";d;","value":"1;2;3"})"), true,
         json(R"({"a":{"value":"0","lbl":"L"},"b":{"value":"0","fi":[]},"c":{"value":"0"},"d":{"value":"2"}})")},
        {"no value", json(R"({"name":"a"})"), false, start},
        {"no name", json(R"({"value":"1"})"), false, start},
        {"name not a text", json(R"({"name":["a"],"value":"1"})"), false, start},
        {"value a number", json(R"({"name":"a","value":1})"), false, start},
        {"not a dictionary", json(R"("a;1")"), false, start},
    };
    for (const Case& c : cases) {
        FormRecord form;
        // An empty layout: the entries come only from the reply, showing that data for fields not
        // in the layout is still kept and replaced.
        form.setFormLayout(layoutOf({}));
        form.applyReply(Value{{"data", start}});
        EXPECT_EQ(form.setFormulaData(c.reply), c.applied) << c.name;
        EXPECT_EQ(dataOf(form), c.data) << c.name;
    }
}

// formulaParameters needs a "lookup" in the control's style. Without one, or without a style at
// all, it answers null.
TEST(FormRecordFormula, ParametersComeFromTheControlsStyle) {
    FormRecord form;
    form.setDataObjectName("Order");
    form.setFormLayout(layoutOf({itemOf("a", "1")}));
    form.applyReply(json(R"({"data":{"a":{"value":"1"}}})"));
    // "action" becomes "sid", "lookup" becomes "lookupBack", and the whole current form data goes
    // along.
    EXPECT_EQ(form.formulaParameters(json(R"({"lookup":"a,b","action":"calcTotal"})")),
              (Value{{"sid", "calcTotal"}, {"lookupBack", "a,b"}, {"dataObjectName", "Order"},
                     {"formData", form.formData()}}));
    EXPECT_TRUE(form.formulaParameters(json(R"({"action":"calcTotal"})")).is_null());
    EXPECT_TRUE(form.formulaParameters(Value()).is_null());
    // The action a formula runs is fixed, independent of any form.
    EXPECT_EQ(FormRecord::formulaAction(), json(R"({"actionType":"calc"})"));
}

// The required check by field type. "1" is text, "E" a number, "J" and "S" single files, "Y" a
// file list. A null entry means the reply has no entry for the field.
TEST(FormRecordRequired, ReportsEmptyFieldsByTypeAndFileState) {
    struct Case {
        const char* name;
        std::string type;
        Value entry;  // null: no entry
        bool missing;
    };
    // A numeric 0 counts as filled. A file counts as present through "lcn" or an upload opt "A",
    // but not through a delete opt "D" or an empty {}. In a list, entries whose "state" is "del"
    // or "addDel" do not count, and non-dictionary entries count as absent.
    const std::vector<Case> cases = {
        {"text filled", "1", json(R"({"value":"x"})"), false},
        {"text empty", "1", json(R"({"value":""})"), true},
        {"text without value", "1", json(R"({"lbl":"x"})"), true},
        {"number zero is a value", "E", json(R"({"value":0})"), false},
        {"file from the server", "J", json(R"({"fi":[{"fname":"a.pdf","lcn":"l"}]})"), false},
        {"file uploaded here", "S", json(R"({"fi":[{"fname":"1.jpeg","lcn":"t","opt":"A"}]})"), false},
        {"file deleted here", "S", json(R"({"fi":[{"fname":"","lcn":"l","opt":"D"}]})"), true},
        {"never had a file", "J", json(R"({"value":""})"), true},
        {"tapped, nothing attached", "J", json(R"({"fi":[{}]})"), true},
        {"empty file list", "Y", json(R"({"fi":[]})"), true},
        {"all files deleted", "Y", json(R"({"fi":[{"fname":"a","state":"del"},{"fname":"b","state":"addDel"}]})"),
         true},
        {"one file left", "Y", json(R"({"fi":[{"fname":"a","state":"del"},{"fname":"b","state":"normal"}]})"),
         false},
        {"broken file entries", "Y", json(R"({"fi":["a",7,null]})"), true},
        {"file list not a list", "Y", json(R"({"fi":"a.pdf"})"), true},
    };
    for (const Case& c : cases) {
        FormRecord form;
        // The label "附件" is what a missing "f" must report.
        Value item = itemOf("f", c.type, "附件");
        item["rqd"] = true;
        // "ok" is a filled required field, so a missing "f" is the only label that can be
        // reported.
        form.setFormLayout(layoutOf({itemOf("ok", "1", "名称", json(R"({"rqd":true})")), item}));
        Value data{{"ok", {{"value", "1"}}}};
        if (!c.entry.is_null()) data["f"] = c.entry;
        form.applyReply(Value{{"data", data}});
        EXPECT_EQ(form.missingRequiredLabels(),
                  c.missing ? std::vector<std::string>{"附件"} : std::vector<std::string>{})
            << c.name;
        // isFormVaild is expected to be exactly "no labels missing".
        EXPECT_EQ(form.isFormVaild(), !c.missing) << c.name;
    }
}

// Required flags here come from the reply's "m" rather than the layout, and "b" is filled. The
// result is the first and third labels, in layout order.
TEST(FormRecordRequired, TheMessageListsLabelsInLayoutOrder) {
    FormRecord form;
    form.setFormLayout(layoutOf({itemOf("a", "1", "名称"), itemOf("b", "1", "数量"), itemOf("c", "1", "备注")}));
    form.applyReply(json(R"({"data":{"a":{"m":true},"b":{"m":true,"value":"3"},"c":{"m":true}}})"));
    const auto missing = form.missingRequiredLabels();
    EXPECT_EQ(missing, (std::vector<std::string>{"名称", "备注"}));
    // The message is a fixed header line followed by the labels joined with commas.
    EXPECT_EQ(FormRecord::requiredMessage(missing), "下列域必须输入:\n名称,备注");
}

// dataBeforeCommit turns the UI's file "state" marks into the server's "opt" codes on a copy. For
// lists, "add" becomes opt "A", "normal" drops the state, and "del" clears fname and sets opt "D".
// "addDel" files are removed, and "fi" goes away when nothing is left.
TEST(FormRecordCommit, AttachmentStatesBecomeOperationCodes) {
    struct Case {
        const char* name;
        std::string type;
        Value entry;
        Value sent;
    };
    // Single-file types ("J", "S") drop a lone entry that is empty, lacks "lcn" or is not a
    // dictionary, and pass already-coded entries through. Two entries, non-dictionary list
    // members, unknown states and non-file types are sent as they came.
    const std::vector<Case> cases = {
        {"added", "Y", json(R"({"fi":[{"fname":"a","lcn":"t","state":"add"}]})"),
         json(R"({"fi":[{"fname":"a","lcn":"t","opt":"A"}]})")},
        {"normal", "Y", json(R"({"fi":[{"fname":"a","lcn":"l","state":"normal"}]})"),
         json(R"({"fi":[{"fname":"a","lcn":"l"}]})")},
        {"deleted", "Y", json(R"({"fi":[{"fname":"a","lcn":"l","state":"del"}]})"),
         json(R"({"fi":[{"fname":"","lcn":"l","opt":"D"}]})")},
        {"added then deleted", "Y",
         json(R"({"fi":[{"fname":"a","state":"addDel"},{"fname":"b","lcn":"l"}]})"),
         json(R"({"fi":[{"fname":"b","lcn":"l"}]})")},
        {"only added then deleted", "Y", json(R"({"value":"","fi":[{"fname":"a","state":"addDel"}]})"),
         json(R"({"value":""})")},
        {"empty list", "Y", json(R"({"fi":[]})"), json(R"({})")},
        {"broken entries kept as they came", "Y", json(R"({"fi":["x",{"fname":"a","state":"add"},3]})"),
         json(R"({"fi":["x",{"fname":"a","opt":"A"},3]})")},
        {"unknown state kept", "Y", json(R"({"fi":[{"fname":"a","state":"odd"}]})"),
         json(R"({"fi":[{"fname":"a","state":"odd"}]})")},
        {"list not a list", "Y", json(R"({"fi":"a"})"), json(R"({"fi":"a"})")},
        {"single: nothing attached", "J", json(R"({"fi":[{}]})"), json(R"({})")},
        {"single: no location", "S", json(R"({"fi":[{"fname":"a"}]})"), json(R"({})")},
        {"single: not a dictionary", "S", json(R"({"fi":[5]})"), json(R"({})")},
        {"single: uploaded", "S", json(R"({"fi":[{"fname":"1.jpeg","lcn":"t","opt":"A"}]})"),
         json(R"({"fi":[{"fname":"1.jpeg","lcn":"t","opt":"A"}]})")},
        {"single: deleted", "J", json(R"({"fi":[{"fname":"","lcn":"l","opt":"D"}]})"),
         json(R"({"fi":[{"fname":"","lcn":"l","opt":"D"}]})")},
        {"single: two entries left alone", "J", json(R"({"fi":[{},{}]})"), json(R"({"fi":[{},{}]})")},
        {"other types untouched", "1", json(R"({"fi":[{"state":"add"}]})"), json(R"({"fi":[{"state":"add"}]})")},
    };
    for (const Case& c : cases) {
        FormRecord form;
        form.setFormLayout(layoutOf({itemOf("f", c.type)}));
        form.applyReply(Value{{"data", {{"f", c.entry}}}});
        std::string error;
        // The error text is an out-parameter, and it must stay empty for every case.
        const Value sent = form.dataBeforeCommit(&error);
        EXPECT_EQ(error, "") << c.name;
        EXPECT_EQ(sent["data"]["f"], c.sent) << c.name;
        // The stored entry keeps its "state" marks, so a failed send can be retried from the same
        // state.
        EXPECT_EQ(dataOf(form)["f"], c.entry) << c.name << ": the record keeps its marks";
    }
}

// singleFile reads a single-file field's one entry. setUploadedFile and setFileDeleted rewrite it
// with opt "A" or "D", keeping the file's other keys such as "id".
TEST(FormRecordCommit, TheSingleFileIsTheRecordsOwnAndOtherShapesAreLeftAlone) {
    struct Case {
        const char* name;
        const char* entry;     // the field's entry in the reply; null: none
        const char* file;      // what singleFile reads; null: nothing
        const char* uploaded;  // the field's entry after an upload
        const char* deleted;   // the field's entry after a delete instead
    } cases[] = {
        {"no entry", nullptr, "{}", R"({"value":"","fi":[{"fname":"1.jpeg","lcn":"tmp/9","opt":"A"}]})",
         R"({"value":"","fi":[{"fname":"","opt":"D"}]})"},
        {"no files", R"({"df":"ds1"})", "{}", R"({"df":"ds1","fi":[{"fname":"1.jpeg","lcn":"tmp/9","opt":"A"}]})",
         R"({"df":"ds1","fi":[{"fname":"","opt":"D"}]})"},
        {"a server file, its keys kept", R"({"fi":[{"fname":"a","lcn":"l","id":3}]})", R"({"fname":"a","lcn":"l","id":3})",
         R"({"fi":[{"fname":"1.jpeg","lcn":"tmp/9","opt":"A","id":3}]})", R"({"fi":[{"fname":"","lcn":"l","opt":"D","id":3}]})"},
        {"files not a list", R"({"fi":"broken"})", nullptr, R"({"fi":"broken"})", R"({"fi":"broken"})"},
        {"the file not a dictionary", R"({"fi":[5]})", nullptr, R"({"fi":[5]})", R"({"fi":[5]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form for each action, so the upload and delete results both start from the reply
        // and not from each other.
        auto open = [&] {
            FormRecord form;
            form.setFormLayout(layoutOf({itemOf("pic", "S")}));
            form.applyReply(c.entry ? Value{{"data", {{"pic", json(c.entry)}}}} : json(R"({"data":{}})"));
            return form;
        };
        FormRecord uploaded = open();
        // The upload adds fname, lcn "tmp/9" and opt "A". The delete sets fname "" and opt "D" but
        // keeps a server "lcn", which is how the server knows which file to remove.
        const auto file = uploaded.singleFile("pic");
        EXPECT_EQ(file.has_value(), c.file != nullptr);
        if (file && c.file) {
            EXPECT_EQ(*file, json(c.file));
        }
        // The return value reports whether the write happened; it is true exactly when singleFile
        // found something.
        EXPECT_EQ(uploaded.setUploadedFile("pic", "1.jpeg", "tmp/9"), c.file != nullptr);
        EXPECT_EQ(dataOf(uploaded)["pic"], json(c.uploaded));
        FormRecord deleted = open();
        EXPECT_EQ(deleted.setFileDeleted("pic"), c.file != nullptr);
        EXPECT_EQ(dataOf(deleted)["pic"], json(c.deleted));
    }
}

// Buttons are configured in the layout's "btn" and enabled by the reply's "btn" by id, but only
// with a "url". Configured buttons whose style location is "W" go to the bar instead of the button
// list.
TEST(FormRecordButtons, TheRecordsButtonsSplitBetweenTheBarAndTheNavigationButton) {
    // "save" asks for the check ("pck") and "del" has a confirm text. The three "W" buttons belong
    // to the bar.
    const Value cfg = json(R"([{"id":"save","lbl":"保存","pck":true},{"id":"del","lbl":"删除","cfmi":"删除吗?"},
                               {"id":"w1","lbl":"提交","style":{"button_location":"W"}},
                               {"id":"w2","lbl":"退回","style":{"button_location":"W"}},
                               {"id":"w3","lbl":"转交","style":{"button_location":"W"}}])");
    struct Case {
        const char* name;
        Value enabled;
        std::optional<std::string> right;
        int bar;
    };
    // The right button title is the enabled button's label when there is one and a fixed title
    // when there are several. The expected bar heights fit 44 for each row of two columns: three
    // bar buttons take two rows (88), one takes a single row (44).
    const std::vector<Case> cases = {
        {"none", json(R"([])"), std::nullopt, 0},
        {"one", json(R"([{"id":"save","url":{}}])"), "保存", 0},
        {"without url", json(R"([{"id":"save"}])"), std::nullopt, 0},
        {"not configured", json(R"([{"id":"print","url":{}}])"), std::nullopt, 0},
        {"two", json(R"([{"id":"del","url":{}},{"id":"save","url":{}}])"), "操作", 0},
        {"bar only", json(R"([{"id":"w1","url":{}},{"id":"w2","url":{}},{"id":"w3","url":{}}])"), std::nullopt, 88},
        {"bar and one", json(R"([{"id":"w1","url":{}},{"id":"save","url":{}}])"), "保存", 44},
        {"buttons not a list", json(R"({"id":"save"})"), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        FormRecord form;
        // The column count comes from the layout's "csty", set here to two, which the bar heights
        // depend on.
        form.setFormLayout(layoutOf({}, Value{{"btn", cfg}, {"csty", {{"button_col", 2}}}}));
        form.applyReply(Value{{"data", Value::object()}, {"btn", c.enabled}});
        EXPECT_EQ(form.rightButtonTitle(), c.right) << c.name;
        EXPECT_EQ(form.withFormButtonsBarHeight(), c.bar) << c.name;
        // No bar button may also appear among the ordinary buttons.
        for (const Value& b : form.buttons()) {
            const Value* style = base::dictAt(b, "style");
            EXPECT_FALSE(style && base::textAt(*style, "button_location") == "W") << c.name;
        }
    }
}

TEST(FormRecordButtons, ButtonColumnsComeFromTheLayout) {
    // A missing "csty" gives 1 and numeric text is read, so "9" is cut to 3. Zero, negative or
    // non-dictionary styles give 1.
    const std::vector<std::pair<Value, int>> cases = {
        {Value::object(), 1}, {json(R"({"csty":{"button_col":2}})"), 2}, {json(R"({"csty":{"button_col":"9"}})"), 3},
        {json(R"({"csty":{"button_col":0}})"), 1}, {json(R"({"csty":{"button_col":-4}})"), 1},
        {json(R"({"csty":"x"})"), 1}};
    for (const auto& [extra, col] : cases) {
        FormRecord form;
        form.setFormLayout(layoutOf({}, extra));
        EXPECT_EQ(form.buttonCol(), col) << extra;
    }
}

// pressButton either refuses with the missing labels or returns what to run. The parameters carry
// a converted copy of the form data, and the record keeps its own data.
TEST(FormRecordButtons, APressSendsTheFormDataOrStopsWithItsReason) {
    const Value item = itemOf("name", "1", "名称", json(R"({"rqd":true})"));
    // "save" asks for the required check and has a confirm text. "draft" has neither the check nor
    // a non-empty confirm text.
    const Value save = json(R"({"id":"save","url":{"actionType":"save"},"pck":true,"cfmi":"保存吗?"})");
    const Value draft = json(R"({"id":"draft","url":{"actionType":"save"},"cfmi":""})");
    {
        FormRecord form;
        form.setDataObjectName("Order");
        form.setFormLayout(layoutOf({item, itemOf("y", "Y")}));
        form.applyReply(json(R"({"data":{"y":{"fi":[{"fname":"a","lcn":"t","state":"add"}]}}})"));
        const Value before = form.formData();
        FormButtonPress press = form.pressButton(save);
        // "name" is required and has no value, so the press stops before anything is converted.
        EXPECT_EQ(press.outcome, FormButtonPress::Outcome::FieldsMissing);
        EXPECT_EQ(press.missingLabels, std::vector<std::string>{"名称"});
        EXPECT_EQ(form.formData(), before) << "a refused press leaves the files as the user left them";

        press = form.pressButton(draft);  // no check asked for
        EXPECT_EQ(press.outcome, FormButtonPress::Outcome::Run);
        EXPECT_EQ(press.url, json(R"({"actionType":"save"})"));
        // An empty "cfmi" means no confirmation, not an empty one.
        EXPECT_FALSE(press.confirmText.has_value());
        EXPECT_EQ(press.parameters["buttonType"], "edit_form");
        EXPECT_EQ(press.parameters["dataObjectName"], "Order");
        EXPECT_EQ(press.parameters["buttonId"], "draft");
        // The sent copy went through the commit conversion: state "add" became opt "A".
        EXPECT_EQ(press.parameters["formData"]["data"]["y"], json(R"({"fi":[{"fname":"a","lcn":"t","opt":"A"}]})"));
        EXPECT_EQ(form.formData(), before) << "the copy sent is converted, the record keeps its marks";

        // Once the required field is filled, the checked button runs and carries its confirm text.
        form.setFieldValue("name", "甲");
        press = form.pressButton(save);
        EXPECT_EQ(press.outcome, FormButtonPress::Outcome::Run);
        EXPECT_EQ(press.confirmText, "保存吗?");
    }
    {
        // View forms skip the required check and the file conversion.
        FormRecord form(FormRecord::Kind::View);
        form.setDataObjectName("Order");
        form.setFormLayout(layoutOf({item, itemOf("y", "Y")}));
        const Value reply = json(R"({"data":{"y":{"fi":[{"fname":"a","state":"add"}]}}})");
        form.applyReply(reply);
        const FormButtonPress press = form.pressButton(save);
        EXPECT_EQ(press.outcome, FormButtonPress::Outcome::Run) << "a view form checks nothing";
        EXPECT_EQ(press.parameters["buttonType"], "view_form");
        Value sent = reply;
        // The only change from the reply is the empty entry the merge creates for the layout's
        // "name".
        sent["data"]["name"] = json(R"({"value":""})");
        EXPECT_EQ(press.parameters["formData"], sent) << "sent as merged, the attachment states untouched";
    }
}

// In a View form a "Y" field with files becomes one row per file, each renamed ":copy:files" and
// typed "J". An item with no value and a "lbls" of 2 is dropped, and items hidden by "v" go as
// usual.
TEST(FormRecordView, MultiFileFieldsBecomeOneRowPerFileAndEmptyUnlabelledRowsGo) {
    FormRecord form(FormRecord::Kind::View);
    form.setFormLayout(layoutOf({itemOf("files", "Y", "附件"), itemOf("none", "Y", "无附件"),
                                 itemOf("hidden", "1", "", json(R"({"lbls":2})")),
                                 itemOf("shown", "1", "", json(R"({"lbls":"2"})")), itemOf("gone", "1")}));
    const Value reply = json(R"({"data":{"files":{"df":"d","fi":[{"fname":"a"},{"fname":"b"},{"fname":"c"}]},
                                          "shown":{"value":"有字"},"gone":{"v":false,"r":true}}})");
    form.applyReply(reply);
    // "none" has no files and stays one row. "hidden" is dropped and "gone" is hidden by
    // "v":false, leaving five rows.
    EXPECT_EQ(namesShown(form), (std::vector<std::string>{":copy:files", ":copy:files", ":copy:files", "none",
                                                          "shown"}));
    std::vector<std::string> labels;
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(DKUIToolkit::getFieldType(*form.item(0, r)), "J");
        labels.push_back(DKUIToolkit::getFieldLabel(*form.item(0, r)));
    }
    // Only the first file row keeps the field's label; the rest show none.
    EXPECT_EQ(labels, (std::vector<std::string>{"附件", "", ""}));
    // Each file's row shows its own file and opens an entry of that file alone.
    EXPECT_EQ(form.rowEntry(0, 1), json(R"({"df":"d","fi":[{"fname":"b"}]})"));
    EXPECT_EQ(form.rowText(0, 2), "c");
    EXPECT_EQ(form.rowText(0, 4), "有字");
    // "none" never had an entry in the reply, so its row reads the empty one the merge made.
    EXPECT_EQ(form.rowEntry(0, 3), json(R"({"value":""})"));
    // formData stays the reply plus empty entries for "none" and "hidden", with no split rows and
    // no "gone" flags written into it.
    EXPECT_EQ(form.formData(), [&] {
        Value v = reply;
        v["data"]["none"] = json(R"({"value":""})");
        v["data"]["hidden"] = json(R"({"value":""})");
        return v;
    }()) << "the form data keeps the multi-file entry; no read-only marks are merged";
    // With nothing set, the request sends empty names and key and "e" as "0".
    EXPECT_EQ(form.dataRequest(), (Value{{"dto", ""}, {"layout", ""}, {"key", ""}, {"e", "0"}}));
}

// Sub-lists ("slc") take their rows from the reply's "sdata" under their "dto". Columns are the
// items marked "v":true. List buttons come from the layout's "btn", and row buttons from "dbtn",
// each enabled by the matching reply entries.
TEST(FormRecordView, SubListsGiveTheirRowsColumnsAndButtons) {
    const Value layout = json(R"({"lbl":"订单","stn":[],"slc":[
        {"lbl":"明细","dto":"Line","item":[{"fld":{"name":"p","type":"1"},"v":true},{"fld":{"name":"q","type":"1"}}],
         "btn":[{"id":"add","lbl":"新增"}],
         "dbtn":[{"id":"open","lbl":"打开"}]},
        {"lbl":"空","dto":"None"}]})");
    FormRecord form(FormRecord::Kind::View);
    form.setFormLayout(layout);
    form.applyReply(json(R"({"data":{},"sdata":{"Line":{"rl":[{"key":"1","btn":[{"id":"open","url":{}}]},{"key":"2"}],
                                                       "btn":[{"id":"add","url":{},"comfirm":true,"comfirmString":"新增吗?"}]}}})"));
    // This layout has no "style", so it is not tabbed.
    EXPECT_FALSE(form.isTabStyle());
    ASSERT_EQ(form.subListCount(), 2u);
    EXPECT_EQ(form.subListRows(0).size(), 2u);
    // The second sub-list's "dto" has no "sdata", so it has no rows; an index past the end does
    // the same.
    EXPECT_TRUE(form.subListRows(1).empty());
    EXPECT_EQ(form.subListRows(7).size(), 0u);
    const Value columns = form.subListColumns(0);
    // Only "p" has "v":true, so only it is a column.
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0]["fld"]["name"], "p");
    const Value buttons = form.subListButtons(0);
    ASSERT_EQ(buttons.size(), 1u);
    // The confirm text comes from the reply button's "comfirmString".
    EXPECT_EQ(FormRecord::subListConfirmText(buttons[0]), "新增吗?");
    // Sub-list button parameters name the sub-list's dto, and "formData" is that dto's "sdata"
    // part rather than the whole form.
    EXPECT_EQ(form.subListButtonParameters(0, buttons[0]),
              (Value{{"buttonId", "add"}, {"buttonType", "list_form"}, {"dataObjectName", "Line"},
                     {"formData", form.formData()["sdata"]["Line"]}}));
    // Only the first row's reply entry enables "open".
    EXPECT_EQ(form.rowButtons(0, form.subListRows(0)[0]).size(), 1u);
    EXPECT_TRUE(form.rowButtons(0, form.subListRows(0)[1]).empty());
    EXPECT_TRUE(form.subListButtons(1).empty());
}

// In a View form the bar buttons are kept from the first reply, while the right button follows
// each reply.
TEST(FormRecordView, TheBarKeepsTheButtonsOfTheFirstReply) {
    FormRecord form(FormRecord::Kind::View);
    form.setFormLayout(layoutOf({}, json(R"({"btn":[{"id":"w","lbl":"W","style":{"button_location":"W"}},
                                                      {"id":"a","lbl":"A"},{"id":"b","lbl":"B"}]})")));
    form.applyReply(json(R"({"btn":[{"id":"w","url":{}},{"id":"a","url":{}},{"id":"b","url":{}}]})"));
    // Only "w" is a bar button; "a" and "b" together get the combined title.
    EXPECT_EQ(form.withFormButtons().size(), 1u);
    EXPECT_EQ(form.rightButtonTitle(), "操作");
    // A later reply that no longer enables "w" leaves the bar as it was.
    form.applyReply(json(R"({"btn":[{"id":"a","url":{}}]})"));
    EXPECT_EQ(form.withFormButtons().size(), 1u);
    EXPECT_EQ(form.rightButtonTitle(), "A");
}

// Tab style needs "style" "1" and more than one section. A View form with sub-lists is not tabbed,
// and a Custom form never is.
TEST(FormRecordView, TabStyleNeedsSeveralSectionsAndNoSubLists) {
    const Value two = json(R"({"style":"1","stn":[{"lbl":"一","item":[]},{"lbl":"二"}]})");
    const Value one = json(R"({"style":"1","stn":[{"lbl":"一","item":[]}]})");
    Value withSub = two;
    withSub["slc"] = json(R"([{"dto":"x"}])");
    const std::vector<std::tuple<FormRecord::Kind, Value, bool>> cases = {
        {FormRecord::Kind::Edit, two, true},  {FormRecord::Kind::Edit, one, false},
        {FormRecord::Kind::View, two, true},  {FormRecord::Kind::View, withSub, false},
        {FormRecord::Kind::Custom, two, false}};
    for (const auto& [kind, layout, tab] : cases) {
        FormRecord form(kind);
        form.setFormLayout(layout);
        EXPECT_EQ(form.isTabStyle(), tab) << layout;
        // Section 1 exists in most cases but has no "item"; in the one-section layout it does not
        // exist. Both count zero rows.
        EXPECT_EQ(form.rowCount(1), 0u) << "a section without items has no rows";
    }
}

// A Custom form builds its data with constructFormData from the layout instead of a reply. Each
// item's "fd" is its default, initial values and back-fills still apply, and "dto" and "layout"
// are the custom id.
TEST(FormRecordCustom, DataComesFromTheLayoutAndHiddenItemsStillSend) {
    FakeFetch fetch;
    fetch.replies = json(R"({"Customer:c7":{"desc":"七号","data":{"a":{"value":"北京"}}}})");
    const Value layout = layoutOf(
        {itemOf("cust", "3", "客户", json(R"({"v":true,"robj":"Customer","lpbf":[{"bf":"a","fld":"addr"}]})")),
         itemOf("shown", "1", "", json(R"({"v":true,"fd":{"value":"1","lbl":"一"}})")),
         itemOf("hiddenFd", "1", "", json(R"({"v":false,"fd":{"value":"9"}})")), itemOf("noV", "1"),
         itemOf("addr", "1", "", json(R"({"v":true,"fd":{"value":"默认"}})"))},
        json(R"({"btn":[{"id":"go","lbl":"提交","url":{}},{"id":"w","style":{"button_location":"W"}},"junk"]})"));
    FormRecord form(FormRecord::Kind::Custom);
    form.setLookupFetch(fetch.fn());
    form.setCustomId("cf1");
    form.setInitialValues(json(R"([{"fld":"cust","value":"c7"}])"));
    form.setFormLayout(layout);
    // Must follow setFormLayout, setInitialValues and setLookupFetch, because it reads all three.
    form.constructFormData();
    // "hiddenFd" and "noV" are not shown but are still in the data. "addr" takes the back-filled
    // "北京" over its "fd" default.
    EXPECT_EQ(form.formData(), json(R"({"dto":"cf1","layout":"cf1","data":{
        "cust":{"value":"c7","lbl":"七号"},"shown":{"value":"1","lbl":"一"},"hiddenFd":{"value":"9"},
        "noV":{"value":""},"addr":{"value":"北京"}}})"))
        << "a back-filled entry is kept over the item's default";
    // Only items with "v":true are rows here; "noV" has no "v" and is not shown.
    EXPECT_EQ(namesShown(form), (std::vector<std::string>{"cust", "shown", "addr"}));
    EXPECT_EQ(form.formLayout(), layout);
    // Custom buttons need no reply to enable them.
    EXPECT_EQ(form.rightButtonTitle(), "提交");
    EXPECT_EQ(form.withFormButtons().size(), 1u);
    const FormButtonPress press = form.pressButton(form.buttons()[0]);
    EXPECT_EQ(press.parameters["dataObjectName"], "cf1");
    EXPECT_EQ(press.parameters["buttonType"], "edit_form");
    // The hidden field's default reaches the sent data.
    EXPECT_EQ(press.parameters["formData"]["data"]["hiddenFd"], json(R"({"value":"9"})"));
}

// Ten thousand items with lookup, file-list and unknown types, and entries that are numbers or
// plain text. Non-item elements, non-list sections, a fetch answering a non-dictionary and reply
// "btn"/"csty" of the wrong type must all be taken without failing.
TEST(FormRecordHostile, LargeAndMalformedLayoutsAndRepliesAreTaken) {
    Value items = Value::array();
    Value data = Value::object();
    for (int i = 0; i < 10000; ++i) {
        const std::string name = "f" + std::to_string(i);
        // Each item has robj "R", so type "3" items with a value trigger fetches.
        items.push_back(itemOf(name, i % 3 == 0 ? "3" : (i % 3 == 1 ? "Y" : "?"), "", json(R"({"robj":"R"})")));
        // Odd i gets a numeric value and is hidden when i % 4 == 1. Even i gets a text entry,
        // which like any non-dictionary entry leaves the item shown.
        data[name] = i % 2 ? Value{{"value", i}, {"v", i % 4 == 1}} : Value("raw");
    }
    items.push_back("not an item");
    items.push_back(json(R"({"fld":"not a field"})"));
    // The "x" section is dropped. The section whose "item" is text is kept with no rows, giving
    // the two sections checked below.
    Value layout{{"stn", Value::array({Value{{"item", items}}, "x", Value{{"item", "x"}}})}};
    int fetches = 0;
    FormRecord form;
    form.setLookupFetch([&](const std::string&, const std::string&) {
        ++fetches;
        return Value("not a dictionary");
    });
    form.setFormLayout(layout);
    form.applyReply(Value{{"data", data}, {"btn", "x"}, {"csty", 5}});
    EXPECT_EQ(form.sectionCount(), 2u);
    // 2500 of the 10000 are hidden, leaving 7500. "not an item" is dropped, while the item whose
    // "fld" is text stays, giving 7501.
    EXPECT_EQ(form.rowCount(0), 7500u + 1u) << "every fourth field hidden; the field without a name stays";
    EXPECT_GT(fetches, 0);
    EXPECT_TRUE(form.dataBeforeCommit().is_object());
    EXPECT_TRUE(form.isFormVaild());
    // Every name is empty, so nothing is applied and false comes back.
    EXPECT_FALSE(form.setFormulaData(json(R"({"name":";;;","value":""})")));

    // Sections that are not a list are dropped, and nothing reads them after they went (the
    // sanitizer build checks).
    for (const char* sections : {R"({"stn":"x"})", R"({"stn":{"item":[]}})", R"({"stn":7,"csty":{"button_col":2}})"}) {
        SCOPED_TRACE(sections);
        FormRecord other;
        other.setFormLayout(json(sections));
        EXPECT_EQ(other.sectionCount(), 0u);
    }
}

// Checks that a View form splits a list of 100000 files into rows without copying an item per row.
// Each row reads its file from the entry by index.
TEST(FormRecordHostile, AViewFormOfAHundredThousandFilesReadsEachFileWhereItIs) {
    Value files = Value::array();
    for (int i = 0; i < 100000; ++i) files.push_back(Value{{"fname", "文件" + std::to_string(i) + ".pdf"}, {"lcn", i}});
    FormRecord form(FormRecord::Kind::View);
    form.setFormLayout(layoutOf({itemOf("files", "Y", "附件")}));
    form.applyReply(Value{{"data", {{"files", {{"df", "d"}, {"fi", std::move(files)}}}}}});
    ASSERT_EQ(form.rowCount(0), 100000u);
    EXPECT_EQ(DKUIToolkit::getFieldLabel(*form.item(0, 0)), "附件");
    // Rows after the first return the same item pointer, so the split costs one shared item
    // however many files there are.
    EXPECT_EQ(form.item(0, 1), form.item(0, 99999)) << "the rows after the first share one item";
    EXPECT_EQ(form.rowText(0, 99999), "文件99999.pdf");
    // The numeric "lcn" comes through as given in the row's single-file entry.
    EXPECT_EQ(form.rowEntry(0, 4), json(R"({"df":"d","fi":[{"fname":"文件4.pdf","lcn":4}]})"));
}
