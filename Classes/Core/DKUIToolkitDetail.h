#pragma once
// Helpers shared by the toolkit's source files (DKUIToolkit*.cpp); not part of its interface.
#include <initializer_list>
#include <limits>
#include <string>

#include "Platform/Base/Value.h"

namespace dk_toolkit_detail {

using base::Value;

inline const Value kEmptyObject = Value::object();

// The first character of a field type ("" when none).
inline std::string typeLetter(const std::string& type) {
    if (type.empty()) return {};
    std::size_t len = 1;
    const auto b = static_cast<unsigned char>(type[0]);
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    return type.substr(0, std::min(len, type.size()));
}

inline bool isOneOf(const std::string& letter, std::initializer_list<const char*> letters) {
    for (const char* l : letters)
        if (letter == l) return true;
    return false;
}

// The types whose display text is not simply the field's "lbl" or "value": option lists,
// attachments and switches.
inline bool convertsForDisplay(const std::string& letter) {
    return isOneOf(letter, {"H", "I", "K", "L", "J", "S", "Y", "B"});
}

// The display text of `item`'s field data (empty when it has none), as getFieldTextValue_appItem
// gives it; `convert` is convertsForDisplay of the item's type letter.
std::string displayTextOf(const Value& item, bool convert, const Value* fieldData);

// Truncation toward zero that never leaves the range of long long (NaN counts as 0).
inline long long truncated(double v) {
    if (!(v == v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<long long>::min());
    constexpr double hi = 9.2e18;
    if (v <= lo) return std::numeric_limits<long long>::min();
    if (v >= hi) return static_cast<long long>(hi);
    return static_cast<long long>(v);
}

}  // namespace dk_toolkit_detail
