// Normal deviates from a fixed seed, the index sort, and the rank-for-rank
// replacement of the indices by normal deviates or by the numbers of "random.prn".
#include "engine/normal_deviates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define SCAN_WITH_AVX2 1
#endif

#include "engine/chronology_means.h"
#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/parallel.h"
#include "support/file_status.h"
#include "support/kiss.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace stand {

namespace {

using detdata::dd;
using detdata::max_rings;

constexpr int randnorm_seed = 12848;
constexpr int randnorm_scratch = 5;  // values beyond n that randnorm uses

// The rank order of the indices, kept between calls.
std::vector<int>& order_array() {
    static std::vector<int> order;
    if (order.empty()) order.assign(max_rings, 0);
    return order;
}

// Stops the program when the status of the last operation on "random.prn" failed.
void stop_on_error(std::ifstream& in, const char* operation) {
    if (io_err(operation, "random.prn")) {
        in.close();
        rcs::stop_program();
    }
}

// Reads the replacement values of "random.prn" into ax(1..n).
void read_random_file(int n) {
    const std::string file = "random.prn";
    std::ifstream in;
    dd.ios = rcs::open_read(in, file);
    stop_on_error(in, "Open ");

    std::string line;
    int count = 0;
    dd.ios = rcs::read_line(in, line);
    if (dd.ios == rcs::ios_ok) dd.ios = rcs::read_record(line, "(I6)", count);
    stop_on_error(in, "Read header ");
    if (n > count)
        out_err("Need " + rcs::format_record("(I6)", n) + " numbers, Only have" +
                rcs::format_record("(I6)", count));

    double* ax = dd.ax.data();
    for (int k = 1; k <= n; ++k) {
        dd.ios = rcs::read_line(in, line);
        double v = 0.0;
        if (dd.ios == rcs::ios_ok) dd.ios = rcs::read_record(line, "(F14.0)", v);
        stop_on_error(in, "Read2 ");
        ax[k - 1] = v;
    }
    in.close();
    out_err(rcs::format_record("(3F10.6)", dd.ax(1), dd.ax(2), dd.ax(3)) + " first three numbers");
}

// Keeps the values of a draw of n, scratch included, and the generator as they left it.
void keep(int n, const double* x, int& kept_n, std::vector<double>& kept, rcs::KissState& kept_after) {
    if (n < 1) return;
    kept_n = n;
    kept.assign(x, x + n + randnorm_scratch);
    kept_after = rcs::kiss_state();
}

// Deviates drawn on the worker threads from this count on.
constexpr int parallel_draw = 1 << 17;

// The polar method's draws of randnorm on the worker threads, value for value and
// the generator's state for state the same (`gen` the seeded state, on return the
// state after the draws). The uniforms of a block over x(i..n+5) are drawn in parts
// at once, each part from the state the draws before it would leave; whether a
// pair is taken is found at once for all pairs, which pairs make which deviates by
// one count in order, and the deviates at once again. False, with x and gen of no
// use, when a deviate would take its thousandth pair: the pairs are then taken one
// by one.
bool draw_at_once(int n, double* x, rcs::KissState& gen) {
    const int last = n + randnorm_scratch;
    const int wanted = (n + 1) / 2;  // pairs of deviates
    constexpr int grain = 1 << 14;   // pairs of uniforms a part
    static std::vector<double> u;
    static std::vector<unsigned char> taken;
    static std::vector<int> made_before;  // pairs made before each part
    const auto s_of = [](const double* v, double& y1, double& y2) {
        y1 = 2.0 * v[0] - 1.0;
        y2 = 2.0 * v[1] - 1.0;
        return y1 * y1 + y2 * y2;
    };
    int i = 1, made = 0, rejected = 0;  // next deviate, pairs made, rejected in a row
    int from = 1;                       // where the last block starts
    while (made < wanted) {
        from = i;
        const int size = last - i + 1;
        const int pairs = size / 2;  // an odd last uniform is drawn, never read as a pair
        u.resize(static_cast<std::size_t>(size));
        taken.resize(static_cast<std::size_t>(pairs));
        const rcs::KissState start = gen;
        for_blocks(0, pairs - 1, grain, [&](int lo, int hi) {
            rcs::KissState part = rcs::kiss_state_after(start, 2 * static_cast<std::uint64_t>(lo));
            double* v = u.data() + 2 * static_cast<std::size_t>(lo);
            rcs::kiss_fill_from(part, v, 2 * (hi - lo + 1));
            for (int t = 0; t <= hi - lo; ++t) {
                double y1 = 0.0, y2 = 0.0;
                const double s = s_of(v + 2 * t, y1, y2);
                taken[static_cast<std::size_t>(lo + t)] = s < 1.0 && s > 0.0 ? 1 : 0;
            }
        });
        gen = rcs::kiss_state_after(start, 2 * static_cast<std::uint64_t>(pairs));
        if (size > 2 * pairs) rcs::kiss_fill_from(gen, u.data() + size - 1, 1);
        // The pairs read in order until the deviates are made.
        made_before.assign(static_cast<std::size_t>(pairs / grain + 1), 0);
        const int made_at_start = made;
        int read = 0;
        for (; read < pairs && made < wanted; ++read) {
            if (read % grain == 0) made_before[static_cast<std::size_t>(read / grain)] = made - made_at_start;
            if (taken[static_cast<std::size_t>(read)] != 0) {
                ++made;
                rejected = 0;
            } else if (++rejected == 999) {
                return false;  // the next pair would be taken whatever it is
            }
        }
        const int first = from;
        for_blocks(0, read - 1, grain, [&](int lo, int hi) {
            int d = made_before[static_cast<std::size_t>(lo / grain)];
            for (int t = lo; t <= hi; ++t) {
                if (taken[static_cast<std::size_t>(t)] == 0) continue;
                double y1 = 0.0, y2 = 0.0;
                const double s = s_of(u.data() + 2 * static_cast<std::size_t>(t), y1, y2);
                const double f = std::sqrt(-2.0 * std::log(s) / s);
                const auto at = static_cast<std::size_t>(first - 1 + 2 * d);
                x[at] = y1 * f;
                x[at + 1] = y2 * f;
                ++d;
            }
        });
        i = first + 2 * (made - made_at_start);
    }
    // Past the deviates the last block's uniforms stay where it drew them.
    for (int k = i; k <= last; ++k) x[k - 1] = u[static_cast<std::size_t>(k - from)];
    return true;
}

}  // namespace

