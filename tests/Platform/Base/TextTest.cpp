/*
 * Checks the text helpers against tables of inputs and expected outputs: UTF-16 length of valid
 * and broken UTF-8, UTF-8 validation and repair, conversion to and from legacy encodings with
 * error reports, Unicode-aware trimming, ASCII case helpers with split, join and replace, and
 * printf-style formatting that takes arguments of any type. Broken input never throws in these
 * tests; each helper gives a defined result for it.
 */
#include <gtest/gtest.h>

#include "Platform/Base/Text.h"

namespace {

// Each character beyond the basic plane counts as two units and each byte that is not part of a
// valid sequence counts as one, so "a😀b" gives 1 + 2 + 1 = 4, and "ok" followed by three bytes of
// a cut four-byte sequence gives 2 + 3 = 5.
TEST(Utf16Length, CountsUnitsAndSurvivesInvalidBytes) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"abc", 3},
        {"中文字符测试一二三四", 10},
        {"😀", 2},
        {"a😀b", 4},
        {"é", 1},
        {"\xff", 1},                  // a stray byte
        {"\xe4\xb8", 2},              // a cut three-byte sequence: two invalid bytes
        {"\xc0\xaf", 2},              // overlong "/"
        {"\xed\xa0\x80", 3},          // encoded surrogate
        {"\xf4\x90\x80\x80", 4},      // beyond U+10FFFF
        {"ok\xf0\x9f\x98", 5},        // emoji cut at the end of a buffer
    };
    // PrintToString shows the raw bytes escaped, so a failing case with invalid bytes is still
    // readable in the output.
    for (const auto& [text, units] : cases) EXPECT_EQ(base::utf16Length(text), units) << testing::PrintToString(text);
}

// Each row is input, expected validity and expected repair; repair replaces every rejected byte
// one for one, so a three-byte encoded surrogate becomes three replacements, as utf16Length counts
// it as three units.
TEST(Utf8, ValidationAndRepair) {
    // The sequence repairUtf8 writes in place of each rejected byte.
    const std::string r = "\xEF\xBF\xBD";
    const std::tuple<std::string, bool, std::string> cases[] = {
        {"plain 中文 😀", true, "plain 中文 😀"},
        {"a\xff" "b", false, "a" + r + "b"},
        {"\xe4\xb8", false, r + r},
        {"\xc0\xaf", false, r + r},
        {"\xed\xa0\x80", false, r + r + r},
        {std::string("nul\0inside", 10), true, std::string("nul\0inside", 10)},
    };
    for (const auto& [bytes, valid, repaired] : cases) {
        EXPECT_EQ(base::isValidUtf8(bytes), valid) << testing::PrintToString(bytes);
        EXPECT_EQ(base::repairUtf8(bytes), repaired) << testing::PrintToString(bytes);
        // Whatever the input, the repaired text must itself pass validation.
        EXPECT_TRUE(base::isValidUtf8(base::repairUtf8(bytes)));
    }
    // A round trip through code points must restore characters of one, three and four UTF-8 bytes
    // unchanged.
    EXPECT_EQ(base::fromCodePoints(base::toCodePoints("中😀x")), "中😀x");
}

TEST(LegacyEncodings, GbkAndGb18030DecodeToUtf8) {
    // "中文" in GBK, and the euro sign that GB18030 has in four bytes
    EXPECT_EQ(base::convertToUtf8("\xd6\xd0\xce\xc4", "GBK"), "中文");
    EXPECT_EQ(base::convertToUtf8("<p>\xb2\xe2\xca\xd4</p>", "GB18030"), "<p>测试</p>");
    EXPECT_EQ(base::convertFromUtf8("中文", "GBK"), "\xd6\xd0\xce\xc4");

    std::string error;
    // A character cut after its first byte fails, and the error text names the offset where
    // decoding stopped.
    EXPECT_FALSE(base::convertToUtf8("\xd6", "GBK", &error));  // cut in the middle of a character
    EXPECT_NE(error.find("byte 0"), std::string::npos) << error;
    EXPECT_FALSE(base::convertToUtf8("ab\xff\xff", "GBK", &error));
    // An unknown encoding name is reported as its own kind of error, not as bad input bytes.
    EXPECT_FALSE(base::convertToUtf8("abc", "NO-SUCH-ENCODING", &error));
    EXPECT_NE(error.find("unknown encoding"), std::string::npos);
    // Empty input converts to empty output rather than failing.
    EXPECT_EQ(base::convertToUtf8("", "GBK"), "");
}

