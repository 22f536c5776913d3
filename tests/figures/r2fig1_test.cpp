// Figure 2RC1's six panels drawn on the headless device from slots filled by hand:
// each regional curve over its own ages with data (never the rows past its last age
// or before its first), the count area without stale counts, legends on the first
// panel only, the chronology panels, and "Save this plot" onto an A3 portrait page.
#include "figures/r2fig1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "figures/install.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "shell/dispatcher.h"
#include "shell/startup.h"
#include "tests/figures/study_fixture.h"

namespace hl = plotkit::headless;
using detdata::dd;
using plotkit::Kind;
using plotkit::Primitive;

namespace {

// Draws the figure from a store filled by hand and looks for each expected shape among the
// recorded primitives, by colour, point count and page position. The fixture first puts marks in
// every row it uses, then writes valid values over just the rows the figure may read, so a wrong
// range shows up as a shape that is missing or has the wrong length. The constants here give the
// panel positions and the data ranges that both the fixture and the checks work from. The last
// test sends the same store through the dispatcher's save.
constexpr int curve_top[3] = {140, 410, 730};
constexpr int chron_top[3] = {1120, 1390, 1710};
// Number of ages along each curve panel's X axis. It exceeds the last age with pith in each set
// (307, 203 and 920), so every count area has a tail that must be zero.
constexpr int ages_shown[3] = {450, 450, 1045};
constexpr double curve_level[3] = {0.6, 0.8, 0.3};  // inside each panel's Y range
constexpr int last_age[3] = {300, 200, 900};
constexpr int gap[3] = {7, 3, 20};

// Finds the first text that matches exactly, or null. The result points into the list passed in,
// so that list must outlive it.
const Primitive* text(const std::vector<Primitive>& list, const std::string& t) {
    for (const auto& p : list)
        if (p.kind == Kind::Text && p.text == t) return &p;
    return nullptr;
}

class PithDrawTest : public figtest::StudyFolderTest {
protected:
    void SetUp() override {
        StudyFolderTest::SetUp();
        // Marks everywhere first: a row the draw routine should not read is far
        // outside every Y range and holds a huge count.
        for (int k = 1; k <= 12; ++k)
            for (int r = 1; r <= 2000; ++r) {
                dd.crn(r, k) = 50.0;
                dd.num(r, k) = 99999;
            }
        for (int d = 1; d <= 3; ++d) {
            const int i = d - 1;
            // For set d, slot d + 3 holds the curve without pith and d + 9 the one with pith; d
            // and d + 6 hold the two chronologies.
            const int k0 = d + 3, k1 = d + 9;
            dd.cfy(k0) = 1;
            dd.cly(k0) = dd.cyr(k0) = last_age[i];
            dd.cfy(k1) = 1 + gap[i];
            // Rows are ring ages counted from 1, so the row count equals the last age even though
            // the data start later: set 1 has first age 8 and last age and row count both 307.
            dd.cly(k1) = dd.cyr(k1) = last_age[i] + gap[i];
            for (int a = 1; a <= last_age[i]; ++a) dd.crn(a, k0) = curve_level[i];
            for (int a = 1 + gap[i]; a <= last_age[i] + gap[i]; ++a) {
                dd.crn(a, k1) = curve_level[i] + 0.01;
                // Counts are set for the slot with pith alone. The slot without pith keeps 99999,
                // so an area drawn from it would leave the bottom line at ages 1 to 7 of set 1 and
                // fail.
                dd.num(a, k1) = 40;
            }
            // The counts before the first age are zero, but the curve values there keep the mark
            // 50.0, so the curve itself must not start at row 1.
            for (int a = 1; a <= gap[i]; ++a) dd.num(a, k1) = 0;
            for (int k : {d, d + 6}) {
                // Each set gets 100 years of its own, 1810 to 1909 for set 1, so a panel scaled to
                // another set's years would miss the expected end points.
                dd.cfy(k) = 1800 + 10 * d;
                dd.cly(k) = 1899 + 10 * d;
                dd.cyr(k) = 100;
                for (int r = 1; r <= 100; ++r) {
                    dd.crn(r, k) = 1.0 + (k > 6 ? 0.05 : 0.0);
                    dd.num(r, k) = 20;
                }
            }
        }
        const char* titles[6] = {"a) Tornetrask MXD RCS Curves", "b) Tornetrask TRW RCS Curves",
                                 "c) Chin005 TRW RCS Curves",    "d) Tornetrask MXD Chronology",
                                 "e) Tornetrask TRW Chronology", "f) Chin005 TRW Chronology"};
        for (int j = 0; j < 6; ++j) dd.cnam(10 + j) = titles[j];
    }
    // Page x of age a on regional-curve panel i.
    static double age_x(int i, int a) { return 200.0 + (a - 1) * 1800.0 / (ages_shown[i] - 1); }
    // Polylines of a colour lying within the vertical span of a panel.
    static std::vector<Primitive> lines_in(const std::vector<Primitive>& list, int colour, int top) {
        std::vector<Primitive> out;
        for (const auto& p : list) {
            // Strokes of two points are skipped, since they may share a curve's colour.
            if (p.kind != Kind::Polyline || p.colour != colour || p.points.size() < 3) continue;
            bool inside = true;
            // One point outside the panel rejects the whole polyline. A curve that ran into a
            // marked row would therefore be missing from the result and fail the count of one.
            for (const auto& q : p.points) inside = inside && q.y > top && q.y < top + 260;
            if (inside) out.push_back(p);
        }
        return out;
    }
};

TEST_F(PithDrawTest, EachCurveOverItsOwnAgesAndNoStaleCounts) {
    figures::r2fig1d();
    const auto list = hl::display_list();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("panel " + std::to_string(i + 1));
        struct Curve {
            int colour, first, last;
        };
        // For set 1 these are ages 1 to 300 in colour 9 and 8 to 307 in colour 12, 300 points
        // each.
        const Curve curves[2] = {{9, 1, last_age[i]}, {12, 1 + gap[i], last_age[i] + gap[i]}};
        for (const Curve& c : curves) {
            const auto drawn = lines_in(list, c.colour, curve_top[i]);
            ASSERT_EQ(drawn.size(), 1u) << c.colour;
            const auto& pts = drawn[0].points;
            EXPECT_EQ(pts.size(), static_cast<std::size_t>(c.last - c.first + 1));
            EXPECT_NEAR(pts.front().x, age_x(i, c.first), 1e-6);
            EXPECT_NEAR(pts.back().x, age_x(i, c.last), 1e-6);
            for (const auto& q : pts) ASSERT_NEAR(q.y, pts.front().y, 1e-6);  // no marked row among them
        }
        // The count area: ages past the last age with pith offset count 0.
        const Primitive* area = nullptr;
        // The area has one point per age shown plus two more, 452 on the first panel. The first
        // two panels have equal sizes, so the bottom line of the first point, 400 or 670, tells
        // them apart.
        for (const auto& p : list)
            if (p.kind == Kind::Filled && p.points.size() == static_cast<std::size_t>(ages_shown[i]) + 2 &&
                p.points[0].y == curve_top[i] + 260)
                area = &p;
        ASSERT_NE(area, nullptr);
        const int bottom = curve_top[i] + 260;
        for (int a = 1; a <= ages_shown[i]; ++a) {
            const bool counted = a > gap[i] && a <= last_age[i] + gap[i];
            // Point 0 is the corner on the bottom line, so point a belongs to age a. Comparing two
            // truths checks both directions: ages with a count must rise from the bottom and the
            // others must lie exactly on it.
            EXPECT_EQ(area->points[static_cast<std::size_t>(a)].y == bottom, !counted) << a;
        }
        const char* titles[3] = {"a) Tornetrask MXD RCS Curves", "b) Tornetrask TRW RCS Curves", "c) Chin005 TRW RCS Curves"};
        const Primitive* t = text(list, titles[i]);
        ASSERT_NE(t, nullptr);
        EXPECT_DOUBLE_EQ(t->points[0].x, 950.0);
        EXPECT_DOUBLE_EQ(t->points[0].y, curve_top[i] + 30.0);
    }
    // Legends above the first panel only.
    int legends = 0;
    // Counted over the whole list: with a total of two and both texts found below, each occurs
    // exactly once.
    for (const auto& p : list) legends += p.kind == Kind::Text && (p.text == "Without Pith" || p.text == "With Pith");
    EXPECT_EQ(legends, 2);
    const Primitive* without = text(list, "Without Pith");
    const Primitive* with = text(list, "With Pith");
    ASSERT_NE(without, nullptr);
    ASSERT_NE(with, nullptr);
    EXPECT_EQ(without->colour, 9);
    EXPECT_EQ(with->colour, 12);
    EXPECT_DOUBLE_EQ(without->points[0].x, 900.0);
    EXPECT_DOUBLE_EQ(with->points[0].x, 1400.0);
    EXPECT_DOUBLE_EQ(with->points[0].y, 100.0);
    EXPECT_NE(text(list, "Ring Age"), nullptr);
    EXPECT_NE(text(list, "Calendar Year"), nullptr);
}

