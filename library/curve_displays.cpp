/*
 * Draws the regional curves, by ring age or radius class, and the chronology over calendar years,
 * on the current output or into an EPS file. plot_det chooses the panels; plot_deta and plot_detb
 * pass their tables to regional_panel, while plot_detc builds its own panel. Column 12 of the
 * tables holds the curve of all series, and the columns from 1 on hold the RCS groups. A panel
 * first cuts its window to the data, then finds the value range, sets up the axes, draws the
 * curves and closes with endgrf. The data, windows and line records are shared through dd.
 */
#include "library/curve_displays.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/detdata.h"
#include "figures/panels.h"
#include "library/detrend_displays.h"
#include "library/display_support.h"
#include "plotkit/plotkit.h"
#include "shell/dispatcher.h"

namespace library {

namespace {

using detdata::dd;
using detdata::Mat;
using detdata::Vec;

using Values = Mat<double, detdata::max_ages, detdata::group_cols>;
using Flags = Mat<int, detdata::max_ages, detdata::group_cols>;
using Ends = Vec<int, detdata::group_cols>;

// One set of regional curves: by ring age or by radius class.
struct CurveSet {
    // References into the store, so building a set copies no table. Columns are groups, rows are
    // ages or classes counted from 1, and first and last give the rows each column covers.
    const Values& val;
    const Values& smo;
    const Flags& ok;
    const Flags& cnt;
    const Ends& first;
    const Ends& last;
};

// A stretch of rows (ages, classes or chronology rows) lo..hi within a table.
struct Stretch {
    // Both ends are included, and the default 1..0 is empty.
    int lo = 1, hi = 0;
    int size() const { return hi - lo + 1; }
};

// Cuts a stretch to the table rows but does not repair an inverted one: -4..10 in 8 rows gives
// 1..8, while 5..3 keeps size -1. Callers must test the size before drawing.
Stretch clamp_stretch(long lo, long hi, long rows) {
    Stretch s;
    s.lo = static_cast<int>(std::max(lo, 1L));
    s.hi = static_cast<int>(std::min(hi, rows));
    return s;
}

// RCS groups whose curves are shown, within the group tables.
int groups_shown() { return std::clamp(dd.srcno, 0, detdata::max_groups); }

bool record_on(int k) { return dd.lins(k).on != 0; }

// value + sign * spread over a stretch, into `out`.
void offset_curve(const double* value, const double* spread, double sign, int n, std::vector<double>& out) {
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = value[i] + sign * spread[i];
}

// A curve with its band: value ± spread in record `band` (legend at `pos` on the
// lower line).
void band(int n, const double* x, const double* value, const double* spread, const int* ok, int rec, int pos) {
    // One buffer serves both edges and is kept between calls, so plot_line must be finished with
    // the points when it returns.
    static std::vector<double> y;
    offset_curve(value, spread, 1.0, n, y);
    plot_line(n, x, y.data(), ok, rec, -10);
    offset_curve(value, spread, -1.0, n, y);
    plot_line(n, x, y.data(), ok, rec, pos);
}

// Widens [bottom, top] by values lo..hi of a column, with an optional spread.
void widen(const double* value, const double* spread, const int* flags, Stretch s, double& bottom, double& top) {
    for (int i = s.lo; i <= s.hi; ++i) {
        // Without flags every row of the stretch counts.
        if (flags != nullptr && flags[i - 1] == 0) continue;
        const double d = spread != nullptr ? spread[i - 1] : 0.0;
        top = larger(top, value[i - 1] + d);
        bottom = smaller(bottom, value[i - 1] - d);
    }
}

void regional_panel(const CurveSet& c, bool by_radius) {
    constexpr long ages = detdata::max_ages;
    if (by_radius && c.first(12) >= c.last(12)) return;  // fewer than two classes with data
    // A window of no length has no axis to draw.
    if (dd.rdly <= dd.rdfy) return;
    // Rows and ages are the same number here, so the requested window can be compared directly
    // with the rows that hold data.
    const Stretch w = clamp_stretch(std::max(c.first(12), dd.rdfy), std::min(c.last(12), dd.rdly), ages);
    if (w.size() < 1) return;

    static std::vector<double> x(display_points);
    for (int i = 1; i <= w.hi; ++i) x[static_cast<std::size_t>(i - 1)] = i;

    // Value range of all grouped series: with the band whose record is on.
    const double* spread = nullptr;
    // When both bands are on, the one of record 4 sets the range and that of record 5 is left out
    // of it.
    if (record_on(4)) spread = dd.mssd.col(12);
    else if (record_on(5)) spread = dd.mserr.col(12);
    // NaN means that no value has been met yet.
    double top = std::nan(""), bottom = std::nan("");
    widen(c.val.col(12), spread, nullptr, w, bottom, top);
    const int groups = groups_shown();
    // Only the smoothed group curves enter the range.
    if (!by_radius && dd.src > 1) {
        // Group curves are cut to the window first, so ages outside it do not stretch the axis.
        for (int g = 1; g <= groups; ++g)
            widen(c.smo.col(g), nullptr, nullptr,
                  clamp_stretch(std::max(c.first(g), w.lo), std::min(c.last(g), w.hi), ages), bottom, top);
    } else if (by_radius && dd.src == 2) {
        for (int g = 1; g <= groups; ++g) widen(c.smo.col(g), nullptr, nullptr, clamp_stretch(c.first(g), c.last(g), ages), bottom, top);
    }
    // The lower end goes down to a full tenth, for example 0.37 to 0.3.
    bottom = std::trunc(10.0 * bottom) / 10.0;
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
    if (!(bottom >= 0.0)) bottom = 0.0;
    top = range_top(top);

    panel(500, 2400, 250, 900, by_radius ? "Radius mm" : "Ring Age",
          (!by_radius && dd.itn == 3) ? "Ring Area" : "Ring mm");
    if (record_on(6)) figures::plot_trees(w.size(), &c.cnt(w.lo, 12));
    if (!by_radius) {
        plotkit::ticks(10, "X");
        plotkit::ticks(5, "Y");
    }
    // The axis covers the requested window even where the data cover less of it; the curves
    // themselves stay within w.
    figures::pavbox(dd.rdfy, dd.rdly, bottom, top);
    grid_and_height();
    // plot_ps sets psok before it draws, which brings the title into the EPS output.
    if (dd.psok != 0) {
        plotkit::setclr(15);
        plotkit::messag(slot_title().view(), dd.grl, dd.grt - (by_radius ? 70 : 90));
    }

    if (dd.src > 1) {
        for (int g = 1; g <= groups; ++g) {
            // Each group owns four line records: group 1 has 15 to 18, group 2 has 19 to 22, in
            // the order smoothed curve, curve, and the bands from mssd and mserr.
            const int r = 15 + 4 * (g - 1);
            const Stretch gs = clamp_stretch(std::max(c.first(g), w.lo), std::min(c.last(g), w.hi), ages);
            const int n = gs.size();
            if (n < 1) continue;
            // The pointer starts at the x value of the first row drawn, in step with the table
            // pointers: for lo = 11 it points at element 10, which holds 11.
            const double* gx = x.data() + gs.lo - 1;
            const int* ok = &c.ok(gs.lo, g);
            band(n, gx, &c.val(gs.lo, g), &dd.mssd(gs.lo, g), ok, r + 2, -10);
            band(n, gx, &c.val(gs.lo, g), &dd.mserr(gs.lo, g), ok, r + 3, -10);
            plot_line(n, gx, &c.val(gs.lo, g), ok, r + 1, -10);
            plot_line(n, gx, &c.smo(gs.lo, g), ok, r, -10);
        }
    }
    const int n = w.size();
    const double* wx = x.data() + w.lo - 1;
    const int* ok = &c.ok(w.lo, 12);
    // The all-series curves come after the groups, and the smoothed one last, so that they lie on
    // top.
    band(n, wx, &c.val(w.lo, 12), &dd.mssd(w.lo, 12), ok, 4, 60);
    band(n, wx, &c.val(w.lo, 12), &dd.mserr(w.lo, 12), ok, 5, 80);
    plot_line(n, wx, &c.val(w.lo, 12), ok, 2, 30);
    plot_line(n, wx, &c.smo(w.lo, 12), ok, 3, 2);
    plotkit::endgrf();
    plotkit::setclr(15);
}

}  // namespace

void plot_deta() { regional_panel({dd.mval, dd.msmo, dd.mok, dd.mcnt, dd.sfy, dd.sly}, false); }

void plot_detb() { regional_panel({dd.dval, dd.dsmo, dd.dok, dd.dcnt, dd.dfy, dd.dly}, true); }

void plot_detc() {
    if (dd.cdly <= dd.cdfy) return;
    const int rows = detdata::rows_in_use();
    // Years become chronology rows counted from xfy: with xfy = 1800, a window of 1850 to 1900
    // inside the data gives rows 51 to 101.
    const Stretch w = clamp_stretch(static_cast<long>(std::max(dd.cdfy, dd.xfy)) - dd.xfy + 1,
                                    static_cast<long>(std::min(dd.cdly, dd.xly)) - dd.xfy + 1, rows);
    if (w.size() < 1) return;

    static std::vector<double> x(display_points);
    for (int i = 1; i <= rows; ++i) x[static_cast<std::size_t>(i - 1)] = dd.xfy + i - 1;

    double top = std::nan(""), bottom = std::nan("");
    // Unlike the regional panel, rows whose flag is 0 do not enter the range here.
    widen(dd.xcrn.col(12), nullptr, dd.cok.col(12), w, bottom, top);
    const int groups = dd.src > 1 ? groups_shown() : 0;
    for (int g = 1; g <= groups; ++g) widen(dd.xcsm.col(g), nullptr, dd.cok.col(g), w, bottom, top);
    // Residual chronologies may run below zero.
    bottom = index_axis_bottom(bottom, 0.0);
    top = range_top(top);

    panel(500, 2400, 1100, 1750, "Calendar Years", "Index");
    if (record_on(9)) figures::plot_trees(w.size(), &dd.xnum(w.lo, 12));
    figures::pavbox(dd.cdfy, dd.cdly, bottom, top);
    grid_and_height();

    for (int g = 1; g <= groups; ++g) {
        // Records again go in steps of four from 59, but a chronology has one band, so only the
        // first three of each step are used.
        const int r = 59 + 4 * (g - 1);
        // xfa and xla are compared with w, so they are row numbers and not calendar years.
        const Stretch gs = clamp_stretch(std::max(dd.xfa(g), w.lo), std::min(dd.xla(g), w.hi), rows);
        const int n = gs.size();
        if (n < 1) continue;
        const double* gx = x.data() + gs.lo - 1;
        const int* ok = &dd.cok(gs.lo, g);
        band(n, gx, &dd.xcrn(gs.lo, g), &dd.xcsd(gs.lo, g), ok, r + 2, -10);
        plot_line(n, gx, &dd.xcrn(gs.lo, g), ok, r + 1, -10);
        plot_line(n, gx, &dd.xcsm(gs.lo, g), ok, r, -10);
    }
    const int n = w.size();
    const double* wx = x.data() + w.lo - 1;
    const int* ok = &dd.cok(w.lo, 12);
    band(n, wx, &dd.xcrn(w.lo, 12), &dd.xcsd(w.lo, 12), ok, 8, 70);
    plot_line(n, wx, &dd.xcrn(w.lo, 12), ok, 7, 35);
    plot_line(n, wx, &dd.xcsm(w.lo, 12), ok, 10, 2);
    plotkit::endgrf();
    plotkit::setclr(15);
}

void plot_det() {
    // Any idt other than -2 goes to det_plot; only -2 shows the regional curves with the
    // chronology.
    if (dd.idt != -2) {
        det_plot();
        return;
    }
    if (dd.trc == 2) plot_detb();
    else plot_deta();
    plot_detc();
}

void plot_ps(int k) {
    // Other values of k leave before the running plot is closed.
    if (k != 1 && k != 2) return;
    dd.psok = 1;
    // The running plot is ended first because metafl and setfil choose the format and file of the
    // next one; the same display routine then draws again into that file.
    plotkit::disfin();
    plotkit::metafl("EPS");
    plotkit::setfil(k == 1 ? "detrend.eps" : "Trees.eps");
    shell::plot_psbeg();
    if (k == 1) plot_det();
    else plot_core();
    shell::plot_psend();
}

}  // namespace library
