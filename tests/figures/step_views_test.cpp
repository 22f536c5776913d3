// The two views of the step and slope experiments drawn from a store set by hand:
// curves, legends, titles, count areas, the expected trends of the slope variants,
// the ages shown against the ages written, and the kit settings left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "figures/r1fig02d.h"
#include "figures/r1fig03d.h"
#include "plotkit/headless.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;
using detdata::dd;
using plotkit::Kind;
using plotkit::Primitive;

namespace {

// Drives the two views through a store filled by hand and checks what they leave behind. The
// fixture gives each test a temporary working folder, a reset store, a headless screen and fixed
// names for legends and titles. A test then writes series into `dd`, calls a view, and reads back
// the display list, the kit settings and the column file in the current folder. The helpers pick
// primitives by text, or by colour and page height, so the expected positions are worked out by
// hand from the axis ranges.
class ViewTest : public testkit::HeadlessScreenTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        // The reset comes before the names below, which it would otherwise wipe.
        detdata::reset_store();
        testkit::HeadlessScreenTest::SetUp();
        dd.cnam(30) = "Run three";
        dd.cnam(31) = "Run one";
        dd.cnam(32) = "Run two";
        // Slot 33 is expected as title a of the age view, slot 34 as title a of the calendar view.
        dd.cnam(33) = "a) Curves title";
        dd.cnam(34) = "a) Calendar title";
    }

    // Returns the first match as a pointer into the display list, so use it before the list is
    // cleared or redrawn.
    static const Primitive* text(const std::string& t) {
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Text && p.text == t) return &p;
        return nullptr;
    }
    static int count_texts(const std::string& t) {
        int n = 0;
        for (const auto& p : hl::display_list()) n += p.kind == Kind::Text && p.text == t;
        return n;
    }
    // Polylines of a colour lying between page heights top and bottom.
    static std::vector<Primitive> curves(int colour, double top, double bottom) {
        std::vector<Primitive> out;
        for (const auto& p : hl::display_list()) {
            // Polylines of fewer than three points are skipped, so a plain two-point line is never
            // taken for a curve.
            if (p.kind != Kind::Polyline || p.colour != colour || p.points.size() < 3) continue;
            bool inside = true;
            // Page y grows downwards, so top is the smaller number; the tolerance keeps points
            // lying on a panel edge.
            for (const auto& q : p.points) inside = inside && q.y >= top - 1e-6 && q.y <= bottom + 1e-6;
            if (inside) out.push_back(p);
        }
        return out;
    }
    static void expect_at(const Primitive* p, int colour, double x, double y, const std::string& what) {
        // A fatal assertion leaves only this helper: the null pointer is not read below, and the
        // calling test goes on.
        ASSERT_NE(p, nullptr) << what;
        EXPECT_EQ(p->colour, colour) << what;
        EXPECT_DOUBLE_EQ(p->points[0].x, x) << what;
        EXPECT_DOUBLE_EQ(p->points[0].y, y) << what;
    }

    // Built with the fixture, before SetUp, so the temporary folder is already the current one
    // when a view writes its file.
    figtest::StudyWorkspace dir_{"fig_views_"};
};

// Age curves with known levels from age 3 to 450: the panels show ages 3 to 400,
// the file lists every age from 1 to 450.
TEST_F(ViewTest, RingAgeViewShowsAgesUpTo400AndWritesThemAll) {
    // Slots 14 and 15 are the divisors of the ratios; at 1.0 they make each ratio equal its
    // numerator, e.g. 16/14 = 0.6.
    const double level[] = {1.2, 1.1, 1.0, 1.0, 0.6, 0.9};  // slots 12..17
    dd.sfy(12) = 3;
    dd.sly(12) = 450;
    for (int a = 1; a <= 450; ++a) {
        for (int k = 0; k < 6; ++k) dd.crn(a, 12 + k) = a < 3 ? 0.0 : level[k];
        dd.mcnt(a, 12) = a < 3 ? 0 : 40;
    }
    figures::r1fig02d(1);

    // Panel 1: the RCS curves, 398 points from age 3 (x = 200 + 2 * 1800 / 399) to 400.
    struct Curve {
        int colour;
        double value;
    };
    // Ages 1 to 400 span x 200 to 2000 in 399 steps, so age 3 lies two steps in, at about 209.02.
    const double x3 = 200.0 + 2.0 * 1800.0 / 399.0;
    for (const Curve& c : {Curve{9, 0.6}, Curve{12, 1.2}, Curve{15, 1.0}}) {
        const auto drawn = curves(c.colour, 140, 520);
        ASSERT_EQ(drawn.size(), 1u) << c.colour;
        ASSERT_EQ(drawn[0].points.size(), 398u);
        EXPECT_NEAR(drawn[0].points.front().x, x3, 1e-6);
        EXPECT_NEAR(drawn[0].points.back().x, 2000.0, 1e-6);
        // The panel is 380 high and runs from 0 to 1.49: level 0.6 gives 520 - 153.02 = 366.98.
        EXPECT_NEAR(drawn[0].points.front().y, 520.0 - c.value / 1.49 * 380.0, 1e-6);
    }
    // Panel 3: ratios 16/14 = 0.6 and 12/14 = 1.2 on 0.5 .. 1.4; panel 4: 17/15 and 13/15.
    for (const auto& [colour, top, value] : {std::tuple{9, 920.0, 0.6}, std::tuple{12, 920.0, 1.2},
                                             std::tuple{9, 1310.0, 0.9}, std::tuple{12, 1310.0, 1.1}}) {
        const auto drawn = curves(colour, top, top + 380);
        ASSERT_EQ(drawn.size(), 1u) << colour << " " << top;
        // For 0.6 in the panel at 920: 1300 - 0.1 / 0.9 * 380 = 1257.78.
        EXPECT_NEAR(drawn[0].points.front().y, top + 380 - (value - 0.5) / 0.9 * 380.0, 1e-6);
    }
    expect_at(text("Run three"), 9, 1600, 100, "legend of run 3");
    expect_at(text("Run one"), 12, 400, 100, "legend of run 1");
    expect_at(text("Run two"), 15, 1000, 100, "legend of run 2");
    expect_at(text("a) Curves title"), 15, 700, 170, "title a");
    expect_at(text("b) Signal-Free RCS Curves"), 15, 700, 560, "title b");
    expect_at(text("c) Ratios Non-Signal-Free RCS"), 15, 700, 950, "title c");
    expect_at(text("d) Ratios Signal-free RCS"), 15, 700, 1340, "title d");
    EXPECT_NE(text("Ring Age"), nullptr);
    // One count area, of the 398 counts from age 3 to 400.
    int areas = 0;
    for (const auto& p : hl::display_list())
        if (p.kind == Kind::Filled && p.colour == 7) {
            ++areas;
            // Two points more than the 398 counts.
            EXPECT_EQ(p.points.size(), 400u);
        }
    EXPECT_EQ(areas, 1);

    const auto s = hl::settings();
    EXPECT_EQ(s.x.ticks, 10);
    EXPECT_TRUE(s.x.labels);
    EXPECT_EQ(s.x.title, "Ring Age");
    EXPECT_FALSE(s.axis_open);

    const auto lines = figtest::lines_of(figtest::read_whole("R1fig4.col"));
    // Thirteen heading lines, then one row per age, so index 13 is age 1.
    ASSERT_EQ(lines.size(), 13u + 450u);
    EXPECT_EQ(lines[0], "Finnish trees       ");
    EXPECT_EQ(lines.back(), " 450    40   1.200   1.100   1.000   1.000   0.600   0.900   1.200   0.600   1.100   0.900");
    // Ages without data have levels of zero, yet their ratios are written as 1.000.
    EXPECT_EQ(lines[13], "   1     0   0.000   0.000   0.000   0.000   0.000   0.000   1.000   1.000   1.000   1.000");
}

