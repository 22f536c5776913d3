#include "engine/splines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/double_pairs.h"

namespace stand {

namespace {

constexpr double two_pi = 2.0 * 3.14159265358979323846;

// The stiffness term of a period.
double stiffness(int period) {
    const double theta = two_pi / static_cast<double>(period);
    const double ct = std::cos(theta);
    return 2.0 * (ct - 1.0) * (ct - 1.0) / (ct + 2.0);
}

// The band factor of the spline's system, 1-based point indices 2..: the diagonal
// r (held as its inverse) and the two entries l1, l2 below it. Entry i depends only
// on the stiffness terms of points 2..i, not on the number of points, so the
// factor of a constant period serves every series length up to the longest seen.
struct Band {
    std::vector<double> l1, l2, r;
    int upto = 1;  // entries 2..upto are worked out
    void reserve(int n) {
        const auto size = static_cast<std::size_t>(n) + 2;
        if (r.size() < size) {
            l1.resize(size);
            l2.resize(size);
            r.resize(size);
        }
        for (int k : {0, 1}) l1[static_cast<std::size_t>(k)] = l2[static_cast<std::size_t>(k)] = r[static_cast<std::size_t>(k)] = 0.0;
    }
    // Works out entry i from entries i-1 and i-2 with the stiffness term c of point i.
    void extend(int i, double c) {
        double* pl1 = l1.data();
        double* pl2 = l2.data();
        double* pr = r.data();
        const double b2 = i >= 4 ? pr[i - 2] : 0.0;
        const double b1 = i >= 3 ? pr[i - 1] * ((c - 4.0) - pl1[i - 1] * b2) : 0.0;
        pl2[i] = b2;
        pl1[i] = b1;
        pr[i] = 1.0 / std::sqrt(6.0 + 4.0 * c - b2 * b2 - b1 * b1);
        upto = i;
    }
};

// Work arrays of the solver and of the gap routine, one set per thread, kept between
// calls and grown only when a longer series arrives, so repeated smoothing allocates
// nothing and series can be smoothed on several threads at once.
struct SplineWork {
    Band band;                          // the factor of a period that changes along the points
    std::vector<double> z[spline_lanes];  // the substitutions of each series smoothed at once
    double* lane(int k, int n) {
        std::vector<double>& v = z[k];
        const auto size = static_cast<std::size_t>(n) + 2;
        if (v.size() < size) v.resize(size);
        return v.data();
    }
};

SplineWork& solver_work() {
    thread_local SplineWork w;
    return w;
}

// Factors of constant periods, per thread, each grown to the longest series smoothed
// with its period. Repeated smoothing with one period (every series of a detrending,
// every signal-free pass) then only substitutes. Dropped all at once when they hold
// more points than a fixed budget.
struct BandCache {
    static constexpr long budget = 1L << 18;  // points kept over all periods (about 6 MB a thread)
    std::unordered_map<int, Band> bands;
    long points = 0;

    // Before factors of `count` series of n[0..count-1] points are taken: false when
    // so many points are not kept (the caller works them out by itself); otherwise
    // every factor is dropped when a period not held comes and they would not fit.
    bool make_room(int count, const int* n, const int* period) {
        long need = 0;
        bool held = true;
        for (int k = 0; k < count; ++k) {
            need += static_cast<long>(n[k]) + 2;
            held = held && bands.contains(period[k]);
        }
        if (need > budget) return false;
        if (!held && points + need > budget) {
            bands.clear();
            points = 0;
        }
        return true;
    }

