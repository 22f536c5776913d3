// The figure menu: entry texts, the grid, its hit table and the menu loop.
#include <gtest/gtest.h>

#include "shell/menu.h"
#include "shell/screen.h"
#include "shell/startup.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using detdata::dd;
using plotkit::Kind;

// Plays whole menu sessions on the headless kit and checks the grid, its hit table and the loop
// that ties them together. A test queues its clicks first and then calls tfigs_menu, which
// consumes them until the exit entry is chosen or the pass limit is reached. The queue therefore
// has to hold a "Continue" click after each entry that runs. Results are read from the calls log,
// from the shapes left on the page, and from dd.chc(1), which holds the highlighted entry. The
// counters and the log are global and are reset before each test.
int computed = 0;
int draws = 0;
std::vector<std::string> calls;
void test_compute(int v) { calls.push_back("compute " + std::to_string(v)); ++computed; }
void test_draw() { calls.push_back("draw"); ++draws; }

class MenuTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        shell::korvel_setup();
        shell::rcs_val();
        open_screen();
        computed = draws = 0;
        calls.clear();
    }
    // A click at the centre of entry e's cell.
    static void click_entry(int e) {
        // Entries run down three columns of 30. Entry 63 has k = 62, which is column 2 and row 2,
        // so the click goes to (2032, 325).
        const int k = e - 1;
        click(200 + (k / 30) * 733 + 366, 225 + 50 * (k % 30));
    }
    static void click_continue() { click(2800, 50); }
    static void click_exit() { click_entry(1); }
    // The filled cells of the grid on the current page.
    static std::vector<plotkit::Primitive> highlights() {
        // Collects copies, so the result stays usable after the display list is cleared.
        std::vector<plotkit::Primitive> h;
        for (const auto& p : plotkit::headless::display_list())
            if (p.kind == Kind::Filled && p.colour == 14) h.push_back(p);
        return h;
    }
};

TEST_F(MenuTest, EntryTexts) {
    EXPECT_EQ(shell::rcnam(1).trim(), "Exit RCS menu");
    EXPECT_EQ(shell::rcnam(2).trim(), "Save this plot");
    EXPECT_EQ(shell::rcnam(3).trim(), "( 3)");
    EXPECT_EQ(shell::rcnam(13).trim(), "(13)");
    EXPECT_EQ(shell::rcnam(70).trim(), "(70)");
    EXPECT_EQ(shell::rcnam(90).trim(), "(90)");
    EXPECT_EQ(shell::rcnam(4).trim(), "( 4) Fig1 Torn All v Living");
    EXPECT_EQ(shell::rcnam(9).trim(), "( 9) Fig6 KV Rand RCS");
    EXPECT_EQ(shell::rcnam(33).trim(), "(33) SM03 RCS slop no mean");
    EXPECT_EQ(shell::rcnam(63).trim(), "(63) 2RC3 U Curves");
    EXPECT_EQ(shell::rcnam(65).trim(), "(65) 2RC5 1, 2 and 3 RCS");
    EXPECT_EQ(shell::rcnam(71).trim(), "(71) R2SM1 Yanmal SD PTrans");
    EXPECT_EQ(shell::rcnam(73).trim(), "(73) R2SM3 China Sl/Mn SDev");
    // Every figure entry of the dispatcher has a figure text, every other entry none.
    for (int e = 3; e <= 90; ++e) {
        // Numbers below 10 are padded to two places, so "( 4)" and "(13)" both take four
        // characters. More than four after trimming means that a figure text follows.
        const std::string number = "(" + std::string(e < 10 ? " " : "") + std::to_string(e) + ")";
        EXPECT_EQ(shell::rcnam(e).view().substr(0, 4), number) << e;
        EXPECT_EQ(shell::rcnam(e).trim().size() > 4, shell::is_figure_entry(e)) << e;
    }
}

TEST_F(MenuTest, HitTableOfTheGrid) {
    struct Case {
        int x, y, entry;
    };
    // A column keeps its right edge: x 933 is still column one and 934 is column two. A row does
    // not keep its bottom edge: y 249 is row one and 250 is row two. At y 1700 the row is one past
    // the last, so the count runs on into the next column: 31, 61, 91 and, from x 2400, 121.
    const Case cases[] = {
        {200, 200, 1},    {933, 225, 1},    {934, 225, 31},  {1666, 225, 31}, {1667, 225, 61},
        {2399, 225, 61},  {2400, 225, 91},  {300, 249, 1},   {300, 250, 2},   {300, 1699, 30},
        {300, 1700, 31},  {1000, 1700, 61}, {2000, 1700, 91}, {2400, 1700, 121}, {1000, 1650, 60},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::menu_entry_at(c.x, c.y), c.entry) << c.x << "," << c.y;
}

