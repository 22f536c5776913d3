// Entry 4 (Fig1, all against living trees): G's qualification and the mean
// indices, the trim where counts pass 4, counts by calendar year, the computation
// on generated "torn-all.raw" and "torn-liv.raw" (checked against the engine run
// step by step in the test), data sets outside the years the panels assume, and the
// four panels.
#include "figures/r1fig01.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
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

TEST(FigOneStepsTest, GTakesTreesEndingAfter1950WithAtMost599Rings) {
    detdata::reset_store();
    struct Case {
        int ly, yr;
        bool counts;
    };
    const Case cases[] = {{1951, 599, true}, {1951, 600, false}, {1950, 100, false},
                          {2001, 1, true},   {1949, 599, false}, {1990, 4000, false}};
    int i = 0;
    for (const Case& c : cases) {
        ++i;
        dd.ly(i) = c.ly;
        dd.yr(i) = c.yr;
        EXPECT_EQ(figures::counts_towards_g(i), c.counts) << c.ly << " " << c.yr;
    }
}

TEST(FigOneStepsTest, MeanIndicesCountEveryRingPresentOrMissing) {
    detdata::reset_store();
    // Series 1 qualifies (3 rings, one flagged missing), 2 ends in 1950, 3 has 600
    // rings, 4 qualifies with 599 rings of 1.1.
    const int ly[] = {1960, 1950, 1990, 1951};
    const int yr[] = {3, 2, 600, 599};
    int p = 1;
    dd.nc = 4;
    for (int i = 1; i <= 4; ++i) {
        dd.ad(i) = p;
        dd.ly(i) = ly[i - 1];
        dd.yr(i) = yr[i - 1];
        dd.fy(i) = ly[i - 1] - yr[i - 1] + 1;
        for (int k = 0; k < yr[i - 1]; ++k, ++p) {
            dd.dx(p) = i == 1 ? 0.5 * (k + 1) : (i == 4 ? 1.1 : 9.0);
            dd.xok(p) = 1;
        }
    }
    dd.xok(2) = 0;
    int rings = 0;
    const double g = figures::mean_index(figures::counts_towards_g, rings);
    EXPECT_EQ(rings, 602);
    EXPECT_NEAR(g, (0.5 + 1.0 + 1.5 + 599 * 1.1) / 602.0, 1e-12);
    const double all = figures::mean_index([](int) { return true; }, rings);
    EXPECT_EQ(rings, 1204);
    EXPECT_NEAR(all, (3.0 + 599 * 1.1 + 602 * 9.0) / 1204.0, 1e-12);
    // No tree qualifies: the neutral mean index, not 0/0.
    const double none = figures::mean_index([](int) { return false; }, rings);
    EXPECT_EQ(rings, 0);
    EXPECT_EQ(none, 1.0);
}

TEST(FigOneStepsTest, TheTrimStartsWhereTheCountFirstPassesFour) {
    struct Case {
        std::vector<int> counts;
        int first;
    };
    const Case cases[] = {{{1, 4, 4, 5, 9, 3}, 4}, {{5, 1}, 1}, {{4, 4, 4}, 4}, {{}, 1}, {{0, 0, 0, 0, 5}, 5}};
    for (const Case& c : cases) {
        detdata::reset_store();
        dd.cyr(7) = static_cast<int>(c.counts.size());
        for (std::size_t r = 0; r < c.counts.size(); ++r) dd.num(static_cast<int>(r) + 1, 7) = c.counts[r];
        dd.num(static_cast<int>(c.counts.size()) + 1, 7) = 50;  // past the slot's rows
        EXPECT_EQ(figures::first_row_past_four(7), c.first);
    }
}

TEST(FigOneStepsTest, CountsByYearAreZeroForYearsTheSlotDoesNotCover) {
    detdata::reset_store();
    dd.cfy(2) = 1195;
    dd.cyr(2) = 10;  // 1195 .. 1204
    dd.cly(2) = 1204;
    for (int r = 1; r <= 11; ++r) dd.num(r, 2) = 100 + r;  // row 11 lies past the slot
    std::vector<int> out(8, -1);
    figures::counts_by_year(2, 1201, 8, out.data());
    EXPECT_EQ(out, (std::vector<int>{107, 108, 109, 110, 0, 0, 0, 0}));
    figures::counts_by_year(2, 1190, 7, out.data());
    EXPECT_EQ(out, (std::vector<int>{0, 0, 0, 0, 0, 101, 102, 0}));
}

