#include "figures/r2fig1.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

#include "engine/detdata.h"
#include "engine/pipeline.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"
#include "support/records.h"

namespace figures {

using detdata::dd;

namespace {

struct PithSet {
    std::string_view file, label, curve_title, chronology_title;
};

// Set d (1..3): data set, label in the column headers, panel titles.
constexpr std::array<PithSet, 3> pith_sets{{
    {"S88G1112A.mxd", "Torn MXD", "a) Tornetrask MXD RCS Curves", "d) Tornetrask MXD Chronology"},
    {"S88G0812.raw", "Torn TRW", "b) Tornetrask TRW RCS Curves", "e) Tornetrask TRW Chronology"},
    {"chin005c.rwl", "Chin005 TRW", "c) Chin005 TRW RCS Curves", "f) Chin005 TRW Chronology"},
}};

// The column file shows the Chinese set first, then the two Tornetrask sets.
constexpr std::array<int, 3> column_order{3, 1, 2};

const PithSet& set_of(int d) { return pith_sets[static_cast<std::size_t>(d - 1)]; }

// Rows of slot k (1..`cyr`), within the table.
int slot_rows(int k) { return std::clamp(dd.cyr(k), 0, detdata::max_rows); }

// Value of slot k at row r, or 0 where the slot has no such row.
double slot_value(int k, long r) { return r >= 1 && r <= slot_rows(k) ? dd.crn(static_cast<int>(r), k) : 0.0; }

// A regional curve kept in slot k has no value at ages before its first age with
// data; those rows still hold an earlier run's curve, so they are set to 0.
void clear_ages_without_data(int k) {
    const int first = std::min(dd.cfy(k), slot_rows(k) + 1);
    for (int a = 1; a < first; ++a) dd.crn(a, k) = 0.0;
}

void write_headers(OutputFile& col, std::string_view first) {
    col.header(1, first);
    int c = 2;
    for (int d : column_order) {
        const std::string label(set_of(d).label);
        col.header(c++, label + " sample count");
        col.header(c++, label + " No Pith");
        col.header(c++, label + " With Pith");
    }
}

void write_column_file() {
    OutputFile col("R2fig1.col");
    write_headers(col, "Ring Age");
    // Ages: each set's group runs to the last age of its curve without pith offset,
    // whose counts it shows.
    int last_age = 0;
    for (int d = 1; d <= 3; ++d) last_age = std::max(last_age, slot_rows(d + 3));
    for (int a = 1; a <= last_age; ++a) {
        GroupValue g[3];
        for (int i = 0; i < 3; ++i) {
            const int d = column_order[static_cast<std::size_t>(i)];
            if (a > slot_rows(d + 3)) continue;
            g[i] = {true, dd.num(a, d + 3), dd.crn(a, d + 3), slot_value(d + 9, a)};
        }
        col.line(pith_row(a, g));
    }
    col.line("");

    // Years: every year of any of the three chronologies; each set is read at its
    // own row of that year, and only where both of its runs have that row.
    write_headers(col, "Year");
    long first_year = LONG_MAX, last_year = LONG_MIN;
    for (int d = 1; d <= 3; ++d) {
        if (slot_rows(d) < 1) continue;
        first_year = std::min(first_year, static_cast<long>(dd.cfy(d)));
        last_year = std::max(last_year, static_cast<long>(dd.cfy(d)) + slot_rows(d) - 1);
    }
    for (long y = first_year; y <= last_year; ++y) {
        GroupValue g[3];
        bool any = false;
        for (int i = 0; i < 3; ++i) {
            const int d = column_order[static_cast<std::size_t>(i)];
            const long r = y - dd.cfy(d) + 1;
            const long r6 = y - dd.cfy(d + 6) + 1;
            if (r < 1 || r > slot_rows(d) || r6 < 1 || r6 > slot_rows(d + 6)) continue;
            g[i] = {true, dd.num(static_cast<int>(r), d), dd.crn(static_cast<int>(r), d),
                    dd.crn(static_cast<int>(r6), d + 6)};
            any = true;
        }
        if (any) col.line(pith_row(static_cast<int>(y), g));
    }
}

}  // namespace

std::string pith_row(int first, const GroupValue (&groups)[3]) {
    int shown = 0;
    for (int i = 0; i < 3; ++i)
        if (groups[i].present) shown = i + 1;
    std::string row = rcs::format_record("(I4)", first);
    for (int i = 0; i < shown; ++i) {
        const GroupValue& g = groups[i];
        row += g.present ? rcs::format_record("(I8,2F8.3)", g.count, g.a, g.b) : std::string(24, ' ');
    }
    return row;
}

void r2fig1() {
    for (int d = 1; d <= 3; ++d) {
        const PithSet& s = set_of(d);
        dd.cnam(39 + d) = data_path(s.file);
        dd.cnam(9 + d) = s.curve_title;
        dd.cnam(12 + d) = s.chronology_title;
    }
    shell::det_default();
    dd.idt = -2;
    dd.cdsp = 30;

    for (int d = 1; d <= 3; ++d) {
        dd.cf = d;
        load_data_set(39 + d, data_path(set_of(d).file));
        // Without series the pipeline fills nothing: the four slots are left empty
        // rather than showing an earlier figure's contents.
        for (int k : {d, d + 3, d + 6, d + 9}) {
            dd.cfy(k) = 0;
            dd.cly(k) = 0;
            dd.cyr(k) = 0;
        }
        if (dd.nc < 1) continue;

        dd.poo = 2;  // ages from the first measured ring
        stand::detrend();
        keep_smoothed_chronology(d, d);
        keep_regional_curve(d + 3);
        clear_ages_without_data(d + 3);

        dd.poo = 1;  // ages from the pith
        dd.cf = d + 6;
        stand::detrend();
        keep_smoothed_chronology(d + 6, d + 6);
        dd.cf = d + 9;
        keep_regional_curve(d + 9);
        clear_ages_without_data(d + 9);
    }
    write_column_file();
}

void r2fig1d() {
    static std::array<double, detdata::max_rows> x{};
    static std::array<int, detdata::max_rows> counts{};

    // Slot k over x values first.. of its rows from..to (1-based), in the colour.
    auto draw_rows = [](int k, int from, int to, double first_x, int colour) {
        if (to < from) return;
        for (int r = from; r <= to; ++r) x[static_cast<std::size_t>(r - from)] = first_x + (r - from);
        plotkit::setclr(colour);
        plotkit::curve(x.data(), dd.crn.col(k) + (from - 1), to - from + 1);
    };

    // Regional curves by ring age: the count area with pith offset behind both
    // curves, each curve drawn over its own ages with data.
    plotkit::name("Ring Width", "Y");
    plotkit::name("", "X");
    plotkit::labels("NONE", "X");
    const int curve_top[3] = {140, 410, 730};
    for (int d = 1; d <= 3; ++d) {
        int n = 450;
        double lo = 0.5, hi = 0.7;
        if (d == 1) {
            plotkit::ticks(5, "X");
        } else if (d == 2) {
            lo = 0.2;
            hi = 1.5;
            plotkit::labels("FLOAT", "X");
        } else {
            n = 1045;
            lo = 0.0;
            hi = 0.7;
            plotkit::name("Ring Age", "X");
            plotkit::ticks(2, "Y");
            plotkit::ticks(10, "X");
        }
        set_panel(200, 2000, curve_top[d - 1], curve_top[d - 1] + 260);

        const int with_pith = d + 9;
        const int counted = std::min(n, std::clamp(dd.cly(with_pith), 0, slot_rows(with_pith)));
        for (int a = 1; a <= n; ++a)
            counts[static_cast<std::size_t>(a - 1)] = a <= counted ? dd.num(a, with_pith) : 0;
        plot_trees(n, counts.data());
        pavbox(1, n, lo, hi);
        panel_grid();

        const int colours[2] = {9, 12};
        const char* legends[2] = {"Without Pith", "With Pith"};
        const int legend_x[2] = {700, 1200};
        const int slots[2] = {d + 3, d + 9};
        for (int c = 0; c < 2; ++c) {
            const int k = slots[c];
            const int from = std::max(dd.cfy(k), 1);
            const int to = std::min({n, dd.cly(k), slot_rows(k)});
            draw_rows(k, from, to, from, colours[c]);
            if (d == 1) legend(legends[c], colours[c], legend_x[c]);
        }
        plotkit::setclr(15);
        plotkit::messag(dd.cnam(9 + d).trim(), dd.grl + 750, dd.grt + 30);
        plotkit::endgrf();
    }

    // Chronologies by calendar year, without and with pith offset.
    plotkit::name("", "X");
    plotkit::labels("NONE", "X");
    const int chronology_top[3] = {1120, 1390, 1710};
    for (int d = 1; d <= 3; ++d) {
        plotkit::name("Index", "Y");
        double lo = 0.8, hi = 1.2;
        if (d == 1) {
            plotkit::ticks(4, "X");
        } else if (d == 2) {
            lo = 0.4;
            hi = 1.8;
            plotkit::labels("FLOAT", "X");
            plotkit::ticks(5, "Y");
        } else {
            lo = 0.4;
            hi = 1.99;
            plotkit::name("Calendar Year", "X");
        }
        set_panel(200, 2000, chronology_top[d - 1], chronology_top[d - 1] + 260);
        const int n = slot_rows(d);
        plot_trees(n, dd.num.col(d));
        pavbox(dd.cfy(d), dd.cly(d), lo, hi);
        panel_grid();
        draw_rows(d, 1, n, dd.cfy(d), 9);
        draw_rows(d + 6, 1, slot_rows(d + 6), dd.cfy(d + 6), 12);
        plotkit::setclr(15);
        plotkit::messag(dd.cnam(12 + d).trim(), dd.grl + 800, dd.grt + 30);
        plotkit::endgrf();
    }
    plotkit::ticks(10, "X");
}

}  // namespace figures
