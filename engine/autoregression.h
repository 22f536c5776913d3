// Autoregressive modelling: prewhitened indices `ax` and the residual (RES) or
// autoregressive (ARS) chronology of the working chronology's column 12.
//
// AR coefficient record: 12 values; entries 1..p (coef[0..p-1]) hold the
// coefficients of an AR(p) model x_t = sum phi_i x_(t-i) + e_t, entry 12
// (coef[11]) holds the order p as a real. Arrays are passed as a pointer to their
// first element (point j is x[j - 1]); flags are non-zero for present values.
#pragma once

namespace stand {

constexpr int ar_coef_size = 12;
constexpr int ar_max_order = 10;

// `ax` and, for `jrb` 2 and 3, `xcrn`(.,12) and `xcsd`(.,12) by the chronology
// type `jrb`: 1 standard (ax = dx), 2 residual, 3 residual with the pooled
// persistence added back.
void ar_model();

// Pooled AR order p (0..10, Akaike's criterion) and coefficients of all series;
// sets `ax` = `dx` minus each series' mean.
void pool(double* coef, int& p);

// Prewhitens every series' `ax` in place with its own AR(p) model, then recentres
// it on 1.0 (negative and NaN values become 0).
void armod(int p);

// Burg estimate of the AR model of order m - 1 of x[0..n-1] (flags ok) into coef;
// x is not changed.
void memcof(const double* x, const int* ok, int n, int m, double* coef);

// Replaces x by its prewhitened values (residuals of the model coef, started with
// backcast values); unflagged points become 1.0.
void albino(double* x, const int* ok, int n, const double* coef);

// Replaces x by its values with the persistence of the model coef added back;
// unflagged points become 1.0.
void commie(double* x, const int* ok, int n, const double* coef);

}  // namespace stand
