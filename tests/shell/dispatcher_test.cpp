// The figure dispatcher: the entry table, the "Continue" wait and EPS saving.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell/dispatcher.h"
#include "shell/startup.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using detdata::dd;
namespace hl = plotkit::headless;

// Runs figure entries through the dispatcher on the headless kit and checks what was called, drawn
// and written. The routines installed here append to the shared log calls, so a test can compare
// the exact order of compute and draw. Input is queued: the clicks that end a "Continue" wait must
// be made before the rcsv call that consumes them. Clicks still pending afterwards show how far
// the wait read. rcsv takes the entry to run and the previous entry, and for entry 2 the previous
// one decides the figure and the file name of the save.
std::vector<std::string> calls;
void compute_plain() { calls.push_back("compute"); }
void compute_variant(int v) { calls.push_back("compute " + std::to_string(v)); }
void draw_plain() {
    calls.push_back("draw");
    // Leaves a text on the page that a test can look for in the EPS output.
    plotkit::messag("drawn figure", 500, 500);
}
void draw_variant(int v) { calls.push_back("draw " + std::to_string(v)); }

class DispatcherTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        shell::korvel_setup();
        open_screen();
        // The log is global and would otherwise still hold the calls of the test before.
        calls.clear();
    }
    static void click_continue() { click(2800, 50); }
    static std::string read_all(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Gives the line from the marker up to its line end, or an empty string without a marker, so a
    // bad file fails the comparison instead of throwing from substr.
    static std::string bounding_box(const std::string& name) {
        const std::string eps = read_all(name);
        const auto at = eps.find("%%BoundingBox:");
        if (at == std::string::npos) return {};
        return eps.substr(at, eps.find('\n', at) - at);
    }
};

TEST_F(DispatcherTest, OnlyFigureEntriesTakeRoutines) {
    // Besides the exit and save entries and numbers outside the table, these are the neighbours of
    // the figure blocks 4 to 12, 31 to 42, 61 to 68 and 71 to 73, whose ends are tried below.
    for (int e : {-1, 0, 1, 2, 3, 13, 30, 43, 60, 69, 70, 74, 90, 91})
        EXPECT_FALSE(shell::set_figure(e, compute_plain, draw_plain)) << e;
    for (int e : {4, 12, 31, 42, 61, 68, 71, 73}) EXPECT_TRUE(shell::set_figure(e, compute_plain, draw_plain)) << e;
}

TEST_F(DispatcherTest, TheTableTellsWhichEntriesHoldRoutines) {
    shell::clear_figures();
    shell::set_figure(5, compute_plain, {draw_variant, 3});
    // One routine is enough for an entry to count: 61 has just a draw routine and 62 just a
    // compute routine.
    shell::set_figure(61, shell::Routine{}, draw_plain);
    shell::set_figure(62, compute_plain, shell::Routine{});
    // The loop runs past both ends of the table, so numbers outside it must be answered with
    // false.
    for (int e = -1; e <= 91; ++e) EXPECT_EQ(shell::has_figure(e), e == 5 || e == 61 || e == 62) << e;
    shell::clear_figures();
    for (int e = -1; e <= 91; ++e) EXPECT_FALSE(shell::has_figure(e)) << e;
}

TEST_F(DispatcherTest, TheTableHandsBackAnEntrysRoutines) {
    shell::clear_figures();
    shell::set_figure(5, compute_plain, {draw_variant, 3});
    shell::figure_routines(5).compute();
    shell::figure_routines(5).draw();
    EXPECT_EQ(calls, (std::vector<std::string>{"compute", "draw 3"}));
    // Entry 6 could hold routines but has none, 2 and 13 cannot hold any, and -1 and 91 lie
    // outside the table. In each case empty routines come back, which test as false.
    for (int e : {-1, 2, 6, 13, 91}) {
        EXPECT_FALSE(shell::figure_routines(e).compute) << e;
        EXPECT_FALSE(shell::figure_routines(e).draw) << e;
    }
    shell::clear_figures();
}

TEST_F(DispatcherTest, EntryRunsComputeThenDrawThenWaits) {
    shell::set_figure(5, compute_plain, {draw_variant, 3});
    shell::set_figure(11, {compute_variant, 1}, {draw_variant, 2});
    click_continue();
    shell::rcsv(5, 3);
    click_continue();
    shell::rcsv(11, 5);
    EXPECT_EQ((std::vector<std::string>{"compute", "draw 3", "compute 1", "draw 2"}), calls);
    EXPECT_EQ(dd.b(272).visible, 0);
}

