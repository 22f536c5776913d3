/*
 * Checks the curve fits curvet, hughdi, gexp, trend and trendmiss and the smoother spline3 on
 * series whose right answer is known or can be worked out a second way. Series built from an exact
 * formula must give its parameters back; noisy ones are compared with plain reference code kept
 * here, and spline3 with direct calls to splinec. The curvet tests share a fixture with a headless
 * screen, because that routine can show a notice and wait for a click. Formulas number the points
 * from 1, vectors from 0, so most loops shift by one.
 */
#include "engine/growth_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/splines.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "common/test_random.h"
#include "common/headless_screen.h"

namespace hl = plotkit::headless;

namespace {

using TestRandom = testdata::Seeded<0x9E3779B97F4A7C15ull>;

using Vd = std::vector<double>;
using Vi = std::vector<int>;

// Callers with 1-based points pass t - 1. A negative argument would wrap to a huge index instead
// of being caught.
std::size_t ix(int i) { return static_cast<std::size_t>(i); }

// The kit's headless device, so the notices of `curvet` can be shown and clicked.
class CurveTest : public ::testing::Test {
protected:
    // The curvet tests compare absolute numbers of csrpos calls and texts, so a count or notice
    // left over from an earlier test would make them fail.
    void SetUp() override {
        detdata::reset_store();
        testkit::open_headless_screen();
    }
    void TearDown() override { hl::reset(); }

    // Keeps the text entries of the display list in list order and drops the other kinds, so a
    // test can ask for exactly one notice with exact wording, or for none.
    static std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (const auto& p : hl::display_list()) {
            if (p.kind == plotkit::Kind::Text) t.push_back(p.text);
        }
        return t;
    }
};

// ---- curvet -------------------------------------------------------------------

TEST_F(CurveTest, CurvetRecoversNegativeExponential) {
    struct Case {
        int n;
        double a, b, k;
    };
    // The curves are y = a e^(-b t) + k for t = 1 .. n. The last case has n = 20, the shortest
    // series that curvet fits.
    const Case cases[] = {{100, 2.0, 0.05, 0.5}, {60, 1.2, 0.02, 0.3}, {250, 3.0, 0.012, 0.8}, {20, 1.0, 0.2, 0.4}};
    for (const Case& c : cases) {
        Vd y(ix(c.n)), fit(ix(c.n));
        for (int t = 1; t <= c.n; ++t) y[ix(t - 1)] = c.a * std::exp(-c.b * t) + c.k;
        // Results come back as par[0] = a, par[1] = b, par[4] = k, par[5] = iterations and par[6]
        // = the sum of y. The 77.0 entries are markers that must survive the call.
        double par[7] = {0, 0, 77.0, 77.0, 0, 0, 0};
        stand::curvet(c.n, y.data(), fit.data(), par);
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " b=" << c.b);
        // The search ends once its step is at most 5e-7, so b can only be as good as that step;
        // 2e-6 leaves a little room above it.
        EXPECT_NEAR(par[1], c.b, 2e-6);
        EXPECT_NEAR(par[0], c.a, 2e-4 * c.a);
        EXPECT_NEAR(par[4], c.k, 2e-4);
        EXPECT_EQ(par[2], 77.0);  // entries 3 and 4 are not written
        EXPECT_EQ(par[3], 77.0);
        // The iteration count is stored as a double but must be a whole number from 1 to 34, the
        // same limit as the loop in search_reference.
        EXPECT_GE(par[5], 1.0);
        EXPECT_LE(par[5], 34.0);
        EXPECT_EQ(par[5], std::floor(par[5]));
        double sum = 0.0;
        for (double v : y) sum += v;
        EXPECT_DOUBLE_EQ(par[6], sum);
        for (int t = 1; t <= c.n; ++t) {
            // The fitted values must follow from the returned parameters almost to the last bit,
            // while their distance from y depends on the search step and so gets a wider
            // tolerance.
            EXPECT_DOUBLE_EQ(fit[ix(t - 1)], par[0] * std::exp(-par[1] * t) + par[4]);
            EXPECT_NEAR(fit[ix(t - 1)], y[ix(t - 1)], 1e-4);
        }
    }
    EXPECT_EQ(hl::csrpos_calls(), 0);
}

