// The real program under a private X server, driven by real clicks: the menu, an
// empty figure page with "Continue", the help panel, "Save this plot", "Exit RCS
// menu" and closing the window.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "common/xvfb.h"

// Last: its macros (None, Bool) clash with the test framework.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Page units, not window pixels: coordinates in the tests and predicates are on this 2970 x 2100
// page, and pixel() turns them into window pixels.
constexpr int page_w = 2970;
constexpr int page_h = 2100;

// Compares channel by channel, limits included. With the default 40, yellow accepts a blue of 45
// to 125, so white (blue 255) can't pass for it; grey and white differ by 85 in each channel and
// stay apart too.
bool near(const testx::Rgb& a, const testx::Rgb& b, int tol = 40) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
const testx::Rgb white{255, 255, 255};
const testx::Rgb yellow{255, 255, 85};  // highlight, colour 14
const testx::Rgb grey{170, 170, 170};   // button and help fill, colour 7

// Sends the window manager's close request, as the close button of a title bar does.
bool request_close(unsigned long window) {
    // The X functions are looked up at run time, so this code uses only the types and constants of
    // Xlib.h and calls no Xlib function by link.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
    auto atom = reinterpret_cast<Atom (*)(Display*, const char*, int)>(dlsym(lib, "XInternAtom"));
    auto send = reinterpret_cast<int (*)(Display*, Window, int, long, XEvent*)>(dlsym(lib, "XSendEvent"));
    auto sync = reinterpret_cast<int (*)(Display*, int)>(dlsym(lib, "XSync"));
    auto close = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XCloseDisplay"));
    if (!open || !atom || !send || !sync || !close) return false;
    // A null name means the display in the DISPLAY variable, which must therefore name the server
    // that the program's window is on.
    Display* d = open(nullptr);
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = atom(d, "WM_PROTOCOLS", 0);
    // Format 32 makes the data an array of longs, so the protocol atom goes into l[0]; the other
    // longs stay 0 from the initialiser.
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", 0));
    // With an event mask of 0 the server delivers the event to the client that created the window,
    // whatever events it selected.
    send(d, window, 0, 0, &e);
    // Xlib buffers requests; the sync sends them and waits until the server has handled them. A
    // true result means the request went out, not that the program has reacted.
    sync(d, 0);
    close(d);
    return true;
}

// One X server serves the whole suite, while each test gets its own temporary folder and its own
// process. Tests call start_with_window() first, because the screen predicates and clicks need
// win_ and geometry_, then move from one screen state to the next with act().
class ShellE2E : public ::testing::Test {
protected:
    static std::unique_ptr<testx::Xvfb> server;

