// The first study's step and slope experiments: one data set loaded three times,
// the rings of each run altered (multiplied by a factor from a step year on, or by
// a linear trend over calendar time), each run standardised as plain ring-width
// means, RCS and signal-free RCS, and the runs compared through their ratios.
//
// Slots: runs 1, 2, 3 in 1/2/3, 8/4/5 and 9/6/7 (plain, RCS, signal-free RCS); the
// age curves of the RCS and signal-free runs in 12..17; the ratios 6/4, 2/4, 7/5
// and 3/5 in 36..39; the slope trends of the runs in 50..52; legends and panel
// titles in `cnam`(30..34).
#pragma once

#include <functional>
#include <string_view>

#include "figures/figure_frame.h"

namespace figures {

// Entries 5 and 6: the Yamal rings multiplied from 1880 on by 1.4, 1.0 and 0.6.
void rcfig02();

// Entries 7 and 8: the Finnish rings multiplied from 1920 on by 1.0, 0.7 and 0.4.
void r1fig03();

// Entries 11 and 32 to 36: the Finnish rings under a slope of +0.001, 0 and -0.001
// per year; variant 1 multiplies by the trend, 2 by the trend keeping each series'
// ring sum, 3 only rescales each series as the trend would (its level, no slope).
void rcfig05(int variant);

// Entries 37 to 41: the short step of r1fig03 on the age-class set of the variant
// (2 to 6: "finn150.raw" to "finn350.raw"); writes "R1sm7.col" to "R1sm11.col".
void rc_sm21(int variant);

// ---- The shared frame ------------------------------------------------------------

// Slots of run k (1..3).
int plain_slot(int run);
int rcs_slot(int run);
int sf_slot(int run);

// The quotient of two chronology or curve values; where it has no value (a zero
// divisor, an infinite or undefined quotient) the neutral ratio 1.
double run_ratio(double num, double den);

// The three runs of an experiment: for run k = 1..3 loads `path` into a fresh
// series table (read once, see KeptReading), calls alter(k), standardises plain
// into plain_slot(k), RCS without and with signal-free passes into rcs_slot(k) and
// sf_slot(k), keeps their age curves in slots 12..17, and writes the run's three
// span records to `trace`. Expects `cf` = 1 and `idt` = -2; leaves `cf` = 7.
void experiment_runs(std::string_view path, OutputFile& trace, const std::function<void(int run)>& alter);

// The three runs of the slope experiment on "../../raw/rcs/finnmrg.raw": slopes
// +0.001, 0 and -0.001 per year (slope_of_run), each laid over the run's rows into
// slot 49 + k and applied by `variant` (apply_slope_trend).
void slope_runs(OutputFile& trace, int variant);
double slope_of_run(int run);

// The twelve trace records of the spans of slots 1 to 12.
void trace_slot_spans(OutputFile& trace);

// Ratio slots 36..39 over the rows of slot 1: 6/4, 2/4, 7/5, 3/5.
void fill_ratio_slots();

// Legends and panel titles `cnam`(30..34).
void set_experiment_titles(std::string_view run3, std::string_view run1, std::string_view run2,
                           std::string_view curves_title, std::string_view calendar_title);

// The slope experiment's legends and titles for its variant (1 to 3).
void set_slope_titles(int variant);

// The rings of every series from `year` on multiplied by `factor`, from its first
// ring when it starts after the year; a series whose last ring lies in the year (or
// that has a single ring after it) keeps its rings, as the study's runs were made.
void scale_rings_from(int year, double factor);

// The slope trend of run k with slope s over the rows of slot 1: T(r) = 1 + s (r - 1 - h),
// h = rows div 2, into slot 49 + k. Returns the row count. Call after the load
// (it sets the span of slot `cf` by det_crnfy first).
int build_slope_trend(int run, double slope);

// The value of the slope trend at row r (rows may lie beyond the trend's own).
double slope_trend_value(double slope, int rows, int r);

// The rings of every series altered by the trend of slot `trend_slot` (row =
// calendar row of slot 1): variant 1 multiplied by it, 2 multiplied and rescaled to
// the series' ring sum, 3 only rescaled by sum / sum(width x trend).
void apply_slope_trend(int trend_slot, int variant);

// ---- Column files of the calendar-year view ------------------------------------------

// The wording of the column headers: which alteration each run had.
enum class Wording { long_step, short_step, slope };

// The tag of run k (1..3) in a header ("*1.4", "+0.001"; "" for the unaltered slope
// run) and of the ratio of run 1 or 3 to run 2 ("1.4/1.0", "+0.001/none").
std::string_view run_tag(Wording w, int run);
std::string_view ratio_tag(Wording w, int run);

// What the last two columns of a calendar-year file hold.
enum class Expected { none, neutral, trends };

// "Column  1 = Calendar Year", "Column  2 = Count trees year" and the headers of the
// chronologies and ratios (columns 3 to 15), with the expected ratios (16, 17) unless `e` is none.
void write_calendar_headers(OutputFile& col, Wording w, Expected e);

// One row per row r of slot 1, "(I4,I6,15F8.3)": the year, the count of slot 1, the
// runs' plain, RCS and signal-free chronologies (slots 1, 2, 3, 8, 4, 5, 9, 6, 7),
// the ratios 37, 36, 39, 38 and, unless `e` is none, the expected ratios: the trend
// slots 50 and 52, or the neutral 1 for the step experiments, which have no trend.
void write_calendar_rows(OutputFile& col, Expected e);

// ---- Drawing shared by the two views ---------------------------------------------------

// Curve of rows first..first + n - 1 of a slot in its colour, x values x[0..n-1].
void slot_curve(int colour, const double* x, int slot, int first, int n);

// A panel title inside the panel at (`grl` + dx, `grt` + 30), in colour 15.
void panel_title(std::string_view text, int dx);

// One panel of a view in the current panel rectangle: the axis frame over x1..x2 and
// lo..hi with its grid, the curves the caller draws, the title at dx, and the axis
// system closed.
void view_panel(int x1, int x2, double lo, double hi, std::string_view title, int dx,
                const std::function<void()>& curves);

}  // namespace figures
