/*
 * Provides JSON helpers around the Value tree: parsing with a cap on nesting depth, compact
 * serialization, and a scan that pulls one top-level member's raw text out of a JSON object
 * without building a tree. Lookup helpers return null or nothing when the container or member has
 * the wrong type. The conversion functions read text and Values as booleans, integers, doubles or
 * display text in a lenient, saturating way, and the "At" helpers combine a member lookup with
 * those conversions and a fallback.
 */
#include "Platform/Base/Value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace base {

namespace {

// Builds the tree as the library's own parser does, and stops the parse as soon as arrays and
// objects nest deeper than the cap: everything done with a tree afterwards recurses once per
// level. (The parser itself keeps its own stack.) One pass over the text, where a scan for the
// depth before parsing read every reply twice.
class CappedTreeBuilder {
public:
    // Passing false keeps the tree builder from throwing on errors, so failures come back through
    // parse_error and the depth check instead.
    explicit CappedTreeBuilder(Value& result) : tree_(result, false) {}

    bool null() { return tree_.null(); }
    bool boolean(bool v) { return tree_.boolean(v); }
    bool number_integer(Value::number_integer_t v) { return tree_.number_integer(v); }
    bool number_unsigned(Value::number_unsigned_t v) { return tree_.number_unsigned(v); }
    bool number_float(Value::number_float_t v, const Value::string_t& text) { return tree_.number_float(v, text); }
    bool string(Value::string_t& v) { return tree_.string(v); }
    bool binary(Value::binary_t& v) { return tree_.binary(v); }
    // Each opening bracket raises the depth before the tree builder sees it. A false return stops
    // the parse at once.
    bool start_object(std::size_t size) { return deeper() && tree_.start_object(size); }
    bool key(Value::string_t& v) { return tree_.key(v); }
    bool end_object() {
        // Balances the increment made in deeper() for the matching opening bracket.
        --depth_;
        return tree_.end_object();
    }
    bool start_array(std::size_t size) { return deeper() && tree_.start_array(size); }
    bool end_array() {
        --depth_;
        return tree_.end_array();
    }
    // Only the message is kept. Returning false ends the parse, and parseJson then reports this
    // text.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    const std::string& error() const { return error_; }

private:
    bool deeper() {
        // The first array or object that would sit one level past kMaxJsonDepth fails the parse.
        // One exactly at the cap is accepted.
        if (++depth_ <= kMaxJsonDepth) return true;
        error_ = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Value> tree_;
    int depth_ = 0;
    std::string error_;
};

}  // namespace

Value parseJson(std::string_view text, std::string* error) {
    Value result;
    CappedTreeBuilder builder(result);
    bool parsed = false;
    try {
        parsed = Value::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        // Failures from a thrown exception and from a stopped parse both give a discarded Value,
        // so callers test for that rather than for null.
        return Value(Value::value_t::discarded);
    }
    if (!parsed) {
        if (error) *error = builder.error();
        return Value(Value::value_t::discarded);
    }
    return result;
}

std::string toJson(const Value& v) {
    // An indent of -1 gives compact output. The replace handler writes invalid UTF-8 in strings as
    // U+FFFD instead of throwing.
    return v.dump(-1, ' ', false, Value::error_handler_t::replace);
}

namespace {

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipJsonBlanks(std::string_view s, std::size_t i) {
    while (i < s.size() && isJsonBlank(s[i])) ++i;
    return i;
}

// From the opening quote at `i`, the index just past the closing one; npos when the text ends.
std::size_t skipJsonString(std::string_view s, std::size_t i) {
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\') {
            // The byte after a backslash is skipped, so an escaped quote does not end the string.
            ++i;
        } else if (s[i] == '"') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// From the first byte of a value at `i`, the index just past it; npos when the text ends first.
std::size_t skipJsonValue(std::string_view s, std::size_t i) {
    if (i >= s.size()) return std::string_view::npos;
    if (s[i] == '"') return skipJsonString(s, i);
    if (s[i] != '{' && s[i] != '[') {
        while (i < s.size() && !isJsonBlank(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']') ++i;
        return i;
    }
    // Braces and brackets share one counter, and strings are skipped whole, so brackets inside
    // strings are not counted.
    std::size_t depth = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            i = skipJsonString(s, i);
            if (i == std::string_view::npos) return i;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
        ++i;
    }
    return std::string_view::npos;
}

}  // namespace

// Returns the raw, undecoded text of a top-level member. For {"a":1,"b":[2,3]} and key "b" the
// result is "[2,3]". It gives nothing when the text is not an object or breaks off inside a
// member.
std::optional<std::string_view> memberText(std::string_view text, std::string_view key) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // A UTF-8 byte order mark before the object is allowed.
    std::size_t i = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    i = skipJsonBlanks(text, i);
    if (i >= text.size() || text[i] != '{') return std::nullopt;
    std::optional<std::string_view> found;
    // The scan stops at the first byte that does not open a key, such as the closing brace, and
    // returns whatever was found by then.
    for (i = skipJsonBlanks(text, i + 1); i < text.size() && text[i] == '"';) {
        const std::size_t keyEnd = skipJsonString(text, i);
        if (keyEnd == std::string_view::npos) return std::nullopt;
        const std::string_view quoted = text.substr(i, keyEnd - i);
        bool same = quoted.size() == key.size() + 2 && quoted.substr(1, key.size()) == key;
        if (!same && quoted.find('\\') != std::string_view::npos) {
            const Value decoded = parseJson(quoted);
            same = decoded.is_string() && decoded.get_ref<const std::string&>() == key;
        }
        i = skipJsonBlanks(text, keyEnd);
        if (i >= text.size() || text[i] != ':') return std::nullopt;
        const std::size_t start = skipJsonBlanks(text, i + 1);
        const std::size_t end = skipJsonValue(text, start);
        // A member with no value text, as in "a":, makes the whole scan fail.
        if (end == std::string_view::npos || end == start) return std::nullopt;
        // The scan goes on after a match, so with duplicate keys the last one wins.
        if (same) found = text.substr(start, end - start);
        i = skipJsonBlanks(text, end);
        if (i < text.size() && text[i] == ',') i = skipJsonBlanks(text, i + 1);
    }
    return found;
}

