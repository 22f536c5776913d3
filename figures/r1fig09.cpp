/*
 * Runs a step or slope experiment on five tree-ring sets, then draws and tabulates the outcome.
 * `r1fig09` must run before `r1fig09d`, because the results pass between them in slots of the
 * shared store `dd`. Each set is loaded three times, altered by `step_rings` or `slope_rings` and
 * standardised into the slot numbered by `dd.cf`. Once all fifteen runs exist, `common_axis` finds
 * the years they cover, and `place_set` turns each set's runs into ratios to its middle run on
 * those years. The drawing recovers the axis from the span of the first ratio slot.
 */
#include "figures/r1fig09.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <span>
#include <string>

#include "engine/detdata.h"
#include "engine/parallel.h"
#include "engine/ring_input.h"
#include "engine/series_order.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "figures/r1sm01.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"

namespace figures {

using detdata::dd;

namespace {

constexpr int sets = 5;
constexpr int runs = 3;
constexpr int step_year = 1920;

constexpr std::array<const char*, sets> set_file = {"finn150.raw", "finn200.raw", "finn250.raw", "finn300.raw",
                                                    "finn350.raw"};
constexpr std::array<const char*, sets> set_title = {"a) Trees Start 1704 to 1946", "b) Trees Start 1704 to 1886",
                                                     "c) Trees Start 1704 to 1774", "d) Trees Start 1620 to 1774",
                                                     "e) Trees Start 1550 to 1774"};

// Where the figure keeps its texts.
constexpr int path_name(int s) { return s; }
constexpr int title_name(int s) { return 20 + s; }
constexpr int decrease_legend = 26;
constexpr int increase_legend = 27;

struct Variant {
    std::array<double, runs> change;  // step factor or slope of runs 1, 2, 3
    const char* decrease;
    const char* increase;
    const char* column_file;
    double low, high;
};
constexpr std::array<Variant, 2> variants = {{
    {{1.0, 0.7, 0.4}, "Step Decrease/No Step", "Step Increase/No Step", "R1fig9.col", 0.6, 1.3},
    {{0.001, 0.0, -0.001}, "Slope Decrease/Original", "Slope Increase/Original", "R1sm12.col", 0.7, 1.39},
}};

// Any value other than 2 selects the step experiment, so `variants` is not indexed out of range.
bool slopes_of(int variant) { return variant == 2; }
const Variant& variant_of(int variant) { return variants[slopes_of(variant) ? 1 : 0]; }

// The trace record of a loaded set: the number of series, the smallest and the
// largest first year and ring count, and the range of ring counts.
void trace_set(OutputFile& trace) {
    const int n = detdata::series_count();
    int fy_lo = 0, fy_hi = 0, yr_lo = 0, yr_hi = 0;
    if (n > 0) {
        fy_lo = yr_lo = INT_MAX;
        fy_hi = yr_hi = INT_MIN;
        for (int i = 1; i <= n; ++i) {
            fy_lo = std::min(fy_lo, dd.fy(i));
            fy_hi = std::max(fy_hi, dd.fy(i));
            yr_lo = std::min(yr_lo, dd.yr(i));
            yr_hi = std::max(yr_hi, dd.yr(i));
        }
    }
    trace.row("(6I6)", n, fy_lo, fy_hi, yr_lo, yr_hi, n > 0 ? yr_hi - yr_lo + 1 : 0);
}

// The first row of rows lo..hi whose ratio is flagged and leaves 1 upwards
// (`up`) or downwards; 0 when there is none.
int departure_row(int ratio_slot, int lo, int hi, bool up) {
    for (int q = lo; q <= hi; ++q) {
        // Rows without a ratio hold 0 and would pass for a downward departure, so the flag is
        // tested before the value.
        if (dd.okc(q, ratio_slot) == 0) continue;
        const double v = dd.crn(q, ratio_slot);
        // With 1.0, 0.98 and 1.02 in rows 1 to 3, `up` gives row 3 and otherwise row 2.
        if (up ? v > 1.0 : v < 1.0) return q;
    }
    return 0;
}

}  // namespace

void slope_rings(double g) {
    // The span's depths are counted by the standardisation of the run, which
    // follows; with no series loaded there is none, and they are counted here.
    if (stand::series_count() < 1) stand::det_crnfy();
    const stand::YearSpan years = stand::year_span();
    const int n = years.rows;
    // The factor is 1 at row h + 1. With n = 5 and g = 0.001, h is 2 and rows 1 to 5 get 0.998,
    // 0.999, 1.0, 1.001 and 1.002.
    const int h = n / 2;
    const int t = trend_slot(dd.cf);
    double* trend = dd.crn.col(t);
    for (int r = 1; r <= n; ++r) trend[r - 1] = 1.0 + g * (r - 1 - h);
    set_span(t, years.first, n);

    double* x = dd.x.data();
    stand::for_each_series([&](int i) {
        const detdata::RingSpan span = detdata::ring_span(i);
        // Ring p lies on row p + shift; the rings on rows 1..n.
        const long shift = static_cast<long>(dd.fy(i)) - years.first + 1 - dd.ad(i);
        // Keeps p + shift within 1..n, the part of `trend` just built. With shift = -4, ring 5
        // lies on row 1, so p1 is at least 5.
        const long p1 = std::max(static_cast<long>(span.p1), 1 - shift);
        const long p2 = std::min(static_cast<long>(span.p2), n - shift);
        for (long p = p1; p <= p2; ++p) x[p - 1] *= trend[p + shift - 1];
    });
}

CommonAxis common_axis() {
    // The limits start crossed over. If every set is empty they stay so, and the empty axis is
    // returned.
    long first = LONG_MAX, last = LONG_MIN;
    for (int s = 1; s <= sets; ++s) {
        const int p = run_slot(s, 1);
        const int n = slot_rows(p);
        if (n < 1) continue;
        first = std::min(first, static_cast<long>(dd.cfy(p)));
        last = std::max(last, static_cast<long>(dd.cfy(p)) + n - 1);
    }
    if (first > last) return {};
    return {static_cast<int>(first),
            static_cast<int>(std::min(last - first + 1, static_cast<long>(detdata::max_rows)))};
}

void place_set(int s, const CommonAxis& axis, bool slopes) {
    const int p = run_slot(s, 1);
    const int n = slot_rows(p);
    // Offset from a set row to its axis row. If the axis starts in 1550 and the set in 1704, d is
    // 154 and the set's row 1 lands on axis row 155.
    const long d = n > 0 ? static_cast<long>(dd.cfy(p)) - axis.first : 0;
    const int inc = increase_slot(s);
    const int dec = decrease_slot(s);

    // The whole column, so no row of another figure or an earlier set stays.
    for (int slot : {inc, dec}) {
        std::fill(dd.crn.col(slot), dd.crn.col(slot) + detdata::max_rows, 0.0);
        std::fill(dd.num.col(slot), dd.num.col(slot) + detdata::max_rows, 0);
        std::fill(dd.okc.col(slot), dd.okc.col(slot) + detdata::max_rows, 0);
        set_span(slot, axis.first, axis.rows);
    }
    // The set's rows r that lie on the axis (row d + r there).
    const int r_lo = static_cast<int>(std::clamp(1 - d, 1L, static_cast<long>(n) + 1));
    const int r_hi = static_cast<int>(std::clamp(axis.rows - d, 0L, static_cast<long>(n)));
    // The three runs are matched row by row, which relies on their slots starting in the same
    // year; their lengths may differ.
    const int middle_rows = slot_rows(p + 1);
    const int last_rows = slot_rows(p + 2);
    for (int r = r_lo; r <= r_hi; ++r) {
        const int a = static_cast<int>(d + r);
        // Counts are copied before the test below, so a year without a ratio still shows its
        // number of trees.
        dd.num(a, inc) = dd.num(r, p);
        const double mid = r <= middle_rows ? dd.crn(r, p + 1) : 0.0;
        // The negated comparison also skips a middle value that is NaN.
        if (!(mid > least_middle_value)) continue;
        dd.crn(a, inc) = dd.crn(r, p) / mid;
        dd.okc(a, inc) = 1;
        if (r <= last_rows) {
            dd.crn(a, dec) = dd.crn(r, p + 2) / mid;
            dd.okc(a, dec) = 1;
        }
    }
    if (!slopes) return;

    // The set's rows on the axis (none when r_lo > r_hi; then a_lo > a_hi too).
    const int a_lo = r_lo <= r_hi ? static_cast<int>(d + r_lo) : 1;
    const int a_hi = r_lo <= r_hi ? static_cast<int>(d + r_hi) : 0;
    // A trend's old and new rows share one column, so it is copied out before the column is
    // cleared and refilled.
    static std::array<double, detdata::max_rows> built{};
    for (int j : {1, runs}) {
        const int t = trend_slot(run_slot(s, j));
        double* trend = dd.crn.col(t);
        const int m = std::min(slot_rows(t), n);
        std::copy(trend, trend + m, built.begin());
        std::fill(trend, trend + detdata::max_rows, 0.0);
        for (int r = r_lo; r <= std::min(r_hi, m); ++r) trend[d + r - 1] = built[static_cast<std::size_t>(r - 1)];
        set_span(t, axis.first, axis.rows);

        // Run 1 has the rising slope and is matched with the upward departure of the increase
        // ratio, run 3 with the downward departure of the decrease ratio.
        const int q = departure_row(j == 1 ? inc : dec, a_lo, a_hi, j == 1);
        const double at_q = q > 0 ? trend[q - 1] : 0.0;
        // Also covers q = 0, where no departure was found; the trend is then moved but not
        // rescaled.
        if (at_q == 0.0 || !std::isfinite(at_q)) continue;
        // Makes the trend 1 at row q, where the observed ratio starts to move. With 0.95 there, a
        // row holding 1.045 becomes 1.1.
        for (int a = a_lo; a <= a_hi; ++a) trend[a - 1] /= at_q;
    }
}

void r1fig09(int variant) {
    const Variant& v = variant_of(variant);
    const bool slopes = slopes_of(variant);
    shell::det_default();
    dd.idt = -2;
    // Raised before each run, it reaches 3(s - 1) + j, which is `run_slot(s, j)`: set 2, run 1 is
    // slot 4. Another loop order would break that match.
    dd.cf = 0;
    dd.cnam(decrease_legend) = v.decrease;
    dd.cnam(increase_legend) = v.increase;
    for (int s = 1; s <= sets; ++s) {
        dd.cnam(path_name(s)) = data_path(set_file[static_cast<std::size_t>(s - 1)]);
        dd.cnam(title_name(s)) = set_title[static_cast<std::size_t>(s - 1)];
    }

    {
        OutputFile trace(trace_file_name);
        trace.line(" Trees  From    To   min   max range");
        for (int s = 1; s <= sets; ++s) {
            for (int j = 1; j <= runs; ++j) {
                ++dd.cf;
                // The change below is made in place, so each run must start from the original
                // widths; otherwise 0.7 followed by 0.4 would give 0.28.
                load_for_run(dd.cnam(path_name(s)).trim(), j == 1);
                const double c = v.change[static_cast<std::size_t>(j - 1)];
                if (slopes) {
                    slope_rings(c);
                } else {
                    step_rings(step_year, [c](double x) { return x * c; });
                }
                detrend_into(dd.cf);
            }
            trace_set(trace);
        }
    }

    const CommonAxis axis = common_axis();
    for (int s = 1; s <= sets; ++s) place_set(s, axis, slopes);
}

void r1fig09d(int variant) {
    const Variant& v = variant_of(variant);
    const bool slopes = slopes_of(variant);
    const CommonAxis axis{dd.cfy(increase_slot(1)), slot_rows(increase_slot(1))};
    const int last_year = axis.first + axis.rows - 1;

    static std::array<double, detdata::max_rows> years{};
    for (int r = 0; r < axis.rows; ++r) years[static_cast<std::size_t>(r)] = axis.first + r;

    plotkit::ticks(0, "X");
    plotkit::labels("NONE", "X");
    plotkit::name("", "X");
    plotkit::name("Ratio", "Y");
    for (int s = 1; s <= sets; ++s) {
        if (s == sets) {
            plotkit::labels("FLOAT", "X");
            plotkit::name("Calendar Year", "X");
        }
        // Tops are 140, 450, 760, 1070 and 1380, which leaves 10 units between panels.
        const int top = 140 + 310 * (s - 1);
        set_panel(200, 2000, top, top + 300);
        plot_treesq(axis.rows, dd.num.col(increase_slot(s)), 99);
        pavbox(axis.first, last_year, v.low, v.high);
        panel_grid();

        // The rows of run 3's span on the axis; sets d and e from their fourth year.
        const int r3 = run_slot(s, runs);
        int f = dd.cfy(r3) - axis.first + 1;
        int l = f + slot_rows(r3) - 1;
        if (s >= 4) f += 3;
        f = std::max(f, 1);
        l = std::min(l, axis.rows);
        // `from` is a row counted from 1, hence the - 1 on both pointers. A count of 0 or less
        // draws nothing.
        const auto piece = [&](int slot, int from, int count) {
            if (count > 0) plotkit::curve(years.data() + from - 1, dd.crn.col(slot) + from - 1, count);
        };

        if (slopes) {
            plotkit::setclr(11);
            piece(trend_slot(run_slot(s, 1)), f, l - f + 1);
            piece(trend_slot(r3), f, l - f + 1);
            if (s == 1) plotkit::messag("Expected Trend", dd.grl + 1450, dd.grt - 40);
        }
        plotkit::setclr(9);
        // Draws the decrease ratio as dashes, three rows joined and the next two left out. For f =
        // 1 and l = 10 they cover rows 1 to 3 and 6 to 8; the bound l - 2 keeps a dash from
        // passing l.
        for (int start = f; start <= l - 2; start += 5) piece(decrease_slot(s), start, 3);
        if (s == 1) legend(dd.cnam(decrease_legend).view(), 9, 750);
        plotkit::setclr(12);
        piece(increase_slot(s), f, l - f + 1);
        if (s == 1) legend(dd.cnam(increase_legend).view(), 12, 50);
        plotkit::setclr(15);
        plotkit::messag(dd.cnam(title_name(s)).view(), dd.grl + 20, dd.grt + 20);
        plotkit::endgrf();
    }
    plotkit::ticks(10, "X");

    OutputFile col(v.column_file);
    for (int s = 1; s <= sets; ++s) col.line(dd.cnam(title_name(s)).view());
    col.line("Artificial trees");
    const auto set = [](int s) { return std::string(1, static_cast<char>('a' + s - 1)) + ")"; };
    // The year is column 1, counts are 2 to 6, ratios 7 to 16 in pairs per set, and slope trends
    // 17 to 26. The rows filled below must keep this order.
    col.header(1, "Calendar year", 4);
    for (int s = 1; s <= sets; ++s) col.header(1 + s, "Count " + set(s), 4);
    for (int s = 1; s <= sets; ++s) {
        col.header(5 + 2 * s, "Increase/none " + set(s), 4);
        col.header(6 + 2 * s, "Decrease/none " + set(s), 4);
    }
    for (int s = 1; slopes && s <= sets; ++s) {
        col.header(15 + 2 * s, "Expected increase/none " + set(s), 4);
        col.header(16 + 2 * s, "Expected decrease/none " + set(s), 4);
    }
    std::array<int, 1 + sets> ints{};
    std::array<double, 4 * sets> reals{};
    // The step variant has no trends, so only the first ten values are written, matching its
    // shorter format.
    const std::size_t nreal = slopes ? 4 * sets : 2 * sets;
    for (int r = 1; r <= axis.rows; ++r) {
        ints[0] = axis.first + r - 1;
        for (int s = 1; s <= sets; ++s) {
            const auto i = static_cast<std::size_t>(s - 1);
            ints[i + 1] = dd.num(r, increase_slot(s));
            reals[2 * i] = dd.crn(r, increase_slot(s));
            reals[2 * i + 1] = dd.crn(r, decrease_slot(s));
            if (!slopes) continue;
            reals[2 * sets + 2 * i] = dd.crn(r, trend_slot(run_slot(s, 1)));
            reals[2 * sets + 2 * i + 1] = dd.crn(r, trend_slot(run_slot(s, runs)));
        }
        col.row(slopes ? "(6I4,20F7.3)" : "(6I4,10F7.3)", std::span<const int>(ints),
                std::span<const double>(reals.data(), nreal));
    }
}

}  // namespace figures
