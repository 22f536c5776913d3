// The artificial trees of entries 9 and 10: the trends, the trees and their noise,
// the two standardisations per case, the rescaled trends, both draw routines on the
// headless device and the column files they write.
#include "figures/r1fig07.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "engine/pipeline.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/kiss.h"
#include "support/file_status.h"
#include "support/records.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;
using detdata::dd;
using plotkit::Kind;
using plotkit::Primitive;

namespace {

using figtest::lines_of;

// The trend written out by hand from its definition for the four cases.
TEST(ExpectedTrendTest, StartsEndsAndPassesOneWhereTheFigureSays) {
    struct Case {
        int k, year;
        double value;
    };
    const Case cases[] = {
        {1, 1, 1.2495},  {1, 500, 1.0},     {1, 1000, 0.75},  {1, 2, 1.249},
        {2, 1, 0.7505},  {2, 500, 1.0},     {2, 1000, 1.25},
        {3, 1, 1.24875}, {3, 200, 1.0},     {3, 400, 0.75},   {3, 201, 0.99875},
        {4, 1, 0.75125}, {4, 200, 1.0},     {4, 400, 1.25},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(figures::expected_trend(figures::artificial_case(c.k), c.year), c.value, 1e-12)
            << "case " << c.k << " year " << c.year;
}

class ArtificialTest : public ::testing::Test {
protected:
    void SetUp() override { detdata::reset_store(); }
    // The noise factor of ring pos of tree t: width / trend of its year.
    static double factor(int pos, int year, int k) {
        return dd.x(pos) / figures::expected_trend(figures::artificial_case(k), year);
    }
};

TEST_F(ArtificialTest, TreesYearsAndRingPositionsOfEachCase) {
    struct Case {
        int k, trees, last_tree_first, last_tree_last, rings;
        const char* label;
    };
    // Sub-fossil: 81 trees of 200 rings, the last 801..1000. Living: 30 trees all
    // ending at 400, 400 down to 110 rings: 30 * 400 - 10 * (0 + 1 + ... + 29) rings.
    const Case cases[] = {
        {1, 81, 801, 1000, 16200, "randb81dn.raw"},
        {2, 81, 801, 1000, 16200, "randb81up.raw"},
        {3, 30, 291, 400, 7650, "randb81dn.raw"},
        {4, 30, 291, 400, 7650, "randb81up.raw"},
    };
    for (const Case& c : cases) {
        figures::kv_rand(c.k);
        ASSERT_EQ(dd.nc, c.trees) << c.k;
        EXPECT_EQ(dd.wnam(20).trim(), c.label);
        EXPECT_EQ(dd.nam(1).trim(), "Tree 1");
        EXPECT_EQ(dd.nam(c.trees).trim(), "Tree" + std::to_string(c.trees));
        EXPECT_EQ(dd.fy(c.trees), c.last_tree_first);
        EXPECT_EQ(dd.ly(c.trees), c.last_tree_last);
        EXPECT_EQ(dd.ad(dd.nc) + dd.yr(dd.nc) - 1, c.rings);
        long pos = 1;
        for (int t = 1; t <= dd.nc; ++t) {
            ASSERT_EQ(dd.ad(t), pos) << t;
            EXPECT_EQ(dd.fy(t), 10 * (t - 1) + 1);
            EXPECT_EQ(dd.yr(t), dd.ly(t) - dd.fy(t) + 1);
            EXPECT_EQ(dd.pth(t), dd.fy(t) - 1);
            EXPECT_DOUBLE_EQ(dd.pthr(t), 0.1);
            EXPECT_EQ(dd.tre(t), t);
            pos += dd.yr(t);
        }
        for (int r = 1; r <= c.rings; ++r) ASSERT_EQ(dd.xok(r), 1) << r;
        // Slot k holds the trend, rows 1..L.
        const auto ac = figures::artificial_case(c.k);
        for (int i : {1, ac.length / 2, ac.length})
            EXPECT_NEAR(dd.crn(i, c.k), figures::expected_trend(ac, i), 1e-15);
    }
}

TEST_F(ArtificialTest, EveryCaseDrawsTheSameFactorsFromTheFixedSeed) {
    // The uniform numbers of twelve words of 10, ring by ring in tree order.
    rcs::kiss_seed_all(10);
    std::vector<double> f(16200);
    for (double& v : f) v = (9.5 + rcs::kiss_uniform()) / 10.0;

    for (int k = 1; k <= 4; ++k) {
        rcs::kiss_seed_all(77);  // whatever the state before, the case reseeds
        figures::kv_rand(k);
        const int rings = dd.ad(dd.nc) + dd.yr(dd.nc) - 1;
        int checked = 0;
        for (int t = 1; t <= dd.nc; ++t)
            for (int j = 0; j < dd.yr(t); ++j) {
                const int pos = dd.ad(t) + j;
                const double fac = factor(pos, dd.fy(t) + j, k);
                ASSERT_NEAR(fac, f[static_cast<std::size_t>(pos - 1)], 1e-14) << "case " << k << " ring " << pos;
                ASSERT_GE(fac, 0.95 - 1e-15);
                ASSERT_LT(fac, 1.05);
                ++checked;
            }
        EXPECT_EQ(checked, rings);
    }
    // Cases 1 and 2 differ only through the trend.
    figures::kv_rand(1);
    std::vector<double> x1(dd.x.data(), dd.x.data() + 16200);
    figures::kv_rand(2);
    for (int t = 1; t <= 81; ++t)
        for (int j = 0; j < 200; ++j) {
            const int pos = dd.ad(t) + j, y = dd.fy(t) + j;
            const double t1 = 1.0 + 0.0005 * (500 - y), t2 = 1.0 - 0.0005 * (500 - y);
            ASSERT_NEAR(x1[static_cast<std::size_t>(pos - 1)] / t1, dd.x(pos) / t2, 1e-14);
        }
}

class FigureTest : public testkit::HeadlessScreenTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(space_.ok());
        detdata::reset_store();
        testkit::HeadlessScreenTest::SetUp();
    }
    // What an earlier figure may have left in the slots the figure uses.
    static void leave_stale_slots() {
        for (int k = 1; k <= 32; ++k)
            for (int r = 1; r <= 1200; ++r) {
                dd.crn(r, k) = 7.77;
                dd.num(r, k) = 99;
            }
    }
    static std::vector<const Primitive*> polylines(int colour, std::size_t min_points) {
        std::vector<const Primitive*> out;
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Polyline && p.colour == colour && p.points.size() >= min_points) out.push_back(&p);
        return out;
    }
    static const Primitive* text(const std::string& t) {
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Text && p.text == t) return &p;
        return nullptr;
    }
    figtest::StudyWorkspace space_{"fig_r1fig07_"};
};