void randnorm(int n, double* x) {
    // The values depend on n alone (the seed is fixed): those of the last n drawn,
    // scratch included, and the generator as they left it, are kept and given again.
    static int kept_n = 0;
    static std::vector<double> kept;
    static rcs::KissState kept_after{};
    const int last = n + randnorm_scratch;  // x(1..n+5) may be written
    if (n > 0 && n == kept_n) {
        std::copy(kept.begin(), kept.end(), x);
        rcs::kiss_restore(kept_after);
        return;
    }
    rcs::kiss_seed_all(randnorm_seed);
    rcs::KissState drawn = rcs::kiss_state();
    if (n >= parallel_draw && thread_count() > 1 && draw_at_once(n, x, drawn)) {
        rcs::kiss_restore(drawn);
        keep(n, x, kept_n, kept, kept_after);
        return;
    }
    int q = last;  // next pair of uniforms; past n+4: none left
    for (int i = 1; i <= n; i += 2) {
        double y1 = 0.0, y2 = 0.0, s = 0.0;
        for (int tries = 1;; ++tries) {
            if (q > last - 1) {
                // A new block of uniforms over x(i..n+5), read in pairs from x(i).
                rcs::kiss_fill(x + i - 1, last - i + 1);
                q = i;
            }
            y1 = 2.0 * x[q - 1] - 1.0;
            y2 = 2.0 * x[q] - 1.0;
            q += 2;
            s = y1 * y1 + y2 * y2;
            // s = 0 would give 0 * infinity; such a pair is drawn again.
            if ((s < 1.0 && s > 0.0) || tries == 1000) break;
        }
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        x[i - 1] = y1 * f;
        x[i] = y2 * f;
    }
    keep(n, x, kept_n, kept, kept_after);
}

