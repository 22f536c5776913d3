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

// Series ahead of the one being added whose rings are fetched meanwhile.
constexpr std::size_t ahead = 6;

// Rings a block of chronology rows should hold at least before the rows are shared
// out among threads.
constexpr long row_grain = 32768;

// The rings p1..p2 of a series that lie on the chronology's rows, ring p on row
// p + shift, summed into buffer `slot`.
struct SeriesRun {
    int p1, p2;
    long shift;
    int slot;
};

// The running sums of the arithmetic means in `xcrn` and `xcsd` (cleared before):
// v and v^2 of the present rings of every series into column column(i) (none when
// 0) of each row, over the series in their order. On many threads each takes a
// block of rows (shared out by the depth of the data set per year), summed in a
// buffer of its own (rows next to another thread's would share their cache
// lines) and copied in at the end.
// With `divided` (which is v) and m, every ring position 1..rings_in_store of v is
// first divided by m: in the sweep itself, ring by ring just before it is added,
// when the runs hold every position once in ring order; otherwise beforehand.
// With `later` as well, in the first case v / m is added but v itself is left
// undivided, and `later` says so (true); otherwise it is false.
// Where the sums go: the columns of `xcrn` and `xcsd`, or, when `sums` is set, the
// one column written goes to sums and squares (row r at [r - 1]) instead.
struct SumTarget {
    double* sums = nullptr;
    double* squares = nullptr;
};

