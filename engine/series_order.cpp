#include "engine/series_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/parallel.h"

namespace stand {

using detdata::dd;
using detdata::group_cols;
using detdata::max_ages;
using detdata::max_groups;
using detdata::max_rows;
using detdata::max_slots;

namespace {

// Ring positions p1..p2 of series i that lie in the ring arrays, and the working
// chronology row of position p1.
struct SeriesRings {
    int p1 = 1, p2 = 0;
    long row1 = 1;
};

SeriesRings series_rings(int i) {
    SeriesRings s;
    const detdata::RingSpan span = detdata::ring_span(i);
    s.p1 = span.p1;
    s.p2 = span.p2;
    s.row1 = detdata::chronology_row(i, s.p1);
    return s;
}

bool row_in_table(long r) { return r >= 1 && r <= max_rows; }

// Count tables: column c (1..12) of `rows` rows at cols[c], none where null.
struct CountCols {
    int* cols[group_cols + 1] = {};
    int rows = 0;
};

// Counts of the series that do not depend on the order they are made in:
// count(i, tables) adds series i's counts into the K tables (cleared before). On
// many threads each block of series counts into cleared copies of its own, which
// are then added into the tables row by row.
template <std::size_t K, class Count>
void count_series(const std::array<CountCols, K>& t, Count count) {
    const int n = series_count();
    const int blocks = std::min(thread_count(), n / 64);
    if (blocks < 2) {
        for (int i = 1; i <= n; ++i) count(i, t);
        return;
    }
    // The tables' columns one after another in each copy.
    struct Piece {
        int* to;
        std::size_t at, len;
    };
    std::vector<Piece> pieces;
    std::size_t total = 0;
    for (const CountCols& table : t)
        for (int c = 1; c <= group_cols; ++c) {
            if (table.cols[c] == nullptr) continue;
            const auto len = static_cast<std::size_t>(table.rows);
            pieces.push_back({table.cols[c], total, len});
            total += len;
        }
    static std::vector<std::vector<int>> copies;
    if (copies.size() < static_cast<std::size_t>(blocks)) copies.resize(static_cast<std::size_t>(blocks));
    for_each_item(0, blocks - 1, 1, [&](int b) {
        std::vector<int>& copy = copies[static_cast<std::size_t>(b)];
        copy.assign(total, 0);
        std::array<CountCols, K> mine;
        std::size_t at = 0;
        for (std::size_t k = 0; k < K; ++k) {
            mine[k].rows = t[k].rows;
            for (int c = 1; c <= group_cols; ++c) {
                if (t[k].cols[c] == nullptr) continue;
                mine[k].cols[c] = copy.data() + at;
                at += static_cast<std::size_t>(t[k].rows);
            }
        }
        const int i1 = static_cast<int>(static_cast<long>(n) * b / blocks) + 1;
        const int i2 = static_cast<int>(static_cast<long>(n) * (b + 1) / blocks);
        for (int i = i1; i <= i2; ++i) count(i, mine);
    });
    if (total == 0) return;
    for_blocks(0, static_cast<int>(total) - 1, 4096, [&](int lo, int hi) {
        for (const Piece& q : pieces) {
            const std::size_t from = std::max(static_cast<std::size_t>(lo), q.at);
            const std::size_t to = std::min(static_cast<std::size_t>(hi) + 1, q.at + q.len);
            for (int b = 0; b < blocks; ++b) {
                const int* part = copies[static_cast<std::size_t>(b)].data();
                for (std::size_t f = from; f < to; ++f) q.to[f - q.at] += part[f];
            }
        }
    });
}

// Present rings of series i per row of the working chronology (rows in the table):
// into `all` and, unless null, into `group`.
void add_depths(int i, const int* ok, int* all, int* group) {
    const SeriesRings s = series_rings(i);
    long r = s.row1;
    for (int p = s.p1; p <= s.p2; ++p, ++r) {
        if (ok[p - 1] == 0 || !row_in_table(r)) continue;
        ++all[r - 1];
        if (group != nullptr) ++group[r - 1];
    }
}

// The span of the working chronology (`xfy`, `xly`, `xyr`) as year_span.
void set_working_span() {
    const YearSpan years = year_span();
    dd.xfy = years.first;
    dd.xly = years.last;
    dd.xyr = years.rows;
}

// The working span and its all-series depth (`xnum`(.,12), counted) copied into
// slot `cf`; a target slot outside the chronology store is not written.
void keep_span_in_slot() {
    const int cf = dd.cf;
    if (cf < 1 || cf > max_slots) return;
    dd.cyr(cf) = dd.xyr;
    dd.cfy(cf) = dd.xfy;
    dd.cly(cf) = dd.xly;
    std::copy(dd.xnum.col(12), dd.xnum.col(12) + dd.xyr, dd.num.col(cf));
}

// Name rank: the number of series whose name sorts before each name.
void name_ranks(int n, double* key) {
    std::vector<std::string_view> names(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) names[static_cast<std::size_t>(i - 1)] = dd.nam(i).view();
    std::vector<std::string_view> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i) {
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), names[static_cast<std::size_t>(i)]);
        key[i] = static_cast<double>(at - sorted.begin());
    }
}

