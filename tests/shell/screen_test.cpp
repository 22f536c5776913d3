// Screen primitives: buttons, message items, the click wait and the help panel.
#include <gtest/gtest.h>

#include "shell/screen.h"
#include "shell_fixture.h"
#include "support/program_stop.h"

namespace shell_test {
namespace {

using plotkit::Kind;
using plotkit::headless::display_list;

// The tests put their own buttons and messages into the shared store, queue mouse events, call the
// shell and then look at the display list. The events must be queued before the call, because the
// wait inside it consumes them.
class ScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        open_screen();
        // A highlighted button is filled with bhigh. 14 differs from the plain fill 7, so the
        // colour alone tells the two states apart.
        detdata::dd.bhigh = 14;
    }
    static void set_button(int k, int x1, int y1, int x2, int y2, int visible, int high = 0,
                           const char* text = "") {
        auto& b = detdata::dd.b(k);
        b.x1 = x1;
        b.y1 = y1;
        b.x2 = x2;
        b.y2 = y2;
        b.visible = visible;
        b.high = high;
        b.text = text;
    }
    // The first index of madd selects x1, y1, x2 and y2 in that order. Since y grows downwards, 1
    // and 2 give the top left corner.
    static void set_message(int k, int x1, int y1, int x2, int y2, const char* text = "") {
        auto& dd = detdata::dd;
        dd.mtext(k) = text;
        dd.madd(1, k) = x1;
        dd.madd(2, k) = y1;
        dd.madd(3, k) = x2;
        dd.madd(4, k) = y2;
    }
    // The menu's help targets: the grid button and the title.
    static void menu_targets() {
        // Button and message share the number 271, and their boxes share the edge y = 200 from x =
        // 200 to 680. The test of the edge relies on both boxes keeping that value.
        set_button(271, 200, 200, 2400, 1700, 1, 1);
        set_message(271, 200, 155, 680, 200, "Choose a Plot/Action");
    }
    // After two heading lines, each block has a header with numbers in columns of width 2, 4, 4
    // and 4, followed by its title. The numbers are the more flag, the button, the message and the
    // count of text lines. So the title block answers for message 271 with one line, and the flag
    // 0 marks the last block.
    static void menu_help_file() {
        write_file("help.prn", {"Help file", "of the test",
                                " 1   5   0   2Button five", "b5 line 1", "b5 line 2",
                                " 1   0 271   1Title help", "t line 1",
                                " 1 271   0   3Grid help", "g line 1", "g line 2", "g line 3",
                                " 0   0   0   1Closing block", "closing line"});
    }
    // A right click at (x, y) in the menu's wait, ended by a left click away from the grid.
    static void right_click_in_menu(int x, int y) {
        // Code 6 is the right click. It may show help but does not end the wait, so the left click
        // has to be queued behind it before mouse_click is called.
        click(x, y, 6);
        click(10, 10);
        shell::mouse_click(7, 271, 273);
    }
    static bool everything_on_page() {
        for (const auto& p : display_list()) {
            for (const auto& pt : p.points) {
                // A text's point is its top, so its height is added to get the lower edge. Its
                // width is not measured: only the starting x is checked against the page.
                const double bottom = p.kind == Kind::Text ? pt.y + p.height : pt.y;
                if (pt.x < 0 || pt.x > 2970 || pt.y < 0 || bottom > 2100) return false;
            }
        }
        return true;
    }
};

TEST_F(ScreenTest, InvisibleButtonDrawsNothing) {
    set_button(272, 2700, 30, 2900, 75, 0, 1, "Continue");
    shell::but_draw(272, "Text");
    shell::but_draw(272, "");
    shell::but_draw(0, "x");    // no such button
    shell::but_draw(481, "x");  // no such button
    EXPECT_TRUE(display_list().empty());
}