class FigOneTest : public figtest::StudyFolderTest {
protected:
    static figtest::TreeSet set(int series, int last_year, int spread, std::uint32_t seed) {
        figtest::TreeSet t;
        t.series = series;
        t.min_rings = 100;
        t.max_rings = 300;
        t.last_year = last_year;
        t.last_spread = spread;
        t.seed = seed;
        return t;
    }
    void write_sets(const figtest::TreeSet& all, const figtest::TreeSet& living) {
        write_data_set("torn-all.raw", all);
        write_data_set("torn-liv.raw", living);
    }
    // One RCS run of a fresh load into `slot`, as the engine gives it.
    static void engine_run(const char* file, int sfo, int slot) {
        shell::det_default();
        dd.idt = -2;
        dd.nc = 0;
        stand::read_rft(std::string("../../raw/rcs/") + file);
        dd.sfo = sfo;
        dd.cf = slot;
        stand::detrend();
    }
    // Mean of `dx` over the rings of the series that qualify, by a plain loop.
    static double plain_mean(bool g_only, int& rings) {
        double sum = 0.0;
        rings = 0;
        for (int i = 1; i <= dd.nc; ++i) {
            if (g_only && !(dd.ly(i) > 1950 && dd.yr(i) < 600)) continue;
            for (int k = 0; k < dd.yr(i); ++k) sum += dd.dx(dd.ad(i) + k);
            rings += dd.yr(i);
        }
        return rings > 0 ? sum / rings : 1.0;
    }
    static std::string trace_row(int n, double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%7d%7d%8.3f", 0, n, v);
        return buf;
    }
    // Rows e.. of slot `from` (e its first row counting more than four trees),
    // smoothed by a 30-year spline and scaled.
    static std::vector<double> trimmed(int from, int& first_year, double scale) {
        int e = 1;
        while (e <= dd.cyr(from) && dd.num(e, from) <= 4) ++e;
        first_year = dd.cfy(from) + e - 1;
        std::vector<double> v(dd.crn.col(from) + e - 1, dd.crn.col(from) + dd.cyr(from));
        stand::splinet(static_cast<int>(v.size()), v.data(), 30, v.data());
        for (double& e2 : v) e2 *= scale;
        return v;
    }
};

