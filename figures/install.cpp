/*
 * Registers the compute and draw routine of each figure with the dispatcher under its entry
 * number. A routine in braces comes with a variant number, so one routine can serve several
 * entries. Entries may also share a compute routine and differ only in how its result is drawn.
 */
#include "figures/install.h"

#include "figures/r1fig01.h"
#include "figures/r1fig02d.h"
#include "figures/r1fig03d.h"
#include "figures/r1fig07.h"
#include "figures/r1fig09.h"
#include "figures/r1sm01.h"
#include "figures/r2fig1.h"
#include "figures/r2fig2.h"
#include "figures/r2fig3.h"
#include "figures/r2fig4.h"
#include "figures/r2fig5.h"
#include "figures/r2fig8.h"
#include "figures/r2sm1.h"
#include "figures/smerr.h"
#include "figures/step_experiments.h"
#include "shell/dispatcher.h"

namespace figures {

// The entry table: each figure entry's compute and draw routine, in entry order.
void install_figures() {
    // First study. The step and slope experiments draw their ring-age view
    // (r1fig02d) or their calendar-year view (r1fig03d).
    shell::set_figure(4, r1fig01, r1fig01d);
    shell::set_figure(5, rcfig02, {r1fig02d, 3});
    shell::set_figure(6, rcfig02, {r1fig03d, 3});
    shell::set_figure(7, r1fig03, {r1fig02d, 1});
    shell::set_figure(8, r1fig03, {r1fig03d, 1});
    shell::set_figure(9, r1fig07, r1fig08d);
    shell::set_figure(10, r1fig07, r1fig07d);
    // Entry 32 is the ring-age counterpart of this one, with the same compute variant 1 and draw
    // variant 2.
    shell::set_figure(11, {rcfig05, 1}, {r1fig03d, 2});
    shell::set_figure(12, {r1fig09, 1}, {r1fig09d, 1});
    shell::set_figure(31, r1sm01, r1sm01d);
    shell::set_figure(32, {rcfig05, 1}, {r1fig02d, 2});
    shell::set_figure(33, {rcfig05, 2}, {r1fig02d, 4});
    shell::set_figure(34, {rcfig05, 2}, {r1fig03d, 4});
    shell::set_figure(35, {rcfig05, 3}, {r1fig02d, 5});
    shell::set_figure(36, {rcfig05, 3}, {r1fig03d, 5});
    // The compute variant runs with the entry, from 2 for entry 37 to 6 for entry 41, while the
    // draw variant stays 6.
    for (int v = 2; v <= 6; ++v) shell::set_figure(35 + v, {rc_sm21, v}, {r1fig03d, 6});  // 37 to 41
    shell::set_figure(42, {r1fig09, 2}, {r1fig09d, 2});

    // Second study.
    shell::set_figure(61, r2fig1, r2fig1d);
    shell::set_figure(62, r2fig2, r2fig2d);
    shell::set_figure(63, r2fig3, r2fig3d);
    shell::set_figure(64, r2fig4, r2fig4d);
    shell::set_figure(65, r2fig5, r2fig5d);
    // Variants do not follow the entry order here: 66 and 67 take 1 and 3, 72 and 73 take 2 and 4.
    // Compute and draw carry the same number.
    shell::set_figure(66, {smerr, 1}, {smerrd, 1});
    shell::set_figure(67, {smerr, 3}, {smerrd, 3});
    shell::set_figure(68, r2fig8, r2fig8d);
    shell::set_figure(71, r2sm1, r2sm1d);
    shell::set_figure(72, {smerr, 2}, {smerrd, 2});
    shell::set_figure(73, {smerr, 4}, {smerrd, 4});
}

}  // namespace figures
