// Entry 31 (SM01 multi-slope): the step change of the rings, the guarded ratio,
// the computation on a generated "finnmrg.raw" (slots, ratios, column file,
// repeatability, a column file that cannot be created) and the four panels.
#include "figures/r1sm01.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/pipeline.h"
#include "engine/ring_input.h"
#include "engine/splines.h"
#include "plotkit/headless.h"
#include "shell/settings.h"
#include "support/file_status.h"
#include "support/program_stop.h"
#include "support/records.h"
#include "tests/figures/first_study_test.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;
using detdata::dd;

namespace {

// First and last calendar year of a test series, both inclusive, so it has ly - fy + 1 rings;
// {1920, 1920} has one.
struct Series {
    int fy, ly;
};

// Series end to end in the store, every ring with its own width.
void put_series(const std::vector<Series>& series) {
    detdata::reset_store();
    int p = 1;
    dd.nc = static_cast<int>(series.size());
    for (int t = 1; t <= dd.nc; ++t) {
        const Series& s = series[static_cast<std::size_t>(t - 1)];
        dd.fy(t) = s.fy;
        dd.ly(t) = s.ly;
        dd.yr(t) = s.ly - s.fy + 1;
        dd.ad(t) = p;
        // p runs on from one series to the next, so no two rings share a width and a factor
        // applied at a wrong position shows up. The test can work out the unaltered width again
        // from p alone.
        for (int y = s.fy; y <= s.ly; ++y, ++p) dd.x(p) = 0.5 + 0.01 * p;
    }
    // The entry after the last series holds the first free position, so ad(t + 1) - ad(t) is the
    // ring count for the last series too.
    dd.ad(dd.nc + 1) = p;
}

TEST(StepRingsTest, RingsFrom1920ToTheLastAreScaledWhenTheSeriesGoesOnAfterTheStepStart) {
    const std::vector<Series> series = {
        {1900, 1920},  // ends in the step year: unchanged
        {1900, 1921},  // its rings of 1920 and 1921 scaled
        {1930, 1935},  // starts later: scaled from its first ring
        {1920, 1920},  // one ring in the step year: unchanged
        {1925, 1925},  // one ring after it: its start is its last year, unchanged
        {1850, 1919},  // ends before: unchanged
        {1901, 1990},
    };
    for (int k = 1; k <= 7; ++k) {
        // step_rings scales the widths in place, so each factor needs a newly filled store;
        // otherwise the factors would multiply up from one k to the next.
        put_series(series);
        figures::step_rings(1920, [k](double x) { return figures::step_factor_width(k, x); });
        for (int t = 1; t <= dd.nc; ++t) {
            const Series& s = series[static_cast<std::size_t>(t - 1)];
            // The scaling starts at the later of 1920 and the first year, and that start must lie
            // strictly before the last year. {1900, 1921} gives 1920 < 1921 and is scaled; {1900,
            // 1920} gives 1920 < 1920 and {1925, 1925} gives 1925 < 1925, so both stay as they
            // were.
            const bool stepped = std::max(1920, s.fy) < s.ly;
            for (int y = s.fy; y <= s.ly; ++y) {
                const int p = dd.ad(t) + y - s.fy;
                const double original = 0.5 + 0.01 * p;
                // The comparison is exact, so the order of operations matters: multiply by k + 3
                // first, then divide by 10. Multiplying by a ready-made 0.4 could differ in the
                // last bit. With k = 1 a width of 0.8 becomes 4 * 0.8 / 10 = 0.32.
                const double want = stepped && y >= 1920 ? (k + 3) * original / 10.0 : original;
                ASSERT_EQ(dd.x(p), want) << "k " << k << " series " << t << " year " << y;
            }
        }
    }
}

TEST(StepRingsTest, TheSevenFactorsRunFrom0Point4To1Point0) {
    const double factor[] = {0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
    for (int k = 1; k <= 7; ++k) {
        // At width 1.0 the result is a single rounded division such as 4 / 10, the same double as
        // the literal 0.4. At 2.5 the two sides may round differently, hence the small tolerance
        // there.
        EXPECT_EQ(figures::step_factor_width(k, 1.0), factor[k - 1]) << k;
        EXPECT_NEAR(figures::step_factor_width(k, 2.5), 2.5 * factor[k - 1], 1e-15) << k;
    }
}

TEST(IndexRatioTest, ZeroDivisorsAndUndefinedQuotientsGiveTheNeutralIndex) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double a, b, want;
    };
    // The last case has a valid divisor, but its quotient overflows to infinity, so checking the
    // divisor alone is not enough. A NaN that got through would also fail here, since NaN equals
    // nothing. A zero numerator over 2.0 is an ordinary 0.0, not the neutral 1.0.
    const Case cases[] = {{1.5, 0.5, 3.0}, {0.0, 2.0, 0.0}, {-1.0, 4.0, -0.25}, {1.0, 0.0, 1.0},     {0.0, 0.0, 1.0},
                          {nan, 1.0, 1.0}, {1.0, nan, 1.0}, {inf, 2.0, 1.0},    {1e300, 1e-300, 1.0}};
    for (const Case& c : cases) EXPECT_EQ(figures::index_ratio(c.a, c.b), c.want) << c.a << " / " << c.b;
}