TEST_F(FigOneTest, SlotsTraceAndColumnFileFollowTheEngineRuns) {
    write_sets(set(40, 1990, 290, 3), set(25, 1995, 40, 5));
    for (int slot = 11; slot <= 14; ++slot) {
        dd.crn(619, slot) = 7.7;  // an earlier figure's rows past the curves' last age
        dd.num(619, slot) = 99;
    }
    figures::r1fig01();
    EXPECT_EQ(dd.cnam(1).trim(), "../../raw/rcs/torn-all.raw");
    EXPECT_EQ(dd.cnam(3).trim(), "../../raw/rcs/torn-liv.raw");
    EXPECT_EQ(dd.wnam(1).str(), "Tornetrask TRW      ");
    EXPECT_EQ(dd.wnam(3).str(), "Tornetrask Living   ");
    // Copies of the figure's results, before the test's own runs overwrite slots.
    std::vector<std::vector<double>> shown(4), curve(4);
    std::vector<std::vector<int>> shown_num(4), curve_num(4);
    for (int s = 1; s <= 4; ++s) {
        shown[s - 1].assign(dd.crn.col(s), dd.crn.col(s) + dd.cyr(s));
        shown_num[s - 1].assign(dd.num.col(s), dd.num.col(s) + dd.cyr(s));
        curve[s - 1].assign(dd.crn.col(s + 10), dd.crn.col(s + 10) + 619);
        curve_num[s - 1].assign(dd.num.col(s + 10), dd.num.col(s + 10) + 619);
    }
    const int cfy1 = dd.cfy(1), cfy3 = dd.cfy(3), cly3 = dd.cly(3);
    const std::vector<int> living_by_year(dd.num.col(3), dd.num.col(3) + (cly3 - 1200));
    const auto lines = figtest::read_lines("R1fig1.col");
    const auto trace = figtest::read_lines("zzz.prn");

    // The four runs again, step by step.
    engine_run("torn-all.raw", 1, 101);
    const int sly_all = dd.sly(12);
    ASSERT_LT(sly_all, 619);
    for (int a = 1; a <= 619; ++a) {
        ASSERT_EQ(curve[0][a - 1], a <= sly_all ? dd.mval(a, 12) : 0.0) << a;
        ASSERT_EQ(curve_num[0][a - 1], a <= sly_all ? dd.mcnt(a, 12) : 0) << a;
    }
    engine_run("torn-all.raw", 2, 102);
    int n1 = 0;
    const double g = plain_mean(true, n1);
    ASSERT_GT(n1, 0);
    engine_run("torn-liv.raw", 1, 103);
    engine_run("torn-liv.raw", 2, 104);
    int n2 = 0;
    const double f = plain_mean(false, n2);
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0], trace_row(n1, g));
    EXPECT_EQ(trace[1], trace_row(n2, f));

    struct Pair {
        int slot, from;
        double scale;
    };
    const Pair pairs[] = {{1, 101, 1.0}, {2, 102, 1.0}, {3, 103, g / f}, {4, 104, g / f}};
    for (const Pair& p : pairs) {
        int first = 0;
        const std::vector<double> want = trimmed(p.from, first, p.scale);
        const auto& got = shown[static_cast<std::size_t>(p.slot - 1)];
        ASSERT_EQ(got.size(), want.size()) << p.slot;
        for (std::size_t k = 0; k < want.size(); ++k) ASSERT_NEAR(got[k], want[k], 1e-12) << p.slot << " " << k;
        EXPECT_EQ(p.slot <= 2 ? cfy1 : cfy3, first) << p.slot;
        EXPECT_GT(first, dd.cfy(p.from)) << p.slot;  // early years with few trees are dropped
    }
    EXPECT_GT(std::fabs(g / f - 1.0), 1e-3);
    // Living counts by year from 1201: before the trimmed first year 0.
    ASSERT_GT(cfy3, 1201);
    for (int r = 1; r <= cly3 - 1200; ++r) {
        const int year = r + 1200;
        const int want = year < cfy3 ? 0 : dd.num(year - dd.cfy(103) + 1, 103);
        ASSERT_EQ(living_by_year[static_cast<std::size_t>(r - 1)], want) << year;
    }

    const int rows4 = static_cast<int>(shown[3].size()), rows1 = static_cast<int>(shown[0].size());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(6 + 619 + 1 + 3 + rows4 + 1 + 3 + rows1));
    const std::vector<std::string> head = {
        "Column 1 = Count living trees by age", "Column 2 = Count All trees by age",
        "Column 3 = Living mean ring width",    "Column 4 = Living SF ring width",
        "Column 5 = All trees mean ring width", "Column 6 = All trees SF ring width"};
    for (std::size_t h = 0; h < head.size(); ++h) EXPECT_EQ(lines[h], head[h]);
    for (int a = 1; a <= 619; ++a) {
        const std::string& l = lines[static_cast<std::size_t>(5 + a)];
        ASSERT_EQ(l.size(), 48u) << l;
        int age = 0, c13 = 0, c11 = 0;
        double v[4];
        ASSERT_EQ(rcs::read_record(l, "(I4,2I6,4F8.3)", age, c13, c11, v[0], v[1], v[2], v[3]), rcs::ios_ok);
        EXPECT_EQ(age, a);
        EXPECT_EQ(c13, curve_num[2][a - 1]);
        EXPECT_EQ(c11, curve_num[0][a - 1]);
        const int order[] = {2, 3, 0, 1};
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[k], curve[order[k]][a - 1], 0.0005 + 1e-12);
    }
    EXPECT_EQ(lines[624], " 619     0     0   0.000   0.000   0.000   0.000");
    std::size_t at = 625;
    EXPECT_EQ(lines[at++], "");
    EXPECT_EQ(lines[at++], "Column 1 = Count living trees by year");
    EXPECT_EQ(lines[at++], "Column 2 = Living one-curve RCS");
    EXPECT_EQ(lines[at++], "Column 3 = Living one-curve SF RCS");
    for (int k = 1; k <= rows4; ++k, ++at) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%6d%6d", cfy3 + k - 1, shown_num[3][k - 1]);
        ASSERT_EQ(lines[at].substr(0, 12), buf);
        ASSERT_EQ(lines[at].size(), 28u);
    }
    EXPECT_EQ(lines[at++], "");
    EXPECT_EQ(lines[at++], "Column 1 = Count All trees by year");
    EXPECT_EQ(lines[at++], "Column 2 = All trees one-curve RCS");
    EXPECT_EQ(lines[at++], "Column 3 = All trees one-curve SF RCS");
    for (int k = 1; k <= rows1; ++k, ++at) {
        int year = 0, count = 0;
        double v1 = 0, v2 = 0;
        ASSERT_EQ(rcs::read_record(lines[at], "(2I6,2F8.3)", year, count, v1, v2), rcs::ios_ok);
        EXPECT_EQ(year, cfy1 + k - 1);
        EXPECT_EQ(count, shown_num[0][k - 1]);
        EXPECT_NEAR(v1, shown[0][k - 1], 0.0005 + 1e-12);
        EXPECT_NEAR(v2, shown[1][k - 1], 0.0005 + 1e-12);
    }
}

