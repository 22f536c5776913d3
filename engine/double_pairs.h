// Two doubles side by side in one register, for sums of several series (or several
// windows) that run together. Each lane's arithmetic is that of a double by itself,
// so what is worked out in pairs is the same to the last bit as one value at a time.
#pragma once

#include <cstring>

namespace stand {

using Pair = double __attribute__((vector_size(16)));

// The two doubles from p (any alignment).
inline Pair load_pair(const double* p) {
    Pair x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// Writes x to p and p + 1 (any alignment).
inline void store_pair(double* p, Pair x) { std::memcpy(p, &x, sizeof x); }

}  // namespace stand
