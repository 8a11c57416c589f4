#pragma once
// Texts as people write them, for tests and benchmarks of text layout: paragraphs whose words come
// in turn from many scripts (Latin, CJK, kana, Hangul, Cyrillic, Arabic, Hebrew, Devanagari, Thai),
// with emoji, combining accents, tabs and digits among them.
#include <cstddef>
#include <iterator>
#include <string>

namespace testing {

// Paragraphs of 1 to 2 × `words` words, until the text holds `bytes` bytes or a little more.
inline std::string mixedScripts(std::size_t bytes, int words) {
    static const char* const kWords[] = {
        "order", "茶园巡检", "すずしい", "한국어", "Привет", "مرحبا", "שלום", "नमस्ते", "สวัสดี",
        "😀🍵",  "👨‍👩‍👧",      "café",     "e\u0301", "\t",     "1234",  "东区，", "Zoë",    "数据"};
    std::string text;
    text.reserve(bytes + 1024);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        const std::size_t count = 1 + (i * 13) % (2 * static_cast<std::size_t>(words));
        for (std::size_t w = 0; w < count; ++w) {
            text += kWords[(i * 7 + w * 5) % std::size(kWords)];
            text += ' ';
        }
        text += '\n';
    }
    return text;
}

}  // namespace testing
