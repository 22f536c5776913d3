// Supplementary figure SM01 of the first study, menu entry 31 ("(31) SM01
// Multi-Slope"): how simple and signal-free RCS chronologies of the Finnish trees
// answer a step change in growth. The rings from 1920 on are multiplied by 0.4,
// 0.5, ... 1.0 in seven copies of the data set; each copy is standardised without
// and with signal-free passes, and the chronologies are set against those of the
// 0.7 copy.
//
// Also here: the steps the other first-study figures of this kind share (several
// runs on one loaded data set, the step change of the rings, a standardisation
// into one slot, a guarded ratio and the span of a slot).
#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/detdata.h"
#include "engine/parallel.h"

namespace figures {

// Loads "../../raw/rcs/finnmrg.raw", standardises each of the seven step copies into
// slots 1 to 7 (simple) and 8 to 14 (signal-free), puts their ratios to the 0.7
// copy into slots 22 to 28 and 29 to 35, smooths slots 1 to 14 with a 50-year
// spline and writes "R1sm1.col".
void r1sm01();

// Draws the four stacked panels: the simple and the signal-free chronologies, and
// their ratios to the 0.7 copy.
void r1sm01d();

// ---- Shared steps --------------------------------------------------------------------

// The step factor of copy k = 1..7 applied to a width: (k + 3) x / 10.
inline double step_factor_width(int k, double x) { return (k + 3) * x / 10.0; }

// In every loaded series, each ring from `start_year` (or from the series' first
// ring when it starts later) to its last ring becomes scale(width); a series
// whose last year is `start_year` or earlier keeps its rings. Series by series on
// the worker threads: `scale` is called from several at once.
template <class Scale>
void step_rings(int start_year, Scale&& scale) {
    auto& d = detdata::dd;
    stand::for_each_series([&](int t) {
        const int s = std::max(start_year, d.fy(t));
        if (s >= d.ly(t)) return;
        const detdata::RingSpan span = detdata::ring_span(t);
        const long first = std::max(static_cast<long>(d.ad(t)) + (s - d.fy(t)), static_cast<long>(span.p1));
        for (long p = first; p <= span.p2; ++p) d.x(p) = scale(d.x(p));
    });
}

// Loads the data set into a fresh series table for the first of several runs on
// it, and keeps its widths; for each later run (`first_run` false) puts those widths
// back instead of reading the file again. Nothing else of a loaded data set changes
// between runs (standardising works on copies of the widths), so every run starts
// from exactly what a fresh load gives, and the reader's messages come once.
void load_for_run(std::string_view path, bool first_run);

// `detrend` into `slot` (`cf` = slot). When no series is loaded the engine fills
// nothing, so the slot is emptied instead: no rows of an earlier figure are then
// taken for this one's.
void detrend_into(int slot);

// The rows of a slot that hold data: `cyr` within the store's rows (0 when negative).
inline int slot_rows(int slot) { return std::clamp(detdata::dd.cyr(slot), 0, detdata::max_rows); }

// Sets a slot's span: first year `first`, `rows` rows, last year first + rows - 1.
// A slot without rows gets the span 0 to -1.
void set_span(int slot, int first, int rows);

// a / b where that is a number; the neutral index value 1.0 where b is 0 or the
// quotient is not finite.
inline double index_ratio(double a, double b) {
    if (b == 0.0) return 1.0;
    const double r = a / b;
    return std::isfinite(r) ? r : 1.0;
}

}  // namespace figures
