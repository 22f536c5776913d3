// The pith file beside a data set (pith year and distance to the pith per series)
// and the estimation of missing rings from year and age means.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/parallel.h"
#include "engine/ring_input.h"
#include "support/file_status.h"
#include "support/fixed_text.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace stand {

namespace {

using rcs::Text;

// The name as the pith messages show it: held in 100 characters.
std::string padded_name(const std::string& name) {
    std::string s = name;
    if (s.size() < 100) s.append(100 - s.size(), ' ');
    return s;
}

void pith_defaults(int j) {
    auto& dd = detdata::dd;
    dd.pth(j) = dd.fy(j) - 1;
    dd.pthr(j) = 0.1;
}

// Adds the present rings k0..k1 - 1 of a series to the sums and counts of their
// rows (or ages) t0 + (k - k0), those that lie in the tables' rows 1..rows.
void add_present_rings(const double* x, const int* ok, long k0, long k1, long t0, long rows, double* sum,
                       int* count) {
    const long lo = std::max(k0, k0 + 1 - t0), hi = std::min(k1, k0 + rows + 1 - t0);
    long t = t0 + (lo - k0);
    for (long k = lo; k < hi; ++k, ++t) {
        if (ok[k] == 0) continue;
        sum[t] += x[k];
        ++count[t];
    }
}

}  // namespace

std::string pith_file_name(std::string_view file, std::string_view ext) {
    const std::string_view name = rcs::trim(file);
    std::size_t keep = std::min<std::size_t>(2, name.size());
    for (std::size_t k = name.size(); k >= 3; --k) {
        if (name[k - 1] == '.') {
            keep = k;
            break;
        }
    }
    std::string out(name.substr(0, keep));
    out += ext;
    return out;
}

void read_pith(std::string_view file, int first, int last) {
    auto& dd = detdata::dd;
    std::string pname = pith_file_name(file, "pth");
    if (!rcs::file_exists(pname)) {
        pname = pith_file_name(file, "PTH");
        if (!rcs::file_exists(pname)) {
            for (int j = first; j <= last; ++j) pith_defaults(j);
            return;
        }
    }
    thread_local FileLines lines;
    load_lines(pname, lines);
    read_loaded(pname, &lines, [&](std::istream& in) {
        const std::string shown = padded_name(pname);
        std::string raw;
        for (int j = first; j <= last; ++j) {
            Text<10> rname;
            int year = 0;
            double dist = 0.0;
            dd.ios = rcs::read_line(in, raw);
            if (dd.ios == rcs::ios_ok) dd.ios = rcs::read_record(raw, "(A10,I6,F8.0)", rname, year, dist);
            if (io_err("Read1", dd.nam(j).str() + pname)) rcs::stop_program();
            dd.pth(j) = year;
            dd.pthr(j) = dist;
            const bool belongs = rname.sub(1, 8) == dd.nam(j).sub(1, 8) ||
                                 (rname.sub(1, 7) == dd.nam(j).sub(1, 7) && dd.nam(j).at(8) == '-');
            if (!belongs) {
                out_err("7Pith " + rname.str() + "  " + " tree " + dd.nam(j).str() + shown);
                pith_defaults(j);
            } else if (dd.pth(j) >= dd.fy(j)) {
                out_err("8Pith after first ring " + dd.nam(j).str() + shown);
                pith_defaults(j);
            } else if (static_cast<long>(dd.ly(j)) - dd.pth(j) + 1 > detdata::max_ages) {
                // The ring ages counted from this pith would pass the regional curves.
                out_err("9Pith too far before first ring " + dd.nam(j).str() + shown);
                pith_defaults(j);
            } else if (!(10.0 * dist < detdata::max_ages + 0.5)) {
                // The radius class of the first ring would pass the regional curves.
                out_err("9Pith distance too large " + dd.nam(j).str() + shown);
                pith_defaults(j);
            } else if (dd.pthr(j) < 0.1) {
                dd.pthr(j) = 0.1;
            }
        }
    });
    for (int j = first; j <= last; ++j) dd.pthr(j) *= 10.0;
}

