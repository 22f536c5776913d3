// Entry 68: the sine signal and its ratios, the pseudo data set of rcs_randsf on a
// small pool built in the store (picks, years, values, limits), the whole figure on
// a generated data set under a temporary "raw/rcs/", and the five panels.
#include "figures/r2fig8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "engine/pipeline.h"
#include "engine/ring_input.h"
#include "engine/splines.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"
#include "support/file_status.h"
#include "support/kiss.h"
#include "support/records.h"
#include "tests/figures/tucson_fixture.h"

namespace hl = plotkit::headless;
using detdata::dd;
using figtest::lines_of;
using plotkit::Kind;
using plotkit::Primitive;

namespace {

TEST(SineSignalTest, PeriodOneThousandYearsAroundOne) {
    struct Case {
        int r;
        double v;
    };
    // sin(pi (r + 750) / 500): r = 250 at 2 pi, 500 at 5 pi / 2, 1000 at 7 pi / 2.
    const Case cases[] = {{250, 1.0}, {500, 1.5}, {750, 1.0}, {1000, 0.5}, {1500, 1.5}, {2000, 0.5},
                          {1, 1.0 + 0.5 * std::sin(std::numbers::pi * 751.0 / 500.0)}};
    for (const Case& c : cases) EXPECT_NEAR(figures::sine_signal(c.r), c.v, 1e-12) << c.r;
}

TEST(AsRatioTest, AFallBecomesTheReciprocalOfTheSameRise) {
    struct Case {
        double v, ratio;
    };
    const Case cases[] = {{1.0, 1.0}, {1.5, 1.5}, {0.5, 1.0 / 1.5}, {0.75, 0.8}, {0.9, 1.0 / 1.1}, {2.0, 2.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(figures::as_ratio(c.v), c.ratio) << c.v;
    EXPECT_EQ(figures::as_ratio(1.0), 1.0);  // exactly 1 stays
}

// A pool of series in the store: series s has `len[s - 1]` rings with fx = 1000 s +
// ring number (1-based), first year 100 s, pith 5 years before, pith distance s / 10.
class RandsfTest : public testkit::HeadlessScreenTest {
protected:
    void SetUp() override {
        detdata::reset_store();
        testkit::HeadlessScreenTest::SetUp();
    }
    static void make_pool(const std::vector<int>& len) {
        dd.nc = static_cast<int>(len.size());
        int pos = 1;
        for (int s = 1; s <= dd.nc; ++s) {
            dd.ad(s) = pos;
            dd.yr(s) = len[static_cast<std::size_t>(s - 1)];
            dd.fy(s) = 100 * s;
            dd.ly(s) = dd.fy(s) + dd.yr(s) - 1;
            dd.pth(s) = dd.fy(s) - 5;
            dd.pthr(s) = s / 10.0;
            for (int k = 1; k <= dd.yr(s); ++k) dd.fx(pos + k - 1) = 1000.0 * s + k;
            pos += dd.yr(s);
        }
        dd.ad(dd.nc + 1) = pos;
    }
    // Signal slot: row r = 1 + r / 10000 (so a value times its row can be undone).
    static void fill_signal(int slot, int rows) {
        for (int r = 1; r <= rows; ++r) dd.crn(r, slot) = 1.0 + r / 10000.0;
    }
    // The picks as the definition states them, from the stream after `seed`.
    static std::vector<int> plain_picks(int seed, int n, int pool) {
        rcs::kiss_seed_all(seed);
        std::vector<int> p;
        for (int k = 0; k <= n; ++k) {
            const double t = (pool - 1) * rcs::kiss_uniform();
            p.push_back(static_cast<int>(std::floor(t + 0.5)) + 1);
        }
        return p;
    }
};

TEST_F(RandsfTest, SeriesCountYearsAndValuesOnASmallPool) {
    const std::vector<int> len = {40, 75, 120, 480, 90, 60, 200};
    make_pool(len);
    fill_signal(7, 500);
    const auto picks = plain_picks(5, 125, 7);
    rcs::kiss_seed_all(5);
    // rate 125 / 500 = 0.25 exactly: year 1 gets a series (acc starts at 1), then
    // years 4, 8, ..., 440: 1 + 110 series.
    figures::rcs_randsf(125, 500, 7);
    ASSERT_EQ(dd.nc, 111);
    int pos = 1;
    for (int s = 1; s <= dd.nc; ++s) {
        const int p = picks[static_cast<std::size_t>(s - 1)];
        ASSERT_GE(p, 1);
        ASSERT_LE(p, 7);
        const int start = s == 1 ? 1 : 4 * (s - 1);
        const int rings = len[static_cast<std::size_t>(p - 1)];
        ASSERT_EQ(dd.yr(s), rings) << s;
        EXPECT_EQ(dd.fy(s), std::min(start, 500 - rings + 1)) << s;
        EXPECT_EQ(dd.ly(s), dd.fy(s) + rings - 1);
        EXPECT_LE(dd.ly(s), 500) << s;  // none ends after the span
        EXPECT_EQ(dd.pth(s), dd.fy(s) - 5);
        EXPECT_DOUBLE_EQ(dd.pthr(s), p / 10.0);
        ASSERT_EQ(dd.ad(s), pos);
        for (int k = 0; k < rings; ++k) {
            const double want = (1000.0 * p + k + 1) * (1.0 + (dd.fy(s) + k) / 10000.0);
            ASSERT_NEAR(dd.x(pos + k), want, 1e-9 * want) << s << " " << k;
            ASSERT_EQ(dd.xok(pos + k), 1);
        }
        pos += rings;
    }
    EXPECT_EQ(dd.ad(dd.nc + 1), pos);
    // Every pool series is drawn at some point in 111 picks of 7.
    std::vector<int> seen(8, 0);
    for (int s = 0; s < 111; ++s) seen[static_cast<std::size_t>(picks[static_cast<std::size_t>(s)])] = 1;
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), 7);
}

TEST_F(RandsfTest, AboutNTimesSpanLessSixtyOverSpanSeries) {
    struct Case {
        int n, span, made;
    };
    // acc = 1 + i n / span crosses an integer floor(1 + (span - 60) n / span) - 1
    // times after year 1; rates chosen exact in binary.
    const Case cases[] = {{1200, 2000, 1165}, {500, 1000, 471}, {64, 256, 50}, {1, 100, 1}, {0, 500, 1}};
    for (const Case& c : cases) {
        make_pool({30, 50, 70});
        fill_signal(3, std::max(c.span, 1));
        rcs::kiss_seed_all(9);
        figures::rcs_randsf(c.n, c.span, 3);
        EXPECT_NEAR(dd.nc, c.made, c.n == 1200 ? 1 : 0) << c.n << " " << c.span;
        for (int s = 1; s <= dd.nc; ++s) ASSERT_LE(dd.ly(s), c.span);
    }
}

TEST_F(RandsfTest, ShortSpansAndAnEmptyPoolLeaveNoSeries) {
    struct Case {
        int pool, span;
    };
    const Case cases[] = {{3, 60}, {3, 59}, {3, 1}, {3, 0}, {3, -40}, {0, 2000}};
    for (const Case& c : cases) {
        make_pool(std::vector<int>(static_cast<std::size_t>(c.pool), 50));
        fill_signal(9, 2000);
        figures::rcs_randsf(1200, c.span, 9);
        EXPECT_EQ(dd.nc, 0) << c.pool << " " << c.span;
        EXPECT_EQ(hl::csrpos_calls(), 0);  // no message
    }
    // From an empty pool nothing is drawn, not even the picks.
    rcs::kiss_seed_all(3);
    const double first = rcs::kiss_uniform();
    make_pool({});
    rcs::kiss_seed_all(3);
    figures::rcs_randsf(1200, 2000, 9);
    EXPECT_EQ(rcs::kiss_uniform(), first);
}

TEST_F(RandsfTest, ASeriesLongerThanTheSpanKeepsItsFirstRingsWithinTheSpan) {
    make_pool({700});
    fill_signal(4, 500);
    figures::rcs_randsf(125, 500, 4);
    ASSERT_EQ(dd.nc, 111);
    for (int s = 1; s <= dd.nc; ++s) {
        ASSERT_EQ(dd.fy(s), 1);
        ASSERT_EQ(dd.yr(s), 500);
        ASSERT_EQ(dd.ly(s), 500);
        EXPECT_NEAR(dd.x(dd.ad(s) + 499), 1500.0 * 1.05, 1e-9);
    }
}

TEST_F(RandsfTest, TheStoreLimitsEndTheSetWithAMessageAndLeaveItConsistent) {
    struct Case {
        int n, span, rings;
        const char* text;
    };
    // 7000 picks of short series pass the 6000 series; 1200 series of 4000 rings
    // pass the 1,500,000 rings.
    const Case cases[] = {{7000, 10000, 20, "Too many trees"}, {1200, 5000, 4000, "Too many rings"}};
    for (const Case& c : cases) {
        hl::clear_display_list();
        make_pool({c.rings, c.rings});
        fill_signal(5, c.span);
        hl::push_event(100, 100, 5);
        figures::rcs_randsf(c.n, c.span, 5);
        EXPECT_EQ(hl::pending_events(), 0u) << c.text;
        bool shown = false;
        for (const auto& p : hl::display_list()) shown = shown || (p.kind == Kind::Text && p.text.find(c.text) == 0);
        EXPECT_TRUE(shown) << c.text;
        ASSERT_GT(dd.nc, 0);
        EXPECT_LE(dd.nc, detdata::max_series);
        EXPECT_LE(static_cast<long>(dd.ad(dd.nc)) + dd.yr(dd.nc) - 1, detdata::max_rings);
        EXPECT_EQ(dd.ad(dd.nc + 1), dd.ad(dd.nc) + dd.yr(dd.nc));
        EXPECT_EQ(dd.nc, c.rings == 20 ? detdata::max_series : detdata::max_rings / 4000);
    }
}

class Figure68Test : public testkit::HeadlessScreenTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(space_.ok());
        detdata::reset_store();
        testkit::HeadlessScreenTest::SetUp();
    }
    void write_data(const figtest::TreeSet& t) { figtest::write_tree_set(space_.folders().data / "yml-all.raw", t); }
    static const Primitive* text(const std::string& t) {
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Text && p.text == t) return &p;
        return nullptr;
    }
    figtest::StudyWorkspace space_{"fig_r2fig8_"};
};