TEST_F(FigureTest, SlotsAfterTheComputationAndTheRescaledTrends) {
    leave_stale_slots();
    figures::r1fig07();
    EXPECT_EQ(dd.cf, 12);
    EXPECT_EQ(dd.sfo, 2);
    EXPECT_EQ(dd.nc, 30);  // the tree set of case 4 stays

    for (int k = 1; k <= 4; ++k) {
        const auto c = figures::artificial_case(k);
        const int simple = 3 + 2 * k, sf = 4 + 2 * k;
        ASSERT_EQ(dd.cfy(simple), 1) << k;
        ASSERT_EQ(dd.cyr(simple), c.length) << k;
        ASSERT_EQ(dd.cyr(sf), c.length) << k;
        // The sample depth by year, counted from the trees' years alone.
        std::vector<double> count(static_cast<std::size_t>(c.length) + 1, 0.0);
        for (int t = 1; t <= c.trees; ++t) {
            const int first = 10 * (t - 1) + 1, last = c.length == 1000 ? first + 199 : 400;
            for (int y = first; y <= last; ++y) count[static_cast<std::size_t>(y)] += 1.0;
        }
        double sc = 0.0, sct = 0.0;
        for (int y = 1; y <= c.length; ++y) {
            ASSERT_EQ(dd.num(y, sf), count[static_cast<std::size_t>(y)]) << k << " " << y;
            sc += count[static_cast<std::size_t>(y)];
            sct += count[static_cast<std::size_t>(y)] * figures::expected_trend(c, y);
        }
        const double w = sct / sc;
        EXPECT_GT(std::fabs(w - 1.0), 1e-4) << k;  // the rescaling is visible
        for (int y = 1; y <= c.length; ++y)
            ASSERT_NEAR(dd.crn(y, k), figures::expected_trend(c, y) / w, 1e-12) << k << " " << y;
        // Regional curves by ring age: the pith lies the year before the first ring,
        // so the rings are ages 2 to 201 (sub-fossil) or 2 to 401 (living), every
        // tree contributing from age 2 on.
        const int ages = c.length == 1000 ? 201 : 401;
        EXPECT_EQ(dd.cyr(23 + 2 * k), ages) << k;
        EXPECT_EQ(dd.num(1, 23 + 2 * k), 0);
        EXPECT_EQ(dd.num(2, 23 + 2 * k), c.trees);
        EXPECT_EQ(dd.num(2, 24 + 2 * k), c.trees);
        EXPECT_EQ(dd.num(ages + 1, 23 + 2 * k), 0);  // nothing of the earlier figure left
        EXPECT_EQ(dd.crn(ages + 1, 24 + 2 * k), 0.0);
        if (c.length < 1000) {
            EXPECT_EQ(dd.crn(c.length + 1, k), 0.0);
            EXPECT_EQ(dd.crn(c.length + 1, sf), 0.0);
            EXPECT_EQ(dd.num(c.length + 1, simple), 0);
        }
    }
}

