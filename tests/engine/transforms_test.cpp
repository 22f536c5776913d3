#include "engine/transforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/detdata.h"
#include "engine/parallel.h"
#include "common/test_random.h"

using detdata::dd;

namespace {

using TestRandom = testdata::Seeded<0x2545F4914F6CDD1Dull>;

using Vd = std::vector<double>;
using Vi = std::vector<int>;

class TransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        detdata::reset_store();
        dd.nc = 0;
        dd.ad(1) = 1;
    }

    // Appends a series: widths into x and tx (the pipeline's copy), flags into xok.
    static int add_series(const Vd& w, const Vi& ok = {}, double pthr = 0.0) {
        const int i = ++dd.nc;
        dd.fy(i) = 1800;
        dd.yr(i) = static_cast<int>(w.size());
        dd.ly(i) = dd.fy(i) + dd.yr(i) - 1;
        dd.pthr(i) = pthr;
        for (std::size_t k = 0; k < w.size(); ++k) {
            const int j = dd.ad(i) + static_cast<int>(k);
            dd.x(j) = w[k];
            dd.tx(j) = w[k];
            dd.xok(j) = ok.empty() ? 1 : ok[k];
        }
        dd.ad(i + 1) = dd.ad(i) + dd.yr(i);
        return i;
    }
    static Vd tx_of(int i) {
        Vd v;
        for (int j = dd.ad(i); j < dd.ad(i) + dd.yr(i); ++j) v.push_back(dd.tx(j));
        return v;
    }
};

// ---- basal --------------------------------------------------------------------

TEST_F(TransformTest, BasalPiIsOneUnitAboveTheNearestDouble) {
    // pi * r^2 for r = 1 shows the constant itself.
    add_series({1.0});
    dd.poo = 2;
    stand::basal();
    EXPECT_EQ(dd.tx(1), std::nextafter(3.14159265358979323846, 4.0));
}

TEST_F(TransformTest, BasalAreasWithAndWithoutPithDistance) {
    const Vd w = {0.8, 1.2, 0.5, 2.0, 0.9};
    const double pi = std::nextafter(3.14159265358979323846, 4.0);
    for (int poo : {1, 2}) {
        SetUp();
        add_series(w, {1, 1, 0, 1, 1}, 12.5);  // the missing ring keeps its estimated width
        add_series({0.3, 0.4}, {}, 3.0);
        dd.poo = poo;
        stand::basal();
        double r = poo == 1 ? 12.5 : 0.0;
        for (int k = 0; k < 5; ++k) {
            const double area = pi * ((r + w[static_cast<std::size_t>(k)]) * (r + w[static_cast<std::size_t>(k)]) - r * r);
            EXPECT_NEAR(dd.tx(1 + k), area, 1e-12 * area) << "poo " << poo << " ring " << k + 1;
            r += w[static_cast<std::size_t>(k)];
        }
        const double r2 = poo == 1 ? 3.0 : 0.0;
        EXPECT_NEAR(dd.tx(6), pi * ((r2 + 0.3) * (r2 + 0.3) - r2 * r2), 1e-13);
    }
    // Without pith offset the first ring is the area of its own circle.
    EXPECT_NEAR(dd.tx(1), pi * 0.8 * 0.8, 1e-15);
}

// ---- mndf and pearsn --------------------------------------------------------------

TEST(Mndf, PairsOfConsecutivePresentValues) {
    const Vd x = {1.0, 1.5, 1.2, 2.0, 2.0, 0.5, 3.0};
    const Vi ok = {1, 1, 1, 0, 1, 1, 1};
    Vd lvl(7), dif(7);
    int m = -1;
    stand::mndf(x.data(), ok.data(), 7, m, lvl.data(), dif.data(), 2);
    // Pairs (1,2), (2,3), (5,6), (6,7); ring 4 is missing and removes (3,4) and (4,5).
    ASSERT_EQ(m, 4);
    const double want_l[4] = {1.5, 1.2, 0.5, 3.0};
    const double want_d[4] = {0.5, 0.3, 1.5, 2.5};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(lvl[static_cast<std::size_t>(k)], std::log(want_l[k]), 1e-15);
        EXPECT_NEAR(dif[static_cast<std::size_t>(k)], std::log(want_d[k]), 1e-14);
    }
    stand::mndf(x.data(), ok.data(), 7, m, lvl.data(), dif.data(), 1);
    ASSERT_EQ(m, 4);
    EXPECT_NEAR(lvl[0], std::log(1.25), 1e-15);
    EXPECT_NEAR(lvl[2], std::log(1.25), 1e-15);

    // Equal neighbours (difference 0) and levels at 1e-6 are skipped.
    const Vd flat = {2.0, 2.0, 1e-6, 0.5};
    const Vi all(4, 1);
    stand::mndf(flat.data(), all.data(), 4, m, lvl.data(), dif.data(), 2);
    EXPECT_EQ(m, 1);
    EXPECT_NEAR(lvl[0], std::log(0.5), 1e-15);
}

