#include "engine/eps_report.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>
#include <vector>

#include "engine/detdata.h"
#include "engine/double_pairs.h"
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
// spread, as a correlation with it is 0), to sum[0], sum[stride], ...; returns its
// squared length.
double add_normalised(const double* v, int w, double* sum, int stride) {
    const Moments mo = centred_moments(v, nullptr, w);
    const double m = mo.mx;
    const double q = mo.xx;
    if (!(q > 0.0) || !std::isfinite(q)) return 0.0;
    const double s = 1.0 / std::sqrt(q);
    double len = 0.0;
    for (int t = 0; t < w; ++t) {
        const double z = (v[t] - m) * s;
        sum[t * stride] += z;
        len += z * z;
    }
    return len;
}

// add_normalised of 2P windows of one series that start at consecutive rings (the
// windows of consecutive rows): window k is x[k..k+w-1] (w >= 1) and is added to
// sum[k], sum[k + stride], ...; len[k] is its squared length. Every sum is formed as
// for one window by itself, in the same order from the same operands (the mean and
// the sum of squares as `centred_moments` forms them), so the results are the same
// to the last bit; the windows' sums only run side by side, two to a register,
// which keeps the processor busy.
template <int P>
void add_normalised_run(const double* x, int w, double* sum, int stride, double* len) {
    Pair sx[P] = {}, xx[P] = {}, m[P], s[P], ln[P] = {};
    for (int t = 0; t < w; ++t) {
#pragma GCC unroll 8
        for (int p = 0; p < P; ++p) sx[p] += load_pair(x + 2 * p + t);
    }
    const double dw = w;
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) m[p] = sx[p] / dw;
    for (int t = 0; t < w; ++t) {
#pragma GCC unroll 8
        for (int p = 0; p < P; ++p) {
            const Pair d = load_pair(x + 2 * p + t) - m[p];
            xx[p] += d * d;
        }
    }
    bool all = true;
    for (int p = 0; p < P; ++p) {
        for (int k = 0; k < 2; ++k) {
            const double q = xx[p][k];
            const bool spread = q > 0.0 && std::isfinite(q);
            s[p][k] = spread ? 1.0 / std::sqrt(q) : 0.0;
            all = all && spread;
        }
    }
    if (all) {
        for (int t = 0; t < w; ++t) {
            double* at = sum + t * stride;
#pragma GCC unroll 8
            for (int p = 0; p < P; ++p) {
                const Pair z = (load_pair(x + 2 * p + t) - m[p]) * s[p];
                store_pair(at + 2 * p, load_pair(at + 2 * p) + z);
                ln[p] += z * z;
            }
        }
        for (int p = 0; p < P; ++p) {
            len[2 * p] = ln[p][0];
            len[2 * p + 1] = ln[p][1];
        }
        return;
    }
    // A window without spread adds nothing: the others one by one.
    for (int k = 0; k < 2 * P; ++k) {
        len[k] = 0.0;
        const double mk = m[k / 2][k % 2];
        const double sk = s[k / 2][k % 2];
        if (sk == 0.0) continue;
        for (int t = 0; t < w; ++t) {
            const double z = (x[k + t] - mk) * sk;
            sum[k + t * stride] += z;
            len[k] += z * z;
        }
    }
}

// Takes the windows a.. of a run in groups of 2P while that many are left; returns
// the first one not taken.
template <int P>
int add_run_groups(const double* x, int a, int count, int w, double* sum, int stride, double* len) {
    if (w < 1) return a;
    for (; a + 2 * P <= count; a += 2 * P) add_normalised_run<P>(x + a, w, sum + a, stride, len + a);
    return a;
}