// Each case's slots against a fresh run of the engine on the same trees: signal-free
// passes off for the simple slots, on for the signal-free ones, the regional curve
// by ring age (not smoothed) with its counts beside each.
TEST_F(FigureTest, SimpleAndSignalFreeSlotsMatchFreshRunsOfTheirCase) {
    figures::r1fig07();
    const int spare = 50, kept_cf = dd.cf;
    for (int k = 1; k <= 4; ++k) {
        figures::kv_rand(k);
        for (int sfo : {1, 2}) {
            const int slot = 2 + 2 * k + sfo, curve = slot + 20;
            dd.sfo = sfo;
            dd.cf = spare;
            stand::detrend();
            ASSERT_EQ(dd.cyr(spare), dd.cyr(slot)) << k << " " << sfo;
            for (int r = 1; r <= dd.cyr(spare); ++r) {
                ASSERT_EQ(dd.crn(r, slot), dd.crn(r, spare)) << k << " sfo " << sfo << " row " << r;
                ASSERT_EQ(dd.num(r, slot), dd.num(r, spare)) << k << " sfo " << sfo << " row " << r;
            }
            for (int a = 1; a <= dd.sly(12); ++a) {
                ASSERT_EQ(dd.crn(a, curve), dd.mval(a, 12)) << k << " sfo " << sfo << " age " << a;
                ASSERT_EQ(dd.num(a, curve), dd.mcnt(a, 12)) << k << " sfo " << sfo << " age " << a;
            }
        }
        // The two runs differ, so the comparison tells them apart.
        double gap = 0.0;
        for (int r = 1; r <= dd.cyr(3 + 2 * k); ++r)
            gap = std::max(gap, std::fabs(dd.crn(r, 3 + 2 * k) - dd.crn(r, 4 + 2 * k)));
        EXPECT_GT(gap, 1e-3) << k;
    }
    dd.cf = kept_cf;
}

