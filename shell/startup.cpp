/*
 * Runs the program from screen layout to exit status. `run_program` calls `korvel_setup` for the
 * fixed buttons, messages and defaults, then `start_initt`, which opens the window and loads the
 * settings, then the menu loop. That order matters: the settings file overwrites `cdsp` from the
 * layout step, and the menu needs its texts and an open kit. Failures travel as exceptions to
 * `run_program`, where each handler calls `close_kit` and picks the exit status.
 */
#include "shell/startup.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/detdata.h"
#include "plotkit/plotkit.h"
#include "shell/dispatcher.h"
#include "shell/menu.h"
#include "shell/settings.h"
#include "support/file_status.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace shell {

namespace {

const char* const settings_file = "RCSdefault.fil";
bool kit_open = false;

void set_button(int k, int x1, int y1, int x2, int y2, std::string_view text) {
    auto& b = detdata::dd.b(k);
    b.x1 = x1;
    b.y1 = y1;
    b.x2 = x2;
    b.y2 = y2;
    b.text = text;
    b.visible = 1;
    b.high = 1;
}

void set_message(int k, int x1, int y1, int x2, int y2, std::string_view text) {
    auto& dd = detdata::dd;
    dd.mtext(k) = text;
    dd.madd(1, k) = x1;
    dd.madd(2, k) = y1;
    dd.madd(3, k) = x2;
    dd.madd(4, k) = y2;
}

// A start-up failure: one console line, then the program ends.
[[noreturn]] void fail(const std::string& line) {
    std::cout << line << std::endl;
    rcs::stop_program();
}

// Reports the status held in `ios`, so the caller must have stored the failed operation's result
// there first.
[[noreturn]] void fail_status(const char* what) {
    fail(rcs::format_record("(A,I7,A)", "Error", detdata::dd.ios, what));
}

// Reads record `line` of the header as "(I4)".
void read_size(std::ifstream& in, int& value, const char* what) {
    auto& dd = detdata::dd;
    std::string line;
    dd.ios = rcs::read_line(in, line);
    if (dd.ios == rcs::ios_ok) dd.ios = rcs::read_record(line, "(I4)", value);
    if (dd.ios != rcs::ios_ok) fail_status(what);
}

// Closes the kit at the end of the run. A stop before start-up opened the window
// leaves nothing to close, and the console then holds only the failure line.
void close_kit() {
    if (!kit_open) return;
    // Cleared before `disfin`, so an exception there or a second call cannot lead to another
    // close.
    kit_open = false;
    try {
        plotkit::disfin();
    } catch (const std::exception&) {
        // The window is already gone; nothing is left to close.
    }
}

}  // namespace

void korvel_setup() {
    auto& dd = detdata::dd;
    // The box is 1500 units high, matching 30 menu rows of 50; its right edge needs `gright` set
    // beforehand.
    set_button(271, 200, 200, dd.gright, 1700, "");
    set_button(272, 2700, 30, 2900, 75, "Continue");
    set_message(271, 200, 155, 680, 200, "Choose a Plot/Action");
    set_message(1, 300, 1800, 1400, 1850, "Left click on an entry to draw its figure");
    set_message(2, 1400, 1800, 2800, 1850, "Right click on the grid or the title for help");
    set_message(3, 1400, 1850, 2800, 1900, "Save this plot: EPS copy of the last figure in folder rcs");
    set_message(4, 1400, 1900, 2800, 1950, "Data sets are read from ../../raw/rcs/");
    dd.bhigh = 14;
    dd.cur = 8;
    dd.cdsp = 30;
    dd.idtsl = 100;
    dd.idtsn = -66;
}

void start_initt() {
    auto& dd = detdata::dd;
    kit_open = false;
    rcs_val();
    dd.fileok = rcs::file_exists(settings_file) ? 1 : 0;
    if (dd.fileok == 0) fail("File RCSdefault.fil missiing");
    {
        // The scope closes the file before `read_default` opens it again from the start and skips
        // these three records as headers.
        std::ifstream in;
        dd.ios = rcs::open_read(in, settings_file);
        if (dd.ios != rcs::ios_ok) fail_status(" open RCSdefault.fil");
        std::string line;
        dd.ios = rcs::read_line(in, line);
        if (dd.ios != rcs::ios_ok) fail_status(" read header RCSdefault.fil");
        read_size(in, dd.screenw, " read width RCSdefault.fil");
        read_size(in, dd.screenh, " read height RCSdefault.fil");
    }

    plotkit::metafl("XWIN");
    plotkit::window(0, 0, dd.screenw, dd.screenh);
    plotkit::setpag("DA4L");
    plotkit::scrmod("REVERS");
    plotkit::disini();
    // Set as soon as the kit is open, so that a stop in a later step, such as `read_default`,
    // still closes it.
    kit_open = true;
    plotkit::winmod("NONE");
    plotkit::csrmod("READ", "POS");
    plotkit::setvlt("VGA");
    plotkit::simplx();
    kit_defaults(25, 20);

    read_default();

    // The list is optional: without the file, `read_list` is skipped and start-up goes on.
    dd.lfileok = rcs::file_exists(std::string(dd.lnam.trim())) ? 1 : 0;
    if (dd.lfileok != 0) read_list();
}

bool kit_opened() { return kit_open; }

int run_program() {
    try {
        korvel_setup();
        start_initt();
        tfigs_menu();
        close_kit();
        return 0;
    } catch (const plotkit::WindowClosed&) {
        close_kit();
        return 0;
    } catch (const rcs::ProgramStop&) {
        close_kit();
        return 1;
    } catch (const std::exception& e) {
        // For instance no display to open the window on.
        close_kit();
        // Only this handler prints a message; a `ProgramStop` follows one already shown.
        std::cerr << "quendary: " << e.what() << std::endl;
        return 1;
    }
}

}  // namespace shell
