// The slope and mean decomposition on trees built in the test (levels, slopes, gaps
// and spans set by hand), the spectrum span and limits, and the panels drawn from a
// store filled by hand.
#include "figures/smerr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/splines.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace hl = plotkit::headless;
using detdata::dd;
using plotkit::Kind;
using plotkit::Primitive;

namespace {

// One tree of the hand-made data set: its first year, indices and present flags.
struct Tree {
    int first;
    std::vector<double> dx;
    std::vector<int> ok;
};

// Puts the trees into the series table and ring arrays, and slot b's span and
// counts (present rings per year) as the engine would leave them.
void load_trees(const std::vector<Tree>& trees, int b, int first_year, int rows) {
    dd.nc = static_cast<int>(trees.size());
    int at = 1;
    for (int t = 1; t <= dd.nc; ++t) {
        const Tree& tr = trees[static_cast<std::size_t>(t - 1)];
        dd.fy(t) = tr.first;
        dd.yr(t) = static_cast<int>(tr.dx.size());
        dd.ly(t) = tr.first + dd.yr(t) - 1;
        dd.ad(t) = at;
        for (std::size_t j = 0; j < tr.dx.size(); ++j) {
            dd.dx(at) = tr.dx[j];
            dd.xok(at) = tr.ok.empty() ? 1 : tr.ok[j];
            ++at;
        }
    }
    dd.ad(dd.nc + 1) = at;
    dd.cf = b;
    dd.cfy(b) = first_year;
    dd.cyr(b) = rows;
    dd.cly(b) = first_year + rows - 1;
    for (int r = 1; r <= rows; ++r) dd.num(r, b) = 0;
    for (const Tree& tr : trees)
        for (std::size_t j = 0; j < tr.dx.size(); ++j) {
            const long r = tr.first - first_year + 1 + static_cast<long>(j);
            if ((tr.ok.empty() || tr.ok[j] != 0) && r >= 1 && r <= rows) ++dd.num(static_cast<int>(r), b);
        }
}

class Smerr1Test : public ::testing::Test {
protected:
    void SetUp() override { detdata::reset_store(); }
};

// Trees whose indices are a level of their own plus one common slope: the year's
// mean index is a straight line, the tree means and lines are recovered exactly,
// and the spline keeps straight lines as they are. 5000 rings passes the 4700 that
// a fixed work vector would hold.
TEST_F(Smerr1Test, LevelsAndSlopesSetByHandAreRecovered) {
    const double levels[] = {0.8, 0.9, 1.0, 1.2, 1.6};
    const double slope = 0.004;
    for (int len : {40, 5000}) {
        SCOPED_TRACE(len);
        detdata::reset_store();
        const double centre = (len - 1) / 2.0;
        std::vector<Tree> trees;
        for (double lv : levels) {
            Tree t{1001, {}, {}};
            for (int j = 0; j < len; ++j) t.dx.push_back(lv + slope * (j - centre));
            trees.push_back(t);
        }
        const int b = 11;
        load_trees(trees, b, 1001, len);
        figures::smerr1();

        // Spreads by hand: level deviations -0.3, -0.2, -0.1, 0.1, 0.5 from 1.1,
        // squares 0.40 over 4; the lines are all alike, so their spread is the floor
        // sqrt(0.001 / 4).
        const double sd_levels = std::sqrt(0.40 / 4.0);
        const double sd_lines = std::sqrt(0.001 / 4.0);
        for (int r = 1; r <= len; r += (len > 100 ? 499 : 1)) {
            const double l = slope * (r - 1 - centre);
            ASSERT_NEAR(dd.crn(r, b + 1), 1.1 + l, 1e-8) << r;
            ASSERT_NEAR(dd.crn(r, b + 2), 1.1, 1e-8) << r;
            ASSERT_NEAR(dd.crn(r, b + 3), l, 1e-8) << r;
            ASSERT_NEAR(dd.crn(r, b + 4), sd_levels, 1e-8) << r;
            ASSERT_NEAR(dd.crn(r, b + 5), sd_levels, 1e-8) << r;
            ASSERT_NEAR(dd.crn(r, b + 6), sd_lines, 1e-8) << r;
            double sq = 0.0, sqm = 0.0;
            for (double lv : levels) {
                sq += (lv + l) * (lv + l);
                sqm += lv * lv;
            }
            ASSERT_NEAR(dd.crn(r, b + 7), sq, 1e-9) << r;
            ASSERT_NEAR(dd.crn(r, b + 8), sqm, 1e-9) << r;
            ASSERT_NEAR(dd.crn(r, b + 9), 5.0 * l * l, 1e-9) << r;
            ASSERT_EQ(dd.crn(r, b + 10), 4.0) << r;
        }
        // The demeaned indices in `ax`.
        for (int t = 1; t <= 5; ++t)
            ASSERT_NEAR(dd.ax(dd.ad(t) + 3), slope * (3 - centre), 1e-12) << t;
        EXPECT_EQ(dd.crn(len + 1, b + 1), 0.0);  // rows past the slot untouched
    }
}

// A second, plain split: per tree the mean and the closed-form least-squares line
// over the present rings, per year the values gathered in lists, two-pass spreads,
// then the same smoothing.
struct PlainSplit {
    std::vector<std::vector<double>> raw;  // 6 series: 3 means, 3 spreads
};

PlainSplit plain_split(const std::vector<Tree>& trees, int first_year, int rows) {
    std::vector<std::vector<double>> vi(static_cast<std::size_t>(rows)), vm(vi), vl(vi);
    for (const Tree& tr : trees) {
        const int n = static_cast<int>(tr.dx.size());
        double s = 0, c = 0;
        for (int j = 0; j < n; ++j)
            if (tr.ok[static_cast<std::size_t>(j)]) s += tr.dx[static_cast<std::size_t>(j)], c += 1;
        if (c == 0) continue;
        const double m = s / c;
        double tbar = 0, ybar = 0;
        for (int j = 0; j < n; ++j)
            if (tr.ok[static_cast<std::size_t>(j)]) tbar += j, ybar += tr.dx[static_cast<std::size_t>(j)] - m;
        tbar /= c;
        ybar /= c;
        double sxy = 0, sxx = 0;
        for (int j = 0; j < n; ++j)
            if (tr.ok[static_cast<std::size_t>(j)]) {
                sxy += (j - tbar) * (tr.dx[static_cast<std::size_t>(j)] - m - ybar);
                sxx += (j - tbar) * (j - tbar);
            }
        const double g = sxx > 0 ? sxy / sxx : 0.0;
        for (int j = 0; j < n; ++j) {
            const int r = tr.first - first_year + j;  // 0-based row
            if (!tr.ok[static_cast<std::size_t>(j)] || r < 0 || r >= rows) continue;
            vi[static_cast<std::size_t>(r)].push_back(tr.dx[static_cast<std::size_t>(j)]);
            vm[static_cast<std::size_t>(r)].push_back(m);
            vl[static_cast<std::size_t>(r)].push_back(ybar + g * (j - tbar));
        }
    }
    PlainSplit out;
    out.raw.assign(6, std::vector<double>(static_cast<std::size_t>(rows), 0.0));
    const std::vector<double>* lists[] = {nullptr, nullptr, nullptr};
    for (int r = 0; r < rows; ++r) {
        lists[0] = &vi[static_cast<std::size_t>(r)];
        lists[1] = &vm[static_cast<std::size_t>(r)];
        lists[2] = &vl[static_cast<std::size_t>(r)];
        for (int k = 0; k < 3; ++k) {
            const auto& v = *lists[k];
            if (v.empty()) continue;
            double mean = 0;
            for (double e : v) mean += e;
            mean /= static_cast<double>(v.size());
            out.raw[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)] = mean;
            if (v.size() <= 3) continue;
            double ss = 0;
            for (double e : v) ss += (e - mean) * (e - mean);
            if (ss < 0.001) ss = 0.001;
            out.raw[static_cast<std::size_t>(k + 3)][static_cast<std::size_t>(r)] =
                std::sqrt(ss / static_cast<double>(v.size() - 1));
        }
    }
    return out;
}

