/*
 * Checks the smoothed spectrum that stand::frequency writes, with its red-noise background and
 * confidence line, against a separate calculation in this code. The helpers compute the
 * autocovariances, the cosine transform, the lag-1 correlation and exact chi-square points; the
 * tests feed in series with known properties and compare the five table columns row by row. Other
 * tests cover the autocovariances of stand::ftfreq, the size checks that end the program, and
 * stand::chisq95. Both spectrum routines remove the mean from the caller's array in place, so a
 * test that needs the original values copies them before the call.
 */
#include "engine/frequency_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/program_stop.h"
#include "common/test_random.h"
#include "common/headless_screen.h"

namespace hl = plotkit::headless;

namespace {

constexpr double true_pi = 3.14159265358979323846;

using TestRandom = testdata::Seeded<0x8CB92BA72F3D8DD7ull>;

// The spectrum table of m + 1 rows by 5 columns.
struct Table {
    int m;
    std::vector<double> t;
    // The filler of -99 makes a cell the routine failed to write stand out in the comparisons.
    explicit Table(int lags) : m(lags), t(static_cast<std::size_t>(5 * (lags + 1)), -99.0) {}
    // Rows and columns count from 1 and the data lie column after column: with m = 10, row 2 of
    // column 3 is element 2 * 11 + 1 = 23.
    double operator()(int r, int c) const { return t[static_cast<std::size_t>((c - 1) * (m + 1) + r - 1)]; }
};

// Independent estimate: autocovariances about the mean, their cosine transform with
// the lag-m term halved, Hamming weights 0.23 0.54 0.23 (0.54 0.46 at the ends).
std::vector<double> smoothed_reference(const std::vector<double>& x0, int m) {
    // Sums run in long double so that rounding here stays well below the tolerances of the tests.
    // It needs 1 <= m < n, as the end weights use a neighbour and lag m must have at least one
    // product.
    const int n = static_cast<int>(x0.size());
    long double mean = 0.0L;
    for (double v : x0) mean += v;
    mean /= n;
    std::vector<long double> x;
    for (double v : x0) x.push_back(v - mean);
    std::vector<long double> c(static_cast<std::size_t>(m + 1), 0.0L);
    for (int L = 0; L <= m; ++L) {
        long double s = 0.0L;
        for (int t = 0; t + L < n; ++t) s += x[static_cast<std::size_t>(t)] * x[static_cast<std::size_t>(t + L)];
        // Each lag is divided by its own number of products, n - L, not by n.
        c[static_cast<std::size_t>(L)] = L == 0 ? s / n : s / (n - L);
    }
    std::vector<long double> raw(static_cast<std::size_t>(m + 1));
    for (int j = 0; j <= m; ++j) {
        long double s = c[0] / 2.0L;
        // Stops before lag m, whose halved term is added separately; its cosine is simply +1 or
        // -1.
        for (int L = 1; L < m; ++L) s += c[static_cast<std::size_t>(L)] * std::cos(true_pi * j * L / m);
        s += c[static_cast<std::size_t>(m)] / 2.0L * std::cos(true_pi * j);
        raw[static_cast<std::size_t>(j)] = 2.0L / true_pi * s;
    }
    std::vector<double> sm(static_cast<std::size_t>(m + 1));
    for (int j = 0; j <= m; ++j) {
        // The weights sum to 1 both inside (0.23 + 0.54 + 0.23) and at the ends (0.54 + 0.46), so
        // smoothing leaves a flat spectrum unchanged.
        const auto at = [&](int k) { return raw[static_cast<std::size_t>(k)]; };
        long double v;
        if (j == 0)
            v = 0.54L * at(0) + 0.46L * at(1);
        else if (j == m)
            v = 0.54L * at(m) + 0.46L * at(m - 1);
        else
            v = 0.23L * at(j - 1) + 0.54L * at(j) + 0.23L * at(j + 1);
        sm[static_cast<std::size_t>(j)] = static_cast<double>(v);
    }
    return sm;
}

// Lag-1 autocorrelation as the background uses it: c(1) / variance.
double lag1(const std::vector<double>& x0) {
    const int n = static_cast<int>(x0.size());
    double mean = 0.0;
    for (double v : x0) mean += v;
    mean /= n;
    double c0 = 0.0, c1 = 0.0;
    for (int t = 0; t < n; ++t) c0 += (x0[static_cast<std::size_t>(t)] - mean) * (x0[static_cast<std::size_t>(t)] - mean);
    for (int t = 0; t + 1 < n; ++t)
        c1 += (x0[static_cast<std::size_t>(t)] - mean) * (x0[static_cast<std::size_t>(t + 1)] - mean);
    // The divisors differ, n - 1 products against n squares. For 1 3 2 5 4 6 2 1 the result is (2
    // / 7) / (24 / 8), about 0.095. A constant series would give 0 / 0, so it must not be passed
    // here.
    return (c1 / (n - 1)) / (c0 / n);
}

// Regularised lower incomplete gamma P(a, x) (series, or continued fraction).
double gamma_p(double a, double x) {
    if (x <= 0.0) return 0.0;
    const double lg = std::lgamma(a);
    // The series converges quickly below a + 1 and the continued fraction above it, so each is
    // used on its own side.
    if (x < a + 1.0) {
        double sum = 1.0 / a, term = sum;
        for (int k = 1; k < 1000; ++k) {
            term *= x / (a + k);
            sum += term;
            if (term < sum * 1e-17) break;
        }
        return sum * std::exp(-x + a * std::log(x) - lg);
    }
    // The huge start for c stands for infinity: an / c vanishes in the first step. The fraction
    // yields the upper tail, hence the 1 - at the end.
    double b = x + 1.0 - a, c = 1e300, d = 1.0 / b, h = d;
    for (int i = 1; i < 1000; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        d = 1.0 / d;
        c = b + an / c;
        h *= d * c;
        // Doubles next to 1 lie further apart than 1e-17, so this stops only when the factor is
        // exactly 1; the loop limit ends it otherwise.
        if (std::fabs(d * c - 1.0) < 1e-17) break;
    }
    return 1.0 - std::exp(-x + a * std::log(x) - lg) * h;
}

// Upper 5% point of chi-square with k degrees of freedom, by bisection.
double chisq_quantile(int k) {
    // The chi-square distribution function at x is P(k/2, x/2), which rises with x, so the bracket
    // closes on the 0.95 point. Its upper end lies far above that: 60 for k = 1, where the point
    // is 3.84.
    double lo = 0.0, hi = 10.0 * k + 50.0;
    for (int it = 0; it < 200; ++it) {
        const double mid = (lo + hi) / 2.0;
        (gamma_p(k / 2.0, mid / 2.0) < 0.95 ? lo : hi) = mid;
    }
    return (lo + hi) / 2.0;
}

class SpectrumTest : public testkit::HeadlessScreenTest {};

TEST_F(SpectrumTest, SineOfPeriodEightPeaksAtItsPeriod) {
    const int n = 200, m = 40;
    std::vector<double> x(n);
    for (int t = 0; t < n; ++t) x[static_cast<std::size_t>(t)] = 1.0 + std::sin(2.0 * true_pi * t / 8.0);
    Table tab(m);
    stand::frequency(n, m, x.data(), tab.t.data());
    int peak = 1;
    for (int r = 1; r <= m + 1; ++r)
        if (tab(r, 2) > tab(peak, 2)) peak = r;
    // Row r holds frequency (r - 1) / (2m), so period 8 is 0.125 = 10 / 80, in row 11.
    EXPECT_EQ(peak, 11);
    EXPECT_NEAR(1.0 / tab(peak, 1), 8.0, 1e-12);
    double mean = 0.0;
    for (double v : x) mean += v;
    EXPECT_NEAR(mean / n, 0.0, 1e-12);  // x is left with its mean removed
}

TEST_F(SpectrumTest, FortyPointsTenLagsBackgroundAndConfidenceLine) {
    const int n = 40, m = 10;
    TestRandom rnd;
    std::vector<double> x(n);
    double prev = 0.0;
    for (double& v : x) {  // red noise
        prev = 0.6 * prev + (rnd.uniform() - 0.5);
        v = 5.0 + prev;
    }
    // The reference needs the values as they were, and the call below changes x.
    const std::vector<double> x0 = x;
    Table tab(m);
    stand::frequency(n, m, x.data(), tab.t.data());

    const std::vector<double> sm = smoothed_reference(x0, m);
    const double rho = lag1(x0);
    // Degrees of freedom of the smoothed estimate; 10.064 leads to the chi-square entry for 10,
    // the 18.31 used in the last column.
    const double nu = 1.258 * 2.0 * n / m;
    EXPECT_NEAR(nu, 10.064, 1e-12);
    double total = 0.0;
    for (double v : sm) total += v;
    double share_sum = 0.0;
    for (int r = 1; r <= m + 1; ++r) {
        SCOPED_TRACE(r);
        const int j = r - 1;
        EXPECT_NEAR(tab(r, 1), 0.05 * j, 1e-15);
        // The tolerance follows the sum of the spectrum, since rounding errors scale with the size
        // of the data.
        EXPECT_NEAR(tab(r, 2), sm[static_cast<std::size_t>(j)], 1e-12 * std::fabs(total));
        EXPECT_NEAR(tab(r, 3), sm[static_cast<std::size_t>(j)] / total, 1e-12);
        // Spectrum of a first-order autoregressive process with correlation rho, divided by the
        // number of rows to be comparable with the shares in column 3.
        const double red = (1.0 - rho * rho) / (1.0 + rho * rho - 2.0 * rho * std::cos(true_pi * j / m)) / (m + 1);
        EXPECT_NEAR(tab(r, 4), red, 1e-12);
        EXPECT_NEAR(tab(r, 5), 18.31 * red / 10.064, 1e-6 * red);
        share_sum += tab(r, 3);
    }
    EXPECT_NEAR(share_sum, 1.0, 1e-12);
}

TEST_F(SpectrumTest, WhiteNoiseHasAFlatBackground) {
    // With 4000 independent values the lag-1 correlation is typically around 0.016, which moves
    // the background by some 3 percent, inside the 10 percent allowed.
    const int n = 4000, m = 50;
    TestRandom rnd;
    std::vector<double> x(n);
    for (double& v : x) v = rnd.uniform();
    Table tab(m);
    stand::frequency(n, m, x.data(), tab.t.data());
    for (int r = 1; r <= m + 1; ++r) EXPECT_NEAR(tab(r, 4), 1.0 / (m + 1), 0.1 / (m + 1));
    // nu = 201.28 lies beyond the table: the line uses the approximation.
    EXPECT_NEAR(tab(1, 5), stand::chisq95(201) * tab(1, 4) / (1.258 * 2.0 * n / m), 1e-15);
}

TEST_F(SpectrumTest, ConstantSeriesGivesAFiniteTable) {
    const int n = 30, m = 5;
    std::vector<double> x(n, 2.5);
    Table tab(m);
    stand::frequency(n, m, x.data(), tab.t.data());
    for (int r = 1; r <= m + 1; ++r) {
        // Variance and spectrum sum are both 0 here, so an unguarded division would show up as a
        // value that is not finite. The shares must come out as 0 and the background as flat.
        for (int c = 1; c <= 5; ++c) EXPECT_TRUE(std::isfinite(tab(r, c))) << r << "," << c;
        EXPECT_EQ(tab(r, 3), 0.0);
        EXPECT_DOUBLE_EQ(tab(r, 4), 1.0 / (m + 1));
    }
}

TEST_F(SpectrumTest, FtfreqReturnsMeanVarianceAndAutocovariances) {
    const std::vector<double> x0 = {1.0, 3.0, 2.0, 5.0, 4.0, 6.0, 2.0, 1.0};
    std::vector<double> x = x0;
    Table tab(3);
    double mean = 0.0, var = 0.0;
    stand::ftfreq(8, 3, x.data(), mean, var, tab.t.data());
    EXPECT_DOUBLE_EQ(mean, 3.0);
    EXPECT_DOUBLE_EQ(var, (4 + 0 + 1 + 4 + 1 + 9 + 1 + 4) / 8.0);
    // Deviations -2 0 -1 2 1 3 -1 -2.
    EXPECT_NEAR(tab(1, 3), (0 + 0 - 2 + 2 + 3 - 3 + 2) / 7.0, 1e-14);
    // Row L of column 3 holds lag L, with the variance returned separately, so lag 2 divides its
    // six products by 6.
    EXPECT_NEAR(tab(2, 3), (2 + 0 - 1 + 6 - 1 - 6) / 6.0, 1e-14);
    EXPECT_NEAR(tab(3, 3), (-4 + 0 - 3 - 2 - 2) / 5.0, 1e-14);
    EXPECT_EQ(x[0], -2.0);
}

TEST_F(SpectrumTest, SizeChecksEndTheProgramWithTheirMessage) {
    struct Case {
        int n, m;
        const char* text;  // nullptr: accepted
    };
    // The cases sit at the limits: lags may reach n - 1 but not n, and 2 lags are refused even for
    // 40 points.
    const Case cases[] = {
        {4, 3, nullptr},
        {40, 39, nullptr},
        {4, 4, "Pars     4 and lags     4 Error - hit key to continue"},
        {40, 2, "Pars    40 and lags     2 Error - hit key to continue"},
        {3, 2, "Pars     3 and lags     2 Error - hit key to continue"},
        {10, 12, "Pars    10 and lags    12 Error - hit key to continue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n * 100 + c.m);
        // Texts of an earlier case would otherwise be counted in the comparison below.
        hl::clear_display_list();
        std::vector<double> x(static_cast<std::size_t>(std::max(c.n, 1)));
        for (std::size_t t = 0; t < x.size(); ++t) x[t] = std::sin(static_cast<double>(t));
        Table tab(std::max(c.m, 1));
        if (c.text == nullptr) {
            EXPECT_NO_THROW(stand::frequency(c.n, c.m, x.data(), tab.t.data()));
            continue;
        }
        // The message waits for input, so the event must be queued before the call; the check for
        // no pending events then proves that it was taken.
        hl::push_event(10, 10, 5);
        EXPECT_THROW(stand::frequency(c.n, c.m, x.data(), tab.t.data()), rcs::ProgramStop);
        EXPECT_EQ(hl::pending_events(), 0u);
        std::vector<std::string> texts;
        for (const auto& p : hl::display_list())
            if (p.kind == plotkit::Kind::Text) texts.push_back(p.text);
        EXPECT_EQ(texts, std::vector<std::string>{c.text});
    }
}

TEST_F(SpectrumTest, ChiSquareTableAndItsContinuation) {
    for (int k = 1; k <= 30; ++k) {
        const double exact = chisq_quantile(k);
        // Up to 30 the expected values are the exact points rounded to two decimals, such as
        // 3.8415 to 3.84.
        EXPECT_NEAR(stand::chisq95(k), std::round(exact * 100.0) / 100.0, 1e-5) << k;
    }
    EXPECT_NEAR(stand::chisq95(1), 3.84, 1e-6);
    EXPECT_NEAR(stand::chisq95(10), 18.31, 1e-6);
    EXPECT_NEAR(stand::chisq95(30), 43.77, 1e-6);
    // From 31 on the values are approximated, so the tolerance is relative: about 0.025 at k =
    // 100, where the point is near 124.3.
    for (int k : {31, 40, 60, 100, 250, 1000}) {
        const double exact = chisq_quantile(k);
        EXPECT_NEAR(stand::chisq95(k), exact, 2e-4 * exact) << k;
    }
}

}  // namespace
