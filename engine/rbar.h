// RBar (mean correlation between overlapping series), variance stabilisation of the
// all-series chronology, and the correlation over flagged positions.
#pragma once

namespace stand {

// Mean r and standard deviation sd of the correlations between every pair of series
// overlapping by 21 years or more, from the per-ring array v (pointer to ring 1).
// A pair with a constant series counts with correlation 0. With no qualifying pair
// r = 0 and sd = 0; with one pair sd = 0.
void rbar(const double* v, double& r, double& sd);

// Stabilises the variance of `xcrn`(1..`xyr`,12) against the changing number of
// series, using RBar of `dx`.
void stabvar();

// The same on the high-frequency part only (residuals from splines of L years),
// using RBar of the series' high-frequency residuals.
void stabvar2(int L);

// Correlation r of x[0..n-1] and y[0..n-1] over the positions whose ok flag is set.
// flag = 0 and r = 2.0 when fewer than five positions are flagged (and not all are);
// otherwise flag = 1. A zero or undefined spread gives r = 0.
void covmiss(const double* x, const double* y, const int* ok, int n, double& r, int& flag);

}  // namespace stand
