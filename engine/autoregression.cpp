#include "engine/autoregression.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/chronology_means.h"
#include "engine/detdata.h"
#include "engine/parallel.h"

namespace stand {

namespace {

// Order held in entry 12 of a coefficient record, rounded; a value outside
// 0..10 (or not a number) is read as the nearest valid order.
int record_order(const double* coef) {
    const double v = coef[ar_coef_size - 1];
    if (!(v > 0.0)) return 0;
    if (v >= static_cast<double>(ar_max_order)) return ar_max_order;
    return static_cast<int>(std::lround(v));
}

// Mean of the flagged values; 0 when none is flagged.
double flagged_mean(const double* x, const int* ok, int n) {
    double sum = 0.0;
    int count = 0;
    for (int j = 0; j < n; ++j) {
        if (ok[j] != 0) {
            sum += x[j];
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

// Work array of the filters: w(1..p+n) with room for a backcast that looks past
// the end of a series shorter than its order (those places hold 0). w(c) is
// element c; kept between calls.
double* filter_start(const double* x, const int* ok, int n, int p, const double* phi, double mean) {
    static std::vector<double> w;
    const auto size = static_cast<std::size_t>(2 * p + std::max(n, p) + 1);
    if (w.size() < size) w.resize(size);
    std::fill(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(size), 0.0);
    for (int j = 1; j <= n; ++j) w[static_cast<std::size_t>(p + j)] = ok[j - 1] != 0 ? x[j - 1] - mean : 0.0;
    // Backcast the p values before the first point.
    for (int c = p; c >= 1; --c) {
        double s = 0.0;
        for (int i = 1; i <= p; ++i) s += phi[i - 1] * w[static_cast<std::size_t>(c + i)];
        w[static_cast<std::size_t>(c)] = s;
    }
    return w.data();
}

// sum over i = 1..p of phi_i w(at - i): the model's prediction at place `at`.
double predicted(const double* phi, const double* w, int p, int at) {
    double s = 0.0;
    for (int i = 1; i <= p; ++i) s += phi[i - 1] * w[at - i];
    return s;
}

}  // namespace

void memcof(const double* x, const int* ok, int n, int m, double* coef) {
    static std::vector<double> f;
    static std::vector<double> b;
    // The record holds orders 0..10 only.
    int order = m - 1;
    if (order < 0) order = 0;
    if (order > ar_max_order) order = ar_max_order;

    const double mean = flagged_mean(x, ok, n);
    const int nw = n > 1 ? n - 1 : 0;
    if (f.size() < static_cast<std::size_t>(nw) + 1) {
        f.resize(static_cast<std::size_t>(nw) + 1);
        b.resize(static_cast<std::size_t>(nw) + 1);
    }
    // f(j) = x(j), b(j) = x(j + 1) with the mean taken from the flagged values
    // (element j - 1 holds position j).
    auto centred = [&](int j) { return ok[j - 1] != 0 ? x[j - 1] - mean : x[j - 1]; };
    for (int j = 1; j <= nw; ++j) {
        f[static_cast<std::size_t>(j - 1)] = centred(j);
        b[static_cast<std::size_t>(j - 1)] = centred(j + 1);
    }

    double phi[ar_max_order + 1] = {};
    double prev[ar_max_order + 1] = {};
    for (int k = 1; k <= order; ++k) {
        double num = 0.0;
        double den = 0.0;
        for (int j = 0; j < n - k; ++j) {
            const double fj = f[static_cast<std::size_t>(j)];
            const double bj = b[static_cast<std::size_t>(j)];
            num += fj * bj;
            den += fj * fj + bj * bj;
        }
        // No variation left (constant or too short series): no further correlation.
        const double pk = den != 0.0 ? 2.0 * num / den : 0.0;
        phi[k] = pk;
        for (int d = 1; d <= k - 1; ++d) phi[d] = prev[d] - pk * prev[k - d];
        for (int d = 1; d <= k; ++d) prev[d] = phi[d];
        for (int j = 1; j <= n - k - 1; ++j) {
            if (ok[j - 1] == 0 || ok[j] == 0) continue;
            const auto jj = static_cast<std::size_t>(j - 1);
            f[jj] = f[jj] - pk * b[jj];
            b[jj] = b[jj + 1] - pk * f[jj + 1];
        }
    }
    for (int i = 0; i < ar_coef_size; ++i) coef[i] = 0.0;
    for (int d = 1; d <= order; ++d) coef[d - 1] = phi[d];
    coef[ar_coef_size - 1] = static_cast<double>(order);
}

void albino(double* x, const int* ok, int n, const double* coef) {
    const int p = record_order(coef);
    const double mean = flagged_mean(x, ok, n);
    const double* w = filter_start(x, ok, n, p, coef, mean);
    for (int j = 1; j <= n; ++j) {
        if (ok[j - 1] == 0) {
            x[j - 1] = 1.0;
            continue;
        }
        x[j - 1] = w[p + j] - predicted(coef, w, p, p + j) + mean;
    }
}

void commie(double* x, const int* ok, int n, const double* coef) {
    const int p = record_order(coef);
    const double mean = flagged_mean(x, ok, n);
    double* w = filter_start(x, ok, n, p, coef, mean);
    for (int j = 1; j <= n; ++j) {
        if (ok[j - 1] == 0) {
            x[j - 1] = 1.0;
            continue;
        }
        w[p + j] += predicted(coef, w, p, p + j);
        x[j - 1] = w[p + j] + mean;
    }
}

void pool(double* coef, int& p) {
    auto& dd = detdata::dd;
    constexpr int lags = ar_max_order + 1;  // lags 0..10 are all the recursion needs

    // Recentre every series and find the span of the rings.
    int first_year = 0;
    int last_year = 0;
    bool any = false;
    for (int i = 1; i <= dd.nc; ++i) {
        const int n = dd.yr(i);
        if (n <= 0) continue;
        const int a0 = dd.ad(i);
        double sum = 0.0;
        for (int j = a0; j < a0 + n; ++j) sum += dd.dx(j);
        const double mean = sum / static_cast<double>(n);
        for (int j = a0; j < a0 + n; ++j) dd.ax(j) = dd.dx(j) - mean;
        const int fy = dd.fy(i);
        const int ly = fy + n - 1;
        if (!any || fy < first_year) first_year = fy;
        if (!any || ly > last_year) last_year = ly;
        any = true;
    }

    // Pooled autocovariance over all ordered pairs of series in one sweep: the sum
    // over pairs (i, j) of ax_i(y) ax_j(y + L), years y in both series with y + L
    // in both, equals the sum over years of lead(L, y) * lag(L, y), where lead
    // adds ax_i(y) and lag adds ax_i(y + L) of every series i holding y and y + L.
    static std::vector<double> lead;
    static std::vector<double> lag;
    const long rows = any ? static_cast<long>(last_year) - first_year + 1 : 0;
    const auto cells = static_cast<std::size_t>(rows) * lags;
    if (lead.size() < cells) {
        lead.resize(cells);
        lag.resize(cells);
    }
    std::fill(lead.begin(), lead.begin() + static_cast<std::ptrdiff_t>(cells), 0.0);
    std::fill(lag.begin(), lag.begin() + static_cast<std::ptrdiff_t>(cells), 0.0);
    for (int i = 1; i <= dd.nc; ++i) {
        const int n = dd.yr(i);
        if (n <= 0) continue;
        const double* a = &dd.ax(dd.ad(i));
        const auto row0 = static_cast<std::size_t>(dd.fy(i) - first_year);
        for (int k = 0; k < n; ++k) {
            double* ld = &lead[(row0 + static_cast<std::size_t>(k)) * lags];
            double* lg = &lag[(row0 + static_cast<std::size_t>(k)) * lags];
            const int top = std::min(lags - 1, n - 1 - k);
            for (int l = 0; l <= top; ++l) {
                ld[l] += a[k];
                lg[l] += a[k + l];
            }
        }
    }
    double r[lags] = {};
    for (std::size_t row = 0; row < static_cast<std::size_t>(rows); ++row) {
        for (int l = 0; l < lags; ++l) r[l] += lead[row * lags + static_cast<std::size_t>(l)] *
                                               lag[row * lags + static_cast<std::size_t>(l)];
    }

    // Levinson-Durbin recursion with Akaike's criterion per order.
    const double years = static_cast<double>(dd.xyr);
    double phi[lags][lags] = {};
    double aic[lags] = {};
    aic[0] = years * std::log(r[0]) + 2.0;
    phi[1][1] = r[1] / r[0];
    for (int k = 1; k <= ar_max_order; ++k) {
        double v = r[0];
        for (int m = 1; m <= k; ++m) v -= phi[k][m] * r[m];
        aic[k] = years * std::log(v) + 2.0 * static_cast<double>(k + 1);
        if (k < ar_max_order) {
            double s = r[k + 1];
            for (int d = 1; d <= k; ++d) s -= phi[k][d] * r[k + 1 - d];
            const double next = s / v;
            phi[k + 1][k + 1] = next;
            for (int d = 1; d <= k; ++d) phi[k + 1][d] = phi[k][d] - next * phi[k][k + 1 - d];
        }
    }

    // Lowest criterion, ties to the higher order; once an order above 0 is chosen
    // the first worse order ends the search.
    double best = aic[0];
    p = 0;
    for (int k = 1; k <= ar_max_order; ++k) {
        if (p > 0 && aic[k] > best) break;
        if (aic[k] <= best) {
            best = aic[k];
            p = k;
        }
    }
    for (int i = 0; i < ar_coef_size; ++i) coef[i] = 0.0;
    for (int d = 1; d <= p; ++d) coef[d - 1] = phi[p][d];
    coef[ar_coef_size - 1] = static_cast<double>(p);
}

void armod(int p) {
    auto& dd = detdata::dd;
    double coef[ar_coef_size];
    for (int i = 1; i <= dd.nc; ++i) {
        const int n = dd.yr(i);
        if (n <= 0) continue;
        double* a = &dd.ax(dd.ad(i));
        const int* ok = &dd.xok(dd.ad(i));
        memcof(a, ok, n, p + 1, coef);
        albino(a, ok, n, coef);
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += a[j];
        const double mean = sum / static_cast<double>(n);
        for (int j = 0; j < n; ++j) {
            const double v = a[j] - mean + 1.0;
            a[j] = (v < 0.0 || std::isnan(v)) ? 0.0 : v;
        }
    }
}

void ar_model() {
    auto& dd = detdata::dd;
    if (dd.jrb == 1) {
        for_each_series([](int i) {
            auto& d = detdata::dd;
            const int a0 = d.ad(i);
            for (int j = a0; j < a0 + d.yr(i); ++j) d.ax(j) = d.dx(j);
        });
        return;
    }

    double pooled[ar_coef_size];
    int p = 0;
    pool(pooled, p);
    armod(p);

    if (dd.krb == 2) {
        robust_mean(dd.ax.data());
    } else {
        arith_mean(dd.ax.data());
    }
    const int rows = std::min(dd.xyr, detdata::max_rows);
    for (int r = 1; r <= rows; ++r) {
        if (dd.cok(r, 12) == 0) dd.xcrn(r, 12) = 1.0;
    }

    // The residual chronology: prewhitened with its own model of the pooled order,
    // then, for the ARS chronology, the pooled persistence added back.
    double own[ar_coef_size];
    double* crn = dd.xcrn.col(12);
    const int* ok = dd.cok.col(12);
    memcof(crn, ok, rows, p + 1, own);
    if (record_order(own) > 0) {
        albino(crn, ok, rows, own);
        if (dd.jrb == 3) commie(crn, ok, rows, pooled);
    }
}

}  // namespace stand
