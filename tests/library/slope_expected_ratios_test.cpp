// The unattached slope experiment on a generated "finnmrg.raw": expected ratios
// that keep the slope and take the mean observed signal-free ratio, the unaltered
// middle trend, and the trace file's 21 span records.
#include "library/slope_expected_ratios.h"

#include <gtest/gtest.h>

#include <string>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "figures/r1fig03d.h"
#include "plotkit/headless.h"
#include "support/file_status.h"
#include "support/records.h"
#include "tests/figures/tucson_fixture.h"

using detdata::dd;

namespace {

class SlopeExpectedTest : public testkit::HeadlessScreenTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        detdata::reset_store();
        testkit::HeadlessScreenTest::SetUp();
        figtest::TreeSet t;
        t.series = 14;
        t.min_rings = 60;
        t.max_rings = 140;
        t.last_spread = 200;
        figtest::write_tree_set(dir_.folders().data / "finnmrg.raw", t);
    }
    figtest::StudyWorkspace dir_{"lib_sm03_"};
};

TEST_F(SlopeExpectedTest, TrendsTakeTheMeanObservedRatioAndKeepTheirSlope) {
    for (int r = 1; r <= 600; ++r) dd.crn(r, 51) = 3.0;  // left by an earlier figure
    library::rc_sm03();
    const int n = dd.cyr(1);
    ASSERT_GT(n, 200);
    const int h = n / 2;
    double m50 = 0, m52 = 0, q3 = 0, q7 = 0;
    for (int r = 1; r <= n; ++r) {
        m50 += dd.crn(r, 50);
        m52 += dd.crn(r, 52);
        q3 += dd.crn(r, 3) / dd.crn(r, 5);
        q7 += dd.crn(r, 7) / dd.crn(r, 5);
        EXPECT_EQ(dd.crn(r, 51), 1.0) << r;
        EXPECT_NEAR(dd.crn(r, 39), dd.crn(r, 3) / dd.crn(r, 5), 1e-15) << r;
        EXPECT_NEAR(dd.crn(r, 36), dd.crn(r, 6) / dd.crn(r, 4), 1e-15) << r;
    }
    EXPECT_NEAR(m50 / n, q3 / n, 1e-12);
    EXPECT_NEAR(m52 / n, q7 / n, 1e-12);
    // The shifted trends: 1 + s (r - 1 - h) plus a constant, not rescaled.
    const double c50 = dd.crn(1, 50) - (1.0 + 0.001 * (0 - h));
    const double c52 = dd.crn(1, 52) - (1.0 - 0.001 * (0 - h));
    for (int r = 1; r <= n; ++r) {
        ASSERT_NEAR(dd.crn(r, 50), 1.0 + 0.001 * (r - 1 - h) + c50, 1e-12) << r;
        ASSERT_NEAR(dd.crn(r, 52), 1.0 - 0.001 * (r - 1 - h) + c52, 1e-12) << r;
    }
    EXPECT_EQ(dd.cnam(31).trim(), "Slope +0.001");
    EXPECT_EQ(dd.cnam(34).trim(), "a) Finnish Trees - Ring-Width");

    // 21 records of four I6 fields, none of the running totals of the figure.
    const auto lines = figtest::lines_of(figtest::read_whole("zzz.prn"));
    ASSERT_EQ(lines.size(), 21u);
    for (const auto& l : lines) {
        ASSERT_EQ(l.size(), 24u) << l;
        int v[4] = {};
        EXPECT_EQ(rcs::read_record(l, "(4I6)", v[0], v[1], v[2], v[3]), rcs::ios_ok) << l;
    }

    // The calendar-year view draws it and writes the shifted trends as expected ratios.
    figures::r1fig03d(2);
    const auto col = figtest::lines_of(figtest::read_whole("R1fig8.col"));
    ASSERT_EQ(col.size(), static_cast<std::size_t>(18 + n));
    EXPECT_EQ(col[16], "Column 16 = Expected ratio +0.001/none");
    EXPECT_EQ(col[18].substr(114, 8), rcs::format_record("(F8.3)", dd.crn(1, 50)));
}

TEST_F(SlopeExpectedTest, RunningTwiceGivesTheSameSlotsAndTrace) {
    library::rc_sm03();
    const std::string trace = figtest::read_whole("zzz.prn");
    std::vector<double> kept(dd.crn.col(50), dd.crn.col(50) + dd.cyr(1));
    library::rc_sm03();
    EXPECT_EQ(figtest::read_whole("zzz.prn"), trace);
    for (std::size_t r = 0; r < kept.size(); ++r) ASSERT_EQ(dd.crn(static_cast<int>(r) + 1, 50), kept[r]);
}

}  // namespace
