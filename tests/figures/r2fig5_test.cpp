// Figure 2RC5 (entry 65): the column file's two tables (counts recomputed plainly
// from the rings, every age of the all-series curve from age 1), the two runs, a
// group without series, and the five panels on the headless device for data
// beginning after year 1 and before it.
#include "figures/r2fig5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "engine/pipeline.h"
#include "engine/splines.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"
#include "support/file_status.h"
#include "support/records.h"
#include "tests/figures/spread_fixture.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;
using detdata::dd;
using plotkit::Kind;
using plotkit::Primitive;
using spreadtest::find_text;
using spreadtest::lines_of;

namespace {

const std::vector<std::string> age_headers = {
    "Column  1 = Ring Age",       "Column  2 = Total sample count", "Column  3 = Slowest Growth",
    "Column  4 = Medium Growth",  "Column  5 = Fastest Growth",     "Column  6 = All trees",
};
const std::vector<std::string> year_headers = {
    "Column  1 = Year",
    "Column  2 = Total sample count",
    "Column  3 = Slowest sample count",
    "Column  4 = Medium sample count",
    "Column  5 = Fastest sample count",
    "Column  6 = Means 1.0 Slowest Growth",
    "Column  7 = Means 1.0 Medium Growth",
    "Column  8 = Means 1.0 Fastest Growth",
    "Column  9 = Means reset Slowest Growth",
    "Column 10 = Means reset Medium Growth",
    "Column 11 = Means reset Fastest Growth",
    "Column 12 = Chronology means 1.0",
    "Column 13 = Chronology means reset",
};

struct AgeRow {
    int age = 0, count = 0;
    double v[4] = {};
};
struct YearRow {
    int year = 0, count[4] = {};
    double v[8] = {};
};
struct ColumnFile {
    std::vector<AgeRow> ages;
    std::vector<YearRow> years;
};

class R2fig5Test : public spreadtest::StudyTest {
protected:
    void write_data(int series, std::uint32_t seed = 1) { StudyTest::write_data(series, 60, 200, seed); }

    // Reads "R2fig5.col", checking its headers, blank line and record widths.
    static ColumnFile read_column_file() {
        const auto lines = lines_of(figtest::read_whole("R2fig5.col"));
        ColumnFile f;
        std::size_t i = 0;
        for (const auto& h : age_headers) {
            EXPECT_LT(i, lines.size());
            if (i < lines.size()) {
                EXPECT_EQ(lines[i], h);
            }
            ++i;
        }
        for (; i < lines.size() && !lines[i].empty(); ++i) {
            EXPECT_EQ(lines[i].size(), 42u) << lines[i];
            AgeRow r;
            EXPECT_EQ(rcs::read_record(lines[i], "(2I5,4F8.3)", r.age, r.count, r.v[0], r.v[1], r.v[2], r.v[3]),
                      rcs::ios_ok);
            f.ages.push_back(r);
        }
        EXPECT_LT(i, lines.size()) << "the blank line between the tables";
        ++i;
        for (const auto& h : year_headers) {
            EXPECT_LT(i, lines.size());
            if (i < lines.size()) {
                EXPECT_EQ(lines[i], h);
            }
            ++i;
        }
        for (; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), 89u) << lines[i];
            YearRow r;
            EXPECT_EQ(rcs::read_record(lines[i], "(5I5,8F8.3)", r.year, r.count[0], r.count[1], r.count[2],
                                       r.count[3], r.v[0], r.v[1], r.v[2], r.v[3], r.v[4], r.v[5], r.v[6], r.v[7]),
                      rcs::ios_ok)
                << lines[i];
            f.years.push_back(r);
        }
        return f;
    }
};

