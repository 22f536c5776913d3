// Weighted trends, half-splits by sort key, means with floors and the ellipse.
#include "library/small_numerics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/headless_screen.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace {

using detdata::dd;

// Checks weighted line fits, normalising, half-split marks and two plotting helpers against values
// worked out by hand or drawn a second way. The fits and norms take plain arrays and return
// results through reference arguments, which several tests preset to unlikely values to show
// whether they were written or left alone. The half-split test lays out its series in the store
// dd, where the routine reads them. The plotting tests clear the headless display list after
// drawing the axes and examine it after endgrf.
struct Trend {
    const char* what;
    std::vector<double> y;
    std::vector<int> w;
    // Slope b and intercept a, with positions counted from 1, so the first fitted value is a + b.
    double b, a;  // expected line
};

TEST(WeightedTrend, SlopeAndLine) {
    const std::vector<Trend> cases = {
        {"2t + 1, uneven weights", {3, 5, 7, 9, 11}, {3, 1, 4, 1, 5}, 2.0, 1.0},
        {"2t + 1, one zero weight", {3, 5, 7, 9}, {0, 2, 2, 7}, 2.0, 1.0},
        // Weighted fit by hand: points (1,1) w2, (2,2) w1, (3,2) w1: W 4, St 7, Sy 6,
        // Sty 12, Stt 15 -> b = (48 - 42) / (60 - 49) = 6/11, a = 6/4 - (6/11)(7/4).
        {"three points", {1, 2, 2}, {2, 1, 1}, 6.0 / 11.0, 1.5 - (6.0 / 11.0) * 1.75},
    };
    for (const Trend& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.y.size());
        double slope = -1;
        // det_slope and trendw must agree on the slope, so each case checks both against the same
        // number.
        library::det_slope(n, c.y.data(), c.w.data(), slope);
        EXPECT_NEAR(slope, c.b, 1e-12);
        std::vector<double> fit(c.y.size());
        double b = 0, a = 0, t0 = 99;
        library::trendw(n, c.y.data(), fit.data(), c.w.data(), b, a, t0);
        EXPECT_NEAR(b, c.b, 1e-12);
        EXPECT_NEAR(a, c.a, 1e-12);
        // t0 is where the fitted line crosses zero, a + b t = 0. For 2t + 1 that is -0.5, outside
        // the data, so it is not limited to positions 1 to n.
        EXPECT_NEAR(t0, -c.a / c.b, 1e-9);
        for (int t = 1; t <= n; ++t) EXPECT_NEAR(fit[static_cast<std::size_t>(t - 1)], c.a + c.b * t, 1e-12);
    }
}

TEST(WeightedTrend, NoWeightsOrNoSpreadGiveFiniteNeutralValues) {
    const std::vector<double> y = {4, 6, 8};
    const std::vector<int> none = {0, 0, 0}, one = {0, 5, 0};
    std::vector<double> fit(3);
    // These presets are values no call should return, except t0, where 99 must survive: a flat
    // line has no crossing and trendw leaves the argument untouched.
    double slope = -1, b = -1, a = -1, t0 = 99;
    library::det_slope(3, y.data(), none.data(), slope);
    EXPECT_EQ(slope, 0.0);
    library::trendw(3, y.data(), fit.data(), none.data(), b, a, t0);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(t0, 99.0);  // no zero of a flat line
    // All weight on one position: a flat line through it.
    library::det_slope(3, y.data(), one.data(), slope);
    // With weight 5 at position 2 alone, the slope's divisor is 5 x 20 - 10 x 10 = 0, so the
    // routine has to catch this case before dividing.
    EXPECT_EQ(slope, 0.0);
    library::trendw(3, y.data(), fit.data(), one.data(), b, a, t0);
    EXPECT_EQ(b, 0.0);
    EXPECT_DOUBLE_EQ(a, 6.0);
    EXPECT_EQ(fit[0], 6.0);
    EXPECT_EQ(t0, 99.0);
    // A length of zero must give the neutral slope as well, although the arrays passed are not
    // empty.
    library::det_slope(0, y.data(), none.data(), slope);
    EXPECT_EQ(slope, 0.0);
}

