// The bootstrap confidence band: the two normal-distribution routines against
// published reference values, the BCa ranks and limits of one year, the band of a
// small store checked against a second plain implementation, the smoothing and
// widening, and the filled pieces.
#include "library/bootstrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "common/headless_screen.h"
#include "common/test_random.h"
#include "engine/correlation.h"
#include "engine/detdata.h"
#include "engine/splines.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/kiss.h"
#include "support/program_stop.h"

namespace {

namespace hl = plotkit::headless;
using detdata::dd;

// The exact normal integral, lower tail.
double phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The exact normal deviate, by bisection on phi.
double deviate(double p) {
    double lo = -40.0, hi = 40.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (phi(mid) < p ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Nearest integer, halves away from zero.
int nint(double v) { return static_cast<int>(std::lround(v)); }

bool shown(const std::string& text) {
    for (const auto& p : hl::display_list())
        if (p.kind == plotkit::Kind::Text && p.text == text) return true;
    return false;
}

const std::string biasad_message = "Biasad - Sim values below/above average ?? - hit key to continue";

class BandTest : public testkit::HeadlessScreenTest {
protected:
    void SetUp() override {
        detdata::reset_store();
        testkit::HeadlessScreenTest::SetUp();
    }
};

// ---- Normal tail area and deviate -------------------------------------------------

TEST(NormalTest, AlnormMatchesTheExactIntegral) {
    // x and the exact lower tail (erfc in double precision).
    const struct {
        double x, lower;
    } table[] = {
        {-8.0, 6.2209605742718194e-16}, {-3.0, 0.0013498980316300957}, {-1.96, 0.024997895148220435},
        {-1.28, 0.10027256795444212},   {-0.5, 0.30853753872598688},   {0.0, 0.5},
        {0.3, 0.61791142218895256},     {1.0, 0.84134474606854293},    {1.279, 0.89955147205420749},
        {1.281, 0.89990316695222305},   {2.0, 0.97724986805182079},    {4.0, 0.99996832875816688},
        {6.5, 0.99999999995984001},
    };
    for (const auto& c : table) {
        SCOPED_TRACE("x = " + std::to_string(c.x));
        EXPECT_NEAR(library::alnorm(c.x, 0), c.lower, 1e-11);
        EXPECT_NEAR(library::alnorm(c.x, 1), 1.0 - c.lower, 1e-11);
        // The same tail seen from the other side.
        EXPECT_NEAR(library::alnorm(-c.x, 1), c.lower, 1e-11);
        // Small tails to a few parts in 1e10 of themselves.
        if (c.x <= -3.0) {
            EXPECT_NEAR(library::alnorm(c.x, 0) / c.lower, 1.0, 1e-9);
        }
    }
}

TEST(NormalTest, AlnormAgreesWithTheExactIntegralOnADenseGrid) {
    // Every 0.01 over -8..8 to 4.5e-12, and the upper tails beyond the switch at
    // 1.28 up to the cut-off to a relative 1e-10, where a slip in the continued
    // fraction's constants shows.
    for (int i = -800; i <= 800; ++i) {
        const double x = i / 100.0, exact = 0.5 * std::erfc(x / std::sqrt(2.0));
        ASSERT_NEAR(library::alnorm(x, 1), exact, 4.5e-12) << x;
        ASSERT_NEAR(library::alnorm(x, 0), 1.0 - exact, 4.5e-12) << x;
    }
    for (int i = 129; i <= 1866; ++i) {
        const double x = i / 100.0, exact = 0.5 * std::erfc(x / std::sqrt(2.0));
        ASSERT_NEAR(library::alnorm(x, 1) / exact, 1.0, 1e-10) << x;
    }
}

TEST(NormalTest, AlnormCutOffs) {
    // Beyond 7 (lower tail towards 1) and 18.66 (upper tail towards 0) the values
    // are held just off 1 and 0; within them the tail is computed.
    const struct {
        double x;
        int upper;
        double expect;
    } held[] = {
        {7.01, 0, 0.999999999999999}, {30.0, 0, 0.999999999999999},  {-7.01, 1, 0.999999999999999},
        {18.67, 1, 1e-15},            {40.0, 1, 1e-15},               {-18.67, 0, 1e-15},
        {-40.0, 0, 1e-15},
    };
    for (const auto& c : held) EXPECT_EQ(library::alnorm(c.x, c.upper), c.expect) << c.x << " " << c.upper;
    // Within the cut-offs: upper tails at 7, 7.5, 12 and 18.66 to their relative accuracy.
    for (double x : {7.0, 7.5, 12.0, 18.66}) {
        const double exact = 0.5 * std::erfc(x / std::sqrt(2.0));
        EXPECT_NEAR(library::alnorm(x, 1) / exact, 1.0, 1e-8) << x;
        EXPECT_NEAR(library::alnorm(-x, 0) / exact, 1.0, 1e-8) << x;
    }
    EXPECT_NEAR(library::alnorm(7.0, 0), 1.0 - 0.5 * std::erfc(7.0 / std::sqrt(2.0)), 1e-15);
}

TEST(NormalTest, PpndMatchesTheReferenceDeviates) {
    // p, the exact deviate and the published algorithm's known difference from it.
    const struct {
        double p, exact, diff;
    } table[] = {
        {1e-06, -4.7534243088229, -1.5e-05}, {0.0001, -3.71901648545568, -7.9e-07},
        {0.001, -3.09023230616781, 5.9e-08}, {0.01, -2.32634787404084, -3.3e-09},
        {0.025, -1.95996398454005, 2.3e-09}, {0.08, -1.40507156030963, 3.0e-09},
        {0.2, -0.841621233572914, -1.3e-09}, {0.5, 0.0, 0.0},
        {0.7, 0.52440051270804, -8.0e-10},   {0.92, 1.40507156030963, 2.6e-09},
        {0.975, 1.95996398454005, -2.3e-09}, {0.999, 3.0902323061678, -5.9e-08},
    };
    for (const auto& c : table) {
        SCOPED_TRACE("p = " + std::to_string(c.p));
        const double d = library::ppnd(c.p);
        // The differences are given to two digits.
        EXPECT_NEAR(d - c.exact, c.diff, 0.06 * std::fabs(c.diff) + 1e-13);
        EXPECT_NEAR(d, deviate(c.p), std::fabs(c.diff) * 1.06 + 1e-12);
    }
}

TEST_F(BandTest, PpndStopsWithinTheLimitOfZeroAndOne) {
    for (double p : {0.0, 1e-16, 1e-15, 1.0, 1.0 - 1e-16, -0.5, 1.5}) {
        hl::clear_display_list();
        hl::push_event(100, 100, 5);
        EXPECT_THROW(library::ppnd(p), rcs::ProgramStop) << p;
        EXPECT_TRUE(shown("Ppnd - r less than zero ?? - hit key to continue")) << p;
    }
    EXPECT_NEAR(library::ppnd(2e-15), deviate(2e-15), 0.05);
    EXPECT_EQ(hl::pending_events(), 0u);
}

// ---- One year's limits ----------------------------------------------------------------

// The means 1 .. 1000 in a shuffled order, so no result can come from positions.
std::vector<double> shuffled_means(std::uint64_t seed = 7) {
    std::vector<double> m(1000);
    std::iota(m.begin(), m.end(), 1.0);
    testdata::Xorshift g(seed);
    for (std::size_t i = m.size() - 1; i > 0; --i)
        std::swap(m[i], m[static_cast<std::size_t>(g.uniform() * static_cast<double>(i + 1))]);
    return m;
}

// The ranks of the two limits from the formula with the exact normal integral.
void expected_ranks(int k, int nb, double acc, int& klo, int& khi) {
    const double za = deviate(0.025), z0 = deviate(static_cast<double>(k) / nb);
    klo = nint((nb + 1) * phi(z0 + (z0 + za) / (1.0 - acc * (z0 + za))));
    khi = nint((nb + 1) * phi(z0 + (z0 - za) / (1.0 - acc * (z0 - za))));
}

TEST_F(BandTest, BiasadRanksAndMonteLimits) {
    // obs, acceleration, rank of obs; means 1..1000, so the r-th smallest mean is r.
    const struct {
        double obs, acc;
        int k;
    } cases[] = {
        {500.5, 0.0, 500},  // the centre: ranks 25 and 976
        {500.0, 0.0, 500},  // a tie counts half: 499 below, 500 at or below
        {500.5, 0.1, 500},  {500.5, -0.1, 500}, {300.5, 0.05, 300}, {700.5, 0.0, 700},
        {100.5, 0.0, 100},  // klo comes out 0: the smallest mean is the lower limit
        {900.5, 0.0, 900},  // khi comes out 1001: the largest mean is the upper limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("obs " + std::to_string(c.obs) + " acc " + std::to_string(c.acc));
        std::vector<double> m = shuffled_means();
        int klo = 0, khi = 0, k = 0;
        library::biasad(c.obs, 1000, c.acc, m.data(), klo, khi, k);
        EXPECT_EQ(k, c.k);
        int elo = 0, ehi = 0;
        expected_ranks(c.k, 1000, c.acc, elo, ehi);
        EXPECT_EQ(klo, elo);
        EXPECT_EQ(khi, ehi);
        if (c.obs == 500.5 && c.acc == 0.0) {
            EXPECT_EQ(klo, 25);
            EXPECT_EQ(khi, 976);
        }
        double lower = 0.0, upper = 0.0;
        library::monte(c.obs, 1000, c.acc, m.data(), lower, upper);
        EXPECT_EQ(lower, std::min(c.obs, static_cast<double>(std::clamp(elo, 1, 1000))));
        EXPECT_EQ(upper, std::max(c.obs, static_cast<double>(std::clamp(ehi, 1, 1000))));
    }
    EXPECT_FALSE(shown(biasad_message));
}

TEST_F(BandTest, MonteLimitsAmongTiedMeans) {
    // The 30 smallest of the means 1..1000 all set to 1: the 25th smallest is 1.
    std::vector<double> m = shuffled_means();
    for (double& v : m)
        if (v <= 30.0) v = 1.0;
    double lower = 0.0, upper = 0.0;
    library::monte(500.5, 1000, 0.0, m.data(), lower, upper);
    EXPECT_EQ(lower, 1.0);
    EXPECT_EQ(upper, 976.0);
}

TEST_F(BandTest, SkewedYearIsShownAndKeepsItsBand) {
    // obs below every mean (k = 0) and above every mean (k = nb): the message, then
    // the bias correction at its extreme; the run goes on.
    const struct {
        double obs;
        int k;
    } cases[] = {{0.5, 1}, {1000.5, 999}};
    for (const auto& c : cases) {
        hl::clear_display_list();
        hl::push_event(100, 100, 5);
        std::vector<double> m = shuffled_means();
        double lower = 0.0, upper = 0.0;
        ASSERT_NO_THROW(library::monte(c.obs, 1000, 0.0, m.data(), lower, upper));
        EXPECT_TRUE(shown(biasad_message));
        EXPECT_EQ(hl::pending_events(), 0u);
        int elo = 0, ehi = 0;
        expected_ranks(c.k, 1000, 0.0, elo, ehi);
        EXPECT_EQ(lower, std::min(c.obs, static_cast<double>(std::clamp(elo, 1, 1000))));
        EXPECT_EQ(upper, std::max(c.obs, static_cast<double>(std::clamp(ehi, 1, 1000))));
        EXPECT_LE(lower, upper);
    }
}

TEST(BootstrapTest, DrawsMeansInOrderFromTheGenerator) {
    const std::vector<double> x = {3.0, 5.0, 7.0, 11.0, 13.0, 17.0, 19.0};
    const int n = 7, nb = 40;
    std::vector<double> means(nb, -1.0);
    rcs::kiss_seed_all(99);
    library::bootstrap(x.data(), means.data(), n, nb);
    rcs::kiss_seed_all(99);
    for (int b = 0; b < nb; ++b) {
        double s = 0.0;
        for (int d = 0; d < n; ++d) s += x[static_cast<std::size_t>(std::min(static_cast<int>(n * rcs::kiss_uniform()), n - 1))];
        EXPECT_DOUBLE_EQ(means[static_cast<std::size_t>(b)], s / n) << b;
    }
    std::vector<double> none(3, -1.0);
    library::bootstrap(x.data(), none.data(), n, 0);
    library::bootstrap(x.data(), none.data(), 0, 3);
    EXPECT_EQ(none, std::vector<double>(3, -1.0));
}

// ---- The band of a store -------------------------------------------------------------

// A store of `spans` series with indices from a test generator; slot 4 is the target,
// its chronology an arbitrary value per year distinct from the indices' mean.
void band_store(const std::vector<std::pair<int, int>>& spans, std::uint64_t seed) {
    testdata::Xorshift g(seed);
    dd.nc = static_cast<int>(spans.size());
    int at = 1, lo = 100000, hi = -100000;
    for (int t = 1; t <= dd.nc; ++t) {
        const auto [f, l] = spans[static_cast<std::size_t>(t - 1)];
        dd.fy(t) = f;
        dd.ly(t) = l;
        dd.yr(t) = l - f + 1;
        dd.ad(t) = at;
        for (int j = 0; j < dd.yr(t); ++j) dd.dx(at + j) = std::exp(0.3 * g.normal());  // skewed indices
        at += dd.yr(t);
        lo = std::min(lo, f);
        hi = std::max(hi, l);
    }
    dd.ad(dd.nc + 1) = at;
    dd.cf = 4;
    dd.cfy(4) = lo;
    dd.cly(4) = hi;
    dd.cyr(4) = hi - lo + 1;
    for (int r = 1; r <= dd.cyr(4); ++r) dd.crn(r, 4) = 0.9 + 0.001 * r;
}

// The band of slot 4 as a second plain implementation: every year's 1000 means from
// the generator in year order, sorted; BCa ranks from the exact normal integral.
void reference_band(std::vector<double>& lo, std::vector<double>& up) {
    rcs::kiss_seed_all(12848);
    const int rows = dd.cyr(4);
    lo.assign(static_cast<std::size_t>(rows), 0.0);
    up = lo;
    for (int r = 1; r <= rows; ++r) {
        const int y = dd.cfy(4) + r - 1;
        std::vector<double> x;
        for (int t = 1; t <= dd.nc; ++t)
            if (dd.fy(t) <= y && y <= dd.ly(t)) x.push_back(dd.dx(dd.ad(t) + y - dd.fy(t)));
        const auto at = static_cast<std::size_t>(r - 1);
        if (x.size() <= 5) {
            lo[at] = up[at] = dd.crn(r, 4);
            continue;
        }
        const int m = static_cast<int>(x.size());
        std::vector<double> means(1000);
        for (double& v : means) {
            double s = 0.0;
            for (int d = 0; d < m; ++d) s += x[static_cast<std::size_t>(std::min(static_cast<int>(m * rcs::kiss_uniform()), m - 1))];
            v = s / m;
        }
        const double obs = std::accumulate(x.begin(), x.end(), 0.0) / m;
        double s2 = 0.0, s3 = 0.0;
        for (double v : x) {
            s2 += (v - obs) * (v - obs);
            s3 += (v - obs) * (v - obs) * (v - obs);
        }
        const double acc = s2 > 0.0 ? s3 / (6.0 * std::pow(s2, 1.5)) : 0.0;
        const auto below = std::count_if(means.begin(), means.end(), [&](double v) { return v < obs; });
        const auto at_or = std::count_if(means.begin(), means.end(), [&](double v) { return v <= obs; });
        const int k = static_cast<int>((below + at_or + 1) / 2);
        int klo = 0, khi = 0;
        expected_ranks(k, 1000, acc, klo, khi);
        std::sort(means.begin(), means.end());
        lo[at] = std::min(obs, means[static_cast<std::size_t>(std::clamp(klo, 1, 1000) - 1)]);
        up[at] = std::max(obs, means[static_cast<std::size_t>(std::clamp(khi, 1, 1000) - 1)]);
    }
}

TEST_F(BandTest, BandMatchesAPlainImplementation) {
    // 12 series over 1800-1859 in staggered spans: years with 1 to 12 series.
    std::vector<std::pair<int, int>> spans;
    for (int t = 0; t < 12; ++t) spans.push_back({1800 + 3 * t, 1830 + 2 * t});
    band_store(spans, 11);
    for (int r = 1; r <= dd.cyr(4); ++r) dd.crn(r, 7) = 42.0;  // a slot beyond the band
    for (int i = 0; i < 100; ++i) hl::push_event(100, 100, 5);
    library::boots();
    std::vector<double> lo, up;
    reference_band(lo, up);
    int banded = 0;
    for (int r = 1; r <= dd.cyr(4); ++r) {
        const auto at = static_cast<std::size_t>(r - 1);
        EXPECT_NEAR(dd.crn(r, 5), lo[at], 1e-12) << "row " << r;
        EXPECT_NEAR(dd.crn(r, 6), up[at], 1e-12) << "row " << r;
        if (up[at] - lo[at] > 0.05) ++banded;
        EXPECT_EQ(dd.crn(r, 7), 42.0);
    }
    EXPECT_GT(banded, 20);  // the fixture does exercise the bootstrap
    EXPECT_FALSE(shown(biasad_message));
}

TEST_F(BandTest, FewSeriesGiveTheChronologyAsBothLimits) {
    // Five series throughout: no year is resampled.
    band_store({{1900, 1950}, {1900, 1950}, {1905, 1950}, {1900, 1949}, {1910, 1930}}, 3);
    library::boots();
    for (int r = 1; r <= dd.cyr(4); ++r) {
        EXPECT_EQ(dd.crn(r, 5), dd.crn(r, 4));
        EXPECT_EQ(dd.crn(r, 6), dd.crn(r, 4));
    }
}

TEST_F(BandTest, EqualIndicesGiveABandOfZeroWidth) {
    // Eight series with the index 1.25 in every year: no spread, so no skewness.
    band_store(std::vector<std::pair<int, int>>(8, {1700, 1719}), 5);
    for (int p = 1; p < dd.ad(9); ++p) dd.dx(p) = 1.25;
    library::boots();
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(dd.crn(r, 5), 1.25) << r;
        EXPECT_EQ(dd.crn(r, 6), 1.25) << r;
    }
    EXPECT_FALSE(shown(biasad_message));
}

TEST_F(BandTest, TwoCallsGiveTheSameBand) {
    band_store(std::vector<std::pair<int, int>>(9, {1600, 1639}), 17);
    library::boots();
    std::vector<double> first(dd.crn.col(5), dd.crn.col(5) + 2 * detdata::max_rows);
    for (int i = 0; i < 37; ++i) rcs::kiss_uniform();  // the generator moved on meanwhile
    library::boots();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), dd.crn.col(5)));
}

