// Without an X display the window device fails cleanly, and the run's summary line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace {

// Checks plotkit at the edges of a run: opening a window without a display, and the summary
// printed at exit. The second test needs a whole process to end, so it forks a child and reads its
// output through a pipe.
TEST(NoDisplay, WindowDisiniThrowsAPlainMessage) {
    unsetenv("DISPLAY");
    plotkit::headless::reset();
    plotkit::metafl("XWIN");
    try {
        plotkit::disini();
        FAIL() << "disini opened a window without a display";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("display"), std::string::npos);
    }
    EXPECT_FALSE(plotkit::headless::settings().open);
    plotkit::messag("nothing", 10, 10);  // no page is open: nothing drawn
    EXPECT_TRUE(plotkit::headless::display_list().empty());
}

TEST(NoDisplay, TheEndOfTheRunPrintsPagesAndEpsFiles) {
    // The process id keeps runs at the same time apart.
    auto dir = std::filesystem::temp_directory_path() / ("plotkit_summary_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Text still buffered at the fork would be copied into the child and end up in the pipe.
    std::fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        std::filesystem::current_path(dir);
        plotkit::headless::reset();
        for (const char* f : {"rcs/a.eps", "rcs/b.eps"}) {
            plotkit::metafl("EPS");
            plotkit::setfil(f);
            plotkit::disini();
            plotkit::messag("page", 100, 100);
            plotkit::disfin();
        }
        // exit, unlike _exit, runs the exit handlers and flushes stdout, so the summary reaches
        // the pipe.
        std::exit(0);
    }
    // While the parent holds a write end, read would never report the end of the output.
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int st = 0;
    // Waiting after reading means the child cannot block on a full pipe.
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_EQ(out, "Plot pages drawn: 2, EPS files written: 2\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "rcs" / "b.eps"));
    std::filesystem::remove_all(dir);
}

}  // namespace