TEST(Pearsn, CorrelationAndLine) {
    TestRandom rnd;
    const int n = 200;
    Vd x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = rnd.uniform() * 4.0;
        y[static_cast<std::size_t>(i)] = 0.7 - 1.3 * x[static_cast<std::size_t>(i)] + rnd.uniform();
    }
    double r = 0, a = 0, b = 0;
    stand::pearsn(x.data(), y.data(), n, r, a, b);
    // Raw-sum formulas as an independent reference.
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        const double u = x[static_cast<std::size_t>(i)], v = y[static_cast<std::size_t>(i)];
        sx += u;
        sy += v;
        sxx += u * u;
        syy += v * v;
        sxy += u * v;
    }
    const double cxy = n * sxy - sx * sy, cxx = n * sxx - sx * sx, cyy = n * syy - sy * sy;
    EXPECT_NEAR(r, cxy / std::sqrt(cxx * cyy), 1e-12);
    EXPECT_NEAR(b, cxy / cxx, 1e-12);
    EXPECT_NEAR(a, (sy - (cxy / cxx) * sx) / n, 1e-12);
}

TEST(Pearsn, ZeroSpreadGivesNoCorrelationAndAFlatLine) {
    const Vd x = {1.0, 2.0, 3.0};
    const Vd c = {5.0, 5.0, 5.0};
    double r = 9, a = 9, b = 9;
    stand::pearsn(x.data(), c.data(), 3, r, a, b);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(a, 5.0);
    stand::pearsn(c.data(), x.data(), 3, r, a, b);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(a, 2.0);
    stand::pearsn(x.data(), c.data(), 0, r, a, b);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(a, 0.0);
}

// ---- trnfrm -------------------------------------------------------------------

// A random walk whose absolute steps are `spread(level)`, the level being the
// later value of each pair.
Vd walk(TestRandom& rnd, int n, double start, int kind) {
    Vd v(static_cast<std::size_t>(n));
    v[0] = start;
    for (int i = 1; i < n; ++i) {
        const double prev = v[static_cast<std::size_t>(i - 1)];
        const bool up = prev < 0.6 || (prev < 3.0 && rnd.uniform() < 0.5);
        double next = 0.0;
        if (kind == 1) {
            // |next - prev| = 0.2 * next: differences grow in proportion to the level.
            next = up ? prev / 0.8 : prev / 1.2;
        } else if (kind == 0) {
            next = up ? prev + 0.25 : prev - 0.25;  // differences independent of the level
        } else {
            // |next - prev| = 0.3 / next: differences shrink as the level grows.
            next = up ? (prev + std::sqrt(prev * prev + 1.2)) / 2.0 : (prev + std::sqrt(prev * prev - 1.2)) / 2.0;
            if (!up && prev * prev < 1.2) next = (prev + std::sqrt(prev * prev + 1.2)) / 2.0;
        }
        v[static_cast<std::size_t>(i)] = next;
    }
    return v;
}

void expect_range_kept(const Vd& before, const Vd& after) {
    const auto [lo, hi] = std::minmax_element(before.begin(), before.end());
    const auto [lo2, hi2] = std::minmax_element(after.begin(), after.end());
    EXPECT_NEAR(*lo2, *lo, 1e-13);
    EXPECT_NEAR(*hi2, *hi, 1e-13 * *hi);
}

TEST_F(TransformTest, DifferencesProportionalToLevelAreLogged) {
    TestRandom rnd;
    const Vd w = walk(rnd, 120, 1.0, 1);
    add_series(w);
    dd.itn = 2;
    stand::trnfrm();
    // p = 0: logarithms, rescaled to the series' own range.
    const auto [lo, hi] = std::minmax_element(w.begin(), w.end());
    const double l0 = std::log(*lo), l1 = std::log(*hi);
    const Vd got = tx_of(1);
    for (std::size_t k = 0; k < w.size(); ++k) {
        const double want = *lo + (std::log(w[k]) - l0) * (*hi - *lo) / (l1 - l0);
        EXPECT_NEAR(got[k], want, 1e-12) << k;
    }
    expect_range_kept(w, got);
}