TEST_F(FigureTest, ColumnFilesHeadersRowsAndNoLeftoversPastTheCurves) {
    leave_stale_slots();
    figures::r1fig07();
    figures::r1fig08d();
    figures::r1fig07d();

    const auto six = lines_of(figtest::read_whole("R1fig6.col"));
    const std::vector<std::string> six_head = {
        "Artificial trees",
        "Column   1 = Ring age",
        "Column   2 = Count sub-fossil",
        "Column   3 = Count living",
        "Column   4 = Sub-fossil negative simple RCS",
        "Column   5 = Sub-fossil negative SF RCS",
        "Column   6 = Sub-fossil positive simple RCS",
        "Column   7 = Sub-fossil positive SF RCS",
        "Column   8 = Living negative simple RCS",
        "Column   9 = Living negative SF RCS",
        "Column  10 = Living positive simple RCS",
        "Column  11 = Living positive SF RCS",
    };
    ASSERT_EQ(six.size(), 12u + 410u);
    for (std::size_t i = 0; i < six_head.size(); ++i) EXPECT_EQ(six[i], six_head[i]);
    for (int a = 1; a <= 410; ++a) {
        const std::string& l = six[static_cast<std::size_t>(a) + 11];
        ASSERT_EQ(l.size(), 4u + 12u + 64u) << l;
        int age = 0, c1 = 0, c2 = 0;
        double v[8];
        ASSERT_EQ(rcs::read_record(l, "(I4,2I6,8F8.3)", age, c1, c2, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]),
                  rcs::ios_ok);
        EXPECT_EQ(age, a);
        EXPECT_EQ(c1, a <= 201 ? dd.num(a, 25) : 0) << a;
        EXPECT_EQ(c2, a <= 401 ? dd.num(a, 29) : 0) << a;
        for (int s = 0; s < 8; ++s) {
            const int slot = 25 + s;
            const int last = slot < 29 ? 201 : 401;
            EXPECT_NEAR(v[s], a <= last ? dd.crn(a, slot) : 0.0, 0.0005 + 1e-12) << a << " slot " << slot;
        }
    }
    // Past their data the rows show the neutral 0 of a fresh store. At age 202 the
    // 20 living trees of 201 rings or more still count (400 - 10 (t - 1) >= 201).
    EXPECT_EQ(six[11 + 202].substr(0, 48), " 202     0    20   0.000   0.000   0.000   0.000");
    EXPECT_EQ(six[11 + 410], " 410     0     0   0.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000");

    const auto seven = lines_of(figtest::read_whole("R1fig7.col"));
    const std::vector<std::string> seven_head = {
        "Artificial trees",
        "Column   1 = Nominal calendar year",
        "Column   2 = Count sub-fossil",
        "Column   3 = Count living",
        "Column   4 = Sub-fossil negative expected",
        "Column   5 = Sub-fossil positive expected",
        "Column   6 = Living negative expected",
        "Column   7 = living positive expected",
        "Column   8 = Sub-fossil negative simple RCS",
        "Column   9 = Sub-fossil negative SF RCS",
        "Column  10 = Sub-fossil positive simple RCS",
        "Column  11 = Sub-fossil positive SF RCS",
        "Column  12 = Living negative simple RCS",
        "Column  13 = Living negative SF RCS",
        "Column  14 = Living positive simple RCS",
        "Column  15 = Living positive SF RCS",
    };
    ASSERT_EQ(seven.size(), 16u + 1000u);
    for (std::size_t i = 0; i < seven_head.size(); ++i) EXPECT_EQ(seven[i], seven_head[i]);
    for (int y = 1; y <= 1000; ++y) {
        const std::string& l = seven[static_cast<std::size_t>(y) + 15];
        ASSERT_EQ(l.size(), 4u + 12u + 96u) << l;
        int year = 0, c1 = 0, c2 = 0;
        double v[12];
        ASSERT_EQ(rcs::read_record(l, "(I4,2I6,12F8.3)", year, c1, c2, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                   v[8], v[9], v[10], v[11]),
                  rcs::ios_ok);
        EXPECT_EQ(year, y);
        EXPECT_EQ(c1, dd.num(y, 5));
        EXPECT_EQ(c2, y <= 400 ? dd.num(y, 9) : 0);
        for (int s = 1; s <= 12; ++s) {
            const bool living = s == 3 || s == 4 || s >= 9;
            EXPECT_NEAR(v[s - 1], living && y > 400 ? 0.0 : dd.crn(y, s), 0.0005 + 1e-12) << y << " slot " << s;
        }
    }
    // The expected trends as written: rescaled values near 1.2495 / W at year 1.
    EXPECT_EQ(figtest::read_whole("R1fig7.col").find("7.770"), std::string::npos);
    EXPECT_EQ(figtest::read_whole("R1fig6.col").find("7.770"), std::string::npos);
}

