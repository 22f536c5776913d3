// The step and slope experiments on generated data sets written under a temporary
// "raw/rcs/": the ring alterations, the runs against independent reproductions, the
// trends, the trace file, the column files of both views and their replays.
#include "figures/step_experiments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "engine/pipeline.h"
#include "engine/ring_input.h"
#include "engine/splines.h"
#include "figures/install.h"
#include "figures/r1fig02d.h"
#include "figures/r1fig03d.h"
#include "plotkit/headless.h"
#include "shell/dispatcher.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "support/file_status.h"
#include "support/records.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;
using detdata::dd;

namespace {

using figtest::lines_of;

// A small data set: 14 series of 60 to 140 rings ending between 1850 and 1990.
figtest::TreeSet small_set() {
    // The last ring years spread over the 140 years up to 1990, while ring counts go up to 140.
    // Some series therefore end well before the step years 1880 and 1920 and others run past them,
    // so both the scaled and the untouched case occur in one data set.
    figtest::TreeSet t;
    t.series = 14;
    t.min_rings = 60;
    t.max_rings = 140;
    t.last_spread = 140;
    return t;
}

// Eight series of 40 to 80 rings, for the tests that run many entries.
figtest::TreeSet tiny_set() {
    figtest::TreeSet t = small_set();
    t.series = 8;
    t.min_rings = 40;
    t.max_rings = 80;
    return t;
}

// A copy of one chronology slot, detached from the store: the values, the ring counts behind them,
// the first and last year and the number of rows. The store is global and a later load or
// standardisation writes over its slots, so a result that is to be compared afterwards has to be
// held here first.
struct Chronology {
    std::vector<double> crn;
    std::vector<int> num;
    int cfy = 0, cly = 0, cyr = 0;
};

// Copies exactly cyr(s) rows, so rows left further down the column by a longer chronology don't
// enter the comparison. A slot with cyr 0 gives two empty vectors. Row r of the store, counted
// from 1, becomes index r - 1 here.
Chronology slot_copy(int s) {
    Chronology c;
    c.cfy = dd.cfy(s);
    c.cly = dd.cly(s);
    c.cyr = dd.cyr(s);
    c.crn.assign(dd.crn.col(s), dd.crn.col(s) + c.cyr);
    c.num.assign(dd.num.col(s), dd.num.col(s) + c.cyr);
    return c;
}

// Compares bit for bit, without a tolerance: both sides must come from the same arithmetic in the
// same order. The row count is asserted before the loop because the loop indexes b with a's
// length. A fatal failure leaves this helper but not the test that called it, so the remaining
// comparisons of that test still run.
void expect_same(const Chronology& a, const Chronology& b, const std::string& what) {
    EXPECT_EQ(a.cfy, b.cfy) << what;
    EXPECT_EQ(a.cly, b.cly) << what;
    ASSERT_EQ(a.cyr, b.cyr) << what;
    for (std::size_t r = 0; r < a.crn.size(); ++r) {
        ASSERT_EQ(a.crn[r], b.crn[r]) << what << " row " << r + 1;
        ASSERT_EQ(a.num[r], b.num[r]) << what << " row " << r + 1;
    }
}

// Fixture for the tests that load files. The workspace member is built before SetUp, which then
// empties the global store and opens the headless screen, so nothing computed by an earlier test
// is still there. Data files go to the workspace's data folder, while results are read by bare
// name from the working folder.
class StepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test writes or deletes
        // files when the workspace could not be set up.
        ASSERT_TRUE(dir_.ok());
        detdata::reset_store();
        testkit::open_headless_screen();
    }
    void TearDown() override { hl::reset(); }
    const fs::path& data() const { return dir_.folders().data; }
    void write(const std::string& name, const figtest::TreeSet& t) { figtest::write_tree_set(data() / name, t); }
    // Writes the same trees under all seven names, so the experiments differ by what they do to
    // the rings and not by their data. A test can then run any of them without knowing which file
    // it loads.
    void write_all(const figtest::TreeSet& t) {
        for (const char* n : {"yml-all.raw", "finnmrg.raw", "finn150.raw", "finn200.raw", "finn250.raw", "finn300.raw",
                              "finn350.raw"})
            write(n, t);
    }
    static std::string read(const std::string& name) { return figtest::read_whole(name); }

    // The data set loaded afresh, unaltered or altered by `alter`, then the three
    // standardisations of a run into slots 20 (plain), 21 (RCS) and 22 (signal-free),
    // with the signal-free run's age curve means in `curve`.
    static void reproduce(const std::string& path, const std::function<void()>& alter, std::vector<double>* curve = nullptr) {
        // The series count goes to zero before the read, so that the load starts afresh. The order
        // after it matters too: defaults are set before idt, sfo and cf are chosen, and the rings
        // are altered before the first detrend, so that all three standardisations see the altered
        // widths.
        dd.nc = 0;
        stand::read_rft(path);
        shell::det_default();
        alter();
        // The three calls differ in these settings: idt 0 gives the plain chronology, idt -2 with
        // sfo 1 the RCS one, and idt -2 with sfo 2 the signal-free one. cf names the slot that
        // receives the result and is moved on before each call. idt stays at -2 for the third.
        dd.idt = 0;
        dd.cf = 20;
        stand::detrend();
        dd.idt = -2;
        dd.sfo = 1;
        dd.cf = 21;
        stand::detrend();
        dd.sfo = 2;
        dd.cf = 22;
        stand::detrend();
        // Read after the last detrend, so that column 12 holds the means of the signal-free run
        // and not those of the RCS run before it. The copy has sly(12) values, index 0 being age
        // 1.
        if (curve != nullptr) curve->assign(dd.mval.col(12), dd.mval.col(12) + dd.sly(12));
    }

    figtest::StudyWorkspace dir_{"fig_steps_"};
};

// A hand-made store of series given by first year and ring count, widths 1..n.
void hand_store(const std::vector<std::pair<int, int>>& series) {
    // Packs the series end to end in the ring arrays, with positions counted from 1 and ad(t) the
    // position of a series' first ring. For {1700, 5} and {1850, 100} this gives ad(1) = 1, ly(1)
    // = 1704, ad(2) = 6, ly(2) = 1949 and, one past the last series, ad(3) = 106.
    detdata::reset_store();
    dd.nc = static_cast<int>(series.size());
    int p = 1;
    for (int t = 1; t <= dd.nc; ++t) {
        const auto [fy, n] = series[static_cast<std::size_t>(t - 1)];
        dd.fy(t) = fy;
        dd.ly(t) = fy + n - 1;
        dd.yr(t) = n;
        dd.ad(t) = p;
        for (int i = 0; i < n; ++i, ++p) {
            // The width depends on the position in the whole store, not on the ring's place in its
            // series: position 6 holds 1.1 in whichever series it lies. No two rings are equal, so
            // a change applied to a wrong position shows up.
            dd.x(p) = 0.5 + 0.1 * p;
            dd.xok(p) = 1;
        }
    }
    dd.ad(dd.nc + 1) = p;
}

