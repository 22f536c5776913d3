// Entry 61's computation on three generated data sets with pith files, written under
// a temporary "raw/rcs/" two levels above the working folder: the pith runs move the
// age curves by the pith distance, the column file's headers and row ranges for sets
// of any calendar span, no row a slot does not hold is written, reruns are equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "figures/r2fig1.h"
#include "support/file_status.h"
#include "support/records.h"
#include "tests/figures/study_fixture.h"
#include "tests/figures/tucson_fixture.h"

using detdata::dd;

namespace {

const char* const set_files[3] = {"S88G1112A.mxd", "S88G0812.raw", "chin005c.rwl"};

using figtest::lines_of;

class PithComputeTest : public figtest::StudyFolderTest {
protected:
    void write_sets(const figtest::TreeSet (&sets)[3]) {
        for (int d = 0; d < 3; ++d) figtest::write_tree_set(data(set_files[d]), sets[d]);
    }
    // Marks in every row of slots 1 to 12, so a row the figure does not fill and then
    // reads shows up in the column file.
    static void mark_slots() {
        for (int k = 1; k <= 12; ++k)
            for (int r = 1; r <= detdata::max_rows; ++r) {
                dd.crn(r, k) = 77.7;
                dd.num(r, k) = 777;
            }
    }
};

figtest::TreeSet set_of(int series, int min_rings, int max_rings, int last_year, int spread, int gap, unsigned seed) {
    figtest::TreeSet t;
    t.series = series;
    t.min_rings = min_rings;
    t.max_rings = max_rings;
    t.last_year = last_year;
    t.last_spread = spread;
    t.pith_gap = gap;
    t.seed = seed;
    return t;
}

TEST_F(PithComputeTest, PithRunsMoveTheAgeCurvesByThePithDistance) {
    // Every series of a set has its pith the same number of years before its first
    // ring, so counting from the pith moves every ring age by that many years: the
    // curve with pith is the curve without it, moved; the chronologies are equal.
    const int gap[3] = {5, 12, 3};
    write_sets({set_of(20, 80, 160, 1990, 100, gap[0], 3), set_of(25, 60, 200, 1950, 150, gap[1], 4),
                set_of(15, 100, 140, 1980, 50, gap[2], 5)});
    figures::r2fig1();
    ASSERT_EQ(dd.nc, 15);
    for (int d = 1; d <= 3; ++d) {
        const int p = gap[d - 1];
        SCOPED_TRACE("set " + std::to_string(d));
        EXPECT_EQ(dd.cfy(d + 3), 1);
        EXPECT_EQ(dd.cfy(d + 9), 1 + p);
        ASSERT_GT(dd.cly(d + 3), 50);
        EXPECT_EQ(dd.cly(d + 9), dd.cly(d + 3) + p);
        EXPECT_EQ(dd.cyr(d + 9), dd.cly(d + 9));
        for (int a = 1; a <= dd.cly(d + 3); ++a) {
            ASSERT_EQ(dd.num(a + p, d + 9), dd.num(a, d + 3)) << a;
            ASSERT_NEAR(dd.crn(a + p, d + 9), dd.crn(a, d + 3), 1e-9) << a;
        }
        for (int a = 1; a <= p; ++a) EXPECT_EQ(dd.crn(a, d + 9), 0.0) << "age without data " << a;
        EXPECT_EQ(dd.cfy(d + 6), dd.cfy(d));
        EXPECT_EQ(dd.cyr(d + 6), dd.cyr(d));
        for (int r = 1; r <= dd.cyr(d); ++r) ASSERT_NEAR(dd.crn(r, d + 6), dd.crn(r, d), 1e-9) << r;
    }
    // The counts of the last set by ring age, counted here from its ring counts:
    // the series with at least a rings.
    for (int a = 1; a <= dd.cly(6); ++a) {
        int n = 0;
        for (int i = 1; i <= dd.nc; ++i) n += dd.yr(i) >= a ? 1 : 0;
        ASSERT_EQ(dd.num(a, 6), n) << a;
    }
    EXPECT_EQ(dd.cnam(40).trim(), "../../raw/rcs/S88G1112A.mxd");
    EXPECT_EQ(dd.cnam(42).trim(), "../../raw/rcs/chin005c.rwl");
    EXPECT_EQ(dd.cnam(11).trim(), "b) Tornetrask TRW RCS Curves");
    EXPECT_EQ(dd.cnam(15).trim(), "f) Chin005 TRW Chronology");
}

// One group of a row: present when its 24 columns hold something.
struct Group {
    bool present = false;
    int count = 0;
    double a = 0.0, b = 0.0;
};

bool parse_row(const std::string& l, int& first, Group (&g)[3]) {
    if (l.size() < 4 || (l.size() - 4) % 24 != 0 || l.size() > 76) return false;
    if (rcs::read_record(l.substr(0, 4), "(I4)", first) != rcs::ios_ok) return false;
    for (int i = 0; i < 3; ++i) {
        g[i] = {};
        const std::size_t at = 4 + 24 * static_cast<std::size_t>(i);
        if (at >= l.size()) continue;
        const std::string f = l.substr(at, 24);
        if (f.find_first_not_of(' ') == std::string::npos) continue;
        g[i].present = true;
        if (rcs::read_record(f, "(I8,2F8.3)", g[i].count, g[i].a, g[i].b) != rcs::ios_ok) return false;
    }
    return true;
}

struct SpanCase {
    const char* what;
    figtest::TreeSet sets[3];
};

TEST_F(PithComputeTest, ColumnFileWritesOnlyRowsTheSlotsHold) {
    const SpanCase cases[] = {
        // As the study's sets lie: both Tornetrask sets share their years and the
        // Chinese set lies inside them (three year ranges).
        {"chinese inside", {set_of(12, 200, 200, 1990, 0, 0, 7), set_of(14, 200, 200, 1990, 0, 0, 8),
                            set_of(10, 100, 100, 1950, 0, 0, 9)}},
        // The Tornetrask sets start in different years and the Chinese set runs past
        // both at the end; its curve reaches the highest ages.
        {"spans differ", {set_of(12, 80, 120, 1900, 40, 0, 11), set_of(14, 60, 150, 1930, 60, 0, 12),
                          set_of(10, 150, 260, 2010, 10, 0, 13)}},
        // The Chinese set ends before either Tornetrask set begins.
        {"chinese before", {set_of(12, 80, 100, 1990, 20, 0, 14), set_of(14, 80, 100, 1990, 20, 0, 15),
                            set_of(10, 60, 90, 1700, 30, 0, 16)}},
    };
    const int order[3] = {3, 1, 2};
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_sets(c.sets);
        mark_slots();
        figures::r2fig1();
        const std::string text = figtest::read_whole("R2fig1.col");
        EXPECT_EQ(text.find("77.700"), std::string::npos);
        EXPECT_EQ(text.find(" 777"), std::string::npos);
        const auto lines = lines_of(text);

        auto check_headers = [&](std::size_t at, const std::string& first) {
            const char* const rest[9] = {
                "Column  2 = Chin005 TRW sample count", "Column  3 = Chin005 TRW No Pith",
                "Column  4 = Chin005 TRW With Pith",   "Column  5 = Torn MXD sample count",
                "Column  6 = Torn MXD No Pith",        "Column  7 = Torn MXD With Pith",
                "Column  8 = Torn TRW sample count",   "Column  9 = Torn TRW No Pith",
                "Column 10 = Torn TRW With Pith"};
            ASSERT_GE(lines.size(), at + 10);
            EXPECT_EQ(lines[at], "Column  1 = " + first);
            for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(lines[at + 1 + i], rest[i]);
        };
        check_headers(0, "Ring Age");

        // Ages 1 .. the highest last age of the curves without pith; each set's
        // group as long as its own curve lasts.
        int last_age = 0;
        for (int d = 1; d <= 3; ++d) last_age = std::max(last_age, dd.cyr(d + 3));
        std::size_t at = 10;
        for (int a = 1; a <= last_age; ++a, ++at) {
            ASSERT_LT(at, lines.size());
            int age = 0;
            Group g[3];
            ASSERT_TRUE(parse_row(lines[at], age, g)) << lines[at];
            ASSERT_EQ(age, a);
            for (int i = 0; i < 3; ++i) {
                const int d = order[i];
                ASSERT_EQ(g[i].present, a <= dd.cyr(d + 3)) << "age " << a << " set " << d;
                if (!g[i].present) continue;
                EXPECT_EQ(g[i].count, dd.num(a, d + 3));
                EXPECT_NEAR(g[i].a, dd.crn(a, d + 3), 0.0005 + 1e-12);
                EXPECT_NEAR(g[i].b, dd.crn(a, d + 9), 0.0005 + 1e-12);
            }
        }
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at++], "");
        check_headers(at, "Year");
        at += 10;

        // Years: every year any chronology holds, each set at its own row.
        long y1 = LONG_MAX, y2 = LONG_MIN;
        for (int d = 1; d <= 3; ++d) {
            y1 = std::min(y1, static_cast<long>(dd.cfy(d)));
            y2 = std::max(y2, static_cast<long>(dd.cly(d)));
        }
        long rows = 0;
        for (long y = y1; y <= y2; ++y) {
            bool any = false;
            for (int d = 1; d <= 3; ++d) any = any || (y >= dd.cfy(d) && y <= dd.cly(d));
            if (!any) continue;
            ASSERT_LT(at, lines.size());
            int year = 0;
            Group g[3];
            ASSERT_TRUE(parse_row(lines[at], year, g)) << lines[at];
            ++at;
            ++rows;
            ASSERT_EQ(year, y);
            for (int i = 0; i < 3; ++i) {
                const int d = order[i];
                const bool in = y >= dd.cfy(d) && y <= dd.cly(d);
                ASSERT_EQ(g[i].present, in) << "year " << y << " set " << d;
                if (!in) continue;
                const int r = static_cast<int>(y - dd.cfy(d) + 1);
                EXPECT_EQ(g[i].count, dd.num(r, d));
                EXPECT_NEAR(g[i].a, dd.crn(r, d), 0.0005 + 1e-12);
                EXPECT_NEAR(g[i].b, dd.crn(r, d + 6), 0.0005 + 1e-12);
            }
        }
        EXPECT_EQ(at, lines.size());
        EXPECT_GT(rows, 0);
    }
}

