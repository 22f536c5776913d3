// The regional-curve and chronology displays on a hand-filled store: which records
// draw which curves, the value ranges, axis names, windows, and the EPS copies.
#include "library/curve_displays.h"
#include "library/detrend_displays.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "library/display_fixture.h"
#include "figures/tucson_fixture.h"

namespace {

using namespace disptest;

// Five ages (or radius classes) and ten calendar years 1901..1910, three RCS groups.
class CurveTest : public DisplayTest {
protected:
    // Together with sd and se these fix the ranges tested below: the highest value comes from age
    // 2 and the lowest from age 5, with sd 2.0 + 0.4 = 2.4 and 0.8 - 0.35 = 0.45, with se 2.15 and
    // 0.7. Changing a number here changes the expected axis ends.
    static constexpr double mean[5] = {1.5, 2.0, 1.2, 0.9, 0.8};
    static constexpr double sd[5] = {0.3, 0.4, 0.2, 0.1, 0.35};
    static constexpr double se[5] = {0.1, 0.15, 0.05, 0.02, 0.1};

    void SetUp() override {
        DisplayTest::SetUp();
        // Lets plot_det draw the regional and chronology panels; the dispatcher test sets 30
        // instead and gets the one-series display.
        dd.idt = -2;
        dd.trc = 1;
        dd.src = 1;
        dd.srcno = 1;
        dd.cur = 3;
        // Column 12 holds all grouped series and columns 1 to 11 the single groups. The groups'
        // regional values are 0.9 of column 12, so their lowest is 0.72 against 0.8, and a range
        // that wrongly takes them in shows.
        for (int g = 1; g <= 12; ++g) {
            dd.sfy(g) = dd.dfy(g) = 1;
            dd.sly(g) = dd.dly(g) = 5;
            for (int a = 1; a <= 5; ++a) {
                const double m = mean[a - 1] * (g == 12 ? 1.0 : 0.9);
                // The m and d tables get equal values, so the panel by age and the panel by radius
                // can be checked against the same numbers.
                dd.mval(a, g) = dd.dval(a, g) = m;
                dd.msmo(a, g) = dd.dsmo(a, g) = m;
                dd.mssd(a, g) = sd[a - 1];
                dd.mserr(a, g) = se[a - 1];
                dd.mok(a, g) = dd.dok(a, g) = 1;
                dd.mcnt(a, g) = dd.dcnt(a, g) = 10 * a;
            }
            dd.xfa(g) = 1;
            dd.xla(g) = 10;
            for (int r = 1; r <= 10; ++r) {
                // Rises from 1.05 in row 1 to 1.5 in row 10, while the smoothed curve runs from
                // 1.04 to 1.4; the two differ in every row, so the range tells which of them was
                // counted.
                dd.xcrn(r, g) = 1.0 + 0.05 * r;
                dd.xcsd(r, g) = 0.1;
                dd.xcsm(r, g) = 1.0 + 0.04 * r;
                dd.cok(r, g) = 1;
                dd.xnum(r, g) = 3 * r;
            }
        }
        // Row r stands for year 1900 + r. The windows set below match the data exactly; tests of
        // wider, empty or shifted windows override them.
        dd.xfy = 1901;
        dd.xly = 1910;
        dd.xyr = 10;
        dd.rdfy = 1;
        dd.rdly = 5;
        dd.cdfy = 1901;
        dd.cdly = 1910;
    }