TEST_F(R2fig5Test, ColumnFileHoldsEveryAgeOfTheCurveAndEveryYearOfTheChronology) {
    write_data(40);
    figures::r2fig5();
    EXPECT_EQ(dd.cnam(1).trim(), "../../raw/rcs/yml-all.raw");
    EXPECT_EQ(dd.wnam(2).trim(), "Slowest Growth");
    EXPECT_EQ(dd.wnam(5).trim(), "All trees");
    const ColumnFile f = read_column_file();

    // Present rings per ring age (from the pith) and per year, counted plainly.
    std::map<int, int> by_age, by_year;
    for (int t = 1; t <= dd.nc; ++t)
        for (int j = 0; j < dd.yr(t); ++j)
            if (dd.xok(dd.ad(t) + j) == 1) {
                ++by_age[dd.fy(t) + j - dd.pth(t) + 1];
                ++by_year[dd.fy(t) + j];
            }
    const int first_age = by_age.begin()->first;
    const int last_age = by_age.rbegin()->first;
    // The pith lies before every first ring, so the curve begins after age 1; the
    // table still runs from age 1 to the curve's last age.
    ASSERT_GT(first_age, 1);
    EXPECT_EQ(dd.cfy(5), first_age);
    EXPECT_EQ(dd.cly(5), last_age);
    EXPECT_EQ(dd.cyr(5), last_age - first_age + 1);
    ASSERT_EQ(static_cast<int>(f.ages.size()), last_age);
    for (int j = 1; j <= last_age; ++j) {
        const AgeRow& r = f.ages[static_cast<std::size_t>(j - 1)];
        ASSERT_EQ(r.age, j);
        EXPECT_EQ(r.count, by_age.count(j) ? by_age[j] : 0) << j;
        EXPECT_EQ(dd.num(j, 2) + dd.num(j, 3) + dd.num(j, 4), r.count) << "groups share out the series, age " << j;
        if (r.count == 0) {
            EXPECT_EQ(r.v[3], 0.0) << j;
        }
    }

    ASSERT_EQ(static_cast<int>(f.years.size()), dd.cyr(1));
    EXPECT_EQ(f.years.front().year, by_year.begin()->first);
    EXPECT_EQ(f.years.back().year, by_year.rbegin()->first);
    double sum = 0.0;
    for (std::size_t k = 0; k < f.years.size(); ++k) {
        const YearRow& r = f.years[k];
        ASSERT_EQ(r.year, f.years.front().year + static_cast<int>(k));
        EXPECT_EQ(r.count[0], by_year.count(r.year) ? by_year[r.year] : 0) << r.year;
        EXPECT_EQ(r.count[1] + r.count[2] + r.count[3], r.count[0]) << r.year;
        sum += r.v[6];
    }
    // Normal-deviate indices: the chronology centres on 0, not 1.
    EXPECT_LT(std::fabs(sum / static_cast<double>(f.years.size())), 0.3);

    // The two runs again by hand: the chronology smoothed over 50 years, without and
    // with the group adjustment, agree with slots 1 and 11 and the file.
    std::vector<double> mine[2];
    for (int pass = 0; pass < 2; ++pass) {
        shell::det_default();
        dd.idb = 2;
        dd.cdsp = 50;
        dd.tst = 4;
        dd.sfo = 2;
        dd.idt = -2;
        dd.src = 2;
        dd.srcno = 3;
        dd.gtr = pass == 0 ? 1 : 2;
        dd.cf = 31;
        stand::detrend();
        ASSERT_EQ(dd.cyr(31), static_cast<int>(f.years.size()));
        mine[pass].assign(dd.crn.col(31), dd.crn.col(31) + dd.cyr(31));
        stand::splinet(dd.cyr(31), mine[pass].data(), 50, mine[pass].data());
    }
    for (std::size_t k = 0; k < f.years.size(); ++k) {
        EXPECT_NEAR(dd.crn(static_cast<int>(k) + 1, 1), mine[0][k], 1e-9) << k;
        EXPECT_NEAR(dd.crn(static_cast<int>(k) + 1, 11), mine[1][k], 1e-9) << k;
        EXPECT_NEAR(f.years[k].v[6], mine[0][k], 0.0005 + 1e-9) << k;
        EXPECT_NEAR(f.years[k].v[7], mine[1][k], 0.0005 + 1e-9) << k;
    }
}

