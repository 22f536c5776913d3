#include "engine/regional_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/growth_curves.h"
#include "engine/series_order.h"
#include "engine/splines.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "rcs_store_fixture.h"
#include "common/headless_screen.h"

namespace hl = plotkit::headless;
using detdata::dd;

namespace {

class RegionalCurves : public ::testing::Test {
protected:
    void SetUp() override {
        detdata::reset_store();
        testkit::open_headless_screen();
        rcs_test::figure_defaults();
        dd.cur = 1;
    }
    void TearDown() override { hl::reset(); }

    // Column 1 of the age tables: means y over ages f..l, counts cnt.
    static void set_curve(int f, const std::vector<double>& y, const std::vector<int>& cnt) {
        for (std::size_t k = 0; k < y.size(); ++k) {
            const int a = f + static_cast<int>(k);
            dd.mval(a, 1) = y[k];
            dd.mcnt(a, 1) = cnt[k];
            dd.mok(a, 1) = cnt[k] > 0 ? 1 : 0;
        }
        dd.sfy(1) = f;
        dd.sly(1) = f + static_cast<int>(y.size()) - 1;
    }

    static std::vector<std::string> messages() {
        std::vector<std::string> t;
        for (const auto& p : hl::display_list())
            if (p.kind == plotkit::Kind::Text) t.push_back(p.text);
        return t;
    }
};

std::vector<double> falling(int n) {
    std::vector<double> y;
    for (int k = 0; k < n; ++k) y.push_back(0.4 + 2.0 * std::exp(-0.05 * k) + 0.03 * std::sin(k * 1.7));
    return y;
}

}  // namespace

TEST_F(RegionalCurves, MeansByAgeWithGapCarriedForward) {
    // Two series, ages from 1 (poo = 2); series 2 lacks its 37th ring; series 1 has 36 rings.
    rcs_test::TestSeries a, b;
    a.fy = 1900;
    b.fy = 1950;
    for (int k = 0; k < 36; ++k) a.x.push_back(1.0 + k);
    for (int k = 0; k < 40; ++k) b.x.push_back(3.0 + k);
    b.ok.assign(40, 1);
    b.ok[36] = 0;
    rcs_test::load({a, b});
    dd.poo = 2;
    dd.rdt = 2;
    stand::multi_alloc();
    for (int p = 1; p <= 76; ++p) dd.fx(p) = dd.x(p);
    stand::rcs_age();
    EXPECT_DOUBLE_EQ(dd.mval(1, 1), 2.0);    // (1 + 3) / 2
    EXPECT_DOUBLE_EQ(dd.mval(36, 1), 37.0);  // (36 + 38) / 2
    EXPECT_DOUBLE_EQ(dd.mval(37, 1), 37.0);  // gap: carried from age 36
    EXPECT_DOUBLE_EQ(dd.mval(38, 1), 40.0);
    EXPECT_DOUBLE_EQ(dd.mval(37, 12), 37.0);
    EXPECT_DOUBLE_EQ(dd.msmo(40, 1), 42.0);
    EXPECT_DOUBLE_EQ(dd.msmo(4700, 1), 42.0);  // held beyond the last age
}

TEST_F(RegionalCurves, NegativeExponentialFittedWhereMoreThanThreeSeries) {
    const std::vector<double> y = falling(60);
    std::vector<int> cnt(60, 5);
    for (int k = 50; k < 60; ++k) cnt[static_cast<std::size_t>(k)] = 3;  // ages 52..61 have 3 series
    set_curve(2, y, cnt);
    dd.rdt = 3;
    stand::rcs_asmooth(1);
    std::vector<double> fit(50);
    double par[stand::curvet_par_size] = {};
    stand::curvet(50, y.data(), fit.data(), par);
    ASSERT_GT(par[1], 1e-9);
    for (int a = 2; a <= 51; ++a) EXPECT_NEAR(dd.msmo(a, 1), fit[static_cast<std::size_t>(a - 2)], 1e-12) << a;
    for (int a : {52, 61, 62, 4700}) EXPECT_NEAR(dd.msmo(a, 1), fit[49], 1e-12) << a;
    EXPECT_TRUE(messages().empty());
}

