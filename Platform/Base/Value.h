#pragma once
// The JSON tree that server data, settings and layouts are kept in, and the safe accessors
// every reader of outside data goes through: a missing key or a value of the wrong type is
// "absent", never a crash. The conversions reproduce the platform's own (boolValue, intValue,
// the "%@" text of a value).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

using Value = nlohmann::json;

// ---- parsing and writing ----
// The deepest nesting of arrays and objects a parsed text may have. Copying, comparing and
// writing a Value recurse once per level, so a tree from outside stays well inside the stack.
inline constexpr int kMaxJsonDepth = 512;
// Parses JSON text. On failure (a text nested deeper than kMaxJsonDepth included) returns a
// discarded value and, when `error` is given, a message.
Value parseJson(std::string_view text, std::string* error = nullptr);
// True when `v` is the result of a failed parse.
inline bool isDiscarded(const Value& v) { return v.is_discarded(); }
// Compact JSON text; invalid UTF-8 in strings is replaced, never thrown.
std::string toJson(const Value& v);
// In the text of a JSON object that parseJson has read, the text of the value of its member
// `key` (the last of that name, as the parsed tree keeps), so a reader can keep the part it
// needs as it came without writing the tree out again. Empty when the text is not an object or
// has no such member.
std::optional<std::string_view> memberText(std::string_view objectText, std::string_view key);

// ---- safe member access (dictionaries) ----
// The member `key` of `dict`, or nullptr when `dict` is not an object or has no such member.
const Value* member(const Value& dict, std::string_view key);
Value* member(Value& dict, std::string_view key);
// The element `index` of `array`, or nullptr when out of range or not an array.
const Value* element(const Value& array, std::size_t index);

// Typed look-ups: empty when absent or of another type (no conversion).
std::optional<std::string> stringAt(const Value& dict, std::string_view key);
const Value* dictAt(const Value& dict, std::string_view key);   // object or nullptr
const Value* arrayAt(const Value& dict, std::string_view key);  // array or nullptr

// ---- the platform's conversions ----
// A text is true when, after leading blanks and an optional sign, it starts with Y, y, T, t or a
// non-zero digit; a number when non-zero; a bool as is; anything else false.
bool boolValue(const Value& v);
// Leading integer of a text (after blanks and sign), 0 when none; numbers truncated; bool 0/1.
// Values beyond the range saturate at its ends.
int intValue(const Value& v);
long long longLongValue(const Value& v);
// Numbers as they are; texts read in decimal notation only (no hexadecimal, "inf" or "nan"),
// independent of the C locale; 0 when there is no number.
double doubleValue(const Value& v);
// The "%@" text of a value: strings as they are, integers (and reals without a fraction) without
// a fraction, other reals in shortest form, bools "1"/"0", null "<null>", containers as JSON.
std::string description(const Value& v);

// Conversions reached through a dictionary; `fallback` when the member is absent.
bool boolAt(const Value& dict, std::string_view key, bool fallback = false);
int intAt(const Value& dict, std::string_view key, int fallback = 0);
// The "%@" text of the member, or `fallback` when absent or null.
std::string textAt(const Value& dict, std::string_view key, std::string_view fallback = "");

// The same conversions applied to a text (used by settings and form fields).
bool boolValue(std::string_view text);
long long longLongValue(std::string_view text);
inline int intValue(std::string_view text) { return static_cast<int>(longLongValue(text)); }
double doubleValue(std::string_view text);

}  // namespace base
