// Figure 9 of the first study, menu entry 12 ("(12) Fig9 Ages and Steps"), and its
// supplementary figure 12, entry 42 ("(42) SM12 Ages and Slopes"): the step and the
// slope experiments repeated on the five Finnish age-class sets a) to e), whose
// trees start at different times. Each set is loaded three times, altered and
// standardised with signal-free RCS; the ratios of runs 1 and 3 to the middle run
// are placed on one calendar-year axis common to all sets.
#pragma once

namespace figures {

// Variant 1 steps (factors 1.0, 0.7, 0.4 from 1920), variant 2 slopes (+0.001,
// 0, -0.001 per row). Runs into slots 1 to 15, ratios and counts on the common
// axis into slots 16 to 29 (variant 2 also the trends in slots 50 to 64); one
// trace row per set in "zzz.prn".
void r1fig09(int variant);

// Draws the five panels, one per set, and writes "R1fig9.col" (variant 1) or
// "R1sm12.col" (variant 2).
void r1fig09d(int variant);

// ---- Steps of r1fig09 ------------------------------------------------------------------

// The middle run's chronology must pass this value for a year to have ratios.
constexpr double least_middle_value = 0.0001;

// Slots of set s = 1..5 (a to e): run j's chronology, the increase ratio (run 1 /
// run 2, with the set's counts) and the decrease ratio (run 3 / run 2), and the
// slope trend built for the run in slot `cf` (variant 2).
constexpr int run_slot(int s, int j) { return 3 * (s - 1) + j; }
constexpr int increase_slot(int s) { return 16 + 3 * (s - 1); }
constexpr int decrease_slot(int s) { return 17 + 3 * (s - 1); }
constexpr int trend_slot(int cf) { return 49 + cf; }

// Multiplies every ring of every loaded series by the slope trend T(r) = 1 + g (r
// - 1 - h) at the row r of its year in the data set's span (h = half the rows,
// rounded down), kept in trend_slot(`cf`). The span's depths and slot `cf` are
// left to the run's standardisation, which follows (with no series loaded, the
// empty span is counted here).
void slope_rings(double g);

// The common year axis: from the earliest first year of the sets' run-1 slots to
// the latest last year (set e's span when, as in the study, set e starts first
// and ends last), at most 10000 rows. Kept as the span of the ratio slots.
struct CommonAxis {
    int first = 0;
    int rows = 0;
};
CommonAxis common_axis();

// Set s on the common axis: its counts and ratios in the ratio slots (0 outside
// the set's years and where the middle run is at or below least_middle_value, the
// rows with a ratio flagged in `okc`); with `slopes`, the trends of runs 1 and 3
// moved onto the axis and divided by their value at the first row where the
// observed ratio leaves 1 in the trend's direction (left as built when no row of
// the set does, or the value there is 0).
void place_set(int s, const CommonAxis& axis, bool slopes);

}  // namespace figures
