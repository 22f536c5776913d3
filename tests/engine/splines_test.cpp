#include "engine/splines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>
#include "common/test_random.h"

namespace {

constexpr double pi = 3.14159265358979323846;

using TestRandom = testdata::Seeded<88172645463325252ull>;

double weight(int period) {
    const double ct = std::cos(2.0 * pi / period);
    return 2.0 * (ct - 1.0) * (ct - 1.0) / (ct + 2.0);
}

// Dense reference: the penalised system (Q'Q + D) u = Q'y, Q the n x (n-2) matrix
// of second differences (column of point i: 1, -2, 1 at points i-1, i, i+1),
// D with 4 c_i on the diagonal and c_i coupling points i-1 and i, c_i taken from
// the period of entry i - 1. Solved by Gaussian elimination; out = y - Q u.
std::vector<double> dense_spline(const std::vector<double>& y, const std::vector<int>& s) {
    const int n = static_cast<int>(y.size());
    if (n <= 2) return y;
    const int k = n - 2;  // unknown j (0-based) belongs to point j + 2
    auto q = [&](int row, int col) {  // Q(point row+1, unknown col), 0-based
        const int p = col + 1;         // 0-based centre point
        if (row == p - 1 || row == p + 1) return 1.0;
        if (row == p) return -2.0;
        return 0.0;
    };
    std::vector<double> a(static_cast<std::size_t>(k * k), 0.0), rhs(static_cast<std::size_t>(k), 0.0);
    auto at = [&](int r, int c) -> double& { return a[static_cast<std::size_t>(r * k + c)]; };
    for (int r = 0; r < k; ++r) {
        for (int c = 0; c < k; ++c) {
            double sum = 0.0;
            for (int p = 0; p < n; ++p) sum += q(p, r) * q(p, c);
            at(r, c) = sum;
        }
        for (int p = 0; p < n; ++p) rhs[static_cast<std::size_t>(r)] += q(p, r) * y[static_cast<std::size_t>(p)];
    }
    for (int j = 0; j < k; ++j) {
        const double c = weight(s[static_cast<std::size_t>(j)]);  // point j + 2, entry j + 1
        at(j, j) += 4.0 * c;
        if (j >= 1) {
            at(j, j - 1) += c;
            at(j - 1, j) += c;
        }
    }
    for (int col = 0; col < k; ++col) {
        int piv = col;
        for (int r = col + 1; r < k; ++r) {
            if (std::fabs(at(r, col)) > std::fabs(at(piv, col))) piv = r;
        }
        for (int c = 0; c < k; ++c) std::swap(at(col, c), at(piv, c));
        std::swap(rhs[static_cast<std::size_t>(col)], rhs[static_cast<std::size_t>(piv)]);
        for (int r = col + 1; r < k; ++r) {
            const double f = at(r, col) / at(col, col);
            for (int c = col; c < k; ++c) at(r, c) -= f * at(col, c);
            rhs[static_cast<std::size_t>(r)] -= f * rhs[static_cast<std::size_t>(col)];
        }
    }
    std::vector<double> u(static_cast<std::size_t>(k));
    for (int r = k - 1; r >= 0; --r) {
        double sum = rhs[static_cast<std::size_t>(r)];
        for (int c = r + 1; c < k; ++c) sum -= at(r, c) * u[static_cast<std::size_t>(c)];
        u[static_cast<std::size_t>(r)] = sum / at(r, r);
    }
    std::vector<double> out(y);
    for (int p = 0; p < n; ++p) {
        double qu = 0.0;
        for (int c = 0; c < k; ++c) qu += q(p, c) * u[static_cast<std::size_t>(c)];
        out[static_cast<std::size_t>(p)] -= qu;
    }
    return out;
}

std::vector<double> noisy_series(TestRandom& rnd, int n) {
    std::vector<double> y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = 1.0 + 0.02 * i + std::sin(0.3 * i) + rnd.uniform();
    return y;
}

void expect_near_all(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "point " << i + 1;
}

TEST(Splinec, MatchesDenseSolveForOnePeriod) {
    TestRandom rnd;
    for (int n : {3, 4, 5, 6, 9, 30, 61}) {
        for (int period : {2, 5, 20, 100}) {
            const auto y = noisy_series(rnd, n);
            std::vector<int> s(static_cast<std::size_t>(n), period);
            std::vector<double> out(static_cast<std::size_t>(n));
            stand::splinet(n, y.data(), period, out.data());
            SCOPED_TRACE(testing::Message() << "n=" << n << " period=" << period);
            expect_near_all(out, dense_spline(y, s), 1e-9);
        }
    }
}

TEST(Splinec, MatchesDenseSolveForVaryingPeriods) {
    TestRandom rnd;
    for (int n : {4, 7, 25, 80}) {
        const auto y = noisy_series(rnd, n);
        // Entries n-1 and n are never read: give them a value that would spoil the fit.
        std::vector<int> s(static_cast<std::size_t>(n));
        for (int j = 0; j < n - 2; ++j) s[static_cast<std::size_t>(j)] = rnd.range(3, 60);
        s[static_cast<std::size_t>(n - 2)] = 0;
        s[static_cast<std::size_t>(n - 1)] = 0;
        std::vector<double> out(static_cast<std::size_t>(n));
        stand::splinec(n, y.data(), s.data(), out.data());
        SCOPED_TRACE(testing::Message() << "n=" << n);
        expect_near_all(out, dense_spline(y, s), 1e-9);
    }
}

TEST(Splinec, ThreePointsClosedForm) {
    const double y[3] = {1.0, 3.0, 2.0};
    const int s[1] = {7};
    double out[3];
    stand::splinec(3, y, s, out);
    const double u = (1.0 - 6.0 + 2.0) / (6.0 + 4.0 * weight(7));
    EXPECT_NEAR(out[0], 1.0 - u, 1e-14);
    EXPECT_NEAR(out[1], 3.0 + 2.0 * u, 1e-14);
    EXPECT_NEAR(out[2], 2.0 - u, 1e-14);
}

TEST(Splinec, ShortSeriesAndStraightLines) {
    const double y2[2] = {4.0, -1.0};
    double out2[2] = {0.0, 0.0};
    stand::splinet(2, y2, 10, out2);
    EXPECT_EQ(out2[0], 4.0);
    EXPECT_EQ(out2[1], -1.0);

    double untouched = 42.0;
    stand::splinet(0, y2, 10, &untouched);
    EXPECT_EQ(untouched, 42.0);

    std::vector<double> line(50), out(50);
    for (int i = 0; i < 50; ++i) line[static_cast<std::size_t>(i)] = 3.0 - 0.25 * i;
    for (int period : {3, 17, 400}) {
        stand::splinet(50, line.data(), period, out.data());
        expect_near_all(out, line, 1e-12);
    }
}

TEST(Splinec, GainIsOneHalfAtThePeriod) {
    for (int period : {10, 32, 67}) {
        const int n = 40 * period;
        std::vector<double> y(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = std::sin(2.0 * pi * i / period);
        stand::splinet(n, y.data(), period, out.data());
        // Amplitude in the middle, away from the ends: project on sin and cos over
        // whole periods.
        double ps = 0.0, pc = 0.0;
        const int from = 15 * period;
        const int to = 25 * period;
        for (int i = from; i < to; ++i) {
            ps += out[static_cast<std::size_t>(i)] * std::sin(2.0 * pi * i / period);
            pc += out[static_cast<std::size_t>(i)] * std::cos(2.0 * pi * i / period);
        }
        const double amp = 2.0 * std::hypot(ps, pc) / (to - from);
        EXPECT_NEAR(amp, 0.5, 1e-6) << "period " << period;
    }
}

TEST(Splinec, NegativePeriodActsAsItsAbsoluteValueAndZeroIsUndefined) {
    TestRandom rnd;
    const auto y = noisy_series(rnd, 35);
    std::vector<double> pos(35), neg(35), zero(35);
    stand::splinet(35, y.data(), 14, pos.data());
    stand::splinet(35, y.data(), -14, neg.data());
    expect_near_all(neg, pos, 0.0);
    // A period of 0 has no weight: every value comes out undefined, which the
    // callers test for.
    stand::splinet(35, y.data(), 0, zero.data());
    for (double v : zero) EXPECT_TRUE(std::isnan(v));
}

TEST(Splinec, InPlaceGivesTheSameResult) {
    TestRandom rnd;
    auto y = noisy_series(rnd, 40);
    std::vector<double> out(40);
    stand::splinet(40, y.data(), 12, out.data());
    stand::splinet(40, y.data(), 12, y.data());
    expect_near_all(y, out, 0.0);
}

// One period smooths every length the same, to the last bit, as the same period
// given point by point, whatever was smoothed before: lengths growing and
// shrinking, other periods in between, more periods and points than the solver
// keeps factors for, and a series longer than it keeps at all.
TEST(Splinec, ConstantPeriodRepeatsExactlyWhateverCameBefore) {
    TestRandom rnd;
    struct Step {
        int n, period;
    };
    std::vector<Step> steps = {{30, 12}, {80, 12}, {5, 12}, {200, 12}, {3, 12}, {80, 50}, {81, 12}, {4, 50},
                               {300, 50}, {80, -12}, {600000, 12}, {200, 12}};
    for (int period = 2; period <= 400; ++period) steps.push_back({2000, period});
    steps.push_back({2001, 12});
    steps.push_back({150, 50});
    for (const Step& st : steps) {
        const auto y = noisy_series(rnd, st.n);
        std::vector<double> got(static_cast<std::size_t>(st.n)), want(got);
        const std::vector<int> s(static_cast<std::size_t>(st.n), st.period);
        stand::splinet(st.n, y.data(), st.period, got.data());
        stand::splinec(st.n, y.data(), s.data(), want.data());
        ASSERT_EQ(got, want) << "n=" << st.n << " period=" << st.period;
    }
}

// Series smoothed together come out exactly as each smoothed alone: lanes of equal
// and unequal lengths (the shortest ones of three and four points take the steps
// at the top only), lengths that smooth nothing, more points than the solver keeps
// factors for, and each series in place.
TEST(SplinetLanes, EachSeriesExactlyAsSmoothedAlone) {
    TestRandom rnd;
    struct Lane {
        int n, period;
    };
    const std::vector<std::vector<Lane>> cases = {
        {{30, 12}, {30, 12}, {30, 12}, {30, 12}},
        {{50, 10}, {7, 30}, {3, 5}, {120, 50}},
        {{2, 10}, {40, 12}, {0, 5}, {1, 9}},
        {{80, 20}, {81, 20}},
        {{5, 12}, {4, 12}, {3, 12}, {6, 12}},
        {{4, 3}},
        {{45, -7}, {45, 7}, {200, 0}},
        {{600000, 12}, {40, 12}},
    };
    for (const auto& lanes : cases) {
        for (const bool in_place : {false, true}) {
            const int count = static_cast<int>(lanes.size());
            std::vector<std::vector<double>> y, want, got;
            std::vector<int> n, period;
            for (const Lane& l : lanes) {
                y.push_back(noisy_series(rnd, l.n));
                want.emplace_back(static_cast<std::size_t>(l.n));
                stand::splinet(l.n, y.back().data(), l.period, want.back().data());
                got.push_back(in_place ? y.back() : std::vector<double>(static_cast<std::size_t>(l.n), -1.0));
                n.push_back(l.n);
                period.push_back(l.period);
            }
            std::vector<const double*> yp;
            std::vector<double*> outp;
            for (int k = 0; k < count; ++k) {
                yp.push_back(in_place ? got[static_cast<std::size_t>(k)].data() : y[static_cast<std::size_t>(k)].data());
                outp.push_back(got[static_cast<std::size_t>(k)].data());
            }
            stand::splinet_lanes(count, n.data(), yp.data(), period.data(), outp.data());
            for (int k = 0; k < count; ++k) {
                const auto& g = got[static_cast<std::size_t>(k)];
                const auto& e = want[static_cast<std::size_t>(k)];
                ASSERT_EQ(g.size(), e.size());
                for (std::size_t i = 0; i < g.size(); ++i) {
                    // (a period of 0 gives NaN everywhere, alone as together)
                    if (std::isnan(e[i])) {
                        EXPECT_TRUE(std::isnan(g[i]));
                    } else {
                        ASSERT_EQ(g[i], e[i]) << "lane " << k << " n=" << n[static_cast<std::size_t>(k)] << " point " << i + 1
                                              << (in_place ? " in place" : "");
                    }
                }
            }
        }
    }
}

// Reference of the gap routine: the present values smoothed as consecutive
// points, each present point its own fit, a missing point the fit of the next
// present point, trailing missing points the fit of the last present point.
std::vector<double> gap_reference(const std::vector<double>& y, const std::vector<int>& ok, int period) {
    std::vector<double> compact;
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (ok[i] != 0) compact.push_back(y[i]);
    }
    const std::vector<int> s(compact.size() + 2, period);
    const auto fit = dense_spline(compact, s);
    std::vector<double> out(y.size());
    std::size_t rank = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (ok[i] != 0) {
            out[i] = fit[rank++];
        } else {
            out[i] = rank < fit.size() ? fit[rank] : fit.back();
        }
    }
    return out;
}