    // The value axis of the regional panel (250..900), read from the mean curve of
    // all grouped series (record 2).
    static Axis regional_axis() {
        // Works back from the picture: the first two points have known values, 1.5 and 2.0, and
        // their heights give the scale, which is extended to the panel's edges. The window must
        // therefore begin at age 1 or earlier, and the two values must differ.
        const auto l = lines_of(2);
        EXPECT_FALSE(l.empty());
        if (l.empty() || l[0].points.size() < 2) return {};
        return axis_from(dd.mval(1, 12), l[0].points[0].y, dd.mval(2, 12), l[0].points[1].y, 250, 900);
    }
    // The value axis of the chronology panel (1100..1750), from record 7's curve.
    static Axis chronology_axis() {
        // Same method with rows 1 and 2 of column 12, normally 1.05 and 1.10. Both rows must stay
        // present and inside the window, or the points no longer belong to these values.
        const auto l = lines_of(7);
        EXPECT_FALSE(l.empty());
        if (l.empty() || l[0].points.size() < 2) return {};
        return axis_from(dd.xcrn(1, 12), l[0].points[0].y, dd.xcrn(2, 12), l[0].points[1].y, 1100, 1750);
    }
};

TEST_F(CurveTest, EachCurveIsDrawnInTheStyleOfItsRecord) {
    // Records that carry a curve for one and for three RCS groups; 62, 66 and 70
    // carry none, and neither do the groups beyond srcno.
    std::set<int> single = {2, 3, 4, 5, 7, 8, 10};
    std::set<int> three = single;
    // Each group's records lie 4 after those of the group before: group 3 adds 8, which gives 23
    // to 26 and 67 to 69.
    for (int g = 1; g <= 3; ++g)
        for (int r : {15, 16, 17, 18, 59, 60, 61}) three.insert(r + 4 * (g - 1));
    struct Case {
        int src, srcno, trc;
        const std::set<int>* records;
    };
    // The second case has three groups but src 1, and still expects only the single set: srcno
    // counts only when src is 2. The last two cases expect the same records by age and by radius.
    const Case cases[] = {{1, 1, 1, &single}, {1, 3, 1, &single}, {2, 3, 1, &three}, {2, 3, 2, &three}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "src " << c.src << " srcno " << c.srcno << " trc " << c.trc);
        dd.src = c.src;
        dd.srcno = c.srcno;
        dd.trc = c.trc;
        // Clears the curves of the preceding case, which would otherwise be counted as drawn in
        // this one.
        plotkit::erase();
        library::plot_det();
        std::set<int> drawn;
        for (const auto& [record, pieces] : records_drawn()) drawn.insert(record);
        // Compares whole sets, so an extra curve fails the test as well as a missing one.
        EXPECT_EQ(drawn, *c.records);
        // The bands are two lines, one of them with the legend; group curves have none.
        EXPECT_EQ(lines_of(4).size(), 2u);
        EXPECT_EQ(lines_of(8).size(), 2u);
        for (int r : {2, 3, 4, 5, 7, 8, 10}) EXPECT_NE(text("Rec " + std::to_string(r)), nullptr) << r;
        for (int r : {6, 9, 15, 16, 59, 60}) EXPECT_EQ(text("Rec " + std::to_string(r)), nullptr) << r;
    }
}

TEST_F(CurveTest, LegendsSitAtTheirShareOfThePanelWidth) {
    library::plot_det();
    struct Case {
        int record, pos, grt;
    };
    for (const Case& c : {Case{2, 30, 250}, Case{3, 2, 250}, Case{4, 60, 250}, Case{5, 80, 250}, Case{7, 35, 1100},
                          Case{8, 70, 1100}, Case{10, 2, 1100}}) {
        const Primitive* t = text("Rec " + std::to_string(c.record));
        ASSERT_NE(t, nullptr) << c.record;
        // The share is taken of the 1900 units of panel width, then 5 more are added: position 35
        // gives 500 + 665 + 5 = 1170.
        EXPECT_DOUBLE_EQ(t->points[0].x, 500 + 1900 * c.pos / 100 + 5) << c.record;
        EXPECT_DOUBLE_EQ(t->points[0].y, c.grt - 40) << c.record;
    }
}