// Staggered trees with missing rings, a tree with one present ring, one with none,
// and one reaching past both ends of the slot; rows with one to three trees and a
// row with none inside the span.
TEST_F(Smerr1Test, StaggeredTreesWithGapsMatchAPlainSplit) {
    std::vector<Tree> trees;
    auto wave = [](int t, int j) { return 1.0 + 0.3 * std::sin(0.7 * t + 0.23 * j) + 0.01 * t * j; };
    // First row and length; the last tree runs past both the gap and the slot's end.
    const int spans[][2] = {{1, 60}, {5, 50}, {12, 45}, {20, 36}, {-4, 30}, {30, 35}, {8, 80}};
    int t = 0;
    for (const auto& sp : spans) {
        Tree tr{1100 + sp[0], {}, {}};
        for (int j = 0; j < sp[1]; ++j) {
            tr.dx.push_back(wave(t, j));
            tr.ok.push_back((j + t) % 7 == 3 ? 0 : 1);
        }
        ++t;
        trees.push_back(tr);
    }
    // One present ring; none present (its indices NaN where missing).
    trees.push_back({1110, {0.4, 2.5, 0.9}, {0, 1, 0}});
    trees.push_back({1115, {std::nan(""), std::nan("")}, {0, 0}});
    // Rows 66..69 (years 1166..1169) have no tree: the one tree there misses them.
    for (int r = 66; r <= 69; ++r) trees[6].ok[static_cast<std::size_t>(r - 8)] = 0;
    const int b = 21, first = 1101, rows = 80;
    load_trees(trees, b, first, rows);
    for (int r = 66; r <= 69; ++r) ASSERT_EQ(dd.num(r, b), 0) << r;

    figures::smerr1();
    PlainSplit p = plain_split(trees, first, rows);
    std::vector<int> flags(static_cast<std::size_t>(rows));
    for (int r = 1; r <= rows; ++r) flags[static_cast<std::size_t>(r - 1)] = dd.num(r, b) > 0 ? 1 : 0;
    for (int k = 0; k < 6; ++k) {
        std::vector<double>& v = p.raw[static_cast<std::size_t>(k)];
        stand::spline_miss(rows, v.data(), 50, v.data(), flags.data());
        for (int r = 1; r <= rows; ++r)
            ASSERT_NEAR(dd.crn(r, b + 1 + k), v[static_cast<std::size_t>(r - 1)], 1e-9) << "slot b+" << 1 + k << " row " << r;
    }
    for (int r = 1; r <= rows; ++r) {
        ASSERT_EQ(dd.crn(r, b + 10), dd.num(r, b) - 1.0) << r;
        ASSERT_TRUE(std::isfinite(dd.crn(r, b + 7))) << r;
    }
    // The tree without present rings is demeaned by the neutral index 1.
    EXPECT_TRUE(std::isnan(dd.ax(dd.ad(9))));
    dd.dx(dd.ad(9)) = 0.25;
    figures::smerr1();
    EXPECT_DOUBLE_EQ(dd.ax(dd.ad(9)), -0.75);
}

