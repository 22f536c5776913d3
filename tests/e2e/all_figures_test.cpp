// Every figure entry that the entry table holds, run in the real program under
// Xvfb on the synthetic stand-ins of the study data sets, one run, real clicks: the
// entry's click draws its figure and brings up "Continue"; its column files appear
// with their first header line and rows under it; "Save this plot" writes
// "rcs/rcs0nn.eps" on the entry's page (A3 portrait for 61 to 73, A4 landscape
// otherwise), which Ghostscript renders, and rewrites exactly the column files the
// draw routine writes; "Exit RCS menu" ends the run with status 0. Entries are
// taken from the table when the test runs, so each figure is covered once it is
// registered. The time from the click to "Continue" is printed, never asserted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "figures/install.h"
#include "shell/dispatcher.h"
#include "standins/standins.h"
#include "tests/common/program_e2e.h"

namespace {

using namespace teste2e;

struct ColumnFile {
    const char* name;
    const char* first_header;  // the file's first "Column ..." line
};

enum class Page { A4Landscape, A3Portrait };

// Every figure entry of the entry table: the files it writes, whether its draw
// routine writes them (then a save writes them again), and its EPS page.
struct FigureCase {
    int entry;
    std::vector<ColumnFile> files;
    bool draw_writes;
    Page page;
};

const std::vector<FigureCase>& figure_cases() {
    static const std::vector<FigureCase> cases = {
        {4, {{"R1fig1.col", "Column 1 = Count living trees by age"}}, false, Page::A4Landscape},
        {5, {{"R1fig2.col", "Column  1 = Ring age"}}, true, Page::A4Landscape},
        {6, {{"R1fig3.col", "Column  1 = Calendar Year"}}, true, Page::A4Landscape},
        {7, {{"R1fig4.col", "Column  1 = Ring age"}}, true, Page::A4Landscape},
        {8, {{"R1fig5.col", "Column  1 = Calendar Year"}}, true, Page::A4Landscape},
        {9, {{"R1fig6.col", "Column   1 = Ring age"}}, true, Page::A4Landscape},
        {10, {{"R1fig7.col", "Column   1 = Nominal calendar year"}}, true, Page::A4Landscape},
        {11, {{"R1fig8.col", "Column  1 = Calendar Year"}}, true, Page::A4Landscape},
        {12, {{"R1fig9.col", "Column   1 = Calendar year"}}, true, Page::A4Landscape},
        {31, {{"R1sm1.col", "Column  1 = Calendar year"}}, false, Page::A4Landscape},
        {32, {{"R1sm2.col", "Column  1 = Ring age"}}, true, Page::A4Landscape},
        {33, {{"R1sm3.col", "Column  1 = Ring age"}}, true, Page::A4Landscape},
        {34, {{"R1sm4.col", "Column  1 = Calendar Year"}}, true, Page::A4Landscape},
        {35, {{"R1sm5.col", "Column  1 = Ring age"}}, true, Page::A4Landscape},
        {36, {{"R1sm6.col", "Column  1 = Calendar Year"}}, true, Page::A4Landscape},
        {37, {{"R1sm7.col", "Column  1 = Calendar Year"}}, false, Page::A4Landscape},
        {38, {{"R1sm8.col", "Column  1 = Calendar Year"}}, false, Page::A4Landscape},
        {39, {{"R1sm9.col", "Column  1 = Calendar Year"}}, false, Page::A4Landscape},
        {40, {{"R1sm10.col", "Column  1 = Calendar Year"}}, false, Page::A4Landscape},
        {41, {{"R1sm11.col", "Column  1 = Calendar Year"}}, false, Page::A4Landscape},
        {42, {{"R1sm12.col", "Column   1 = Calendar year"}}, true, Page::A4Landscape},
        {61, {{"R2fig1.col", "Column  1 = Ring Age"}}, false, Page::A3Portrait},
        {62, {{"R2fig2.col", "Column  1 = Year"}}, false, Page::A3Portrait},
        {63, {{"R2fig3.col", "Column  1 = Year"}}, false, Page::A3Portrait},
        {64,
         {{"R2fig4.col", "Column  1 = Year"}, {"EPS_TornTRW.prn", "Scnt    = Count for Rbar of Spline"}},
         false,
         Page::A3Portrait},
        {65, {{"R2fig5.col", "Column  1 = Ring Age"}}, false, Page::A3Portrait},
        {66, {{"R2fig6.col", "Column  1 = Calendar year"}}, false, Page::A3Portrait},
        {67, {{"R2fig7.col", "Column  1 = Calendar year"}}, false, Page::A3Portrait},
        {68, {{"R2fig8.col", "Column  1 = Calendar year"}}, false, Page::A3Portrait},
        {71, {{"R2sm1.col", "Column  1 = Year"}}, false, Page::A3Portrait},
        {72, {{"R2sm2.col", "Column  1 = Calendar year"}}, false, Page::A3Portrait},
        {73, {{"R2sm3.col", "Column  1 = Calendar year"}}, false, Page::A3Portrait},
    };
    return cases;
}

// The "Continue" button (2700, 30)-(2900, 75), filled in the highlight colour 14.
bool yellow(testx::Rgb c) { return c.r > 220 && c.g > 220 && c.b < 130; }
bool continue_shown(const testx::Shot& s, const PageMap& m) {
    return count_pixels(s, m, 2720, 38, 2880, 70, yellow) > 100;
}

class AllFiguresTest : public FigureE2ETest {
protected:
    // Waits until the page shows "Continue" (a figure drawn, or a save written; the
    // menu never shows it), while the program runs; false on a timeout or its end.
    // (A figure may draw in the menu grid's green, so the grid's absence is no sign.)
    bool wait_continue(int timeout_ms, testx::Shot& shot) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < deadline && prog_->running()) {
            shot = testx::screenshot(win_);
            if (shot.ok() && continue_shown(shot, m_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void back_to_menu() {
        click_continue();
        const testx::Shot s = wait_screen([](const testx::Shot& sh, const PageMap& m) {
            return menu_shown(sh, m) && !continue_shown(sh, m);
        }, 30000);
        ASSERT_TRUE(menu_shown(s, m_));
    }
};

TEST_F(AllFiguresTest, EveryRegisteredEntryDrawsWritesItsFilesAndSavesItsPage) {
    ASSERT_EQ(standins::write_all(folders_->data), "");
    fs::create_directories(folders_->work / "rcs");
    figures::install_figures();
    std::vector<const FigureCase*> registered;
    std::map<int, const FigureCase*> by_entry;
    for (const FigureCase& c : figure_cases()) by_entry[c.entry] = &c;
    for (int e = 2; e <= 90; ++e) {
        if (!shell::has_figure(e)) continue;
        ASSERT_TRUE(by_entry.count(e)) << "entry " << e << " has routines but no row in the table";
        registered.push_back(by_entry[e]);
    }
    ASSERT_FALSE(registered.empty());

    start_menu();
    if (IsSkipped() || HasFatalFailure()) return;

    for (const FigureCase* c : registered) {
        SCOPED_TRACE("entry " + std::to_string(c->entry));
        const auto clicked = Clock::now();
        click_entry(c->entry);
        testx::Shot shot;
        const bool drawn = wait_continue(120000, shot);
        const double seconds = std::chrono::duration<double>(Clock::now() - clicked).count();
        std::printf("entry %2d: click to Continue %.2f s\n", c->entry, seconds);
        std::fflush(stdout);
        if (std::getenv("FIG_E2E_KEEP") != nullptr)
            shot.save_ppm((root_ / ("entry" + std::to_string(c->entry) + ".ppm")).string());
        ASSERT_TRUE(drawn) << "no Continue after the click (program running: " << prog_->running() << ")";
        // Frames, labels and curves on the page the dispatcher cleared.
        EXPECT_GT(count_pixels(shot, m_, 100, 100, 2600, 2000, dark), 500);

        std::map<std::string, std::string> written;
        for (const ColumnFile& f : c->files) {
            const fs::path p = folders_->work / f.name;
            ASSERT_TRUE(fs::exists(p)) << f.name;
            const std::string text = figtest::read_whole(p);
            const std::vector<std::string> lines = figtest::lines_of(text);
            const auto header = std::find(lines.begin(), lines.end(), f.first_header);
            ASSERT_NE(header, lines.end()) << f.name << " lacks \"" << f.first_header << "\"";
            const auto row = std::find_if(header, lines.end(), [](const std::string& l) {
                return !l.empty() && l.rfind("Column", 0) != 0;
            });
            EXPECT_NE(row, lines.end()) << f.name << " has no row under its headers";
            written[f.name] = text;
            fs::remove(p);  // a save must write it again exactly when the draw routine writes it
        }
        back_to_menu();
        if (HasFatalFailure()) return;

        click_entry(2);  // "Save this plot"
        ASSERT_TRUE(wait_continue(120000, shot)) << "no Continue after the save";
        char eps_name[32];
        std::snprintf(eps_name, sizeof eps_name, "rcs0%02d.eps", c->entry);
        const fs::path eps = folders_->work / "rcs" / eps_name;
        ASSERT_TRUE(fs::exists(eps)) << eps_name;
        for (const ColumnFile& f : c->files) {
            const fs::path p = folders_->work / f.name;
            if (c->draw_writes) {
                EXPECT_EQ(figtest::read_whole(p), written[f.name]) << f.name << " rewritten by the save";
            } else {
                EXPECT_FALSE(fs::exists(p)) << f.name << " written again by the save";
            }
        }
        back_to_menu();
        if (HasFatalFailure()) return;

        const bool a3 = c->page == Page::A3Portrait;
        const std::string ps = figtest::read_whole(eps);
        EXPECT_NE(ps.find(a3 ? "%%BoundingBox: 0 0 842 1191" : "%%BoundingBox: 0 0 842 595"), std::string::npos);
        const RenderedPage r = render_eps(eps, root_ / "page.ppm");
        EXPECT_EQ(r.status, 0);
        const testx::Shot& page = r.page;
        EXPECT_EQ(page.width, 842);
        EXPECT_EQ(page.height, a3 ? 1191 : 595);
        PageMap on_page;
        on_page.scale = 842.0 / 2970.0;
        EXPECT_GT(count_pixels(page, on_page, 100, 100, 2600, a3 ? 4000 : 2000, dark), 200);
    }

    click_entry(1);  // "Exit RCS menu"
    EXPECT_EQ(prog_->wait_exit(30000), 0);
}

}  // namespace