TEST_F(FigureTest, ReruningAndRedrawingGiveByteIdenticalFiles) {
    figures::r1fig07();
    figures::r1fig08d();
    figures::r1fig07d();
    const std::string six = figtest::read_whole("R1fig6.col"), seven = figtest::read_whole("R1fig7.col");
    ASSERT_FALSE(six.empty());
    ASSERT_FALSE(seven.empty());

    // A replay of the draw routine (as "Save this plot" does) writes the file again.
    fs::remove("R1fig6.col");
    fs::remove("R1fig7.col");
    figures::r1fig08d();
    figures::r1fig07d();
    EXPECT_EQ(figtest::read_whole("R1fig6.col"), six);
    EXPECT_EQ(figtest::read_whole("R1fig7.col"), seven);

    // After another figure's leftovers and another generator state: the same files.
    leave_stale_slots();
    rcs::kiss_seed_all(3);
    figures::r1fig07();
    figures::r1fig08d();
    figures::r1fig07d();
    EXPECT_EQ(figtest::read_whole("R1fig6.col"), six);
    EXPECT_EQ(figtest::read_whole("R1fig7.col"), seven);
}

TEST_F(FigureTest, RegionalCurvesPanelsStartAtRingAgeTwo) {
    figures::r1fig07();
    hl::clear_display_list();
    figures::r1fig08d();

    struct Panel {
        int top, bottom, slot, axis_last;
        const char* title;
    };
    const Panel panels[] = {
        {140, 490, 25, 201, "a) Sub-Fossil Negative Slope"},
        {500, 850, 27, 201, "b) Sub-Fossil Positive Slope"},
        {920, 1270, 29, 401, "c) Living Tree Negative Slope"},
        {1280, 1630, 31, 402, "d) Living Tree Positive Slope"},  // one age past the curve
    };
    for (int colour : {9, 12}) {
        const auto drawn = polylines(colour, 50);
        ASSERT_EQ(drawn.size(), 4u) << colour;
        for (int p = 0; p < 4; ++p) {
            const Panel& q = panels[p];
            const Primitive& c = *drawn[static_cast<std::size_t>(p)];
            // Ages 2 .. last on an axis from age 1 to axis_last over x 200..2000.
            const int last = dd.cyr(q.slot);
            EXPECT_EQ(c.points.size(), static_cast<std::size_t>(last - 1)) << p;
            EXPECT_NEAR(c.points.front().x, 200.0 + 1800.0 * (2 - 1) / (q.axis_last - 1), 1e-6) << p;
            EXPECT_NEAR(c.points.back().x, 200.0 + 1800.0 * (last - 1) / (q.axis_last - 1), 1e-6) << p;
            // y from 0.7 at the bottom to 1.3 at the top.
            const int slot = colour == 9 ? q.slot : q.slot + 1;
            const double v = dd.crn(2, slot);
            if (v > 0.7 && v < 1.3) {
                EXPECT_NEAR(c.points.front().y, q.bottom - (v - 0.7) / 0.6 * (q.bottom - q.top), 1e-6) << p;
            }
        }
    }
    for (const Panel& q : panels) {
        const Primitive* t = text(q.title);
        ASSERT_NE(t, nullptr) << q.title;
        EXPECT_EQ(t->colour, 15);
        EXPECT_DOUBLE_EQ(t->points[0].x, 800.0);
        EXPECT_DOUBLE_EQ(t->points[0].y, q.top + 30.0);
    }
    struct Legend {
        const char* text;
        int colour, x;
    };
    for (const Legend& l : {Legend{"Simple RCS Curve", 9, 300}, Legend{"Signal-free RCS Curve", 12, 1000}}) {
        const Primitive* t = text(l.text);
        ASSERT_NE(t, nullptr) << l.text;
        EXPECT_EQ(t->colour, l.colour);
        EXPECT_DOUBLE_EQ(t->points[0].x, l.x);
        EXPECT_DOUBLE_EQ(t->points[0].y, 95.0);
    }
    for (const char* t : {"Ring Width", "Ring Age"}) EXPECT_NE(text(t), nullptr) << t;
    // Count areas behind panels a and c only.
    int areas = 0;
    for (const auto& p : hl::display_list()) areas += p.kind == Kind::Filled && p.colour == 7;
    EXPECT_EQ(areas, 2);
    EXPECT_FALSE(hl::settings().axis_open);
}