TEST_F(ScreenTest, BlankTextDrawsTheButtonsOwnText) {
    set_button(272, 2700, 30, 2900, 75, 1, 1, "Continue");
    // An empty string and one of blanks must act alike. Clearing the list on each pass makes the
    // three items (fill, outline, text, in drawing order) the result of one call.
    for (const char* given : {"", "   "}) {
        plotkit::headless::clear_display_list();
        shell::but_draw(272, given);
        const auto& dl = display_list();
        ASSERT_EQ(dl.size(), 3u);
        EXPECT_EQ(dl[0].kind, Kind::Filled);
        EXPECT_EQ(dl[0].colour, 14);  // highlighted: bhigh
        EXPECT_EQ(dl[1].kind, Kind::Outline);
        EXPECT_EQ(dl[1].colour, 12);
        ASSERT_EQ(dl[2].kind, Kind::Text);
        EXPECT_EQ(dl[2].text, "Continue");
        EXPECT_EQ(dl[2].colour, 15);
        // The text starts 10 to the right of and 12 below the box corner (2700, 30), which gives
        // 2710 and 42.
        EXPECT_DOUBLE_EQ(dl[2].points[0].x, 2710);
        EXPECT_DOUBLE_EQ(dl[2].points[0].y, 42);
        ASSERT_EQ(dl[0].points.size(), 4u);
        EXPECT_DOUBLE_EQ(dl[0].points[0].x, 2700);
        EXPECT_DOUBLE_EQ(dl[0].points[2].x, 2900);
        EXPECT_DOUBLE_EQ(dl[0].points[2].y, 75);
    }
    EXPECT_EQ(plotkit::headless::settings().pattern, 16);
    EXPECT_EQ(plotkit::headless::settings().colour, 15);
}

TEST_F(ScreenTest, GivenTextAndPlainFill) {
    set_button(30, 100, 100, 400, 160, 1, 0, "Own");
    shell::but_draw(30, "Given");
    // Item 0 is the fill, drawn before the text. With high at 0 it takes colour 7 instead of
    // bhigh.
    EXPECT_EQ(display_list()[0].colour, 7);
    EXPECT_TRUE(drawn("Given"));
    EXPECT_FALSE(drawn("Own"));
}

TEST_F(ScreenTest, MwriteDrawsBelowTheBoxTop) {
    set_message(4, 1400, 1900, 2800, 1950, "Notice");
    // Another colour is set first, so the 15 found below must come from mwrite itself.
    plotkit::setclr(3);
    shell::mwrite(4);
    const auto* t = find_text("Notice");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->colour, 15);
    EXPECT_DOUBLE_EQ(t->points[0].x, 1400);
    // The text begins 15 below the top of the box: 1900 + 15 = 1915.
    EXPECT_DOUBLE_EQ(t->points[0].y, 1915);
    // 0 and 321 lie outside the message numbers. There is no result to compare: the calls only
    // have to return.
    shell::mwrite(0);
    shell::mwrite(321);
}

TEST_F(ScreenTest, HitTestOnInclusiveBoxesLowestNumberWins) {
    set_button(10, 100, 100, 200, 200, 1);
    set_button(11, 150, 150, 300, 300, 1);
    set_button(12, 0, 0, 1000, 1000, 0);  // invisible: never hit
    set_button(13, 0, 0, 1000, 1000, 1);  // outside the range asked for
    struct Case {
        int x, y, first, last, hit;
    };
    // Point (200, 200) is on the last corner of 10 and also inside 11, so 10 wins; one step
    // further, (201, 201) leaves only 11. The last case asks for 0 to 600, a range wider than the
    // buttons, and must still find 10 at (150, 150).
    const Case cases[] = {
        {100, 100, 10, 12, 10}, {200, 200, 10, 12, 10}, {150, 150, 10, 12, 10}, {201, 201, 10, 12, 11},
        {300, 300, 10, 12, 11}, {301, 300, 10, 12, 0},  {300, 301, 10, 12, 0},  {99, 150, 10, 12, 0},
        {150, 150, 11, 12, 11}, {500, 500, 10, 12, 0},  {500, 500, 10, 13, 13}, {150, 150, 0, 600, 10},
    };
    for (const auto& c : cases) {
        click(c.x, c.y);
        shell::mouse_click(0, c.first, c.last);
        EXPECT_EQ(detdata::dd.mous, c.hit) << c.x << "," << c.y << " in " << c.first << ".." << c.last;
        EXPECT_EQ(detdata::dd.msx, c.x);
        EXPECT_EQ(detdata::dd.msy, c.y);
    }
}

TEST_F(ScreenTest, KeysNeitherEndTheWaitNorCount) {
    set_button(10, 100, 100, 200, 200, 1);
    // Each key is sent at a point on button 10, so a key that ended the wait would leave events
    // pending. Eight keys and one click make the nine cursor reads expected below.
    for (int code : {13, 27, 1, 2, 3, 4, int{'a'}, int{' '}}) click(150, 150, code);
    click(150, 150);
    shell::mouse_click(0, 10, 10);
    EXPECT_EQ(plotkit::headless::csrpos_calls(), 9);
    EXPECT_EQ(plotkit::headless::pending_events(), 0u);
    EXPECT_EQ(detdata::dd.mous, 10);
}