TEST(Norms, ZScoresAndFlooredSpread) {
    const double constant[4] = {2.5, 2.5, 2.5, 2.5};
    double z[4] = {9, 9, 9, 9}, mean = 0, sd = 0;
    library::norm1(4, constant, z, mean, sd);
    EXPECT_DOUBLE_EQ(mean, 2.5);
    // The sum of squares is raised to at least 0.001 before the division by n - 1 = 3. That keeps
    // sd above zero, so the z-scores of a constant series come out as 0 and not as 0 / 0.
    EXPECT_DOUBLE_EQ(sd, std::sqrt(0.001 / 3));
    for (double v : z) EXPECT_EQ(v, 0.0);

    const double x[4] = {1, 2, 3, 4};  // sum of squares about 2.5: 5
    library::norm1(4, x, z, mean, sd);
    EXPECT_DOUBLE_EQ(mean, 2.5);
    EXPECT_DOUBLE_EQ(sd, std::sqrt(5.0 / 3.0));
    EXPECT_DOUBLE_EQ(z[0], -1.5 / std::sqrt(5.0 / 3.0));

    library::norm1(1, x, z, mean, sd);  // one value: divisor 1
    EXPECT_DOUBLE_EQ(sd, std::sqrt(0.001));
    EXPECT_EQ(z[0], 0.0);
    // With no values the mean must be 0 and the spread finite, so neither may be divided by a
    // count of zero.
    library::norm1(0, x, z, mean, sd);
    EXPECT_EQ(mean, 0.0);
    EXPECT_TRUE(std::isfinite(sd));

    // Entries: sums, sums of squares, counts.
    const double s1[4] = {6, 5, 0, 3};
    // Not-a-number compares false with everything, so a floor written as "if less than 0.001"
    // would let it through. The last entry requires the floor to catch it.
    const double s2[4] = {14, 25, 0, std::nan("")};
    const int c[4] = {3, 1, 0, 2};
    double m[4], d[4];
    // Works from running sums: entry 0 has mean 6 / 3 = 2 and sum of squares 14 - 6 x 6 / 3 = 2.
    // Entry 2 has count 0 and must still give mean 0 and the floored spread.
    library::norm2(4, s1, s2, c, m, d);
    EXPECT_DOUBLE_EQ(m[0], 2.0);
    EXPECT_DOUBLE_EQ(d[0], std::sqrt(2.0 / 2));  // 14 - 12 = 2 over 2
    EXPECT_DOUBLE_EQ(m[1], 5.0);
    EXPECT_DOUBLE_EQ(d[1], std::sqrt(0.001));  // 25 - 25 = 0, floored, divisor 1
    EXPECT_EQ(m[2], 0.0);
    EXPECT_DOUBLE_EQ(d[2], std::sqrt(0.001));
    EXPECT_DOUBLE_EQ(m[3], 1.5);
    EXPECT_DOUBLE_EQ(d[3], std::sqrt(0.001));  // not a number, floored
}

class HalfSplits : public ::testing::Test {
protected:
    void SetUp() override { detdata::reset_store(); }
};

TEST_F(HalfSplits, SevenSeriesFlagThreeInEachColumn) {
    // Seven series: ages (poo 1, ly - pth + 1) 50, 20, 70, 40, 10, 60, 30 and sizes
    // (pth distance + widths) in another order.
    const int age[7] = {50, 20, 70, 40, 10, 60, 30};
    const double width[7] = {0.3, 2.0, 0.1, 1.1, 1.7, 0.2, 0.9};
    dd.poo = 1;
    dd.nc = 7;
    int p = 1;
    for (int i = 1; i <= 7; ++i) {
        dd.fy(i) = 1900;
        dd.yr(i) = age[i - 1];
        dd.ly(i) = 1900 + age[i - 1] - 1;
        dd.pth(i) = 1899;
        dd.pthr(i) = 1.0;
        // ad holds the 1-based start of each series in dd.x, and p runs on across series so the
        // widths lie end to end.
        dd.ad(i) = p;
        for (int j = 0; j < age[i - 1]; ++j, ++p) {
            dd.x(p) = width[i - 1];
            dd.xok(p) = 1;
        }
    }
    // One entry past the last series marks the end of the data.
    dd.ad(8) = p;
    auto marks = std::make_unique<library::SplitMarks>();
    (*marks)(7, 5) = 1;  // cleared first
    library::ea_bfmsort(*marks);
    // Lists the 1-based numbers of the series flagged in a column, in series order and not in
    // sorted order.
    auto flagged = [&](int col) {
        std::vector<int> v;
        for (int i = 1; i <= 7; ++i)
            if ((*marks)(i, col) != 0) v.push_back(i);
        return v;
    };
    // 7 / 2 gives 3, so the middle series belongs to neither half: series 4, of age 40, is in
    // neither column 3 nor 4, and series 5, of size 18, in neither 5 nor 6.
    for (int col = 1; col <= 6; ++col) EXPECT_EQ(flagged(col).size(), 3u) << col;
    EXPECT_EQ(flagged(3), (std::vector<int>{2, 5, 7}));  // ages 20, 10, 30
    EXPECT_EQ(flagged(4), (std::vector<int>{1, 3, 6}));  // ages 50, 70, 60
    // Sizes 1 + age x width: 16, 41, 8, 45, 18, 13, 28.
    EXPECT_EQ(flagged(5), (std::vector<int>{1, 3, 6}));
    EXPECT_EQ(flagged(6), (std::vector<int>{2, 4, 7}));
    // For columns 1 and 2 the test fixes no members, only that no series falls in both halves.
    for (int i = 1; i <= 7; ++i) EXPECT_FALSE((*marks)(i, 1) != 0 && (*marks)(i, 2) != 0) << i;
    EXPECT_EQ(dd.tst, 3);
    const int order[7] = {3, 6, 1, 5, 7, 2, 4};  // by size
    for (int q = 1; q <= 7; ++q) EXPECT_EQ(dd.tre(q), order[q - 1]) << q;
}