TEST_F(MenuTest, FirstMenuShowsTitleNoticesGridAndEntry3Highlighted) {
    // The menu loop reads this click after it has drawn the page, so the first menu is what the
    // checks see.
    click_exit();
    shell::tfigs_menu();
    EXPECT_TRUE(drawn("Choose a Plot/Action"));
    for (int e = 1; e <= 90; ++e) EXPECT_TRUE(drawn(std::string(shell::rcnam(e).trim()))) << e;
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(drawn(std::string(dd.mtext(k).trim()))) << k;
    const auto h = highlights();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_DOUBLE_EQ(h[0].points[0].x, 200);
    // Entry 3 is the third row: 200 + 2 * 50 = 300. Points 0 and 2 are opposite corners of the
    // cell.
    EXPECT_DOUBLE_EQ(h[0].points[0].y, 300);
    EXPECT_DOUBLE_EQ(h[0].points[2].x, 933);
    EXPECT_DOUBLE_EQ(h[0].points[2].y, 350);
    const auto* label = find_text("(63) 2RC3 U Curves");
    ASSERT_NE(label, nullptr);
    // Entry 63 is in the third column and third row. Its label starts 5 units right of the
    // column's left edge, at (1671, 312).
    EXPECT_DOUBLE_EQ(label->points[0].x, 200 + 2 * 733 + 5);
    EXPECT_DOUBLE_EQ(label->points[0].y, 212 + 50 * 2);
    EXPECT_EQ(label->height, 21);
    EXPECT_EQ(find_text(std::string(dd.mtext(1).trim()))->height, 18);
    EXPECT_EQ(find_text("Choose a Plot/Action")->height, 25);
    // Grid lines: 31 horizontal lines per column and the vertical ones at 200, 933, 1666, 2399.
    int horizontal = 0, vertical = 0;
    for (const auto& p : plotkit::headless::display_list()) {
        // Colour 2 sets the grid lines apart from other lines on the page.
        if (p.kind != Kind::Polyline || p.colour != 2) continue;
        if (p.points[0].y == p.points[1].y) ++horizontal;
        else {
            ++vertical;
            const double x = p.points[0].x;
            EXPECT_TRUE(x == 200 || x == 933 || x == 1666 || x == 2399) << x;
        }
    }
    // Three columns of 31 lines.
    EXPECT_EQ(horizontal, 93);
    // Six lines for four positions: two sides for each of the three columns, with the inner edges
    // at 933 and 1666 shared by neighbours.
    EXPECT_EQ(vertical, 6);
    EXPECT_EQ(plotkit::headless::pending_events(), 0u);
}

TEST_F(MenuTest, ChosenEntryRunsAndBecomesTheHighlight) {
    shell::set_figure(63, {test_compute, 7}, test_draw);
    // The click order mirrors the session: choose the entry, leave its figure, then leave the menu
    // that is drawn again.
    click_entry(63);
    click_continue();
    click_exit();
    shell::tfigs_menu();
    EXPECT_EQ((std::vector<std::string>{"compute 7", "draw"}), calls);
    EXPECT_EQ(dd.chc(1), 63);
    const auto h = highlights();
    ASSERT_EQ(h.size(), 1u);
    // The highlight has moved to the cell of entry 63, whose top left corner is (1666, 300).
    EXPECT_DOUBLE_EQ(h[0].points[0].x, 200 + 2 * 733);
    EXPECT_DOUBLE_EQ(h[0].points[0].y, 300);
}

TEST_F(MenuTest, EntriesBeyond90AndClicksOutsideDoNothing) {
    // Entry 61 is the top of the third column. With routines installed there, a click wrongly
    // taken for it would raise computed.
    shell::set_figure(61, {test_compute, 1}, test_draw);
    click(2400, 225);   // entry 91
    click(2000, 1700);  // entry 91
    click(2400, 1700);  // entry 121
    click(300, 180);    // the title
    click(1000, 1900);  // the notice area
    click_exit();
    shell::tfigs_menu();
    EXPECT_EQ(computed, 0);
    // 3 is the value at the start, so none of these clicks moved the highlight.
    EXPECT_EQ(dd.chc(1), 3);
    EXPECT_EQ(plotkit::headless::pending_events(), 0u);
}