TEST_F(RegionalCurves, FailedFitsShowTheirMessageAndKeepTheMeans) {
    // A rising curve: the negative exponential degenerates and the line crosses zero
    // inside the ages.
    std::vector<double> y;
    for (int k = 0; k < 30; ++k) y.push_back(-0.5 + 0.1 * k);
    const std::vector<int> cnt(30, 6);
    for (int rdt : {3, 4}) {
        set_curve(1, y, cnt);
        dd.rdt = rdt;
        for (int i = 0; i < 3; ++i) hl::push_event(100, 100, 5);
        hl::clear_display_list();
        stand::rcs_asmooth(1);
        const std::vector<std::string> t = messages();
        ASSERT_FALSE(t.empty()) << rdt;
        EXPECT_EQ(t.back(), rdt == 3 ? "Negative Exp Fit Failed - hit key to continue"
                                     : "Trend line Fit Failed - hit key to continue");
        for (int a = 1; a <= 30; ++a) EXPECT_DOUBLE_EQ(dd.msmo(a, 1), std::max(y[static_cast<std::size_t>(a - 1)], 0.02));
    }
}

TEST_F(RegionalCurves, SplineOfPerCentLength) {
    const std::vector<double> y = falling(101);
    set_curve(1, y, std::vector<int>(101, 9));
    dd.rdt = 7;
    dd.rdtno = -50;
    stand::rcs_asmooth(1);
    std::vector<double> fit(101);
    stand::splinet(101, y.data(), 50, fit.data());
    for (int a = 1; a <= 101; ++a) EXPECT_NEAR(dd.msmo(a, 1), fit[static_cast<std::size_t>(a - 1)], 1e-12);
    // Fixed-length spline of rdtno years.
    dd.rdt = 6;
    dd.rdtno = 20;
    stand::rcs_asmooth(1);
    stand::splinet(101, y.data(), 20, fit.data());
    EXPECT_NEAR(dd.msmo(60, 1), fit[59], 1e-12);
}

TEST_F(RegionalCurves, FloorInsideTheRangeOnlyAndNoFitWithoutDepth) {
    set_curve(1, {0.5, 0.3, 0.015}, {5, 5, 5});
    dd.rdt = 2;
    stand::rcs_asmooth(1);
    EXPECT_DOUBLE_EQ(dd.msmo(3, 1), 0.02);
    EXPECT_DOUBLE_EQ(dd.msmo(4, 1), 0.015);
    EXPECT_DOUBLE_EQ(dd.msmo(4700, 1), 0.015);
    // No age with more than 3 series: a spline has nothing to fit; the means stand.
    set_curve(1, {0.5, 0.3, 0.2}, {2, 2, 2});
    dd.rdt = 6;
    stand::rcs_asmooth(1);
    EXPECT_DOUBLE_EQ(dd.msmo(1, 1), 0.5);
    EXPECT_DOUBLE_EQ(dd.msmo(3, 1), 0.2);
    // A group without series is skipped (its range is empty).
    dd.sfy(2) = 4701;
    dd.sly(2) = 0;
    dd.msmo(1, 2) = 7.0;
    stand::rcs_asmooth(2);
    EXPECT_DOUBLE_EQ(dd.msmo(1, 2), 7.0);
}