// Second, plain implementation of the search: three trials around b per
// iteration, the step doubled while b moves and halved from the first iteration
// that does not move, a and k from the last trial (b + step).
struct SearchResult {
    // The failure returns fill this struct by position as {0, 0, 0, 0, true}, so the order of the
    // fields matters.
    double a = 0, b = 0, k = 0;
    int iterations = 0;
    bool failed = false;
};

// Needs more than ten values, because the start value averages the first and last ten and divides
// by n - 10. Both averages must be positive for their logarithms.
SearchResult search_reference(const Vd& y) {
    const int n = static_cast<int>(y.size());
    double s = 0;
    for (double v : y) s += v;
    // With b held fixed the curve is linear in a and k, so both come straight from the two normal
    // equations, and ss is the sum of squared residuals. On false, a, k and ss keep their old
    // values.
    auto trial = [&](double tb, double& a, double& k, double& ss) {
        // Bounds the exponent before any exp is taken: for n = 20, b may not go beyond 5.64 in
        // either direction.
        if (std::fabs(tb) * n > 112.8) return false;
        double se = 0, see = 0, sye = 0;
        for (int t = 1; t <= n; ++t) {
            const double e = std::exp(-tb * t);
            se += e;
            see += e * e;
            sye += y[ix(t - 1)] * e;
        }
        if (se > 1e15 || see > 1e15 || se < 1e-15 || see < 1e-15) return false;
        // The denominator vanishes when all e are equal, as they are at b = 0, where a and k
        // cannot be told apart.
        k = (s * see - sye * se) / (n * see - se * se);
        a = (s - n * k) / se;
        ss = 0;
        for (int t = 1; t <= n; ++t) ss += std::pow(y[ix(t - 1)] - k - a * std::exp(-tb * t), 2);
        return true;
    };
    // The two ten-point means lie n - 10 steps apart, so for a curve without k the logarithm of
    // their ratio divided by n - 10 is exactly b.
    double h = 0, l = 0;
    for (int i = 0; i < 10; ++i) {
        h += y[ix(i)] / 10;
        l += y[ix(n - 10 + i)] / 10;
    }
    SearchResult r;
    // A series that rises would give a negative start; the floor of 1e-8 keeps the start just
    // above zero, where trial can still separate a from k.
    double b = std::max((std::log(h) - std::log(l)) / (n - 10), 1e-8);
    double step = 0.0005, cur = 0, a = 0, k = 0, ss1 = 0, ss3 = 0;
    bool halved = false;
    if (!trial(b, a, k, cur)) return SearchResult{0, 0, 0, 0, true};
    for (int it = 1; it < 35; ++it) {
        // Both trials must lie around the same centre, so the old b is kept while b itself may
        // change below.
        const double b0 = b;
        // Both trials write to the same a and k, so after this line they belong to b0 + step, even
        // if b then moves down or stays.
        if (!trial(b0 - step, a, k, ss1) || !trial(b0 + step, a, k, ss3)) return SearchResult{0, 0, 0, 0, true};
        if (cur > ss1) {
            b = b0 - step;
            cur = ss1;
        }
        // cur may already have been lowered to ss1, so b goes to the better of the two sides. On a
        // tie b stays where it is.
        if (cur > ss3) {
            b = b0 + step;
            cur = ss3;
        }
        // Once the step has been halved it never grows again, even if b moves later. Without any
        // move, ten halvings take 0.0005 to about 4.9e-7 and the search ends at iteration 10. With
        // m doublings first it takes 10 + 2m iterations, so at most 12 doublings fit into the 34
        // allowed.
        if (b != b0 && !halved) {
            step *= 2;
        } else {
            halved = true;
            step /= 2;
            if (step <= 5e-7) {
                r.a = a;
                r.k = k;
                // A huge k, or an a or b that is practically zero or negative, is no usable decay;
                // b = 0 turns the curve into the horizontal line a + k.
                r.b = (k > 9999 || a <= 1e-15 || b < 1e-15) ? 0.0 : b;
                r.iterations = it;
                return r;
            }
        }
    }
    // Reached when 34 iterations pass before the step is small enough.
    r.failed = true;
    return r;
}

