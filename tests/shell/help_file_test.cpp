// The help file shipped in share/: read by the shell's own help lookup, a right
// click on the menu grid and on its title shows their blocks; every figure entry of
// the entry table has one block of its own, titled with its menu text, that fits
// the help panel; the file ends with the closing block.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "shell/menu.h"
#include "shell/screen.h"
#include "shell/startup.h"
#include "shell_fixture.h"
#include "support/file_status.h"
#include "support/records.h"

namespace shell_test {
namespace {

class HelpFileTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        fs::copy_file(fs::path(RCS_SOURCE_DIR) / "share" / "help.prn", "help.prn");
        shell::korvel_setup();
        open_screen();
    }
    static void right_click_in_menu(int x, int y) {
        plotkit::headless::clear_display_list();
        click(x, y, 6);
        click(10, 10);
        shell::mouse_click(7, 271, 273);
    }
};

TEST_F(HelpFileTest, GridAndTitleShowTheirBlocks) {
    right_click_in_menu(1000, 900);
    EXPECT_TRUE(drawn("The figure menu"));
    right_click_in_menu(300, 180);
    EXPECT_TRUE(drawn("Choose a Plot/Action"));
    EXPECT_FALSE(drawn("The figure menu"));
}

TEST_F(HelpFileTest, EveryFigureEntryHasABlockThatFitsThePanel) {
    struct Block {
        int more = 0, button = 0, message = 0, count = 0;
        std::string title;
    };
    std::ifstream in("help.prn", std::ios::binary);
    std::string line;
    ASSERT_EQ(rcs::read_line(in, line), rcs::ios_ok);
    ASSERT_EQ(rcs::read_line(in, line), rcs::ios_ok);
    std::map<int, int> blocks_of_button;
    std::map<int, std::string> title_of_button;
    bool closed = false;
    while (rcs::read_line(in, line) == rcs::ios_ok) {
        ASSERT_FALSE(closed) << "a block after the closing block: " << line;
        Block b;
        rcs::Text<80> title;
        ASSERT_EQ(rcs::read_record(line, "(I2,3I4,A80)", b.more, b.button, b.message, b.count, title), rcs::ios_ok)
            << line;
        EXPECT_LE(line.size(), 94u) << line;
        EXPECT_GE(b.count, 1) << line;
        EXPECT_LE(b.count, 4) << line;  // the panel holds four lines
        for (int j = 0; j < b.count; ++j) {
            ASSERT_EQ(rcs::read_line(in, line), rcs::ios_ok) << "block " << b.button << " ends early";
            EXPECT_LE(line.size(), 80u) << line;
        }
        ++blocks_of_button[b.button];
        title_of_button[b.button] = std::string(title.trim());
        closed = b.more == 0;
    }
    EXPECT_TRUE(closed);
    shell::rcs_val();
    for (int e = 1; e <= shell::menu_entries; ++e) {
        if (!shell::is_figure_entry(e)) continue;
        EXPECT_EQ(blocks_of_button[e], 1) << "entry " << e;
        EXPECT_EQ(title_of_button[e], std::string(shell::rcnam(e).trim())) << "entry " << e;
    }
}

}  // namespace
}  // namespace shell_test