TEST_F(Smerr1Test, YearsWithOneToThreeTreesHaveNoSpread) {
    std::vector<Tree> trees;
    for (int t = 0; t < 3; ++t) {
        Tree tr{1500 + 5 * t, {}, {}};
        for (int j = 0; j < 40; ++j) tr.dx.push_back(0.5 + 0.2 * t + 0.01 * j * (t - 1));
        tr.ok.assign(40, 1);
        trees.push_back(tr);
    }
    const int b = 1;
    load_trees(trees, b, 1500, 50);
    figures::smerr1();
    for (int r = 1; r <= 50; ++r) {
        for (int k = 4; k <= 6; ++k) ASSERT_EQ(dd.crn(r, b + k), 0.0) << r << " " << k;
        ASSERT_GT(dd.crn(r, b + 1), 0.3) << r;
    }
    EXPECT_EQ(dd.crn(1, b + 10), 0.0);   // one tree
    EXPECT_EQ(dd.crn(20, b + 10), 2.0);  // three trees
}

// ---- Spectrum span and limits ----------------------------------------------------

TEST(SpectrumSpanTest, FromTheFirstYearWithMoreThanFourTrees) {
    detdata::reset_store();
    struct Case {
        std::vector<int> counts;
        int s, n, m;
    };
    const Case cases[] = {
        {{1, 3, 5, 6, 2, 7, 7, 7, 7, 7, 7, 7, 7, 7}, 3, 12, 3},
        {{5, 5, 5, 5, 5, 5, 5}, 1, 7, 1},
        {{4, 4, 4, 1}, 5, 0, 0},
        {{}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        dd.cyr(1) = static_cast<int>(c.counts.size());
        for (std::size_t k = 0; k < c.counts.size(); ++k) dd.num(static_cast<int>(k) + 1, 1) = c.counts[k];
        const figures::SpectrumSpan sp = figures::spectrum_span();
        EXPECT_EQ(sp.s, c.s) << c.counts.size();
        EXPECT_EQ(sp.n, c.n) << c.counts.size();
        EXPECT_EQ(sp.m, c.m) << c.counts.size();
    }
}

TEST(SpectrumSpanTest, LastRowIsThirtyNinePercentOfTheLags) {
    const int cases[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 2}, {100, 39}, {2500, 975}, {-3, 0}};
    for (const auto& c : cases) EXPECT_EQ(figures::spectrum_last_row(c[0]), c[1]) << c[0];
}

