// RCS curve values and indices at the edges: pith-aligned ages and classes, the
// "Mean Single" rescaling as written, and series that give no spread or no sum.
#include "engine/rcs_indices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/series_order.h"
#include "rcs_store_fixture.h"

using detdata::dd;
using rcs_test::TestSeries;

namespace {

TestSeries series(int fy, std::vector<double> x, std::vector<int> ok = {}, int pth_offset = 1, double pthr = 0.0) {
    TestSeries s;
    s.fy = fy;
    s.x = std::move(x);
    s.ok = std::move(ok);
    s.pth_offset = pth_offset;
    s.pthr = pthr;
    return s;
}

void copy_measurements() {
    for (int p = 1; p <= stand::rings_in_store(); ++p) dd.tx(p) = dd.fx(p) = dd.x(p);
}

}  // namespace

TEST(RcsIndices, CurveValuesFromThePith) {
    // poo = 1: pith 3 years before the first ring -> ages 4, 5, 6; pith distance 0.1
    // (no pith file): distances 0.1, 1.1, 3.1 -> classes 0 (row 1), 1, 3.
    rcs_test::load({series(1900, {1.0, 2.0, 0.5}, {}, 3, 0.1)});
    dd.poo = 1;
    dd.trm(1) = 2;
    for (int a = 1; a <= 8; ++a) dd.msmo(a, 2) = 10.0 + a;
    for (int c = 1; c <= 8; ++c) dd.dsmo(c, 2) = 100.0 + c;
    const struct {
        int trc;
        std::vector<double> cx;
    } cases[] = {{1, {14, 15, 16}}, {2, {101, 101, 103}}, {3, {57.5, 58, 59.5}}};
    for (const auto& c : cases) {
        dd.trc = c.trc;
        stand::rcs_det();
        for (int p = 1; p <= 3; ++p) EXPECT_DOUBLE_EQ(dd.cx(p), c.cx[static_cast<std::size_t>(p - 1)]) << c.trc << " " << p;
    }
    // The class-0 ring is counted where its curve value is read: row 1.
    dd.trc = 2;
    dd.trr(1) = dd.trm(1) = 1;
    stand::multi_alloc();
    EXPECT_EQ(dd.dcnt(1, 1), 2);
    EXPECT_EQ(dd.dcnt(3, 1), 1);
    EXPECT_EQ(dd.mcnt(4, 1), 1);
    EXPECT_EQ(dd.mcnt(6, 1), 1);
}

TEST(RcsIndices, MeanSingleRescalingAsWritten) {
    // dx = c x bfdx x dx / S, evaluated in that order.
    rcs_test::load({series(1900, {1, 1, 1, 1}, {1, 0, 1, 1})});
    const std::vector<double> dx{0.1, 0.9, 0.3, 1.7};
    for (int p = 1; p <= 4; ++p) dd.dx(p) = dx[static_cast<std::size_t>(p - 1)];
    dd.bfdx(1) = 0.7;
    stand::rcs_single();
    const double s = 0.1 + 0.3 + 1.7;
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(dd.dx(p), 3 * 0.7 * dx[static_cast<std::size_t>(p - 1)] / s) << p;
    EXPECT_NEAR((dd.dx(1) + dd.dx(3) + dd.dx(4)) / 3.0, 0.7, 1e-15);
}

TEST(RcsIndices, SeriesWithoutSumSpreadOrPresentRings) {
    // Series 1: no present ring; series 2: one present ring; series 3: residuals
    // without spread (tx - cx constant) while the ratios vary; series 4: indices
    // summing to 0 over the present rings.
    rcs_test::load({series(1900, {2, 3}, {0, 0}), series(1900, {2, 3}, {1, 0}), series(1900, {2, 3, 4}),
                    series(1900, {1, 1})});
    copy_measurements();
    for (int p = 1; p <= 9; ++p) dd.cx(p) = 1.0;
    dd.cx(5) = 1.0;  // series 3: 2 - 1, 3 - 2, 4 - 3
    dd.cx(6) = 2.0;
    dd.cx(7) = 3.0;
    dd.ind = 2;
    stand::tree_ind();
    // Ratios stand where no rescaling is defined.
    const std::vector<double> ratios{2, 3, 2, 3, 2, 1.5, 4.0 / 3.0, 1, 1};
    for (int p = 1; p <= 9; ++p) EXPECT_DOUBLE_EQ(dd.dx(p), ratios[static_cast<std::size_t>(p - 1)]) << p;

    stand::single_mean();  // trc 1 from the all-series curve
    EXPECT_EQ(dd.bfdx(1), 1.0);  // no present ring: the neutral index
    EXPECT_TRUE(std::isfinite(dd.bfdx(2)));

    for (int p = 1; p <= 9; ++p) dd.dx(p) = ratios[static_cast<std::size_t>(p - 1)];
    dd.dx(8) = 0.5;
    dd.dx(9) = -0.5;
    for (int i = 1; i <= 4; ++i) dd.bfdx(i) = 2.0;
    stand::rcs_single();
    EXPECT_EQ(dd.dx(1), 2.0);  // no present ring: unchanged
    EXPECT_EQ(dd.dx(2), 3.0);
    EXPECT_EQ(dd.dx(3), 2.0);  // one present ring of index 2, mean target 2
    EXPECT_EQ(dd.dx(4), 3.0);
    EXPECT_EQ(dd.dx(8), 0.5);  // zero sum: unchanged
    EXPECT_EQ(dd.dx(9), -0.5);
}
