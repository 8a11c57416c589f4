/*
 * Decodes, checks, repairs and re-encodes UTF-8 around one strict decoder, decodeOne, which the
 * scanning functions share, so validation, repair, UTF-16 counting, trimming and code-point lists
 * agree on which bytes are invalid and treat each such byte as one U+FFFD. Conversions to and from
 * other encodings go through one iconv helper that grows its output buffer as needed. The ASCII
 * case helpers touch only A-Z and a-z and leave every other byte alone. formatArgs parses
 * printf-style directives itself, turns each argument into the type its conversion needs, and
 * hands one directive at a time to snprintf.
 */
#include "Platform/Base/Text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace base {
namespace {

// Written for every byte that cannot be decoded and for every value that cannot be encoded as a
// code point.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i`. Returns the number of bytes used (at least 1); `ok` is false for an
// invalid sequence, which then uses exactly one byte.
std::size_t decodeOne(std::string_view s, std::size_t i, char32_t& cp, bool& ok) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    ok = true;
    // ASCII is one byte and always valid.
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    // The lead byte sets the length and its payload bits. 0xC0 and 0xC1 (which can only start
    // overlong two-byte forms), 0xF5 to 0xFF, and bare continuation bytes 0x80 to 0xBF all fall to
    // the invalid branch. `min` is the smallest code point that needs this length.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ok = false;
        cp = kReplacement;
        return 1;
    }
    // A sequence cut off by the end of the text fails on its lead byte alone, so the bytes after
    // it are decoded on their own next.
    if (i + len > s.size()) {
        ok = false;
        cp = kReplacement;
        return 1;
    }
    // Each continuation byte must be 10xxxxxx and adds six bits: for E2 82 AC, 0x2 becomes 0x82
    // and then 0x20AC.
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ok = false;
            cp = kReplacement;
            return 1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below min 0x800), values past U+10FFFF (F4 90
    // 80 80) and UTF-16 surrogates. On any failure only the lead byte is used, so E2 82 followed
    // by "A" gives two U+FFFD and then "A".
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ok = false;
        cp = kReplacement;
        return 1;
    }
    return len;
}

// Converts until all input is used or iconv reports a bad sequence; for an encoding iconv_open
// does not know, the error names whichever side is not "UTF-8".
std::optional<std::string> iconvConvert(std::string_view in, const char* to, const char* from, std::string* error) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (error) *error = std::string("unknown encoding: ") + (std::strcmp(to, "UTF-8") == 0 ? from : to);
        return std::nullopt;
    }
    std::string out;
    // A first guess at the output size; E2BIG doubles it and the loop resumes where iconv stopped,
    // since iconv has already advanced inPtr and inLeft past what it converted.
    out.resize(in.size() * 2 + 16);
    // iconv takes a non-const pointer but only reads the input through it.
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    std::size_t produced = 0;
    bool failed = false;
    std::string why;
    while (inLeft > 0) {
        char* outPtr = out.data() + produced;
        std::size_t outLeft = out.size() - produced;
        std::size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // out.resize may move the buffer, so the output pointer is rebuilt from `produced` at the
        // top of each pass.
        produced = out.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        failed = true;
        // The bytes consumed before the failure, i.e. where the offending sequence starts; EINVAL
        // means the input ended inside a sequence, otherwise a sequence is not valid in the source
        // encoding.
        std::size_t offset = in.size() - inLeft;
        why = (errno == EINVAL ? "incomplete sequence at byte " : "invalid sequence at byte ") + std::to_string(offset);
        break;
    }
    if (!failed) {
        // flush any shift state
        for (;;) {
            // Calling iconv with no input writes whatever bytes return a stateful encoding to its
            // initial state; this too may need a larger buffer.
            char* outPtr = out.data() + produced;
            std::size_t outLeft = out.size() - produced;
            std::size_t rc = ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
            produced = out.size() - outLeft;
            if (rc == static_cast<std::size_t>(-1) && errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            break;
        }
    }
    ::iconv_close(cd);
    if (failed) {
        if (error) *error = why;
        return std::nullopt;
    }
    // Drops the unused tail of the grown buffer.
    out.resize(produced);
    return out;
}

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
    // Out-of-range values and surrogates are written as U+FFFD; the rest take one to four bytes by
    // magnitude, so 0x20AC gives E2 82 AC.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        // ASCII bytes are counted without decoding; any other code point counts one unit, or two
        // (a surrogate pair) above U+FFFF, so U+1F600 in four bytes counts 2.
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++units;
            ++i;
            continue;
        }
        char32_t cp;
        bool ok;
        i += decodeOne(utf8, i, cp, ok);
        units += cp > 0xFFFF ? 2 : 1;
    }
    return units;
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        bool ok;
        i += decodeOne(bytes, i, cp, ok);
        if (!ok) return false;
    }
    return true;
}

