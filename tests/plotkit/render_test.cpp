// Rendering on the headless device: colours, line widths and types, text, sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace hl = plotkit::headless;

namespace {

// Draws with plotkit and reads back pixels of the headless image to check colours, widths, dashes,
// text and page placement. At 1485 by 1050 pixels the 2970 by 2100 page fits exactly, so a page
// coordinate is halved to give its pixel. Some tests use at_page for this conversion, while others
// give the halved pixel numbers directly. The display list is consulted where the number or
// content of primitives matters.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        hl::reset();
        hl::use(1485, 1050);  // half a pixel per page unit, no letterbox
    }
    void TearDown() override { hl::reset(); }

    static void box(int x0, int y0, int x1, int y1) {
        const int xs[4] = {x0, x1, x1, x0};
        const int ys[4] = {y0, y0, y1, y1};
        plotkit::areaf(xs, ys, 4);
    }
    static hl::Rgb at_page(double x, double y) {
        auto p = hl::page_to_pixel(x, y);
        // Rounds down, so a position just left of or above the image gives -1 and not pixel 0, as
        // a plain cast would.
        return hl::pixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    }
    // Sum of the red channel over column x_px, rows y0..y1 (white lines on black).
    static int ink(int x_px, int y0, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y) n += hl::pixel(x_px, y).r;
        return n;
    }
};

TEST_F(RenderTest, VgaColoursOnTheLightScreen) {
    plotkit::scrmod("REVERS");
    plotkit::disini();
    plotkit::setvlt("VGA");
    struct Case {
        int index;
        hl::Rgb rgb;
    };
    // On the light screen 0 is white and 15 black. Indices wrap at 16, so 20 gives colour 4 and -1
    // gives colour 15.
    const Case cases[] = {
        {0, {255, 255, 255}}, {7, {170, 170, 170}}, {14, {255, 255, 85}}, {15, {0, 0, 0}},
        {1, {0, 0, 170}},     {6, {170, 85, 0}},    {16 + 4, {170, 0, 0}}, {-1, {0, 0, 0}},
    };
    int x = 100;
    for (const Case& c : cases) {
        plotkit::setclr(c.index);
        box(x, 200, x + 200, 400);
        EXPECT_EQ(at_page(x + 100, 300), c.rgb) << "colour " << c.index;
        // Boxes are 200 wide and 300 apart, so none covers another and the eighth ends at 2400,
        // still on the page.
        x += 300;
    }
    EXPECT_EQ(at_page(50, 50), (hl::Rgb{255, 255, 255}));  // white background
    // The light screen stays for later pages.
    plotkit::disfin();
    // A new disini restores other settings but must keep the light screen.
    plotkit::disini();
    EXPECT_EQ(at_page(50, 50), (hl::Rgb{255, 255, 255}));
}

TEST_F(RenderTest, DarkScreenByDefault) {
    plotkit::disini();
    plotkit::setclr(15);
    box(100, 100, 500, 500);
    // Colour 0 equals the dark background, so this box must not show.
    plotkit::setclr(0);
    box(600, 100, 900, 500);
    EXPECT_EQ(at_page(300, 300), (hl::Rgb{255, 255, 255}));
    EXPECT_EQ(at_page(700, 300), (hl::Rgb{0, 0, 0}));
    EXPECT_EQ(at_page(1500, 1500), (hl::Rgb{0, 0, 0}));
    // erase clears the page to the background.
    plotkit::erase();
    EXPECT_EQ(at_page(300, 300), (hl::Rgb{0, 0, 0}));
}

TEST_F(RenderTest, AreafFillsEvenOdd) {
    plotkit::disini();
    plotkit::setclr(15);
    // A self-overlapping outline: a square traced twice leaves its inside empty.
    const int xs[8] = {100, 900, 900, 100, 300, 700, 700, 300};
    // Both squares run in the same direction. Under the even-odd rule the point (500, 500),
    // enclosed twice, counts as outside, whereas a nonzero winding rule would fill it.
    const int ys[8] = {100, 100, 900, 900, 300, 300, 700, 700};
    plotkit::areaf(xs, ys, 8);
    EXPECT_EQ(at_page(500, 200), (hl::Rgb{255, 255, 255}));
    EXPECT_EQ(at_page(500, 500), (hl::Rgb{0, 0, 0}));
    plotkit::areaf(xs, ys, 2);  // fewer than 3 corners: nothing
    EXPECT_EQ(hl::display_list().size(), 1u);
}

