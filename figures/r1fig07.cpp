/*
 * Builds four sets of artificial trees with a known linear trend, standardises each set twice, and
 * draws and saves the results. For each case r1fig07 calls kv_rand to fill dd, runs stand::detrend
 * without and then with signal-free passes, and keeps chronologies, regional curves and the
 * rescaled trend in separate slots. The draw routines r1fig08d and r1fig07d take their data from
 * those slots, so r1fig07 must run before either. They share one array of x values, which each
 * refills before drawing.
 */
#include "figures/r1fig07.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/detdata.h"
#include "engine/pipeline.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"
#include "support/kiss.h"
#include "support/records.h"

namespace figures {

using detdata::dd;

// The tree counts fit the lengths: with starts 10 years apart, tree 81 covers years 801 to 1000
// and tree 30 covers years 291 to 400.
ArtificialCase artificial_case(int k) {
    switch (k) {
    case 1: return {81, 0.5, 1000};
    case 2: return {81, -0.5, 1000};
    case 3: return {30, 0.5, 400};
    default: return {30, -0.5, 400};
    }
}

// The midpoint is an integer division, 500 for length 1000. With change 0.5 the trend is 1.2495 at
// year 1, 1.0 at year 500 and 0.75 at year 1000, so a positive change makes it fall.
double expected_trend(const ArtificialCase& c, int i) {
    return 1.0 + (c.change / c.length) * ((c.length + 1) / 2 - i);
}

// Cases 1 and 2 have the same tree layout, as do cases 3 and 4. With the generator restarted
// alike, the two cases of a pair carry the same noise ring by ring and differ only in their trend.
void kv_rand(int k) {
    k = std::clamp(k, 1, 4);
    rcs::kiss_seed_all(10);
    const ArtificialCase c = artificial_case(k);
    dd.ad(1) = 1;
    dd.nc = c.trees;
    dd.wnam(20) = c.change > 0 ? "randb81dn.raw" : "randb81up.raw";

    // A zero-based view of slot k: year y is trend[y - 1]. It is filled first because the ring
    // widths below are built from it.
    double* trend = dd.crn.col(k);
    for (int i = 1; i <= c.length; ++i) trend[i - 1] = expected_trend(c, i);

    // Tree t starts at year 10 (t - 1) + 1; sub-fossil trees live 200 years, living
    // trees all reach the last year of the trend.
    for (int t = 1; t <= c.trees; ++t) {
        dd.nam(t) = "Tree" + rcs::format_record("(I2)", t);
        dd.fy(t) = 10 * (t - 1) + 1;
        dd.ly(t) = c.length == 1000 ? dd.fy(t) + 199 : c.length;
        dd.yr(t) = dd.ly(t) - dd.fy(t) + 1;
        // This is the year before the first ring, so ring j lies j years after it.
        dd.pth(t) = dd.fy(t) - 1;
        dd.pthr(t) = 0.1;
        dd.tre(t) = t;
        // Rings of successive trees lie end to end, and ad gets one entry past the last tree. In
        // case 1, tree 2 starts at 201 and ad(82) is 16201.
        dd.ad(t + 1) = dd.ad(t) + dd.yr(t);
        for (int j = 1; j <= dd.yr(t); ++j) {
            const int y = dd.fy(t) + j - 1;
            const int pos = dd.ad(t) + j - 1;
            // A uniform draw from 0 to 1 gives a factor from 0.95 to 1.05, so a trend value of 1.2
            // yields widths from 1.14 to 1.26.
            dd.x(pos) = trend[y - 1] * (9.5 + rcs::kiss_uniform()) / 10.0;
            dd.xok(pos) = 1;
        }
    }
}

namespace {

// Rows past a slot's data, up to `last`, set to 0 (value and count), as a fresh
// store holds them: the column files write fixed row ranges, and no row of an
// earlier figure may show through.
void blank_rows_after(int slot, int filled, int last) {
    // A negative filled counts as 0, and nothing is cleared when filled reaches last.
    for (int r = std::max(filled, 0) + 1; r <= last; ++r) {
        dd.crn(r, slot) = 0.0;
        dd.num(r, slot) = 0;
    }
}

// The all-series regional curve by ring age (`mval` column 12, not smoothed) and its
// counts into slot `to`, ages 1..`sly`(12). Returns the last age.
int keep_mean_curve(int to) {
    // Both runs of a case have their curve read from the same column 12, so this copy must be made
    // before the next detrend.
    const int last = std::clamp(dd.sly(12), 0, detdata::max_ages);
    std::copy(dd.mval.col(12), dd.mval.col(12) + last, dd.crn.col(to));
    std::copy(dd.mcnt.col(12), dd.mcnt.col(12) + last, dd.num.col(to));
    blank_rows_after(to, last, fig7_rows);
    return last;
}

// A chronology slot's rows past its data blanked for the column files.
void blank_chronology_tail(int slot) { blank_rows_after(slot, std::clamp(dd.cyr(slot), 0, fig7_rows), fig7_rows); }

}  // namespace

void r1fig07() {
    shell::det_default();
    dd.idt = -2;
    // cf is raised before each run, so case 1 uses slots 5 and 6 and case 4 uses 11 and 12. Adding
    // 20 gives the slots of the regional curves, 25 to 32.
    dd.cf = 4;
    for (int k = 1; k <= 4; ++k) {
        kv_rand(k);
        const int length = artificial_case(k).length;
        // The trends of cases 3 and 4 have 400 years, so this clears their rows 401 to 1000.
        blank_rows_after(k, length, fig7_rows);

        ++dd.cf;
        dd.sfo = 1;
        stand::detrend();
        // The row count is stored for the simple curve only; r1fig08d uses it for both curves of a
        // panel.
        dd.cyr(dd.cf + 20) = keep_mean_curve(dd.cf + 20);
        blank_chronology_tail(dd.cf);

        ++dd.cf;
        dd.sfo = 2;
        stand::detrend();
        keep_mean_curve(dd.cf + 20);
        blank_chronology_tail(dd.cf);

        // The trend rescaled to a count-weighted mean of 1 over the chronology's years.
        const int n = std::clamp(dd.cyr(dd.cf), 0, length);
        // Row i is paired with trend year i, as tree 1 starts in year 1. Counts 1 and 3 on trend
        // values 1.2 and 1.0 give sc 4, sct 4.2 and w 1.05, so the values become 1.143 and 0.952.
        // The division comes after kv_rand has built the ring widths from the unscaled trend.
        double sc = 0.0, sct = 0.0;
        for (int i = 1; i <= n; ++i) {
            sc += dd.num(i, dd.cf);
            sct += dd.num(i, dd.cf) * dd.crn(i, k);
        }
        // Without counts there is no weighted mean: the trend stays as built.
        if (sc > 0.0 && sct != 0.0) {
            const double w = sct / sc;
            for (int i = 1; i <= n; ++i) dd.crn(i, k) /= w;
        }
    }
}

namespace {

// A text at (grl + dx, grt + dy) in the given colour.
void panel_text(std::string_view text, int colour, int dx, int dy) {
    plotkit::setclr(colour);
    plotkit::messag(text, dd.grl + dx, dd.grt + dy);
}

// The x values of the draw routines, kept between calls.
std::array<double, detdata::max_rows>& x_values() {
    static std::array<double, detdata::max_rows> x{};
    return x;
}

int rows_of(int slot) { return std::clamp(dd.cyr(slot), 0, detdata::max_rows); }

}  // namespace

void r1fig08d() {
    auto& x = x_values();
    for (int a = 1; a <= detdata::max_rows; ++a) x[static_cast<std::size_t>(a - 1)] = a;

    // The signal-free curve is in the slot after simple. Counts are drawn only in the first panel
    // of each pair, since both cases of a pair have the same trees.
    struct Panel {
        int top, bottom, simple;
        bool counts;
        const char* title;
    };
    static constexpr Panel panels[] = {
        {140, 490, 25, true, "a) Sub-Fossil Negative Slope"},
        {500, 850, 27, false, "b) Sub-Fossil Positive Slope"},
        {920, 1270, 29, true, "c) Living Tree Negative Slope"},
        {1280, 1630, 31, false, "d) Living Tree Positive Slope"},
    };

    plotkit::labels("NONE", "X");
    plotkit::name("", "X");
    plotkit::name("Ring Width", "Y");
    for (int p = 0; p < 4; ++p) {
        const Panel& q = panels[p];
        // The lower panel of each pair shows the axis numbers; they are switched off again for
        // panel c.
        if (p == 1 || p == 3) plotkit::labels("FLOAT", "X");
        if (p == 2) plotkit::labels("NONE", "X");
        if (p == 3) plotkit::name("Ring Age", "X");
        set_panel(200, 2000, q.top, q.bottom);
        const int n = rows_of(q.simple);
        if (q.counts) plot_trees(n, dd.num.col(q.simple));
        // The last panel's axis reaches one age past its curve.
        pavbox(1, p == 3 ? n + 1 : n, 0.7, 1.3);
        panel_grid();
        panel_text(q.title, 15, 600, 30);
        // Every curve starts at ring age 2.
        const int points = std::max(n - 1, 0);
        plotkit::setclr(9);
        // Both pointers skip row 1: n = 200 gives 199 points, ages 2 to 200, and an empty slot
        // gives none.
        plotkit::curve(x.data() + 1, dd.crn.col(q.simple) + 1, points);
        if (p == 0) panel_text("Simple RCS Curve", 9, 100, -45);
        plotkit::setclr(12);
        plotkit::curve(x.data() + 1, dd.crn.col(q.simple + 1) + 1, points);
        if (p == 0) panel_text("Signal-free RCS Curve", 12, 800, -45);
        // Without this the next panel would begin with the curve colour 12 still set.
        plotkit::setclr(15);
        plotkit::endgrf();
    }

    OutputFile col("R1fig6.col");
    col.line("Artificial trees");
    static constexpr const char* heads[] = {
        "Ring age", "Count sub-fossil", "Count living", "Sub-fossil negative simple RCS", "Sub-fossil negative SF RCS",
        "Sub-fossil positive simple RCS", "Sub-fossil positive SF RCS", "Living negative simple RCS",
        "Living negative SF RCS", "Living positive simple RCS", "Living positive SF RCS",
    };
    for (int c = 1; c <= 11; ++c) col.header(c, heads[c - 1], 4);
    // Rows past a curve's last age are written as zeros, because r1fig07 cleared them. Slots 25
    // and 29 supply the counts for both slopes of their pair.
    for (int a = 1; a <= fig6_rows; ++a)
        col.row("(I4,2I6,8F8.3)", a, dd.num(a, 25), dd.num(a, 29), dd.crn(a, 25), dd.crn(a, 26), dd.crn(a, 27),
                dd.crn(a, 28), dd.crn(a, 29), dd.crn(a, 30), dd.crn(a, 31), dd.crn(a, 32));
}

void r1fig07d() {
    auto& x = x_values();

    struct Panel {
        int top, bottom, span, trend;
        double y1, y2;
        bool counts;
        const char* title;
    };
    static constexpr Panel panels[] = {
        {140, 490, 5, 1, 0.7, 1.3, true, "a) Sub-Fossil Negative Slope"},
        {500, 850, 5, 2, 0.7, 1.3, false, "b) Sub-Fossil Positive Slope"},
        {920, 1270, 9, 3, 0.8, 1.4, true, "c) Living Tree Negative Slope"},
        {1280, 1630, 9, 4, 0.65, 1.2, false, "d) Living Tree Positive Slope"},
    };

    plotkit::labels("NONE", "X");
    plotkit::name("", "X");
    plotkit::name("Index Value", "Y");
    for (int p = 0; p < 4; ++p) {
        const Panel& q = panels[p];
        if (p == 1 || p == 3) plotkit::labels("FLOAT", "X");
        if (p == 2) plotkit::labels("NONE", "X");
        if (p == 3) plotkit::name("Nominal Calendar Year", "X");
        set_panel(200, 2000, q.top, q.bottom);
        // Panels a and b take their years from slot 5, c and d from slot 9.
        const int n = rows_of(q.span);
        // The years are refilled for each panel because the two pairs cover different spans.
        for (int i = 1; i <= n; ++i) x[static_cast<std::size_t>(i - 1)] = dd.cfy(q.span) + i - 1;
        if (q.counts) plot_trees(n, dd.num.col(q.span));
        pavbox(dd.cfy(q.span), dd.cly(q.span), q.y1, q.y2);
        panel_grid();
        // Trend slot 1 leads to chronology slots 5 and 6, and trend slot 4 to 11 and 12.
        const int simple = 3 + 2 * q.trend;
        plotkit::setclr(15);
        plotkit::curve(x.data(), dd.crn.col(q.trend), n);
        if (p == 0) panel_text("Expected Trend", 15, 1450, -45);
        panel_text(q.title, 15, 600, 30);
        plotkit::setclr(9);
        plotkit::curve(x.data(), dd.crn.col(simple), n);
        if (p == 0) panel_text("Simple RCS Chronology", 9, 20, -45);
        plotkit::setclr(12);
        plotkit::curve(x.data(), dd.crn.col(simple + 1), n);
        if (p == 0) panel_text("Signal-free RCS Chronology", 12, 720, -45);
        plotkit::setclr(15);
        plotkit::endgrf();
    }

    OutputFile col("R1fig7.col");
    col.line("Artificial trees");
    static constexpr const char* heads[] = {
        "Nominal calendar year",       "Count sub-fossil",           "Count living",
        "Sub-fossil negative expected", "Sub-fossil positive expected", "Living negative expected",
        "living positive expected",     "Sub-fossil negative simple RCS", "Sub-fossil negative SF RCS",
        "Sub-fossil positive simple RCS", "Sub-fossil positive SF RCS", "Living negative simple RCS",
        "Living negative SF RCS",       "Living positive simple RCS", "Living positive SF RCS",
    };
    for (int c = 1; c <= 15; ++c) col.header(c, heads[c - 1], 4);
    // The row number serves as the year, which fits trees that begin in year 1. The living trends
    // are zero after year 400.
    for (int i = 1; i <= fig7_rows; ++i)
        col.row("(I4,2I6,12F8.3)", i, dd.num(i, 5), dd.num(i, 9), dd.crn(i, 1), dd.crn(i, 2), dd.crn(i, 3),
                dd.crn(i, 4), dd.crn(i, 5), dd.crn(i, 6), dd.crn(i, 7), dd.crn(i, 8), dd.crn(i, 9), dd.crn(i, 10),
                dd.crn(i, 11), dd.crn(i, 12));
}

}  // namespace figures