TEST_F(RegionalCurves, RadiusClassCurveAndSpreads) {
    // poo = 2, start distance 1.0. Series A widths 1, 1 (classes 1, 2); series B
    // widths 0.4, 2 (classes 1, 1 (1.4 rounds to 1)).
    rcs_test::TestSeries a, b;
    a.fy = 1900;
    a.x = {1.0, 1.0};
    b.fy = 1900;
    b.x = {0.4, 2.0};
    rcs_test::load({a, b});
    dd.poo = 2;
    dd.trc = 2;
    dd.rdt = 2;
    stand::multi_alloc();
    for (int p = 1; p <= 4; ++p) dd.fx(p) = dd.x(p);
    stand::rcs_diam();
    EXPECT_EQ(dd.dcnt(1, 1), 3);
    EXPECT_DOUBLE_EQ(dd.dval(1, 1), (1.0 + 0.4 + 2.0) / 3.0);
    EXPECT_DOUBLE_EQ(dd.dval(2, 1), 1.0);
    EXPECT_DOUBLE_EQ(dd.dsmo(3, 1), 1.0);
    stand::rcs_dsdev();
    const double m = (1.0 + 0.4 + 2.0) / 3.0;
    const double ss = (1.0 - m) * (1.0 - m) + (0.4 - m) * (0.4 - m) + (2.0 - m) * (2.0 - m);
    EXPECT_NEAR(dd.mssd(1, 1), std::sqrt(ss / 2.0), 1e-12);
    EXPECT_NEAR(dd.mserr(1, 1), std::sqrt(ss / 2.0) / std::sqrt(3.0), 1e-12);
    // One ring in class 2: the variance is floored at 0.001 and not divided.
    EXPECT_NEAR(dd.mssd(2, 1), std::sqrt(0.001), 1e-12);
    EXPECT_NEAR(dd.mserr(2, 1), std::sqrt(0.001), 1e-12);

    // By age: ages 1 and 2 with two rings each.
    dd.trc = 1;
    stand::multi_alloc();
    stand::rcs_age();
    stand::rcs_sdev();
    const double m1 = 0.7;
    EXPECT_NEAR(dd.mssd(1, 12), std::sqrt((0.09 + 0.09) / 1.0), 1e-12);
    EXPECT_NEAR(dd.mval(1, 12), m1, 1e-12);
    EXPECT_DOUBLE_EQ(dd.mssd(3, 12), 0.0);
}

TEST_F(RegionalCurves, SplinePeriodSignAndZero) {
    // A negative spline period smooths as its absolute value; a period of 0 (too few
    // ages for the per-cent length) has no spline and leaves the means.
    const std::vector<double> y = falling(101);
    struct Case {
        int rdt, rdtno, period;
    };
    for (const Case& k : {Case{6, -20, 20}, Case{7, 50, 50}}) {
        set_curve(1, y, std::vector<int>(101, 9));
        dd.rdt = k.rdt;
        dd.rdtno = k.rdtno;
        stand::rcs_asmooth(1);
        std::vector<double> fit(101);
        stand::splinet(101, y.data(), k.period, fit.data());
        for (int a = 1; a <= 101; a += 10)
            EXPECT_NEAR(dd.msmo(a, 1), fit[static_cast<std::size_t>(a - 1)], 1e-12) << k.rdt << " " << a;
    }
    // One age with more than 3 series: the period -(1 x -50) / 100 is 0.
    const std::vector<double> y10 = falling(10);
    std::vector<int> cnt(10, 2);
    cnt[0] = 5;
    for (int rdt : {6, 7}) {
        set_curve(1, y10, cnt);
        dd.rdt = rdt;
        dd.rdtno = rdt == 6 ? 0 : -50;
        stand::rcs_asmooth(1);
        for (int a = 1; a <= 10; ++a) EXPECT_DOUBLE_EQ(dd.msmo(a, 1), y10[static_cast<std::size_t>(a - 1)]) << rdt << " " << a;
        EXPECT_DOUBLE_EQ(dd.msmo(4700, 1), y10[9]);
    }
}

