// The settings file "RCSdefault.fil", the data-file list and the figure defaults of
// the settings codes.
#pragma once

namespace shell {

// Reads "RCSdefault.fil" (records 4 onwards: the settings codes and the 102
// plot-line records) into the store, sets the output names and calls disp_init.
// A failed read is shown on the screen and ends the program.
void read_default();

// Fills the texts of the settings-screen buttons from the plot-line records and
// a few store values.
void disp_init();

// Reads the data-file list named `lnam` (at most 600 names) into the slots' names.
void read_list();

// Restores the figure defaults of the settings codes; every figure computation
// calls it before its first detrending. `cdsp`, `rbsp` and `journal` stay.
void det_default();

}  // namespace shell
