// Test helpers for the real window: a private X server (Xvfb) on a free display,
// xdotool input, and screenshots read back from the server.
//
//   testx::Xvfb x(1600, 1200);          // starts the server, sets DISPLAY
//   if (!x.ok()) GTEST_SKIP() << x.error();
//   auto id = testx::find_window("quendary", 10000);
//   testx::click_window(*id, 640, 450, 1);   // left button at window pixel 640, 450
//   testx::focus_window(*id);
//   testx::key("Return");
//   testx::Shot s = testx::screenshot(*id);  // s.at(x, y) -> {r, g, b}
//
// Header-only; needs no link library: xdotool runs as a child process and libX11
// is loaded at run time for the screenshot.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testx {

// Result of a child process: exit status (-1 when it could not run) and its stdout.
struct RunResult {
    int status = -1;
    std::string out;
};

// Runs a program (found on PATH) with the arguments, in this process's environment.
inline RunResult run(const std::vector<std::string>& args) {
    RunResult r;
    if (args.empty()) return r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return r;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A private X server for the lifetime of the object. The display it picked is put
// into DISPLAY of this process, so child processes (the program, xdotool) and the
// process itself use it; the old value is restored afterwards.
class Xvfb {
public:
    explicit Xvfb(int width = 1600, int height = 1200) {
        const char* old = std::getenv("DISPLAY");
        if (old) old_display_ = old;
        had_display_ = old != nullptr;
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "pipe failed";
            return;
        }
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = 0;
            error_ = "cannot start Xvfb";
            return;
        }
        // Xvfb writes the display number followed by a newline once it accepts clients.
        std::string number;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[32];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            error_ = "Xvfb did not report a display";
            stop();
            return;
        }
        display_ = ":" + number.substr(0, number.find('\n'));
        setenv("DISPLAY", display_.c_str(), 1);
    }
    ~Xvfb() {
        stop();
        if (had_display_) setenv("DISPLAY", old_display_.c_str(), 1);
        else unsetenv("DISPLAY");
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int st = 0;
            waitpid(pid_, &st, 0);
            pid_ = 0;
        }
    }
    pid_t pid_ = 0;
    std::string display_, error_, old_display_;
    bool had_display_ = false;
};

// ---- xdotool -------------------------------------------------------------------------

// Waits until a window whose name matches the regular expression exists (polling,
// never blocking longer than timeout_ms); returns its id.
inline std::optional<unsigned long> find_window(const std::string& name_regex, int timeout_ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        RunResult r = run({"xdotool", "search", "--onlyvisible", "--name", name_regex});
        if (r.status == 0) {
            std::istringstream in(r.out);
            unsigned long id = 0;
            if (in >> id) return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// Button 1 left, 2 middle, 3 right, 4/5 wheel. Coordinates relative to the window.
// (No --sync: it waits 15 s when the pointer is already there; the server handles
// the move before the click anyway.)
inline bool click_window(unsigned long window, int x, int y, int button = 1) {
    return run({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                std::to_string(y), "click", std::to_string(button)})
               .status == 0;
}

// Coordinates on the screen (root window).
inline bool click(int x, int y, int button = 1) {
    return run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)})
               .status == 0;
}

inline bool move_pointer(int x, int y) {
    return run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}).status == 0;
}

// Gives the window the keyboard focus (without a window manager, keys otherwise go
// to the window under the pointer).
inline bool focus_window(unsigned long window) {
    return run({"xdotool", "windowfocus", "--sync", std::to_string(window)}).status == 0;
}

// A key by its X keysym name (sent to the focused window, see focus_window): "Return", "Escape", "Up", "a", "minus", "period", "1".
inline bool key(const std::string& keysym) { return run({"xdotool", "key", keysym}).status == 0; }

// Types the text, one key per character.
inline bool type_text(const std::string& text) { return run({"xdotool", "type", "--delay", "20", text}).status == 0; }

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

inline std::optional<Geometry> window_geometry(unsigned long window) {
    RunResult r = run({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)});
    if (r.status != 0) return std::nullopt;
    Geometry g;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = line.substr(0, eq);
        int v = std::atoi(line.c_str() + eq + 1);
        if (k == "X") g.x = v;
        if (k == "Y") g.y = v;
        if (k == "WIDTH") g.width = v;
        if (k == "HEIGHT") g.height = v;
    }
    return g;
}

