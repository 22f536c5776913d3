// The real window under a private X server: clicks and keys made with xdotool come
// back from csrpos as the page positions that the page-to-window transform predicts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "common/xvfb.h"
#include "plotkit/devices.h"
#include "plotkit/plotkit.h"

// Last: its macros (None, Bool) clash with the test framework.
#include <X11/Xlib.h>

namespace {

// Drives the plotting kit's real window and checks its page mapping both ways: which page position
// a click or key reports, and which pixels a drawn page colours. One X server and one window serve
// the suite, so the window's size, screen mode and current page carry over from test to test.
// Because csrpos blocks, a test hands its clicks, keys and screenshots to a helper thread, which
// acts once the kit reports that it waits. The answers are compared with a separate calculation of
// the transform. The tests that replace and close the window stand last.
struct Result {
    int code = 0, nx = 0, ny = 0;
};

class WindowTest : public ::testing::Test {
protected:
    static std::unique_ptr<testx::Xvfb> server;
    static unsigned long id;

    static void SetUpTestSuite() {
        server = std::make_unique<testx::Xvfb>(1600, 1200);
        // id stays 0 here, and SetUp then skips the tests without touching the kit.
        if (!server->ok()) return;
        plotkit::window(0, 0, 150, 0);  // too small: the kit uses 1280 x 905
        plotkit::metafl("XWIN");
        plotkit::disini();
        plotkit::sendbf();
        auto found = testx::find_window("^quendary$", 10000);
        id = found ? *found : 0;
        // testx::key names no window, so the keys reach the kit through the keyboard focus.
        if (id) testx::focus_window(id);
    }
    static void TearDownTestSuite() {
        // The window goes first, while the server it is connected to still runs.
        plotkit::detail::window_close();
        server.reset();
    }
    void SetUp() override {
        // The server is asked first: without one id is 0 as well, and that is a reason to skip,
        // not to fail.
        if (!server->ok()) GTEST_SKIP() << server->error();
        ASSERT_NE(id, 0u) << "window not found";
    }

    // Calls csrpos while another thread waits until the kit waits, then acts.
    static Result wait_for(const std::function<void()>& action) {
        std::atomic<bool> done{false};
        // The helper holds references to done and action, so both ways out of wait_for join it
        // before these go out of scope.
        std::thread t([&] {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Input sent before csrpos waits does not count, so the action is held back until
            // then. After 10 seconds it runs anyway.
            while (!plotkit::detail::window_waiting() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            action();
            // Never leave the test hanging: "~" ends a wait that the action missed.
            auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done && std::chrono::steady_clock::now() < stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done) testx::key("asciitilde");
        });
        Result r;
        try {
            r.code = plotkit::csrpos(r.nx, r.ny);
        } catch (...) {
            // A joinable std::thread that is destroyed ends the program, so the helper is joined
            // before the exception goes on. Setting done first spares its 10 second wait.
            done = true;
            t.join();
            throw;
        }
        done = true;
        // The join also makes what the action wrote, such as a screenshot, readable by the caller
        // without a lock.
        t.join();
        return r;
    }

    // The page-to-window transform: uniform scale, page centred.
    static void predict(int w, int h, int px, int py, int& nx, int& ny) {
        // The tighter side sets the scale. For 1280 x 905 that is the height: 905 / 2100 = 0.43095
        // against 1280 / 2970 = 0.43098, which leaves a side margin of about 0.04 pixels.
        double s = std::min(w / 2970.0, h / 2100.0);
        double ox = (w - 2970.0 * s) / 2, oy = (h - 2100.0 * s) / 2;
        // The inverse of drawing: take off the margin, then divide by the scale. Pixel (640, 452)
        // of a 1280 x 905 window gives page position (1485, 1049).
        nx = static_cast<int>(std::lround((px - ox) / s));
        ny = static_cast<int>(std::lround((py - oy) / s));
    }
};

std::unique_ptr<testx::Xvfb> WindowTest::server;
unsigned long WindowTest::id = 0;

TEST_F(WindowTest, ClicksReturnPagePositionsAndButtonCodes) {
    auto g = testx::window_geometry(id);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 1280);
    EXPECT_EQ(g->height, 905);
    struct Case {
        int px, py, button, code;
    };
    // Window pixel, X button and expected code: left gives 5, right gives 6. The last case is the
    // bottom right pixel of the window, page position (2968, 2098).
    const Case cases[] = {{100, 200, 1, 5}, {1000, 700, 3, 6}, {640, 452, 1, 5}, {1279, 904, 3, 6}};
    for (const Case& c : cases) {
        Result r = wait_for([&] { testx::click_window(id, c.px, c.py, c.button); });
        int nx = 0, ny = 0;
        predict(1280, 905, c.px, c.py, nx, ny);
        EXPECT_EQ(r.code, c.code);
        // One pixel is about 2.3 page units here, so a tolerance of 1 absorbs rounding but still
        // catches an answer that is one pixel off.
        EXPECT_NEAR(r.nx, nx, 1);
        EXPECT_NEAR(r.ny, ny, 1);
    }
}

