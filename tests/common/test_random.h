// Small xorshift generator for test data, independent of the program's own generator,
// so test data sets do not change when the program's generator does.
#pragma once

#include <cmath>
#include <cstdint>

namespace testdata {

class Xorshift {
public:
    explicit Xorshift(std::uint64_t seed) : s_(seed) {}

    // Uniform in [0, 1), a multiple of 2^-53.
    double uniform() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return static_cast<double>(s_ >> 11) * (1.0 / 9007199254740992.0);
    }
    // Whole number in lo..hi.
    int range(int lo, int hi) { return lo + static_cast<int>(uniform() * (hi - lo + 1)); }
    // Standard normal deviate (Box-Muller).
    double normal() {
        const double u1 = 1.0 - uniform(), u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    std::uint64_t s_;
};

// A generator that starts from a fixed seed, so each test file keeps its own stream.
template <std::uint64_t Seed>
struct Seeded : Xorshift {
    Seeded() : Xorshift(Seed) {}
};

}  // namespace testdata