TEST_F(CurveTest, RecordsOffDrawNothingAndTheCountAreasFollowTheirSwitches) {
    for (int r : {3, 5, 8, 15, 59}) dd.lins(r).on = 0;
    dd.lins(6).on = 0;
    // Records 15 and 59 belong to group 1 and need src 2 to be drawn at all; with src 1 their
    // absence would say nothing about the switches.
    dd.src = 2;
    dd.srcno = 1;
    library::plot_det();
    const auto drawn = records_drawn();
    for (int r : {3, 5, 8, 15, 59}) EXPECT_EQ(drawn.count(r), 0u) << r;
    int areas = 0;
    for (const auto& p : hl::display_list()) areas += p.kind == Kind::Filled && p.colour == 7 ? 1 : 0;
    EXPECT_EQ(areas, 1);  // the chronology's count area only
    EXPECT_EQ(text("Rec 3"), nullptr);
}

TEST_F(CurveTest, RegionalRangeFollowsTheBandWhoseRecordIsOn) {
    struct Case {
        int rec4, rec5, src;
        double smooth_peak;  // largest smoothed value of group 1
        double bottom, top;
    };
    // With both bands on, the sd band sets the range. The bottom is cut down to a tenth, 0.72 to
    // 0.7, but the top is kept as it is, 2.15.
    const Case cases[] = {
        {1, 1, 1, 0.0, 0.4, 2.4},   // mean +- sd: 2.0 + 0.4, 0.8 - 0.35 = 0.45 cut to 0.4
        {1, 0, 1, 0.0, 0.4, 2.4},
        {0, 1, 1, 0.0, 0.7, 2.15},  // mean +- se: 2.0 + 0.15, 0.8 - 0.1
        {0, 0, 1, 0.0, 0.8, 2.0},   // the mean alone
        {0, 0, 2, 2.6, 0.7, 2.6},   // the smoothed group curves widen it (0.72 at the bottom)
        {0, 0, 1, 2.6, 0.8, 2.0},   // one group: not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rec4 << c.rec5 << " src " << c.src);
        dd.lins(4).on = c.rec4;
        dd.lins(5).on = c.rec5;
        dd.src = c.src;
        // Nothing puts the old value of 1.08 back between cases, so the rows with a peak must come
        // after those without one.
        if (c.smooth_peak > 0) dd.msmo(3, 1) = c.smooth_peak;
        plotkit::erase();
        library::plot_deta();
        const Axis a = regional_axis();
        EXPECT_NEAR(a.bottom, c.bottom, 1e-6);
        EXPECT_NEAR(a.top, c.top, 1e-6);
    }
}

TEST_F(CurveTest, RegionalBottomIsNeverNegative) {
    // The top stays 2.4 because age 5 now reaches only 0.8 + 1.25 = 2.05, below the peak at age 2.
    dd.mssd(5, 12) = 1.25;  // 0.8 - 1.25 < 0
    library::plot_deta();
    EXPECT_NEAR(regional_axis().bottom, 0.0, 1e-6);
    EXPECT_NEAR(regional_axis().top, 2.4, 1e-6);
}

TEST_F(CurveTest, AxisNamesFollowTheTransformAndTheAlignment) {
    struct Case {
        int trc, itn;
        const char* x;
        const char* y;
    };
    // Ring Area needs both itn 3 and alignment by age; by radius the name stays Ring mm even with
    // itn 3.
    const Case cases[] = {{1, 1, "Ring Age", "Ring mm"},
                          {1, 3, "Ring Age", "Ring Area"},
                          {2, 3, "Radius mm", "Ring mm"},
                          {2, 1, "Radius mm", "Ring mm"}};
    for (const Case& c : cases) {
        dd.trc = c.trc;
        dd.itn = c.itn;
        plotkit::erase();
        library::plot_det();
        for (const char* t : {c.x, c.y, "Calendar Years", "Index"}) EXPECT_NE(text(t), nullptr) << c.trc << " " << t;
        EXPECT_EQ(text(c.itn == 3 && c.trc == 1 ? "Ring mm" : "Ring Area"), nullptr);
        EXPECT_DOUBLE_EQ(text(c.y)->angle, 90.0);
    }
}