TEST(SpectrumSpanTest, LowerPowerLimitIsTheSmallestPositivePower) {
    detdata::reset_store();
    const double nan = std::nan("");
    const double values[] = {0.0001, 0.5, -0.2, 0.03, nan, 0.0, 0.004, 0.2};  // rows 1..8 of slot 52
    for (int i = 1; i <= 8; ++i) dd.crn(i, 52) = values[i - 1];
    struct Case {
        int m;
        double low;
    };
    // Row 1 (frequency 0) never counts; non-positive and NaN rows are skipped.
    const Case cases[] = {{8, 0.004}, {7, 0.004}, {6, 0.03}, {3, 0.5}, {2, 0.5}, {1, 1e-05}, {0, 1e-05}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(figures::spectrum_low(c.m), c.low) << c.m;
    for (int i = 2; i <= 8; ++i) dd.crn(i, 52) = -1.0;
    EXPECT_DOUBLE_EQ(figures::spectrum_low(8), 1e-05);
}

// ---- Panels --------------------------------------------------------------------

class SmerrDrawTest : public ::testing::Test {
protected:
    // The y range of the panel that shows slot b + k for variant p.
    static void range(int p, int k, double& lo, double& hi) {
        const double r[4][4] = {{-0.95, 1.05, -0.25, 0.75}, {0.58, 1.0, 0.12, 0.65}, {-0.8, 1.0, -0.38, 0.3}, {0.5, 1.1, 0.18, 0.69}};
        const bool top = k == 1 || k == 4;
        lo = r[p - 1][top ? 0 : 2];
        hi = r[p - 1][top ? 1 : 3];
    }
    // Value of run c in slot b + k, distinct and inside its panel for variant p.
    static double component(int p, int c, int k) {
        double lo = 0, hi = 0;
        range(p, k, lo, hi);
        return lo + (hi - lo) * (0.12 + 0.17 * c + 0.013 * k);
    }
    // Power of run c at lag row i: a falling spectrum, run 1 with a non-positive
    // value at row 2.
    static double power(int c, int i) { return (c == 1 && i == 2) ? -0.5 : 0.6 * c / (i * i); }

    void SetUp() override {
        detdata::reset_store();
        hl::reset();
        hl::use(1485, 2100);
        plotkit::setpag("DA3P");
        plotkit::disini();
    }
    void TearDown() override { hl::reset(); }

    // A store as smerr leaves it: years first..last in slot 1, 10 trees a year, the
    // lag count m and four spectrum tables.
    void fill(int p, int first, int last, int m) {
        const int rows = last - first + 1;
        dd.cfy(1) = first;
        dd.cly(1) = last;
        dd.cyr(1) = rows;
        for (int r = 1; r <= rows; ++r) dd.num(r, 1) = 10;
        for (int c = 1; c <= 4; ++c)
            for (int k = 1; k <= 6; ++k)
                for (int r = 1; r <= rows; ++r) dd.crn(r, 10 * c - 9 + k) = component(p, c, k);
        dd.cnam(30) = "Normal SF RCS";
        const char* curves[] = {"One-curve", "Two-curve", "Three-curve", "Four-curve"};
        for (int c = 1; c <= 4; ++c) dd.cnam(30 + c) = curves[c - 1];
        dd.cnam(41) = "a) 50-year Low Pass";
        dd.cnam(42) = "b) Means Only";
        dd.cnam(43) = "c) Slopes Only";
        dd.cyr(49) = m;
        for (int c = 1; c <= 4; ++c)
            for (int i = 1; i <= m + 1; ++i) {
                dd.crn(i, 6 * c + 45) = (i - 1) / (2.0 * m);
                dd.crn(i, 6 * c + 46) = power(c, i);
            }
    }

    static const Primitive* text(const std::string& t) {
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Text && p.text == t) return &p;
        return nullptr;
    }
    // A tick or frame side: two points on one horizontal or vertical.
    static bool rule(const Primitive& p) {
        return p.points.size() == 2 && (p.points[0].x == p.points[1].x || p.points[0].y == p.points[1].y);
    }
    // Polylines of a colour (ticks and frame sides left out) whose points all lie in
    // the page band y0..y1.
    static std::vector<Primitive> lines_in(int colour, double y0, double y1) {
        std::vector<Primitive> out;
        for (const auto& p : hl::display_list()) {
            if (p.kind != Kind::Polyline || p.colour != colour || p.points.size() < 2 || rule(p)) continue;
            bool in = true;
            for (const auto& q : p.points) in = in && q.y >= y0 - 1e-6 && q.y <= y1 + 1e-6;
            if (in) out.push_back(p);
        }
        return out;
    }
    static std::vector<Primitive> flat_at(int colour, double y) {
        std::vector<Primitive> out;
        for (const auto& p : lines_in(colour, y - 1e-6, y + 1e-6)) out.push_back(p);
        return out;
    }
};

