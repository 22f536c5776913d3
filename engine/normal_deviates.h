// Standard normal deviates from a fixed seed, an index sort, and the replacement of
// every index by a normal deviate (or a number of "random.prn") of equal rank.
#pragma once

namespace stand {

// x[0..n-1] = standard normal deviates (polar method), the generator set to twelve
// words of 12848 on every call, so every call gives the same values. x must hold
// n + 5 values: x[n..n+4] are used as scratch.
void randnorm(int n, double* x);

// idx[0..n-1] = the 1-based positions of a[0..n-1] in ascending order of value;
// a is unchanged. The order of tied values follows the partition rule exactly.
void quicksort(int n, const double* a, int* idx);

// out[0..n-1] = v[0..n-1] in ascending order (-0 before +0); v is unchanged. The
// values a rank receives in a replacement, without the positions an index sort
// keeps, in linear time for values spread over their range.
void sort_values(int n, const double* v, double* out);

// With `idb` = 2 (normal deviates) or 3 ("random.prn"): `dx` replaced rank for rank
// by the replacement values (held in `ax`), then the group and all-series
// chronologies recomputed (robust or arithmetic by `krb`).
void norm_distrib();

}  // namespace stand