// An age curve's slot, row = age, spans the first age with trees to the last age,
// and holds rows 1 to that last age.
TEST_F(FigOneTest, AgeCurveSlotsSpanTheFirstToTheLastAgeWithRowsUpToTheLast) {
    write_sets(set(30, 1990, 290, 3), set(20, 1995, 40, 5));
    figures::r1fig01();
    for (int slot = 11; slot <= 14; ++slot) {
        int first = 0, last = 0;
        for (int a = 1; a <= 619; ++a) {
            if (dd.num(a, slot) <= 0) continue;
            if (first == 0) first = a;
            last = a;
        }
        ASSERT_GT(first, 1) << slot;  // ring ages count from the pith, before the first ring
        EXPECT_EQ(dd.cfy(slot), first) << slot;
        EXPECT_EQ(dd.cly(slot), last) << slot;
        EXPECT_EQ(dd.cyr(slot), last) << slot;
    }
}

TEST_F(FigOneTest, RunningTheEntryTwiceWritesTheSameFiles) {
    write_sets(set(30, 1990, 290, 3), set(20, 1995, 40, 5));
    figures::r1fig01();
    const std::string col = figtest::read_whole("R1fig1.col"), trace = figtest::read_whole("zzz.prn");
    figures::r1fig01();
    EXPECT_EQ(figtest::read_whole("R1fig1.col"), col);
    EXPECT_EQ(figtest::read_whole("zzz.prn"), trace);
}

TEST_F(FigOneTest, WithoutTreesForGTheRescalingUsesTheNeutralMean) {
    // Every tree of the full collection ends in 1950 or earlier.
    write_sets(set(30, 1950, 200, 3), set(20, 1995, 40, 5));
    figures::r1fig01();
    const auto trace = figtest::read_lines("zzz.prn");
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0], trace_row(0, 1.0));
    const std::vector<double> living(dd.crn.col(3), dd.crn.col(3) + dd.cyr(3));
    engine_run("torn-liv.raw", 1, 103);
    engine_run("torn-liv.raw", 2, 104);
    int n2 = 0;
    const double f = plain_mean(false, n2);
    int first = 0;
    const std::vector<double> want = trimmed(103, first, 1.0 / f);
    ASSERT_EQ(living.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) ASSERT_NEAR(living[k], want[k], 1e-12) << k;
    EXPECT_EQ(figtest::read_whole("R1fig1.col").find("NaN"), std::string::npos);
}

