#include "engine/splines.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace stand {

namespace {

// Work arrays of the solver and of the gap routine, one set per thread, kept between
// calls and grown only when a longer series arrives, so repeated smoothing allocates
// nothing and series can be smoothed on several threads at once.
struct SplineWork {
    std::vector<double> c, l1, l2, r, z;
    void reserve(int n) {
        const auto size = static_cast<std::size_t>(n) + 2;
        if (c.size() < size) {
            c.resize(size);
            l1.resize(size);
            l2.resize(size);
            r.resize(size);
            z.resize(size);
        }
    }
};

SplineWork& solver_work() {
    thread_local SplineWork w;
    return w;
}

struct GapWork {
    std::vector<double> values;
    std::vector<int> periods;
};

GapWork& gap_work() {
    thread_local GapWork w;
    return w;
}

// Period array with entries 1..n-2 equal to one period.
const int* constant_periods(std::vector<int>& periods, int n, int period) {
    const std::size_t size = n > 2 ? static_cast<std::size_t>(n - 2) : 1;
    if (periods.size() < size) periods.resize(size);
    for (std::size_t j = 0; j < size; ++j) periods[j] = period;
    return periods.data();
}

}  // namespace

void splinec(int n, const double* y, const int* s, double* out) {
    if (n <= 0) return;
    if (n <= 2) {
        for (int i = 0; i < n; ++i) out[i] = y[i];
        return;
    }
    SplineWork& w = solver_work();
    w.reserve(n);
    // 1-based point indices; entries 0, 1, n and n+1 hold the zero borders.
    double* c = w.c.data();
    double* l1 = w.l1.data();
    double* l2 = w.l2.data();
    double* r = w.r.data();
    double* z = w.z.data();
    const double two_pi = 2.0 * 3.14159265358979323846;
    for (int k : {0, 1, n, n + 1}) {
        l1[k] = 0.0;
        l2[k] = 0.0;
        r[k] = 0.0;
        z[k] = 0.0;
    }

    // Factorisation and forward substitution in one pass over the interior points.
    // Every input value is read here, before any output is written.
    // The stiffness term depends on the period alone: worked out again only where the
    // period changes (once for a constant period).
    int last_period = 0;
    double last_c = 0.0;
    for (int i = 2; i <= n - 1; ++i) {
        if (i == 2 || s[i - 2] != last_period) {
            last_period = s[i - 2];
            const double theta = two_pi / static_cast<double>(last_period);
            const double ct = std::cos(theta);
            last_c = 2.0 * (ct - 1.0) * (ct - 1.0) / (ct + 2.0);
        }
        c[i] = last_c;
        const double b2 = i >= 4 ? r[i - 2] : 0.0;
        const double b1 = i >= 3 ? r[i - 1] * ((c[i] - 4.0) - l1[i - 1] * b2) : 0.0;
        l2[i] = b2;
        l1[i] = b1;
        r[i] = 1.0 / std::sqrt(6.0 + 4.0 * c[i] - b2 * b2 - b1 * b1);
        const double rhs = y[i - 2] - 2.0 * y[i - 1] + y[i];
        z[i] = r[i] * (rhs - b2 * z[i - 2] - b1 * z[i - 1]);
    }

    // Back substitution; the solution u overwrites z (u_1 = u_n = 0 at the borders).
    double* u = z;
    u[n] = 0.0;
    u[n + 1] = 0.0;
    for (int i = n - 1; i >= 2; --i) {
        const double next1 = i + 1 <= n - 1 ? l1[i + 1] * u[i + 1] : 0.0;
        const double next2 = i + 2 <= n - 1 ? l2[i + 2] * u[i + 2] : 0.0;
        u[i] = r[i] * (z[i] - next1 - next2);
    }
    u[0] = 0.0;
    u[1] = 0.0;

    for (int i = 1; i <= n; ++i) {
        out[i - 1] = y[i - 1] - (u[i - 1] - 2.0 * u[i] + u[i + 1]);
    }
}

void splinet(int n, const double* y, int period, double* out) {
    thread_local std::vector<int> periods;
    splinec(n, y, constant_periods(periods, n, period), out);
}

namespace {

// The work of `spline_miss`; a period of 0 keeps the present values as their fits.
void fit_present(int n, const double* y, int period, double* out, const int* ok, bool smooth) {
    if (n <= 0) return;
    GapWork& w = gap_work();
    if (w.values.size() < static_cast<std::size_t>(n)) w.values.resize(static_cast<std::size_t>(n));

    // Present values closed up into consecutive points.
    int m = 0;
    int last = 0;
    for (int i = 1; i <= n; ++i) {
        if (ok[i - 1] != 0) {
            w.values[static_cast<std::size_t>(m)] = y[i - 1];
            ++m;
            last = i;
        }
    }
    if (m == 0) {
        // Nothing to fit: the values are passed through unchanged.
        for (int i = 0; i < n; ++i) out[i] = y[i];
        return;
    }

    if (smooth) {
        splinec(m, w.values.data(), constant_periods(w.periods, m, period), out);
    } else {
        for (int k = 0; k < m; ++k) out[k] = w.values[static_cast<std::size_t>(k)];
    }

    // Spread the fits back from the top: fit k goes to the k-th present point, a
    // missing point takes the fit of the point after it. Reading fit k never
    // meets a place already written, since k <= i.
    const double last_fit = out[m - 1];
    int k = m;
    for (int i = last; i >= 2; --i) {
        if (ok[i - 1] != 0) {
            out[i - 1] = out[k - 1];
            --k;
        } else {
            out[i - 1] = out[i];
        }
    }
    for (int i = last + 1; i <= n; ++i) out[i - 1] = last_fit;
}

}  // namespace

void spline_miss(int n, const double* y, int period, double* out, const int* ok) {
    fit_present(n, y, period, out, ok, true);
}

int smoothing_period(double length) {
    if (std::isnan(length)) return 0;
    const double a = std::trunc(std::fabs(length));
    constexpr double top = std::numeric_limits<int>::max();
    return a >= top ? std::numeric_limits<int>::max() : static_cast<int>(a);
}

void splinet_length(int n, const double* y, double length, double* out) {
    const int period = smoothing_period(length);
    if (period != 0) {
        splinet(n, y, period, out);
    } else {
        for (int i = 0; i < n; ++i) out[i] = y[i];
    }
}

void spline_miss_length(int n, const double* y, double length, double* out, const int* ok) {
    const int period = smoothing_period(length);
    fit_present(n, y, period, out, ok, period != 0);
}

}  // namespace stand
