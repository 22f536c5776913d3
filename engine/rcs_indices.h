// RCS curve values and indices: every ring's expected value from the smoothed
// regional curve of its series' group, its index (ratio or rescaled residual), and
// the "Mean Single" adjustment of each series to its mean ratio to the all-series curve.
#pragma once

namespace stand {

// Index of a measurement t against its curve value c, t / c; a curve value of 0
// gives the neutral index 1.0 instead of an infinite or undefined one.
inline double index_ratio(double t, double c) { return c != 0.0 ? t / c : 1.0; }

// `cx` of every ring from the smoothed curve of group `trm` by `trc` (age, radius
// class, or the mean of both).
void rcs_det();

// `dx` of every ring from `tx` and `cx`: ratios, or (`ind` = 2) residuals rescaled
// to the mean and spread of the series' ratios, floored at 1e-9. A curve value of 0
// gives the neutral index 1.0.
void tree_ind();

// `bfdx` of every series: its mean ratio of `tx` to the all-series curve (column 12);
// overwrites `cx` along the way.
void single_mean();

// Rescales `dx` of every series so that its mean over the present rings is `bfdx`.
void rcs_single();

// The steps of rcs_det, tree_ind and rcs_single for series i alone.
void rcs_det_series(int i);
void tree_ind_series(int i);
void rcs_single_series(int i);

}  // namespace stand
