#include "engine/rcs_chronology.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/chronology_means.h"
#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/ordered_sum.h"
#include "engine/parallel.h"
#include "engine/rcs_indices.h"
#include "engine/regional_curves.h"
#include "engine/series_order.h"
#include "engine/splines.h"
#include "support/file_status.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace stand {

using detdata::dd;
using detdata::max_rows;
using detdata::groups_in_use;
using detdata::ring_span;
using detdata::rows_in_use;

namespace {

// Rings a block of the ring arrays holds when they are worked on by threads.
constexpr int ratio_grain = 1 << 16;

// Series a block holds when the indices and their ratio sum go block by block.
constexpr int series_block = 48;

// Sum of the ratios of measurement to curve value over the present rings, in ring
// order, and the number of present rings.
struct RatioSum {
    double s = 0.0;
    long c = 0;
};

// value(p) of the present rings p (from 0) added in ring order.
template <class Value>
RatioSum sum_present(int nring, const int* ok, Value value) {
    double s = 0.0;
    long c = 0;
    for (int p = 0; p < nring; ++p) {
        if (ok[p] == 0) continue;
        s += value(p);
        ++c;
    }
    return {s, c};
}

// Whether the series' rings follow one another from the first ring position to
// the last (nring), with none between them that no series holds.
bool rings_in_a_row(int nring) {
    const int ns = series_count();
    int next = 1;
    for (int i = 1; i <= ns; ++i) {
        const detdata::RingSpan r = detdata::ring_span(i);
        if (r.p1 > r.p2) continue;
        if (r.p1 != next) return false;
        next = r.p2 + 1;
    }
    return next == nring + 1;
}

// Column 12 rows 1..xyr: the mean of the group values present in each row; rows
// without any series get 1.0.
void mean_of_groups() {
    const int nr = rows_in_use();
    const int ng = groups_in_use();
    for (int r = 1; r <= nr; ++r) {
        double s = 0.0;
        for (int g = 1; g <= ng; ++g)
            if (dd.cok(r, g) != 0) s += dd.xcrn(r, g);
        dd.xcrn(r, 12) = (dd.cok(r, 12) != 0 && dd.ccnt(r) > 0) ? s / dd.ccnt(r) : 1.0;
    }
}

// Each group chronology divided by its mean over its rows with data, and every
// series' indices by the mean of its group, so indices and group chronology agree.
void unit_mean_groups() {
    const int nr = rows_in_use();
    const int ng = groups_in_use();
    double m[detdata::group_cols + 1];
    for (int g = 0; g <= detdata::group_cols; ++g) m[g] = 1.0;
    for (int g = 1; g <= ng; ++g) {
        double s = 0.0;
        int c = 0;
        for (int r = 1; r <= nr; ++r) {
            if (dd.cok(r, g) == 0) continue;
            s += dd.xcrn(r, g);
            ++c;
        }
        const double mean = c > 0 ? s / c : 1.0;
        if (!(mean != 0.0) || !std::isfinite(mean)) continue;  // a group without series
        m[g] = mean;
        for (int r = 1; r <= nr; ++r) dd.xcrn(r, g) /= mean;
    }
    double* dx = dd.dx.data();
    for_each_series([&](int i) {
        const double mean = m[group_of(dd.trm(i))];
        if (mean == 1.0) return;
        const detdata::RingSpan s = ring_span(i);
        for (int p = s.p1; p <= s.p2; ++p) dx[p - 1] /= mean;
    });
}

}  // namespace

void smooth_chronologies() {
    const double period = dd.cdsp;
    const int nr = rows_in_use();
    if (nr > 0) spline_miss_length(nr, dd.xcrn.col(12), period, dd.xcsm.col(12), dd.cok.col(12));
    const int ng = groups_in_use();
    for (int g = 1; g <= ng; ++g) {
        const int r1 = dd.xfa(g);
        const int len = std::min(dd.xaa(g), max_rows - r1 + 1);
        if (r1 < 1 || len < 1) continue;  // a group without series
        spline_miss_length(len, &dd.xcrn(r1, g), period, &dd.xcsm(r1, g), &dd.cok(r1, g));
    }
}

void open_journal(std::ofstream& out) {
    dd.ios = rcs::open_append(out, std::string(journal_file));
    if (io_err("Open App", journal_file)) rcs::stop_program();
}

