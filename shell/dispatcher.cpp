/*
 * Keeps a table of compute and draw routines by menu entry number and runs them for rcsv. A normal
 * entry computes and draws on the current output; entry 2 runs only the draw routine of the
 * previous entry, between open_ps and plot_psend, so the figure lands in an EPS file. The file
 * name and page orientation travel through the shared detdata::dd and must be set before open_ps.
 * Either way rcsv ends in the "Continue" wait.
 */
#include "shell/dispatcher.h"

#include <array>
#include <string>

#include "engine/detdata.h"
#include "plotkit/plotkit.h"
#include "shell/screen.h"
#include "support/records.h"

namespace shell {

namespace {

struct Entry {
    Routine compute;
    Routine draw;
};

constexpr int last_entry = 90;
// Indexed directly by entry number. Every access is guarded by is_figure_entry, so its ranges must
// stay within last_entry.
std::array<Entry, last_entry + 1> table{};

constexpr int continue_button = 272;

// The "Continue" wait: at most 50 left clicks, ended early by a click on the button.
void continue_wait() {
    auto& dd = detdata::dd;
    dd.b(continue_button).visible = 1;
    for (int click = 1; click <= 50; ++click) {
        but_draw(continue_button, "");
        mouse_click(3, continue_button, continue_button);
        if (dd.mous == continue_button) break;
    }
    dd.b(continue_button).visible = 0;
}

}  // namespace

bool is_figure_entry(int entry) {
    return (entry >= 4 && entry <= 12) || (entry >= 31 && entry <= 42) || (entry >= 61 && entry <= 68) ||
           (entry >= 71 && entry <= 73);
}

// A repeated call replaces both routines, even with empty ones.
bool set_figure(int entry, Routine compute, Routine draw) {
    if (!is_figure_entry(entry)) return false;
    table[static_cast<std::size_t>(entry)] = Entry{compute, draw};
    return true;
}

void clear_figures() { table.fill(Entry{}); }

bool has_figure(int entry) {
    if (!is_figure_entry(entry)) return false;
    const Entry& e = table[static_cast<std::size_t>(entry)];
    return static_cast<bool>(e.compute) || static_cast<bool>(e.draw);
}

FigureRoutines figure_routines(int entry) {
    if (!is_figure_entry(entry)) return {};
    const Entry& e = table[static_cast<std::size_t>(entry)];
    return {e.compute, e.draw};
}

void rcsv(int entry, int previous) {
    auto& dd = detdata::dd;
    plotkit::erase();
    if (entry == 2) {
        dd.figm = "rcs/rcs0";
        dd.portrait = (previous >= 61 && previous <= 73) ? 1 : 0;
        // Column 9 follows the eight characters of the stem, so entry 63 gives rcs/rcs063.eps.
        open_ps(previous, 9);
        if (is_figure_entry(previous)) {
            const Entry& e = table[static_cast<std::size_t>(previous)];
            // The compute routine is not repeated: the draw routine relies on the data left from
            // the earlier run.
            if (e.draw) e.draw();
        }
        plot_psend();
    } else if (is_figure_entry(entry)) {
        const Entry& e = table[static_cast<std::size_t>(entry)];
        if (e.compute) e.compute();
        if (e.draw) e.draw();
    }
    continue_wait();
}

void open_ps(int number, int m) {
    auto& dd = detdata::dd;
    plotkit::disfin();
    plotkit::metafl("EPS");
    std::string field;
    // I1 with a leading zero keeps the number two digits wide without a blank: 5 becomes 05.
    if (number >= 1 && number <= 9)
        field = "0" + rcs::format_record("(I1)", number);
    else
        field = rcs::format_record("(I2)", number);
    field += ".eps";
    for (std::size_t i = 0; i < field.size(); ++i) dd.figm.set(static_cast<std::size_t>(m) + i, field[i]);
    plotkit::setfil(dd.figm.trim());
    plot_psbeg();
}

void kit_defaults(int char_height, int title_height) {
    plotkit::height(char_height);
    plotkit::shdpat(16);
    plotkit::ticpos("REVERS", "XY");
    plotkit::hname(title_height);
    plotkit::labdig(-1, "X");
    plotkit::ticks(10, "X");
    plotkit::ticks(5, "Y");
}

void plot_psbeg() {
    if (detdata::dd.portrait == 1) plotkit::setpag("DA3P");
    plotkit::disini();
    plotkit::setvlt("VGA");
    plotkit::psfont("Courier");
    plotkit::simplx();
    plotkit::winmod("NONE");
    // Must follow disini, which resets the drawing settings.
    kit_defaults(22, 20);
}

void plot_psend() {
    auto& dd = detdata::dd;
    plotkit::disfin();
    dd.psok = 0;
    dd.portrait = 0;
    plotkit::metafl("CONS");
    // The page format survives disini, so a portrait page has to be undone explicitly before the
    // screen reopens.
    plotkit::setpag("DA4L");
    plotkit::disini();
    plotkit::winmod("NONE");
    plotkit::csrmod("READ", "POS");
    plotkit::setvlt("VGA");
    plotkit::simplx();
    kit_defaults(22, 18);
}

}  // namespace shell
