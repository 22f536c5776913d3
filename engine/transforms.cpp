#include "engine/transforms.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "engine/detdata.h"
#include "engine/parallel.h"
#include "engine/series_order.h"
#include "engine/statistics.h"

namespace stand {

namespace {

// One unit in the last place above the double nearest to pi, as the basal areas
// have always been computed with it.
constexpr double basal_pi = 3.1415926535897936;

// Floor applied before the power and the logarithm.
constexpr double power_floor = 0.01;

}  // namespace

void basal() {
    auto& dd = detdata::dd;
    const int nc = series_count();
    for (int i = 1; i <= nc; ++i) {
        double radius = dd.poo == 1 ? dd.pthr(i) : 0.0;
        double area = basal_pi * radius * radius;
        const detdata::RingSpan s = detdata::ring_span(i);
        for (int j = s.p1; j <= s.p2; ++j) {
            radius += dd.x(j);
            const double next = basal_pi * radius * radius;
            dd.tx(j) = next - area;
            area = next;
        }
    }
}

void mndf(const double* x, const int* ok, int n, int& m, double* lvl, double* dif, int code) {
    m = 0;
    for (int i = 1; i <= n - 1; ++i) {
        if (ok[i - 1] == 0 || ok[i] == 0) continue;
        // Code 1: mean of the two values; any other code: the later value.
        const double level = code == 1 ? (x[i - 1] + x[i]) / 2.0 : x[i];
        const double d = std::fabs(x[i] - x[i - 1]);
        if (level > 1e-6 && d > 1e-6) {
            lvl[m] = std::log(level);
            dif[m] = std::log(d);
            ++m;
        }
    }
}

void pearsn(const double* x, const double* y, int n, double& r, double& intercept, double& slope) {
    const Moments m = centred_moments(x, y, n);
    if (m.xx > 0.0 && m.yy > 0.0) {
        r = correlation(m);
        slope = r * std::sqrt(m.yy / m.xx);
    } else {
        // Zero spread in either array: no correlation and a horizontal line.
        r = 0.0;
        slope = 0.0;
    }
    intercept = m.my - slope * m.mx;
}

void trnfrm() {
    auto& dd = detdata::dd;
    const double nan_log = std::log(power_floor);

    // Each series by itself, on the worker threads when their rings lie apart.
    for_each_series([&](int i) {
        // Pairs of one series, kept between series of one thread.
        thread_local std::vector<double> lvl, dif;
        const detdata::RingSpan s = detdata::ring_span(i);
        const int n = s.p2 - s.p1 + 1;
        if (n <= 0) return;
        if (lvl.size() < static_cast<std::size_t>(n)) {
            lvl.resize(static_cast<std::size_t>(n));
            dif.resize(static_cast<std::size_t>(n));
        }
        double* v = &dd.tx(s.p1);
        const int* ok = &dd.xok(s.p1);

        double lo = std::numeric_limits<double>::infinity();
        double hi = -std::numeric_limits<double>::infinity();
        for (int j = 0; j < n; ++j) {
            if (std::isnan(v[j])) continue;
            if (v[j] < lo) lo = v[j];
            if (v[j] > hi) hi = v[j];
        }

        int m = 0;
        mndf(v, ok, n, m, lvl.data(), dif.data(), 2);
        double r = 0.0, intercept = 0.0, slope = 0.0;
        pearsn(lvl.data(), dif.data(), m, r, intercept, slope);
        double p = 1.0 - slope;

        if (p < 0.05) {
            for (int j = 0; j < n; ++j) {
                v[j] = std::isnan(v[j]) ? nan_log : std::log(v[j] < power_floor ? power_floor : v[j]);
            }
        } else {
            if (std::isnan(p) || p > 1.0) p = 1.0;
            const double nan_pow = std::pow(power_floor, p);
            for (int j = 0; j < n; ++j) {
                v[j] = std::isnan(v[j]) ? nan_pow : std::pow(v[j] < power_floor ? power_floor : v[j], p);
            }
        }

        // Back to the series' own range.
        double lo2 = std::numeric_limits<double>::infinity();
        double hi2 = -std::numeric_limits<double>::infinity();
        for (int j = 0; j < n; ++j) {
            if (v[j] < lo2) lo2 = v[j];
            if (v[j] > hi2) hi2 = v[j];
        }
        if (!(lo <= hi)) return;  // no value to take the range from
        const double range2 = hi2 - lo2;
        if (range2 > 0.0 && std::isfinite(range2)) {
            for (int j = 0; j < n; ++j) v[j] = lo + (v[j] - lo2) * (hi - lo) / range2;
        } else {
            // All transformed values equal: the series lies at its minimum.
            for (int j = 0; j < n; ++j) v[j] = lo;
        }
    });
}

}  // namespace stand
