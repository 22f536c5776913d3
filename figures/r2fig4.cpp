/*
 * Measures how strongly ring series agree under RCS and under a spline. r2fig4 first has the
 * running statistics of the Tornetrask widths computed, then loads the Yamal set and standardises
 * it twice, into slots 51 and 52. The 50 chosen years of each selected series go into three
 * adjoining blocks of slots, and the mean correlation of the normalised block gives the EPS for
 * the report. r2fig4d recomputes nothing: it reads the slots and `nc` back from the shared `dd`,
 * so it has to run after r2fig4 and before another step changes them.
 */
#include "figures/r2fig4.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/detdata.h"
#include "engine/eps_report.h"
#include "engine/messages.h"
#include "engine/pipeline.h"
#include "engine/series_order.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"
#include "support/file_status.h"
#include "support/records.h"

namespace figures {

using detdata::dd;

// Both limits are stricter than the 50 years need: 699 to 751 passes, while 700 to 751 and 699 to
// 750 are refused. A selected series therefore has a ring for every year copied later.
bool eps_tree(int first, int last) { return first <= eps_first_year - 1 && last > eps_first_year + eps_years; }

void normalise_years(const double* v, double* z) {
    double sum = 0.0;
    for (int r = 0; r < eps_years; ++r) sum += v[r];
    const double m = sum / eps_years;
    double ss = 0.0;
    for (int r = 0; r < eps_years; ++r) ss += (v[r] - m) * (v[r] - m);
    const double s = std::sqrt(ss / (eps_years - 1));
    // Equal values have no spread, though their mean may differ from them in the
    // last digit.
    bool spread = s > 0.0 && std::isfinite(s);
    // Runs before z is written, so z may be the same array as v.
    if (std::all_of(v, v + eps_years, [&](double e) { return e == v[0]; })) spread = false;
    for (int r = 0; r < eps_years; ++r) z[r] = spread ? (v[r] - m) / s : 0.0;
}

// No mean is subtracted here, so the result is a correlation only if each slot already has mean 0
// over the 50 rows, as normalise_years leaves it.
double mean_correlation(int first_slot, int t) {
    if (t < 2) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < t; ++i) {
        const double* zi = dd.crn.col(first_slot + i);
        for (int j = i + 1; j < t; ++j) {
            const double* zj = dd.crn.col(first_slot + j);
            double sij = 0.0, sii = 0.0, sjj = 0.0;
            for (int r = 0; r < eps_years; ++r) {
                sij += zi[r] * zj[r];
                sii += zi[r] * zi[r];
                sjj += zj[r] * zj[r];
            }
            const double den = std::sqrt(sii * sjj);
            // A pair with a flat series adds nothing to the sum but still counts in the divisor:
            // of three series with one flat and the other two correlating 0.6, the mean is 0.6 / 3
            // = 0.2.
            if (den > 0.0 && std::isfinite(den)) sum += sij / den;
        }
    }
    return sum / (0.5 * t * (t - 1.0));
}

// With t = 10 and rbar = 0.3, eps = 3 / 3.7 = 0.811 and needed = 0.63 / 0.03 = 21. With rbar = 0
// both stay 0; a negative rbar gives a negative needed, which is passed on as it is.
EpsSummary eps_summary(int t, double rbar) {
    EpsSummary s;
    const double den = (t - 1.0) * rbar + 1.0;
    if (den != 0.0) s.eps = t * rbar / den;
    const double q = (1.0 - 0.9) * rbar;
    if (q != 0.0) s.needed = 0.9 * (1.0 - rbar) / q;
    if (!std::isfinite(s.eps)) s.eps = 0.0;
    if (!std::isfinite(s.needed)) s.needed = 0.0;
    return s;
}

std::string tree_row(int year, int first_slot, int t, int row) {
    std::string out = rcs::format_record("(I5)", year);
    for (int k = 0; k < t; ++k) {
        if (k > 0 && k % 12 == 0) out += "\n     ";
        out += rcs::format_record("(F8.3)", dd.crn(row, first_slot + k));
    }
    return out;
}