TEST_F(BandTest, NoRoomForTheBandSlots) {
    // Slot 599: its band would need slot 601.
    band_store(std::vector<std::pair<int, int>>(8, {1700, 1719}), 5);
    dd.cf = 599;
    dd.cfy(599) = 1700;
    dd.cly(599) = 1719;
    dd.cyr(599) = 20;
    for (int r = 1; r <= 20; ++r) dd.crn(r, 600) = 3.0;
    hl::push_event(100, 100, 5);
    library::boots();
    EXPECT_TRUE(shown("Boots - no slots for the band after slot 599 - hit key to continue"));
    library::bootadjust();
    library::plot_boot(3, 1700);
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(dd.crn(r, 600), 3.0);
}

// ---- Smoothing and widening ---------------------------------------------------------------

// Slot 4 of n years with the chronology c(r) and limits c(r) -/+ h(r).
template <class C, class H>
void slot_with_band(int n, C c, H h) {
    dd.cf = 4;
    dd.cfy(4) = 1000;
    dd.cly(4) = 1000 + n - 1;
    dd.cyr(4) = n;
    for (int r = 1; r <= n; ++r) {
        dd.crn(r, 4) = c(r);
        dd.crn(r, 5) = c(r) - h(r);
        dd.crn(r, 6) = c(r) + h(r);
    }
}

