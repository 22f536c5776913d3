// The one-series detrending displays, the line-style primitive and the count area in
// user coordinates, read back from the recorded drawing of the headless screen.
#include "library/detrend_displays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "figures/panels.h"
#include "library/display_fixture.h"

namespace {

using namespace disptest;

// Opens a unit axis system (x 0..10, y 0..1) in the panel 500..2400 x 300..900.
void unit_panel() {
    // The edges must be set before pavbox draws the axes. One x unit is then 190 screen units and
    // the full y range 600; screen y grows downward, so y = 0 lies at 900.
    dd.grl = 500;
    dd.grr = 2400;
    dd.grt = 300;
    dd.grb = 900;
    figures::pavbox(0, 10, 0.0, 1.0);
}

using PlotLineTest = DisplayTest;

TEST_F(PlotLineTest, DrawsInItsRecordsStyleOrLeavesEverythingAlone) {
    const double x[3] = {1, 2, 3};
    const double y[3] = {0.2, 0.5, 0.4};
    const int ok[3] = {1, 1, 1};
    struct Case {
        // `k` is the line record, `on` its switch, and `pos` the legend position in percent of the
        // panel width, where a negative value means no legend.
        int k, on, pos;
        bool drawn;
        int legend_x;  // -1: no legend
    };
    // The legend starts 5 units right of its percentage: 500 + 1900 * 50 / 100 + 5 = 1455, and 99
    // gives 2386. Records 0, 104 and -3 must be ignored and not looked up.
    const Case cases[] = {
        {20, 1, -10, true, -1}, {20, 1, 0, true, 505}, {20, 1, 50, true, 1455}, {20, 1, 99, true, 2386},
        {20, 0, 30, false, -1}, {0, 1, 30, false, -1}, {104, 1, 30, false, -1}, {-3, 1, 30, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "record " << c.k << " on " << c.on << " pos " << c.pos);
        plotkit::erase();
        unit_panel();
        dd.lins(20) = {c.on, 3, 2, 4, "Group mean"};
        // These settings differ both from the record's and from the 1 and 0 left after drawing, so
        // "untouched" and "reset" can be told apart.
        plotkit::linwid(7);
        plotkit::lintyp(5);
        plotkit::setclr(9);
        // Taken after the panel is drawn, since its axes are in the display list as well.
        const std::size_t before = hl::display_list().size();
        library::plot_line(3, x, y, ok, c.k, c.pos);
        const auto& list = hl::display_list();
        if (!c.drawn) {
            EXPECT_EQ(list.size(), before);
            EXPECT_EQ(hl::settings().width, 7);
            EXPECT_EQ(hl::settings().type, 5);
            EXPECT_EQ(hl::settings().colour, 9);
            continue;
        }
        // The record's 3 is the number that finds the curve; its 2 and 4 must come back as line
        // type and colour.
        const auto curve = lines_of(3);
        ASSERT_EQ(curve.size(), 1u);
        EXPECT_EQ(curve[0].type, 2);
        EXPECT_EQ(curve[0].colour, 4);
        EXPECT_EQ(curve[0].points.size(), 3u);
        const Primitive* legend = text("Group mean");
        if (c.legend_x < 0) {
            EXPECT_EQ(legend, nullptr);
        } else {
            ASSERT_NE(legend, nullptr);
            EXPECT_DOUBLE_EQ(legend->points[0].x, c.legend_x);
            EXPECT_DOUBLE_EQ(legend->points[0].y, 260);
        }
        // Width and type go to 1 and 0, not back to the caller's 7 and 5, so callers must set them
        // again after a drawn line.
        EXPECT_EQ(hl::settings().width, 1);
        EXPECT_EQ(hl::settings().type, 0);
        EXPECT_EQ(hl::settings().colour, 4);  // the colour stays
    }
}

TEST_F(PlotLineTest, AbsentPointsLeaveGaps) {
    unit_panel();
    const double x[4] = {1, 2, 3, 4};
    const double y[4] = {0.2, 0.5, 0.4, 0.3};
    const int ok[4] = {1, 1, 0, 1};
    // A position of -1 suppresses the legend, as -10 does above.
    library::plot_line(4, x, y, ok, 12, -1);
    const auto pieces = lines_of(12);
    ASSERT_EQ(pieces.size(), 1u);  // only 1-2; 2-3 and 3-4 touch the absent point
    EXPECT_EQ(pieces[0].points.size(), 2u);
}

// One series of six rings, 1903..1908, pith 1902, in a chronology of 1901..1910.
class OneSeriesTest : public DisplayTest {
protected:
    static constexpr double widths[6] = {1.2, 1.8, 1.5, 1.1, 0.9, 0.7};
    static constexpr double curve[6] = {1.6, 1.4, 1.3, 1.1, 1.0, 0.9};
    // Widths divided by the curve, rounded: 1.2 / 1.6 = 0.75 and 1.8 / 1.4 = 1.29. The largest,
    // 1.29, is the top of the index axis in IndexPanelBottom.
    static constexpr double indices[6] = {0.75, 1.29, 1.15, 1.0, 0.9, 0.78};