// The calendar view of 1901..2000: the slope variants draw the expected trends on
// both ratio panels, the step variants and the age-class view none; only the
// age-class view writes no file.
TEST_F(ViewTest, CalendarViewDrawsTheExpectedTrendsOfTheSlopesOnly) {
    dd.cfy(1) = 1901;
    dd.cly(1) = 2000;
    dd.cyr(1) = 100;
    for (int r = 1; r <= 100; ++r) {
        for (int s : {1, 2, 3, 4, 5, 6, 7, 8, 9, 36, 37, 38, 39}) dd.crn(r, s) = 1.0;
        // The two slopes cross at 1.0 in row 51 (1951); row 1 gives 0.950 here and 1.050 in slot
        // 52.
        dd.crn(r, 50) = 1.0 + 0.001 * (r - 51);
        dd.crn(r, 52) = 1.0 - 0.001 * (r - 51);
        dd.num(r, 1) = 20;
    }
    struct Case {
        int variant;
        const char* file;
        bool trends;
    };
    const Case cases[] = {{1, "R1fig5.col", false}, {2, "R1fig8.col", true}, {3, "R1fig3.col", false},
                          {4, "R1sm4.col", true},   {5, "R1sm6.col", true},  {6, nullptr, false}};
    for (const Case& c : cases) {
        hl::clear_display_list();
        // Empties the temporary working folder, so the listing further down holds only what this
        // variant wrote.
        for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
        figures::r1fig03d(c.variant);
        // Two trends on each of the two ratio panels make four.
        const int trend_curves = static_cast<int>(curves(11, 1040, 1330).size() + curves(11, 1340, 1630).size());
        EXPECT_EQ(trend_curves, c.trends ? 4 : 0) << c.variant;
        EXPECT_EQ(count_texts("Expected Trend"), c.trends ? 2 : 0) << c.variant;
        // Nine chronologies and four ratios, each over the hundred years.
        int drawn = 0;
        // Trend curves have colour 11 and are left out here, so 13 holds for every variant.
        for (int colour : {9, 12, 15})
            for (const auto& p : curves(colour, 140, 1630)) drawn += p.points.size() == 100u;
        EXPECT_EQ(drawn, 13) << c.variant;
        expect_at(text("a) Calendar title"), 15, 600, 170, "title a");
        expect_at(text("d) Non-Signal-Free Ratios"), 15, 700, 1070, "title d");
        expect_at(text("e) Signal-Free Ratios"), 15, 700, 1370, "title e");
        expect_at(text("Run three"), 9, 1600, 100, "legend of run 3");
        EXPECT_EQ(hl::settings().x.ticks, 10);
        EXPECT_EQ(hl::settings().x.title, "Calendar Year");
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(".")) files.push_back(e.path().filename().string());
        if (c.file == nullptr) {
            EXPECT_TRUE(files.empty()) << c.variant;
            continue;
        }
        // Comparing the whole listing also fails on an extra file.
        ASSERT_EQ(files, std::vector<std::string>{c.file});
        const auto lines = figtest::lines_of(figtest::read_whole(c.file));
        // Eighteen heading lines and a hundred years; index 18 is 1901.
        ASSERT_EQ(lines.size(), 118u);
        // The slopes stay in the store for all variants, but the step variants must still write a
        // flat 1.000 in both columns.
        const std::string expected_first = c.trends ? "   0.950   1.050" : "   1.000   1.000";
        EXPECT_EQ(lines[18].substr(0, 10), "1901    20");
        EXPECT_EQ(lines[18].substr(114), expected_first) << c.variant;
    }
}

}  // namespace
