// Entries 9 ("( 9) Fig6 KV Rand RCS") and 10 ("(10) Fig7 KV Rand CRN") in the real
// program under Xvfb, on a fresh working folder without any data set: clicks in the
// menu compute the artificial trees and draw the four panels, each entry writes its
// column file, and "Save this plot" writes an A4 landscape EPS page that Ghostscript
// renders, rewriting the column file on the way. FIG_E2E_KEEP keeps the folder with
// the screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/common/program_e2e.h"

namespace {

using namespace teste2e;

class Entries9And10Test : public FigureE2ETest {
protected:
    // Both curves (light blue simple, light red signal-free) in each of the four
    // panels, and the grey count area behind panels a and c.
    static bool four_panels(const testx::Shot& s, const PageMap& m) {
        for (int top : {140, 500, 920, 1280})
            if (count_pixels(s, m, 205, top + 5, 1995, top + 345, light_blue) < 40 ||
                count_pixels(s, m, 205, top + 5, 1995, top + 345, light_red) < 40)
                return false;
        return count_pixels(s, m, 205, 145, 1995, 485, grey) > 500 && count_pixels(s, m, 205, 925, 1995, 1265, grey) > 500;
    }
    void keep(const testx::Shot& s, const std::string& name) {
        if (std::getenv("FIG_E2E_KEEP") != nullptr) s.save_ppm((root_ / name).string());
    }
    // Saves the figure shown last and checks its A4 landscape page.
    void save_and_render(int entry) {
        click_entry(2);  // "Save this plot"
        char name[16];
        std::snprintf(name, sizeof name, "rcs0%02d", entry);  // the template "rcs/rcs0" and two digits
        const fs::path eps = folders_->work / "rcs" / (std::string(name) + ".eps");
        ASSERT_TRUE(wait_file(eps, 60000)) << eps;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        click_continue();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        wait_screen(menu_shown, 20000);

        const std::string ps = figtest::read_whole(eps);
        EXPECT_NE(ps.find("%%BoundingBox: 0 0 842 595"), std::string::npos);
        const RenderedPage r = render_eps(eps, root_ / (std::string(name) + ".ppm"));
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.page.width, 842);
        ASSERT_EQ(r.page.height, 595);
        PageMap a4(842, 595);
        for (int top : {140, 500, 920, 1280}) {
            EXPECT_GT(count_pixels(r.page, a4, 205, top + 5, 1995, top + 345, light_blue), 20) << entry << " " << top;
            EXPECT_GT(count_pixels(r.page, a4, 205, top + 5, 1995, top + 345, light_red), 20) << entry << " " << top;
        }
        EXPECT_GT(count_pixels(r.page, a4, 205, 145, 1995, 485, grey), 100);
        // Nothing right of the count scale or below the last panel's axis title.
        EXPECT_EQ(count_pixels(r.page, a4, 2300, 100, 2950, 2080, dark), 0);
        EXPECT_EQ(count_pixels(r.page, a4, 100, 1800, 2950, 2080, dark), 0);
    }
};

TEST_F(Entries9And10Test, BothEntriesRunWithoutDataAndSaveTheirPages) {
    start_menu();
    if (IsSkipped() || HasFatalFailure()) return;

    click_entry(9);
    testx::Shot s = wait_screen(four_panels, 60000);
    keep(s, "entry09.ppm");
    ASSERT_TRUE(four_panels(s, m_));
    // Legends above panel a at y = grt - 45 = 95: simple (x 300) and signal-free (x 1000).
    EXPECT_GT(count_pixels(s, m_, 300, 95, 560, 130, light_blue), 10);
    EXPECT_GT(count_pixels(s, m_, 1000, 95, 1320, 130, light_red), 10);
    const std::string six = figtest::read_whole(folders_->work / "R1fig6.col");
    EXPECT_EQ(std::count(six.begin(), six.end(), '\n'), 12 + 410);
    EXPECT_EQ(six.rfind("Artificial trees\nColumn   1 = Ring age\n", 0), 0u);
    click_continue();
    wait_screen(menu_shown, 20000);
    save_and_render(9);
    if (HasFatalFailure()) return;
    EXPECT_EQ(figtest::read_whole(folders_->work / "R1fig6.col"), six);  // written again, the same

    click_entry(10);
    s = wait_screen(four_panels, 60000);
    keep(s, "entry10.ppm");
    ASSERT_TRUE(four_panels(s, m_));
    // "Expected Trend" in black at x = grl + 1450, the trend lines black in the panels.
    EXPECT_GT(count_pixels(s, m_, 1650, 95, 1900, 130, dark), 10);
    const std::string seven = figtest::read_whole(folders_->work / "R1fig7.col");
    EXPECT_EQ(std::count(seven.begin(), seven.end(), '\n'), 16 + 1000);
    EXPECT_EQ(seven.rfind("Artificial trees\nColumn   1 = Nominal calendar year\n", 0), 0u);
    click_continue();
    wait_screen(menu_shown, 20000);
    fs::remove(folders_->work / "R1fig7.col");
    save_and_render(10);
    if (HasFatalFailure()) return;
    EXPECT_EQ(figtest::read_whole(folders_->work / "R1fig7.col"), seven);

    click_entry(1);  // "Exit RCS menu"
    EXPECT_EQ(prog_->wait_exit(30000), 0);
    EXPECT_EQ(figtest::read_whole(folders_->work / "stderr.txt").find("Cannot write"), std::string::npos);
}

}  // namespace
