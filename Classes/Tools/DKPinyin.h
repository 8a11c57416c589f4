#pragma once
// Pinyin initials of Chinese text, used to sort cards and to find tree nodes by their initials.
//
// The text is read as the platform reads it, one UTF-16 code unit at a time: a unit up to U+00FF
// is kept as it is, a CJK unified ideograph from U+4E00 to U+9FA5 becomes the upper-case initial
// of its pinyin, and every other unit (CJK punctuation, full-width forms, the two halves of a
// character beyond the basic plane, bytes that are not UTF-8) is dropped.
//
// The initials come from a table of 20,902 letters generated from the Unihan readings by
// tools/pinyin-gen/generate.py (Classes/Tools/DKPinyinTable.cpp). The handful of ideographs that
// have no reading anywhere (units of measure written as one character) hold '#'.
#include <cstddef>
#include <string>
#include <string_view>

class DKPinyin {
public:
    static constexpr char32_t kFirst = 0x4E00;
    static constexpr char32_t kLast = 0x9FA5;
    static constexpr std::size_t kTableSize = kLast - kFirst + 1;  // 20,902

    // The initials of `text` (UTF-8 in, UTF-8 out); empty text for empty text.
    static std::string initials(std::string_view text);
    // The initial of one ideograph ('A'..'Z', '#' when it has no reading); 0 outside the table.
    static char initialOf(char32_t ch);
};