TEST_F(RenderTest, WiderLinesAreVisiblyThicker) {
    plotkit::disini();
    plotkit::setclr(15);
    plotkit::linwid(1);
    plotkit::line(100, 400, 2000, 400);
    plotkit::linwid(4);
    plotkit::line(100, 800, 2000, 800);
    // Page y 400 and 800 are rows 200 and 400, so each sum spans 20 rows either side of its line.
    // A width of 4 units is two pixels, about 2 * 255; the limit of 250 per pixel leaves room for
    // rounding.
    int thin = ink(500, 180, 220);
    int thick = ink(500, 380, 420);
    EXPECT_GE(thin, 250);  // at least one pixel
    EXPECT_GE(thick, 2 * 250);
}

TEST_F(RenderTest, DashedLinesLeaveGaps) {
    plotkit::disini();
    plotkit::setclr(15);
    plotkit::linwid(4);
    for (int type : {0, 2}) {
        hl::clear_display_list();
        plotkit::lintyp(type);
        plotkit::line(100, 400, 2100, 400);
        int dark = 0;
        // The line covers columns 50 to 1050, and the scan stays inside both ends so that black
        // pixels can come from gaps alone.
        for (int x = 60; x < 1040; ++x) dark += hl::pixel(x, 200) == hl::Rgb{0, 0, 0} ? 1 : 0;
        if (type == 0) EXPECT_EQ(dark, 0);
        else EXPECT_GT(dark, 100);
    }
}

TEST_F(RenderTest, EveryLineTypeFromOneToSevenHasGapsAndOthersAreSolid) {
    plotkit::disini();
    plotkit::setclr(15);
    plotkit::linwid(4);
    for (int type : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 99}) {
        SCOPED_TRACE(type);
        hl::clear_display_list();
        plotkit::lintyp(type);
        plotkit::line(100, 400, 2100, 400);
        int dark = 0;
        for (int x = 60; x < 1040; ++x) dark += hl::pixel(x, 200) == hl::Rgb{0, 0, 0} ? 1 : 0;
        // The limit is low enough for patterns with short gaps; numbers outside 1..7 fall back to
        // a solid line.
        if (type >= 1 && type <= 7) EXPECT_GT(dark, 50);
        else EXPECT_EQ(dark, 0);
    }
}

TEST_F(RenderTest, TextIsDrawnWithItsTopLeftAtThePosition) {
    plotkit::disini();
    plotkit::setclr(15);
    plotkit::height(100);
    // The trailing blanks are cut from the stored text, while the position stays the top left
    // corner.
    plotkit::messag("HHHH    ", 1000, 1000);
    ASSERT_EQ(hl::display_list().size(), 1u);
    EXPECT_EQ(hl::display_list()[0].text, "HHHH");
    // Capital letters fill 1000..1100 downwards; nothing above or left of the corner.
    int above = 0, inside = 0, left = 0;
    // Row 495 is five pixels above the text's top at 500, and row 525 crosses the middle of the
    // letters.
    for (int x = 500; x < 600; ++x) {
        above += hl::pixel(x, 495) == hl::Rgb{0, 0, 0} ? 0 : 1;
        inside += hl::pixel(x, 525) == hl::Rgb{0, 0, 0} ? 0 : 1;
    }
    for (int y = 500; y < 550; ++y) left += hl::pixel(497, y) == hl::Rgb{0, 0, 0} ? 0 : 1;
    EXPECT_EQ(above, 0);
    EXPECT_EQ(left, 0);
    EXPECT_GT(inside, 10);
    // Bottom of the capitals at 1100 page units = 550 pixels.
    int below = 0;
    for (int x = 500; x < 600; ++x) below += hl::pixel(x, 553) == hl::Rgb{0, 0, 0} ? 0 : 1;
    EXPECT_EQ(below, 0);
    plotkit::messag("     ", 10, 10);  // blanks draw nothing
    EXPECT_EQ(hl::display_list().size(), 1u);
}

TEST_F(RenderTest, Latin1TextIsShownAndDrawingGoesOn) {
    plotkit::disini();
    plotkit::setclr(15);
    plotkit::height(60);
    // The literals are split because "c" and "C" are hex digits and would otherwise become part of
    // the escape. The single bytes e4 and b0 are not valid UTF-8 in these places.
    plotkit::messag("Fl\xe4" "che 5\xb0" "C", 100, 100);  // a name from a Latin-1 data file
    plotkit::labels("NONE", "X");
    plotkit::name("Temperatur \xb0" "C", "Y");
    plotkit::axspos(800, 1500);
    plotkit::axslen(1000, 500);
    plotkit::graf(0, 1, 0, 1, 0, 1, 0, 1);
    plotkit::endgrf();
    // Drawn after the Latin-1 texts, so it would be missing if one of them had put a stop to later
    // drawing.
    box(2000, 1000, 2400, 1400);
    EXPECT_EQ(at_page(2200, 1200), (hl::Rgb{255, 255, 255}));
    int inked = 0;
    // Row 65 is page y 130, the middle of a text that reaches from 100 to 160.
    for (int x = 50; x < 300; ++x) inked += hl::pixel(x, 65).r > 128 ? 1 : 0;
    EXPECT_GT(inked, 10);
}

