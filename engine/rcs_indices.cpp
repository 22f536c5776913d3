#include "engine/rcs_indices.h"

#include <algorithm>
#include <cmath>

#include "engine/detdata.h"
#include "engine/parallel.h"
#include "engine/series_order.h"
#include "engine/statistics.h"

namespace stand {

using detdata::dd;

namespace {

// `cx` of the rings of series i from column g of the smoothed curves by `trc`.
void curve_values(int i, int g) {
    double* cx = dd.cx.data();
    const double* age = dd.msmo.col(g);
    const double* cls = dd.dsmo.col(g);
    switch (dd.trc) {
    case 1:
        walk_curve_rows(i, false, [&](int p, int a) { cx[p - 1] = age[a - 1]; });
        break;
    case 2:
        walk_curve_rows(i, true, [&](int p, int c) { cx[p - 1] = cls[c - 1]; });
        break;
    case 3:
        walk_curve_rows(i, true, [&](int p, int c) { cx[p - 1] = cls[c - 1]; });
        walk_curve_rows(i, false, [&](int p, int a) { cx[p - 1] = (cx[p - 1] + age[a - 1]) * 0.5; });
        break;
    default:
        break;
    }
}

}  // namespace

void rcs_det_series(int i) {
    const int g = group_of(dd.trm(i));
    curve_values(i, g < 1 ? 1 : g);
}

void rcs_det() { for_each_series(rcs_det_series); }

void tree_ind_series(int i) {
    const double* tx = dd.tx.data();
    const double* cx = dd.cx.data();
    const int* ok = dd.xok.data();
    double* dx = dd.dx.data();
    const detdata::RingSpan s = detdata::ring_span(i);
    for (int p = s.p1; p <= s.p2; ++p) dx[p - 1] = index_ratio(tx[p - 1], cx[p - 1]);
    if (dd.ind != 2) return;

    // Mean and spread of the ratios and of the residuals over the present rings.
    const int o = s.p1 - 1;
    const Moments mo = centred_moments(
        s.p2 - o, [&](int k) { return dx[o + k]; }, [&](int k) { return tx[o + k] - cx[o + k]; },
        [&](int k) { return ok[o + k] != 0; });
    // Fewer than two present rings, or residuals without spread, give no
    // rescaling (0/0, x/0): the ratios stand, which already have the mean and
    // spread the residual indices are scaled to.
    const int np = mo.n;
    if (np < 2) return;
    const double m1 = mo.mx, m2 = mo.my;
    const double s1 = std::sqrt(mo.xx / (np - 1));
    const double s2 = std::sqrt(mo.yy / (np - 1));
    if (!(s2 > 0.0) || !std::isfinite(s1 / s2)) return;
    for (int p = s.p1; p <= s.p2; ++p) {
        const double v = ((tx[p - 1] - cx[p - 1]) - m2) / s2 * s1 + m1;
        dx[p - 1] = v < 1e-9 ? 1e-9 : v;
    }
}

void tree_ind() { for_each_series(tree_ind_series); }

void single_mean() {
    const double* tx = dd.tx.data();
    const double* cx = dd.cx.data();
    const int* ok = dd.xok.data();
    for_each_series([&](int i) {
        curve_values(i, 12);
        const detdata::RingSpan s = detdata::ring_span(i);
        int np = 0;
        double sum = 0.0;
        for (int p = s.p1; p <= s.p2; ++p) {
            if (ok[p - 1] == 0) continue;
            ++np;
            sum += index_ratio(tx[p - 1], cx[p - 1]);
        }
        // Without a present ring the mean ratio is undefined; 1.0 is the neutral index.
        dd.bfdx(i) = np > 0 ? sum / np : 1.0;
    });
}

void rcs_single_series(int i) {
    const int* ok = dd.xok.data();
    double* dx = dd.dx.data();
    const detdata::RingSpan s = detdata::ring_span(i);
    if (s.p2 < s.p1) return;
    int np = 0;
    double sum = 0.0;
    for (int p = s.p1; p <= s.p2; ++p) {
        if (ok[p - 1] == 0) continue;
        ++np;
        sum += dx[p - 1];
    }
    // No present ring or an index sum of 0: nothing to scale to, the indices stand.
    const double c_bfdx = np * dd.bfdx(i);
    if (np == 0 || !std::isfinite(c_bfdx / sum)) return;
    for (int p = s.p1; p <= s.p2; ++p) dx[p - 1] = c_bfdx * dx[p - 1] / sum;
}

void rcs_single() { for_each_series(rcs_single_series); }

}  // namespace stand
