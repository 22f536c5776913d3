#include "library/slope_expected_ratios.h"

#include <algorithm>

#include "engine/detdata.h"
#include "figures/figure_frame.h"
#include "figures/step_experiments.h"
#include "shell/settings.h"

namespace library {

using detdata::dd;

namespace {

// Shifts trend slot `trend` by the mean of the ratios num/den less its own mean over
// rows 1..n; without rows there is nothing to shift.
void shift_to_observed(int trend, int num, int den, int n) {
    if (n < 1) return;
    double ratios = 0.0, level = 0.0;
    for (int r = 1; r <= n; ++r) {
        ratios += figures::run_ratio(dd.crn(r, num), dd.crn(r, den));
        level += dd.crn(r, trend);
    }
    const double shift = ratios / n - level / n;
    for (int r = 1; r <= n; ++r) dd.crn(r, trend) += shift;
}

}  // namespace

void rc_sm03() {
    shell::det_default();
    dd.idt = -2;
    {
        figures::OutputFile trace(figures::trace_file_name);
        dd.cf = 1;
        figures::slope_runs(trace, 1);  // every ring multiplied by its year's trend
        const int n = std::clamp(dd.cyr(1), 0, detdata::max_rows);
        shift_to_observed(50, 3, 5, n);
        shift_to_observed(52, 7, 5, n);
        figures::trace_slot_spans(trace);
        figures::fill_ratio_slots();
    }
    figures::set_slope_titles(1);
}

}  // namespace library