TEST_F(ScreenTest, RightClickOnTheGridShowsItsBlock) {
    menu_targets();
    menu_help_file();
    // The point is inside the grid but below the title box. The search has to skip two blocks,
    // with two and one text lines, before it reaches the one for button 271.
    right_click_in_menu(500, 500);
    EXPECT_TRUE(drawn("Grid help"));
    EXPECT_TRUE(drawn("g line 3"));
    EXPECT_FALSE(drawn("Title help"));
    EXPECT_EQ(detdata::dd.mous, 0);  // the left click that ended the wait hit nothing
    const auto* line3 = find_text("g line 3");
    ASSERT_NE(line3, nullptr);
    EXPECT_DOUBLE_EQ(line3->points[0].x, 88);
    EXPECT_DOUBLE_EQ(line3->points[0].y, 1972);
    EXPECT_EQ(line3->height, 20);
    EXPECT_EQ(plotkit::headless::settings().height, 25);  // set back after the panel
    // The panel: filled in 7 and outlined in 12.
    bool panel = false;
    // The list also holds the texts and the outline, so the panel is searched for by its fill
    // colour and by two opposite corners, (80, 1800) and (1250, 2080).
    for (const auto& p : display_list())
        if (p.kind == Kind::Filled && p.colour == 7 && p.points.size() == 4 && p.points[0].x == 80 &&
            p.points[0].y == 1800 && p.points[2].x == 1250 && p.points[2].y == 2080)
            panel = true;
    EXPECT_TRUE(panel);
}

TEST_F(ScreenTest, RightClickOnTheTitleAndOnTheEdgeBetween) {
    menu_targets();
    menu_help_file();
    // y = 180 lies between 155 and 200, above the grid's upper edge, so only the title is hit.
    right_click_in_menu(300, 180);
    EXPECT_TRUE(drawn("Title help"));
    EXPECT_TRUE(drawn("t line 1"));
    EXPECT_FALSE(drawn("Grid help"));
    // Without this, the title help from the first click would still be found in the list and the
    // last check would fail.
    plotkit::headless::clear_display_list();
    right_click_in_menu(300, 200);  // on both boxes: the grid button wins
    EXPECT_TRUE(drawn("Grid help"));
    EXPECT_FALSE(drawn("Title help"));
}

TEST_F(ScreenTest, NoTargetOpensNoFile) {
    menu_targets();  // no help.prn at all: opening it would stop the program
    // x = 2600 is to the right of the grid's edge 2400, while (100, 100) is to the left of and
    // above both boxes.
    right_click_in_menu(2600, 1000);
    right_click_in_menu(100, 100);
    EXPECT_TRUE(display_list().empty());
    EXPECT_EQ(detdata::dd.mous, 0);
}

TEST_F(ScreenTest, ContextsWithoutHelpShowNothing) {
    menu_targets();
    // The click is on the grid, which has help in context 7. No help file is written here, so a
    // context that tried to open it would stop the program and fail the test.
    for (int context : {0, 5, 11, 12, 14, -1}) {
        click(500, 500, 6);
        click(10, 10);
        shell::mouse_click(context, 271, 273);
    }
    EXPECT_TRUE(display_list().empty());
}

TEST_F(ScreenTest, FirstBlockWithMoreFlagZeroAnswersEverything) {
    menu_targets();
    // The flag 0 ends the search at the first block, even though its numbers are 0 and the next
    // block names the grid.
    write_file("help.prn", {"h1", "h2", " 0   0   0   1General help", "general line",
                            " 1 271   0   1Grid help", "g line"});
    right_click_in_menu(500, 500);
    EXPECT_TRUE(drawn("General help"));
    EXPECT_FALSE(drawn("Grid help"));
    plotkit::headless::clear_display_list();
    right_click_in_menu(300, 180);
    EXPECT_TRUE(drawn("General help"));
}