TEST_F(WindowTest, MiddleButtonAndWheelAreIgnored) {
    Result r = wait_for([&] {
        // X reports the wheel as buttons 4 and 5. The presses lie at different places, so a
        // wrongly accepted one would show in the position as well as in the code.
        testx::click_window(id, 300, 300, 2);
        testx::click_window(id, 310, 310, 4);
        testx::click_window(id, 320, 320, 5);
        testx::click_window(id, 500, 400, 1);
    });
    int nx = 0, ny = 0;
    predict(1280, 905, 500, 400, nx, ny);
    EXPECT_EQ(r.code, 5);
    EXPECT_NEAR(r.nx, nx, 1);
    EXPECT_NEAR(r.ny, ny, 1);
}

TEST_F(WindowTest, KeysReturnTheirCodesAndThePointerPosition) {
    struct Case {
        const char* keys;
        int code;
    };
    const Case cases[] = {{"a", 'a'},      {"shift+a", 'A'}, {"Return", 13}, {"Escape", 27}, {"Up", 1},
                          {"Down", 2},     {"Left", 3},      {"Right", 4},   {"minus", '-'}, {"period", '.'},
                          {"7", '7'},      {"KP_Enter", 13}};
    // The pointer is placed once and stays there, so every key in the table must report the same
    // page position, about (1856, 1392).
    ASSERT_TRUE(testx::move_pointer(800, 600));
    for (const Case& c : cases) {
        Result r = wait_for([&] { testx::key(c.keys); });
        EXPECT_EQ(r.code, c.code) << c.keys;
        int nx = 0, ny = 0;
        predict(1280, 905, 800, 600, nx, ny);
        EXPECT_NEAR(r.nx, nx, 1);
        EXPECT_NEAR(r.ny, ny, 1);
    }
    // A lone modifier or a function key is no answer; the next character is.
    Result r = wait_for([&] {
        testx::key("shift");
        testx::key("F5");
        testx::key("b");
    });
    EXPECT_EQ(r.code, 'b');
}

TEST_F(WindowTest, PressesBeforeTheCallDoNotCount) {
    // Had these presses been kept, csrpos would answer with code 6 or 'x' instead of the later
    // left click.
    testx::click_window(id, 50, 50, 3);
    testx::key("x");
    Result r = wait_for([&] { testx::click_window(id, 600, 500, 1); });
    EXPECT_EQ(r.code, 5);
    int nx = 0, ny = 0;
    predict(1280, 905, 600, 500, nx, ny);
    EXPECT_NEAR(r.nx, nx, 1);
}

TEST_F(WindowTest, ThePageShowsWhatWasDrawn) {
    plotkit::scrmod("REVERS");
    plotkit::disini();  // the same window, a blank light page
    plotkit::setclr(4);
    const int xs[4] = {1000, 1500, 1500, 1000};
    const int ys[4] = {500, 500, 800, 800};
    plotkit::areaf(xs, ys, 4);
    testx::Shot shot;
    // There is no sendbf before this: the wait itself has to bring the page to the window. The
    // screenshot comes before Return, because the key ends the wait.
    wait_for([&] {
        shot = testx::screenshot(id);
        testx::key("Return");
    });
    ASSERT_TRUE(shot.ok());
    double s = std::min(1280 / 2970.0, 905 / 2100.0);
    // The box covers window pixels from about (431, 215) to (646, 345). The first probe, (538,
    // 280), lies inside it and the second, (387, 280), to its left; the tiny side margin can be
    // left out.
    EXPECT_EQ(shot.at(static_cast<int>(1250 * s), static_cast<int>(650 * s)), (testx::Rgb{170, 0, 0}));
    EXPECT_EQ(shot.at(static_cast<int>(900 * s), static_cast<int>(650 * s)), (testx::Rgb{255, 255, 255}));
    EXPECT_EQ(testx::window_geometry(id)->width, 1280);  // reused, not re-created
}