TEST_F(FigOneTest, DataSetsOutsideTheYearsThePanelsAssumeAreDrawnFromWhatExists) {
    // Living trees from about 1000 (their trimmed start lies before 1201); all
    // trees start long after 1201.
    write_sets(set(30, 1990, 100, 3), set(30, 1300, 30, 5));
    figures::r1fig01();
    ASSERT_LT(dd.cfy(3), 1201);
    ASSERT_GT(dd.cfy(1), 1201);
    const int n3 = dd.cly(3) - 1200;
    ASSERT_GT(n3, 0);
    const std::vector<int> by_year(dd.num.col(3), dd.num.col(3) + n3);
    engine_run("torn-liv.raw", 1, 103);
    for (int r = 1; r <= n3; ++r)
        ASSERT_EQ(by_year[static_cast<std::size_t>(r - 1)], dd.num(r + 1200 - dd.cfy(103) + 1, 103)) << r;

    // The figure's store again, then its panels.
    figures::r1fig01();
    hl::clear_display_list();
    figures::r1fig01d();
    std::vector<const plotkit::Primitive*> areas;
    for (const auto& p : hl::display_list())
        if (p.kind == plotkit::Kind::Filled) areas.push_back(&p);
    ASSERT_EQ(areas.size(), 4u);
    EXPECT_EQ(areas[2]->points.size(), static_cast<std::size_t>(n3 + 2));
    // Panel d: years 1201 to cly(1), none before cfy(1) counted.
    const auto& d = areas[3]->points;
    ASSERT_EQ(d.size(), static_cast<std::size_t>(dd.cly(1) - 1200 + 2));
    for (int year = 1201; year < dd.cfy(1); ++year)
        ASSERT_EQ(d[static_cast<std::size_t>(year - 1200)].y, 1470.0) << year;
    EXPECT_LT(d[static_cast<std::size_t>(dd.cfy(1) - 1200 + 10)].y, 1470.0);
}

TEST_F(FigOneTest, WithoutTheLivingTreesTheReaderSaysSoAndTheProgramStops) {
    write_data_set("torn-all.raw", set(20, 1990, 290, 3));
    hl::push_event(100, 100, 5);
    EXPECT_THROW(figures::r1fig01(), rcs::ProgramStop);
    EXPECT_NE(figtest::drawn_text("'../../raw/rcs/torn-liv.raw' - Does not exist - hit key to continue"), nullptr);
    EXPECT_EQ(figtest::read_lines("zzz.prn").size(), 1u);
    EXPECT_FALSE(fs::exists("R1fig1.col"));
}

class FigOneDrawTest : public testkit::HeadlessScreenTest {
protected:
    void SetUp() override {
        testkit::HeadlessScreenTest::SetUp();
        detdata::reset_store();
        dd.wnam(1) = "Tornetrask TRW";
        dd.wnam(3) = "Tornetrask Living";
        // Age curves with data for ages 1 to 300, at levels 0.5, 0.7, 0.9, 1.1.
        for (int slot = 11; slot <= 14; ++slot) {
            dd.cfy(slot) = 1;
            dd.cly(slot) = 300;
            dd.cyr(slot) = 300;
            for (int a = 1; a <= 300; ++a) {
                dd.crn(a, slot) = 0.5 + 0.2 * (slot - 11);
                dd.num(a, slot) = 20;
            }
        }
        // Chronologies: all trees 1300 to 1899, living 1500 to 1899.
        for (int s = 1; s <= 4; ++s) {
            dd.cfy(s) = s <= 2 ? 1300 : 1500;
            dd.cyr(s) = s <= 2 ? 600 : 400;
            dd.cly(s) = 1899;
            for (int r = 1; r <= dd.cyr(s); ++r) {
                dd.crn(r, s) = 0.6 + 0.2 * s;
                dd.num(r, s) = 30;
            }
        }
        for (int r = 1; r <= 699; ++r) dd.num(r, 3) = r + 1200 >= 1500 ? 30 : 0;  // by year from 1201
    }
    static int polylines(int colour, double y) {
        int n = 0;
        for (const auto& p : hl::display_list())
            if (p.kind == plotkit::Kind::Polyline && p.colour == colour && std::fabs(p.points.front().y - y) < 1e-6 &&
                std::fabs(p.points.back().y - y) < 1e-6)
                ++n;
        return n;
    }
};

