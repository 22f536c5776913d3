/*
 * Cuts lines and polygons down to a rectangle in page coordinates, after screening out points that
 * are not finite or are too large for the arithmetic. A polyline goes segment by segment through
 * clip_segment, and the flags for moved ends decide where one visible piece stops and the next
 * begins. A polygon is instead cut against one edge after another, so it stays a single closed
 * shape. Both put cut points exactly on the edge, and nothing is kept between calls.
 */
#include "plotkit/geometry.h"

#include <algorithm>
#include <cmath>

namespace plotkit::detail {

namespace {

// The difference of two coordinates below this limit is at most 2e306, well inside the range of
// double, so the subtractions while clipping can't overflow.
constexpr double coordinate_limit = 1e306;

// Liang-Barsky: clips the segment a-b to r; reports whether either end moved. A
// moved end is put exactly on the edge that cut it, so that segments with huge
// coordinates still end on the frame.
bool clip_segment(Point& a, Point& b, const Rect& r, bool& a_moved, bool& b_moved) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double t0 = 0.0, t1 = 1.0;
    int e0 = -1, e1 = -1;
    // Edges come in the order left, right, top, bottom. A negative q means that a lies outside
    // that edge; a negative p means that the segment runs inwards across it. For x from 0 to 10, a
    // = (-5, 5) and b = (15, 5), left gives t0 = 0.25 and right t1 = 0.75, so the ends become (0,
    // 5) and (10, 5).
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.x0, r.x1 - a.x, a.y - r.y0, r.y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            // Strict, so an end lying exactly on an edge doesn't count as moved and the polyline
            // isn't split there.
            if (t > t0) {
                t0 = t;
                e0 = i;
            }
        } else {
            if (t < t0) return false;
            if (t < t1) {
                t1 = t;
                e1 = i;
            }
        }
    }
    auto at = [&](double t, int edge) {
        Point c{a.x + t * dx, a.y + t * dy};
        const double edges[4] = {r.x0, r.x1, r.y0, r.y1};
        if (edge == 0 || edge == 1) c.x = edges[edge];
        if (edge == 2 || edge == 3) c.y = edges[edge];
        c.x = std::clamp(c.x, r.x0, r.x1);
        c.y = std::clamp(c.y, r.y0, r.y1);
        return c;
    };
    a_moved = e0 >= 0;
    b_moved = e1 >= 0;
    // Both ends are worked out before either is stored, because the lambda reads a by reference.
    Point na = a_moved ? at(t0, e0) : a;
    Point nb = b_moved ? at(t1, e1) : b;
    a = na;
    b = nb;
    return true;
}

}  // namespace

bool drawable(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < coordinate_limit &&
           std::fabs(p.y) < coordinate_limit;
}

std::vector<std::vector<Point>> clip_polyline(const std::vector<Point>& pts, const Rect& r) {
    std::vector<std::vector<Point>> out;
    std::vector<Point> piece;
    auto flush = [&] {
        if (piece.size() >= 2) out.push_back(std::move(piece));
        piece.clear();
    };
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        Point a = pts[i], b = pts[i + 1];
        if (!drawable(a) || !drawable(b)) {
            flush();
            continue;
        }
        bool am = false, bm = false;
        if (!clip_segment(a, b, r, am, bm)) {
            flush();
            continue;
        }
        // A start that wasn't moved is the end of the previous segment and is already in the
        // piece, so only b is added.
        if (am || piece.empty()) {
            flush();
            piece.push_back(a);
        }
        piece.push_back(b);
        if (bm) flush();
    }
    flush();
    return out;
}

std::vector<Point> clip_polygon(const std::vector<Point>& pts, const Rect& r) {
    std::vector<Point> poly;
    poly.reserve(pts.size());
    for (const Point& p : pts)
        if (drawable(p)) poly.push_back(p);
    if (poly.size() < 3) return {};
    bool inside = true;
    for (const Point& p : poly) inside = inside && r.contains(p);
    if (inside) return poly;
    // Sutherland-Hodgman against the four edges.
    for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
        auto in = [&](const Point& p) {
            switch (edge) {
            case 0: return p.x >= r.x0;
            case 1: return p.x <= r.x1;
            case 2: return p.y >= r.y0;
            default: return p.y <= r.y1;
            }
        };
        // Called only for two points on opposite sides of the edge, so the divisor is never zero.
        auto cut = [&](const Point& a, const Point& b) {
            double t = 0.0;
            switch (edge) {
            case 0: t = (r.x0 - a.x) / (b.x - a.x); break;
            case 1: t = (r.x1 - a.x) / (b.x - a.x); break;
            case 2: t = (r.y0 - a.y) / (b.y - a.y); break;
            default: t = (r.y1 - a.y) / (b.y - a.y); break;
            }
            Point p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            // Snap to the edge so rounding never leaves a point just outside.
            if (edge == 0) p.x = r.x0;
            if (edge == 1) p.x = r.x1;
            if (edge == 2) p.y = r.y0;
            if (edge == 3) p.y = r.y1;
            return p;
        };
        std::vector<Point> next;
        next.reserve(poly.size() + 4);
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Point& cur = poly[i];
            // For i = 0 this wraps to the last corner, which handles the closing side.
            const Point& prev = poly[(i + poly.size() - 1) % poly.size()];
            bool ci = in(cur), pi = in(prev);
            if (ci) {
                if (!pi) next.push_back(cut(prev, cur));
                next.push_back(cur);
            } else if (pi) {
                next.push_back(cut(prev, cur));
            }
        }
        poly = std::move(next);
    }
    if (poly.size() < 3) return {};
    return poly;
}

}  // namespace plotkit::detail
