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

// The three components set from 12 integers (kiss.h).
std::array<Component, 3> components_from(const KissSeed& seed) {
    std::array<Component, 3> out{};
    std::array<std::uint32_t, 12> s{};
    for (std::uint32_t i = 0; i < 12; ++i)
        s[i] = mix(static_cast<std::uint32_t>(seed[i]) ^ (0x9E3779B9u * (i + 1)));
    for (std::size_t j = 0; j < 3; ++j) {
        Component& k = out[j];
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
    return out;
}

}  // namespace

void kiss_seed(const KissSeed& seed) {
    state = components_from(seed);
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

namespace {

// The components as a state holds their words, and the other way round.
std::array<Component, 3> words_in(const KissState& s) {
    std::array<Component, 3> c{};
    for (std::size_t j = 0; j < 3; ++j)
        c[j] = {s.words[4 * j], s.words[4 * j + 1], s.words[4 * j + 2], s.words[4 * j + 3]};
    return c;
}

KissState state_of(const std::array<Component, 3>& c, bool is_seeded) {
    KissState s{};
    for (std::size_t j = 0; j < 3; ++j) {
        s.words[4 * j] = c[j].x;
        s.words[4 * j + 1] = c[j].y;
        s.words[4 * j + 2] = c[j].z;
        s.words[4 * j + 3] = c[j].c;
    }
    s.seeded = is_seeded;
    return s;
}

// The components a state stands for.
std::array<Component, 3> components_of(const KissState& s) {
    // The state before any seeding: as seeded with 12 zero words.
    if (!s.seeded) return components_from(KissSeed{});
    return words_in(s);
}

// The xorshift step as a 32 x 32 bit matrix: column b is the image of bit b.
using BitMatrix = std::array<std::uint32_t, 32>;

std::uint32_t image(const BitMatrix& m, std::uint32_t v) {
    std::uint32_t r = 0;
    for (int b = 0; b < 32; ++b)
        if ((v >> b & 1u) != 0) r ^= m[static_cast<std::size_t>(b)];
    return r;
}

// The xorshift step taken 2^k times, k = 0 .. 63.
const std::array<BitMatrix, 64>& xorshift_powers() {
    static const std::array<BitMatrix, 64> powers = [] {
        std::array<BitMatrix, 64> p{};
        for (int b = 0; b < 32; ++b) {
            std::uint32_t y = 1u << b;
            y ^= y << 13;
            y ^= y >> 17;
            y ^= y << 5;
            p[0][static_cast<std::size_t>(b)] = y;
        }
        for (std::size_t k = 1; k < 64; ++k)
            for (std::size_t b = 0; b < 32; ++b) p[k][b] = image(p[k - 1], p[k - 1][b]);
        return p;
    }();
    return powers;
}

__extension__ typedef unsigned __int128 Wide;

// The multiply with carry as one number w = c * 2^32 + z: a step is w -> a w
// modulo a * 2^32 - 1 (the stuck states 0 and the modulus itself never occur).
constexpr std::uint64_t mwc_modulus = (mwc_a << 32) - 1;

std::uint64_t mul_mod(std::uint64_t u, std::uint64_t v) {
    return static_cast<std::uint64_t>(static_cast<Wide>(u) * v % mwc_modulus);
}

void jump(Component& k, std::uint64_t steps) {
    // Congruential: x -> m x + a, taken `steps` times by squaring the map.
    std::uint32_t mul = 1u, add = 0u;  // the map so far
    std::uint32_t pm = 69069u, pa = 1234567u;  // the step taken 2^bit times
    std::uint32_t y = k.y;
    std::uint64_t w = (std::uint64_t{k.c} << 32) | k.z;
    std::uint64_t power = mwc_a;
    for (std::size_t bit = 0; bit < 64 && (steps >> bit) != 0; ++bit) {
        if ((steps >> bit & 1u) != 0) {
            mul *= pm;
            add = pm * add + pa;
            y = image(xorshift_powers()[bit], y);
            w = mul_mod(w, power);
        }
        pa = pm * pa + pa;
        pm *= pm;
        power = mul_mod(power, power);
    }
    k.x = mul * k.x + add;
    k.y = y;
    k.z = static_cast<std::uint32_t>(w);
    k.c = static_cast<std::uint32_t>(w >> 32);
}

}  // namespace

KissState kiss_state_after(const KissState& s, std::uint64_t steps) {
    std::array<Component, 3> c = components_of(s);
    for (Component& k : c) jump(k, steps);
    return state_of(c, true);
}

void kiss_fill_from(KissState& s, double* out, int count) {
    std::array<Component, 3> c = components_of(s);
    for (int k = 0; k < count; ++k) out[k] = next_uniform(c[0], c[1], c[2]);
    s = state_of(c, true);
}

KissState kiss_state() { return state_of(state, seeded); }

void kiss_restore(const KissState& s) {
    state = words_in(s);
    seeded = s.seeded;
}

}  // namespace rcs
