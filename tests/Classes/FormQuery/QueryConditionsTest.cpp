// The query form's rules without a screen: which rows a layout gives, what a row starts with under
// the filter in force, and the filter "查询" hands on (the list below receives it as "ft").
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/Form/Query/QueryConditions.h"
#include "testing/Json.h"

namespace {

using base::Value;
using testing::json;

Value field(const std::string& name, const std::string& type = "A", const std::string& label = "") {
    return Value{{"name", name}, {"type", type}, {"lbl", label.empty() ? name : label}};
}

// qmode is taken as any Value, not only a string, so the tests can give it as null, empty, a
// string or a number and see how rowsOf reads each form.
Value queryItem(const std::string& name, const Value& qmode, const std::string& type = "A") {
    return Value{{"fld", field(name, type)}, {"qmode", qmode}};
}

// A relation item: the item's own field `own`, shown through the related field `related`.
Value relationItem(const std::string& own, const std::string& related, const Value& qmode) {
    // The own field is of type "3" and the related field keeps the default type "A"; search names
    // the related field in "fld" and the own field in "rfld", while the form entry is read under
    // the own name.
    return Value{{"fld", field(own, "3")}, {"rfld", field(related)}, {"qmode", qmode}};
}

// rowsOf reads the layout's items from an "item" array; anything else there gives no rows, as the
// end of the first test shows.
Value layoutOf(std::initializer_list<Value> items) {
    Value list = Value::array();
    for (const Value& item : items) list.push_back(item);
    return Value{{"item", list}};
}

// Form data whose entries hold the given values.
Value entered(std::initializer_list<std::pair<const char*, const char*>> values) {
    // Each name maps to {"value": v} under "data", the shape search reads. A range row's entries
    // are keyed "<name>_min" and "<name>_max", so callers pass those keys, not the field's own
    // name.
    Value data = Value::object();
    for (const auto& [name, value] : values) data[name] = Value{{"value", value}};
    return Value{{"data", data}};
}

// Joining the mode and the row's field name in one string lets one comparison check which rows
// exist, their order and how a range was split.
std::vector<std::string> namesOf(const std::vector<QueryRow>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.queryMode + " " + row.fieldName());
    return names;
}

TEST(QueryConditions, RowsFollowTheQueryModeOfEachItem) {
    // Items with qmode null, "", "0", 0 or "x", and an item with no qmode at all, give no row.
    // Mode "3" splits into an "_min" row in mode 3 and an "_max" row in mode 4. A number mode such
    // as 4 comes out as the string "4".
    const Value layout = layoutOf({queryItem("a", nullptr), queryItem("b", ""), queryItem("c", "0"), queryItem("d", 0),
                                   queryItem("e", "x"), json(R"({"fld": {"name": "f"}})"), queryItem("g", "1"),
                                   queryItem("amount", "3", "E"), queryItem("h", 4), queryItem("i", "5"),
                                   queryItem("j", "7")});
    const auto rows = QueryConditions::rowsOf(layout);
    EXPECT_EQ(namesOf(rows), (std::vector<std::string>{"1 g", "3 amount_min", "4 amount_max", "4 h", "5 i", "7 j"}));
    // Index 1 and 2 are the two halves of "amount"; "h" is in mode 4 too but was never split, so
    // it is no range.
    EXPECT_TRUE(rows[1].range && rows[2].range && !rows[3].range);
    EXPECT_EQ(rows[1].item["fld"]["lbl"], "amount") << "a range row keeps the rest of the item";
    // The split renames only the row: the layout passed in still names its field "amount", not
    // "amount_min".
    EXPECT_EQ(layout["item"][7]["fld"]["name"], "amount") << "the layout's own item is left as it was";
    // An "item" that is no array, or a layout that is itself an array, gives no rows rather than
    // failing.
    EXPECT_TRUE(QueryConditions::rowsOf(json(R"({"item": "x"})")).empty());
    EXPECT_TRUE(QueryConditions::rowsOf(json(R"([1, 2])")).empty());
}

TEST(QueryConditions, ModeLabels) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"1", "等于"}, {"2", "包含"}, {"3", "从"}, {"4", "到"}, {"5", "属于"}, {"6", ""}, {"", ""}};
    // Modes with no label, here "6" and the empty mode, map to an empty string.
    for (const auto& [mode, label] : cases) EXPECT_EQ(QueryConditions::modeLabel(mode), label) << mode;
}

