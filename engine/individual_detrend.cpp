#include "engine/individual_detrend.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

#include "engine/chronology_means.h"
#include "engine/detdata.h"
#include "engine/double_pairs.h"
#include "engine/growth_curves.h"
#include "engine/parallel.h"
#include "engine/rcs_chronology.h"
#include "engine/rcs_indices.h"
#include "engine/series_order.h"
#include "engine/splines.h"
#include "support/records.h"

namespace stand {

using detdata::dd;
using detdata::max_rows;
using detdata::max_series;

namespace {

constexpr double eps = 1e-9;
constexpr int spline_66 = -66;  // the 66% spline of series whose method keeps changing
constexpr int max_passes = 40;

// One series' values to fit, its fitted curve and flags.
struct Fit {
    int n;
    const double* y;
    double* c;
    const int* ok;
};

void fill(const Fit& f, double v) { std::fill(f.c, f.c + f.n, v); }

// A curve value below 0.02 or undefined becomes 0.02.
void floor_curve(const Fit& f) {
    for (int t = 0; t < f.n; ++t)
        if (std::isnan(f.c[t]) || f.c[t] < 0.02) f.c[t] = 0.02;
}

void mean_line(const Fit& f) {
    double s = 0.0;
    for (int t = 0; t < f.n; ++t) s += f.y[t];
    fill(f, s / f.n);
}

// Negative exponential accepted. A parameter that comes out NaN or infinite is a
// failed fit and takes the fallback (a NaN would otherwise pass the tests below).
bool exponential(const Fit& f) {
    double par[curvet_par_size] = {};
    curvet(f.n, f.y, f.c, par);
    const bool finite = std::isfinite(par[0]) && std::isfinite(par[1]) && std::isfinite(par[4]);
    return finite && par[1] > eps && par[4] >= eps;
}

// Straight line; accepted when both ends are at least eps and, with a slope limit,
// the slope is below it (at most it when `or_equal`).
bool line(const Fit& f, bool limit_slope, bool or_equal) {
    double slope = 0.0, intercept = 0.0, cross = 0.0;
    trend(f.n, f.y, f.c, slope, intercept, cross);
    const bool ends = f.c[0] >= eps && f.c[f.n - 1] >= eps;
    if (!limit_slope) return ends;
    const bool falls = or_equal ? slope <= eps : slope < eps;
    return falls && ends;
}

// Fits series i by its method `jdt`, which the fallbacks change.
// Only the rings inside the ring arrays are fitted (all of them in a sound table).
void fit_series(int i) {
    const detdata::RingSpan s = detdata::ring_span(i);
    const int n = s.p2 - s.p1 + 1;
    if (n < 1) return;
    const int p = s.p1;
    const long skipped = static_cast<long>(p) - dd.ad(i);  // rings before the arrays
    const Fit f{n, &dd.fx(p), &dd.cx(p), &dd.xok(p)};
    int& m = dd.jdt(i);
    switch (m) {
    case 0:
        fill(f, 1.0);
        break;
    case 1:
        if (!exponential(f)) m = line(f, false, false) ? 3 : 5;
        break;
    case 2:
        if (!exponential(f)) m = line(f, true, true) ? 4 : 5;
        break;
    case 3:
        if (!line(f, false, false)) m = 5;
        break;
    case 4:
        if (!line(f, true, false)) m = 5;
        break;
    case 5:
        break;
    case 6: {
        double par[3] = {};
        const int t0 = static_cast<int>(dd.poo == 2 ? 1 : dd.fy(i) - dd.pth(i) + skipped);
        hughdi(f.y, n, f.c, par, f.ok, t0);
        // Undefined parameters (too few usable rings) are a failed fit, as above.
        const bool finite = std::isfinite(par[0]) && std::isfinite(par[1]) && std::isfinite(par[2]);
        if (!(finite && par[1] > eps)) {
            if (exponential(f)) {
                m = 2;
            } else {
                m = line(f, true, true) ? 4 : 5;
            }
        }
        break;
    }
    case 7: {
        double a = 0.0, b = 0.0;
        gexp(f.y, n, f.c, a, b, f.ok);
        if (!(std::isfinite(a) && std::isfinite(b) && b > eps)) m = line(f, true, false) ? 3 : 5;
        break;
    }
    default:
        if (m >= 9) {
            splinet_length(n, f.y, m, f.c);
        } else if (m <= -10) {
            // A per-cent length that comes out 0 (a short series) smooths nothing:
            // the curve is the values themselves.
            splinet_length(n, f.y, std::trunc(n * (-static_cast<double>(m)) / 100.0), f.c);
        }
        break;  // 8 and -9 .. -1: the curve keeps its previous values
    }
    if (m == 5) mean_line(f);
    floor_curve(f);
}

// The period of the spline by which a series of n >= 3 rings is fitted with method m,
// or 0 when m is not a spline that smooths.
int spline_period(int m, int n) {
    if (m >= 9) return smoothing_period(m);
    if (m <= -10) return smoothing_period(std::trunc(n * (-static_cast<double>(m)) / 100.0));
    return 0;
}

// Fits the series lo..hi as fit_series does; those fitted by a spline are smoothed
// several at once (their rings lie apart, so the order of the fits changes nothing).
void fit_block(int lo, int hi) {
    Fit fits[spline_lanes] = {};
    int ns[spline_lanes] = {}, periods[spline_lanes] = {};
    const double* ys[spline_lanes] = {};
    double* cs[spline_lanes] = {};
    int m = 0;
    auto flush = [&] {
        splinet_lanes(m, ns, ys, periods, cs);
        for (int k = 0; k < m; ++k) floor_curve(fits[k]);
        m = 0;
    };
    for (int i = lo; i <= hi; ++i) {
        const detdata::RingSpan s = detdata::ring_span(i);
        const int n = s.p2 - s.p1 + 1;
        const int period = n >= 3 ? spline_period(dd.jdt(i), n) : 0;
        if (period == 0) {
            fit_series(i);
            continue;
        }
        fits[m] = Fit{n, &dd.fx(s.p1), &dd.cx(s.p1), &dd.xok(s.p1)};
        ns[m] = n;
        periods[m] = period;
        ys[m] = fits[m].y;
        cs[m] = fits[m].c;
        if (++m == spline_lanes) flush();
    }
    flush();
}

}  // namespace

void det_sf_cur() {
    // Series on the worker threads when their rings lie apart; in a damaged table
    // where they share rings, one after another, the later series' values winning.
    const int n = series_count();
    if (series_apart()) {
        for_blocks(1, n, 32, fit_block);
    } else {
        for (int i = 1; i <= n; ++i) fit_series(i);
    }
    tree_ind();
    if (dd.krb == 2) {
        robust_mean(dd.dx.data());
    } else {
        arith_mean(dd.dx.data());
    }
}

void cur_detrend() {
    std::ofstream journal;
    if (dd.journal != 0) open_journal(journal);

    det_crnfy();
    const int n = series_count();
    for (int i = 1; i <= n; ++i) {
        dd.trr(i) = 1;
        dd.trm(i) = 1;
    }
    tree_sort();

    const int nr = detdata::rows_in_use();
    // Kept between calls, rebuilt here: qualifying rows, previous chronology,
    // per-row stiffness, change and its smooth, methods of the previous pass.
    static std::vector<char> q(max_rows + 1), dv(max_rows + 1);
    static std::vector<double> prev(max_rows + 1), change(max_rows + 1), smooth(max_rows + 1);
    static std::vector<int> stiff(max_rows + 1);
    static std::vector<int> last_methods(max_series + 1);
    int nq = 0;
    for (int r = 1; r <= nr; ++r) {
        q[static_cast<std::size_t>(r)] = dd.xnum(r, 12) > 1 ? 1 : 0;
        nq += q[static_cast<std::size_t>(r)];
        prev[static_cast<std::size_t>(r)] = 1.0;
    }

    // Stiffness of the change spline per row: the mean length of the series there.
    std::fill(stiff.begin(), stiff.end(), 0);
    int shortest = std::numeric_limits<int>::max();
    for (int i = 1; i <= n; ++i) {
        shortest = std::min(shortest, dd.yr(i));
        const long r1 = static_cast<long>(dd.fy(i)) - dd.xfy + 1;
        for (long r = std::max(r1, 1L); r < r1 + dd.yr(i) && r <= max_rows; ++r) stiff[static_cast<std::size_t>(r)] += dd.yr(i);
    }
    for (int r = 1; r <= max_rows; ++r) {
        const int cnt = dd.xnum(r, 12);
        // (at least 1: these are per-row periods of one spline, where a period of 0
        // cannot mean "no smoothing" and would make the whole smoothed change
        // undefined; only a series without rings makes the shortest length 0)
        stiff[static_cast<std::size_t>(r)] = cnt > 0 ? stiff[static_cast<std::size_t>(r)] / cnt : std::max(shortest, 1);
    }

    // Pass limit; at least the first pass runs, so every series is fitted.
    const int maxit = dd.sfo <= 1 ? 0 : std::clamp(dd.sfono, 0, max_passes);
    for (int i = 1; i <= max_series; ++i) dd.jdt(i) = dd.idt;

    const double* crn = dd.xcrn.col(12);
    for (int k = 0;; ++k) {
        det_sf_cur();
        if (k > 4) {
            bool switched = false;
            for (int i = 1; i <= n; ++i) {
                if (dd.jdt(i) != last_methods[static_cast<std::size_t>(i)]) {
                    dd.jdt(i) = spline_66;
                    switched = true;
                }
            }
            if (switched) det_sf_cur();
        }
        for (int i = 1; i <= n; ++i) last_methods[static_cast<std::size_t>(i)] = dd.jdt(i);

        // High-frequency part of the change of the chronology.
        for (int r = 1; r <= nr; ++r) change[static_cast<std::size_t>(r)] = crn[r - 1] - prev[static_cast<std::size_t>(r)];
        if (nr > 0) splinec(nr, &change[1], &stiff[1], &smooth[1]);
        double hsum = 0.0;
        for (int r = 1; r <= nr; ++r)
            if (q[static_cast<std::size_t>(r)] != 0)
                hsum += std::fabs(change[static_cast<std::size_t>(r)] - smooth[static_cast<std::size_t>(r)]);
        // With no year of two series the change is undefined: the journal says "NaN"
        // rather than a false 0 (which would read as converged), and as no pass can
        // then change the values fitted to, running on to the limit gives the same
        // curves as stopping.
        const double diff = nq > 0 ? hsum / nq : std::numeric_limits<double>::quiet_NaN();
        if (dd.journal != 0) rcs::write_record(journal, "('Det=',I3,' Iter',I3,' Diff',F10.5)", dd.idt, k, diff);
        if (diff < 0.0001) break;
        for (int r = 1; r <= nr; ++r) prev[static_cast<std::size_t>(r)] = crn[r - 1];
        if (k >= maxit) break;

        // Signal-free values, rescaled per series to the sum of its measurements: a
        // ring on a qualifying row (q) with an index of at least 0.01 there (dv) is
        // divided by the index.
        for (int r = 1; r <= nr; ++r)
            dv[static_cast<std::size_t>(r)] = q[static_cast<std::size_t>(r)] != 0 && crn[r - 1] >= 0.01 ? 1 : 0;
        const double* tx = dd.tx.data();
        double* fx = dd.fx.data();
        for_each_series([&](int i) {
            const detdata::RingSpan s = detdata::ring_span(i);
            const int len = s.p2 - s.p1 + 1;
            const long r1 = detdata::chronology_row(i, s.p1);
            const double* x = tx + (s.p1 - 1);
            double* f = fx + (s.p1 - 1);
            // Rings t_lo .. t_hi-1 lie on rows 1 .. nr; the others keep their values.
            const int t_lo = static_cast<int>(std::clamp(1 - r1, 0L, static_cast<long>(std::max(len, 0))));
            const int t_hi = static_cast<int>(std::clamp(nr - r1 + 1, static_cast<long>(t_lo), static_cast<long>(std::max(len, 0))));
            for (int t = 0; t < t_lo; ++t) f[t] = x[t];
            for (int t = t_hi; t < len; ++t) f[t] = x[t];
            const int m = t_hi - t_lo;
            if (m < 1) return;
            // From ring t_lo on: xs[j] the value, c[j] the index of its row, qr[j] and
            // dr[j] its row's flags.
            const double* xs = x + t_lo;
            double* fs = f + t_lo;
            const double* c = crn + (r1 + t_lo - 1);
            const char* qr = q.data() + (r1 + t_lo);
            const char* dr = dv.data() + (r1 + t_lo);
            double st = 0.0, sf = 0.0;
            int used = 0;
            auto add = [&](int j, double value) {
                fs[j] = value;
                if (qr[j] != 0) {
                    st += xs[j];
                    sf += value;
                    ++used;
                }
            };
            int j = 0;
            // Two rings' quotients at a time, each as it would be alone.
            for (; j + 1 < m; j += 2) {
                const Pair quo = load_pair(xs + j) / load_pair(c + j);
                add(j, dr[j] != 0 ? quo[0] : xs[j]);
                add(j + 1, dr[j + 1] != 0 ? quo[1] : xs[j + 1]);
            }
            for (; j < m; ++j) add(j, dr[j] != 0 ? xs[j] / c[j] : xs[j]);
            // A zero or undefined sum of the new values leaves them unscaled.
            if (used < 2 || sf == 0.0 || !std::isfinite(st / sf)) return;
            const double scale = st / sf;
            for (j = 0; j < m; ++j)
                if (qr[j] != 0) fs[j] *= scale;
        });
        for (int i = 1; i <= max_series; ++i)
            if (dd.jdt(i) != spline_66) dd.jdt(i) = dd.idt;
    }

    if (dd.journal != 0) {
        rcs::write_line(journal, "");
        for (int i = 1; i <= n; ++i) rcs::write_record(journal, "(A8,I5)", dd.nam(i).view().substr(0, 8), dd.jdt(i));
        rcs::write_line(journal, "");
    }
}

}  // namespace stand