TEST_F(DispatcherTest, EmptyPageWithContinue) {
    plotkit::messag("old menu", 100, 100);
    click_continue();
    // Entry 13 is no figure entry, so nothing is computed or drawn, yet the page is still cleared
    // and the wait still runs.
    shell::rcsv(13, 3);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(drawn("old menu"));  // the page was erased
    const auto* t = find_text("Continue");
    ASSERT_NE(t, nullptr);
    EXPECT_DOUBLE_EQ(t->points[0].x, 2710);
    EXPECT_DOUBLE_EQ(t->points[0].y, 42);
    // mous holds the number of the button that was hit, here "Continue"; after a wait that ran out
    // it is 0.
    EXPECT_EQ(dd.mous, 272);
    EXPECT_EQ(dd.b(272).visible, 0);
    EXPECT_EQ(hl::pending_events(), 0u);
}

TEST_F(DispatcherTest, EntryWithoutRoutinesYetShowsTheEmptyPage) {
    click_continue();
    shell::rcsv(63, 3);  // a figure entry whose routines are not installed
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(drawn("Continue"));
}

TEST_F(DispatcherTest, ContinueWaitCountsFiftyLeftClicks) {
    // 49 misses, then a hit: returns after the 50th click.
    for (int i = 0; i < 49; ++i) click(2699, 50);
    click(2900, 75);  // the box's corner
    shell::rcsv(13, 3);
    EXPECT_EQ(hl::pending_events(), 0u);
    EXPECT_EQ(dd.mous, 272);

    // 50 misses also return; the 51st click is left over.
    for (int i = 0; i < 51; ++i) click(100, 100);
    shell::rcsv(13, 3);
    EXPECT_EQ(hl::pending_events(), 1u);
    EXPECT_EQ(dd.mous, 0);
    EXPECT_EQ(dd.b(272).visible, 0);
    // The queue now holds the left-over miss and this hit, in that order.
    click_continue();
    shell::rcsv(13, 3);  // consumes the left-over miss, then the hit
    EXPECT_EQ(hl::pending_events(), 0u);
}

TEST_F(DispatcherTest, RightClicksDuringTheWaitShowNoHelpAndDoNotCount) {
    // The two header lines are followed by one block. Its fields are read by fixed columns: 0, 0,
    // 0, then 1 for the number of text lines, then the title.
    write_file("help.prn", {"h1", "h2", " 0   0   0   1Any help", "line"});
    // 60 is more than the limit of 50. If right clicks counted, the wait would end early with
    // clicks left over and mous at 0.
    for (int i = 0; i < 60; ++i) click(2800, 50, 6);  // on "Continue" itself: no help target
    click_continue();
    shell::rcsv(13, 3);
    EXPECT_FALSE(drawn("Any help"));
    EXPECT_EQ(hl::pending_events(), 0u);
    EXPECT_EQ(dd.mous, 272);
}

TEST_F(DispatcherTest, SaveAfterStartUpWritesAnEmptyA4Page) {
    shell::set_figure(4, compute_plain, draw_plain);
    click_continue();
    // The previous entry is 3, which is no figure, so the page stays empty although entry 4 has
    // routines.
    shell::rcsv(2, 3);
    ASSERT_EQ(hl::eps_files(), (std::vector<std::string>{"rcs/rcs003.eps"}));
    ASSERT_TRUE(fs::exists("rcs/rcs003.eps"));
    EXPECT_EQ(read_all("rcs/rcs003.eps").substr(0, 10), "%!PS-Adobe");
    EXPECT_EQ(bounding_box("rcs/rcs003.eps"), "%%BoundingBox: 0 0 842 595");
    EXPECT_TRUE(calls.empty());
    // The EPS page held nothing.
    bool found = false;
    for (const auto& p : hl::pages())
        if (p.device == "eps") {
            found = true;
            EXPECT_TRUE(p.primitives.empty());
        }
    // Without this the loop would also pass when there was no EPS page to look at.
    EXPECT_TRUE(found);
    EXPECT_EQ(dd.figm.trim(), "rcs/rcs003.eps");
}