TEST_F(WindowTest, ALetterboxedWindowMapsThroughTheSameTransform) {
    ASSERT_EQ(testx::run({"xdotool", "windowsize", std::to_string(id), "1400", "700"}).status, 0);
    plotkit::scrmod("REVERS");
    plotkit::disini();
    plotkit::setclr(2);
    const int xs[4] = {0, 2970, 2970, 0};
    const int ys[4] = {0, 0, 2100, 2100};
    plotkit::areaf(xs, ys, 4);  // the whole page green
    testx::Shot shot;
    Result r = wait_for([&] {
        shot = testx::screenshot(id);
        testx::click_window(id, 505, 350, 1);
    });
    // Scale 700 / 2100 = 1/3; the 990 pixels of page width are centred: 205 each side.
    EXPECT_EQ(r.code, 5);
    // (505 - 205) * 3 = 900 across and 350 * 3 = 1050 down.
    EXPECT_NEAR(r.nx, 900, 1);
    EXPECT_NEAR(r.ny, 1050, 1);
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.width, 1400);
    EXPECT_EQ(shot.at(100, 350), (testx::Rgb{255, 255, 255}));  // margin: background
    EXPECT_EQ(shot.at(700, 350), (testx::Rgb{0, 170, 0}));
    EXPECT_EQ(shot.at(1300, 350), (testx::Rgb{255, 255, 255}));
    // A click in the margin comes back outside the page, as it is.
    r = wait_for([&] { testx::click_window(id, 100, 100, 3); });
    EXPECT_EQ(r.code, 6);
    // That is -315: a position left of the page is negative.
    EXPECT_NEAR(r.nx, (100 - 205) * 3, 1);
    EXPECT_NEAR(r.ny, 300, 1);
    // Shrunk while the kit waits (no expose event): the page is fitted again at once.
    r = wait_for([&] {
        testx::run({"xdotool", "windowsize", std::to_string(id), "1000", "600"});
        // The two probes swap colours with the new fit: x 950 was on the page and is now margin, x
        // 100 was margin and is now on the page. The click follows the wait, so it is mapped with
        // the new size.
        shot = testx::wait_for_screen(id, [](const testx::Shot& sh) {
            return sh.width == 1000 && sh.at(950, 300) == testx::Rgb{255, 255, 255} &&
                   sh.at(100, 300) == testx::Rgb{0, 170, 0};
        });
        testx::click_window(id, 500, 300, 1);
    });
    // Page now from x 76 to 924 (before: 205 to 1195).
    EXPECT_EQ(shot.at(950, 300), (testx::Rgb{255, 255, 255}));
    EXPECT_EQ(shot.at(100, 300), (testx::Rgb{0, 170, 0}));
    // The scale is now 600 / 2100, or 3.5 page units per pixel, and the window's centre is the
    // page's centre: 2970 / 2 and 2100 / 2.
    EXPECT_NEAR(r.nx, 1485, 2);
    EXPECT_NEAR(r.ny, 1050, 2);
    // The tests that follow share this window and calculate with 1280 x 905.
    ASSERT_EQ(testx::run({"xdotool", "windowsize", std::to_string(id), "1280", "905"}).status, 0);
}

TEST_F(WindowTest, AnEpsSaveLeavesTheWindowWithItsLastPicture) {
    plotkit::scrmod("REVERS");
    plotkit::disini();
    plotkit::setclr(4);
    const int xs[4] = {1000, 1500, 1500, 1000};
    const int ys[4] = {500, 500, 800, 800};
    plotkit::areaf(xs, ys, 4);
    plotkit::disfin();
    double s = std::min(1280 / 2970.0, 905 / 2100.0);
    const int bx = static_cast<int>(1250 * s), by = static_cast<int>(650 * s);
    // The process id keeps test runs that share the temporary directory apart.
    auto eps = std::filesystem::temp_directory_path() / ("plotkit_window_" + std::to_string(getpid()) + ".eps");
    plotkit::metafl("EPS");
    plotkit::setfil(eps.string());
    plotkit::disini();
    plotkit::setclr(2);
    const int px[4] = {0, 2970, 2970, 0};
    const int py[4] = {0, 0, 2100, 2100};
    plotkit::areaf(px, py, 4);
    plotkit::sendbf();
    testx::Shot shot = testx::screenshot(id);
    // The EPS page is green all over, so red here and white at (20, 20) show that sendbf left the
    // window alone.
    EXPECT_EQ(shot.at(bx, by), (testx::Rgb{170, 0, 0}));
    EXPECT_EQ(shot.at(20, 20), (testx::Rgb{255, 255, 255}));
    plotkit::disfin();
    EXPECT_TRUE(std::filesystem::exists(eps));
    std::filesystem::remove(eps);
    plotkit::metafl("CONS");
    plotkit::disini();  // the kept window, a blank page
    wait_for([&] {
        shot = testx::screenshot(id);
        testx::key("Return");
    });
    EXPECT_EQ(shot.at(bx, by), (testx::Rgb{255, 255, 255}));
}