TEST_F(Figure68Test, ColumnFileSlotsAndByteIdenticalReruns) {
    write_data({.series = 40, .min_rings = 80, .max_rings = 200});
    rcs::kiss_seed_all(4321);  // the figure's picks do not depend on the state before
    figures::r2fig8();
    const std::string first = figtest::read_whole("R2fig8.col");
    // About 1200 (2000 - 60) / 2000 series, every one inside the pseudo years.
    EXPECT_GE(dd.nc, 1164);
    EXPECT_LE(dd.nc, 1165);
    for (int s = 1; s <= dd.nc; ++s) {
        ASSERT_GE(dd.fy(s), 1);
        ASSERT_LE(dd.ly(s), 2000);
    }
    EXPECT_EQ(dd.cnam(20).trim(), "Ratios Sine Wave with Mean 1.0");
    ASSERT_EQ(dd.cfy(9), 1);
    ASSERT_EQ(dd.cly(9), 2000);
    ASSERT_EQ(dd.cyr(9), 2000);
    for (int r : {1, 250, 500, 1000, 1333, 2000}) {
        EXPECT_NEAR(dd.crn(r, 100), figures::sine_signal(r), 1e-15);
        const double v = figures::sine_signal(r);
        EXPECT_NEAR(dd.crn(r, 99), v < 1.0 ? 1.0 / (2.0 - v) : v, 1e-15);
    }
    // Slot 101: the signal less 1 at the mean absolute size of slot 10.
    double s10 = 0.0, s101 = 0.0;
    for (int r = 1; r <= 2000; ++r) {
        s10 += std::fabs(dd.crn(r, 10));
        s101 += std::fabs(dd.crn(r, 101));
    }
    EXPECT_NEAR(s101, s10, 1e-9 * s10);
    EXPECT_NEAR(dd.crn(1000, 101) / dd.crn(500, 101), -1.0, 1e-9);
    // Each smoothed slot is the 500-year spline of its chronology.
    for (int cf : {9, 11, 13, 19, 21, 23}) {
        std::vector<double> sm(2000);
        stand::splinet(2000, dd.crn.col(cf), 500, sm.data());
        for (int r : {1, 700, 2000}) EXPECT_NEAR(dd.crn(r, cf + 1), sm[static_cast<std::size_t>(r - 1)], 1e-12) << cf;
        EXPECT_EQ(dd.cyr(cf + 1), 2000);
    }

    const auto lines = lines_of(first);
    const std::vector<std::string> head = {
        "Column  1 = Calendar year",
        "Column  2 = Sample count",
        "Column  3 = Artificial sine wave",
        "Column  3 = One-curve RCS",
        "Column  3 = Two-curve RCS",
        "Column  3 = Three-curve RCS",
        "Column  3 = Means =1.0 One-curve RCS",
        "Column  3 = Means =1.0 Two-curve RCS",
        "Column  3 = Means =1.0 Three-curve RCS",
        "Column  3 = Mean single One-curve RCS",
        "Column  3 = Mean single Two-curve RCS",
        "Column  3 = Mean single Three-curve RCS",
    };
    ASSERT_EQ(lines.size(), 12u + 2000u);
    for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]);
    const int order[] = {101, 9, 11, 13, 10, 12, 14, 20, 22, 24};
    for (int j : {1, 2, 999, 2000}) {
        const std::string& l = lines[static_cast<std::size_t>(j) + 11];
        ASSERT_EQ(l.size(), 90u) << l;
        int year = 0, count = 0;
        double v[10];
        ASSERT_EQ(rcs::read_record(l, "(2I5,10F8.3)", year, count, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                   v[9]),
                  rcs::ios_ok);
        EXPECT_EQ(year, j);
        EXPECT_EQ(count, dd.num(j, 9));
        for (int c = 0; c < 10; ++c) EXPECT_NEAR(v[c], dd.crn(j, order[c]), 0.0005 + 1e-12) << j << " " << order[c];
    }

    rcs::kiss_seed_all(1);
    figures::r2fig8();
    EXPECT_EQ(figtest::read_whole("R2fig8.col"), first);
}