TEST(SplineMiss, GapsMatchTheSplineOfThePresentPoints) {
    TestRandom rnd;
    struct Case {
        int n;
        double missing;  // share of missing points
        bool lead_gap, tail_gap;
    };
    const Case cases[] = {{30, 0.2, true, true}, {50, 0.4, false, true}, {45, 0.3, true, false},
                          {60, 0.0, false, false}, {12, 0.5, true, true}};
    for (const Case& c : cases) {
        const auto y = noisy_series(rnd, c.n);
        std::vector<int> ok(static_cast<std::size_t>(c.n));
        for (auto& f : ok) f = rnd.uniform() >= c.missing ? 1 : 0;
        if (c.lead_gap) ok[0] = ok[1] = 0;
        if (c.tail_gap) ok[static_cast<std::size_t>(c.n - 1)] = 0;
        ok[5] = 1;
        std::vector<double> out(static_cast<std::size_t>(c.n), -7.0);
        stand::spline_miss(c.n, y.data(), 15, out.data(), ok.data());
        SCOPED_TRACE(testing::Message() << "n=" << c.n);
        expect_near_all(out, gap_reference(y, ok, 15), 1e-9);

        // The same in place.
        auto inplace = y;
        stand::spline_miss(c.n, inplace.data(), 15, inplace.data(), ok.data());
        expect_near_all(inplace, out, 0.0);
    }
}