    void SetUp() override {
        DisplayTest::SetUp();
        dd.nc = 1;
        dd.cc = 1;
        dd.tre(1) = 1;
        // ad holds where a series starts in the flat ring arrays, and the next entry is one past
        // its end: 7 - 1 = 6 rings, in step with yr and with ly - fy + 1.
        dd.ad(1) = 1;
        dd.ad(2) = 7;
        dd.yr(1) = 6;
        dd.fy(1) = 1903;
        dd.ly(1) = 1908;
        // One year before the first ring, which makes that ring age 1903 - 1902 + 1 = 2 when the
        // pith offset is used.
        dd.pth(1) = 1902;
        dd.nam(1) = "TREE01";
        dd.poo = 1;
        dd.src = 1;
        for (int i = 1; i <= 6; ++i) {
            dd.tx(i) = widths[i - 1];
            dd.cx(i) = curve[i - 1];
            dd.dx(i) = indices[i - 1];
            dd.xok(i) = 1;
        }
        // Chronology row r is year 1900 + r, so the six rings fall on rows 3 to 8; rows 1, 2, 9
        // and 10 lie outside the series.
        dd.xfy = 1901;
        dd.xly = 1910;
        dd.xyr = 10;
        dd.cf = 1;
        dd.cnam(1) = "Site A";
        // Two chronologies with different values: plot_core is tested through column 12 of xcrn,
        // det_plot through slot 1 of crn.
        for (int r = 1; r <= 10; ++r) {
            dd.xcrn(r, 12) = 1.0 + 0.02 * r;
            dd.cok(r, 12) = 1;
            dd.crn(r, 1) = 0.9 + 0.01 * r;
        }
    }
    // Curves of the lower panel (1150..1750) in a colour.
    static std::vector<Primitive> lower_lines(int colour) {
        // Only the first point decides the panel. Later points may lie on the upper edge itself,
        // as the second ring does when its index is the axis top.
        std::vector<Primitive> out;
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Polyline && p.colour == colour && p.points.size() >= 2 && p.points[0].y > 1150)
                out.push_back(p);
        return out;
    }
};

TEST_F(OneSeriesTest, RingAgesCountFromThePithWhenThePithOffsetIsUsed) {
    struct Case {
        int poo, pth;
        double first_age, axis_end;
    };
    // With poo 1 the first age is 1903 - pth + 1, so pith 1890 gives 14; with poo 2 it is 1
    // whatever the pith. The axis ends at the age of the sixth ring, five later.
    const Case cases[] = {{1, 1902, 2, 7}, {1, 1890, 14, 19}, {2, 1890, 1, 6}, {2, 1902, 1, 6}};
    for (const Case& c : cases) {
        dd.poo = c.poo;
        dd.pth(1) = c.pth;
        plotkit::erase();
        library::plot_core();
        const auto fitted = lines_of(12);
        ASSERT_EQ(fitted.size(), 1u) << c.poo << " " << c.pth;
        // The axis starts at 0, not at the first age: age 2 of 7 lies at 300 + 2100 * 2 / 7 = 900.
        EXPECT_NEAR(fitted[0].points[0].x, 300 + 2100 * c.first_age / c.axis_end, 1e-6) << c.poo << " " << c.pth;
        EXPECT_NEAR(fitted[0].points[5].x, 300 + 2100 * (c.first_age + 5) / c.axis_end, 1e-6);
    }
}

