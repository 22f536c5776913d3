// Small numeric routines of the library: count-weighted trends, half-splits of the
// series by sort key, means and standard deviations with a floor, and two area plots.
#pragma once

#include "engine/detdata.h"

namespace library {

// Count-weighted least-squares slope of y(1..n) against the positions 1..n; 0 when
// the weights give no spread of positions.
void det_slope(int n, const double* y, const int* w, double& slope);

// Count-weighted least-squares line fit(t) = a + b t over t = 1..n, and its zero
// t0 = -a/b (left as it was when b = 0). Without weights b = a = 0; without a
// spread of positions b = 0 and a the weighted mean.
void trendw(int n, const double* y, double* fit, const int* w, double& b, double& a, double& t0);

// Flags of the half-splits: columns 1/2 the largest/smallest growth rates, 3/4 the
// smallest/largest tree ages, 5/6 the smallest/largest trees, nc div 2 series each.
using SplitMarks = rcs::Mat<int, detdata::max_series, 6>;
// Sorts by growth rate, age and size in turn; leaves `tst` = 3 and `tre` the size order.
void ea_bfmsort(SplitMarks& marks);

// Mean and standard deviation per entry from sums s1, sums of squares s2 and counts c,
// the sum of squared deviations floored at 0.001.
void norm2(int n, const double* s1, const double* s2, const int* c, double* mean, double* sd);

// z-scores of x(1..n) with the sum of squared deviations floored at 0.001; for n < 1
// the mean is 0.
void norm1(int n, const double* x, double* z, double& mean, double& sd);

// Shades between the curves y1 and y2 over the years first .. first + n - 1.
void plot_fill(int n, int first, const double* y1, const double* y2);

// An ellipse about (xc, yc) with half-axes rx, ry in user coordinates, filled with
// the current pattern, or (fill = 0) outlined, the pattern then set back to 16.
void pgcirc(double xc, double yc, double rx, double ry, int fill);

}  // namespace library
