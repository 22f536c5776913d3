// Figure 2RC3, menu entry 63 ("(63) 2RC3 U Curves"): the distribution of the ring
// indices of the Yamal data set under four treatments (30-year spline, RCS, RCS of
// power-transformed widths as residuals, normal random deviates), each turned into
// z-scores, counted into 1000 bins of width 0.01 and smoothed.
#pragma once

namespace figures {

// Loads "../../raw/rcs/yml-all.raw", runs the four treatments into the histograms
// of slots 12 to 15 (rows 1..1000) and writes "R2fig3.col".
void r2fig3();

// Draws the panel of the four smoothed histograms from slots 12 to 15.
void r2fig3d();

// ---- Steps of r2fig3 --------------------------------------------------------------

// The number of histogram bins and the bin of z = 0.
constexpr int u_bins = 1000;
constexpr int u_centre = 501;

// Turns v[0..n-1] into z-scores in place (mean 0, standard deviation 1 with the
// n - 1 divisor). Values without spread (all equal, or a single value) become 0.
void zscores(int n, double* v);

// The bin of a z-score: nearest integer of 100 z (halves away from zero) + 501,
// clamped to 1..1000. A NaN z-score counts in the bin of z = 0.
int u_bin(double z);

// Adds every z-score of z[0..n-1] to its bin of hist[0..999] (bin b is hist[b - 1]).
void count_bins(int n, const double* z, double* hist);

}  // namespace figures