// A non-object container gives null, the same as a missing key.
const Value* member(const Value& dict, std::string_view key) {
    if (!dict.is_object()) return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &*it;
}

Value* member(Value& dict, std::string_view key) {
    if (!dict.is_object()) return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &*it;
}

const Value* element(const Value& array, std::size_t index) {
    if (!array.is_array() || index >= array.size()) return nullptr;
    return &array[index];
}

// Only real strings count here. Numbers give nothing, unlike textAt.
std::optional<std::string> stringAt(const Value& dict, std::string_view key) {
    const Value* v = member(dict, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

const Value* dictAt(const Value& dict, std::string_view key) {
    const Value* v = member(dict, key);
    return v && v->is_object() ? v : nullptr;
}

const Value* arrayAt(const Value& dict, std::string_view key) {
    const Value* v = member(dict, key);
    return v && v->is_array() ? v : nullptr;
}

namespace {

// Skips the same blank characters as C isspace in the "C" locale, then at most one sign, which is
// reported through `negative` when asked for.
std::string_view skipBlanksAndSign(std::string_view s, bool* negative = nullptr) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v'))
        ++i;
    if (negative) *negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (negative) *negative = s[i] == '-';
        ++i;
    }
    return s.substr(i);
}

}  // namespace

bool boolValue(std::string_view text) {
    std::string_view s = skipBlanksAndSign(text);
    // Leading zeros are skipped: "007" is true, "0" and "00" are false.
    std::size_t i = 0;
    while (i < s.size() && s[i] == '0') ++i;
    if (i < s.size()) {
        char c = s[i];
        // A letter counts only before any zero: "yes" and "True" are true, but "0y" is false. The
        // sign has already been skipped, so "-3" is true.
        if (c == 'Y' || c == 'y' || c == 'T' || c == 't') return i == 0;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

// Reads digits up to the first non-digit. No digits gives 0, and "12abc" gives 12.
long long longLongValue(std::string_view text) {
    bool negative = false;
    std::string_view s = skipBlanksAndSign(text, &negative);
    unsigned long long acc = 0;
    const unsigned long long limit = negative ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
                                              : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    for (char c : s) {
        if (c < '0' || c > '9') break;
        const auto digit = static_cast<unsigned>(c - '0');
        // Saturate before the multiplication could wrap; further digits keep the limit.
        if (acc > (limit - digit) / 10) {
            acc = limit;
            continue;
        }
        acc = acc * 10 + digit;
    }
    // -2^63 cannot be made by negating a long long, so a count at the limit returns the minimum
    // directly.
    if (negative) return acc >= limit ? std::numeric_limits<long long>::min() : -static_cast<long long>(acc);
    return static_cast<long long>(acc);
}

double doubleValue(std::string_view text) {
    // Decimal notation only (no hexadecimal, "inf" or "nan"), read independently of the C locale:
    // [blanks][sign]digits[.digits][(e|E)[sign]digits]; 0 when there is no number.
    bool negative = false;
    std::string_view s = skipBlanksAndSign(text, &negative);
    // Collects only the accepted characters without the sign, so from_chars never sees a leading
    // sign or trailing text.
    std::string digits;
    std::size_t i = 0;
    bool any = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        digits.push_back(s[i++]);
        any = true;
    }
    if (i < s.size() && s[i] == '.') {
        std::size_t j = i + 1;
        std::string frac;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') frac.push_back(s[j++]);
        // A lone "." with no digits on either side is not a number and gives 0. "5." and ".5" are
        // accepted.
        if (any || !frac.empty()) {
            digits += "." + frac;
            any = true;
            i = j;
        }
    }
    if (!any) return 0.0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp.push_back(s[j++]);
        bool expDigits = false;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            exp.push_back(s[j++]);
            expDigits = true;
        }
        // An "e" with no exponent digits is ignored: "1e" reads as 1.
        if (expDigits) digits += exp;
    }
    double d = 0.0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // overflow gives infinity like the platform; underflow gives 0
        d = digits.find("e-") != std::string::npos ? 0.0 : INFINITY;
    } else if (ec != std::errc()) {
        return 0.0;
    }
    return negative ? -d : d;
}

