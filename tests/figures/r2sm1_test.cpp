// Supplementary figure R2SM1 (entry 71): the column file of the spread of
// power-transformed residual RCS indices per year (statistics recomputed plainly),
// and the three panels on the headless device.
#include "figures/r2sm1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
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

// The data set is written in the set-up because each test body starts with the figure run that
// reads it; the store then holds the rings and indices the test recomputes from.
class R2sm1Test : public spreadtest::StudyTest {
protected:
    void SetUp() override {
        StudyTest::SetUp();
        write_data(25, 60, 150, 11);
    }
};

TEST_F(R2sm1Test, ColumnFileHoldsTheSpreadOfTheTransformedResidualIndices) {
    figures::r2sm1();
    // These options are read from the store after the run, so they are the values r2sm1() leaves
    // behind for whatever runs next.
    EXPECT_EQ(dd.itn, 2);
    EXPECT_EQ(dd.ind, 2);
    EXPECT_EQ(dd.src, 1);
    EXPECT_EQ(dd.idt, -2);
    EXPECT_EQ(dd.cnam(1).trim(), "../../raw/rcs/yml-all.raw");
    EXPECT_EQ(dd.cnam(21).trim(), "a) One-curve RCS with Power Transform");
    EXPECT_EQ(dd.wnam(21).trim(), "Yamal TRW");

    const auto lines = lines_of(figtest::read_whole("R2sm1.col"));
    const std::vector<std::string> headers = {
        "Column  1 = Year",
        "Column  2 = Sample counts",
        "Column  3 = One-curve RCS with Power Transform",
        "Column  4 = S.Dev Sorted by Calendar Year",
        "Column  5 = S.Dev Sorted on Index",
        "Column  6 = S.Dev Scaled by Index",
    };
    // Fatal check, because the loops below index the lines by header count and need data rows
    // after them.
    ASSERT_GT(lines.size(), headers.size() + 50);
    for (std::size_t i = 0; i < headers.size(); ++i) EXPECT_EQ(lines[i], headers[i]);
    ASSERT_EQ(static_cast<int>(lines.size() - headers.size()), dd.cyr(1));

    // The present indices of each year, listed plainly, and their statistics.
    std::map<int, std::vector<double>> idx;
    // Ring j of series t sits at position ad(t) + j and belongs to year fy(t) + j. Rings whose xok
    // is not 1 are left out, so a year without a present ring gets no entry in the map.
    for (int t = 1; t <= dd.nc; ++t)
        for (int j = 0; j < dd.yr(t); ++j)
            if (dd.xok(dd.ad(t) + j) == 1) idx[dd.fy(t) + j].push_back(dd.dx(dd.ad(t) + j));
    // The file begins at the first year with at least four indices: counts of 2, 3 and 4 in 1801
    // to 1803 give 1803. The count() test comes first because at() throws for a year that has no
    // entry.
    int first = idx.begin()->first;
    while (idx.count(first) == 0 || idx.at(first).size() <= 3) ++first;
    std::vector<std::pair<double, double>> stats;  // mean, spread
    for (std::size_t i = headers.size(); i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // Two fields of 5 and three of 8 characters: 10 + 24 = 34.
        ASSERT_EQ(l.size(), 34u) << l;
        int year = 0, count = 0;
        double mean = 0, sd = 0, sorted = 0;
        ASSERT_EQ(rcs::read_record(l, "(2I5,3F8.3)", year, count, mean, sd, sorted), rcs::ios_ok) << l;
        // Years must run on without gaps from the first one, even where a later year has few
        // values.
        const int expect_year = first + static_cast<int>(i - headers.size());
        ASSERT_EQ(year, expect_year);
        const auto& v = idx[year];
        ASSERT_EQ(count, static_cast<int>(v.size()));
        const spreadtest::Plain p = spreadtest::plain_stats(v, 1.0);
        // A value printed with three decimals is off by at most half a unit of the last one,
        // 0.0005; the 1e-9 allows for floating-point error.
        EXPECT_NEAR(mean, p.mean, 0.0005 + 1e-9) << year;
        EXPECT_NEAR(sd, p.sd, 0.0005 + 1e-9) << year;
        // The unrounded statistics are kept, since sorting the printed means could tie years that
        // really differ.
        stats.emplace_back(p.mean, p.sd);
    }
    // The last column is ordered by mean, not by its row's year. Means 1.2, 0.8, 1.0 with spreads
    // 0.3, 0.1, 0.2 give 0.1, 0.2, 0.3 down the rows. Equal means stay in calendar order.
    std::stable_sort(stats.begin(), stats.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = 0; k < stats.size(); ++k) {
        double sorted = 0;
        int year = 0, count = 0;
        double mean = 0, sd = 0;
        // The status needs no check here: the loop above has already read these same lines
        // successfully.
        rcs::read_record(lines[k + headers.size()], "(2I5,3F8.3)", year, count, mean, sd, sorted);
        EXPECT_NEAR(sorted, stats[k].second, 0.0005 + 1e-9) << k;
    }
}