TEST_F(R2fig5Test, AGroupWithoutSeriesShowsNothingAndWritesNoNaN) {
    // Four series in three groups of two: the fastest group stays empty.
    write_data(4, 3);
    for (int r = 1; r <= 4000; ++r) {
        dd.crn(r, 4) = 9.0;  // left by an earlier figure
        dd.crn(r, 8) = 9.0;
    }
    figures::r2fig5();
    EXPECT_EQ(dd.cyr(4), 0);
    EXPECT_EQ(dd.cyr(14), 0);
    const std::string text = figtest::read_whole("R2fig5.col");
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    EXPECT_EQ(text.find('*'), std::string::npos);
    const ColumnFile f = read_column_file();
    ASSERT_FALSE(f.ages.empty());
    for (const AgeRow& r : f.ages) EXPECT_EQ(r.v[2], 0.0) << r.age;
    for (const YearRow& r : f.years) {
        EXPECT_EQ(r.count[3], 0) << r.year;
        EXPECT_EQ(r.v[2], 0.0) << r.year;
    }
    hl::clear_display_list();
    figures::r2fig5d();
    for (const auto& p : hl::display_list()) {
        if (p.kind == Kind::Polyline && p.colour == 11) {
            ADD_FAILURE() << "a curve of the empty group";
        }
    }
}

// The five panels from a store set by hand.
class R2fig5DrawTest : public testkit::HeadlessScreenTest {
protected:
    void SetUp() override {
        HeadlessScreenTest::SetUp();
        detdata::reset_store();
        for (int i = 2; i <= 5; ++i) {
            dd.cfy(i) = i;  // the curves begin at ages 2 to 5
            dd.cly(i) = i == 5 ? 400 : 300;
            dd.wnam(i) = i == 5 ? "All trees" : "Group";
            for (int a = 1; a <= 400; ++a) {
                dd.crn(a, i) = 0.2 * i;
                dd.num(a, i) = 20;
            }
        }
        for (int a = 1; a <= 370; ++a) dd.mcnt(a, 12) = 30;
    }
    // A chronology of n years from first_year in slots 1, 6-8, 11, 16-18.
    static void chronology(int first_year, int n) {
        dd.cfy(1) = first_year;
        dd.cyr(1) = n;
        dd.cly(1) = first_year + n - 1;
        for (int k = 1; k <= n; ++k)
            for (int s : {1, 6, 7, 8, 11, 16, 17, 18}) {
                dd.crn(k, s) = 0.01 * s;
                dd.num(k, s) = 10 + s;
            }
    }
    // Thin polylines of a colour (the thin pass of a curve drawn thick and thin).
    static std::vector<const Primitive*> thin(int colour) {
        std::vector<const Primitive*> out;
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Polyline && p.colour == colour && p.width == 1 && p.points.size() > 2) out.push_back(&p);
        return out;
    }
};

