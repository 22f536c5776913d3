// The kit's headless screen for tests whose routines draw messages and wait for
// clicks: no X display, scripted input, a display list to read back.
#pragma once

#include <gtest/gtest.h>

#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace testkit {

// Resets the kit and opens a fresh headless screen of the program's window size.
inline void open_headless_screen() {
    plotkit::headless::reset();
    plotkit::headless::use(1280, 905);
    plotkit::disini();
}

// A fixture that opens the headless screen before each test and resets the kit after.
class HeadlessScreenTest : public ::testing::Test {
protected:
    void SetUp() override { open_headless_screen(); }
    void TearDown() override { plotkit::headless::reset(); }
};

}  // namespace testkit