TEST(RunRatioTest, NeutralOneWhereTheQuotientHasNoValue) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double num, den, ratio;
    };
    // A zero numerator is a proper quotient and stays 0. The neutral 1 stands in for division by
    // zero, for a quotient that overflows, as 1e300 / 1e-300 does, and for a NaN or infinite
    // numerator. Since 0.75 is exact in binary, the results can be compared without a tolerance.
    const Case cases[] = {{3.0, 4.0, 0.75}, {0.0, 2.0, 0.0},  {1.0, 0.0, 1.0},          {0.0, 0.0, 1.0},
                          {-2.0, 0.0, 1.0}, {1e300, 1e-300, 1.0}, {std::nan(""), 2.0, 1.0}, {inf, 2.0, 1.0}};
    for (const Case& c : cases) EXPECT_EQ(figures::run_ratio(c.num, c.den), c.ratio) << c.num << " / " << c.den;
}

TEST(ScaleRingsTest, RingsFromTheYearOnAreMultipliedWhenItLiesBeforeTheLastRing) {
    // (first year, rings) -> number of leading rings left as they were. The start is
    // the later of the year and the first year; a series whose last ring lies in its
    // start year keeps all its rings.
    struct Case {
        int fy, n, kept;
    };
    const Case cases[] = {
        {1850, 100, 70},  // 1850..1949: 1920 onwards scaled
        {1930, 20, 0},    // starts after the year: from its first ring
        {1919, 3, 1},     // 1919..1921: 1920 and 1921 scaled
        {1920, 2, 0},     // 1920..1921: both scaled
        {1925, 1, 1},     // a single ring after the year: its start is its last ring
        {1901, 20, 20},   // ends in the year itself: unchanged
        {1920, 1, 1},     // a single ring in the year: unchanged
        {1800, 50, 50},   // ends before the year: unchanged
        {1900, 20, 20},   // ends the year before
    };
    for (const Case& c : cases) {
        // The store is rebuilt for each case because the scaling changes the widths in place. The
        // first series covers 1700 to 1704 and guards against scaling that runs over a series'
        // start; the series under test begins at position 6.
        hand_store({{1700, 5}, {c.fy, c.n}});
        figures::scale_rings_from(1920, 0.4);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(dd.x(1 + i), 0.5 + 0.1 * (1 + i));  // the other series ends earlier
        for (int i = 0; i < c.n; ++i) {
            const int p = 6 + i;
            const double measured = 0.5 + 0.1 * p;
            // For the series from 1850 with 70 rings kept, i = 69 is 1919 and stays as measured,
            // and i = 70 is 1920, at position 76: measured 8.1, expected 0.4 * 8.1 = 3.24.
            EXPECT_DOUBLE_EQ(dd.x(p), i < c.kept ? measured : 0.4 * measured) << c.fy << " ring " << i + 1;
        }
    }
}

TEST(SlopeTrendTest, UnitPointAtHalfTheRowsAndTheSlopePerRow) {
    // Odd and even lengths are both tried because the halving rounds down, and lengths of 311 and
    // more show that the raw trend has its unit point at half its own length, whatever that is.
    for (int n : {9, 10, 311, 400}) {
        hand_store({{1800, n}});
        dd.cf = 1;
        // The first argument is the run, and run k writes its trend into slot 49 + k, here 52. The
        // return value is the number of years the series span, which the call also leaves as the
        // length of slot 1, the slot cf points to.
        EXPECT_EQ(figures::build_slope_trend(3, -0.001), n);
        EXPECT_EQ(dd.cyr(1), n);
        EXPECT_EQ(dd.cyr(52), n);
        EXPECT_EQ(dd.cfy(52), 1800);
        // Both branches equal n / 2 + 1 in integer arithmetic: 9 rows put the unit point at row 5
        // and 10 rows at row 6. With 10 rows and a slope of -0.001 the trend runs from 1.005 in
        // row 1 to 0.996 in row 10.
        const int unit = n % 2 == 0 ? n / 2 + 1 : (n - 1) / 2 + 1;
        EXPECT_EQ(dd.crn(unit, 52), 1.0) << n;
        for (int r = 1; r <= n; ++r) EXPECT_NEAR(dd.crn(r, 52), 1.0 - 0.001 * (r - unit), 1e-13) << n << " " << r;
    }
}

TEST(SlopeTrendTest, TheThreeWaysOfApplyingTheTrend) {
    const double s = 0.001;
    // Series 1 lies early in the span, series 2 late: 1800..1859 and 1900..1999.
    for (int variant = 1; variant <= 3; ++variant) {
        // The span 1800 to 1999 has 200 rows, so the trend is 1 in row 101, the year 1900. Series
        // 1 lies on factors 0.900 to 0.959, all below 1, and series 2 on 1.000 to 1.099. That is
        // why the third way raises the first series and lowers the second.
        hand_store({{1800, 60}, {1900, 100}});
        dd.cf = 1;
        const int n = figures::build_slope_trend(1, s);
        ASSERT_EQ(n, 200);
        // The widths have to be copied before the trend is applied, because it changes them in
        // place. The 160 values are the 60 and 100 rings of the two series. The vector counts from
        // 0 and the store from 1, hence the index p1 - 1 + i for the ring at p1 + i.
        std::vector<double> before(dd.x.data(), dd.x.data() + 160);
        figures::apply_slope_trend(50, variant);
        for (int t = 1; t <= 2; ++t) {
            const int p1 = dd.ad(t), rings = dd.yr(t);
            double sum = 0, weighted = 0;
            for (int i = 0; i < rings; ++i) {
                const int row = dd.fy(t) - 1800 + 1 + i;
                const double trend = 1.0 + s * (row - 1 - 100);
                sum += before[static_cast<std::size_t>(p1 - 1 + i)];
                // The series' total after the trend. With it, sum / weighted is the factor that
                // brings a trended series back to its measured total.
                weighted += before[static_cast<std::size_t>(p1 - 1 + i)] * trend;
            }
            double after = 0;
            for (int i = 0; i < rings; ++i) {
                const int row = dd.fy(t) - 1800 + 1 + i;
                const double trend = 1.0 + s * (row - 1 - 100);
                const double x0 = before[static_cast<std::size_t>(p1 - 1 + i)];
                // Way 1 multiplies each ring by the trend at its year. Way 2 does the same and
                // then rescales the series to its old total, so the slope within it stays but its
                // mean doesn't move. Way 3 applies that rescaling factor alone, so the series
                // keeps its shape and its level changes.
                const double want = variant == 1 ? x0 * trend : variant == 2 ? x0 * trend * sum / weighted : x0 * sum / weighted;
                EXPECT_NEAR(dd.x(p1 + i), want, 1e-12) << variant << " series " << t << " ring " << i;
                after += dd.x(p1 + i);
            }
            if (variant == 2) {
                EXPECT_NEAR(after, sum, 1e-9);
            }
            if (variant == 3) {  // lowers the late series, raises the early one
                EXPECT_NEAR(after, sum * sum / weighted, 1e-9);
                EXPECT_TRUE(t == 2 ? after < sum : after > sum) << t;
            }
        }
    }
}