// What the list below receives in "ft", for one item of each mode and the values typed in.
TEST(QueryConditions, EveryModeGivesItsConditionAndEmptyValuesAreDropped) {
    struct Case {
        const char* what;
        Value item;
        Value formData;
        Value expected;
    };
    // A lone mode 4 item is never split, so its entry and its "fld" both stay "due_max". A switch
    // (type "B") with no entry still gives a condition, with value "0". A relation range reads
    // "order_min" and "order_max" and puts "total" in "fld".
    const std::vector<Case> cases{
        {"equal", queryItem("name", "1"), entered({{"name", "华东"}}),
         json(R"([{"fld": "name", "type": "1", "value": "华东"}])")},
        {"contains, the mode a number in the layout", queryItem("name", 2), entered({{"name", "华"}}),
         json(R"([{"fld": "name", "type": "2", "value": "华"}])")},
        {"from and to", queryItem("amount", "3", "E"), entered({{"amount_min", "10"}, {"amount_max", "99.5"}}),
         json(R"([{"fld": "amount", "type": "3", "value": "10"}, {"fld": "amount", "type": "4", "value": "99.5"}])")},
        {"only from", queryItem("amount", "3", "E"), entered({{"amount_min", "10"}, {"amount_max", ""}}),
         json(R"([{"fld": "amount", "type": "3", "value": "10"}])")},
        {"a lone to keeps its name whole", queryItem("due_max", "4", "C"), entered({{"due_max", "2026-03-01"}}),
         json(R"([{"fld": "due_max", "type": "4", "value": "2026-03-01"}])")},
        {"belongs to", queryItem("state", "5", "I"), entered({{"state", "1,3"}}),
         json(R"([{"fld": "state", "type": "5", "value": "1,3"}])")},
        {"another mode is passed on", queryItem("code", "7"), entered({{"code", "A"}}),
         json(R"([{"fld": "code", "type": "7", "value": "A"}])")},
        {"an empty value", queryItem("name", "1"), entered({{"name", ""}}), json("[]")},
        {"no entry at all", queryItem("name", "1"), json(R"({"data": {}})"), json("[]")},
        {"a switch on", queryItem("vip", "1", "B"), entered({{"vip", "1"}}),
         json(R"([{"fld": "vip", "type": "1", "value": "1"}])")},
        {"a switch never touched is off", queryItem("vip", "1", "B"), json(R"({"data": {}})"),
         json(R"([{"fld": "vip", "type": "1", "value": "0"}])")},
        {"a relation", relationItem("customer", "city", "1"), entered({{"customer", "松溪"}}),
         json(R"([{"fld": "city", "rfld": "customer", "type": "1", "value": "松溪"}])")},
        {"a relation range", relationItem("order", "total", "3"), entered({{"order_min", "5"}, {"order_max", "9"}}),
         json(R"([{"fld": "total", "rfld": "order", "type": "3", "value": "5"},
                  {"fld": "total", "rfld": "order", "type": "4", "value": "9"}])")},
    };
    for (const auto& c : cases) {
        // Each case runs through a one-item layout and an empty filter, so the result holds only
        // the conditions the typed values give.
        const auto rows = QueryConditions::rowsOf(layoutOf({c.item}));
        EXPECT_EQ(QueryConditions::search(rows, c.formData, Value::array()), c.expected) << c.what;
    }
}

