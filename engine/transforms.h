// Power and basal-area transforms of the ring widths before any curve is fitted:
// `tx` of every series is replaced by its transformed values.
#pragma once

namespace stand {

// `tx` of every series = basal-area increments of its widths `x`, starting from
// the pith distance `pthr` when `poo` = 1 (pith offset on), else from the pith.
void basal();

// `tx` of every series = the power transform (logarithm as the limit) that makes
// the spread of its year-to-year differences independent of its level, rescaled
// to the series' own minimum and maximum.
void trnfrm();

// Pairs of consecutive flagged values of x[0..n-1]: lvl = ln level (code 1 the
// mean of the two values, code 2 the later value), dif = ln |difference|; pairs
// with level or difference at or below 1e-6 are skipped. m = number of pairs;
// lvl and dif need room for n - 1 values.
void mndf(const double* x, const int* ok, int n, int& m, double* lvl, double* dif, int code);

// Correlation r of x[0..n-1] and y[0..n-1] and the least-squares line of y on x.
void pearsn(const double* x, const double* y, int n, double& r, double& intercept, double& slope);

}  // namespace stand
