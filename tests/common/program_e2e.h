// End-to-end helpers for figure entries: the real program started in a working
// folder under a private X server, clicks at page positions of its A4 landscape
// screen page, menu entries, screenshots and pixel counts, and EPS pages rendered by
// Ghostscript read back as images. Header-only, on top of tests/common/xvfb.h.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/common/xvfb.h"
#include "tests/figures/tucson_fixture.h"

namespace teste2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program running in a working folder (its standard output and error go to
// "stdout.txt" and "stderr.txt" there); killed if still running at the end.
class Program {
public:
    explicit Program(const fs::path& work) {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(work.c_str()) != 0) _exit(126);
            std::FILE* o = std::freopen("stdout.txt", "w", stdout);
            std::FILE* e = std::freopen("stderr.txt", "w", stderr);
            if (o == nullptr || e == nullptr) _exit(126);
            execl(QUENDARY_EXE, QUENDARY_EXE, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Waits for the end of the program; its exit status, or -1 on a timeout.
    int wait_exit(int timeout_ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < deadline) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                done_ = true;
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    bool running() {
        if (done_) return false;
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) done_ = true;
        return !done_;
    }

private:
    pid_t pid_ = -1;
    bool done_ = false;
};

// Page units to image pixels (uniform scale, centred), as the kit shows the page.
struct PageMap {
    double scale = 1.0, ox = 0.0, oy = 0.0;
    PageMap() = default;
    PageMap(int width, int height, double page_w = 2970.0, double page_h = 2100.0) {
        scale = std::min(width / page_w, height / page_h);
        ox = (width - page_w * scale) / 2.0;
        oy = (height - page_h * scale) / 2.0;
    }
    int px(double x) const { return static_cast<int>(ox + x * scale + 0.5); }
    int py(double y) const { return static_cast<int>(oy + y * scale + 0.5); }
};

// Pixels in a page rectangle that pass a colour test.
template <class Pred>
int count_pixels(const testx::Shot& s, const PageMap& m, int x1, int y1, int x2, int y2, Pred pred) {
    int n = 0;
    for (int y = m.py(y1); y <= m.py(y2); ++y)
        for (int x = m.px(x1); x <= m.px(x2); ++x)
            if (pred(s.at(x, y))) ++n;
    return n;
}

// A binary PPM as Ghostscript writes it: "P6", comment lines, width, height, 255,
// then the pixels. An empty shot when it cannot be read.
inline testx::Shot read_ppm(const fs::path& p) {
    testx::Shot s;
    std::ifstream in(p, std::ios::binary);
    auto field = [&in]() {
        std::string t;
        while (in >> t && t[0] == '#') {
            std::string rest;
            std::getline(in, rest);
        }
        return t;
    };
    const std::string magic = field();
    const int w = std::atoi(field().c_str()), h = std::atoi(field().c_str()), maxval = std::atoi(field().c_str());
    if (magic != "P6" || maxval != 255 || w <= 0 || h <= 0) return s;
    in.get();
    s.rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    if (!in.read(reinterpret_cast<char*>(s.rgb.data()), static_cast<std::streamsize>(s.rgb.size()))) return {};
    s.width = w;
    s.height = h;
    return s;
}

// Renders an EPS file at 72 dpi (one pixel a point) with Ghostscript; the status of
// gs and the page read back.
struct RenderedPage {
    int status = -1;
    testx::Shot page;
};
inline RenderedPage render_eps(const fs::path& eps, const fs::path& ppm) {
    RenderedPage r;
    r.status = testx::run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=ppmraw", "-r72", "-o",
                           ppm.string(), eps.string()})
                   .status;
    r.page = read_ppm(ppm);
    return r;
}

// The colours on the light screen and the light EPS page: 12 light red, 11 light
// cyan, 9 light blue, 2 green; 15 is drawn black.
inline bool light_red(testx::Rgb c) { return c.r > 200 && c.g < 170 && c.b < 170; }
inline bool light_cyan(testx::Rgb c) { return c.r < 170 && c.g > 200 && c.b > 200; }
inline bool light_blue(testx::Rgb c) { return c.r < 170 && c.g < 170 && c.b > 200; }
inline bool dark(testx::Rgb c) { return c.r >= 0 && c.r < 60 && c.g < 60 && c.b < 60; }
inline bool green(testx::Rgb c) { return c.r < 60 && c.g > 130 && c.g < 210 && c.b < 60; }
inline bool grey(testx::Rgb c) { return c.r > 150 && c.r < 190 && c.g > 150 && c.g < 190 && c.b > 150 && c.b < 190; }

// A fixture with a study folder layout (settings and help file copied into the
// working folder), the program under Xvfb and clicks on its page.
class FigureE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = figtest::make_temp_folder("fig_e2e_");
        ASSERT_FALSE(root_.empty());
        folders_ = std::make_unique<figtest::StudyFolders>(root_);
        for (const char* f : {"RCSdefault.fil", "help.prn"})
            fs::copy_file(fs::path(RCS_SOURCE_DIR) / "share" / f, folders_->work / f);
        std::ofstream(folders_->work / "Journal.prn").close();
    }
    void TearDown() override {
        prog_.reset();
        x_.reset();
        std::error_code ec;
        if (std::getenv("FIG_E2E_KEEP") == nullptr) fs::remove_all(root_, ec);
    }

    // Starts the program under a private X server and waits for its menu.
    void start_menu() {
        x_ = std::make_unique<testx::Xvfb>(1600, 1200);
        if (!x_->ok()) GTEST_SKIP() << x_->error();
        prog_ = std::make_unique<Program>(folders_->work);
        auto w = testx::find_window("^quendary$", 20000);
        ASSERT_TRUE(w.has_value());
        win_ = *w;
        auto geo = testx::window_geometry(win_);
        ASSERT_TRUE(geo.has_value());
        m_ = PageMap(geo->width, geo->height);
        testx::Shot s = wait_screen(menu_shown, 20000);
        ASSERT_TRUE(menu_shown(s, m_));
    }
    // Clicks a page position in the window.
    void click_page(int x, int y) { ASSERT_TRUE(testx::click_window(win_, m_.px(x), m_.py(y), 1)); }
    // The menu cell of an entry: rows 50 units high from y = 200, three columns of
    // 733 units from x = 200.
    void click_entry(int entry) {
        const int col = (entry - 1) / 30, row = (entry - 1) % 30;
        click_page(200 + 733 * col + 366, 200 + 50 * row + 25);
    }
    void click_continue() { click_page(2800, 52); }
    template <class Pred>
    testx::Shot wait_screen(Pred pred, int timeout_ms) {
        return testx::wait_for_screen(win_, [&](const testx::Shot& sh) { return pred(sh, m_); }, timeout_ms);
    }
    // The menu's entry grid is drawn in green.
    static bool menu_shown(const testx::Shot& s, const PageMap& m) {
        return count_pixels(s, m, 200, 200, 2400, 1700, green) > 200;
    }
    // Waits for a file to appear (written by the program).
    static bool wait_file(const fs::path& p, int timeout_ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!fs::exists(p) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fs::exists(p);
    }

    fs::path root_;
    std::unique_ptr<figtest::StudyFolders> folders_;
    std::unique_ptr<testx::Xvfb> x_;
    std::unique_ptr<Program> prog_;
    unsigned long win_ = 0;
    PageMap m_;
};

}  // namespace teste2e