namespace {

// Unsigned keys of the same order as the values: negative values with every bit
// flipped, the others with the sign bit set (-0 before +0).
constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;

std::uint64_t order_key(double v) {
    std::uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    return (u & sign_bit) != 0 ? ~u : u | sign_bit;
}

double key_value(std::uint64_t u) {
    u = (u & sign_bit) != 0 ? u & ~sign_bit : ~u;
    double v = 0.0;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// A key with the position of its value, for the order of distinct values.
struct KeyPos {
    std::uint64_t key;
    int pos;
};
std::uint64_t key_of(const KeyPos& e) { return e.key; }
std::uint64_t key_of(std::uint64_t e) { return e; }

template <class Entry>
bool key_below(const Entry& x, const Entry& y) {
    return key_of(x) < key_of(y);
}

// Sorts a few entries first..end by key: straight insertion, or a sort of their
// own when there are more than a few.
template <class Entry>
void sort_few(Entry* first, Entry* end) {
    if (end - first > 24) {
        std::sort(first, end, key_below<Entry>);
        return;
    }
    for (Entry* q = first + 1; q < end; ++q) {
        const Entry t = *q;
        Entry* k = q;
        for (; k > first && key_below(t, k[-1]); --k) *k = k[-1];
        *k = t;
    }
}

// Sorts first..end by ascending key (equal keys in no particular order, but always
// the same one): a few entries by straight insertion, more by dealing them into as
// many buckets of equal key range, each sorted in turn. `room` is work room.
template <class Entry>
void sort_range(Entry* first, Entry* end, std::vector<Entry>& room) {
    const auto size = static_cast<std::size_t>(end - first);
    if (size <= 24) {
        sort_few(first, end);
        return;
    }
    std::uint64_t lo = key_of(*first), hi = lo;
    for (const Entry* q = first; q < end; ++q) {
        lo = std::min(lo, key_of(*q));
        hi = std::max(hi, key_of(*q));
    }
    if (lo == hi) return;
    int shift = 0;
    while (((hi - lo) >> shift) >= size) ++shift;
    const auto buckets = static_cast<std::size_t>(((hi - lo) >> shift) + 1);
    thread_local std::vector<std::uint32_t> start;
    start.assign(buckets + 1, 0u);
    for (const Entry* q = first; q < end; ++q) ++start[static_cast<std::size_t>((key_of(*q) - lo) >> shift) + 1];
    for (std::size_t b = 1; b <= buckets; ++b) start[b] += start[b - 1];
    room.resize(size);
    for (const Entry* q = first; q < end; ++q) room[start[static_cast<std::size_t>((key_of(*q) - lo) >> shift)]++] = *q;
    // start[b] is now where bucket b ends.
    std::copy(room.begin(), room.end(), first);
    std::uint32_t from = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        sort_few(first + from, first + start[b]);
        from = start[b];
    }
}

// Sorts e[0..n-1] by ascending key (equal keys in no particular order, but always
// the same one) in linear time for keys spread over their range, on the worker
// threads: one pass deals the entries, block by block, into buckets of equal key
// range (each block's share of a bucket at a place of its own, so the buckets
// hold their entries in the order of the entries, however many threads deal), and
// each bucket is sorted by itself. `spare` is work room; the result is left in e.
template <class Entry>
void bucket_sort(std::vector<Entry>& e, std::vector<Entry>& spare) {
    const std::size_t size = e.size();
    if (size < 2) return;
    constexpr int grain = 1 << 16;
    const int last = static_cast<int>(size) - 1;
    const auto blocks = static_cast<std::size_t>(last / grain + 1);
    static std::vector<std::uint64_t> block_lo, block_hi;
    block_lo.resize(blocks);
    block_hi.resize(blocks);
    for_blocks(0, last, grain, [&](int lo, int hi) {
        std::uint64_t l = key_of(e[static_cast<std::size_t>(lo)]), h = l;
        for (int k = lo + 1; k <= hi; ++k) {
            const std::uint64_t x = key_of(e[static_cast<std::size_t>(k)]);
            l = std::min(l, x);
            h = std::max(h, x);
        }
        block_lo[static_cast<std::size_t>(lo / grain)] = l;
        block_hi[static_cast<std::size_t>(lo / grain)] = h;
    });
    const std::uint64_t lo = *std::min_element(block_lo.begin(), block_lo.end());
    const std::uint64_t hi = *std::max_element(block_hi.begin(), block_hi.end());
    // As many buckets as entries, at most 2^12, each then sorted by a bucket sort
    // of its own.
    const std::uint64_t most = std::clamp<std::uint64_t>(size, 2, std::uint64_t{1} << 12);
    int shift = 0;
    while (((hi - lo) >> shift) >= most) ++shift;
    const auto buckets = static_cast<std::size_t>(((hi - lo) >> shift) + 1);
    const auto bucket_of = [&](const Entry& x) { return static_cast<std::size_t>((key_of(x) - lo) >> shift); };
    // at[b * buckets + c]: the count of block b in bucket c, then where it deals next.
    static std::vector<std::uint32_t> at, start;
    at.assign(blocks * buckets, 0u);
    for_blocks(0, last, grain, [&](int b_lo, int b_hi) {
        std::uint32_t* count = at.data() + static_cast<std::size_t>(b_lo / grain) * buckets;
        for (int k = b_lo; k <= b_hi; ++k) ++count[bucket_of(e[static_cast<std::size_t>(k)])];
    });
    start.assign(buckets + 1, 0u);
    std::uint32_t next = 0;
    for (std::size_t c = 0; c < buckets; ++c) {
        start[c] = next;
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::uint32_t count = at[b * buckets + c];
            at[b * buckets + c] = next;
            next += count;
        }
    }
    start[buckets] = next;
    spare.resize(size);
    for_blocks(0, last, grain, [&](int b_lo, int b_hi) {
        std::uint32_t* place = at.data() + static_cast<std::size_t>(b_lo / grain) * buckets;
        for (int k = b_lo; k <= b_hi; ++k) {
            const Entry& x = e[static_cast<std::size_t>(k)];
            spare[place[bucket_of(x)]++] = x;
        }
    });
    e.swap(spare);
    // Each bucket apart, so on the worker threads in runs of buckets of about
    // the same number of entries.
    static std::vector<int> filled;
    filled.resize(buckets);
    for (std::size_t c = 0; c < buckets; ++c) filled[c] = static_cast<int>(start[c + 1] - start[c]);
    for_weighted_rows(0, static_cast<int>(buckets) - 1, filled.data(), grain / 4, [&](int b_lo, int b_hi) {
        thread_local std::vector<Entry> room;
        for (int b = b_lo; b <= b_hi; ++b)
            sort_range(e.data() + start[static_cast<std::size_t>(b)], e.data() + start[static_cast<std::size_t>(b) + 1],
                       room);
    });
}