TEST_F(OneSeriesTest, RangesTakePresentRingsAndTheSeriesOwnChronologyRows) {
    dd.xok(2) = 0;           // the widest ring is absent
    dd.xcrn(5, 12) = 2.2;    // 1905: the chronology's peak over the series
    dd.xcrn(9, 12) = 5.0;    // 1909: after the series
    dd.xcrn(6, 12) = 3.0;    // 1906: absent row
    dd.cok(6, 12) = 0;
    library::plot_core();
    // Upper panel: 0 to the larger of 1.5 (widths) and 1.6 (curve), from rings 3 and 4.
    const auto fitted = lines_of(12);
    ASSERT_FALSE(fitted.empty());
    // Ring 2 is absent and ring 1 alone makes no line, so the first piece starts at ring 3. Two
    // known values and their screen heights fix the scale, which is then read off at the panel
    // edges 350 and 950.
    const Axis up = axis_from(curve[2], fitted[0].points[0].y, curve[3], fitted[0].points[1].y, 350, 950);
    EXPECT_NEAR(up.bottom, 0.0, 1e-9);
    EXPECT_NEAR(up.top, 1.6, 1e-9);
    const auto idx = lines_of(13);
    ASSERT_FALSE(idx.empty());
    const Axis low = axis_from(indices[2], idx[0].points[0].y, indices[3], idx[0].points[1].y, 1150, 1750);
    // 2.2 wins because the 3.0 of 1906 is flagged absent and the 5.0 of 1909 lies after the last
    // ring.
    EXPECT_NEAR(low.bottom, 0.0, 1e-9);
    EXPECT_NEAR(low.top, 2.2, 1e-9);
    // Axis names of both panels.
    for (const char* t : {"Ring Age", "Ring mm", "Calendar Year", "Indices"}) EXPECT_NE(text(t), nullptr) << t;
}

TEST_F(OneSeriesTest, GroupNumbersAndTheTitleAppearWhenAsked) {
    struct Case {
        int src, psok;
        bool groups, title;
    };
    // Group numbers need src 2 or 3, and the title depends on psok alone.
    for (const Case& c : {Case{1, 0, false, false}, Case{2, 0, true, false}, Case{3, 1, true, true}}) {
        dd.src = c.src;
        dd.psok = c.psok;
        dd.trr(1) = 2;
        // A one-digit and a two-digit group together pin down the two-character number field: "RCS
        // 2" but "DET11".
        dd.trm(1) = 11;
        plotkit::erase();
        library::plot_core();
        const Primitive* g = text("(RCS 2, DET11)");
        EXPECT_EQ(g != nullptr, c.groups) << c.src;
        if (g != nullptr) {
            // Placed like a legend at 30 percent, which is 935, and 40 units above the panel top
            // at 350.
            EXPECT_DOUBLE_EQ(g->points[0].x, 300 + 2100 * 30 / 100 + 5);
            EXPECT_DOUBLE_EQ(g->points[0].y, 310);
        }
        const Primitive* t = text("Site A");
        EXPECT_EQ(t != nullptr, c.title);
        if (t != nullptr) {
            EXPECT_DOUBLE_EQ(t->points[0].y, 280);
        }
    }
}

TEST_F(OneSeriesTest, CurvesUseRecordsElevenToFourteen) {
    library::plot_core();
    const auto drawn = records_drawn();
    std::vector<int> records;
    for (const auto& [r, pieces] : drawn)
        if (r != 4) records.push_back(r);  // 4: the panels' own line width
    EXPECT_EQ(records, (std::vector<int>{11, 12, 13, 14}));
    // Pairs of record number and legend position in percent: record 11 at 60 starts at 300 + 1260
    // + 5 = 1565.
    for (const auto& [r, x] : {std::pair{11, 60}, std::pair{12, 10}, std::pair{13, 2}, std::pair{14, 50}}) {
        const Primitive* t = text("Rec " + std::to_string(r));
        ASSERT_NE(t, nullptr) << r;
        EXPECT_DOUBLE_EQ(t->points[0].x, 300 + 2100 * x / 100 + 5) << r;
    }
}