TEST_F(CurveTest, CurvetFollowsTheSearchExactly) {
    TestRandom rnd;
    for (int n : {20, 45, 120, 300}) {
        Vd y(ix(n)), fit(ix(n));
        for (int t = 1; t <= n; ++t) y[ix(t - 1)] = (1.5 * std::exp(-0.03 * t) + 0.6) * (0.8 + 0.4 * rnd.uniform());
        double par[7] = {};
        stand::curvet(n, y.data(), fit.data(), par);
        const SearchResult want = search_reference(y);
        SCOPED_TRACE(n);
        // A failed reference holds only zeros, so comparing with it would say nothing about
        // curvet.
        ASSERT_FALSE(want.failed);
        EXPECT_EQ(par[5], want.iterations);
        // The tolerance is far below the smallest step, so one differing decision anywhere in the
        // search shows up here. The looser bounds on a and k allow for rounding in the sums.
        EXPECT_NEAR(par[1], want.b, 1e-15);
        EXPECT_NEAR(par[0], want.a, 1e-9 * std::fabs(want.a));
        EXPECT_NEAR(par[4], want.k, 1e-9 * std::fabs(want.k) + 1e-12);
    }
}

TEST_F(CurveTest, CurvetNeedsTwentyValues) {
    Vd y(20), fit(20, 5.0);
    for (int t = 1; t <= 20; ++t) y[ix(t - 1)] = 2.0 * std::exp(-0.1 * t) + 0.5;
    double par[7] = {};

    // The event has to be queued before the call, since the notice waits for input inside curvet.
    hl::push_event(100, 100, 5);
    stand::curvet(19, y.data(), fit.data(), par);
    EXPECT_EQ(hl::csrpos_calls(), 1);
    const auto t = texts();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], "CURVE: Only  19 values, no exp fitted - hit key to continue");
    // -999 in par[1] and in the fitted values is the mark for "no curve".
    EXPECT_EQ(par[1], -999.0);
    EXPECT_EQ(fit[0], -999.0);
    EXPECT_EQ(fit[19], 5.0);  // only the n values are written

    // Twenty is the smallest accepted length. The call count runs on from the first call, so it
    // must still be 1.
    stand::curvet(20, y.data(), fit.data(), par);
    EXPECT_EQ(hl::csrpos_calls(), 1);  // no further message
    EXPECT_NEAR(par[1], 0.1, 2e-6);
}

TEST_F(CurveTest, CurvetRisingSeriesGivesHorizontalLine) {
    const int n = 40;
    Vd y(ix(n)), fit(ix(n));
    for (int t = 1; t <= n; ++t) y[ix(t - 1)] = 1.0 + 0.02 * t;
    double par[7] = {};
    stand::curvet(n, y.data(), fit.data(), par);
    EXPECT_EQ(par[1], 0.0);
    // With b = 0 the exponential is 1 at every point, which leaves a + k throughout.
    for (double v : fit) EXPECT_DOUBLE_EQ(v, par[0] + par[4]);
    EXPECT_EQ(hl::csrpos_calls(), 0);
}

