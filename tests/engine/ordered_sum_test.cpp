// The sum in order by blocks gives, to the last bit, what adding the values one
// after another gives: for ordinary ratios over many powers of two, for values
// exactly half-way between two multiples of the sum's last place, for values too
// small to move the sum, and for negative, undefined and infinite values, with one
// thread and with many, and whatever the block estimates say.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/ordered_sum.h"
#include "engine/parallel.h"

namespace {

// The sum in order of given blocks with given estimates, nothing counted yet.
double sum_in_order(const double* q, const int* present, const int* bound, const double* rough, int blocks) {
    std::vector<stand::BlockCount> counts(static_cast<std::size_t>(blocks));
    for (int b = 0; b < blocks; ++b) counts[static_cast<std::size_t>(b)].rough = rough[b];
    return stand::join_blocks(q, present, bound, counts.data(), blocks);
}

// The sum in order of q[0 .. n - 1] in blocks of 8192, estimated on the worker threads.
double sum_in_order(const double* q, int n) {
    constexpr int block = 8192;
    if (n < 1) return 0.0;
    const int blocks = (n + block - 1) / block;
    std::vector<int> bound(static_cast<std::size_t>(blocks) + 1);
    std::vector<double> rough(static_cast<std::size_t>(blocks));
    for (int b = 0; b <= blocks; ++b) bound[static_cast<std::size_t>(b)] = b == blocks ? n : b * block;
    stand::for_each_item(0, blocks - 1, 1, [&](int b) {
        const auto k = static_cast<std::size_t>(b);
        rough[k] = stand::rough_sum(q, nullptr, bound[k], bound[k + 1]);
    });
    return sum_in_order(q, nullptr, bound.data(), rough.data(), blocks);
}

// The plain loop the blocks must agree with.
double plain_sum(const std::vector<double>& q) {
    double s = 0.0;
    for (double v : q) s += v;
    return s;
}

struct Generator {
    std::uint32_t state;
    double uniform() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    }
};

struct SumCase {
    std::string name;
    std::function<std::vector<double>()> values;
};

std::vector<SumCase> sum_cases() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {
        {"ratios near one", [] {
             Generator g{7};
             std::vector<double> q(300000);
             for (double& v : q) v = 0.4 + 1.2 * g.uniform();
             return q;
         }},
        {"ratios with absent rings as zeros", [] {
             Generator g{11};
             std::vector<double> q(200000);
             for (double& v : q) v = g.uniform() < 0.1 ? 0.0 : std::exp(g.uniform() * 3.0 - 1.5);
             return q;
         }},
        // With the sum in [2^17, 2^18) its last place is 2^-35; 1 + 2^-36 lies
        // half-way and goes up or not by the parity of the sum, and 2^-37 never
        // moves it. Mixed with values that make the parity change.
        {"half-way and too small values", [] {
             Generator g{3};
             std::vector<double> q(250000);
             for (double& v : q) {
                 const double u = g.uniform();
                 v = u < 0.3 ? 1.0 + std::ldexp(1.0, -36) : u < 0.5 ? std::ldexp(1.0, -37) : u < 0.7 ? 1.0 + std::ldexp(3.0, -36) : 1.0 + std::ldexp(1.0, -35);
             }
             return q;
         }},
        // Whole numbers: the sum lands exactly on powers of two, also at the ends
        // of blocks (8192 values).
        {"whole numbers onto powers of two", [] {
             std::vector<double> q(100000, 1.0);
             for (std::size_t k = 0; k < q.size(); k += 5) q[k] = 2.0;
             return q;
         }},
        {"a large first value then small ones", [] {
             Generator g{5};
             std::vector<double> q(100000);
             for (double& v : q) v = g.uniform() * 1e-12;
             q[0] = 1e10;
             return q;
         }},
        {"denormal and zero values", [] {
             Generator g{9};
             std::vector<double> q(60000);
             for (double& v : q) {
                 const double u = g.uniform();
                 v = u < 0.3 ? -0.0 : u < 0.6 ? std::numeric_limits<double>::denorm_min() * 3.0 : std::ldexp(u, -1030);
             }
             return q;
         }},
        {"negative values among positive ones", [] {
             Generator g{13};
             std::vector<double> q(120000);
             for (double& v : q) v = g.uniform() - 0.3;
             return q;
         }},
        {"an undefined value late on", [] {
             std::vector<double> q(90000, 0.75);
             q[70001] = nan;
             return q;
         }},
        {"infinities of both signs", [] {
             std::vector<double> q(90000, 1.25);
             q[20000] = inf;
             q[50000] = -inf;
             return q;
         }},
        {"a few values", [] { return std::vector<double>{0.1, 0.2, 0.3}; }},
        {"no values", [] { return std::vector<double>{}; }},
    };
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

class SumInOrder : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { stand::set_thread_count(GetParam()); }
    void TearDown() override { stand::set_thread_count(0); }
};

TEST_P(SumInOrder, MatchesThePlainLoopToTheLastBit) {
    for (const SumCase& c : sum_cases()) {
        const std::vector<double> q = c.values();
        const double want = plain_sum(q);
        const double got = sum_in_order(q.data(), static_cast<int>(q.size()));
        EXPECT_EQ(bits(got), bits(want)) << c.name << ": " << got << " instead of " << want;
    }
}