namespace {

// The blocks follow one another without a gap: normalised spline, spline, then RCS indices. With t
// = 10 they take slots 60 to 69, 70 to 79 and 80 to 89, so their places depend on t.
constexpr int tree_slot0 = 59;  // series k of the first block is in slot 59 + k

// The mean spread (`xcsd` column 12) of the all-series chronology over the rows of
// the years 700..749, rows counted from the first year of slot 51. Years the
// chronology does not reach are left out; with none the spread is 0.
double mean_spread() {
    // `xcsd` has one column 12 for both runs, so each mean must be taken before the next detrend.
    // If slot 51 starts in 500, the year 700 is row 201.
    const int rows = std::clamp(dd.cyr(51), 0, detdata::max_rows);
    double sum = 0.0;
    int used = 0;
    for (int y = eps_first_year; y < eps_first_year + eps_years; ++y) {
        const long r = static_cast<long>(y) - dd.cfy(51) + 1;
        if (r < 1 || r > rows) continue;
        sum += dd.xcsd(static_cast<int>(r), 12);
        ++used;
    }
    return used > 0 ? sum / used : 0.0;
}

// The selected series in series order, at most eps_trees_max of them.
std::vector<int> select_trees() {
    std::vector<int> picked;
    bool more = false;
    const int n = stand::series_count();
    for (int t = 1; t <= n; ++t) {
        if (!eps_tree(dd.fy(t), dd.ly(t))) continue;
        if (static_cast<int>(picked.size()) < eps_trees_max) picked.push_back(t);
        else more = true;
    }
    // `more` is set only once the list is full, so picked.back() exists here. The message comes
    // once, however many series are left out.
    if (more) stand::out_err("Too many trees for EPS - Last tree used " + dd.nam(picked.back()).str());
    return picked;
}

void write_index_block(OutputFile& col, std::string_view label, int first_slot, int t) {
    col.line(label);
    col.header(1, "Year");
    col.line("Columns 2+ are each tree");
    // The year 700 is held in row 1 but not written: the block starts with 701 from row 2 and ends
    // with 749 from row 50.
    for (int y = eps_first_year + 1; y < eps_first_year + eps_years; ++y)
        col.line(tree_row(y, first_slot, t, y - eps_first_year + 1));
}

// First and last row of the running statistics, counted in slot 1's rows and kept
// inside its rows.
int stats_first() { return std::max(dd.cfy(2), 1); }
int stats_last() { return std::min(dd.cly(2), std::clamp(dd.cyr(1), 0, detdata::max_rows)); }

}  // namespace