namespace {

// Every ring position of `dx` divided by m.
void divide_indices(double m) {
    double* dx = dd.dx.data();
    for_blocks(0, rings_in_store() - 1, ratio_grain, [&](int p1, int p2) {
        for (int p = p1; p <= p2; ++p) dx[p] /= m;
    });
}

// rcs_crn with dx divided by m first when `divide`. With `later`, where only the
// group means read the divided indices, the division of dx itself may be left to
// the caller: *later is then true.
void group_chronologies(bool divide, double m, bool* later = nullptr) {
    if (later != nullptr) *later = false;
    if (dd.krb == 2) {
        if (divide) divide_indices(m);
        robust_means();
    } else if (divide && later != nullptr && (dd.src == 1 || dd.bfc == 2)) {
        *later = arith_means_divided_later(m);
    } else if (divide) {
        arith_means_divided(m);
    } else {
        arith_means();
    }
    const int nr = rows_in_use();
    if (dd.src == 1) {
        std::copy(dd.xcrn.col(1), dd.xcrn.col(1) + nr, dd.xcrn.col(12));
        std::copy(dd.xcsd.col(1), dd.xcsd.col(1) + nr, dd.xcsd.col(12));
        return;
    }
    switch (dd.bfc) {
    case 1:
        if (dd.krb == 2) {
            robust_mean(dd.dx.data());
        } else {
            arith_mean(dd.dx.data());
        }
        break;
    case 2:
        mean_of_groups();
        break;
    case 3:
        unit_mean_groups();
        mean_of_groups();
        break;
    default:
        break;
    }
}

}  // namespace

void rcs_crn() { group_chronologies(false, 1.0); }

namespace {

// One RCS pass; with keep_squares the age curves' sweep also keeps the sums of
// squares for rcs_sdev_kept. With `pending`, the division of `dx` by the mean ratio
// may be left undone where nothing in the pass reads it: *pending is then that
// mean, otherwise 0.
void rcs_pass(bool keep_squares, double* pending = nullptr) {
    if (pending != nullptr) *pending = 0.0;
    if (dd.trc == 2 || dd.trc == 3) rcs_diam();
    if (dd.trc != 2) {
        if (keep_squares) {
            rcs_age_keeping_squares();
        } else {
            rcs_age();
        }
    }
    if (dd.gtr == 2) single_mean();

    // Indices rescaled to a mean ratio of 1 over all present rings. The ratios are
    // summed in ring order, one after another: on many threads, blocks of series
    // get their curve values, indices and ratios at once, and the sum follows the
    // blocks in their order.
    const int nring = rings_in_store();
    const double* tx = dd.tx.data();
    const double* cx = dd.cx.data();
    const int* ok = dd.xok.data();
    const bool single = dd.src > 1 && dd.gtr == 2;
    RatioSum sum;
    // With plain ratios (and no "Mean Single" rescaling) the indices of the series'
    // rings, where the series hold every ring, are the ratios themselves, summed
    // from `dx`.
    const bool ratios_in_dx = dd.ind != 2 && !single && rings_in_a_row(nring);
    if (thread_count() == 1 || nring < ratio_grain || !series_apart()) {
        rcs_det();
        if (!ratios_in_dx) sum = sum_present(nring, ok, [tx, cx](int p) { return index_ratio(tx[p], cx[p]); });
        tree_ind();
        const double* dx = dd.dx.data();
        if (ratios_in_dx) sum = sum_present(nring, ok, [dx](int p) { return dx[p]; });
        if (single) rcs_single();
    } else {
        static std::vector<double> ratio(detdata::max_rings);
        double* q = ratio.data();
        const int ns = series_count();
        const int blocks = (ns + series_block - 1) / series_block;
        // Ring positions bound[b] .. bound[b + 1] - 1 (from 0) are summed as block
        // b: the rings of its series and any before them that no series holds.
        // Series lie one after another, so no later series has a ring before
        // bound[b + 1].
        static std::vector<int> bound(detdata::max_series + 2);
        static std::vector<BlockCount> counts(detdata::max_series + 1);
        static std::vector<long> present(detdata::max_series + 1);
        // Each block is counted for the exponent the sum had at its start in the
        // pass before (the ratios change little from pass to pass); the join counts
        // again the blocks where it has changed.
        static std::vector<int> guess(detdata::max_series + 1);
        static int guess_blocks = 0;
        static int guess_rings = 0;
        if (guess_blocks != blocks || guess_rings != nring) {
            std::fill(guess.begin(), guess.end(), no_exponent);
            guess_blocks = blocks;
            guess_rings = nring;
        }
        int last = 0;
        for (int b = 0; b < blocks; ++b) {
            const int hi = std::min(ns, (b + 1) * series_block);
            for (int i = b * series_block + 1; i <= hi; ++i) {
                const detdata::RingSpan r = detdata::ring_span(i);
                if (r.p1 <= r.p2) last = std::max(last, r.p2);
            }
            bound[static_cast<std::size_t>(b) + 1] = b == blocks - 1 ? nring : std::min(last, nring);
        }
        bound[0] = 0;
        const double* dx = dd.dx.data();
        const double* values = ratios_in_dx ? dx : q;
        for_each_item(0, blocks - 1, 1, [&](int b) {
            const int hi = std::min(ns, (b + 1) * series_block);
            for (int i = b * series_block + 1; i <= hi; ++i) {
                rcs_det_series(i);
                tree_ind_series(i);
                if (single) rcs_single_series(i);
            }
            const int p1 = bound[static_cast<std::size_t>(b)];
            const int p2 = bound[static_cast<std::size_t>(b) + 1];
            if (!ratios_in_dx)
                for (int p = p1; p < p2; ++p) q[p] = index_ratio(tx[p], cx[p]);
            long n = 0;
            for (int p = p1; p < p2; ++p) n += ok[p] != 0 ? 1 : 0;
            counts[static_cast<std::size_t>(b)] = count_block(values, ok, p1, p2, guess[static_cast<std::size_t>(b)]);
            present[static_cast<std::size_t>(b)] = n;
        });
        long c = 0;
        for (int b = 0; b < blocks; ++b) c += present[static_cast<std::size_t>(b)];
        sum = {join_blocks(values, ok, bound.data(), counts.data(), blocks), c};
        for (int b = 0; b < blocks; ++b) guess[static_cast<std::size_t>(b)] = counts[static_cast<std::size_t>(b)].e;
    }
    const double s = sum.s;
    const long c = sum.c;
    // No present ring, or a mean of 0 or undefined: the indices stay as they are
    // rather than becoming undefined.
    const double m = c > 0 ? s / static_cast<double>(c) : 1.0;
    if (m != 0.0 && std::isfinite(m)) {
        bool later = false;
        group_chronologies(true, m, pending != nullptr ? &later : nullptr);
        if (later) *pending = m;
    } else {
        rcs_crn();
    }
}

}  // namespace

