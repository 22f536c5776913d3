// Cubic smoothing splines of equally spaced values (ring widths by ring number,
// curves by age, chronologies by year). The stiffness is given as the period, in
// points, at which the spline passes half of a sinusoid's amplitude.
//
// Arrays are passed as a pointer to their first element: point i (1-based) is
// y[i - 1]. The input and output arrays may be the same array in all three
// routines. None of them touches the shared store.
#pragma once

namespace stand {

// Smooths y(1..n) into out(1..n) with a period per interior point: s[j - 1]
// (entry j, j = 1..n-2) is the period of point j + 1; entries n-1 and n are not
// read. n <= 2 copies y; n <= 0 writes nothing. Linear in n. A negative period
// acts as its absolute value; a period of 0 makes every value NaN, which callers
// must avoid or test for.
void splinec(int n, const double* y, const int* s, double* out);

// The same with one period for every point.
void splinet(int n, const double* y, int period, double* out);

// Series `splinet_lanes` smooths at once.
constexpr int spline_lanes = 4;

// Smooths count (at most spline_lanes) series at once, series k exactly as
// splinet(n[k], y[k], period[k], out[k]) would: the series' recursions only run
// side by side, which keeps the processor busy. The arrays of different series
// must not overlap (a series' own y and out may be the same array).
void splinet_lanes(int count, const int* n, const double* const* y, const int* period, double* const* out);

// Smooths only the present points (ok[i - 1] != 0), taken as consecutive points;
// every present point gets its own fit, a run of missing points the fit of the
// next present point, missing points after the last present one the fit of the
// last present point. With no present point out = y.
void spline_miss(int n, const double* y, int period, double* out, const int* ok);

// ---- Smoothing lengths the engine derives from a setting or a series length --------

// The period, in whole points, of a smoothing length taken from a setting or worked
// out from a series length: truncated, a negative length acting as its absolute value
// (as the spline does by itself), lengths beyond the integer range at its top. 0 (or
// an undefined length) means no smoothing: the values are kept. Never the period of 1,
// which is the stiffest smooth there is (the least-squares straight line).
int smoothing_period(double length);

// `splinet` with the period of a derived length; no smoothing copies y into out.
void splinet_length(int n, const double* y, double length, double* out);

// `spline_miss` with the period of a derived length; no smoothing keeps the present
// values, the missing points filled from them as `spline_miss` fills them.
void spline_miss_length(int n, const double* y, double length, double* out, const int* ok);

}  // namespace stand