// The six chronologies of the pseudo set against fresh runs of the engine on that
// set: one, two and three curves, without and with the mean-single adjustment.
TEST_F(Figure68Test, EachChronologySlotIsTheRunItsCurvesAndAdjustmentName) {
    write_data({.series = 30, .min_rings = 80, .max_rings = 200});
    figures::r2fig8();
    struct Case {
        int src, srcno, gtr, slot;
    };
    const Case cases[] = {{1, 1, 1, 9}, {2, 2, 1, 11}, {2, 3, 1, 13}, {1, 1, 2, 19}, {2, 2, 2, 21}, {2, 3, 2, 23}};
    const int spare = 200;
    for (const Case& c : cases) {
        dd.src = c.src;
        dd.srcno = c.srcno;
        dd.gtr = c.gtr;
        dd.cf = spare;
        stand::detrend();
        ASSERT_EQ(dd.cfy(c.slot), dd.cfy(spare)) << c.slot;
        ASSERT_EQ(dd.cyr(c.slot), dd.cyr(spare)) << c.slot;
        for (int r = 1; r <= dd.cyr(spare); ++r)
            ASSERT_EQ(dd.crn(r, c.slot), dd.crn(r, spare)) << c.slot << " row " << r;
    }
    // Slot 2: the loaded set's one-curve signal-free RCS chronology of normal deviates.
    shell::det_default();
    dd.idt = -2;
    dd.sfo = 2;
    dd.src = 1;
    dd.srcno = 4;
    dd.idb = 2;
    dd.nc = 0;
    stand::read_rft("../../raw/rcs/yml-all.raw");
    dd.cf = spare;
    stand::detrend();
    ASSERT_GT(dd.cyr(spare), 0);
    ASSERT_EQ(dd.cfy(2), dd.cfy(spare));
    ASSERT_EQ(dd.cyr(2), dd.cyr(spare));
    for (int r = 1; r <= dd.cyr(spare); ++r) ASSERT_EQ(dd.crn(r, 2), dd.crn(r, spare)) << "row " << r;

    // The runs differ from each other, so each comparison names one run (with one
    // curve the adjustment has no group to rescale: slots 9 and 19 agree).
    for (const auto& [a, b] : {std::pair{9, 11}, std::pair{11, 13}, std::pair{11, 21}, std::pair{13, 23}}) {
        double gap = 0.0;
        for (int r = 1; r <= dd.cyr(9); ++r) gap = std::max(gap, std::fabs(dd.crn(r, a) - dd.crn(r, b)));
        EXPECT_GT(gap, 1e-6) << a << " " << b;
    }
}

