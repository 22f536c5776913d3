// The Pearson correlation of two sets of values, as the library's band routines
// take the lag-1 autocorrelation of a chronology.
#pragma once

#include "engine/statistics.h"

namespace stand {

// r = the Pearson correlation of x[0..n-1] and y[0..n-1]: the means, then the sums
// of squared and cross deviations about them. No value (n <= 0) or no spread in
// either set gives r = 0.
inline void cov(const double* x, const double* y, int n, double& r) {
    r = n > 0 ? correlation(centred_moments(x, y, n)) : 0.0;
}

}  // namespace stand
