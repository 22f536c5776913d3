// Axis systems on the headless device: mapping, clipping, labels, ticks, titles,
// degenerate axes and broken curves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace hl = plotkit::headless;
using plotkit::Kind;
using plotkit::Primitive;

namespace {

// Checks what the axis routines add to the headless display list, in page units where y grows
// downwards. The fixture opens a page and places a 2000 by 1000 frame on it, and the tests then
// call graf to set up the axes. To look at one call alone, a test stores the list's length after
// graf, draws, and compares the primitives added since that mark. Other tests filter the whole
// list by kind to examine labels, ticks and titles. Colours of the rendered image and the stored
// settings are read where the list cannot show the effect.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Frame x 500..2500, y 500..1500 (bottom at 1500).
class AxesTest : public ::testing::Test {
protected:
    // The device is reset and given its image size before disini opens the page. The axis position
    // is the frame's lower left corner, so the length of 1000 reaches up from y 1500 to 500.
    void SetUp() override {
        hl::reset();
        hl::use(1485, 1050);
        plotkit::disini();
        plotkit::axspos(500, 1500);
        plotkit::axslen(2000, 1000);
        plotkit::height(30);
    }
    void TearDown() override { hl::reset(); }

    // Returns copies in drawing order, so the result stays valid after the display list is cleared
    // or drawn to again.
    static std::vector<Primitive> of_kind(Kind k) {
        std::vector<Primitive> out;
        for (const auto& p : hl::display_list())
            if (p.kind == k) out.push_back(p);
        return out;
    }
    // Primitives added since `mark` (index into the display list).
    static std::vector<Primitive> since(std::size_t mark) {
        // The mark must come from the same page: if the list has been cleared below it since, the
        // iterator range would be invalid.
        const auto& l = hl::display_list();
        return {l.begin() + static_cast<std::ptrdiff_t>(mark), l.end()};
    }
    static void expect_points(const Primitive& p, const std::vector<plotkit::Point>& want) {
        // A failed ASSERT returns from this helper alone and the calling test goes on. It also
        // keeps the loop from reading past the shorter list.
        ASSERT_EQ(p.points.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(p.points[i].x, want[i].x, 1e-9) << "point " << i;
            EXPECT_NEAR(p.points[i].y, want[i].y, 1e-9) << "point " << i;
        }
    }
    // The centred alignment singles out X labels: Y labels are right-aligned, so the one beside
    // the frame's bottom corner is left out although its y lies in the band.
    static std::vector<std::string> texts_near_y(double y0, double y1) {
        std::vector<std::string> out;
        for (const auto& p : of_kind(Kind::Text))
            if (p.points[0].y >= y0 && p.points[0].y <= y1 && p.halign == plotkit::HAlign::Centre) out.push_back(p.text);
        return out;
    }
};

TEST_F(AxesTest, UserCoordinatesMapLinearlyOntoTheFrame) {
    // The arguments are the lower limit, upper limit, first label and label step, for X and then
    // for Y.
    plotkit::graf(0, 10, 0, 2, -1, 1, -1, 0.5);
    // Taken after graf, so the frame, ticks and labels that graf draws are not counted.
    std::size_t mark = hl::display_list().size();
    const double x[3] = {0, 2.5, 10};
    const double y[3] = {-1, 0.5, 1};
    plotkit::curve(x, y, 3);
    auto added = since(mark);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].kind, Kind::Polyline);
    // x: 500 + x / 10 * 2000; y: 1500 - (y + 1) / 2 * 1000.
    expect_points(added[0], {{500, 1500}, {1000, 750}, {2500, 500}});
}