TEST_F(WindowTest, AWaitDuringAnEpsPageShowsThatPage) {
    // The screen shows a green page; then an EPS page gets a red box and a wait
    // (a message during a save): the window shows the EPS page on white paper.
    plotkit::metafl("CONS");
    plotkit::disini();
    plotkit::setclr(2);
    const int px[4] = {0, 2970, 2970, 0};
    const int py[4] = {0, 0, 2100, 2100};
    plotkit::areaf(px, py, 4);
    plotkit::disfin();
    auto eps = std::filesystem::temp_directory_path() / ("plotkit_wait_" + std::to_string(getpid()) + ".eps");
    plotkit::metafl("EPS");
    plotkit::setfil(eps.string());
    plotkit::disini();
    plotkit::setclr(4);
    const int xs[4] = {1000, 1500, 1500, 1000};
    const int ys[4] = {500, 500, 800, 800};
    plotkit::areaf(xs, ys, 4);
    testx::Shot shot;
    // The window still holds the green page when the wait begins, so the white corner below proves
    // that the EPS page replaced it.
    Result r = wait_for([&] {
        shot = testx::screenshot(id);
        testx::click_window(id, 640, 452, 1);
    });
    EXPECT_EQ(r.code, 5);
    ASSERT_TRUE(shot.ok());
    double s = std::min(1280 / 2970.0, 905 / 2100.0);
    EXPECT_EQ(shot.at(static_cast<int>(1250 * s), static_cast<int>(650 * s)), (testx::Rgb{170, 0, 0}));
    EXPECT_EQ(shot.at(20, 20), (testx::Rgb{255, 255, 255}));
    plotkit::disfin();
    EXPECT_TRUE(std::filesystem::exists(eps));
    std::filesystem::remove(eps);
    plotkit::metafl("CONS");
    // Leaves a screen page open for the next test instead of the EPS device.
    plotkit::disini();
}

TEST_F(WindowTest, ALightScreenWindowIsWhiteBeforeItsFirstPicture) {
    plotkit::detail::window_close();
    plotkit::scrmod("REVERS");
    plotkit::metafl("XWIN");
    plotkit::disini();  // a new window, nothing shown on it yet
    auto found = testx::find_window("^quendary$", 10000);
    ASSERT_TRUE(found);
    // The old id died with the old window; the fixture's copy is renewed because later tests use
    // it too.
    id = *found;
    testx::focus_window(id);
    testx::Shot shot = testx::wait_for_screen(id, [](const testx::Shot& sh) { return sh.ok(); });
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.at(640, 450), (testx::Rgb{255, 255, 255}));
    EXPECT_EQ(shot.at(5, 5), (testx::Rgb{255, 255, 255}));
}

TEST_F(WindowTest, ClosingTheWindowWhileWaitingUnwinds) {
    // Sends what a window manager sends when the user closes a window: a request to the program,
    // which leaves the window itself in place. It runs on the helper thread and so opens its own
    // connection to the server.
    auto send_close = [&] {
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = id;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        // With an empty event mask the X server delivers the event to the client that created the
        // window, whatever events that client selected.
        XSendEvent(d, id, False, NoEventMask, &e);
        XSync(d, False);
        XCloseDisplay(d);
    };
    // The exception leaves csrpos on this thread and passes through the catch in wait_for, which
    // joins the helper first. If the request had no effect, "~" would end the wait and the missing
    // exception would fail the test.
    EXPECT_THROW(wait_for(send_close), plotkit::WindowClosed);
}

}  // namespace