TEST_F(OneSeriesTest, AStoreThatDoesNotHoldTheSeriesDrawsWithinItsTables) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing and change the
        // global store.
        void (*damage)();
        bool drawn, chronology;
    };
    // The first four cases leave no usable series, so nothing at all may be drawn. In the last two
    // the series is sound but its years fall before the first chronology row: 1903 - 1990 + 1 =
    // -86. Those rows must be skipped, not read.
    const Case cases[] = {
        {"cc 0", [] { dd.cc = 0; }, false, false},
        {"cc past the series", [] { dd.cc = 2; }, false, false},
        {"series number past the series", [] { dd.tre(1) = 7; }, false, false},
        {"no ring in the arrays", [] { dd.ad(1) = detdata::max_rings + 1; }, false, false},
        {"chronology of other years", [] { dd.xfy = 3000; dd.xly = 3009; }, true, false},
        {"chronology rows before the table", [] { dd.xfy = 1990; dd.xyr = 5; }, true, false},
    };
    for (const Case& c : cases) {
        // Restores the whole store, since the damage of one case would otherwise add to the next.
        SetUp();
        c.damage();
        for (void (*display)() : {library::plot_core, library::det_plot}) {
            plotkit::erase();
            display();
            EXPECT_EQ(!hl::display_list().empty(), c.drawn) << c.what;
        }
        plotkit::erase();
        library::plot_core();
        // Record 14 is the chronology curve, the one part that may be missing while the rest is
        // still drawn.
        EXPECT_EQ(lines_of(14).empty(), !c.chronology) << c.what;
    }
}

TEST_F(OneSeriesTest, ASeriesWithoutPresentRingsGetsAUnitAxis) {
    for (int i = 1; i <= 6; ++i) dd.xok(i) = 0;
    for (int r = 1; r <= 10; ++r) dd.cok(r, 12) = 0;
    library::plot_core();
    EXPECT_TRUE(records_drawn().count(11) == 0 && records_drawn().count(14) == 0);
    // Labels 0.2 .. 1 of a 0..1 axis on the upper panel.
    const Primitive* one = nullptr;
    // Both panels can carry a "1.0" label; a height above 950 on the screen picks the upper one.
    for (const auto& p : hl::display_list())
        if (p.kind == Kind::Text && p.text == "1.0" && p.points[0].y < 950) one = &p;
    ASSERT_NE(one, nullptr);
    // The label 1.0 at the very top of the panel shows that the axis ends at 1, even though no
    // present ring gives a range.
    EXPECT_NEAR(one->points[0].y, 350, 1e-6);
}

TEST_F(OneSeriesTest, ASeriesLongerThanTheDisplayShowsItsFirstRows) {
    // Longer than the 10000 rows a display shows. Ring count, last year and the start of the next
    // series are changed together, so that the store stays consistent.
    const int n = 12000;
    dd.yr(1) = n;
    dd.ly(1) = dd.fy(1) + n - 1;
    dd.ad(2) = n + 1;
    for (int i = 1; i <= n; ++i) {
        dd.tx(i) = dd.cx(i) = dd.dx(i) = 1.0;
        dd.xok(i) = 1;
    }
    library::plot_core();
    const auto widths_line = lines_of(11);
    ASSERT_EQ(widths_line.size(), 1u);
    // The line is cut after the first 10000 rings; the series is neither refused nor thinned out.
    EXPECT_EQ(widths_line[0].points.size(), 10000u);
    plotkit::erase();
    library::det_plot();
    EXPECT_FALSE(hl::display_list().empty());
}

TEST_F(OneSeriesTest, TitleNamesTheMethodActuallyUsed) {
    struct Case {
        int jdt;
        const char* label;
    };
    // Several codes share a label: 30, 9 and 8 read the same, and so do -66 and -5. Codes -3 and
    // -4 have none.
    const Case cases[] = {{30, "Splin 50% Var"}, {9, "Splin 50% Var"},  {8, "Splin 50% Var"}, {-66, "Splin 50% -N"},
                          {-5, "Splin 50% -N"},  {2, "Exp/Neg Line"},   {-2, "RCS method"},   {7, "General Exp"},
                          {-3, ""},              {-4, ""}};
    for (const Case& c : cases) {
        dd.jdt(1) = c.jdt;
        plotkit::erase();
        library::det_plot();
        // The tree name is padded to twelve characters, then a blank and the label follow. Without
        // a label the title ends right after the name.
        const std::string title = "Site A, tree TREE01" + std::string(6, ' ') + " " + c.label;
        const Primitive* t = text(c.label[0] ? title : "Site A, tree TREE01");
        ASSERT_NE(t, nullptr) << c.jdt;
        EXPECT_DOUBLE_EQ(t->points[0].x, 500);
        EXPECT_DOUBLE_EQ(t->points[0].y, 260);
    }
}