// The group tables' ranges of ages (or classes) with data: first and last row with
// the flag set in column g (4701 and 0 when none).
void flagged_range(const int* ok, int& first, int& last) {
    first = max_ages + 1;
    last = 0;
    for (int a = 1; a <= max_ages; ++a) {
        if (ok[a - 1] == 0) continue;
        if (first > max_ages) first = a;
        last = a;
    }
}

}  // namespace

YearSpan year_span() {
    const int n = series_count();
    YearSpan s{INT_MAX, INT_MIN, 0};
    for (int i = 1; i <= n; ++i) {
        s.first = std::min(s.first, dd.fy(i));
        s.last = std::max(s.last, dd.ly(i));
    }
    // No series: the span keeps its start values and has no rows. A span wider
    // than the chronology tables is cut at their last row.
    const long span = n > 0 ? static_cast<long>(s.last) - s.first + 1 : 0;
    s.rows = static_cast<int>(std::clamp(span, 0L, static_cast<long>(max_rows)));
    return s;
}

void det_crnfy() {
    set_working_span();
    int* depth = dd.xnum.col(12);
    std::fill(depth, depth + max_rows, 0);
    const int* ok = dd.xok.data();
    CountCols depths;
    depths.cols[12] = depth;
    depths.rows = max_rows;
    count_series(std::array{depths}, [ok](int i, const auto& t) { add_depths(i, ok, t[0].cols[12], nullptr); });
    keep_span_in_slot();
    int* flag = dd.cok.col(12);
    for (int r = 0; r < max_rows; ++r) flag[r] = depth[r] > 0 ? 1 : 0;
}

void rings_per_age(int* count) {
    std::fill(count, count + max_ages, 0);
    const int n = series_count();
    // +1 where a series' rows start, -1 after they end, then running sums.
    for (int i = 1; i <= n; ++i) {
        const detdata::RingSpan s = detdata::ring_span(i);
        if (s.p2 < s.p1) continue;
        const long a1 = first_age(i) + (static_cast<long>(s.p1) - dd.ad(i));
        const int r1 = curve_row(a1);
        const int r2 = curve_row(a1 + (s.p2 - s.p1));
        ++count[r1 - 1];
        if (r2 < max_ages) --count[r2];
    }
    for (int a = 1; a < max_ages; ++a) count[a] += count[a - 1];
}