TEST_F(AxesTest, LogAxesTakeTheLogarithmAndNeglogReplacesNonPositive) {
    plotkit::axsscl("LOG", "XY");
    plotkit::neglog(1e-5);
    // On a log axis graf takes limits, first label and step as powers of ten, while the drawing
    // routines still take plain values.
    plotkit::graf(0, 4, 0, 1, -5, 1, -5, 1);  // x 1..10^4, y 10^-5..10
    std::size_t mark = hl::display_list().size();
    // The start (100, 0.01) has logarithms 2 and -2 and lands at 1500, 1000. The end's y of 0 is
    // replaced by 1e-5, whose logarithm -5 is the lower limit, so it lies on the frame's bottom
    // line.
    plotkit::rline(100, 0.01, 1000, 0.0);
    auto added = since(mark);
    ASSERT_EQ(added.size(), 1u);
    // x = 500 + lg(x) / 4 * 2000; y = 1500 - (lg(y) + 5) / 6 * 1000.
    expect_points(added[0], {{1500, 1500 - 3.0 / 6 * 1000}, {2000, 1500}});
    // Labels read 10^k as plain numbers.
    EXPECT_EQ(texts_near_y(1500, 1600), (std::vector<std::string>{"1", "10", "100", "1000", "10000"}));
}

TEST_F(AxesTest, LogAxisWithoutNeglogBreaksAtNonPositiveValues) {
    plotkit::axsscl("LOG", "Y");
    plotkit::graf(0, 10, 0, 5, 0, 2, 0, 1);
    std::size_t mark = hl::display_list().size();
    const double x[4] = {1, 2, 3, 4};
    // The zero has no logarithm and splits the curve. Points 1 and 2 form a line at lg 10 = 1,
    // half way up the frame, while point 4 is left alone and draws nothing.
    const double y[4] = {10, 10, 0, 10};
    plotkit::curve(x, y, 4);
    auto added = since(mark);
    ASSERT_EQ(added.size(), 1u);
    expect_points(added[0], {{700, 1000}, {900, 1000}});
}

TEST_F(AxesTest, DrawingIsClippedToTheAxisRectangle) {
    plotkit::graf(0, 10, 0, 2, 0, 10, 0, 2);
    struct Case {
        double x1, y1, x2, y2;
        std::vector<plotkit::Point> want;  // empty: nothing drawn
    };
    // With both axes running 0 to 10, one user unit is 200 page units in x and 100 in y, so (2, 2)
    // maps to 900, 1300. Clipped ends must lie exactly on the frame.
    const Case cases[] = {
        {5, 5, 15, 5, {{1500, 1000}, {2500, 1000}}},     // leaves on the right
        {-5, 5, 15, 5, {{500, 1000}, {2500, 1000}}},     // crosses the whole frame
        {5, -10, 5, 20, {{1500, 1500}, {1500, 500}}},    // vertical through
        {11, 0, 20, 10, {}},                              // wholly outside
        {-1e300, 5, 1e300, 5, {{500, 1000}, {2500, 1000}}},  // huge but finite
        {2, 2, 4, 4, {{900, 1300}, {1300, 1100}}},        // wholly inside
    };
    for (const Case& c : cases) {
        // A fresh mark for each case keeps the earlier lines out of the count.
        std::size_t mark = hl::display_list().size();
        plotkit::rline(c.x1, c.y1, c.x2, c.y2);
        auto added = since(mark);
        if (c.want.empty()) {
            EXPECT_TRUE(added.empty());
        } else {
            ASSERT_EQ(added.size(), 1u);
            expect_points(added[0], c.want);
        }
    }
    // A curve that goes out and comes back gives two pieces.
    std::size_t mark = hl::display_list().size();
    const double x[3] = {2, 5, 8};
    const double y[3] = {5, 20, 5};
    plotkit::curve(x, y, 3);
    auto added = since(mark);
    ASSERT_EQ(added.size(), 2u);
    // (2,5)-(5,20) leaves the top y = 10 at x = 3; (5,20)-(8,5) comes back at x = 7.
    expect_points(added[0], {{900, 1000}, {1100, 500}});
    // The return point (7, 10) maps to 1900, 500 and the last point (8, 5) to 2100, 1000.
    expect_points(added[1], {{1900, 500}, {2100, 1000}});
    // Filled areas are cut at the frame.
    mark = hl::display_list().size();
    // The square runs from 8 to 12 on both axes, so the part within the limits is 8 to 10: page x
    // 2100..2500 and y 500..700. Checking bounds alone leaves the order and number of the cut
    // polygon's corners open.
    const double fx[4] = {8, 12, 12, 8};
    const double fy[4] = {8, 8, 12, 12};
    plotkit::rlarea(fx, fy, 4);
    added = since(mark);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].kind, Kind::Filled);
    for (const auto& p : added[0].points) {
        EXPECT_GE(p.x, 2100 - 1e-9);
        EXPECT_LE(p.x, 2500 + 1e-9);
        EXPECT_GE(p.y, 500 - 1e-9);
        EXPECT_LE(p.y, 700 + 1e-9);
    }
}

