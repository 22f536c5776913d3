/*
 * Checks the two functions that put a message on the screen, io_err and out_err, against a
 * headless screen. A test queues the input events first, because the wait inside a message takes
 * its key or button from that queue, then makes the call and reads back the display list, the
 * event position stored in dd and the drawing colour. io_err gets its status from dd.ios rather
 * than as an argument, so the tests set that before calling. The running count of messages is
 * checked as well, including for messages held in a list instead of shown.
 */
#include "engine/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "engine/parallel.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace hl = plotkit::headless;
using detdata::dd;

namespace {

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        detdata::reset_store();
        testkit::open_headless_screen();
        plotkit::setclr(4);  // something other than the message colour
    }
    void TearDown() override { hl::reset(); }

    // The message line: the text at (310, 1560) in colour 15.
    static void expect_line(const plotkit::Primitive& p, const std::string& text) {
        EXPECT_EQ(p.kind, plotkit::Kind::Text);
        EXPECT_EQ(p.text, text);
        EXPECT_EQ(p.colour, 15);
        // ASSERT leaves this helper when the count is wrong, so points[0] is not read from an
        // empty list; the calling test carries on.
        ASSERT_EQ(p.points.size(), 1u);
        EXPECT_DOUBLE_EQ(p.points[0].x, 310);
        EXPECT_DOUBLE_EQ(p.points[0].y, 1560);
    }

    // Corners are compared in drawing order. y2 is the edge that differs: 1760 after io_err, 1610
    // after out_err.
    static void expect_blanked(const plotkit::Primitive& p, double y2) {
        EXPECT_EQ(p.kind, plotkit::Kind::Filled);
        EXPECT_EQ(p.colour, 0);
        ASSERT_EQ(p.points.size(), 4u);
        const double xs[4] = {300, 2100, 2100, 300};
        const double ys[4] = {1550, 1550, y2, y2};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(p.points[i].x, xs[i]);
            EXPECT_DOUBLE_EQ(p.points[i].y, ys[i]);
        }
    }
};

struct IoCase {
    const char* operation;
    const char* file;
    int ios;
    const char* line;
};

// Trailing blanks of the file name are dropped. The status is right-aligned in six columns: -99999
// just fills them, while -100000 needs seven and becomes six asterisks.
const IoCase io_cases[] = {
    {"Open", "help.prn", 2, "Openhelp.prn fail err =     2"},
    {"Read First", "yml-all.raw     ", 5, "Read Firstyml-all.raw fail err =     5"},
    {"Open App", "Journal.prn", -1, "Open AppJournal.prn fail err =    -1"},
    {"Open  ", "a.crn  ", 13, "Open  a.crn fail err =    13"},  // operation kept whole
    {"Write", "x.prn", 123456, "Writex.prn fail err =123456"},
    {"Write", "x.prn", -99999, "Writex.prn fail err =-99999"},
    {"Write", "x.prn", 1234567, "Writex.prn fail err =******"},
    {"Write", "x.prn", -100000, "Writex.prn fail err =******"},
};

TEST_F(MessagesTest, IoErrShowsLineWaitsAndBlanks) {
    for (const IoCase& c : io_cases) {
        SCOPED_TRACE(c.line);
        hl::clear_display_list();
        dd.ios = c.ios;
        hl::push_event(777, 888, 5);
        EXPECT_TRUE(stand::io_err(c.operation, c.file));
        EXPECT_EQ(hl::pending_events(), 0u);
        EXPECT_EQ(dd.msx, 777);
        EXPECT_EQ(dd.msy, 888);
        EXPECT_EQ(dd.ios, c.ios);  // left as it was
        const auto& list = hl::display_list();
        ASSERT_EQ(list.size(), 2u);
        expect_line(list[0], c.line);
        expect_blanked(list[1], 1760);
        EXPECT_EQ(hl::settings().colour, 15);
    }
}

TEST_F(MessagesTest, IoErrWithSuccessDrawsNothingAndDoesNotWait) {
    dd.ios = 0;
    EXPECT_FALSE(stand::io_err("Open", "help.prn"));  // would throw NoMoreInput if it waited
    EXPECT_TRUE(hl::display_list().empty());
    EXPECT_EQ(hl::csrpos_calls(), 0);
    // Still the 4 set in SetUp, so a success leaves the drawing colour alone.
    EXPECT_EQ(hl::settings().colour, 4);
}

TEST_F(MessagesTest, OutErrShowsTextWaitsAndBlanksOneLine) {
    // The empty and the 150-character text show that the suffix is added regardless and nothing is
    // cut.
    const std::string long_text(150, 'x');
    const std::string texts[] = {"Too many series", "", long_text};
    for (const std::string& t : texts) {
        hl::clear_display_list();
        hl::push_event(10, 20, 27);
        stand::out_err(t);
        EXPECT_EQ(hl::pending_events(), 0u);
        EXPECT_EQ(dd.msx, 10);
        EXPECT_EQ(dd.msy, 20);
        const auto& list = hl::display_list();
        ASSERT_EQ(list.size(), 2u);
        expect_line(list[0], t + " - hit key to continue");
        expect_blanked(list[1], 1610);
        EXPECT_EQ(hl::settings().colour, 15);
    }
}

TEST_F(MessagesTest, EveryMessageShownOrHeldIsCountedAndASuccessIsNot) {
    // The count may already include messages of earlier tests, so only differences are compared.
    const long before = stand::messages_raised();
    dd.ios = 0;
    stand::io_err("Open", "help.prn");
    EXPECT_EQ(stand::messages_raised(), before);
    hl::push_event(1, 2, 5);
    hl::push_event(1, 2, 5);
    dd.ios = 2;
    stand::io_err("Open", "help.prn");
    stand::out_err("Too many series");
    EXPECT_EQ(stand::messages_raised(), before + 2);
    std::vector<std::string> held;
    {
        // No event is queued here: a held message goes into the list without waiting, yet is still
        // counted.
        const stand::detail::HeldMessages hold(&held);
        stand::out_err("A fit failed");
    }
    EXPECT_EQ(held.size(), 1u);
    EXPECT_EQ(stand::messages_raised(), before + 3);
}

TEST_F(MessagesTest, AnyKeyOrButtonEndsTheWait) {
    for (int code : {5, 6, 13, 27, 1, int{'a'}}) {
        hl::push_event(1, 2, code);
        dd.ios = 2;
        EXPECT_TRUE(stand::io_err("Open", "f"));
    }
    // Six codes, one cursor read each.
    EXPECT_EQ(hl::csrpos_calls(), 6);
}

}  // namespace