class AreaPlots : public testkit::HeadlessScreenTest {};

TEST_F(AreaPlots, EllipseOutlineLeavesThePatternAt16AndFillKeepsTheCurrentOne) {
    plotkit::graf(0, 10, 0, 1, 0, 10, 0, 1);
    plotkit::headless::clear_display_list();
    plotkit::shdpat(5);
    library::pgcirc(5, 5, 2, 1, 0);
    EXPECT_EQ(plotkit::headless::settings().pattern, 16);
    // The outline call left the pattern at 16, so it is set again; otherwise the filled case could
    // not show that pattern 5 is kept.
    plotkit::shdpat(5);
    library::pgcirc(5, 5, 2, 1, 1);
    EXPECT_EQ(plotkit::headless::settings().pattern, 5);
    plotkit::endgrf();
    const auto& dl = plotkit::headless::display_list();
    ASSERT_EQ(dl.size(), 2u);
    EXPECT_EQ(dl[0].kind, plotkit::Kind::Outline);
    EXPECT_EQ(dl[1].kind, plotkit::Kind::Filled);
    EXPECT_EQ(dl[0].points.size(), 72u);
    // Steps of 1/11.46 radian: the first point is the rightmost, point 36 (3.1414
    // radians) the leftmost, point 18 the highest.
    double x0 = 1e9, x1 = -1e9, y_top = 1e9;
    for (const auto& q : dl[0].points) {
        // Device y grows downward, so the highest point is the one with the smallest y.
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y_top = std::min(y_top, q.y);
    }
    EXPECT_NEAR(dl[0].points[0].x, x1, 1e-6);
    EXPECT_NEAR(dl[0].points[36].x, x0, 1e-6);
    EXPECT_NEAR(dl[0].points[18].y, y_top, 1e-3);
}

TEST_F(AreaPlots, FillBetweenCurvesRunsOverTheYears) {
    plotkit::graf(1950, 1960, 1950, 1, 0, 10, 0, 1);
    const double y1[3] = {1, 2, 3}, y2[3] = {4, 5, 6}, years[3] = {1950, 1951, 1952};
    plotkit::headless::clear_display_list();
    // plot_fill gets only a first year and must derive the rest: 1950 with 3 values has to match
    // the explicit years 1950, 1951, 1952 passed to shdcrv below.
    library::plot_fill(3, 1950, y1, y2);
    plotkit::shdcrv(years, y1, 3, years, y2, 3);
    plotkit::endgrf();
    const auto& dl = plotkit::headless::display_list();
    ASSERT_EQ(dl.size(), 2u);
    // Three points along each curve make one closed area of six.
    ASSERT_EQ(dl[0].points.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(dl[0].points[k].x, dl[1].points[k].x, 1e-9) << k;
        EXPECT_NEAR(dl[0].points[k].y, dl[1].points[k].y, 1e-9) << k;
    }
}

}  // namespace