void r2fig4() {
    dd.cf = 5;
    shell::det_default();
    dd.sfo = 2;
    dd.idt = -2;
    dd.wnam(5) = "Tornetrask TRW";
    load_data_set(5, data_path("torn-all.raw"));

    dd.cnam(6) = "EPS_TornTRW.prn";
    std::ofstream report;
    // A report that cannot be opened gives a message only; the figure's values and its column file
    // are still computed.
    dd.ios = rcs::open_create(report, std::string(dd.cnam(6).trim()));
    if (dd.ios != rcs::ios_ok)
        std::fprintf(stderr, "Cannot write %s: %s\n", std::string(dd.cnam(6).trim()).c_str(),
                     dd.ios > 0 ? std::strerror(dd.ios) : "open failed");

    dd.src = 2;
    dd.srcno = 2;
    dd.idb = 1;
    dd.cf = 1;
    // The report's title records print the names of slot 61, which this figure does
    // not set: blank, rather than whatever an earlier figure left there.
    dd.cnam(61) = "";
    dd.wnam(61) = "";
    // Rows of the running statistics with fewer than four series are not computed;
    // they go into the column file as 0 (no pair), not as an earlier figure's values.
    clear_slot_rows(8, 19, 1, detdata::max_rows);
    stand::eps_prep1(50, report);
    dd.cnam(49) = data_path("yamalad.raw");
    rcs::write_line(report, "");

    dd.nc = 0;
    shell::det_default();
    dd.idt = -2;
    load_data_set(49, dd.cnam(49).str());
    // Slots 51 and 52 take the Yamal runs because the years and rows of slots 1 and 2 are still
    // needed for the Tornetrask statistics, here and in r2fig4d.
    dd.cf = 51;
    dd.idt = -2;
    stand::detrend();
    const double sd1 = mean_spread();

    static std::vector<double> rcs_index(detdata::max_rings);
    const int rings = stand::rings_in_store();
    // The second detrend puts its own indices into `dx`, so the RCS indices are saved first. The
    // copy counts from 0 and `dx` from 1, hence the extra - 1 where it is read.
    std::copy(dd.dx.data(), dd.dx.data() + rings, rcs_index.begin());
    dd.idt = 52;
    dd.cf = 52;
    stand::detrend();
    const double sd2 = mean_spread();

    const std::vector<int> picked = select_trees();
    const int t = static_cast<int>(picked.size());
    for (int k = 1; k <= t; ++k) {
        const int s = picked[static_cast<std::size_t>(k - 1)];
        // A series starting in 650 with its first ring at position 1001 has the year 700 at 1001 +
        // 700 - 650 = 1051.
        const int p = dd.ad(s) + eps_first_year - dd.fy(s);  // ring of the year 700
        double* spline = dd.crn.col(tree_slot0 + t + k);
        double* rcs = dd.crn.col(tree_slot0 + 2 * t + k);
        for (int r = 0; r < eps_years; ++r) {
            spline[r] = dd.dx(p + r);
            rcs[r] = rcs_index[static_cast<std::size_t>(p + r - 1)];
        }
        normalise_years(spline, dd.crn.col(tree_slot0 + k));
    }
    // Needs every series of the normalised block in place, so it follows the loop; rbar, and with
    // it the EPS, describes the spline indices.
    const double rbar = mean_correlation(tree_slot0 + 1, t);
    const EpsSummary e = eps_summary(t, rbar);
    // Equal spreads give the neutral ratio 1 where the spline chronology has none.
    const double ratio = sd2 != 0.0 ? (sd1 / sd2) * (sd1 / sd2) : 1.0;

    rcs::write_line(report, "start, tno, sd1, sd2, (sd1/sd2)**2");
    rcs::write_line(report, "rb, eps, mn, mn*(sd1/sd2)**2");
    rcs::write_record(report, "(2I6,5F8.3,2F8.1)", eps_first_year, t, sd1, sd2, ratio, rbar, e.eps, e.needed,
                      e.needed * ratio);
    report.close();
    // From here `nc` no longer counts the loaded series. r2fig4d finds the second and third block
    // from it, so it must equal the t used to fill them.
    dd.nc = t;

    OutputFile col("R2fig4.col");
    write_index_block(col, "Panel a)", tree_slot0 + 1, t);
    write_index_block(col, "Panel b)", tree_slot0 + t + 1, t);
    write_index_block(col, "Panel b)", tree_slot0 + 2 * t + 1, t);
    col.header(1, "Year");
    col.header(2, "Sample counts");
    col.header(3, "Spline RBar");
    col.header(4, "RCS RBar");
    col.header(5, "Spline EPS");
    col.header(6, "RCS EPS");
    col.header(7, "RCS Adjusted EPS");
    for (int i = stats_first(); i <= stats_last(); ++i)
        col.row("(2I5,7F8.3)", dd.cfy(1) + i - 1, dd.num(i, 1), dd.crn(i, 8), dd.crn(i, 11), dd.crn(i, 16),
                dd.crn(i, 17), dd.crn(i, 18));
}