void growth_rate(double* key) {
    // Mean radius by age, kept between calls.
    static std::vector<double> radius(max_ages + 1);
    static std::vector<int> count(max_ages + 1);

    const int n = series_count();
    const double* x = dd.x.data();
    const int* ok = dd.xok.data();
    // Age of the last ring of series i, whose mean radius its key divides by.
    auto last_age = [](int i) { return dd.poo == 1 ? static_cast<long>(dd.ly(i)) - dd.pth(i) + 1 : dd.yr(i); };

    // Each series adds, in its order, an equal share of its start distance to each
    // age before its first ring (with pith data), then its present rings' widths.
    struct Part {
        int top;  // the start distance is shared over ages 1..top
        double share;
        int p1, p2;
        long shift;  // age of ring p: p + shift
    };
    static std::vector<Part> parts(detdata::max_series);
    // The mean radii run up to the oldest last ring, so that every key has its
    // radius even when the oldest rings are missing.
    int oldest = 0;
    for (int i = 1; i <= n; ++i) {
        Part& t = parts[static_cast<std::size_t>(i - 1)];
        oldest = std::max(oldest, curve_row(last_age(i)));
        t.top = 0;
        t.share = 0.0;
        if (dd.poo == 1) {
            const long g = static_cast<long>(dd.fy(i)) - dd.pth(i);
            if (g > 0) {
                t.share = dd.pthr(i) / static_cast<double>(g);
                t.top = curve_row(g);
                oldest = std::max(oldest, t.top);
            }
        }
        const SeriesRings s = series_rings(i);
        t.p1 = s.p1;
        t.p2 = s.p2;
        t.shift = first_age(i) - dd.ad(i);
    }
    // Each age's sum over the series in their order, the ages shared out among
    // threads by the rings on them.
    static std::vector<int> weight(max_ages);
    rings_per_age(weight.data());
    // One range per thread: each range walks every series for its rings, so a
    // second range on a thread costs it that walk again.
    const long grain = std::max(32768L, static_cast<long>(rings_in_store()) / thread_count());
    for_weighted_rows(1, max_ages, weight.data(), grain, [&](int a1, int a2) {
        constexpr long far = 1L << 40;  // beyond every age a ring can have
        const long lo = a1 <= 1 ? -far : a1;
        const long hi = a2 >= max_ages ? far : a2;
        // rad[a - a1], cnt[a - a1]: age a, summed apart from the other threads' ages
        // (which may share cache lines with these) and copied in at the end.
        const auto len = static_cast<std::size_t>(a2 - a1 + 1);
        const bool whole = a1 == 1 && a2 == max_ages;  // one thread: rings in order
        thread_local std::vector<double> rad_buf;
        thread_local std::vector<int> cnt_buf;
        rad_buf.assign(len, 0.0);
        cnt_buf.assign(len, 0);
        double* rad = rad_buf.data();
        int* cnt = cnt_buf.data();
        for (int i = 1; i <= n; ++i) {
            const Part& t = parts[static_cast<std::size_t>(i - 1)];
            if (!whole && i + 6 <= n) {
                // The rings of a series a few on are fetched while these are added.
                const Part& f = parts[static_cast<std::size_t>(i + 5)];
                const long f1 = std::max(static_cast<long>(f.p1), lo - f.shift);
                const long f2 = std::min(static_cast<long>(f.p2), hi - f.shift);
                for (long p = f1; p <= f2; p += 8) __builtin_prefetch(x + p - 1);
                for (long p = f1; p <= f2; p += 16) __builtin_prefetch(ok + p - 1);
            }
            for (int a = a1; a <= std::min(t.top, a2); ++a) {
                rad[a - a1] += t.share;
                ++cnt[a - a1];
            }
            const long p1 = std::max(static_cast<long>(t.p1), lo - t.shift);
            const long p2 = std::min(static_cast<long>(t.p2), hi - t.shift);
            const auto clamped = [&](long from, long to) {
                for (long p = from; p <= to; ++p) {
                    if (ok[p - 1] == 0) continue;
                    const int k = curve_row(p + t.shift) - a1;
                    rad[k] += x[p - 1];
                    ++cnt[k];
                }
            };
            // Rings whose age is its own row (2..4699) lie on consecutive rows. An
            // absent ring adds +0, which leaves a sum begun at +0 as it is.
            const long q1 = std::max(p1, 2 - t.shift);
            const long q2 = std::min(p2, static_cast<long>(max_ages) - 1 - t.shift);
            if (q1 > q2) {
                clamped(p1, p2);
                continue;
            }
            clamped(p1, q1 - 1);
            double* r = rad + (q1 + t.shift - a1);
            int* c = cnt + (q1 + t.shift - a1);
            const double* xq = x + (q1 - 1);
            const int* oq = ok + (q1 - 1);
            const long m = q2 - q1 + 1;
            for (long j = 0; j < m; ++j) {
                r[j] += oq[j] != 0 ? xq[j] : 0.0;
                c[j] += oq[j] != 0 ? 1 : 0;
            }
            clamped(q2 + 1, p2);
        }
        std::copy_n(rad_buf.data(), len, radius.data() + a1);
        std::copy_n(cnt_buf.data(), len, count.data() + a1);
    });
    // (ages with present rings count towards the oldest)
    for (int a = max_ages; a > oldest; --a) {
        if (count[static_cast<std::size_t>(a)] > 0) {
            oldest = a;
            break;
        }
    }
    // Mean ring width per age, accumulated into the mean radius at each age.
    for (int a = 1; a <= oldest; ++a) {
        const auto k = static_cast<std::size_t>(a);
        const double mean = radius[k] / (count[k] == 0 ? 1 : count[k]);
        radius[k] = a == 1 ? mean : radius[k - 1] + mean;
    }

    for_each_series([&](int i) {
        double size = dd.poo == 1 ? dd.pthr(i) : 0.0;
        const SeriesRings s = series_rings(i);
        for (int p = s.p1; p <= s.p2; ++p) size += x[p - 1];
        key[i - 1] = size / radius[static_cast<std::size_t>(curve_row(last_age(i)))];
    });
}