TEST_F(DispatcherTest, SaveReplaysTheDrawRoutineOnly) {
    shell::set_figure(12, {compute_variant, 1}, draw_plain);
    click_continue();
    shell::rcsv(12, 3);
    click_continue();
    shell::rcsv(2, 12);
    // The first draw is the figure on the screen, the second the save. compute ran once, so the
    // save draws from what it left behind.
    EXPECT_EQ((std::vector<std::string>{"compute 1", "draw", "draw"}), calls);
    EXPECT_EQ(bounding_box("rcs/rcs012.eps"), "%%BoundingBox: 0 0 842 595");
    bool drawn_in_eps = false;
    for (const auto& p : hl::pages())
        if (p.device == "eps" && p.file == "rcs/rcs012.eps")
            for (const auto& q : p.primitives) drawn_in_eps = drawn_in_eps || q.text == "drawn figure";
    EXPECT_TRUE(drawn_in_eps);
}

TEST_F(DispatcherTest, EntriesOf61To73SaveOnA3Portrait) {
    struct Case {
        int previous;
        const char* file;
        const char* box;
    };
    // 60 and 74 are the nearest entries outside the A3 range. The box is in points: 842 x 595 is
    // A4 landscape, 842 x 1191 is A3 portrait.
    const Case cases[] = {
        {61, "rcs/rcs061.eps", "%%BoundingBox: 0 0 842 1191"}, {63, "rcs/rcs063.eps", "%%BoundingBox: 0 0 842 1191"},
        {73, "rcs/rcs073.eps", "%%BoundingBox: 0 0 842 1191"}, {74, "rcs/rcs074.eps", "%%BoundingBox: 0 0 842 595"},
        {60, "rcs/rcs060.eps", "%%BoundingBox: 0 0 842 595"},  {9, "rcs/rcs009.eps", "%%BoundingBox: 0 0 842 595"},
        {2, "rcs/rcs002.eps", "%%BoundingBox: 0 0 842 595"},
    };
    for (const auto& c : cases) {
        click_continue();
        shell::rcsv(2, c.previous);
        EXPECT_EQ(bounding_box(c.file), c.box) << c.file;
        // Checked after each save, because a portrait setting left behind would also turn the next
        // page.
        EXPECT_EQ(dd.portrait, 0);
        EXPECT_EQ(hl::settings().page_h, 2100) << "the screen page is A4 landscape again";
    }
}

TEST_F(DispatcherTest, KitSettingsAfterASaveAreThoseOfPlotPsend) {
    click_continue();
    // Entry 63 saves on A3 portrait, so a page of 2970 x 2100 afterwards proves that the screen
    // page was set up again.
    shell::rcsv(2, 63);
    const auto s = hl::settings();
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.device, "screen");
    EXPECT_EQ(s.page_w, 2970);
    EXPECT_EQ(s.page_h, 2100);
    EXPECT_EQ(s.height, 22);
    EXPECT_EQ(s.hname, 18);
    EXPECT_EQ(s.pattern, 16);
    EXPECT_EQ(s.x.digits, -1);
    EXPECT_EQ(s.x.ticks, 10);
    EXPECT_EQ(s.y.ticks, 5);
    EXPECT_TRUE(s.x.ticks_inside);
    EXPECT_TRUE(s.y.ticks_inside);
    EXPECT_FALSE(s.mono);  // simplx after psfont
    EXPECT_EQ(dd.psok, 0);
    // After the save the screen shows only "Continue".
    EXPECT_EQ(texts(), (std::vector<std::string>{"Continue"}));
}

TEST_F(DispatcherTest, TwoSavesInARow) {
    click_continue();
    shell::rcsv(2, 3);
    click_continue();
    // The save before this one is now the previous entry, so the file carries the number 2.
    shell::rcsv(2, 2);
    EXPECT_EQ(hl::eps_files(), (std::vector<std::string>{"rcs/rcs003.eps", "rcs/rcs002.eps"}));
    EXPECT_TRUE(fs::exists("rcs/rcs002.eps"));
}

TEST_F(DispatcherTest, FileNameField) {
    for (auto [n, name] : std::vector<std::pair<int, std::string>>{
             {4, "rcs/rcs004.eps"}, {10, "rcs/rcs010.eps"}, {63, "rcs/rcs063.eps"}, {90, "rcs/rcs090.eps"}}) {
        // open_ps leaves the full name in this field, so the prefix is set again for each number.
        // It has 8 characters, and the number lands in columns 9 and 10: 4 gives "04".
        dd.figm = "rcs/rcs0";
        shell::open_ps(n, 9);
        EXPECT_EQ(dd.figm.trim(), name);
        // Ends the EPS page, so that the next pass opens its file from the screen state.
        shell::plot_psend();
    }
}

}  // namespace
}  // namespace shell_test