// The three panels from a store set by hand: four years 1801-1804.
class R2sm1DrawTest : public testkit::HeadlessScreenTest {
protected:
    void SetUp() override {
        HeadlessScreenTest::SetUp();
        // The reset has to come before the assignments below, or it would wipe them.
        detdata::reset_store();
        dd.cfy(1) = 1801;
        dd.cly(1) = 1804;
        dd.cyr(1) = 4;
        dd.cnam(21) = "a) One-curve RCS with Power Transform";
        dd.wnam(21) = "Yamal TRW";
        // Values differ from year to year and stay inside the axes: slot 2 runs from 0.9 to 1.2,
        // slot 3 from 0.3 to 1.2, slot 4 from 0.2 to 0.8.
        for (int k = 1; k <= 4; ++k) {
            dd.num(k, 2) = 5 + k;
            dd.crn(k, 2) = 0.8 + 0.1 * k;
            dd.crn(k, 3) = 0.3 * k;
            dd.crn(k, 4) = 0.2 * k;
        }
    }
};

TEST_F(R2sm1DrawTest, ThreePanelsTheirCurveBarsAndLegends) {
    figures::r2sm1d();
    EXPECT_EQ(dd.grr, 2400);
    // Year 1801 falls on x = 200 and 1804 on 2400, the right edge expected in grr.
    const auto page_x = [](double year) { return 200.0 + (year - 1801.0) / 3.0 * 2200.0; };

    struct Label {
        const char* text;
        double x, y;
    };
    for (const Label& l : {Label{"a) One-curve RCS with Power Transform", 1100, 95}, Label{"Yamal TRW", 300, 95},
                           Label{"b) S.Dev. by Calendar Year", 1100, 420},
                           Label{"c) S.Dev. Sorted on Index", 1100, 660}}) {
        const Primitive* p = find_text(l.text);
        ASSERT_NE(p, nullptr) << l.text;
        EXPECT_EQ(p->colour, 15);
        EXPECT_DOUBLE_EQ(p->points[0].x, l.x) << l.text;
        EXPECT_DOUBLE_EQ(p->points[0].y, l.y) << l.text;
    }

    // Panel a: the mean as one curve over y 0 to 1.99 on 140..380.
    int curves = 0;
    for (const auto& q : hl::display_list()) {
        if (q.kind != Kind::Polyline || q.colour != 15 || q.points.size() != 4) continue;
        bool same = true;
        for (int k = 1; k <= 4; ++k) {
            const auto& pt = q.points[static_cast<std::size_t>(k - 1)];
            // Page y grows downwards, so value 0 lies at 380 and 1.99 at 140; the 1.0 of 1802 lies
            // at about 259.4.
            same = same && std::fabs(pt.x - page_x(1800 + k)) < 1e-6 &&
                   std::fabs(pt.y - (380.0 - dd.crn(k, 2) / 1.99 * 240.0)) < 1e-6;
        }
        curves += same;
    }
    EXPECT_EQ(curves, 1);

    // Panels b and c: thick bars from 0 over y 0 to 1.5.
    struct Panel {
        int top, bottom, slot;
    };
    for (const Panel& p : {Panel{390, 620, 3}, Panel{630, 860, 4}}) {
        std::vector<const Primitive*> bars;
        // A bar is assigned to a panel by the y of its first point, its foot on the zero line; the
        // two y ranges do not overlap. Bars are expected in year order.
        for (const auto& q : hl::display_list())
            if (q.kind == Kind::Polyline && q.colour == 7 && q.points.size() == 2 && q.points[0].y >= p.top &&
                q.points[0].y <= p.bottom)
                bars.push_back(&q);
        ASSERT_EQ(bars.size(), 4u) << p.slot;
        for (int k = 1; k <= 4; ++k) {
            const Primitive& b = *bars[static_cast<std::size_t>(k - 1)];
            EXPECT_EQ(b.width, 4);
            EXPECT_NEAR(b.points[0].x, page_x(1800 + k), 1e-6);
            EXPECT_NEAR(b.points[0].y, p.bottom, 1e-6);
            // In panel b the 1.2 of 1804 rises 1.2 / 1.5 * 230 = 184 from 620, to y = 436.
            EXPECT_NEAR(b.points[1].y, p.bottom - dd.crn(k, p.slot) / 1.5 * (p.bottom - p.top), 1e-6);
        }
    }
    // The grid is drawn thin over the bars.
    for (const auto& q : hl::display_list()) {
        if (q.kind == Kind::Polyline && q.colour == 8) {
            EXPECT_EQ(q.width, 1);
        }
    }
    // Counted over the whole page, so a filled area in a second panel would fail this.
    int areas = 0;
    for (const auto& q : hl::display_list()) areas += q.kind == Kind::Filled;
    EXPECT_EQ(areas, 1);
    EXPECT_NE(find_text("Calendar Year"), nullptr);
    EXPECT_NE(find_text("1804"), nullptr);
    // Device settings outlast the figure, so the last axis system must be closed and the tick and
    // label settings must hold these values for the next plot.
    const auto s = hl::settings();
    EXPECT_FALSE(s.axis_open);
    EXPECT_EQ(s.y.ticks, 5);
    EXPECT_TRUE(s.x.labels);
}

}  // namespace
