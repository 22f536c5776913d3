// Chronology means: the year-by-year mean of the per-ring values of all series (or
// of one RCS group) with a present ring in that year, into the working chronology
// `xcrn` of the store, with its spread per year in `xcsd`.
//
// Per-ring arrays are passed as a pointer to ring 1 (element k of the ring arrays
// is v[k - 1]), e.g. `detdata::dd.dx.data()`. The small arrays of `biwgt`, `mfs`
// and `qcksrt` are passed as a pointer to their first element with their count.
#pragma once

namespace stand {

// Tuning constant the robust means pass to `biwgt`.
constexpr double biweight_c = 7.5;

// Arithmetic mean of v over all series into `xcrn`(.,12), standard deviation across
// series into `xcsd`(.,12) (rows 1..10000 cleared first).
void arith_mean(const double* v);

// Arithmetic means of `dx` per RCS group (series i into column `trm`(i)) into
// columns 1..`cur`; all 12 columns cleared first, column 12 left at 0.
void arith_means();

// The same after every ring of `dx` (all `rings_in_store` positions) is divided by
// m, which is done in the same sweep over the rings where the series' rings lie
// one after another, each on the chronology's rows.
void arith_means_divided(double m);

// The same, except that where the series' rings lie one after another (when the
// division is done in the sweep) `dx` is left undivided: the means are those of
// dx / m. Returns true then, and `dx` is to be divided by m before it is read.
bool arith_means_divided_later(double m);

// Tukey's biweight mean of v over all series into `xcrn`(1..`xyr`,12), biweight
// standard error into `xcsd`(1..`xyr`,12).
void robust_mean(const double* v);

// The same for `dx` per RCS group k = 1..`cur` over rows `xfa`(k)..`xla`(k).
void robust_means();

// Spread of `dx` across all series into `xcsd`(1..`xyr`,12); acts only when
// `src` > 1 and `bfc` > 1.
void crn_sdev();

// Biweight mean xbar and its standard error se of x[0..n-1] with tuning constant
// c; x is left sorted. Up to five values, or a MAD of at most 1e-6, give the median
// with 1.5 MAD (or the MAD). Ends the program after "BIWGT - NO CONVERGENCE" when
// ten iterations do not converge. An iteration that breaks down (an undefined
// step) gives the median with 1.5 MAD; an undefined error gives se = 0.
void biwgt(double* x, double c, int n, double& xbar, double& se);

// Median of a[0..n-1] (the mean of the two middle values for even n); a is left
// sorted ascending.
void mfs(double* a, int n, double& med);

// Ascending in-place quicksort of a[0..n-1].
void qcksrt(int n, double* a);

}  // namespace stand