TEST_F(AxesTest, NonFiniteValuesBreakACurve) {
    plotkit::graf(0, 10, 0, 2, 0, 10, 0, 2);
    std::size_t mark = hl::display_list().size();
    // The NaN in y at index 2 and the infinity in x at index 6 each end a piece, which leaves
    // indices 0..1, 3..5 and the single point 7.
    const double x[8] = {1, 2, 3, 4, 5, 6, inf, 8};
    const double y[8] = {1, 1, nan, 1, 1, 1, 1, 1};
    plotkit::curve(x, y, 8);
    auto added = since(mark);
    ASSERT_EQ(added.size(), 2u);  // the lone point 8 before nothing draws nothing
    expect_points(added[0], {{700, 1400}, {900, 1400}});
    expect_points(added[1], {{1300, 1400}, {1500, 1400}, {1700, 1400}});
    mark = hl::display_list().size();
    // Counts of zero or less must return without adding a primitive.
    plotkit::curve(x, y, 0);
    plotkit::curve(x, y, -3);
    plotkit::rlarea(x, y, 0);
    EXPECT_EQ(hl::display_list().size(), mark);
}

TEST_F(AxesTest, FillPatternZeroDrawsAnOutlineOnly) {
    plotkit::graf(0, 10, 0, 2, 0, 10, 0, 2);
    const double x[4] = {2, 4, 4, 2};
    const double y[4] = {2, 2, 4, 4};
    std::size_t mark = hl::display_list().size();
    // Pattern 0 gives a closed outline and 16 a filled area from the same corners. The pattern
    // stays in force until the next shdpat call.
    plotkit::shdpat(0);
    plotkit::rlarea(x, y, 4);
    plotkit::shdpat(16);
    plotkit::rlarea(x, y, 4);
    auto added = since(mark);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].kind, Kind::Outline);
    expect_points(added[0], {{900, 1300}, {1300, 1300}, {1300, 1100}, {900, 1100}});
    EXPECT_EQ(added[1].kind, Kind::Filled);
    // An outline that leaves the frame is cut into lines, never drawn along the frame.
    mark = hl::display_list().size();
    plotkit::shdpat(0);
    const double ox[4] = {8, 12, 12, 8};
    plotkit::rlarea(ox, y, 4);
    for (const auto& p : since(mark)) {
        EXPECT_EQ(p.kind, Kind::Polyline);
        for (const auto& q : p.points) EXPECT_LE(q.x, 2500 + 1e-9);
    }
    // And on the image: the inside of the outline stays background.
    hl::clear_display_list();
    plotkit::setclr(14);
    // At half a pixel per page unit, a width of 10 covers about five pixels, so the pixel at the
    // left edge x = 900 lies fully inside the line. The centre (1100, 1200) is far from all four
    // sides.
    plotkit::linwid(10);
    plotkit::rlarea(x, y, 4);
    auto centre = hl::page_to_pixel(1100, 1200);
    EXPECT_EQ(hl::pixel(static_cast<int>(centre.x), static_cast<int>(centre.y)), (hl::Rgb{0, 0, 0}));
    auto edge = hl::page_to_pixel(900, 1200);
    EXPECT_EQ(hl::pixel(static_cast<int>(edge.x), static_cast<int>(edge.y)).r, 255);
}

