// Entry 63 ("(63) 2RC3 U Curves") in the real program under Xvfb: a click in the
// menu computes and draws the panel, "Continue" returns to the menu, "Save this
// plot" writes "rcs/rcs063.eps" on an A3 portrait page that Ghostscript renders.
// Without the data set the program shows the reader's message and ends after the
// click. Set FIG_E2E_SERIES to run the same road on a larger generated data set
// (the time from the click to the drawn panel is printed, never asserted).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/common/program_e2e.h"

namespace {

using namespace teste2e;

using Entry63Test = FigureE2ETest;

TEST_F(Entry63Test, ClickDrawsThePanelAndSaveWritesAnA3PortraitEps) {
    figtest::TreeSet t;
    if (const char* n = std::getenv("FIG_E2E_SERIES")) {
        t.series = std::atoi(n);
        t.min_rings = 100;
        t.max_rings = 350;
    }
    const long rings = figtest::write_tree_set(folders_->data / "yml-all.raw", t);

    start_menu();
    if (IsSkipped() || HasFatalFailure()) return;

    const auto clicked = Clock::now();
    click_entry(63);
    auto four_curves = [&](const testx::Shot& sh, const PageMap& m) {
        return count_pixels(sh, m, 200, 200, 2200, 1000, light_red) > 50 &&
               count_pixels(sh, m, 200, 200, 2200, 1000, light_cyan) > 50 &&
               count_pixels(sh, m, 200, 200, 2200, 1000, light_blue) > 50;
    };
    testx::Shot s = wait_screen(four_curves, 600000);
    const double seconds = std::chrono::duration<double>(Clock::now() - clicked).count();
    std::printf("entry 63 on %d series (%ld rings): click to drawn panel %.2f s\n", t.series, rings, seconds);
    if (std::getenv("FIG_E2E_KEEP") != nullptr) s.save_ppm((root_ / "entry63.ppm").string());
    ASSERT_TRUE(four_curves(s, m_));
    // The legends above the panel, each in its curve's colour (y = grt - 40 = 160).
    EXPECT_GT(count_pixels(s, m_, 250, 150, 450, 195, light_red), 10);
    EXPECT_GT(count_pixels(s, m_, 750, 150, 950, 195, light_cyan), 10);
    EXPECT_GT(count_pixels(s, m_, 1250, 150, 1450, 195, light_blue), 10);
    EXPECT_GT(count_pixels(s, m_, 1750, 150, 1950, 195, dark), 10);
    // The dashed normal curve lies inside the panel, black like the frame.
    EXPECT_GT(count_pixels(s, m_, 210, 210, 2190, 990, dark), 100);

    const std::string col = figtest::read_whole(folders_->work / "R2fig3.col");
    EXPECT_EQ(std::count(col.begin(), col.end(), '\n'), 1005);

    click_page(2800, 52);  // "Continue"
    s = wait_screen([](const testx::Shot& sh, const PageMap& m) {
        return menu_shown(sh, m) && count_pixels(sh, m, 200, 200, 2200, 1000, light_cyan) < 20;
    }, 20000);
    ASSERT_TRUE(menu_shown(s, m_));

    click_entry(2);  // "Save this plot"
    const fs::path eps = folders_->work / "rcs" / "rcs063.eps";
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!fs::exists(eps) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(eps));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    click_page(2800, 52);  // "Continue" after the save
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s = wait_screen(menu_shown, 20000);
    click_entry(1);  // "Exit RCS menu"
    EXPECT_EQ(prog_->wait_exit(30000), 0);

    const std::string ps = figtest::read_whole(eps);
    EXPECT_NE(ps.find("%%BoundingBox: 0 0 842 1191"), std::string::npos);
    // Rendered at 72 dpi (one pixel a point) the A3 portrait page is 842 x 1191
    // pixels, and the panel's curves appear in their colours.
    const fs::path ppm = root_ / "rcs063.ppm";
    const testx::RunResult gs = testx::run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=ppmraw",
                                            "-r72", "-o", ppm.string(), eps.string()});
    EXPECT_EQ(gs.status, 0);
    const testx::Shot page = read_ppm(ppm);
    EXPECT_EQ(page.width, 842);
    EXPECT_EQ(page.height, 1191);
    PageMap a3;
    a3.scale = 842.0 / 2970.0;
    EXPECT_GT(count_pixels(page, a3, 200, 200, 2200, 1000, light_red), 20);
    EXPECT_GT(count_pixels(page, a3, 200, 200, 2200, 1000, light_cyan), 20);
    EXPECT_GT(count_pixels(page, a3, 200, 200, 2200, 1000, light_blue), 20);
    EXPECT_EQ(count_pixels(page, a3, 200, 1100, 2200, 4100, dark), 0);  // nothing below the panel
}

TEST_F(Entry63Test, WithoutTheDataSetTheReaderSaysSoAndTheProgramEndsAfterTheClick) {
    start_menu();
    if (IsSkipped() || HasFatalFailure()) return;

    click_entry(63);
    // The message line at (310, 1560) on the page the dispatcher cleared.
    auto message = [](const testx::Shot& sh, const PageMap& m) {
        return count_pixels(sh, m, 310, 1560, 2100, 1600, dark) > 30 && !menu_shown(sh, m);
    };
    const testx::Shot s = wait_screen(message, 20000);
    EXPECT_TRUE(message(s, m_));
    EXPECT_TRUE(prog_->running());
    click_page(1000, 1000);
    EXPECT_EQ(prog_->wait_exit(20000), 1);
    EXPECT_FALSE(fs::exists(folders_->work / "R2fig3.col"));
}

}  // namespace
