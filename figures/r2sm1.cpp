/*
 * Standardises the Yamal set with one RCS curve, derives the yearly mean index and its spread, and
 * plots them as a curve above two bar panels. r2sm1 has to run first: detrend fills slot 1, then
 * index_spread derives slots 2 to 4 and returns the number of rows to write. r2sm1d reads those
 * slots and the names in slot 21 from the shared store dd, leaving the two lower panels to
 * bar_panel.
 */
#include "figures/r2sm1.h"

#include <algorithm>
#include <string_view>

#include "engine/detdata.h"
#include "engine/pipeline.h"
#include "figures/figure_frame.h"
#include "figures/index_spread.h"
#include "figures/panels.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"

namespace figures {

using detdata::dd;

void r2sm1() {
    dd.wnam(21) = "Yamal TRW";
    load_data_set(1, data_path("yml-all.raw"));
    shell::det_default();
    dd.idt = -2;
    dd.cf = 1;
    dd.src = 1;
    dd.srcno = 1;
    dd.itn = 2;
    dd.ind = 2;
    dd.cnam(21) = "a) One-curve RCS with Power Transform";
    stand::detrend();

    const int m = index_spread();
    const int* count = dd.num.col(2);

    OutputFile col("R2sm1.col");
    col.header(1, "Year");
    col.header(2, "Sample counts");
    col.header(3, "One-curve RCS with Power Transform");
    col.header(4, "S.Dev Sorted by Calendar Year");
    col.header(5, "S.Dev Sorted on Index");
    col.header(6, "S.Dev Scaled by Index");
    for (int k = 1; k <= m; ++k)
        col.row("(2I5,3F8.3)", dd.cfy(1) + k - 1, count[k - 1], dd.crn(k, 2), dd.crn(k, 3), dd.crn(k, 4));
}

namespace {

// A panel of one thick bar per year from 0 to the slot's value; the axis system
// stays open for the caller to end.
void bar_panel(int top, int bottom, int slot, std::string_view title) {
    const int n = std::clamp(dd.cyr(1), 0, detdata::max_rows);
    set_panel(200, 2400, top, bottom);
    pavbox(dd.cfy(1), dd.cly(1), 0.0, 1.5);
    plotkit::linwid(4);
    plotkit::setclr(7);
    year_bars(n, dd.cfy(1), dd.crn.col(slot), 0.0);
    // Thin lines again before the grid, which is drawn over the bars.
    plotkit::linwid(1);
    panel_grid();
    plotkit::setclr(15);
    plotkit::messag(title, dd.grl + 900, dd.grt + 30);
}

}  // namespace

void r2sm1d() {
    const int n = std::clamp(dd.cyr(1), 0, detdata::max_rows);
    set_panel(200, 2400, 140, 380);
    plot_trees(n, dd.num.col(2));
    // These settings hold until changed, so the upper two panels go without X labels; they are
    // switched on before the third.
    plotkit::labels("NONE", "X");
    plotkit::ticks(2, "Y");
    plotkit::name("", "X");
    plotkit::name("Index", "Y");
    pavbox(dd.cfy(1), dd.cly(1), 0.0, 1.99);
    panel_grid();
    plotkit::setclr(15);
    plotkit::curve(spread_years(), dd.crn.col(2), n);
    plotkit::messag(dd.cnam(21).trim(), dd.grl + 900, dd.grt - 45);
    plotkit::messag(dd.wnam(21).trim(), dd.grl + 100, dd.grt - 45);
    plotkit::endgrf();
    plotkit::linwid(1);

    bar_panel(390, 620, 3, "b) S.Dev. by Calendar Year");
    // bar_panel leaves its axis system open, so it is ended here before the next panel sets up its
    // own.
    plotkit::endgrf();
    plotkit::labels("FLOAT", "X");
    plotkit::name("Calendar Year", "X");
    bar_panel(630, 860, 4, "c) S.Dev. Sorted on Index ");
    plotkit::endgrf();
    plotkit::ticks(5, "Y");
}

}  // namespace figures
