// Figure 2RC4's five panels drawn on the headless device from slots filled by hand:
// the three index panels with one curve of 19 points per series in its colour, the
// running RBar and EPS panels broken where the statistics do not exist, no series
// at all, and "Save this plot" onto an A3 portrait page.
#include "figures/r2fig4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

const Primitive* text(const std::vector<Primitive>& list, const std::string& t) {
    for (const auto& p : list)
        if (p.kind == Kind::Text && p.text == t) return &p;
    return nullptr;
}

// Polylines of a colour whose points all lie inside the page rectangle.
std::vector<Primitive> lines_in(const std::vector<Primitive>& list, int colour, double l, double r, double t, double b) {
    std::vector<Primitive> out;
    for (const auto& p : list) {
        if (p.kind != Kind::Polyline || p.colour != colour) continue;
        bool inside = true;
        for (const auto& q : p.points) inside = inside && q.x >= l - 1e-6 && q.x <= r + 1e-6 && q.y > t && q.y < b;
        if (inside) out.push_back(p);
    }
    return out;
}

class EpsDrawTest : public figtest::StudyFolderTest {
protected:
    // T series; series k has the level 0.2 k in every block; running statistics in
    // rows 30..90 of slot 1's rows (years 1630..1690), missing at rows 50 and 51.
    void fill(int t) {
        dd.nc = t;
        for (int k = 1; k <= 3 * t; ++k)
            for (int r = 1; r <= 50; ++r) dd.crn(r, 59 + k) = 0.2 * ((k - 1) % t + 1);
        dd.cfy(1) = 1601;
        dd.cfy(2) = 30;
        dd.cly(2) = 90;
        dd.cyr(1) = 120;
        for (int r = 1; r <= 120; ++r) {
            dd.num(r, 1) = 25;
            dd.okc(r, 8) = (r >= 30 && r <= 90 && r != 50 && r != 51) ? 1 : 0;
            dd.crn(r, 8) = 0.3;
            dd.crn(r, 11) = 0.5;
            dd.crn(r, 16) = 0.8;
            dd.crn(r, 17) = 0.9;
            dd.crn(r, 18) = 0.95;
        }
    }
};

TEST_F(EpsDrawTest, IndexPanelsRbarAndEpsPanels) {
    fill(9);
    figures::r2fig4d();
    const auto list = hl::display_list();
    // Series i in entry (i mod 8) + 1 of 9, 12, 11, 2, 6, 15, 14, 8: nine series use
    // every colour, 12 twice.
    struct Panel {
        double left, right;
        const char* legend;
        double lx;
    };
    const Panel panels[3] = {{1720, 2400, "c) 50-year Normalised RCS Indices", 1620},
                             {200, 880, "a) 50-year Spline Indices", 215},
                             {900, 1580, "b) RCS Indices", 915}};
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.legend);
        int curves = 0;
        for (int colour : {12, 11, 2, 6, 15, 14, 8, 9}) {
            for (const auto& l : lines_in(list, colour, p.left, p.right, 140, 740)) {
                if (l.points.size() != 19) continue;
                ++curves;
                // Years 701..719 on an axis of 700..720.
                EXPECT_NEAR(l.points.front().x, p.left + (p.right - p.left) / 20.0, 1e-6);
                EXPECT_NEAR(l.points.back().x, p.left + 19.0 * (p.right - p.left) / 20.0, 1e-6);
            }
        }
        EXPECT_EQ(curves, 9);
        const Primitive* t = text(list, p.legend);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->colour, 15);
        EXPECT_DOUBLE_EQ(t->points[0].x, p.lx);
        EXPECT_DOUBLE_EQ(t->points[0].y, 100.0);
    }
    // Series 9 at level 1.8 on panel a (0 to 3 over 740 up to 140) in colour 12.
    bool series9 = false;
    for (const auto& l : lines_in(list, 12, 200, 880, 140, 740))
        series9 = series9 || (l.points.size() == 19 && std::abs(l.points[0].y - (740.0 - 1.8 / 3.0 * 600.0)) < 1e-6);
    EXPECT_TRUE(series9);

    // RBar panel: rows 30..89 (60 points, years 1630..1689), broken at rows 50, 51.
    struct Stat {
        int colour;
        double top, bottom;
        const char* legend;
        double lx, ly;
    };
    const Stat stats[5] = {{15, 840, 1140, "d) Spline RBar", 900, 870},
                           {12, 840, 1140, "RCS RBar", 1600, 870},
                           {15, 1150, 1750, "e) Spline EPS", 800, 1705},
                           {12, 1150, 1750, "RCS EPS", 1200, 1705},
                           {9, 1150, 1750, "RCS Adjusted EPS", 2000, 1705}};
    for (const Stat& s : stats) {
        SCOPED_TRACE(s.legend);
        std::size_t points = 0, pieces = 0;
        double lo = 1e9, hi = -1e9;
        for (const auto& l : lines_in(list, s.colour, 200, 2400, s.top, s.bottom)) {
            ++pieces;
            points += l.points.size();
            for (const auto& q : l.points) {
                lo = std::min(lo, q.x);
                hi = std::max(hi, q.x);
            }
        }
        EXPECT_GT(pieces, 1u);  // broken around the missing rows
        EXPECT_NEAR(lo, 200.0, 1e-6);
        EXPECT_NEAR(hi, 2400.0, 1e-6);
        const Primitive* t = text(list, s.legend);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->colour, s.colour);
        EXPECT_DOUBLE_EQ(t->points[0].x, s.lx);
        EXPECT_DOUBLE_EQ(t->points[0].y, s.ly);
    }
    // The count area behind the EPS panel: 60 counts.
    bool area = false;
    for (const auto& p : list) area = area || (p.kind == Kind::Filled && p.points.size() == 62);
    EXPECT_TRUE(area);
    const auto s = hl::settings();
    EXPECT_FALSE(s.axis_open);
    EXPECT_EQ(s.x.ticks, 10);
    EXPECT_TRUE(s.y.labels);
}

TEST_F(EpsDrawTest, WithoutSeriesTheIndexPanelsShowAxesOnly) {
    fill(0);
    dd.cly(2) = 0;
    dd.cfy(2) = 1;
    figures::r2fig4d();
    const auto list = hl::display_list();
    for (const char* t : {"c) 50-year Normalised RCS Indices", "a) 50-year Spline Indices", "b) RCS Indices",
                          "d) Spline RBar", "RCS Adjusted EPS"})
        EXPECT_NE(text(list, t), nullptr) << t;
    for (const auto& p : list)
        if (p.kind == Kind::Polyline) {
            EXPECT_NE(p.points.size(), 19u);
        }
}

TEST_F(EpsDrawTest, SaveThisPlotWritesTheFivePanelsOnA3Portrait) {
    shell::korvel_setup();
    shell::clear_figures();
    figures::install_figures();
    fill(3);
    hl::push_event(2800, 50, 5);  // "Continue"
    shell::rcsv(2, 64);
    ASSERT_EQ(hl::eps_files(), (std::vector<std::string>{"rcs/rcs064.eps"}));
    EXPECT_NE(figtest::read_whole("rcs/rcs064.eps").find("%%BoundingBox: 0 0 842 1191"), std::string::npos);
    bool drawn = false;
    for (const auto& p : hl::pages())
        if (p.device == "eps" && p.file == "rcs/rcs064.eps") drawn = text(p.primitives, "RCS Adjusted EPS") != nullptr;
    EXPECT_TRUE(drawn);
}

}  // namespace
