/*
 * Checks DKLookupChoice and DKLookupScreen::lookupQueryFilter without any screen shown. A choice
 * is filled from a field's stored value and label texts, which it keeps as parallel key and label
 * lists. It is edited by toggling pairs and is joined back with commas. The filter resolves each
 * condition that names a form field into that field's current value.
 */
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "testing/Json.h"

namespace {

using base::Value;
using testing::json;
using Texts = std::vector<std::string>;

// Maps nullptr to a null Value, so a case can tell a missing entry from an empty text.
Value textOrNull(const char* text) { return text ? Value(text) : Value(); }

TEST(LookupChoiceTest, TheFieldsTextsGiveOneKeyAndOneLabelPerPosition) {
    struct Case {
        const char* name;
        bool multi;
        const char* value;
        const char* label;
        // Labels are padded with the key at the same position and cut to the number of keys, so
        // "k1,k2,k3" with "L1" gives L1, k2, k3.
        Texts values;
        Texts labels;
    } cases[] = {
        {"single", false, "k", "L", {"k"}, {"L"}},
        {"single without label", false, "k", nullptr, {"k"}, {""}},
        {"single empty value", false, "", "L", {}, {}},
        {"single missing value", false, nullptr, "L", {}, {}},
        {"multi", true, "a,b", "A,B", {"a", "b"}, {"A", "B"}},
        {"multi trailing comma", true, "a,b,", "A,B", {"a", "b"}, {"A", "B"}},
        {"multi leading comma", true, ",a", "A", {"a"}, {"A"}},
        {"multi empty middle piece kept", true, "a,,b", "A,,B", {"a", "", "b"}, {"A", "", "B"}},
        {"multi missing labels are the keys at their position", true, "k1,k2,k3", "L1", {"k1", "k2", "k3"},
         {"L1", "k2", "k3"}},
        {"multi surplus labels dropped from the end", true, "k1", "L1,L2", {"k1"}, {"L1"}},
        {"multi no value", true, "", "A", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DKLookupChoice choice;
        // Seeded with a pair first, so every case also shows that initialising replaces earlier
        // items instead of adding to them.
        choice.append("stale", "stale");
        if (c.multi) choice.initMultiItems(textOrNull(c.value), textOrNull(c.label));
        else choice.initSingleItem(textOrNull(c.value), textOrNull(c.label));
        EXPECT_EQ(choice.values(), c.values);
        EXPECT_EQ(choice.labels(), c.labels);
    }
}

TEST(LookupChoiceTest, TicksKeepKeysAndLabelsPairedAndJoinAsTheFieldStoresThem) {
    DKLookupChoice choice;
    choice.initMultiItems(Value("A,B"), Value("a,b"));
    // toggle answers false when it removes a present key (B with b) and true when it adds a new
    // one (C with c), keeping each pair together.
    EXPECT_FALSE(choice.toggle("B", "b"));
    EXPECT_TRUE(choice.toggle("C", "c"));
    EXPECT_EQ(choice.joinedValues(), "A,C");
    EXPECT_EQ(choice.joinedLabels(), "a,c");
    choice.chooseOnly("D", "");
    EXPECT_EQ(choice.joinedValues(), "D");
    EXPECT_EQ(choice.joinedLabels(), "");
    choice.clear();
    EXPECT_EQ(choice.joinedValues(), "");
}

TEST(LookupChoiceTest, FilterConditionsTakeTheirValueFromTheFormFieldTheyName) {
    const Value datas = json(R"({"org":{"value":"X1","lbl":"总部"},"nul":{"value":null}})");
    const Value lpft = json(R"([
        {"fld":"org","type":"1","rfld":"org"},
        {"fld":"area","type":"1","rfld":"missing"},
        {"fld":"n","type":"1","rfld":"nul"},
        {"fld":"kind","type":"1","value":"A"}])");
    // A condition with "rfld" loses that key and takes the named entry's "value"; a missing entry
    // or a null value gives "", and a condition without "rfld" is left as it is.
    EXPECT_EQ(DKLookupScreen::lookupQueryFilter(lpft, datas), json(R"([
        {"fld":"org","type":"1","value":"X1"},
        {"fld":"area","type":"1","value":""},
        {"fld":"n","type":"1","value":""},
        {"fld":"kind","type":"1","value":"A"}])"));
    // Conditions that are not an array yield an empty array.
    EXPECT_EQ(DKLookupScreen::lookupQueryFilter(Value("x"), datas), Value::array());
}

}  // namespace