// add_normalised of the windows of a run of `count` consecutive rows as above.
void add_run(const double* x, int count, int w, double* sum, int stride, double* len) {
    int a = add_run_groups<4>(x, 0, count, w, sum, stride, len);
    a = add_run_groups<2>(x, a, count, w, sum, stride, len);
    a = add_run_groups<1>(x, a, count, w, sum, stride, len);
    for (; a < count; ++a) len[a] = add_normalised(x + a, w, sum + a, stride);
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
    // (in pieces on the worker threads; each piece is copied by itself)
    constexpr int piece = 1 << 16;
    for_each_item(0, (nring - 1) / piece, 1, [&](int k) {
        const int from = k * piece;
        const int to = std::min(nring, from + piece);
        std::copy(dd.dx.data() + from, dd.dx.data() + to, rcs_index.begin() + from);
    });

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

    // The pair sums of every row first, in blocks of rows on the worker threads; the
    // records follow in row order below.
    const int r_lo = std::max(dd.cfy(2), 1);
    const int r_hi = std::min(dd.cly(2), rows);
    std::vector<PairSums> sums(static_cast<std::size_t>(std::max(r_hi - r_lo + 1, 0)));
    constexpr int block_rows = 8;
    const auto wz = static_cast<std::size_t>(std::max(w, 1));
    auto rows_block = [&](int b_lo, int b_hi) {
        const int nr = b_hi - b_lo + 1;
        const auto nrz = static_cast<std::size_t>(nr);
        // Per row of the block: the series covering its window with every ring
        // present (full) and the others (part), in series order; the sums of their
        // normalised windows (value t of row k at t * nr + k) and of their squared
        // lengths.
        std::vector<std::vector<int>> full(nrz), part(nrz);
        std::vector<double> zs(nrz * wz, 0.0), zr(zs), qs(nrz, 0.0), qr(nrz, 0.0);
        std::vector<int> flags(wz);
        const long first_row = static_cast<long>(y0) - h + 1;  // y1 of row r is first_row + r
        for (int a = 1; a <= n; ++a) {
            const Span& sp = spans[static_cast<std::size_t>(a - 1)];
            // Rows whose window the series covers: fy <= y1 and y2 <= ly.
            const long from = std::max<long>(b_lo, sp.fy - first_row);
            const long to = std::min<long>(b_hi, static_cast<long>(sp.ly) - (w - 1) - first_row);
            // Its windows go to each row's sums after those of the series before it,
            // as one row by itself adds them; windows of consecutive rows together.
            int run = 0, k0 = 0;
            auto flush = [&] {
                if (run == 0) return;
                double lens[block_rows], lenr[block_rows];
                const int pa = sp.base + static_cast<int>(first_row + b_lo + k0);
                add_run(dx + pa, run, w, zs.data() + k0, nr, lens);
                add_run(rcs_index.data() + pa, run, w, zr.data() + k0, nr, lenr);
                for (int c = 0; c < run; ++c) {
                    qs[static_cast<std::size_t>(k0 + c)] += lens[c];
                    qr[static_cast<std::size_t>(k0 + c)] += lenr[c];
                }
                run = 0;
            };
            for (long rl = from; rl <= to; ++rl) {
                const int r = static_cast<int>(rl);
                const int k = r - b_lo;
                if (dd.okc(r, 2) == 0) {
                    flush();
                    continue;
                }
                const int y1 = static_cast<int>(first_row + r);
                const int pa = sp.base + y1;
                bool all = !sp.gaps && y1 + w - 1 <= sp.own_last;
                if (!all) {
                    all = true;
                    for (int t = 0; t < w && all; ++t) all = ok[pa + t] != 0;
                }
                if (!all) {
                    flush();
                    part[static_cast<std::size_t>(k)].push_back(a);
                    continue;
                }
                full[static_cast<std::size_t>(k)].push_back(a);
                if (run == 0) k0 = k;
                ++run;
            }
            flush();
        }

        for (int r = b_lo; r <= b_hi; ++r) {
            if (dd.okc(r, 2) == 0) continue;
            const auto k = static_cast<std::size_t>(r - b_lo);
            const int y1 = static_cast<int>(first_row + r);
            const std::vector<int>& fr = full[k];
            const std::vector<int>& pr = part[k];
            // Pairs of series with every ring present: their correlations are dot
            // products of normalised windows, summed over all such pairs at once from
            // the sum of the vectors. Pairs with a missing ring go one by one.
            double ssum = 0.0, rsum = 0.0;
            long scnt = 0, rcnt = 0;
            if (fr.size() > 1) {
                const double* s_sum = zs.data() + k;
                const double* r_sum = zr.data() + k;
                double ns = 0.0, nr2 = 0.0;
                for (int t = 0; t < w; ++t) {
                    const double vs = s_sum[static_cast<std::size_t>(t) * nrz];
                    const double vr = r_sum[static_cast<std::size_t>(t) * nrz];
                    ns += vs * vs;
                    nr2 += vr * vr;
                }
                const long c = static_cast<long>(fr.size());
                ssum += 0.5 * (ns - qs[k]);
                rsum += 0.5 * (nr2 - qr[k]);
                scnt += c * (c - 1) / 2;
                rcnt += c * (c - 1) / 2;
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
            for (std::size_t ia = 0; ia < pr.size(); ++ia) {
                for (int b : fr) add_pair(pr[ia], b);
                for (std::size_t ib = ia + 1; ib < pr.size(); ++ib) add_pair(pr[ia], pr[ib]);
            }
            sums[static_cast<std::size_t>(r - r_lo)] = {ssum, rsum, scnt, rcnt};
        }
    };
    for_blocks(r_lo, r_hi, block_rows, [&](int lo, int hi) {
        // (one thread takes all rows in one call)
        for (int b = lo; b <= hi; b += block_rows) rows_block(b, std::min(b + block_rows - 1, hi));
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