constexpr int colours[] = {9, 12, 11, 15};

TEST_F(SmerrDrawTest, ComponentPanelsFromYearOneWithLegendsAndTitles) {
    struct Case {
        int p;
        int first_slot;  // b + 1 for the components, b + 4 for their spreads
    };
    const Case cases[] = {{1, 1}, {2, 4}, {3, 1}, {4, 4}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.p);
        detdata::reset_store();
        plotkit::erase();
        // Data from before the axis start, so the curves begin at it exactly.
        const int x1 = cs.p <= 2 ? 1 : -1500;
        fill(cs.p, x1 - 200, 1990, 100);
        if (cs.p % 2 == 0) {
            dd.cnam(41) = "a) 50-year Low Pass Std. dev";
            dd.cnam(42) = "b) Means Only  Std. dev";
            dd.cnam(43) = "c) Slopes Only Std. dev";
        }
        figures::smerrd(cs.p);
        for (int panel = 0; panel < 3; ++panel) {
            const double top = 150 + 390 * panel, bottom = 530 + 390 * panel;
            double lo = 0, hi = 0;
            range(cs.p, cs.first_slot + panel, lo, hi);
            for (int c = 1; c <= 4; ++c) {
                const double v = component(cs.p, c, cs.first_slot + panel);
                const auto drawn = flat_at(colours[c - 1], bottom - (v - lo) / (hi - lo) * (bottom - top));
                ASSERT_EQ(drawn.size(), 1u) << "panel " << panel << " run " << c;
                EXPECT_NEAR(drawn[0].points.front().x, 200.0, 1e-6);
                EXPECT_NEAR(drawn[0].points.back().x, 2000.0, 1e-6);
                EXPECT_EQ(drawn[0].points.size(), static_cast<std::size_t>(1990 - x1 + 1));
            }
            const Primitive* t = text(std::string(dd.cnam(41 + panel).trim()));
            ASSERT_NE(t, nullptr) << panel;
            EXPECT_EQ(t->colour, 15);
            EXPECT_DOUBLE_EQ(t->points[0].x, 900.0);
            EXPECT_DOUBLE_EQ(t->points[0].y, top + 30);
        }
        const char* legends[] = {"One-curve", "Two-curve", "Three-curve", "Four-curve"};
        for (int c = 1; c <= 4; ++c) {
            const Primitive* l = text(legends[c - 1]);
            ASSERT_NE(l, nullptr) << c;
            EXPECT_EQ(l->colour, colours[c - 1]);
            EXPECT_DOUBLE_EQ(l->points[0].x, 350.0 + 350.0 * c);
            EXPECT_DOUBLE_EQ(l->points[0].y, 105.0);
        }
        ASSERT_NE(text("Normal SF RCS"), nullptr);
        EXPECT_DOUBLE_EQ(text("Normal SF RCS")->points[0].x, 210.0);
        EXPECT_NE(text("Calendar Year"), nullptr);
        EXPECT_NE(text("Sample"), nullptr);
        EXPECT_EQ(text("d) Power spectrum plot") != nullptr, cs.p % 2 == 1);
        const auto s = hl::settings();
        EXPECT_FALSE(s.axis_open);
        EXPECT_FALSE(s.x.log);
        EXPECT_FALSE(s.y.log);
    }
}

