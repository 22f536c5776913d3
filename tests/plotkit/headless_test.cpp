// The headless device: scripted input, display list, rendered image and records.
#include "plotkit/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "plotkit/plotkit.h"

namespace hl = plotkit::headless;

namespace {

// Drives the headless device as a program with a user would, but with input queued beforehand.
// Events pushed by a test are handed out by csrpos one at a time, and finished pages move into a
// record when erase or disfin ends them. Each test starts and ends with a reset, so queue, call
// count and pages do not carry over.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        hl::reset();
        hl::use(1485, 1050);  // half a pixel per page unit
    }
    void TearDown() override { hl::reset(); }
};

TEST_F(HeadlessTest, ScriptedCsrposReturnsPositionsAndCodesInOrder) {
    plotkit::disini();
    // Positions pass through unchanged, even -5 and 2500, which lie outside the 2970 by 2100 page.
    const int events[][3] = {{100, 200, 5}, {2970, 0, 6}, {-5, 2500, 13}, {1, 1, 27}, {7, 8, 3}, {9, 9, 'q'}};
    for (const auto& e : events) hl::push_event(e[0], e[1], e[2]);
    for (const auto& e : events) {
        int nx = -1, ny = -1;
        EXPECT_EQ(plotkit::csrpos(nx, ny), e[2]);
        EXPECT_EQ(nx, e[0]);
        EXPECT_EQ(ny, e[1]);
    }
    int nx = 0, ny = 0;
    EXPECT_THROW(plotkit::csrpos(nx, ny), hl::NoMoreInput);
    // Six scripted events plus the call that threw, which counts too.
    EXPECT_EQ(hl::csrpos_calls(), 7);
}

TEST_F(HeadlessTest, PagesAreRecordedAtEraseAndDisfin) {
    plotkit::disini();
    plotkit::line(0, 0, 100, 100);
    plotkit::erase();
    EXPECT_TRUE(hl::display_list().empty());
    plotkit::erase();  // an empty page is no page
    plotkit::messag("Continue", 100, 100);
    plotkit::disfin();
    ASSERT_EQ(hl::pages().size(), 2u);
    EXPECT_EQ(hl::pages()[0].device, "screen");
    ASSERT_EQ(hl::pages()[1].primitives.size(), 1u);
    EXPECT_EQ(hl::pages()[1].primitives[0].text, "Continue");
    // The list outlives disfin so a test can inspect the last page; the next disini empties it.
    EXPECT_EQ(hl::display_list().size(), 1u);  // kept after disfin
    plotkit::disini();
    EXPECT_TRUE(hl::display_list().empty());
}

}  // namespace