TEST_F(RegionalCurves, TooFewDeepAgesFailTheExponentialAndTheLine) {
    // No age with more than 3 series (rdt 3: the exponential gets 0 values) and one
    // such age (rdt 4: no line through one point): each fit fails with its messages
    // and the curve keeps its means over the whole range.
    const std::vector<double> y = falling(12);
    struct Case {
        int rdt, deep;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases{
        {3, 0, {"CURVE: Only   0 values, no exp fitted - hit key to continue", "Negative Exp Fit Failed - hit key to continue"}},
        {4, 1, {"Trend line Fit Failed - hit key to continue"}},
    };
    for (const Case& k : cases) {
        std::vector<int> cnt(12, 3);
        for (int a = 0; a < k.deep; ++a) cnt[static_cast<std::size_t>(a)] = 4;
        set_curve(1, y, cnt);
        dd.rdt = k.rdt;
        for (int i = 0; i < 3; ++i) hl::push_event(100, 100, 5);
        hl::clear_display_list();
        stand::rcs_asmooth(1);
        EXPECT_EQ(messages(), k.shown) << k.rdt;
        for (int a = 1; a <= 12; ++a) EXPECT_DOUBLE_EQ(dd.msmo(a, 1), y[static_cast<std::size_t>(a - 1)]) << k.rdt << " " << a;
        EXPECT_DOUBLE_EQ(dd.msmo(4700, 1), y[11]);
    }
}

TEST_F(RegionalCurves, RadiusClassSmoothingFloorsAndHolds) {
    // Classes 1..12 at 0.005, more than 3 series in classes 1..10. A spline returns a
    // level curve unchanged: by class it is floored at 0.01 up to class 10 and held
    // from there; by age it is held unfloored beyond the range and floored at 0.02
    // inside it.
    for (int a = 1; a <= 12; ++a) {
        const int cnt = a <= 10 ? 5 : 2;
        dd.dval(a, 1) = dd.mval(a, 1) = 0.005;
        dd.dcnt(a, 1) = dd.mcnt(a, 1) = cnt;
        dd.dok(a, 1) = dd.mok(a, 1) = 1;
    }
    dd.dfy(1) = dd.sfy(1) = 1;
    dd.dly(1) = dd.sly(1) = 12;
    dd.rdt = 6;
    dd.rdtno = 20;
    stand::rcs_dsmooth(1);
    stand::rcs_asmooth(1);
    for (int a : {1, 10, 11, 12, 13, 4700}) {
        EXPECT_NEAR(dd.dsmo(a, 1), 0.01, 1e-15) << a;
        EXPECT_NEAR(dd.msmo(a, 1), a <= 12 ? 0.02 : 0.005, 1e-15) << a;
    }
    // No smoothing: no floor at all by class.
    dd.rdt = 2;
    stand::rcs_dsmooth(1);
    EXPECT_DOUBLE_EQ(dd.dsmo(5, 1), 0.005);
}

TEST_F(RegionalCurves, ClassSpreadsLeaveTheAgeSpreadsOutsideTheirRange) {
    // One series, poo = 2: classes 1, 2 (widths 1, 1). Class statistics write mssd
    // and mserr inside classes 1..2 only; outside it mserr is 0 and mssd untouched.
    rcs_test::TestSeries a;
    a.fy = 1900;
    a.x = {1.0, 1.0};
    rcs_test::load({a});
    dd.poo = 2;
    dd.trc = 2;
    dd.rdt = 2;
    stand::multi_alloc();
    for (int p = 1; p <= 2; ++p) dd.fx(p) = dd.x(p);
    stand::rcs_diam();
    dd.mssd(50, 1) = 5.0;
    dd.mserr(50, 1) = 6.0;
    stand::rcs_dsdev();
    EXPECT_DOUBLE_EQ(dd.mssd(50, 1), 5.0);
    EXPECT_DOUBLE_EQ(dd.mserr(50, 1), 0.0);
    EXPECT_NEAR(dd.mssd(2, 1), std::sqrt(0.001), 1e-12);
    // Age statistics: outside the ages mssd is 0 and mserr untouched.
    dd.trc = 1;
    stand::multi_alloc();
    stand::rcs_age();
    dd.mserr(50, 1) = 6.0;
    dd.mssd(50, 1) = 5.0;
    stand::rcs_sdev();
    EXPECT_DOUBLE_EQ(dd.mssd(50, 1), 0.0);
    EXPECT_DOUBLE_EQ(dd.mserr(50, 1), 6.0);
}