TEST_F(CurveTest, CurvetSearchOutOfRangeFailsWithoutMessage) {
    // One large first value pulls b up without bound until |b| * n passes 112.8.
    Vd y(20, 1.0), fit(20);
    // By the rules of search_reference the start is ln(5.9 / 1.0) / 10 = 0.177 and the limit 112.8
    // / 20 = 5.64. If the step doubles each time, iteration 14 tries about 0.177 + 0.0005 * 16383
    // = 8.37 and is out of range.
    y[0] = 50.0;
    double par[7] = {};
    stand::curvet(20, y.data(), fit.data(), par);
    EXPECT_EQ(par[1], -999.0);
    EXPECT_EQ(fit[0], -999.0);
    // The failure mark is the same as for too few values, but here nothing is shown and no click
    // is awaited.
    EXPECT_EQ(hl::csrpos_calls(), 0);
    EXPECT_TRUE(texts().empty());
}

TEST_F(CurveTest, CurvetDegenerateDataStaysFinite) {
    // Constant values: a comes out 0 (b set to 0) or the fit is not finite (failure);
    // either way no NaN reaches the fit or the parameters.
    Vd y(30, 0.7), fit(30);
    double par[7] = {};
    stand::curvet(30, y.data(), fit.data(), par);
    // Rounding decides which of the two outcomes occurs, so both are accepted.
    EXPECT_TRUE(par[1] == 0.0 || par[1] == -999.0);
    for (double v : fit) EXPECT_TRUE(std::isfinite(v));
    // Zeros: the start value is not a number and the sums vanish.
    Vd z(30, 0.0);
    stand::curvet(30, z.data(), fit.data(), par);
    EXPECT_TRUE(std::isfinite(par[1]));
    for (double v : fit) EXPECT_TRUE(std::isfinite(v));
}

// ---- hughdi -------------------------------------------------------------------

TEST(Hughdi, RecoversExactCurve) {
    // The curve is y = a t^b e^(c t), whose logarithm ln a + b ln t + c t is linear in ln a, b and
    // c. The last argument of hughdi is the t of the first point, so t runs from 3 to 62 here.
    const double a = 1.5, b = 0.8, c = -0.05;
    const int n = 60, t0 = 3;
    Vd y(ix(n)), fit(ix(n));
    Vi ok(ix(n), 1);
    for (int i = 1; i <= n; ++i) {
        const double t = t0 + i - 1;
        y[ix(i - 1)] = a * std::pow(t, b) * std::exp(c * t);
    }
    double par[3] = {};
    stand::hughdi(y.data(), n, fit.data(), par, ok.data(), t0);
    EXPECT_NEAR(par[0], a, 1e-9);
    EXPECT_NEAR(par[1], b, 1e-9);
    EXPECT_NEAR(par[2], c, 1e-10);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(fit[ix(i)], y[ix(i)], 1e-9);
}

TEST(Hughdi, KeepsTheSumOfTheFlaggedValues) {
    TestRandom rnd;
    const int n = 80;
    Vd y(ix(n)), fit(ix(n));
    Vi ok(ix(n), 1);
    for (int i = 1; i <= n; ++i) {
        y[ix(i - 1)] = 2.0 * std::pow(i, 0.6) * std::exp(-0.04 * i) * (0.7 + 0.6 * rnd.uniform());
        if (i % 7 == 0) ok[ix(i - 1)] = 0;
    }
    // Index 10 is point 11, not a multiple of 7, so its flag is still 1.
    y[10] = 0.0;  // flagged but not usable for the logarithms; still in the sum
    double par[3] = {};
    stand::hughdi(y.data(), n, fit.data(), par, ok.data(), 1);
    double sy = 0.0, sf = 0.0;
    for (int i = 0; i < n; ++i) {
        if (ok[ix(i)] == 0) continue;
        sy += y[ix(i)];
        sf += fit[ix(i)];
    }
    // A least-squares fit of logarithms does not by itself keep the sum of the plain values, so
    // the curve has to be scaled to reach it.
    EXPECT_NEAR(sf, sy, 1e-10 * sy);
    for (int i = 1; i <= n; ++i) {
        // The scale must already be contained in par[0], and the curve is written at unflagged
        // points too.
        EXPECT_NEAR(fit[ix(i - 1)], par[0] * std::pow(i, par[1]) * std::exp(par[2] * i), 1e-12);
    }
}