TEST_F(StepTest, UnalteredRunsGiveIdenticalChronologiesAndRatiosOfOne) {
    write("finnmrg.raw", small_set());
    {
        // The inner block ends the life of the trace file before the checks begin. The last
        // argument of experiment_runs is the alteration for a run; one that does nothing makes all
        // three runs repeat the first, so any difference between them would come from state
        // carried from one run to the next.
        figures::OutputFile trace("zzz.prn");
        shell::det_default();
        dd.idt = -2;
        dd.cf = 1;
        figures::experiment_runs("../../raw/rcs/finnmrg.raw", trace, [](int) {});
        figures::fill_ratio_slots();
    }
    // cf has moved on to the last slot used by the runs: each run takes one slot for its RCS
    // chronology and one for its signal-free one, 2 and 3, then 4 and 5, then 6 and 7. The plain
    // chronologies lie in 1, 8 and 9.
    EXPECT_EQ(dd.cf, 7);
    for (int k = 2; k <= 3; ++k) {
        expect_same(slot_copy(figures::plain_slot(k)), slot_copy(1), "plain");
        expect_same(slot_copy(figures::rcs_slot(k)), slot_copy(2), "RCS");
        expect_same(slot_copy(figures::sf_slot(k)), slot_copy(3), "SF");
    }
    // Without this floor the loops below would pass on an empty or very short chronology.
    ASSERT_GT(dd.cyr(1), 100);
    for (int s = 36; s <= 39; ++s) {
        EXPECT_EQ(dd.cyr(s), dd.cyr(1));
        // Exact equality holds here: a finite non-zero value divided by itself is exactly 1, and
        // where the quotient has no value the neutral ratio is also 1.
        for (int r = 1; r <= dd.cyr(1); ++r) ASSERT_EQ(dd.crn(r, s), 1.0) << s << " " << r;
    }
}

// Factor 1.0 and slope 0 leave a run as measured: its slots equal the three
// standardisations of the unaltered data set.
TEST_F(StepTest, FactorOneAndSlopeZeroLeaveTheRunAsMeasured) {
    struct Case {
        const char* name;
        std::function<void()> compute;
        const char* file;
        int run;
        bool smoothed;
    };
    // The run named is the one whose alteration is neutral. The short step and the age classes use
    // factors 1.0, 0.7 and 0.4, so it is run 1; the long step uses 1.4, 1.0 and 0.6 and the slopes
    // +0.001, 0 and -0.001, so it is run 2.
    const Case cases[] = {
        {"short step, run 1", figures::r1fig03, "finnmrg.raw", 1, false},
        {"long step, run 2", figures::rcfig02, "yml-all.raw", 2, true},
        {"slope 1, run 2", [] { figures::rcfig05(1); }, "finnmrg.raw", 2, false},
        {"slope 2, run 2", [] { figures::rcfig05(2); }, "finnmrg.raw", 2, false},
        {"slope 3, run 2", [] { figures::rcfig05(3); }, "finnmrg.raw", 2, false},
        {"age class 300, run 1", [] { figures::rc_sm21(5); }, "finn300.raw", 1, false},
    };
    write_all(small_set());
    for (const Case& c : cases) {
        detdata::reset_store();
        c.compute();
        const int k = c.run;
        // All results are copied before reproduce is called, since it loads the data again and
        // standardises into the same store. The age curve of a chronology slot lies ten slots
        // further on, so run 2's signal-free chronology in slot 5 has its curve in slot 15.
        const Chronology plain = slot_copy(figures::plain_slot(k));
        const Chronology rcs = slot_copy(figures::rcs_slot(k));
        const Chronology sf = slot_copy(figures::sf_slot(k));
        const Chronology sf_curve = slot_copy(10 + figures::sf_slot(k));
        std::vector<double> curve;
        reproduce(std::string("../../raw/rcs/") + c.file, [] {}, &curve);
        // The long step leaves its chronologies smoothed, so the reproduction gets the same spline
        // of 50, written back over its own input, before the two are compared.
        if (c.smoothed)
            for (int s = 20; s <= 22; ++s) stand::splinet(dd.cyr(s), dd.crn.col(s), 50, dd.crn.col(s));
        expect_same(plain, slot_copy(20), std::string(c.name) + " plain");
        expect_same(rcs, slot_copy(21), std::string(c.name) + " RCS");
        expect_same(sf, slot_copy(22), std::string(c.name) + " SF");
        ASSERT_EQ(sf_curve.cyr, static_cast<int>(curve.size())) << c.name;
        for (std::size_t a = 0; a < curve.size(); ++a) ASSERT_EQ(sf_curve.crn[a], curve[a]) << c.name << " age " << a + 1;
    }
}