// The kit keeps its settings for the next figure: the ticks set at the end, the
// last panel's axis titles and, after the spectrum panel only, its Y decimals.
TEST_F(SmerrDrawTest, SettingsLeftForTheNextFigure) {
    struct Case {
        int p;
        const char* x_title;
        const char* y_title;
        int y_digits;
    };
    const Case cases[] = {{1, "Period (years)", "Power", 3},
                          {2, "Calendar Year", "Index", -1},
                          {3, "Period (years)", "Power", 3},
                          {4, "Calendar Year", "Index", -1}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.p);
        detdata::reset_store();
        plotkit::erase();
        plotkit::ticks(7, "XY");
        plotkit::labdig(-1, "XY");
        fill(cs.p, -1600, 1990, 100);
        figures::smerrd(cs.p);
        const auto s = hl::settings();
        EXPECT_EQ(s.x.ticks, 10);
        EXPECT_EQ(s.y.ticks, 5);
        EXPECT_TRUE(s.x.labels);
        EXPECT_EQ(s.x.title, cs.x_title);
        EXPECT_EQ(s.y.title, cs.y_title);
        EXPECT_EQ(s.y.digits, cs.y_digits);
        EXPECT_EQ(s.x.digits, -1);
    }
}

// Data that begin after the axis start: the curves start at the first year, and
// the count area is padded so that its first count stands at that year.
TEST_F(SmerrDrawTest, DataBeginningAfterTheAxisStartAreDrawnFromTheirFirstYear) {
    for (int p : {1, 3}) {
        SCOPED_TRACE(p);
        detdata::reset_store();
        plotkit::erase();
        fill(p, 1400, 1990, 100);
        figures::smerrd(p);
        const int x1 = p == 1 ? 1 : -1500;
        const double xs = 1800.0 / (1990 - x1);
        double lo = 0, hi = 0;
        range(p, 1, lo, hi);
        const auto drawn = flat_at(9, 530 - (component(p, 1, 1) - lo) / (hi - lo) * 380);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_NEAR(drawn[0].points.front().x, 200 + (1400 - x1) * xs, 1e-6);
        EXPECT_NEAR(drawn[0].points.back().x, 2000.0, 1e-6);
        EXPECT_EQ(drawn[0].points.size(), 591u);

        const Primitive* area = nullptr;
        for (const auto& q : hl::display_list())
            if (q.kind == Kind::Filled) area = &q;
        ASSERT_NE(area, nullptr);
        double first_up = 1e9;  // x of the first corner above the panel's bottom
        for (const auto& q : area->points)
            if (q.y < 529.5) first_up = std::min(first_up, q.x);
        EXPECT_NEAR(first_up, 200 + (1400 - x1) * xs, 2.0 * xs + 1.0);
    }
}