TEST(Hughdi, NoCurveLeavesUndefinedParametersForTheCaller) {
    // One usable point: the normal equations are singular and nothing is fitted;
    // the caller sees parameters that are not finite (and falls back itself).
    const Vd y = {0.0, 3.0, 2.0, 0.0};
    const Vi ok = {1, 1, 0, 1};
    Vd fit(4);
    // Finite start values make sure that a non-finite result was written by the call.
    double par[3] = {9, 9, 9};
    stand::hughdi(y.data(), 4, fit.data(), par, ok.data(), 1);
    EXPECT_FALSE(std::isfinite(par[0]) && std::isfinite(par[1]) && std::isfinite(par[2]));
    // Written as a negated comparison because any comparison with NaN is false; EXPECT_LE would
    // reject the NaN that is allowed here.
    EXPECT_FALSE(par[1] > 1e-9);  // the individual-curve test of b does not accept it
}

TEST(Hughdi, AbscissaZeroWithFallingPowerIsNotAFiniteCurve) {
    // Point 1 at t = 0 takes no part in the logarithms; with b < 0 its fitted value
    // t^b is infinite, the flagged sums are undefined and so is the whole curve.
    const double a = 2.0, b = -0.4, c = -0.01;
    const int n = 40;
    Vd y(ix(n)), fit(ix(n));
    Vi ok(ix(n), 1);
    y[0] = 2.5;
    for (int i = 2; i <= n; ++i) {
        const double t = i - 1;
        y[ix(i - 1)] = a * std::pow(t, b) * std::exp(c * t);
    }
    double par[3] = {};
    stand::hughdi(y.data(), n, fit.data(), par, ok.data(), 0);
    // One infinite or NaN value is enough; the test does not demand which points are affected.
    bool finite = true;
    for (double v : fit) finite = finite && std::isfinite(v);
    EXPECT_FALSE(finite);

    // Unflagged, point 1 leaves the sums alone: the curve through the others is exact.
    ok[0] = 0;
    stand::hughdi(y.data(), n, fit.data(), par, ok.data(), 0);
    EXPECT_NEAR(par[0], a, 1e-9);
    EXPECT_NEAR(par[1], b, 1e-9);
    EXPECT_NEAR(par[2], c, 1e-10);
    // Starts at point 2, since the fitted value at t = 0 is still infinite for b < 0.
    for (int i = 2; i <= n; ++i) EXPECT_NEAR(fit[ix(i - 1)], y[ix(i - 1)], 1e-9);
}

// ---- gexp ---------------------------------------------------------------------

TEST(Gexp, RecoversExactCurve) {
    const int n = 50;
    Vd y(ix(n)), fit(ix(n));
    Vi ok(ix(n), 1);
    // Here ln(y / t) = ln a - b t is a straight line in t. b is returned as the rate of decay,
    // thus with the sign of the slope reversed.
    for (int t = 1; t <= n; ++t) y[ix(t - 1)] = 0.9 * t * std::exp(-0.07 * t);
    double a = 0.0, b = 0.0;
    stand::gexp(y.data(), n, fit.data(), a, b, ok.data());
    EXPECT_NEAR(a, 0.9, 1e-12);
    EXPECT_NEAR(b, 0.07, 1e-13);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(fit[ix(i)], y[ix(i)], 1e-12);
}