TEST_F(AxesTest, ShdcrvFillsBetweenCurveOneForwardAndCurveTwoBack) {
    plotkit::graf(0, 10, 0, 2, 0, 10, 0, 2);
    const double x[3] = {1, 2, 3};
    const double lo[3] = {1, 1, 1};
    const double hi[3] = {2, 3, 2};
    std::size_t mark = hl::display_list().size();
    // The polygon follows the first curve from x = 1 to 3 and then the second from x = 3 back to
    // 1. Running both forwards would make the sides cross.
    plotkit::shdcrv(x, lo, 3, x, hi, 3);
    auto added = since(mark);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].kind, Kind::Filled);
    expect_points(added[0], {{700, 1400}, {900, 1400}, {1100, 1400}, {1100, 1300}, {900, 1200}, {700, 1300}});
    // Either count at or below zero draws nothing.
    mark = hl::display_list().size();
    plotkit::shdcrv(x, lo, 0, x, hi, 3);
    plotkit::shdcrv(x, lo, 3, x, hi, 0);
    plotkit::shdcrv(x, lo, -1, x, hi, 3);
    EXPECT_EQ(hl::display_list().size(), mark);
}

// One X axis from a to e, with labels counted from origin in steps of step. The texts in want are
// in drawing order, from left to right.
struct LabelCase {
    int digits;
    double a, e, origin, step;
    std::vector<std::string> want;
};

TEST_F(AxesTest, LabelTextsFollowLabdig) {
    // With -2, the default, the decimals follow the step: 0.25 gives two, 0.5 one, 10 none and 1/3
    // four. With -1 labels are rounded to whole numbers, 0 also leaves a trailing point, and a
    // positive value fixes the number of decimals. The end label 0.3 needs a tolerance because 3 *
    // 0.1 is slightly above 0.3 in floating point.
    const LabelCase cases[] = {
        {-2, 0, 1, 0, 0.25, {"0.00", "0.25", "0.50", "0.75", "1.00"}},
        {-2, 0, 1, 0, 0.5, {"0.0", "0.5", "1.0"}},
        {-2, 0, 30, 0, 10, {"0", "10", "20", "30"}},
        {-2, 0, 0.3, 0, 0.1, {"0.0", "0.1", "0.2", "0.3"}},  // end label within tolerance
        {-2, 0, 1, 0, 1.0 / 3, {"0.0000", "0.3333", "0.6667", "1.0000"}},
        {-2, -1, 1, -1, 1, {"-1", "0", "1"}},
        {-1, 0, 1, 0, 0.25, {"0", "0", "1", "1", "1"}},  // halves away from zero
        {-1, -2, 0, -2, 0.5, {"-2", "-2", "-1", "-1", "0"}},
        {1, 0, 1, 0, 0.25, {"0.0", "0.3", "0.5", "0.8", "1.0"}},
        {3, 1900, 2000, 1900, 50, {"1900.000", "1950.000", "2000.000"}},
        {-2, 0, 10, 3, 3, {"3", "6", "9"}},  // labels start at the origin
        {-2, 0, 10, -5, 3, {"1", "4", "7", "10"}},  // an origin below the axis
        {0, 0, 24, 12, 12, {"12.", "24."}},  // no decimals, but the point
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "labdig " << c.digits << " step " << c.step);
        hl::clear_display_list();
        plotkit::labdig(c.digits, "X");
        // Without Y labels, and with no titles set, the text primitives are exactly the X labels.
        plotkit::labels("NONE", "Y");
        plotkit::graf(c.a, c.e, c.origin, c.step, 0, 1, 0, 1);
        auto texts = of_kind(Kind::Text);
        ASSERT_EQ(texts.size(), c.want.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.want[i]);
            // The 2 fits the one case whose origin lies below the axis: -5 and -2 are skipped, so
            // the first label is -5 + 2 * 3 = 1, at x = 500 + 1 / 10 * 2000 = 700.
            double v = c.origin + static_cast<double>(i + (c.origin < c.a ? 2 : 0)) * c.step;
            EXPECT_NEAR(texts[i].points[0].x, 500 + (v - c.a) / (c.e - c.a) * 2000, 1e-6);
            EXPECT_EQ(texts[i].halign, plotkit::HAlign::Centre);
            EXPECT_EQ(texts[i].valign, plotkit::VAlign::Top);
            EXPECT_GT(texts[i].points[0].y, 1500 + 20);  // below the ticks
            EXPECT_EQ(texts[i].height, 30);
        }
        plotkit::endgrf();
    }
}