// Supplies the generated data set and a second, independent way to compute one chronology, against
// which the slots filled by the figure are checked.
class MultiSlopeTest : public figtest::StudyFolderTest {
protected:
    void write_finn() {
        figtest::TreeSet t;
        // The slot test expects this same number in dd.nc after the run.
        t.series = 30;
        t.min_rings = 60;
        t.max_rings = 160;
        t.last_spread = 120;
        t.seed = 7;
        write_data_set("finnmrg.raw", t);
    }
    // One standardisation of a fresh load with the rings of 1920 on scaled by
    // (k + 3) / 10, written out by year, into `slot`.
    static void plain_run(int k, int sfo, int slot) {
        shell::det_default();
        dd.idt = -2;
        dd.nc = 0;
        stand::read_rft("../../raw/rcs/finnmrg.raw");
        for (int t = 1; t <= dd.nc; ++t) {
            // Same rule as step_rings: a series whose start is not before its last year keeps its
            // widths, so a ring of 1920 that ends its series is not scaled.
            if (std::max(1920, dd.fy(t)) >= dd.ly(t)) continue;
            for (int y = std::max(1920, dd.fy(t)); y <= dd.ly(t); ++y) {
                // Turns a calendar year into a store position: for a series from 1900 at ad = 1,
                // the ring of 1920 is at 1 + 1920 - 1900 = 21.
                const int p = dd.ad(t) + y - dd.fy(t);
                dd.x(p) = (k + 3) * dd.x(p) / 10.0;
            }
        }
        // Set after det_default and the load, just before detrend uses them: sfo is 1 for the
        // simple and 2 for the signal-free chronology, and cf is the slot that receives the
        // result.
        dd.sfo = sfo;
        dd.cf = slot;
        stand::detrend();
    }
};