TEST(Gexp, IgnoresTinyValuesEvenWhenFlagged) {
    TestRandom rnd;
    const int n = 40;
    Vd y(ix(n)), fit1(ix(n)), fit2(ix(n));
    Vi ok(ix(n), 1);
    for (int t = 1; t <= n; ++t) y[ix(t - 1)] = 1.1 * t * std::exp(-0.05 * t) * (0.8 + 0.4 * rnd.uniform());
    y[4] = 1e-5;
    y[20] = -0.3;
    double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
    stand::gexp(y.data(), n, fit1.data(), a1, b1, ok.data());
    ok[4] = 0;
    ok[20] = 0;
    stand::gexp(y.data(), n, fit2.data(), a2, b2, ok.data());
    // Exact equality is intended: leaving out the same points gives the same sums in the same
    // order, whether the value or the flag excludes them.
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(b1, b2);

    // Independent line through ln(y/t) against t over the usable points.
    double sx = 0, sy = 0, sxx = 0, sxy = 0, m = 0;
    // The flags of the two unusable points were cleared above, so ok now marks just the points
    // that gexp uses.
    for (int t = 1; t <= n; ++t) {
        if (ok[ix(t - 1)] == 0) continue;
        const double v = std::log(y[ix(t - 1)] / t);
        sx += t;
        sy += v;
        sxx += double(t) * t;
        sxy += t * v;
        m += 1;
    }
    const double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
    EXPECT_NEAR(b1, -slope, 1e-12);
    // The line's value at t = 0 is the mean of v minus slope times the mean of t; its exponential
    // is a.
    EXPECT_NEAR(a1, std::exp(sy / m - slope * sx / m), 1e-12);
}

TEST(Gexp, DegenerateInput) {
    // ln(y/t) the same everywhere: the line is flat, b = 0 and a = y/t.
    Vd y = {2.0, 4.0, 6.0, 8.0};
    Vi ok(4, 1);
    Vd fit(4);
    double a = 9, b = 9;
    stand::gexp(y.data(), 4, fit.data(), a, b, ok.data());
    EXPECT_NEAR(a, 2.0, 1e-14);
    EXPECT_NEAR(b, 0.0, 1e-15);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(fit[ix(i)], y[ix(i)], 1e-13);

    // One usable point: no line, a = b = 0 and a zero curve.
    ok = {0, 1, 0, 0};
    // a comes in as about 2 from the previous call, so the zero shows that the routine sets it
    // even without a line.
    stand::gexp(y.data(), 4, fit.data(), a, b, ok.data());
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
    for (double v : fit) EXPECT_EQ(v, 0.0);
}

// ---- trend, trendmiss ------------------------------------------------------------

// Centred least-squares line over the flagged points (all when ok is empty).
void line_reference(const Vd& y, const Vi& ok, double& slope, double& intercept) {
    double m = 0, st = 0, sy = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (!ok.empty() && ok[i] == 0) continue;
        m += 1;
        st += double(i + 1);
        sy += y[i];
    }
    // At least one point must be flagged here, and two for the slope below, or the divisions are 0
    // / 0.
    const double tm = st / m, ym = sy / m;
    // Sums of deviations from the means lose less to rounding than raw sums of squares, which
    // helps at n = 400.
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (!ok.empty() && ok[i] == 0) continue;
        sxx += (double(i + 1) - tm) * (double(i + 1) - tm);
        sxy += (double(i + 1) - tm) * (y[i] - ym);
    }
    slope = sxy / sxx;
    intercept = ym - slope * tm;
}

