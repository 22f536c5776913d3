// Figure 2RC3: z-scores, the 1000 bins, and the panel drawn from slots 12 to 15.
#include "figures/r2fig3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/parallel.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace hl = plotkit::headless;
using detdata::dd;
using plotkit::Kind;
using plotkit::Primitive;

namespace {

TEST(UBinTest, NearestHundredthPlus501ClampedToTheTable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double z;
        int bin;
    };
    const Case cases[] = {
        {0.0, 501},   {0.004, 501}, {0.006, 502}, {0.005, 502},  {-0.005, 500}, {-0.004, 501},
        {1.0, 601},   {-1.0, 401},  {4.98, 999},  {4.99, 1000},  {5.5, 1000},   {1e300, 1000},
        {-4.994, 2},  {-4.996, 1},  {-5.0, 1},    {-1e300, 1},   {inf, 1000},   {-inf, 1},
        {std::nan(""), 501},
    };
    for (const Case& c : cases) EXPECT_EQ(figures::u_bin(c.z), c.bin) << c.z;
}

TEST(ZScoreTest, MeanZeroAndSampleStandardDeviationOne) {
    std::vector<double> v{1, 2, 3, 4, 5};
    figures::zscores(5, v.data());
    const double s = std::sqrt(2.5);  // squares 4+1+0+1+4 over n - 1
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(v[static_cast<std::size_t>(i)], (i - 2) / s, 1e-14);

    std::vector<double> w{0.7, 1.9, -2.2, 4.4, 0.0, 3.3, 1.1};
    figures::zscores(7, w.data());
    const double m = std::accumulate(w.begin(), w.end(), 0.0) / 7.0;
    double ss = 0.0;
    for (double e : w) ss += (e - m) * (e - m);
    EXPECT_NEAR(m, 0.0, 1e-14);
    EXPECT_NEAR(ss / 6.0, 1.0, 1e-13);
}

TEST(ZScoreTest, NoSpreadGivesZerosNotNaN) {
    std::vector<double> equal(10, 1.25);
    figures::zscores(10, equal.data());
    for (double e : equal) EXPECT_EQ(e, 0.0);
    std::vector<double> one{3.0};
    figures::zscores(1, one.data());
    EXPECT_EQ(one[0], 0.0);
    figures::zscores(0, nullptr);
}

TEST(CountBinsTest, EveryValueIsCountedOnce) {
    std::vector<double> hist(1000, 0.0);
    const std::vector<double> z{0.0, 0.004, 0.006, -7.0, 9.0, 4.99, -4.996, 1.0, 1.0, std::nan("")};
    figures::count_bins(static_cast<int>(z.size()), z.data(), hist.data());
    EXPECT_DOUBLE_EQ(std::accumulate(hist.begin(), hist.end(), 0.0), static_cast<double>(z.size()));
    EXPECT_DOUBLE_EQ(hist[500], 3.0);  // 0, 0.004, NaN
    EXPECT_DOUBLE_EQ(hist[501], 1.0);
    EXPECT_DOUBLE_EQ(hist[999], 2.0);
    EXPECT_DOUBLE_EQ(hist[0], 2.0);
    EXPECT_DOUBLE_EQ(hist[600], 2.0);
}

TEST(CountBinsTest, ManyValuesAddToWhatTheBinsHeldWithOneThreadAndWithMany) {
    // 200 values in every bin but the second: bin b (1-based) gets z = (b - 501) / 100,
    // in an order that visits the bins round and round, over several blocks of
    // values; bin 2's values are moved to bin 1.
    constexpr int n = 200 * 1000;
    std::vector<double> z(n);
    for (int i = 0; i < n; ++i) z[static_cast<std::size_t>(i)] = i % 1000 == 1 ? -6.0 : (i % 1000 - 500) / 100.0;
    // Bins that start from whole numbers, and bins one of which does not.
    for (const double third : {0.0, 0.5}) {
        for (int threads : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "bin 3 from " << third << ", threads " << threads);
            stand::set_thread_count(threads);
            std::vector<double> hist(1000, 0.0);
            hist[0] = 3.0;
            hist[1] = -0.0;  // nothing counted into it: it stays -0
            hist[2] = third;
            figures::count_bins(n, z.data(), hist.data());
            EXPECT_EQ(hist[0], 403.0);
            EXPECT_EQ(hist[1], 0.0);
            EXPECT_TRUE(std::signbit(hist[1]));
            EXPECT_EQ(hist[2], third + 200.0);
            for (int b = 4; b <= 1000; ++b) EXPECT_EQ(hist[static_cast<std::size_t>(b - 1)], 200.0) << b;
        }
    }
    stand::set_thread_count(0);
}

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        hl::reset();
        hl::use(1485, 1050);
        plotkit::disini();
        // Four constant curves at known heights, and marks beyond row 1000.
        const double level[] = {50.0, 150.0, 300.0, 100.0};
        for (int k = 0; k < 4; ++k)
            for (int b = 1; b <= 1000; ++b) dd.crn(b, 12 + k) = level[k];
        dd.crn(1001, 12) = 7.0;
    }
    void TearDown() override { hl::reset(); }

    // Page y of a count on the panel: counts 1 to 520 over y 1000 up to 200.
    static double page_y(double count) { return 1000.0 - (count - 1.0) / 519.0 * 800.0; }
    static std::vector<Primitive> lines_at(double count, int colour) {
        std::vector<Primitive> out;
        for (const auto& p : hl::display_list()) {
            if (p.kind != Kind::Polyline || p.colour != colour) continue;
            bool flat = true;
            for (const auto& q : p.points) flat = flat && std::fabs(q.y - page_y(count)) < 1e-6;
            if (flat) out.push_back(p);
        }
        return out;
    }
    static const Primitive* text(const std::string& t) {
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Text && p.text == t) return &p;
        return nullptr;
    }
};