namespace {

// A key as an unsigned number in the keys' order: -0 as +0, every NaN as the largest.
std::uint64_t sort_bits(double k) {
    if (std::isnan(k)) return std::numeric_limits<std::uint64_t>::max();
    if (k == 0.0) k = 0.0;
    const auto u = std::bit_cast<std::uint64_t>(k);
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    return (u & sign) != 0 ? ~u : u | sign;
}

}  // namespace

void pair_sort(int n, double* key, int* order) {
    if (n < 1) return;
    // The result of repeatedly moving the first largest key to the end: ascending,
    // equal keys in the reverse of their input order. A stable byte-by-byte sort of
    // the keys taken last to first gives exactly that.
    struct Entry {
        std::uint64_t bits;
        int at;
    };
    const auto m = static_cast<std::size_t>(n);
    std::vector<Entry> a(m), b(m);
    for (std::size_t p = 0; p < m; ++p) {
        const int i = n - 1 - static_cast<int>(p);
        a[p] = {sort_bits(key[i]), i};
    }
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 257> start{};
        for (const Entry& e : a) ++start[((e.bits >> shift) & 0xff) + 1];
        if (start[((a[0].bits >> shift) & 0xff) + 1] == m) continue;  // one value in this byte
        for (std::size_t d = 1; d <= 256; ++d) start[d] += start[d - 1];
        for (const Entry& e : a) b[start[(e.bits >> shift) & 0xff]++] = e;
        a.swap(b);
    }
    const std::vector<double> k(key, key + n);
    for (std::size_t p = 0; p < m; ++p) {
        key[p] = k[static_cast<std::size_t>(a[p].at)];
        order[p] = a[p].at + 1;
    }
}

void tree_sort() {
    const int n = series_count();
    double* key = dd.tso.data();
    switch (dd.tst) {
    case 1:
        for (int p = 1; p <= n; ++p) dd.tre(p) = p;
        return;
    case 2:
        for (int i = 1; i <= n; ++i)
            key[i - 1] = dd.poo == 1 ? static_cast<double>(dd.ly(i)) - dd.pth(i) + 1 : dd.yr(i);
        break;
    case 3: {
        const double* x = dd.x.data();
        for (int i = 1; i <= n; ++i) {
            double s = dd.poo == 1 ? dd.pthr(i) : 0.0;
            const SeriesRings r = series_rings(i);
            for (int p = r.p1; p <= r.p2; ++p) s += x[p - 1];
            key[i - 1] = s;
        }
        break;
    }
    case 4:
        growth_rate(key);
        break;
    case 5:
        name_ranks(n, key);
        break;
    case 6:
        for (int i = 1; i <= n; ++i) key[i - 1] = dd.poo == 1 ? dd.pth(i) : dd.fy(i);
        break;
    case 7:
        for (int i = 1; i <= n; ++i) key[i - 1] = dd.ly(i);
        break;
    default:
        break;  // sorts the keys left in `tso`
    }
    pair_sort(n, key, dd.tre.data());
}