TEST_F(OneSeriesTest, IndividualCurveLegendsAndColours) {
    library::det_plot();
    struct Case {
        const char* text;
        int colour, x, y;
    };
    // The legends stand 35 units above their panels, whose tops are at 350 and 1150, and take the
    // colour of their curve.
    for (const Case& c : {Case{"Measurements", 12, 500, 315}, Case{"Detrend Curve", 9, 1450, 315},
                          Case{"Tree Indices", 12, 500, 1115}, Case{"Site Indices", 9, 1450, 1115}}) {
        const Primitive* t = text(c.text);
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_EQ(t->colour, c.colour) << c.text;
        EXPECT_DOUBLE_EQ(t->points[0].x, c.x) << c.text;
        EXPECT_DOUBLE_EQ(t->points[0].y, c.y) << c.text;
    }
    // Unlike plot_core, this display draws its curves without the line records.
    EXPECT_TRUE(records_drawn().empty());
}

TEST_F(OneSeriesTest, IndexPanelBottom) {
    struct Case {
        const char* what;
        void (*change)();
        double bottom;
    };
    // The bottom is the lowest of the tree's indices and the slot's rows within the series, cut to
    // one decimal toward zero: 0.42 gives 0.4 and -0.25 gives -0.2. Row 9 is 1909, after the last
    // ring, so its 0.1 has no effect. An absent ring does count here, in contrast to plot_core.
    const Case cases[] = {
        {"indices from 0.75", [] {}, 0.7},
        {"the slot's lowest row", [] { dd.crn(3, 1) = 0.42; }, 0.4},
        {"a slot row outside the series", [] { dd.crn(9, 1) = 0.1; }, 0.7},
        {"an absent ring counts", [] { dd.dx(6) = 0.3; dd.xok(6) = 0; }, 0.3},
        {"all positive, tiny", [] { dd.dx(6) = 0.0004; }, 0.001},
        {"a negative index", [] { dd.dx(6) = -0.25; }, -0.2},
        {"just below zero", [] { dd.dx(6) = -0.05; }, 0.0},
    };
    for (const Case& c : cases) {
        SetUp();
        c.change();
        library::det_plot();
        const auto tree = lower_lines(12);
        ASSERT_FALSE(tree.empty()) << c.what;
        // No case changes rings 1 and 2, so their indices 0.75 and 1.29 can always serve to work
        // back the scale.
        const Axis a = axis_from(indices[0], tree[0].points[0].y, indices[1], tree[0].points[1].y, 1150, 1750);
        EXPECT_NEAR(a.bottom, c.bottom, 1e-6) << c.what;
        // The top is the largest index itself, without rounding.
        EXPECT_NEAR(a.top, 1.29, 1e-6) << c.what;
    }
}

TEST(IndexAxisBottomTest, CutTowardZeroWithItsFloor) {
    struct Case {
        double lowest, floor, bottom;
    };
    // The floor holds for values that are not below zero: 0.0004 is cut to 0 and then raised to
    // 0.001. A clearly negative value skips it, so -2e-9 gives 0.0, while -5e-10 still counts as
    // zero and gets the floor. NaN must give a usable axis bottom too.
    const Case cases[] = {{0.75, 0.001, 0.7}, {0.0004, 0.001, 0.001}, {-0.25, 0.001, -0.2}, {-0.35, 0.0, -0.3},
                          {-5e-10, 0.001, 0.001}, {-2e-9, 0.001, 0.0}, {std::nan(""), 0.0, 0.0}, {1.99, 0.0, 1.9}};
    for (const Case& c : cases) EXPECT_NEAR(library::index_axis_bottom(c.lowest, c.floor), c.bottom, 1e-12) << c.lowest;
}

using CountAreaTest = DisplayTest;