// What distinct_order found.
enum class Order {
    distinct,  // idx holds the order
    ties,      // two values compare equal, or one is NaN
    ranked,    // ties, and no NaN: the entries of the partition sort are ready
};

// The index order of a[0..n-1] when all values are distinct and none is NaN: then
// the ascending order is the only one there is, the order the partition sort gives
// too, and a sort by key finds it, in linear time as a rule. When two values
// compare equal (-0 and +0 among them) or one is NaN, their order is the partition
// rule's own; if the values were sorted by then and none is NaN, `ranked` receives,
// for each position in turn, the rank of its value among the distinct values
// packed with the position, which the partition sort compares in one step.
Order distinct_order(int n, const double* a, int* idx, std::vector<std::uint64_t>& ranked) {
    const auto size = static_cast<std::size_t>(n);
    // Indices from one curve tie often: a probe of the first values finds a tie in
    // them early, and the partition sort starts at once.
    {
        constexpr std::size_t slots = std::size_t{1} << 17;  // twice the values probed
        static std::vector<std::uint64_t> seen(slots);
        std::fill(seen.begin(), seen.end(), 0);  // 0 is no key of a value that compares
        const std::size_t probed = std::min(size, slots / 2);
        for (std::size_t k = 0; k < probed; ++k) {
            if (std::isnan(a[k])) return Order::ties;
            const std::uint64_t key = order_key(a[k] == 0.0 ? 0.0 : a[k]);  // -0 ties with +0
            std::size_t h = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 47);
            while (seen[h] != 0) {
                if (seen[h] == key) return Order::ties;
                h = (h + 1) & (slots - 1);
            }
            seen[h] = key;
        }
    }
    // The keys with their positions, and whether a value is NaN, by blocks on the
    // worker threads.
    constexpr int grain = 1 << 16;
    const int last = n - 1;
    static std::vector<KeyPos> entries, spare;
    entries.resize(size);
    static std::vector<char> block_nan;
    block_nan.assign(static_cast<std::size_t>(last / grain + 1), 0);
    for_blocks(0, last, grain, [&](int lo, int hi) {
        char nan = 0;
        for (int k = lo; k <= hi; ++k) {
            nan |= static_cast<char>(std::isnan(a[k]));
            entries[static_cast<std::size_t>(k)] = {order_key(a[k]), k + 1};
        }
        block_nan[static_cast<std::size_t>(lo / grain)] = nan;
    });
    if (std::find(block_nan.begin(), block_nan.end(), 1) != block_nan.end()) return Order::ties;
    bucket_sort(entries, spare);
    std::size_t tie = 1;
    while (tie < size && key_value(entries[tie - 1].key) != key_value(entries[tie].key)) ++tie;
    if (tie == size) {
        for_blocks(0, last, grain, [&](int lo, int hi) {
            for (int k = lo; k <= hi; ++k) idx[k] = entries[static_cast<std::size_t>(k)].pos;
        });
        return Order::distinct;
    }
    // The ranks by blocks of the sorted entries on the worker threads: the distinct
    // values each block starts, then each block's ranks from the count before it.
    ranked.resize(size);
    const auto new_value = [](std::size_t k) {
        return k > 0 && key_value(entries[k - 1].key) != key_value(entries[k].key);
    };
    const int blocks = last / grain + 1;
    static std::vector<std::uint64_t> starts;
    starts.assign(static_cast<std::size_t>(blocks) + 1, 0);
    for_blocks(0, last, grain, [&](int lo, int hi) {
        std::uint64_t count = 0;
        for (int k = lo; k <= hi; ++k) count += new_value(static_cast<std::size_t>(k));
        starts[static_cast<std::size_t>(lo / grain) + 1] = count;
    });
    for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    for_blocks(0, last, grain, [&](int lo, int hi) {
        std::uint64_t rank = starts[static_cast<std::size_t>(lo / grain)];
        for (int k = lo; k <= hi; ++k) {
            const auto at = static_cast<std::size_t>(k);
            rank += new_value(at);
            const auto pos = static_cast<std::uint64_t>(entries[at].pos);
            ranked[pos - 1] = rank << 32 | pos;
        }
    });
    return Order::ranked;
}

