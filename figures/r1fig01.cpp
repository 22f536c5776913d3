#include "figures/r1fig01.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/detdata.h"
#include "engine/splines.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "figures/r1sm01.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"

namespace figures {

using detdata::dd;

double mean_index(bool (*take)(int), int& rings) {
    long n = 0;
    double sum = 0.0;
    const double* dx = dd.dx.data();
    for (int i = 1; i <= detdata::series_count(); ++i) {
        if (!take(i)) continue;
        const detdata::RingSpan span = detdata::ring_span(i);
        for (int p = span.p1; p <= span.p2; ++p) sum += dx[p - 1];
        n += span.p2 - span.p1 + 1;
    }
    rings = static_cast<int>(n);
    return n > 0 ? sum / static_cast<double>(n) : 1.0;
}

bool counts_towards_g(int i) { return dd.ly(i) > 1950 && dd.yr(i) <= 599; }

int first_row_past_four(int slot) {
    const int n = slot_rows(slot);
    int e = 1;
    while (e <= n && dd.num(e, slot) <= 4) ++e;
    return e;
}

void counts_by_year(int slot, int from_year, int n, int* out) {
    const long first = dd.cfy(slot);
    const long rows = slot_rows(slot);
    for (int r = 1; r <= n; ++r) {
        const long row = static_cast<long>(from_year) + r - 1 - first + 1;
        out[r - 1] = (row >= 1 && row <= rows) ? dd.num(static_cast<int>(row), slot) : 0;
    }
}

namespace {

// The age table of the column file has this many rows, whatever the curves' ages.
constexpr int age_rows = 619;
// The count areas of the chronology panels begin with this year.
constexpr int first_count_year = 1201;
// Ages drawn in the age-curve panels.
constexpr int drawn_ages = 400;

// Counts of the years from 1201 up to `last_year` (0 when it is 1200 or earlier).
int count_years_to(int last_year) {
    return static_cast<int>(
        std::clamp(static_cast<long>(last_year) - (first_count_year - 1), 0L, static_cast<long>(detdata::max_rows)));
}

// The mean curve by ring age of all series (`mval` 12) and its counts (`mcnt` 12)
// into slot `to`, row = age, ages 1 to `sly`(12) (none when no series is loaded).
// The other rows are cleared, so the age table never shows another figure's numbers
// past the curve's last age. The span is the ages with data, `sfy`(12) to the last,
// and the slot holds rows 1 to the last age (row = age).
void keep_age_curve(int to) {
    const int last = dd.nc < 1 ? 0 : std::clamp(dd.sly(12), 0, detdata::max_ages);
    std::fill(dd.crn.col(to), dd.crn.col(to) + detdata::max_rows, 0.0);
    std::fill(dd.num.col(to), dd.num.col(to) + detdata::max_rows, 0);
    std::copy(dd.mval.col(12), dd.mval.col(12) + last, dd.crn.col(to));
    std::copy(dd.mcnt.col(12), dd.mcnt.col(12) + last, dd.num.col(to));
    if (last < 1) {
        set_span(to, 0, 0);
        return;
    }
    dd.cfy(to) = std::clamp(dd.sfy(12), 1, last);
    dd.cly(to) = last;
    dd.cyr(to) = last;
}

// One RCS run into `slot` with signal-free passes off (`sfo` 1) or on (2), its age
// curve into slot + 10.
void rcs_run(int slot, int sfo) {
    dd.sfo = sfo;
    detrend_into(slot);
    keep_age_curve(slot + 10);
}

// Drops the rows of slots s and s + 1 before the first year in which slot s counts
// more than four trees, then smooths both with a 30-year spline and multiplies
// them by `scale`.
void trim_pair(int s, double scale) {
    const int n = slot_rows(s);
    const int e = first_row_past_four(s);
    const int kept = n - e + 1;
    const int first = dd.cfy(s) + e - 1;
    for (int slot : {s, s + 1}) {
        if (kept > 0) {
            std::copy(dd.crn.col(slot) + e - 1, dd.crn.col(slot) + n, dd.crn.col(slot));
            std::copy(dd.num.col(slot) + e - 1, dd.num.col(slot) + n, dd.num.col(slot));
            std::copy(dd.okc.col(slot) + e - 1, dd.okc.col(slot) + n, dd.okc.col(slot));
        }
        // `cly` stays as the engine set it; the rows are those kept.
        dd.cfy(slot) = kept > 0 ? first : 0;
        dd.cyr(slot) = kept;
        double* v = dd.crn.col(slot);
        stand::splinet(kept, v, 30, v);
        for (int r = 0; r < kept; ++r) v[r] *= scale;
    }
}

// Slot 3's counts re-indexed by calendar year for the count area: row r holds the
// living trees of the year r + 1200, for the years 1201 to `cly`(3). Years before
// the slot's first year count 0; years of the slot before 1201 have no row.
void index_living_counts_from_1201() {
    static std::array<int, detdata::max_rows> by_year{};
    const int n = count_years_to(dd.cly(3));
    counts_by_year(3, first_count_year, n, by_year.data());
    std::copy(by_year.begin(), by_year.begin() + n, dd.num.col(3));
}

void write_column_file() {
    OutputFile col("R1fig1.col");
    col.header(1, "Count living trees by age", 2);
    col.header(2, "Count All trees by age", 2);
    col.header(3, "Living mean ring width", 2);
    col.header(4, "Living SF ring width", 2);
    col.header(5, "All trees mean ring width", 2);
    col.header(6, "All trees SF ring width", 2);
    for (int a = 1; a <= age_rows; ++a)
        col.row("(I4,2I6,4F8.3)", a, dd.num(a, 13), dd.num(a, 11), dd.crn(a, 13), dd.crn(a, 14), dd.crn(a, 11),
                dd.crn(a, 12));

    col.line("");
    col.header(1, "Count living trees by year", 2);
    col.header(2, "Living one-curve RCS", 2);
    col.header(3, "Living one-curve SF RCS", 2);
    for (int k = 1; k <= slot_rows(4); ++k)
        col.row("(2I6,2F8.3)", dd.cfy(4) + k - 1, dd.num(k, 4), dd.crn(k, 3), dd.crn(k, 4));

    col.line("");
    col.header(1, "Count All trees by year", 2);
    col.header(2, "All trees one-curve RCS", 2);
    col.header(3, "All trees one-curve SF RCS", 2);
    for (int k = 1; k <= slot_rows(1); ++k)
        col.row("(2I6,2F8.3)", dd.cfy(1) + k - 1, dd.num(k, 1), dd.crn(k, 1), dd.crn(k, 2));
}

}  // namespace

void r1fig01() {
    shell::det_default();
    dd.idt = -2;
    const std::string all = data_path("torn-all.raw");
    const std::string living = data_path("torn-liv.raw");
    dd.cnam(1) = all;
    dd.cnam(3) = living;
    dd.wnam(1) = "Tornetrask TRW";
    dd.wnam(3) = "Tornetrask Living";

    load_data_set(1, all);
    rcs_run(1, 1);
    rcs_run(2, 2);

    OutputFile trace(trace_file_name);
    int n1 = 0;
    const double g = mean_index(counts_towards_g, n1);
    trace.row("(2I7,F8.3)", 0, n1, g);

    load_data_set(3, living);
    rcs_run(3, 1);
    rcs_run(4, 2);
    int n2 = 0;
    const double f = mean_index([](int) { return true; }, n2);
    trace.row("(2I7,F8.3)", 0, n2, f);

    trim_pair(1, 1.0);
    trim_pair(3, index_ratio(g, f));
    index_living_counts_from_1201();
    write_column_file();
}

namespace {

std::array<double, detdata::max_rows> x_values{};

std::string panel_title(const char* letter, int slot) { return std::string(letter) + dd.wnam(slot).str(); }

// An age curve over the ages it has data for, within 1 to 400.
void age_curve(int slot) {
    const int first = std::max(dd.cfy(slot), 1);
    const int last = std::min(dd.cly(slot), drawn_ages);
    if (slot_rows(slot) > 0 && last >= first)
        plotkit::curve(x_values.data() + first - 1, dd.crn.col(slot) + first - 1, last - first + 1);
}

// Panel a (living trees, `upper`) or b (all trees) of the age curves in slots
// `simple` and simple + 1 over their counts from age 2.
void age_panel(int top, int simple, bool upper) {
    set_panel(200, 2000, top, top + 290);
    plot_trees(drawn_ages - 1, dd.num.col(simple) + 1);
    if (upper) {
        plotkit::labels("NONE", "X");
        plotkit::name("", "X");
        plotkit::name("Ring Width", "Y");
    } else {
        plotkit::labels("FLOAT", "X");
        plotkit::name("Ring Age", "X");
    }
    pavbox(2, drawn_ages, 0.2, 1.3);
    panel_grid();
    for (int a = 1; a <= drawn_ages; ++a) x_values[static_cast<std::size_t>(a - 1)] = a;
    plotkit::setclr(9);
    age_curve(simple);
    if (upper) plotkit::messag("Mean Ring Width", dd.grl + 300, dd.grt - 45);
    plotkit::setclr(12);
    age_curve(simple + 1);
    if (upper) plotkit::messag("Signal-free Ring Width", dd.grl + 1100, dd.grt - 45);
    plotkit::setclr(15);
    plotkit::messag(upper ? panel_title("a) ", 3) : panel_title("b) ", 1), dd.grl + 400, dd.grt + 40);
    plotkit::endgrf();
}

// Panel c (living trees, `upper`) or d (all trees) of the chronologies in slots
// `simple` and simple + 1 against their years, over the counts of the years 1201
// to `cly`(simple).
void year_panel(int top, int simple, bool upper, const int* counts) {
    set_panel(200, 2000, top, top + 290);
    if (upper) {
        plotkit::labels("NONE", "X");
        plotkit::name("", "X");
        plotkit::name("Index Value", "Y");
    } else {
        plotkit::labels("FLOAT", "X");
        plotkit::name("Calendar Year", "X");
    }
    plot_trees(count_years_to(dd.cly(simple)), counts);
    pavbox(first_count_year, dd.cly(simple), 0.3, 1.6);
    panel_grid();
    const int n = slot_rows(simple);
    for (int r = 0; r < n; ++r) x_values[static_cast<std::size_t>(r)] = dd.cfy(simple) + r;
    plotkit::setclr(9);
    plotkit::curve(x_values.data(), dd.crn.col(simple), n);
    if (upper) plotkit::messag("One-curve RCS Chronology", dd.grl + 30, dd.grt - 45);
    plotkit::setclr(12);
    plotkit::curve(x_values.data(), dd.crn.col(simple + 1), n);
    if (upper) plotkit::messag("One-curve, Signal-free RCS Chronology", dd.grl + 800, dd.grt - 45);
    plotkit::setclr(15);
    plotkit::messag(upper ? panel_title("c) ", 3) : panel_title("d) ", 1), dd.grl + 25, dd.grt + 30);
    plotkit::endgrf();
}

}  // namespace

void r1fig01d() {
    age_panel(140, 13, true);
    age_panel(440, 11, false);
    // Slot 3's counts are kept by year from 1201 on; slot 1's are taken so here.
    year_panel(880, 3, true, dd.num.col(3));
    static std::array<int, detdata::max_rows> counts{};
    counts_by_year(1, first_count_year, count_years_to(dd.cly(1)), counts.data());
    year_panel(1180, 1, false, counts.data());
}

}  // namespace figures
