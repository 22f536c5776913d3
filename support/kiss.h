// Uniform pseudo-random numbers in [0, 1) from a KISS generator with a 12-word state.
// The program sets the state explicitly from 12 integers before every random series,
// so each figure is the same on every run.
//
// Definition. The state is three KISS components j = 0, 1, 2, each of four 32-bit
// words (x, y, z, c) taken from seed words 4j .. 4j+3 in that order. One step of a
// component (all arithmetic modulo 2^32 unless said otherwise):
//   x = 69069 x + 1234567                       (congruential)
//   y ^= y << 13;  y ^= y >> 17;  y ^= y << 5   (xorshift)
//   t = 698769069 z + c  (64-bit);  z = t mod 2^32;  c = t >> 32   (multiply with carry)
//   K = x + y + z
// kiss_uniform steps the three components once, giving K0, K1, K2, and returns
//   ((K0 >> 5) * 2^26 + ((K1 xor K2) >> 6)) / 2^53,
// a multiple of 2^-53 in [0, 1 - 2^-53]: never 1.0.
//
// Seeding. Seed word i (taken as its 32-bit pattern) becomes state word
//   s_i = mix(seed_i xor (0x9E3779B9 * (i + 1) mod 2^32)),
// where mix(h) is: h ^= h >> 16; h *= 0x85EBCA6B; h ^= h >> 13; h *= 0xC2B2AE35;
// h ^= h >> 16 (a bijection). The per-word constant keeps the three components
// apart when all 12 words are equal, and mixing spreads neighbouring seeds. Then
// each component is made valid: y = 0 becomes 2463534242 (xorshift never leaves 0);
// c is taken modulo 698769069; the two stuck states of the multiply-with-carry,
// (z, c) = (0, 0) and (2^32 - 1, 698769068), become (521288629, 7654321). So any 12
// words, all zero included, give a full stream, and the same 12 words always give
// the same stream. Before any seeding the generator runs as if seeded with 12 zero
// words. Matching any other program's numbers is not a goal.
#pragma once

#include <array>
#include <cstdint>

namespace rcs {

using KissSeed = std::array<std::int32_t, 12>;

// Sets the generator's state from 12 integers.
void kiss_seed(const KissSeed& seed);
// All 12 words set to the same value (the program's usual call).
void kiss_seed_all(std::int32_t word);
// Next uniform value in [0, 1).
double kiss_uniform();
// out[0..count-1] = the next `count` uniform values, the same as from as many
// kiss_uniform calls, without a call per value.
void kiss_fill(double* out, int count);

// The generator's whole state: put back, the stream goes on from there exactly as
// it did (a caller that keeps values drawn earlier leaves the generator as drawing
// them again would).
struct KissState {
    std::array<std::uint32_t, 12> words;
    bool seeded;
};
KissState kiss_state();
void kiss_restore(const KissState& s);

// The state `steps` uniform values on from s (as many kiss_uniform calls would
// leave it), found without drawing them: each component's step is a map that
// repeats (an affine map, a linear map of the bits, a multiplication modulo
// 698769069 * 2^32 - 1), so a power of it is taken by squaring. An unseeded s is
// taken as the generator before any seeding.
KissState kiss_state_after(const KissState& s, std::uint64_t steps);
// out[0..count-1] = the next `count` uniform values from s, s moved on past them;
// the generator itself is not touched, so parts of one stream can be filled at
// once from states of their own.
void kiss_fill_from(KissState& s, double* out, int count);

}  // namespace rcs