std::string repairUtf8(std::string_view bytes) {
    // Valid input is copied unchanged; otherwise valid sequences are copied byte for byte and each
    // invalid byte becomes the three bytes EF BF BD.
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp;
        bool ok;
        std::size_t n = decodeOne(bytes, i, cp, ok);
        if (ok)
            out.append(bytes.substr(i, n));
        else
            appendUtf8(out, kReplacement);
        i += n;
    }
    return out;
}

std::u32string toCodePoints(std::string_view utf8) {
    std::u32string out;
    // There is at most one code point per byte, so the byte count bounds the reservation.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        bool ok;
        i += decodeOne(utf8, i, cp, ok);
        out.push_back(cp);
    }
    return out;
}

std::string fromCodePoints(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    // Values that are not code points come out as U+FFFD, through appendUtf8.
    for (char32_t c : codePoints) appendUtf8(out, c);
    return out;
}

std::optional<std::string> convertToUtf8(std::string_view bytes, const std::string& encoding, std::string* error) {
    return iconvConvert(bytes, "UTF-8", encoding.c_str(), error);
}

std::optional<std::string> convertFromUtf8(std::string_view utf8, const std::string& encoding, std::string* error) {
    return iconvConvert(utf8, encoding.c_str(), "UTF-8", error);
}

bool isUnicodeBlank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim(std::string_view text) {
    // Find the first and the last non-blank code point, by byte offsets.
    std::size_t start = text.size(), end = 0;
    // start stays at text.size() until a non-blank is seen and end moves past each non-blank, so
    // blanks inside the text are kept. Invalid bytes count as non-blank and stay. With no
    // non-blank at all, start is text.size() and end is 0, giving an empty string.
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        bool ok;
        std::size_t n = decodeOne(text, i, cp, ok);
        if (!ok || !isUnicodeBlank(cp)) {
            if (start == text.size()) start = i;
            end = i + n;
        }
        i += n;
    }
    if (start >= end) return std::string();
    return std::string(text.substr(start, end - start));
}

bool isBlank(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        bool ok;
        i += decodeOne(text, i, cp, ok);
        // An invalid byte makes the text not blank; an empty text is blank.
        if (!ok || !isUnicodeBlank(cp)) return false;
    }
    return true;
}

std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

std::string toUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upperAscii(c);
    return out;
}

int compareIgnoringCase(std::string_view a, std::string_view b) {
    // Bytes are compared as unsigned after lowering ASCII letters only, so bytes 0x80 and above
    // sort after all ASCII; when one text is a prefix of the other the shorter comes first, so
    // "ab" sorts before "AbC".
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(lowerAscii(a[i]));
        auto y = static_cast<unsigned char>(lowerAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Comparing sizes first skips the byte loop for texts of different length.
bool equalsIgnoringCase(std::string_view a, std::string_view b) { return a.size() == b.size() && compareIgnoringCase(a, b) == 0; }

bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix) {
    // The size check keeps substr in range.
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool hasSuffixIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && equalsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    // An empty separator cannot be searched for, so the whole text is one part.
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    std::size_t from = 0;
    for (;;) {
        // A separator at either end yields an empty part there (",a" gives {"", "a"}); searching
        // resumes after each separator, so matches never overlap.
        std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(from));
            return parts;
        }
        parts.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator goes only between parts: an empty list gives "" and a single part gives
        // itself.
        if (i) out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty `from` would match at every position, so the text is returned as it is.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        std::size_t at = text.find(from, pos);
        if (at == std::string_view::npos) break;
        out.append(text.substr(pos, at - pos));
        out.append(to);
        // Searching resumes after the match, so replacing "aa" with "b" in "aaa" gives "ba".
        pos = at + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// ---- format ----

namespace {

// Integers and doubles convert directly; the Double, Text and Val kinds go through the conversions
// of Value.h, as argAsDouble and argAsText below also do.
long long argAsInt(const FormatArg& a) {
    switch (a.kind) {
        case FormatArg::Kind::Int: return a.i;
        case FormatArg::Kind::Unsigned: return static_cast<long long>(a.u);
        case FormatArg::Kind::Double: return longLongValue(Value(a.d));
        case FormatArg::Kind::Text: return longLongValue(a.text);
        case FormatArg::Kind::Val: return longLongValue(*a.value);
    }
    return 0;
}

double argAsDouble(const FormatArg& a) {
    switch (a.kind) {
        case FormatArg::Kind::Int: return static_cast<double>(a.i);
        case FormatArg::Kind::Unsigned: return static_cast<double>(a.u);
        case FormatArg::Kind::Double: return a.d;
        case FormatArg::Kind::Text: return doubleValue(a.text);
        case FormatArg::Kind::Val: return doubleValue(*a.value);
    }
    return 0;
}

std::string argAsText(const FormatArg& a) {
    switch (a.kind) {
        case FormatArg::Kind::Int: return std::to_string(a.i);
        case FormatArg::Kind::Unsigned: return std::to_string(a.u);
        case FormatArg::Kind::Double: return description(Value(a.d));
        case FormatArg::Kind::Text: return std::string(a.text);
        case FormatArg::Kind::Val: return description(*a.value);
    }
    return {};
}

// Formats one value with one spec built by formatArgs: first into a 128-byte stack buffer, and
// when snprintf reports a longer result (it returns the full length) once more into a string of
// exactly that size plus the terminator. A negative return appends nothing.
template <typename T>
void appendPrintf(std::string& out, const std::string& spec, T value) {
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, spec.c_str(), value);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    out.append(big.data(), static_cast<std::size_t>(n));
}

}  // namespace

