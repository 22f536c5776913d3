// Helpers the detrending displays share: the size of their x arrays, extremes over
// present values, the legend position above a panel and the EPS title.
#pragma once

#include <cmath>
#include <limits>

#include "engine/detdata.h"
#include "plotkit/plotkit.h"
#include "support/fixed_text.h"
#include "support/records.h"

namespace library {

// Points a display's x array holds: the store's rows per chronology.
constexpr int display_points = detdata::max_rows;

// Largest and smallest of values 1..n whose flag is non-zero (every value when
// flags is null); not a number when there is none.
inline double largest_present(int n, const double* v, const int* flags) {
    double best = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < n; ++i)
        if ((flags == nullptr || flags[i] != 0) && !std::isnan(v[i]) && !(v[i] <= best)) best = v[i];
    return best;
}

inline double smallest_present(int n, const double* v, const int* flags) {
    double best = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < n; ++i)
        if ((flags == nullptr || flags[i] != 0) && !std::isnan(v[i]) && !(v[i] >= best)) best = v[i];
    return best;
}

// The larger (smaller) of two extremes; when one is not a number, the other.
inline double larger(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a > b ? a : b;
}

inline double smaller(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a < b ? a : b;
}

// Top of a value axis; a panel without any present value runs up to 1.
inline double range_top(double largest) { return std::isfinite(largest) ? largest : 1.0; }

// Page x of a legend at pos percent of the panel width.
inline int legend_x(int pos) { return detdata::dd.grl + (detdata::dd.grr - detdata::dd.grl) * pos / 100 + 5; }

// Title of the target slot `cf` (blank for a slot outside the store).
inline const rcs::Text<100>& slot_title() {
    static const rcs::Text<100> blank;
    const int cf = detdata::dd.cf;
    return (cf >= 1 && cf <= detdata::max_slots) ? detdata::dd.cnam(cf) : blank;
}

inline int nint(double v) { return static_cast<int>(rcs::round_half_away(v)); }

// A panel's rectangle and axis names, set before its axis system is opened.
inline void panel(int left, int right, int top, int bottom, const char* xname, const char* yname) {
    auto& dd = detdata::dd;
    dd.grl = left;
    dd.grr = right;
    dd.grt = top;
    dd.grb = bottom;
    plotkit::name(xname, "X");
    plotkit::name(yname, "Y");
}

// The grid and label height every panel draws after opening its axis system.
inline void grid_and_height() {
    plotkit::setclr(8);
    plotkit::grid(1, 1);
    plotkit::height(22);
}

// Closes a panel's axis system with line width 1 and colour 15.
inline void end_panel() {
    plotkit::linwid(1);
    plotkit::endgrf();
    plotkit::setclr(15);
}

}  // namespace library
