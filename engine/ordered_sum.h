// A sum of many values that must come out exactly as adding them one after another
// in their order gives it, formed by blocks on the worker threads.
//
// While the running sum keeps its binary exponent, each addition rounds onto the
// same grid of multiples of the sum's last place, so a stretch of values adds a
// whole number of those places that does not depend on where in that range the sum
// stands (only a value exactly half-way between two multiples depends on it: it
// rounds to the even one). Each block is counted in such places by itself, for the
// exponent a rough sum of the blocks before it gives; the blocks are then joined in
// their order. A block where that does not hold (the sum reaches the next power of
// two inside it, the exponent was guessed wrong, a value is negative or not finite)
// is added one value after another, so the result is always the plain loop's.
#pragma once

#include <climits>
#include <cstdint>

namespace stand {

// An exponent that no running sum has: a block not yet counted.
constexpr int no_exponent = INT_MIN;

// One block of values: its rough sum, and the places it adds to a running sum with
// exponent e (the sum in [2^e, 2^(e+1))) that stands on an even (add[0]) or odd
// (add[1]) multiple of its last place, when `counted`.
struct BlockCount {
    double rough = 0.0;
    int e = no_exponent;
    bool counted = false;
    std::int64_t add[2] = {0, 0};
};

// Block q[lo .. hi - 1], leaving out q[p] where present[p] is 0 (every value counts
// when present is null), with its rough sum, counted for exponent e (a guess, e.g.
// what the blocks of an earlier sum of much the same values came to).
BlockCount count_block(const double* q, const int* present, int lo, int hi, int e);

// ((0 + q[0]) + q[1]) + ..., added in order to the last bit, over the blocks
// b = 0 .. blocks-1 holding q[bound[b] .. bound[b + 1] - 1] (bound ascending,
// blocks + 1 entries; present as for count_block), from their counts. The result
// does not depend on the counts' rough sums and exponents; the closer they are,
// the fewer blocks are counted again or added one value at a time. A block counted
// for another exponent than the rough sums before it give is counted again on the
// worker threads; on return counts[b].e is that exponent.
double join_blocks(const double* q, const int* present, const int* bound, BlockCount* counts, int blocks);

// An estimate for the blocks above: the sum of q[lo .. hi - 1] (those with present[p]
// not 0, all when present is null) added in whatever order is quickest.
double rough_sum(const double* q, const int* present, int lo, int hi);

}  // namespace stand
