// Entries 12 and 42 (Fig9 ages and steps, SM12 ages and slopes): the slope trend,
// a set placed on the common axis (the 0.0001 rule, rows outside the set, the
// trends equal to 1 where the ratios leave 1), the common axis, the computation on
// five generated age-class sets checked against engine runs made in the test, and
// the five panels.
#include "figures/r1fig09.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/pipeline.h"
#include "engine/ring_input.h"
#include "plotkit/headless.h"
#include "shell/settings.h"
#include "support/file_status.h"
#include "support/program_stop.h"
#include "support/records.h"
#include "tests/figures/first_study_test.h"

namespace hl = plotkit::headless;
using detdata::dd;
using figures::CommonAxis;

namespace {

// Runs slope_rings on a small two-series store and checks the trend row by row, then each ring
// against the trend value of its calendar year. The trend must be 1 at row n / 2 + 1 in integer
// division: 10 rows give row 6, 11 rows also give row 6, and a single row gives row 1. The zero
// and negative slopes cover a flat and a falling trend.
TEST(SlopeTrendTest, OneAtRowHalfPlusOneAndEveryRingScaledAtItsYear) {
    struct Case {
        int rows;
        double g;
        int unit_row;  // n / 2 rounded down, plus 1
    };
    const Case cases[] = {{10, 0.001, 6}, {11, 0.001, 6}, {11, -0.001, 6}, {1, 0.001, 1}, {10, 0.0, 6}};
    for (const Case& c : cases) {
        detdata::reset_store();
        // Series 1 spans every row from 1701, series 2 three years from 1703.
        dd.nc = 2;
        dd.fy(1) = 1701;
        dd.yr(1) = c.rows;
        dd.ly(1) = 1700 + c.rows;
        dd.ad(1) = 1;
        // Capped at the row count so that in the one-row case series 2 does not start before
        // series 1 and widen the span.
        const int len2 = std::min(3, c.rows);
        // Series 2 ends on the same last year as series 1. With 10 rows it starts at 1700 + 10 - 3
        // + 1 = 1708, so its rings fall on rows 8 to 10 and not on its own rings 1 to 3. Scaling
        // by ring number instead of by year would therefore fail.
        dd.fy(2) = 1700 + c.rows - len2 + 1;
        dd.yr(2) = len2;
        dd.ly(2) = 1700 + c.rows;
        dd.ad(2) = c.rows + 1;
        // One past the last ring of series 2. The fill loop below uses it as its end, so it has to
        // be set first.
        dd.ad(3) = c.rows + len2 + 1;
        for (int p = 1; p < dd.ad(3); ++p) {
            dd.x(p) = 1.0 + 0.1 * p;
            dd.xok(p) = 1;
        }
        // slope_rings takes the run from dd.cf and stores the trend in that run's trend slot, here
        // 54 for run slot 5.
        dd.cf = 5;
        figures::slope_rings(c.g);
        const int t = figures::trend_slot(5);
        EXPECT_EQ(t, 54);
        EXPECT_EQ(dd.cfy(t), 1701);
        EXPECT_EQ(dd.cyr(t), c.rows);
        // Exact equality holds because the slope is multiplied by zero at this row, whatever g is.
        EXPECT_EQ(dd.crn(c.unit_row, t), 1.0) << c.rows;
        for (int r = 1; r <= c.rows; ++r)
            EXPECT_NEAR(dd.crn(r, t), 1.0 + c.g * (r - c.unit_row), 1e-15) << c.rows << " row " << r;
        for (int i = 1; i <= 2; ++i)
            for (int k = 0; k < dd.yr(i); ++k) {
                const int p = dd.ad(i) + k;
                // Row 1 is 1701, so a ring's row is its year less 1700.
                const int row = dd.fy(i) + k - 1700;
                // The original width is rebuilt from the fill formula. For 10 rows and g = 0.001,
                // ring 1 had 1.1 and sits five rows before the unit row, so it becomes 1.1 *
                // 0.995.
                EXPECT_DOUBLE_EQ(dd.x(p), (1.0 + 0.1 * p) * (1.0 + c.g * (row - c.unit_row))) << p;
            }
    }
}

// A span wider than the chronology tables: the trend has their 10000 rows, and the
// rings of the years past the last row keep their widths.
TEST(SlopeTrendTest, RingsPastTheTablesLastRowKeepTheirWidths) {
    detdata::reset_store();
    dd.nc = 2;
    // The years 1 to 10002 span 10002 rows, two more than the trend may hold.
    dd.fy(1) = 1;  // rows 1..3
    dd.yr(1) = 3;
    dd.ly(1) = 3;
    dd.ad(1) = 1;
    dd.fy(2) = 9999;  // rows 9999..10002, the last two past the tables
    dd.yr(2) = 4;
    dd.ly(2) = 10002;
    dd.ad(2) = 4;
    dd.ad(3) = 8;
    for (int p = 1; p < 8; ++p) {
        dd.x(p) = 2.0;
        dd.xok(p) = 1;
    }
    dd.cf = 1;
    figures::slope_rings(0.001);
    // The middle is taken from the limited row count: 10000 / 2 + 1 = 5001. Halving the full 10002
    // years would put the 1 at row 5002 and shift each expected width below.
    EXPECT_EQ(dd.cyr(figures::trend_slot(1)), 10000);
    // T(r) = 1 + 0.001 (r - 5001).
    const double expected[] = {2.0 * (1.0 - 5.0), 2.0 * (1.0 - 4.999), 2.0 * (1.0 - 4.998),
                               2.0 * (1.0 + 4.998), 2.0 * (1.0 + 4.999), 2.0, 2.0};
    for (int p = 1; p < 8; ++p) EXPECT_NEAR(dd.x(p), expected[p - 1], 1e-12) << p;
}

// A hand-made set whose values sit on the edges of the ratio rule, with old values planted in the
// target slots. On an axis from 1700 the set's row r lands on axis row r + 5.
class PlaceSetTest : public ::testing::Test {
protected:
    // Set b (s = 2): runs in slots 4, 5, 6 from 1705, six rows; ratios in 19 and 20;
    // trends of runs 1 and 3 in 53 and 55.
    void SetUp() override {
        detdata::reset_store();
        const double run1[] = {1.0, 1.2, 0.9, 1.1, 1.3, 0.8};
        // The divisor of both ratios. It holds a value exactly on the 0.0001 limit, one just above
        // it and a zero, so a changed comparison shows up in one of these rows.
        const double run2[] = {1.0, 0.0001, 0.00011, 1.0, 0.5, 0.0};
        const double run3[] = {1.0, 0.7, 0.00012, 0.95, 0.4, 0.6};
        const double trend1[] = {0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
        const double trend3[] = {2.0, 1.8, 1.6, 1.4, 1.2, 1.0};
        for (int slot : {4, 5, 6, 53, 55}) {
            dd.cfy(slot) = 1705;
            dd.cyr(slot) = 6;
            dd.cly(slot) = 1710;
        }
        for (int r = 1; r <= 6; ++r) {
            dd.crn(r, 4) = run1[r - 1];
            dd.crn(r, 5) = run2[r - 1];
            dd.crn(r, 6) = run3[r - 1];
            dd.crn(r, 53) = trend1[r - 1];
            dd.crn(r, 55) = trend3[r - 1];
            // Only run 1 gets counts, so the counts expected beside the ratios must come from this
            // slot. They are 11 to 16, different in each row, which exposes a shift.
            dd.num(r, 4) = 10 + r;
        }
        // An earlier figure's rows.
        dd.crn(1, 19) = 5.0;
        // The old values lie before the set's rows, after them and far down the axis, where
        // place_set has to clear and not just overwrite.
        dd.num(1, 19) = 7;
        dd.crn(15, 20) = 3.0;
        dd.crn(20, 53) = 4.0;
        dd.num(600, 19) = 9;
    }
};

// Places the set on a long axis without slopes. Each row checks the ratios run 1 / run 2 and run 3
// / run 2, the count and the flag. The count is kept even where no ratio exists: axis row 7 has
// count 12 but ratio 0 and flag 0.
TEST_F(PlaceSetTest, RatiosWhereTheMiddleRunPassesTheLeastValueAndZeroElsewhere) {
    figures::place_set(2, CommonAxis{1700, 700}, false);
    EXPECT_EQ(dd.cfy(19), 1700);
    EXPECT_EQ(dd.cyr(19), 700);
    // The last year is 1700 + 700 - 1 = 2399.
    EXPECT_EQ(dd.cly(20), 2399);
    EXPECT_EQ(dd.num(600, 19), 0);  // counts are cleared over the whole axis
    struct Row {
        int axis_row;
        double inc, dec;
        int count, flagged;
    };
    const Row rows[] = {
        {1, 0.0, 0.0, 0, 0},
        {5, 0.0, 0.0, 0, 0},
        {6, 1.0, 1.0, 11, 1},
        {7, 0.0, 0.0, 12, 0},  // middle run exactly 0.0001
        {8, 0.9 / 0.00011, 0.00012 / 0.00011, 13, 1},
        {9, 1.1, 0.95, 14, 1},
        {10, 2.6, 0.8, 15, 1},
        {11, 0.0, 0.0, 16, 0},  // middle run 0
        {12, 0.0, 0.0, 0, 0},
        {15, 0.0, 0.0, 0, 0},
    };
    for (const Row& r : rows) {
        // The tolerance grows with the value, since row 8 divides by 0.00011 and reaches about
        // 8182, where an absolute 1e-12 would be finer than double rounding allows.
        EXPECT_NEAR(dd.crn(r.axis_row, 19), r.inc, 1e-12 * std::max(1.0, r.inc)) << r.axis_row;
        EXPECT_NEAR(dd.crn(r.axis_row, 20), r.dec, 1e-12) << r.axis_row;
        EXPECT_EQ(dd.num(r.axis_row, 19), r.count) << r.axis_row;
        EXPECT_EQ(dd.okc(r.axis_row, 19), r.flagged) << r.axis_row;
        EXPECT_EQ(dd.okc(r.axis_row, 20), r.flagged) << r.axis_row;
    }
    // Without slopes the trends stay as they were.
    EXPECT_EQ(dd.crn(1, 53), 0.5);
    // The planted 4.0 is still there: with the last argument false, place_set neither moves nor
    // clears the trend slots.
    EXPECT_EQ(dd.crn(20, 53), 4.0);
}

// With the last argument true the trends move to the axis and are divided by their own value at
// the row where their ratio first leaves 1. Run 1's trend is divided by its value on axis row 8,
// which is 0.7, and run 3's by its value on axis row 9, which is 1.4.
TEST_F(PlaceSetTest, TrendsAreOneWhereTheirObservedRatioFirstLeavesOne) {
    figures::place_set(2, CommonAxis{1700, 20}, true);
    // Increase ratio: row 6 is 1.0, row 7 has no ratio, row 8 is the first above 1.
    // Decrease ratio: row 7's 0 is no ratio, row 8 is above 1, row 9 the first below.
    const double trend1[] = {0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
    const double trend3[] = {2.0, 1.8, 1.6, 1.4, 1.2, 1.0};
    for (int a = 1; a <= 20; ++a) {
        const bool in = a >= 6 && a <= 11;
        // Outside rows 6 to 11 the trend must be 0, which includes row 20 with its planted 4.0.
        EXPECT_NEAR(dd.crn(a, 53), in ? trend1[a - 6] / 0.7 : 0.0, 1e-15) << a;
        EXPECT_NEAR(dd.crn(a, 55), in ? trend3[a - 6] / 1.4 : 0.0, 1e-15) << a;
    }
    EXPECT_EQ(dd.crn(8, 53), 1.0);
    EXPECT_EQ(dd.crn(9, 55), 1.0);
    EXPECT_EQ(dd.cfy(53), 1700);
    EXPECT_EQ(dd.cyr(55), 20);
}

// When no row qualifies there is no value to divide by, so the trends are moved to the axis but
// keep their scale. The rows without a ratio hold 0 and must not count as a decrease below 1.
TEST_F(PlaceSetTest, ATrendWhoseRatioNeverLeavesOneStaysAsBuilt) {
    for (int r = 1; r <= 6; ++r) {
        // Both runs are made multiples of the middle run, which fixes the ratios at 0.5 and 2 in
        // the rows that have one.
        dd.crn(r, 4) = 0.5 * dd.crn(r, 5);  // increase ratio at most 0.5
        dd.crn(r, 6) = 2.0 * dd.crn(r, 5);  // decrease ratio at least 2
    }
    figures::place_set(2, CommonAxis{1700, 20}, true);
    const double trend1[] = {0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
    const double trend3[] = {2.0, 1.8, 1.6, 1.4, 1.2, 1.0};
    for (int r = 1; r <= 6; ++r) {
        EXPECT_EQ(dd.crn(5 + r, 53), trend1[r - 1]);
        EXPECT_EQ(dd.crn(5 + r, 55), trend3[r - 1]);
    }
}

// The axis starts inside the set, so the shift is negative: axis row 1 is set row 3 and axis row 3
// is set row 5. Set rows 1, 2 and 6 have no place and must not be written outside the axis.
TEST_F(PlaceSetTest, RowsOfASetBeforeOrAfterTheAxisAreLeftOut) {
    figures::place_set(2, CommonAxis{1707, 3}, true);  // the axis holds 1707 to 1709
    EXPECT_EQ(dd.num(1, 19), 13);
    EXPECT_EQ(dd.num(3, 19), 15);
    EXPECT_EQ(dd.num(4, 19), 0);
    EXPECT_NEAR(dd.crn(2, 19), 1.1, 1e-12);
    EXPECT_NEAR(dd.crn(3, 20), 0.8, 1e-12);
    // Run 1's trend has its first ratio above 1 on axis row 1 (1707).
    EXPECT_EQ(dd.crn(1, 53), 1.0);
    // Set row 5 of the trend is 0.9, divided by the 0.7 that stands on 1707.
    EXPECT_NEAR(dd.crn(3, 53), 0.9 / 0.7, 1e-15);
}

// The axis runs from the smallest first year to the largest last year, which may come from
// different sets. In the second case set a starts in 1500 and set c ends in 1704 + 300 - 1 = 2003,
// giving 2003 - 1500 + 1 = 504 rows.
TEST(CommonAxisTest, FromTheEarliestFirstYearToTheLatestLastYearOfTheSets) {
    struct Span {
        int first, rows;
    };
    struct Case {
        Span set[5];
        CommonAxis axis;
    };
    const Case cases[] = {
        // Set e starts first and ends last, as in the study.
        {{{1704, 287}, {1704, 287}, {1704, 287}, {1620, 371}, {1550, 441}}, {1550, 441}},
        // Set a starts before set e; set c ends after it.
        {{{1500, 400}, {1704, 287}, {1704, 300}, {1620, 371}, {1550, 441}}, {1500, 504}},
        // An empty set takes no part.
        {{{1704, 287}, {0, 0}, {1704, 287}, {1620, 371}, {1550, 441}}, {1550, 441}},
        {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, {0, 0}},
    };
    for (const Case& c : cases) {
        detdata::reset_store();
        for (int s = 1; s <= 5; ++s) {
            // Only the first run of each set gets a span, so the axis has to be derived from these
            // slots.
            const int p = figures::run_slot(s, 1);
            dd.cfy(p) = c.set[s - 1].first;
            dd.cyr(p) = c.set[s - 1].rows;
            // An empty set has first year 0 and no usable last year. Taken into the minimum, its 0
            // would pull the axis start far before the real sets.
            dd.cly(p) = c.set[s - 1].rows > 0 ? c.set[s - 1].first + c.set[s - 1].rows - 1 : INT_MIN;
        }
        const CommonAxis a = figures::common_axis();
        EXPECT_EQ(a.first, c.axis.first);
        EXPECT_EQ(a.rows, c.axis.rows);
    }
}

// Writes five generated tree sets under the file names the figure reads, and can repeat a single
// engine run outside the figure, so that the figure's ratios are compared with independently made
// runs.
class AgesTest : public figtest::StudyFolderTest {
protected:
    static constexpr const char* files[5] = {"finn150.raw", "finn200.raw", "finn250.raw", "finn300.raw", "finn350.raw"};
    void write_sets() {
        // Later sets start earlier: their trees are longer.
        for (int s = 1; s <= 5; ++s) {
            figtest::TreeSet t;
            t.series = 10;
            // Ring counts grow from 100 to 140 in the first set to 260 to 300 in the fifth, while
            // the end years stay in the same range.
            t.min_rings = 60 + 40 * s;
            t.max_rings = 100 + 40 * s;
            t.last_year = 1990;
            t.last_spread = 20;
            t.seed = static_cast<std::uint32_t>(11 * s);
            write_data_set(files[s - 1], t);
        }
    }
    // Signal-free RCS of a fresh load of set s with the rings changed as `alter`
    // does, into `slot`.
    template <class Alter>
    static void engine_run(int s, int slot, Alter&& alter) {
        // Each run starts from default settings and a newly read file. The widths are altered
        // between reading and detrending, so changes never build up from one run to the next, and
        // dd.cf has to name the target slot before detrend is called.
        shell::det_default();
        dd.idt = -2;
        dd.nc = 0;
        stand::read_rft(std::string("../../raw/rcs/") + files[s - 1]);
        alter();
        dd.cf = slot;
        stand::detrend();
    }
    static void step(double factor) {
        for (int t = 1; t <= dd.nc; ++t) {
            // A tree that begins after 1920 is scaled from its first ring. One whose last year is
            // not later than the start is left alone, so a tree ending in 1920 itself keeps its
            // width.
            const int s = std::max(1920, dd.fy(t));
            if (s >= dd.ly(t)) continue;
            for (int y = s; y <= dd.ly(t); ++y) dd.x(dd.ad(t) + y - dd.fy(t)) *= factor;
        }
    }
};

// Compares set c in full with engine runs made here, then checks the trace and the column file
// line by line. The figure's results are copied first because the later runs and reads work in the
// same store.
TEST_F(AgesTest, StepsTraceRatiosAndColumnFile) {
    write_sets();
    figures::r1fig09(1);
    EXPECT_EQ(dd.cf, 15);
    const int first = dd.cfy(13);
    // Makes sure that set e alone gives the axis its first year, which the offset of set c below
    // depends on.
    for (int s = 1; s <= 4; ++s) ASSERT_GT(dd.cfy(figures::run_slot(s, 1)), first) << s;
    int last = INT_MIN;
    for (int s = 1; s <= 5; ++s) last = std::max(last, dd.cly(figures::run_slot(s, 1)));
    const int rows = last - first + 1;
    ASSERT_EQ(dd.cyr(16), rows);
    std::vector<std::vector<double>> ratio(2);
    std::vector<int> counts(dd.num.col(22), dd.num.col(22) + rows);
    ratio[0].assign(dd.crn.col(22), dd.crn.col(22) + rows);  // set c
    ratio[1].assign(dd.crn.col(23), dd.crn.col(23) + rows);
    for (int s = 1; s <= 5; ++s) EXPECT_EQ(dd.cnam(s).trim(), std::string("../../raw/rcs/") + files[s - 1]);

    figures::r1fig09d(1);
    const auto lines = figtest::read_lines("R1fig9.col");
    const auto trace = figtest::read_lines("zzz.prn");

    // Set c's three runs again.
    engine_run(3, 101, [] { step(1.0); });
    // This is the divisor of both ratios. Relative to the 0.7 step, the run with 1.0 is the
    // increase and the run with 0.4 the decrease.
    engine_run(3, 102, [] { step(0.7); });
    engine_run(3, 103, [] { step(0.4); });
    // The number of axis rows before set c begins. It must be above zero, or a figure that ignored
    // the shift would pass as well.
    const int d = dd.cfy(101) - first;
    ASSERT_GT(d, 0);
    for (int a = 1; a <= rows; ++a) {
        const int r = a - d;
        const bool in = r >= 1 && r <= dd.cyr(101);
        const double mid = in ? dd.crn(r, 102) : 0.0;
        // The same limit as in place_set; without a usable divisor the expected ratio is 0, while
        // the count is still expected.
        const bool has = in && mid > 0.0001;
        ASSERT_EQ(counts[static_cast<std::size_t>(a - 1)], in ? dd.num(r, 101) : 0) << a;
        ASSERT_NEAR(ratio[0][static_cast<std::size_t>(a - 1)], has ? dd.crn(r, 101) / mid : 0.0, 1e-12) << a;
        ASSERT_NEAR(ratio[1][static_cast<std::size_t>(a - 1)], has ? dd.crn(r, 103) / mid : 0.0, 1e-12) << a;
    }

    ASSERT_EQ(trace.size(), 6u);
    EXPECT_EQ(trace[0], " Trees  From    To   min   max range");
    for (int s = 1; s <= 5; ++s) {
        dd.nc = 0;
        stand::read_rft(std::string("../../raw/rcs/") + files[s - 1]);
        int fy_lo = INT_MAX, fy_hi = INT_MIN, yr_lo = INT_MAX, yr_hi = INT_MIN;
        for (int i = 1; i <= dd.nc; ++i) {
            fy_lo = std::min(fy_lo, dd.fy(i));
            fy_hi = std::max(fy_hi, dd.fy(i));
            yr_lo = std::min(yr_lo, dd.yr(i));
            yr_hi = std::max(yr_hi, dd.yr(i));
        }
        char buf[64];
        // Six fields of width 6: number of trees, earliest and latest first year, shortest and
        // longest series, and the range counted with both ends. Lengths from 100 to 140 would give
        // 41.
        std::snprintf(buf, sizeof buf, "%6d%6d%6d%6d%6d%6d", dd.nc, fy_lo, fy_hi, yr_lo, yr_hi, yr_hi - yr_lo + 1);
        EXPECT_EQ(trace[static_cast<std::size_t>(s)], buf);
    }

    // The years in the titles are fixed text and do not follow the generated sets.
    const char* titles[] = {"a) Trees Start 1704 to 1946", "b) Trees Start 1704 to 1886", "c) Trees Start 1704 to 1774",
                            "d) Trees Start 1620 to 1774", "e) Trees Start 1550 to 1774"};
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(5 + 1 + 16 + rows));
    // The titles are 27 characters long and padded with blanks to 100.
    for (int s = 0; s < 5; ++s) EXPECT_EQ(lines[static_cast<std::size_t>(s)], titles[s] + std::string(73, ' '));
    EXPECT_EQ(lines[5], "Artificial trees");
    const std::vector<std::string> head = {
        "Column   1 = Calendar year",    "Column   2 = Count a)",         "Column   3 = Count b)",
        "Column   4 = Count c)",         "Column   5 = Count d)",         "Column   6 = Count e)",
        "Column   7 = Increase/none a)", "Column   8 = Decrease/none a)", "Column   9 = Increase/none b)",
        "Column  10 = Decrease/none b)", "Column  11 = Increase/none c)", "Column  12 = Decrease/none c)",
        "Column  13 = Increase/none d)", "Column  14 = Decrease/none d)", "Column  15 = Increase/none e)",
        "Column  16 = Decrease/none e)"};
    for (std::size_t h = 0; h < head.size(); ++h) EXPECT_EQ(lines[6 + h], head[h]);
    for (int a = 1; a <= rows; ++a) {
        // The 22 heading lines take indices 0 to 21, so axis row 1 is at index 22.
        const std::string& l = lines[static_cast<std::size_t>(21 + a)];
        // Six integers of width 4 and ten reals of width 7: 24 + 70 = 94.
        ASSERT_EQ(l.size(), 94u) << l;
        std::vector<int> ints(6);
        std::vector<double> reals(10);
        ASSERT_EQ(rcs::read_record(l, "(6I4,10F7.3)", std::span<int>(ints), std::span<double>(reals)), rcs::ios_ok);
        EXPECT_EQ(ints[0], first + a - 1);
        EXPECT_EQ(ints[3], counts[static_cast<std::size_t>(a - 1)]);
        // Set c is the third pair of ratios, hence indices 4 and 5. Three decimals allow a
        // rounding error of half a thousandth.
        EXPECT_NEAR(reals[4], ratio[0][static_cast<std::size_t>(a - 1)], 0.0005 + 1e-12);
        EXPECT_NEAR(reals[5], ratio[1][static_cast<std::size_t>(a - 1)], 0.0005 + 1e-12);
    }
}

// Finds from the stored ratios where each one leaves 1, rebuilds both trends from the slope
// formula and compares them over the whole set. It then checks that the last trend pair reaches
// the column file.
TEST_F(AgesTest, SlopesTrendsAreOneWhereTheRatiosLeaveOne) {
    write_sets();
    figures::r1fig09(2);
    figures::r1fig09d(2);
    const int rows = dd.cyr(16);
    for (int s = 1; s <= 5; ++s) {
        const int p = figures::run_slot(s, 1);
        const int n = dd.cyr(p), h = n / 2;
        const int d = dd.cfy(p) - dd.cfy(16);
        const int inc = figures::increase_slot(s), dec = figures::decrease_slot(s);
        int q = 0, q3 = 0;
        for (int a = d + 1; a <= d + n; ++a) {
            if (q == 0 && dd.crn(a, inc) > 1.0) q = a;
            // The flag is needed here because a row without a ratio holds 0, which is below 1. The
            // increase search needs no flag, as 0 is never above 1.
            if (q3 == 0 && dd.okc(a, dec) != 0 && dd.crn(a, dec) < 1.0) q3 = a;
        }
        ASSERT_GT(q, 0) << s;
        ASSERT_GT(q3, 0) << s;
        // The built trends 1 + g (r - 1 - h), divided by their value at q.
        for (int r = 1; r <= n; ++r) {
            // q is an axis row, so d is taken off to get back to the set's own row before the
            // formula is applied.
            const double up = (1.0 + 0.001 * (r - 1 - h)) / (1.0 + 0.001 * (q - d - 1 - h));
            const double down = (1.0 - 0.001 * (r - 1 - h)) / (1.0 - 0.001 * (q3 - d - 1 - h));
            ASSERT_NEAR(dd.crn(d + r, figures::trend_slot(p)), up, 1e-12) << s << " " << r;
            ASSERT_NEAR(dd.crn(d + r, figures::trend_slot(p + 2)), down, 1e-12) << s << " " << r;
        }
        EXPECT_DOUBLE_EQ(dd.crn(q, figures::trend_slot(p)), 1.0);
        EXPECT_DOUBLE_EQ(dd.crn(q3, figures::trend_slot(p + 2)), 1.0);
    }
    const auto lines = figtest::read_lines("R1sm12.col");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(5 + 1 + 26 + rows));
    EXPECT_EQ(lines[21], "Column  16 = Decrease/none e)");
    EXPECT_EQ(lines[22], "Column  17 = Expected increase/none a)");
    EXPECT_EQ(lines[23], "Column  18 = Expected decrease/none a)");
    EXPECT_EQ(lines[30], "Column  25 = Expected increase/none e)");
    EXPECT_EQ(lines[31], "Column  26 = Expected decrease/none e)");
    for (int a = 1; a <= rows; ++a) {
        const std::string& l = lines[static_cast<std::size_t>(31 + a)];
        // Six integers of width 4 and twenty reals of width 7: 24 + 140 = 164.
        ASSERT_EQ(l.size(), 164u) << l;
        std::vector<int> ints(6);
        std::vector<double> reals(20);
        ASSERT_EQ(rcs::read_record(l, "(6I4,20F7.3)", std::span<int>(ints), std::span<double>(reals)), rcs::ios_ok);
        // The last two columns belong to set e, whose trends for runs 1 and 3 are in slots 62 and
        // 64.
        EXPECT_NEAR(reals[18], dd.crn(a, 62), 0.0005 + 1e-12);
        EXPECT_NEAR(reals[19], dd.crn(a, 64), 0.0005 + 1e-12);
    }
}

// Each slope run scales the widths as loaded, not those of the run before it.
TEST_F(AgesTest, SlopeRatiosAreThoseOfFreshLoadsEachWithItsOwnSlope) {
    write_sets();
    figures::r1fig09(2);
    const int rows = dd.cyr(16), first = dd.cfy(16);
    // Copied because the engine runs below work in the same store.
    const std::vector<double> inc(dd.crn.col(25), dd.crn.col(25) + rows);  // set d
    const std::vector<double> dec(dd.crn.col(26), dd.crn.col(26) + rows);

    // Builds the slope from the ring years alone, without the figure's code. The factor is 1 in
    // the year lo + h: a span of 291 years from 1700 has h = 145 and its 1 in 1845.
    const auto slope = [](double g) {
        return [g] {
            int lo = INT_MAX, hi = INT_MIN;
            for (int t = 1; t <= dd.nc; ++t) {
                lo = std::min(lo, dd.fy(t));
                hi = std::max(hi, dd.ly(t));
            }
            const int h = (hi - lo + 1) / 2;
            for (int t = 1; t <= dd.nc; ++t)
                for (int y = dd.fy(t); y <= dd.ly(t); ++y) dd.x(dd.ad(t) + y - dd.fy(t)) *= 1.0 + g * (y - lo - h);
        };
    };
    engine_run(4, 101, slope(0.001));
    // A slope of 0 multiplies by 1, so the divisor comes from the widths as read.
    engine_run(4, 102, slope(0.0));
    engine_run(4, 103, slope(-0.001));
    const int d = dd.cfy(101) - first;
    ASSERT_GT(d, 0);
    for (int r = 1; r <= dd.cyr(101); ++r) {
        const double mid = dd.crn(r, 102);
        // Stops at a row that would have no ratio, so the two comparisons below cover every row of
        // the set.
        ASSERT_GT(mid, 0.0001) << r;
        const auto a = static_cast<std::size_t>(d + r - 1);
        ASSERT_NEAR(inc[a], dd.crn(r, 101) / mid, 1e-12) << r;
        ASSERT_NEAR(dec[a], dd.crn(r, 103) / mid, 1e-12) << r;
    }
}

// A redraw without a new computation and a full second run must both give the same bytes. The
// equal trace also shows that a rerun replaces zzz.prn and does not append to it.
TEST_F(AgesTest, RerunsAndRedrawsWriteTheSameFiles) {
    write_sets();
    for (int v : {1, 2}) {
        const std::string name = v == 1 ? "R1fig9.col" : "R1sm12.col";
        figures::r1fig09(v);
        figures::r1fig09d(v);
        const std::string col = figtest::read_whole(name), trace = figtest::read_whole("zzz.prn");
        figures::r1fig09d(v);  // "Save this plot" draws it again
        EXPECT_EQ(figtest::read_whole(name), col) << v;
        figures::r1fig09(v);
        figures::r1fig09d(v);
        EXPECT_EQ(figtest::read_whole(name), col) << v;
        EXPECT_EQ(figtest::read_whole("zzz.prn"), trace) << v;
    }
}

TEST_F(AgesTest, AMissingSetStopsTheProgramAfterTheReadersMessage) {
    write_sets();
    std::filesystem::remove(data("finn250.raw"));
    // Queued beforehand so that the reader's wait for a key can end; the empty queue checked below
    // shows that the event was used.
    hl::push_event(100, 100, 5);
    EXPECT_THROW(figures::r1fig09(1), rcs::ProgramStop);
    EXPECT_NE(figtest::drawn_text("'../../raw/rcs/finn250.raw' - Does not exist - hit key to continue"), nullptr);
    EXPECT_EQ(hl::pending_events(), 0u);
    EXPECT_EQ(figtest::read_lines("zzz.prn").size(), 3u);  // the heading and sets a and b
}

// Fills the slots by hand and calls only the draw routine, so each expected position follows from
// a constant level. The levels differ between sets, which ties each line to its own panel.
class AgesDrawTest : public figtest::StudyFolderTest {
protected:
    // The axis 1600 to 1999; run 3 of each set from its first year to 1999 (set b
    // only its last two years); increase ratio of set s at 1 + 0.02 s, decrease at
    // 0.9 - 0.02 s, trends at 0.8 and 1.2.
    void SetUp() override {
        figtest::StudyFolderTest::SetUp();
        const int first[] = {1800, 1998, 1700, 1650, 1600};
        for (int s = 1; s <= 5; ++s) {
            const int inc = figures::increase_slot(s), dec = figures::decrease_slot(s);
            for (int slot : {inc, dec}) {
                dd.cfy(slot) = 1600;
                dd.cyr(slot) = 400;
                dd.cly(slot) = 1999;
            }
            const int r3 = figures::run_slot(s, 3);
            dd.cfy(r3) = first[s - 1];
            dd.cly(r3) = 1999;
            // Run 3 ends in 1999 in each set, so set b starting in 1998 has just 2 rows.
            dd.cyr(r3) = 2000 - first[s - 1];
            for (int a = 1; a <= 400; ++a) {
                dd.crn(a, inc) = 1.0 + 0.02 * s;
                dd.crn(a, dec) = 0.9 - 0.02 * s;
                dd.num(a, inc) = a + 1600 >= first[s - 1] ? 10 : 0;
                dd.crn(a, figures::trend_slot(figures::run_slot(s, 1))) = 0.8;
                dd.crn(a, figures::trend_slot(r3)) = 1.2;
            }
        }
        dd.cnam(26) = "Step Decrease/No Step";
        dd.cnam(27) = "Step Increase/No Step";
        const char* titles[] = {"a) A", "b) B", "c) C", "d) D", "e) E"};
        for (int s = 1; s <= 5; ++s) dd.cnam(20 + s) = titles[s - 1];
    }
    // The 400 years have 399 steps across x 200 to 2000, so 1600 is at 200 and 1999 at 2000.
    static double page_x(int year) { return 200.0 + (year - 1600) * 1800.0 / 399.0; }
    // The polylines of a colour at a level on panel s (y range low to high).
    static std::vector<const plotkit::Primitive*> lines(int colour, int s, double value, double low = 0.6,
                                                        double high = 1.3) {
        // Panels are 300 high with a gap of 10, the first one starting at y 140.
        const int top = 140 + 310 * (s - 1);
        // Page y grows downwards. On panel 1 the level 1.02 in the range 0.6 to 1.3 lies at 440 -
        // 0.42 / 0.7 * 300 = 260.
        const double y = top + 300 - (value - low) / (high - low) * 300.0;
        std::vector<const plotkit::Primitive*> out;
        for (const auto& p : hl::display_list())
            if (p.kind == plotkit::Kind::Polyline && p.colour == colour && std::fabs(p.points.front().y - y) < 1e-6)
                out.push_back(&p);
        return out;
    }
};

// Curves start at run 3's first year in sets a to c, but three years later in sets d and e: 1650
// becomes 1653 and 1600 becomes 1603.
TEST_F(AgesDrawTest, FivePanelsOverTheRunThreeSpans) {
    figures::r1fig09d(1);
    struct Expect {
        int from_year;
        std::size_t dashes;
    };
    // Dashes start every fifth row while the start is at most L - 2.
    const Expect expect[] = {{1800, 40}, {1998, 0}, {1700, 60}, {1653, 69}, {1603, 79}};
    // The dash counts follow from the start row. Set a starts on row 201 and may begin dashes up
    // to row 398, which gives rows 201, 206, ... 396, or 40 dashes. Set b starts on row 399 and
    // gets none, though its increase line is still drawn.
    for (int s = 1; s <= 5; ++s) {
        const auto inc = lines(12, s, 1.0 + 0.02 * s);
        ASSERT_EQ(inc.size(), 1u) << s;
        EXPECT_NEAR(inc[0]->points.front().x, page_x(expect[s - 1].from_year), 1e-6) << s;
        EXPECT_NEAR(inc[0]->points.back().x, 2000.0, 1e-6) << s;
        const auto dec = lines(9, s, 0.9 - 0.02 * s);
        EXPECT_EQ(dec.size(), expect[s - 1].dashes) << s;
        // Each dash joins three rows out of five, which leaves the gap before the next start.
        for (const auto* p : dec) EXPECT_EQ(p->points.size(), 3u);
        if (!dec.empty()) {
            EXPECT_NEAR(dec[0]->points.front().x, page_x(expect[s - 1].from_year), 1e-6);
        }
        EXPECT_TRUE(lines(11, s, 0.8).empty());  // no trends in the step variant
        EXPECT_NE(figtest::drawn_text_at(std::string(dd.cnam(20 + s).trim()), 220, 140 + 310 * (s - 1) + 20), nullptr)
            << s;
    }
    EXPECT_NE(figtest::drawn_text_at("Step Decrease/No Step", 950, 100), nullptr);
    EXPECT_NE(figtest::drawn_text_at("Step Increase/No Step", 250, 100), nullptr);
    EXPECT_EQ(figtest::drawn_text("Expected Trend"), nullptr);
    int areas = 0;
    for (const auto& p : hl::display_list())
        if (p.kind == plotkit::Kind::Filled && p.points.size() == 402) ++areas;
    EXPECT_EQ(areas, 5);
    for (const char* t : {"Ratio", "Calendar Year", "1700", "1900"}) EXPECT_NE(figtest::drawn_text(t), nullptr) << t;
    const auto st = hl::settings();
    EXPECT_EQ(st.x.ticks, 10);
    EXPECT_TRUE(st.x.labels);
    EXPECT_EQ(st.x.title, "Calendar Year");
    EXPECT_EQ(figtest::lines_of(figtest::read_whole("R1fig9.col")).size(), 5u + 1u + 16u + 400u);
}

// The slope variant uses the y range 0.7 to 1.39, so the levels are looked up with these limits in
// place of the defaults. Each panel must show exactly one line for each of its two trends.
TEST_F(AgesDrawTest, TheSlopeVariantAddsTheExpectedTrends) {
    figures::r1fig09d(2);
    for (int s = 1; s <= 5; ++s) {
        EXPECT_EQ(lines(11, s, 0.8, 0.7, 1.39).size(), 1u) << s;
        EXPECT_EQ(lines(11, s, 1.2, 0.7, 1.39).size(), 1u) << s;
    }
    EXPECT_NE(figtest::drawn_text_at("Expected Trend", 1650, 100), nullptr);
    // Ten more column headings than in the step variant, two expected trends for each of the five
    // sets.
    EXPECT_EQ(figtest::lines_of(figtest::read_whole("R1sm12.col")).size(), 5u + 1u + 26u + 400u);
}

}  // namespace
