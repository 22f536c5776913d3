/*
 * Draws five stacked panels of chronologies and ratios against calendar year from slots a
 * computation has left in dd and, except for variant 6, writes a column file. A row of views holds
 * the ranges, names and trend switch. Slot 1 supplies the years, row count and sample counts for
 * the whole figure, and the closures runs and ratios turn slot numbers into the drawing callbacks
 * given to view_panel. The ratios are read ready-made from slots 36 to 39.
 */
#include "figures/r1fig03d.h"

#include <algorithm>
#include <array>

#include "engine/detdata.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "figures/step_experiments.h"
#include "plotkit/plotkit.h"

namespace figures {

using detdata::dd;

namespace {

struct YearView {
    const char* file;  // nullptr: the computation writes the file
    const char* label;
    double ring_lo, ring_hi;    // panel 1
    double index_lo, index_hi;  // panels 2 and 3
    double ratio_lo, ratio_hi;  // panels 4 and 5
    Wording wording;
    bool trends;  // the slope experiments' expected trends
};

constexpr YearView views[] = {
    {"R1fig5.col", "Finnish trees", 0.0, 1.2, 0.1, 1.7, 0.6, 1.3, Wording::short_step, false},
    {"R1fig8.col", "Finnish trees", 0.1, 1.2, 0.2, 1.99, 0.65, 1.35, Wording::slope, true},
    {"R1fig3.col", "Yamal trees", 0.25, 1.5, 0.3, 2.4, 0.64, 1.32, Wording::long_step, false},
    {"R1sm4.col", "Finnish trees", 0.1, 1.2, 0.2, 1.99, 0.65, 1.35, Wording::slope, true},
    {"R1sm6.col", "Finnish trees", 0.1, 1.2, 0.2, 1.99, 0.65, 1.35, Wording::slope, true},
    {nullptr, nullptr, 0.1, 1.6, 0.2, 1.8, 0.6, 1.3, Wording::short_step, false},
};

// Panel k (1..5) of the view: 290 units high, 300 apart.
void year_panel(int k) {
    // Panel 1 spans 140 to 430 and panel 5 spans 1340 to 1630, which leaves 10 units between
    // neighbours.
    const int top = 140 + 300 * (k - 1);
    set_panel(200, 2000, top, top + 290);
}

void expected_trends(const double* x, int n) {
    slot_curve(11, x, 50, 1, n);
    slot_curve(11, x, 52, 1, n);
    plotkit::setclr(11);
    plotkit::messag("Expected Trend", dd.grl + 1300, dd.grt + 30);
}

}  // namespace

void r1fig03d(int variant) {
    if (variant < 1 || variant > 6) return;
    const YearView& v = views[variant - 1];
    // Variant 6 has no label, so wnam(49) keeps what it held.
    if (v.label != nullptr) dd.wnam(49) = v.label;

    // Every run shares slot 1's span: row r is the year cfy(1) + r - 1.
    static std::array<double, detdata::max_rows> year;
    // The clamp keeps the fill inside the array. With cfy(1) = 1500, row 1 is 1500 and row 101 is
    // 1600.
    const int n = std::clamp(dd.cyr(1), 0, detdata::max_rows);
    for (int r = 1; r <= n; ++r) year[static_cast<std::size_t>(r - 1)] = dd.cfy(1) + r - 1;
    const double* x = year.data();
    const int first = dd.cfy(1);
    // An empty slot 1 puts the same year at both ends of the axis instead of using cly(1).
    const int last = n > 0 ? dd.cly(1) : first;

    // A run2 of 0 leaves out the third curve; the ratio panels use this because run 2 is their
    // divisor.
    auto runs = [&](int run3, int run1, int run2) {
        return [=] {
            slot_curve(9, x, run3, 1, n);
            slot_curve(12, x, run1, 1, n);
            if (run2 > 0) slot_curve(15, x, run2, 1, n);
        };
    };
    auto ratios = [&](int run3, int run1) {
        // The copied runs still refers to the locals x and n, so this closure may be called only
        // while r1fig03d is running.
        return [=, &v] {
            if (v.trends) expected_trends(x, n);
            runs(run3, run1, 0)();
        };
    };

    // Panel 1: the plain chronologies over the sample count, with the legends.
    plotkit::ticks(5, "X");
    year_panel(1);
    plot_trees(n, dd.num.col(1));
    plotkit::labels("NONE", "X");
    plotkit::name("", "X");
    plotkit::name("Ring Width", "Y");
    view_panel(first, last, v.ring_lo, v.ring_hi, dd.cnam(34).view(), 400, [&] {
        // The plain chronologies of runs 1, 2 and 3 are in slots 1, 8 and 9. In panels 2 and 3,
        // run k has its RCS chronology in slot 2k and its signal-free one in slot 2k + 1, so run 3
        // uses 6 and 7.
        runs(9, 1, 8)();
        legend(dd.cnam(30).view(), 9, 1400);
        legend(dd.cnam(31).view(), 12, 200);
        legend(dd.cnam(32).view(), 15, 800);
    });

    year_panel(2);
    plotkit::name("Index Value", "Y");
    view_panel(first, last, v.index_lo, v.index_hi, "b) Non-Signal-Free Chronology", 400, runs(6, 2, 4));
    year_panel(3);
    view_panel(first, last, v.index_lo, v.index_hi, "c) Signal-Free Chronology", 400, runs(7, 3, 5));

    year_panel(4);
    plotkit::name("Ratio", "Y");
    view_panel(first, last, v.ratio_lo, v.ratio_hi, "d) Non-Signal-Free Ratios", 500, ratios(36, 37));
    year_panel(5);
    plotkit::labels("FLOAT", "X");
    plotkit::name("Calendar Year", "X");
    view_panel(first, last, v.ratio_lo, v.ratio_hi, "e) Signal-Free Ratios", 500, ratios(38, 39));
    plotkit::ticks(10, "X");

    if (v.file == nullptr) return;
    OutputFile col(v.file);
    col.row("(A20)", dd.wnam(49));
    // Headers and rows receive the same value, so their columns stay in step.
    const Expected e = v.trends ? Expected::trends : Expected::neutral;
    write_calendar_headers(col, v.wording, e);
    write_calendar_rows(col, e);
}

}  // namespace figures