TEST_F(TransformTest, UndefinedValuesTakeTheFloorAndNoPartInTheRange) {
    TestRandom rnd;
    Vd w = walk(rnd, 120, 1.0, 1);
    const double nan = std::nan("");
    w[50] = nan;
    add_series(w);
    stand::trnfrm();
    // The range comes from the defined values; the undefined one becomes ln 0.01,
    // the new minimum, which the rescaling maps onto the old minimum.
    double lo = 1e300, hi = -1e300;
    for (double v : w) {
        if (std::isnan(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const double l0 = std::log(0.01), l1 = std::log(hi);
    const Vd got = tx_of(1);
    EXPECT_NEAR(got[50], lo, 1e-13);
    for (std::size_t k = 0; k < w.size(); ++k) {
        if (k == 50) continue;
        EXPECT_NEAR(got[k], lo + (std::log(w[k]) - l0) * (hi - lo) / (l1 - l0), 1e-12) << k;
    }
}

TEST_F(TransformTest, DifferencesIndependentOfLevelLeaveWidthsUnchanged) {
    TestRandom rnd;
    const Vd flat = walk(rnd, 150, 1.0, 0);
    const Vd shrinking = walk(rnd, 150, 1.5, 2);
    add_series(flat);
    add_series(shrinking);
    stand::trnfrm();
    const Vd a = tx_of(1), b = tx_of(2);
    for (std::size_t k = 0; k < flat.size(); ++k) EXPECT_NEAR(a[k], flat[k], 1e-12);
    for (std::size_t k = 0; k < shrinking.size(); ++k) EXPECT_NEAR(b[k], shrinking[k], 1e-12);
}

TEST_F(TransformTest, IntermediatePowerAndRangeOfEverySeries) {
    TestRandom rnd;
    // Differences proportional to the square root of the level: slope 0.5, p = 0.5.
    Vd w(200);
    w[0] = 2.0;
    for (std::size_t i = 1; i < w.size(); ++i) {
        const double prev = w[i - 1];
        const bool up = prev < 1.0 || (prev < 6.0 && rnd.uniform() < 0.5);
        // next = prev +- 0.3 sqrt(next)
        const double s = 0.3;
        w[i] = up ? std::pow((s + std::sqrt(s * s + 4 * prev)) / 2, 2) : std::pow((-s + std::sqrt(s * s + 4 * prev)) / 2, 2);
    }
    Vd noisy(90);
    for (auto& v : noisy) v = 0.2 + 2.0 * rnd.uniform();
    noisy[40] = 0.004;  // below the floor before the power
    Vi ok(90, 1);
    ok[10] = 0;
    add_series(w);
    add_series(noisy, ok);
    stand::trnfrm();
    const Vd got = tx_of(1);
    const auto [lo, hi] = std::minmax_element(w.begin(), w.end());
    const double s0 = std::sqrt(*lo), s1 = std::sqrt(*hi);
    for (std::size_t k = 0; k < w.size(); ++k) {
        EXPECT_NEAR(got[k], *lo + (std::sqrt(w[k]) - s0) * (*hi - *lo) / (s1 - s0), 1e-9) << k;
    }
    expect_range_kept(w, got);
    expect_range_kept(noisy, tx_of(2));
}

// The series are transformed on the worker threads, each with work room of its
// thread: many series of every kind and length, short after long, must come out
// as they do one after another.
TEST_F(TransformTest, ManySeriesOnManyThreadsAsOnOne) {
    TestRandom rnd;
    for (int i = 0; i < 130; ++i) {
        const int n = i % 11 == 5 ? 0 : 20 + (i * 37) % 300;
        add_series(walk(rnd, n > 0 ? n : 1, 1.0 + (i % 3) * 0.5, i % 3));
        if (n == 0) dd.yr(dd.nc) = 0;  // a series without rings among them
    }
    const Vd widths(dd.tx.data(), dd.tx.data() + dd.ad(dd.nc + 1));
    Vd one;
    for (int threads : {1, 4}) {
        std::copy(widths.begin(), widths.end(), dd.tx.data());
        stand::set_thread_count(threads);
        stand::trnfrm();
        stand::set_thread_count(0);
        const Vd got(dd.tx.data(), dd.tx.data() + widths.size());
        if (threads == 1) {
            one = got;
            EXPECT_NE(one, widths);  // the transform did something
        } else {
            EXPECT_EQ(got, one);
        }
    }
}

TEST_F(TransformTest, ConstantAndEmptySeriesStayFinite) {
    add_series({1.5, 1.5, 1.5, 1.5});
    add_series({});
    add_series({0.003, 0.002, 0.004});  // all below the floor: equal after it
    stand::trnfrm();
    for (double v : tx_of(1)) EXPECT_EQ(v, 1.5);
    for (double v : tx_of(3)) EXPECT_EQ(v, 0.002);
}

}  // namespace
