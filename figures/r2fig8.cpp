/*
 * Builds a synthetic tree-ring set that carries a known sine signal, standardises it six ways and
 * plots each result against that signal. The order inside r2fig8 matters: it standardises the
 * loaded set, writes the signal into slot 99, lets rcs_randsf multiply that slot into randomly
 * drawn series, and only then calls run_and_smooth for each run. Slot 101, the signal drawn in the
 * panels, is scaled from slot 10 and so has to follow the runs. r2fig8d computes no chronology
 * itself; it reads slots, sample counts and a title from the shared store dd.
 */
#include "figures/r2fig8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/pipeline.h"
#include "engine/splines.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"
#include "support/kiss.h"
#include "support/records.h"

namespace figures {

using detdata::dd;

// One cycle takes 1000 years: the value is 1 at r = 250, peaks at 1.5 at r = 500 and bottoms at
// 0.5 at r = 1000.
double sine_signal(int r) { return 1.0 + 0.5 * std::sin(std::numbers::pi * (r + 750) / 500.0); }

// The trough 0.5 becomes 1 / 1.5 = 0.667, the reciprocal of the peak 1.5, so rise and fall are the
// same factor. Below 1 the divisor is greater than 1, so it cannot reach zero.
double as_ratio(double v) { return v < 1.0 ? 1.0 / (2.0 - v) : v; }

void rcs_randsf(int n, int span, int slot) {
    // Copies of the loaded series table, which the pseudo set overwrites as it goes;
    // the values drawn from are read from `fx`, which it leaves as it is.
    static std::vector<double> kept_pthr, u;
    static std::vector<int> kept_fy, kept_yr, kept_pth, kept_ad, picks;

    const int pool = std::clamp(dd.nc, 0, detdata::max_series);
    kept_fy.assign(dd.fy.data(), dd.fy.data() + pool);
    kept_yr.assign(dd.yr.data(), dd.yr.data() + pool);
    kept_pth.assign(dd.pth.data(), dd.pth.data() + pool);
    kept_pthr.assign(dd.pthr.data(), dd.pthr.data() + pool);
    kept_ad.assign(dd.ad.data(), dd.ad.data() + pool);

    // The set is marked empty before the early returns below, so each of them leaves a table
    // without series.
    dd.nc = 0;
    dd.ad(1) = 1;
    // Without series loaded there is nothing to draw from.
    if (pool == 0) return;

    // n + 1 picks from the current stream, series 1..pool with replacement; never
    // more than the series the store can hold.
    const int draws = std::clamp(n + 1, 0, detdata::max_series);
    u.resize(static_cast<std::size_t>(draws));
    picks.resize(static_cast<std::size_t>(draws));
    // The deviate is scaled to 0..pool - 1 before rounding, which keeps the pick within 1..pool:
    // with pool = 5, u = 0.3 gives 1.2, rounds to 1 and picks series 2.
    for (int k = 0; k < draws; ++k) {
        u[static_cast<std::size_t>(k)] = rcs::kiss_uniform();
        picks[static_cast<std::size_t>(k)] =
            static_cast<int>(rcs::round_half_away((pool - 1) * u[static_cast<std::size_t>(k)])) + 1;
    }

    // The pseudo years index the rows of the signal slot.
    span = std::min(span, detdata::max_rows);
    if (span <= 60 || slot < 1 || slot > detdata::max_slots) return;

    const double rate = static_cast<double>(n) / span;
    const double* signal = dd.crn.col(slot);
    // Carries the fraction of a series still owed from year to year; starting at 1 makes a series
    // begin in pseudo year 1. With n = 1200 and span = 2000 the rate is 0.6, so the sum runs 1.6,
    // 1.2, 0.8, 1.4 and the first four years start 1, 1, 0 and 1 series.
    double acc = 1.0;
    int m = 0;
    int pos = 1;
    for (int i = 1; i <= span - 60; ++i) {
        acc += rate;
        const int h = static_cast<int>(acc);
        acc -= h;
        for (int j = 1; j <= h; ++j) {
            if (m >= draws || m >= detdata::max_series) {
                stand::out_err("Too many trees - Last tree made" + rcs::format_record("(I7)", m));
                dd.nc = m;
                return;
            }
            const int p = picks[static_cast<std::size_t>(m)] - 1;
            // A series longer than the span keeps its first span rings.
            const int count = std::min(kept_yr[static_cast<std::size_t>(p)], span);
            // Tested before anything of this series is written, so that on a stop nc = m counts
            // complete series only.
            if (static_cast<long>(pos) + count - 1 > detdata::max_rings) {
                stand::out_err("Too many rings - Last tree made" + rcs::format_record("(I7)", m));
                dd.nc = m;
                return;
            }
            const int s = m + 1;
            dd.yr(s) = count;
            // Late starters are moved back to end on the last pseudo year: a 300-ring series due
            // at i = 1900 in a span of 2000 starts at 1701. As count never exceeds span, the first
            // year is at least 1 and the signal index below stays within the span.
            dd.fy(s) = std::min(i, span - count + 1);
            dd.ly(s) = dd.fy(s) + count - 1;
            // pth moves by the same shift as fy, which keeps their difference: fy 1000 with pth
            // 990, placed at fy 50, gives pth 40.
            dd.pth(s) = dd.fy(s) - kept_fy[static_cast<std::size_t>(p)] + kept_pth[static_cast<std::size_t>(p)];
            dd.pthr(s) = kept_pthr[static_cast<std::size_t>(p)];
            dd.ad(s) = pos;
            const double* from = dd.fx.data() + (kept_ad[static_cast<std::size_t>(p)] - 1);
            for (int k = 0; k < count; ++k) {
                // The signal follows the pseudo year, not the ring's place in its series, so
                // overlapping series share the same factor in a given year.
                dd.x(pos + k) = from[k] * signal[dd.fy(s) + k - 1];
                dd.xok(pos + k) = 1;
            }
            pos += count;
            dd.ad(s + 1) = pos;
            m = s;
        }
    }
    dd.nc = m;
}

namespace {

// Runs the pipeline into slot cf, then its 500-year spline into slot cf + 1 over the
// chronology's own rows (no row past them enters the smoothing); rows past them up
// to the span are 0. Without series the slots are left empty.
void run_and_smooth(int src, int srcno, int cf) {
    dd.src = src;
    dd.srcno = srcno;
    dd.cf = cf;
    // Cleared first because the engine leaves the slot alone when there are no series; row counts
    // of an earlier run would otherwise be smoothed as if new.
    dd.cfy(cf) = dd.cly(cf) = dd.cyr(cf) = 0;
    stand::detrend();
    const int n = std::clamp(dd.cyr(cf), 0, pseudo_span);
    stand::splinet(n, dd.crn.col(cf), 500, dd.crn.col(cf + 1));
    // r2fig8 sums slot 10 over the whole span, so rows past the chronology must not keep values of
    // an earlier figure.
    for (int r = n + 1; r <= pseudo_span; ++r) dd.crn(r, cf + 1) = 0.0;
    dd.cfy(cf + 1) = dd.cfy(cf);
    dd.cly(cf + 1) = dd.cly(cf);
    dd.cyr(cf + 1) = n;
}

}  // namespace

void r2fig8() {
    // Set as the figure always did; the normal deviates of the first run reseed the
    // generator, and the picks come from where they leave it.
    rcs::kiss_seed_all(101);
    shell::det_default();
    dd.idt = -2;
    dd.sfo = 2;
    dd.src = 1;
    dd.srcno = 4;
    dd.idb = 2;
    load_data_set(2, data_path("yml-all.raw"));
    dd.cf = 2;
    // rcs_randsf reads fx as this run leaves it, so the run has to come before the pseudo set is
    // built.
    stand::detrend();

    for (int r = 1; r <= pseudo_span; ++r) {
        dd.crn(r, 99) = as_ratio(sine_signal(r));
        dd.crn(r, 100) = sine_signal(r);
    }
    for (int slot : {99, 100, 101}) {
        dd.cfy(slot) = 1;
        dd.cly(slot) = pseudo_span;
        dd.cyr(slot) = pseudo_span;
    }

    dd.gtr = 1;
    dd.cnam(20) = "Ratios Sine Wave with Mean 1.0";
    rcs_randsf(1200, pseudo_span, 99);

    struct Run {
        int src, srcno, cf;
    };
    // Each run fills two slots, cf and its smoothed copy in cf + 1, hence the step of 2. The
    // second round adds 10, so the results of the first stay available for the panels.
    static constexpr Run plain[] = {{1, 1, 9}, {2, 2, 11}, {2, 3, 13}};
    for (const Run& r : plain) run_and_smooth(r.src, r.srcno, r.cf);
    dd.gtr = 2;
    for (const Run& r : plain) run_and_smooth(r.src, r.srcno, r.cf + 10);

    // The added signal at the mean absolute size of the one-curve smoothed chronology.
    double s10 = 0.0, s100 = 0.0;
    for (int r = 1; r <= pseudo_span; ++r) {
        s10 += std::fabs(dd.crn(r, 10));
        s100 += std::fabs(dd.crn(r, 100) - 1.0);
    }
    // Taking off 1 centres the sine on 0. Both sums cover the same rows, so their ratio is that of
    // the means: if slot 10 averaged 0.159 against about 0.318 for the sine, the curve would be
    // halved to a peak of 0.25.
    for (int r = 1; r <= pseudo_span; ++r) dd.crn(r, 101) = (dd.crn(r, 100) - 1.0) * s10 / s100;

    OutputFile col("R2fig8.col");
    col.header(1, "Calendar year");
    col.header(2, "Sample count");
    for (const char* meaning :
         {"Artificial sine wave", "One-curve RCS", "Two-curve RCS", "Three-curve RCS", "Means =1.0 One-curve RCS",
          "Means =1.0 Two-curve RCS", "Means =1.0 Three-curve RCS", "Mean single One-curve RCS",
          "Mean single Two-curve RCS", "Mean single Three-curve RCS"})
        col.header(3, meaning);
    const int rows = std::clamp(dd.cyr(9), 0, pseudo_span);
    // Slot 9 sets the years for the whole row, while slot 101 starts at pseudo year 1; the columns
    // line up as long as slot 9 starts there too.
    for (int j = 1; j <= rows; ++j)
        col.row("(2I5,10F8.3)", dd.cfy(9) + j - 1, dd.num(j, 9), dd.crn(j, 101), dd.crn(j, 9), dd.crn(j, 11),
                dd.crn(j, 13), dd.crn(j, 10), dd.crn(j, 12), dd.crn(j, 14), dd.crn(j, 20), dd.crn(j, 22),
                dd.crn(j, 24));
}

void r2fig8d() {
    static std::array<double, detdata::max_rows> x{};
    const int n = std::clamp(dd.cyr(9), 0, detdata::max_rows);
    for (int i = 1; i <= n; ++i) x[static_cast<std::size_t>(i - 1)] = dd.cfy(9) + i - 1;

    auto text = [](std::string_view t, int colour, int dx, int dy) {
        plotkit::setclr(colour);
        plotkit::messag(t, dd.grl + dx, dd.grt + dy);
    };
    // Each slot, the signal included, is drawn against the years and row count of slot 9.
    auto draw = [&](int slot, int colour) {
        plotkit::setclr(colour);
        plotkit::curve(x.data(), dd.crn.col(slot), n);
    };

    struct Panel {
        int top, bottom;
        const char* title;
        int title_dx;
        int slots[3];  // 0: none
    };
    static constexpr Panel panels[] = {
        {140, 480, "a) One_curve RCS", 800, {9, 0, 0}},
        {490, 830, "b) Two_curve RCS", 800, {11, 0, 0}},
        {840, 1180, "c) Three_curve RCS", 800, {13, 0, 0}},
        {1190, 1530, "d) Means = 1.0", 30, {10, 12, 14}},
        {1540, 1880, "e) Mean Single", 30, {20, 22, 24}},
    };
    static constexpr int trio_colour[] = {8, 9, 2};
    static constexpr const char* trio_legend[] = {"One-curve", "Two-curve", "Three-curve"};
    static constexpr int trio_dx[] = {650, 1050, 1450};

    plotkit::ticks(2, "X");
    plotkit::labels("NONE", "X");
    plotkit::name("", "X");
    plotkit::name("Index Value", "Y");
    for (int p = 0; p < 5; ++p) {
        const Panel& q = panels[p];
        // Plot settings last until changed, so the X labels and name are switched on only for the
        // bottom panel, before its axes are set up.
        if (p == 4) {
            plotkit::labels("FLOAT", "X");
            plotkit::name("Calendar Year", "X");
            plotkit::name("Ring Width", "Y");
        }
        set_panel(200, 2000, q.top, q.bottom);
        if (p == 0) plot_trees(n, dd.num.col(9));
        pavbox(dd.cfy(9), dd.cly(9), -0.8, 0.8);
        panel_grid();
        // Drawn first in each panel, so that the chronologies lie over the signal.
        draw(101, 12);
        if (p == 0) {
            text("Added Sine wave", 12, 1300, -45);
            draw(9, 15);
            text(q.title, 15, q.title_dx, 30);
            text(dd.cnam(20).trim(), 15, 200, -45);
        } else if (p < 3) {
            draw(q.slots[0], 15);
            text(q.title, 15, q.title_dx, 30);
        } else {
            text(q.title, 12, q.title_dx, 30);
            for (int c = 0; c < 3; ++c) {
                draw(q.slots[c], trio_colour[c]);
                text(trio_legend[c], trio_colour[c], trio_dx[c], 30);
            }
        }
        if (p == 4) plotkit::ticks(10, "X");
        plotkit::endgrf();
    }
}

}  // namespace figures