TEST_F(ScreenTest, NoMatchingBlockShowsTheClosingBlock) {
    menu_targets();
    // The title click looks for message 271. The first block has 271 in the button column, so it
    // does not match, and its text line is skipped to reach the closing block.
    write_file("help.prn", {"h1", "h2", " 1 271   0   1Grid help", "g line", " 0   0   0   1Closing block",
                            "closing line"});
    right_click_in_menu(300, 180);
    EXPECT_TRUE(drawn("Closing block"));
    EXPECT_TRUE(drawn("closing line"));
    EXPECT_FALSE(drawn("g line"));
}

// Help files that end the program after the message of the failed read.
TEST_F(ScreenTest, BrokenHelpFilesStopAfterTheirMessage) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* message;
    };
    // Each message joins the operation, the file name and the status. Status -1 is the end of the
    // file, met while reading a heading, a block header or skipped lines; 5010 is a number field
    // that cannot be read. The count 9999 runs past the end, since only two lines follow its
    // header.
    const std::vector<Case> cases = {
        {"no closing block", {"h1", "h2", " 1   5   0   1Button five", "b5"}, "Readhelp.prn fail err =    -1"},
        {"header only", {"h1"}, "Read Headhelp.prn fail err =    -1"},
        {"huge count", {"h1", "h2", " 1   5   09999Button five", "b5", " 0   0   0   0End"},
         "Read Lineshelp.prn fail err =    -1"},
        {"bad header", {"h1", "h2", "xx  5   0   1Button five"}, "Readhelp.prn fail err =  5010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plotkit::headless::clear_display_list();
        menu_targets();
        write_file("help.prn", c.lines);
        click(500, 500, 6);
        click(10, 10);  // ends the message's wait
        EXPECT_THROW(shell::mouse_click(7, 271, 273), rcs::ProgramStop);
        EXPECT_TRUE(drawn(c.message));
        EXPECT_EQ(plotkit::headless::pending_events(), 0u);
    }
}

TEST_F(ScreenTest, MissingHelpFileStopsAfterTheOpenMessage) {
    menu_targets();
    click(500, 500, 6);
    click(10, 10);
    EXPECT_THROW(shell::mouse_click(7, 271, 273), rcs::ProgramStop);
    // 2 is the system's status for a file that does not exist.
    EXPECT_TRUE(drawn("Openhelp.prn fail err =     2"));
}

TEST_F(ScreenTest, OddLineCountsStayOnThePage) {
    menu_targets();
    // A negative or blank count skips no lines; a huge count on the shown block shows
    // what fits on the page and what the file holds.
    write_file("help.prn", {"h1", "h2", " 1   0 271  -5Negative", " 1   0 271", " 1   0   0    ",
                            " 1 271   09999Grid help", "l1", "l2", "l3", "l4", "l5", "l6", "l7"});
    right_click_in_menu(500, 500);
    EXPECT_TRUE(drawn("Grid help"));
    EXPECT_TRUE(drawn("l5"));
    EXPECT_FALSE(drawn("l6"));
    EXPECT_TRUE(everything_on_page());

    plotkit::headless::clear_display_list();
    // Running out of lines inside the block being shown is no error, unlike running out while
    // skipping: one line of the 40 is drawn and the call returns normally.
    write_file("help.prn", {"h1", "h2", " 0 271   0  40Short file", "only line"});
    right_click_in_menu(500, 500);
    EXPECT_TRUE(drawn("Short file"));
    EXPECT_TRUE(drawn("only line"));
    EXPECT_TRUE(everything_on_page());

    plotkit::headless::clear_display_list();
    // On the block shown, a negative count leaves the title alone in the panel.
    write_file("help.prn", {"h1", "h2", " 0 271   0 -40Negative shown", "not shown"});
    right_click_in_menu(500, 500);
    EXPECT_TRUE(drawn("Negative shown"));
    EXPECT_FALSE(drawn("not shown"));
}

TEST_F(ScreenTest, FiveHundredUnmatchedBlocksShowNothing) {
    menu_targets();
    std::vector<std::string> lines{"h1", "h2"};
    // A count of 0 makes each block a header only. The search gives up after these 500, so the
    // block for the grid, number 501, is never reached and no message stops the program.
    for (int i = 0; i < 500; ++i) lines.push_back(" 1   5   0   0Other");
    lines.push_back(" 0 271   0   1Too late");
    lines.push_back("late line");
    write_file("help.prn", lines);
    right_click_in_menu(500, 500);
    EXPECT_FALSE(drawn("Too late"));
    EXPECT_FALSE(drawn("Other"));
}

}  // namespace
}  // namespace shell_test