TEST_F(RenderTest, TextUsesTheDejaVuFaces) {
    EXPECT_EQ(hl::font_family(false), "DejaVu Sans");
    EXPECT_EQ(hl::font_family(true), "DejaVu Sans Mono");
    plotkit::disini();
    plotkit::psfont("Courier");
    plotkit::messag("a", 0, 0);
    plotkit::simplx();
    plotkit::messag("b", 0, 0);
    // Each text keeps the face in force when it was drawn, so the later simplx does not alter the
    // first one.
    EXPECT_TRUE(hl::display_list()[0].mono);
    EXPECT_FALSE(hl::display_list()[1].mono);
}

TEST_F(RenderTest, PageIsLetterboxedIntoTheImage) {
    hl::use(1000, 1000);
    plotkit::disini();
    // 1000 / 2970 pixels per unit; the page's 2100 units take 707 rows, centred.
    double s = 1000.0 / 2970.0;
    auto p = hl::page_to_pixel(0, 0);
    EXPECT_NEAR(p.x, 0, 1e-9);
    // The image's height would allow a larger scale, so the width decides. The page takes 707.1
    // rows, leaving a margin of about 146.5 above and below.
    EXPECT_NEAR(p.y, (1000 - 2100 * s) / 2, 1e-9);
    auto q = hl::page_to_pixel(2970, 2100);
    EXPECT_NEAR(q.x, 1000, 1e-9);
    EXPECT_NEAR(q.y, 1000 - (1000 - 2100 * s) / 2, 1e-9);
    // A3 portrait: the height decides.
    plotkit::setpag("DA3P");
    // The new page format is used once disini opens the next page.
    plotkit::disini();
    q = hl::page_to_pixel(2970, 4200);
    EXPECT_NEAR(q.y, 1000, 1e-9);
    // The scale is now 1000 / 4200, so the page is 707.1 pixels wide and, centred on 500, ends
    // near 853.6.
    EXPECT_NEAR(q.x, 500 + 2970 * (1000.0 / 4200) / 2, 1e-9);
}

TEST_F(RenderTest, AnySettingIsAcceptedWithoutACrash) {
    // None of these sizes is accepted, not even 199 by 905 with its usual height; all three fall
    // back to 1280 by 905.
    for (auto size : {std::pair{0, 0}, {100, 5000}, {199, 905}}) {
        hl::use(size.first, size.second);
        EXPECT_EQ(hl::image_width(), 1280);
        EXPECT_EQ(hl::image_height(), 905);
    }
    plotkit::window(0, 0, 0, 0);
    plotkit::disini();
    for (int c : {-1000, -17, -1, 0, 15, 16, 255, 100000}) {
        for (int w : {-5, 0, 1, 4, 1000, 1000000}) {
            for (int t : {-3, 0, 1, 3, 7, 8, 99}) {
                plotkit::setclr(c);
                plotkit::linwid(w);
                plotkit::lintyp(t);
                // Also passes negative and very large patterns, since t starts at -3.
                plotkit::shdpat(t * 1000L);
                plotkit::line(0, 0, 2970, 2100);
            }
        }
    }
    plotkit::height(-5);
    plotkit::messag("x", 10, 10);
    plotkit::height(1000000);
    plotkit::messag("x", 10, 10);
    // The distance between these ends does not fit in an int, so lengths and scaling must not be
    // worked out in int arithmetic.
    plotkit::line(-2147483647, 0, 2147483647, 2100);
    const int xs[3] = {-2147483647, 2147483647, 0};
    const int ys[3] = {-2147483647, 0, 2147483647};
    plotkit::areaf(xs, ys, 3);
    // The pixel values are dropped: it is enough that reading the image works after such input.
    // The largest position, 700, is inside the 1280 by 905 image.
    for (int i = 0; i < 8; ++i) (void)hl::pixel(i * 100, i * 100);
    // Despite its name, this is the path of the PNG file, not of a folder.
    auto dir = std::filesystem::temp_directory_path() / "plotkit_render_test.png";
    hl::save_png(dir.string());
    EXPECT_GT(std::filesystem::file_size(dir), 100u);
    std::filesystem::remove(dir);
}

}  // namespace