// Literal text and "%%" are copied as they are; each directive takes the next argument in order,
// and its spec gets "ll", "s" or the conversion letter added to suit the type the argument is
// converted to.
std::string formatArgs(std::string_view pattern, const FormatArg* args, std::size_t count) {
    std::string out;
    out.reserve(pattern.size() + 16 * count);
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // %[flags][width][.precision][length]conversion; widths and precisions are digits only
        // ("*" is not supported and ends the directive as plain text).
        std::size_t j = i + 1;
        std::string flags, width, precision;
        // strchr also matches the terminator of its set, so the '\0' test keeps a NUL byte in the
        // pattern from counting as a flag; the other strchr tests below do the same.
        while (j < pattern.size() && std::strchr("-+ #0'", pattern[j]) && pattern[j] != '\0') {
            // The grouping flag ' is accepted but left out of the spec.
            if (pattern[j] != '\'') flags.push_back(pattern[j]);
            ++j;
        }
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width.size() < 4) width.push_back(pattern[j++]);
        if (j < pattern.size() && pattern[j] == '.') {
            precision = ".";
            ++j;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && precision.size() < 5)
                precision.push_back(pattern[j++]);
        }
        while (j < pattern.size() && std::strchr("hlqzjtL", pattern[j]) && pattern[j] != '\0') ++j;
        // A directive cut off by the end of the pattern is copied as text, so "50%" ends in "%".
        if (j >= pattern.size()) {
            out.append(pattern.substr(i));
            break;
        }
        char conv = pattern[j];
        const FormatArg* arg = nullptr;
        bool known = std::strchr("diuxXocfFeEgGs@", conv) != nullptr && conv != '\0';
        if (!known) {
            // Not a directive: keep the text as written.
            out.append(pattern.substr(i, j - i + 1));
            i = j;
            continue;
        }
        // The counter advances even past the last argument, so each later directive also prints
        // nothing rather than reusing one; unknown conversions take no argument.
        if (next < count) arg = &args[next];
        ++next;
        i = j;
        if (!arg) continue;
        std::string spec = "%" + flags + width + precision;
        switch (conv) {
            case 'd':
            case 'i': appendPrintf(out, spec + "lld", argAsInt(*arg)); break;
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                // An Unsigned argument keeps its full 64-bit value; any other kind is cast from
                // long long, so -1 with %x prints ffffffffffffffff.
                unsigned long long u = arg->kind == FormatArg::Kind::Unsigned ? arg->u
                                                                              : static_cast<unsigned long long>(argAsInt(*arg));
                appendPrintf(out, spec + "ll" + conv, u);
                break;
            }
            case 'c': {
                // The integer is written as one UTF-8 character and printed with %s, so a width
                // counts its bytes; a negative value gives U+FFFD.
                long long v = argAsInt(*arg);
                std::string ch;
                appendUtf8(ch, v < 0 ? kReplacement : static_cast<char32_t>(v));
                appendPrintf(out, spec + "s", ch.c_str());
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G': appendPrintf(out, spec + conv, argAsDouble(*arg)); break;
            default: {
                std::string text = argAsText(*arg);
                // Without flags, width or precision the text is appended directly, without going
                // through snprintf.
                if (flags.empty() && width.empty() && precision.empty())
                    out.append(text);
                else
                    appendPrintf(out, spec + "s", text.c_str());
            }
        }
    }
    return out;
}

}  // namespace base