TEST_F(MultiSlopeTest, SlotsRatiosAndTheColumnFile) {
    write_finn();
    figures::r1sm01();
    const int n = dd.cyr(1);
    ASSERT_GT(n, 100);
    EXPECT_EQ(dd.nc, 30);  // the seventh copy, loaded afresh

    // Factor 1.0 leaves the rings alone: slots 7 and 14 are the plain chronologies.
    plain_run(7, 1, 100);
    // The slots from 100 up lie beyond 35, the highest one compared here, so these reference runs
    // do not overwrite the figure's results.
    plain_run(7, 2, 101);
    // Copies 0.4 and 0.7 before smoothing, for the ratios.
    plain_run(1, 1, 102);
    plain_run(4, 1, 103);
    plain_run(1, 2, 104);
    plain_run(4, 2, 105);
    // Rows are compared by index below, which only makes sense if each reference chronology has
    // the same length as slot 1.
    for (int s = 100; s <= 105; ++s) ASSERT_EQ(dd.cyr(s), n);
    // Smoothed in place because slots 7 and 14 hold smoothed curves. Slots 102 to 105 must stay
    // unsmoothed, as the ratios are formed from the raw chronologies; smoothing them first would
    // give other quotients.
    stand::splinet(n, dd.crn.col(100), 50, dd.crn.col(100));
    stand::splinet(n, dd.crn.col(101), 50, dd.crn.col(101));
    for (int j = 1; j <= n; ++j) {
        ASSERT_NEAR(dd.crn(j, 7), dd.crn(j, 100), 1e-12) << j;
        ASSERT_NEAR(dd.crn(j, 14), dd.crn(j, 101), 1e-12) << j;
        // The ratio for factor k is in slot 21 + k (simple) or 28 + k (signal-free), with the
        // chronology of k = 4, factor 0.7, as divisor. So slot 22 is 0.4 over 0.7.
        ASSERT_NEAR(dd.crn(j, 22), dd.crn(j, 102) / dd.crn(j, 103), 1e-12) << j;
        ASSERT_NEAR(dd.crn(j, 29), dd.crn(j, 104) / dd.crn(j, 105), 1e-12) << j;
        // Exact equality holds here: a finite non-zero value over itself is exactly 1, and
        // index_ratio gives 1.0 for zero over zero.
        ASSERT_EQ(dd.crn(j, 25), 1.0) << j;  // 0.7 over itself
        ASSERT_EQ(dd.crn(j, 32), 1.0) << j;
    }

    const auto lines = figtest::read_lines("R1sm1.col");
    // One title, 30 column headings and one row for each of the n years.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(31 + n));
    EXPECT_EQ(lines[0], "       Finnish trees");
    const std::vector<std::string> headers = {
        "Column  1 = Calendar year",         "Column  2 = Count of trees",        "Column  3 = Simple chronology 0.4",
        "Column  4 = Simple chronology 0.5", "Column  5 = Simple chronology 0.6", "Column  6 = Simple chronology 0.7",
        "Column  7 = Simple chronology 0.8", "Column  8 = Simple chronology 0.9", "Column  9 = Simple chronology 1.0",
        "Column 10 = SF chronology 0.4",     "Column 11 = SF chronology 0.5",     "Column 12 = SF chronology 0.6",
        "Column 13 = SF chronology 0.7",     "Column 14 = SF chronology 0.8",     "Column 15 = SF chronology 0.9",
        "Column 16 = SF chronology 1.0",     "Column 17 = Simple ratio 0.4",      "Column 18 = Simple ratio 0.5",
        "Column 19 = Simple ratio 0.6",      "Column 20 = Simple ratio 0.7",      "Column 21 = Simple ratio 0.8",
        "Column 22 = Simple ratio 0.9",      "Column 23 = Simple ratio 1.0",      "Column 24 = SF ratio 0.4",
        "Column 25 = SF ratio 0.5",          "Column 26 = SF ratio 0.6",          "Column 27 = SF ratio 0.7",
        "Column 28 = SF ratio 0.8",          "Column 29 = SF ratio 0.9",          "Column 30 = SF ratio 1.0"};
    for (std::size_t h = 0; h < headers.size(); ++h) EXPECT_EQ(lines[h + 1], headers[h]);
    for (int j = 1; j <= n; ++j) {
        const std::string& l = lines[static_cast<std::size_t>(30 + j)];
        // Two integers of 4 characters and 28 values of 7, 204 characters in all.
        ASSERT_EQ(l.size(), 8u + 28u * 7u) << l;
        int year = 0, count = 0;
        std::vector<double> v(28);
        ASSERT_EQ(rcs::read_record(l, "(2I4,28F7.3)", year, count, std::span<double>(v)), rcs::ios_ok) << l;
        EXPECT_EQ(year, dd.cfy(1) + j - 1);
        EXPECT_EQ(count, dd.num(j, 1));
        // v[i] is column i + 3 of the file. The values move from slot 14 at v[13] straight to slot
        // 22 at v[14], since slots 15 to 21 are not written. Three decimals allow a rounding error
        // of up to 0.0005.
        EXPECT_NEAR(v[6], dd.crn(j, 7), 0.0005 + 1e-12);
        EXPECT_NEAR(v[13], dd.crn(j, 14), 0.0005 + 1e-12);
        EXPECT_NEAR(v[14], dd.crn(j, 22), 0.0005 + 1e-12);
        EXPECT_NEAR(v[27], dd.crn(j, 35), 0.0005 + 1e-12);
    }
}