// The long step takes its ratios before it smooths the chronologies.
TEST_F(StepTest, LongStepRatiosComeFromTheUnsmoothedChronologies) {
    write("yml-all.raw", small_set());
    figures::rcfig02();
    // Slot 37 holds the RCS ratio of run 1 to run 2 and slot 38 the signal-free ratio of run 3 to
    // run 2. Both are copied first because the reproductions that follow reload the store.
    std::vector<double> ratio37(dd.crn.col(37), dd.crn.col(37) + dd.cyr(1));
    std::vector<double> ratio38(dd.crn.col(38), dd.crn.col(38) + dd.cyr(1));
    // Builds the alteration for one factor, written out here independently of the code under test.
    // The factor is captured by value because the inner function outlives the call that makes it.
    auto step = [](double f) {
        return [f] {
            for (int t = 1; t <= dd.nc; ++t) {
                if (std::max(1880, dd.fy(t)) >= dd.ly(t)) continue;  // ends in or before its start
                // The first scaled ring is the one of 1880, or the series' first ring if it starts
                // later. A series from 1850 starts at i = 30, one from 1900 at i = 0.
                for (int i = std::max(0, 1880 - dd.fy(t)); i < dd.yr(t); ++i) dd.x(dd.ad(t) + i) *= f;
            }
        };
    };
    // The unaltered run comes first and is copied, because it is the denominator of both ratios
    // and the next two calls write slots 21 and 22 again. Had the ratios been taken from smoothed
    // chronologies, they would miss these quotients by far more than 1e-13.
    reproduce("../../raw/rcs/yml-all.raw", step(1.0));
    const Chronology rcs2 = slot_copy(21), sf2 = slot_copy(22);
    reproduce("../../raw/rcs/yml-all.raw", step(0.6));
    ASSERT_EQ(rcs2.cyr, static_cast<int>(ratio37.size()));
    for (int r = 1; r <= rcs2.cyr; ++r) {
        const auto k = static_cast<std::size_t>(r - 1);
        ASSERT_NEAR(ratio38[k], dd.crn(r, 22) / sf2.crn[k], 1e-13) << r;
    }
    reproduce("../../raw/rcs/yml-all.raw", step(1.4));
    for (int r = 1; r <= rcs2.cyr; ++r) {
        const auto k = static_cast<std::size_t>(r - 1);
        ASSERT_NEAR(ratio37[k], dd.crn(r, 21) / rcs2.crn[k], 1e-13) << r;
    }
}

TEST_F(StepTest, OnEqualRingsTheStepShowsAsItsFactorFromTheStepYear) {
    figtest::TreeSet t = small_set();
    // With equal widths the mean ring of a year doesn't depend on which trees cover it, so what is
    // left in the chronologies is the step itself.
    t.all_equal = true;
    write("finnmrg.raw", t);
    figures::r1fig03();
    figures::r1fig03d(1);
    const int n = dd.cyr(1);
    ASSERT_GT(n, 0);
    int after = 0;
    for (int r = 1; r <= n; ++r) {
        if (dd.num(r, 1) == 0) continue;
        const int year = dd.cfy(1) + r - 1;
        // Before the step year all three runs are unscaled, and the 0.7 there only cancels against
        // the divisor to give a ratio of 1. From 1920 on the ratios to run 2 are 1.0 / 0.7, about
        // 1.429, and 0.4 / 0.7, about 0.571.
        const double f1 = year >= 1920 ? 1.0 : 0.7, f3 = year >= 1920 ? 0.4 : 0.7;
        EXPECT_NEAR(dd.crn(r, 1) / dd.crn(r, 8), f1 / 0.7, 1e-12) << year;
        EXPECT_NEAR(dd.crn(r, 9) / dd.crn(r, 8), f3 / 0.7, 1e-12) << year;
        // Counts the compared years from 1920 on. The check after the loop needs more than 20 of
        // them, so the test can't pass on years before the step alone.
        after += year >= 1920;
    }
    EXPECT_GT(after, 20);
    // The mean rings of the three runs in the column file: 1.0, 0.7, 0.4 after 1920.
    const auto lines = lines_of(read("R1fig5.col"));
    // The 18 lines before the data are the label and one header for each of 17 columns. Row 1 of
    // the chronology is therefore at index 18, and the row of 1950 at 17 + r1950.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(18 + n));
    const int r1950 = 1950 - dd.cfy(1) + 1;
    ASSERT_GE(r1950, 1);
    int year = 0, count = 0;
    std::vector<double> v(15);
    ASSERT_EQ(rcs::read_record(lines[static_cast<std::size_t>(17 + r1950)], "(I4,I6,15F8.3)", year, count,
                               std::span<double>(v)),
              rcs::ios_ok);
    EXPECT_EQ(year, 1950);
    EXPECT_EQ(count, dd.num(r1950, 1));
    // The values start at the third column of the file, so v[0], v[3] and v[6] are columns 3, 6
    // and 9, the mean rings of the three runs.
    EXPECT_DOUBLE_EQ(v[0], 1.0);
    EXPECT_DOUBLE_EQ(v[3], 0.7);
    EXPECT_DOUBLE_EQ(v[6], 0.4);
}

TEST_F(StepTest, SlopeTrendsAreOneAtRows310And311WhateverTheirLength) {
    figtest::TreeSet shortset = small_set();  // spans under 311 years
    shortset.last_spread = 60;
    figtest::TreeSet longset = small_set();  // spans over 311 years
    longset.last_spread = 300;
    for (const auto& t : {shortset, longset}) {
        write("finnmrg.raw", t);
        // Row 311 is filled with a value no trend takes. A trend shorter than 311 rows doesn't
        // reach it, so the 5.0 must still be there afterwards, and the scaling must not have been
        // taken from it.
        for (int k = 50; k <= 52; ++k) dd.crn(311, k) = 5.0;  // stale rows past a short trend
        figures::rcfig05(1);
        const int n = dd.cyr(1);
        const int h = n / 2;
        ASSERT_EQ(dd.cyr(50), n);
        // The divisor is the trend's value midway between rows 310 and 311, where r - 1 averages
        // 309.5. It is worked out from the line itself, so it exists for short trends too: 400
        // rows give h = 200 and m50 = 1.1095, 250 rows give h = 125 and m50 = 1.1845.
        const double m50 = 1.0 + 0.001 * (309.5 - h), m52 = 1.0 - 0.001 * (309.5 - h);
        for (int r = 1; r <= n; ++r) {
            ASSERT_NEAR(dd.crn(r, 50), (1.0 + 0.001 * (r - 1 - h)) / m50, 1e-14) << n << " " << r;
            ASSERT_NEAR(dd.crn(r, 52), (1.0 - 0.001 * (r - 1 - h)) / m52, 1e-14) << n << " " << r;
            ASSERT_EQ(dd.crn(r, 51), 1.0);
        }
        if (n >= 311) {
            EXPECT_NEAR((dd.crn(310, 50) + dd.crn(311, 50)) / 2.0, 1.0, 1e-15);
            EXPECT_NEAR((dd.crn(310, 52) + dd.crn(311, 52)) / 2.0, 1.0, 1e-15);
        } else {
            EXPECT_EQ(dd.crn(311, 50), 5.0);
        }
    }
}

