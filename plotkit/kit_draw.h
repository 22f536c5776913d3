// Internal drawing helpers shared by the kit's routines.
#pragma once

#include <string>
#include <vector>

#include "plotkit/geometry.h"
#include "plotkit/kit_state.h"

namespace plotkit::detail {

// Add primitives in the current colour, width and type, clipped to r.
void add_polyline(const std::vector<Point>& pts, const Rect& r);
void add_polygon(const std::vector<Point>& pts, const Rect& r);  // current pattern
void add_text(const std::string& text, Point at, HAlign h, VAlign v, int height, double angle);

// User coordinates of the open axis system to page coordinates (NaN: not drawable).
double map_axis(const AxisRange& r, double v, int origin, int length, bool upwards);
Point map_user(double x, double y);

}  // namespace plotkit::detail