TEST_F(AxesTest, YLabelsAreRightAlignedLeftOfTheAxis) {
    plotkit::labels("NONE", "X");
    // Ticks turned inwards leave the space left of the axis free, so the labels can sit within 50
    // units of it.
    plotkit::ticpos("REVERS", "XY");
    plotkit::graf(0, 10, 0, 5, 0, 100, 0, 50);
    auto texts = of_kind(Kind::Text);
    ASSERT_EQ(texts.size(), 3u);
    const double ys[3] = {1500, 1000, 500};
    const char* want[3] = {"0", "50", "100"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i].text, want[i]);
        EXPECT_EQ(texts[i].halign, plotkit::HAlign::Right);
        EXPECT_EQ(texts[i].valign, plotkit::VAlign::Centre);
        EXPECT_NEAR(texts[i].points[0].y, ys[i], 1e-9);
        EXPECT_LT(texts[i].points[0].x, 500);
        EXPECT_GT(texts[i].points[0].x, 450);  // ticks inside: close to the axis
    }
}

TEST_F(AxesTest, TicksDivideEachStepOnAllFourSides) {
    plotkit::labels("NONE", "XY");
    // The count is the number of intervals per label step, so 2 puts ticks 5 / 2 = 2.5 apart, and
    // 0 turns them off.
    plotkit::ticks(2, "X");
    plotkit::ticks(0, "Y");
    plotkit::graf(0, 10, 0, 5, 0, 10, 0, 5);
    auto lines = of_kind(Kind::Polyline);
    // X ticks at 0, 2.5, 5, 7.5, 10, bottom and top: 10 lines, none on Y.
    ASSERT_EQ(lines.size(), 10u);
    // Ticks come in pairs, bottom and then top, for each position from left to right.
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        const auto& bottom = lines[i];
        const auto& top = lines[i + 1];
        double x = 500 + static_cast<double>(i / 2) * 500;
        // Even positions carry a label and have ticks of length 20; those between have length 12.
        // For i = 2 the position is 1, so x is 1000 and the length 12.
        double len = (i / 2) % 2 == 0 ? 20 : 12;
        expect_points(bottom, {{x, 1500}, {x, 1500 + len}});  // outside by default
        expect_points(top, {{x, 500}, {x, 500 - len}});
    }
    hl::clear_display_list();
    plotkit::ticks(1, "XY");
    plotkit::ticpos("REVERS", "Y");
    plotkit::graf(0, 10, 0, 5, 0, 10, 0, 10);
    lines = of_kind(Kind::Polyline);
    // X has ticks at 0, 5 and 10 and Y at 0 and 10, each on two sides. X is drawn first, so the Y
    // ticks begin at index 6.
    ASSERT_EQ(lines.size(), 6u + 4u);
    // Y ticks inside: the left one points right, the right one left.
    expect_points(lines[6], {{500, 1500}, {520, 1500}});
    expect_points(lines[7], {{2500, 1500}, {2480, 1500}});
}