void multi_alloc() {
    // The span as det_crnfy sets it; its depths are counted with the groups' below.
    set_working_span();
    if (dd.tst < 1 || dd.tst > 4) dd.tst = 4;
    tree_sort();

    const int n = series_count();
    if (dd.src == 2) {
        // Groups of d + 1 series in sorted order; later groups may stay empty
        // (12 series in 4 groups: 4, 4, 4 and none). A group count outside 1..11
        // is taken as the nearest count the tables hold.
        const int ng = std::clamp(dd.srcno, 1, max_groups);
        dd.cur = ng;
        const int d = n / ng;
        for (int g = 1; g <= ng; ++g) {
            const long first = 1 + static_cast<long>(g - 1) * (d + 1);
            const long last = std::min(static_cast<long>(g) * (d + 1), static_cast<long>(n));
            for (long p = first; p <= last; ++p) {
                const int i = dd.tre(p);
                dd.trr(i) = g;
                dd.trm(i) = g;
            }
        }
    } else if (dd.src == 3) {
        // Groups as the caller set them, kept inside the group tables. The group
        // count is the one the groups were chosen for (`srcno`, against which a
        // curve-group list checks its groups), not one left by an earlier run: a
        // stale count would leave groups unbuilt that series are divided by. A
        // curve group outside 0..cur builds no curve; a chronology group outside
        // 1..cur is taken as the nearest group in the tables.
        dd.cur = std::clamp(dd.srcno, 1, max_groups);
        for (int i = 1; i <= n; ++i) {
            if (dd.trr(i) < 0 || dd.trr(i) > dd.cur) dd.trr(i) = 0;
            dd.trm(i) = std::clamp(dd.trm(i), 1, dd.cur);
        }
    } else {
        // Single RCS; any other grouping code is taken as single RCS too, as the
        // settings check does with an invalid code, so that no group number left
        // in the series table reaches past the group tables.
        dd.cur = 1;
        for (int i = 1; i <= n; ++i) {
            dd.trr(i) = 1;
            dd.trm(i) = 1;
        }
    }

    dd.mcnt.fill(0);
    dd.ccnt.fill(0);
    dd.xnum.fill(0);
    const int* ok = dd.xok.data();
    // Every series in one chronology group: its depths are those of all series.
    bool one_group = n >= 1;
    for (int i = 2; one_group && i <= n; ++i) one_group = dd.trm(i) == dd.trm(1);
    // Depth per year of all series and of each chronology group, and present rings
    // per age of each curve group and of all curve-building series, in one sweep.
    CountCols depths, ages;
    depths.rows = max_rows;
    ages.rows = max_ages;
    for (int i = 1; i <= n; ++i) {
        if (!one_group) depths.cols[dd.trm(i)] = dd.xnum.col(dd.trm(i));
        if (dd.trr(i) > 0) ages.cols[dd.trr(i)] = dd.mcnt.col(dd.trr(i));
    }
    depths.cols[12] = dd.xnum.col(12);
    ages.cols[12] = dd.mcnt.col(12);
    count_series(std::array{depths, ages}, [ok, one_group](int i, const auto& t) {
        add_depths(i, ok, t[0].cols[12], one_group ? nullptr : t[0].cols[dd.trm(i)]);
        const int gr = dd.trr(i);
        if (gr <= 0) return;
        int* cnt = t[1].cols[gr];
        int* all = t[1].cols[12];
        const SeriesRings s = series_rings(i);
        long age = first_age(i) + (s.p1 - dd.ad(i));
        for (int p = s.p1; p <= s.p2; ++p, ++age) {
            if (ok[p - 1] == 0) continue;
            const int a = curve_row(age);
            ++cnt[a - 1];
            ++all[a - 1];
        }
    });
    if (one_group) std::copy(dd.xnum.col(12), dd.xnum.col(12) + max_rows, dd.xnum.col(dd.trm(1)));
    keep_span_in_slot();
    for (long k = 0; k < static_cast<long>(max_ages) * group_cols; ++k)
        dd.mok.data()[k] = dd.mcnt.data()[k] > 0 ? 1 : 0;
    for (long k = 0; k < static_cast<long>(max_rows) * group_cols; ++k)
        dd.cok.data()[k] = dd.xnum.data()[k] > 0 ? 1 : 0;

    // Row ranges of each group; a group without series gets an empty range.
    std::vector<int> lo(group_cols + 1, INT_MAX), hi(group_cols + 1, INT_MIN);
    for (int i = 1; i <= n; ++i) {
        const auto g = static_cast<std::size_t>(dd.trm(i));
        lo[g] = std::min(lo[g], dd.fy(i));
        hi[g] = std::max(hi[g], dd.ly(i));
    }
    int sfy12 = max_ages + 1;
    int sly12 = 0;
    for (int g = 1; g <= dd.cur; ++g) {
        const auto k = static_cast<std::size_t>(g);
        if (lo[k] <= hi[k]) {
            dd.xfa(g) = static_cast<int>(static_cast<long>(lo[k]) - dd.xfy + 1);
            dd.xla(g) = static_cast<int>(std::min(static_cast<long>(hi[k]) - dd.xfy + 1, static_cast<long>(dd.xyr)));
            // Rows past a span cut at the tables' last row are not part of the group.
            dd.xaa(g) = std::max(dd.xla(g) - dd.xfa(g) + 1, 0);
        } else {
            dd.xfa(g) = 1;
            dd.xla(g) = 0;
            dd.xaa(g) = 0;
        }
        flagged_range(dd.mok.col(g), dd.sfy(g), dd.sly(g));
        sfy12 = std::min(sfy12, dd.sfy(g));
        sly12 = std::max(sly12, dd.sly(g));
        const int* flag = dd.cok.col(g);
        for (int r = 1; r <= dd.xyr; ++r) dd.ccnt(r) += flag[r - 1];
    }
    dd.sfy(12) = sfy12;
    dd.sly(12) = sly12;

    if (dd.trc != 2 && dd.trc != 3) return;
    dd.dcnt.fill(0);
    const double* x = dd.x.data();
    CountCols classes;
    classes.rows = max_ages;
    for (int i = 1; i <= n; ++i)
        if (dd.trr(i) > 0) classes.cols[dd.trr(i)] = dd.dcnt.col(dd.trr(i));
    classes.cols[12] = dd.dcnt.col(12);
    count_series(std::array{classes}, [ok, x](int i, const auto& t) {
        const int gr = dd.trr(i);
        if (gr <= 0) return;
        int* cnt = t[0].cols[gr];
        int* all = t[0].cols[12];
        const SeriesRings s = series_rings(i);
        double dist = start_radius(i);
        for (int p = s.p1; p <= s.p2; ++p) {
            if (ok[p - 1] != 0) {
                const int c = radius_class(dist);
                ++cnt[c - 1];
                ++all[c - 1];
            }
            dist += x[p - 1];
        }
    });
    for (long k = 0; k < static_cast<long>(max_ages) * group_cols; ++k)
        dd.dok.data()[k] = dd.dcnt.data()[k] > 0 ? 1 : 0;
    int dfy12 = max_ages + 1;
    int dly12 = 0;
    for (int g = 1; g <= dd.cur; ++g) {
        flagged_range(dd.dok.col(g), dd.dfy(g), dd.dly(g));
        dfy12 = std::min(dfy12, dd.dfy(g));
        dly12 = std::max(dly12, dd.dly(g));
    }
    dd.dfy(12) = dfy12;
    dd.dly(12) = dly12;
}

}  // namespace stand
