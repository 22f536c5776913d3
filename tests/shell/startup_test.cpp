// Program start-up: the console lines of a missing or short settings file, the
// fixed screen layout and the kit set-up.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/menu.h"
#include "shell/startup.h"
#include "shell_fixture.h"
#include "support/program_stop.h"

namespace shell_test {
namespace {

using detdata::dd;
namespace hl = plotkit::headless;

// ShellTest's SetUp makes a fresh temporary folder the current one, so the bare name
// RCSdefault.fil means whatever the test itself put there, or nothing.
class StartupTest : public ShellTest {
protected:
    // Start-up as the program runs it, expecting a stop; returns the console output.
    static std::string start_expecting_stop() {
        // Capture starts before korvel_setup so that its output would count too. EXPECT_THROW
        // records a failure without leaving the function, so the capture is ended even when no
        // stop comes.
        testing::internal::CaptureStdout();
        shell::korvel_setup();
        EXPECT_THROW(shell::start_initt(), rcs::ProgramStop);
        return testing::internal::GetCapturedStdout();
    }
    // The copy lands in the current folder under the same name. copy_file throws if the target
    // already exists, so call this before anything else creates that file.
    static void copy_share(const char* name) { fs::copy_file(fs::path(RCS_SOURCE_DIR) / "share" / name, name); }
};

TEST_F(StartupTest, ConsoleLinesOfABadSettingsHeader) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool create;
        const char* console;
    };
    // A file that ends before the wanted record gives -1, and a record that is no number gives
    // 5010. With only "title" the header is read, then the width meets the end of the file. The
    // status is right-aligned in seven columns: five blanks before -1, three before 5010.
    const std::vector<Case> cases = {
        {"missing", {}, false, "File RCSdefault.fil missiing\n"},
        {"empty", {}, true, "Error     -1 read header RCSdefault.fil\n"},
        {"one line", {"title"}, true, "Error     -1 read width RCSdefault.fil\n"},
        {"two lines", {"title", "1280"}, true, "Error     -1 read height RCSdefault.fil\n"},
        {"bad width", {"title", "12x4", " 905"}, true, "Error   5010 read width RCSdefault.fil\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so a case with create false finds no file wherever it stands
        // in the table.
        fs::remove("RCSdefault.fil");
        if (c.create) write_file("RCSdefault.fil", c.lines);
        EXPECT_EQ(start_expecting_stop(), c.console);
        EXPECT_FALSE(shell::kit_opened());
        EXPECT_EQ(hl::settings().device, "");  // no window was opened
        EXPECT_TRUE(hl::pages().empty());
    }
}

TEST_F(StartupTest, SettingsFolderInPlaceOfTheFileIsAnOpenFailure) {
    // The name exists here, so a bare existence check would pass; the stop has to come from the
    // failed open, with the same console line as a missing file.
    fs::create_directory("RCSdefault.fil");
    EXPECT_EQ(start_expecting_stop(), "File RCSdefault.fil missiing\n");
}

TEST_F(StartupTest, FixedLayoutAndDefaults) {
    // No settings file is present and start_initt is not called, so these values come from
    // korvel_setup alone.
    shell::korvel_setup();
    const auto& grid = dd.b(271);
    EXPECT_EQ((std::vector<int>{grid.x1, grid.y1, grid.x2, grid.y2, grid.visible, grid.high}),
              (std::vector<int>{200, 200, 2400, 1700, 1, 1}));
    EXPECT_TRUE(grid.text.blank());
    const auto& cont = dd.b(272);
    EXPECT_EQ((std::vector<int>{cont.x1, cont.y1, cont.x2, cont.y2, cont.visible, cont.high}),
              (std::vector<int>{2700, 30, 2900, 75, 1, 1}));
    EXPECT_EQ(cont.text.trim(), "Continue");
    EXPECT_EQ(dd.mtext(271).trim(), "Choose a Plot/Action");
    // The title box shares the grid's left edge at 200 and ends at y 200, where the grid begins.
    EXPECT_EQ((std::vector<int>{dd.madd(1, 271), dd.madd(2, 271), dd.madd(3, 271), dd.madd(4, 271)}),
              (std::vector<int>{200, 155, 680, 200}));
    const int boxes[4][4] = {{300, 1800, 1400, 1850}, {1400, 1800, 2800, 1850}, {1400, 1850, 2800, 1900},
                             {1400, 1900, 2800, 1950}};
    // madd and mtext count from 1, the table from 0. Boxes 1 and 2 meet at x 1400; boxes 2 to 4
    // stack in steps of 50.
    for (int k = 1; k <= 4; ++k) {
        for (int r = 1; r <= 4; ++r) EXPECT_EQ(dd.madd(r, k), boxes[k - 1][r - 1]) << k;
        EXPECT_FALSE(dd.mtext(k).blank());
    }
    EXPECT_EQ(dd.bhigh, 14);
    EXPECT_EQ(dd.cur, 8);
    EXPECT_EQ(dd.cdsp, 30);
}

TEST_F(StartupTest, StartsFromTheSharedSettingsFile) {
    copy_share("RCSdefault.fil");
    shell::korvel_setup();
    shell::start_initt();
    EXPECT_TRUE(shell::kit_opened());
    EXPECT_EQ(dd.screenw, 1280);
    EXPECT_EQ(dd.screenh, 905);
    EXPECT_EQ(dd.cdsp, 30);
    EXPECT_EQ(dd.journal, 0);
    EXPECT_EQ(dd.lfileok, 0);
    EXPECT_EQ(shell::rcnam(63).trim(), "(63) 2RC3 U Curves");
    const auto s = hl::settings();
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.device, "screen");
    EXPECT_TRUE(s.light);
    EXPECT_EQ(s.height, 25);
    EXPECT_EQ(s.hname, 20);
    EXPECT_EQ(s.x.digits, -1);
    EXPECT_EQ(s.x.ticks, 10);
    EXPECT_EQ(s.y.ticks, 5);
    EXPECT_TRUE(hl::display_list().empty());  // start-up shows nothing itself
}