TEST_F(MultiSlopeTest, RunningTheEntryTwiceWritesTheSameFile) {
    write_finn();
    figures::r1sm01();
    const std::string first = figtest::read_whole("R1sm1.col");
    // The second run begins with the store and slots the first one left, so state carried over
    // between runs would show as a difference in the text.
    figures::r1sm01();
    EXPECT_EQ(figtest::read_whole("R1sm1.col"), first);
}

TEST_F(MultiSlopeTest, AColumnFileThatCannotBeCreatedIsShownAndStopsTheProgram) {
    write_finn();
    fs::create_directory("R1sm1.col");  // in the way of the file
    // Queued before the call, because the failure message takes an input event before the program
    // stops. The zero count of pending events below shows that it was used.
    hl::push_event(100, 100, 5);
    EXPECT_THROW(figures::r1sm01(), rcs::ProgramStop);
    bool shown = false;
    for (const auto& p : hl::display_list())
        shown = shown || (p.kind == plotkit::Kind::Text && p.text.rfind("OpenR1sm1.col fail err =", 0) == 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(hl::pending_events(), 0u);
    EXPECT_TRUE(fs::is_directory("R1sm1.col"));
}

TEST_F(MultiSlopeTest, WithoutTheDataSetTheReaderSaysSoAndTheProgramStops) {
    hl::push_event(100, 100, 5);
    EXPECT_THROW(figures::r1sm01(), rcs::ProgramStop);
    EXPECT_NE(figtest::drawn_text("'../../raw/rcs/finnmrg.raw' - Does not exist - hit key to continue"), nullptr);
    // The stop comes while loading, before the column file is created, so not even an empty one
    // remains.
    EXPECT_FALSE(fs::exists("R1sm1.col"));
}

TEST_F(MultiSlopeTest, AFileThatLoadsNoSeriesLeavesEmptySlotsNotAnEarlierFiguresRows) {
    // A compact header of a type the reader does not know: its message, no series.
    std::string header(80, ' ');
    // String positions count from 0, so these are columns 72, 76 and 79 of the header.
    header[71] = '(';
    header[75] = '9';
    header[78] = ')';
    std::ofstream(data("finnmrg.raw")) << header << "\n";
    dd.cfy(1) = 1900;  // an earlier figure's slot 1
    dd.cyr(1) = 50;
    dd.cly(1) = 1949;
    hl::push_event(100, 100, 5);
    figures::r1sm01();
    EXPECT_EQ(hl::pending_events(), 0u);  // the reader's message, once for the seven copies
    EXPECT_EQ(dd.nc, 0);
    // First and last slot of each of the four groups: simple, signal-free and their two ratios.
    for (int slot : {1, 7, 8, 14, 22, 28, 29, 35}) EXPECT_EQ(dd.cyr(slot), 0) << slot;
    // With no years the file still has its title and 30 headings, the 31 of 31 + n.
    EXPECT_EQ(figtest::read_lines("R1sm1.col").size(), 31u);
    // Drawing from empty slots has to return normally; there is no further check on what it draws.
    figures::r1sm01d();
}

// Each later run on a loaded data set starts from exactly the store a fresh read
// gives: the series table, pith years and distances, the ring widths with the
// missing rings estimated, and their present flags.
TEST_F(MultiSlopeTest, ALaterRunStartsFromTheStoreAFreshReadGives) {
    // With 40, 47, 54 and 61 rings these series end in 1929, 1951, 1923 and 1975. All go on past
    // 1920, so step_rings alters every one and each has something to restore. The names are
    // deliberately not in sorted order.
    std::vector<figtest::HandSeries> set = {
        {"FIN003", 1890, {}}, {"FIN001", 1905, {}}, {"FIN002", 1870, {}}, {"FIN004", 1915, {}}};
    for (std::size_t s = 0; s < set.size(); ++s)
        for (int k = 0; k < 40 + 7 * static_cast<int>(s); ++k)
            set[s].widths.push_back(60 + 13 * ((k * 7 + static_cast<int>(s) * 3) % 11));
    // These are the rings of 1925 and 1922, inside the stepped years and with measured rings on
    // both sides, so estimated values get scaled and must be put back as well.
    set[0].widths[35] = -1;  // missing rings, estimated by the reader
    set[2].widths[52] = -1;
    figtest::write_series_set(data("finnmrg.raw"), set);
    std::ofstream(data("finnmrg.pth")) << "FIN003      1871    3.25\nFIN001      1904    0.05\nFIN002      1860    1.50\nFIN004      1902    2.75\n";
    const std::string path = "../../raw/rcs/finnmrg.raw";

    // A copy of the store's reader data. The defaulted comparison takes vectors by length and
    // element and doubles exactly, so a width off by one bit counts as different.
    struct Reader {
        int nc = 0;
        std::vector<std::string> nam;
        std::vector<int> fy, ly, yr, ad, pth, xok;
        std::vector<double> pthr, x;
        bool operator==(const Reader&) const = default;
    };
    const auto taken = [] {
        Reader r;
        r.nc = dd.nc;
        for (int t = 1; t <= dd.nc; ++t) {
            r.nam.push_back(dd.nam(t).str());
            r.fy.push_back(dd.fy(t));
            r.ly.push_back(dd.ly(t));
            r.yr.push_back(dd.yr(t));
            r.ad.push_back(dd.ad(t));
            r.pth.push_back(dd.pth(t));
            r.pthr.push_back(dd.pthr(t));
        }
        // One entry more than there are series, so the end of the last series is compared too.
        r.ad.push_back(dd.ad(dd.nc + 1));
        for (int p = 1; p < dd.ad(dd.nc + 1); ++p) {
            r.x.push_back(dd.x(p));
            r.xok.push_back(dd.xok(p));
        }
        return r;
    };

    shell::det_default();
    dd.idt = -2;
    figures::load_for_run(path, true);
    ASSERT_EQ(dd.nc, 4);
    // Offset 35 from the first position of series 1 is the ring written as -1 above.
    ASSERT_EQ(dd.xok(dd.ad(1) + 35), 0);  // flagged missing and estimated
    ASSERT_GT(dd.x(dd.ad(1) + 35), 0.0);
    ASSERT_EQ(dd.pth(1), 1871);
    // Each pass alters the widths, standardises twice and then loads again with false, so the
    // second pass starts from restored data and shows that restoring works repeatedly.
    for (int k = 1; k <= 2; ++k) {  // two altered, standardised runs
        figures::step_rings(1920, [k](double w) { return figures::step_factor_width(k, w); });
        dd.sfo = 1;
        figures::detrend_into(1);
        dd.sfo = 2;
        figures::detrend_into(8);
        figures::load_for_run(path, false);
    }
    // Taken before the direct read, which overwrites the store.
    const Reader put_back = taken();
    dd.nc = 0;
    stand::read_rft(path);
    EXPECT_TRUE(put_back == taken());
}

// Fills the slots by hand, so the drawing is tested without any data file or standardisation.
class MultiSlopeDrawTest : public testkit::HeadlessScreenTest {
protected:
    void SetUp() override {
        testkit::HeadlessScreenTest::SetUp();
        detdata::reset_store();
        dd.cfy(1) = 1901;
        dd.cly(1) = 2000;
        dd.cyr(1) = 100;
        for (int j = 1; j <= 100; ++j) dd.num(j, 1) = 40;
        // Each curve level within its panel's range.
        for (int k = 1; k <= 7; ++k)
            for (int j = 1; j <= 100; ++j) {
                // Flat curves have one page height that can be worked out in advance. The offsets
                // and steps differ between the groups: panel a runs from 0.7 to 1.3, panel c from
                // 0.73 to 1.21.
                dd.crn(j, k) = 0.6 + 0.1 * k;
                dd.crn(j, k + 7) = 0.55 + 0.1 * k;
                dd.crn(j, k + 21) = 0.65 + 0.08 * k;
                dd.crn(j, k + 28) = 0.62 + 0.08 * k;
            }
    }
};

TEST_F(MultiSlopeDrawTest, FourPanelsOfSevenCurvesTheFactorKeyAndTheTitles) {
    figures::r1sm01d();
    const int colour[] = {9, 11, 12, 10, 14, 6, 15};
    // Panels start 300 apart and are 290 high, which leaves a gap of 10.
    const int top[] = {140, 440, 740, 1040};
    const double low[] = {0.5, 0.5, 0.6, 0.6}, high[] = {1.4, 1.4, 1.32, 1.32};
    const int first_slot[] = {1, 8, 22, 29};
    const double level0[] = {0.6, 0.55, 0.65, 0.62}, step[] = {0.1, 0.1, 0.08, 0.08};
    for (int p = 0; p < 4; ++p) {
        for (int k = 1; k <= 7; ++k) {
            // Page y of the curve's level on its panel (bottom = top + 290).
            const double v = level0[p] + step[p] * k;
            // Page y grows downwards, so the level is subtracted from the bottom edge. Panel a,
            // curve 1: v = 0.7, y = 430 - 0.2 / 0.9 * 290, about 365.6.
            const double y = top[p] + 290 - (v - low[p]) / (high[p] - low[p]) * 290.0;
            int found = 0;
            for (const auto& q : hl::display_list()) {
                // Colour and the 100 points, one per year, pick out the curves from other lines;
                // the end points then tie each one to its panel and the full width from 200 to
                // 2000.
                if (q.kind != plotkit::Kind::Polyline || q.colour != colour[k - 1] || q.points.size() != 100) continue;
                if (std::fabs(q.points.front().y - y) < 1e-6 && std::fabs(q.points.back().y - y) < 1e-6 &&
                    std::fabs(q.points.front().x - 200.0) < 1e-6 && std::fabs(q.points.back().x - 2000.0) < 1e-6)
                    ++found;
            }
            // Exactly one match: 0 means a missing or misplaced curve, 2 one drawn twice.
            EXPECT_EQ(found, 1) << "panel " << p << " curve " << k << " slot " << first_slot[p] + k - 1;
        }
    }
    const char* factor[] = {"0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"};
    // The key entries stand 200 apart, from x = 540 for 0.4 to x = 1740 for 1.0, each in the
    // colour of its curve.
    for (int k = 1; k <= 7; ++k) {
        // Above panel a, apart from the axis labels of the same text.
        const plotkit::Primitive* t = figtest::drawn_text_at(factor[k - 1], 200 + 200 * k + 140, 95);
        ASSERT_NE(t, nullptr) << factor[k - 1];
        EXPECT_EQ(t->colour, colour[k - 1]);
    }
    struct Placed {
        const char* text;
        double x, y;
    };
    const Placed placed[] = {{"Step Factor", 210, 95},
                             {"a) Non-Signal-Free Chronology", 250, 158},
                             {"b) Signal-Free Chronology", 250, 458},
                             {"c) Simple Ratio to 0.7", 250, 758},
                             {"d) Signal-Free Ratio to 0.7", 250, 1058}};
    for (const Placed& p : placed) {
        const plotkit::Primitive* t = figtest::drawn_text(p.text);
        ASSERT_NE(t, nullptr) << p.text;
        EXPECT_EQ(t->colour, 15) << p.text;
        EXPECT_DOUBLE_EQ(t->points[0].x, p.x) << p.text;
        EXPECT_DOUBLE_EQ(t->points[0].y, p.y) << p.text;
    }
    for (const char* t : {"Index Value", "Ratio", "Years", "Sample", "1920", "2000"})
        EXPECT_NE(figtest::drawn_text(t), nullptr) << t;
    // One count area behind panel a: the 100 counts and its two base corners.
    int areas = 0;
    for (const auto& q : hl::display_list())
        if (q.kind == plotkit::Kind::Filled && q.points.size() == 102) ++areas;
    EXPECT_EQ(areas, 1);
    // Read after the figure has returned, so these are the axis settings it leaves behind.
    const auto s = hl::settings();
    EXPECT_EQ(s.x.ticks, 5);
    EXPECT_TRUE(s.x.labels);
    EXPECT_FALSE(s.axis_open);
}

}  // namespace
