/*
 * Formats points, sizes and rectangles as nested braces with %g numbers, so a 10 by 20 rectangle
 * at (1.5, 2) gives {{1.5, 2}, {10, 20}}.
 */
#include "Platform/Geometry/Geometry.h"

#include <cstdio>

namespace ui {
namespace {
std::string fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
}  // namespace

std::string toString(const Point& p) { return "{" + fmt(p.x) + ", " + fmt(p.y) + "}"; }
std::string toString(const Size& s) { return "{" + fmt(s.width) + ", " + fmt(s.height) + "}"; }
std::string toString(const Rect& r) { return "{" + toString(r.origin) + ", " + toString(r.size) + "}"; }

}  // namespace ui