void det_sf_rcs() { rcs_pass(false); }

void rcs_detrend() {
    std::ofstream journal;
    if (dd.journal != 0) open_journal(journal);

    multi_alloc();
    const int nr = rows_in_use();
    // Chronology of the previous pass and the rows with two or more series.
    static std::vector<double> prev(max_rows + 1);
    static std::vector<char> q(max_rows + 1);
    for (int r = 1; r <= nr; ++r) {
        q[static_cast<std::size_t>(r)] = dd.xnum(r, 12) > 1 ? 1 : 0;
        prev[static_cast<std::size_t>(r)] = 1.0;
    }

    // At least one pass runs, also with a negative pass limit: with none, the curve
    // statistics, the smoothing and the pipeline's target slot would take the
    // chronology an earlier run left for another data set or other settings.
    const int passes = dd.sfo == 2 ? std::max(dd.sfono + 1, 1) : 1;
    const double* crn = dd.xcrn.col(12);
    // The indices of a pass still to be divided by their mean ratio (0: none). A
    // pass that is followed by another writes every index anew, so only the last
    // pass's division is done.
    double pending = 0.0;
    for (int p = 1; p <= passes; ++p) {
        // Each pass keeps the sums of squares of its age curves' sweep, for the
        // spread per age after the last pass. With one pass there is nothing to
        // save by dividing later.
        rcs_pass(true, passes > 1 ? &pending : nullptr);

        double dsum = 0.0;
        bool settled = true;
        for (int r = 1; r <= nr; ++r) {
            const double d = std::fabs(crn[r - 1] - prev[static_cast<std::size_t>(r)]);
            dsum += d;
            if (!(d < 0.001)) settled = false;
        }
        if (dd.journal != 0)
            rcs::write_record(journal, "('Det=',I3,'  Iter',I3,'  Diff ',F10.5)", dd.idt, p,
                              nr > 0 ? dsum / nr : 0.0);
        if (p > 1 && settled) break;
        for (int r = 1; r <= nr; ++r) prev[static_cast<std::size_t>(r)] = crn[r - 1];
        if (p == passes) break;

        // Signal-free values: each present ring divided by the chronology of its
        // year where two or more series make it and it is at least 0.01.
        const double* tx = dd.tx.data();
        const int* ok = dd.xok.data();
        double* fx = dd.fx.data();
        for_each_series([&](int i) {
            const detdata::RingSpan s = ring_span(i);
            long r = detdata::chronology_row(i, s.p1);
            for (int l = s.p1; l <= s.p2; ++l, ++r) {
                const bool use = ok[l - 1] != 0 && r >= 1 && r <= nr && q[static_cast<std::size_t>(r)] != 0 &&
                                 crn[r - 1] >= 0.01;
                fx[l - 1] = use ? tx[l - 1] / crn[r - 1] : tx[l - 1];
            }
        });
    }

    if (pending != 0.0) divide_indices(pending);

    if (dd.trc == 2) {
        rcs_dsdev();
    } else {
        rcs_sdev_kept();
    }
    smooth_chronologies();
}

}  // namespace stand
