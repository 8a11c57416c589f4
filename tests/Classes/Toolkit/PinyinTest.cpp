// Pinyin initials of Chinese text.
#include <gtest/gtest.h>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Tools/DKPinyin.h"

TEST(Pinyin, InitialsOfMixedText) {
    struct Case {
        const char* text;
        const char* initials;
    };
    const Case cases[] = {
        {"", ""},
        {"中文", "ZW"},
        {"银行ABC 12", "YXABC 12"},
        {"张三，李四。", "ZSLS"},          // CJK punctuation dropped
        {"ＡＢ全角", "QJ"},                // full-width forms dropped
        {"café ÿ", "café ÿ"},             // Latin-1 kept
        {"Ā", ""},                        // beyond Latin-1
        {"一龥", "YY"},                   // both ends of the table
        {"\xF0\xA0\x80\x80" "a", "a"},    // beyond the basic plane
        {"\xFF" "b\xE4\xB8", "b"},        // bytes that are not UTF-8
        {"㐀", ""},                       // an ideograph before the table
    };
    for (const Case& c : cases) EXPECT_EQ(DKUIToolkit::getChineseSpell(c.text), c.initials) << c.text;
}

TEST(Pinyin, TableHoldsALetterForEveryIdeograph) {
    for (char32_t ch = DKPinyin::kFirst; ch <= DKPinyin::kLast; ++ch) {
        const char letter = DKPinyin::initialOf(ch);
        ASSERT_TRUE((letter >= 'A' && letter <= 'Z') || letter == '#') << std::hex << static_cast<unsigned>(ch);
    }
    EXPECT_EQ(DKPinyin::initialOf(DKPinyin::kFirst - 1), 0);
    EXPECT_EQ(DKPinyin::initialOf(DKPinyin::kLast + 1), 0);
    // Readings with a tone mark on the first letter, and syllables without a vowel.
    EXPECT_EQ(DKPinyin::initialOf(U'爱'), 'A');
    EXPECT_EQ(DKPinyin::initialOf(U'鹅'), 'E');
    EXPECT_EQ(DKPinyin::initialOf(U'欧'), 'O');
    EXPECT_EQ(DKPinyin::initialOf(U'嗯'), 'N');
    EXPECT_EQ(DKPinyin::initialOf(U'呣'), 'M');
}