TEST_F(MenuTest, BottomEdgeChoosesTheNextColumn) {
    shell::set_figure(31, {test_compute, 31}, test_draw);
    shell::set_figure(61, {test_compute, 61}, test_draw);
    // This point is on the lower edge of the first column, yet it runs the entry at the top of the
    // second.
    click(300, 1700);   // entry 31
    click_continue();
    click(1000, 1700);  // entry 61
    click_continue();
    click_exit();
    shell::tfigs_menu();
    EXPECT_EQ((std::vector<std::string>{"compute 31", "draw", "compute 61", "draw"}), calls);
}

// The pass limit counts left clicks in the menu only: right clicks, keys and the
// clicks of the "Continue" wait do not count.
TEST_F(MenuTest, PassLimitOf1000LeftClicks) {
    for (int i = 0; i < 999; ++i) {
        // True ten times, for i = 0, 100 and so on up to 900. If these right clicks and keys
        // counted as passes, the loop would end early and leave events pending.
        if (i % 100 == 0) {
            click(2600, 1000, 6);  // right click where no help lies
            click(2600, 1000, 13);
        }
        click(2600, 1000);
    }
    click_entry(13);  // the 1000th pass chooses an entry: it still runs
    for (int i = 0; i < 10; ++i) click(100, 1000);  // misses of the "Continue" wait
    click_continue();
    // No exit click is queued: the limit alone has to end the loop once entry 13 is done.
    shell::tfigs_menu();
    EXPECT_EQ(plotkit::headless::pending_events(), 0u);
    EXPECT_EQ(dd.chc(1), 3);
}

TEST_F(MenuTest, PassLimitEndsTheLoopWithoutFurtherInput) {
    for (int i = 0; i < 1000; ++i) click(2600, 1000);
    // Click 1001 must stay in the queue, which shows that the loop stops at exactly 1000.
    click(2600, 1000);  // left over
    shell::tfigs_menu();
    EXPECT_EQ(plotkit::headless::pending_events(), 1u);
}

TEST_F(MenuTest, SaveMovesTheHighlightToEntry2) {
    // Nothing was chosen before, so the save takes entry 3 as the previous one and writes
    // rcs003.eps.
    click_entry(2);
    click_continue();
    click_exit();
    shell::tfigs_menu();
    EXPECT_EQ(dd.chc(1), 2);
    const auto h = highlights();
    ASSERT_EQ(h.size(), 1u);
    // Entry 2 is the second row: 200 + 50 = 250.
    EXPECT_DOUBLE_EQ(h[0].points[0].y, 250);
    EXPECT_TRUE(fs::exists("rcs/rcs003.eps"));
}

TEST_F(MenuTest, RightClickOnTheGridShowsHelp) {
    // copy_file throws if the target exists, so the test's working directory must not hold a
    // help.prn yet.
    fs::copy_file(fs::path(RCS_SOURCE_DIR) / "share" / "help.prn", "help.prn");
    click(1000, 700, 6);
    click_exit();
    shell::tfigs_menu();
    EXPECT_TRUE(drawn("The figure menu"));
}

TEST_F(MenuTest, SelectionOutsideTheShownItemsIsIgnored) {
    dd.sccc = 1;
    // With 90 items shown, 5 is the one valid number here: 0 and -3 lie below the range and 91
    // above it.
    const int sel[] = {0, 91, 5, -3};
    shell::ch_disp(3, 90, std::span<const rcs::Text<30>>(shell::rcnam.data(), 90), 4, sel);
    ASSERT_EQ(highlights().size(), 1u);
    plotkit::headless::clear_display_list();
    // The count of 10 exceeds the four numbers in sel, so reading has to stop at the end of the
    // list.
    shell::ch_disp(3, 90, std::span<const rcs::Text<30>>(shell::rcnam.data(), 90), 10, sel);  // nsel beyond the list
    EXPECT_EQ(highlights().size(), 1u);
    plotkit::headless::clear_display_list();
    // With zero columns there is no grid to lay out, and the call must return without drawing.
    shell::ch_disp(0, 90, std::span<const rcs::Text<30>>(shell::rcnam.data(), 90), 1, sel);
    EXPECT_TRUE(plotkit::headless::display_list().empty());
}

}  // namespace
}  // namespace shell_test
