// Centred moments and the Pearson correlation: the means of one or two sets of
// values, their sums of squares and products about those means, and the
// correlation built from them. Every engine routine that needs them takes them
// from here, so the order of the additions, which fixes the last digit of a
// result, is the same wherever the same statistic is taken.
#pragma once

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace stand {

// Positions used, means (0 without a position) and sums about the means.
struct Moments {
    int n = 0;
    double mx = 0.0, my = 0.0;
    double xx = 0.0, yy = 0.0, xy = 0.0;
};

// Moments of x(i) and y(i) over the positions i = 0 .. n-1 where use(i): the values
// summed in index order, divided by their count, then the squares and products of
// the deviations summed in index order. With y = nullptr only x is taken (yy and xy
// stay 0).
template <class X, class Y, class Use>
Moments centred_moments(int n, X&& x, Y&& y, Use&& use) {
    constexpr bool pair = !std::is_same_v<std::decay_t<Y>, std::nullptr_t>;
    Moments m;
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!use(i)) continue;
        ++m.n;
        sx += x(i);
        if constexpr (pair) sy += y(i);
    }
    if (m.n == 0) return m;
    m.mx = sx / m.n;
    if constexpr (pair) m.my = sy / m.n;
    for (int i = 0; i < n; ++i) {
        if (!use(i)) continue;
        const double dx = x(i) - m.mx;
        m.xx += dx * dx;
        if constexpr (pair) {
            const double dy = y(i) - m.my;
            m.yy += dy * dy;
            m.xy += dx * dy;
        }
    }
    return m;
}

// The same over all of x[0..n-1] and y[0..n-1] (y may be nullptr), or over the
// positions whose flag ok[i] is set when ok is given.
inline Moments centred_moments(const double* x, const double* y, int n, const int* ok = nullptr) {
    const auto at_x = [x](int i) { return x[i]; };
    const auto used = [ok](int i) { return ok == nullptr || ok[i] != 0; };
    if (y == nullptr) return centred_moments(n, at_x, nullptr, used);
    return centred_moments(n, at_x, [y](int i) { return y[i]; }, used);
}

// Sums of squares and products of a[0..n-1] and b[0..n-1] about given means ma and
// mb (n, mx and my are set to them). Four interleaved partial sums keep the
// pipeline full, for the innermost loop of RBar over all pairs of series; their
// order is fixed, so results repeat exactly, but differ in the last digits from
// the sums in index order above.
inline Moments interleaved_moments(const double* a, const double* b, int n, double ma, double mb) {
    double ab[4] = {0.0, 0.0, 0.0, 0.0}, aa[4] = {0.0, 0.0, 0.0, 0.0}, bb[4] = {0.0, 0.0, 0.0, 0.0};
    int t = 0;
    for (; t + 4 <= n; t += 4) {
        for (int q = 0; q < 4; ++q) {
            const double da = a[t + q] - ma;
            const double db = b[t + q] - mb;
            ab[q] += da * db;
            aa[q] += da * da;
            bb[q] += db * db;
        }
    }
    for (; t < n; ++t) {
        const double da = a[t] - ma;
        const double db = b[t] - mb;
        ab[0] += da * db;
        aa[0] += da * da;
        bb[0] += db * db;
    }
    Moments m;
    m.n = n;
    m.mx = ma;
    m.my = mb;
    m.xy = (ab[0] + ab[1]) + (ab[2] + ab[3]);
    m.xx = (aa[0] + aa[1]) + (aa[2] + aa[3]);
    m.yy = (bb[0] + bb[1]) + (bb[2] + bb[3]);
    return m;
}

// Pearson correlation xy / sqrt(xx yy); 0 where a spread is zero or undefined (a
// constant series correlates with nothing).
inline double correlation(const Moments& m) {
    const double den = std::sqrt(m.xx * m.yy);
    if (!(den > 0.0)) return 0.0;
    return m.xy / den;
}

}  // namespace stand