TEST_F(FigOneDrawTest, FourPanelsTheirCurvesLegendsTitlesAndCountAreas) {
    figures::r1fig01d();
    // Age panels: y 0.2 to 1.3 over 290 units; the curves end at age 300.
    const auto age_y = [](int top, double v) { return top + 290 - (v - 0.2) / 1.1 * 290.0; };
    for (const auto& p : hl::display_list()) {
        if (p.kind != plotkit::Kind::Polyline || (p.colour != 9 && p.colour != 12)) continue;
        if (std::fabs(p.points.front().y - age_y(140, 0.9)) < 1e-6 ||
            std::fabs(p.points.front().y - age_y(440, 0.5)) < 1e-6) {
            EXPECT_NEAR(p.points.front().x, 200.0, 1e-6);
            EXPECT_NEAR(p.points.back().x, 200.0 + 298.0 / 398.0 * 1800.0, 1e-6);
        }
    }
    EXPECT_EQ(polylines(9, age_y(140, 0.9)), 1);   // slot 13
    EXPECT_EQ(polylines(12, age_y(140, 1.1)), 1);  // slot 14
    EXPECT_EQ(polylines(9, age_y(440, 0.5)), 1);   // slot 11
    EXPECT_EQ(polylines(12, age_y(440, 0.7)), 1);  // slot 12
    const auto year_y = [](int top, double v) { return top + 290 - (v - 0.3) / 1.3 * 290.0; };
    EXPECT_EQ(polylines(9, year_y(880, 1.2)), 1);    // slot 3
    EXPECT_EQ(polylines(12, year_y(880, 1.4)), 1);   // slot 4
    EXPECT_EQ(polylines(9, year_y(1180, 0.8)), 1);   // slot 1
    EXPECT_EQ(polylines(12, year_y(1180, 1.0)), 1);  // slot 2

    struct Placed {
        const char* text;
        double x, y;
        int colour;
    };
    const Placed placed[] = {
        {"Mean Ring Width", 500, 95, 9},           {"Signal-free Ring Width", 1300, 95, 12},
        {"a) Tornetrask Living", 600, 180, 15},    {"b) Tornetrask TRW", 600, 480, 15},
        {"One-curve RCS Chronology", 230, 835, 9}, {"One-curve, Signal-free RCS Chronology", 1000, 835, 12},
        {"c) Tornetrask Living", 225, 910, 15},    {"d) Tornetrask TRW", 225, 1210, 15}};
    for (const Placed& p : placed) {
        const plotkit::Primitive* t = figtest::drawn_text_at(p.text, p.x, p.y);
        ASSERT_NE(t, nullptr) << p.text;
        EXPECT_EQ(t->colour, p.colour) << p.text;
    }
    for (const char* t : {"Ring Width", "Ring Age", "Index Value", "Calendar Year"})
        EXPECT_NE(figtest::drawn_text(t), nullptr) << t;

    std::vector<const plotkit::Primitive*> areas;
    for (const auto& p : hl::display_list())
        if (p.kind == plotkit::Kind::Filled) areas.push_back(&p);
    ASSERT_EQ(areas.size(), 4u);
    EXPECT_EQ(areas[0]->points.size(), 401u);
    EXPECT_EQ(areas[1]->points.size(), 401u);
    EXPECT_EQ(areas[2]->points.size(), 701u);
    EXPECT_EQ(areas[3]->points.size(), 701u);
    // Panel a's counts from age 2: ages 2 to 300 have 20 trees, 301 to 400 none.
    const auto& a = areas[0]->points;
    EXPECT_LT(a[299].y, 430.0);
    EXPECT_EQ(a[300].y, 430.0);
    // Panel d: the years 1201 to 1299 come before slot 1 and count 0.
    const auto& d = areas[3]->points;
    EXPECT_EQ(d[99].y, 1470.0);
    EXPECT_LT(d[100].y, 1470.0);
    EXPECT_FALSE(hl::settings().axis_open);
}

}  // namespace