// Any nonzero number is true. Strings follow the text rules above. Null, arrays and objects are
// false.
bool boolValue(const Value& v) {
    switch (v.type()) {
        case Value::value_t::boolean: return v.get<bool>();
        case Value::value_t::number_integer: return v.get<std::int64_t>() != 0;
        case Value::value_t::number_unsigned: return v.get<std::uint64_t>() != 0;
        case Value::value_t::number_float: return v.get<double>() != 0.0;
        case Value::value_t::string: return boolValue(std::string_view(v.get_ref<const std::string&>()));
        default: return false;
    }
}

long long longLongValue(const Value& v) {
    switch (v.type()) {
        case Value::value_t::boolean: return v.get<bool>() ? 1 : 0;
        case Value::value_t::number_integer: return v.get<std::int64_t>();
        case Value::value_t::number_unsigned: {
            auto u = v.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()) ? std::numeric_limits<long long>::max()
                                                                                          : static_cast<long long>(u);
        }
        case Value::value_t::number_float: {
            double d = v.get<double>();
            if (std::isnan(d)) return 0;
            // NaN gives 0. Values at or beyond plus or minus 9.2e18 saturate. Other values
            // truncate toward zero, so -2.7 gives -2.
            if (d >= 9.2e18) return std::numeric_limits<long long>::max();
            if (d <= -9.2e18) return std::numeric_limits<long long>::min();
            return static_cast<long long>(d);
        }
        case Value::value_t::string: return longLongValue(std::string_view(v.get_ref<const std::string&>()));
        default: return 0;
    }
}

// Uses the same rules as longLongValue, then clamps to the int range, so 5000000000 gives INT_MAX.
int intValue(const Value& v) {
    long long x = longLongValue(v);
    if (x > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (x < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

double doubleValue(const Value& v) {
    switch (v.type()) {
        case Value::value_t::boolean: return v.get<bool>() ? 1.0 : 0.0;
        case Value::value_t::number_integer: return static_cast<double>(v.get<std::int64_t>());
        case Value::value_t::number_unsigned: return static_cast<double>(v.get<std::uint64_t>());
        case Value::value_t::number_float: return v.get<double>();
        case Value::value_t::string: return doubleValue(std::string_view(v.get_ref<const std::string&>()));
        default: return 0.0;
    }
}

std::string description(const Value& v) {
    switch (v.type()) {
        case Value::value_t::string: return v.get<std::string>();
        case Value::value_t::boolean: return v.get<bool>() ? "1" : "0";
        case Value::value_t::number_integer: return std::to_string(v.get<std::int64_t>());
        case Value::value_t::number_unsigned: return std::to_string(v.get<std::uint64_t>());
        case Value::value_t::number_float: {
            double d = v.get<double>();
            // Whole numbers below 1e15 in size print without a point or exponent: 3.0 gives "3",
            // and -0.0 gives "0".
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
            // The shortest text that reads back to the same number: the digit count comes from
            // the shortest round-trip form, the layout from %g.
            char sci[64];
            // Example: 0.1 becomes "1e-01" here, which has one significant digit, so "%.1g" prints
            // "0.1". For 1e20 the same path gives "1e+20".
            auto res = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
            int digits = 0;
            for (char* p = sci; p < res.ptr && *p != 'e'; ++p)
                if (*p >= '0' && *p <= '9') ++digits;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*g", std::max(digits, 1), d);
            return buf;
        }
        case Value::value_t::null: return "<null>";
        case Value::value_t::discarded: return "";
        default: return toJson(v);
    }
}

bool boolAt(const Value& dict, std::string_view key, bool fallback) {
    const Value* v = member(dict, key);
    // The fallback is used only for a missing key. A null that is present reads as false.
    return v ? boolValue(*v) : fallback;
}

int intAt(const Value& dict, std::string_view key, int fallback) {
    const Value* v = member(dict, key);
    return v ? intValue(*v) : fallback;
}

std::string textAt(const Value& dict, std::string_view key, std::string_view fallback) {
    const Value* v = member(dict, key);
    // Unlike boolAt and intAt, a null that is present also gives the fallback. Other values go
    // through description(), so true becomes "1".
    if (!v || v->is_null()) return std::string(fallback);
    return description(*v);
}

}  // namespace base
