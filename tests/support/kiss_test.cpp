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

TEST(Kiss, NeighbouringSeedsDiffer) {
    rcs::kiss_seed_all(10);
    double a = rcs::kiss_uniform();
    rcs::kiss_seed_all(11);
    double b = rcs::kiss_uniform();
    EXPECT_NE(a, b);
}

}  // namespace