TEST_F(DrawTest, FourCurvesTheirLegendsAndTheAxisFrame) {
    figures::r2fig3d();
    EXPECT_EQ(dd.grl, 200);
    EXPECT_EQ(dd.grr, 2200);
    EXPECT_EQ(dd.grt, 200);
    EXPECT_EQ(dd.grb, 1000);

    struct Series {
        double count;
        int colour;
        const char* legend;
        int x;
    };
    const Series series[] = {{50.0, 9, "30yr Spline", 1250},
                             {150.0, 12, "RCS Indices", 250},
                             {300.0, 11, "RCS PTrans", 750},
                             {100.0, 15, "RCS Normal", 1750}};
    for (const Series& s : series) {
        const auto drawn = lines_at(s.count, s.colour);
        ASSERT_FALSE(drawn.empty()) << s.legend;
        if (s.colour != 15) {
            // One polyline across the whole axis (clipped at z = -3 and 3).
            ASSERT_EQ(drawn.size(), 1u) << s.legend;
            EXPECT_NEAR(drawn[0].points.front().x, 200.0, 1e-6);
            EXPECT_NEAR(drawn[0].points.back().x, 2200.0, 1e-6);
        } else {
            // Dashes of three points every fifth point: those starting at z = -3.00,
            // -2.95, ..., 3.00 lie inside the axis.
            EXPECT_GE(drawn.size(), 120u);
            EXPECT_LE(drawn.size(), 121u);
            for (const auto& d : drawn) {
                EXPECT_LE(d.points.size(), 3u);
                EXPECT_LE(d.points.back().x - d.points.front().x, 2.0 * 2000.0 / 600.0 + 1e-6);
            }
            // Each piece begins at a point 1, 6, 11, ...: z = -5 + 0.05 j, so inside
            // the axis at x = 200 + j 2000 / 120; and it joins three points (two
            // steps of 0.01), save the one clipped at z = 3.
            for (const auto& d : drawn) {
                const double j = (d.points.front().x - 200.0) / (2000.0 / 120.0);
                EXPECT_NEAR(j, std::round(j), 1e-6) << d.points.front().x;
                if (d.points.front().x < 2199.0) {
                    EXPECT_NEAR(d.points.back().x - d.points.front().x, 2.0 * 2000.0 / 600.0, 1e-6);
                }
            }
        }
        const Primitive* l = text(s.legend);
        ASSERT_NE(l, nullptr) << s.legend;
        EXPECT_EQ(l->colour, s.colour);
        EXPECT_DOUBLE_EQ(l->points[0].x, s.x);
        EXPECT_DOUBLE_EQ(l->points[0].y, 160.0);
    }
    for (const char* t : {"-3.0", "0.0", "3.0", "200", "400", "z-score", "Count of Values"})
        EXPECT_NE(text(t), nullptr) << t;
    EXPECT_EQ(text("600"), nullptr);
    // No count area behind this panel.
    for (const auto& p : hl::display_list()) EXPECT_NE(p.kind, Kind::Filled);

    const auto s = hl::settings();
    EXPECT_FALSE(s.axis_open);
    EXPECT_EQ(s.y.digits, -2);
    EXPECT_EQ(s.x.digits, -1);
    EXPECT_EQ(s.y.ticks, 5);
    EXPECT_DOUBLE_EQ(dd.crn(1001, 12), 7.0);  // the draw routine only reads the store
}

}  // namespace
