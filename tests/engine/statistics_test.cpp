// Centred moments and the correlation built from them.
#include "engine/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(CentredMoments, MeansSumsAndCorrelationByHand) {
    const std::vector<double> x{1, 2, 3, 4}, y{2, 4, 6, 9};
    const std::vector<int> every{1, 1, 1, 1}, three{1, 0, 1, 1}, none{0, 0, 0, 0};
    // xx, yy and xy are plain sums of products of deviations, not divided by n. For all four
    // positions x has mean 2.5, so xx = 2.25 + 0.25 + 0.25 + 2.25 = 5. With the second flag clear,
    // x is 1, 3, 4 with mean 8/3, and xx = (25 + 1 + 16) / 9 = 42/9.
    const struct Case {
        const char* what;
        const int* ok;
        int n;
        double mx, my, xx, yy, xy;
    } cases[] = {
        {"all positions", nullptr, 4, 2.5, 5.25, 5.0, 26.75, 11.5},
        {"every flag set", every.data(), 4, 2.5, 5.25, 5.0, 26.75, 11.5},
        {"one flag clear", three.data(), 3, 8.0 / 3, 17.0 / 3, 42.0 / 9, 222.0 / 9, 96.0 / 9},
        {"no flag set", none.data(), 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const stand::Moments m = stand::centred_moments(x.data(), y.data(), 4, c.ok);
        EXPECT_EQ(m.n, c.n);
        EXPECT_NEAR(m.mx, c.mx, 1e-14);
        EXPECT_NEAR(m.my, c.my, 1e-14);
        EXPECT_NEAR(m.xx, c.xx, 1e-13);
        EXPECT_NEAR(m.yy, c.yy, 1e-13);
        EXPECT_NEAR(m.xy, c.xy, 1e-13);
        // With no positions the quotient would be 0/0, so the expected correlation is set to 0
        // instead of NaN.
        const double r = c.n > 0 ? c.xy / std::sqrt(c.xx * c.yy) : 0.0;
        EXPECT_NEAR(stand::correlation(m), r, 1e-14);
        // One set alone: the same x moments, nothing for y.
        const stand::Moments one = stand::centred_moments(x.data(), nullptr, 4, c.ok);
        EXPECT_EQ(one.n, c.n);
        EXPECT_DOUBLE_EQ(one.xx, m.xx);
        EXPECT_EQ(one.yy, 0.0);
        EXPECT_EQ(one.xy, 0.0);
    }
}

TEST(CentredMoments, NoSpreadCorrelatesWithNothing) {
    // Six times 2.5 sums to exactly 15, so the mean and every deviation are exact and the zero
    // spread can be compared without a tolerance.
    const std::vector<double> flat(6, 2.5), v{1, 3, 2, 5, 4, 6};
    EXPECT_EQ(stand::correlation(stand::centred_moments(flat.data(), v.data(), 6)), 0.0);
    EXPECT_EQ(stand::correlation(stand::centred_moments(v.data(), flat.data(), 6)), 0.0);
    // NaN fails every ordered comparison, so a check like xx <= 0 would not catch these moments,
    // yet the result must still be 0.
    const std::vector<double> nan(6, std::nan(""));
    EXPECT_EQ(stand::correlation(stand::centred_moments(nan.data(), v.data(), 6)), 0.0);
}

TEST(CentredMoments, InterleavedSumsAgreeWithTheSumsInIndexOrder) {
    // Lengths around the four partial sums: below, at and past a multiple of four.
    for (int n : {1, 3, 4, 5, 8, 11}) {
        std::vector<double> a, b;
        for (int i = 0; i < n; ++i) {
            a.push_back(std::sin(0.7 * i) + 0.1 * i);
            b.push_back(std::cos(0.3 * i) * (1.0 + 0.05 * i));
        }
        const stand::Moments seq = stand::centred_moments(a.data(), b.data(), n);
        // The means come from the sequential pass, so only the order of summation differs. That
        // order changes the rounding, hence a tolerance below rather than equality.
        const stand::Moments fast = stand::interleaved_moments(a.data(), b.data(), n, seq.mx, seq.my);
        EXPECT_EQ(fast.n, n);
        EXPECT_NEAR(fast.xx, seq.xx, 1e-12) << n;
        EXPECT_NEAR(fast.yy, seq.yy, 1e-12) << n;
        EXPECT_NEAR(fast.xy, seq.xy, 1e-12) << n;
    }
}

}  // namespace
