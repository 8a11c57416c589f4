// The field-type table: what every letter means, what a type of no letter, an unknown one or one
// of several characters means, and the decisions of lists, editors and queries that read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/UIController/Form/Editors/OptionSelection.h"
#include "Classes/MainUI/UIController/Form/Query/QueryConditions.h"
#include "Classes/MainUI/UIController/List/Grid/GridGeometry.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupController.h"
#include "testing/Json.h"

namespace {

using base::Value;
using testing::json;
using K = fieldtype::Kind;
using E = fieldtype::Editor;
using T = fieldtype::Tap;
using A = fieldtype::Attachment;
using KB = ui::KeyboardType;

TEST(FieldTypeTable, EveryLetterMeansWhatItsRowsEditorsAndListsDoWithIt) {
    struct Case {
        const char* type;
        K kind;
        E editor;
        T tap;
        A attachment;
        KB keyboard;
        const char* flags;  // m multiple, n numeric, d decimal, s secure, q typed in a query, c shown converted
        int columnLength;
    };
    const Case cases[] = {
        {"0", K::RichText, E::RichText, T::WebPage, A::None, KB::Default, "", 0},
        {"1", K::Plain, E::None, T::None, A::None, KB::Default, "nq", 0},
        {"2", K::Plain, E::None, T::None, A::None, KB::Default, "q", 0},
        {"3", K::Chosen, E::Lookup, T::None, A::None, KB::Default, "", 14},
        {"4", K::Chosen, E::Lookup, T::None, A::None, KB::Default, "", 14},
        {"5", K::Typed, E::None, T::Url, A::None, KB::URL, "q", 0},
        {"6", K::Typed, E::None, T::None, A::None, KB::NumbersAndPunctuation, "nq", 0},
        {"7", K::Typed, E::None, T::None, A::None, KB::NumbersAndPunctuation, "nq", 0},
        {"8", K::Opened, E::Text, T::None, A::None, KB::Default, "", 0},
        {"9", K::Typed, E::None, T::Phone, A::None, KB::PhonePad, "q", 0},
        {"A", K::Typed, E::None, T::Mail, A::None, KB::EmailAddress, "q", 0},
        {"B", K::Switch, E::None, T::None, A::None, KB::Default, "c", 0},
        {"C", K::Chosen, E::Date, T::None, A::None, KB::Default, "", 14},
        {"D", K::Chosen, E::DateTime, T::None, A::None, KB::Default, "", 20},
        {"E", K::Typed, E::None, T::None, A::None, KB::NumbersAndPunctuation, "ndq", 0},
        {"F", K::Typed, E::None, T::None, A::None, KB::Default, "q", 0},
        {"G", K::Opened, E::Text, T::None, A::None, KB::Default, "", 0},
        {"H", K::Chosen, E::Options, T::None, A::None, KB::Default, "c", 10},
        {"I", K::Chosen, E::Options, T::None, A::None, KB::Default, "mc", 18},
        {"J", K::Opened, E::FileActions, T::File, A::File, KB::Default, "c", 20},
        {"K", K::Chosen, E::Options, T::None, A::None, KB::Default, "c", 10},
        {"L", K::Chosen, E::Options, T::None, A::None, KB::Default, "mc", 18},
        {"M", K::Plain, E::None, T::None, A::None, KB::Default, "", 0},
        {"N", K::CheckCode, E::None, T::None, A::None, KB::Default, "", 0},
        {"O", K::Typed, E::None, T::None, A::None, KB::Default, "sq", 0},
        {"P", K::Plain, E::None, T::None, A::None, KB::Default, "", 0},
        {"Q", K::Typed, E::None, T::PhoneAndSms, A::None, KB::PhonePad, "q", 14},
        {"R", K::Plain, E::None, T::None, A::None, KB::Default, "", 0},
        {"S", K::Image, E::FileActions, T::None, A::Image, KB::Default, "c", 20},
        {"T", K::Opened, E::Location, T::Location, A::None, KB::Default, "", 0},
        {"U", K::Chosen, E::Lookup, T::None, A::None, KB::Default, "m", 0},
        {"V", K::Plain, E::None, T::None, A::None, KB::Default, "", 0},
        {"W", K::Plain, E::None, T::None, A::None, KB::Default, "", 0},
        {"X", K::Plain, E::None, T::None, A::None, KB::Default, "", 0},
        {"Y", K::Opened, E::FileList, T::FileList, A::Files, KB::Default, "c", 20},
        // No letter, letters the table does not know, and types of several characters.
        {"", K::Plain, E::None, T::None, A::None, KB::Default, "", 0},
        {"Z", K::Plain, E::None, T::None, A::None, KB::Default, "", 0},
        {"h", K::Plain, E::None, T::None, A::None, KB::Default, "", 0},
        {"日期", K::Plain, E::None, T::None, A::None, KB::Default, "", 0},
        {"H3", K::Chosen, E::Options, T::None, A::None, KB::Default, "c", 10},
        {"E2", K::Typed, E::None, T::None, A::None, KB::NumbersAndPunctuation, "ndq", 0},
        {"3H", K::Chosen, E::Lookup, T::None, A::None, KB::Default, "", 14},
    };
    // The last rows show the fallback. An empty type, an unknown capital, a lowercase "h" (not
    // folded to "H"), and a non-Latin type all read as the plain row with no flags. "3H" goes by
    // its "3" and becomes a lookup of length 14, not an option list.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("type \"") + c.type + "\"");
        const fieldtype::Info& t = fieldtype::of(c.type);
        const std::string flags = c.flags;
        auto has = [&](char f) { return flags.find(f) != std::string::npos; };
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.editor, c.editor);
        EXPECT_EQ(t.tap, c.tap);
        EXPECT_EQ(t.attachment, c.attachment);
        EXPECT_EQ(t.keyboard, c.keyboard);
        EXPECT_EQ(t.multiple, has('m'));
        EXPECT_EQ(t.numeric, has('n'));
        EXPECT_EQ(t.decimal, has('d'));
        EXPECT_EQ(t.secure, has('s'));
        EXPECT_EQ(t.queryTyped, has('q'));
        // The 'c' flag is checked through convertsForDisplay(), not through a stored field.
        EXPECT_EQ(t.convertsForDisplay(), has('c'));
        EXPECT_EQ(t.columnLength, c.columnLength);
        // Comparing addresses shows that a full type and its first letter resolve to the same
        // table row. This holds even for the empty and unknown types, which all land on the plain
        // row.
        EXPECT_EQ(&fieldtype::ofLetter(fieldtype::letterOf(c.type)), &t) << "one row per letter";
    }
}

