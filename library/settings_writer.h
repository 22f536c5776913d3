// The settings file as the library writes it, and the start-up of a run driven by a
// data-file list: load the current data set, drop the rings nearest the pith,
// standardise it and refresh the settings-screen texts.
#pragma once

namespace library {

// Writes "RCSdefault.fil" from the store, in the layout the settings reader reads.
// A code too wide for the four columns it is read from (or a plot-line field for
// its three) is refused with a message and nothing is written, so the next
// start-up never meets a file it cannot read. A failed open or write ends the
// program after its message.
void write_default();

// Creates "RCSdefault.fil" from the store when it is missing, reads it, reads the
// data-file list `lnam` and loads and standardises the first data set.
void start_init();

// load non-zero: reload the data set `cnam(cf)` (dropping the first rings when
// `ignor` > 0) and set `srcno` from the series count; then drop rings when
// `ignok` asks for it, standardise, and refresh the display ranges and texts.
void new_chron(int load);

// Reloads the data set `cnam(cf)` and drops from every series its rings younger
// than the ring age `ignor`, keeping at least half of each series; the dropped
// widths are added to the distance to the pith. Clears `ignok`.
void ignore_rings();

}  // namespace library
