// Panel routines on the headless device: tick origins and steps, broken and
// thick-thin curves, the sample-count area with its scale, degenerate input.
#include "figures/panels.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace hl = plotkit::headless;
using detdata::dd;
using plotkit::Kind;
using plotkit::Primitive;

namespace {

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        hl::reset();
        hl::use(1485, 1050);
        plotkit::disini();
        plotkit::shdpat(16);
        dd.grl = 200;
        dd.grr = 2200;
        dd.grt = 200;
        dd.grb = 1000;
    }
    void TearDown() override { hl::reset(); }

    // Primitives drawn since `from` (an earlier size of the display list).
    static std::vector<Primitive> since(std::size_t from) {
        const auto& list = hl::display_list();
        return {list.begin() + static_cast<long>(from), list.end()};
    }
    static std::vector<Primitive> of_kind(const std::vector<Primitive>& ps, Kind k) {
        std::vector<Primitive> out;
        for (const auto& p : ps)
            if (p.kind == k) out.push_back(p);
        return out;
    }
    static const Primitive* text(const std::vector<Primitive>& ps, const std::string& t) {
        for (const auto& p : ps)
            if (p.kind == Kind::Text && p.text == t) return &p;
        return nullptr;
    }
    // Opens an axis system from (0, 0) to (10, 10) over the panel: 200 page units
    // per x unit, 80 per y unit.
    static void open_unit_axes() { plotkit::graf(0.0, 10.0, 0.0, 1.0, 0.0, 10.0, 0.0, 1.0); }
    void place_axes() {
        plotkit::axspos(dd.grl, dd.grb);
        plotkit::axslen(dd.grr - dd.grl, dd.grb - dd.grt);
        open_unit_axes();
    }
};

TEST(TickTest, XTicksFollowTheStepTableAndOriginRule) {
    struct Case {
        int x1, x2, step, origin;
    };
    const Case cases[] = {
        {1, 2000, 200, 200},   {-500, 1000, 200, -400}, {0, 10, 1, 1},       {0, 11, 5, 5},
        {0, 50, 5, 5},         {0, 51, 10, 10},         {1, 101, 10, 10},    {1800, 2000, 20, 1820},
        {-250, 250, 50, -250}, {-250, 1000, 200, -200}, {1, 1001, 100, 100}, {-200, 800, 100, -200},
        {0, 5000, 500, 500},   {0, 5001, 1000, 1000},   {-5000, 0, 500, -5000}, {100, 100, 1, 101},
        {10, 5, 1, 11},        {-7, -3, 1, -7},
    };
    for (const Case& c : cases) {
        int origin = 0, step = 0;
        figures::xticks(c.x1, c.x2, origin, step);
        EXPECT_EQ(step, c.step) << c.x1 << ".." << c.x2;
        EXPECT_EQ(origin, c.origin) << c.x1 << ".." << c.x2;
    }
}

TEST(TickTest, YTicksFollowTheStepTableAndOriginRule) {
    struct Case {
        double y1, y2, step, origin;
    };
    const Case cases[] = {
        {0.0, 0.5, 0.1, 0.1},     {0.0, 0.51, 0.2, 0.2},   {-3.0, 3.0, 1.0, -3.0},  {1.0, 520.0, 200.0, 200.0},
        {1.0, 2.0, 0.2, 1.2},     {0.0, 2.5, 0.5, 0.5},    {0.0, 2.51, 1.0, 1.0},   {-0.5, 0.5, 0.2, -0.4},
        {0.7, 1.3, 0.2, 0.8},     {0.0, 10.0, 2.0, 2.0},   {0.0, 20.0, 5.0, 5.0},   {0.0, 50.0, 10.0, 10.0},
        {0.0, 100.0, 20.0, 20.0}, {0.0, 200.0, 50.0, 50.0}, {0.0, 500.0, 100.0, 100.0},
        {0.0, 2000.0, 500.0, 500.0}, {0.0, 5000.0, 1000.0, 1000.0}, {0.0, 5000.01, 2000.0, 2000.0},
        {-1e-10, 1.0, 0.2, 0.2},  {-250.0, 10.0, 100.0, -200.0}, {2.0, 1.0, 0.1, 2.1},
    };
    for (const Case& c : cases) {
        double origin = 0.0, step = 0.0;
        figures::yticks(c.y1, c.y2, origin, step);
        EXPECT_NEAR(step, c.step, 1e-12) << c.y1 << ".." << c.y2;
        EXPECT_NEAR(origin, c.origin, 1e-9) << c.y1 << ".." << c.y2;
    }
}

TEST(TickTest, CountScaleTable) {
    const long long cases[][2] = {{0, 50},     {50, 50},     {51, 100},    {100, 100},   {101, 160},
                                  {160, 160},  {161, 300},   {300, 300},   {301, 500},   {500, 500},
                                  {501, 900},  {900, 900},   {901, 1200},  {1200, 1200}, {1201, 1500},
                                  {1499, 1500}, {1500, 2000}, {6000, 6500}};
    for (const auto& c : cases) EXPECT_EQ(figures::count_scale(c[0]), c[1]) << c[0];
}

