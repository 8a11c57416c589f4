#include "Classes/Tools/DKPinyin.h"

namespace dkpinyin_detail {
extern const char kInitials[];
}

char DKPinyin::initialOf(char32_t ch) {
    if (ch < kFirst || ch > kLast) return 0;
    return dkpinyin_detail::kInitials[ch - kFirst];
}

namespace {

// Decodes one UTF-8 sequence at `i`; returns the code point and advances `i`. A malformed
// sequence yields U+FFFD for its first byte (which the caller drops like any other unit).
char32_t decode(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07, min = 0x10000;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else {  // only Latin-1 reaches here
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string DKPinyin::initials(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = decode(text, i);
        if (cp <= 0xFF) appendUtf8(out, cp);
        else if (const char letter = initialOf(cp)) out += letter;
        // Everything else (including characters beyond the basic plane, whose two UTF-16 halves
        // are neither Latin-1 nor ideographs) is dropped.
    }
    return out;
}
