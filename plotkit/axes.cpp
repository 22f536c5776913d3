// Axis systems: frame, labels, ticks, titles and grid, and the user-coordinate
// mapping that the drawing routines use.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "plotkit/kit_draw.h"
#include "plotkit/plotkit.h"
#include "plotkit/render.h"
#include "support/fixed_text.h"

namespace plotkit {

using namespace detail;

namespace {

// These caps bound the work and the drawing list when a step is tiny compared with the axis.
constexpr int max_labels = 100;
constexpr int max_ticks = 1000;
// Tick lengths are in page units, the same as the axis position and length.
constexpr int major_tick = 20;
constexpr int minor_tick = 12;

// Sorts out bad input once, so that the drawing code needs to test only flags. `usable` asks for
// finite, rising limits whose difference does not overflow. `stepped` also asks for a finite
// origin and a positive step; without it the axis gets no ticks, labels, title or grid lines.
AxisRange make_range(double a, double e, double origin, double step, bool log) {
    AxisRange r;
    r.a = a;
    r.e = e;
    r.origin = origin;
    r.step = step;
    r.log = log;
    r.usable = std::isfinite(a) && std::isfinite(e) && a < e && std::isfinite(e - a);
    r.stepped = r.usable && std::isfinite(origin) && std::isfinite(step) && step > 0.0;
    return r;
}

// Positions origin + j * step / parts within [a, e] (tolerance 1e-9 of the span),
// at most `limit` of them; `index` receives j for each.
std::vector<double> positions(const AxisRange& r, int parts, int limit, std::vector<long long>* index = nullptr) {
    std::vector<double> out;
    if (!r.stepped || parts < 1) return out;
    // With limits 0 and 10, origin 0, step 5 and two parts, `sub` is 2.5 and the result is 0, 2.5,
    // 5, 7.5 and 10 with indices 0 to 4.
    double sub = r.step / parts;
    double tol = 1e-9 * (r.e - r.a);
    // Labels start at the origin and go up in steps.
    double j0 = std::max(0.0, std::ceil((r.a - tol - r.origin) / sub));
    // Up to about 9e15 a double still holds every whole number, so the conversion below is exact
    // and in range.
    if (!std::isfinite(j0) || std::fabs(j0) > 9e15) return out;
    for (long long j = static_cast<long long>(j0); static_cast<int>(out.size()) < limit; ++j) {
        // Each position is worked out from its index rather than by repeated adding, so rounding
        // errors do not build up along the axis.
        double v = r.origin + static_cast<double>(j) * sub;
        if (v > r.e + tol) break;
        if (v < r.a - tol) continue;
        out.push_back(v);
        if (index) index->push_back(j);
    }
    return out;
}

// On a log axis positions are exponents of ten: position 2 is labelled 100.
double label_value(const AxisRange& r, double v) { return r.log ? std::pow(10.0, v) : v; }

// Fewest decimals (0 to 4) that show every value exactly.
int auto_decimals(const std::vector<double>& values) {
    for (int d = 0; d < 4; ++d) {
        double f = std::pow(10.0, d);
        bool exact = true;
        for (double v : values) {
            double s = v * f;
            if (std::fabs(s - std::round(s)) > 1e-6 + 1e-12 * std::fabs(s)) {
                exact = false;
                break;
            }
        }
        if (exact) return d;
    }
    return 4;
}

std::string format_number(double v, int decimals, bool point) {
    decimals = std::clamp(decimals, 0, 15);
    // Halves round away from zero on the decimal value shown (0.25 -> 0.3).
    double f = std::pow(10.0, decimals);
    double s0 = v * f;
    // The small push outwards repairs halves that binary storage leaves just short: 1.005 at two
    // decimals becomes 100.4999... and still rounds to 1.01. From 1e15 on the value is left alone.
    if (std::fabs(s0) < 1e15) v = std::round(s0 + std::copysign(1e-9, s0)) / f;
    // The largest double has 309 digits before the point, so with sign, point and 15 decimals the
    // text fits the buffer.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f%s", decimals, v, point ? "." : "");
    std::string s = buf;
    // No minus sign on a value that prints as zero.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::vector<std::string> label_texts(const std::vector<double>& values, int digits) {
    std::vector<std::string> out;
    int d = digits;
    bool point = false;
    // -1 gives whole numbers, 0 whole numbers with a trailing point, and anything lower one
    // automatic count shared by all labels. So 2.5 becomes "3", "3." or "2.5".
    if (digits == -1) d = 0;
    else if (digits == 0) point = true;
    else if (digits < -1) d = auto_decimals(values);
    for (double v : values) out.push_back(format_number(digits == -1 ? std::round(v) : v, d, point));
    return out;
}

// Page y grows downwards, so an upward axis subtracts: the middle of an axis of length 1000 from
// origin 2000 lies at 1500. The limits must differ; the callers here take their positions from
// positions(), which returns none otherwise.
double page_pos(const AxisRange& r, double v, int origin, int length, bool upwards) {
    double t = (v - r.a) / (r.e - r.a);
    return upwards ? origin - t * length : origin + t * length;
}

// Room that outward ticks take up, so that labels start beyond them.
int tick_out(const AxisState& s) { return (s.ticks != 0 && !s.ticks_inside) ? major_tick : 0; }

void draw_ticks(KitState& k, int axis, const Rect& bounds) {
    const AxisState& s = k.ax[axis];
    const AxisRange& r = axis == 0 ? k.rx : k.ry;
    if (s.ticks == 0 || !r.stepped) return;
    int parts = s.ticks > 1 ? s.ticks : 1;
    std::vector<long long> idx;
    std::vector<double> pos = positions(r, parts, max_ticks, &idx);
    double dir = s.ticks_inside ? -1.0 : 1.0;  // outwards
    double left = k.fx, right = k.fx + k.fl, bottom = k.fy, top = k.fy - k.fh;
    for (std::size_t i = 0; i < pos.size(); ++i) {
        // Every `parts`-th index falls on a full step and gets the long tick; those between are
        // short.
        double len = (idx[i] % parts == 0) ? major_tick : minor_tick;
        if (axis == 0) {
            double x = page_pos(r, pos[i], k.fx, k.fl, false);
            add_polyline({{x, bottom}, {x, bottom + dir * len}}, bounds);
            add_polyline({{x, top}, {x, top - dir * len}}, bounds);
        } else {
            double y = page_pos(r, pos[i], k.fy, k.fh, true);
            add_polyline({{left, y}, {left - dir * len, y}}, bounds);
            add_polyline({{right, y}, {right + dir * len, y}}, bounds);
        }
    }
}

}  // namespace

// Position and length are just stored here. graf copies them, so a change made afterwards does not
// move an axis system already drawn.
void axspos(int nx, int ny) {
    kit().axs_x = nx;
    kit().axs_y = ny;
}

void axslen(int nl, int nh) {
    kit().axs_l = nl;
    kit().axs_h = nh;
}

void axsscl(const char* scale, const char* axes) {
    bool log = keyword(scale, "LOG");
    // Any word other than LOG or LIN leaves both axes as they were.
    if (!log && !keyword(scale, "LIN")) return;
    KitState& k = kit();
    if (names_axis(axes, 'X')) k.ax[0].log = log;
    if (names_axis(axes, 'Y')) k.ax[1].log = log;
}

void neglog(double eps) {
    kit().neglog_on = true;
    kit().neglog_eps = eps;
}

void labels(const char* kind, const char* axes) {
    // Any word but NONE turns the labels on.
    bool on = !keyword(kind, "NONE");
    KitState& k = kit();
    if (names_axis(axes, 'X')) k.ax[0].labels = on;
    if (names_axis(axes, 'Y')) k.ax[1].labels = on;
}

void labdig(int digits, const char* axes) {
    KitState& k = kit();
    if (names_axis(axes, 'X')) k.ax[0].digits = digits;
    if (names_axis(axes, 'Y')) k.ax[1].digits = digits;
}

void ticks(int n, const char* axes) {
    KitState& k = kit();
    if (names_axis(axes, 'X')) k.ax[0].ticks = n;
    if (names_axis(axes, 'Y')) k.ax[1].ticks = n;
}

void ticpos(const char* pos, const char* axes) {
    // Any word but REVERS puts the ticks outside.
    bool inside = keyword(pos, "REVERS");
    KitState& k = kit();
    if (names_axis(axes, 'X')) k.ax[0].ticks_inside = inside;
    if (names_axis(axes, 'Y')) k.ax[1].ticks_inside = inside;
}

void name(std::string_view text, const char* axis) {
    KitState& k = kit();
    std::string t(rcs::trim(text));
    if (names_axis(axis, 'X')) k.ax[0].title = t;
    if (names_axis(axis, 'Y')) k.ax[1].title = t;
}

void hname(int h) { kit().hname = h; }

// Fixes the frame and the ranges first, because the ticks, labels and later drawing all convert
// through them. It then draws frame, ticks, labels and titles from the inside out, each placed
// beyond the one before. Without an open plot nothing changes.
void graf(double xa, double xe, double xor_, double xstp, double ya, double ye, double yor, double ystp) {
    KitState& k = kit();
    if (!k.open) return;
    k.fx = k.axs_x;
    k.fy = k.axs_y;
    k.fl = k.axs_l;
    k.fh = k.axs_h;
    k.rx = make_range(xa, xe, xor_, xstp, k.ax[0].log);
    k.ry = make_range(ya, ye, yor, ystp, k.ax[1].log);
    k.axis_open = true;

    // Frame and ticks are drawn thin and solid; the caller's line width and type are put back at
    // the end, so later curves keep their style.
    const int saved_width = k.width, saved_type = k.type;
    k.width = 1;
    k.type = 0;
    const double left = k.fx, right = k.fx + k.fl, bottom = k.fy, top = k.fy - k.fh;
    // The bounds reach two pages beyond each edge, so axis parts may lie off the page while absurd
    // coordinates are held back.
    const Rect bounds{-2.0 * k.page_w, -2.0 * k.page_h, 3.0 * k.page_w, 3.0 * k.page_h};
    {
        Primitive frame;
        frame.kind = Kind::Outline;
        frame.points = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        frame.colour = k.colour;
        frame.width = 1;
        // One corner outside the bounds, or not a number, drops the whole frame rather than a part
        // of it.
        bool ok = true;
        for (const Point& p : frame.points) ok = ok && bounds.contains(p);
        if (ok) k.list.push_back(std::move(frame));
    }
    draw_ticks(k, 0, bounds);
    draw_ticks(k, 1, bounds);

    const double h = k.height;
    const double gap = h / 2.0;
    // X labels and title.
    double below = bottom + tick_out(k.ax[0]);
    if (k.rx.stepped && k.ax[0].labels) {
        std::vector<double> pos = positions(k.rx, 1, max_labels);
        std::vector<double> vals;
        for (double v : pos) vals.push_back(label_value(k.rx, v));
        std::vector<std::string> texts = label_texts(vals, k.ax[0].digits);
        for (std::size_t i = 0; i < pos.size(); ++i)
            add_text(texts[i], {page_pos(k.rx, pos[i], k.fx, k.fl, false), below + gap}, HAlign::Centre, VAlign::Top,
                     k.height, 0.0);
        // The title moves down only if labels were placed; otherwise it sits close to the axis.
        if (!pos.empty()) below += gap + h;
    }
    if (k.rx.stepped && !k.ax[0].title.empty())
        add_text(k.ax[0].title, {(left + right) / 2.0, below + 0.6 * k.hname}, HAlign::Centre, VAlign::Top, k.hname,
                 0.0);
    // Y labels and title.
    double leftmost = left - tick_out(k.ax[1]);
    if (k.ry.stepped && k.ax[1].labels) {
        std::vector<double> pos = positions(k.ry, 1, max_labels);
        std::vector<double> vals;
        for (double v : pos) vals.push_back(label_value(k.ry, v));
        std::vector<std::string> texts = label_texts(vals, k.ax[1].digits);
        double widest = 0.0;
        for (std::size_t i = 0; i < pos.size(); ++i) {
            add_text(texts[i], {leftmost - gap, page_pos(k.ry, pos[i], k.fy, k.fh, true)}, HAlign::Right,
                     VAlign::Centre, k.height, 0.0);
            // The widest label decides how far left the Y title has to go.
            widest = std::max(widest, text_width(texts[i], k.height, k.mono));
        }
        if (!pos.empty()) leftmost -= gap + widest;
    }
    // The title is turned by 90 degrees. The extra `hname` makes room for its own height, which
    // leaves the same 0.6 gap as below the X axis.
    if (k.ry.stepped && !k.ax[1].title.empty())
        add_text(k.ax[1].title, {leftmost - 0.6 * k.hname - k.hname, (top + bottom) / 2.0}, HAlign::Centre,
                 VAlign::Top, k.hname, 90.0);
    k.width = saved_width;
    k.type = saved_type;
}

// Clears only the flag; the frame and ranges stay stored until the next graf, but grid draws
// nothing meanwhile.
void endgrf() { kit().axis_open = false; }

void grid(int ix, int iy) {
    KitState& k = kit();
    if (!k.open || !k.axis_open) return;
    // The top edge has the smaller page y, so it comes first. Lines are drawn with the current
    // width and type and clipped to the frame.
    const Rect r{static_cast<double>(k.fx), static_cast<double>(k.fy - k.fh), static_cast<double>(k.fx + k.fl),
                 static_cast<double>(k.fy)};
    // `ix` is the number of lines per axis step; 0 or less gives none, as positions() then returns
    // an empty list.
    for (double v : positions(k.rx, ix, max_ticks)) {
        double x = page_pos(k.rx, v, k.fx, k.fl, false);
        add_polyline({{x, r.y0}, {x, r.y1}}, r);
    }
    for (double v : positions(k.ry, iy, max_ticks)) {
        double y = page_pos(k.ry, v, k.fy, k.fh, true);
        add_polyline({{r.x0, y}, {r.x1, y}}, r);
    }
}

}  // namespace plotkit