TEST_F(AxesTest, AxisTitlesAndFrame) {
    plotkit::hname(40);
    plotkit::name("Year", "X");
    // The trailing blanks must be dropped, or the search for "Index" below finds no title.
    plotkit::name("Index   ", "Y");
    plotkit::setclr(3);
    plotkit::graf(0, 10, 0, 5, 0, 10, 0, 5);
    // A reference to the live list: xt and yt point into it and hold only until it is cleared
    // further down.
    const auto& list = hl::display_list();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].kind, Kind::Outline);
    expect_points(list[0], {{500, 1500}, {2500, 1500}, {2500, 500}, {500, 500}});
    EXPECT_EQ(list[0].colour, 3);
    EXPECT_EQ(list[0].width, 1);
    const Primitive* xt = nullptr;
    const Primitive* yt = nullptr;
    // Y grows downwards, so the lowest label edge is the largest top plus height. Y labels extend
    // left from their anchor, and 20 units stand in for the least width of their text.
    double lowest_label = 0, leftmost_label = 1e9;
    for (const auto& p : list) {
        if (p.kind != Kind::Text) continue;
        if (p.text == "Year") xt = &p;
        else if (p.text == "Index") yt = &p;
        else if (p.halign == plotkit::HAlign::Centre) lowest_label = std::max(lowest_label, p.points[0].y + p.height);
        else leftmost_label = std::min(leftmost_label, p.points[0].x - 20);
    }
    ASSERT_NE(xt, nullptr);
    ASSERT_NE(yt, nullptr);
    EXPECT_EQ(xt->height, 40);
    EXPECT_NEAR(xt->points[0].x, 1500, 1e-9);
    EXPECT_GT(xt->points[0].y, lowest_label);
    EXPECT_EQ(yt->angle, 90.0);
    EXPECT_NEAR(yt->points[0].y, 1000, 1e-9);
    // Turned by 90 degrees, the title takes up its height along x, so that is added before
    // comparing with the labels.
    EXPECT_LT(yt->points[0].x + yt->height, leftmost_label);
    // Empty titles draw nothing.
    hl::clear_display_list();
    plotkit::name("", "XY");
    plotkit::labels("NONE", "XY");
    plotkit::graf(0, 10, 0, 5, 0, 10, 0, 5);
    EXPECT_TRUE(of_kind(Kind::Text).empty());
}

TEST_F(AxesTest, GridLinesAtEveryLabelPosition) {
    plotkit::graf(0, 10, 0, 5, 0, 10, 0, 10);
    std::size_t mark = hl::display_list().size();
    plotkit::setclr(8);
    // The arguments count grid lines per label step, X first. X gets lines at 0, 5 and 10; Y, with
    // its step of 10 halved, also gets 0, 5 and 10, so index 4 is y = 5 at page y 1000.
    plotkit::grid(1, 2);
    auto added = since(mark);
    ASSERT_EQ(added.size(), 3u + 3u);
    expect_points(added[1], {{1500, 500}, {1500, 1500}});
    expect_points(added[4], {{500, 1000}, {2500, 1000}});
    EXPECT_EQ(added[4].colour, 8);
}

TEST_F(AxesTest, DegenerateAxesDrawTheFrameAndNothingElse) {
    // Each row holds graf's eight arguments in order, with both axes unusable in the same way
    // except in the mixed non-finite rows.
    const double cases[][8] = {
        {5, 5, 0, 1, 5, 5, 0, 1},       // xa = xe, ya = ye
        {10, 0, 0, 1, 10, 0, 0, 1},     // reversed limits
        {0, 10, 0, 0, 0, 10, 0, 0},     // zero steps
        {0, 10, 0, -1, 0, 10, 0, -2},   // negative steps
        {nan, 10, 0, 1, 0, inf, 0, 1},  // non-finite limits
        {0, 10, 0, nan, 0, 10, 0, inf},
    };
    // Titles are set so that the single primitive expected below also proves that they are left
    // out.
    plotkit::name("X title", "X");
    plotkit::name("Y title", "Y");
    for (const auto& c : cases) {
        hl::clear_display_list();
        plotkit::graf(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        plotkit::grid(1, 1);
        const auto& list = hl::display_list();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].kind, Kind::Outline);
        plotkit::endgrf();
    }
    // Huge label counts stop at 100 labels per axis.
    hl::clear_display_list();
    plotkit::name("", "XY");
    plotkit::labels("NONE", "Y");
    plotkit::ticks(0, "XY");
    // A step of 1e-12 over 0..1 asks for about 10^12 labels. Y labels, titles and ticks are off,
    // so the texts counted are X labels alone.
    plotkit::graf(0, 1, 0, 1e-12, 0, 1, 0, 1);
    EXPECT_EQ(of_kind(Kind::Text).size(), 100u);
}