void mdet_miss(int first, int last) {
    auto& dd = detdata::dd;
    if (first < 1) first = 1;
    if (last > detdata::max_series) last = detdata::max_series;
    if (last < first) return;

    // Work tables by year row and by ring age; rings outside them take no part.
    constexpr int rows = 10000;
    static std::array<double, rows + 1> ysum, asum;
    static std::array<int, rows + 1> ycnt, acnt;
    // The loops below go over every ring of the store: they index the tables directly.
    double* const ys = ysum.data();
    double* const as = asum.data();
    int* const yc = ycnt.data();
    int* const ac = acnt.data();
    long c = dd.fy(first);
    for (int i = first; i <= last; ++i) c = std::min(c, static_cast<long>(dd.fy(i)));

    const double* x = dd.x.data();
    const int* ok = dd.xok.data();
    auto in_table = [](long r) { return r >= 1 && r <= rows; };
    auto ring_span = [&](int i, long& a0, long& r0, long& k0, long& k1) {
        r0 = static_cast<long>(dd.fy(i)) - c + 1;
        a0 = static_cast<long>(dd.fy(i)) - dd.pth(i) + 1;
        k0 = dd.ad(i) - 1;  // 0-based position of ring 0
        k1 = std::min<long>(k0 + std::max(dd.yr(i), 0), detdata::max_rings);
    };
    // Only the rows and ages the series reach are cleared and averaged: a reading
    // of a few short series does not pay for the whole tables.
    long top = 0;
    for (int i = first; i <= last; ++i) {
        long a0, r0, k0, k1;
        ring_span(i, a0, r0, k0, k1);
        top = std::max({top, r0 + (k1 - k0) - 1, a0 + (k1 - k0) - 1});
    }
    const auto used = static_cast<std::size_t>(std::clamp<long>(top, 0, rows)) + 1;
    std::fill_n(ysum.begin(), used, 0.0);
    std::fill_n(asum.begin(), used, 0.0);
    std::fill_n(ycnt.begin(), used, 0);
    std::fill_n(acnt.begin(), used, 0);

    // Which series have a missing ring, and the sums of the present rings by year
    // row and by age. In series order, each series adding at most once to a row or
    // an age: bound by the memory, so more threads would not make it faster.
    static std::array<bool, detdata::max_series + 1> has_missing;
    for (int i = first; i <= last; ++i) {
        long a0, r0, k0, k1;
        ring_span(i, a0, r0, k0, k1);
        add_present_rings(x, ok, k0, k1, r0, rows, ys, yc);
        add_present_rings(x, ok, k0, k1, a0, rows, as, ac);
        has_missing[static_cast<std::size_t>(i)] = k1 > k0 && any_missing(ok + k0, static_cast<int>(k1 - k0));
    }
    for (std::size_t u = 1; u < used; ++u) {
        if (yc[u] > 0) ys[u] /= yc[u];
        if (ac[u] > 0) as[u] /= ac[u];
    }

    // Each series' missing rings from its own present rings and the means; the
    // series on the worker threads when no two share a ring.
    double* xw = dd.x.data();
    const auto estimate = [&](int i) {
        long a0, r0, k0, k1;
        ring_span(i, a0, r0, k0, k1);
        if (!has_missing[static_cast<std::size_t>(i)]) return;
        double s_sum = 0.0, t_sum = 0.0;
        for (long k = k0; k < k1; ++k) {
            if (ok[k] == 0) continue;
            s_sum += x[k];
            const long a = a0 + (k - k0);
            if (in_table(a)) t_sum += as[a];
        }
        // S / T would be 0 / 0 for a series without a present ring in the tables
        // (or with only zero widths at ages where every width is zero): its missing
        // rings take the means as they are (ratio 1).
        const double ratio = t_sum > 0.0 ? s_sum / t_sum : 1.0;
        for (long k = k0; k < k1; ++k) {
            if (ok[k] != 0) continue;
            const long r = r0 + (k - k0), a = a0 + (k - k0);
            double est = 0.0;
            if (in_table(r) && yc[r] > 0)
                est = ratio * ys[r];
            else if (in_table(a) && ac[a] > 0)
                est = ratio * as[a];
            xw[k] = est;
        }
    };
    long next = 1;  // the first ring position the next series may take
    bool apart = true;
    for (int i = first; i <= last && apart; ++i) {
        if (dd.yr(i) < 1) continue;
        apart = dd.ad(i) >= next;
        next = static_cast<long>(dd.ad(i)) + dd.yr(i);
    }
    if (apart) {
        for_each_item(first, last, 32, estimate);
    } else {
        for (int i = first; i <= last; ++i) estimate(i);
    }
}

}  // namespace stand
