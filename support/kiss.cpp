// The uniform generator: three KISS components with a 12-word state (kiss.h).
#include "support/kiss.h"

#include <cstddef>

namespace rcs {

namespace {

constexpr std::uint64_t mwc_a = 698769069u;

struct Component {
    std::uint32_t x, y, z, c;
    std::uint32_t step() {
        x = 69069u * x + 1234567u;
        y ^= y << 13;
        y ^= y >> 17;
        y ^= y << 5;
        std::uint64_t t = mwc_a * z + c;
        z = static_cast<std::uint32_t>(t);
        c = static_cast<std::uint32_t>(t >> 32);
        return x + y + z;
    }
};

// Before any seeding the generator runs as if seeded with 12 zero words.
std::array<Component, 3> state{};
bool seeded = false;

std::uint32_t mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// One uniform value from the three components (kiss.h).
double next_uniform(Component& a, Component& b, Component& c) {
    const std::uint32_t k0 = a.step();
    const std::uint32_t k1 = b.step();
    const std::uint32_t k2 = c.step();
    const std::uint64_t bits = (std::uint64_t{k0 >> 5} << 26) | ((k1 ^ k2) >> 6);
    return static_cast<double>(bits) * 0x1.0p-53;
}

}  // namespace

void kiss_seed(const KissSeed& seed) {
    std::array<std::uint32_t, 12> s{};
    for (std::uint32_t i = 0; i < 12; ++i)
        s[i] = mix(static_cast<std::uint32_t>(seed[i]) ^ (0x9E3779B9u * (i + 1)));
    for (std::size_t j = 0; j < 3; ++j) {
        Component& k = state[j];
        k.x = s[4 * j];
        k.y = s[4 * j + 1];
        k.z = s[4 * j + 2];
        k.c = static_cast<std::uint32_t>(s[4 * j + 3] % mwc_a);
        if (k.y == 0) k.y = 2463534242u;
        if ((k.z == 0 && k.c == 0) || (k.z == 0xFFFFFFFFu && k.c == mwc_a - 1)) {
            k.z = 521288629u;
            k.c = 7654321u;
        }
    }
    seeded = true;
}

void kiss_seed_all(std::int32_t word) {
    KissSeed s;
    s.fill(word);
    kiss_seed(s);
}

double kiss_uniform() {
    if (!seeded) kiss_seed_all(0);
    return next_uniform(state[0], state[1], state[2]);
}

void kiss_fill(double* out, int count) {
    if (count < 1) return;
    if (!seeded) kiss_seed_all(0);
    // The state in locals for the run, so it stays in registers.
    Component a = state[0], b = state[1], c = state[2];
    for (int k = 0; k < count; ++k) out[k] = next_uniform(a, b, c);
    state = {a, b, c};
}

KissState kiss_state() {
    KissState s{};
    for (std::size_t j = 0; j < 3; ++j) {
        s.words[4 * j] = state[j].x;
        s.words[4 * j + 1] = state[j].y;
        s.words[4 * j + 2] = state[j].z;
        s.words[4 * j + 3] = state[j].c;
    }
    s.seeded = seeded;
    return s;
}

void kiss_restore(const KissState& s) {
    for (std::size_t j = 0; j < 3; ++j)
        state[j] = {s.words[4 * j], s.words[4 * j + 1], s.words[4 * j + 2], s.words[4 * j + 3]};
    seeded = s.seeded;
}

}  // namespace rcs