// Page position of a period and a power on the spectrum panel (x from 5 to m + 10,
// y from low to 3, both logarithmic).
struct SpectrumAxes {
    double m, low;
    double x(double period) const {
        return 200 + (std::log10(period) - std::log10(5.0)) / (std::log10(m + 10) - std::log10(5.0)) * 1800;
    }
    double y(double power) const {
        return 1900 - (std::log10(power) - std::log10(low)) / (std::log10(3.0) - std::log10(low)) * 450;
    }
};

TEST_F(SmerrDrawTest, SpectrumPanelOnLogAxesWithFourCurves) {
    const int m = 100;
    fill(1, 1, 1990, m);
    figures::smerrd(1);
    // Run 1's smallest positive power over rows 2..m: row m (row 2 is -0.5).
    const SpectrumAxes ax{static_cast<double>(m), power(1, m)};
    for (const char* t : {"Period (years)", "Power", "d) Power spectrum plot", "10", "100"})
        EXPECT_NE(text(t), nullptr) << t;
    // Labels every decade from 10^trunc(log10 low) = 10^-4, with three decimals.
    for (const char* t : {"0.001", "0.010", "0.100", "1.000"}) EXPECT_NE(text(t), nullptr) << t;
    EXPECT_DOUBLE_EQ(text("d) Power spectrum plot")->points[0].x, 300.0);
    EXPECT_DOUBLE_EQ(text("d) Power spectrum plot")->points[0].y, 1480.0);

    for (int c = 1; c <= 4; ++c) {
        const auto drawn = lines_in(colours[c - 1], 1450, 1900);
        ASSERT_FALSE(drawn.empty()) << c;
        bool found = false;  // the point of lag row 11: period 2m / 10 = 20
        for (const auto& l : drawn)
            for (const auto& q : l.points) {
                ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
                ASSERT_GE(q.x, 200 - 1e-6);
                ASSERT_LE(q.x, 2000 + 1e-6);
                found = found || (std::fabs(q.x - ax.x(20.0)) < 1e-6 && std::fabs(q.y - ax.y(power(c, 11))) < 1e-6);
            }
        EXPECT_TRUE(found) << c;
        // The last point is lag row L = 39: period 2m / 38.
        EXPECT_NEAR(drawn.back().points.back().x, ax.x(2.0 * m / 38), 1e-6) << c;
    }
}

TEST_F(SmerrDrawTest, ShortSpansDrawTheSpectrumAxesWithoutCurves) {
    for (int m : {0, 1, 2, 5}) {
        SCOPED_TRACE(m);
        detdata::reset_store();
        plotkit::erase();
        fill(1, 1, 1990, m);
        for (int i = 1; i <= m + 1; ++i) dd.crn(i, 52) = 0.0;  // no spectrum computed
        figures::smerrd(1);
        // The axis runs from the floor 1e-05: labels at every decade from it.
        for (const char* t : {"Power", "1.000", "0.100", "10"}) EXPECT_NE(text(t), nullptr) << t;
        for (int c = 1; c <= 4; ++c) EXPECT_TRUE(lines_in(colours[c - 1], 1450.5, 1899.5).empty()) << c;
        for (const auto& q : hl::display_list())
            for (const auto& pt : q.points) ASSERT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
    }
}

}  // namespace
