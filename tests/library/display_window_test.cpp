// The detrending display after a real standardisation, in the kit's own window under
// a private X server, and its EPS copy rendered by Ghostscript.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/xvfb.h"
#include "engine/detdata.h"
#include "engine/pipeline.h"
#include "engine/ring_input.h"
#include "figures/tucson_fixture.h"
#include "library/curve_displays.h"
#include "plotkit/devices.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"

namespace fs = std::filesystem;
using detdata::dd;

namespace {

// Colours of the VGA table on the light screen.
constexpr testx::Rgb red{170, 0, 0};
constexpr testx::Rgb blue{0, 0, 170};
constexpr testx::Rgb green{0, 170, 0};
constexpr testx::Rgb magenta{170, 0, 170};

// Pixels of a colour within rows y0..y1 of an image read through `at`.
template <class Image>
int count_colour(const Image& img, int width, int y0, int y1, testx::Rgb c) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < width; ++x)
            if (img.at(x, y) == c) ++n;
    return n;
}

struct Png {
    cairo_surface_t* s = nullptr;
    explicit Png(const fs::path& p) { s = cairo_image_surface_create_from_png(p.c_str()); }
    ~Png() { cairo_surface_destroy(s); }
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s); }
    int height() const { return cairo_image_surface_get_height(s); }
    testx::Rgb at(int x, int y) const {
        const unsigned char* d = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
        return {d[2], d[1], d[0]};
    }
};

class DisplayWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        detdata::reset_store();
        plotkit::headless::reset();
        old_ = fs::current_path();
        dir_ = figtest::make_temp_folder("detwin");
        ASSERT_FALSE(dir_.empty());
        fs::current_path(dir_);

        figtest::TreeSet set;
        set.series = 40;
        set.min_rings = 80;
        set.max_rings = 200;
        set.last_spread = 120;
        figtest::write_tree_set("trees.raw", set);
        dd.nc = 0;
        stand::read_rft("trees.raw");
        shell::det_default();
        dd.idt = -2;
        dd.cf = 1;
        dd.cnam(1) = "Generated trees";
        stand::detrend();
        // The windows span the data, as after a standardisation from the menu.
        dd.rdfy = dd.sfy(12);
        dd.rdly = dd.sly(12);
        dd.cdfy = dd.xfy;
        dd.cdly = dd.xly;
        // Mean curve red, smoothed curve blue, chronology green (wide, so that its
        // close smoothed line in magenta does not hide it); bands and count areas on.
        const struct {
            int k, width, colour;
        } styles[] = {{2, 3, 4}, {3, 3, 1}, {4, 3, 8}, {5, 3, 7}, {6, 1, 0}, {7, 9, 2}, {8, 3, 8}, {9, 1, 0}, {10, 3, 5}};
        for (const auto& s : styles)
            dd.lins(s.k) = {1, s.width, 0, s.colour, rcs::Text<30>("Curve " + std::to_string(s.k))};
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
        plotkit::headless::reset();
        detdata::reset_store();
    }
    fs::path old_, dir_;
};

TEST_F(DisplayWindowTest, TheWindowShowsBothPanelsInk) {
    testx::Xvfb server(1600, 1200);
    if (!server.ok()) GTEST_SKIP() << server.error();
    ASSERT_GT(dd.sly(12), dd.sfy(12));
    plotkit::window(0, 0, 1280, 905);
    plotkit::metafl("XWIN");
    plotkit::scrmod("REVERS");
    plotkit::disini();
    plotkit::setvlt("VGA");
    library::plot_det();
    plotkit::sendbf();
    auto id = testx::find_window("^quendary$", 10000);
    ASSERT_TRUE(id);
    // Page y 250..900 is the regional panel, 1100..1750 the chronology, at a scale
    // of 905 / 2100 pixels per unit.
    const double s = 905.0 / 2100.0;
    const int up0 = static_cast<int>(250 * s), up1 = static_cast<int>(900 * s);
    const int lo0 = static_cast<int>(1100 * s), lo1 = static_cast<int>(1750 * s);
    testx::Shot shot = testx::wait_for_screen(*id, [&](const testx::Shot& sh) {
        return count_colour(sh, sh.width, up0, up1, red) > 50;
    });
    ASSERT_TRUE(shot.ok());
    EXPECT_GT(count_colour(shot, shot.width, up0, up1, red), 50);
    EXPECT_GT(count_colour(shot, shot.width, up0, up1, blue), 50);
    EXPECT_GT(count_colour(shot, shot.width, lo0, lo1, green), 50);
    EXPECT_GT(count_colour(shot, shot.width, lo0, lo1, magenta), 50);
    // Each curve stays in its own panel.
    EXPECT_EQ(count_colour(shot, shot.width, lo0, lo1, red), 0);
    EXPECT_EQ(count_colour(shot, shot.width, up0, up1, green), 0);
    if (const char* keep = std::getenv("RCS_KEEP_SHOT")) shot.save_ppm(keep);
    plotkit::detail::window_close();
}

TEST_F(DisplayWindowTest, TheEpsCopyRendersWithBothPanelsAndItsTitle) {
    plotkit::headless::use(1280, 905);
    plotkit::disini();
    library::plot_ps(1);
    ASSERT_TRUE(fs::exists("detrend.eps"));
    const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -dEPSCrop -sOutputFile=detrend.png "
                            "detrend.eps 2>gs.err";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << figtest::read_whole("gs.err");
    EXPECT_EQ(figtest::read_whole("gs.err"), "");
    Png png("detrend.png");
    ASSERT_TRUE(png.ok());
    ASSERT_EQ(png.width(), 842);
    ASSERT_EQ(png.height(), 595);
    // 72 / 254 points per page unit.
    const double s = 72.0 / 254.0;
    const int up0 = static_cast<int>(250 * s), up1 = static_cast<int>(900 * s);
    const int lo0 = static_cast<int>(1100 * s), lo1 = static_cast<int>(1750 * s);
    EXPECT_GT(count_colour(png, png.width(), up0, up1, red), 50);
    EXPECT_GT(count_colour(png, png.width(), up0, up1, blue), 50);
    EXPECT_GT(count_colour(png, png.width(), lo0, lo1, green), 50);
    EXPECT_EQ(count_colour(png, png.width(), lo0, lo1, red), 0);
    EXPECT_NE(figtest::read_whole("detrend.eps").find("Generated trees"), std::string::npos);
    if (const char* keep = std::getenv("RCS_KEEP_PNG")) fs::copy_file("detrend.png", keep, fs::copy_options::overwrite_existing);
}

}  // namespace