TEST_F(AxesTest, UserRoutinesOutsideAnAxisSystemDrawNothing) {
    const double x[2] = {1, 2};
    plotkit::curve(x, x, 2);
    plotkit::graf(0, 10, 0, 5, 0, 10, 0, 5);
    plotkit::endgrf();
    // Taken after endgrf, because graf itself has drawn the frame, ticks and labels.
    std::size_t mark = hl::display_list().size();
    plotkit::curve(x, x, 2);
    plotkit::rline(1, 1, 2, 2);
    plotkit::rlarea(x, x, 2);
    EXPECT_EQ(hl::display_list().size(), mark);
}

TEST_F(AxesTest, KeywordsMatchOnTheirFirstFourCharactersInAnyCase) {
    plotkit::axsscl("log", "y");
    plotkit::labels("None", "x");
    plotkit::ticpos("reversed", "Xy");
    // A copy, so later calls do not change it; the checks further down ask for the settings again.
    auto s = hl::settings();
    EXPECT_TRUE(s.y.log);
    EXPECT_FALSE(s.x.log);
    EXPECT_FALSE(s.x.labels);
    EXPECT_TRUE(s.y.labels);
    EXPECT_TRUE(s.x.ticks_inside && s.y.ticks_inside);
    plotkit::axsscl("LOGARITHMIC", "Y");  // "LOGA" is not "LOG": kept
    // A shorter word is no abbreviation: "LO" matches nothing, so the axis stays logarithmic.
    plotkit::axsscl("Lo", "Y");
    EXPECT_TRUE(hl::settings().y.log);
    plotkit::axsscl("lin", "Y");
    EXPECT_FALSE(hl::settings().y.log);
    // "DA3P" and "DA4L" are told apart by their fourth character, so "DA4" alone matches neither,
    // while "Da4Landscape" is cut to "DA4L" and gives height 2100.
    plotkit::setpag("da3p");
    EXPECT_EQ(hl::settings().page_h, 4200);
    plotkit::setpag("DA4");  // no page of that name: kept
    EXPECT_EQ(hl::settings().page_h, 4200);
    plotkit::setpag("Da4Landscape");
    EXPECT_EQ(hl::settings().page_h, 2100);
    plotkit::scrmod("Reverse");
    EXPECT_TRUE(hl::settings().light);
    plotkit::metafl("eps");
    plotkit::disini();
    EXPECT_EQ(hl::settings().device, "eps");
    // Turned off before disfin ends the EPS page, since this fixture does not move into a folder
    // of its own.
    hl::write_eps(false);
    plotkit::disfin();
    plotkit::metafl("xwindow");  // the program window (here the headless device)
    plotkit::disini();
    EXPECT_EQ(hl::settings().device, "screen");
}

TEST_F(AxesTest, SettingsPersistUntilDisini) {
    plotkit::labdig(-1, "X");
    plotkit::ticks(10, "X");
    plotkit::ticpos("REVERS", "XY");
    plotkit::axsscl("LOG", "Y");
    auto s = hl::settings();
    EXPECT_EQ(s.x.digits, -1);
    // The call named X alone, so Y keeps the default of -2.
    EXPECT_EQ(s.y.digits, -2);
    EXPECT_EQ(s.x.ticks, 10);
    EXPECT_TRUE(s.x.ticks_inside && s.y.ticks_inside);
    EXPECT_TRUE(s.y.log);
    EXPECT_FALSE(s.x.log);
    plotkit::disini();
    // The earlier copy still holds the old values and has to be fetched again after disini.
    s = hl::settings();
    EXPECT_EQ(s.x.digits, -2);
    EXPECT_FALSE(s.y.log);
    EXPECT_FALSE(s.x.ticks_inside);
}

}  // namespace