TEST_F(CountAreaTest, ScaleFollowsTheLargestCount) {
    struct Case {
        std::vector<int> counts;
        std::vector<std::string> labels;  // m, 3m/4, 2m/4, m/4 from the top
    };
    // Counts 0 to 37, whose largest is below the smallest scale of 50.
    std::vector<int> to37(38);
    for (int i = 0; i < 38; ++i) to37[static_cast<std::size_t>(i)] = i;
    // The scale m is a fixed step chosen by the largest count. 160 and 1200 still fit their own
    // step, while 161 goes to 300 and 1500 already moves on to 2000. Quarters are cut to whole
    // numbers, so 50 gives 37, 25 and 12, padded on the left to the width of m.
    const Case cases[] = {
        {to37, {"50", "37", "25", "12"}},
        {{3, 160}, {"160", "120", " 80", " 40"}},
        {{161, 2}, {"300", "225", "150", " 75"}},
        {{1200}, {"1200", " 900", " 600", " 300"}},
        {{1201}, {"1500", "1125", " 750", " 375"}},
        {{1500}, {"2000", "1500", "1000", " 500"}},
        {{}, {"50", "37", "25", "12"}},
    };
    for (const Case& c : cases) {
        plotkit::erase();
        unit_panel();
        std::vector<double> x(c.counts.size());
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i) / 10.0;
        // With an empty list both data pointers may be null, so a count of 0 has to keep the
        // function from reading them.
        library::plot_trees3(static_cast<int>(c.counts.size()), c.counts.data(), x.data(), 1.0, 0.0, 3);
        // The area has the full panel height here, so each quarter of the scale is 600 / 4 = 150
        // units.
        const int ys[4] = {300, 450, 600, 750};
        for (int i = 0; i < 4; ++i) {
            const Primitive* t = text(c.labels[static_cast<std::size_t>(i)]);
            ASSERT_NE(t, nullptr) << c.labels[0] << " " << c.labels[static_cast<std::size_t>(i)];
            EXPECT_DOUBLE_EQ(t->points[0].x, 2408);
            EXPECT_DOUBLE_EQ(t->points[0].y, ys[i]) << c.labels[static_cast<std::size_t>(i)];
            EXPECT_EQ(t->colour, 3);
        }
        int fills = 0;
        for (const auto& p : hl::display_list()) fills += p.kind == Kind::Filled ? 1 : 0;
        // Without counts there is no area, but the scale labels are still drawn.
        EXPECT_EQ(fills, c.counts.empty() ? 0 : 1);
    }
}

TEST_F(CountAreaTest, OutlineRisesFromTheBaseAndGreyAreasGetBlackTexts) {
    unit_panel();
    const int counts[3] = {10, 40, 20};
    const double x[3] = {2, 4, 6};
    library::plot_trees3(3, counts, x, 0.5, 0.2, 7);  // scale 50: 40 reaches 0.2 + 0.4
    const Primitive* area = nullptr;
    for (const auto& p : hl::display_list())
        if (p.kind == Kind::Filled) area = &p;
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->colour, 7);
    // Screen y grows downward, so the highest point of the outline has the smallest y; both start
    // values lie beyond any point of the panel.
    double top = 1e9, bottom = -1e9;
    for (const auto& q : area->points) {
        top = std::min(top, q.y);
        bottom = std::max(bottom, q.y);
    }
    // The area starts at 0.2 and is 0.5 high, so count 40 of 50 reaches 0.2 + 0.5 * 40 / 50 = 0.6,
    // which is 900 - 360 = 540 on the screen.
    EXPECT_NEAR(top, 900 - 0.6 * 600, 1e-6);
    EXPECT_NEAR(bottom, 900 - 0.2 * 600, 1e-6);
    for (const char* t : {"Sample", "Count", "50"}) {
        ASSERT_NE(text(t), nullptr) << t;
        // An area in colour 7 has its texts in 15, whereas the area in colour 3 above keeps its
        // own colour for them.
        EXPECT_EQ(text(t)->colour, 15) << t;
    }
    // The two words stand at 62 and 38 percent of the panel height, 528 and 672, evenly about its
    // middle at 600.
    EXPECT_DOUBLE_EQ(text("Sample")->points[0].y, 900 - 62 * 600 / 100);
    EXPECT_DOUBLE_EQ(text("Count")->points[0].y, 900 - 38 * 600 / 100);
}

}  // namespace
