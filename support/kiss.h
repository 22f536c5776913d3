// Uniform pseudo-random numbers in [0, 1) from a KISS generator with a 12-word state.
// The program sets the state explicitly from 12 integers before every random series,
// so each figure is the same on every run.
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

}  // namespace rcs