TEST(Trend, LeastSquaresLineAndCrossing) {
    TestRandom rnd;
    for (int n : {2, 5, 37, 400}) {
        Vd y(ix(n)), fit(ix(n));
        for (int i = 0; i < n; ++i) y[ix(i)] = 5.0 - 0.01 * i + rnd.uniform();
        double slope = 0, intercept = 0, cross = 0;
        stand::trend(n, y.data(), fit.data(), slope, intercept, cross);
        double rs = 0, ri = 0;
        line_reference(y, {}, rs, ri);
        SCOPED_TRACE(n);
        EXPECT_NEAR(slope, rs, 1e-10);
        EXPECT_NEAR(intercept, ri, 1e-9);
        // The crossing is the t at which the line reaches zero, -intercept / slope. Its error
        // grows with its size, hence the relative tolerance.
        EXPECT_NEAR(cross, -ri / rs, 1e-6 * std::fabs(ri / rs));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(fit[ix(i)], ri + rs * (i + 1), 1e-9);
    }
    // The line is 10 - 2t, which reaches zero at t = 5, one step past the last point.
    Vd y = {8.0, 6.0, 4.0, 2.0}, fit(4);
    double slope = 0, intercept = 0, cross = 0;
    stand::trend(4, y.data(), fit.data(), slope, intercept, cross);
    EXPECT_NEAR(cross, 5.0, 1e-12);
}

TEST(Trend, HorizontalSeriesLeavesCrossingUnchanged) {
    // cross is set once and never again, so 123.0 has to survive all calls of this test.
    double slope = 9, intercept = 9, cross = 123.0;
    for (int n : {2, 25, 64, 1001, 4700}) {
        for (double level : {1.3, 0.1, 2.0 / 3.0, 1234.567}) {
            Vd y(ix(n), level), fit(ix(n));
            stand::trend(n, y.data(), fit.data(), slope, intercept, cross);
            // Levels such as 0.1 are not exact in binary, and rounding in the sums could leave a
            // tiny slope; a slope that is not exactly 0 would give a crossing far away.
            EXPECT_EQ(slope, 0.0) << n << " " << level;
            EXPECT_NEAR(intercept, level, 1e-13 * level);
            EXPECT_EQ(cross, 123.0);
        }
    }

    // A single point has no slope: a horizontal line through it.
    Vd one = {2.5};
    Vd fit1(1);
    stand::trend(1, one.data(), fit1.data(), slope, intercept, cross);
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(intercept, 2.5);
    EXPECT_EQ(fit1[0], 2.5);
    EXPECT_EQ(cross, 123.0);
}

TEST(Trendmiss, LineOverFlaggedPointsWrittenEverywhere) {
    TestRandom rnd;
    const int n = 60;
    Vd y(ix(n)), fit(ix(n));
    Vi ok(ix(n), 1);
    for (int i = 0; i < n; ++i) {
        y[ix(i)] = 2.0 + 0.03 * i + rnd.uniform();
        if (rnd.uniform() < 0.3) {
            ok[ix(i)] = 0;
            y[ix(i)] = -99.0;  // missing values must not count
        }
    }
    double slope = 0, intercept = 0, cross = 0;
    stand::trendmiss(n, y.data(), fit.data(), ok.data(), slope, intercept, cross);
    double rs = 0, ri = 0;
    line_reference(y, ok, rs, ri);
    EXPECT_NEAR(slope, rs, 1e-11);
    EXPECT_NEAR(intercept, ri, 1e-10);
    // The line is also written at the missing points, where y holds -99.
    for (int i = 0; i < n; ++i) EXPECT_NEAR(fit[ix(i)], ri + rs * (i + 1), 1e-10);

    // No flagged point: a zero line, crossing unchanged.
    const Vi none(ix(n), 0);
    cross = 7.0;
    stand::trendmiss(n, y.data(), fit.data(), none.data(), slope, intercept, cross);
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(intercept, 0.0);
    EXPECT_EQ(cross, 7.0);
    for (double v : fit) EXPECT_EQ(v, 0.0);
}

// ---- spline3 ------------------------------------------------------------------

