#include "figures/smerr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/frequency_analysis.h"
#include "engine/growth_curves.h"
#include "engine/parallel.h"
#include "engine/pipeline.h"
#include "engine/splines.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"

namespace figures {

using detdata::dd;
using detdata::max_rows;

namespace {

constexpr int runs = 4;
constexpr std::array<int, runs> run_colour{9, 12, 11, 15};

// Base slot of run c (1 to 4): 1, 11, 21, 31.
constexpr int base_slot(int c) { return 10 * c - 9; }
// Slot of run c's trimmed chronology; its spectrum table follows in the next five.
constexpr int spectrum_slot(int c) { return 6 * c + 44; }
constexpr int lag_slot = 49;
constexpr int spline_stiffness = 50;

bool odd(int p) { return p % 2 != 0; }

// Rows of a slot as the store holds them, never past the table.
int slot_rows(int slot) { return std::clamp(dd.cyr(slot), 0, max_rows); }

// The spectrum of run c (rows s to s + n - 1 of slot b) into slots 6c + 44 to 6c + 49.
void run_spectrum(int c, const SpectrumSpan& sp) {
    const int b = base_slot(c);
    const int to = spectrum_slot(c);
    double* series = dd.crn.col(to);
    if (sp.n > 0) std::copy(dd.crn.col(b) + (sp.s - 1), dd.crn.col(b) + (sp.s - 1 + sp.n), series);
    const int rows = std::min(sp.m + 1, max_rows);
    if (sp.m < min_spectrum_lags) {
        // Too short for a spectrum: its rows are empty rather than left from an
        // earlier figure, and the figure carries on without one.
        clear_slot_rows(to + 1, to + 5, 1, rows);
        return;
    }
    static std::vector<double> table;
    table.assign(static_cast<std::size_t>(sp.m + 1) * 5, 0.0);
    stand::frequency(sp.n, sp.m, series, table.data());
    for (int col = 1; col <= 5; ++col) {
        const double* from = table.data() + static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(sp.m + 1);
        std::copy(from, from + rows, dd.crn.col(to + col));
    }
}

// Text of column headers 3 to 14: the panel title from its fourth character (at
// most 25 characters), one blank, the curve name.
std::string component_header(int title_slot, int c) {
    std::string h(rcs::trim(dd.cnam(title_slot).sub(4, 28)));
    h += ' ';
    h += dd.cnam(30 + c).trim();
    return h;
}

void write_column_file(int p) {
    static constexpr std::array<const char*, 4> names{"R2fig6.col", "R2sm2.col", "R2fig7.col", "R2sm3.col"};
    OutputFile col(names[static_cast<std::size_t>(std::clamp(p, 1, 4) - 1)]);
    col.header(1, "Calendar year");
    col.header(2, "Sample count");
    for (int panel = 0; panel < 3; ++panel)
        for (int c = 1; c <= runs; ++c) col.header(3 + 4 * panel + c - 1, component_header(41 + panel, c));

    // Odd p the components (b + 1 to b + 3), even p their spreads (b + 4 to b + 6).
    const int first = odd(p) ? 1 : 4;
    std::array<double, 12> v{};
    for (int k = 1; k <= slot_rows(1); ++k) {
        for (int panel = 0; panel < 3; ++panel)
            for (int c = 1; c <= runs; ++c)
                v[static_cast<std::size_t>(4 * panel + c - 1)] = dd.crn(k, base_slot(c) + first + panel);
        col.row("(2I5,12F8.3)", dd.cfy(1) + k - 1, dd.num(k, 1), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                v[8], v[9], v[10], v[11]);
    }
    if (!odd(p)) return;

    col.header(1, "Number");
    col.header(2, "Period ");
    for (int c = 1; c <= runs; ++c) col.header(2 + c, "Power  " + std::string(dd.cnam(30 + c).trim()));
    const int last = spectrum_last_row(dd.cyr(lag_slot));
    for (int i = 2; i <= last; ++i)
        col.row("(I4,5F10.3)", i, 1.0 / dd.crn(i, spectrum_slot(1) + 1), dd.crn(i, spectrum_slot(1) + 2),
                dd.crn(i, spectrum_slot(2) + 2), dd.crn(i, spectrum_slot(3) + 2), dd.crn(i, spectrum_slot(4) + 2));
}

}  // namespace

SpectrumSpan spectrum_span() {
    SpectrumSpan sp;
    const int rows = slot_rows(1);
    sp.s = rows + 1;
    for (int k = 1; k <= rows; ++k) {
        if (dd.num(k, 1) > 4) {
            sp.s = k;
            break;
        }
    }
    sp.n = rows - sp.s + 1;
    sp.m = sp.n / 4;
    return sp;
}

int spectrum_last_row(int m) { return m > 0 ? 39 * m / 100 : 0; }

double spectrum_low(int m) {
    double low = spectrum_floor;
    bool found = false;
    const int last = std::min(m, max_rows);
    for (int i = 2; i <= last; ++i) {
        const double v = dd.crn(i, spectrum_slot(1) + 2);
        if (!(v > 0.0) || !std::isfinite(v)) continue;
        if (!found || v < low) low = v;
        found = true;
    }
    return low;
}

void smerr1() {
    const int b = dd.cf;
    if (b < 1 || b + 10 > detdata::max_slots) return;
    const int rows = slot_rows(b);
    clear_slot_rows(b + 1, b + 10, 1, rows);
    double* sum_i = dd.crn.col(b + 4);
    double* sum_m = dd.crn.col(b + 5);
    double* sum_l = dd.crn.col(b + 6);
    double* sq_i = dd.crn.col(b + 7);
    double* sq_m = dd.crn.col(b + 8);
    double* sq_l = dd.crn.col(b + 9);

    // Per tree, on the worker threads: its mean index, its demeaned indices
    // (`ax`) and the straight line through them, each tree's line at an offset
    // of its own.
    const int trees = detdata::series_count();
    const auto tree_rings = [](int t) {
        const int len = dd.yr(t);
        const long a = dd.ad(t);
        return len < 1 || a < 1 || a + len - 1 > detdata::max_rings ? 0 : len;
    };
    static std::vector<double> tree_mean, lines;
    static std::vector<std::size_t> line_at;
    tree_mean.assign(static_cast<std::size_t>(trees) + 1, 0.0);
    line_at.assign(static_cast<std::size_t>(trees) + 2, 0);
    for (int t = 1; t <= trees; ++t)
        line_at[static_cast<std::size_t>(t) + 1] =
            line_at[static_cast<std::size_t>(t)] + static_cast<std::size_t>(tree_rings(t));
    lines.resize(line_at.back());
    stand::for_each_series([&](int t) {
        const int len = tree_rings(t);
        if (len == 0) return;
        const long a = dd.ad(t);
        const double* dx = dd.dx.data() + (a - 1);
        double* ax = dd.ax.data() + (a - 1);
        const int* ok = dd.xok.data() + (a - 1);
        double sum = 0.0;
        int present = 0;
        for (int j = 0; j < len; ++j) {
            if (ok[j] == 0) continue;
            sum += dx[j];
            ++present;
        }
        // A tree without present rings has no mean: the neutral index 1. It adds to
        // no year's sums.
        const double mean = present > 0 ? sum / present : 1.0;
        for (int j = 0; j < len; ++j) ax[j] = dx[j] - mean;
        double slope = 0.0, intercept = 0.0, cross = 0.0;
        stand::trendmiss(len, ax, lines.data() + line_at[static_cast<std::size_t>(t)], ok, slope, intercept, cross);
        tree_mean[static_cast<std::size_t>(t)] = mean;
    });

    // Per year: the sums over the trees in tree order, then the means and the
    // spreads across the trees (none for years with three trees or fewer);
    // ranges of years on the worker threads.
    const int* count = dd.num.col(b);
    double* mean_i = dd.crn.col(b + 1);
    double* mean_m = dd.crn.col(b + 2);
    double* mean_l = dd.crn.col(b + 3);
    double* less_one = dd.crn.col(b + 10);
    const long first_year = dd.cfy(b);
    // Ranges of years of about the same number of rings each.
    constexpr long ring_grain = 8192;
    stand::for_weighted_rows(1, rows, count, ring_grain, [&](int lo, int hi) {
        for (int t = 1; t <= trees; ++t) {
            const int len = tree_rings(t);
            if (len == 0) continue;
            const long row0 = static_cast<long>(dd.fy(t)) - first_year + 1;
            const long j0 = std::max(0L, lo - row0);
            const long j1 = std::min(static_cast<long>(len) - 1, hi - row0);
            const long a = dd.ad(t);
            const double* dx = dd.dx.data() + (a - 1);
            const int* ok = dd.xok.data() + (a - 1);
            const double* line = lines.data() + line_at[static_cast<std::size_t>(t)];
            const double mean = tree_mean[static_cast<std::size_t>(t)];
            for (long j = j0; j <= j1; ++j) {
                if (ok[j] == 0) continue;
                const auto k = static_cast<std::size_t>(row0 + j - 1);
                const double l = line[j];
                sum_i[k] += dx[j];
                sum_m[k] += mean;
                sum_l[k] += l;
                sq_i[k] += dx[j] * dx[j];
                sq_m[k] += mean * mean;
                sq_l[k] += l * l;
            }
        }
        const std::array<std::array<double*, 3>, 3> parts{
            {{sum_i, mean_i, sq_i}, {sum_m, mean_m, sq_m}, {sum_l, mean_l, sq_l}}};
        for (int k = lo - 1; k < hi; ++k) {
            const double n = count[k];
            less_one[k] = n - 1.0;
            if (count[k] > 0) {
                mean_i[k] = sum_i[k] / n;
                mean_m[k] = sum_m[k] / n;
                mean_l[k] = sum_l[k] / n;
            }
            // The spread across the trees replaces each sum.
            for (const auto& part : parts) {
                double& s = part[0][k];
                if (count[k] <= 3) {
                    s = 0.0;
                    continue;
                }
                double d = part[2][k] - part[1][k] * s;
                if (!(d >= 0.001)) d = 0.001;
                s = std::sqrt(d / (count[k] - 1));
            }
        }
    });

    static std::vector<int> with_trees;
    with_trees.resize(static_cast<std::size_t>(rows));
    for (int k = 0; k < rows; ++k) with_trees[static_cast<std::size_t>(k)] = count[k] > 0 ? 1 : 0;
    for (int slot = b + 1; slot <= b + 6; ++slot)
        stand::spline_miss(rows, dd.crn.col(slot), spline_stiffness, dd.crn.col(slot), with_trees.data());
}

void smerr(int p) {
    load_data_set(1, data_path(p <= 2 ? "yml-all.raw" : "Allm.raw"));
    shell::det_default();
    dd.idt = -2;
    dd.idb = 2;

    dd.cnam(30) = "Normal SF RCS";
    dd.cnam(31) = "One-curve";
    dd.cnam(32) = "Two-curve";
    dd.cnam(33) = "Three-curve";
    dd.cnam(34) = "Four-curve";

    dd.src = 1;
    dd.srcno = 1;
    dd.cf = 1;
    SpectrumSpan sp;
    for (int c = 1; c <= runs; ++c) {
        const int b = base_slot(c);
        // Without series the engine leaves the slot alone: its run is empty.
        if (dd.nc < 1) {
            dd.cfy(b) = 1;
            dd.cly(b) = 0;
            dd.cyr(b) = 0;
        }
        stand::detrend();
        smerr1();
        if (c == 1) {
            dd.src = 2;
            sp = spectrum_span();
            dd.cyr(lag_slot) = sp.m;
            const int first = spectrum_slot(1);
            dd.cfy(first) = dd.cfy(1) + sp.s - 1;
            dd.cly(first) = dd.cly(1);
            dd.cyr(first) = sp.n;
        }
        if (odd(p)) run_spectrum(c, sp);
        dd.srcno = c + 1;
        dd.cf += 10;
    }

    if (odd(p)) {
        dd.cnam(41) = "a) 50-year Low Pass";
        dd.cnam(42) = "b) Means Only";
        dd.cnam(43) = "c) Slopes Only";
    } else {
        dd.cnam(41) = "a) 50-year Low Pass Std. dev";
        dd.cnam(42) = "b) Means Only  Std. dev";
        dd.cnam(43) = "c) Slopes Only Std. dev";
    }
    write_column_file(p);
}

namespace {

// The y range of the top panel and of the two below it, by variant.
struct PanelRange {
    double top_lo, top_hi, lo, hi;
};
constexpr std::array<PanelRange, 4> panel_ranges{{
    {-0.95, 1.05, -0.25, 0.75},
    {0.58, 1.0, 0.12, 0.65},
    {-0.8, 1.0, -0.38, 0.3},
    {0.5, 1.1, 0.18, 0.69},
}};

// Page units between the tops of two component panels.
constexpr int panel_pitch = 390;

void spectrum_panel() {
    set_panel(dd.grl, dd.grr, 1450, 1900);
    const int m = dd.cyr(lag_slot);
    const double low = spectrum_low(m);
    plotkit::name("Period (years)", "X");
    plotkit::name("Power", "Y");
    plotkit::neglog(spectrum_floor);
    plotkit::labels("FLOAT", "X");
    plotkit::axspos(dd.grl, dd.grb);
    plotkit::axslen(dd.grr - dd.grl, dd.grb - dd.grt);
    plotkit::height(18);
    plotkit::setclr(15);
    plotkit::axsscl("LOG", "XY");
    plotkit::labdig(3, "Y");
    const double y1 = std::log10(low);
    plotkit::graf(std::log10(5.0), std::log10(std::max(m, 0) + 10.0), 1.0, 1.0, y1, std::log10(3.0), std::trunc(y1),
                  1.0);
    panel_grid();
    plotkit::setclr(15);

    // Periods (the reciprocal frequencies) and powers of lag rows 2 to L.
    const int last = std::min(spectrum_last_row(m), max_rows);
    const int points = last - 1;
    static std::vector<double> period;
    period.resize(static_cast<std::size_t>(std::max(points, 0)));
    for (int c = 1; c <= runs && points > 0; ++c) {
        const double* freq = dd.crn.col(spectrum_slot(c) + 1) + 1;
        for (int i = 0; i < points; ++i) period[static_cast<std::size_t>(i)] = 1.0 / freq[i];
        plotkit::setclr(run_colour[static_cast<std::size_t>(c - 1)]);
        plotkit::curve(period.data(), dd.crn.col(spectrum_slot(c) + 2) + 1, points);
    }
    plotkit::setclr(15);
    plotkit::messag("d) Power spectrum plot", dd.grl + 100, dd.grt + 30);
    plotkit::endgrf();
    plotkit::axsscl("LIN", "XY");
}

}  // namespace

void smerrd(int p) {
    set_panel(200, 2000, 150, 530);
    plotkit::ticks(5, "X");
    plotkit::name("", "X");
    plotkit::labels("NONE", "X");

    static std::vector<double> years(max_rows);
    const int rows = slot_rows(1);
    for (int k = 1; k <= rows; ++k) years[static_cast<std::size_t>(k - 1)] = dd.cfy(1) + k - 1;

    // The axes start at year 1 (Yamal) or -1500 (China). Data that begin later are
    // drawn from their first row, and the count area is padded with empty years in
    // front so that it lines up with the axis.
    const int x1 = p <= 2 ? 1 : -1500;
    const int x2 = dd.cly(1);
    const long k0 = static_cast<long>(x1) - dd.cfy(1) + 1;
    const int first = static_cast<int>(std::clamp(k0, 1L, static_cast<long>(rows) + 1));
    const int points = rows - first + 1;
    static std::vector<int> counts;
    const long pad = std::clamp(1 - k0, 0L, static_cast<long>(10 * max_rows));
    counts.assign(static_cast<std::size_t>(pad), 0);
    counts.insert(counts.end(), dd.num.col(1) + (first - 1), dd.num.col(1) + rows);

    const PanelRange& range = panel_ranges[static_cast<std::size_t>(std::clamp(p, 1, 4) - 1)];
    const int component = odd(p) ? 1 : 4;
    for (int panel = 0; panel < 3; ++panel) {
        const bool top = panel == 0;
        if (top) plot_trees(static_cast<int>(counts.size()), counts.data());
        if (panel == 2) {
            plotkit::name("Calendar Year", "X");
            plotkit::labels("FLOAT", "X");
        }
        plotkit::name("Index", "Y");
        pavbox(x1, x2, top ? range.top_lo : range.lo, top ? range.top_hi : range.hi);
        panel_grid();
        for (int c = 1; c <= runs; ++c) {
            plotkit::setclr(run_colour[static_cast<std::size_t>(c - 1)]);
            if (top) plotkit::messag(dd.cnam(30 + c).trim(), dd.grl + 150 + 350 * c, dd.grt - 45);
            if (points > 0)
                plotkit::curve(years.data() + (first - 1), dd.crn.col(base_slot(c) + component + panel) + (first - 1),
                               points);
        }
        if (top) plotkit::messag(dd.cnam(30).trim(), dd.grl + 10, dd.grt - 45);
        plotkit::setclr(15);
        plotkit::messag(dd.cnam(41 + panel).trim(), dd.grl + 700, dd.grt + 30);
        plotkit::endgrf();
        dd.grt += panel_pitch;
        dd.grb += panel_pitch;
        plotkit::ticks(2, "Y");
    }
    plotkit::ticks(10, "X");
    plotkit::ticks(5, "Y");
    if (odd(p)) spectrum_panel();
}

}  // namespace figures
