// Test interface of the plotting kit: the headless device. It renders to an
// in-memory image, takes its input from a queue of scripted events and records what
// was drawn, so code that draws and waits for clicks runs in tests without a display.
//
//   plotkit::headless::use(1280, 905);      // before disini
//   plotkit::headless::push_event(500, 600, 5);
//   ... code under test calls disini, draws, calls csrpos ...
//   plotkit::headless::display_list();      // page-coordinate primitives
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "plotkit/display_list.h"

namespace plotkit::headless {

// Thrown by csrpos when no scripted event is left, so a test can never hang.
struct NoMoreInput : std::exception {
    const char* what() const noexcept override { return "no more scripted input"; }
};

// Selects the headless device in place of the window ("XWIN", "CONS") for every
// following disini, rendering into an image of the given size in pixels (a width
// or height below 200 uses 1280 x 905, as the window does). Stays selected until
// reset(). "EPS" output still writes its file (see write_eps).
void use(int width_px, int height_px);

// Puts the kit back in its start state: no device selected, dark screen, all
// settings at their defaults, empty display list, event queue, page and file
// records. Call at the start of each test.
void reset();

// Scripted input: csrpos pops the oldest event, stores (nx, ny) and returns code
// (5 left, 6 right, 13 Enter, 27 Escape, 1..4 arrows, otherwise a character code).
void push_event(int nx, int ny, int code);
std::size_t pending_events();
int csrpos_calls();  // number of csrpos calls since reset()

// The primitives of the current page (kept after disfin until the next disini or
// erase).
const std::vector<Primitive>& display_list();
void clear_display_list();

// Rendering of the current page as the window would show it (page scaled uniformly
// and centred in the image). Coordinates in pixels, (0, 0) upper left.
struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
Rgb pixel(int x_px, int y_px);
void save_png(const std::string& path);
int image_width();
int image_height();
// Pixel position of a page position under the image's page-to-image transform.
Point page_to_pixel(double page_x, double page_y);

// Every page finished (by erase or disfin), in order. `device` is "screen" or "eps";
// `file` the EPS file name as given to setfil; `written` whether that file was
// written; `primitives` a copy of the page's display list.
struct PageRecord {
    std::string device;
    std::string file;
    bool written = false;
    std::vector<Primitive> primitives;
};
const std::vector<PageRecord>& pages();
// EPS files written (names as given to setfil), in order.
const std::vector<std::string>& eps_files();
// When false, EPS output is recorded but no file is written (default true).
void write_eps(bool on);

// Family name of the font actually used for text ("DejaVu Sans", or "DejaVu Sans
// Mono" for the monospaced face).
std::string font_family(bool mono);

// A snapshot of the kit's current settings.
struct AxisSettings {
    bool log = false;
    bool labels = true;  // false after labels("NONE")
    int digits = -2;
    int ticks = 2;
    bool ticks_inside = false;
    std::string title;
};
struct Settings {
    bool open = false;  // between disini and disfin
    std::string device;  // "screen", "eps" or "" before the first disini
    bool light = false;
    int page_w = 2970, page_h = 2100;
    int colour = 15, width = 1, type = 0, height = 36, hname = 36;
    long pattern = 16;
    bool mono = false;
    AxisSettings x, y;
    bool axis_open = false;
    std::string file;
};
Settings settings();

}  // namespace plotkit::headless