TEST_F(CurveTest, ChronologyBottomMayStayNegativeForResiduals) {
    struct Case {
        double last;  // value of the last row, the chronology's lowest
        double bottom;
    };
    // Unlike the regional panel, the bottom may go below zero. It is cut to tenths towards zero,
    // so -0.35 gives -0.3 and -0.05 gives 0.0.
    const Case cases[] = {{-0.35, -0.3}, {-0.05, 0.0}, {-5e-10, 0.0}, {0.45, 0.4}, {1.0, 1.0}};
    for (const Case& c : cases) {
        dd.xcrn(10, 12) = c.last;
        // The groups get the same last row, so the expected range holds whether or not their
        // smoothed curves are counted.
        for (int g = 1; g <= 11; ++g) dd.xcsm(10, g) = c.last;
        plotkit::erase();
        library::plot_detc();
        const Axis a = chronology_axis();
        EXPECT_NEAR(a.bottom, c.bottom, 1e-6) << c.last;
        // The xcsd of 0.1 adds nothing to the range: the top is 1.45, not 1.55.
        EXPECT_NEAR(a.top, 1.45, 1e-6) << c.last;  // row 9: 1 + 0.05 * 9
    }
}

TEST_F(CurveTest, ChronologyRangeCountsPresentRowsAndTheSmoothedGroups) {
    // Larger than any other value in the store, so it would become the top if the absent row were
    // counted.
    dd.xcrn(4, 12) = 9.0;
    dd.cok(4, 12) = 0;  // absent: no part of the range
    dd.src = 2;
    dd.srcno = 2;
    // Above the chronology's own peak of 1.5, so the top can be 2.0 only if the smoothed curve of
    // group 2 is counted; 3.0 would mean that group 3 was too.
    dd.xcsm(6, 2) = 2.0;
    dd.xcsm(7, 3) = 3.0;  // group 3 is not shown
    library::plot_detc();
    EXPECT_NEAR(chronology_axis().top, 2.0, 1e-6);
    EXPECT_NEAR(chronology_axis().bottom, 1.0, 1e-6);  // 1.04 of the smoothed groups
}

TEST_F(CurveTest, AWindowWiderThanTheDataSpansTheAxisAndTheCurvesOnlyTheData) {
    dd.rdfy = -2;
    dd.rdly = 8;
    dd.cdfy = 1891;
    dd.cdly = 1920;
    dd.trc = 1;
    library::plot_det();
    const auto mean_line = lines_of(2);
    ASSERT_FALSE(mean_line.empty());
    // Positions count steps between years, not years: -2..8 has 11 ages but 10 steps, and age 1 is
    // 3 steps in, at 1070.
    EXPECT_NEAR(mean_line.front().points.front().x, 500 + 1900 * 3.0 / 10.0, 1e-6);  // age 1 of -2..8
    EXPECT_NEAR(mean_line.back().points.back().x, 500 + 1900 * 7.0 / 10.0, 1e-6);    // age 5
    const auto chron = lines_of(7);
    ASSERT_FALSE(chron.empty());
    EXPECT_NEAR(chron.front().points.front().x, 500 + 1900 * 10.0 / 29.0, 1e-6);  // 1901 of 1891..1920
}

