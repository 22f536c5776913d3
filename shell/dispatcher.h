// The figure dispatcher: runs a menu entry's compute and draw routines, replays the
// figure shown last into an EPS file for "Save this plot", and waits for "Continue".
#pragma once

namespace shell {

// A compute or draw routine of the entry table: a plain routine, or one that takes
// the variant number of the entry.
struct Routine {
    void (*plain)() = nullptr;
    void (*varied)(int) = nullptr;
    int variant = 0;

    Routine() = default;
    Routine(void (*f)()) : plain(f) {}  // NOLINT: a routine name converts to its entry
    Routine(void (*f)(int), int v) : varied(f), variant(v) {}

    explicit operator bool() const { return plain != nullptr || varied != nullptr; }
    void operator()() const {
        if (plain != nullptr) plain();
        else if (varied != nullptr) varied(variant);
    }
};

// Whether the entry is one of the entry table's figure entries (4 to 12, 31 to 42,
// 61 to 68, 71 to 73).
bool is_figure_entry(int entry);

// Fills the entry table: the compute and the draw routine of a figure entry.
// Returns false, changing nothing, for an entry that is not a figure entry.
//   shell::set_figure(63, r2fig3, r2fig3d);
//   shell::set_figure(5, rcfig02, {r1fig02d, 3});
bool set_figure(int entry, Routine compute, Routine draw);

// Empties the entry table (tests).
void clear_figures();

// Whether the entry table holds a compute or a draw routine for the entry.
bool has_figure(int entry);

// The compute and the draw routine the entry table holds for a figure entry (empty
// routines for any other entry), for timing them apart.
struct FigureRoutines {
    Routine compute;
    Routine draw;
};
FigureRoutines figure_routines(int entry);

// Runs menu entry `entry` (2 to 90); `previous` is the entry chosen before it.
void rcsv(int entry, int previous);

// Switches the output to the EPS file named from `figm` with the entry number
// written as two digits and ".eps" from column m.
void open_ps(int number, int m);

// EPS page set-up after the output file is named.
void plot_psbeg();

// Closes the EPS file and reopens the screen output.
void plot_psend();

// The kit settings every output starts with: character height and axis-title
// height as given, solid fill, ticks inside on both axes, X labels without decimals,
// 10 ticks per X step and 5 per Y step.
void kit_defaults(int char_height, int title_height);

}  // namespace shell
