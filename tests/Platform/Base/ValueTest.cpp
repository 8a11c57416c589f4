/*
 * Checks the base value helpers with table-driven gtest cases. The conversions cover strings,
 * numbers, booleans, null and containers read as bool, int, long long and text. The access helpers
 * give null, absent or a default for a wrong type or a missing key. JSON parsing refuses nesting
 * past base::kMaxJsonDepth. memberText returns the raw text of a top-level member, and that text
 * is checked against what the parsed tree holds for the same member.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "Platform/Base/Value.h"

using base::Value;

namespace {

// One table row: an input and what each of the four conversions must give for it.
struct Conversion {
    Value input;
    bool asBool;
    int asInt;
    long long asLongLong;
    const char* text;
};

TEST(ValueConversions, FollowThePlatformRules) {
    // Integers are read from a leading sign and digits after blanks, so " +12abc" gives 12 but
    // "0x1F" gives 0. Doubles are cut toward zero, so 3.5 gives 3 and -0.25 gives 0. Values
    // outside a type's range give its nearest limit: "4294967296" gives INT_MAX as an int but the
    // exact value as a long long.
    const Conversion cases[] = {
        {" +12abc", true, 12, 12, " +12abc"},
        {"-7", true, -7, -7, "-7"},
        {"YES", true, 0, 0, "YES"},
        {"yes", true, 0, 0, "yes"},
        {"true", true, 0, 0, "true"},
        {"no", false, 0, 0, "no"},
        {"0x1F", false, 0, 0, "0x1F"},
        {"", false, 0, 0, ""},
        {"007", true, 7, 7, "007"},
        {"  -0", false, 0, 0, "  -0"},
        {"+y", true, 0, 0, "+y"},
        {"00y", false, 0, 0, "00y"},
        {3.0, true, 3, 3, "3"},
        {3.5, true, 3, 3, "3.5"},
        {-0.25, true, 0, 0, "-0.25"},
        {0.0, false, 0, 0, "0"},
        {true, true, 1, 1, "1"},
        {false, false, 0, 0, "0"},
        {nullptr, false, 0, 0, "<null>"},
        {42, true, 42, 42, "42"},
        // beyond the integer ranges: saturated, never wrapped
        {"20000000000000000000", true, INT_MAX, LLONG_MAX, "20000000000000000000"},
        {"-99999999999999999999999", true, INT_MIN, LLONG_MIN, "-99999999999999999999999"},
        {"9223372036854775807", true, INT_MAX, LLONG_MAX, "9223372036854775807"},
        {"-9223372036854775808", true, INT_MIN, LLONG_MIN, "-9223372036854775808"},
        {"4294967296", true, INT_MAX, 4294967296LL, "4294967296"},
        {Value(18446744073709551615ULL), true, INT_MAX, LLONG_MAX, "18446744073709551615"},
        {1e20, true, INT_MAX, LLONG_MAX, "1e+20"},
        {Value::array({1, 2}), false, 0, 0, "[1,2]"},
        {Value::object(), false, 0, 0, "{}"},
    };
    for (const auto& c : cases) {
        // dump() names the input on failure, since one loop runs every row.
        SCOPED_TRACE(c.input.dump());
        EXPECT_EQ(base::boolValue(c.input), c.asBool);
        EXPECT_EQ(base::intValue(c.input), c.asInt);
        EXPECT_EQ(base::longLongValue(c.input), c.asLongLong);
        EXPECT_EQ(base::description(c.input), c.text);
    }
}

TEST(ValueConversions, DoubleValueReadsDecimalNotationOnly) {
    // Only decimal notation counts, so hex, "inf" and "nan" give 0. "1e" reads as 1 because an
    // exponent without digits is left off, and "1e-400" gives 0 while "1e400" below gives
    // infinity.
    const std::pair<const char*, double> cases[] = {
        {" -2.5abc", -2.5}, {"1.5e3", 1500.0}, {".5", 0.5},  {"5.", 5.0},   {"1e", 1.0}, {"0x1F", 0.0},
        {"inf", 0.0},       {"nan", 0.0},      {"", 0.0},    {"-", 0.0},    {"+.e5", 0.0}, {"1e-400", 0.0},
    };
    for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(base::doubleValue(std::string_view(text)), expected) << text;
    EXPECT_TRUE(std::isinf(base::doubleValue(std::string_view("1e400"))));
}

TEST(ValueAccess, WrongTypesAndMissingKeysAreAbsent) {
    // The reply holds a numeric code as a string, a nested object, a one-element array, a flag
    // word and a null member.
    Value reply = base::parseJson(R"({"code":"0","res":{"rows":[{"a":1}]},"list":[1],"flag":"Y","n":null})");
    ASSERT_FALSE(base::isDiscarded(reply));
    // The string "0" is read as the integer 0.
    EXPECT_EQ(base::intAt(reply, "code"), 0);
    EXPECT_NE(base::dictAt(reply, "res"), nullptr);
    EXPECT_EQ(base::dictAt(reply, "list"), nullptr);
    EXPECT_EQ(base::arrayAt(reply, "res"), nullptr);
    // Index 1 is past the end of a one-element list, so the result is null rather than a throw.
    EXPECT_EQ(base::element(*base::arrayAt(reply, "list"), 1), nullptr);
    EXPECT_TRUE(base::boolAt(reply, "flag"));
    // A null member falls back to the default just as a missing key does.
    EXPECT_EQ(base::textAt(reply, "n", "dflt"), "dflt");
    EXPECT_EQ(base::textAt(reply, "missing", "dflt"), "dflt");
    EXPECT_EQ(base::intAt(Value("not a dict"), "code", 5), 5);
    EXPECT_FALSE(base::stringAt(reply, "res").has_value());

    std::string error;
    // Text cut short gives a discarded value and fills the error string.
    EXPECT_TRUE(base::isDiscarded(base::parseJson("{\"a\":", &error)));
    EXPECT_FALSE(error.empty());
    // invalid UTF-8 inside a string is written replaced, not thrown
    EXPECT_NO_THROW(base::toJson(Value(std::string("a\xff"))));
}

}  // namespace

namespace {

// Builds depth copies of open, then inner, then depth copies of close; nested(2) gives "[[1]]".
std::string nested(int depth, const std::string& open = "[", const std::string& close = "]",
                   const std::string& inner = "1") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

}  // namespace

TEST(ValueParsing, NestingIsCappedBeforeATreeIsBuilt) {
    struct Case {
        const char* what;
        std::string text;
        bool parses;
    };
    // The case 100000 deep must be refused, and the 5000 brackets inside a string must not count
    // toward the depth.
    const Case cases[] = {
        {"arrays at the cap", nested(base::kMaxJsonDepth), true},
        {"arrays one past the cap", nested(base::kMaxJsonDepth + 1), false},
        {"objects one past the cap", nested(base::kMaxJsonDepth + 1, "{\"a\":", "}"), false},
        {"a message nested 100000 deep", "{\"code\":\"1\",\"msg\":" + nested(100000) + "}", false},
        {"brackets inside strings do not count", "[\"" + std::string(5000, '[') + "\\\"[{\"]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        base::Value v = base::parseJson(c.text, &error);
        EXPECT_EQ(!base::isDiscarded(v), c.parses) << error;
        if (c.parses) {
            // what the client does with a reply: copy it, compare it, write it back
            base::Value copy = v;
            EXPECT_EQ(copy, v);
            EXPECT_FALSE(base::toJson(copy).empty());
        }
    }
}

TEST(ValueParsing, MemberTextIsTheTextOfTheMemberTheTreeKeeps) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> res;
    };
    // The found text keeps its blanks ("[ 1 , 2 ]"). Strings are skipped, a name written with an
    // escape still matches, the last of two members wins, and nested members, arrays and cut-off
    // text give nothing.
    const Case cases[] = {
        {"an envelope", R"({"code":"0","msg":"","res":{"a":[1,"}]"],"b":{}}})", R"({"a":[1,"}]"],"b":{}})"},
        {"blanks and a byte-order mark", "\xEF\xBB\xBF \n{ \"res\" :\t[ 1 , 2 ] \r\n}", "[ 1 , 2 ]"},
        {"quotes and the name inside strings", R"({"msg":"x\",\"res\":1","res":"a\\"})", R"("a\\")"},
        {"a name written with an escape", R"({"r\u0065s":-1.5e3})", "-1.5e3"},
        {"the last of two members", R"({"res":1,"code":0,"res":[true]})", "[true]"},
        {"a last member that is a word", R"({"a":1,"res":null})", "null"},
        {"a nested member is not the object's", R"({"a":{"res":1}})", std::nullopt},
        {"no such member", R"({"code":"1","msg":"失败"})", std::nullopt},
        {"an array", R"([{"res":1}])", std::nullopt},
        {"a text cut short", R"({"res":{"a":1)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = base::memberText(c.text, "res");
        ASSERT_EQ(found.has_value(), c.res.has_value());
        if (!found) continue;
        EXPECT_EQ(std::string(*found), *c.res);
        // what the text reads as is what the parsed tree holds
        const base::Value tree = base::parseJson(c.text);
        // Parsing the found text must equal the tree's member, so the duplicate case also shows
        // that the tree keeps the last member.
        EXPECT_EQ(base::parseJson(*found), tree["res"]);
    }
}