TEST(Spline3, PeriodGrowsWithThePointAndStopsAtTheLastCount) {
    TestRandom rnd;
    const int n = 90, m = 70, add = 10;
    Vd y(ix(n)), out(ix(n));
    Vi cnt(ix(n), 5);
    for (int i = 0; i < n; ++i) y[ix(i)] = 3.0 * std::exp(-0.03 * i) + 0.3 * rnd.uniform();
    // The counts after point 70 are 3 or 0, neither above 3, so m = 70 is the last point that is
    // smoothed.
    for (int i = m; i < n; ++i) cnt[ix(i)] = (i % 2 == 0) ? 3 : 0;
    stand::spline3(n, y.data(), cnt.data(), add, out.data(), 1);
    // Point i (2 .. m-1) is smoothed with a period of i - 1 + add points.
    Vi per_point(ix(m));
    // The periods run from 11 for point 2 to 78 for point 69. They are stored from index 0, and
    // the last two entries stay 0.
    for (int i = 2; i <= m - 1; ++i) per_point[ix(i - 2)] = i - 1 + add;
    Vd want(ix(m));
    stand::splinec(m, y.data(), per_point.data(), want.data());
    for (int i = 0; i < m; ++i) EXPECT_EQ(out[ix(i)], want[ix(i)]);
    // Beyond the last well-covered point the output holds the last smoothed value, whatever y does
    // there.
    for (int i = m; i < n; ++i) EXPECT_EQ(out[ix(i)], want[ix(m - 1)]);
}

TEST(Spline3, TailStaysAtTheMinimumOfTheLastThird) {
    // Falls, bottoms out at point 60, rises again; the points after 80 have few series.
    const int n = 100, m = 80;
    Vd y(ix(n)), out(ix(n));
    Vi cnt(ix(n), 10);
    for (int i = 1; i <= n; ++i) y[ix(i - 1)] = 1.0 + 0.0005 * (i - 60) * (i - 60);
    for (int i = m + 1; i <= n; ++i) cnt[ix(i - 1)] = 2;
    // The last argument is 0 here, which asks for the tail to be held at the minimum; the test
    // above passes 1 and expects the smoothed values unchanged up to m.
    stand::spline3(n, y.data(), cnt.data(), 10, out.data(), 0);

    Vd smooth(ix(n));
    Vi per(ix(m));
    for (int j = 1; j <= m; ++j) per[ix(j - 1)] = j + 10;
    stand::splinec(m, y.data(), per.data(), smooth.data());
    // Integer division: 160 / 3 gives 53, so the search for the minimum covers points 53 to 80.
    const int jt = (2 * m) / 3;
    int p = jt;
    for (int i = jt; i <= m; ++i) {
        // The strict comparison keeps the first of several equal minima.
        if (smooth[ix(i - 1)] < smooth[ix(p - 1)]) p = i;
    }
    // The minimum must lie inside the searched range, or the checks below could not tell a held
    // tail from plain smoothing.
    ASSERT_GT(p, jt);
    ASSERT_LT(p, m);
    for (int i = 1; i <= p; ++i) EXPECT_EQ(out[ix(i - 1)], smooth[ix(i - 1)]);
    // The held value also replaces points p + 1 to 80, although they have enough series of their
    // own.
    for (int i = p + 1; i <= n; ++i) EXPECT_EQ(out[ix(i - 1)], smooth[ix(p - 1)]);
}

TEST(Spline3, NoCountAboveThreeOrOnePoint) {
    const Vd y = {4.0, 3.0, 2.5, 2.0};
    Vd out(4);
    // The largest count is 3, which is not above 3, so no point qualifies and y is passed through
    // unsmoothed.
    const Vi none = {3, 2, 1, 0};
    stand::spline3(4, y.data(), none.data(), 10, out.data(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[ix(i)], y[ix(i)]);
    // Only point 1 qualifies, and one point cannot be smoothed: its value 4.0 fills the output for
    // either setting of the last argument.
    const Vi first = {4, 2, 1, 0};
    for (int hold : {0, 1}) {
        stand::spline3(4, y.data(), first.data(), 10, out.data(), hold);
        for (double v : out) EXPECT_EQ(v, 4.0);
    }
}

}  // namespace