// det_crnfy of runs 2 and 3 aims at the signal-free slot of the run before: that
// chronology stays as its run made it.
TEST_F(StepTest, TheSpanOfLaterSlopeRunsLeavesTheKeptChronologiesAlone) {
    write("finnmrg.raw", small_set());
    figures::rcfig05(1);
    // Slots 3 and 5 are the signal-free chronologies of runs 1 and 2, the ones a later run could
    // disturb. Run 3 has no run after it and isn't checked.
    const Chronology sf1 = slot_copy(3), sf2 = slot_copy(5);
    for (int k = 1; k <= 2; ++k) {
        const double s = k == 1 ? 0.001 : 0.0;
        reproduce("../../raw/rcs/finnmrg.raw", [s] {
            // Repeats the span and the trend by hand: the earliest first year and the latest last
            // year over all series give the row count, and half of it, rounded down, the unit
            // point. The rings get the trend undivided, without the scaling to rows 310 and 311
            // that the stored trends end with.
            int lo = dd.fy(1), hi = dd.ly(1);
            for (int t = 2; t <= dd.nc; ++t) {
                lo = std::min(lo, dd.fy(t));
                hi = std::max(hi, dd.ly(t));
            }
            const int h = (hi - lo + 1) / 2;
            // dd.fy(t) - lo + i is the ring's row less one. A slope of 0 makes every factor
            // exactly 1, so run 2 is compared with the data as measured, and both comparisons can
            // be exact.
            for (int t = 1; t <= dd.nc; ++t)
                for (int i = 0; i < dd.yr(t); ++i) dd.x(dd.ad(t) + i) *= 1.0 + s * (dd.fy(t) - lo + i - h);
        });
        expect_same(k == 1 ? sf1 : sf2, slot_copy(22), k == 1 ? "run 1 SF" : "run 2 SF");
    }
}

