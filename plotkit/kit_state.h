// Internal state of the plotting kit, shared by the routines and the devices.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "plotkit/display_list.h"
#include "plotkit/headless.h"

namespace plotkit::detail {

enum class Device { Unset, Screen, Eps };

struct AxisState {
    bool log = false;
    bool labels = true;
    int digits = -2;
    int ticks = 2;
    bool ticks_inside = false;
    std::string title;
};

// One axis of the open axis system, in the graf arguments (exponents on log axes).
struct AxisRange {
    double a = 0.0, e = 1.0, origin = 0.0, step = 1.0;
    bool log = false;
    bool usable = false;  // finite limits with a < e: user coordinates map
    bool stepped = false;  // usable and a positive finite step: labels and ticks
};

struct ScriptedEvent {
    int nx = 0, ny = 0, code = 0;
};

struct KitState {
    // Device selection and page (kept across disini).
    Device requested = Device::Screen;
    Device device = Device::Unset;
    bool open = false;
    bool headless = false;
    int image_w = 1280, image_h = 905;
    int win_x = 0, win_y = 0, win_w = 1280, win_h = 905;
    int page_w = 2970, page_h = 2100;
    bool light = false;
    std::string file;

    // Drawing settings (reset by disini).
    int colour = 15;
    int width = 1;
    int type = 0;
    long pattern = 16;
    int height = 36;
    int hname = 36;
    bool mono = false;
    AxisState ax[2];
    bool neglog_on = false;
    double neglog_eps = 0.0;
    int axs_x = 450, axs_y = 1800, axs_l = 2200, axs_h = 1200;

    // The open axis system.
    bool axis_open = false;
    int fx = 0, fy = 0, fl = 0, fh = 0;  // frame: lower-left corner, lengths
    AxisRange rx, ry;

    // The page.
    std::vector<Primitive> list;
    std::size_t generation = 0;  // bumped whenever the list is cleared

    // Records.
    int pages_drawn = 0;
    int eps_written = 0;
    bool used_real_device = false;
    bool write_eps = true;
    std::deque<ScriptedEvent> events;
    int csrpos_calls = 0;
    std::vector<headless::PageRecord> page_records;
    std::vector<std::string> eps_names;
};

KitState& kit();

// Resets the drawing settings to the defaults of disini.
void reset_settings(KitState& k);

// First four characters of a keyword, compared case-insensitively.
bool keyword(const char* given, const char* word);
// Whether an axes argument ("X", "Y", "XY", ...) names the axis 'X' or 'Y'.
bool names_axis(const char* axes, char axis);

// Colour index reduced to 0..15.
int colour_index(long i);

}  // namespace plotkit::detail