TEST_F(PanelTest, PavboxFillsThePanelAndLabelsFromTheTickOrigins) {
    plotkit::labdig(-1, "XY");
    figures::pavbox(-3, 3, 1.0, 520.0);
    EXPECT_TRUE(hl::settings().axis_open);
    EXPECT_EQ(hl::settings().height, 18);
    EXPECT_EQ(hl::settings().colour, 15);
    const auto all = since(0);
    for (const char* t : {"-3", "-2", "-1", "0", "1", "2", "3", "200", "400"})
        EXPECT_NE(text(all, t), nullptr) << t;
    EXPECT_EQ(text(all, "600"), nullptr);
    // The user rectangle maps onto the panel rectangle.
    const std::size_t n0 = hl::display_list().size();
    plotkit::rline(-3.0, 1.0, 3.0, 520.0);
    const auto seg = of_kind(since(n0), Kind::Polyline);
    ASSERT_EQ(seg.size(), 1u);
    ASSERT_EQ(seg[0].points.size(), 2u);
    EXPECT_NEAR(seg[0].points[0].x, 200.0, 1e-6);
    EXPECT_NEAR(seg[0].points[0].y, 1000.0, 1e-6);
    EXPECT_NEAR(seg[0].points[1].x, 2200.0, 1e-6);
    EXPECT_NEAR(seg[0].points[1].y, 200.0, 1e-6);
    plotkit::endgrf();
}

TEST_F(PanelTest, PavboxSurvivesDegenerateRanges) {
    figures::pavbox(1000, 1000, 0.0, 0.0);
    plotkit::endgrf();
    figures::pavbox(2000, 1000, 5.0, -5.0);
    plotkit::endgrf();
    SUCCEED();
}

TEST_F(PanelTest, LineMissBreaksAtMissingPoints) {
    const double x[] = {1, 2, 3, 4, 5};
    const double y[] = {1, 2, 3, 4, 5};
    struct Case {
        std::vector<int> flags;
        std::vector<std::vector<int>> pieces;  // point numbers of each drawn piece
    };
    const Case cases[] = {
        {{1, 0, 1, 1}, {{3, 4}}},
        {{1, 1, 1, 1}, {{1, 2, 3, 4}}},
        {{0, 1, 0, 1}, {}},
        {{1, 1, 0, 1, 1}, {{1, 2}, {4, 5}}},
        {{2, -1, 7, 0}, {{1, 2}, {2, 3}}},  // any non-zero flag is present
    };
    place_axes();
    for (const Case& c : cases) {
        const std::size_t n0 = hl::display_list().size();
        figures::line_miss(static_cast<int>(c.flags.size()), x, y, c.flags.data());
        const auto drawn = of_kind(since(n0), Kind::Polyline);
        ASSERT_EQ(drawn.size(), c.pieces.size());
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            ASSERT_EQ(drawn[k].points.size(), c.pieces[k].size());
            for (std::size_t j = 0; j < drawn[k].points.size(); ++j) {
                const int p = c.pieces[k][j];
                EXPECT_NEAR(drawn[k].points[j].x, 200.0 + 200.0 * p, 1e-6);
                EXPECT_NEAR(drawn[k].points[j].y, 1000.0 - 80.0 * p, 1e-6);
            }
        }
    }
    // No points, one point: nothing, no fault.
    const std::size_t n0 = hl::display_list().size();
    figures::line_miss(0, x, y, nullptr);
    const int one[] = {1};
    figures::line_miss(1, x, y, one);
    const int none[] = {0};
    figures::line_miss(1, x, y, none);
    EXPECT_TRUE(of_kind(since(n0), Kind::Polyline).size() <= 1u);
    plotkit::endgrf();
}

TEST_F(PanelTest, ThickThinIsThickWhereCountsPassTheThreshold) {
    const double x[] = {1, 2, 3, 4};
    const double y[] = {1, 1, 1, 1};
    const int counts[] = {5, 8, 9, 3};
    place_axes();
    const std::size_t n0 = hl::display_list().size();
    plotkit::linwid(3);
    figures::thickthin(4, x, y, counts, 7);
    const auto drawn = of_kind(since(n0), Kind::Polyline);
    ASSERT_EQ(drawn.size(), 2u);
    // Thick first: segment 2-3 only.
    EXPECT_EQ(drawn[0].width, 4);
    ASSERT_EQ(drawn[0].points.size(), 2u);
    EXPECT_NEAR(drawn[0].points[0].x, 600.0, 1e-6);
    EXPECT_NEAR(drawn[0].points[1].x, 800.0, 1e-6);
    // Then thin over the whole curve.
    EXPECT_EQ(drawn[1].width, 1);
    ASSERT_EQ(drawn[1].points.size(), 4u);
    EXPECT_NEAR(drawn[1].points[0].x, 400.0, 1e-6);
    EXPECT_NEAR(drawn[1].points[3].x, 1000.0, 1e-6);
    EXPECT_EQ(hl::settings().width, 1);

    // Zero counts break the thin line too.
    const int gaps[] = {4, 0, 9, 9};
    const std::size_t n1 = hl::display_list().size();
    figures::thickthin(4, x, y, gaps, 7);
    const auto drawn2 = of_kind(since(n1), Kind::Polyline);
    ASSERT_EQ(drawn2.size(), 2u);  // thick 3-4, thin 3-4
    EXPECT_EQ(drawn2[0].width, 4);
    EXPECT_EQ(drawn2[1].width, 1);
    EXPECT_NEAR(drawn2[1].points[0].x, 800.0, 1e-6);

    const std::size_t n2 = hl::display_list().size();
    figures::thickthin(0, x, y, counts, 7);
    figures::thickthin(1, x, y, counts, 7);
    EXPECT_TRUE(of_kind(since(n2), Kind::Polyline).size() <= 1u);
    plotkit::endgrf();
}