// ---- Screenshots ---------------------------------------------------------------------

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // row by row, 3 bytes a pixel
    bool ok() const { return width > 0 && height > 0; }
    Rgb at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
        std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Writes a binary PPM (viewable, and easy to compare).
    bool save_ppm(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        return static_cast<bool>(out);
    }
};

namespace detail {

// The few libX11 entry points a screenshot needs, loaded at run time. The image is
// read as 32-bit TrueColor (the depth-24 visual of Xvfb).
struct XImageHead {  // leading members of XImage
    int width, height, xoffset, format;
    char* data;
    int byte_order, bitmap_unit, bitmap_bit_order, bitmap_pad, depth, bytes_per_line, bits_per_pixel;
    unsigned long red_mask, green_mask, blue_mask;
};

struct X11 {
    void* lib = nullptr;
    void* (*open_display)(const char*) = nullptr;
    int (*close_display)(void*) = nullptr;
    void* (*get_image)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    int (*destroy_image)(void*) = nullptr;
    unsigned long (*default_root)(void*) = nullptr;
    int (*get_geometry)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                        unsigned*) = nullptr;
    X11() {
        lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        open_display = reinterpret_cast<decltype(open_display)>(dlsym(lib, "XOpenDisplay"));
        close_display = reinterpret_cast<decltype(close_display)>(dlsym(lib, "XCloseDisplay"));
        get_image = reinterpret_cast<decltype(get_image)>(dlsym(lib, "XGetImage"));
        destroy_image = reinterpret_cast<decltype(destroy_image)>(dlsym(lib, "XDestroyImage"));
        default_root = reinterpret_cast<decltype(default_root)>(dlsym(lib, "XDefaultRootWindow"));
        get_geometry = reinterpret_cast<decltype(get_geometry)>(dlsym(lib, "XGetGeometry"));
    }
    bool ok() const {
        return open_display && close_display && get_image && destroy_image && default_root && get_geometry;
    }
};

inline X11& x11() {
    static X11 x;
    return x;
}

}  // namespace detail

// Reads the window's contents (window 0: the whole screen). Empty Shot on failure.
inline Shot screenshot(unsigned long window = 0) {
    Shot s;
    auto& x = detail::x11();
    if (!x.ok()) return s;
    void* dpy = x.open_display(nullptr);
    if (!dpy) return s;
    unsigned long w = window ? window : x.default_root(dpy);
    unsigned long root = 0;
    int gx = 0, gy = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (x.get_geometry(dpy, w, &root, &gx, &gy, &width, &height, &border, &depth) != 0) {
        constexpr unsigned long all_planes = ~0UL;
        constexpr int z_pixmap = 2;
        auto* img = static_cast<detail::XImageHead*>(x.get_image(dpy, w, 0, 0, width, height, all_planes, z_pixmap));
        if (img && img->bits_per_pixel == 32) {
            s.width = static_cast<int>(width);
            s.height = static_cast<int>(height);
            s.rgb.resize(static_cast<std::size_t>(width) * height * 3);
            for (unsigned yy = 0; yy < height; ++yy) {
                for (unsigned xx = 0; xx < width; ++xx) {
                    std::uint32_t p = 0;
                    std::memcpy(&p, img->data + static_cast<std::size_t>(yy) * static_cast<std::size_t>(img->bytes_per_line) + xx * 4u, 4);
                    std::size_t i = (static_cast<std::size_t>(yy) * width + xx) * 3;
                    s.rgb[i] = static_cast<std::uint8_t>((p >> 16) & 0xff);
                    s.rgb[i + 1] = static_cast<std::uint8_t>((p >> 8) & 0xff);
                    s.rgb[i + 2] = static_cast<std::uint8_t>(p & 0xff);
                }
            }
        }
        if (img) x.destroy_image(img);
    }
    x.close_display(dpy);
    return s;
}

// Polls screenshots until pred(shot) holds or the time runs out; returns the last.
template <class Pred>
Shot wait_for_screen(unsigned long window, Pred pred, int timeout_ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    Shot s;
    do {
        s = screenshot(window);
        if (s.ok() && pred(s)) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return s;
}

}  // namespace testx
