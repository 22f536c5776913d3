// Growth curves fitted to one series of equally spaced values (ring widths by ring
// number, or a regional curve by age): modified negative exponential, Hugershoff,
// general exponential, straight lines and the age-dependent spline.
//
// Arrays are passed as a pointer to their first element: point i (1-based) is
// y[i - 1]; parameter records likewise (par[0] is entry 1). Flags are non-zero
// for points that take part. The fitted values must not share storage with y.
// None of the routines touches the shared store.
#pragma once

namespace stand {

// Entries of the `curvet` parameter record (7 values).
constexpr int curvet_par_size = 7;
// Value of b (entry 2) and of fit(1) when `curvet` fails.
constexpr double curvet_failed = -999.0;

// Modified negative exponential a*exp(-b*t) + k, t = 1..n, into fit(1..n).
// par(1) = a, par(2) = b, par(5) = k, par(6) = iterations used, par(7) = sum of y;
// entries 3 and 4 are not written. On failure fit(1) = par(2) = -999 and the other
// parameters are not written; fewer than 20 values and a search of more than 34
// iterations are shown through `out_err` first.
void curvet(int n, const double* y, double* fit, double* par);

// Hugershoff a*t^b*exp(c*t), t = t0 .. t0+n-1, least squares on logarithms over the
// flagged points with y > 1e-15 and t > 1e-15, rescaled so that the fit keeps the
// flagged values' sum. par(1..3) = a, b, c. A curve that cannot be fitted (fewer
// than three usable points, t^b not finite at a point with t <= 0) leaves
// parameters or fitted values that are not finite; callers test them.
void hughdi(const double* y, int n, double* fit, double* par, const int* ok, int t0);

// General exponential a*t*exp(-b*t), t = 1..n: straight line through ln(y/t)
// against t over the flagged points with y > 1e-5.
void gexp(const double* y, int n, double* fit, double& a, double& b, const int* ok);

// Least-squares straight line of y on t = 1..n. cross = -intercept/slope (where
// the line reaches 0) when slope != 0, else cross is left unchanged.
void trend(int n, const double* y, double* fit, double& slope, double& intercept, double& cross);

// The same over the flagged points only; fit is written for every point 1..n.
void trendmiss(int n, const double* y, double* fit, const int* ok, double& slope, double& intercept,
               double& cross);

// Age-dependent spline: points 1..m (m = last point with cnt > 3) smoothed with a
// period growing by one per point from `add`; the tail is held at out(m) when hold
// != 0, else from the minimum of the last third of 1..m on.
void spline3(int n, const double* y, const int* cnt, int add, double* out, int hold);

}  // namespace stand