TEST(SplineMiss, AllPresentEqualsSplinet) {
    TestRandom rnd;
    const auto y = noisy_series(rnd, 70);
    std::vector<int> ok(70, 1);
    std::vector<double> a(70), b(70);
    stand::spline_miss(70, y.data(), 20, a.data(), ok.data());
    stand::splinet(70, y.data(), 20, b.data());
    expect_near_all(a, b, 0.0);
}

TEST(SplineMiss, OneOrTwoPresentPointsAreSpreadUnchanged) {
    const std::vector<double> y = {9.0, 2.0, 9.0, 9.0, 5.0, 9.0};
    std::vector<double> out(6);
    const std::vector<int> two = {0, 1, 0, 0, 1, 0};
    stand::spline_miss(6, y.data(), 10, out.data(), two.data());
    expect_near_all(out, {2.0, 2.0, 5.0, 5.0, 5.0, 5.0}, 0.0);

    const std::vector<int> one = {0, 0, 0, 0, 1, 0};
    stand::spline_miss(6, y.data(), 10, out.data(), one.data());
    expect_near_all(out, {5.0, 5.0, 5.0, 5.0, 5.0, 5.0}, 0.0);

    // No present point: nothing is fitted and the values pass through.
    const std::vector<int> none(6, 0);
    stand::spline_miss(6, y.data(), 10, out.data(), none.data());
    expect_near_all(out, y, 0.0);
}

}  // namespace

