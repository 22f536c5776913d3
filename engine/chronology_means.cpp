// Chronology means: arithmetic and biweight means per year of the per-ring values
// of all series or of one RCS group, with their spread, into the working chronology.
#include "engine/chronology_means.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/parallel.h"
#include "engine/series_order.h"
#include "support/program_stop.h"

namespace stand {

namespace {

using detdata::dd;
using detdata::group_cols;
using detdata::max_rings;
using detdata::max_rows;
using detdata::rows_in_use;

// The rings of series i that fall on rows r1..r2 of the working chronology, as
// ring positions p1..p2 and the row of p1. Clipped to the ring arrays, so a
// damaged series table never reaches past them. Empty when p1 > p2.
struct RingRows {
    int p1 = 1, p2 = 0, row1 = 1;
};

RingRows ring_rows(int i, int r1, int r2) {
    RingRows s;
    const detdata::RingSpan span = detdata::ring_span(i);
    const long shift = detdata::chronology_row(i, 0);  // row of position p: p + shift
    const long p1 = std::max(static_cast<long>(span.p1), r1 - shift);
    const long p2 = std::min(static_cast<long>(span.p2), r2 - shift);
    if (p1 > p2) return s;
    s.p1 = static_cast<int>(p1);
    s.p2 = static_cast<int>(p2);
    s.row1 = static_cast<int>(p1 + shift);
    return s;
}

// Adds v and v^2 of every present ring of the series into column `col` of
// `xcrn` and `xcsd` (the running sums of the arithmetic means).
void add_series(int i, const double* v, int col) {
    const RingRows s = ring_rows(i, 1, max_rows);
    double* sum = dd.xcrn.col(col);  // sum[r - 1] is row r
    double* sq = dd.xcsd.col(col);
    const int* ok = dd.xok.data();
    int r = s.row1;
    for (int p = s.p1; p <= s.p2; ++p, ++r) {
        if (ok[p - 1] == 0) continue;
        const double x = v[p - 1];
        sum[r - 1] += x;
        sq[r - 1] += x * x;
    }
}

// Turns the sums of column `col` into the mean and the standard deviation across
// series (four or more series; the variance floored at 0.001).
void finish_arith_column(int col) {
    const int nrow = rows_in_use();
    double* mean = dd.xcrn.col(col);  // mean[r - 1] is row r
    double* sd = dd.xcsd.col(col);
    const int* num = dd.xnum.col(col);
    const int* cok = dd.cok.col(col);
    for (int k = 0; k < nrow; ++k) {
        const double s = mean[k];
        const int n = num[k];
        if (cok[k] != 0 && n > 0) mean[k] = s / n;
        if (n > 3) {
            double q = sd[k] - mean[k] * s;
            if (std::isnan(q) || q < 0.001) q = 0.001;
            sd[k] = std::sqrt(q / (n - 1));
        } else {
            sd[k] = 0.0;
        }
    }
}

// Values per row for the biweight means, gathered in one sweep over the rings:
// the values of row r are vals[start[r] .. start[r + 1] - 1], in series order.
// Sized once to the store's capacities.
struct RowValues {
    std::vector<int> start, next;
    std::vector<double> vals;

    void ensure() {
        if (vals.empty()) {
            start.assign(max_rows + 2, 0);
            next.assign(max_rows + 2, 0);
            vals.assign(max_rings, 0.0);
        }
    }

    // Gathers v of the present rings on rows r1..r2 of the series with trm = group
    // (every series when group is 0).
    void gather(const double* v, int group, int r1, int r2) {
        ensure();
        const int ns = series_count();
        const int* ok = dd.xok.data();
        std::fill(start.begin() + r1, start.begin() + r2 + 2, 0);
        for (int i = 1; i <= ns; ++i) {
            if (group != 0 && dd.trm(i) != group) continue;
            const RingRows s = ring_rows(i, r1, r2);
            int r = s.row1;
            for (int p = s.p1; p <= s.p2; ++p, ++r)
                if (ok[p - 1] != 0) ++start[static_cast<std::size_t>(r + 1)];
        }
        start[static_cast<std::size_t>(r1)] = 0;
        for (int r = r1 + 1; r <= r2 + 1; ++r)
            start[static_cast<std::size_t>(r)] += start[static_cast<std::size_t>(r - 1)];
        // Series that share ring positions (a damaged table) can gather more values
        // than there are rings: room for all of them rather than a write past the end.
        const auto total = static_cast<std::size_t>(start[static_cast<std::size_t>(r2 + 1)]);
        if (total > vals.size()) vals.resize(total);
        std::copy(start.begin() + r1, start.begin() + r2 + 1, next.begin() + r1);
        for (int i = 1; i <= ns; ++i) {
            if (group != 0 && dd.trm(i) != group) continue;
            const RingRows s = ring_rows(i, r1, r2);
            int r = s.row1;
            for (int p = s.p1; p <= s.p2; ++p, ++r)
                if (ok[p - 1] != 0) vals[static_cast<std::size_t>(next[static_cast<std::size_t>(r)]++)] = v[p - 1];
        }
    }

