// RBar, variance stabilisation of the all-series chronology, and the correlation
// of two series over their jointly flagged positions.
#include "engine/rbar.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/detdata.h"
#include "engine/parallel.h"
#include "engine/splines.h"
#include "engine/statistics.h"

namespace stand {

namespace {

using detdata::dd;
using detdata::max_rings;
using detdata::max_rows;

constexpr int min_overlap = 21;  // common years a pair needs
constexpr double min_rbar = 1e-9;

// Whether series i lies wholly inside the ring arrays (a damaged table is skipped
// rather than read past).
bool series_in_rings(int i) {
    const int ad = dd.ad(i);
    const int yr = dd.yr(i);
    return ad >= 1 && yr >= 1 && yr <= max_rings - ad + 1;
}

// Steps of the variance stabilisation on `xcrn`(1..`xyr`,12) with RBar R: the
// rows with data are scaled about their mean by the square root of their effective
// sample size, the rows without data set to 1.0, and the whole column brought back
// to the mean and spread it had over its rows with data. Degenerate columns (fewer
// than two rows with data, no spread) are left as they are.
void stabilise(double rb) {
    static std::vector<double> stab(max_rows + 1);  // stabilised value per row
    const int nrow = detdata::rows_in_use();
    double* c = dd.xcrn.col(12);  // c[r - 1] is row r
    const int* cok = dd.cok.col(12);
    const int* num = dd.xnum.col(12);

    const Moments before = centred_moments(c, nullptr, nrow, cok);
    const int k = before.n;
    if (k < 2) return;
    const double m = before.mx;
    const double s = std::sqrt(before.xx / (k - 1));
    if (!(s > 0.0) || !std::isfinite(s)) return;

    // The stabilised values, first without touching the column, so that a
    // degenerate result leaves it unchanged.
    for (int r = 0; r < nrow; ++r) {
        double v = 1.0;
        if (cok[r] != 0) {
            const double n = num[r];
            const double neff = n / (rb * (n - 1.0) + 1.0);  // effective sample size
            v = m + std::sqrt(neff) * (c[r] - m);
        }
        stab[static_cast<std::size_t>(r)] = v;
    }
    const Moments after = centred_moments(stab.data(), nullptr, nrow, cok);
    const double m2 = after.mx;
    const double s2 = std::sqrt(after.xx / (k - 1));
    if (!(s2 > 0.0) || !std::isfinite(s2) || !std::isfinite(m2)) return;
    for (int r = 0; r < nrow; ++r) c[r] = m + s * (stab[static_cast<std::size_t>(r)] - m2) / s2;
}

}  // namespace

void rbar(const double* v, double& r, double& sd) {
    r = 0.0;
    sd = 0.0;
    const int nc = detdata::series_count();
    if (nc < 2) return;

    // Running sums of v within each series, so that a pair's means over its
    // common years come without a pass of their own: pre[p] is the sum of the
    // series' values before ring position p + 1, tot(i) the sum of the whole series.
    static std::vector<double> pre, tot;
    if (pre.empty()) {
        pre.assign(max_rings, 0.0);
        tot.assign(detdata::max_series + 1, 0.0);
    }
    for_each_series([&](int i) {
        if (!series_in_rings(i)) return;
        const int p0 = dd.ad(i) - 1;
        double acc = 0.0;
        for (int k = 0; k < dd.yr(i); ++k) {
            pre[static_cast<std::size_t>(p0 + k)] = acc;
            acc += v[p0 + k];
        }
        tot[static_cast<std::size_t>(i)] = acc;
    });
    // Sum of n values of series i from 0-based ring position p.
    auto window_sum = [&](int i, int p, int n) {
        const int end = p + n;
        const double upto = end == dd.ad(i) - 1 + dd.yr(i) ? tot[static_cast<std::size_t>(i)]
                                                           : pre[static_cast<std::size_t>(end)];
        return upto - pre[static_cast<std::size_t>(p)];
    };

    // The correlations of the pairs of a chunk of first series are worked out on the
    // worker threads, each first series' list by itself; they are summed afterwards
    // in the pairs' order, so the sums are those of one pass over the pairs.
    constexpr int chunk = 256;
    static std::vector<std::vector<double>> corr(chunk);
    double sumc = 0.0, sumc2 = 0.0;
    long count = 0;
    for (int a0 = 1; a0 < nc; a0 += chunk) {
        const int a1 = std::min(a0 + chunk - 1, nc - 1);
        for_each_item(a0, a1, 4, [&](int a) {
            std::vector<double>& list = corr[static_cast<std::size_t>(a - a0)];
            list.clear();
            if (!series_in_rings(a)) return;
            const int fa = dd.fy(a), la = dd.fy(a) + dd.yr(a) - 1;
            for (int b = a + 1; b <= nc; ++b) {
                if (!series_in_rings(b)) continue;
                const int y1 = std::max(fa, dd.fy(b));
                const int y2 = std::min(la, dd.fy(b) + dd.yr(b) - 1);
                const int n = y2 - y1 + 1;
                if (n < min_overlap) continue;
                // First common ring of each series (0-based ring position).
                const int pa = dd.ad(a) - 1 + (y1 - fa);
                const int pb = dd.ad(b) - 1 + (y1 - dd.fy(b));
                const double* xa = v + pa;
                const double* xb = v + pb;
                const double ma = window_sum(a, pa, n) / n;
                const double mb = window_sum(b, pb, n) / n;
                list.push_back(correlation(interleaved_moments(xa, xb, n, ma, mb)));
            }
        });
        for (int a = a0; a <= a1; ++a) {
            for (const double c : corr[static_cast<std::size_t>(a - a0)]) {
                sumc += c;
                sumc2 += c * c;
                ++count;
            }
        }
    }
    if (count == 0) return;  // no pair: 0, the neutral value of an empty mean
    r = sumc / static_cast<double>(count);
    // One correlation has no spread: sd stays 0 rather than 0/0; a rounding
    // residue below 0 is a spread of 0 as well.
    if (count > 1) {
        const double q = (sumc2 - r * sumc) / static_cast<double>(count - 1);
        sd = q > 0.0 ? std::sqrt(q) : 0.0;
    }
}

void stabvar() {
    double rb = 0.0, sd = 0.0;
    rbar(dd.dx.data(), rb, sd);
    if (dd.xyr < 2 || !(rb >= min_rbar)) return;
    stabilise(rb);
}

void stabvar2(int L) {
    // Per-ring high-frequency residuals; later the first rows hold the chronology's
    // low-frequency part.
    static std::vector<double> res;
    if (res.empty()) res.assign(max_rings, 0.0);
    const double* dx = dd.dx.data();
    for_each_series([&](int i) {
        if (!series_in_rings(i)) return;
        const int p = dd.ad(i) - 1;
        const int n = dd.yr(i);
        double* out = res.data() + p;
        splinet(n, dx + p, L, out);
        for (int k = 0; k < n; ++k) out[k] = dx[p + k] - out[k];
    });
    double rb = 0.0, sd = 0.0;
    rbar(res.data(), rb, sd);

    const int nrow = detdata::rows_in_use();
    if (nrow < 1) return;
    double* c = dd.xcrn.col(12);
    double* low = res.data();
    spline_miss(nrow, c, L, low, dd.cok.col(12));
    // A failed fit of the low frequencies leaves the chronology as it is.
    for (int r = 0; r < nrow; ++r)
        if (!std::isfinite(low[r])) return;
    for (int r = 0; r < nrow; ++r) c[r] -= low[r];
    if (nrow > 1 && rb >= min_rbar) stabilise(rb);
    for (int r = 0; r < nrow; ++r) c[r] += low[r];
}

void covmiss(const double* x, const double* y, const int* ok, int n, double& r, int& flag) {
    flag = 1;
    r = 0.0;
    if (n <= 0) return;
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (ok[i] != 0) ++m;
    if (m < n && m < 5) {
        r = 2.0;
        flag = 0;
        return;
    }
    // Over all positions when every flag is set, else over the flagged ones (the
    // same sums: every position is flagged then).
    r = correlation(centred_moments(x, y, n, ok));
}

}  // namespace stand