std::vector<double> smoothed(int slot, int n, int stiffness) {
    std::vector<double> v(dd.crn.col(slot), dd.crn.col(slot) + n);
    stand::splinet(n, v.data(), stiffness, v.data());
    return v;
}

TEST_F(BandTest, BootadjustSmoothsAndScalesTheBand) {
    // years, chronology pattern, stiffness expected, the scale expected (0 to take it
    // from the chronology's own lag-1 autocorrelation).
    const auto pattern = [](int r) { return 1.0 + 0.1 * ((r - 1) % 4 < 2 ? 1.0 : -1.0); };  // r1 = 0
    const auto wavy = [](int r) { return 1.0 + 0.2 * std::sin(r * 0.05) + 0.05 * std::cos(r * 1.3); };
    const auto line = [](int r) { return static_cast<double>(r); };  // r1 = 1 exactly
    const auto half = [](int r) { return 0.1 + 0.02 * std::sin(r * 0.3); };
    struct Case {
        const char* what;
        int n;
        double (*c)(int);
        int stiffness;
        double w;
    };
    const Case cases[] = {
        {"r1 = 0 over 401 years", 401, +pattern, 20, std::sqrt(0.05)},
        {"400 years", 400, +wavy, 20, 0.0},
        {"1200 years", 1200, +wavy, 30, 0.0},
        {"1239 years", 1239, +wavy, 30, 0.0},
        {"1240 years", 1240, +wavy, 31, 0.0},
        {"a straight line keeps its smoothed band", 400, +line, 20, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slot_with_band(c.n, c.c, half);
        double w = c.w;
        if (w == 0.0) {
            // Lag-1 autocorrelation by the textbook formula.
            double mx = 0.0, my = 0.0;
            for (int r = 1; r < c.n; ++r) {
                mx += c.c(r);
                my += c.c(r + 1);
            }
            mx /= c.n - 1;
            my /= c.n - 1;
            double sxy = 0.0, sxx = 0.0, syy = 0.0;
            for (int r = 1; r < c.n; ++r) {
                sxy += (c.c(r) - mx) * (c.c(r + 1) - my);
                sxx += (c.c(r) - mx) * (c.c(r) - mx);
                syy += (c.c(r + 1) - my) * (c.c(r + 1) - my);
            }
            const double r1 = sxy / std::sqrt(sxx * syy);
            w = std::sqrt((1.0 + r1) / ((1.0 - r1) * c.stiffness));
        }
        const std::vector<double> sc = smoothed(4, c.n, c.stiffness), slo = smoothed(5, c.n, c.stiffness),
                                  sup = smoothed(6, c.n, c.stiffness);
        library::bootadjust();
        for (int r = 1; r <= c.n; ++r) {
            const auto at = static_cast<std::size_t>(r - 1);
            ASSERT_NEAR(dd.crn(r, 4), sc[at], 1e-12) << r;
            ASSERT_NEAR(dd.crn(r, 5), sc[at] + (slo[at] - sc[at]) * w, 1e-9) << r;
            ASSERT_NEAR(dd.crn(r, 6), sc[at] + (sup[at] - sc[at]) * w, 1e-9) << r;
        }
    }
}

// ---- Drawing ------------------------------------------------------------------------------

class PlotBootTest : public BandTest {
protected:
    // Slot 4 over 1701-2000 and an axis system holding it.
    void SetUp() override {
        BandTest::SetUp();
        slot_with_band(300, [](int r) { return 1.0 + 0.001 * r; }, [](int) { return 0.2; });
        dd.cfy(4) = 1701;
        dd.cly(4) = 2000;
        plotkit::axspos(300, 1800);
        plotkit::axslen(2000, 1200);
        plotkit::graf(1600.0, 2100.0, 1600.0, 100.0, 0.0, 2.0, 0.0, 0.5);
    }
    static std::vector<plotkit::Primitive> filled() {
        std::vector<plotkit::Primitive> out;
        for (const auto& p : hl::display_list())
            if (p.kind == plotkit::Kind::Filled) out.push_back(p);
        return out;
    }
};

TEST_F(PlotBootTest, PiecesOf125YearsShareTheirEndYears) {
    // Start year, point counts of the pieces: from the first year (or one before it)
    // 125, 125 and 52 years; from 1901 100 years; from the last year a piece of one
    // year, which encloses no area; after it nothing.
    const struct {
        int year;
        std::vector<std::size_t> points;
    } cases[] = {
        {1701, {250, 250, 104}}, {1500, {250, 250, 104}}, {1901, {200}}, {2000, {}}, {2001, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        hl::clear_display_list();
        library::plot_boot(3, c.year);
        const auto pieces = filled();
        ASSERT_EQ(pieces.size(), c.points.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].points.size(), c.points[i]);
            EXPECT_EQ(pieces[i].colour, 3);
        }
        // Each piece starts where the one before ends: the same year on the lower limit.
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            const auto& prev = pieces[i - 1].points;
            const auto& start = pieces[i].points.front();
            EXPECT_NEAR(start.x, prev[prev.size() / 2 - 1].x, 1e-9);
            EXPECT_NEAR(start.y, prev[prev.size() / 2 - 1].y, 1e-9);
        }
    }
}