TEST_F(Figure68Test, ShortChronologiesAreSmoothedOverTheirOwnRowsOnly) {
    // Series of 30 to 50 rings: the last ones start at pseudo year 1940 and end
    // before 2000, so the chronologies hold fewer than 2000 rows.
    write_data({.series = 30, .min_rings = 30, .max_rings = 50});
    for (int k = 9; k <= 24; ++k)
        for (int r = 1; r <= 2000; ++r) dd.crn(r, k) = 50.0;  // an earlier figure's rows
    figures::r2fig8();
    const int n = dd.cyr(9);
    ASSERT_GT(n, 1900);
    ASSERT_LT(n, 2000);
    for (int cf : {9, 11, 13, 19, 21, 23}) {
        ASSERT_EQ(dd.cyr(cf), n);
        std::vector<double> sm(static_cast<std::size_t>(n));
        stand::splinet(n, dd.crn.col(cf), 500, sm.data());
        for (int r = 1; r <= n; ++r) ASSERT_NEAR(dd.crn(r, cf + 1), sm[static_cast<std::size_t>(r - 1)], 1e-12) << cf;
        for (int r = n + 1; r <= 2000; ++r) ASSERT_EQ(dd.crn(r, cf + 1), 0.0) << cf;
        EXPECT_EQ(dd.cyr(cf + 1), n);
    }
    EXPECT_EQ(lines_of(figtest::read_whole("R2fig8.col")).size(), 12u + static_cast<std::size_t>(n));
    EXPECT_EQ(figtest::read_whole("R2fig8.col").find("50.000"), std::string::npos);
}