TEST(FieldTypeTable, AnItemGoesByTheTypeOfTheFieldItShows) {
    struct Case {
        const char* item;
        char letter;
        K kind;
    };
    // When "rfld" is present it decides: "H2" gives 'H' even though "fld" says "A". A numeric type
    // 3 reads as '3'. A "fld" that is a string, or a null item, gives '\0' and the plain row.
    const Case cases[] = {
        {R"({"fld": {"name": "a", "type": "A"}, "rfld": {"name": "b", "type": "H2"}})", 'H', K::Chosen},
        {R"({"fld": {"name": "a", "type": "S"}})", 'S', K::Image},
        {R"({"fld": {"name": "a", "type": 3}})", '3', K::Chosen},  // a number reads as its text
        {R"({"fld": "B"})", '\0', K::Plain},
        {R"(null)", '\0', K::Plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const Value item = json(c.item);
        EXPECT_EQ(fieldtype::letterOfItem(item), c.letter);
        EXPECT_EQ(fieldtype::ofItem(item).kind, c.kind);
    }
    const Value related = json(R"({"fld": {"name": "a"}, "rfld": {"name": "b", "type": "T"}})");
    // "rfld" is chosen here too, even though only "rfld" carries a type.
    EXPECT_EQ(&fieldtype::getField(related), &related["rfld"]) << "read in place, not copied";
}

// Lists, editors and queries used to compare the whole type with one letter, while the form's
// cells went by the first letter: a type of several characters showed as one kind and was
// handled as none.
TEST(FieldTypeDecisions, ATypeOfSeveralCharactersIsHandledByItsFirstLetter) {
    // Only the first letter decides. "E2" starts with the numeric E, while "2E" starts with 2,
    // whose row is not numeric.
    EXPECT_TRUE(grid::isNumericType("E2")) << "a grid aligns it right";
    EXPECT_FALSE(grid::isNumericType("2E"));
    // For "H3" the value "已发货::1.png" is split at "::", and only the part after it is kept as the
    // icon name.
    EXPECT_EQ(grid::iconNames("H3", "已发货::1.png"), std::vector<std::string>{"1.png"}) << "a grid shows its icons";

    EXPECT_TRUE(OptionSelection::isMultiSelectType(json(R"({"type": "L2"})"))) << "several options are ticked";
    EXPECT_FALSE(OptionSelection::isMultiSelectType(json(R"({"type": "H2"})")));
    // U allows several entries in the table, but it is a lookup, not an option list, so this
    // answers false.
    EXPECT_FALSE(OptionSelection::isMultiSelectType(json(R"({"type": "U"})"))) << "a lookup is no option list";

    auto lookup = LookupController::create();
    lookup->setField(json(R"({"name": "f", "type": "U1"})"));
    EXPECT_TRUE(lookup->isMultiSelect()) << "several records are ticked";
    // "U1" goes by U, a multiple lookup. L allows several entries but is an option list, so the
    // lookup does not treat it as multi-select.
    lookup->setField(json(R"({"name": "f", "type": "L"})"));
    EXPECT_FALSE(lookup->isMultiSelect()) << "an option list is no lookup";

    // A switch row is on or off even when it was never shown, and hands on "1" or "0".
    const std::vector<QueryRow> rows{{"1", json(R"({"fld": {"name": "paid", "type": "B1"}})")}};
    // A switch with no stored value gives "0". The stored "Y" in the next call gives "1".
    EXPECT_EQ(QueryConditions::conditionsOf(rows, json(R"({"data": {}})")),
              json(R"([{"fld": "paid", "type": "1", "value": "0"}])"));
    EXPECT_EQ(QueryConditions::conditionsOf(rows, json(R"({"data": {"paid": {"value": "Y"}}})")),
              json(R"([{"fld": "paid", "type": "1", "value": "1"}])"));
}

}  // namespace