template <class Column>
void add_all_series(const double* v, Column column, double* divided = nullptr, double m = 1.0,
                    bool* later = nullptr, SumTarget into = {}) {
    auto sum_col = [&into](int g) { return into.sums != nullptr ? into.sums : dd.xcrn.col(g); };
    auto square_col = [&into](int g) { return into.sums != nullptr ? into.squares : dd.xcsd.col(g); };
    if (later != nullptr) *later = false;
    const int ns = series_count();
    // The columns written, each with its place in the buffers, and every series'
    // run of rows.
    int slot[group_cols + 1];
    std::fill_n(slot, group_cols + 1, -1);
    int slots = 0;
    // (kept by the calling thread; the blocks below read them through `runs`)
    thread_local std::vector<SeriesRun> run_list;
    std::vector<SeriesRun>& runs = run_list;
    runs.clear();
    for (int i = 1; i <= ns; ++i) {
        const int g = column(i);
        if (g < 1 || g > group_cols) continue;
        if (slot[g] < 0) slot[g] = slots++;
        const RingRows s = ring_rows(i, 1, max_rows);
        if (s.p1 <= s.p2) runs.push_back({s.p1, s.p2, static_cast<long>(s.row1) - s.p1, slot[g]});
    }
    if (divided != nullptr) {
        const int nring = rings_in_store();
        bool whole_rings = static_cast<int>(runs.size()) == ns && slots > 0;
        int next = 1;
        for (std::size_t j = 0; whole_rings && j < runs.size(); ++j) {
            whole_rings = runs[j].p1 == next;
            next = runs[j].p2 + 1;
        }
        if (!whole_rings || next != nring + 1) {
            for_blocks(0, nring - 1, 1 << 16, [&](int p1, int p2) {
                for (int p = p1; p <= p2; ++p) divided[p] /= m;
            });
            divided = nullptr;
        } else if (later != nullptr) {
            *later = true;
        }
    }
    const bool keep = later != nullptr && *later;
    if (slots == 0) return;
    const int* ok = dd.xok.data();
    for_weighted_rows(1, max_rows, dd.xnum.col(12), row_grain, [&](int r1, int r2) {
        // sums[j][k] and squares[j][k]: row r1 + k of buffer j; all rows in one
        // block are summed in place.
        const auto len = static_cast<std::size_t>(r2 - r1 + 1);
        const bool whole = r1 == 1 && r2 == max_rows;
        thread_local std::vector<double> buf;
        double* sums[group_cols];
        double* squares[group_cols];
        if (!whole) buf.assign(2 * len * static_cast<std::size_t>(slots), 0.0);
        for (int g = 1; g <= group_cols; ++g) {
            const int j = slot[g];
            if (j < 0) continue;
            sums[j] = whole ? sum_col(g) : buf.data() + 2 * len * static_cast<std::size_t>(j);
            squares[j] = whole ? square_col(g) : sums[j] + len;
        }
        const std::size_t nruns = runs.size();
        for (std::size_t j = 0; j < nruns; ++j) {
            const SeriesRun& run = runs[j];
            if (!whole && j + ahead < nruns) {
                // The rings of a series a few on are fetched while these are added.
                const SeriesRun& f = runs[j + ahead];
                const long p1 = std::max(static_cast<long>(f.p1), r1 - f.shift);
                const long p2 = std::min(static_cast<long>(f.p2), r2 - f.shift);
                for (long p = p1; p <= p2; p += 8) __builtin_prefetch(v + p - 1);
                for (long p = p1; p <= p2; p += 16) __builtin_prefetch(ok + p - 1);
            }
            const long lo = std::max(static_cast<long>(run.p1), r1 - run.shift);
            const long hi = std::min(static_cast<long>(run.p2), r2 - run.shift);
            if (lo > hi) continue;
            double* sum = sums[run.slot] + (lo + run.shift - r1);
            double* sq = squares[run.slot] + (lo + run.shift - r1);
            const int* o = ok + (lo - 1);
            const double* x = v + (lo - 1);
            const long n = hi - lo + 1;
            if (keep) {
                for (long k = 0; k < n; ++k) {
                    if (o[k] == 0) continue;
                    const double d = x[k] / m;
                    sum[k] += d;
                    sq[k] += d * d;
                }
                continue;
            }
            if (divided != nullptr) {
                double* d = divided + (lo - 1);
                for (long k = 0; k < n; ++k) d[k] /= m;
            }
            for (long k = 0; k < n; ++k) {
                if (o[k] == 0) continue;
                sum[k] += x[k];
                sq[k] += x[k] * x[k];
            }
        }
        if (whole) return;
        for (int g = 1; g <= group_cols; ++g) {
            const int j = slot[g];
            if (j < 0) continue;
            std::copy_n(sums[j], len, sum_col(g) + (r1 - 1));
            std::copy_n(squares[j], len, square_col(g) + (r1 - 1));
        }
    });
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
    std::vector<int> start;
    std::vector<double> vals;

    void ensure() {
        if (vals.empty()) {
            start.assign(max_rows + 2, 0);
            vals.assign(max_rings, 0.0);
        }
    }

    // Gathers v of the present rings on rows r1..r2 of the series with trm = group
    // (every series when group is 0). Counted and gathered by blocks of rows on
    // the worker threads, each walking the series in their order.
    void gather(const double* v, int group, int r1, int r2) {
        ensure();
        const int ns = series_count();
        const int* ok = dd.xok.data();
        // (kept by the calling thread; the blocks below read them through `runs`)
        thread_local std::vector<SeriesRun> run_list;
        std::vector<SeriesRun>& runs = run_list;
        runs.clear();
        for (int i = 1; i <= ns; ++i) {
            if (group != 0 && dd.trm(i) != group) continue;
            const RingRows s = ring_rows(i, r1, r2);
            if (s.p1 <= s.p2) runs.push_back({s.p1, s.p2, static_cast<long>(s.row1) - s.p1, 0});
        }
        // Calls f(p, r) for the present rings p of every run on rows a..b, ring p on row r.
        auto each_ring = [&runs, ok](int a, int b, auto&& f) {
            for (const SeriesRun& run : runs) {
                const long lo = std::max(static_cast<long>(run.p1), a - run.shift);
                const long hi = std::min(static_cast<long>(run.p2), b - run.shift);
                for (long p = lo; p <= hi; ++p)
                    if (ok[p - 1] != 0) f(p, static_cast<int>(p + run.shift));
            }
        };
        const int* weight = dd.xnum.col(12) + (r1 - 1);
        for_weighted_rows(r1, r2, weight, row_grain, [&](int a, int b) {
            // (counted apart: rows next to another thread's may share cache lines)
            thread_local std::vector<int> count;
            count.assign(static_cast<std::size_t>(b - a + 1), 0);
            each_ring(a, b, [&](long, int r) { ++count[static_cast<std::size_t>(r - a)]; });
            std::copy(count.begin(), count.end(), start.begin() + a + 1);
        });
        start[static_cast<std::size_t>(r1)] = 0;
        for (int r = r1 + 1; r <= r2 + 1; ++r)
            start[static_cast<std::size_t>(r)] += start[static_cast<std::size_t>(r - 1)];
        // Series that share ring positions (a damaged table) can gather more values
        // than there are rings: room for all of them rather than a write past the end.
        const auto total = static_cast<std::size_t>(start[static_cast<std::size_t>(r2 + 1)]);
        if (total > vals.size()) vals.resize(total);
        double* out = vals.data();
        for_weighted_rows(r1, r2, weight, row_grain, [&](int a, int b) {
            thread_local std::vector<int> at;  // next place of each row a..b
            at.assign(start.begin() + a, start.begin() + b + 1);
            each_ring(a, b, [&](long p, int r) { out[at[static_cast<std::size_t>(r - a)]++] = v[p - 1]; });
        });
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
    add_all_series(v, [](int) { return 12; });
    finish_arith_column(12);
}

namespace {

void group_means(double* divided, double m, bool* later = nullptr) {
    dd.xcrn.fill(0.0);
    dd.xcsd.fill(0.0);
    add_all_series(
        dd.dx.data(),
        [](int i) {
            const int g = dd.trm(i);
            return g >= 1 && g < group_cols ? g : 0;
        },
        divided, m, later);
    const int ng = detdata::groups_in_use();
    for (int k = 1; k <= ng; ++k) finish_arith_column(k);
}

}  // namespace

void arith_means() { group_means(nullptr, 1.0); }

void arith_means_divided(double m) { group_means(dd.dx.data(), m); }

bool arith_means_divided_later(double m) {
    bool later = false;
    group_means(dd.dx.data(), m, &later);
    return later;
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
    // Sums of the indices and their squares per row over all series, row r at [r - 1].
    static std::vector<double> s1(max_rows), s2(max_rows);
    std::fill(s1.begin(), s1.end(), 0.0);
    std::fill(s2.begin(), s2.end(), 0.0);
    add_all_series(dd.dx.data(), [](int) { return 12; }, nullptr, 1.0, nullptr, SumTarget{s1.data(), s2.data()});
    const int nrow = rows_in_use();
    for (int r = 1; r <= nrow; ++r) {
        const int n = dd.xnum(r, 12);
        double sd = 0.0;
        if (n > 3) {
            const double a = s1[static_cast<std::size_t>(r - 1)];
            const double var = (s2[static_cast<std::size_t>(r - 1)] - a * a / n) / (n - 1);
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