TEST_F(CurveTest, WindowsWithoutLengthOrDataDrawNothing) {
    struct Case {
        int rdfy, rdly, trc;
    };
    // In turn: a window of one age, for both panels; one that runs backwards; one past the last
    // age, for both; and one that ends before the first.
    const Case cases[] = {{3, 3, 1}, {3, 3, 2}, {4, 2, 1}, {10, 20, 1}, {10, 20, 2}, {-9, 0, 1}};
    for (const Case& c : cases) {
        dd.rdfy = c.rdfy;
        dd.rdly = c.rdly;
        dd.trc = c.trc;
        plotkit::erase();
        // The panels are called directly, so an empty display list means that the axes and names
        // are left out too, not only the curves.
        if (c.trc == 2) library::plot_detb();
        else library::plot_deta();
        EXPECT_TRUE(hl::display_list().empty()) << c.rdfy << ".." << c.rdly;
    }
    for (const auto& [cdfy, cdly] : {std::pair{1905, 1905}, std::pair{1800, 1850}, std::pair{1920, 1930}}) {
        dd.cdfy = cdfy;
        dd.cdly = cdly;
        plotkit::erase();
        library::plot_detc();
        EXPECT_TRUE(hl::display_list().empty()) << cdfy << ".." << cdly;
    }
}

TEST_F(CurveTest, RadiusPanelNeedsTwoClassesAndDrawsFromTheWindowStart) {
    // A single class gives one point and no line to draw.
    dd.dfy(12) = dd.dly(12) = 3;
    library::plot_detb();
    EXPECT_TRUE(hl::display_list().empty());

    dd.dfy(12) = 1;
    dd.dly(12) = 5;
    dd.rdfy = 2;  // above the first class with data: the window starts the curves
    library::plot_detb();
    const auto l = lines_of(2);
    ASSERT_FALSE(l.empty());
    // Classes 2 to 5 remain, and the first of them sits on the panel's left edge.
    EXPECT_EQ(l.front().points.size(), 4u);
    EXPECT_NEAR(l.front().points.front().x, 500.0, 1e-6);
}

TEST_F(CurveTest, GroupCountsBeyondTheTablesStayWithinThem) {
    // srcno 14 and group ends past the tables: groups 1..11, records up to 58 and 101.
    dd.src = 2;
    // Only 11 groups have columns of their own, so the highest records are 18 + 4 * 10 = 58 and 61
    // + 4 * 10 = 101.
    dd.srcno = 14;
    // These ends lie far outside the filled rows, so the drawing has to limit them before it uses
    // them as row numbers.
    dd.sly(3) = 9000;
    dd.dly(3) = 9000;
    dd.xla(2) = 20000;
    dd.xfa(4) = -5;
    dd.rdly = 5;
    for (int trc : {1, 2}) {
        dd.trc = trc;
        plotkit::erase();
        library::plot_det();
        const auto drawn = records_drawn();
        ASSERT_FALSE(drawn.empty());
        // The records come in ascending order, so the last entry is the highest one drawn.
        EXPECT_EQ(drawn.rbegin()->first, 101);
        EXPECT_EQ(drawn.count(58), 1u);
    }
}

TEST_F(CurveTest, TheDispatcherShowsTheOneSeriesDisplayAfterIndividualCurves) {
    dd.idt = 30;
    dd.nc = 1;
    dd.cc = 1;
    dd.tre(1) = 1;
    dd.ad(1) = 1;
    // Must agree with the years given: 1905 to 1907 is three values, and the loop below fills just
    // those.
    dd.yr(1) = 3;
    dd.fy(1) = 1905;
    dd.ly(1) = 1907;
    dd.pth(1) = 1904;
    dd.jdt(1) = 30;
    for (int i = 1; i <= 3; ++i) {
        dd.tx(i) = dd.cx(i) = dd.dx(i) = 1.0;
        dd.xok(i) = 1;
    }
    library::plot_det();
    EXPECT_NE(text("Measurements"), nullptr);
    EXPECT_TRUE(records_drawn().empty());  // fixed colours, no records
}

