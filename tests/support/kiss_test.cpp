// The uniform generator: pinned first values, reproducibility, range.
#include "support/kiss.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The first values for two seeds, worked out by hand-run python3 from the
// definition in kiss.h (an independent implementation of the mixing, the three
// components and the 53-bit conversion, with unbounded integers reduced modulo
// 2^32). Each value is an exact multiple of 2^-53: the integer is given.
constexpr double two53 = 9007199254740992.0;

TEST(Kiss, FirstValuesOfAllWords12848) {
    const std::vector<std::int64_t> want = {2997484388378982, 209927001924195, 7230849221670148, 746806586706789,
                                            5820092630217810};
    rcs::kiss_seed_all(12848);
    for (std::int64_t w : want) EXPECT_EQ(rcs::kiss_uniform(), static_cast<double>(w) / two53);
}

TEST(Kiss, FirstValuesOfAllWords10) {
    const std::vector<std::int64_t> want = {903124056585707, 6882174307573877, 7760989124436407, 5725146971187953,
                                            8940824357014224};
    rcs::kiss_seed_all(10);
    for (std::int64_t w : want) EXPECT_EQ(rcs::kiss_uniform(), static_cast<double>(w) / two53);
}

TEST(Kiss, AllZeroSeedGivesAFullStream) {
    const std::vector<std::int64_t> want = {1436844765019541, 477512899778221, 5804394374404845, 7085247890327991,
                                            2595019783892330};
    rcs::kiss_seed_all(0);
    for (std::int64_t w : want) EXPECT_EQ(rcs::kiss_uniform(), static_cast<double>(w) / two53);
    // Not stuck: many distinct values with a mean near one half.
    double sum = 0;
    const int n = 100000;
    for (int k = 0; k < n; ++k) sum += rcs::kiss_uniform();
    EXPECT_NEAR(sum / n, 0.5, 0.01);
}

TEST(Kiss, SameSeedSameStreamAndRange) {
    rcs::KissSeed s = {1, -2, 3, 0, 5, 2147483647, -2147483647 - 1, 8, 9, 10, 11, 12};
    rcs::kiss_seed(s);
    std::vector<double> a;
    for (int k = 0; k < 1000; ++k) a.push_back(rcs::kiss_uniform());
    rcs::kiss_seed_all(7);  // something else in between
    (void)rcs::kiss_uniform();
    rcs::kiss_seed(s);
    for (int k = 0; k < 1000; ++k) EXPECT_EQ(rcs::kiss_uniform(), a[static_cast<std::size_t>(k)]);
    rcs::kiss_seed_all(12848);
    for (int k = 0; k < 200000; ++k) {
        double u = rcs::kiss_uniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

// Filling an array and putting back a saved state are other ways to the same
// stream: every value, and the value after them, as from single calls.
TEST(Kiss, FillAndRestoreContinueTheSameStream) {
    for (int count : {0, 1, 2, 7, 1000}) {
        SCOPED_TRACE(count);
        rcs::kiss_seed_all(12848);
        std::vector<double> single;
        for (int k = 0; k < count; ++k) single.push_back(rcs::kiss_uniform());
        const double after = rcs::kiss_uniform();

        rcs::kiss_seed_all(12848);
        std::vector<double> filled(static_cast<std::size_t>(count) + 1, -1.0);
        rcs::kiss_fill(filled.data(), count);
        EXPECT_EQ(filled.back(), -1.0);  // nothing past count
        filled.pop_back();
        EXPECT_EQ(filled, single);
        const rcs::KissState saved = rcs::kiss_state();
        EXPECT_EQ(rcs::kiss_uniform(), after);

        rcs::kiss_seed_all(5);  // elsewhere in between
        (void)rcs::kiss_uniform();
        rcs::kiss_restore(saved);
        EXPECT_EQ(rcs::kiss_uniform(), after);
    }
}

// A state taken many values ahead, and values filled from a state of their own,
// are the stream drawn one value at a time: for steps across every power of two up
// to 2^20 and for several seeds; the generator itself is left where it was.
TEST(Kiss, StateAheadAndFillFromAStateFollowTheStream) {
    const std::vector<rcs::KissSeed> seeds = {
        rcs::KissSeed{},  // all zero
        {12848, 12848, 12848, 12848, 12848, 12848, 12848, 12848, 12848, 12848, 12848, 12848},
        {1, -2, 3, 0, 5, 2147483647, -2147483647 - 1, 8, 9, 10, 11, 12},
    };
    const std::vector<std::uint64_t> steps = {0, 1, 2, 3, 31, 32, 33, 1000, 65535, 65536, 65537, 1048577};
    for (const rcs::KissSeed& seed : seeds) {
        rcs::kiss_seed(seed);
        const rcs::KissState start = rcs::kiss_state();
        std::uint64_t drawn = 0;
        for (std::uint64_t k : steps) {
            SCOPED_TRACE(k);
            rcs::kiss_restore(start);
            for (std::uint64_t d = 0; d < k; ++d) (void)rcs::kiss_uniform();
            std::vector<double> next(5);
            for (double& v : next) v = rcs::kiss_uniform();
            drawn = k + next.size();

            rcs::kiss_seed_all(99);  // the generator elsewhere
            const double elsewhere = rcs::kiss_uniform();
            rcs::kiss_seed_all(99);
            rcs::KissState ahead = rcs::kiss_state_after(start, k);
            std::vector<double> filled(next.size() + 1, -1.0);
            rcs::kiss_fill_from(ahead, filled.data(), static_cast<int>(next.size()));
            EXPECT_EQ(filled.back(), -1.0);
            filled.pop_back();
            EXPECT_EQ(filled, next);
            EXPECT_EQ(rcs::kiss_uniform(), elsewhere);  // not moved by either call
            // The state after the fill goes on as the stream does.
            rcs::kiss_restore(start);
            for (std::uint64_t d = 0; d < drawn; ++d) (void)rcs::kiss_uniform();
            const double after = rcs::kiss_uniform();
            rcs::kiss_restore(ahead);
            EXPECT_EQ(rcs::kiss_uniform(), after);
        }
    }
    // A state from before any seeding is the all-zero seed's.
    rcs::kiss_seed(rcs::KissSeed{});
    rcs::KissState zero = rcs::kiss_state();
    (void)rcs::kiss_uniform();
    const double second = rcs::kiss_uniform();
    rcs::KissState unseeded = zero;
    unseeded.seeded = false;
    unseeded.words.fill(7u);
    rcs::KissState ahead = rcs::kiss_state_after(unseeded, 1);
    double v = 0.0;
    rcs::kiss_fill_from(ahead, &v, 1);
    EXPECT_EQ(v, second);
}

TEST(Kiss, NeighbouringSeedsDiffer) {
    rcs::kiss_seed_all(10);
    double a = rcs::kiss_uniform();
    rcs::kiss_seed_all(11);
    double b = rcs::kiss_uniform();
    EXPECT_NE(a, b);
}

}  // namespace