    // Biweight mean and standard error of each row r1..r2 into column col.
    void robust_rows(int col, int r1, int r2) {
        for_each_item(r1, r2, 8, [&](int r) {
            const int b = start[static_cast<std::size_t>(r)];
            const int n = start[static_cast<std::size_t>(r + 1)] - b;
            double mean = 1.0;
            double se = 0.0;
            if (n == 1) {
                mean = vals[static_cast<std::size_t>(b)];
            } else if (n > 1) {
                biwgt(vals.data() + b, biweight_c, n, mean, se);
            }
            dd.xcrn(r, col) = mean;
            dd.xcsd(r, col) = se;
        });
    }
};

RowValues& row_values() {
    static RowValues rv;
    return rv;
}

// Scratch for the absolute deviations of `biwgt`, one per thread, grown only when a
// larger sample than any before arrives.
std::vector<double>& deviation_scratch(int n) {
    thread_local std::vector<double> d;
    if (d.size() < static_cast<std::size_t>(n))
        d.resize(std::max<std::size_t>(static_cast<std::size_t>(n), detdata::max_series));
    return d;
}

}  // namespace

void arith_mean(const double* v) {
    std::fill(dd.xcrn.col(12), dd.xcrn.col(12) + max_rows, 0.0);
    std::fill(dd.xcsd.col(12), dd.xcsd.col(12) + max_rows, 0.0);
    const int ns = series_count();
    for (int i = 1; i <= ns; ++i) add_series(i, v, 12);
    finish_arith_column(12);
}

void arith_means() {
    dd.xcrn.fill(0.0);
    dd.xcsd.fill(0.0);
    const int ns = series_count();
    const double* v = dd.dx.data();
    for (int i = 1; i <= ns; ++i) {
        const int g = dd.trm(i);
        if (g >= 1 && g < group_cols) add_series(i, v, g);
    }
    const int ng = detdata::groups_in_use();
    for (int k = 1; k <= ng; ++k) finish_arith_column(k);
}

void robust_mean(const double* v) {
    const int nrow = rows_in_use();
    if (nrow < 1) return;
    RowValues& rv = row_values();
    rv.gather(v, 0, 1, nrow);
    rv.robust_rows(12, 1, nrow);
}

void robust_means() {
    RowValues& rv = row_values();
    const int ng = detdata::groups_in_use();
    for (int k = 1; k <= ng; ++k) {
        const int r1 = std::max(dd.xfa(k), 1);
        const int r2 = std::min(dd.xla(k), max_rows);
        if (r1 > r2) continue;  // a group without series
        rv.gather(dd.dx.data(), k, r1, r2);
        rv.robust_rows(k, r1, r2);
    }
}

void crn_sdev() {
    if (dd.src <= 1 || dd.bfc <= 1) return;
    static std::vector<double> s1(max_rows + 1), s2(max_rows + 1);
    std::fill(s1.begin(), s1.end(), 0.0);
    std::fill(s2.begin(), s2.end(), 0.0);
    const int ns = series_count();
    const int* ok = dd.xok.data();
    const double* v = dd.dx.data();
    for (int i = 1; i <= ns; ++i) {
        const RingRows s = ring_rows(i, 1, max_rows);
        int r = s.row1;
        for (int p = s.p1; p <= s.p2; ++p, ++r) {
            if (ok[p - 1] == 0) continue;
            const double x = v[p - 1];
            s1[static_cast<std::size_t>(r)] += x;
            s2[static_cast<std::size_t>(r)] += x * x;
        }
    }
    const int nrow = rows_in_use();
    for (int r = 1; r <= nrow; ++r) {
        const int n = dd.xnum(r, 12);
        double sd = 0.0;
        if (n > 3) {
            const double a = s1[static_cast<std::size_t>(r)];
            const double var = (s2[static_cast<std::size_t>(r)] - a * a / n) / (n - 1);
            // Equal values leave a rounding residue that may be slightly negative:
            // their spread is 0.
            if (var > 0.0) sd = std::sqrt(var);
        }
        dd.xcsd(r, 12) = sd;
    }
}

void biwgt(double* x, double c, int n, double& xbar, double& se) {
    se = 0.0;
    if (n <= 0) {  // no value: the neutral mean of an empty year
        xbar = 1.0;
        return;
    }
    if (n == 1) {
        xbar = x[0];
        return;
    }
    double med = 0.0;
    mfs(x, n, med);
    xbar = med;

    std::vector<double>& d = deviation_scratch(n);
    for (int i = 0; i < n; ++i) d[static_cast<std::size_t>(i)] = std::fabs(x[i] - med);
    qcksrt(n, d.data());
    const int h = (n + 1) / 2;
    const double mad = (d[static_cast<std::size_t>(h - 1)] + d[static_cast<std::size_t>(n - h)]) / 2.0;
    if (n <= 5) {
        se = 1.5 * mad;
        return;
    }
    if (mad <= 1e-6) {
        se = mad;
        return;
    }

    const double s = c * mad;
    double t = med;
    for (int iter = 1;; ++iter) {
        double num = 0.0, p = 0.0, ss = 0.0;
        for (int i = 0; i < n; ++i) {
            const double dev = x[i] - t;
            const double u = dev / s;
            if (std::fabs(u) < 1.0) {
                const double u2 = u * u;
                const double w = 1.0 - u2;
                num += u * w * w;
                p += w * (1.0 - 5.0 * u2);
                ss += dev * dev * (w * w) * (w * w);
            }
        }
        const double tnew = t + s * num / p;
        xbar = tnew;
        const double diff = std::fabs(tnew - t);
        if (diff <= 0.001 || std::isnan(diff)) {
            se = std::sqrt(n * ss / (p * (p - 1.0)));
            break;
        }
        if (iter == 10) {
            out_err("BIWGT - NO CONVERGENCE");
            rcs::stop_program();
        }
        t = tnew;
    }
    // A step through an empty or cancelling weight sum has failed: the median with
    // the small-sample error stands. An error whose weight sum makes it undefined
    // is taken as 0.
    if (!std::isfinite(xbar)) {
        xbar = med;
        se = 1.5 * mad;
    } else if (!std::isfinite(se)) {
        se = 0.0;
    }
}

void mfs(double* a, int n, double& med) {
    if (n <= 0) {
        med = 0.0;
        return;
    }
    qcksrt(n, a);
    med = (a[n / 2] + a[n - n / 2 - 1]) / 2.0;
}

void qcksrt(int n, double* arr) {
    constexpr int m_insert = 7;
    constexpr int nstack = 10000;
    constexpr double fm = 7875.0, fa = 211.0, fc = 1663.0, fmi = 0.00012698413;
    int istack[nstack];
    auto a = [arr](int k) -> double& { return arr[k - 1]; };

    int jstack = 0;
    int l = 1;
    int ir = n;
    double fx = 0.0;
    for (;;) {
        if (ir - l < m_insert) {
            // Straight insertion; the backward scan may run down to element 1.
            for (int j = l + 1; j <= ir; ++j) {
                const double v = a(j);
                int i = j - 1;
                for (; i >= 1; --i) {
                    if (a(i) <= v) break;
                    a(i + 1) = a(i);
                }
                a(i + 1) = v;
            }
            if (jstack == 0) return;
            ir = istack[jstack - 1];
            l = istack[jstack - 2];
            jstack -= 2;
            continue;
        }
        int i = l;
        int j = ir;
        fx = std::fmod(fx * fa + fc, fm);
        const int iq = l + static_cast<int>((ir - l + 1) * (fx * fmi));
        const double v = a(iq);
        a(iq) = a(l);
        for (;;) {
            while (j > 0 && v < a(j)) --j;
            if (j <= i) {
                a(i) = v;
                break;
            }
            a(i) = a(j);
            ++i;
            while (i <= n && v > a(i)) ++i;
            if (j <= i) {
                a(j) = v;
                i = j;
                break;
            }
            a(j) = a(i);
            --j;
        }
        jstack += 2;
        if (jstack > nstack) {
            // Cannot happen: the smaller part is always sorted first, so the depth
            // stays near log2 n.
            out_err("QCKSRT - NSTACK must be larger.");
            rcs::stop_program();
        }
        if (ir - i >= i - l) {
            istack[jstack - 1] = ir;
            istack[jstack - 2] = i + 1;
            ir = i - 1;
        } else {
            istack[jstack - 1] = i - 1;
            istack[jstack - 2] = l;
            l = i + 1;
        }
    }
}

}  // namespace stand
