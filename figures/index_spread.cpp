#include "figures/index_spread.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/detdata.h"
#include "engine/normal_deviates.h"
#include "engine/parallel.h"
#include "engine/series_order.h"
#include "plotkit/plotkit.h"

namespace figures {

using detdata::dd;

void year_sums(const double* v, int first_year, int rows, double* sum, double* sumsq, int* count) {
    const int ns = stand::series_count();
    const int* ok = dd.xok.data();
    // Each row's sums over the series in series order; blocks of rows on the
    // worker threads, each block taking from every series only the rings of its rows.
    constexpr int row_grain = 64;
    stand::for_blocks(1, rows, row_grain, [&](int lo, int hi) {
        for (int t = 1; t <= ns; ++t) {
            const long p0 = std::max(static_cast<long>(dd.ad(t)), 1L);  // its first ring, on row `row0`
            const long p2 = std::min(static_cast<long>(dd.ad(t)) + dd.yr(t) - 1, static_cast<long>(detdata::max_rings));
            const long row0 = static_cast<long>(dd.fy(t)) - first_year + 1;
            const long from = p0 + std::max(0L, lo - row0);
            const long to = std::min(p2, p0 + (hi - row0));
            for (long p = from; p <= to; ++p) {
                if (ok[p - 1] == 0) continue;
                const long row = row0 + (p - p0);
                const double x = v[p - 1];
                sum[row - 1] += x;
                sumsq[row - 1] += x * x;
                if (count != nullptr) ++count[row - 1];
            }
        }
    });
}

int first_deep_row(int n, const int* count) {
    for (int k = 1; k <= n; ++k)
        if (count[k - 1] > spread_min_count) return k;
    return std::max(n, 0) + 1;
}

void year_mean_sdev(int m, const double* sum, const double* sumsq, const int* count, double empty_mean,
                    double* mean, double* sdev) {
    for (int k = 0; k < m; ++k) {
        const double s1 = sum[k];
        const double s2 = sumsq[k];
        const int c = count[k];
        // A year with one value has no spread, and one without values the neutral
        // mean; the division by c - 1 would give infinity or the root of a negative.
        if (c < 2) {
            mean[k] = c == 1 ? s1 : empty_mean;
            sdev[k] = 0.0;
            continue;
        }
        const double mk = s1 / c;
        double d = s2 - mk * s1;
        if (!(d >= 0.001)) d = 0.001;
        mean[k] = mk;
        sdev[k] = std::sqrt(d / (c - 1));
    }
}

void sort_on_key(int m, const double* key, const double* v, double* out) {
    if (m < 1) return;
    // Work arrays of the rows' size: the series tables hold 6000 entries, fewer
    // than a slot's rows, and keep the series key and order.
    static std::vector<double> keys;
    static std::vector<int> order;
    keys.assign(key, key + m);
    order.resize(static_cast<std::size_t>(m));
    stand::pair_sort(m, keys.data(), order.data());
    for (int i = 0; i < m; ++i) out[i] = v[order[static_cast<std::size_t>(i)] - 1];
}

int index_spread() {
    const int n = std::clamp(dd.cyr(1), 0, detdata::max_rows);
    double* mean = dd.crn.col(2);
    double* sum = dd.crn.col(3);
    double* sumsq = dd.crn.col(4);
    int* count = dd.num.col(2);
    for (int s = 2; s <= 8; ++s) std::fill(dd.crn.col(s), dd.crn.col(s) + n, 0.0);
    std::fill(count, count + n, 0);
    year_sums(dd.dx.data(), dd.cfy(1), n, sum, sumsq, count);

    const int f = first_deep_row(n, count);
    const int m = n - f + 1;
    if (f > 1) {
        for (int s = 1; s <= 4; ++s) std::copy(dd.crn.col(s) + f - 1, dd.crn.col(s) + n, dd.crn.col(s));
        std::copy(count + f - 1, count + n, count);
        // Slot 1's counts and flags move with its values: left in place, every row
        // would carry the counts of a year f - 1 years earlier into a saved slot.
        std::copy(dd.num.col(1) + f - 1, dd.num.col(1) + n, dd.num.col(1));
        std::copy(dd.okc.col(1) + f - 1, dd.okc.col(1) + n, dd.okc.col(1));
    }
    dd.cfy(1) += f - 1;
    dd.cyr(1) = m;

    year_mean_sdev(m, sum, sumsq, count, 1.0, mean, sum);
    sort_on_key(m, mean, dd.crn.col(3), dd.crn.col(4));
    return m;
}

void equal_rank_values(int n, const double* v, const double* repl, double* out) {
    if (n < 1) return;
    // The rank order of the values and the replacements in ascending order, kept
    // between calls: the i-th smallest value receives the i-th smallest replacement.
    static std::vector<int> by_value;
    static std::vector<double> sorted;
    by_value.resize(static_cast<std::size_t>(n));
    sorted.resize(static_cast<std::size_t>(n));
    stand::sort_values(n, repl, sorted.data());
    stand::quicksort(n, v, by_value.data());
    // The order is a permutation of 1..n: every value position is written once, so
    // blocks of ranks can go on the worker threads.
    constexpr int rank_grain = 1 << 16;
    stand::for_blocks(0, n - 1, rank_grain, [&](int lo, int hi) {
        for (int i = lo; i <= hi; ++i)
            out[by_value[static_cast<std::size_t>(i)] - 1] = sorted[static_cast<std::size_t>(i)];
    });
}

const double* spread_years() {
    static std::vector<double> years(detdata::max_rows);
    const int n = std::clamp(dd.cyr(1), 0, detdata::max_rows);
    for (int k = 0; k < n; ++k) years[static_cast<std::size_t>(k)] = static_cast<double>(dd.cfy(1)) + k;
    return years.data();
}

void year_bars(int n, int first_year, const double* v, double base) {
    for (int i = 0; i < n; ++i) {
        const double year = static_cast<double>(first_year) + i;
        plotkit::rline(year, base, year, v[i]);
    }
}

}  // namespace figures