TEST_F(StepTest, TraceRecordsOfTheRunsSlotsAndRunningTotals) {
    write_all(small_set());
    struct Case {
        const char* name;
        std::function<void()> compute;
        bool totals;
    };
    const Case cases[] = {{"long step", figures::rcfig02, false},
                          {"slope 2", [] { figures::rcfig05(2); }, true},
                          {"age class 150", [] { figures::rc_sm21(2); }, false}};
    for (const Case& c : cases) {
        c.compute();
        const auto lines = lines_of(read("zzz.prn"));
        const int n = dd.cyr(1);
        // Each run writes three records, and twelve more follow, one per slot from 1 to 12. The
        // slope experiment adds one record per year with the running total.
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(21 + (c.totals ? n : 0))) << c.name;
        // Within a run's three records the first number is the run and then twice its signal-free
        // slot: 1, 3, 3, then 2, 5, 5, then 3, 7, 7. From the tenth record on it is the slot being
        // described.
        const int first[21] = {1, 3, 3, 2, 5, 5, 3, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        const int slot[21] = {1, 2, 3, 3, 4, 5, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        for (int i = 0; i < 21; ++i) {
            const std::string& l = lines[static_cast<std::size_t>(i)];
            ASSERT_EQ(l.size(), 24u) << c.name << " " << l;
            int v[4] = {};
            ASSERT_EQ(rcs::read_record(l, "(4I6)", v[0], v[1], v[2], v[3]), rcs::ios_ok);
            EXPECT_EQ(v[0], first[i]) << c.name << " record " << i + 1;
            if (i < 9) {
                EXPECT_EQ(v[1], dd.cfy(1)) << c.name << " record " << i + 1;  // one data set: one span
                EXPECT_EQ(v[3], n) << c.name << " record " << i + 1;
            } else {
                EXPECT_EQ(v[1], dd.cfy(slot[i]));
                EXPECT_EQ(v[2], dd.cly(slot[i]));
                EXPECT_EQ(v[3], dd.cyr(slot[i]));
            }
        }
        // Slots 12 to 17 hold age curves: first age with data, last age, last age.
        EXPECT_EQ(dd.cfy(12), dd.sfy(12));
        EXPECT_GE(dd.sfy(12), 2);  // a pith year before the first ring: ages from 2
        EXPECT_EQ(dd.cyr(12), dd.sly(12));
        if (!c.totals) continue;
        long previous = 0, present = 0;
        // Counts the rings flagged as present up to the last position of the last series. The
        // running total must never fall from year to year and must end on this number, which means
        // that no ring is counted twice or left out.
        for (int p = 1; p <= dd.ad(dd.nc) + dd.yr(dd.nc) - 1; ++p) present += dd.xok(p);
        for (int r = 1; r <= n; ++r) {
            const std::string& l = lines[static_cast<std::size_t>(20 + r)];
            ASSERT_EQ(l.size(), 21u) << l;
            int year = 0, row = 0, total = 0;
            ASSERT_EQ(rcs::read_record(l, "(3I7)", year, row, total), rcs::ios_ok);
            EXPECT_EQ(year, dd.cfy(1) + r - 1);
            EXPECT_EQ(row, r);
            EXPECT_GE(total, previous);
            previous = total;
        }
        EXPECT_EQ(previous, present);
    }
}

// Every entry's column file: its label line and headers exactly, one row per age or year.
TEST_F(StepTest, ColumnFilesOfEveryEntry) {
    const std::vector<std::string> age_common = {"Column  1 = Ring age", "Column  2 = Count trees by age"};
    const std::vector<std::string> age_long = {
        "Column  3 = Ring *1.4",       "Column  4 = SF ring *1.4",     "Column  5 = Ring *1.0",
        "Column  6 = SF ring *1.0",    "Column  7 = Ring *0.6",        "Column  8 = SF ring *0.6",
        "Column  9 = Ring 1.4/1.0",    "Column 10 = Ring 0.6/1.0",     "Column 11 = SF ring 1.4/1.0",
        "Column 12 = SF ring 0.6/1.0"};
    const std::vector<std::string> age_short = {
        "Column  3 = Ring *1.0",       "Column  4 = SF ring *1.0",     "Column  5 = Ring *0.7",
        "Column  6 = SF ring *0.7",    "Column  7 = Ring *0.4",        "Column  8 = SF ring *0.4",
        "Column  9 = Ring 1.0/0.7",    "Column 10 = Ring 0.4/0.7",     "Column 11 = SF ring 1.0/0.7",
        "Column 12 = SF ring 0.4/0.7"};
    const std::vector<std::string> age_slope = {
        "Column  3 = Ring +0.001",          "Column  4 = SF ring +0.001",       "Column  5 = Ring",
        "Column  6 = SF ring",              "Column  7 = Ring -0.001",          "Column  8 = SF ring -0.001",
        "Column  9 = Ring +0.001/none",     "Column 10 = Ring -0.001/none",     "Column 11 = SF ring +0.001/none",
        "Column 12 = SF ring -0.001/none"};
    const std::vector<std::string> year_common = {"Column  1 = Calendar Year", "Column  2 = Count trees year"};
    const std::vector<std::string> year_long = {
        "Column  3 = Mean ring *1.4",   "Column  4 = RCS index *1.4",  "Column  5 = SF RCS index *1.4",
        "Column  6 = Mean ring *1.0",   "Column  7 = RCS index *1.0",  "Column  8 = SF RCS index *1.0",
        "Column  9 = Mean ring *0.6",   "Column 10 = RCS index *0.6",  "Column 11 = SF RCS index *0.6",
        "Column 12 = Ratio 1.4/1.0",    "Column 13 = Ratio 0.6/1.0",   "Column 14 = SF ratio 1.4/1.0",
        "Column 15 = SF ratio 0.6/1.0", "Column 16 = Expected ratio 1.4/1.0", "Column 17 = Expected ratio 0.6/1.0"};
    const std::vector<std::string> year_short = {
        "Column  3 = Mean ring *1.0",   "Column  4 = RCS index *1.0",  "Column  5 = SF RCS index *1.0",
        "Column  6 = Mean ring *0.7",   "Column  7 = RCS index *0.7",  "Column  8 = SF RCS index *0.7",
        "Column  9 = Mean ring *0.4",   "Column 10 = RCS index *0.4",  "Column 11 = SF RCS index *0.4",
        "Column 12 = Ratio 1.0/0.7",    "Column 13 = Ratio 0.4/0.7",   "Column 14 = SF ratio 1.0/0.7",
        "Column 15 = SF ratio 0.4/0.7", "Column 16 = Expected ratio 1.0/0.7", "Column 17 = Expected ratio 0.4/0.7"};
    const std::vector<std::string> year_slope = {
        "Column  3 = Mean ring +0.001",        "Column  4 = RCS index +0.001",        "Column  5 = SF RCS index +0.001",
        "Column  6 = Mean ring ",              "Column  7 = RCS index ",              "Column  8 = SF RCS index ",
        "Column  9 = Mean ring -0.001",        "Column 10 = RCS index -0.001",        "Column 11 = SF RCS index -0.001",
        "Column 12 = Ratio +0.001/none",       "Column 13 = Ratio -0.001/none",       "Column 14 = SF ratio +0.001/none",
        "Column 15 = SF ratio -0.001/none",    "Column 16 = Expected ratio +0.001/none",
        "Column 17 = Expected ratio -0.001/none"};
    // Puts the label first, then the shared headers, then those of the experiment. The first list
    // is taken by value, so the shared one stays as it is for the next case.
    auto join = [](std::string label, std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.begin(), label);
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The age classes have no expected ratios, so their headers stop at column 15. With the label
    // this makes 16 header lines instead of 18, and the checks below tell the two layouts apart by
    // that number.
    std::vector<std::string> sm21(year_short.begin(), year_short.end() - 2);

    struct Case {
        int entry;
        std::function<void()> compute, draw;
        std::string file;
        std::vector<std::string> head;
        bool by_age;
    };
    // The label is 20 characters wide: the names of the data sets are padded with blanks behind,
    // while the file names of the age classes have three blanks in front.
    const Case cases[] = {
        {5, figures::rcfig02, [] { figures::r1fig02d(3); }, "R1fig2.col", join("Yamal trees         ", age_common, age_long), true},
        {6, figures::rcfig02, [] { figures::r1fig03d(3); }, "R1fig3.col", join("Yamal trees         ", year_common, year_long), false},
        {7, figures::r1fig03, [] { figures::r1fig02d(1); }, "R1fig4.col", join("Finnish trees       ", age_common, age_short), true},
        {8, figures::r1fig03, [] { figures::r1fig03d(1); }, "R1fig5.col", join("Finnish trees       ", year_common, year_short), false},
        {11, [] { figures::rcfig05(1); }, [] { figures::r1fig03d(2); }, "R1fig8.col", join("Finnish trees       ", year_common, year_slope), false},
        {32, [] { figures::rcfig05(1); }, [] { figures::r1fig02d(2); }, "R1sm2.col", join("Finnish trees       ", age_common, age_slope), true},
        {33, [] { figures::rcfig05(2); }, [] { figures::r1fig02d(4); }, "R1sm3.col", join("Finnish trees       ", age_common, age_slope), true},
        {34, [] { figures::rcfig05(2); }, [] { figures::r1fig03d(4); }, "R1sm4.col", join("Finnish trees       ", year_common, year_slope), false},
        {35, [] { figures::rcfig05(3); }, [] { figures::r1fig02d(5); }, "R1sm5.col", join("Finnish trees       ", age_common, age_slope), true},
        {36, [] { figures::rcfig05(3); }, [] { figures::r1fig03d(5); }, "R1sm6.col", join("Finnish trees       ", year_common, year_slope), false},
        {37, [] { figures::rc_sm21(2); }, [] { figures::r1fig03d(6); }, "R1sm7.col", join("   finn150.raw trees", year_common, sm21), false},
        {41, [] { figures::rc_sm21(6); }, [] { figures::r1fig03d(6); }, "R1sm11.col", join("   finn350.raw trees", year_common, sm21), false},
    };
    write_all(small_set());
    for (const Case& c : cases) {
        // The trend slots are filled with 7 before each case. A step experiment has no trend of
        // its own, so an expected ratio read from these slots would print as 7 instead of 1.
        for (int k = 50; k <= 52; ++k)
            for (int r = 1; r <= 500; ++r) dd.crn(r, k) = 7.0;  // left by an earlier figure
        c.compute();
        c.draw();
        const auto lines = lines_of(read(c.file));
        // A file by age has a row for each age up to the last one of the curve in slot 12; a file
        // by year has one for each year of slot 1.
        const std::size_t rows = static_cast<std::size_t>(c.by_age ? dd.sly(12) : dd.cyr(1));
        ASSERT_EQ(lines.size(), c.head.size() + rows) << c.entry;
        for (std::size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(lines[i], c.head[i]) << c.entry << " line " << i + 1;
        // The widths follow from the record formats: 4 + 6 + 10 * 8 = 90 by age, 4 + 6 + 15 * 8 =
        // 130 by year, and 4 + 6 + 13 * 8 = 114 for the age classes, which have two columns fewer.
        const std::size_t width = c.by_age ? 90 : c.head.size() == 16 ? 114 : 130;
        for (std::size_t i = c.head.size(); i < lines.size(); ++i) ASSERT_EQ(lines[i].size(), width) << c.entry << " " << lines[i];
        const std::string all = read(c.file);
        EXPECT_EQ(all.find("NaN"), std::string::npos) << c.entry;
        EXPECT_EQ(all.find("Inf"), std::string::npos) << c.entry;
        if (c.by_age) {
            // Age 1 precedes the first ring (age 2): no rings, and the neutral ratio 1.
            int age = 0, count = 0;
            std::vector<double> v(10);
            ASSERT_EQ(rcs::read_record(lines[c.head.size()], "(I4,I6,10F8.3)", age, count, std::span<double>(v)), rcs::ios_ok);
            EXPECT_EQ(age, 1);
            EXPECT_EQ(count, 0);
            // The first six values are the ring and signal-free ring means of the three runs,
            // which are 0 at an age without rings. The last four are ratios, where 0 / 0 gives the
            // neutral 1.
            for (int k = 0; k < 6; ++k) EXPECT_EQ(v[static_cast<std::size_t>(k)], 0.0);
            for (int k = 6; k < 10; ++k) EXPECT_EQ(v[static_cast<std::size_t>(k)], 1.0);
        } else if (c.head.size() == 18) {
            // The expected ratios: the slope trends, or 1 for a step, never a leftover.
            const bool slope = c.entry == 11 || c.entry == 34 || c.entry == 36;
            for (std::size_t i = 18; i < lines.size(); ++i) {
                int year = 0, count = 0;
                std::vector<double> v(15);
                ASSERT_EQ(rcs::read_record(lines[i], "(I4,I6,15F8.3)", year, count, std::span<double>(v)), rcs::ios_ok);
                const int r = static_cast<int>(i) - 17;
                // v[13] and v[14] are columns 16 and 17. The file keeps three decimals, so a
                // printed value can be off by half a unit of the last one, 0.0005; the small
                // addition allows for rounding in the comparison itself.
                EXPECT_NEAR(v[13], slope ? dd.crn(r, 50) : 1.0, 0.0005 + 1e-12) << c.entry << " row " << r;
                EXPECT_NEAR(v[14], slope ? dd.crn(r, 52) : 1.0, 0.0005 + 1e-12) << c.entry << " row " << r;
                // Entry 6 smooths its chronologies after taking the ratios.
                if (c.entry != 6) {
                    EXPECT_NEAR(v[9], dd.crn(r, 2) / dd.crn(r, 4), 0.0005 + 1e-12) << c.entry << " row " << r;
                }
            }
        }
    }
}

// A rerun, and the replay of "Save this plot", write the same files byte for byte;
// the age-class view leaves its computation's file alone and writes no other.
TEST_F(StepTest, RerunsAndReplaysWriteTheSameFiles) {
    write_all(small_set());
    struct Case {
        std::function<void()> compute, draw;
        const char* file;
    };
    const Case cases[] = {{figures::rcfig02, [] { figures::r1fig02d(3); }, "R1fig2.col"},
                          {[] { figures::rcfig05(3); }, [] { figures::r1fig03d(5); }, "R1sm6.col"},
                          {[] { figures::rc_sm21(4); }, [] { figures::r1fig03d(6); }, "R1sm9.col"}};
    for (const Case& c : cases) {
        c.compute();
        c.draw();
        // Both files are kept as text because the steps below delete or rewrite them. The trace is
        // written by the computation, so it is compared again only after the second compute.
        const std::string col = read(c.file), trace = read("zzz.prn");
        ASSERT_FALSE(col.empty());
        // Without the deletion, the file from the first drawing would still be there and would
        // hide a replay that writes nothing.
        fs::remove(c.file);
        c.draw();  // the replay
        if (std::string(c.file) == "R1sm9.col") {
            EXPECT_FALSE(fs::exists(c.file));
        } else {
            EXPECT_EQ(read(c.file), col) << c.file;
        }
        c.compute();
        c.draw();
        EXPECT_EQ(read(c.file), col) << c.file;
        EXPECT_EQ(read("zzz.prn"), trace) << c.file;
    }
    // The listing shows that no other file was created along the way. Directory order is
    // unspecified, so the names are sorted before they are compared. R1sm9.col is present although
    // its replay doesn't write it, because the second computation does.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(".")) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"R1fig2.col", "R1sm6.col", "R1sm9.col", "zzz.prn"}));
}

// A data set the reader turns down after its message leaves no series: the
// experiment and its views go on without reading what an earlier figure left.
TEST_F(StepTest, ADataSetWithoutSeriesGivesEmptyRunsAndViews) {
    std::string compact(85, ' ');
    compact.replace(0, 8, "NOSERIES");
    compact[71] = '(';
    compact[75] = '9';
    compact[78] = ')';
    std::ofstream(data() / "finnmrg.raw") << compact << "\n";
    // Row counts of 300 stand in for an earlier figure. If a run without series left them in
    // place, the views would draw and list 300 rows of old values.
    for (int s = 1; s <= 17; ++s) dd.cyr(s) = 300;  // an earlier figure's slots
    dd.sfy(12) = 2;
    dd.sly(12) = 300;
    // The experiment loads the data set once for each of its three runs, and each load shows a
    // message that waits for a click. The queue must be empty afterwards: a click left over would
    // mean that a load or its message was skipped.
    for (int i = 0; i < 3; ++i) hl::push_event(100, 100, 5);  // the reader's message, once per load
    figures::rcfig05(1);
    EXPECT_EQ(dd.nc, 0);
    EXPECT_EQ(hl::pending_events(), 0u);
    for (int s = 1; s <= 17; ++s) {
        // Chronologies lie in slots 1 to 9 and the age curves of slots 2 to 7 in 12 to 17. Slots
        // 10 and 11 belong to neither group.
        if (s == 10 || s == 11) continue;
        EXPECT_EQ(dd.cyr(s), 0) << s;
    }
    figures::r1fig02d(2);
    figures::r1fig03d(2);
    // With no rows the files consist of their headers: a label and 12 columns by age, a label and
    // 17 columns by year. The trace keeps its 21 records and has no yearly totals.
    EXPECT_EQ(lines_of(read("R1sm2.col")).size(), 13u);
    EXPECT_EQ(lines_of(read("R1fig8.col")).size(), 18u);
    EXPECT_EQ(lines_of(read("zzz.prn")).size(), 21u);
}

TEST_F(StepTest, LegendsAndTitlesOfEachExperiment) {
    write_all(tiny_set());
    struct Case {
        std::function<void()> compute;
        std::vector<std::string> names;  // cnam 30 to 34
    };
    const Case cases[] = {
        {figures::rcfig02,
         {"1880+ Rings *0.6", "1880+ Rings *1.4", "Measured Values", "a) Yamal Trees - RCS Curves", "a) Yamal Trees - Ring-Width"}},
        {figures::r1fig03,
         {"1920+ Rings *0.4", "Measured Values", "1920+ Rings *0.7", "a) Finnish Trees - RCS Curves", "a) Finnish Trees - Ring-Width"}},
        {[] { figures::rc_sm21(3); },
         {"1920+ Rings *0.4", "Measured Values", "1920+ Rings *0.7", "a) Finnish Trees - RCS Curves", "a) Finnish Trees - Ring-Width"}},
        {[] { figures::rcfig05(1); },
         {"Slope -0.001", "Slope +0.001", "Measured Values", "a) Finnish Trees - RCS Curves", "a) Finnish Trees - Ring-Width"}},
        {[] { figures::rcfig05(2); },
         {"Slope -0.001", "Slope +0.001", "Measured Values", "a) No mean Finnish Trees - RCS Curves",
          "a) No mean Finnish Trees - Ring-Width"}},
        {[] { figures::rcfig05(3); },
         {"Slope -0.001", "Slope +0.001", "Measured Values", "a) No slope Finnish Trees - RCS Curves",
          "a) No slope Finnish Trees - Ring-Width"}},
    };
    for (const Case& c : cases) {
        // The names are filled with x over their full 100 characters first, so one that is set
        // without being padded with blanks, or not set at all, fails the comparison.
        for (int k = 30; k <= 34; ++k) dd.cnam(k) = std::string(100, 'x');
        c.compute();
        for (int k = 30; k <= 34; ++k) {
            const std::string& want = c.names[static_cast<std::size_t>(k - 30)];
            EXPECT_EQ(dd.cnam(k).str(), want + std::string(100 - want.size(), ' ')) << k;
        }
    }
    // The path is that of the age-class case, the third in the list. It is checked after the slope
    // cases have run, so it also shows that they leave this name alone. Its 25 characters and 75
    // blanks fill the 100.
    EXPECT_EQ(dd.cnam(18).str(), "../../raw/rcs/finn200.raw" + std::string(75, ' '));
}

// The menu entries through the dispatcher's table: each writes its view's file (or,
// for the age classes, its computation's), and "Save this plot" replays the view
// into an A4 landscape EPS file, rewriting a view's file and no computation's.
TEST_F(StepTest, EveryEntryThroughTheDispatcherAndItsSave) {
    write_all(tiny_set());
    shell::clear_figures();
    // The table is emptied before the figures are installed, so the entries found are those
    // installed here, and it is emptied again at the end of the test so that they don't stay
    // registered for others.
    figures::install_figures();
    shell::korvel_setup();
    struct Case {
        int entry;
        const char* file;
        const char* label;
    };
    const Case cases[] = {{5, "R1fig2.col", "Yamal trees"},    {6, "R1fig3.col", "Yamal trees"},
                          {7, "R1fig4.col", "Finnish trees"},  {8, "R1fig5.col", "Finnish trees"},
                          {11, "R1fig8.col", "Finnish trees"}, {32, "R1sm2.col", "Finnish trees"},
                          {33, "R1sm3.col", "Finnish trees"},  {34, "R1sm4.col", "Finnish trees"},
                          {35, "R1sm5.col", "Finnish trees"},  {36, "R1sm6.col", "Finnish trees"},
                          {37, "R1sm7.col", "finn150.raw trees"}, {38, "R1sm8.col", "finn200.raw trees"},
                          {39, "R1sm9.col", "finn250.raw trees"}, {40, "R1sm10.col", "finn300.raw trees"},
                          {41, "R1sm11.col", "finn350.raw trees"}};
    for (const Case& c : cases) {
        // The working folder is emptied before each entry, subfolders included, so a column or EPS
        // file found later was written by this entry.
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        // The click is queued before the call because the view waits for one and nobody can answer
        // it in a headless run. Drawing and saving use one click each, and the check at the end of
        // the loop shows that none is left over.
        hl::push_event(2800, 50, 5);  // "Continue"
        shell::rcsv(c.entry, 3);
        const std::string col = read(c.file);
        ASSERT_FALSE(col.empty()) << c.entry;
        EXPECT_EQ(rcs::trim(lines_of(col)[0]), std::string(c.entry >= 37 ? "   " : "") + c.label) << c.entry;

        fs::remove(c.file);
        hl::push_event(2800, 50, 5);
        shell::rcsv(2, c.entry);
        char eps[32];
        // The entry number is padded to two digits after a fixed 0, so entry 5 is saved as
        // rcs/rcs005.eps and entry 41 as rcs/rcs041.eps.
        std::snprintf(eps, sizeof eps, "rcs/rcs0%02d.eps", c.entry);
        const std::string ps = read(eps);
        EXPECT_NE(ps.find("%%BoundingBox: 0 0 842 595"), std::string::npos) << eps;
        // For the age classes the column file comes from the computation, which a save doesn't run
        // again, so the deleted file must stay away. For the other entries the view writes it, and
        // the replay must bring back the same text.
        if (c.entry >= 37) {
            EXPECT_FALSE(fs::exists(c.file)) << c.entry;
        } else {
            EXPECT_EQ(read(c.file), col) << c.entry;
        }
        EXPECT_EQ(hl::pending_events(), 0u);
    }
    shell::clear_figures();
}

}  // namespace