    // The 1400 x 1000 screen is larger than the 1280 x 905 window the first test expects, so the
    // window fits on it whole.
    static void SetUpTestSuite() { server = std::make_unique<testx::Xvfb>(1400, 1000); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        // A skip here leaves root_ empty and pid_ at 0, and TearDown still runs, which is why it
        // checks both.
        if (!server->ok()) GTEST_SKIP() << server->error();
        std::string tmpl = (fs::temp_directory_path() / "shell_e2e_XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's writable buffer.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        work_ = root_ / "run" / "menu";
        fs::create_directories(work_ / "rcs");
        fs::create_directories(root_ / "raw" / "rcs");
        const fs::path share = fs::path(RCS_SOURCE_DIR) / "share";
        fs::copy_file(share / "RCSdefault.fil", work_ / "RCSdefault.fil");
        fs::copy_file(share / "help.prn", work_ / "help.prn");
        std::ofstream(work_ / "Journal.prn").close();
    }
    void TearDown() override {
        // A positive pid_ means a child not yet reaped. wait_exit() resets it to 0 after reaping,
        // so no signal goes to a process number that may have been reused.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int st = 0;
            waitpid(pid_, &st, 0);
            pid_ = 0;
        }
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

    // Starts the program in the working folder, its console going to files there.
    void start() {
        // The paths are built before the fork, so the child only passes ready strings to system
        // calls.
        const std::string out = (root_ / "stdout.txt").string();
        const std::string err = (root_ / "stderr.txt").string();
        const std::string dir = work_.string();
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            // _exit leaves without running the exit handlers or flushing the stdio buffers copied
            // from the test process. Status 126 means the folder or the output files failed, 127
            // that the program could not be executed.
            if (chdir(dir.c_str()) != 0) _exit(126);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0) _exit(126);
            dup2(o, 1);
            dup2(e, 2);
            execl(QUENDARY_EXE, QUENDARY_EXE, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    void start_with_window() {
        start();
        auto id = testx::find_window("^quendary$", 20000);
        ASSERT_TRUE(id.has_value()) << "no window; stderr: " << read(root_ / "stderr.txt");
        win_ = *id;
        auto g = testx::window_geometry(win_);
        ASSERT_TRUE(g.has_value());
        // Read once; pixel() relies on it for the rest of the test, so the window must keep its
        // size.
        geometry_ = *g;
    }

    // Exit status of the program, or -1 when it has not ended within the time.
    int wait_exit(int timeout_ms = 15000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < deadline) {
            int st = 0;
            const pid_t r = waitpid(pid_, &st, WNOHANG);
            // waitpid gives 0 while the child still runs; only its own number means it has ended
            // and been reaped.
            if (r == pid_) {
                pid_ = 0;
                // Death by a signal becomes 128 plus its number, for example 143 for SIGTERM (15),
                // so it can't pass for status 0.
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    static std::string read(const fs::path& p) {
        // A file that can't be opened yields an empty string, not an error.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Window pixel of a page position: the page is scaled uniformly into the window
    // and centred.
    std::pair<int, int> pixel(double x, double y) const {
        // The smaller ratio makes the whole page fit. For a 1280 x 905 window it is 905 / 2100 =
        // 0.431, the height deciding, which leaves well under a pixel of margin at the sides.
        const double s = std::min(geometry_.width / double(page_w), geometry_.height / double(page_h));
        const double ox = (geometry_.width - page_w * s) / 2;
        const double oy = (geometry_.height - page_h * s) / 2;
        return {static_cast<int>(ox + x * s), static_cast<int>(oy + y * s)};
    }
    testx::Rgb at(const testx::Shot& shot, double x, double y) const {
        auto [px, py] = pixel(x, y);
        return shot.at(px, py);
    }

    // Screen states.
    using Pred = std::function<bool(const testx::Shot&)>;
    // Centre of the free part of entry e's cell (right of its text).
    static std::pair<double, double> cell(int e) {
        // Entries run down columns of 30 rows, 50 units apart, with columns 733 apart. Entry 13
        // gives k = 12 and the point (850, 825); entry 31 starts the second column at (1583, 225).
        const int k = e - 1;
        return {200 + (k / 30) * 733 + 650, 225 + 50 * (k % 30)};
    }
    Pred menu_with(int highlighted) const {
        return [this, highlighted](const testx::Shot& s) {
            auto [hx, hy] = cell(highlighted);
            // A second cell must be white, so that a page yellow all over doesn't match; entry 5
            // stands in when entry 4 is itself the highlighted one.
            auto [ox, oy] = cell(highlighted == 4 ? 5 : 4);
            return near(at(s, hx, hy), yellow) && near(at(s, ox, oy), white) && grid_drawn(s);
        };
    }
    Pred empty_page() const {
        return [this](const testx::Shot& s) {
            auto [x3, y3] = cell(3);
            // Yellow at (2880, 60) is the "Continue" button. The missing grid and the white cell
            // of entry 3 tell this page from the menu.
            return near(at(s, 2880, 60), yellow) && near(at(s, x3, y3), white) && !grid_drawn(s);
        };
    }
    Pred help_panel() const {
        // The tolerance of 10 accepts only 160 to 180 in each channel.
        return [this](const testx::Shot& s) { return near(at(s, 1200, 2060), grey, 10); };
    }
    // Green grid pixels along the column line x = 933.
    bool grid_drawn(const testx::Shot& s) const {
        int green = 0;
        // Takes 130 rows, of which at least 101 must show green. Looking two pixels to each side
        // absorbs rounding of the line's position, and the break counts a row once.
        for (int y = 300; y < 1600; y += 10) {
            auto [px, py] = pixel(933, y);
            for (int dx = -2; dx <= 2; ++dx) {
                const auto c = s.at(px + dx, py);
                if (c.g > 120 && c.r < 120 && c.b < 120) {
                    ++green;
                    break;
                }
            }
        }
        return green > 100;
    }

    // Callers apply the predicate again to the returned shot, so a timeout shows up there as a
    // failed check.
    testx::Shot wait_for(const Pred& pred, int timeout_ms = 10000) const {
        return testx::wait_for_screen(win_, pred, timeout_ms);
    }
    // Clicks at a page position once the program shows `before`, until it shows
    // `after` (a click made before the program waits is not seen, so it is repeated).
    bool act(double x, double y, int button, const Pred& before, const Pred& after) {
        if (!before(wait_for(before))) return false;
        // Up to four clicks with 3 s of waiting after each. A slow reaction can bring a second
        // click at the same place, so use this only where repeating the click does no harm.
        for (int attempt = 0; attempt < 4; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            auto [px, py] = pixel(x, y);
            testx::click_window(win_, px, py, button);
            if (after(wait_for(after, 3000))) return true;
        }
        return false;
    }
    void exit_by_menu(const Pred& before) {
        ASSERT_TRUE(before(wait_for(before)));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        auto [ex, ey] = cell(1);
        // The loop stops once wait_exit() has reaped the program; the last attempt waits longest,
        // 15 s.
        for (int attempt = 0; attempt < 4 && pid_ > 0; ++attempt) {
            auto [px, py] = pixel(ex, ey);
            testx::click_window(win_, px, py, 1);
            const int status = wait_exit(attempt == 3 ? 15000 : 3000);
            // Any status ends the loop, so a failing exit is reported with the program's stderr
            // rather than clicked at again.
            if (status >= 0) {
                EXPECT_EQ(status, 0) << read(root_ / "stderr.txt");
                return;
            }
        }
        FAIL() << "the program did not end after \"Exit RCS menu\"";
    }

    fs::path root_, work_;
    pid_t pid_ = 0;
    unsigned long win_ = 0;
    testx::Geometry geometry_;
};

// Null until SetUpTestSuite creates the server.
std::unique_ptr<testx::Xvfb> ShellE2E::server;

TEST_F(ShellE2E, StartsWithTheMenuAndEntry3HighlightedAndExits) {
    start_with_window();
    const auto shot = wait_for(menu_with(3));
    ASSERT_TRUE(menu_with(3)(shot));
    shot.save_ppm((root_ / "menu.ppm").string());
    EXPECT_EQ(geometry_.width, 1280);  // the window size of the settings file
    EXPECT_EQ(geometry_.height, 905);
    exit_by_menu(menu_with(3));
    // Read only after the program has ended, when all its output has reached the file.
    EXPECT_NE(read(root_ / "stdout.txt").find("EPS files written: 0"), std::string::npos);
}

TEST_F(ShellE2E, EntryWithoutFigureShowsAnEmptyPageUntilContinue) {
    start_with_window();
    auto [x13, y13] = cell(13);
    ASSERT_TRUE(act(x13, y13, 1, menu_with(3), empty_page()));
    // The menu comes back with the highlight moved from entry 3 to the entry just clicked.
    ASSERT_TRUE(act(2800, 52, 1, empty_page(), menu_with(13)));
    exit_by_menu(menu_with(13));
}

TEST_F(ShellE2E, RightClickOnTheGridShowsTheHelpPanel) {
    start_with_window();
    ASSERT_TRUE(act(1300, 1000, 3, menu_with(3), help_panel()));
    // The wait goes on: a left click on an entry still works.
    auto [x13, y13] = cell(13);
    ASSERT_TRUE(act(x13, y13, 1, help_panel(), empty_page()));
    ASSERT_TRUE(act(2800, 52, 1, empty_page(), menu_with(13)));
    exit_by_menu(menu_with(13));
}

TEST_F(ShellE2E, SaveThisPlotWritesAValidEpsFile) {
    start_with_window();
    auto [x2, y2] = cell(2);
    ASSERT_TRUE(act(x2, y2, 1, menu_with(3), empty_page()));
    // The click is on entry 2, but the file carries number 3, that of the entry highlighted at the
    // start.
    const fs::path eps = work_ / "rcs" / "rcs003.eps";
    // No waiting here: the file must already be there when "Continue" shows.
    ASSERT_TRUE(fs::exists(eps));
    const std::string text = read(eps);
    EXPECT_EQ(text.substr(0, 10), "%!PS-Adobe");
    EXPECT_NE(text.find("%%BoundingBox: 0 0 842 595"), std::string::npos);
    const std::string png = (root_ / "eps.png").string();
    // 20 dpi is enough, as only Ghostscript's status and the presence of the image are checked.
    const auto gs = testx::run({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=png16m", "-r20",
                                "-sOutputFile=" + png, eps.string()});
    EXPECT_EQ(gs.status, 0) << "Ghostscript could not render " << eps;
    EXPECT_TRUE(fs::exists(png));
    ASSERT_TRUE(act(2800, 52, 1, empty_page(), menu_with(2)));
    exit_by_menu(menu_with(2));
    EXPECT_NE(read(root_ / "stdout.txt").find("EPS files written: 1"), std::string::npos);
}

TEST_F(ShellE2E, ClosingTheWindowEndsTheProgramNormally) {
    start_with_window();
    // The close request is sent only once the menu is up, so it meets a program that is already
    // running its window.
    ASSERT_TRUE(menu_with(3)(wait_for(menu_with(3))));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(request_close(win_));
    EXPECT_EQ(wait_exit(), 0) << read(root_ / "stderr.txt");
}

TEST_F(ShellE2E, MissingSettingsFileEndsWithItsConsoleLine) {
    // SetUp has copied the settings file, so it is removed before the start. Plain start() is used
    // because no window is expected.
    fs::remove(work_ / "RCSdefault.fil");
    start();
    EXPECT_EQ(wait_exit(), 1);
    // The whole output is compared, spelling and line end included, so any further console line
    // fails the test.
    EXPECT_EQ(read(root_ / "stdout.txt"), "File RCSdefault.fil missiing\n");
    // The program has already ended, so a short search of 200 ms suffices.
    EXPECT_FALSE(testx::find_window("^quendary$", 200).has_value());
}

}  // namespace