// The EPS copies, written into a temporary working folder.
class EpsCopyTest : public CurveTest {
protected:
    void SetUp() override {
        CurveTest::SetUp();
        old_ = std::filesystem::current_path();
        dir_ = figtest::make_temp_folder("plotps");
        ASSERT_FALSE(dir_.empty());
        // The copies have fixed names without a folder, so the working folder decides where they
        // are written.
        std::filesystem::current_path(dir_);
        dd.cf = 1;
        dd.cnam(1) = "Yamal all trees";
    }
    void TearDown() override {
        // Leaves the temporary folder before it is deleted, so that later tests do not run in a
        // folder that is gone.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        CurveTest::TearDown();
    }
    static bool has_text(const hl::PageRecord& page, const std::string& t) {
        for (const auto& p : page.primitives)
            if (p.kind == Kind::Text && p.text == t) return true;
        return false;
    }
    std::filesystem::path old_, dir_;
};

TEST_F(EpsCopyTest, DetrendingDisplayGoesToDetrendEpsWithItsTitle) {
    library::plot_ps(1);
    EXPECT_EQ(dd.psok, 0);
    ASSERT_EQ(hl::eps_files().size(), 1u);
    EXPECT_EQ(hl::eps_files()[0], "detrend.eps");
    EXPECT_TRUE(std::filesystem::exists("detrend.eps"));
    const hl::PageRecord* eps = nullptr;
    for (const auto& p : hl::pages())
        if (p.device == "eps") eps = &p;
    ASSERT_NE(eps, nullptr);
    EXPECT_TRUE(has_text(*eps, "Yamal all trees"));
    // Making the copy changes the output device, so the screen must be selected and open again for
    // whatever is drawn next.
    EXPECT_EQ(hl::settings().device, "screen");  // back on the screen
    EXPECT_TRUE(hl::settings().open);
}

TEST_F(EpsCopyTest, OneSeriesDisplayGoesToTreesEpsWithItsTitle) {
    dd.nc = 1;
    dd.cc = 1;
    dd.tre(1) = 1;
    dd.ad(1) = 1;
    dd.yr(1) = 4;
    dd.fy(1) = 1902;
    dd.ly(1) = 1905;
    dd.pth(1) = 1901;
    for (int i = 1; i <= 4; ++i) {
        dd.tx(i) = 1.0 + 0.1 * i;
        dd.cx(i) = dd.dx(i) = 1.0;
        dd.xok(i) = 1;
    }
    library::plot_ps(2);
    ASSERT_EQ(hl::eps_files().size(), 1u);
    EXPECT_EQ(hl::eps_files()[0], "Trees.eps");
    EXPECT_TRUE(std::filesystem::exists("Trees.eps"));
    // The EPS page may be recorded last or first, depending on where the screen's page falls; the
    // check after this confirms the choice.
    const hl::PageRecord& eps = hl::pages().back().device == "eps" ? hl::pages().back() : hl::pages().front();
    ASSERT_EQ(eps.device, "eps");
    bool title = false;
    std::set<int> records;
    for (const auto& p : eps.primitives) {
        if (p.kind == Kind::Text && p.text == "Yamal all trees") title = p.points[0].y == 280 && p.points[0].x == 300;
        // The line width is read as the record number. Widths up to 4 are passed over, which
        // leaves out the thin lines.
        if (p.kind == Kind::Polyline && p.width > 4) records.insert(p.width);
    }
    EXPECT_TRUE(title);
    EXPECT_EQ(records, (std::set<int>{11, 12, 13, 14}));
    EXPECT_EQ(dd.psok, 0);
    // The screen shows no title afterwards.
    plotkit::erase();
    // Draws the same series straight to the screen, to show that the title belongs to the copy
    // alone.
    library::plot_core();
    EXPECT_EQ(text("Yamal all trees"), nullptr);
}

TEST_F(EpsCopyTest, OtherNumbersWriteNothing) {
    for (int k : {0, 3, -1}) {
        library::plot_ps(k);
        EXPECT_EQ(dd.psok, 0);
        EXPECT_TRUE(hl::eps_files().empty()) << k;
        // The working folder is this test's own and starts empty, so any file at all would be
        // found here, whatever its name.
        EXPECT_TRUE(std::filesystem::is_empty(".")) << k;
        EXPECT_EQ(hl::settings().device, "screen");
    }
}

}  // namespace