    // The factor of `period` worked out up to entry n-1 (after make_room).
    const Band& get(int period, int n) {
        Band& b = bands[period];
        if (b.upto < n - 1) {
            const long before = static_cast<long>(b.r.size());
            b.reserve(n);
            points += static_cast<long>(b.r.size()) - before;
            const double c = stiffness(period);
            for (int i = b.upto + 1; i <= n - 1; ++i) b.extend(i, c);
        }
        return b;
    }
};

BandCache& band_cache() {
    thread_local BandCache c;
    return c;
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

// Forward and back substitution of L series at once: series k, of n[k] >= 3 points,
// from y[k] into out[k] with the factor entries 2..n[k]-1 of band[k]. Each series'
// recursions run as for that series alone, side by side with the others up to the
// shortest one's length. Every input value of a series is read before any of its
// output is written.
template <int L, bool Shared>
void substitute(const int* n, const double* const* y, const Band* const* band, double* const* out) {
    SplineWork& w = solver_work();
    int lo = n[0];
    for (int k = 1; k < L; ++k) lo = std::min(lo, n[k]);
    double* z[L];
    const double *l1[L], *l2[L], *r[L];
    // 1-based point indices; entries 0, 1, n and n+1 hold the zero borders.
    // The last two values of each recursion are carried along rather than read back.
    double z2[L], z1[L];  // z[i - 2], z[i - 1]
    // With Shared, every series has the factor of band[0] (one period).
    for (int k = 0; k < L; ++k) {
        const Band* b = band[Shared ? 0 : k];
        z[k] = w.lane(k, n[k]);
        l1[k] = b->l1.data();
        l2[k] = b->l2.data();
        r[k] = b->r.data();
        z[k][0] = z[k][1] = 0.0;
        z2[k] = z1[k] = 0.0;
    }
    if constexpr (Shared) {
        for (int k = 1; k < L; ++k) {
            l1[k] = l1[0];
            l2[k] = l2[0];
            r[k] = r[0];
        }
    }
    auto forward = [&](int k, int i) {
        const double rhs = y[k][i - 2] - 2.0 * y[k][i - 1] + y[k][i];
        const double zi = r[k][i] * (rhs - l2[k][i] * z2[k] - l1[k][i] * z1[k]);
        z[k][i] = zi;
        z2[k] = z1[k];
        z1[k] = zi;
    };
    for (int i = 2; i <= lo - 1; ++i) {
#pragma GCC unroll 4
        for (int k = 0; k < L; ++k) forward(k, i);
    }
    for (int k = 0; k < L; ++k)
        for (int i = lo; i <= n[k] - 1; ++i) forward(k, i);

    // Back substitution from the top, step j at point n[k]-1-j; the solution u
    // overwrites z (u_1 = u_n = 0 at the borders). The first two steps reach past
    // the top, later ones do not.
    double u2[L], u1[L];  // u[i + 2], u[i + 1]
    auto back = [&](int k, int j, bool top) {
        double* u = z[k];
        const int i = n[k] - 1 - j;
        const double next1 = !top || i + 1 <= n[k] - 1 ? l1[k][i + 1] * u1[k] : 0.0;
        const double next2 = !top || i + 2 <= n[k] - 1 ? l2[k][i + 2] * u2[k] : 0.0;
        const double ui = r[k][i] * (u[i] - next1 - next2);
        u[i] = ui;
        u2[k] = u1[k];
        u1[k] = ui;
    };
    for (int k = 0; k < L; ++k) {
        z[k][n[k]] = z[k][n[k] + 1] = 0.0;
        u2[k] = u1[k] = 0.0;
        for (int j = 0; j <= 1 && j <= n[k] - 3; ++j) back(k, j, true);
    }
    for (int j = 2; j <= lo - 3; ++j) {
#pragma GCC unroll 4
        for (int k = 0; k < L; ++k) back(k, j, false);
    }
    for (int k = 0; k < L; ++k)
        for (int j = std::max(2, lo - 2); j <= n[k] - 3; ++j) back(k, j, false);

    // The fits, two points at a time (each point by the same operations as alone).
    for (int k = 0; k < L; ++k) {
        const double* u = z[k];
        const double* yk = y[k];
        double* ok = out[k];
        int i = 1;
        for (; i + 1 <= n[k]; i += 2) {
            const Pair fit = load_pair(yk + i - 1) - (load_pair(u + i - 1) - 2.0 * load_pair(u + i) + load_pair(u + i + 1));
            store_pair(ok + i - 1, fit);
        }
        for (; i <= n[k]; ++i) ok[i - 1] = yk[i - 1] - (u[i - 1] - 2.0 * u[i] + u[i + 1]);
    }
}

// One series (n >= 3).
void substitute(int n, const double* y, const Band& band, double* out) {
    const Band* b = &band;
    substitute<1, true>(&n, &y, &b, &out);
}

// substitute of m (1 .. spline_lanes) series.
template <bool Shared>
void run_lanes(int m, const int* n, const double* const* y, const Band* const* band, double* const* out) {
    switch (m) {
    case 1:
        substitute<1, true>(n, y, band, out);
        break;
    case 2:
        substitute<2, Shared>(n, y, band, out);
        break;
    case 3:
        substitute<3, Shared>(n, y, band, out);
        break;
    case 4:
        substitute<4, Shared>(n, y, band, out);
        break;
    default:
        break;
    }
}

// Copies y for n <= 2 (nothing to smooth); true when that settled the call.
bool too_short(int n, const double* y, double* out) {
    if (n > 2) return false;
    for (int i = 0; i < n; ++i) out[i] = y[i];
    return true;
}

// splinet's work; the period array is the callers' fallback for a series longer
// than the cache keeps.
void smooth_constant(int n, const double* y, int period, double* out, std::vector<int>& periods) {
    if (too_short(n, y, out)) return;
    BandCache& cache = band_cache();
    if (cache.make_room(1, &n, &period)) {
        substitute(n, y, cache.get(period, n), out);
    } else {
        splinec(n, y, constant_periods(periods, n, period), out);
    }
}

}  // namespace

void splinec(int n, const double* y, const int* s, double* out) {
    if (too_short(n, y, out)) return;
    SplineWork& w = solver_work();
    w.band.reserve(n);
    // The stiffness term depends on the period alone: worked out again only where the
    // period changes (once for a constant period).
    int last_period = 0;
    double last_c = 0.0;
    for (int i = 2; i <= n - 1; ++i) {
        if (i == 2 || s[i - 2] != last_period) {
            last_period = s[i - 2];
            last_c = stiffness(last_period);
        }
        w.band.extend(i, last_c);
    }
    substitute(n, y, w.band, out);
}

void splinet(int n, const double* y, int period, double* out) {
    thread_local std::vector<int> periods;
    if (n <= 0) return;
    smooth_constant(n, y, period, out, periods);
}

void splinet_lanes(int count, const int* n, const double* const* y, const int* period, double* const* out) {
    // The series long enough to smooth, taken together when their factors are kept.
    int idx[spline_lanes];
    int m = 0;
    for (int k = 0; k < count && k < spline_lanes; ++k) {
        if (n[k] > 2) {
            idx[m++] = k;
        } else {
            splinet(n[k], y[k], period[k], out[k]);
        }
    }
    int ns[spline_lanes], ps[spline_lanes];
    const double* ys[spline_lanes];
    double* outs[spline_lanes];
    const Band* bands[spline_lanes];
    for (int j = 0; j < m; ++j) {
        ns[j] = n[idx[j]];
        ps[j] = period[idx[j]];
        ys[j] = y[idx[j]];
        outs[j] = out[idx[j]];
    }
    BandCache& cache = band_cache();
    if (!cache.make_room(m, ns, ps)) {
        for (int j = 0; j < m; ++j) splinet(ns[j], ys[j], ps[j], outs[j]);
        return;
    }
    for (int j = 0; j < m; ++j) bands[j] = &cache.get(ps[j], ns[j]);
    bool shared = true;
    for (int j = 1; j < m; ++j) shared = shared && bands[j] == bands[0];
    if (shared) {
        run_lanes<true>(m, ns, ys, bands, outs);
    } else {
        run_lanes<false>(m, ns, ys, bands, outs);
    }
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
        smooth_constant(m, w.values.data(), period, out, w.periods);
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
