// Clipping of lines and polygons in page coordinates.
#pragma once

#include <vector>

#include "plotkit/display_list.h"

namespace plotkit::detail {

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x0 <= x1, y0 <= y1
    bool contains(const Point& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// A coordinate that can be drawn (finite and not absurdly large).
bool drawable(const Point& p);

// Splits a polyline at undrawable points and clips it to r; returns the visible
// pieces (each of at least two points).
std::vector<std::vector<Point>> clip_polyline(const std::vector<Point>& pts, const Rect& r);

// Clips a polygon to r (undrawable corners dropped); empty when nothing is left.
std::vector<Point> clip_polygon(const std::vector<Point>& pts, const Rect& r);

}  // namespace plotkit::detail