TEST_F(StartupTest, BlankWindowSizeReadsAsZero) {
    // An empty record and one of blanks both read as 0, unlike "12x4", which is an error. The file
    // ends after the height, which gives the later -1.
    write_file("RCSdefault.fil", {"title", "", "    "});
    testing::internal::CaptureStdout();
    shell::korvel_setup();
    click(10, 10);  // the settings reader then fails on record 4 and waits
    EXPECT_THROW(shell::start_initt(), rcs::ProgramStop);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dd.screenw, 0);
    EXPECT_EQ(dd.screenh, 0);
    EXPECT_TRUE(drawn("Read idtRCSdefault.fil fail err =    -1"));
}

TEST_F(StartupTest, AnyWindowSizeIsAccepted) {
    // The shared file supplies valid records after the window size, so only the width and height
    // vary.
    std::ifstream in(fs::path(RCS_SOURCE_DIR) / "share" / "RCSdefault.fil");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (auto [w, h] : std::vector<std::pair<const char*, const char*>>{
             {"-999", "-905"}, {"9999", "9999"}, {"   0", "   1"}, {"  50", "99999"}}) {
        // Each round repeats the fixture's resets, since the previous start filled the store and
        // opened the kit.
        detdata::reset_store();
        hl::reset();
        hl::use(1280, 905);
        lines[1] = w;
        lines[2] = h;
        write_file("RCSdefault.fil", lines);
        shell::korvel_setup();
        shell::start_initt();
        // Only the first four characters count: "99999" gives 9999, while "-999" fits whole and
        // stays negative.
        EXPECT_EQ(dd.screenw, std::stoi(std::string(w).substr(0, 4)));
        EXPECT_EQ(dd.screenh, std::stoi(std::string(h).substr(0, 4)));
        EXPECT_TRUE(hl::settings().open);
        plotkit::disfin();
    }
}

TEST_F(StartupTest, RunProgramExitStatus) {
    testing::internal::CaptureStdout();
    // run_program turns the stop into a return value; no ProgramStop reaches the caller.
    EXPECT_EQ(shell::run_program(), 1);  // no settings file
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File RCSdefault.fil missiing\n");

    detdata::reset_store();
    hl::reset();
    hl::use(1280, 905);
    copy_share("RCSdefault.fil");
    // The click is queued before the call because run_program returns only after the menu has
    // taken it.
    click(300, 210);  // "Exit RCS menu"
    testing::internal::CaptureStdout();
    EXPECT_EQ(shell::run_program(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(shell::kit_opened());
    EXPECT_FALSE(hl::settings().open);

    // A stop after the window is open closes the kit and ends with status 1.
    detdata::reset_store();
    hl::reset();
    hl::use(1280, 905);
    // Title, width and height are good, so the window opens and the stop comes later, in the
    // settings reader.
    write_file("RCSdefault.fil", {"title", "1280", " 905", "  -2"});
    click(10, 10);  // ends the "Read itn" message
    testing::internal::CaptureStdout();
    EXPECT_EQ(shell::run_program(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(shell::kit_opened());
    EXPECT_FALSE(hl::settings().open);
    // An empty queue shows that the message did wait and took the click.
    EXPECT_EQ(hl::pending_events(), 0u);
}

}  // namespace
}  // namespace shell_test
