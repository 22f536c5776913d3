// The per-year spread of indices shared by figures 2RC2 and R2SM1: the year
// statistics, the trim at the first year with more than three indices, the sort on
// the year's mean and the replacement of values by others of equal rank.
#include "figures/index_spread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "engine/detdata.h"
#include "engine/parallel.h"
#include "tests/figures/spread_fixture.h"

using detdata::dd;
using spreadtest::Plain;
using spreadtest::plain_stats;

namespace {

TEST(YearMeanSdevTest, MeanAndSpreadOfEachRowWithTheNeutralValues) {
    struct Case {
        std::vector<double> values;
        double mean, sd;  // worked out by hand
    };
    const Case cases[] = {
        {{}, 1.0, 0.0},                                 // no value: the neutral mean, no spread
        {{2.5}, 2.5, 0.0},                              // one value: no spread (not d / 0)
        {{1.0, 3.0}, 2.0, std::sqrt(2.0)},              // d = 10 - 2 * 4 = 2 over 1
        {{1.0, 2.0, 3.0, 4.0}, 2.5, std::sqrt(5.0 / 3.0)},  // d = 30 - 2.5 * 10 = 5 over 3
        {{2.0, 2.0, 2.0}, 2.0, std::sqrt(0.0005)},      // no spread: d taken as 0.001, over 2
        {{0.9, 1.0}, 0.95, std::sqrt(0.005)},           // d = 0.005 stays
        {{1.0, 1.02}, 1.01, std::sqrt(0.001)},          // d = 0.0002 below 0.001
    };
    const int m = static_cast<int>(std::size(cases));
    std::vector<double> sum(m, 0.0), sumsq(m, 0.0), mean(m, -9.0), sd(m, -9.0);
    std::vector<int> count(m, 0);
    for (int k = 0; k < m; ++k)
        for (double x : cases[k].values) {
            sum[k] += x;
            sumsq[k] += x * x;
            ++count[k];
        }
    figures::year_mean_sdev(m, sum.data(), sumsq.data(), count.data(), 1.0, mean.data(), sd.data());
    for (int k = 0; k < m; ++k) {
        EXPECT_NEAR(mean[k], cases[k].mean, 1e-13) << k;
        EXPECT_NEAR(sd[k], cases[k].sd, 1e-12) << k;
    }

    // In place, as the figures call it (mean over the sums' neighbour, spread over
    // the sums), and with the deviates' neutral mean 0 for an empty row.
    figures::year_mean_sdev(m, sum.data(), sumsq.data(), count.data(), 0.0, sumsq.data(), sum.data());
    EXPECT_EQ(sumsq[0], 0.0);
    for (int k = 1; k < m; ++k) {
        EXPECT_NEAR(sumsq[k], cases[k].mean, 1e-13) << k;
        EXPECT_NEAR(sum[k], cases[k].sd, 1e-12) << k;
    }
}

TEST(FirstDeepRowTest, FirstRowWithMoreThanThreeValues) {
    struct Case {
        std::vector<int> counts;
        int row;
    };
    const Case cases[] = {
        {{4, 1, 9}, 1}, {{3, 3, 4, 0}, 3}, {{0, 1, 2, 3}, 5}, {{}, 1}, {{3, 5}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(figures::first_deep_row(static_cast<int>(c.counts.size()), c.counts.data()), c.row);
}

TEST(SortOnKeyTest, ValuesInAscendingOrderOfTheKeyEqualKeysLastFirst) {
    const std::vector<double> key{3.0, 1.0, 2.0, 1.0, 0.5};
    const std::vector<double> v{10, 20, 30, 40, 50};
    std::vector<double> out(5, 0.0);
    figures::sort_on_key(5, key.data(), v.data(), out.data());
    EXPECT_EQ(out, (std::vector<double>{50, 40, 20, 30, 10}));
    EXPECT_EQ(key, (std::vector<double>{3.0, 1.0, 2.0, 1.0, 0.5}));
    figures::sort_on_key(0, key.data(), v.data(), out.data());
}

TEST(EqualRankTest, TheSmallestValueReceivesTheSmallestReplacement) {
    const std::vector<double> v{0.5, -1.0, 3.0, 2.0, 1.5};
    const std::vector<double> repl{10, 30, 20, 50, 40};
    std::vector<double> out(5, 0.0);
    figures::equal_rank_values(5, v.data(), repl.data(), out.data());
    EXPECT_EQ(out, (std::vector<double>{20, 10, 50, 40, 30}));
    EXPECT_EQ(v, (std::vector<double>{0.5, -1.0, 3.0, 2.0, 1.5}));

    // A larger set against a plain ranking by std::sort (no ties).
    const int n = 2000;
    std::vector<double> a(n), b(n), got(n);
    for (int i = 0; i < n; ++i) {
        a[i] = std::sin(0.37 * i + 0.1 * i * i);
        b[i] = std::cos(1.3 * i) * 3.0 + 1e-6 * i;
    }
    figures::equal_rank_values(n, a.data(), b.data(), got.data());
    std::vector<int> pos(n);
    std::iota(pos.begin(), pos.end(), 0);
    std::sort(pos.begin(), pos.end(), [&](int p, int q) { return a[p] < a[q]; });
    std::vector<double> sb = b;
    std::sort(sb.begin(), sb.end());
    for (int r = 0; r < n; ++r) ASSERT_EQ(got[pos[r]], sb[r]) << r;
}

// A handful of series over the years 1900 to 1911 with known indices, some rings
// flagged missing, in the store as the engine leaves it after a run into slot 1.
class IndexSpreadTest : public ::testing::Test {
protected:
    struct Series {
        int first, last;
        std::vector<int> missing;  // years flagged missing
    };
    void SetUp() override {
        detdata::reset_store();
        const Series set[] = {
            {1900, 1911, {1911}},
            {1902, 1911, {1910, 1911}},
            {1903, 1911, {1906, 1910, 1911}},
            {1904, 1908, {}},
            {1904, 1908, {}},
        };
        int at = 1;
        dd.nc = 0;
        for (const Series& s : set) {
            const int t = ++dd.nc;
            dd.fy(t) = s.first;
            dd.ly(t) = s.last;
            dd.yr(t) = s.last - s.first + 1;
            dd.ad(t) = at;
            for (int y = s.first; y <= s.last; ++y, ++at) {
                const bool gone = std::find(s.missing.begin(), s.missing.end(), y) != s.missing.end();
                dd.xok(at) = gone ? 0 : 1;
                dd.dx(at) = gone ? 99.0 : index(t, y);
            }
        }
        dd.ad(dd.nc + 1) = at;
        dd.cfy(1) = 1900;
        dd.cly(1) = 1911;
        dd.cyr(1) = 12;
        for (int k = 1; k <= 12; ++k) {
            dd.crn(k, 1) = 100.0 + k;
            dd.num(k, 1) = 200 + k;
            dd.okc(k, 1) = k % 3 == 0 ? 0 : 1;
            for (int s = 2; s <= 8; ++s) dd.crn(k, s) = -5.0;
            dd.num(k, 2) = 77;
        }
    }
    static double index(int t, int y) { return 0.6 + 0.13 * t + 0.011 * (y - 1900) * (t % 3 + 1); }

    // The present indices of a year, listed plainly.
    static std::vector<double> present(int year) {
        std::vector<double> v;
        for (int t = 1; t <= dd.nc; ++t)
            for (int j = 0; j < dd.yr(t); ++j)
                if (dd.fy(t) + j == year && dd.xok(dd.ad(t) + j) == 1) v.push_back(dd.dx(dd.ad(t) + j));
        return v;
    }
};

TEST_F(IndexSpreadTest, YearsFromTheFirstWithMoreThanThreeIndices) {
    // Present per year: 1900 1, 1901 1, 1902 2, 1903 3, 1904 5, 1905 5, 1906 4,
    // 1907 5, 1908 5, 1909 3, 1910 1, 1911 0: the figure begins in 1904.
    const int m = figures::index_spread();
    ASSERT_EQ(m, 8);
    EXPECT_EQ(dd.cfy(1), 1904);
    EXPECT_EQ(dd.cyr(1), 8);
    EXPECT_EQ(dd.cly(1), 1911);
    const int counts[] = {5, 5, 4, 5, 5, 3, 1, 0};
    std::vector<std::pair<double, double>> by_mean;
    for (int k = 1; k <= m; ++k) {
        const int year = 1903 + k;
        EXPECT_EQ(dd.num(k, 2), counts[k - 1]) << year;
        EXPECT_DOUBLE_EQ(dd.crn(k, 1), 104.0 + k) << "slot 1 moved up with the trim";
        // Its counts and flags move with it, so each row keeps its own year's.
        EXPECT_EQ(dd.num(k, 1), 204 + k) << year;
        EXPECT_EQ(dd.okc(k, 1), (k + 4) % 3 == 0 ? 0 : 1) << year;
        const Plain p = plain_stats(present(year), 1.0);
        EXPECT_NEAR(dd.crn(k, 2), p.mean, 1e-12) << year;
        EXPECT_NEAR(dd.crn(k, 3), p.sd, 1e-12) << year;
        EXPECT_EQ(dd.crn(k, 5), 0.0) << "slots 5 to 8 cleared";
        EXPECT_EQ(dd.crn(k, 8), 0.0);
        by_mean.emplace_back(p.mean, p.sd);
    }
    // 1910: one index, its value and no spread; 1911: none, the neutral mean 1.0.
    EXPECT_NEAR(dd.crn(7, 2), index(1, 1910), 1e-14);
    EXPECT_EQ(dd.crn(7, 3), 0.0);
    EXPECT_EQ(dd.crn(8, 2), 1.0);
    EXPECT_EQ(dd.crn(8, 3), 0.0);
    // 1909 keeps its spread though only three indices make it.
    EXPECT_GT(dd.crn(6, 3), 0.05);

    std::sort(by_mean.begin(), by_mean.end());
    for (int i = 1; i <= m; ++i) EXPECT_NEAR(dd.crn(i, 4), by_mean[static_cast<std::size_t>(i - 1)].second, 1e-12) << i;
    for (int k = 1; k <= m; ++k) ASSERT_TRUE(std::isfinite(dd.crn(k, 2)) && std::isfinite(dd.crn(k, 3)));
}

TEST_F(IndexSpreadTest, NoYearWithMoreThanThreeIndicesKeepsNoYear) {
    for (int p = dd.ad(4); p < dd.ad(6); ++p) dd.xok(p) = 0;  // series 4 and 5 missing throughout
    EXPECT_EQ(figures::index_spread(), 0);
    EXPECT_EQ(dd.cyr(1), 0);
    EXPECT_EQ(dd.cfy(1), 1912);
    EXPECT_EQ(dd.cly(1), 1911);
}

TEST_F(IndexSpreadTest, RingsOutsideTheSlotsYearsAreLeftOut) {
    // The run's span shorter than the data: the rings of 1910 and 1911 have no row.
    dd.cyr(1) = 10;
    dd.cly(1) = 1909;
    dd.crn(11, 3) = 5.0;
    ASSERT_EQ(figures::index_spread(), 6);
    EXPECT_EQ(dd.cfy(1), 1904);
    EXPECT_EQ(dd.crn(11, 3), 5.0);
    EXPECT_EQ(dd.num(6, 2), 3);
}

}  // namespace

namespace {

// Many series over several hundred years, so the rows fall into several blocks:
// each row's sums come out as the plain loop over the series in their order gives
// them, to the last bit, with one thread and with many.
TEST(YearSumsTest, EveryRowSumsItsSeriesInSeriesOrderWithOneThreadAndWithMany) {
    detdata::reset_store();
    constexpr int first_year = 1500, rows = 400;
    int at = 1;
    dd.nc = 90;
    for (int t = 1; t <= dd.nc; ++t) {
        dd.fy(t) = 1460 + (37 * t) % 420;  // some start before row 1, some end past the rows
        dd.yr(t) = 30 + (53 * t) % 170;
        dd.ly(t) = dd.fy(t) + dd.yr(t) - 1;
        dd.ad(t) = at;
        for (int j = 0; j < dd.yr(t); ++j, ++at) {
            dd.xok(at) = (t + j) % 11 == 0 ? 0 : 1;
            dd.dx(at) = 0.1 + std::fmod(0.7071 * t + 0.3183 * j * j, 1.9);
        }
    }
    dd.ad(dd.nc + 1) = at;

    std::vector<double> sum(rows, 0.0), sumsq(rows, 0.0);
    std::vector<int> count(rows, 0);
    for (int t = 1; t <= dd.nc; ++t)
        for (int j = 0; j < dd.yr(t); ++j) {
            const int row = dd.fy(t) + j - first_year + 1;
            const int p = dd.ad(t) + j;
            if (row < 1 || row > rows || dd.xok(p) == 0) continue;
            sum[static_cast<std::size_t>(row - 1)] += dd.dx(p);
            sumsq[static_cast<std::size_t>(row - 1)] += dd.dx(p) * dd.dx(p);
            ++count[static_cast<std::size_t>(row - 1)];
        }

    for (int threads : {1, 0}) {
        SCOPED_TRACE(threads);
        stand::set_thread_count(threads);
        std::vector<double> s(rows, 0.0), q(rows, 0.0);
        std::vector<int> c(rows, 0);
        figures::year_sums(dd.dx.data(), first_year, rows, s.data(), q.data(), c.data());
        EXPECT_EQ(s, sum);
        EXPECT_EQ(q, sumsq);
        EXPECT_EQ(c, count);
        std::vector<double> s2(rows, 0.0), q2(rows, 0.0);
        figures::year_sums(dd.dx.data(), first_year, rows, s2.data(), q2.data(), nullptr);
        EXPECT_EQ(s2, sum);
    }
    stand::set_thread_count(0);
    EXPECT_GT(*std::min_element(count.begin(), count.end()), 3);  // every row reached
}

}  // namespace