TEST_F(Figure68Test, WithoutAChronologyThePanelsAreDrawnEmpty) {
    dd.cfy(9) = dd.cly(9) = dd.cyr(9) = 0;
    dd.crn(1, 9) = 0.5;
    figures::r2fig8d();
    for (const char* t : {"a) One_curve RCS", "e) Mean Single"}) EXPECT_NE(text(t), nullptr) << t;
    // No curve point to draw.
    for (const auto& p : hl::display_list()) EXPECT_FALSE(p.kind == Kind::Polyline && p.colour == 12);
    EXPECT_FALSE(hl::settings().axis_open);
}

TEST_F(Figure68Test, FivePanelsTheirCurvesAndLegends) {
    write_data({.series = 30, .min_rings = 80, .max_rings = 200});
    figures::r2fig8();
    hl::clear_display_list();
    figures::r2fig8d();

    struct Label {
        const char* text;
        int colour, x, y;
    };
    const Label labels[] = {
        {"Added Sine wave", 12, 1500, 95},      {"a) One_curve RCS", 15, 1000, 170},
        {"Ratios Sine Wave with Mean 1.0", 15, 400, 95},
        {"b) Two_curve RCS", 15, 1000, 520},     {"c) Three_curve RCS", 15, 1000, 870},
        {"d) Means = 1.0", 12, 230, 1220},       {"e) Mean Single", 12, 230, 1570},
        {"Calendar Year", -1, 0, 0},             {"Index Value", -1, 0, 0},
        {"Ring Width", -1, 0, 0},
    };
    for (const Label& l : labels) {
        const Primitive* t = text(l.text);
        ASSERT_NE(t, nullptr) << l.text;
        if (l.colour < 0) continue;
        EXPECT_EQ(t->colour, l.colour) << l.text;
        EXPECT_DOUBLE_EQ(t->points[0].x, l.x) << l.text;
        EXPECT_DOUBLE_EQ(t->points[0].y, l.y) << l.text;
    }
    // "One-curve", "Two-curve", "Three-curve" in panels d and e, in their curves' colours.
    struct Trio {
        const char* text;
        int colour, x;
    };
    for (const Trio& t : {Trio{"One-curve", 8, 850}, Trio{"Two-curve", 9, 1250}, Trio{"Three-curve", 2, 1650}}) {
        int found = 0;
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Text && p.text == t.text) {
                EXPECT_EQ(p.colour, t.colour) << t.text;
                EXPECT_DOUBLE_EQ(p.points[0].x, t.x) << t.text;
                ++found;
            }
        EXPECT_EQ(found, 2) << t.text;
    }
    // The added sine in every panel (colour 12, the y axis -0.8 to 0.8 over the
    // panel's height, years 1 to 2000 over x 200 to 2000): the point of each year
    // whose value lies inside the axis.
    for (int top : {140, 490, 840, 1190, 1540}) {
        int checked = 0;
        for (int r = 1; r <= 2000; r += 37) {
            const double v = dd.crn(r, 101);
            if (std::fabs(v) > 0.75) continue;
            const double px = 200.0 + 1800.0 * (r - 1) / 1999.0, py = top + 340.0 - (v + 0.8) / 1.6 * 340.0;
            bool found = false;
            for (const auto& p : hl::display_list()) {
                if (p.kind != Kind::Polyline || p.colour != 12) continue;
                for (const auto& q : p.points) found = found || (std::fabs(q.x - px) < 1e-6 && std::fabs(q.y - py) < 1e-6);
            }
            EXPECT_TRUE(found) << top << " year " << r;
            ++checked;
        }
        EXPECT_GT(checked, 10);
    }
    int areas = 0;
    for (const auto& p : hl::display_list()) areas += p.kind == Kind::Filled && p.colour == 7;
    EXPECT_EQ(areas, 1);
    EXPECT_FALSE(hl::settings().axis_open);
    EXPECT_EQ(hl::settings().x.ticks, 10);
}

}  // namespace
