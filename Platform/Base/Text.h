#pragma once
// Text helpers shared by the whole client. Texts are UTF-8 in std::string; byte strings that are
// not text (file contents, decoded Base64) use std::string as well.
//
// - Lengths the platform counts in UTF-16 units (traffic counters, field limits).
// - UTF-8 validation and repair: every invalid byte becomes one U+FFFD.
// - Legacy Chinese encodings (GBK, GB18030) decoded through iconv.
// - Trimming and blank tests that know the Unicode blanks, including the ideographic space U+3000.
// - ASCII case-insensitive comparison, split / join / replace.
// - format(): printf-style formatting that is safe for any argument type ("%@" is the "%@" text
//   of a value, see Value.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Platform/Base/Value.h"

namespace base {

// ---- UTF-8 / UTF-16 ----
// Number of UTF-16 code units of `utf8`: code points above U+FFFF count 2, each invalid byte counts
// as one U+FFFD.
std::size_t utf16Length(std::string_view utf8);
bool isValidUtf8(std::string_view bytes);
// `bytes` with every invalid sequence replaced by U+FFFD (one per offending byte).
std::string repairUtf8(std::string_view bytes);
// Code points of `utf8` (invalid bytes as U+FFFD).
std::u32string toCodePoints(std::string_view utf8);
std::string fromCodePoints(std::u32string_view codePoints);
void appendUtf8(std::string& out, char32_t codePoint);

// ---- legacy encodings ----
// Converts `bytes` from `encoding` (any name iconv knows: "GBK", "GB18030", "GB2312", ...) to UTF-8.
// Returns nothing, and an explanation in `error`, when the encoding is unknown or the bytes are not
// valid in it.
std::optional<std::string> convertToUtf8(std::string_view bytes, const std::string& encoding, std::string* error = nullptr);
// The same in the other direction.
std::optional<std::string> convertFromUtf8(std::string_view utf8, const std::string& encoding, std::string* error = nullptr);

// ---- blanks ----
// True for Unicode white space and line separators (U+0009-000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000-200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool isUnicodeBlank(char32_t c);
// `text` without leading and trailing blanks.
std::string trim(std::string_view text);
// True when `text` is empty or only blanks.
bool isBlank(std::string_view text);

// ---- ASCII case ----
std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// <0, 0, >0 like strcmp, comparing ASCII letters without regard to case.
int compareIgnoringCase(std::string_view a, std::string_view b);
bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix);
bool hasSuffixIgnoringCase(std::string_view text, std::string_view suffix);

// ---- split / join / replace ----
// Splits at every occurrence of `separator` (not empty); "a,,b" gives {"a", "", "b"}, "" gives {""}.
std::vector<std::string> split(std::string_view text, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
// Every non-overlapping occurrence of `from` (not empty), left to right, replaced by `to`.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// ---- formatting ----
// One argument of format(): a number, a text or a value.
struct FormatArg {
    enum class Kind { Int, Unsigned, Double, Text, Val };
    Kind kind = Kind::Text;
    long long i = 0;
    unsigned long long u = 0;
    double d = 0;
    std::string_view text;
    const Value* value = nullptr;
};

namespace detail {
template <typename T>
FormatArg makeFormatArg(const T& v) {
    FormatArg a;
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        a.kind = FormatArg::Kind::Int;
        a.i = v ? 1 : 0;
    } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
        a.kind = FormatArg::Kind::Int;
        a.i = v;
    } else if constexpr (std::is_integral_v<D>) {
        a.kind = FormatArg::Kind::Unsigned;
        a.u = v;
    } else if constexpr (std::is_enum_v<D>) {
        a.kind = FormatArg::Kind::Int;
        a.i = static_cast<long long>(v);
    } else if constexpr (std::is_floating_point_v<D>) {
        a.kind = FormatArg::Kind::Double;
        a.d = static_cast<double>(v);
    } else if constexpr (std::is_same_v<D, Value>) {
        a.kind = FormatArg::Kind::Val;
        a.value = &v;
    } else if constexpr (std::is_array_v<T>) {
        static_assert(std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>, "format: unsupported argument type");
        a.kind = FormatArg::Kind::Text;
        a.text = std::string_view(v);
    } else if constexpr (std::is_pointer_v<D> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<D>>, char>) {
        a.kind = FormatArg::Kind::Text;
        a.text = v ? std::string_view(v) : std::string_view("(null)");
    } else {
        static_assert(std::is_convertible_v<const T&, std::string_view>, "format: unsupported argument type");
        a.kind = FormatArg::Kind::Text;
        a.text = std::string_view(v);
    }
    return a;
}
}  // namespace detail

// Formats with the conversions %d %i %u %x %X %o %c %f %F %e %E %g %G %s %@ %%, with flags, width,
// precision and length letters (h, l, ll, q, z, j, t are accepted and ignored: every integer is
// 64-bit here). An argument of another kind is converted as the platform would (a text for %d gives
// its leading integer, a number for %s or %@ its "%@" text); a missing argument prints nothing.
std::string formatArgs(std::string_view pattern, const FormatArg* args, std::size_t count);

template <typename... Args>
std::string format(std::string_view pattern, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return formatArgs(pattern, nullptr, 0);
    } else {
        const FormatArg list[] = {detail::makeFormatArg(args)...};
        return formatArgs(pattern, list, sizeof...(Args));
    }
}

}  // namespace base
