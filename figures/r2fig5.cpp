#include "figures/r2fig5.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "engine/detdata.h"
#include "engine/pipeline.h"
#include "engine/splines.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"

namespace figures {

using detdata::dd;

namespace {

constexpr int groups = 3;         // slowest, medium and fastest growth
constexpr int curve_ages = 370;   // ages shown in the panel of the curves
constexpr int thick_above = 7;    // curves are thick where more series contribute
constexpr std::array<int, 4> colours{9, 12, 11, 15};  // groups 1 to 3, all series

// The regional curve of group column g (1..3, or 12 for all series) by ring age
// into slot s, row = age 1..`sly`(g), with its counts and flags; the slot's first
// and last age are the curve's, its row count the ages from the first to the last.
void keep_group_curve(int g, int s) {
    const int last = std::clamp(dd.sly(g), 0, detdata::max_ages);
    std::copy(dd.mval.col(g), dd.mval.col(g) + last, dd.crn.col(s));
    std::copy(dd.mcnt.col(g), dd.mcnt.col(g) + last, dd.num.col(s));
    std::copy(dd.mok.col(g), dd.mok.col(g) + last, dd.okc.col(s));
    dd.cfy(s) = dd.sfy(g);
    dd.cly(s) = dd.sly(g);
    dd.cyr(s) = std::max(dd.sly(g) - dd.sfy(g) + 1, 0);  // 0 for a group without series
}

// One RCS run into slot c and the copies of its curves and group chronologies.
void rcs_pass(int c) {
    dd.cf = c;
    stand::detrend();
    const int n = std::clamp(dd.cyr(c), 0, detdata::max_rows);
    // Every row the figure shows of these slots is either copied or 0, also the ages
    // of the all-series curve beyond a shorter group curve or chronology.
    const int rows = std::max(n, std::clamp(dd.sly(12), 0, detdata::max_ages));
    for (int s = c + 1; s <= c + 7; ++s) {
        std::fill(dd.crn.col(s), dd.crn.col(s) + rows, 0.0);
        std::fill(dd.num.col(s), dd.num.col(s) + rows, 0);
        std::fill(dd.okc.col(s), dd.okc.col(s) + rows, 0);
    }
    stand::splinet(n, dd.crn.col(c), dd.cdsp, dd.crn.col(c));
    for (int g = 1; g <= groups; ++g) keep_group_curve(g, c + g);
    keep_group_curve(detdata::group_cols, c + 4);
    for (int g = 1; g <= groups; ++g) {
        const int s = c + 4 + g;
        std::copy(dd.xcsm.col(g), dd.xcsm.col(g) + n, dd.crn.col(s));
        std::copy(dd.xnum.col(g), dd.xnum.col(g) + n, dd.num.col(s));
        std::copy(dd.cok.col(g), dd.cok.col(g) + n, dd.okc.col(s));
        // The years of the rows copied, so the slot never keeps an earlier figure's.
        dd.cfy(s) = dd.cfy(c);
        dd.cly(s) = dd.cly(c);
        dd.cyr(s) = n;
    }
}

}  // namespace

void r2fig5() {
    dd.cnam(1) = data_path("yml-all.raw");
    dd.wnam(2) = "Slowest Growth";
    dd.wnam(3) = "Medium Growth";
    dd.wnam(4) = "Fastest Growth";
    dd.wnam(5) = "All trees";
    shell::det_default();
    dd.idb = 2;
    dd.cdsp = 50;
    dd.tst = 4;
    dd.sfo = 2;
    dd.idt = -2;
    dd.src = 2;
    dd.srcno = 3;
    load_data_set(1, dd.cnam(1).trim());

    rcs_pass(1);
    dd.gtr = 2;
    rcs_pass(11);

    OutputFile col("R2fig5.col");
    col.header(1, "Ring Age");
    col.header(2, "Total sample count");
    col.header(3, "Slowest Growth");
    col.header(4, "Medium Growth");
    col.header(5, "Fastest Growth");
    col.header(6, "All trees");
    // Every age of the all-series curve from age 1 to its last age.
    const int ages = std::clamp(dd.cly(5), 0, detdata::max_ages);
    for (int j = 1; j <= ages; ++j)
        col.row("(2I5,4F8.3)", j, dd.num(j, 5), dd.crn(j, 2), dd.crn(j, 3), dd.crn(j, 4), dd.crn(j, 5));
    col.line("");
    col.header(1, "Year");
    col.header(2, "Total sample count");
    col.header(3, "Slowest sample count");
    col.header(4, "Medium sample count");
    col.header(5, "Fastest sample count");
    col.header(6, "Means 1.0 Slowest Growth");
    col.header(7, "Means 1.0 Medium Growth");
    col.header(8, "Means 1.0 Fastest Growth");
    col.header(9, "Means reset Slowest Growth");
    col.header(10, "Means reset Medium Growth");
    col.header(11, "Means reset Fastest Growth");
    col.header(12, "Chronology means 1.0");
    col.header(13, "Chronology means reset");
    const int n = std::clamp(dd.cyr(1), 0, detdata::max_rows);
    for (int j = 1; j <= n; ++j)
        col.row("(5I5,8F8.3)", dd.cfy(1) + j - 1, dd.num(j, 1), dd.num(j, 16), dd.num(j, 17), dd.num(j, 18),
                dd.crn(j, 6), dd.crn(j, 7), dd.crn(j, 8), dd.crn(j, 16), dd.crn(j, 17), dd.crn(j, 18), dd.crn(j, 1),
                dd.crn(j, 11));
}

namespace {

// The rows of the chronology slots drawn on the calendar panels: from the row of
// year 1, or from row 1 when the data begin after year 1 (rows before the first
// year do not exist).
struct YearRows {
    int first_row = 1;   // the slot row of the first point
    int first_year = 1;  // its year
    int points = 0;

