#pragma once
// Helpers shared by the toolkit's source files (DKUIToolkit*.cpp); not part of its interface.
#include <limits>
#include <string>

#include "Platform/Base/Value.h"

namespace dk_toolkit_detail {

using base::Value;

inline const Value kEmptyObject = Value::object();

// The display text of `item`'s field data (empty when it has none), as getFieldTextValue_appItem
// gives it; `convert` is the convertsForDisplay of the item's field type.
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