TEST_F(PanelTest, CountAreaCornersAndScaleLabels) {
    const int counts[] = {10, 20, 50, 0};
    plotkit::setclr(3);
    plotkit::height(40);
    figures::plot_trees(4, counts);
    const auto drawn = since(0);
    const auto areas = of_kind(drawn, Kind::Filled);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].colour, 7);
    // Scale 50 over 800 units: 16 units per tree; steps of 500 units from grl.
    const double ex[] = {700, 700, 1200, 1700, 2200, 2200};
    const double ey[] = {1000, 840, 680, 200, 1000, 1000};
    ASSERT_EQ(areas[0].points.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(areas[0].points[k].x, ex[k]) << k;
        EXPECT_DOUBLE_EQ(areas[0].points[k].y, ey[k]) << k;
    }
    struct Label {
        const char* t;
        double y;
    };
    const Label labels[] = {{"50", 200}, {"37", 400}, {"25", 600}, {"12", 800}, {"Sample", 504}, {"Count", 696}};
    for (const Label& l : labels) {
        const Primitive* p = text(drawn, l.t);
        ASSERT_NE(p, nullptr) << l.t;
        EXPECT_DOUBLE_EQ(p->points[0].x, 2208.0);
        EXPECT_DOUBLE_EQ(p->points[0].y, l.y);
        EXPECT_EQ(p->colour, 15);
        EXPECT_EQ(p->height, 18);
    }
    EXPECT_EQ(hl::settings().height, 22);
    EXPECT_EQ(hl::settings().width, 1);
}

TEST_F(PanelTest, CountScaleLabelsAlignUnderTheWidestOne) {
    struct Case {
        int largest;
        std::vector<std::string> labels;  // m, 3m/4, m/2, m/4 as shown
    };
    const Case cases[] = {
        {51, {"100", " 75", " 50", " 25"}},
        {1201, {"1500", "1125", " 750", " 375"}},
        {1500, {"2000", "1500", "1000", " 500"}},
        {161, {"300", "225", "150", " 75"}},
    };
    for (const Case& c : cases) {
        const std::size_t n0 = hl::display_list().size();
        const int counts[] = {1, c.largest, 2};
        figures::plot_trees(3, counts);
        const auto drawn = since(n0);
        for (const auto& l : c.labels) EXPECT_NE(text(drawn, l), nullptr) << c.largest << " '" << l << "'";
    }
}

TEST_F(PanelTest, PlotTreesqTakesTheLowestTop) {
    const int counts[] = {3, 20, 7};
    figures::plot_treesq(3, counts, 99);
    auto drawn = since(0);
    EXPECT_NE(text(drawn, "100"), nullptr);
    EXPECT_NE(text(drawn, " 25"), nullptr);
    const auto areas = of_kind(drawn, Kind::Filled);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_DOUBLE_EQ(areas[0].points[2].y, 1000.0 - 160.0);  // 20 of 100 over 800 units

    const std::size_t n0 = hl::display_list().size();
    const int big[] = {400};
    figures::plot_treesq(1, big, 99);  // the count wins over the lowest top
    EXPECT_NE(text(since(n0), "500"), nullptr);

    const std::size_t n1 = hl::display_list().size();
    figures::plot_treesq(0, nullptr, 140);
    EXPECT_NE(text(since(n1), "160"), nullptr);
}

TEST_F(PanelTest, CountAreaWithNoOrOneYearDrawsOnlyItsScale) {
    figures::plot_trees(0, nullptr);
    auto drawn = since(0);
    EXPECT_TRUE(of_kind(drawn, Kind::Filled).empty());
    EXPECT_NE(text(drawn, "50"), nullptr);
    EXPECT_NE(text(drawn, "Sample"), nullptr);

    const std::size_t n0 = hl::display_list().size();
    const int one[] = {7};
    figures::plot_trees(1, one);
    drawn = since(n0);
    EXPECT_NE(text(drawn, "50"), nullptr);
    for (const auto& p : of_kind(drawn, Kind::Filled))
        for (const auto& q : p.points) EXPECT_DOUBLE_EQ(q.x, 2200.0);  // the one count stands at grr
}

}  // namespace