TEST_F(PithDrawTest, ChronologyPanelsSpanTheirYears) {
    figures::r2fig1d();
    const auto list = hl::display_list();
    const char* titles[3] = {"d) Tornetrask MXD Chronology", "e) Tornetrask TRW Chronology", "f) Chin005 TRW Chronology"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("panel " + std::to_string(i + 4));
        for (int colour : {9, 12}) {
            const auto drawn = lines_in(list, colour, chron_top[i]);
            ASSERT_EQ(drawn.size(), 1u) << colour;
            EXPECT_EQ(drawn[0].points.size(), 100u);
            // The 100 years fill the full axis width, the first year at 200 and the last at 2000.
            EXPECT_NEAR(drawn[0].points.front().x, 200.0, 1e-6);
            EXPECT_NEAR(drawn[0].points.back().x, 2000.0, 1e-6);
        }
        const Primitive* t = text(list, titles[i]);
        ASSERT_NE(t, nullptr);
        EXPECT_DOUBLE_EQ(t->points[0].x, 1000.0);
        EXPECT_DOUBLE_EQ(t->points[0].y, chron_top[i] + 30.0);
    }
    const auto s = hl::settings();
    EXPECT_FALSE(s.axis_open);
    EXPECT_EQ(s.x.ticks, 10);
    EXPECT_EQ(s.x.title, "Calendar Year");
    // Row 1500 lies past every last age, so it must still hold the mark from the set-up.
    EXPECT_EQ(dd.crn(1500, 4), 50.0);  // the draw routine only reads the store
}

TEST_F(PithDrawTest, SaveThisPlotWritesTheSixPanelsOnA3Portrait) {
    shell::korvel_setup();
    shell::clear_figures();
    figures::install_figures();
    hl::push_event(2800, 50, 5);  // "Continue"
    // The save draws from the store filled in the set-up; no computation has run in this test.
    shell::rcsv(2, 61);
    ASSERT_EQ(hl::eps_files(), (std::vector<std::string>{"rcs/rcs061.eps"}));
    const std::string eps = figtest::read_whole("rcs/rcs061.eps");
    EXPECT_NE(eps.find("%%BoundingBox: 0 0 842 1191"), std::string::npos);
    bool drawn = false;
    // The title of the sixth panel stands for the whole drawing having reached the page.
    for (const auto& p : hl::pages())
        if (p.device == "eps" && p.file == "rcs/rcs061.eps") drawn = text(p.primitives, "f) Chin005 TRW Chronology") != nullptr;
    EXPECT_TRUE(drawn);
}

}  // namespace
