#include "engine/ordered_sum.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/parallel.h"

namespace stand {

namespace {

// 2^52 and 2^53: a whole number below 2^52 plus 2^52 is rounded to the nearest
// whole number (half-way to the even one); a sum of places below 2^53 is exact.
constexpr double two52 = 4503599627370496.0;
constexpr std::int64_t two53 = std::int64_t{1} << 53;

// A value worth more places than this is added in order: the block's places then
// stay below 2^63 for any block of up to 2^17 values.
constexpr double most_places = 35184372088832.0;  // 2^45
constexpr int most_values = 1 << 17;

// Exponents whose places and their scale are normal numbers.
constexpr int lowest_exponent = -960;
constexpr int highest_exponent = 960;
static_assert(no_exponent < lowest_exponent);

// The values q[lo .. hi - 1], those left out as 0.0 (which leaves the sum as it
// is: begun at +0, it is never -0).
struct Values {
    const double* q;
    const int* present;
    double operator[](int p) const { return present == nullptr || present[p] != 0 ? q[p] : 0.0; }
};

// The rounded places of the values lo .. hi - 1 for the scale (places per unit)
// into `total`, whether one of them lies half-way, and whether all are numbers of
// places from 0 up to most_places. Four running sums of whole numbers below 2^53
// are exact in any order.
template <bool Flags>
bool rounded_places(const double* q, const int* present, int lo, int hi, double scale, double& total, bool& halfway) {
    // (four separate sums, so that no addition waits for the one before)
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    bool bad = false;
    bool half = false;
    auto places = [&](int p) {
        const double v = Flags ? (present[p] != 0 ? q[p] : 0.0) : q[p];
        const double x = v * scale;
        bad |= !(x >= 0.0) || !(x < most_places);
        const double n = (x + two52) - two52;
        half |= std::fabs(x - n) == 0.5;
        return n;
    };
    int p = lo;
    for (; p + 4 <= hi; p += 4) {
        a0 += places(p);
        a1 += places(p + 1);
        a2 += places(p + 2);
        a3 += places(p + 3);
    }
    for (; p < hi; ++p) a0 += places(p);
    total = (a0 + a1) + (a2 + a3);
    halfway = half;
    return !bad;
}

// The places of the values lo .. hi - 1 for exponent e, into r (its rough sum
// left as it is).
void count_places(Values q, int lo, int hi, int e, BlockCount& r) {
    r.e = e;
    r.counted = false;
    if (e < lowest_exponent || e > highest_exponent || hi - lo > most_values) return;
    const double scale = std::ldexp(1.0, 52 - e);  // places per unit
    double total = 0.0;
    bool halfway = false;
    const bool fits = q.present == nullptr ? rounded_places<false>(q.q, nullptr, lo, hi, scale, total, halfway)
                                           : rounded_places<true>(q.q, q.present, lo, hi, scale, total, halfway);
    if (!fits) return;
    if (!halfway) {
        if (!(total < static_cast<double>(two53))) return;
        r.add[0] = r.add[1] = static_cast<std::int64_t>(total);
        r.counted = true;
        return;
    }
    // A half-way value rounds to the even multiple, which depends on the sum so
    // far: the block again, value by value, for both starting parities.
    std::int64_t t[2] = {0, 0};
    for (int k = lo; k < hi; ++k) {
        const double x = q[k] * scale;
        const double below = std::floor(x);
        const auto f = static_cast<std::int64_t>(below);
        const double rest = x - below;
        for (int start = 0; start < 2; ++start) {
            std::int64_t n = f;
            if (rest > 0.5) {
                n = f + 1;
            } else if (rest == 0.5) {
                n = f + ((start + t[start] + f) & 1);
            }
            t[start] += n;
        }
    }
    if (t[0] >= two53 || t[1] >= two53) return;
    r.add[0] = t[0];
    r.add[1] = t[1];
    r.counted = true;
    return;
}

}  // namespace

double rough_sum(const double* q, const int* present, int lo, int hi) {
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    const Values v{q, present};
    int p = lo;
    for (; p + 4 <= hi; p += 4) {
        a0 += v[p];
        a1 += v[p + 1];
        a2 += v[p + 2];
        a3 += v[p + 3];
    }
    for (; p < hi; ++p) a0 += v[p];
    return (a0 + a1) + (a2 + a3);
}

BlockCount count_block(const double* q, const int* present, int lo, int hi, int e) {
    BlockCount r;
    r.rough = rough_sum(q, present, lo, hi);
    count_places(Values{q, present}, lo, hi, e, r);
    return r;
}

double join_blocks(const double* values, const int* present, const int* bound, BlockCount* counts, int blocks) {
    if (blocks < 1) return 0.0;
    const Values q{values, present};
    // The exponent the running sum is expected to have at the start of each block
    // (one that can never match where the estimate is not a positive number);
    // blocks counted for another are counted again.
    // (kept by the calling thread; the blocks below reach it through a reference)
    thread_local std::vector<char> recount_list;
    std::vector<char>& recount = recount_list;
    recount.assign(static_cast<std::size_t>(blocks), 0);
    bool again = false;
    double before = 0.0;
    for (int b = 0; b < blocks; ++b) {
        const int e = before > 0.0 && std::isfinite(before) ? std::ilogb(before) : no_exponent;
        before += counts[b].rough;
        if (counts[b].e == e) continue;
        counts[b].e = e;
        counts[b].counted = false;
        if (e == no_exponent) continue;
        recount[static_cast<std::size_t>(b)] = 1;
        again = true;
    }
    if (again) {
        for_each_item(0, blocks - 1, 1, [&](int b) {
            if (recount[static_cast<std::size_t>(b)] != 0) count_places(q, bound[b], bound[b + 1], counts[b].e, counts[b]);
        });
    }
    double s = 0.0;
    for (int b = 0; b < blocks; ++b) {
        const BlockCount& k = counts[b];
        if (k.counted && s > 0.0 && std::isfinite(s) && std::ilogb(s) == k.e) {
            // s is a whole number of places; the block's places bring it to its end
            // unless it reaches the next power of two.
            const auto at = static_cast<std::int64_t>(std::ldexp(s, 52 - k.e));
            const std::int64_t end = at + k.add[at & 1];
            if (end < two53) {
                s = std::ldexp(static_cast<double>(end), k.e - 52);
                continue;
            }
        }
        for (int p = bound[b]; p < bound[b + 1]; ++p)
            if (present == nullptr || present[p] != 0) s += values[p];
    }
    return s;
}

}  // namespace stand