TEST_F(PlotBootTest, OutlineRunsAlongTheLowerLimitsAndBackAlongTheUpper) {
    library::plot_boot(5, 1701);
    const auto pieces = filled();
    ASSERT_EQ(pieces.size(), 3u);
    // Page units: 4 per year from x = 300 at 1600, 600 per unit of y up from 1800.
    const auto& p = pieces[2].points;  // 1949 .. 2000
    const auto x_of = [](double year) { return 300.0 + (year - 1600.0) * 4.0; };
    const auto y_of = [](double v) { return 1800.0 - v * 600.0; };
    const int r0 = 1949 - 1701 + 1;
    EXPECT_NEAR(p.front().x, x_of(1949), 1e-6);
    EXPECT_NEAR(p.front().y, y_of(dd.crn(r0, 5)), 1e-6);
    EXPECT_NEAR(p[51].x, x_of(2000), 1e-6);
    EXPECT_NEAR(p[51].y, y_of(dd.crn(300, 5)), 1e-6);
    EXPECT_NEAR(p[52].x, x_of(2000), 1e-6);
    EXPECT_NEAR(p[52].y, y_of(dd.crn(300, 6)), 1e-6);
    EXPECT_NEAR(p.back().x, x_of(1949), 1e-6);
    EXPECT_NEAR(p.back().y, y_of(dd.crn(r0, 6)), 1e-6);
}

TEST(CovTest, PearsonCorrelation) {
    const double a[] = {1.0, 2.0, 3.0, 4.0, 5.0}, b[] = {2.0, 1.0, 4.0, 3.0, 6.0}, k[] = {7.0, 7.0, 7.0, 7.0, 7.0};
    // By hand: deviations -2..2 and -1.2, -2.2, 0.8, -0.2, 2.8: sxy = 10, sxx = 10,
    // syy = 14.8.
    const struct {
        const double* x;
        const double* y;
        int n;
        double r;
    } cases[] = {
        {a, b, 5, 10.0 / std::sqrt(10.0 * 14.8)}, {a, a, 5, 1.0}, {k, k, 5, 0.0}, {a, k, 5, 0.0}, {a, b, 0, 0.0},
    };
    for (const auto& c : cases) {
        double r = -9.0;
        stand::cov(c.x, c.y, c.n, r);
        EXPECT_NEAR(r, c.r, 1e-14);
    }
}

}  // namespace
