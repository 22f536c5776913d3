#include "engine/regional_curves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/detdata.h"
#include "engine/growth_curves.h"
#include "engine/messages.h"
#include "engine/parallel.h"
#include "engine/series_order.h"
#include "engine/splines.h"

namespace stand {

using detdata::dd;
using detdata::group_cols;
using detdata::max_ages;

namespace {

// One column of a curve set: means, smoothed curve, counts, flags and range.
struct CurveColumn {
    double* val;
    double* smo;
    const int* cnt;
    const int* ok;
    int f, l;
    bool by_class;
};

CurveColumn age_column(int g) {
    return {dd.mval.col(g), dd.msmo.col(g), dd.mcnt.col(g), dd.mok.col(g), dd.sfy(g), dd.sly(g), false};
}

CurveColumn class_column(int g) {
    return {dd.dval.col(g), dd.dsmo.col(g), dd.dcnt.col(g), dd.dok.col(g), dd.dfy(g), dd.dly(g), true};
}

// A column with data: a group without series (or a column 12 without curve-building
// series) has no range and is skipped.
bool has_range(const CurveColumn& c) { return c.f >= 1 && c.f <= c.l && c.l <= max_ages; }

// The columns a curve step processes: groups 1..cur, then 12.
template <class F>
void for_columns(F&& f) {
    const int ng = detdata::groups_in_use();
    for (int g = 1; g <= ng; ++g) f(g);
    f(12);
}

// Series ahead of the one being added whose rings are fetched meanwhile.
constexpr std::size_t ahead = 6;

// Rings a block of curve rows should hold at least before the rows are shared out
// among threads.
constexpr long row_grain = 32768;

// Radius classes of every ring and each series' lowest and highest class, worked
// out once for a sum over the rows of the radius curves; only with the series'
// rings apart (each ring belongs to one series).
struct RingClasses {
    std::vector<int> row;       // row[p - 1]: the class row of ring p
    std::vector<int> lo, hi;    // lo[i], hi[i]: lowest and highest class of series i
    std::vector<char> rising;   // rising[i]: the classes never fall along the rings
    std::vector<int> weight;    // rings per class row

    void find() {
        const int n = series_count();
        if (row.empty()) {
            row.assign(detdata::max_rings, 0);
            lo.assign(detdata::max_series + 1, 0);
            hi.assign(detdata::max_series + 1, 0);
            rising.assign(detdata::max_series + 1, 0);
            weight.assign(max_ages, 0);
        }
        for_each_series([&](int i) {
            int first = max_ages + 1, last = 0, before = 0;
            bool up = true;
            walk_curve_rows(i, true, [&](int p, int c) {
                row[static_cast<std::size_t>(p - 1)] = c;
                first = std::min(first, c);
                last = std::max(last, c);
                if (c < before) up = false;
                before = c;
            });
            lo[static_cast<std::size_t>(i)] = first;
            hi[static_cast<std::size_t>(i)] = last;
            rising[static_cast<std::size_t>(i)] = up ? 1 : 0;
        });
        // Rows lo..hi of each series as its weight (+1 at lo, -1 after hi).
        std::fill(weight.begin(), weight.end(), 0);
        for (int i = 1; i <= n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (lo[k] > hi[k]) continue;
            ++weight[static_cast<std::size_t>(lo[k] - 1)];
            if (hi[k] < max_ages) --weight[static_cast<std::size_t>(hi[k])];
        }
        for (std::size_t a = 1; a < weight.size(); ++a) weight[a] += weight[a - 1];
    }