// Trimming and blankness cover ideographic and no-break spaces as well as ASCII whitespace; inner
// spaces stay, empty text counts as blank, and an invalid byte is kept and makes the text
// non-blank.
TEST(Blanks, TrimAndBlankKnowUnicodeSpaces) {
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"  abc  ", "abc", false},
        {"\u3000全角空格\u3000", "全角空格", false},
        {"\t\r\n", "", true},
        {"\u00a0\u2003", "", true},
        {"", "", true},
        {"a b", "a b", false},
        {" \xff ", "\xff", false},
    };
    for (const auto& [text, trimmed, blank] : cases) {
        EXPECT_EQ(base::trim(text), trimmed) << text;
        EXPECT_EQ(base::isBlank(text), blank) << text;
    }
}

// Case folding is ASCII only, so "Ä" keeps its case; comparison orders a shorter text before a
// longer one that starts with it, as "ab" before "ABC".
TEST(StringHelpers, CaseSplitJoinReplace) {
    EXPECT_TRUE(base::equalsIgnoringCase("Content-Page", "content-PAGE"));
    EXPECT_FALSE(base::equalsIgnoringCase("abc", "abcd"));
    EXPECT_LT(base::compareIgnoringCase("apple", "Banana"), 0);
    EXPECT_GT(base::compareIgnoringCase("b", "A"), 0);
    EXPECT_LT(base::compareIgnoringCase("ab", "ABC"), 0);
    EXPECT_TRUE(base::hasPrefixIgnoringCase("HTTP://x", "http://"));
    EXPECT_FALSE(base::hasPrefixIgnoringCase("ht", "http"));
    EXPECT_TRUE(base::hasSuffixIgnoringCase("a.PNG", ".png"));
    EXPECT_EQ(base::toLowerAscii("ÄBC"), "Äbc");

    // Empty fields are kept, empty input gives one empty field, and the separator may be several
    // characters long.
    EXPECT_EQ(base::split("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(base::split("", ","), (std::vector<std::string>{""}));
    EXPECT_EQ(base::split("k1|~|k2", "|~|"), (std::vector<std::string>{"k1", "k2"}));
    EXPECT_EQ(base::join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(base::join({}, ","), "");
    EXPECT_EQ(base::replaceAll("a a a", "a", "aa"), "aa aa aa");
    // An empty pattern leaves the text unchanged.
    EXPECT_EQ(base::replaceAll("abc", "", "x"), "abc");
}

// Each directive converts whatever argument sits at its position: a text is read as a number up to
// its first non-digit, a missing argument prints nothing, extra arguments are ignored, and unknown
// directives are copied as they stand.
TEST(Format, PrintfDirectivesWithAnyArgument) {
    base::Value v = base::Value{{"a", 1}};
    const std::pair<std::string, std::string> cases[] = {
        {base::format("%d.%@", 3, std::string("jpg")), "3.jpg"},
        {base::format("%04d-%02d-%02d %d:%02d:%02d", 2024, 2, 9, 7, 5, 0), "2024-02-09 7:05:00"},
        {base::format("%@文件加载失败！", "a.png"), "a.png文件加载失败！"},
        {base::format("%@|%@|%@|%@", 3.0, 2.5, base::Value(nullptr), v), "3|2.5|<null>|{\"a\":1}"},
        {base::format("%ld %lld %lu %zu", 1L, -2LL, 3UL, std::size_t(4)), "1 -2 3 4"},
        {base::format("%.2f%%", 12.345), "12.35%"},
        {base::format("%x %X %o", 255, 255, 8), "ff FF 10"},
        {base::format("%5s|%-3d|", "ab", 7), "   ab|7  |"},
        {base::format("%d", "12abc"), "12"},         // a text where a number is expected
        {base::format("%s", 42), "42"},              // a number where a text is expected
        {base::format("%d and %d", 1), "1 and "},    // missing argument
        {base::format("%d", 1, 2), "1"},             // extra argument
        {base::format("%c%c", 'A', 0x4E2D), "A中"},
        {base::format("100%"), "100%"},
        {base::format("%k %n"), "%k %n"},            // unknown directives stay text; %n never writes
        {base::format("%s", static_cast<const char*>(nullptr)), "(null)"},
        {base::format("%@", true), "1"},
    };
    for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
    // A long result comes through whole rather than cut to a fixed buffer size.
    EXPECT_EQ(base::format("%s", std::string(1000, 'x')).size(), 1000u);
}

}  // namespace
