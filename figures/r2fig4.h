// Figure 2RC4, menu entry 64 ("(64) 2RC4 RCS EPS"): the common signal of RCS and
// spline indices. The running RBar and EPS report of the Tornetrask ring widths
// ("EPS_TornTRW.prn"), and for the Yamal series that span the years 700 to 749 their
// spline, normalised spline and RCS indices of those 50 years with the mean
// inter-series correlation, the EPS and the number of series an EPS of 0.9 needs.
#pragma once

#include <string>

namespace figures {

// Runs the report on "../../raw/rcs/torn-all.raw", the Yamal selection of
// "../../raw/rcs/yamalad.raw" into slots 60 onwards, and writes "R2fig4.col".
// Leaves `nc` = the number of selected series, which the draw routine takes.
void r2fig4();

// Draws the three index panels above the running RBar panel and the EPS panel.
void r2fig4d();

// ---- Steps of r2fig4 --------------------------------------------------------------

// The 50 years of the Yamal selection: 700 to 749.
constexpr int eps_first_year = 700;
constexpr int eps_years = 50;

// Room of the selection list; further qualifying series are left out with a message.
constexpr int eps_trees_max = 30;

// Whether a series from year first to last is selected: it starts in 699 or earlier
// and ends after 750.
bool eps_tree(int first, int last);

// z[0..49] = the 50 values v[0..49] less their mean, divided by their standard
// deviation (49 in the divisor). Values without spread give zeros.
void normalise_years(const double* v, double* z);

// The mean correlation over every pair of the t series held in slots first_slot ..
// first_slot + t - 1, rows 1..50: each pair's sum of products over the square root
// of the product of their sums of squares. A series without spread correlates 0
// with every other; fewer than two series have no pair and give 0.
double mean_correlation(int first_slot, int t);

// EPS of t series with mean correlation rbar, and the number of series needed for an
// EPS of 0.9. Where either would be x/0 (no correlation, or a denominator of 0) it
// is 0, so every value stays finite.
struct EpsSummary {
    double eps = 0.0;
    double needed = 0.0;
};
EpsSummary eps_summary(int t, double rbar);

// One row of an index block: the year (I5) and the row's value of each of the t
// series in slots first_slot.., twelve to a line (F8.3). More than twelve go on
// continuation lines of five blanks and twelve values, joined by '\n', so every
// value keeps its column and a continuation line reads as year 0.
std::string tree_row(int year, int first_slot, int t, int row);

}  // namespace figures
