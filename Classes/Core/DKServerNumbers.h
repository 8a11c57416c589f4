#pragma once
// Numbers from a server reply that become sizes, counts or positions on screen. A layout may carry
// any number at all (a font size of 100,000, a width of 1e12, "1e400"), so each is read through one
// of these: a value that is missing, not a number, not finite or out of range gives the caller's
// fallback or the nearest bound, never a size the drawing code cannot take.
#include <algorithm>
#include <cmath>

#include "Platform/Base/Value.h"

namespace dknum {

// Font sizes in points on every screen.
inline constexpr double kMinFontSize = 1;
inline constexpr double kMaxFontSize = 200;
// Lines a field may take in a card or a row.
inline constexpr int kMaxLines = 99;
// A column's width in percent of the screen: a grid scrolls sideways, but not for miles.
inline constexpr int kMaxColumnPercent = 1000;

// `v` as a finite number within [lo, hi]; `fallback` when absent, null or not finite.
inline double within(const base::Value* v, double lo, double hi, double fallback) {
    if (!v || v->is_null()) return fallback;
    const double d = base::doubleValue(*v);
    return std::isfinite(d) ? std::clamp(d, lo, hi) : fallback;
}

// A count within [lo, hi]; `fallback` when absent or null.
inline int countWithin(const base::Value* v, int lo, int hi, int fallback) {
    if (!v || v->is_null()) return fallback;
    return std::clamp(base::intValue(*v), lo, hi);
}

// A "font_size" (the server's 0.75-point unit) in points, within the screens' range; `fallback` when
// absent, null or not finite.
inline double fontPoints(const base::Value* v, double fallback) {
    if (!v || v->is_null()) return fallback;
    const double d = base::doubleValue(*v) / 0.75;
    return std::isfinite(d) ? std::clamp(d, kMinFontSize, kMaxFontSize) : fallback;
}

}  // namespace dknum