// A value of the partition sort packed with its position: the rank of the value
// among the distinct values in the high half, the 1-based position in the low
// half, so entries compare as their values do once the position is masked out.
constexpr std::uint64_t position_bits = 0xFFFFFFFFu;

// A pivot as the comparisons need it: below(e) is e's value < the pivot's,
// above(e) its value > the pivot's, at_most(e) its value <= the pivot's.
struct ValuePivot {
    double p;
    bool below(double e) const { return e < p; }
    bool above(double e) const { return e > p; }
    bool at_most(double e) const { return e <= p; }
};
struct RankPivot {
    std::uint64_t lo, hi;  // the pivot's rank with the lowest and the highest position
    bool below(std::uint64_t e) const { return e < lo; }
    bool above(std::uint64_t e) const { return e > hi; }
    bool at_most(std::uint64_t e) const { return e <= hi; }
};
ValuePivot pivot_of(double e) { return {e}; }
RankPivot pivot_of(std::uint64_t e) { return {e & ~position_bits, e | position_bits}; }

#if defined(__SSE2__)
// For each pattern of 8 stopper bits, the offsets 0 to 7 of the bits set in order
// (as bytes and as 16-bit words), how many there are, and the pattern read backwards.
struct StopperTable {
    std::uint64_t offsets[256];
    std::uint16_t wide[256][8];
    unsigned char count[256];
    unsigned char reversed[256];
};
constexpr StopperTable make_stopper_table() {
    StopperTable t{};
    for (int m = 0; m < 256; ++m) {
        std::uint64_t packed = 0;
        int c = 0, rev = 0;
        for (int b = 0; b < 8; ++b) {
            if ((m >> b & 1) == 0) continue;
            packed |= static_cast<std::uint64_t>(b) << (8 * c);
            t.wide[m][c] = static_cast<std::uint16_t>(b);
            ++c;
            rev |= 1 << (7 - b);
        }
        t.offsets[m] = packed;
        t.count[m] = static_cast<unsigned char>(c);
        t.reversed[m] = static_cast<unsigned char>(rev);
    }
    return t;
}
constexpr StopperTable stopper_table = make_stopper_table();

#endif

#if defined(SCAN_WITH_AVX2)
// Whether the processor has the four-value comparisons of the wide scans.
bool wide_scans() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

namespace plain {
#include "engine/normal_deviates.inc"
}  // namespace plain

#if defined(SCAN_WITH_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide {
#define WIDE_SCANS 1
#include "engine/normal_deviates.inc"
#undef WIDE_SCANS
}  // namespace wide
#pragma GCC pop_options
#endif

// Runs the partition sort, with the wide scans where the processor has them.
template <class Entry>
void partition_sort(Entry* entries, int* positions, int n) {
#if defined(SCAN_WITH_AVX2)
    if (wide_scans()) {
        wide::PartitionSort<Entry>(entries, positions).run(n);
        return;
    }
#endif
    plain::PartitionSort<Entry>(entries, positions).run(n);
}

}  // namespace