TEST(SmoothingLength, PeriodFromADerivedLength) {
    // Truncated, the absolute value, the integer range's top; 0 and NaN: none.
    const struct {
        double length;
        int period;
    } cases[] = {{30.0, 30}, {-30.0, 30}, {29.9, 29}, {-0.7, 0}, {0.0, 0}, {1e300, 2147483647},
                 {-1e300, 2147483647}, {std::nan(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(stand::smoothing_period(c.length), c.period) << c.length;
}

TEST(SmoothingLength, ZeroKeepsTheValuesAndANegativeLengthIsItsAbsoluteValue) {
    TestRandom rnd;
    const auto y = noisy_series(rnd, 30);
    std::vector<int> ok(30, 1);
    ok[0] = ok[7] = ok[8] = ok[29] = 0;
    std::vector<double> pos(30), neg(30), kept(30);
    stand::splinet(30, y.data(), 12, pos.data());
    stand::splinet_length(30, y.data(), -12.0, neg.data());
    expect_near_all(neg, pos, 0.0);
    stand::splinet_length(30, y.data(), 0.0, kept.data());
    expect_near_all(kept, y, 0.0);

    stand::spline_miss(30, y.data(), 12, pos.data(), ok.data());
    stand::spline_miss_length(30, y.data(), -12.0, neg.data(), ok.data());
    expect_near_all(neg, pos, 0.0);
    // No smoothing: present points keep their values; a gap takes the next present
    // value, the points after the last present one the last present value.
    stand::spline_miss_length(30, y.data(), 0.0, kept.data(), ok.data());
    std::vector<double> want(y);
    want[0] = y[1];
    want[7] = want[8] = y[9];
    want[29] = y[28];
    expect_near_all(kept, want, 0.0);
}