TEST_F(FigureTest, ChronologyPanelsDrawTrendSimpleAndSignalFree) {
    figures::r1fig07();
    hl::clear_display_list();
    figures::r1fig07d();

    struct Panel {
        int top, bottom, points;
        double y1, y2;
    };
    const Panel panels[] = {
        {140, 490, 1000, 0.7, 1.3}, {500, 850, 1000, 0.7, 1.3}, {920, 1270, 400, 0.8, 1.4}, {1280, 1630, 400, 0.65, 1.2}};
    // The chronologies run over the whole axis; a value outside the y range breaks
    // the line at the frame, so the pieces in each panel are counted together.
    for (int colour : {9, 12})
        for (int p = 0; p < 4; ++p) {
            const Panel& q = panels[p];
            std::size_t points = 0, pieces = 0;
            double lo = 1e9, hi = -1e9;
            for (const auto& d : hl::display_list()) {
                if (d.kind != Kind::Polyline || d.colour != colour || d.points.size() < 2) continue;
                if (d.points.front().y < q.top - 1e-6 || d.points.front().y > q.bottom + 1e-6) continue;
                points += d.points.size();
                ++pieces;
                for (const auto& pt : d.points) {
                    lo = std::min(lo, pt.x);
                    hi = std::max(hi, pt.x);
                }
            }
            EXPECT_GE(points, static_cast<std::size_t>(q.points) * 9 / 10) << colour << " " << p;
            EXPECT_LE(points, static_cast<std::size_t>(q.points) + 2 * pieces) << colour << " " << p;
            EXPECT_LT(lo, 260.0) << colour << " " << p;
            EXPECT_GT(hi, 1940.0) << colour << " " << p;
        }
    // The expected trends: straight lines in colour 15 from year 1 to the last year,
    // at the rescaled value of the slot.
    const auto trends = polylines(15, 300);
    ASSERT_EQ(trends.size(), 4u);
    for (int p = 0; p < 4; ++p) {
        const Panel& q = panels[p];
        const Primitive& t = *trends[static_cast<std::size_t>(p)];
        ASSERT_EQ(t.points.size(), static_cast<std::size_t>(q.points));
        const double v = dd.crn(q.points / 2, p + 1);
        EXPECT_NEAR(t.points[static_cast<std::size_t>(q.points / 2 - 1)].y,
                    q.bottom - (v - q.y1) / (q.y2 - q.y1) * (q.bottom - q.top), 1e-6)
            << p;
    }
    struct Legend {
        const char* text;
        int colour, x;
    };
    for (const Legend& l : {Legend{"Expected Trend", 15, 1650}, Legend{"Simple RCS Chronology", 9, 220},
                            Legend{"Signal-free RCS Chronology", 12, 920}}) {
        const Primitive* t = text(l.text);
        ASSERT_NE(t, nullptr) << l.text;
        EXPECT_EQ(t->colour, l.colour);
        EXPECT_DOUBLE_EQ(t->points[0].x, l.x);
        EXPECT_DOUBLE_EQ(t->points[0].y, 95.0);
    }
    for (const char* t : {"a) Sub-Fossil Negative Slope", "d) Living Tree Positive Slope", "Index Value",
                          "Nominal Calendar Year"})
        EXPECT_NE(text(t), nullptr) << t;
}

}  // namespace