TEST_F(PithComputeTest, TheStudysLayoutsForAChineseSetInsideTheTornetraskYears) {
    write_sets({set_of(12, 200, 200, 1990, 0, 0, 7), set_of(14, 200, 200, 1990, 0, 0, 8),
                set_of(10, 100, 100, 1950, 0, 0, 9)});
    figures::r2fig1();
    ASSERT_EQ(dd.cfy(1), 1791);
    ASSERT_EQ(dd.cfy(3), 1851);
    const auto lines = lines_of(figtest::read_whole("R2fig1.col"));
    // Ages 1..200 of the Tornetrask curves hold all three sets up to age 100.
    ASSERT_EQ(lines.size(), 10u + 200u + 1u + 10u + 200u);
    EXPECT_EQ(lines[10 + 99].size(), 76u);   // age 100
    EXPECT_EQ(lines[10 + 100].substr(0, 28), " 101" + std::string(24, ' '));
    const std::size_t years = 10 + 200 + 1 + 10;
    struct Row {
        int year;
        bool chinese;
    };
    for (const Row& r : {Row{1791, false}, Row{1850, false}, Row{1851, true}, Row{1950, true}, Row{1951, false},
                         Row{1990, false}}) {
        const std::string& l = lines[years + static_cast<std::size_t>(r.year - 1791)];
        EXPECT_EQ(l.substr(0, 4), std::to_string(r.year));
        EXPECT_EQ(l.size(), 76u) << l;
        EXPECT_EQ(l.substr(4, 24) == std::string(24, ' '), !r.chinese) << l;
    }
}

TEST_F(PithComputeTest, RunningTheEntryTwiceWritesTheSameFile) {
    write_sets({set_of(20, 80, 160, 1990, 100, 0, 3), set_of(25, 60, 200, 1950, 150, 0, 4),
                set_of(15, 100, 140, 1980, 50, 0, 5)});
    figures::r2fig1();
    const std::string first = figtest::read_whole("R2fig1.col");
    for (int k = 1; k <= 12; ++k) dd.crn(1, k) = 55.5;
    figures::r2fig1();
    EXPECT_EQ(figtest::read_whole("R2fig1.col"), first);
    EXPECT_EQ(first.find("NaN"), std::string::npos);
}

}  // namespace