void quicksort(int n, const double* a, int* idx) {
    static std::vector<std::uint64_t> ranked;
    if (n > 16) {
        const Order found = distinct_order(n, a, idx, ranked);
        if (found == Order::distinct) return;
        if (found == Order::ranked) {
            partition_sort(ranked.data(), nullptr, n);
            for_blocks(0, n - 1, 1 << 16, [&](int lo, int hi) {
                for (int k = lo; k <= hi; ++k)
                    idx[k] = static_cast<int>(ranked[static_cast<std::size_t>(k)] & position_bits);
            });
            return;
        }
    }
    if (n < 1) return;
    // The values to sort and their positions, set up by blocks on the worker threads.
    static std::vector<double> values;
    values.resize(static_cast<std::size_t>(n));
    for_blocks(0, n - 1, 1 << 16, [&](int lo, int hi) {
        for (int k = lo; k <= hi; ++k) {
            values[static_cast<std::size_t>(k)] = a[k];
            idx[k] = k + 1;
        }
    });
    if (n == 1) return;
    partition_sort(values.data(), idx, n);
}

void sort_values(int n, const double* v, double* out) {
    if (n < 1) return;
    // Equal keys are equal values: any sort of the keys gives these values.
    static std::vector<std::uint64_t> keys, spare;
    const auto size = static_cast<std::size_t>(n);
    keys.resize(size);
    constexpr int grain = 1 << 16;
    for_blocks(0, n - 1, grain, [&](int lo, int hi) {
        for (int k = lo; k <= hi; ++k) keys[static_cast<std::size_t>(k)] = order_key(v[k]);
    });
    bucket_sort(keys, spare);
    for_blocks(0, n - 1, grain, [&](int lo, int hi) {
        for (int k = lo; k <= hi; ++k) out[k] = key_value(keys[static_cast<std::size_t>(k)]);
    });
}

void norm_distrib() {
    const int nc = detdata::series_count();
    int n = nc > 0 ? dd.ad(nc) + dd.yr(nc) - 1 : 0;
    n = std::clamp(n, 0, max_rings);

    std::vector<int>& order1 = order_array();
    // The k-th smallest index receives the k-th smallest replacement value. The
    // values are those of the last call as a rule (the deviates depend on the ring
    // count alone): their sorted order is then kept from that call.
    static std::vector<double> last_values, sorted;
    const auto size = static_cast<std::size_t>(n);
    const auto replacements = [&] {
        if (dd.idb == 2) {
            if (n + randnorm_scratch <= max_rings) {
                randnorm(n, dd.ax.data());
            } else {
                // ax has no room for the five scratch values: draw into a work array.
                static std::vector<double> work;
                work.resize(static_cast<std::size_t>(n + randnorm_scratch));
                randnorm(n, work.data());
                std::copy(work.begin(), work.begin() + n, dd.ax.data());
            }
        } else {
            read_random_file(n);
        }
        if (last_values.size() != size ||
            (n > 0 && std::memcmp(last_values.data(), dd.ax.data(), size * sizeof(double)) != 0)) {
            last_values.assign(dd.ax.data(), dd.ax.data() + n);
            sorted.resize(size);
            sort_values(n, dd.ax.data(), sorted.data());
        }
    };
    if (dd.idb == 2) {
        // The order of the indices and the deviates with their order share nothing:
        // both at once. The numbers of "random.prn" are read here, after the order,
        // as the file's messages and its stop belong to this thread.
        for_blocks(0, 1, 1, [&](int lo, int hi) {
            for (int b = lo; b <= hi; ++b) {
                if (b == 0)
                    quicksort(n, dd.dx.data(), order1.data());
                else
                    replacements();
            }
        });
    } else {
        quicksort(n, dd.dx.data(), order1.data());
        replacements();
    }
    // The order is a permutation: every block writes positions of its own.
    double* dx = dd.dx.data();
    const int* order = order1.data();
    const double* value = sorted.data();
    for_blocks(0, n - 1, 1 << 16, [&](int lo, int hi) {
        for (int k = lo; k <= hi; ++k) dx[order[k] - 1] = value[k];
    });

    if (dd.krb == 2) {
        robust_means();
        robust_mean(dd.dx.data());
    } else {
        arith_means();
        arith_mean(dd.dx.data());
    }
}

}  // namespace stand
