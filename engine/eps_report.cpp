#include "engine/eps_report.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>
#include <vector>

#include "engine/detdata.h"
#include "engine/parallel.h"
#include "engine/pipeline.h"
#include "engine/rbar.h"
#include "engine/series_order.h"
#include "engine/statistics.h"
#include "support/records.h"

namespace stand {

using detdata::dd;
using detdata::max_rows;

namespace {

// Sums of the pair correlations of one row's window and their counts, for the
// detrended (spline) and the RCS indices.
struct PairSums {
    double ssum = 0.0, rsum = 0.0;
    long scnt = 0, rcnt = 0;
};

double eps_of(double n, double rho) { return n * rho / ((n - 1.0) * rho + 1.0); }

// A ratio of two spreads; a zero spread below gives the neutral ratio 1.0.
double spread_ratio(double a, double b) { return b != 0.0 ? a / b : 1.0; }

// Slot k's value at row r, scaled by the chronology of slot c where the row has
// four or more series and the chronology is positive (with `idb` = 1).
void scaled_spread(int k, int c, int to, int rows) {
    for (int r = 1; r <= rows; ++r) {
        if (dd.idb == 1) {
            dd.crn(r, to) = (dd.okc(r, 2) != 0 && dd.crn(r, c) > 0.0) ? dd.crn(r, k) / dd.crn(r, c) : 0.0;
        } else {
            dd.crn(r, to) = dd.crn(r, k);
        }
    }
}

// Adds the window v[0..w-1], centred and scaled to unit length (zero when it has no
// spread, as a correlation with it is 0), to sum; returns its squared length.
double add_normalised(const double* v, int w, double* sum) {
    const Moments mo = centred_moments(v, nullptr, w);
    const double m = mo.mx;
    const double q = mo.xx;
    if (!(q > 0.0) || !std::isfinite(q)) return 0.0;
    const double s = 1.0 / std::sqrt(q);
    double len = 0.0;
    for (int t = 0; t < w; ++t) {
        const double z = (v[t] - m) * s;
        sum[t] += z;
        len += z * z;
    }
    return len;
}

// Two lanes of doubles; each lane's arithmetic is that of a double by itself.
using Pair = double __attribute__((vector_size(16)));

// Pairs of series whose windows `add_normalised_group` takes at once.
constexpr int pairs = 2;
constexpr int group = 2 * pairs;

// add_normalised of the windows v[0..group-1] (w >= 1), added to sum in that order;
// len[k] is window k's squared length. Every sum is formed as for one window by
// itself, in the same order from the same operands (the mean and the sum of
// squares as `centred_moments` forms them), so the results are the same to the
// last bit; the windows' sums only run side by side, two to a register, which
// keeps the processor busy.
void add_normalised_group(const double* const* v, int w, double* sum, double* len) {
    auto at = [v](int p, int t) { return Pair{v[2 * p][t], v[2 * p + 1][t]}; };
    Pair sx[pairs] = {}, xx[pairs] = {}, m[pairs], s[pairs], ln[pairs] = {};
    for (int t = 0; t < w; ++t) {
#pragma GCC unroll 4
        for (int p = 0; p < pairs; ++p) sx[p] += at(p, t);
    }
    const double dw = w;
#pragma GCC unroll 4
    for (int p = 0; p < pairs; ++p) m[p] = sx[p] / dw;
    for (int t = 0; t < w; ++t) {
#pragma GCC unroll 4
        for (int p = 0; p < pairs; ++p) {
            const Pair d = at(p, t) - m[p];
            xx[p] += d * d;
        }
    }
    bool all = true;
    for (int p = 0; p < pairs; ++p) {
        for (int k = 0; k < 2; ++k) {
            const double q = xx[p][k];
            const bool spread = q > 0.0 && std::isfinite(q);
            s[p][k] = spread ? 1.0 / std::sqrt(q) : 0.0;
            all = all && spread;
        }
    }
    if (all) {
        for (int t = 0; t < w; ++t) {
            double acc = sum[t];
#pragma GCC unroll 4
            for (int p = 0; p < pairs; ++p) {
                const Pair z = (at(p, t) - m[p]) * s[p];
                acc += z[0];
                acc += z[1];
                ln[p] += z * z;
            }
            sum[t] = acc;
        }
        for (int p = 0; p < pairs; ++p) {
            len[2 * p] = ln[p][0];
            len[2 * p + 1] = ln[p][1];
        }
        return;
    }
    // A window without spread adds nothing: the others one by one.
    for (int k = 0; k < group; ++k) {
        len[k] = 0.0;
        const double mk = m[k / 2][k % 2];
        const double sk = s[k / 2][k % 2];
        if (sk == 0.0) continue;
        for (int t = 0; t < w; ++t) {
            const double z = (v[k][t] - mk) * sk;
            sum[t] += z;
            len[k] += z * z;
        }
    }
}

// Adds the normalised windows of w values from ring positions pos[0..count-1] of v
// to sum, in that order; returns the sum of their squared lengths, added in the
// same order.
double add_normalised_all(const double* v, const int* pos, int count, int w, double* sum) {
    double q = 0.0;
    int a = 0;
    if (w >= 1) {
        for (; a + group <= count; a += group) {
            const double* win[group];
            double len[group];
            for (int k = 0; k < group; ++k) win[k] = v + pos[a + k];
            add_normalised_group(win, w, sum, len);
            for (int k = 0; k < group; ++k) q += len[k];
        }
    }
    for (; a < count; ++a) q += add_normalised(v + pos[a], w, sum);
    return q;
}

}  // namespace

void eps_prep1(int w, std::ostream& out) {
    const int h = w / 2;
    static std::vector<double> rcs_index(detdata::max_rings);

    // RCS run into slot 1; spread and its scaled form in slots 2 and 3.
    detrend();
    const int rows = std::clamp(dd.cyr(1), 0, max_rows);
    for (int r = 1; r <= rows; ++r) {
        dd.crn(r, 2) = dd.xcsd(r, 12);
        dd.okc(r, 2) = dd.num(r, 1) > 3 ? 1 : 0;
    }
    scaled_spread(2, 1, 3, rows);
    const int nring = rings_in_store();
    std::copy(dd.dx.data(), dd.dx.data() + nring, rcs_index.begin());

    // Spline run of w years into slot 4; spreads in slots 5 and 6.
    dd.cf = 4;
    dd.idt = w;
    detrend();
    dd.cf = 1;
    for (int r = 1; r <= rows; ++r) dd.crn(r, 5) = dd.xcsd(r, 12);
    scaled_spread(5, 4, 6, rows);

    // Rows of the running statistics, counted in slot 1's rows.
    for (int r = 1; r <= rows; ++r) {
        dd.num(r, 8) = 0;
        dd.num(r, 11) = 0;
    }
    int first = 0, last = 0;
    for (int r = 1; r <= rows; ++r) {
        if (dd.okc(r, 2) == 0) continue;
        if (first == 0) first = r;
        last = r;
    }
    if (first == 0) {
        // No year with four or more series: no running statistics (an empty row
        // range, no row records), rather than a range computed from row 0.
        dd.cfy(2) = 1;
        dd.cly(2) = 0;
    } else {
        dd.cfy(2) = first + h;
        dd.cly(2) = last - (w + 1) / 2 + 1;
    }
    dd.cyr(2) = dd.cly(2) - dd.cfy(2) + 1;
    const int y0 = dd.cfy(1) - 1;  // year of row r is y0 + r

    // The report's title records carry the names of slot 61, which no routine sets
    // for this report: they come out blank (20 blanks and an empty line) unless a
    // caller has named that slot.
    rcs::write_record(out, "(A20)", dd.wnam(61));
    rcs::write_record(out, "(A)", dd.cnam(61).trim());
    rcs::write_line(out, "");
    rcs::write_record(out, "('Chronology',2I5,'  >4 Range',2I5,'RBar Range  fy ',2I5)", dd.cfy(1), dd.cly(1),
                      y0 + first, y0 + last, y0 + dd.cfy(2), y0 + dd.cly(2));
    rcs::write_line(out, "Scnt    = Count for Rbar of Spline");
    rcs::write_line(out, "Rcnt    = Count for Rbar of RCS");
    rcs::write_record(out, "('sp RBar = Rbar of',I4,'-year Spline')", w);
    rcs::write_line(out, "RC RBar = Rbar of RCS");
    rcs::write_record(out, "('sp EPS  = EPS for',I4,'-year Spline')", w);
    rcs::write_line(out, "RC EPS  = EPS for RCS");
    rcs::write_line(out, "efEPS   = Effective EPS for RCS");
    rcs::write_line(out, "aefEPS  = Adjusted effective EPS for RCS");
    rcs::write_line(out, "");
    rcs::write_record(out, "(2A34)", "  Year Count  Scnt  Rcnt sp RBar R", "C RBar sp EPS RC EPS  efECS aefEPS");

    // Each series' years, the ring position of its year 0 (position base + y holds
    // year y) and whether it misses a ring anywhere: a window of a series without a
    // missing ring, inside its own rings, has all of them present.
    struct Span {
        int fy, ly, base, own_last;  // own_last: the last year of its own rings
        bool gaps;
    };
    const int n = series_count();
    std::vector<Span> spans(static_cast<std::size_t>(n));
    const double* dx = dd.dx.data();
    const int* ok = dd.xok.data();
    for_each_series([&](int i) {
        const int ad = dd.ad(i), yr = dd.yr(i);
        bool gaps = !(ad >= 1 && yr >= 1 && yr <= detdata::max_rings - ad + 1);  // a damaged table: look ring by ring
        for (int k = 0; k < yr && !gaps; ++k) gaps = ok[ad - 1 + k] == 0;
        spans[static_cast<std::size_t>(i - 1)] = {dd.fy(i), dd.ly(i), ad - dd.fy(i) - 1, dd.fy(i) + yr - 1, gaps};
    });

    // The pair sums of every row first, each row by itself on the worker threads;
    // the records follow in row order below.
    const int r_lo = std::max(dd.cfy(2), 1);
    const int r_hi = std::min(dd.cly(2), rows);
    std::vector<PairSums> sums(static_cast<std::size_t>(std::max(r_hi - r_lo + 1, 0)));
    for_blocks(r_lo, r_hi, 4, [&](int b_lo, int b_hi) {
        std::vector<int> full, part, full_pos;
        std::vector<double> zs(static_cast<std::size_t>(std::max(w, 1))), zr(zs);
        std::vector<int> flags(static_cast<std::size_t>(std::max(w, 1)));
        for (int r = b_lo; r <= b_hi; ++r) {
            if (dd.okc(r, 2) == 0) continue;
            const int y1 = y0 + r - h + 1;
            const int y2 = y1 + w - 1;
            // The series covering the window, in series order. Those with every ring of
            // the window present: their pair correlations are dot products of normalised
            // windows, summed over all such pairs at once from the sum of the vectors.
            // Pairs with a missing ring go one by one.
            full.clear();
            part.clear();
            full_pos.clear();
            for (int a = 1; a <= n; ++a) {
                const Span& sp = spans[static_cast<std::size_t>(a - 1)];
                if (sp.fy > y1 || sp.ly < y2) continue;
                const int pa = sp.base + y1;
                bool all = !sp.gaps && y2 <= sp.own_last;
                if (!all) {
                    all = true;
                    for (int t = 0; t < w && all; ++t) all = ok[pa + t] != 0;
                }
                if (all) {
                    full.push_back(a);
                    full_pos.push_back(pa);
                } else {
                    part.push_back(a);
                }
            }
            double ssum = 0.0, rsum = 0.0;
            long scnt = 0, rcnt = 0;
            if (full.size() > 1) {
                std::fill(zs.begin(), zs.end(), 0.0);
                std::fill(zr.begin(), zr.end(), 0.0);
                const int nf = static_cast<int>(full_pos.size());
                const double qs = add_normalised_all(dx, full_pos.data(), nf, w, zs.data());
                const double qr = add_normalised_all(rcs_index.data(), full_pos.data(), nf, w, zr.data());
                double ns = 0.0, nr2 = 0.0;
                for (int t = 0; t < w; ++t) {
                    ns += zs[static_cast<std::size_t>(t)] * zs[static_cast<std::size_t>(t)];
                    nr2 += zr[static_cast<std::size_t>(t)] * zr[static_cast<std::size_t>(t)];
                }
                const long k = static_cast<long>(full.size());
                ssum += 0.5 * (ns - qs);
                rsum += 0.5 * (nr2 - qr);
                scnt += k * (k - 1) / 2;
                rcnt += k * (k - 1) / 2;
            }
            auto add_pair = [&](int a, int b) {
                const int pa = dd.ad(a) + y1 - dd.fy(a) - 1;  // 0-based position of year y1
                const int pb = dd.ad(b) + y1 - dd.fy(b) - 1;
                for (int t = 0; t < w; ++t)
                    flags[static_cast<std::size_t>(t)] = (ok[pa + t] != 0 && ok[pb + t] != 0) ? 1 : 0;
                double rho = 0.0;
                int flag = 0;
                covmiss(dx + pa, dx + pb, flags.data(), w, rho, flag);
                if (flag == 0) return;  // too few common years: skipped for both
                ssum += rho;
                ++scnt;
                covmiss(rcs_index.data() + pa, rcs_index.data() + pb, flags.data(), w, rho, flag);
                if (flag == 0) return;
                rsum += rho;
                ++rcnt;
            };
            for (std::size_t ia = 0; ia < part.size(); ++ia) {
                for (int b : full) add_pair(part[ia], b);
                for (std::size_t ib = ia + 1; ib < part.size(); ++ib) add_pair(part[ia], part[ib]);
            }
            sums[static_cast<std::size_t>(r - r_lo)] = {ssum, rsum, scnt, rcnt};
        }
    });

    for (int r = r_lo; r <= r_hi; ++r) {
        if (dd.okc(r, 2) == 0) continue;
        const auto [ssum, rsum, scnt, rcnt] = sums[static_cast<std::size_t>(r - r_lo)];

        // Window means of the spreads.
        double s5 = 0.0, s2 = 0.0, s6 = 0.0, s3 = 0.0;
        int nw = 0;
        for (int k = r - h; k <= r - h + w - 1; ++k) {
            if (k < 1 || k > rows) continue;
            nw += dd.okc(k, 2) != 0 ? 1 : 0;
            s5 += dd.crn(k, 5);
            s2 += dd.crn(k, 2);
            s6 += dd.crn(k, 6);
            s3 += dd.crn(k, 3);
        }
        const double dw = nw > 0 ? nw : 1.0;
        dd.crn(r, 9) = s5 / dw;
        dd.crn(r, 12) = s2 / dw;
        dd.crn(r, 10) = s6 / dw;
        dd.crn(r, 13) = s3 / dw;
        dd.crn(r, 14) = spread_ratio(dd.crn(r, 12), dd.crn(r, 9));
        dd.crn(r, 15) = spread_ratio(dd.crn(r, 13), dd.crn(r, 10));

        dd.num(r, 8) = static_cast<int>(std::min(scnt, static_cast<long>(INT_MAX)));
        dd.crn(r, 8) = scnt > 0 ? ssum / static_cast<double>(scnt) : 0.0;
        dd.num(r, 11) = static_cast<int>(std::min(rcnt, static_cast<long>(INT_MAX)));
        dd.crn(r, 11) = rcnt > 0 ? rsum / static_cast<double>(rcnt) : 0.0;

        const double nser = dd.num(r, 1);
        dd.crn(r, 16) = dd.crn(r, 8) > 0.01 ? eps_of(nser, dd.crn(r, 8)) : 0.0;
        if (dd.crn(r, 11) > 0.01) {
            const double rho = dd.crn(r, 11);
            dd.crn(r, 17) = eps_of(nser, rho);
            dd.crn(r, 18) = eps_of(nser / (dd.crn(r, 14) * dd.crn(r, 14)), rho);
            dd.crn(r, 19) = eps_of(nser / (dd.crn(r, 15) * dd.crn(r, 15)), rho);
        } else {
            dd.crn(r, 17) = dd.crn(r, 18) = dd.crn(r, 19) = 0.0;
        }
        rcs::write_record(out, "(4I6,2F8.2,4F7.2)", y0 + r, dd.num(r, 1), dd.num(r, 8), dd.num(r, 11), dd.crn(r, 8),
                          dd.crn(r, 11), dd.crn(r, 16), dd.crn(r, 17), dd.crn(r, 18), dd.crn(r, 19));
    }

    rcs::write_line(out, " ");
    rcs::write_line(out, "CRN    = RCS chronology indices");
    rcs::write_line(out, "Rdev   = RCS standard deviation");
    rcs::write_line(out, "ScRdev = RCS scaled standard deviation");
    rcs::write_line(out, "SCRN   = Spline chronology indices");
    rcs::write_line(out, "Sdev   = Spline standard deviation");
    rcs::write_line(out, "ScSdev = Spline scaled standard deviation");
    rcs::write_line(out, "Year Count     CRN    Rdev  ScRdev    SCRN    SDev  ScSdev");
    for (int r = 1; r <= rows; ++r)
        rcs::write_record(out, "(2I5,6F8.4)", y0 + r, dd.num(r, 1), dd.crn(r, 1), dd.crn(r, 2), dd.crn(r, 3),
                          dd.crn(r, 4), dd.crn(r, 5), dd.crn(r, 6));

    for (int r = 1; r <= rows; ++r) dd.okc(r, 8) = (dd.num(r, 8) > 0 && dd.num(r, 11) > 0) ? 1 : 0;
}

}  // namespace stand
