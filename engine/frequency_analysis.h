// Power spectrum of one equally spaced series (Blackman-Tukey: autocovariances up
// to a maximum lag, cosine transform, Hamming smoothing) with the red-noise
// background of the same lag-1 autocorrelation and its 95% line.
//
// The spectrum table is one block of (m + 1) rows by 5 columns, column-major:
// entry (row r, column c) is table[(c - 1) * (m + 1) + (r - 1)], row r standing for
// the frequency index j = r - 1. Columns: 1 frequency j/(2m), 2 smoothed estimate,
// 3 column 2 normalised to sum 1, 4 red-noise background, 5 its 95% line.
#pragma once

namespace stand {

// Spectrum of x[0..n-1] with m lags into table; x is left with its mean
// subtracted. Needs n >= 4 and 3 <= m < n, else ends the program after its message.
void frequency(int n, int m, double* x, double* table);

// The estimate into columns 1 to 3 (column 3: autocovariance of lag L in row L,
// L = 1..m); returns the mean and the variance (divisor n) and subtracts the mean
// from x. Same size checks as `frequency`.
void ftfreq(int n, int m, double* x, double& mean, double& var, double* table);

// Upper 5% point of the chi-square distribution for dof degrees of freedom: the
// two-decimal table for 1..30, the Wilson-Hilferty approximation beyond.
double chisq95(int dof);

}  // namespace stand
