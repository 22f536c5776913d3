// A 95 % confidence band for the chronology in slot `cf`: for every year the
// indices of the series present then are resampled 1000 times and the band takes
// bias-corrected and accelerated (BCa) percentile limits of the resampled means.
// The lower limits go into slot `cf` + 1, the upper ones into `cf` + 2 (their
// values only). The band can then be smoothed and widened for autocorrelation,
// and drawn as a filled area.
//
// Calling order: `detrend` for slot `cf`, `boots`, optionally `bootadjust`, then
// `plot_boot` inside an axis system of calendar years and chronology values.
#pragma once

namespace library {

// The band of slot `cf` into slots `cf` + 1 and `cf` + 2. The generator is set to
// twelve words of 12848 first, so every call gives the same band. A year with five
// or fewer series gets a band of zero width (both limits the chronology value).
// With no room for the two band slots (`cf` + 2 beyond 600) nothing is written.
void boots();

// means[0..nb-1] = nb means of n values each drawn with replacement from x[0..n-1]:
// draw i = min(floor(n u) + 1, n) for a new uniform u, the draws of mean 1 first.
// nb <= 0 or n <= 0 does nothing.
void bootstrap(const double* x, double* means, int n, int nb);

// The BCa limits of one year from its observed mean obs, the acceleration acc and
// nb bootstrap means: lower = min(obs, klo-th smallest mean) and upper = max(obs,
// khi-th smallest mean), so the band always holds obs; a rank beyond the means takes
// the extreme mean on that side. means is reordered.
void monte(double obs, int nb, double acc, double* means, double& lower, double& upper);

// The ranks klo and khi of the two limits among the nb means, and the rank k of obs
// (ties counted half). An obs at or outside the means (k = 0 or k = nb) is shown as
// "Biasad - Sim values below/above average ??" and the bias correction is then
// taken at its extreme (k = 1 or nb - 1), so one skewed year does not end the run.
void biasad(double obs, int nb, double acc, const double* means, int& klo, int& khi, int& k);

// Normal tail area: from x to infinity when upper != 0, from minus infinity to x
// when upper == 0. Beyond the cut-offs 7 and 18.66 it gives 0.999999999999999 and
// 1e-15, never exactly 1 or 0.
double alnorm(double x, int upper);

// The normal deviate of probability p. A p within 1e-15 of 0 or 1 stops the program
// after "Ppnd - r less than zero ??".
double ppnd(double p);

// Smooths slots `cf` to `cf` + 2 with a spline of stiffness max(20, years / 40) and
// scales each limit's distance from the smoothed chronology by
// sqrt((1 + r1) / ((1 - r1) L)), r1 the lag-1 autocorrelation of the chronology
// before smoothing. A chronology with r1 = 1 keeps the smoothed band unscaled.
void bootadjust();

// Fills the band in colour `colour` from calendar year `year` (the slot's first
// year when earlier) to the slot's last year, in pieces of 125 years that share
// their end years. A start after the last year draws nothing.
void plot_boot(int colour, int year);

}  // namespace library