void r2fig4d() {
    static std::array<double, detdata::max_rows> x{};
    const int colours[8] = {9, 12, 11, 2, 6, 15, 14, 8};
    const int t = std::clamp(dd.nc, 0, eps_trees_max);

    // Index panels: years 701..719, rows 2..20 of each series' slot.
    struct IndexPanel {
        int left, right;
        double lo, hi;
        int first_slot;
        const char* legend;
        int legend_dx;
    };
    const IndexPanel panels[3] = {
        {1720, 2400, -2.4, 3.8, tree_slot0 + 1, "c) 50-year Normalised RCS Indices", -100},
        {200, 880, 0.0, 3.0, tree_slot0 + t + 1, "a) 50-year Spline Indices", 15},
        {900, 1580, 0.0, 3.0, tree_slot0 + 2 * t + 1, "b) RCS Indices", 15},
    };
    // The curves start at 701, so x[0] pairs with row 2 of a slot, which is why the column pointer
    // below is moved on by one.
    for (int i = 0; i < 19; ++i) x[static_cast<std::size_t>(i)] = eps_first_year + 1 + i;
    for (int p = 0; p < 3; ++p) {
        const IndexPanel& q = panels[p];
        // The X settings are made once, ahead of the first panel drawn, and the Y settings change
        // between panels; reordering `panels` means revising these branches.
        if (p == 0) {
            plotkit::ticks(5, "X");
            plotkit::name("Year", "X");
            plotkit::name("", "Y");
        } else if (p == 1) {
            plotkit::name("Index Values", "Y");
            plotkit::labels("FLOAT", "Y");
        } else {
            plotkit::name("", "Y");
            plotkit::labels("NONE", "Y");
        }
        set_panel(q.left, q.right, 140, 740);
        pavbox(eps_first_year, eps_first_year + 20, q.lo, q.hi);
        panel_grid();
        for (int i = 1; i <= t; ++i) {
            // Colours repeat after eight series: series 1 and 9 both take colours[1].
            plotkit::setclr(colours[i % 8]);
            plotkit::curve(x.data(), dd.crn.col(q.first_slot + i - 1) + 1, 19);
        }
        legend(q.legend, 15, q.legend_dx);
        plotkit::endgrf();
        plotkit::linwid(1);
    }
    plotkit::labels("FLOAT", "Y");

    // Running RBar and EPS: rows first .. last - 1 of the running statistics.
    const int first = stats_first();
    const int n = std::max(stats_last() - first, 0);
    const int year0 = dd.cfy(1) + first - 1;
    // `x` is overwritten with the calendar years of the statistics, so the index panels must be
    // finished by now.
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = year0 + i;
    // The flags of slot 8 decide the gaps of all five curves, including those drawn from other
    // slots.
    const int* present = dd.okc.col(8) + (first - 1);
    // `dx` counts from the panel's left edge, but y is used as given, so callers add it to `grt`
    // or `grb` themselves.
    auto draw = [&](int slot, int colour, const char* text, int dx, int y) {
        plotkit::setclr(colour);
        line_miss(n, x.data(), dd.crn.col(slot) + (first - 1), present);
        plotkit::messag(text, dd.grl + dx, y);
    };

    set_panel(200, 2400, 840, 1140);
    plotkit::labels("NONE", "X");
    plotkit::name("", "X");
    plotkit::name("RBar Values", "Y");
    pavbox(year0, year0 + n - 1, 0.1, 0.72);
    panel_grid();
    draw(8, 15, "d) Spline RBar", 700, dd.grt + 30);
    draw(11, 12, "RCS RBar", 1400, dd.grt + 30);
    plotkit::setclr(15);
    plotkit::endgrf();

    set_panel(200, 2400, 1150, 1750);
    plotkit::labels("FLOAT", "X");
    plotkit::name("Calendar Year", "X");
    plotkit::name("EPS Values", "Y");
    // The counts are moved on by first - 1 like the curves, so both begin at year0.
    plot_trees(n, dd.num.col(1) + (first - 1));
    pavbox(year0, year0 + n - 1, 0.7, 1.0);
    panel_grid();
    draw(16, 15, "e) Spline EPS", 600, dd.grb - 45);
    draw(17, 12, "RCS EPS", 1000, dd.grb - 45);
    draw(18, 9, "RCS Adjusted EPS", 1800, dd.grb - 45);
    plotkit::ticks(10, "X");
    plotkit::setclr(15);
    plotkit::endgrf();
}

}  // namespace figures