// Blocks of uneven length (one empty) with estimates that are wrong in several
// ways: the result stays the plain loop's.
TEST_P(SumInOrder, DoesNotDependOnTheEstimates) {
    Generator g{21};
    std::vector<double> q(120000);
    for (double& v : q) v = 0.2 + g.uniform();
    const double want = plain_sum(q);
    std::vector<int> bound = {0};
    for (int b = 1; bound.back() < static_cast<int>(q.size()); ++b)
        bound.push_back(std::min(static_cast<int>(q.size()), bound.back() + (b == 3 ? 0 : 1000 + 997 * (b % 9))));
    const int blocks = static_cast<int>(bound.size()) - 1;
    std::vector<double> exact(static_cast<std::size_t>(blocks));
    for (int b = 0; b < blocks; ++b)
        for (int p = bound[static_cast<std::size_t>(b)]; p < bound[static_cast<std::size_t>(b) + 1]; ++p)
            exact[static_cast<std::size_t>(b)] += q[static_cast<std::size_t>(p)];
    const std::vector<std::pair<std::string, std::function<double(int)>>> estimates = {
        {"close", [&](int b) { return exact[static_cast<std::size_t>(b)]; }},
        {"zero", [](int) { return 0.0; }},
        {"twice", [&](int b) { return 2.0 * exact[static_cast<std::size_t>(b)]; }},
        {"negative", [&](int b) { return -exact[static_cast<std::size_t>(b)]; }},
        {"undefined", [](int) { return std::numeric_limits<double>::quiet_NaN(); }},
    };
    for (const auto& [name, estimate] : estimates) {
        std::vector<double> rough(static_cast<std::size_t>(blocks));
        for (int b = 0; b < blocks; ++b) rough[static_cast<std::size_t>(b)] = estimate(b);
        const double got = sum_in_order(q.data(), nullptr, bound.data(), rough.data(), blocks);
        EXPECT_EQ(bits(got), bits(want)) << name << " estimates: " << got << " instead of " << want;
    }
}

// Values flagged absent are left out, also where they hold an undefined or an
// infinite value that would spoil the sum, or a negative one.
TEST_P(SumInOrder, LeavesOutAbsentValues) {
    Generator g{33};
    std::vector<double> q(100000);
    std::vector<int> present(q.size());
    double want = 0.0;
    for (std::size_t p = 0; p < q.size(); ++p) {
        const double u = g.uniform();
        present[p] = u < 0.15 ? 0 : 1;
        q[p] = present[p] != 0 ? 0.5 + u : (p % 3 == 0 ? std::numeric_limits<double>::quiet_NaN() : p % 3 == 1 ? -1e300 : std::numeric_limits<double>::infinity());
        if (present[p] != 0) want += q[p];
    }
    std::vector<int> bound;
    std::vector<double> rough;
    for (int p = 0; p < static_cast<int>(q.size()); p += 5000) {
        bound.push_back(p);
        rough.push_back(5000.0 * 0.85);
    }
    bound.push_back(static_cast<int>(q.size()));
    const double got = sum_in_order(q.data(), present.data(), bound.data(), rough.data(), static_cast<int>(rough.size()));
    EXPECT_EQ(bits(got), bits(want)) << got << " instead of " << want;
}

// Blocks counted where their values are made, for exponents guessed from an
// earlier sum, guessed wrong, or not guessed at all, with half-way values among
// them: the join gives the plain loop's sum each time, also when the guesses come
// from the join before.
TEST_P(SumInOrder, JoinedBlocksDoNotDependOnTheGuesses) {
    Generator g{41};
    std::vector<double> q(180000);
    for (double& v : q) v = g.uniform() < 0.2 ? 1.0 + std::ldexp(1.0, -36) : 0.3 + g.uniform();
    const double want = plain_sum(q);
    std::vector<int> bound;
    for (int p = 0; p < static_cast<int>(q.size()); p += 7000) bound.push_back(p);
    bound.push_back(static_cast<int>(q.size()));
    const int blocks = static_cast<int>(bound.size()) - 1;
    std::vector<int> earlier(static_cast<std::size_t>(blocks), stand::no_exponent);
    auto shifted = [](int e, int by) { return e == stand::no_exponent ? e : e + by; };
    const std::vector<std::pair<std::string, std::function<int(int)>>> guesses = {
        {"none", [](int) { return stand::no_exponent; }},
        {"from the join before", [&](int b) { return earlier[static_cast<std::size_t>(b)]; }},
        {"one too high", [&](int b) { return shifted(earlier[static_cast<std::size_t>(b)], 1); }},
        {"one too low", [&](int b) { return shifted(earlier[static_cast<std::size_t>(b)], -1); }},
        {"far off", [](int b) { return 900 - b; }},
    };
    for (const auto& [name, guess] : guesses) {
        std::vector<stand::BlockCount> counts;
        for (int b = 0; b < blocks; ++b)
            counts.push_back(stand::count_block(q.data(), nullptr, bound[static_cast<std::size_t>(b)],
                                                bound[static_cast<std::size_t>(b) + 1], guess(b)));
        const double got = stand::join_blocks(q.data(), nullptr, bound.data(), counts.data(), blocks);
        EXPECT_EQ(bits(got), bits(want)) << name << " guesses: " << got << " instead of " << want;
        for (int b = 0; b < blocks; ++b) earlier[static_cast<std::size_t>(b)] = counts[static_cast<std::size_t>(b)].e;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, SumInOrder, ::testing::Values(1, 8),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "_threads"; });

}  // namespace