    YearRows() {
        const int n = std::clamp(dd.cyr(1), 0, detdata::max_rows);
        const long row = std::max(2L - dd.cfy(1), 1L);
        if (row > n) return;
        first_row = static_cast<int>(row);
        first_year = dd.cfy(1) + first_row - 1;
        points = n - first_row + 1;
    }
    const double* values(int slot) const { return dd.crn.col(slot) + first_row - 1; }
    const int* counts(int slot) const { return dd.num.col(slot) + first_row - 1; }
};

// The calendar-year panel rectangle and axis system from year 1 to `cly`(1), with
// its grid.
void year_axes(int top, int bottom, double y1, double y2) {
    set_panel(200, 2000, top, bottom);
    pavbox(1, dd.cly(1), y1, y2);
    panel_grid();
}

// The three group curves of slots first..first + 2, thick by the counts of slots 6
// to 8.
void group_curves(const YearRows& r, const double* x, int first) {
    for (int g = 1; g <= groups; ++g) {
        plotkit::setclr(colours[static_cast<std::size_t>(g - 1)]);
        thickthin(r.points, x, r.values(first + g - 1), r.counts(5 + g), thick_above);
    }
}

void title(std::string_view text, int colour, int dx, int dy) {
    plotkit::setclr(colour);
    plotkit::messag(text, dd.grl + dx, dd.grt + dy);
}

}  // namespace

void r2fig5d() {
    static std::vector<double> x(detdata::max_rows);

    // a) The regional curves by ring age over the all-series counts by age.
    set_panel(200, 2000, 130, 450);
    plotkit::ticks(5, "X");
    plotkit::name("Ring Age", "X");
    plotkit::name("Ring Width", "Y");
    plot_trees(curve_ages, dd.mcnt.col(detdata::group_cols));
    for (int a = 1; a <= curve_ages; ++a) x[static_cast<std::size_t>(a - 1)] = a;
    pavbox(1, curve_ages, 0.0, 1.7);
    panel_grid();
    for (int i = 2; i <= 5; ++i) {
        const int colour = colours[static_cast<std::size_t>(i - 2)];
        plotkit::setclr(colour);
        const int first = dd.cfy(i);
        const int m = std::min(dd.cly(i), curve_ages) - first + 1;
        if (first >= 1 && m > 0)
            thickthin(m, x.data() + first - 1, dd.crn.col(i) + first - 1, dd.num.col(i) + first - 1, thick_above);
        plotkit::messag(dd.wnam(i).trim(), dd.grl + 400 * i - 750, dd.grt - 45);
    }
    title("a) Three-curve RCS, Sig-free", 15, 900, 30);
    plotkit::endgrf();

    const YearRows r;
    for (int k = 0; k < r.points; ++k) x[static_cast<std::size_t>(k)] = static_cast<double>(r.first_year) + k;

    // b) and c) The group chronologies without and with the adjustment.
    plotkit::labels("NONE", "X");
    plotkit::name("", "X");
    plotkit::name("Index Value", "Y");
    year_axes(580, 900, -1.2, 1.2);
    group_curves(r, x.data(), 6);
    title("b) Chronology means 1.0", 15, 900, 30);
    plotkit::endgrf();

    plotkit::name("Index Value", "Y");
    year_axes(910, 1230, -1.2, 1.2);
    group_curves(r, x.data(), 16);
    title("c) Chronology Means Reset", 15, 900, 30);
    plotkit::endgrf();

    // d) The two overall chronologies over the counts of the years from year 1.
    plotkit::labels("NONE", "X");
    plotkit::name("", "X");
    plotkit::name("Index Value", "Y");
    set_panel(200, 2000, 1240, 1560);
    {
        // Years 1..cly(1); years before the first year of the data count 0, so the
        // area lines up with the axis.
        std::vector<int> depth(static_cast<std::size_t>(std::max(dd.cly(1), 0)), 0);
        for (int k = 0; k < r.points; ++k) {
            const auto y = static_cast<std::size_t>(r.first_year - 1 + k);
            if (y < depth.size()) depth[y] = r.counts(1)[k];
        }
        plot_trees(static_cast<int>(depth.size()), depth.data());
    }
    year_axes(1240, 1560, -1.2, 1.2);
    plotkit::setclr(9);
    thickthin(r.points, x.data(), r.values(1), r.counts(1), thick_above);
    plotkit::setclr(12);
    thickthin(r.points, x.data(), r.values(11), r.counts(11), thick_above);
    title("d) Chronology means 1.0", 9, 50, 30);
    title("Chronology means reset", 12, 900, 30);
    plotkit::setclr(15);
    plotkit::endgrf();

    // e) The sub-sample counts of the adjusted run as curves.
    plotkit::ticks(2, "Y");
    plotkit::labels("FLOAT", "X");
    plotkit::labdig(-1, "Y");
    plotkit::name("Calendar Year", "X");
    plotkit::name("Tree Count", "Y");
    year_axes(1570, 1890, 0.0, 70.0);
    {
        static std::vector<double> counts(detdata::max_rows);
        for (int g = 1; g <= groups; ++g) {
            const int* c = r.counts(15 + g);
            for (int k = 0; k < r.points; ++k) counts[static_cast<std::size_t>(k)] = c[k];
            plotkit::setclr(colours[static_cast<std::size_t>(g - 1)]);
            thickthin(r.points, x.data(), counts.data(), r.counts(5 + g), thick_above);
        }
    }
    title("e) Sub-sample chronology tree counts", 15, 700, 28);
    plotkit::labdig(-1, "Y");
    plotkit::endgrf();
    plotkit::ticks(5, "Y");
    plotkit::ticks(10, "X");
}

}  // namespace figures