    // The rings p1..p2 of series i that may have a class in c1..c2 (each ring's
    // class still to be checked unless the classes rise along the series).
    detdata::RingSpan rings(int i, int c1, int c2) const {
        const auto k = static_cast<std::size_t>(i);
        if (lo[k] > c2 || hi[k] < c1) return {};
        detdata::RingSpan s = detdata::ring_span(i);
        if (rising[k] != 0) {
            const int* r = row.data();
            const int b = static_cast<int>(std::lower_bound(r + s.p1 - 1, r + s.p2, c1) - r);
            const int e = static_cast<int>(std::upper_bound(r + b, r + s.p2, c2) - r);
            s = {b + 1, e};
        }
        return s;
    }
};

RingClasses& ring_classes() {
    static RingClasses c;
    return c;
}

// Adds fx (or fx squared) of the present rings p1..p2 of a series into col and
// all at the index row(p) of their curve row; rings at index -1 are left out.
template <bool Squares, class Row>
void add_rings(const double* fx, const int* ok, double* col, double* all, int p1, int p2, Row row) {
    for (int p = p1; p <= p2; ++p) {
        if (ok[p - 1] == 0) continue;
        const int k = row(p);
        if (k < 0) continue;
        const double v = Squares ? fx[p - 1] * fx[p - 1] : fx[p - 1];
        col[k] += v;
        all[k] += v;
    }
}

// The same adding fx into col and all and its square into col_sq and all_sq.
template <class Row>
void add_rings_and_squares(const double* fx, const int* ok, double* col, double* all, double* col_sq, double* all_sq,
                           int p1, int p2, Row row) {
    for (int p = p1; p <= p2; ++p) {
        if (ok[p - 1] == 0) continue;
        const int k = row(p);
        if (k < 0) continue;
        const double v = fx[p - 1];
        const double v2 = v * v;
        col[k] += v;
        all[k] += v;
        col_sq[k] += v2;
        all_sq[k] += v2;
    }
}

// The rings p1..p2 of curve-building series i, of group g: ring p of age p + shift.
struct CurveRun {
    int p1, p2;
    long shift;
    int g, i;
};

// Sums of fx (or fx squared) per age or class of every curve-building series into
// `sum`, cleared first, and with `also_squares` (by age, of fx) the sums of fx
// squared into that in the same sweep. Each row is summed over the series in their
// order. On many threads each takes a block of rows, summed in a buffer of its own
// (rows next to another thread's would share their cache lines) and copied in at
// the end.
template <class Mat>
void sum_curve_values(Mat& sum, bool by_class, bool squares, Mat* also_squares = nullptr) {
    sum.fill(0.0);
    if (also_squares != nullptr) also_squares->fill(0.0);
    const int n = series_count();
    const double* fx = dd.fx.data();
    const int* ok = dd.xok.data();
    if (by_class && (thread_count() == 1 || !series_apart())) {
        // One sweep over the rings (series that share rings, in a damaged table,
        // take their classes from their own walk).
        double* all = sum.col(12);
        for (int i = 1; i <= n; ++i) {
            const int g = group_of(dd.trr(i));
            if (g <= 0) continue;
            double* col = sum.col(g);
            walk_curve_rows(i, true, [&](int p, int a) {
                if (ok[p - 1] == 0) return;
                const double v = squares ? fx[p - 1] * fx[p - 1] : fx[p - 1];
                col[a - 1] += v;
                all[a - 1] += v;
            });
        }
        return;
    }
    // (kept by the calling thread; the blocks below read them through `runs`)
    thread_local std::vector<CurveRun> run_list;
    std::vector<CurveRun>& runs = run_list;
    runs.clear();
    for (int i = 1; i <= n; ++i) {
        const int g = group_of(dd.trr(i));
        if (g <= 0) continue;
        const detdata::RingSpan s = detdata::ring_span(i);
        if (s.p1 <= s.p2) runs.push_back({s.p1, s.p2, first_age(i) - dd.ad(i), g, i});
    }
    // The rows are shared out by the rings on them.
    const RingClasses* classes = nullptr;
    thread_local std::vector<int> age_weight(max_ages);
    const int* weight = age_weight.data();
    if (by_class) {
        classes = &ring_classes();
        ring_classes().find();
        weight = classes->weight.data();
    } else {
        rings_per_age(age_weight.data());
    }
    for_weighted_rows(1, max_ages, weight, row_grain, [&](int a1, int a2) {
        // cols[g][k]: row a1 + k of column g; all rows in one block are summed in place.
        const auto len = static_cast<std::size_t>(a2 - a1 + 1);
        const bool whole = a1 == 1 && a2 == max_ages;
        const bool both = also_squares != nullptr;
        thread_local std::vector<double> buf;
        if (!whole) buf.assign(len * group_cols * (both ? 2 : 1), 0.0);
        double* cols[group_cols + 1];
        double* sq_cols[group_cols + 1] = {};
        for (int g = 1; g <= group_cols; ++g) {
            cols[g] = whole ? sum.col(g) : buf.data() + len * static_cast<std::size_t>(g - 1);
            if (both)
                sq_cols[g] = whole ? also_squares->col(g) : buf.data() + len * static_cast<std::size_t>(g - 1 + group_cols);
        }
        // Row 1 also takes the ages below 1, row 4700 those above it.
        constexpr long far = 1L << 40;
        const long lo = a1 <= 1 ? -far : a1;
        const long hi = a2 >= max_ages ? far : a2;
        const std::size_t nruns = runs.size();
        for (std::size_t r = 0; r < nruns; ++r) {
            const CurveRun& run = runs[r];
            if (!whole && r + ahead < nruns) {
                // The rings of a series a few on are fetched while these are added.
                const CurveRun& f = runs[r + ahead];
                long p1 = std::max(static_cast<long>(f.p1), lo - f.shift);
                long p2 = std::min(static_cast<long>(f.p2), hi - f.shift);
                if (classes != nullptr) {
                    const detdata::RingSpan s = classes->rings(f.i, a1, a2);
                    p1 = s.p1;
                    p2 = s.p2;
                    for (long p = p1; p <= p2; p += 16) __builtin_prefetch(classes->row.data() + p - 1);
                }
                for (long p = p1; p <= p2; p += 8) __builtin_prefetch(fx + p - 1);
                for (long p = p1; p <= p2; p += 16) __builtin_prefetch(ok + p - 1);
            }
            double* col = cols[run.g];
            auto add = [&](int p1, int p2, auto at) {
                if (both) {
                    add_rings_and_squares(fx, ok, col, cols[12], sq_cols[run.g], sq_cols[12], p1, p2, at);
                } else if (squares) {
                    add_rings<true>(fx, ok, col, cols[12], p1, p2, at);
                } else {
                    add_rings<false>(fx, ok, col, cols[12], p1, p2, at);
                }
            };
            if (classes != nullptr) {
                const detdata::RingSpan s = classes->rings(run.i, a1, a2);
                const int* cls = classes->row.data();
                add(s.p1, s.p2, [cls, a1, a2](int p) {
                    const int c = cls[p - 1];
                    return c >= a1 && c <= a2 ? c - a1 : -1;
                });
            } else {
                const long p1 = std::max(static_cast<long>(run.p1), lo - run.shift);
                const long p2 = std::min(static_cast<long>(run.p2), hi - run.shift);
                if (p1 > p2) continue;
                const long shift = run.shift;
                add(static_cast<int>(p1), static_cast<int>(p2), [shift, a1](int p) { return curve_row(p + shift) - a1; });
            }
        }
        if (whole) return;
        for (int g = 1; g <= group_cols; ++g) {
            std::copy_n(cols[g], len, sum.col(g) + (a1 - 1));
            if (both) std::copy_n(sq_cols[g], len, also_squares->col(g) + (a1 - 1));
        }
    });
}

// Means over the range of a column, gaps filled from the preceding age or class.
void finish_means(const CurveColumn& c) {
    for (int a = c.f; a <= c.l; ++a) {
        if (c.ok[a - 1] != 0) {
            c.val[a - 1] /= c.cnt[a - 1];
        } else if (a > c.f) {
            c.val[a - 1] = c.val[a - 2];
        }
    }
}

void copy_means(const CurveColumn& c, int from, int to) {
    for (int a = from; a <= to; ++a) c.smo[a - 1] = c.val[a - 1];
}

bool finite_fit(const CurveColumn& c, int from, int to) {
    for (int a = from; a <= to; ++a)
        if (!std::isfinite(c.smo[a - 1])) return false;
    return true;
}

// Smoothing of one curve by `rdt`; returns false when nothing was fitted (other
// codes), so the curve keeps its previous contents.
bool smooth_curve(const CurveColumn& c) {
    const int f = c.f;
    const int l = c.l;
    int j = l;
    while (j >= f && c.cnt[j - 1] <= 3) --j;  // last age with more than 3 series
    const int n = j - f + 1;
    const double* y = c.val + (f - 1);
    double* out = c.smo + (f - 1);
    bool hold = true;  // the fit of age j is held over ages j + 1 .. l

    switch (dd.rdt) {
    case 1:
        spline3(l - f + 1, y, c.cnt + (f - 1), 10, out, (!c.by_class && (dd.itn == 3 || l > 1500)) ? 1 : 0);
        hold = false;
        break;
    case 2:
        copy_means(c, f, l);
        hold = false;
        break;
    case 3:
    case 4:
        break;  // too few ages fail these fits, with their messages, below
    case 5:
    case 6:
    case 7:
        if (n < 1) {
            // No age with more than 3 series: nothing to fit and no age j to hold
            // from; the means stand.
            copy_means(c, f, l);
            return true;
        }
        break;
    default:
        return false;
    }

    if (dd.rdt == 3) {
        double par[curvet_par_size] = {};
        curvet(n, y, out, par);
        const double b = par[1];
        const double k = par[4];
        const bool failed = !(b >= 1e-9) || (c.by_class && !(k >= 1e-9)) || !finite_fit(c, f, j);
        if (failed) {
            out_err("Negative Exp Fit Failed");
            copy_means(c, f, l);
            return true;
        }
    } else if (dd.rdt == 4) {
        double slope = 0.0, intercept = 0.0;
        double cross = std::numeric_limits<double>::infinity();  // a level line never crosses
        trend(n, y, out, slope, intercept, cross);
        const double at = std::round(cross);
        // Fewer than two ages define no line (its slope is 0/0): a failed fit.
        if (n < 2 || !(at < -5.0 || at > n + 5.0) || !finite_fit(c, f, j)) {
            copy_means(c, f, l);
            out_err("Trend line Fit Failed");
            return true;
        }
    } else if (dd.rdt == 5) {
        double par[3] = {};
        hughdi(y, n, out, par, c.ok + (f - 1), f - 1);
    } else if (dd.rdt == 6 || dd.rdt == 7) {
        long length = dd.rdtno;
        if (dd.rdt == 7) length = -(static_cast<long>(n) * dd.rdtno) / 100;
        const int period = smoothing_period(static_cast<double>(length));
        if (period == 0) {
            // No smoothing: the curve keeps its unsmoothed means over its whole
            // range (nothing is held from the last deep age).
            copy_means(c, f, l);
            return true;
        }
        splinet(n, y, period, out);
        if (c.by_class)
            for (int a = f; a <= j; ++a) c.smo[a - 1] = std::max(c.smo[a - 1], 0.01);
    }
    if (hold)
        for (int a = j + 1; a <= l; ++a) c.smo[a - 1] = c.smo[j - 1];
    // A fit that came out undefined leaves the unsmoothed means.
    if (!finite_fit(c, f, l)) copy_means(c, f, l);
    return true;
}

void smooth_column(const CurveColumn& c) {
    if (!has_range(c)) return;
    if (!smooth_curve(c)) return;
    for (int a = c.l + 1; a <= max_ages; ++a) c.smo[a - 1] = c.smo[c.l - 1];
    if (!c.by_class)
        for (int a = c.f; a <= c.l; ++a) c.smo[a - 1] = std::max(c.smo[a - 1], 0.02);
}

// Standard deviation and error per age or class of a column from the sums of
// squares held in `sq`, into `sd` and `se`.
void finish_spread(const CurveColumn& c, const double* sq, double* sd, double* se) {
    if (!has_range(c)) return;
    for (int a = c.f; a <= c.l; ++a) {
        if (c.ok[a - 1] == 0) {
            sd[a - 1] = 0.0;
            se[a - 1] = 0.0;
            continue;
        }
        const int cnt = c.cnt[a - 1];
        const double m = c.val[a - 1];
        double s = sq[a - 1] - m * m * cnt;
        if (std::isnan(s) || s < 0.001) s = 0.001;
        if (cnt >= 2) s /= (cnt - 1);
        sd[a - 1] = std::sqrt(s);
        se[a - 1] = sd[a - 1] / std::sqrt(static_cast<double>(cnt));
    }
}

}  // namespace

void rcs_asmooth(int g) {
    if (g < 1 || g > group_cols) return;
    smooth_column(age_column(g));
}

void rcs_dsmooth(int g) {
    if (g < 1 || g > group_cols) return;
    smooth_column(class_column(g));
}

namespace {

// The sums of squares per age that rcs_age_keeping_squares keeps for rcs_sdev_kept.
rcs::Mat<double, max_ages, group_cols>& kept_squares() {
    static rcs::Mat<double, max_ages, group_cols> sq;
    return sq;
}

// The means and smoothed curves of rcs_age from the sums in `mval`.
void finish_age_curves() {
    for_columns([](int g) {
        const CurveColumn c = age_column(g);
        if (!has_range(c)) return;
        finish_means(c);
        rcs_asmooth(g);
    });
}

// rcs_sdev from the sums of squares in `mssd`.
void finish_age_spread() {
    for_columns([](int g) {
        const CurveColumn c = age_column(g);
        finish_spread(c, dd.mssd.col(g), dd.mssd.col(g), dd.mserr.col(g));
    });
}

}  // namespace

void rcs_age_keeping_squares() {
    sum_curve_values(dd.mval, false, false, &kept_squares());
    finish_age_curves();
}

void rcs_sdev_kept() {
    std::copy_n(kept_squares().data(), static_cast<long>(max_ages) * group_cols, dd.mssd.data());
    finish_age_spread();
}

void rcs_age() {
    sum_curve_values(dd.mval, false, false);
    finish_age_curves();
}

void rcs_diam() {
    sum_curve_values(dd.dval, true, false);
    for_columns([](int g) {
        const CurveColumn c = class_column(g);
        if (!has_range(c)) return;
        finish_means(c);
        rcs_dsmooth(g);
    });
}

void rcs_sdev() {
    sum_curve_values(dd.mssd, false, true);
    finish_age_spread();
}

void rcs_dsdev() {
    // The sums of squares go into `mserr`, so outside the class ranges `mssd` keeps
    // what it held.
    sum_curve_values(dd.mserr, true, true);
    for_columns([](int g) {
        const CurveColumn c = class_column(g);
        finish_spread(c, dd.mserr.col(g), dd.mssd.col(g), dd.mserr.col(g));
    });
}

}  // namespace stand
