#include "figures/r2fig2.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/detdata.h"
#include "engine/normal_deviates.h"
#include "engine/pipeline.h"
#include "engine/series_order.h"
#include "figures/figure_frame.h"
#include "figures/index_spread.h"
#include "figures/panels.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"

namespace figures {

using detdata::dd;

namespace {

// Every ring position of the loaded set, present or missing, receives the normal
// deviate of its index's rank: `ax` the deviates as drawn, `tx` the replacements.
void normal_replacement() {
    const int n = stand::rings_in_store();
    // randnorm needs five values of scratch after the n deviates: a work array keeps
    // them off the ring arrays' end.
    static std::vector<double> work;
    work.resize(static_cast<std::size_t>(n) + 5);
    stand::randnorm(n, work.data());
    std::copy(work.begin(), work.begin() + n, dd.ax.data());
    equal_rank_values(n, dd.dx.data(), dd.ax.data(), dd.tx.data());
}

}  // namespace

void r2fig2() {
    load_data_set(1, data_path("yml-all.raw"));
    shell::det_default();
    dd.idt = -2;
    dd.cf = 1;
    stand::detrend();

    const int m = index_spread();
    const int* count = dd.num.col(2);
    // The spread relative to the year's mean; a zero mean has no ratio (0).
    for (int k = 1; k <= m; ++k) {
        const double mean = dd.crn(k, 2);
        dd.crn(k, 5) = mean != 0.0 && std::isfinite(mean) ? dd.crn(k, 3) / mean : 0.0;
    }

    normal_replacement();
    clear_slot_rows(9, 12, 1, m);
    year_sums(dd.tx.data(), dd.cfy(1), m, dd.crn.col(11), dd.crn.col(12), nullptr);
    // The deviates centre on 0: a year without indices has the mean 0.
    year_mean_sdev(m, dd.crn.col(11), dd.crn.col(12), count, 0.0, dd.crn.col(9), dd.crn.col(10));
    for (int k = 1; k <= m; ++k)
        if (count[k - 1] <= spread_min_count) dd.crn(k, 10) = 0.0;
    sort_on_key(m, dd.crn.col(9), dd.crn.col(10), dd.crn.col(11));

    OutputFile col("R2fig2.col");
    col.header(1, "Year");
    col.header(2, "Sample counts");
    col.header(3, "One-curve RCS Chronology");
    col.header(4, "S.Dev Sorted by Calendar Year");
    col.header(5, "S.Dev Sorted on Index");
    col.header(6, "S.Dev Scaled by Index");
    col.header(7, "One-curve, Normal RCS Chronology");
    col.header(8, "S.Dev Sorted by Calendar Year");
    col.header(9, "S.Dev Sorted on Index");
    for (int k = 1; k <= m; ++k)
        col.row("(2I5,7F8.3)", dd.cfy(1) + k - 1, count[k - 1], dd.crn(k, 2), dd.crn(k, 3), dd.crn(k, 4),
                dd.crn(k, 5), dd.crn(k, 9), dd.crn(k, 10), dd.crn(k, 11));
}

namespace {

// A panel of one curve over the sample counts of slot 2; the axis system is ended.
void curve_panel(int top, int bottom, double y1, double y2, int slot, std::string_view title) {
    const int n = std::clamp(dd.cyr(1), 0, detdata::max_rows);
    set_panel(200, 2000, top, bottom);
    plot_trees(n, dd.num.col(2));
    pavbox(dd.cfy(1), dd.cly(1), y1, y2);
    panel_grid();
    plotkit::setclr(15);
    plotkit::curve(spread_years(), dd.crn.col(slot), n);
    plotkit::messag(title, dd.grl + 50, dd.grt + 27);
    plotkit::endgrf();
}

// A panel of one bar per year from `base` to the slot's value; the axis system stays
// open for the caller to end.
void bar_panel(int top, int bottom, int slot, double base, std::string_view title) {
    const int n = std::clamp(dd.cyr(1), 0, detdata::max_rows);
    set_panel(200, 2000, top, bottom);
    pavbox(dd.cfy(1), dd.cly(1), 0.0, 1.45);
    plotkit::linwid(1);
    plotkit::height(22);
    plotkit::setclr(7);
    year_bars(n, dd.cfy(1), dd.crn.col(slot), base);
    panel_grid();
    plotkit::setclr(15);
    plotkit::messag(title, dd.grl + 50, dd.grt + 30);
}

}  // namespace

void r2fig2d() {
    plotkit::labels("NONE", "X");
    plotkit::ticks(2, "Y");
    plotkit::ticks(5, "X");
    plotkit::name("", "X");
    plotkit::name("Index", "Y");
    curve_panel(140, 390, 0.1, 2.49, 2, "a) One-curve RCS Chronology");
    bar_panel(400, 640, 3, 0.0, "b) S.Dev Sorted by Calendar Year");
    plotkit::endgrf();
    bar_panel(660, 900, 4, 0.0, "c) S.Dev Sorted on Index");
    plotkit::endgrf();
    bar_panel(920, 1160, 5, 0.0, "d) S.Dev Scaled by Index");
    plotkit::endgrf();

    plotkit::name("z-scores", "Y");
    curve_panel(1180, 1430, -1.99, 1.99, 9, "e) One-curve, Normal RCS Chronology");
    bar_panel(1440, 1680, 10, 0.001, "f) S.Dev Sorted by Calendar Year");
    plotkit::endgrf();

    plotkit::labels("FLOAT", "X");
    plotkit::name("Years", "X");
    bar_panel(1700, 1940, 11, 0.001, "g) S.Dev Sorted on Index");
    plotkit::labels("FLOAT", "Y");
    plotkit::ticks(5, "Y");
    plotkit::ticks(10, "X");
    plotkit::endgrf();
}

}  // namespace figures