TEST_F(R2fig5DrawTest, CalendarPanelsDrawOnlyTheRowsThatExistFromYear1) {
    struct Case {
        int first_year, years;
        int drawn_from, points;  // first year drawn and points per curve
    };
    const Case cases[] = {
        {1501, 4, 1501, 4},  // data after year 1: from their first row
        {-2, 6, 1, 3},       // data before year 1: from the row of year 1
        {1, 5, 1, 5},
    };
    for (const Case& c : cases) {
        hl::clear_display_list();
        chronology(c.first_year, c.years);
        figures::r2fig5d();
        const int last = c.first_year + c.years - 1;
        const auto page_x = [&](double year) { return 200.0 + (year - 1.0) / (last - 1.0) * 1800.0; };
        // Colour 9: the slowest group in b, c and e and the chronology in d; 12 the
        // medium group and the adjusted chronology; 11 the fastest group.
        for (int colour : {9, 12, 11}) {
            const auto curves = thin(colour);
            std::size_t calendar = 0;
            for (const Primitive* p : curves) {
                if (p->points[0].y < 580.0) continue;  // panel a
                ++calendar;
                ASSERT_EQ(static_cast<int>(p->points.size()), c.points) << c.first_year;
                EXPECT_NEAR(p->points[0].x, page_x(c.drawn_from), 1e-6) << c.first_year;
                EXPECT_NEAR(p->points.back().x, page_x(last), 1e-6) << c.first_year;
            }
            EXPECT_EQ(calendar, colour == 11 ? 3u : 4u) << colour;
        }
        // Panel d's count area spans years 1 to the last year: nothing before the
        // data begin.
        const Primitive* area = nullptr;
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Filled && p.points[0].y > 1240.0) area = &p;
        ASSERT_NE(area, nullptr);
        for (const auto& q : area->points)
            if (q.x < page_x(c.drawn_from) - 2.0) {
                EXPECT_NEAR(q.y, 1560.0, 1e-6) << c.first_year;
            }
        bool raised = false;
        for (const auto& q : area->points) raised = raised || q.y < 1559.0;
        EXPECT_TRUE(raised);
    }
}

TEST_F(R2fig5DrawTest, CurvePanelAndLegends) {
    chronology(1501, 4);
    figures::r2fig5d();
    // Panel a: each curve from its first age to its last, age 370 at most.
    const auto age_x = [](double age) { return 200.0 + (age - 1.0) / 369.0 * 1800.0; };
    const int colour_of[] = {0, 0, 9, 12, 11, 15};
    for (int i = 2; i <= 5; ++i) {
        int found = 0;
        for (const auto& p : hl::display_list()) {
            if (p.kind != Kind::Polyline || p.colour != colour_of[i] || p.points.empty() || p.points[0].y > 450.0) continue;
            if (static_cast<int>(p.points.size()) != std::min(dd.cly(i), 370) - i + 1) continue;
            EXPECT_NEAR(p.points[0].x, age_x(i), 1e-6);
            EXPECT_NEAR(p.points[0].y, 450.0 - 0.2 * i / 1.7 * 320.0, 1e-6);
            ++found;
        }
        EXPECT_EQ(found, 2) << "thick and thin pass of slot " << i;
    }
    struct Label {
        const char* text;
        int colour;
        double x, y;
    };
    const Label labels[] = {
        {"All trees", 15, 1450, 85},
        {"a) Three-curve RCS, Sig-free", 15, 1100, 160},
        {"b) Chronology means 1.0", 15, 1100, 610},
        {"c) Chronology Means Reset", 15, 1100, 940},
        {"d) Chronology means 1.0", 9, 250, 1270},
        {"Chronology means reset", 12, 1100, 1270},
        {"e) Sub-sample chronology tree counts", 15, 900, 1598},
        {"Ring Age", 15, -1, -1},
        {"Calendar Year", 15, -1, -1},
        {"Tree Count", 15, -1, -1},
    };
    for (const Label& l : labels) {
        const Primitive* p = find_text(l.text);
        ASSERT_NE(p, nullptr) << l.text;
        if (l.x < 0) continue;
        EXPECT_EQ(p->colour, l.colour) << l.text;
        EXPECT_DOUBLE_EQ(p->points[0].x, l.x) << l.text;
        EXPECT_DOUBLE_EQ(p->points[0].y, l.y) << l.text;
    }
    const auto s = hl::settings();
    EXPECT_FALSE(s.axis_open);
    EXPECT_EQ(s.y.digits, -1);
    EXPECT_EQ(s.y.ticks, 5);
    EXPECT_EQ(s.x.ticks, 10);
}

}  // namespace