TEST(QueryConditions, TheFilterInForceIsMergedWithTheNewConditions) {
    // Two rows: "name" in mode 2 and the relation "customer" shown through "city" in mode 1.
    const auto rows = QueryConditions::rowsOf(layoutOf({queryItem("name", "2"), relationItem("customer", "city", "1")}));
    struct Case {
        const char* what;
        Value formData;
        Value filter;
        Value expected;
    };
    // New conditions come first, and old ones that survive follow. An old condition is replaced
    // only when its "fld", "rfld" and "type" all match a row, which is why the number type 1
    // counts as a mode other than "2". Old entries without a value, or that are no objects, are
    // dropped.
    const std::vector<Case> cases{
        {"a condition for a field not shown survives behind the new ones", entered({{"name", "茶"}}),
         json(R"([{"fld": "dept", "type": "1", "value": "D1"}])"),
         json(R"([{"fld": "name", "type": "2", "value": "茶"}, {"fld": "dept", "type": "1", "value": "D1"}])")},
        {"a shown field replaces its old condition", entered({{"name", "竹"}}),
         json(R"([{"fld": "name", "type": "2", "value": "茶"}])"), json(R"([{"fld": "name", "type": "2", "value": "竹"}])")},
        {"clearing a value removes its condition", entered({{"name", ""}}),
         json(R"([{"fld": "name", "type": "2", "value": "茶"}])"), json("[]")},
        {"the same field in another mode is another condition", entered({{"name", "竹"}}),
         json(R"([{"fld": "name", "type": 1, "value": "茶"}])"),
         json(R"([{"fld": "name", "type": "2", "value": "竹"}, {"fld": "name", "type": 1, "value": "茶"}])")},
        {"a relation replaces its own old condition", entered({{"customer", "政和"}}),
         json(R"([{"fld": "city", "rfld": "customer", "type": "1", "value": "松溪"}])"),
         json(R"([{"fld": "city", "rfld": "customer", "type": "1", "value": "政和"}])")},
        {"but not another relation's condition on a field of the same name", entered({{"customer", "政和"}}),
         json(R"([{"fld": "city", "rfld": "supplier", "type": "1", "value": "建阳"}])"),
         json(R"([{"fld": "city", "rfld": "customer", "type": "1", "value": "政和"},
                  {"fld": "city", "rfld": "supplier", "type": "1", "value": "建阳"}])")},
        {"old conditions without a value and odd entries go", json(R"({"data": {}})"),
         json(R"([{"fld": "a", "type": "1"}, {"fld": "b", "type": "1", "value": ""}, 7, "x"])"), json("[]")},
        {"a filter that is no list counts as none", entered({{"name", "茶"}}), json(R"({"fld": "a"})"),
         json(R"([{"fld": "name", "type": "2", "value": "茶"}])")},
    };
    for (const auto& c : cases) EXPECT_EQ(QueryConditions::search(rows, c.formData, c.filter), c.expected) << c.what;
}

TEST(QueryConditions, ARowStartsWithItsValueInForce) {
    // These items give six rows: name, amount_min, amount_max, customer, city and due.
    const auto rows = QueryConditions::rowsOf(layoutOf({queryItem("name", "2"), queryItem("amount", "3", "E"),
                                                        relationItem("customer", "city", "1"), queryItem("city", "1"),
                                                        queryItem("due", "4", "C")}));
    ASSERT_EQ(rows.size(), 6u);
    // The filter holds two "name" conditions, the amount conditions in reverse order with the from
    // given as number type 3 and number value 10, a relation condition and a lone "due" to.
    const Value filter = json(R"([
        {"fld": "name", "type": "2", "value": "第一"}, {"fld": "name", "type": "2", "value": "第二"},
        {"fld": "amount", "type": "4", "value": "99"}, {"fld": "amount", "type": 3, "value": 10},
        {"fld": "city", "rfld": "customer", "type": "1", "value": "松溪"},
        {"fld": "due", "type": "4", "value": "2026-03-31"}])");
    std::vector<std::string> values;
    // Traced: "name" takes the first matching condition, "第一". "amount_min" takes 10 as the string
    // "10". The relation condition fills "customer", and the plain "city" row stays empty because
    // its condition carries an "rfld".
    for (const auto& row : rows) values.push_back(QueryConditions::prefill(filter, row));
    // The relation condition belongs to the customer row, not to the row of the list's own city.
    EXPECT_EQ(values, (std::vector<std::string>{"第一", "10", "99", "松溪", "", "2026-03-31"}));
    // A filter that is no list prefills nothing.
    EXPECT_EQ(QueryConditions::prefill(json(R"({"a": 1})"), rows[0]), "");

    // Opened again over its own filter, the form hands on the same filter.
    Value formData{{"data", Value::object()}};
    // The form data is keyed by each row's field name, so the range values land under amount_min
    // and amount_max, as a user would have left them.
    for (const auto& row : rows) formData["data"][row.fieldName()] = Value{{"value", QueryConditions::prefill(filter, row)}};
    // The second "name" condition goes because the name row replaced it, the amount pair comes out
    // in row order with string types and values, and the empty "city" row adds nothing.
    const Value again = QueryConditions::search(rows, formData, filter);
    EXPECT_EQ(again, json(R"([
        {"fld": "name", "type": "2", "value": "第一"}, {"fld": "amount", "type": "3", "value": "10"},
        {"fld": "amount", "type": "4", "value": "99"}, {"fld": "city", "rfld": "customer", "type": "1", "value": "松溪"},
        {"fld": "due", "type": "4", "value": "2026-03-31"}])"));
}

}  // namespace
